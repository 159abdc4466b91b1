// C headers printed by the batch mode with highlighting: the PDF reads back every
// line, keywords stand in coloured ink, and black and white prints them in a bold face.
#include "TestUtil.h"
#include "platform/SysUtils.h"
#include "res/Strings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString Program() {
  return QCoreApplication::applicationDirPath() + "/Tessaline";
}

// Runs the program headless with a settings file of its own; returns its exit code.
int RunProgram(const QStringList& args, QString& err) {
  QTemporaryDir config;
  QTemporaryDir runtime;
  QDir().mkpath(config.filePath("Tessaline"));
  WriteBytes(config.filePath("Tessaline/Tessaline.ini"), "[FileList]\nSortColumn=0\n");
  QProcess p;
  p.setProcessEnvironment(HeadlessEnvironment(config.path(), runtime.path()));
  p.start(Program(), args);
  EXPECT_TRUE(p.waitForFinished(300000));
  err = QString::fromLocal8Bit(p.readAllStandardError());
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The pixels in a box (in points) of a page rasterised at dpi whose ink has a hue:
// saturated enough not to be grey, dark enough not to be paper.
struct TInk {
  int Coloured = 0;
  int Dark = 0;
  double Hue = -1; // the mean hue of the coloured pixels, in degrees
};
TInk InkIn(const QImage& page, const QRectF& box, int dpi) {
  TInk ink;
  double hues = 0;
  const double k = dpi / 72.0;
  const QRect r = QRectF(box.left() * k, box.top() * k, box.width() * k, box.height() * k).toAlignedRect();
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      if (!page.rect().contains(x, y)) continue;
      const QColor c = page.pixelColor(x, y);
      if (c.value() > 200 && c.hsvSaturation() < 40) continue; // paper
      ++ink.Dark;
      if (c.hsvSaturation() > 80) {
        ++ink.Coloured;
        hues += c.hsvHue();
      }
    }
  if (ink.Coloured > 0) ink.Hue = hues / ink.Coloured;
  return ink;
}

class HighlightBatchTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!QFileInfo(Program()).isExecutable()) GTEST_SKIP() << "the program is not built";
    if (!HavePdfTools()) GTEST_SKIP() << "poppler-utils are not installed";
    for (const char* name : {"stdio.h", "stdlib.h", "string.h", "errno.h", "ctype.h", "stdint.h"}) {
      const QString from = QString("/usr/include/") + name;
      if (QFileInfo::exists(from) && QFile::copy(from, FDir.filePath(name))) FFiles << FDir.filePath(name);
    }
    if (FFiles.size() < 3) GTEST_SKIP() << "the C headers of libc6-dev are not installed";
    FFiles.sort(); // the order they print in
  }
  QString Print(const QStringList& settings) {
    const QString pdf = FOut.filePath("out.pdf");
    QStringList args = {"--print-to=" + pdf, FDir.path(), "*.h"};
    for (const QString& s : settings)
      args << "--set" << s;
    QString err;
    EXPECT_EQ(RunProgram(args, err), 0) << err.toStdString();
    return pdf;
  }
  QTemporaryDir FDir;
  QTemporaryDir FOut;
  QStringList FFiles;
};

} // namespace

TEST_F(HighlightBatchTest, InColourEveryLineReadsBackAndKeywordsStandInColouredInk) {
  // The default face, which has no bold of its own where it is IPAGothic: the bold
  // the writer synthesises reads back once.
  const QString pdf = Print({"Format.Highlight=2"});
  // Every line of every header, in order, whitespace aside: the runs of a row put
  // together give the row back. (In its layout mode pdftotext keeps a row whole
  // across the wide gap a tab leaves.)
  QString text = PdfText(pdf, true);
  text.remove(QRegularExpression("\\s"));
  qsizetype at = 0;
  int lines = 0;
  for (const QString& file : FFiles) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    for (QString line : QString::fromUtf8(f.readAll()).split('\n')) {
      line.remove(QRegularExpression("\\s"));
      if (line.isEmpty()) continue;
      const qsizetype found = text.indexOf(line, at);
      ASSERT_GE(found, 0) << QFileInfo(file).fileName().toStdString() << ": " << line.toStdString();
      at = found + line.size();
      ++lines;
    }
  }
  EXPECT_GT(lines, 500);

  // The first pages rasterised: a keyword's box holds ink of the keywords' dark
  // blue, a plain name's only grey.
  const int dpi = 150;
  int keywords = 0;
  for (int p = 1; p <= 4 && keywords < 3; ++p) {
    const QString stem = FOut.filePath(QString("page%1").arg(p));
    RunTool("pdftoppm", {"-png", "-r", QString::number(dpi), "-f", QString::number(p), "-l",
                         QString::number(p), "-singlefile", pdf, stem});
    const QImage page(stem + ".png");
    ASSERT_FALSE(page.isNull());
    for (const TPdfWord& w : PdfWords(pdf, p)) {
      if (w.Text == "extern" || w.Text == "typedef" || w.Text == "struct") {
        const TInk ink = InkIn(page, w.Box, dpi);
        EXPECT_GT(ink.Coloured, ink.Dark / 3) << w.Text.toStdString();
        EXPECT_NEAR(ink.Hue, 240, 20) << w.Text.toStdString(); // dark blue
        ++keywords;
      } else if (w.Text == "__BEGIN_DECLS" || w.Text == "__END_DECLS") {
        EXPECT_EQ(InkIn(page, w.Box, dpi).Coloured, 0) << w.Text.toStdString();
      }
    }
  }
  EXPECT_GT(keywords, 0);
}

TEST_F(HighlightBatchTest, BlackAndWhitePrintsKeywordsInABoldFace) {
  // Nimbus Mono PS has a bold face of its own; the default face (IPAGothic) has
  // none, and its bold is drawn twice, offset by a stroke's width.
  const QString pdf = Print({"Format.Highlight=1", "Format.BodyFont.TypeFace=Nimbus Mono PS"});
  const QString fonts = RunTool("pdffonts", {pdf});
  EXPECT_TRUE(fonts.contains(QRegularExpression("\\+NimbusMonoPS-Bold\\b"))) << fonts.toStdString();
  EXPECT_TRUE(fonts.contains(QRegularExpression("\\+NimbusMonoPS-Italic\\b"))) << fonts.toStdString();
  EXPECT_TRUE(fonts.contains(QRegularExpression("\\+NimbusMonoPS-Regular\\b"))) << fonts.toStdString();
  // No ink of any colour.
  const QString stem = FOut.filePath("mono");
  RunTool("pdftoppm", {"-png", "-r", "100", "-f", "1", "-l", "1", "-singlefile", pdf, stem});
  const QImage page(stem + ".png");
  ASSERT_FALSE(page.isNull());
  EXPECT_EQ(InkIn(page, QRectF(0, 0, page.width() * 0.72, page.height() * 0.72), 100).Coloured, 0);
}

// A line of a long word in each language whose expressions run out of stack on it:
// the job completes, the word prints plain, the rest of the file is highlighted, and
// standard error names the file once.
TEST(HighlightBatchGiveUpTest, ALongWordPrintsPlainAndTheFileIsNamedOnce) {
  if (!QFileInfo(Program()).isExecutable()) GTEST_SKIP() << "the program is not built";
  if (!HavePdfTools()) GTEST_SKIP() << "poppler-utils are not installed";
  QTemporaryDir dir;
  const struct {
    const char* name;
    const char* head;
    const char* unit;
  } files[] = {
      {"key.c", "static const char *modulus = \"", "c0ffee42"},
      {"key.cpp", "static const char *modulus = \"", "c0ffee43"},
      {"Key.cs", "static string modulus = \"", "c0ffee44"},
      {"Key.java", "static String modulus = \"", "c0ffee45"},
      {"key.d", "string modulus = \"", "c0ffee46"},
      {"Key.groovy", "def modulus = \"", "c0ffee47"},
      {"Key.hx", "var modulus = \"", "c0ffee48"},
      {"key.upc", "static const char *modulus = \"", "c0ffee49"},
      {"key.vala", "string modulus = \"", "c0ffee4a"},
      {"Key.scala", "val chain = ", "a.b.c.d."},
  };
  QStringList paths;
  for (const auto& f : files) {
    const QString path = dir.filePath(f.name);
    WriteBytes(path, std::string("/* before */\n") + f.head +
                         QString::fromUtf8(f.unit).repeated(64).toStdString() +
                         (f.unit[0] == 'a' ? "e" : "\";") + "\nreturn 1;\n");
    paths << path;
  }
  QTemporaryDir out;
  const QString pdf = out.filePath("out.pdf");
  QString err;
  ASSERT_EQ(RunProgram({"--print-to=" + pdf, "--set", "Format.Highlight=2", dir.path(), "*"}, err), 0)
      << err.toStdString();
  QString text = PdfText(pdf, true);
  text.remove(QRegularExpression("\\s"));
  for (std::size_t i = 0; i < std::size(files); ++i) {
    SCOPED_TRACE(files[i].name);
    EXPECT_TRUE(text.contains(QString::fromUtf8(files[i].unit).repeated(64)));
    EXPECT_EQ(err.count(Format(Str::BatchHighlightGaveUp(), {paths[static_cast<int>(i)]})), 1)
        << err.toStdString();
  }
}
