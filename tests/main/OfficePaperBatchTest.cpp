// The batch mode's contents, underlay and booklet, read back from the PDF it writes:
// pdftotext for the text, qpdf's JSON for the links and the outline, pdfinfo for the
// sheets.

#include "TestUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

class OfficePaperBatchTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* tool : {"pdftotext", "pdfinfo", "qpdf"})
      if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) GTEST_SKIP() << "no " << tool;
    FProgram = QCoreApplication::applicationDirPath() + "/Tessaline";
    if (!QFileInfo(FProgram).isExecutable()) GTEST_SKIP() << "the program is not built";
    QDir().mkpath(FConfig.filePath("Tessaline"));
    WriteBytes(FConfig.filePath("Tessaline/Tessaline.ini"), "[FileList]\nSortColumn=0\n");
    // Three files of 100 lines: two pages each at the default font.
    for (const char* name : {"alpha.txt", "beta.txt", "gamma.txt"}) {
      std::string text;
      for (int i = 1; i <= 100; ++i)
        text += std::string(name) + " line " + std::to_string(i) + "\n";
      FTree.Bytes(name, text);
    }
  }

  int Run(const QStringList& args, QString& err) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", FConfig.path());
    env.insert("XDG_RUNTIME_DIR", FRuntime.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(FProgram, args);
    EXPECT_TRUE(p.waitForFinished(120000));
    err = QString::fromLocal8Bit(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }

  static QString Output(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
  }
  static int Pages(const QString& pdf) {
    for (const QString& line : Output("pdfinfo", {pdf}).split(u'\n'))
      if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
    return -1;
  }

  QString FProgram;
  QTemporaryDir FConfig;
  QTemporaryDir FRuntime;
  TFileTree FTree;
};

} // namespace

TEST_F(OfficePaperBatchTest, ContentsNameEveryFileWithItsPageAndLinkToIt) {
  const QString pdf = FConfig.filePath("toc.pdf");
  QString err;
  ASSERT_EQ(Run({"--print-to=" + pdf, "--toc", FTree.Path() + "/*.txt"}, err), 0) << err.toStdString();
  EXPECT_EQ(Pages(pdf), 7); // a contents page and two pages a file
  const QString contents = Output("pdftotext", {"-layout", "-f", "1", "-l", "1", pdf, "-"});
  for (const char* row : {"alpha.txt +- 2 -", "beta.txt +- 4 -", "gamma.txt +- 6 -"})
    EXPECT_TRUE(contents.contains(QRegularExpression(QString::fromLatin1(row)))) << row << "\n"
                                                                                 << contents.toStdString();
  EXPECT_TRUE(Output("pdftotext", {"-f", "4", "-l", "4", pdf, "-"}).contains("beta.txt line 1\n"));
  // Where the words stand: the names at the body's left edge, one row below the
  // other, and every number flush against the right edge (the 1 cm margin of A4:
  // 28.35 and 566.93 points).
  const QRegularExpression word(QStringLiteral(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>"));
  std::map<double, std::pair<double, double>> rows; // top: the row's left and right ends
  std::vector<double> nameTops;
  for (auto m = word.globalMatch(Output("pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf, "-"}));
       m.hasNext();) {
    const auto w = m.next();
    if (w.captured(4) == QStringLiteral("目次")) continue;
    const double top = w.captured(2).toDouble();
    auto [at, fresh] = rows.try_emplace(top, w.captured(1).toDouble(), w.captured(3).toDouble());
    at->second.first = std::min(at->second.first, w.captured(1).toDouble());
    at->second.second = std::max(at->second.second, w.captured(3).toDouble());
    if (w.captured(4).endsWith(QStringLiteral(".txt"))) nameTops.push_back(top);
  }
  ASSERT_EQ(nameTops.size(), 3u);
  for (const auto& [top, ends] : rows) {
    if (top > nameTops.back() + 1) continue; // the footer
    EXPECT_NEAR(ends.first, 28.35, 0.1) << top;
    EXPECT_NEAR(ends.second, 566.93, 0.3) << top;
  }
  EXPECT_NEAR(nameTops[1] - nameTops[0], nameTops[2] - nameTops[1], 0.01);

  const QJsonObject json = QJsonDocument::fromJson(Output("qpdf", {"--json", pdf}).toUtf8()).object();
  // The outline: the contents, then each file at its first page.
  std::vector<std::pair<QString, int>> outline;
  for (const QJsonValue item : json["outlines"].toArray())
    outline.emplace_back(item["title"].toString(), item["destpageposfrom1"].toInt());
  EXPECT_EQ(outline, (std::vector<std::pair<QString, int>>{
                         {QStringLiteral("目次"), 1}, {"alpha.txt", 2}, {"beta.txt", 4}, {"gamma.txt", 6}}));
  // The links of page 1, top to bottom, lead to the pages of the files.
  const QJsonArray pages = json["pages"].toArray();
  ASSERT_EQ(pages.size(), 7);
  std::vector<QString> pageObjects;
  for (const QJsonValue page : pages)
    pageObjects.push_back(page["object"].toString());
  std::vector<int> targets;
  const QJsonObject objects = json["qpdf"].toArray()[1].toObject();
  const QJsonObject first = objects["obj:" + pageObjects[0]].toObject()["value"].toObject();
  for (const QJsonValue annot : first["/Annots"].toArray()) {
    const QJsonObject a = objects["obj:" + annot.toString()].toObject()["value"].toObject();
    EXPECT_EQ(a["/Subtype"].toString(), "/Link");
    const QString dest = a["/Dest"].toArray()[0].toString();
    targets.push_back(
        static_cast<int>(std::find(pageObjects.begin(), pageObjects.end(), dest) - pageObjects.begin()) + 1);
  }
  EXPECT_EQ(targets, (std::vector<int>{2, 4, 6}));
}

TEST_F(OfficePaperBatchTest, TheUnderlayIsDrawnButNotExtracted) {
  const QString plain = FConfig.filePath("plain.pdf");
  const QString stamped = FConfig.filePath("stamped.pdf");
  QString err;
  ASSERT_EQ(Run({"--print-to=" + plain, FTree.Path() + "/*.txt"}, err), 0) << err.toStdString();
  ASSERT_EQ(Run({"--print-to=" + stamped, "--underlay=社外秘 CONFIDENTIAL", FTree.Path() + "/*.txt"}, err), 0)
      << err.toStdString();
  // The body's text is the same, word for word; the underlay's is left out.
  EXPECT_EQ(PdfText(stamped), PdfText(plain));
  EXPECT_FALSE(PdfText(stamped).contains("CONFIDENTIAL"));
  EXPECT_EQ(Pages(stamped), Pages(plain));
}

TEST_F(OfficePaperBatchTest, ABookletHasTwoPagesASideInFoldingOrder) {
  const QString pdf = FConfig.filePath("booklet.pdf");
  QString err;
  ASSERT_EQ(Run({"--print-to=" + pdf, "--booklet", FTree.Path() + "/*.txt"}, err), 0) << err.toStdString();
  // Six pages make eight, on four sides: (8 1) (2 7) (6 3) (4 5), 7 and 8 blank.
  ASSERT_EQ(Pages(pdf), 4);
  const QStringList expected[] = {{"- 1 -"}, {"- 2 -"}, {"- 6 -", "- 3 -"}, {"- 4 -", "- 5 -"}};
  for (int side = 1; side <= 4; ++side) {
    SCOPED_TRACE(side);
    QStringList numbers;
    for (const QString& line :
         Output("pdftotext", {"-f", QString::number(side), "-l", QString::number(side), pdf, "-"})
             .split(u'\n'))
      if (QRegularExpression("^- \\d+ -$").match(line.trimmed()).hasMatch()) numbers << line.trimmed();
    EXPECT_EQ(numbers, expected[side - 1]);
  }
}
