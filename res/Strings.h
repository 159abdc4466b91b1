#pragma once
// Every message text of the program, in one place.

#include <QString>
#include <QStringList>

namespace Str {

// The run-time library: formats and number conversions.
inline QString InvalidFormat() { return QStringLiteral("書式 '%s' が無効か、引数と一致しません"); }
inline QString FormatArgumentMissing() { return QStringLiteral("書式 '%s' に対する引数がありません"); }
inline QString NotAFloat() { return QStringLiteral("'%s' は浮動小数点数ではありません"); }
inline QString NotAnInteger() { return QStringLiteral("'%s' は整数ではありません"); }
// The Japanese eras of date patterns, newest first.
inline QStringList EraNames() {
  return {QStringLiteral("令和"), QStringLiteral("平成"), QStringLiteral("昭和"), QStringLiteral("大正"),
          QStringLiteral("明治")};
}
// Texts of the toolkit's dialogs that its Japanese catalogue lacks: the toolkit's
// context, its English text and disambiguation ("" for none), and the Japanese.
struct TToolkitText {
  const char* Context;
  const char* Source;
  const char* Disambiguation;
  const char* Text;
};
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

inline QString NoUnit() { return QStringLiteral("単位が指定されていません"); }
// A value the print settings dialog refuses, after the name of its box.
inline QString FieldError() { return QStringLiteral("%s: %s"); }
inline QString FieldOfGroup() { return QStringLiteral("%sの%s"); }
inline QString NoPrinter() { return QStringLiteral("プリンタがインストールされていません"); }
inline QString CannotWriteIni() { return QStringLiteral("%s に書き込めません"); }
inline QString BodyTooSmall() { return QStringLiteral("本文を印刷できません。余白を調整してください"); }
inline QString FontTooLarge() {
  return QStringLiteral("文字が大きすぎて本文に収まりません。フォントの大きさを調整してください");
}
inline QString DocumentTooLong() {
  return QStringLiteral("文書の行が多すぎて印刷できません。ファイルを分けて印刷してください");
}

// Text file store
inline QString CannotOpenFile() { return QStringLiteral("ファイル %s は開けません"); }

// Converters and the input codes they offer
inline QString ConvPlainName() { return QStringLiteral("使用しない"); }
inline QString ConvJcodeName() { return QStringLiteral("jcode.dll"); }
inline QString ConvCodeAuto() { return QStringLiteral("自動判別"); }
inline QString ConvCodeJis() { return QStringLiteral("ISO-2022-JP (JIS)"); }
inline QString ConvCodeEuc() { return QStringLiteral("EUC-JP"); }

// File list and main window.
inline QString FileNotFound() { return QStringLiteral("%s: ファイルが存在しません"); }
// The main window's title: the listed folder's name and its path, as desktop
// programs name what they show; the root has no name of its own.
inline QString MainTitle() { return QStringLiteral("%s — %s — Tessaline"); }
inline QString MainTitleRoot() { return QStringLiteral("%s — Tessaline"); }
// A path typed into the filter box that names nothing there.
inline QString LocationNotFound() { return QStringLiteral("%s: フォルダが存在しません"); }
inline QString FileCount() { return QStringLiteral("ファイル: %d個"); }
inline QString FileCountOf() { return QStringLiteral("ファイル: %d個のうち%d個を表示"); }
// After the file counts when the listing stopped at the configured limit.
inline QString FileListCut() { return QStringLiteral("（上限 %d個で打ち切り）"); }
inline QString CheckedCount() { return QStringLiteral("印刷対象: %d個"); }
inline QString DriveNotReady() { return QStringLiteral("ドライブの準備ができていません"); }
inline QString FilterLabel() { return QStringLiteral("フィルタ(&T): "); }
// The environment dialog: a converter's version after its name.
inline QString ConverterVersion() { return QStringLiteral(" (%s)"); }
// Connecting a network drive.
inline QString NetworkTitle() { return QStringLiteral("ネットワークドライブの接続"); }
inline QString NetworkAddressLabel() { return QStringLiteral("アドレス(&A):"); }
inline QString NetworkExample() { return QStringLiteral("例: smb://server/share"); }
inline QString NetworkConnectButton() { return QStringLiteral("接続"); }
inline QString NetworkNoProgram() { return QStringLiteral("%s を起動できません"); }
inline QString NetworkFailed() { return QStringLiteral("接続できませんでした (終了コード %d)"); }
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
inline QString PropertySizeValue() { return QStringLiteral("%s (%s バイト)"); }
inline QString PropertyModified() { return QStringLiteral("更新日時:"); }
inline QString PropertyPermissions() { return QStringLiteral("アクセス権:"); }
inline QString PropertyOwner() { return QStringLiteral("所有者:"); }
// The preview window's toolbar.
inline QString PreviewToolBarCaption() { return QStringLiteral("プレビューの操作"); }
inline QString PreviewPageButton() { return QStringLiteral("ページ(&P)"); }
inline QString PreviewZoomButton() { return QStringLiteral("ズーム(&Z)"); }
inline QString PreviewPageSeparator() { return QStringLiteral(" / "); }
// Beside the page count when the preview's page limit cut the document.
inline QString PreviewPagesCut() { return QStringLiteral("（上限 %dページで打ち切り）"); }
inline QString PreviewPagesCutHint() {
  return QStringLiteral("プレビューは環境設定の「プレビュー作成」のページ数までです。印刷ではすべてのページを印刷します");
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
inline QString ColumnEncoding() { return QStringLiteral("文字コード"); }
// The type of a file whose head is not text, and of compressed text.
inline QString BinaryFileType() { return QStringLiteral("バイナリファイル"); }
inline QString TextFileType() { return QStringLiteral("テキスト文書"); }
inline QString CompressedFileType() { return QStringLiteral("%s (%s 圧縮)"); }
// The list's context menu: the encoding a file is read in.
inline QString MenuFileEncoding() { return QStringLiteral("文字コードを指定(&C)"); }
inline QString MenuEncodingAuto() { return QStringLiteral("自動判別(&A)"); }
inline QString MenuEncodingOther() { return QStringLiteral("その他(&O)..."); }
inline QString EncodingPromptCaption() { return QStringLiteral("文字コードを指定"); }
inline QString EncodingPrompt() { return QStringLiteral("文字コードの名前 (例: windows-1252, ISO-8859-15, CP437):"); }
inline QString UnknownEncoding() { return QStringLiteral("文字コード %s は使えません"); }
// A compressed file whose stream broke off: it printed as far as it could be read.
inline QString FileFaultDecompress() { return QStringLiteral("ファイル %s は途中までしか展開できませんでした (%s)"); }

// The print settings dialog: the unit lines, the font descriptions and the sample page.
inline QString OptionUnitNames() { return QStringLiteral("ミリメートル,センチメートル,インチ,ポイント"); }
inline QString OptionUnitLine() { return QStringLiteral("%s : %s"); }
inline QString OptionFontDescription() { return QStringLiteral("%s, %dpt"); }
inline QString OptionFontStyle() { return QStringLiteral(", %s"); }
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
inline QString OptionHighlightUnknownLanguage() { return QStringLiteral("%s (不明な言語)"); }
inline QString OptionHighlightSampleJapanese() {
  return QStringLiteral("#include <stdio.h>\n/* 挨拶を表示する */\nint main(void) {\n"
                        "    printf(\"Hello, %d\\n\", 42);\n    return 0;\n}");
}
inline QString OptionHighlightSample() {
  return QStringLiteral("#include <stdio.h>\n/* print a greeting */\nint main(void) {\n"
                        "    printf(\"Hello, %d\\n\", 42);\n    return 0;\n}");
}
inline QString HelpTopicPrintSettings() { return QStringLiteral("印刷の設定"); }

// Help window.
inline QString HelpTitle() { return QStringLiteral("Tessaline ヘルプ"); }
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
inline QString PrintJobTitle() { return QStringLiteral("%s - %d個のファイル"); }
inline QString BatchPage() { return QStringLiteral("ページ %d / %d"); }
inline QString BatchDone() { return QStringLiteral("印刷が終了しました (%d個のファイル、%dページ)"); }
inline QString BatchNothingToPrint() { return QStringLiteral("印刷するファイルがありません"); }
inline QString BatchSwitchNeedsValue() { return QStringLiteral("%s の後に出力先を指定してください"); }
// The command line's own switches.
inline QString UnknownSwitch() { return QStringLiteral("不明なオプションです: %s (Tessaline --help で使い方を表示します)"); }
inline QString Usage() {
  return QStringLiteral(
      "使い方: Tessaline [ディレクトリ | ディレクトリ/マスク | ディレクトリ マスク...] [-R | -NR]\n"
      "        Tessaline ファイル...\n"
      "        Tessaline --print-to=出力.pdf [オプション] [ファイル | ディレクトリ [マスク...] | -]... [-R | -NR]\n"
      "        Tessaline --printer=プリンタ [オプション] [ファイル | ディレクトリ [マスク...] | -]...\n"
      "        Tessaline --list [オプション] [ファイル | ディレクトリ [マスク...] | -]...\n"
      "\n"
      "テキストファイルを一覧から選び、一つの続いたページ付きの文書として印刷します。\n"
      "\n"
      "  ディレクトリ        一覧を表示するディレクトリ (省略時は前回のディレクトリ)\n"
      "  マスク              表示するファイルの条件 ('*.c' '*.h' のように引用符で囲む)\n"
      "  ファイル...         二つ以上のファイルを一覧に加える (ドロップしたときと同じ)\n"
      "  -R, /R              下位ディレクトリも含める\n"
      "  -NR, /NR            下位ディレクトリを含めない\n"
      "  --help              この説明を表示して終了する\n"
      "  --version           バージョンを表示して終了する\n"
      "\n"
      "一括印刷 (ウィンドウを開かずに印刷して終了する):\n"
      "  --print-to=FILE     PDF ファイルへ印刷する (/dev/stdout も可)\n"
      "  --printer=QUEUE     CUPS のプリンタへ印刷する\n"
      "  --list              印刷するファイルごとにパス、文字コード、行数、ページ数、\n"
      "                      最初のページを表示し、何も書かずに終了する\n"
      "  ファイル            指定した順に印刷する (ディレクトリとマスクとも混在できる)\n"
      "  -                   標準入力を一つのファイルとして印刷する\n"
      "  --title=NAME        標準入力の名前 (省略時は「標準入力」)\n"
      "  --set SECTION.KEY=VALUE\n"
      "                      設定ファイルのキーをこの実行に限り変更する (繰り返し可)\n"
      "                      例: --set Format.PrintLineNumber=1 --set Format.BodyFont.Size=9\n"
      "  --settings=FILE     ユーザーの設定ファイルの代わりに FILE を読む (書き込まない)\n"
      "  --font-size=PT      本文の文字サイズ (--set Format.BodyFont.Size=PT と同じ)\n"
      "  --line-numbers      行番号を印刷する (--set Format.PrintLineNumber=1 と同じ)\n"
      "  --no-header         ヘッダを印刷しない\n"
      "                      (--set Format.PrintFileName=0 --set Format.PrintDate=0 と同じ)\n"
      "  --columns=N         本文を N 段 (1-4) に組む (--set Format.Columns=N と同じ)\n"
      "  --pages-per-sheet=N 1 枚の用紙に N ページ (1, 2, 4) を割り付ける\n"
      "                      (--set Format.PagesPerSheet=N と同じ)\n"
      "  --gitignore         git が無視するファイル (.gitignore) をディレクトリの一覧から除く\n"
      "                      (--set Config.GitIgnore=1 と同じ)\n"
      "  --encoding=NAME     入力ファイルの文字コード (auto、UTF-8、latin1、windows-1251、GB18030 など)\n"
      "                      (--set JConvert.Encoding=NAME と同じ。既定は auto: 自動判別)\n"
      "  --binary            バイナリファイルも印刷する (--set Config.PrintBinary=1 と同じ)\n"
      "  --landscape         用紙を横向きにする\n"
      "  --paper=SIZE        用紙サイズ: A4、B5 (JIS)、A3、Letter、Legal\n"
      "  --pages=RANGE       印刷するページ (例: 2-5,8)\n"
      "  -o NAME=VALUE       CUPS のオプション (lp -o と同じ。例: -o sides=two-sided-long-edge)\n"
      "  --copies=N          部数 (--printer のみ)\n"
      "  --quiet             エラーだけを表示する\n"
      "  --list-keys         --set で指定できるキーを表示する\n"
      "\n"
      "例:\n"
      "  Tessaline --print-to=src.pdf ~/src/project '*.c' '*.h' -R\n"
      "  git diff --name-only | xargs Tessaline --print-to=review.pdf\n"
      "  git log | Tessaline --print-to=log.pdf --title='git log' -\n"
      "  Tessaline --printer=Office -o sides=two-sided-long-edge --line-numbers notes/*.txt\n"
      "\n"
      "端末では標準エラーに進み具合を一行で表示します。それ以外では結果とエラーだけを書きます。\n"
      "一括印刷の終了コード: 0 すべて印刷した / 1 エラー (何も書いていない) /\n"
      "  2 読めないファイルやディレクトリがあった、またはコマンドラインの誤り\n"
      "設定ファイル: $XDG_CONFIG_HOME/Tessaline/Tessaline.ini (通常 ~/.config/Tessaline/Tessaline.ini)\n"
      "一括印刷は設定ファイルに書き込みません。\n");
}
inline QString BatchOneTarget() { return QStringLiteral("--print-to と --printer は同時に指定できません"); }
inline QString PrinterNotFound() { return QStringLiteral("%s: プリンタが見つかりません"); }
inline QString BatchCannotOpenDir() { return QStringLiteral("ディレクトリ %s は開けません (%s)"); }
inline QString BatchTargetIsInput() { return QStringLiteral("出力先 %s は印刷するファイルの一つです。別の出力先を指定してください"); }
inline QString BatchUnreadableFile() { return QStringLiteral("ファイル %s は開けません (%s)"); }
inline QString BatchBinarySkipped() { return QStringLiteral("ファイル %s はバイナリファイルなので印刷しません (--binary で印刷します)"); }
inline QString BatchBinaryCount() { return QStringLiteral("バイナリファイル%d個は印刷していません"); }
inline QString BatchBrokenCompression() { return QStringLiteral("ファイル %s は途中までしか展開できませんでした (%s)"); }
inline QString ListBinary() { return QStringLiteral("binary"); }
inline QString BatchUnreadableCount() { return QStringLiteral("開けなかった%d個のファイルは印刷していません"); }
inline QString BatchSwitchNeedsArgument() { return QStringLiteral("%s の後に値を指定してください"); }
inline QString BatchBadSwitchValue() { return QStringLiteral("%s に %s は指定できません"); }
inline QString BatchSwitchNeedsTarget() { return QStringLiteral("%s は --print-to、--printer または --list と共に指定してください"); }
inline QString BatchQueueOnly() { return QStringLiteral("%s は --printer と共に指定してください"); }
inline QString BatchTitleWithoutInput() { return QStringLiteral("--title は標準入力 (-) の名前です。- と共に指定してください"); }
inline QString BatchInputTwice() { return QStringLiteral("標準入力 (-) は一度だけ指定できます"); }
inline QString BatchMaskWithoutDirectory() { return QStringLiteral("マスク %s の前にディレクトリを指定してください"); }
// The name standard input is printed under unless --title gives another.
inline QString StandardInputTitle() { return QStringLiteral("標準入力"); }
inline QString BatchCannotReadStream() { return QStringLiteral("%s を読み込めません (%s)"); }
// Settings for one run: --set SECTION.KEY=VALUE.
inline QString SetNeedsKeyAndValue() { return QStringLiteral("--set には セクション.キー=値 を指定してください: %s"); }
inline QString SetUnknownKey() { return QStringLiteral("設定 %s はありません (値 %s)。Tessaline --list-keys で設定できるキーを表示します"); }
inline QString SetBadValue() { return QStringLiteral("設定 %s に値 %s は指定できません"); }
inline QString BatchSettingsFile() { return QStringLiteral("設定ファイル %s は読み込めません (%s)"); }
// Progress on a terminal: files scanned, pages printed, the file at hand.
inline QString BatchProgress() { return QStringLiteral("読み込み %d/%d ファイル  印刷 %d/%d ページ  %s"); }
// --list: the totals after one line a file.
inline QString BatchListTotal() { return QStringLiteral("合計: %d個のファイル、%d行、%dページ"); }

// UTF-8 and UTF-16 files: characters that Shift_JIS lacks print as "〓" or "?".
inline QString BatchReplacedChars() { return QStringLiteral("ファイル %s: 文字として読めない%dバイトを「\uFFFD」で印刷しました"); }
inline QString StatusReplacedChars() { return QStringLiteral("文字として読めない%dバイトを「\uFFFD」に置き換えました: %s"); }
inline QString StatusReplacedCharsSeparator() { return QStringLiteral("、"); }

// Printer and output files.
inline QString PrintCannotStart() { return QStringLiteral("印刷を開始できません: %s"); }
inline QString PrintCannotPrint() { return QStringLiteral("印刷できません: %s"); }
inline QString PrintCannotFinish() { return QStringLiteral("印刷を完了できません: %s"); }
inline QString PathWithReason() { return QStringLiteral("%s (%s)"); }
inline QString PdfIncomplete() { return QStringLiteral("PDFが最後まで書かれていません"); }
// The PDF writer's fonts.
inline QString PdfCannotReadFont() { return QStringLiteral("フォントファイルを読み込めません: %s"); }
inline QString PdfNoFont() { return QStringLiteral("フォントが見つかりません: %s"); }
inline QString FontSubstituted() { return QStringLiteral("フォント「%s」は印刷に使えないため、代わりに「%s」を使います"); }
inline QString QueueNotFound() { return QStringLiteral("プリンタが見つかりません"); }
inline QString QueueNotAccepting() { return QStringLiteral("プリンタが印刷ジョブを受け付けていません"); }

// The print command and its progress dialog.
inline QString PrintStatusPreparing() { return QStringLiteral("印刷の準備中..."); }
inline QString PrintStatusPrinting() { return QStringLiteral("印刷しています..."); }
inline QString PrintStatusDone() { return QStringLiteral("印刷が終了しました"); }
inline QString PrintedToFile() { return QStringLiteral("印刷が終了しました: %s"); }
inline QString PrintStatusAborted() { return QStringLiteral("印刷を中断しました"); }
inline QString PrintProgress() { return QStringLiteral("ページ %d / %d"); }
// The pages chosen name none of the document's.
inline QString PrintNoPages() { return QStringLiteral("選んだページはこの文書にありません。この文書は%dページです"); }
// The printer or paper chosen in the print dialog laid the document out again.
inline QString PrintPageCountChanged() {
  return QStringLiteral("用紙や向きが変わったため、ページ数が%dから%dに変わりました。印刷するページを選び直してください");
}

} // namespace Str
