/*
 * Supplies the program's wording as small inline functions in one namespace, each returning a
 * QString or a list of them. Texts that the command line can show go through Cli, which picks
 * Japanese or English by one shared flag; the other texts exist in one version only. The flag is
 * the sole state, so it has to be set before a text is fetched, and a string already fetched keeps
 * its language. Many texts are formats with %s and %d for the caller to fill. Both versions of
 * such a text hold the same placeholders in the same order, because one argument list serves them
 * both.
 */
#pragma once
// Every message text of the program, in one place.

#include <QString>
#include <QStringList>

namespace Str {

// The command line's texts speak the user's language: English unless the locale is
// Japanese. The program entry chooses once; the window's texts stay Japanese.
inline bool& CommandLineInEnglish() {
  // The static belongs to an inline function, so the whole program shares one flag however many
  // sources include this header. It starts false, which means a text fetched before the program
  // entry has chosen comes out in Japanese.
  static bool english = false;
  // Returned by reference so that the caller can assign through the call, as in
  // CommandLineInEnglish() = true. Nothing synchronises the flag, so set it before other threads
  // begin to fetch texts.
  return english;
}
// Both versions are already built when this is called; the function only selects one. The texts
// here are QStringLiteral, whose characters are laid down at compile time, so the version not
// chosen costs little. A new text of this kind needs both versions with matching placeholders.
inline QString Cli(const QString& japanese, const QString& english) {
  // Returned by value, because the arguments are usually temporaries that end with the caller's
  // full expression. A returned reference would dangle.
  return CommandLineInEnglish() ? english : japanese;
}


// The run-time library: formats and number conversions.
inline QString InvalidFormat() {
  // The %s takes the faulty format itself. That format has to go in as an argument: joined into
  // this text beforehand, its own percent signs would be read as placeholders.
  return Cli(QStringLiteral("書式 '%s' が無効か、引数と一致しません"),
             QStringLiteral("the format '%s' is invalid or does not match its arguments"));
}
// Differs from InvalidFormat in that it names one cause, a format that asks for more arguments
// than it was given. The %s is again the format, not the missing argument.
inline QString FormatArgumentMissing() {
  return Cli(QStringLiteral("書式 '%s' に対する引数がありません"),
             QStringLiteral("the format '%s' lacks an argument"));
}
// The %s is the text that failed to convert, quoted so that an empty or blank input still shows:
// '' is not a floating-point number.
inline QString NotAFloat() {
  return Cli(QStringLiteral("'%s' は浮動小数点数ではありません"),
             QStringLiteral("'%s' is not a floating-point number"));
}
inline QString NotAnInteger() {
  return Cli(QStringLiteral("'%s' は整数ではありません"), QStringLiteral("'%s' is not an integer"));
}
// The Japanese eras of date patterns, newest first.
inline QStringList EraNames() {
  // The position in this list identifies the era: 0 is 令和 and 4 is 明治. A new era goes in front and
  // moves the others up by one, so a table kept in parallel with this list must change in the same
  // step.
  return {QStringLiteral("令和"), QStringLiteral("平成"), QStringLiteral("昭和"), QStringLiteral("大正"),
          QStringLiteral("明治")};
}
// Texts of the toolkit's dialogs that its Japanese catalogue lacks: the toolkit's
// context, its English text and disambiguation ("" for none), and the Japanese.
struct TToolkitText {
  // Qt finds a translation by context, source text and disambiguation together. The context is the
  // name of the toolkit class that asks for the text, so an entry under another class name is
  // never found.
  const char* Context;
  // Has to equal the toolkit's own English text to the last character, punctuation and spaces
  // included. A text that differs is simply not matched, and the dialog goes on showing English.
  const char* Source;
  // Separates equal source texts within one context. In the table below only "Folder" has one, and
  // leaving it out there would make the key a different one.
  const char* Disambiguation;
  // A narrow literal, unlike the QStringLiteral texts elsewhere in this header. It has to be
  // decoded from the encoding of narrow literals, UTF-8 by default with GCC and Clang, before it
  // can serve as a QString.
  const char* Text;
};
// Being inline constexpr, the table is a single object shared by all sources that include the
// header. Its size follows from the entries, so a loop over the array picks up a new row without a
// count to adjust.
inline constexpr TToolkitText ToolkitTexts[] = {
    {"QPrintSettingsOutput", "Double Sided Printing", "", "両面印刷"},
    {"QPrintSettingsOutput", "Off", "", "オフ"},
    {"QPrintSettingsOutput", "Long side binding", "", "長辺綴じ"},
    {"QPrintSettingsOutput", "Short side binding", "", "短辺綴じ"},
    {"QPrintSettingsOutput", "Pages", "", "ページ指定"},
    {"QPrintSettingsOutput",
     "Specify pages or ranges separated by commas. Ranges are specified by two numbers separated by a hyphen. "
     "E.g: 3,5-7,9 prints pages 3, 5, 6, 7 and 9.",
     "", "ページまたは範囲をカンマで区切って指定します。範囲は2つの数をハイフンでつなぎます。例: 3,5-7,9 は 3, 5, 6, 7, 9 ページを印刷します。"},
    {"QPrintPropertiesWidget", "Advanced", "", "詳細設定"},
    {"QPrintPropertiesWidget", "There are conflicts in some options. Please fix them.", "",
     "競合しているオプションがあります。修正してください。"},
    {"QAbstractFileIconProvider", "Drive", "", "ドライブ"},
    {"QAbstractFileIconProvider", "Folder", "All other platforms", "フォルダー"},
};

// For a length typed as a bare number, such as 15 where 15mm is wanted. It has no placeholder, so
// it can serve as the reason inside a longer message.
inline QString NoUnit() {
  return Cli(QStringLiteral("単位が指定されていません"), QStringLiteral("no unit is given"));
}
// A value the print settings dialog refuses, after the name of its box.
inline QString FieldError() { return QStringLiteral("%s: %s"); }
// The group comes first and the field second, the reverse of what the function's name suggests,
// because Japanese puts the owner before の. The result can then fill the first %s of FieldError,
// giving "group の field: reason".
inline QString FieldOfGroup() { return QStringLiteral("%sの%s"); }
inline QString NoPrinter() {
  return Cli(QStringLiteral("プリンタがインストールされていません"),
             QStringLiteral("no printer is installed"));
}
// The %s is the path of the settings file. There is no English version, so this text does not
// follow the command line's language.
inline QString CannotWriteIni() { return QStringLiteral("%s に書き込めません"); }
// The general case of a body area with no room left. The three variants below name a more exact
// cause, so a caller that knows the cause should use one of them: advice to adjust the margins
// does not help when the column gap is what takes the space.
inline QString BodyTooSmall() {
  return Cli(QStringLiteral("本文を印刷できません。余白を調整してください"),
             QStringLiteral("the body cannot be printed: adjust the margins"));
}
// For columns whose gaps use up the width. With 4 columns there are 3 gaps, so a gap of 60 mm
// already takes 180 mm, which is why the advice names the number of columns as well as the gap.
inline QString BodyTooSmallForColumnGap() {
  return Cli(QStringLiteral("本文を印刷できません。段の間隔が広すぎます。段数か段の間隔を調整してください"),
             QStringLiteral("the body cannot be printed: the gap between the columns is too wide; adjust the "
                            "columns or their gap"));
}
// For a binding margin that leaves no body. It is added to the margin on the bound side, so
// lowering either of the two makes room, and the text names both.
inline QString BodyTooSmallForBinding() {
  return Cli(QStringLiteral("本文を印刷できません。綴じしろが広すぎます。綴じしろか余白を調整してください"),
             QStringLiteral("the body cannot be printed: the binding margin is too wide; adjust the binding "
                            "margin or the margins"));
}
// For line numbers that fill a column. Their width depends on the number format and on the font,
// the two settings the text names; wider margins would only make the column narrower.
inline QString BodyTooSmallForLineNumbers() {
  return Cli(
      QStringLiteral(
          "本文を印刷できません。行番号の幅が段の幅を超えています。行番号の書式かフォントを調整してください"),
      QStringLiteral("the body cannot be printed: the line numbers are wider than a column; adjust the line "
                     "number format or font"));
}
// Here the page does leave a body, but a single character does not fit in it, so the advice is the
// font size and not the margins.
inline QString FontTooLarge() {
  return Cli(QStringLiteral("文字が大きすぎて本文に収まりません。フォントの大きさを調整してください"),
             QStringLiteral("the characters are too large for the body; adjust the font size"));
}
// Concerns the document as a whole, not one file, so it has no placeholder and advises printing
// the files in several runs.
inline QString DocumentTooLong() {
  return Cli(QStringLiteral("文書の行が多すぎて印刷できません。ファイルを分けて印刷してください"),
             QStringLiteral("the document has too many lines to print; print the files in parts"));
}

// Text file store
inline QString CannotOpenFile() {
  // Gives no reason. Where the reason is known, BatchUnreadableFile has the same wording with a
  // second %s for it.
  return Cli(QStringLiteral("ファイル %s は開けません"), QStringLiteral("cannot open file %s"));
}
// Why a file of the document could not be read again after its scan.
inline QString NotARegularFile() {
  // Worded as a bare reason, without a file name or a full stop, so that it fits in the brackets
  // of another message: cannot open file a.txt (not a regular file). The next text follows the
  // same form.
  return Cli(QStringLiteral("通常のファイルではありません"), QStringLiteral("not a regular file"));
}
inline QString FileChangedSinceScan() {
  return Cli(QStringLiteral("読み込んだ後に変更されました"), QStringLiteral("changed after it was read"));
}

// Converters and the input codes they offer
inline QString ConvPlainName() { return QStringLiteral("使用しない"); }
// A fixed name rather than a translated text, and the same in both languages. ConvPlainName beside
// it is the choice that means no converter.
inline QString ConvJcodeName() { return QStringLiteral("jcode.dll"); }
inline QString ConvCodeAuto() { return QStringLiteral("自動判別"); }
inline QString ConvCodeJis() { return QStringLiteral("ISO-2022-JP (JIS)"); }
inline QString ConvCodeEuc() { return QStringLiteral("EUC-JP"); }

// File list and main window.
inline QString FileNotFound() { return QStringLiteral("%s: ファイルが存在しません"); }
// The main window's title: the listed folder's name and its path, as desktop
// programs name what they show; the root has no name of its own.
inline QString MainTitle() { return QStringLiteral("%s — %s — Tessaline"); }
// Takes one %s where MainTitle takes two, the folder's name and then its path. For the root the
// name would be empty, and MainTitle would begin with a stray dash.
inline QString MainTitleRoot() { return QStringLiteral("%s — Tessaline"); }
// A path typed into the filter box that names nothing there.
inline QString LocationNotFound() { return QStringLiteral("%s: フォルダが存在しません"); }
inline QString FileCount() {
  return Cli(QStringLiteral("ファイル: %d個"), QStringLiteral("files: %d"));
}
// The total comes first and the number shown second, in both languages. 120 files with 30 shown
// reads "files: 120, 30 of them shown"; swapping the two arguments still compiles and gives a
// false count.
inline QString FileCountOf() {
  return Cli(QStringLiteral("ファイル: %d個のうち%d個を表示"), QStringLiteral("files: %d, %d of them shown"));
}
// After the file counts when the listing stopped at the configured limit.
inline QString FileListCut() {
  // Appended directly to the count. The English version therefore starts with a space, while the
  // Japanese one needs none because its full-width brackets bring their own spacing: "files: 5000
  // (stopped at the limit of 5000)".
  return Cli(QStringLiteral("（上限 %d個で打ち切り）"), QStringLiteral(" (stopped at the limit of %d)"));
}
inline QString CheckedCount() {
  return Cli(QStringLiteral("印刷対象: %d個"), QStringLiteral("to print: %d"));
}
inline QString DriveNotReady() { return QStringLiteral("ドライブの準備ができていません"); }
// The letter after & is the keyboard mnemonic. Japanese labels carry it in brackets because the
// words themselves have no Latin letter to underline. The space at the end keeps the label apart
// from the box after it.
inline QString FilterLabel() { return QStringLiteral("フィルタ(&T): "); }
// The environment dialog: a converter's version after its name.
inline QString ConverterVersion() { return QStringLiteral(" (%s)"); }
// Connecting a network drive.
inline QString NetworkTitle() { return QStringLiteral("ネットワークドライブの接続"); }
inline QString NetworkAddressLabel() { return QStringLiteral("アドレス(&A):"); }
inline QString NetworkExample() { return QStringLiteral("例: smb://server/share"); }
inline QString NetworkConnectButton() { return QStringLiteral("接続"); }
// The %s is the program that could not be started. NetworkFailed is the other outcome: the program
// ran but ended with a code that is shown as the number.
inline QString NetworkNoProgram() { return QStringLiteral("%s を起動できません"); }
inline QString NetworkFailed() { return QStringLiteral("接続できませんでした (終了コード %d)"); }
// Refuses input that is no network address before a connection is tried, and shows the expected
// form. The %s repeats what was typed; NetworkBadHost is for an address of the right form whose
// host cannot be used.
inline QString NetworkNotAddress() {
  return QStringLiteral("%s: ネットワークのアドレスではありません。smb://server/share のように入力してください");
}
inline QString NetworkBadHost() { return QStringLiteral("%s: ホスト名が「-」で始まるアドレスには接続できません"); }
inline QString CancelButton() { return QStringLiteral("キャンセル"); }
inline QString CloseButton() { return QStringLiteral("閉じる"); }
// A file's properties.
inline QString PropertyTitle() { return QStringLiteral("%s のプロパティ"); }
inline QString PropertyName() { return QStringLiteral("名前:"); }
inline QString PropertyLocation() { return QStringLiteral("場所:"); }
inline QString PropertyType() { return QStringLiteral("種類:"); }
inline QString PropertySize() { return QStringLiteral("サイズ:"); }
// Both placeholders are %s, so the byte count must arrive as finished text with any digit grouping
// already in it: "1.5 KB" and "1,536" give "1.5 KB (1,536 バイト)".
inline QString PropertySizeValue() { return QStringLiteral("%s (%s バイト)"); }
inline QString PropertyModified() { return QStringLiteral("更新日時:"); }
inline QString PropertyPermissions() { return QStringLiteral("アクセス権:"); }
inline QString PropertyOwner() { return QStringLiteral("所有者:"); }
// The preview window's toolbar.
inline QString PreviewToolBarCaption() { return QStringLiteral("プレビューの操作"); }
inline QString PreviewPageButton() { return QStringLiteral("ページ(&P)"); }
inline QString PreviewZoomButton() { return QStringLiteral("ズーム(&Z)"); }
// The spaces on both sides are part of the text. It stands between the current page and the page
// count, so that 3 and 40 read as "3 / 40".
inline QString PreviewPageSeparator() { return QStringLiteral(" / "); }
// The preview's page count while the pages after the first are still being laid out.
inline QString PreviewPagesCounting() { return QStringLiteral("%d…"); }
// Beside the page count when the preview's page limit cut the document.
inline QString PreviewPagesCut() { return QStringLiteral("（上限 %dページで打ち切り）"); }
// Explains that the limit belongs to the preview alone and that printing covers all the pages. The
// text names a setting by its visible label, so renaming that label means changing this sentence
// too.
inline QString PreviewPagesCutHint() {
  return QStringLiteral("プレビューは環境設定の「プレビュー作成」のページ数までです。印刷ではすべてのページを印刷します");
}
// The contents pages: the name their header gives them, and the PDF's bookmark to them.
inline QString ContentsTitle() { return QStringLiteral("目次"); }
// The print settings dialog's page of contents, underlay and booklet.
inline QString OptionOfficeGroup() { return QStringLiteral("事務用の印刷"); }
inline QString OptionPrintContents() { return QStringLiteral("目次を付ける(&T)"); }
inline QString OptionPrintContentsHelp() {
  // The help describes what the contents feature does: one file a line, the printed page number of
  // its first page, links in the PDF, and contents pages that count from page 1. A change to that
  // behaviour has to be carried over here by hand.
  return QStringLiteral("最初のファイルの前に目次のページを付けます。1 行に 1 ファイルの名前と、その最初のページに印刷されるページ番号を並べます。"
                        "目次のページも 1 ページ目から数えるページです。PDF では各行がそのページへのリンクになります");
}
inline QString OptionUnderlay() { return QStringLiteral("下敷きの文字(&U):"); }
inline QString OptionUnderlayHelp() {
  // States that an empty text prints nothing, so there is no separate switch for the underlay:
  // clearing the box turns it off.
  return QStringLiteral("各ページの本文の対角線に沿って、本文の後ろに薄い灰色で印刷する文字（「社外秘」など）。空なら印刷しません");
}
inline QString OptionUnderlayFont() { return QStringLiteral("下敷きのフォント(&F)..."); }
inline QString OptionUnderlayFontHelp() {
  // Quotes the two limits beyond which a larger font is shrunk: eight tenths of the body's
  // diagonal and a third of its height. The numbers are plain words here, tied to no constant, so
  // a change to the limits must be repeated in this text.
  return QStringLiteral("下敷きの文字のフォントと大きさ。本文の対角線の 8 割と本文の高さの 3 分の 1 に収まらない大きさは縮めて印刷します");
}
inline QString OptionBooklet() { return QStringLiteral("冊子にする(&K)"); }
inline QString OptionBookletHelp() {
  // A folded sheet carries two pages on each of its two sides, hence the filling up to a multiple
  // of 4. A document of 6 pages gets 2 blank ones, and its first side holds page 8, which is
  // blank, beside page 1.
  return QStringLiteral("用紙の片面に 2 ページずつ、重ねて二つ折りにしたときの順に並べます（最後のページが最初のページの隣）。"
                        "ページ数は白紙で 4 の倍数にそろえます。両面（短辺とじ）で印刷してください。割り付けの指定は使いません。段組みは各ページの中でそのまま使います");
}
// The toolbar's print buttons.
inline QString CmdPrintExecuteCaption() { return QStringLiteral("印刷..."); }
inline QString CmdPrintPreviewCaption() { return QStringLiteral("プレビュー"); }
inline QString CmdPrintSetupCaption() { return QStringLiteral("設定..."); }
inline QString FilterHint() { return QStringLiteral("表示する条件を *.* のように指定します"); }
inline QString ColumnName() { return QStringLiteral("名前"); }
inline QString ColumnSize() { return QStringLiteral("サイズ"); }
inline QString ColumnType() { return QStringLiteral("ファイルの種類"); }
inline QString ColumnDate() { return QStringLiteral("更新日時"); }
inline QString ColumnLocation() { return QStringLiteral("場所"); }
// The tip of the column whose arrow stays after rows were moved by hand.
inline QString ColumnHandMadeOrder() { return QStringLiteral("今は手で並べた順です。クリックするとこの列で並べ替えます"); }
inline QString ColumnEncoding() { return QStringLiteral("文字コード"); }
// The type of a file whose head is not text, and of compressed text.
inline QString BinaryFileType() { return QStringLiteral("バイナリファイル"); }
inline QString TextFileType() { return QStringLiteral("テキスト文書"); }
// First the type of the text inside, then the name of the compression. TextFileType fits the first
// place, as in "テキスト文書 (gzip 圧縮)".
inline QString CompressedFileType() { return QStringLiteral("%s (%s 圧縮)"); }
// The list's context menu: the encoding a file is read in.
inline QString MenuFileEncoding() { return QStringLiteral("文字コードを指定(&C)"); }
inline QString MenuEncodingAuto() { return QStringLiteral("自動判別(&A)"); }
inline QString MenuEncodingOther() { return QStringLiteral("その他(&O)..."); }
inline QString EncodingPromptCaption() { return QStringLiteral("文字コードを指定"); }
inline QString EncodingPrompt() { return QStringLiteral("文字コードの名前 (例: windows-1252, ISO-8859-15, CP437):"); }
// Goes through Cli although its neighbours do not, because the command line takes encoding names
// as well (--encoding=NAME). The %s is the name as it was given.
inline QString UnknownEncoding() {
  return Cli(QStringLiteral("文字コード %s は使えません"), QStringLiteral("the encoding %s cannot be used"));
}
// A compressed file whose stream broke off: it printed as far as it could be read.
inline QString FileFaultDecompress() { return QStringLiteral("ファイル %s は途中までしか展開できませんでした (%s)"); }

// The print settings dialog: the unit lines, the font descriptions and the sample page.
inline QString OptionUnitNames() { return QStringLiteral("ミリメートル,センチメートル,インチ,ポイント"); }
inline QString OptionUnitLine() { return QStringLiteral("%s : %s"); }
// Face name, then size in points as a whole number. OptionFontStyle is added after it for each
// style and begins with its own comma, so a bold font reads "DejaVu Sans, 10pt, 太字".
inline QString OptionFontDescription() { return QStringLiteral("%s, %dpt"); }
inline QString OptionFontStyle() { return QStringLiteral(", %s"); }
// Bold, italic, underline and strikeout, in that order and separated by commas. The position tells
// which style is meant, so reordering the names would label a font with the wrong one.
inline QString OptionFontStyleNames() { return QStringLiteral("太字,斜体,下線,取消線"); }
// The installed font a face name stands for, when it is another.
inline QString OptionFontResolved() { return QStringLiteral("%s (%s で印刷します)"); }
inline QString OptionSampleFileName() { return QStringLiteral("Sample.txt"); }
inline QString OptionSampleTextJapanese() { return QStringLiteral("サンプル文字列"); }
inline QString OptionSampleText() { return QStringLiteral("Sample text"); }
inline QString OptionSampleSuffix() { return QStringLiteral(" ABCxyz123"); }
// The syntax highlighting on the font page: the language found by the file's name,
// a stored language the list does not have, and the sample's lines of C.
inline QString OptionHighlightAuto() { return QStringLiteral("ファイル名から自動判定"); }
// The page "用紙" of the print settings dialog.
inline QString OptionPaperPage() { return QStringLiteral("用紙"); }
inline QString OptionPaperGroup() { return QStringLiteral("両面印刷と綴じ"); }
// The paper page's group of what goes on the paper: the lines, the header's date, the marks.
inline QString OptionPrintedGroup() { return QStringLiteral("印刷する内容"); }
inline QString OptionPaperPictureHelp() {
  // Serves as the legend of the picture: it names blue for the binding margin, dark grey for the
  // start of the next file, and hatching for pages left blank. If the drawing changes its colours
  // or marks, this text has to follow.
  return QStringLiteral("目次のページ、見開き（冊子では折り目を挟んだ 2 ページ）と次のページに、綴じしろ（青）、"
                        "次のファイルの始まる位置（濃い灰色）、折り返しの印、下敷きの文字を示します。"
                        "次のファイルを新しい用紙から始めるために白紙で残るページには斜線を引きます");
}
inline QString OptionFileAlignLabel() { return QStringLiteral("ファイルの開始(&A):"); }
// The positions match the values of Format.FileAlign in the usage text: 0 runs on, 1 starts on an
// odd page, 2 on a fresh sheet. Moving an item would make the dialog store another choice than the
// one it shows.
inline QString OptionFileAlignItems() { return QStringLiteral("続けて印刷する,奇数ページから,新しい用紙から"); }
inline QString OptionBindingLabel() { return QStringLiteral("綴じしろ(&G):"); }
inline QString OptionMirrorMargins() { return QStringLiteral("偶数ページは左右の余白を入れ替える(&M)"); }
inline QString OptionWrapMark() { return QStringLiteral("折り返した行に印を付ける(&W)"); }
inline QString OptionDateSourceLabel() { return QStringLiteral("ヘッダの日付(&E):"); }
// Position 1, the file's modification time, matches Format.DateSource=1, which is what --file-date
// sets. Position 0 is the time of printing.
inline QString OptionDateSourceItems() { return QStringLiteral("印刷した日時,ファイルの更新日時"); }
inline QString OptionLineRangeLabel() { return QStringLiteral("印刷する行(&I):"); }
// Describes an empty field: with no range given, all lines print. The examples show the three
// accepted forms, from-to, from onwards, and up to a line, and OptionBadLineRange repeats them
// when the input is refused.
inline QString OptionLineRangeHint() { return QStringLiteral("すべて (例: 100-200、100-、-50)"); }
inline QString OptionBadLineRange() { return QStringLiteral("'%s' は行の範囲ではありません (例: 100-200、100-、-50)"); }
inline QString OptionHighlightUnknownLanguage() { return QStringLiteral("%s (不明な言語)"); }
// The sample has six lines and no line break after the last. Inside the printf call, \\n puts a
// visible backslash and n into the sample, while the single \n ends a line of it. The %d is sample
// text too, so this string must not be passed through a formatter.
inline QString OptionHighlightSampleJapanese() {
  return QStringLiteral("#include <stdio.h>\n/* 挨拶を表示する */\nint main(void) {\n"
                        "    printf(\"Hello, %d\\n\", 42);\n    return 0;\n}");
}
// Differs from the Japanese sample in the comment line alone. Keep the rest equal, so that both
// show the same kinds of token: a preprocessor line, a comment, keywords, a string and a number.
inline QString OptionHighlightSample() {
  return QStringLiteral("#include <stdio.h>\n/* print a greeting */\nint main(void) {\n"
                        "    printf(\"Hello, %d\\n\", 42);\n    return 0;\n}");
}
inline QString HelpTopicPrintSettings() { return QStringLiteral("印刷の設定"); }

// Help window.
inline QString HelpTitle() { return QStringLiteral("Tessaline ヘルプ"); }
// Reads the same as ContentsTitle, but that one heads printed pages and this one labels a tab of
// the help window. They are separate functions, so either can be reworded without touching the
// other.
inline QString HelpContentsTab() { return QStringLiteral("目次"); }
inline QString HelpKeywordTab() { return QStringLiteral("キーワード"); }
inline QString HelpTopicIndex() { return QStringLiteral("Tessaline"); }
inline QString HelpTopicMainWindow() { return QStringLiteral("メインウィンドウ"); }
inline QString HelpTopicFileList() { return QStringLiteral("印刷するファイルの選択"); }
inline QString HelpTopicSort() { return QStringLiteral("並べ替え"); }
inline QString HelpTopicPrinting() { return QStringLiteral("印刷とプレビュー"); }
inline QString HelpTopicPreview() { return QStringLiteral("プレビュー"); }
inline QString HelpTopicConfig() { return QStringLiteral("環境設定"); }
inline QString HelpTopicCommandLine() { return QStringLiteral("コマンドライン"); }
inline QString HelpTopicAbout() { return QStringLiteral("バージョン情報"); }

// Batch mode.
inline QString PrintJobTitle() {
  return Cli(QStringLiteral("%s - %d個のファイル"), QStringLiteral("%s - files: %d"));
}
// The current page comes first, then the total: page 3 of 40. PrintProgress further down has the
// same Japanese wording and is the version without English.
inline QString BatchPage() { return Cli(QStringLiteral("ページ %d / %d"), QStringLiteral("page %d of %d")); }
// Files first, pages second. The English puts the nouns before the numbers, so it needs no
// singular form: "printing finished (files: 1, pages: 1)".
inline QString BatchDone() { return Cli(QStringLiteral("印刷が終了しました (%d個のファイル、%dページ)"), QStringLiteral("printing finished (files: %d, pages: %d)")); }
inline QString BatchNothingToPrint() { return Cli(QStringLiteral("印刷するファイルがありません"), QStringLiteral("nothing to print")); }
// For the switches that name an output. BatchSwitchNeedsArgument is the general message for other
// switches that lack their value.
inline QString BatchSwitchNeedsValue() { return Cli(QStringLiteral("%s の後に出力先を指定してください"), QStringLiteral("%s needs the output to print to")); }
// The command line's own switches.
inline QString UnknownSwitch() { return Cli(QStringLiteral("不明なオプションです: %s (Tessaline --help で使い方を表示します)"), QStringLiteral("unknown option: %s (Tessaline --help shows the usage)")); }
// Takes the mistyped switch and then the suggestion. When no known switch is close enough,
// UnknownSwitch with its single %s is the one to use, since an empty suggestion would leave "did
// you mean ?".
inline QString UnknownSwitchSuggestion() { return Cli(QStringLiteral("不明なオプションです: %s (%s のことですか? Tessaline --help で使い方を表示します)"), QStringLiteral("unknown option: %s (did you mean %s? Tessaline --help shows the usage)")); }
inline QString ToolkitSwitchInBatch() { return Cli(QStringLiteral("%s はウィンドウのオプションです。一括印刷では使えません (名前なら -- の後に指定してください)"), QStringLiteral("%s is an option of the window and cannot be used in the batch mode (a name goes after --)")); }
// Both placeholders take the same name, so the caller passes it twice. For sides=a the message
// explains the CUPS reading and then offers --output=./sides=a, where the leading ./ marks it as a
// path.
inline QString BatchOptionWithoutQueue() { return Cli(QStringLiteral("-o %s は CUPS のオプションです。-P、-d または --printer でプリンタを指定してください (この名前のファイルへ書くなら --output=./%s)"), QStringLiteral("-o %s is a CUPS option: name a queue with -P, -d or --printer (to write a file of that name, use --output=./%s)")); }
inline QString BatchTargetTwice() { return Cli(QStringLiteral("%s は一度だけ指定できます"), QStringLiteral("%s can be given only once")); }
inline QString BatchNotPdf() { return Cli(QStringLiteral("%s: Tessaline が書くのは PDF だけです。.pdf の名前を指定してください (PostScript は pdftops で作れます)"), QStringLiteral("%s: Tessaline writes PDF only; name a .pdf file (pdftops makes PostScript of it)")); }
// Also what --list-keys is told: it lists through the same reading of the switches.
inline QString BatchListWithTarget() { return Cli(QStringLiteral("--list と --list-keys は何も書きません。%s と同時には指定できません"), QStringLiteral("--list and --list-keys write nothing and cannot go with %s")); }
inline QString BatchNoInput() { return Cli(QStringLiteral("印刷するファイルかディレクトリを指定するか、標準入力へテキストを送ってください (. は作業ディレクトリ。Tessaline --help で使い方を表示します)"), QStringLiteral("name files or directories to print, or send text to standard input (. is the working directory; Tessaline --help shows the usage)")); }
// Separate from BatchNothingToPrint: files were found, but none has content. BatchNoLineInRange
// likewise covers files that do have content, though none inside the range asked for.
inline QString BatchOnlyEmptyFiles() {
  return Cli(QStringLiteral("印刷するものがありません: ファイルはどれも空です"),
             QStringLiteral("nothing to print: every file is empty"));
}
// A range of lines that no file reaches.
inline QString BatchNoLineInRange() {
  return Cli(QStringLiteral("印刷するものがありません: 行の範囲 (--lines) に入る行がどのファイルにもありません"),
             QStringLiteral("nothing to print: no file has a line in the range of lines (--lines)"));
}
inline QString BatchEmptyInput() { return Cli(QStringLiteral("標準入力が空なので、印刷するものがありません"), QStringLiteral("standard input is empty: nothing to print")); }
inline QString BatchStdoutIsTerminal() { return Cli(QStringLiteral("標準出力が端末なので PDF を書きません。リダイレクトするかファイル名を指定してください"), QStringLiteral("standard output is a terminal: no PDF is written there; redirect it or name a file")); }
inline QString StandardOutputName() { return Cli(QStringLiteral("標準出力"), QStringLiteral("standard output")); }
// The %s in brackets is the reason only; the sentence already names the output. StandardOutputName
// gives the same words alone, for a place where a file name would stand.
inline QString CannotWriteOutput() { return Cli(QStringLiteral("標準出力に書き込めません (%s)"), QStringLiteral("cannot write to standard output (%s)")); }
// One string made of adjacent literals, so each piece needs its own \n, and a missing one joins
// two lines. Descriptions start at screen column 22, counted in cells: ディレクトリ takes 12 cells after
// 2 spaces, so 8 spaces follow. An option too long for that puts its description on the next line.
// An option added here belongs in UsageEnglish as well.
inline QString UsageJapanese() {
  return QStringLiteral(
      "使い方: Tessaline [ディレクトリ | ディレクトリ/マスク | ディレクトリ マスク...] [-R | -NR]\n"
      "        Tessaline ファイル...\n"
      "        Tessaline --print-to=出力.pdf [オプション] [ファイル | ディレクトリ [マスク...] | -]... [-R | -NR]\n"
      "        Tessaline -P プリンタ [オプション] [ファイル | ディレクトリ [マスク...] | -]...\n"
      "        Tessaline --list [オプション] [ファイル | ディレクトリ [マスク...] | -]...\n"
      "\n"
      "テキストファイルを一覧から選び、一つの続いたページ付きの文書として印刷します。\n"
      "値を取るオプションは --pages=2-5 とも --pages 2-5 とも書けます。-- の後はすべて名前です。\n"
      "\n"
      "  ディレクトリ        一覧を表示するディレクトリ (省略時は前回のディレクトリ)\n"
      "  マスク              ディレクトリの後のマスクはすべてそのディレクトリのもの\n"
      "                      ('*.c' '*.h' のように引用符で囲む)\n"
      "  ファイル...         二つ以上のファイルを一覧に加える (ドロップしたときと同じ)\n"
      "  -R, -r, /R          下位ディレクトリも含める\n"
      "  -NR, /NR            下位ディレクトリを含めない\n"
      "  -h, -?, --help      この説明を表示して終了する\n"
      "  -V, --version       バージョンを表示して終了する\n"
      "\n"
      "一括印刷 (ウィンドウを開かずに印刷して終了する):\n"
      "  --print-to=FILE, --output=FILE, -o FILE\n"
      "                      PDF ファイルへ印刷する (- は標準出力。PDF だけを書き、.ps は拒否)\n"
      "  -P QUEUE, -d QUEUE, --printer=QUEUE\n"
      "                      CUPS のプリンタへ印刷し、lp と同じくリクエスト ID を標準出力に書く\n"
      "  --print             既定のプリンタ ($LPDEST、$PRINTER、CUPS の既定) へ印刷する\n"
      "  -o NAME=VALUE       プリンタを指定したときは CUPS のオプション (lp -o と同じ。\n"
      "                      例: -o sides=two-sided-long-edge)。プリンタがなければ -o は出力ファイル\n"
      "  --list              印刷するファイルごとにパス、文字コード、行数、ページ数、\n"
      "                      最初のページを表示し、何も書かずに終了する (ASCII だけのファイルは ASCII)\n"
      "  ファイル            指定した順に印刷する (ディレクトリとマスクとも混在できる)\n"
      "  -                   標準入力を一つのファイルとして印刷する。ファイルもディレクトリも\n"
      "                      指定しないときは標準入力を印刷する (端末なら使い方の誤り)\n"
      "  --files-from=LIST   LIST に一行に一つ書かれた名前を印刷する (- は標準入力)\n"
      "  --files0-from=LIST  LIST に NUL で区切られた名前を印刷する (find -print0、git -z)\n"
      "  --title=NAME        PDF とジョブの題名、標準入力の名前 (省略時は「標準入力」)\n"
      "  --set SECTION.KEY=VALUE\n"
      "                      設定ファイルのキーをこの実行に限り変更する (繰り返し可)\n"
      "                      例: --set Format.PrintLineNumber=1 --set Format.BodyFont.Size=9\n"
      "  --settings=FILE     ユーザーの設定ファイルの代わりに FILE を読む (書き込まない)\n"
      "  --font-size=PT      本文、行番号、ヘッダ、フッタの文字サイズ\n"
      "                      (本文だけなら --set Format.BodyFont.Size=PT)\n"
      "  --line-numbers      行番号を印刷する (--set Format.PrintLineNumber=1 と同じ)\n"
      "  --no-header         ヘッダを印刷しない\n"
      "                      (--set Format.PrintFileName=0 --set Format.PrintDate=0 と同じ)\n"
      "  --columns=N, -1..-4 本文を N 段 (1-4) に組む (--set Format.Columns=N と同じ)\n"
      "  --direction=DIR     段落の向き: auto (行の最初の強い文字で決める、既定)、ltr (左から右)、\n"
      "                      rtl (右から左) (--set Format.ParagraphDirection=0、1、2 と同じ)\n"
      "  --pages-per-sheet=N 1 枚の用紙に N ページ (1, 2, 4) を割り付ける\n"
      "                      (--set Format.PagesPerSheet=N と同じ)\n"
      "  --file-align=WHERE  各ファイルの始まり: none 続けて、odd 奇数ページ、sheet 新しい用紙の表\n"
      "                      (--set Format.FileAlign=0/1/2 と同じ。空けたページも数える)\n"
      "  --binding=LENGTH    綴じしろ (例: 15mm) を綴じる側の余白に足す (--set Format.Margin.Binding)\n"
      "  --mirror-margins    偶数ページは左右の余白を入れ替える (--set Format.MirrorMargins=1)\n"
      "  --mark-wrapped      折り返した行の右の余白に印を付ける (--set Format.WrapMark=1)\n"
      "  --file-date         ヘッダの日付を各ファイルの更新日時にする (--set Format.DateSource=1)\n"
      "  --lines=RANGE       各ファイルのこの行だけを印刷する (例: 100-200  100-  -50。行番号は元のまま)\n"
      "                      (--set Format.LineRange=RANGE と同じ)\n"
      "  --toc               最初のファイルの前に目次を付ける (--set Format.PrintContents=1)\n"
      "  --underlay=TEXT     各ページの本文の後ろに TEXT を斜めに薄く印刷する\n"
      "                      (--set Format.Underlay=TEXT と同じ)\n"
      "  --booklet           片面 2 ページずつ二つ折りの冊子の順に並べる (--set Format.Booklet=1)\n"
      "                      (冊子では sheet は odd と同じ。綴じしろは折り目の側に付く)\n"
      "  --gitignore         git が無視するファイル (.gitignore) をディレクトリの一覧から除く\n"
      "                      (--set Config.GitIgnore=1 と同じ)\n"
      "  --encoding=NAME     入力ファイルの文字コード (auto、UTF-8、latin1、windows-1251、GB18030 など)\n"
      "                      (--set JConvert.Encoding=NAME と同じ。既定は auto: 自動判別)\n"
      "  --binary            バイナリファイルも印刷する (--set Config.PrintBinary=1 と同じ)\n"
      "  --landscape         用紙を横向きにする\n"
      "  --portrait          用紙を縦向きにする (後に書いた方が有効)\n"
      "  --paper=SIZE        用紙サイズ: A4、B5 (JIS)、A3、Letter、Legal\n"
      "  --pages=RANGE       印刷するページ (例: 2-5,8  5- は最後まで  -3 は最初から  odd  even)\n"
      "  --copies=N          部数 (プリンタのみ)\n"
      "  -q, --quiet         エラーだけを表示する\n"
      "  -v, --verbose       端末でなくても進み具合を表示する\n"
      "  --list-keys         --set で指定できるキーを、この実行での値 (キー=値) と取れる値と共に\n"
      "                      表示する (--settings と --set を反映する)\n"
      "  --list-languages    色分けできる言語を表示する。言語ごとに、\n"
      "                      --set Format.HighlightLanguage=名前 に使える名前と、ファイルの\n"
      "                      言語を決める拡張子、ファイル名、1 行目 (#! やモード行) を示す\n"
      "\n"
      "例:\n"
      "  Tessaline --print-to=src.pdf ~/src/project '*.c' '*.h' -R\n"
      "  git diff -z --name-only | Tessaline --print-to=review.pdf --files0-from=-\n"
      "  git log | Tessaline --print-to=log.pdf --title='git log'\n"
      "  Tessaline -o - notes.txt | lpr\n"
      "  Tessaline -P Office -o sides=two-sided-long-edge --line-numbers notes/*.txt\n"
      "\n"
      "端末では標準エラーに進み具合を一行で表示します。それ以外では結果とエラーだけを書きます。\n"
      "終了コード: 0 すべて印刷した / 1 エラー (何も書いていない) / 2 コマンドラインの誤り /\n"
      "  3 印刷したが、読めないファイルやディレクトリ、除いたファイルがあった\n"
      "設定ファイル: $XDG_CONFIG_HOME/Tessaline/Tessaline.ini (通常 ~/.config/Tessaline/Tessaline.ini)\n"
      "一括印刷は設定ファイルに書き込みません。\n");
}
// Follows the Japanese text option by option and uses the same column 22, but here one character
// is one cell: "  --print" is 9 wide and is followed by 13 spaces. Defaults, key names and exit
// codes are written out in both texts, so a change to one of them has to be made twice.
inline QString UsageEnglish() {
  return QStringLiteral(
      "Usage: Tessaline [DIRECTORY | DIRECTORY/MASK | DIRECTORY MASK...] [-R | -NR]\n"
      "       Tessaline FILE...\n"
      "       Tessaline --print-to=OUT.pdf [OPTION...] [FILE | DIRECTORY [MASK...] | -]... [-R | -NR]\n"
      "       Tessaline -P QUEUE [OPTION...] [FILE | DIRECTORY [MASK...] | -]...\n"
      "       Tessaline --list [OPTION...] [FILE | DIRECTORY [MASK...] | -]...\n"
      "\n"
      "Chooses text files from a listing and prints them as one continuous, paginated document.\n"
      "Options that take a value take it as --pages=2-5 or as --pages 2-5. After -- every argument is a name.\n"
      "\n"
      "  DIRECTORY           the directory to list (the last one shown if none is named)\n"
      "  MASK                every mask after a directory belongs to it\n"
      "                      (quote masks: '*.c' '*.h')\n"
      "  FILE...             two or more files are added to the list (as if dropped)\n"
      "  -R, -r, /R          include subdirectories\n"
      "  -NR, /NR            do not include subdirectories\n"
      "  -h, -?, --help      show this help and exit\n"
      "  -V, --version       show the version and exit\n"
      "\n"
      "Batch mode (prints without a window and exits):\n"
      "  --print-to=FILE, --output=FILE, -o FILE\n"
      "                      print into a PDF file (- is standard output; PDF only, .ps is refused)\n"
      "  -P QUEUE, -d QUEUE, --printer=QUEUE\n"
      "                      print on a CUPS queue and write the request id on standard output, as lp does\n"
      "  --print             print on the default queue ($LPDEST, $PRINTER, the CUPS default)\n"
      "  -o NAME=VALUE       with a queue named, a CUPS option as lp -o takes it\n"
      "                      (-o sides=two-sided-long-edge); with no queue, -o names the output file\n"
      "  --list              show each file to print with its path, encoding, lines, pages and\n"
      "                      first page (ASCII for a file of ASCII alone), and exit without writing\n"
      "  FILE                printed in the order given (may be mixed with directories and masks)\n"
      "  -                   standard input, printed as one file; with no file or directory\n"
      "                      named, standard input is printed (a terminal there is a usage error)\n"
      "  --files-from=LIST   print the names in LIST, one a line (- is standard input)\n"
      "  --files0-from=LIST  print the names in LIST, each ended by NUL (find -print0, git -z)\n"
      "  --title=NAME        the title of the PDF and of the job, and the name of standard input\n"
      "  --set SECTION.KEY=VALUE\n"
      "                      override a key of the settings file for this run (repeatable)\n"
      "                      e.g. --set Format.PrintLineNumber=1 --set Format.BodyFont.Size=9\n"
      "  --settings=FILE     read FILE instead of the user's settings file (never written)\n"
      "  --font-size=PT      the size of the body, line numbers, header and footer\n"
      "                      (the body alone: --set Format.BodyFont.Size=PT)\n"
      "  --line-numbers      print line numbers (--set Format.PrintLineNumber=1)\n"
      "  --no-header         print no header\n"
      "                      (--set Format.PrintFileName=0 --set Format.PrintDate=0)\n"
      "  --columns=N, -1..-4 set the body in N columns, 1-4 (--set Format.Columns=N)\n"
      "  --direction=DIR     the paragraph direction: auto (from each line's first strong\n"
      "                      character, the default), ltr or rtl\n"
      "                      (--set Format.ParagraphDirection=0, 1, 2)\n"
      "  --pages-per-sheet=N put N pages (1, 2, 4) on each sheet (--set Format.PagesPerSheet=N)\n"
      "  --file-align=WHERE  where each file begins: none runs on, odd on an odd page, sheet on the\n"
      "                      front of a fresh sheet (--set Format.FileAlign=0/1/2; blank pages count)\n"
      "  --binding=LENGTH    add a binding margin (15mm) on the bound side (--set Format.Margin.Binding)\n"
      "  --mirror-margins    swap the left and right margins of even pages (--set Format.MirrorMargins=1)\n"
      "  --mark-wrapped      mark each wrapped row in the right margin (--set Format.WrapMark=1)\n"
      "  --file-date         the header shows each file's modification time (--set Format.DateSource=1)\n"
      "  --lines=RANGE       print only these lines of each file (100-200  100-  -50), numbered as\n"
      "                      in the file (--set Format.LineRange=RANGE)\n"
      "  --toc               contents pages before the first file (--set Format.PrintContents=1)\n"
      "  --underlay=TEXT     TEXT across every page's body, light grey, behind the text\n"
      "                      (--set Format.Underlay=TEXT)\n"
      "  --booklet           two pages a side in folding order (--set Format.Booklet=1); with it,\n"
      "                      --file-align=sheet is odd, and the binding margin lies at the fold\n"
      "  --gitignore         leave out of a listing the files git ignores (--set Config.GitIgnore=1)\n"
      "  --encoding=NAME     the input encoding (auto, UTF-8, latin1, windows-1251, GB18030, ...)\n"
      "                      (--set JConvert.Encoding=NAME; auto detects)\n"
      "  --binary            print binary files too (--set Config.PrintBinary=1)\n"
      "  --landscape         print across the paper\n"
      "  --portrait          print along the paper (the later of the two wins)\n"
      "  --paper=SIZE        paper size: A4, B5 (JIS), A3, Letter, Legal\n"
      "  --pages=RANGE       the pages to print (2-5,8  5- to the end  -3 from the first  odd  even)\n"
      "  --copies=N          copies (on a queue only)\n"
      "  -q, --quiet         write only errors\n"
      "  -v, --verbose       write what goes on also where standard error is no terminal\n"
      "  --list-keys         show the keys --set takes, each as KEY=VALUE with the value of this run\n"
      "                      (--settings and --set count) and what it takes\n"
      "  --list-languages    show the languages highlighting knows, the names that\n"
      "                      --set Format.HighlightLanguage=NAME takes for each, and the\n"
      "                      extensions, file names and first lines (#!, mode lines) that choose it\n"
      "\n"
      "Examples:\n"
      "  Tessaline --print-to=src.pdf ~/src/project '*.c' '*.h' -R\n"
      "  git diff -z --name-only | Tessaline --print-to=review.pdf --files0-from=-\n"
      "  git log | Tessaline --print-to=log.pdf --title='git log'\n"
      "  Tessaline -o - notes.txt | lpr\n"
      "  Tessaline -P Office -o sides=two-sided-long-edge --line-numbers notes/*.txt\n"
      "\n"
      "On a terminal, standard error shows the progress on one line; elsewhere only the result and errors.\n"
      "Exit codes: 0 all printed / 1 an error (nothing written) / 2 a usage error /\n"
      "  3 printed, but some files or directories could not be read or were left out\n"
      "Settings: $XDG_CONFIG_HOME/Tessaline/Tessaline.ini (usually ~/.config/Tessaline/Tessaline.ini)\n"
      "The batch mode never writes the settings file. Messages follow the locale (Japanese or English).\n");
}
// Both usage texts are built and one is returned. Neither contains a percent sign, so there is
// nothing to fill in, and the text can be printed as it stands.
inline QString Usage() { return Cli(UsageJapanese(), UsageEnglish()); }
// The labels of --list-languages.
inline QString LanguagesNames() { return Cli(QStringLiteral("名前:"), QStringLiteral("names:")); }
inline QString LanguagesExtensions() { return Cli(QStringLiteral("拡張子:"), QStringLiteral("extensions:")); }
inline QString LanguagesFileNames() { return Cli(QStringLiteral("ファイル名:"), QStringLiteral("file names:")); }
inline QString LanguagesFirstLine() { return Cli(QStringLiteral("1 行目 (#!、モード行):"), QStringLiteral("first line (#!, mode line):")); }
// Queue, job number, number of files: "request id is Office-12 (3 file(s))". The hyphen between
// the first two placeholders forms the id in the shape lp prints.
inline QString BatchRequestId() { return Cli(QStringLiteral("リクエスト ID は %s-%d です (%d個のファイル)"), QStringLiteral("request id is %s-%d (%d file(s))")); }
inline QString BatchNoDefaultPrinter() { return Cli(QStringLiteral("既定のプリンタがありません。-P でプリンタを指定してください"), QStringLiteral("there is no default printer; name one with -P")); }
inline QString BatchOneTarget() { return Cli(QStringLiteral("--print-to と --printer は同時に指定できません"), QStringLiteral("--print-to and --printer cannot be given together")); }
// Carries the queue's name itself. QueueNotFound further down is the same statement without the
// name, to be placed in QueueWithProblem; for the queue Office both ways give "Office: no such
// printer".
inline QString PrinterNotFound() { return Cli(QStringLiteral("%s: プリンタが見つかりません"), QStringLiteral("%s: no such printer")); }
inline QString BatchCannotOpenDir() { return Cli(QStringLiteral("ディレクトリ %s は開けません (%s)"), QStringLiteral("cannot open directory %s (%s)")); }
inline QString BatchTargetIsInput() { return Cli(QStringLiteral("出力先 %s は印刷するファイルの一つです。別の出力先を指定してください"), QStringLiteral("the output %s is one of the files to print; name another output")); }
inline QString BatchUnreadableFile() { return Cli(QStringLiteral("ファイル %s は開けません (%s)"), QStringLiteral("cannot open file %s (%s)")); }
// Names one file that was left out and the switch that would print it. BatchBinaryCount reports
// only how many there were.
inline QString BatchBinarySkipped() { return Cli(QStringLiteral("ファイル %s はバイナリファイルなので印刷しません (--binary で印刷します)"), QStringLiteral("file %s looks binary and is not printed (--binary prints it)")); }
inline QString BatchBinaryCount() { return Cli(QStringLiteral("バイナリファイル%d個は印刷していません"), QStringLiteral("%d binary files were not printed")); }
// The file was printed as far as it could be read, so this reports a loss and not a failure.
// FileFaultDecompress has the same Japanese wording for the window. The second %s is the reason,
// and DecompressedTextTooLong is worded to fit there.
inline QString BatchBrokenCompression() { return Cli(QStringLiteral("ファイル %s は途中までしか展開できませんでした (%s)"), QStringLiteral("file %s could be decompressed only in part (%s)")); }
// Why a compressed file's text was left out from some point on.
inline QString DecompressedTextTooLong() { return Cli(QStringLiteral("展開したテキストが上限の %s を超えました"), QStringLiteral("its text is longer than %s")); }
// Not passed through Cli: the word stays the same in both languages, so a script that looks for it
// needs no second form.
inline QString ListBinary() { return QStringLiteral("binary"); }
inline QString BatchUnreadableCount() { return Cli(QStringLiteral("開けなかった%d個のファイルは印刷していません"), QStringLiteral("files that could not be opened, not printed: %d")); }
inline QString BatchSwitchNeedsArgument() { return Cli(QStringLiteral("%s の後に値を指定してください"), QStringLiteral("%s needs a value")); }
// The switch comes first, then the refused value: "--columns cannot take 9". SetBadValue is the
// counterpart for a key given with --set.
inline QString BatchBadSwitchValue() { return Cli(QStringLiteral("%s に %s は指定できません"), QStringLiteral("%s cannot take %s")); }
inline QString BatchSwitchNeedsTarget() { return Cli(QStringLiteral("%s は --print-to、--printer または --list と共に指定してください"), QStringLiteral("%s goes with --print-to, --printer or --list")); }
inline QString BatchQueueOnly() { return Cli(QStringLiteral("%s は --printer と共に指定してください"), QStringLiteral("%s goes with a printer (-P, -d or --printer)")); }
inline QString BatchTitleWithoutInput() { return Cli(QStringLiteral("--title は標準入力 (-) の名前です。- と共に指定してください"), QStringLiteral("--title names standard input (-); give it with -")); }
inline QString BatchInputTwice() { return Cli(QStringLiteral("標準入力 (-) は一度だけ指定できます"), QStringLiteral("standard input (-) can be read only once")); }
inline QString BatchMaskWithoutDirectory() { return Cli(QStringLiteral("マスク %s の前にディレクトリを指定してください"), QStringLiteral("name a directory before the mask %s")); }
// The name standard input is printed under unless --title gives another.
inline QString StandardInputTitle() {
  return Cli(QStringLiteral("標準入力"), QStringLiteral("standard input"));
}
inline QString BatchCannotReadStream() { return Cli(QStringLiteral("%s を読み込めません (%s)"), QStringLiteral("cannot read %s (%s)")); }
// Settings for one run: --set SECTION.KEY=VALUE.
inline QString SetNeedsKeyAndValue() { return Cli(QStringLiteral("--set には セクション.キー=値 を指定してください: %s"), QStringLiteral("--set needs SECTION.KEY=VALUE: %s")); }
// Shows the value as well as the key, so that a mistake in where the two were split can be seen.
// It is for a key that does not exist; a known key with a wrong value gets SetBadValue.
inline QString SetUnknownKey() { return Cli(QStringLiteral("設定 %s はありません (値 %s)。Tessaline --list-keys で設定できるキーを表示します"), QStringLiteral("there is no setting %s (value %s); Tessaline --list-keys shows the keys")); }
// --list-keys: what each key takes.
inline QString KeyTakesBool() { return Cli(QStringLiteral("0 か 1"), QStringLiteral("0 or 1")); }
// Lowest and highest value, both allowed. For Format.Columns, which the usage text gives as 1 to
// 4, it reads "an integer from 1 to 4".
inline QString KeyTakesInteger() { return Cli(QStringLiteral("%d から %d の整数"), QStringLiteral("an integer from %d to %d")); }
inline QString KeyTakesLength() { return Cli(QStringLiteral("単位 (mm、cm、in、pt) 付きの %d 以上の長さ"), QStringLiteral("a length of at least %d with its unit (mm, cm, in, pt)")); }
// The lower limit is followed by the word for the length's unit, but the upper one is stated in
// millimetres, so the caller has to supply the second number in that unit whatever unit the value
// itself uses.
inline QString KeyTakesLengthUpTo() { return Cli(QStringLiteral("単位 (mm、cm、in、pt) 付きの %d 以上、%d mm 以下の長さ"), QStringLiteral("a length of at least %d and at most %d mm with its unit (mm, cm, in, pt)")); }
inline QString KeyTakesText() { return Cli(QStringLiteral("文字列"), QStringLiteral("text")); }
inline QString KeyTakesFace() { return Cli(QStringLiteral("フォント名"), QStringLiteral("a font's face name")); }
inline QString KeyTakesConvType() { return Cli(QStringLiteral("0 (自動判別)、4 (Shift_JIS)、8 (ISO-2022-JP)、12 (EUC-JP)"), QStringLiteral("0 (detect), 4 (Shift_JIS), 8 (ISO-2022-JP) or 12 (EUC-JP)")); }
// The %d is shown to the user as the thing their format must contain. It is not a placeholder to
// fill, unlike those in KeyTakesInteger, so this text has to be used as it is. The same holds for
// the next two texts.
inline QString KeyTakesFormatNumber() { return Cli(QStringLiteral("番号 (%d) を一つ含む書式"), QStringLiteral("a format with one number (%d)")); }
inline QString KeyTakesFormatTotal() { return Cli(QStringLiteral("ページ番号とページ数 (%d が二つ) を含む書式"), QStringLiteral("a format with the page and the page count (two %d)")); }
inline QString KeyTakesFormatName() { return Cli(QStringLiteral("ファイル名 (%s) を一つ含む書式"), QStringLiteral("a format with the file name (one %s)")); }
inline QString KeyTakesPagesPerSheet() { return Cli(QStringLiteral("1、2 か 4"), QStringLiteral("1, 2 or 4")); }
inline QString KeyTakesLanguage() { return Cli(QStringLiteral("色分けする言語 (空ならファイル名から判定)"), QStringLiteral("a highlighting language (empty: by the file's name)")); }
inline QString KeyTakesLineRange() { return Cli(QStringLiteral("FROM-TO、FROM- か -TO の行の範囲 (1 から数える。空ならすべての行)"), QStringLiteral("a range of lines FROM-TO, FROM- or -TO, counted from 1 (empty: every line)")); }
inline QString KeyTakesEncoding() { return Cli(QStringLiteral("auto (自動判別) か文字コードの名前 (UTF-8、latin1 など)"), QStringLiteral("auto (detect) or the name of an encoding (UTF-8, latin1, ...)")); }
// One line of --list-keys: the key with its value as --set takes it, and what it takes.
inline QString KeyListLine() { return QStringLiteral("%s.%s=%s\t%s"); }
// Key first, value second, the same order as in SetUnknownKey, so both messages can be filled from
// one pair of arguments.
inline QString SetBadValue() { return Cli(QStringLiteral("設定 %s に値 %s は指定できません"), QStringLiteral("setting %s cannot take the value %s")); }
inline QString BatchSettingsFile() { return Cli(QStringLiteral("設定ファイル %s は読み込めません (%s)"), QStringLiteral("cannot read the settings file %s (%s)")); }
// The limit is a %s although it is a number, so it has to be turned into text first. The unit MiB
// is part of the sentence and must not be added to the argument.
inline QString BatchStreamTooLarge() { return Cli(QStringLiteral("%s を読み込めません: 標準入力とパイプから読み込めるのは %s MiB までです"), QStringLiteral("cannot read %s: standard input and pipes are read up to %s MiB")); }
// Takes four strings: the input's name, the temporary folder, the MiB read so far, and the MiB
// kept free. The last two are easy to swap. With 300 and 100 it says that reading stopped after
// 300 MiB so that 100 MiB remain.
inline QString BatchStreamNoRoom() { return Cli(QStringLiteral("%s を読み込めません: 一時フォルダ %s の空きを %s MiB 読み込んだところで止めました (空きを %s MiB 残します)"), QStringLiteral("cannot read %s: the temporary folder %s was left after %s MiB, to keep %s MiB free")); }
// The same name goes in twice, first as the subject and then in the command that would read it: "-
// < /dev/sdb". The device then arrives through standard input, where the limits for streams apply.
inline QString BatchDeviceRefused() { return Cli(QStringLiteral("%s はデバイスなので読み込みません。読み込むときは標準入力から渡してください: - < %s"), QStringLiteral("%s is a device and is not read; to read it, give it on standard input: - < %s")); }
inline QString BatchSettingsNotRegular() { return Cli(QStringLiteral("設定ファイル %s は通常のファイルではありません (ディレクトリ、FIFO、デバイスは読み込みません)"), QStringLiteral("the settings file %s is not a regular file (directories, FIFOs and devices are not read)")); }
inline QString BatchSettingsTooLarge() { return Cli(QStringLiteral("設定ファイル %s は大きすぎます (上限 %s MiB)"), QStringLiteral("the settings file %s is too large (at most %s MiB)")); }
// Progress on a terminal: files scanned, pages printed, the file at hand.
inline QString BatchProgress() { return Cli(QStringLiteral("読み込み %d/%d ファイル  印刷 %d/%d ページ  %s"), QStringLiteral("read %d/%d files  printed %d/%d pages  %s")); }
// --list: the totals after one line a file.
inline QString BatchListTotal() { return Cli(QStringLiteral("合計: %d個のファイル、%d行、%dページ"), QStringLiteral("total: files %d, lines %d, pages %d")); }

// UTF-8 and UTF-16 files: characters that Shift_JIS lacks print as "〓" or "?".
inline QString BatchReplacedChars() { return Cli(QStringLiteral("ファイル %s: 文字として読めない%dバイトを「\uFFFD」で印刷しました"), QStringLiteral("file %s: %d bytes that are no characters were printed as \"\uFFFD\"")); }
// Takes the count first and the file second, the reverse of BatchReplacedChars, so the two cannot
// share one argument list. A swapped pair would hand a number to %s and a name to %d.
inline QString StatusReplacedChars() { return QStringLiteral("文字として読めない%dバイトを「\uFFFD」に置き換えました: %s"); }
// Highlighting: a line the library could not match prints plain.
inline QString BatchHighlightGaveUp() {
  return Cli(QStringLiteral("ファイル %s: 色分けできない行があり、その部分は色分けせずに印刷しました"),
             QStringLiteral("file %s: some lines could not be highlighted and were printed plain"));
}
inline QString StatusHighlightGaveUp() { return QStringLiteral("色分けできない行を色分けせずに印刷しました: %s"); }
// The Japanese comma goes between the items when one status line names several, so it carries no
// space of its own.
inline QString StatusReplacedCharsSeparator() { return QStringLiteral("、"); }

// Printer and output files.
inline QString PrintCannotStart() {
  // The first of three messages that differ by stage: before the first page, while printing, and
  // at the end. The %s is the cause, which may itself be a filled text, such as one made with
  // PathWithReason.
  return Cli(QStringLiteral("印刷を開始できません: %s"), QStringLiteral("cannot start printing: %s"));
}
inline QString PrintCannotPrint() {
  return Cli(QStringLiteral("印刷できません: %s"), QStringLiteral("cannot print: %s"));
}
inline QString PrintCannotFinish() {
  return Cli(QStringLiteral("印刷を完了できません: %s"), QStringLiteral("cannot finish printing: %s"));
}
inline QString PathWithReason() { return QStringLiteral("%s (%s)"); }
inline QString PdfIncomplete() {
  return Cli(QStringLiteral("PDFが最後まで書かれていません"),
             QStringLiteral("the PDF was not written to its end"));
}
// The PDF writer's fonts.
inline QString PdfCannotReadFont() {
  return Cli(QStringLiteral("フォントファイルを読み込めません: %s"),
             QStringLiteral("cannot read the font file %s"));
}
inline QString PdfNoFont() {
  return Cli(QStringLiteral("フォントが見つかりません: %s"), QStringLiteral("no font found for %s"));
}
// The face asked for comes first and the one used instead second. Here the font exists but cannot
// serve for printing; FontNotInstalled takes the same two arguments when the font is absent.
inline QString FontSubstituted() {
  return Cli(QStringLiteral("フォント「%s」は印刷に使えないため、代わりに「%s」を使います"),
             QStringLiteral("the font \"%s\" cannot be used for printing; \"%s\" is used instead"));
}
inline QString FontNotInstalled() {
  return Cli(QStringLiteral("フォント「%s」はインストールされていないため、代わりに「%s」を使います"),
             QStringLiteral("the font \"%s\" is not installed; \"%s\" is used instead"));
}
inline QString PrintServerUnreachable() {
  return Cli(QStringLiteral("プリンタサーバ %s に接続できません (%s)"),
             QStringLiteral("cannot reach the print server %s (%s)"));
}
// A queue, and what keeps it from being looked up.
inline QString QueueWithProblem() {
  // The queue's name, then a problem such as QueueNotFound or QueueNotAccepting. Those two carry
  // no name of their own, so the name appears once.
  return QStringLiteral("%s: %s");
}
inline QString QueueNotFound() {
  return Cli(QStringLiteral("プリンタが見つかりません"), QStringLiteral("no such printer"));
}
inline QString QueueNotAccepting() {
  return Cli(QStringLiteral("プリンタが印刷ジョブを受け付けていません"),
             QStringLiteral("the printer does not accept jobs"));
}

// The print command and its progress dialog.
inline QString PrintStatusPreparing() { return QStringLiteral("印刷の準備中..."); }
inline QString PrintStatusPrinting() { return QStringLiteral("印刷しています..."); }
inline QString PrintStatusDone() { return QStringLiteral("印刷が終了しました"); }
// For output to a file, where the path is all there is to name. PrintedToQueue below takes the
// queue's name twice, once by itself and once as the first part of the request id.
inline QString PrintedToFile() { return QStringLiteral("印刷が終了しました: %s"); }
// A job handed over to a queue: the queue, then the request id of the queue and the job.
inline QString PrintedToQueue() { return QStringLiteral("印刷が終了しました: %s (リクエスト ID %s-%d)"); }
inline QString PrintStatusAborted() { return QStringLiteral("印刷を中断しました"); }
inline QString PrintProgress() { return QStringLiteral("ページ %d / %d"); }
// The pages chosen name none of the document's.
inline QString PrintNoPages() {
  // The number is the document's page count and not the page asked for. Choosing page 50 of a
  // 12-page document gives "the pages chosen are not in this document (pages: 12)".
  return Cli(QStringLiteral("選んだページはこの文書にありません。この文書は%dページです"),
             QStringLiteral("the pages chosen are not in this document (pages: %d)"));
}
// The printer or paper chosen in the print dialog laid the document out again.
inline QString PrintPageCountChanged() {
  // The old count comes first and the new one second. A range chosen against the old count may
  // point at other pages or at none after the new layout, which is why the text asks for the pages
  // to be chosen again.
  return QStringLiteral("用紙や向きが変わったため、ページ数が%dから%dに変わりました。印刷するページを選び直してください");
}

} // namespace Str
