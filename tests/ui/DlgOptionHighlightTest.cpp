// The highlighting choice on the font page of the print settings dialog: the mode,
// the language, the sample of C they are shown on, and the way through OK and Cancel.

#include "options/DlgOption.h"

#include "highlight/Highlighter.h"
#include "main/FrmHelp.h"
#include "main/FrmMain.h"
#include "options/HighlightSampleBox.h"
#include "support/FakePrinter.h"
#include "platform/SysUtils.h"
#include "res/Strings.h"
#include "settings/SettingOverrides.h"

#include "TestUtil.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

template <typename T> T* Child(QObject* parent, const char* name) {
  T* child = parent->findChild<T*>(QLatin1String(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

// Pixels of the image whose channels differ by more than a grey's or an
// anti-aliased grey edge's would.
int ColouredPixels(const QImage& image) {
  int n = 0;
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < rgb.height(); ++y)
    for (int x = 0; x < rgb.width(); ++x) {
      const QColor c = rgb.pixelColor(x, y);
      const int high = std::max({c.red(), c.green(), c.blue()});
      const int low = std::min({c.red(), c.green(), c.blue()});
      if (high - low > 40) ++n;
    }
  return n;
}

class DlgOptionHighlightTest : public ::testing::Test {
protected:
  void SetUp() override { FOptions.SetDefaultFonts(); }
  TForm_Option& Open() {
    FDialog = std::make_unique<TForm_Option>(nullptr);
    FDialog->OptionsToDialog(FOptions);
    FDialog->show();
    FDialog->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(FDialog.get()));
    auto* pages = Get<QTabWidget>("OptionPages");
    pages->setCurrentWidget(Get("PageFont"));
    return *FDialog;
  }
  template <typename T = QWidget> T* Get(const char* name) { return Child<T>(FDialog.get(), name); }
  QComboBox* Mode() { return Get<QComboBox>("LstHighlight"); }
  QComboBox* Language() { return Get<QComboBox>("LstHighlightLanguage"); }
  THighlightSampleBox* Sample() { return Get<THighlightSampleBox>("PicHighlightSample"); }

  QTemporaryDir FIni;
  TScopedIniFile FIniFile{FIni.filePath("Tessaline.ini")};
  TScopedPrinter FPrinter{std::make_unique<TFakePrinter>(600)};
  TPrintOptions FOptions;
  std::unique_ptr<TForm_Option> FDialog;
};

} // namespace

TEST_F(DlgOptionHighlightTest, TheChoiceIsOnTheFontPageWithItsCaptionsAndHelp) {
  Open();
  auto* group = Get<QGroupBox>("GrpHighlight");
  EXPECT_TRUE(Get("PageFont")->isAncestorOf(group));
  EXPECT_EQ(group->title(), "構文の強調表示");
  EXPECT_EQ(Get<QLabel>("LblHighlight")->text(), "色と書体(&H):");
  EXPECT_EQ(Get<QLabel>("LblHighlight")->buddy(), Mode());
  EXPECT_EQ(Get<QLabel>("LblHighlightLanguage")->text(), "言語(&G):");
  EXPECT_EQ(Get<QLabel>("LblHighlightLanguage")->buddy(), Language());
  ASSERT_EQ(Mode()->count(), 3);
  EXPECT_EQ(Mode()->itemText(hmOff), "なし");
  EXPECT_EQ(Mode()->itemText(hmMono), "白黒 (太字・斜体)");
  EXPECT_EQ(Mode()->itemText(hmColor), "カラー");
  // The first item leaves the language to each file; the library's languages follow.
  const QStringList languages = THighlighter::Languages();
  ASSERT_FALSE(languages.isEmpty());
  ASSERT_EQ(Language()->count(), languages.size() + 1);
  EXPECT_EQ(Language()->itemText(0), Str::OptionHighlightAuto());
  EXPECT_TRUE(Language()->itemData(0).toString().isEmpty());
  for (int i = 0; i < languages.size(); ++i)
    EXPECT_EQ(Language()->itemData(i + 1).toString(), languages.at(i));
  for (QWidget* w : {static_cast<QWidget*>(group), static_cast<QWidget*>(Mode()),
                     static_cast<QWidget*>(Language()), static_cast<QWidget*>(Sample())})
    EXPECT_EQ(HelpContextOf(w), 121) << w->objectName().toStdString();
  EXPECT_EQ(TForm_Help::PageOfContext(121), "printsettings.html");
}

// What the options hold comes back out of the dialog unchanged; a language the
// list does not have is shown and kept, and leaves no item behind for the next.
TEST_F(DlgOptionHighlightTest, ModeAndLanguageGoThroughTheDialogUnchanged) {
  ASSERT_FALSE(THighlighter::DefinitionOf("python").isEmpty());
  ASSERT_FALSE(THighlighter::DefinitionOf("c.lang").isEmpty());
  const struct {
    THighlightMode Highlight;
    const char* Language;
    const char* Shown; // the language box's text
  } table[] = {
      {hmOff, "", "ファイル名から自動判定"},
      {hmMono, "python", "python"},
      {hmColor, "c", "c"},
      {hmOff, "c", "c"},
      // A definition's own name is a language the printer knows, though not listed.
      {hmColor, "c.lang", "c.lang"},
      {hmMono, "klingon", "klingon (不明な言語)"},
  };
  Open();
  for (const auto& row : table) {
    SCOPED_TRACE(row.Language);
    TPrintOptions options;
    options.Assign(FOptions);
    options.Highlight = row.Highlight;
    options.HighlightLanguage = QString::fromUtf8(row.Language);
    FDialog->OptionsToDialog(options);
    EXPECT_EQ(Mode()->currentIndex(), row.Highlight);
    EXPECT_EQ(Language()->currentText(), QString::fromUtf8(row.Shown));
    // Without highlighting the language has nothing to say, but keeps its choice.
    EXPECT_EQ(Language()->isEnabled(), row.Highlight != hmOff);
    EXPECT_EQ(Sample()->Mode(), row.Highlight);
    const int extras = Language()->count() - static_cast<int>(THighlighter::Languages().size()) - 1;
    EXPECT_EQ(extras, THighlighter::Languages().contains(options.HighlightLanguage) ||
                              options.HighlightLanguage.isEmpty()
                          ? 0
                          : 1);

    TPrintOptions back;
    back.Highlight = row.Highlight == hmColor ? hmMono : hmColor;
    back.HighlightLanguage = QStringLiteral("sh");
    FDialog->DialogToOptions(back);
    EXPECT_EQ(back.Highlight, row.Highlight);
    EXPECT_EQ(back.HighlightLanguage, options.HighlightLanguage);
  }

  // The user's choice in the boxes is what is stored.
  Mode()->setCurrentIndex(hmColor);
  EXPECT_TRUE(Language()->isEnabled());
  EXPECT_EQ(Sample()->Mode(), hmColor);
  Language()->setCurrentIndex(Language()->findData(QStringLiteral("python")));
  TPrintOptions back;
  FDialog->DialogToOptions(back);
  EXPECT_EQ(back.Highlight, hmColor);
  EXPECT_EQ(back.HighlightLanguage, "python");
  Language()->setCurrentIndex(0);
  FDialog->DialogToOptions(back);
  EXPECT_TRUE(back.HighlightLanguage.isEmpty());
}

// The sample is the C that a printed file gets, in the body font: plain without
// highlighting, bold keywords and italic comments in black and white, and colour
// only in colour.
TEST_F(DlgOptionHighlightTest, TheSampleShowsTheStylesOfTheChosenMode) {
  Open();
  ASSERT_TRUE(Sample()->isVisible());
  for (const THighlightMode mode : {hmColor, hmOff, hmMono}) {
    SCOPED_TRACE(static_cast<int>(mode));
    Mode()->setCurrentIndex(mode);
    const std::vector<THighlightSampleRun> runs = Sample()->Runs();
    QString text;
    bool seen[hkPreproc + 1] = {};
    for (const THighlightSampleRun& run : runs) {
      text += run.Text;
      seen[run.Kind] = true;
      const THighlightStyle style = HighlightStyleOf(run.Kind, mode);
      EXPECT_EQ(run.Font.bold(), style.Bold) << run.Text.toStdString();
      EXPECT_EQ(run.Font.italic(), style.Italic) << run.Text.toStdString();
      EXPECT_EQ(run.Color, style.Color) << run.Text.toStdString();
      EXPECT_EQ(run.Font.family(), Sample()->BodyFont().family());
    }
    // Every line of the sample, and each kind a listing shows most.
    EXPECT_EQ(text, QString(Str::OptionHighlightSampleJapanese()).remove(u'\n'));
    for (THighlightKind kind : {hkPreproc, hkComment, hkKeyword, hkString, hkNumber})
      EXPECT_TRUE(seen[kind]) << kind;

    const int coloured = ColouredPixels(Sample()->grab().toImage());
    if (mode == hmColor)
      EXPECT_GT(coloured, 20);
    else
      EXPECT_EQ(coloured, 0);
  }
  // In black and white the keywords are bold and the comment italic.
  bool boldKeyword = false, italicComment = false;
  for (const THighlightSampleRun& run : Sample()->Runs()) {
    boldKeyword |= run.Kind == hkKeyword && run.Text == "return" && run.Font.bold();
    italicComment |= run.Kind == hkComment && run.Font.italic();
  }
  EXPECT_TRUE(boldKeyword);
  EXPECT_TRUE(italicComment);
}

// A new body font reaches the sample at once; one too large for the box is made
// smaller so that the whole sample stays in view, and the dialog keeps its size.
TEST_F(DlgOptionHighlightTest, TheSampleFollowsTheBodyFontAndFitsItsBox) {
  TForm_Option& d = Open();
  Mode()->setCurrentIndex(hmMono);
  const QSize dialogSize = d.size();
  const int dpi = Sample()->logicalDpiY();
  // The box holds the sample in the dialog's own face at the sizes of a listing.
  const QString dialogFace = Sample()->font().family();
  const struct {
    QString Family;
    int Points;
    bool Shrinks;
  } table[] = {{dialogFace, 9, false}, {dialogFace, 12, false}, {"IPAPGothic", 48, true}};
  for (const auto& row : table) {
    SCOPED_TRACE(row.Points);
    d.ChooseFont = [&](QWidget*, const QFont&) -> std::optional<QFont> {
      QFont chosen(row.Family);
      chosen.setPointSize(row.Points);
      return chosen;
    };
    Get<QTreeWidget>("LstFonts")->setCurrentItem(Get<QTreeWidget>("LstFonts")->topLevelItem(BodyFont));
    QTest::mouseClick(Get<QPushButton>("CmdModifyFont"), Qt::LeftButton);
    ASSERT_EQ(d.DialogFont(BodyFont)->Size, row.Points);
    EXPECT_EQ(Sample()->BodyFont().family(), row.Family);
    EXPECT_EQ(Sample()->BodyFont().pixelSize(), MulDiv(row.Points, dpi, 72));
    const std::vector<THighlightSampleRun> runs = Sample()->Runs();
    ASSERT_FALSE(runs.empty());
    const int drawn = runs.front().Font.pixelSize();
    if (row.Shrinks)
      EXPECT_LT(drawn, Sample()->BodyFont().pixelSize());
    else
      EXPECT_EQ(drawn, Sample()->BodyFont().pixelSize());
    EXPECT_GE(drawn, 8);
    const QRect box = Sample()->rect();
    for (const THighlightSampleRun& run : runs) {
      const QFontMetricsF m(run.Font);
      EXPECT_GE(run.Origin.y() - m.ascent(), box.top()) << run.Text.toStdString();
      EXPECT_LE(run.Origin.y() + m.descent(), box.bottom() + 1) << run.Text.toStdString();
      EXPECT_LE(run.Origin.x() + m.horizontalAdvance(run.Text), box.right() + 1) << run.Text.toStdString();
    }
    QApplication::processEvents();
    EXPECT_EQ(d.size(), dialogSize);
  }
}

// ---- OK and Cancel from the main window ----

namespace {

class DlgOptionHighlightMainTest : public DlgOptionHighlightTest {
protected:
  void SetUp() override { FTree.Bytes("a.c", "int main(void) { return 0; }\n"); }
  void TearDown() override { FForm.reset(); }
  TForm_Main& Start(const QString& ini) {
    WriteBytes(FIni.filePath("Tessaline.ini"), ini.toStdString());
    FForm = std::make_unique<TForm_Main>(QStringList{FTree.Path(), "*.c"});
    FForm->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(FForm.get()));
    return *FForm;
  }
  // Runs the settings command, with fn acting in the dialog once it is up.
  void RunSetup(std::function<void(TForm_Option*)> fn) {
    auto* timer = new QTimer;
    auto* deadline = new QElapsedTimer;
    deadline->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, deadline, fn] {
      auto* d = qobject_cast<TForm_Option*>(QApplication::activeModalWidget());
      if (!d && deadline->elapsed() < 10000) return;
      timer->stop();
      timer->deleteLater();
      delete deadline;
      if (d) fn(d);
    });
    timer->start();
    FForm->findChild<QAction*>("ActPrintSetup")->trigger();
  }

  TFileTree FTree;
  std::unique_ptr<TForm_Main> FForm;
};

} // namespace

TEST_F(DlgOptionHighlightMainTest, OkStoresTheChoiceAndCancelDiscardsIt) {
  TForm_Main& form = Start("[Format]\nHighlight=1\nHighlightLanguage=klingon\n");
  ASSERT_EQ(form.PrintOptions().Highlight, hmMono);
  ASSERT_EQ(form.PrintOptions().HighlightLanguage, "klingon");

  // Cancel after changing both: nothing changes, nothing is written.
  QString shown;
  RunSetup([&](TForm_Option* d) {
    shown = Child<QComboBox>(d, "LstHighlightLanguage")->currentText();
    Child<QComboBox>(d, "LstHighlight")->setCurrentIndex(hmColor);
    auto* language = Child<QComboBox>(d, "LstHighlightLanguage");
    language->setCurrentIndex(language->findData(QStringLiteral("python")));
    Child<QPushButton>(d, "CmdCancel")->click();
  });
  EXPECT_EQ(shown, Format(Str::OptionHighlightUnknownLanguage(), {QStringLiteral("klingon")}));
  EXPECT_EQ(form.PrintOptions().Highlight, hmMono);
  EXPECT_EQ(form.PrintOptions().HighlightLanguage, "klingon");

  // OK with only the mode changed keeps the language the list does not have.
  RunSetup([&](TForm_Option* d) {
    Child<QComboBox>(d, "LstHighlight")->setCurrentIndex(hmColor);
    Child<QPushButton>(d, "CmdOK")->click();
  });
  TPrintOptions saved;
  saved.LoadOptions();
  for (const TPrintOptions* o : {&form.PrintOptions(), &saved}) {
    EXPECT_EQ(o->Highlight, hmColor);
    EXPECT_EQ(o->HighlightLanguage, "klingon");
  }

  // OK with a language of the list stores it.
  RunSetup([&](TForm_Option* d) {
    auto* language = Child<QComboBox>(d, "LstHighlightLanguage");
    language->setCurrentIndex(language->findData(QStringLiteral("python")));
    Child<QComboBox>(d, "LstHighlight")->setCurrentIndex(hmOff);
    Child<QPushButton>(d, "CmdOK")->click();
  });
  saved.LoadOptions();
  for (const TPrintOptions* o : {&form.PrintOptions(), &saved}) {
    EXPECT_EQ(o->Highlight, hmOff);
    EXPECT_EQ(o->HighlightLanguage, "python");
  }
}

// The command line's list of languages names the languages the dialog lists, in
// its order, and every name it gives a language is one --set takes for that same
// language.
TEST_F(DlgOptionHighlightTest, TheCommandLineListsTheDialogsLanguagesByNamesItTakes) {
  const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/Tessaline");
  if (!QFileInfo(program).isExecutable()) GTEST_SKIP() << "the program is not built";
  Open();
  QStringList listed;
  for (int i = 1; i < Language()->count(); ++i)
    listed << Language()->itemData(i).toString();

  QProcess run;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("LANG", "C.UTF-8");
  env.insert("LC_ALL", "C.UTF-8");
  run.setProcessEnvironment(env);
  run.start(program, {"--list-languages"});
  ASSERT_TRUE(run.waitForFinished(60000));
  EXPECT_EQ(run.exitCode(), 0);
  const QStringList lines = QString::fromUtf8(run.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  QStringList printed;
  std::map<QString, QStringList> names;
  for (const QString& line : lines) {
    if (!line.startsWith(u' ')) {
      printed << line;
      names[line] << line;
    } else if (line.startsWith(QLatin1String("  names: ")) && !printed.isEmpty()) {
      names[printed.back()] << line.mid(9).split(u' ', Qt::SkipEmptyParts);
    }
  }
  EXPECT_EQ(printed, listed);
  int aliases = 0;
  for (const auto& [language, all] : names) {
    const QString definition = THighlighter::DefinitionOf(language);
    EXPECT_FALSE(definition.isEmpty()) << language.toStdString();
    for (const QString& name : all) {
      SCOPED_TRACE(name.toStdString());
      EXPECT_NO_THROW(ParseSettingOverride(QStringLiteral("Format.HighlightLanguage=") + name));
      EXPECT_EQ(THighlighter::DefinitionOf(name), definition) << language.toStdString();
      aliases += name != language;
    }
  }
  // Names beside the languages' own: "c++" for cpp, "bash" for sh, "rs" for rust.
  EXPECT_TRUE(names["cpp"].contains("c++"));
  EXPECT_TRUE(names["sh"].contains("bash"));
  EXPECT_TRUE(names["rust"].contains("rs"));
  EXPECT_GT(aliases, 0);
}
