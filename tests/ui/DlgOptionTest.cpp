/*
 * Drives the print settings dialog as a user would, by clicks, keys and typed text, and checks
 * what it shows, stores, draws and refuses. Most tests fill FOptions, call Open to load it into a
 * fresh dialog, act on controls found by object name, then read the result back through
 * DialogToOptions into a second set of options. Whatever opens a modal window blocks inside its
 * own event loop, so the code that answers that window must be armed with WhenModal or
 * AnswerMessageBox before the click. The later fixture runs the same dialog from the main window's
 * command, with a scratch ini file behind it. One test at the end of the paper section needs no
 * dialog and reads the picture's pixels.
 */
#include "options/DlgOption.h"

#include "engine/PrintDocument.h"
#include "main/FrmHelp.h"
#include "main/FrmMain.h"
#include "support/FakePrinter.h"
#include "printer/QtPrinter.h"
#include "platform/SysUtils.h"
#include "preview/FrmPreview.h"
#include "preview/PreviewBox.h"
#include "res/Strings.h"

#include "TestUtil.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QPointer>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

// Runs fn on the next modal dialog of kind T once it is up; gives up after ten
// seconds, so that a dialog that never comes fails its test instead of hanging it.
template <typename T> void WhenModal(std::function<void(T*)> fn) {
  // Both objects live on the heap because this function returns long before the dialog appears.
  // The lambda holds the two pointers by value and frees them itself when it finishes.
  auto* timer = new QTimer;
  auto* deadline = new QElapsedTimer;
  deadline->start();
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, deadline, fn] {
    // Null both when no modal window is up and when the topmost one is of another kind, so a
    // message box over the dialog is not taken for the dialog itself.
    auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
    // Two ways past this line: the dialog was found, or ten seconds have gone by. In the second
    // case fn is never called, and the caller's variables keep their starting values, which is why
    // tests start them at values their later checks reject.
    if (!w && deadline->elapsed() < 10000) return;
    // Stopped before fn runs, since fn may spin an event loop of its own (RunSetup's does, waiting
    // for the window to become active). A timer still ticking there would find the same dialog
    // again and run fn a second time.
    timer->stop();
    // Not a plain delete: the timer is in the middle of emitting the signal that called this code.
    timer->deleteLater();
    delete deadline;
    if (w) fn(w);
  });
  timer->start();
}

// The text of the next message box, which is then closed.
void AnswerMessageBox(QString& text) {
  // Text is captured by reference, so the caller's string has to live until the box has come and
  // gone. Accepting the box ends its event loop, and with that the click that raised it returns to
  // the test.
  WhenModal<QMessageBox>([&text](QMessageBox* box) {
    text = box->text();
    box->accept();
  });
}

// Looks through all descendants, so controls on tab pages not shown at the moment are found too. A
// missing name records a failure and still returns null, since gtest's ASSERT macros cannot be
// used in a function that returns a value; callers that go on regardless check the pointer with
// their own ASSERT.
template <typename T> T* Child(QObject* parent, const char* name) {
  T* child = parent->findChild<T*>(QLatin1String(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

// Gives each test a scratch ini file, a fake printer, options to start from and one dialog at a
// time. Members are destroyed from the bottom up, so the dialog goes first, while the printer and
// the ini file are still in place; keep FDialog last.
class DlgOptionTest : public ::testing::Test {
protected:
  // Tests dereference GetFont(BodyFont) and compare the rows of the font list, so the fonts must
  // be set before any of them runs.
  void SetUp() override { FOptions.SetDefaultFonts(); }
  // Shows a new dialog loaded from FOptions, so a test sets its options before calling this.
  // Calling it again, as the loops over cases do, destroys the previous dialog and leaves
  // references to it dangling. The wait for activation matters because keyboard focus and key
  // presses mean little in a window that is not active.
  TForm_Option& Open(TForm_Option::THost host = {}) {
    FDialog = std::make_unique<TForm_Option>(nullptr, std::move(host));
    FDialog->OptionsToDialog(FOptions);
    FDialog->show();
    FDialog->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(FDialog.get()));
    return *FDialog;
  }
  // Searches the dialog currently held by FDialog, so pointers from here die with the next Open.
  // Without a template argument it returns the plain QWidget, enough for enabled states, geometry
  // and parents.
  template <typename T = QWidget> T* Get(const char* name) { return Child<T>(FDialog.get(), name); }
  QLineEdit* Edit(const char* name) { return Get<QLineEdit>(name); }
  // Goes by the page's object name rather than its index, so reordering the tabs does not send a
  // test to the wrong page.
  void ShowPage(const char* page) { Get<QTabWidget>("OptionPages")->setCurrentWidget(Get(page)); }
  // Flattens each row to "name|description", so a whole list compares in one check. A row whose
  // font is unset ends at the bar, as in "フッタ|". The row order is body, line number, header,
  // footer.
  QStringList FontRows() {
    QStringList rows;
    auto* list = Get<QTreeWidget>("LstFonts");
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      rows << list->topLevelItem(i)->text(0) + u'|' + list->topLevelItem(i)->text(1);
    return rows;
  }

  QTemporaryDir FIni;
  // Its initializer reads FIni's path, so FIni has to stay declared above it.
  TScopedIniFile FIniFile{FIni.filePath("Tessaline.ini")};
  // A test that needs another printer puts a local TScopedPrinter on top of this one, as the
  // printer setup test does with a PDF printer.
  TScopedPrinter FPrinter{std::make_unique<TFakePrinter>(600)};
  // Stands for the user's own options. The dialog gets them through OptionsToDialog, and tests
  // compare against them afterwards to see that nothing was written back behind the user's back.
  TPrintOptions FOptions;
  std::unique_ptr<TForm_Option> FDialog;
};

} // namespace

// ---- Controls, captions, accelerators and help numbers ----

TEST_F(DlgOptionTest, ControlsHaveTheirCaptionsAndHelpNumbers) {
  TForm_Option& d = Open();
  EXPECT_EQ(d.windowTitle(), "印刷の設定");
  EXPECT_EQ(d.windowModality(), Qt::WindowModal);
  auto* pages = Get<QTabWidget>("OptionPages");
  ASSERT_EQ(pages->count(), 5);
  EXPECT_EQ(pages->currentIndex(), 0);
  // A null Text means the control has no caption of its own and is checked for its help number
  // alone. Labels carry their group's number, while some boxes beside them have their own:
  // LblTabWidth has 54, LstTabWidth 55.
  const struct {
    const char* Name;
    const char* Text; // caption, title or tab text
    int Help;
  } table[] = {
      {"PageDistribution", "印刷方法", 40},
      {"GrpDistribution", "ファイルの区切り", 41},
      {"GrpDistributionItem0", "改ページする(&P)", 41},
      {"GrpDistributionItem1", "&1行空ける", 41},
      {"GrpDistributionItem2", "&2行空ける", 41},
      {"GrpDistributionItem3", "区切りなし(&C)", 41},
      {"GrpDistributionItem4", "実線で区切る(&L)", 41},
      {"GrpDistributionItem5", "点線で区切る(&D)", 41},
      {"ChkFileHeader", "各ファイルの先頭にファイル名を印刷する(&F)", 42},
      {"ChkPerFile", "ページ番号をファイルごとにカウントする(&N)", 43},
      {"PageMargin", "余白", 44},
      {"GrpMargin", "用紙の余白", 45},
      {"LblMarginLeft", "左(&L):", 45},
      {"LblMarginRight", "右(&R):", 45},
      {"LblMarginTop", "上(&T):", 45},
      {"LblMarginBottom", "下(&B):", 45},
      {"GrpHeaderSeps", "本文からの距離", 46},
      {"LblSepHeader", "ヘッダ(&H):", 46},
      {"LblSepFooter", "フッタ(&F):", 46},
      {"PageFormats", "体裁", 54},
      {"GrpStyleBody", "本文の体裁", 54},
      {"LblTabWidth", "タブの幅(&T):", 54},
      {"LstTabWidth", nullptr, 55},
      {"LblLineSpace", "行間の空き(&S):", 54},
      {"SpinLineSpace", nullptr, 56},
      {"LblLineSpaceUnit", "%", 54},
      {"LblWrapStyle", "行の折り返し(&L):", 54},
      {"LstWrapStyle", nullptr, 57},
      {"ChkWordWrap", "英単語の途中で改行しない(&W)", 59},
      {"ChkKinsoku", "日本語の禁則処理を行う(&K)", 119},
      {"ChkHandlePageBreak", "^Lで改ページする(&B)", 94},
      {"GrpStylePage", "ページ書式", 54},
      {"ChkPageNumber", "ページ番号を印刷する(&P)", 58},
      {"ChkTotalPages", "総ページ数を印刷する(&A)", 60},
      {"ChkLineNumber", "行番号を印刷する(&N)", 61},
      {"ChkFileName", "ファイル名を印刷する(&F)", 62},
      {"ChkDate", "日付を印刷する(&D)", 63},
      {"PageFont", "フォント", 64},
      {"LblFonts", "フォント(&F):", 64},
      {"LstFonts", nullptr, 65},
      {"CmdModifyFont", "変更(&M)...", 66},
      {"GrpFontSample", "サンプル", 64},
      {"PagePaper", "用紙", 130},
      {"GrpPaper", "両面印刷と綴じ", 130},
      {"LblFileAlign", "ファイルの開始(&A):", 130},
      {"LblMarginBinding", "綴じしろ(&G):", 130},
      {"ChkMirrorMargins", "偶数ページは左右の余白を入れ替える(&M)", 130},
      {"GrpPrinted", "印刷する内容", 130},
      {"ChkWrapMark", "折り返した行に印を付ける(&W)", 130},
      {"LblDateSource", "ヘッダの日付(&E):", 130},
      {"LblLineRange", "印刷する行(&I):", 130},
      {"GrpOffice", "事務用の印刷", 130},
      {"ChkPrintContents", "目次を付ける(&T)", 130},
      {"LblUnderlay", "下敷きの文字(&U):", 130},
      {"CmdUnderlayFont", "下敷きのフォント(&F)...", 130},
      {"ChkBooklet", "冊子にする(&K)", 130},
      {"PicPaper", nullptr, 130},
      {"CmdOK", "OK", 50},
      {"CmdCancel", "キャンセル", 51},
      {"CmdPrinterSetup", "プリンタの設定...", 52},
      {"CmdPreview", "プレビュー(&V)", 53},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.Name);
    QWidget* w = Get(row.Name);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(HelpContextOf(w), row.Help);
    if (!row.Text) continue;
    QString text;
    // Tab pages are what is left after buttons, labels and group boxes, and their text sits on the
    // tab bar. For any other kind of widget indexOf gives -1 and tabText an empty string, so a
    // wrong row in the table fails instead of passing.
    if (auto* b = qobject_cast<QAbstractButton*>(w))
      text = b->text();
    else if (auto* l = qobject_cast<QLabel*>(w))
      text = l->text();
    else if (auto* g = qobject_cast<QGroupBox*>(w))
      text = g->title();
    else
      text = pages->tabText(pages->indexOf(w));
    EXPECT_EQ(text, QString::fromUtf8(row.Text));
  }
  // Every label's accelerator reaches the box beside it.
  for (const char* label :
       {"LblMarginLeft", "LblMarginRight", "LblMarginTop", "LblMarginBottom", "LblSepHeader", "LblSepFooter",
        "LblTabWidth", "LblLineSpace", "LblWrapStyle", "LblFonts", "LblFileAlign", "LblMarginBinding",
        "LblDateSource", "LblLineRange", "LblUnderlay"})
    EXPECT_NE(Get<QLabel>(label)->buddy(), nullptr) << label;
  // No two controls of a page, nor a page's control and a button below the pages,
  // answer the same accelerator.
  const auto accelerator = [](QWidget* w) -> QChar {
    // Yields the character after the first ampersand in upper case, so "変更(&M)..." gives M.
    // Widgets without a caption, or with no ampersand in it, give a null QChar, which the loops
    // below skip.
    QString text;
    if (auto* b = qobject_cast<QAbstractButton*>(w))
      text = b->text();
    else if (auto* l = qobject_cast<QLabel*>(w))
      text = l->text();
    // The test on at + 1 keeps a trailing ampersand from reading past the end of the text.
    const qsizetype at = text.indexOf(u'&');
    return at >= 0 && at + 1 < text.size() ? text[at + 1].toUpper() : QChar();
  };
  // Buttons outside the tab widget can be reached whichever page is shown, so their keys count
  // against every page.
  std::map<QChar, QString> buttons;
  for (QAbstractButton* b : FDialog->findChildren<QAbstractButton*>())
    if (!pages->isAncestorOf(b) && !accelerator(b).isNull()) buttons[accelerator(b)] = b->objectName();
  for (int i = 0; i < pages->count(); ++i) {
    // Starts afresh from the shared buttons for each page, because two pages are never shown
    // together. L may therefore stand for the solid line on one page and the left margin on
    // another, while V, held by CmdPreview, is taken everywhere.
    std::map<QChar, QString> seen = buttons;
    for (QWidget* w : pages->widget(i)->findChildren<QWidget*>()) {
      const QChar key = accelerator(w);
      if (key.isNull()) continue;
      // Does not replace an entry that is already there: fresh is then false and at points to the
      // first holder of the key, which lets the failure message name both controls.
      const auto [at, fresh] = seen.emplace(key, w->objectName());
      EXPECT_TRUE(fresh) << pages->tabText(i).toStdString() << ": " << w->objectName().toStdString()
                         << " and " << at->second.toStdString() << " share " << QString(key).toStdString();
    }
  }
  EXPECT_EQ(Get<QLabel>("LblUnitDesc")->text(),
            "以下の単位が指定できます。\nmm : ミリメートル\ncm : センチメートル\n"
            "in : インチ\npt : ポイント");
  const QStringList tabs{"2", "4", "8"};
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Get<QComboBox>("LstTabWidth")->itemText(i), tabs[i]);
  // The order is part of the contract. Item indexes double as TWrapStyle values: the test of
  // enabled states below picks an item by setCurrentIndex(wsNoWrap) and reads wsNoWrap back.
  const QStringList wraps{"左寄せ", "右寄せ", "前の行と揃える", "折り返さない"};
  auto* wrap = Get<QComboBox>("LstWrapStyle");
  ASSERT_EQ(wrap->count(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(wrap->itemText(i), wraps[i]);
    EXPECT_FALSE(wrap->itemIcon(i).isNull()) << i;
  }
  auto* spin = Get<QSpinBox>("SpinLineSpace");
  EXPECT_EQ(spin->minimum(), 0);
  EXPECT_EQ(spin->maximum(), 100);
  EXPECT_EQ(spin->singleStep(), 10);
  // These boxes take a number and a Latin unit such as "12.5mm". With the input method off,
  // nothing can be composed into them as Japanese text.
  for (const char* e : {"EditMarginLeft", "EditMarginRight", "EditMarginTop", "EditMarginBottom",
                        "EditSepHeader", "EditSepFooter"}) {
    EXPECT_EQ(Edit(e)->maxLength(), 32) << e;
    EXPECT_FALSE(Edit(e)->testAttribute(Qt::WA_InputMethodEnabled)) << e;
  }
  // Three characters are just enough for "100", the largest value the spin box allows.
  EXPECT_EQ(Edit("EditLineSpace")->maxLength(), 3);
  EXPECT_TRUE(Get<QPushButton>("CmdOK")->isDefault());
  // No file ticked, nothing to preview.
  EXPECT_FALSE(Get("CmdPreview")->isEnabled());
}

// ---- Options in and out ----

TEST_F(DlgOptionTest, OptionsGoThroughTheDialogUnchanged) {
  // The four margins use four different units, so the texts checked below show that the number and
  // its unit are both kept and nothing is converted: 2 cm has to come back as "2cm", not as
  // "20mm".
  FOptions.Distribution = dsDotted;
  FOptions.SetMargin(MarginLeft, {12.5, luMillimeter});
  FOptions.SetMargin(MarginTop, {0.5, luInch});
  FOptions.SetMargin(MarginRight, {2, luCentimeter});
  FOptions.SetMargin(MarginBottom, {36, luPoint});
  FOptions.SepHeader = {3, luMillimeter};
  FOptions.SepFooter = {0.25, luCentimeter};
  FOptions.TabWidth = 8;
  FOptions.LineSpace = 30;
  FOptions.WrapStyle = wsAlignPrev;
  FOptions.WordWrap = false;
  FOptions.Kinsoku = false;
  FOptions.HandlePageBreak = false;
  FOptions.PrintFlags =
      TPrintFlags{PrintLineNumber, PrintTotalPages, FileLocalPageNumber, PrintDate, PrintFileHeader};
  TFont mincho = DefaultPrintFont();
  mincho.Name = "ＭＳ 明朝";
  mincho.Size = 9;
  mincho.Style = fsBold | fsUnderline;
  FOptions.SetFont(HeaderFont, &mincho);
  // A null font is a value of its own, meaning that this part has none. It must show as an empty
  // description and come back as null, not as a copy of the body font.
  FOptions.SetFont(FooterFont, nullptr);
  TForm_Option& d = Open();
  EXPECT_EQ(Edit("EditMarginLeft")->text(), "12.5mm");
  EXPECT_EQ(Edit("EditMarginTop")->text(), "0.5in");
  EXPECT_EQ(Edit("EditMarginRight")->text(), "2cm");
  EXPECT_EQ(Edit("EditMarginBottom")->text(), "36pt");
  EXPECT_EQ(Get<QComboBox>("LstTabWidth")->currentText(), "8");
  EXPECT_EQ(Get<QSpinBox>("SpinLineSpace")->value(), 30);
  EXPECT_TRUE(Get<QRadioButton>("GrpDistributionItem5")->isChecked());
  // The name is made of the separation and a digit, 1 without the file header and 2 with it.
  // PrintFileHeader is among the flags above, hence "Dotted2".
  EXPECT_EQ(d.PageSampleName(), "Dotted2");
  EXPECT_EQ(FontRows(), QStringList({"本文|ＭＳ ゴシック, 10pt", "行番号|ＭＳ ゴシック, 10pt",
                                     "ヘッダ|ＭＳ 明朝, 9pt, 太字, 下線", "フッタ|"}));

  // Into options that differ everywhere: everything with a control comes back.
  TPrintOptions back;
  // Page number and file name are set here but not in FOptions, so the dialog has to clear flags
  // as well as set them. The total-pages flag must arrive too, although its box is greyed out
  // while page numbers are off.
  back.PrintFlags = TPrintFlags{PrintPageNumber, PrintFileName, PrintFullPath};
  d.DialogToOptions(back);
  EXPECT_EQ(back.Distribution, dsDotted);
  for (TMarginSide side : AllMarginSides)
    EXPECT_EQ(back.GetMargin(side), FOptions.GetMargin(side)) << side;
  EXPECT_EQ(back.SepHeader, FOptions.SepHeader);
  EXPECT_EQ(back.SepFooter, FOptions.SepFooter);
  EXPECT_EQ(back.TabWidth, 8);
  EXPECT_EQ(back.LineSpace, 30);
  EXPECT_EQ(back.WrapStyle, wsAlignPrev);
  EXPECT_FALSE(back.WordWrap);
  EXPECT_FALSE(back.Kinsoku);
  EXPECT_FALSE(back.HandlePageBreak);
  // The full path has no box: it keeps the value of the options written to.
  TPrintFlags expected = FOptions.PrintFlags;
  expected.Include(PrintFullPath);
  EXPECT_EQ(back.PrintFlags, expected);
  // Stops the test before the next line dereferences the font.
  ASSERT_NE(back.GetFont(HeaderFont), nullptr);
  EXPECT_EQ(*back.GetFont(HeaderFont), mincho);
  EXPECT_EQ(back.GetFont(FooterFont), nullptr);
  EXPECT_EQ(*back.GetFont(BodyFont), DefaultPrintFont());
}

// Columns and pages per sheet: their group on the separation's page, the values in
// and out, gap and rule only with two or more columns, the frame only with several
// pages to a sheet, a picture of the choice, and a gap that is no length.
TEST_F(DlgOptionTest, ColumnsAndPagesPerSheetGoThroughTheDialogWithTheirRules) {
  FOptions.Columns = 3;
  FOptions.ColumnGap = {4.5, luMillimeter};
  FOptions.ColumnRule = true;
  FOptions.PagesPerSheet = 4;
  FOptions.PageFrame = true;
  TForm_Option& d = Open();
  // Kept apart from the big table because all six share one help number and must also stand on the
  // separation's page.
  const struct {
    const char* Name;
    const char* Text;
  } captions[] = {{"GrpPageLayout", "段組と割り付け"},   {"LblColumns", "段組(&U):"},
                  {"LblColumnGap", "段の間隔(&G):"},     {"ChkColumnRule", "段の間に罫線を引く(&R)"},
                  {"LblPagesPerSheet", "割り付け(&Y):"}, {"ChkPageFrame", "枠を付ける(&O)"}};
  for (const auto& c : captions) {
    SCOPED_TRACE(c.Name);
    QWidget* w = Get(c.Name);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(Get("PageDistribution")->isAncestorOf(w));
    EXPECT_EQ(HelpContextOf(w), 120);
    QString text;
    if (auto* b = qobject_cast<QAbstractButton*>(w))
      text = b->text();
    else if (auto* l = qobject_cast<QLabel*>(w))
      text = l->text();
    else if (auto* g = qobject_cast<QGroupBox*>(w))
      text = g->title();
    EXPECT_EQ(text, QString::fromUtf8(c.Text));
  }
  for (const char* label : {"LblColumns", "LblColumnGap", "LblPagesPerSheet"})
    EXPECT_NE(Get<QLabel>(label)->buddy(), nullptr) << label;
  auto* columns = Get<QSpinBox>("SpinColumns");
  auto* perSheet = Get<QComboBox>("LstPagesPerSheet");
  auto* rule = Get<QCheckBox>("ChkColumnRule");
  auto* frame = Get<QCheckBox>("ChkPageFrame");
  EXPECT_EQ(columns->minimum(), 1);
  EXPECT_EQ(columns->maximum(), 4);
  // The index is not the number of pages: 0, 1 and 2 stand for 1, 2 and 4 pages to a sheet.
  // PagesPerSheet = 4 therefore selects index 2, checked further down, and index 0 is stored as 1.
  ASSERT_EQ(perSheet->count(), 3);
  EXPECT_EQ(perSheet->itemText(1), QString::fromUtf8("2 ページ/枚"));
  EXPECT_EQ(Edit("EditColumnGap")->maxLength(), 32);
  EXPECT_EQ(columns->value(), 3);
  EXPECT_EQ(Edit("EditColumnGap")->text(), "4.5mm");
  EXPECT_TRUE(rule->isChecked());
  EXPECT_EQ(perSheet->currentIndex(), 2);
  EXPECT_TRUE(frame->isChecked());

  TPrintOptions back;
  d.DialogToOptions(back);
  EXPECT_EQ(back.Columns, 3);
  EXPECT_EQ(back.ColumnGap, (TLength{4.5, luMillimeter}));
  EXPECT_TRUE(back.ColumnRule);
  EXPECT_EQ(back.PagesPerSheet, 4);
  EXPECT_TRUE(back.PageFrame);

  // One column has no gap and no rule; one page to a sheet has no frame. The ticks
  // and the gap stay for when they come back.
  const QImage fourUp = Get<QLabel>("PicPageLayout")->pixmap().toImage();
  EXPECT_FALSE(fourUp.isNull());
  // Both changes take effect through the controls' signals, which update the enabled states and
  // the picture with no further call.
  columns->setValue(1);
  perSheet->setCurrentIndex(0);
  EXPECT_FALSE(Edit("EditColumnGap")->isEnabled());
  EXPECT_FALSE(rule->isEnabled());
  EXPECT_FALSE(frame->isEnabled());
  EXPECT_TRUE(rule->isChecked());
  EXPECT_NE(Get<QLabel>("PicPageLayout")->pixmap().toImage(), fourUp);
  // Back still holds 3 columns and 4 pages from the first round, so the 1 and 1 below must have
  // been written now. The rule is stored from its tick, whether or not the box is enabled.
  d.DialogToOptions(back);
  EXPECT_EQ(back.Columns, 1);
  EXPECT_EQ(back.PagesPerSheet, 1);
  EXPECT_TRUE(back.ColumnRule);
  columns->setValue(2);
  perSheet->setCurrentIndex(1);
  EXPECT_TRUE(Edit("EditColumnGap")->isEnabled());
  EXPECT_TRUE(rule->isEnabled());
  EXPECT_TRUE(frame->isEnabled());
  // The picture turns the sheet for two pages side by side.
  const QPixmap twoUp = Get<QLabel>("PicPageLayout")->pixmap();
  EXPECT_NE(twoUp.toImage(), fourUp);

  // A gap that is no length blocks OK on its own page.
  ShowPage("PageFont");
  // "6" is a number without a unit, which is refused instead of being read in some default unit.
  Edit("EditColumnGap")->setText("6");
  QString message;
  // Armed before the click: mouseClick does not return until the message box it raises has been
  // closed.
  AnswerMessageBox(message);
  QTest::mouseClick(Get<QPushButton>("CmdOK"), Qt::LeftButton);
  EXPECT_EQ(message, Format(Str::FieldError(), {d.FieldName(Edit("EditColumnGap")), Str::NoUnit()}));
  EXPECT_EQ(d.result(), 0);
  // The test had moved to the font page, so ending up here shows that the refusal switches to the
  // page of the faulty box before focusing it.
  EXPECT_EQ(Get<QTabWidget>("OptionPages")->currentWidget(), Get("PageDistribution"));
  EXPECT_EQ(d.focusWidget(), Edit("EditColumnGap"));
}

TEST_F(DlgOptionTest, ValuesWithoutAnItemShowNoneAndOkStoresTheFallback) {
  // None of the three values has an item: the tab widths are 2, 4 and 8, the separations run from
  // 0 to 5 and the wrap styles from 0 to 3.
  FOptions.TabWidth = 3;
  FOptions.Distribution = static_cast<TDistribution>(9);
  FOptions.WrapStyle = static_cast<TWrapStyle>(7);
  TForm_Option& d = Open();
  EXPECT_EQ(Get<QComboBox>("LstTabWidth")->currentIndex(), -1);
  EXPECT_EQ(Get<QComboBox>("LstWrapStyle")->currentIndex(), -1);
  // With no name given, findChild takes the first button group it meets, so this relies on the
  // separations being the dialog's one group. An id of -1 means that no button is checked.
  EXPECT_EQ(d.findChild<QButtonGroup*>()->checkedId(), -1);
  TPrintOptions back;
  // Separation and wrap style are left alone when nothing is chosen, so back gets the odd values
  // first and must still hold 9 and 7 afterwards. The tab width differs: with no item chosen it is
  // stored as 4, whatever was there before.
  back.Distribution = FOptions.Distribution;
  back.WrapStyle = FOptions.WrapStyle;
  d.DialogToOptions(back);
  EXPECT_EQ(back.TabWidth, 4);
  // Values the dialog cannot show are left as they were.
  EXPECT_EQ(back.Distribution, 9);
  EXPECT_EQ(back.WrapStyle, 7);
}

TEST_F(DlgOptionTest, EnabledStatesFollowTheirSwitchesAndKeepTheTicks) {
  Open();
  ShowPage("PageFormats");
  auto* wrap = Get<QComboBox>("LstWrapStyle");
  auto* wordWrap = Get<QCheckBox>("ChkWordWrap");
  auto* kinsoku = Get<QCheckBox>("ChkKinsoku");
  ASSERT_TRUE(wordWrap->isChecked() && kinsoku->isChecked());
  // Goes off, on and off again, so both directions of the switch are seen. The ticks must survive
  // each step.
  for (int style : {wsNoWrap, wsRight, wsNoWrap}) {
    wrap->setCurrentIndex(style);
    EXPECT_EQ(wordWrap->isEnabled(), style != wsNoWrap) << style;
    EXPECT_EQ(kinsoku->isEnabled(), style != wsNoWrap) << style;
    EXPECT_TRUE(wordWrap->isChecked());
    EXPECT_TRUE(kinsoku->isChecked());
  }
  TPrintOptions back;
  // Starts from false, so the two true values checked below can have come only from the greyed-out
  // but still ticked boxes.
  back.WordWrap = back.Kinsoku = false;
  FDialog->DialogToOptions(back);
  EXPECT_EQ(back.WrapStyle, wsNoWrap);
  EXPECT_TRUE(back.WordWrap);
  EXPECT_TRUE(back.Kinsoku);

  auto* pageNumber = Get<QCheckBox>("ChkPageNumber");
  auto* total = Get<QCheckBox>("ChkTotalPages");
  total->setChecked(true);
  // click() acts as the user's mouse does and emits clicked, which setChecked does not. Page
  // numbers go off, which greys the total out but keeps its tick, and the tick is stored all the
  // same.
  pageNumber->click();
  EXPECT_FALSE(pageNumber->isChecked());
  EXPECT_FALSE(total->isEnabled());
  EXPECT_TRUE(total->isChecked());
  FDialog->DialogToOptions(back);
  EXPECT_TRUE(back.PrintFlags.Contains(PrintTotalPages));
  EXPECT_FALSE(back.PrintFlags.Contains(PrintPageNumber));
  pageNumber->click();
  EXPECT_TRUE(total->isEnabled());

  // Showing options sets the states too, although its clicks do nothing.
  FOptions.WrapStyle = wsNoWrap;
  FOptions.PrintFlags.Exclude(PrintPageNumber);
  // Loads the open dialog a second time. The total-pages box was enabled just above, so its going
  // grey must come from the loading itself.
  FDialog->OptionsToDialog(FOptions);
  EXPECT_FALSE(wordWrap->isEnabled());
  EXPECT_FALSE(total->isEnabled());
}

// ---- Pictures ----

TEST_F(DlgOptionTest, PageSamplesFollowTheSeparationAndTheFileHeader) {
  TForm_Option& d = Open();
  // In the order of the radio buttons and of TDistribution, so i serves as button number,
  // enumerator and index into this list. The digit added below is 1 without the file header and 2
  // with it.
  const char* names[] = {"Page", "Single", "Double", "Cont", "Solid", "Dotted"};
  auto* header = Get<QCheckBox>("ChkFileHeader");
  for (int withHeader = 0; withHeader < 2; ++withHeader) {
    // A click toggles, so it is made only when the box is not yet in the wanted state.
    if (header->isChecked() != bool(withHeader)) header->click();
    for (int i = 0; i < 6; ++i) {
      // The temporary byte array behind constData() lives until the end of the whole statement,
      // long enough for the lookup; do not split the pointer out into a variable.
      Get<QRadioButton>(QStringLiteral("GrpDistributionItem%1").arg(i).toLatin1().constData())->click();
      EXPECT_EQ(d.PageSampleName(), QString::fromLatin1(names[i]) + QString::number(withHeader + 1));
      for (qreal ratio : {1.0, 2.0}) {
        // The page-break sample is 112 wide, the others 56. At ratio 2 it must hold 224 by 160
        // pixels and still measure 112 by 80 on screen.
        const QPixmap picture = PageSamplePicture(i, withHeader, ratio);
        ASSERT_FALSE(picture.isNull()) << names[i] << ratio;
        // Crisp at 200 %: twice the pixels, the same size on screen.
        EXPECT_EQ(picture.deviceIndependentSize().toSize(), QSize(i == dsPage ? 112 : 56, 80));
        EXPECT_EQ(picture.size(), QSize(i == dsPage ? 112 : 56, 80) * ratio);
      }
    }
  }
  // One past the last separation: an unknown number gives a null picture.
  EXPECT_TRUE(PageSamplePicture(6, false, 1.0).isNull());
  // The loops end on the dotted line with the header, so the label must show a narrow sample now,
  // not the wide one it showed earlier.
  const QPixmap shown = Get<QLabel>("PicPageSample")->pixmap();
  EXPECT_EQ(shown.deviceIndependentSize().toSize(), QSize(56, 80));
}

TEST_F(DlgOptionTest, WrapStyleItemsShowTheirPictureBeforeTheirText) {
  Open();
  auto* wrap = Get<QComboBox>("LstWrapStyle");
  for (int i = 0; i < 4; ++i) {
    const QIcon icon = wrap->itemIcon(i);
    // QIcon does not enlarge a stored pixmap, so getting the full 32 by 28 pixels back shows that
    // the icon can supply a picture for 200 % screens.
    EXPECT_EQ(icon.pixmap(QSize(16, 14), 2.0).size(), QSize(32, 28)) << i;
  }
  QAbstractItemDelegate* delegate = wrap->itemDelegate();
  ASSERT_NE(dynamic_cast<TWrapStyleDelegate*>(delegate), nullptr);
  // The size is worked out from the option's font, so it has to be the combo box's own for the
  // sums below to agree.
  QStyleOptionViewItem option;
  option.font = wrap->font();
  const QSize size = delegate->sizeHint(option, wrap->model()->index(2, 0));
  // The taller of text and picture, plus 2: a font 12 pixels high gives 14 + 2 = 16, one of 18
  // pixels gives 20. The width must exceed the 16 of the picture plus the text, which leaves room
  // for a gap between them.
  EXPECT_EQ(size.height(), std::max(QFontMetrics(wrap->font()).height(), 14) + 2);
  EXPECT_GT(size.width(), 16 + QFontMetrics(wrap->font()).horizontalAdvance("前の行と揃える"));
}

// ---- Fonts ----

TEST_F(DlgOptionTest, EnterInTheFontListOpensTheFontDialogNotOk) {
  TForm_Option& d = Open();
  int asked = 0;
  QFont started;
  // Replaces the real font dialog, so no modal window opens and the test can count the calls and
  // see the font offered. The lambda refers to locals of this test and must not be called after it
  // ends.
  d.ChooseFont = [&](QWidget*, const QFont& initial) -> std::optional<QFont> {
    ++asked;
    started = initial;
    QFont chosen("IPAPGothic");
    chosen.setPointSize(12);
    chosen.setBold(true);
    return chosen;
  };
  ShowPage("PageFont");
  auto* list = Get<QTreeWidget>("LstFonts");
  // The first row is chosen when the dialog opens.
  EXPECT_EQ(list->currentItem(), list->topLevelItem(0));
  EXPECT_TRUE(Get("CmdModifyFont")->isEnabled());
  list->setFocus();
  ASSERT_TRUE(list->hasFocus());
  list->setCurrentItem(list->topLevelItem(2));
  // A Return that the list did not consume would travel up to the dialog and press its default
  // button, OK. The visibility and result checks below rule that out.
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(d.result(), 0);
  // The dialog started from the installed font the face name stands for.
  EXPECT_EQ(started.family(), "IPAGothic");
  // The row says "ＭＳ ゴシック", while the chooser was offered IPAGothic at the same 10 points, so the
  // test needs the IPA fonts installed. The font picked here is of another family, and so its name
  // replaces the old face name.
  EXPECT_EQ(started.pointSize(), 10);
  ASSERT_NE(d.DialogFont(HeaderFont), nullptr);
  EXPECT_EQ(d.DialogFont(HeaderFont)->Name, "IPAPGothic");
  EXPECT_EQ(d.DialogFont(HeaderFont)->Charset, SHIFTJIS_CHARSET);
  EXPECT_EQ(FontRows().at(2), "ヘッダ|IPAPGothic, 12pt, 太字");

  // A double click does the same.
  emit list->itemDoubleClicked(list->topLevelItem(3), 0);
  EXPECT_EQ(asked, 2);

  // Away from the list, Enter is OK again.
  ShowPage("PageMargin");
  Edit("EditMarginLeft")->setFocus();
  EXPECT_TRUE(Get<QPushButton>("CmdOK")->isDefault());
  QTest::keyClick(Edit("EditMarginLeft"), Qt::Key_Return);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST_F(DlgOptionTest, TheFontDialogKeepsTheFaceNameWhileTheUserKeepsItsFont) {
  TForm_Option& d = Open();
  ShowPage("PageFont");
  // Row 1 is the line number font, the one read back below as LineNumberFont.
  Get<QTreeWidget>("LstFonts")->setCurrentItem(Get<QTreeWidget>("LstFonts")->topLevelItem(1));
  QString family;
  // Starts as true, so that the check fails if the dialog never comes up.
  bool effectsShown = true;
  WhenModal<QFontDialog>([&](QFontDialog* dialog) {
    family = dialog->currentFont().family();
    // Reset once the dialog is there, then set again by any visible check box. isVisibleTo asks
    // whether a box would show along with the dialog, which tells one that was hidden on purpose
    // from one whose window is merely not up yet.
    effectsShown = false;
    for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
      effectsShown |= box->isVisibleTo(dialog);
    // Changes the size and leaves the family as offered. That is the case in which the stored name
    // must remain "ＭＳ ゴシック" instead of turning into the substitute IPAGothic.
    QFont bigger = dialog->currentFont();
    bigger.setPointSize(14);
    dialog->setCurrentFont(bigger);
    dialog->accept();
  });
  QTest::mouseClick(Get<QPushButton>("CmdModifyFont"), Qt::LeftButton);
  EXPECT_EQ(family, "IPAGothic");
  EXPECT_FALSE(effectsShown);
  ASSERT_NE(d.DialogFont(LineNumberFont), nullptr);
  EXPECT_EQ(d.DialogFont(LineNumberFont)->Name, "ＭＳ ゴシック");
  EXPECT_EQ(d.DialogFont(LineNumberFont)->Size, 14);
  EXPECT_EQ(FontRows().at(1), "行番号|ＭＳ ゴシック, 14pt");
  // Where the face stands for another, the row says which.
  EXPECT_EQ(
      Get<QTreeWidget>("LstFonts")->topLevelItem(1)->toolTip(1),
      Format(Str::OptionFontResolved(), {QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic")}));

  // Cancel changes nothing.
  WhenModal<QFontDialog>([](QFontDialog* dialog) { dialog->reject(); });
  QTest::mouseClick(Get<QPushButton>("CmdModifyFont"), Qt::LeftButton);
  EXPECT_EQ(d.DialogFont(LineNumberFont)->Size, 14);
}

// Without the effects beside it the font dialog's sample still has room for a row
// of text, and shows Japanese text in the chosen face.
TEST_F(DlgOptionTest, TheFontDialogsSampleShowsARowOfText) {
  Open();
  ShowPage("PageFont");
  int height = 0;
  int rowHeight = 0;
  QString text;
  WhenModal<QFontDialog>([&](QFontDialog* dialog) {
    // This object name is set inside Qt, not by the dialog under test. Should it not be found, the
    // zeros above stay and the check on rowHeight fails.
    auto* sample = dialog->findChild<QLineEdit*>("qt_fontDialog_sampleEdit");
    if (sample && sample->isVisibleTo(dialog)) {
      height = sample->height();
      rowHeight = sample->fontMetrics().height();
      text = sample->text();
    }
    dialog->reject();
  });
  QTest::mouseClick(Get<QPushButton>("CmdModifyFont"), Qt::LeftButton);
  EXPECT_GT(rowHeight, 0);
  // A line edit also needs space for its frame and margins, so the sample is asked to be twice as
  // high as one line of its font.
  EXPECT_GE(height, 2 * rowHeight) << height << " " << rowHeight;
  EXPECT_TRUE(text.startsWith(Str::OptionSampleTextJapanese())) << text.toStdString();
}

// ---- The sample page ----

TEST_F(DlgOptionTest, SamplePageShowsTheDefaultTextsInTheDialogsFonts) {
  // No header font and a larger footer font: one shows the fallback to the body font, the other
  // that the footer does not take the body's size.
  FOptions.SetFont(HeaderFont, nullptr);
  TFont big = DefaultPrintFont();
  big.Size = 14;
  FOptions.SetFont(FooterFont, &big);
  TForm_Option& d = Open();
  ShowPage("PageFont");
  EXPECT_EQ(FontRows().at(2), "ヘッダ|");
  const std::vector<TSampleItem> items = d.FontSample();
  // The items mix texts with lines. Picked out by themselves, the texts come as file name, date
  // and page number, then pairs of line number and sample text from index 3 on.
  std::vector<TSampleItem> texts;
  for (const TSampleItem& item : items)
    if (item.Kind == TSampleItem::skText) texts.push_back(item);
  ASSERT_GE(texts.size(), 5u);
  const QString today = FormatDateTime(QStringLiteral("ddddd"), QDateTime::currentDateTime());
  EXPECT_EQ(texts[0].Text, "Sample.txt");
  EXPECT_EQ(texts[1].Text, today);
  EXPECT_EQ(texts[2].Text, "- 123 -");
  // The header has no font of its own: it is drawn in the body font.
  const QFont body = texts[4].Font;
  EXPECT_EQ(texts[0].Font, body);
  // Points become pixels by the box's own resolution: at 96 dpi, 14 pt is 14 * 96 / 72, about 18.7
  // pixels.
  EXPECT_EQ(texts[2].Font.pixelSize(), MulDiv(14, d.findChild<TFontSampleBox*>()->logicalDpiY(), 72));
  const QRect area = d.findChild<TFontSampleBox*>()->rect();
  // The date is flush right, the page number centred, both inside the frame.
  EXPECT_EQ(texts[1].Rect.left() + texts[1].Rect.width(), area.width() - 3);
  // The 3 is the inset of the frame on either side. For an area 300 wide and a number 60 wide, the
  // left edge is (3 + 300 - 3 - 60) / 2 = 120.
  EXPECT_EQ(texts[2].Rect.left(), (3 + area.width() - 3 - texts[2].Rect.width()) / 2);
  EXPECT_EQ(texts[2].Rect.top() + texts[2].Rect.height(), area.height() - 3);
  int n = 0, lastBottom = 0;
  // Takes the texts two at a time, and i + 1 in the condition keeps a half pair from being read.
  // Each text must start right where its number ends.
  for (std::size_t i = 3; i + 1 < texts.size(); i += 2) {
    ++n;
    EXPECT_EQ(texts[i].Text, Format(QStringLiteral("%d : "), {n}));
    EXPECT_EQ(texts[i + 1].Text, "サンプル文字列 ABCxyz123");
    EXPECT_EQ(texts[i + 1].Rect.left(), texts[i].Rect.left() + texts[i].Rect.width());
    lastBottom = texts[i + 1].Rect.bottom();
  }
  EXPECT_GE(n, 3);
  // The rows stop above the footer's line.
  int footerLine = 0;
  // Keeps the last line in the list, so this counts on the footer's line being added after the
  // header's.
  for (const TSampleItem& item : items)
    if (item.Kind == TSampleItem::skLine) footerLine = item.Rect.top();
  EXPECT_LT(lastBottom, footerLine);
  // One more row would not have fitted. QRect::bottom() is the last pixel inside, hence the + 1:
  // with rows 12 high ending at 69 and the footer's line at 80, the next row would end at 82,
  // beyond the limit of 78.
  EXPECT_GT(lastBottom + 1 + texts[4].Rect.height(), footerLine - 2);
}

TEST_F(DlgOptionTest, SampleTextIsEnglishForABodyFontWithoutTheJapaneseSet) {
  QFont font("IPAGothic");
  font.setPixelSize(12);
  // The same font in all four places, so the only thing that changes between the two passes is the
  // japanese flag.
  const TSampleFonts fonts{font, font, font, font};
  for (const bool japanese : {true, false}) {
    // Calls the layout directly, with a fixed area and date, so the results do not hang on the
    // window's size or the clock. Lines are not filtered out here, so the first row is at 6 and 7
    // instead of 3 and 4.
    const auto items = LayoutFontSample(QRect(0, 0, 300, 100), fonts, QFont(), japanese, QDate(2026, 3, 4));
    ASSERT_GT(items.size(), 7u);
    EXPECT_EQ(items[2].Text, "2026/03/04");
    EXPECT_EQ(items[6].Text, "1 : ");
    EXPECT_EQ(items[7].Text, japanese ? "サンプル文字列 ABCxyz123" : "Sample text ABCxyz123");
    // Clipped to the right edge inside the frame.
    EXPECT_EQ(items[7].Rect.left() + items[7].Rect.width(), 297);
  }
  // Too small for a row: header and footer only.
  const auto tiny = LayoutFontSample(QRect(0, 0, 300, 40), fonts, QFont(), true, QDate(2026, 3, 4));
  for (const TSampleItem& item : tiny)
    EXPECT_NE(item.Text, "1 : ");
}

// ---- OK ----

TEST_F(DlgOptionTest, ABadLengthBlocksOkWithItsMessageAndFocusesItsBox) {
  // The message names the box by its group and its label.
  const struct {
    const char* Box;
    const char* Text;
    // The unit is looked for first, at the very end of the text, and the rest must then be a
    // number. "10mm " ends in a space and has no unit; "1,5cm" loses its cm and fails on "1,5";
    // "mm" leaves an empty number; "abc" and "" have no unit at all.
    QString Message;
    QString Name;
  } cases[] = {
      {"EditMarginLeft", "10mm ", Str::NoUnit(), "用紙の余白の左"},
      {"EditMarginBottom", "1,5cm", Format(Str::NotAFloat(), {QStringLiteral("1,5")}), "用紙の余白の下"},
      {"EditSepFooter", "", Str::NoUnit(), "本文からの距離のフッタ"},
      {"EditSepHeader", "mm", Format(Str::NotAFloat(), {QString()}), "本文からの距離のヘッダ"},
      {"EditMarginTop", "abc", Str::NoUnit(), "用紙の余白の上"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Box);
    TForm_Option& d = Open();
    // Leaves the margins' page, so that OK has to switch back to it by itself.
    ShowPage("PageDistribution");
    Edit(c.Box)->setText(QString::fromUtf8(c.Text));
    QString message;
    AnswerMessageBox(message);
    QTest::mouseClick(Get<QPushButton>("CmdOK"), Qt::LeftButton);
    EXPECT_EQ(message, Format(Str::FieldError(), {c.Name, c.Message}));
    EXPECT_TRUE(d.isVisible());
    // A dialog that was rejected has result 0 as well, so it takes the visibility check above to
    // show that this one is still open.
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(Get<QTabWidget>("OptionPages")->currentWidget(), Get("PageMargin"));
    EXPECT_EQ(d.focusWidget(), Edit(c.Box));
    // The faulty text stays in the box, to be corrected rather than typed again.
    EXPECT_EQ(Edit(c.Box)->text(), QString::fromUtf8(c.Text));
    // The other boxes must not change. In the last case the top margin is itself the faulty box,
    // so it is left out.
    if (QLatin1String(c.Box) != QLatin1String("EditMarginTop"))
      EXPECT_EQ(Edit("EditMarginTop")->text(), "1cm");
    // Typed right, OK closes.
    Edit(c.Box)->setText("10mm");
    QTest::mouseClick(Get<QPushButton>("CmdOK"), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
  }
}

// Margins that leave no room for the body are refused on OK with the layout's
// message, at the margins to blame; the user's options stay.
TEST_F(DlgOptionTest, MarginsThatLeaveNoBodyBlockOkAtTheirBox) {
  const struct {
    const char* Box1;
    const char* Box2;
    const char* Focus;
  } cases[] = {
      {"EditMarginLeft", "EditMarginRight", "EditMarginLeft"},
      {"EditMarginTop", "EditMarginBottom", "EditMarginTop"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Box1);
    TForm_Option& d = Open();
    // Each 15cm is a valid length by itself, so both boxes parse, and it is the sum of 30 cm that
    // leaves no room on the paper. The message is accordingly the layout's own, without the name
    // of a single field, and the first box of the pair gets the focus.
    Edit(c.Box1)->setText("15cm");
    Edit(c.Box2)->setText("15cm");
    ShowPage("PageFont");
    QString message;
    AnswerMessageBox(message);
    QTest::mouseClick(Get<QPushButton>("CmdOK"), Qt::LeftButton);
    EXPECT_EQ(message, Str::BodyTooSmall());
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(Get<QTabWidget>("OptionPages")->currentWidget(), Get("PageMargin"));
    EXPECT_EQ(d.focusWidget(), Edit(c.Focus));
    // Correcting the second box is enough: 15 cm and 1 cm leave room for the body, and OK goes
    // through.
    Edit(c.Box2)->setText("1cm");
    QTest::mouseClick(Get<QPushButton>("CmdOK"), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
  }
}

// ---- Preview, printer setup and help ----

TEST_F(DlgOptionTest, PreviewShowsTheDialogsSettingsOverACopyOfTheUsersOptions) {
  TFileTree tree;
  tree.Bytes("a.txt", "a\n");
  tree.Bytes("b.txt", "b\n");
  int checks = 0;
  TForm_Option::THost host;
  // CanPrint is what enables the preview button; with the empty host of the first test it stays
  // grey.
  host.CanPrint = [] { return true; };
  host.CheckPrinter = [&] {
    ++checks;
    return true;
  };
  // Builds a new document from FOptions on each call, and the dialog then lays its own settings
  // over that document's options. The page number format has no control, so finding "p%d" in the
  // preview shows that the rest came along from the user's options.
  host.BuildDocument = [&] {
    auto doc = std::make_unique<TPrintDocument>();
    doc->BaseDir = tree.Path() + u'/';
    FOptions.SetFormat(FormatPageNumber, "p%d"); // a setting without a control
    doc->SetOptions(FOptions);
    doc->AddFile(tree.Abs("a.txt"));
    doc->AddFile(tree.Abs("b.txt"));
    return doc;
  };
  // Frees the preview on every way out, a failed ASSERT included. Declared after tree, it runs
  // before the tree's files are removed.
  const auto closePreview = qScopeGuard([] { FreePreview(); });
  TForm_Option& d = Open(std::move(host));
  ASSERT_TRUE(Get("CmdPreview")->isEnabled());
  Edit("EditMarginLeft")->setText("25mm");
  Get<QRadioButton>("GrpDistributionItem4")->click();
  Get<QSpinBox>("SpinColumns")->setValue(2);
  Get<QComboBox>("LstPagesPerSheet")->setCurrentIndex(1);
  QTest::mouseClick(Get<QPushButton>("CmdPreview"), Qt::LeftButton);
  EXPECT_EQ(checks, 1);
  ASSERT_NE(Form_Preview(), nullptr);
  EXPECT_TRUE(Form_Preview()->isVisible());
  // A window of its own, not blocked by the dialog, which stays open.
  EXPECT_EQ(Form_Preview()->parentWidget(), nullptr);
  EXPECT_TRUE(d.isVisible());
  // A reference into the preview's document, good only while that document lives. Read it before
  // anything replaces the preview.
  const TPrintOptions& shown = Form_Preview()->Document()->Options();
  EXPECT_EQ(shown.GetMargin(MarginLeft), (TLength{25, luMillimeter}));
  EXPECT_EQ(shown.Distribution, dsSolid);
  EXPECT_EQ(shown.Columns, 2);
  EXPECT_EQ(shown.PagesPerSheet, 2);
  // The choice shows at once: sheets of two pages, side by side on the paper turned.
  EXPECT_TRUE(Form_Preview()->PreviewBox()->SheetTurned());
  EXPECT_EQ(shown.GetFormat(FormatPageNumber), "p%d");
  EXPECT_EQ(Form_Preview()->Document()->FileCount(), 2);
  // The user's options are not touched.
  EXPECT_EQ(FOptions.GetMargin(MarginLeft), (TLength{1, luCentimeter}));

  // A bad length: its message, its box, and no new preview.
  TPrintDocument* before = Form_Preview()->Document();
  Edit("EditSepHeader")->setText("6");
  // Called directly, the handler throws and the test sees the exception. Through a real click,
  // below, the same error arrives as a message box, and with the bare reason rather than the
  // field's name that OK puts in front.
  EXPECT_THROW(d.CmdPreviewClick(), EConvertError);
  EXPECT_EQ(Form_Preview()->Document(), before);
  QString message;
  AnswerMessageBox(message);
  QTest::mouseClick(Get<QPushButton>("CmdPreview"), Qt::LeftButton);
  EXPECT_EQ(message, Str::NoUnit());
  // Compares addresses: the preview still holds the very document it had, so nothing was rebuilt
  // from the faulty settings.
  EXPECT_EQ(Form_Preview()->Document(), before);
  EXPECT_EQ(d.focusWidget(), Edit("EditSepHeader"));
}

TEST_F(DlgOptionTest, PreviewWithoutAPrinterStopsAtTheCheck) {
  // CheckPrinter answers no here, and the click must end at that point, before the possibly slow
  // work of building a document. The flag proves that the builder was never reached.
  bool built = false;
  TForm_Option::THost host;
  host.CanPrint = [] { return true; };
  host.CheckPrinter = [] { return false; };
  host.BuildDocument = [&] {
    built = true;
    return std::make_unique<TPrintDocument>();
  };
  TForm_Option& d = Open(std::move(host));
  d.CmdPreviewClick();
  EXPECT_FALSE(built);
  // Needs a state without any preview, which is why the test before this one frees its own.
  EXPECT_EQ(Form_Preview(), nullptr);
}

TEST_F(DlgOptionTest, PrinterSetupChangesThePaperOfLaterLayouts) {
  // Declared before the printer that writes into it, so the folder is removed after the printer is
  // gone.
  QTemporaryDir out;
  TScopedPrinter pdf(TQtPrinter::CreatePdfPrinter(out.filePath("out.pdf")));
  // Taken once and used throughout: the new paper must show in the device context callers already
  // hold, not just in one fetched afterwards.
  TDeviceContext& dc = Printer()->Handle();
  const int width = dc.GetDeviceCaps(HORZRES), height = dc.GetDeviceCaps(VERTRES);
  // The paper must start upright and not square, or turning it would leave the numbers as they
  // were.
  ASSERT_LT(width, height);
  Open();
  // Cancel comes first, because accepting changes the paper for good. From, say, 2000 by 3000, the
  // first round must leave both numbers alone and the second must give 3000 by 2000.
  for (const bool accept : {false, true}) {
    bool seen = false;
    WhenModal<QPageSetupDialog>([&](QPageSetupDialog* dialog) {
      seen = true;
      // No margins are offered for the PDF file.
      if (auto* margin = dialog->findChild<QWidget*>("topMargin")) EXPECT_FALSE(margin->isVisibleTo(dialog));
      // The name belongs to Qt's own dialog. If the button is not there, nothing is turned and the
      // size check after OK fails.
      if (auto* landscape = dialog->findChild<QRadioButton*>("landscape")) landscape->click();
      accept ? dialog->accept() : dialog->reject();
    });
    QTest::mouseClick(Get<QPushButton>("CmdPrinterSetup"), Qt::LeftButton);
    EXPECT_TRUE(seen);
    EXPECT_EQ(dc.GetDeviceCaps(HORZRES), accept ? height : width) << accept;
    EXPECT_EQ(dc.GetDeviceCaps(VERTRES), accept ? width : height) << accept;
  }
  // The PDF still has no margins of its own: the options' margins alone decide.
  EXPECT_EQ(dynamic_cast<TQtPrinter*>(Printer())->PageLayout().margins(), QMarginsF(0, 0, 0, 0));
  EXPECT_EQ(Edit("EditMarginLeft")->text(), "1cm");
}

TEST_F(DlgOptionTest, HelpOpensAtThePageOrTheFocusedControlAndIsNotBlockedByTheDialog) {
  QWidget owner;
  owner.show();
  ShowHelp(&owner, 0);
  // Becomes null by itself when the window is destroyed, so the guard below can tell whether there
  // is still something to close.
  QPointer<TForm_Help> help = owner.findChild<TForm_Help*>();
  ASSERT_NE(help, nullptr);
  // The dialog is a child of owner and is also held by FDialog. Left until later, it would be
  // deleted by owner's destructor and then a second time by the unique_ptr, so it is released
  // here, on early exits too.
  const auto closeHelp = qScopeGuard([this, help] {
    FDialog.reset(); // before its owner
    if (help) help->close();
  });
  // Not through Open, which gives the dialog no parent; the help window can only be handed over
  // and back if the two share an owner.
  FDialog = std::make_unique<TForm_Option>(&owner);
  FDialog->OptionsToDialog(FOptions);
  FDialog->show();
  FDialog->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(FDialog.get()));
  ShowPage("PageFormats");
  QTest::mouseClick(Get<QPushButton>("CmdHelp"), Qt::LeftButton);
  EXPECT_EQ(help->Browser()->source().fileName(), "printsettings.html");
  EXPECT_EQ(TForm_Help::PageOfContext(54), "printsettings.html");
  // While the dialog is open the help window is one of its own windows.
  EXPECT_EQ(help->parentWidget(), FDialog.get());
  ShowPage("PageMargin");
  Edit("EditMarginTop")->setFocus();
  // Leaves the page the button has just opened; otherwise F1 could do nothing and the check would
  // still hold.
  help->Browser()->setSource(QUrl("qrc:/help/index.html"));
  QTest::keyClick(Edit("EditMarginTop"), Qt::Key_F1);
  EXPECT_EQ(help->Browser()->source().fileName(), "printsettings.html");
  FDialog->reject();
  // Back with its owner, still open, when the dialog closes.
  EXPECT_EQ(help->parentWidget(), &owner);
  EXPECT_TRUE(help->isVisible());
  // Had the help window still been a child of the dialog, it would be destroyed along with it
  // here.
  FDialog.reset();
  EXPECT_EQ(owner.findChild<TForm_Help*>(), help);
}

// ---- The main window's command ----

namespace {

// Runs the dialog through the main window, which holds its own options and loads them from the ini
// file. FOptions and FDialog of the base stay unused; the dialog belongs to the command.
class DlgOptionMainTest : public DlgOptionTest {
protected:
  // Replaces the base's SetUp without calling it, since the fonts come from the main window's
  // options here. Two files match the "*.txt" given to the window, the count a preview test below
  // relies on.
  void SetUp() override {
    FTree.Bytes("a.txt", "alpha\n");
    FTree.Bytes("b.txt", "beta\n");
  }
  // Closes the main window before any member is destroyed, while its files, the printer and the
  // ini file are still there.
  void TearDown() override { FForm.reset(); }
  // The ini text is written before the window is made, because that is when the options are
  // loaded. With no text the file is not touched, so a section found in it later was written by
  // the program.
  TForm_Main& Start(const QString& ini = {}) {
    if (!ini.isEmpty()) WriteBytes(FIni.filePath("Tessaline.ini"), ini.toStdString());
    FForm = std::make_unique<TForm_Main>(QStringList{FTree.Path(), "*.txt"});
    FForm->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(FForm.get()));
    // Brings the actions' enabled states up to date at once; a disabled action would ignore
    // trigger().
    FForm->UpdateActions();
    return *FForm;
  }
  // Runs the settings command, with fn acting in the dialog.
  void RunSetup(std::function<void(TForm_Option*)> fn) {
    // Armed first, since trigger() does not return until the dialog closes. For the same reason fn
    // has to end by pressing OK or Cancel.
    WhenModal<TForm_Option>([fn](TForm_Option* d) {
      d->activateWindow();
      QTest::qWaitForWindowActive(d);
      fn(d);
    });
    FForm->findChild<QAction*>("ActPrintSetup")->trigger();
  }

  TFileTree FTree;
  std::unique_ptr<TForm_Main> FForm;
};

} // namespace

TEST_F(DlgOptionMainTest, TheCommandIsInTheMenuAndTheToolbar) {
  TForm_Main& form = Start();
  auto* action = form.findChild<QAction*>("ActPrintSetup");
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->text(), "設定(&S)...");
  EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
  EXPECT_EQ(action->toolTip(), "設定...");
  EXPECT_EQ(action->statusTip(), "印刷の設定を行います");
  EXPECT_EQ(action->property("HelpContext").toInt(), 16);
  EXPECT_EQ(TForm_Help::PageOfContext(16), "printsettings.html");
  auto* button = form.findChild<QToolButton*>("CmdPrintSetup");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), Str::CmdPrintSetupCaption());
  EXPECT_TRUE(button->toolTip().isEmpty());
  // Right after the preview button.
  QWidget* bar = button->parentWidget();
  const auto* preview = form.findChild<QToolButton*>("CmdPrintPreview");
  EXPECT_GT(button->x(), preview->x());
  // Goes by position on screen, so what counts is what the user sees. Hidden buttons are passed
  // over, since their x says nothing.
  for (QToolButton* other : bar->findChildren<QToolButton*>())
    if (other != button && other != preview && other->isVisible())
      EXPECT_FALSE(other->x() > preview->x() && other->x() < button->x())
          << other->objectName().toStdString();
}

TEST_F(DlgOptionMainTest, OkStoresAndSavesTheDialogsSettingsAndKeepsWhatHasNoControl) {
  // Two of these settings have no control, the full path and the page number format, and must
  // survive OK. The tab width 3 has no item in the list and so becomes 4.
  TForm_Main& form = Start("[Format]\nPrintFullPath=1\nTabWidth=3\nFormat.PageNumber=\"p %d\"\n");
  ASSERT_EQ(form.PrintOptions().TabWidth, 3);
  // Filled inside the dialog and checked after it has closed, so that a failed check cannot leave
  // the dialog open with the command waiting on it.
  bool enabled = false;
  int tabIndex = 0;
  RunSetup([&](TForm_Option* d) {
    enabled = Child<QWidget>(d, "CmdPreview")->isEnabled();
    tabIndex = Child<QComboBox>(d, "LstTabWidth")->currentIndex();
    Child<QLineEdit>(d, "EditMarginTop")->setText("15mm");
    Child<QCheckBox>(d, "ChkLineNumber")->click();
    Child<QPushButton>(d, "CmdOK")->click();
  });
  EXPECT_TRUE(enabled);
  EXPECT_EQ(tabIndex, -1);
  TPrintOptions saved;
  saved.LoadOptions();
  // The same checks for the options in memory and for those read back from the ini file, so that
  // OK is seen both to apply and to save.
  for (const TPrintOptions* o : {&form.PrintOptions(), &saved}) {
    EXPECT_EQ(o->GetMargin(MarginTop), (TLength{15, luMillimeter}));
    EXPECT_EQ(o->TabWidth, 4);
    EXPECT_TRUE(o->PrintFlags.Contains(PrintLineNumber));
    EXPECT_TRUE(o->PrintFlags.Contains(PrintFullPath));
    EXPECT_EQ(o->GetFormat(FormatPageNumber), "p %d");
    ASSERT_NE(o->GetFont(BodyFont), nullptr);
    EXPECT_EQ(o->GetFont(BodyFont)->Name, "ＭＳ ゴシック");
  }
}

TEST_F(DlgOptionMainTest, PreviewFromTheDialogThenCancelKeepsTheUsersOptions) {
  TScopedPrinter printer(std::make_unique<TFakePrinter>(600));
  TForm_Main& form = Start();
  form.findChild<QAction*>("ActPrintPreview")->trigger();
  ASSERT_NE(Form_Preview(), nullptr);
  ASSERT_TRUE(Form_Preview()->isVisible());
  bool closedFirst = false;
  TLength previewed{};
  int files = 0;
  bool dialogOpen = false;
  RunSetup([&](TForm_Option* d) {
    // The preview opened from the main window must already be gone when the dialog appears; the
    // one looked at below is the dialog's own.
    closedFirst = !Form_Preview()->isVisible();
    Child<QLineEdit>(d, "EditMarginLeft")->setText("3cm");
    Child<QPushButton>(d, "CmdPreview")->click();
    previewed = Form_Preview()->Document()->Options().GetMargin(MarginLeft);
    files = Form_Preview()->Document()->FileCount();
    // Besides being visible, the dialog must still be the active modal window, so the preview
    // neither closed nor covered it as a modal window of its own.
    dialogOpen = d->isVisible() && QApplication::activeModalWidget() == d;
    Child<QPushButton>(d, "CmdCancel")->click();
  });
  EXPECT_TRUE(closedFirst);
  EXPECT_EQ(previewed, (TLength{3, luCentimeter}));
  EXPECT_EQ(files, 2);
  EXPECT_TRUE(dialogOpen);
  EXPECT_EQ(form.PrintOptions().GetMargin(MarginLeft), (TLength{1, luCentimeter}));
  // Nothing of the options was written (the preview window keeps its own section).
  const QString ini = QString::fromStdString(ReadBytes(FIni.filePath("Tessaline.ini")));
  // Start wrote no ini text, so the section's mere presence would mean that Cancel had saved the
  // options.
  EXPECT_FALSE(ini.contains("[Format]")) << ini.toStdString();
}

// ---- Paper for binding ----

TEST_F(DlgOptionTest, PaperForBindingGoesThroughTheDialogAndABadRangeBlocksOk) {
  FOptions.FileAlign = faSheet;
  FOptions.BindingMargin = {12.5, luMillimeter};
  FOptions.MirrorMargins = true;
  FOptions.WrapMark = true;
  FOptions.DateSource = dtFileTime;
  // An end of 0 means up to the last line: 100 and 0 are shown as "100-", and that text is read
  // back as 100 and 0.
  FOptions.LineFrom = 100;
  FOptions.LineTo = 0;
  TForm_Option& d = Open();
  auto* align = Get<QComboBox>("LstFileAlign");
  ASSERT_EQ(align->count(), 3);
  EXPECT_EQ(align->currentIndex(), 2);
  EXPECT_EQ(Edit("EditMarginBinding")->text(), "12.5mm");
  EXPECT_TRUE(Get<QCheckBox>("ChkMirrorMargins")->isChecked());
  EXPECT_TRUE(Get<QCheckBox>("ChkWrapMark")->isChecked());
  EXPECT_EQ(Get<QComboBox>("LstDateSource")->currentIndex(), 1);
  EXPECT_EQ(Edit("EditLineRange")->text(), "100-");
  TPrintOptions back;
  d.DialogToOptions(back);
  EXPECT_EQ(back.FileAlign, faSheet);
  EXPECT_EQ(back.BindingMargin, (TLength{12.5, luMillimeter}));
  EXPECT_TRUE(back.MirrorMargins);
  EXPECT_TRUE(back.WrapMark);
  EXPECT_EQ(back.DateSource, dtFileTime);
  EXPECT_EQ(back.LineFrom, 100);
  EXPECT_EQ(back.LineTo, 0);

  // The picture follows the choices.
  const QImage before = Get<QLabel>("PicPaper")->pixmap().toImage();
  EXPECT_FALSE(before.isNull());
  align->setCurrentIndex(0);
  EXPECT_NE(Get<QLabel>("PicPaper")->pixmap().toImage(), before);

  // A range that is no range is refused at its box, on its page.
  ShowPage("PageFont");
  // Both ends are valid numbers, but the range runs backwards. The message is built in two layers,
  // the reason quoting the text and the field's name around it.
  Edit("EditLineRange")->setText("20-10");
  QString message;
  AnswerMessageBox(message);
  QTest::mouseClick(Get<QPushButton>("CmdOK"), Qt::LeftButton);
  EXPECT_EQ(message,
            Format(Str::FieldError(), {d.FieldName(Edit("EditLineRange")),
                                       Format(Str::OptionBadLineRange(), {QStringLiteral("20-10")})}));
  EXPECT_EQ(d.result(), 0);
  EXPECT_EQ(Get<QTabWidget>("OptionPages")->currentWidget(), Get("PagePaper"));
  EXPECT_EQ(d.focusWidget(), Edit("EditLineRange"));
  // An empty box is no error: OK accepts it.
  Edit("EditLineRange")->setText("");
  QTest::mouseClick(Get<QPushButton>("CmdOK"), Qt::LeftButton);
  EXPECT_EQ(d.result(), QDialog::Accepted);
}

// The paper page's groups each hold what their titles name, and the dialog with
// that page shown still fits a screen of 1024 by 768.
TEST_F(DlgOptionTest, ThePaperPagesGroupsHoldWhatTheirTitlesName) {
  TForm_Option& d = Open();
  const struct {
    const char* Group;
    std::vector<const char*> Controls;
  } groups[] = {
      {"GrpPaper", {"LstFileAlign", "EditMarginBinding", "ChkMirrorMargins"}},
      {"GrpPrinted", {"EditLineRange", "LstDateSource", "ChkWrapMark"}},
      {"GrpOffice", {"ChkPrintContents", "EditUnderlay", "CmdUnderlayFont", "ChkBooklet"}},
  };
  // By reference, because the inner loop tells a group from the others by its address; a copy
  // would never match its own entry.
  for (const auto& g : groups) {
    SCOPED_TRACE(g.Group);
    QWidget* group = Get(g.Group);
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(Get("PagePaper")->isAncestorOf(group));
    for (const char* name : g.Controls) {
      SCOPED_TRACE(name);
      ASSERT_NE(Get(name), nullptr);
      EXPECT_TRUE(group->isAncestorOf(Get(name)));
    }
    // Nothing of the others' strays into it.
    for (const auto& other : groups)
      if (&other != &g)
        for (const char* name : other.Controls)
          EXPECT_FALSE(group->isAncestorOf(Get(name))) << name;
  }
  ShowPage("PagePaper");
  // Lets the layout settle after the page change; sizes and positions read before that could be
  // out of date.
  QApplication::processEvents();
  const QSize needed = d.minimumSizeHint().expandedTo(d.minimumSize());
  EXPECT_LE(needed.width(), 1024);
  EXPECT_LE(needed.height(), 768 - 40); // a panel or a title bar
  // The picture stands below the groups, not over them.
  const QRect picture = Get("PicPaper")->geometry();
  // geometry() is relative to the parent, so this comparison needs the picture and the groups to
  // stand on the same widget.
  for (const char* name : {"GrpPaper", "GrpPrinted", "GrpOffice"})
    EXPECT_GE(picture.top(), Get(name)->geometry().bottom()) << name;
}

// Every page the paper picture draws holds something: text bars, or the hatching of
// a page left blank on purpose. A page is a run of columns inside black frames.
TEST(PaperPictureTest, EveryPageDrawnShowsSomething) {
  for (int align = 0; align < 3; ++align)
    for (bool booklet : {false, true})
      for (bool contents : {false, true}) {
        SCOPED_TRACE(
            QString("align %1 booklet %2 contents %3").arg(align).arg(booklet).arg(contents).toStdString());
        TPaperPictureChoice c;
        c.FileAlign = align;
        c.Booklet = booklet;
        c.Contents = contents;
        // Converted to plain ARGB, so that pixels can be compared with qRgb values whatever format
        // the pixmap used.
        const QImage image = PaperPicture(c, 1).toImage().convertToFormat(QImage::Format_ARGB32);
        // True for opaque pixels that are not pure black. The transparent ground and the black
        // frames therefore both end a run of columns.
        const auto inside = [](QRgb px) {
          return qAlpha(px) == 255 && (qRed(px) | qGreen(px) | qBlue(px)) != 0;
        };
        const auto marked = [&](QRgb px) { return inside(px) && px != qRgb(255, 255, 255); };
        const int mid = image.height() / 2;
        int pages = 0;
        // Walks along the middle row and advances x in the body, past one pixel between pages or
        // one whole page at a time. With frames at 10 and 30, the page found is 11 to 29: from is
        // 11 and x stops at 30.
        for (int x = 0; x < image.width();) {
          if (!inside(image.pixel(x, mid))) {
            ++x;
            continue;
          }
          const int from = x;
          while (x < image.width() && inside(image.pixel(x, mid)))
            ++x;
          ++pages;
          bool something = false;
          // Searches the page's columns over the full height and stops at the first pixel that is
          // neither white, black nor transparent. Frame pixels do not count, so an empty frame
          // fails.
          for (int cx = from; cx < x && !something; ++cx)
            for (int y = 0; y < image.height() && !something; ++y)
              something = marked(image.pixel(cx, y));
          EXPECT_TRUE(something) << "the page at " << from << "-" << x;
        }
        // The contents add one page; alignment and booklet change what is on the pages, not how
        // many are drawn.
        EXPECT_EQ(pages, contents ? 4 : 3);
      }
}

// Contents, underlay and booklet: their group on the paper page beside paper for
// binding, with the page's one picture following each of them, the values in and
// out, and the pages-per-sheet box idle while a booklet takes two a side.
TEST_F(DlgOptionTest, ContentsUnderlayAndBookletGoThroughTheDialog) {
  FOptions.PrintContents = true;
  FOptions.Underlay = QStringLiteral("社外秘");
  // Set together with 4 pages to a sheet, a choice the booklet overrides. The box goes grey, but
  // its 4 must still be stored.
  FOptions.Booklet = true;
  FOptions.PagesPerSheet = 4;
  Open();
  for (const char* name : {"GrpOffice", "ChkPrintContents", "EditUnderlay", "ChkBooklet", "PicPaper"}) {
    SCOPED_TRACE(name);
    QWidget* w = Get(name);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(Get("PagePaper")->isAncestorOf(w));
    EXPECT_FALSE(Get("PageDistribution")->isAncestorOf(w));
  }
  // Beside the group of paper for binding, not below it.
  EXPECT_EQ(Get("GrpOffice")->parentWidget(), Get("GrpPaper")->parentWidget());
  EXPECT_EQ(Get("PicPaper")->parentWidget(), Get("PagePaper"));
  EXPECT_EQ(Get("PagePaper")->findChildren<QLabel*>(QRegularExpression(QStringLiteral("^Pic"))).size(), 1);
  EXPECT_EQ(Get<QCheckBox>("ChkPrintContents")->text(), Str::OptionPrintContents());
  EXPECT_FALSE(Get<QCheckBox>("ChkBooklet")->toolTip().isEmpty());
  EXPECT_FALSE(Get<QLabel>("PicPaper")->pixmap().isNull());
  EXPECT_FALSE(Get("LstPagesPerSheet")->isEnabled());
  // Each choice of the group shows in the picture.
  const auto picture = [&] { return Get<QLabel>("PicPaper")->pixmap().toImage(); };
  for (const char* name : {"ChkPrintContents", "ChkBooklet"}) {
    SCOPED_TRACE(name);
    const QImage before = picture();
    // Toggled there and back: the picture has to change and then match the first one pixel for
    // pixel, so it depends on the present choices and not on the path to them. toggle() does not
    // emit clicked, so the picture must follow the state itself.
    Get<QCheckBox>(name)->toggle();
    EXPECT_NE(picture(), before);
    Get<QCheckBox>(name)->toggle();
    EXPECT_EQ(picture(), before);
  }
  {
    const QImage before = picture();
    Get<QLineEdit>("EditUnderlay")->clear();
    EXPECT_NE(picture(), before);
    Get<QLineEdit>("EditUnderlay")->setText(QStringLiteral("社外秘"));
    EXPECT_EQ(picture(), before);
  }
  TPrintOptions back;
  FDialog->DialogToOptions(back);
  EXPECT_TRUE(back.PrintContents);
  EXPECT_EQ(back.Underlay, QStringLiteral("社外秘"));
  EXPECT_TRUE(back.Booklet);
  EXPECT_EQ(back.PagesPerSheet, 4); // kept for when the booklet is off again
  Get<QCheckBox>("ChkBooklet")->setChecked(false);
  EXPECT_TRUE(Get("LstPagesPerSheet")->isEnabled());
  Get<QCheckBox>("ChkPrintContents")->setChecked(false);
  Get<QLineEdit>("EditUnderlay")->clear();
  // Back holds true and the old text from the first round, so this shows that switched-off choices
  // are written out as well.
  FDialog->DialogToOptions(back);
  EXPECT_FALSE(back.PrintContents);
  EXPECT_TRUE(back.Underlay.isEmpty());
  EXPECT_FALSE(back.Booklet);
}

// The underlay's font: chosen with its own button, described beside it, and given
// back to the options; the four fonts of the list stay as they were.
TEST_F(DlgOptionTest, TheUnderlayFontIsChosenWithItsOwnButton) {
  // A copy of the body font with its own size, so a mix-up between the two fonts would show as 48
  // or 96 in the wrong place.
  TFont underlay = *FOptions.GetFont(BodyFont);
  underlay.Size = 48;
  FOptions.SetFont(UnderlayFont, &underlay);
  Open();
  const QStringList rows = FontRows();
  EXPECT_EQ(rows.size(), 4);
  EXPECT_EQ(Get<QLabel>("LblUnderlayFont")->text(),
            Format(Str::OptionFontDescription(), {underlay.Name, 48}));
  QFont offered;
  FDialog->ChooseFont = [&](QWidget*, const QFont& initial) -> std::optional<QFont> {
    offered = initial;
    // Starts from the font offered, so the family stays the same. The label must then still show
    // the original face name, with the new size.
    QFont chosen = initial;
    chosen.setPointSize(96);
    chosen.setBold(true);
    return chosen;
  };
  Get<QPushButton>("CmdUnderlayFont")->click();
  EXPECT_EQ(offered.pointSize(), 48);
  EXPECT_EQ(Get<QLabel>("LblUnderlayFont")->text(),
            Format(Str::OptionFontDescription(), {underlay.Name, 96}));
  EXPECT_EQ(FontRows(), rows);
  TPrintOptions back;
  FDialog->DialogToOptions(back);
  ASSERT_NE(back.GetFont(UnderlayFont), nullptr);
  EXPECT_EQ(back.GetFont(UnderlayFont)->Size, 96);
  // The label's text is checked for name and size, so the bold style is looked up in the stored
  // font.
  EXPECT_TRUE(back.GetFont(UnderlayFont)->Style & fsBold);
  EXPECT_EQ(back.GetFont(BodyFont)->Size, FOptions.GetFont(BodyFont)->Size);
}
