/*
 * Checks that the configuration dialog shows the current settings, stores them on OK, leaves them
 * alone on Escape and opens the help. Some tests build a dialog directly and read its widgets
 * through TControls; those that need it accepted or rejected go through Run, which acts from
 * inside the modal dialog. Results are then read from FConfig, from the converter functions and
 * from the text of the ini file. The converter state is global and outlives a fixture, so it is
 * reset before and after each test.
 */
#include "settings/DlgConfig.h"

#include "conv/FileConv.h"
#include "main/FrmHelp.h"
#include "settings/PrintConfig.h"

#include "TestUtil.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The dialog's controls by their names.
struct TControls {
  explicit TControls(QWidget& d) : D(d) {}
  // A missing child is recorded as a test failure but still returned as null, so a caller that
  // dereferences the result at once relies on the name being right.
  template <typename T> T* Get(const char* name) const {
    T* child = D.findChild<T*>(QLatin1String(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
  }
  // Has to stay the first member: the pointers below are initialised in declaration order, and
  // each calls Get, which reads D.
  QWidget& D;
  QTabWidget* ConfigPages = Get<QTabWidget>("ConfigPages");
  QPlainTextEdit* TxtFilter = Get<QPlainTextEdit>("TxtFilter");
  QPlainTextEdit* TxtExclude = Get<QPlainTextEdit>("TxtExclude");
  QSpinBox* SpinMaxFiles = Get<QSpinBox>("SpinMaxFiles");
  QSpinBox* SpinPreviewPages = Get<QSpinBox>("SpinPreviewPages");
  QComboBox* LstCharCode = Get<QComboBox>("LstCharCode");
  QPushButton* CmdOK = Get<QPushButton>("CmdOK");
};

// Every test starts from a fresh converter registry loading from the program's
// folder, and a settings file of its own.
class DlgConfigTest : public ::testing::Test {
protected:
  void SetUp() override { ResetConverters(QString()); }
  // Also undoes a library folder set by the test itself, such as a temporary one that is gone by
  // now.
  void TearDown() override { ResetConverters(QString()); }
  static void ResetConverters(const QString& dir) {
    DoneConverters();
    SetConverterLibraryDir(dir);
  }
  QString IniText() {
    QFile f(FIni.filePath("Tessaline.ini"));
    // A file that cannot be opened gives an empty text, so two calls compare equal when neither
    // finds a file.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  // Runs the dialog on FConfig; act is done inside the running dialog.
  bool Run(const std::function<void(TForm_Config&)>& act) {
    bool saved = false;
    // Queued before the dialog opens, because the next call blocks; the timer fires once the
    // dialog's own event loop runs. The captured references stay valid since Run is still waiting
    // then. act has to close the dialog, or Run does not return.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<TForm_Config*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      act(*dialog);
    });
    saved = ExecuteConfigDialog(nullptr, FConfig);
    return saved;
  }
  QStringList Codes(TForm_Config& dialog) {
    QStringList texts;
    for (int i = 0; i < TControls(dialog).LstCharCode->count(); ++i)
      texts << TControls(dialog).LstCharCode->itemText(i);
    return texts;
  }

  QTemporaryDir FIni;
  // Declared after FIni because it uses its path, and so destroyed before the folder is removed.
  TScopedIniFile FIniFile{FIni.filePath("Tessaline.ini")};
  TPrintConfig FConfig;
};

TEST_F(DlgConfigTest, ShowsTheConfigurationAndConverters) {
  FConfig.LoadConfig();
  TForm_Config dialog;
  dialog.ConfigToDialog(FConfig);
  TControls u(dialog);
  EXPECT_EQ(dialog.windowTitle(), "環境設定");
  EXPECT_EQ(u.ConfigPages->currentIndex(), 0);
  EXPECT_EQ(u.TxtFilter->toPlainText().split('\n'), QStringList(FConfig.FilterList));
  EXPECT_EQ(u.SpinMaxFiles->value(), 1000);
  EXPECT_EQ(u.SpinPreviewPages->maximum(), 10000);
  EXPECT_EQ(u.SpinPreviewPages->minimum(), 0);

  // The plain converter has no codes; the kit lists its three, the stored one chosen.
  const QList<QAbstractButton*> items = dialog.ConverterGroup()->buttons();
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items[0]->text(), "使用しない");
  // Only the start is compared; what follows the bracket is left open.
  EXPECT_TRUE(items[1]->text().startsWith("jcode.dll ("));
  EXPECT_TRUE(items[1]->isEnabled());
  EXPECT_EQ(dialog.SelectedConverter(), 0);
  EXPECT_FALSE(u.LstCharCode->isEnabled());
  EXPECT_EQ(u.LstCharCode->count(), 0);
  // Choosing the converter is what fills the code list, which was empty just before.
  items[1]->click();
  EXPECT_EQ(Codes(dialog), QStringList({"自動判別", "ISO-2022-JP (JIS)", "EUC-JP"}));
  EXPECT_EQ(u.LstCharCode->currentIndex(), 0);
  EXPECT_TRUE(u.LstCharCode->isEnabled());
  items[0]->click();
  EXPECT_FALSE(u.LstCharCode->isEnabled());
}

TEST_F(DlgConfigTest, MissingKitShowsItsItemDisabled) {
  QTemporaryDir empty;
  // Must come before the dialog is built, as the items are read without any later refresh. With no
  // library in the folder the item stays in the group, but disabled and without the bracketed
  // part.
  ResetConverters(empty.path());
  TForm_Config dialog;
  const QList<QAbstractButton*> items = dialog.ConverterGroup()->buttons();
  EXPECT_EQ(items[1]->text(), "jcode.dll");
  EXPECT_FALSE(items[1]->isEnabled());
  EXPECT_EQ(dialog.SelectedConverter(), 0);
}

TEST_F(DlgConfigTest, OkSavesListsWithoutEmptyLinesAndTheConverter) {
  FConfig.LoadConfig();
  const bool saved = Run([](TForm_Config& d) {
    TControls u(d);
    // Splits into "*.c; *.h", "", "  ", "*.txt" and "". The two empty lines are dropped, while the
    // line of two spaces is kept, which leaves three entries.
    u.TxtFilter->setPlainText("*.c; *.h\n\n  \n*.txt\n");
    u.TxtExclude->setPlainText("\n*.o\n");
    // A spin box clamps to its range, so reading 10000 back also shows that the maximum is no
    // lower.
    u.SpinMaxFiles->setValue(10000);
    u.SpinPreviewPages->setValue(0);
    // button() looks up by id, not by position, and the id is the converter's number. The click
    // has to precede the choice of code: in a list still empty, index 2 would select nothing. Here
    // it is EUC-JP, stored as jcEuc.
    d.ConverterGroup()->button(1)->click();
    u.LstCharCode->setCurrentIndex(2);
    u.CmdOK->click();
  });
  EXPECT_TRUE(saved);
  EXPECT_EQ(QStringList(FConfig.FilterList), QStringList({"*.c; *.h", "  ", "*.txt"}));
  EXPECT_EQ(QStringList(FConfig.ExcludeFiles), QStringList({"*.o"}));
  EXPECT_EQ(FConfig.MaxFiles, 10000);
  EXPECT_EQ(FConfig.MaxPreviewPages, 0);
  EXPECT_EQ(GetCurrentConverter(), 1);
  EXPECT_EQ(GetConverterCode(1), jcEuc);
  const QString ini = IniText();
  EXPECT_TRUE(ini.contains("MaxFiles=10000")) << ini.toStdString();
  EXPECT_TRUE(ini.contains("[JConvert]")) << ini.toStdString();
}

TEST_F(DlgConfigTest, UnicodeSwitchShowsAndSavesTheSetting) {
  FConfig.LoadConfig();
  {
    // ConfigToDialog is not called here, so the box takes its state from the dialog's
    // construction. The block destroys this dialog before Run opens another.
    TForm_Config dialog;
    auto* check = TControls(dialog).Get<QCheckBox>("ChkDetectUnicode");
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->text(), "UTF-8/UTF-16 を自動判別する(&U)");
    EXPECT_TRUE(check->isChecked());
  }
  EXPECT_TRUE(Run([](TForm_Config& d) {
    TControls(d).Get<QCheckBox>("ChkDetectUnicode")->click();
    TControls(d).CmdOK->click();
  }));
  EXPECT_FALSE(GetDetectUnicode());
  EXPECT_TRUE(IniText().contains("DetectUnicode=0")) << IniText().toStdString();
  // The next start reads it back, and the dialog shows it.
  ResetConverters(QString());
  FConfig.LoadConfig();
  EXPECT_FALSE(GetDetectUnicode());
  TForm_Config dialog;
  EXPECT_FALSE(TControls(dialog).Get<QCheckBox>("ChkDetectUnicode")->isChecked());
}

TEST_F(DlgConfigTest, GitIgnoreSwitchShowsAndSavesTheSetting) {
  FConfig.LoadConfig();
  EXPECT_TRUE(Run([](TForm_Config& d) {
    auto* check = TControls(d).Get<QCheckBox>("ChkGitIgnore");
    ASSERT_NE(check, nullptr);
    EXPECT_FALSE(check->isChecked());
    check->click();
    TControls(d).CmdOK->click();
  }));
  EXPECT_TRUE(FConfig.GitIgnore);
  EXPECT_TRUE(IniText().contains("GitIgnore=1")) << IniText().toStdString();
  // A second object, loaded from the file, shows that the value was really written and not just
  // left in FConfig.
  TPrintConfig loaded;
  loaded.LoadConfig();
  TForm_Config dialog;
  dialog.ConfigToDialog(loaded);
  EXPECT_TRUE(TControls(dialog).Get<QCheckBox>("ChkGitIgnore")->isChecked());
}

TEST_F(DlgConfigTest, CancelChangesNothing) {
  FConfig.LoadConfig();
  const QStringList filters = FConfig.FilterList;
  // Taken after LoadConfig, so that only what the dialog does can make a difference.
  const QString before = IniText();
  const bool saved = Run([](TForm_Config& d) {
    TControls(d).TxtFilter->setPlainText("");
    // The converter is held outside FConfig, so cancelling has to leave it alone separately;
    // GetCurrentConverter checks that below.
    d.ConverterGroup()->button(1)->click();
    QTest::keyClick(&d, Qt::Key_Escape);
  });
  EXPECT_FALSE(saved);
  EXPECT_EQ(QStringList(FConfig.FilterList), filters);
  EXPECT_EQ(GetCurrentConverter(), 0);
  EXPECT_EQ(IniText(), before);
}

} // namespace

namespace {

// Finds the help among the application's top-level windows. Hidden ones are skipped, so a window
// that was closed but still exists does not count; null means none is showing.
TForm_Help* OpenHelp() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* help = qobject_cast<TForm_Help*>(w); help && help->isVisible()) return help;
  return nullptr;
}

// F1 opens the help at the topic of the control that has the focus.
TEST_F(DlgConfigTest, F1ShowsTheTopicOfTheFocusedControl) {
  TForm_Config dialog;
  dialog.show();
  // Keyboard focus needs an active window, so the test waits for it before calling setFocus.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  TControls u(dialog);
  // The page holding the control has to be in front first, since a widget on a hidden page cannot
  // take the focus.
  u.ConfigPages->setCurrentIndex(1);
  QPlainTextEdit* exclude = u.Get<QPlainTextEdit>("TxtExclude");
  exclude->setFocus();
  EXPECT_EQ(HelpContextOf(exclude), 110);
  QTest::keyClick(exclude, Qt::Key_F1);
  TForm_Help* help = OpenHelp();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->Browser()->source().toString().endsWith("config.html"));
  help->close();
}

} // namespace

namespace {

// The help button, as in the print settings dialog, opens the topic of the page in
// front, on every page.
TEST_F(DlgConfigTest, HelpButtonShowsTheTopicOfEveryPage) {
  TForm_Config dialog;
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  TControls u(dialog);
  auto* help = u.Get<QPushButton>("CmdHelp");
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->text(), "ヘルプ");
  // Push buttons in a QDialog are auto-default unless told otherwise, and such a button becomes
  // the default when it gets the focus. With that off, OK can still be the default after the
  // clicks below.
  EXPECT_FALSE(help->autoDefault());
  for (int page = 0; page < u.ConfigPages->count(); ++page) {
    SCOPED_TRACE(page);
    u.ConfigPages->setCurrentIndex(page);
    help->click();
    TForm_Help* window = OpenHelp();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->Browser()->source().toString().endsWith("config.html"));
    // Closed on every round, so that the next OpenHelp can only find a window shown by that page's
    // click.
    window->close();
  }
  // The dialog itself goes on: OK stays its default button.
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(u.CmdOK->isDefault());
}

} // namespace
