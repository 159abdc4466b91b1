// Paper for binding and for the office through the program's batch mode, read back
// from the PDF it writes: pages and their text (pdfinfo, pdftotext), where the words
// stand (pdftotext -bbox), links and outline (qpdf's JSON), and what a wrong value
// of a switch says.

#include "TestUtil.h"
#include "platform/SysUtils.h"
#include "res/Strings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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

class PaperBatchTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!HavePdfTools()) GTEST_SKIP() << "no pdftotext or pdfinfo";
    FProgram = QCoreApplication::applicationDirPath() + "/Tessaline";
    if (!QFileInfo(FProgram).isExecutable()) GTEST_SKIP() << "the program is not built";
    QDir().mkpath(FConfig.filePath("Tessaline"));
    // A4, default margins of 1 cm, 10 pt in the default face: 72 rows a page. Files
    // listed by a mask come in the order of their names.
    WriteBytes(FConfig.filePath("Tessaline/Tessaline.ini"),
               "[FileList]\nSortColumn=0\n[Format]\nPrintDate=0\n");
    FEnv = QProcessEnvironment::systemEnvironment();
    FEnv.insert("XDG_CONFIG_HOME", FConfig.path());
    FEnv.insert("XDG_RUNTIME_DIR", FRuntime.path());
    FEnv.insert("QT_QPA_PLATFORM", "offscreen");
    FEnv.remove("DISPLAY");
    FEnv.remove("WAYLAND_DISPLAY");
  }

  // Three files of 100 lines, "alpha.txt line 1".. (two pages each at the default
  // font), alone in a folder; the mask that lists them.
  QString ThreeFiles() {
    const QString dir = FFiles.filePath("three");
    QDir().mkpath(dir);
    for (const char* name : {"alpha.txt", "beta.txt", "gamma.txt"}) {
      std::string text;
      for (int i = 1; i <= 100; ++i)
        text += std::string(name) + " line " + std::to_string(i) + "\n";
      WriteBytes(dir + "/" + name, text);
    }
    return dir + "/*.txt";
  }
  static bool HaveQpdf() { return !QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty(); }
  static QString Output(const QString& tool, const QStringList& args) { return RunTool(tool, args); }

  // A file of n lines "<name> line <k>".
  QString Lines(const QString& name, int n) {
    std::string text;
    for (int k = 1; k <= n; ++k)
      text += name.toStdString() + " line " + std::to_string(k) + "\n";
    const QString path = FFiles.filePath(name + ".txt");
    WriteBytes(path, text);
    return path;
  }

  int Run(const QStringList& args, QString& err) {
    QProcess p;
    p.setProcessEnvironment(FEnv);
    p.start(FProgram, args);
    EXPECT_TRUE(p.waitForFinished(120000));
    err = QString::fromLocal8Bit(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }
  // Prints to a PDF of its own; its path.
  QString Print(const QString& name, QStringList args) {
    const QString pdf = FFiles.filePath(name + ".pdf");
    QString err;
    args.prepend("--print-to=" + pdf);
    EXPECT_EQ(Run(args, err), 0) << err.toStdString();
    return pdf;
  }
  static int Pages(const QString& pdf) {
    const QString info = RunTool("pdfinfo", {pdf});
    const QRegularExpressionMatch m = QRegularExpression(R"(Pages:\s+(\d+))").match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
  }
  static QString PageText(const QString& pdf, int page) {
    return RunTool("pdftotext",
                   {"-enc", "UTF-8", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"})
        .trimmed();
  }
  // The left edge, in points, of the first word on the page that is text.
  static double FirstWordLeft(const QString& pdf, int page, const QString& word) {
    const QString html =
        RunTool("pdftotext", {"-bbox", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
    const QRegularExpression re(R"rx(<word xMin="([0-9.]+)"[^>]*>([^<]*)</word>)rx");
    for (auto it = re.globalMatch(html); it.hasNext();) {
      const QRegularExpressionMatch m = it.next();
      // A file name is printed with its path.
      if (m.captured(2) == word || m.captured(2).endsWith(u'/' + word)) return m.captured(1).toDouble();
    }
    return -1;
  }

  // The left edges, in points and in order, of the words on the page (a sheet) that
  // are the text or end in "/text".
  static std::vector<double> WordLefts(const QString& pdf, int page, const QString& word) {
    const QString html =
        RunTool("pdftotext", {"-bbox", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
    const QRegularExpression re(R"rx(<word xMin="([0-9.]+)"[^>]*>([^<]*)</word>)rx");
    std::vector<double> lefts;
    for (auto it = re.globalMatch(html); it.hasNext();) {
      const QRegularExpressionMatch m = it.next();
      if (m.captured(2) == word || m.captured(2).endsWith(u'/' + word))
        lefts.push_back(m.captured(1).toDouble());
    }
    std::sort(lefts.begin(), lefts.end());
    return lefts;
  }

  QString FProgram;
  QTemporaryDir FConfig;
  QTemporaryDir FRuntime;
  QTemporaryDir FFiles;
  QProcessEnvironment FEnv;
};

} // namespace

TEST_F(PaperBatchTest, EachFileBeginsOnTheSideOfThePaperAsked) {
  // 72 rows a page: a takes one page, b two, c one.
  const QString a = Lines("a", 70);
  const QString b = Lines("b", 140);
  const QString c = Lines("c", 3);
  const struct {
    const char* Align;
    int PerSheet;
    int Pages; // in the PDF: sheets
    std::vector<int> FirstPages;
  } cases[] = {
      {"none", 1, 4, {1, 2, 4}},
      {"odd", 1, 5, {1, 3, 5}},   // a blank page after a; b ends on page 4
      {"sheet", 1, 5, {1, 3, 5}}, // one page a side: the same as odd
      {"sheet", 2, 5, {1, 5, 9}}, // a fresh sheet every four pages: sheets 1, 3 and 5
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.Align << ", " << k.PerSheet << " per sheet");
    const QString pdf = Print("align", {QStringLiteral("--file-align=") + k.Align,
                                        "--pages-per-sheet=" + QString::number(k.PerSheet), a, b, c});
    ASSERT_EQ(Pages(pdf), k.Pages);
    for (std::size_t f = 0; f < 3; ++f) {
      const int page = k.FirstPages[f];
      const int sheet = (page - 1) / k.PerSheet + 1;
      const QString text = PageText(pdf, sheet);
      const QString first = QString("abc"[f]) + " line 1\n";
      EXPECT_TRUE(text.section(u'\n', 0, 0).endsWith(QString("/") + "abc"[f] + ".txt")) << text.toStdString();
      EXPECT_TRUE(text.contains(first)) << f;
      // Every page is numbered, the blank ones too.
      EXPECT_TRUE(text.contains(QString("- %1 -").arg(page))) << text.toStdString();
    }
    if (QLatin1String(k.Align) == QLatin1String("odd")) {
      // The blank page after a holds its header and its number, no row.
      EXPECT_EQ(PageText(pdf, 2), a + "\n\n- 2 -");
    }
  }
}

TEST_F(PaperBatchTest, TheBindingMarginIsOnTheBoundSideOfEachPage) {
  const QString b = Lines("b", 140);
  const double mm = 72 / 25.4;
  const struct {
    QStringList Args;
    double OddLeft; // mm
    double EvenLeft;
  } cases[] = {
      {{}, 10, 10},
      {{"--binding=20mm"}, 30, 30},
      {{"--mirror-margins"}, 10, 10},
      {{"--binding=20mm", "--mirror-margins"}, 30, 10},
      {{"--binding=20mm", "--mirror-margins", "--set", "Format.Margin.Right=25mm"}, 30, 25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args.join(' ').toStdString());
    const QString pdf = Print("binding", c.Args + QStringList{b});
    ASSERT_EQ(Pages(pdf), 2);
    // The header's file name stands at the body's left edge, and so does each row.
    EXPECT_NEAR(FirstWordLeft(pdf, 1, "b.txt"), c.OddLeft * mm, 0.5);
    EXPECT_NEAR(FirstWordLeft(pdf, 1, "b"), c.OddLeft * mm, 0.5);
    EXPECT_NEAR(FirstWordLeft(pdf, 2, "b.txt"), c.EvenLeft * mm, 0.5);
    EXPECT_NEAR(FirstWordLeft(pdf, 2, "b"), c.EvenLeft * mm, 0.5);
  }
}

TEST_F(PaperBatchTest, MarkedRowsReadBackAsTheyDoWithoutMarks) {
  std::string text;
  for (int i = 0; i < 30; ++i)
    text += "A line long enough to wrap across the width of the page body more than once: " +
            std::string(static_cast<std::size_t>(i * 3), 'x') + " end\n";
  const QString path = FFiles.filePath("wrap.txt");
  WriteBytes(path, text);
  const QString plain = Print("plain", {path});
  const QString marked = Print("marked", {"--mark-wrapped", path});
  ASSERT_EQ(Pages(marked), Pages(plain));
  EXPECT_EQ(PdfText(marked, true), PdfText(plain, true));
  // The marks are ink in the right margin, beside the rows.
  if (QStandardPaths::findExecutable("pdftoppm").isEmpty()) return;
  const auto margin = [&](const QString& pdf) {
    const QString prefix = FFiles.filePath("shot");
    RunTool("pdftoppm", {"-r", "72", "-gray", "-f", "1", "-l", "1", "-singlefile", pdf, prefix});
    const QImage image(prefix + ".pgm");
    // Right of the body (10 mm margin: x from 567 pt), below the header.
    int ink = 0;
    for (int y = 40; y < image.height() - 40; ++y)
      for (int x = 568; x < image.width(); ++x)
        if (qGray(image.pixel(x, y)) < 128) ++ink;
    return ink;
  };
  EXPECT_EQ(margin(plain), 0);
  EXPECT_GT(margin(marked), 20);
}

TEST_F(PaperBatchTest, TheHeaderShowsEachFilesOwnDate) {
  const QString a = Lines("a", 3);
  const QString b = Lines("b", 3);
  for (const auto& [path, time] : {std::pair{a, QDateTime(QDate(2019, 3, 4), QTime(5, 6))},
                                   std::pair{b, QDateTime(QDate(2024, 7, 8), QTime(9, 10))}})
    SetModified(path, time);
  const QStringList date{"--set", "Format.PrintDate=1", "--set", "Format.Format.Date=yyyy-mm-dd hh:nn"};
  const QString pdf = Print("dates", date + QStringList{"--file-date", a, b});
  ASSERT_EQ(Pages(pdf), 2);
  EXPECT_TRUE(PageText(pdf, 1).contains("2019-03-04 05:06"));
  EXPECT_TRUE(PageText(pdf, 2).contains("2024-07-08 09:10"));
  const QString now = Print("now", date + QStringList{a, b});
  EXPECT_FALSE(PdfText(now).contains("2019-03-04"));
  EXPECT_TRUE(PdfText(now).contains(QDate::currentDate().toString("yyyy-MM-dd")) ||
              PdfText(now).contains(QDate::currentDate().addDays(-1).toString("yyyy-MM-dd")));
}

TEST_F(PaperBatchTest, ARangeOfLinesPrintsThemUnderTheirOwnNumbers) {
  const QString a = Lines("a", 50);
  const QString b = Lines("b", 300);
  const QString c = Lines("c", 120);
  const QString pdf = Print("lines", {"--lines=100-105", "--line-numbers", a, b, c});
  // a has no line 100 and prints nothing; b and c a page each.
  ASSERT_EQ(Pages(pdf), 2);
  const QString first = PageText(pdf, 1);
  EXPECT_TRUE(first.section(u'\n', 0, 0).endsWith("/b.txt")) << first.toStdString();
  for (int n = 100; n <= 105; ++n)
    EXPECT_TRUE(first.contains(QString("%1 : b line %1\n").arg(n))) << n;
  EXPECT_FALSE(first.contains("b line 99\n"));
  EXPECT_FALSE(first.contains("b line 106"));
  EXPECT_FALSE(PdfText(pdf).contains("a line"));
  EXPECT_TRUE(PageText(pdf, 2).contains("105 : c line 105"));
  // The numbers' column is as wide as the largest line number of all files: a
  // three-digit number stands where it stands with all lines printed.
  const QString all = Print("all", {"--line-numbers", b});
  EXPECT_NEAR(FirstWordLeft(pdf, 1, "b"), FirstWordLeft(all, 1, "b"), 0.01);
  // To the end, and from the start.
  EXPECT_EQ(Pages(Print("tail", {"--lines=290-", b})), 1);
  EXPECT_TRUE(PdfText(Print("tail", {"--lines=290-", b})).contains("b line 300"));
  EXPECT_EQ(PdfText(Print("head", {"--lines=-3", a})).count(" line "), 3);
}

// A file without a page (an empty one, or one the range of lines leaves out) has no
// page number on the contents, and contents alone are no document: they would list
// files that print nothing, with the numbers of pages that are not there.
TEST_F(PaperBatchTest, ContentsNumberOnlyFilesThatHavePages) {
  const QString a = Lines("a", 3);
  const QString empty = FFiles.filePath("empty.txt");
  WriteBytes(empty, "");
  const QString b = Lines("b", 3);
  const QString pdf = Print("contents", {"--toc", a, empty, b});
  ASSERT_EQ(Pages(pdf), 3);
  const QString contents = RunTool("pdftotext", {"-layout", "-enc", "UTF-8", "-f", "1", "-l", "1", pdf, "-"});
  QStringList rows;
  for (const QString& line : contents.split(u'\n'))
    if (line.contains(".txt")) rows << line.simplified();
  ASSERT_EQ(rows.size(), 3) << contents.toStdString();
  EXPECT_TRUE(rows[0].endsWith("a.txt - 2 -")) << rows[0].toStdString();
  EXPECT_TRUE(rows[1].endsWith("empty.txt")) << rows[1].toStdString();
  EXPECT_TRUE(rows[2].endsWith("b.txt - 3 -")) << rows[2].toStdString();

  const QString none = FFiles.filePath("none.pdf");
  const struct {
    QStringList Args;
    QString Message;
  } cases[] = {
      {{"--toc", empty}, Str::BatchOnlyEmptyFiles()},
      {{"--toc", "--booklet", empty}, Str::BatchOnlyEmptyFiles()},
      {{"--lines=100-", a, b}, Str::BatchNoLineInRange()},
      {{"--toc", "--lines=100-", a, empty, b}, Str::BatchNoLineInRange()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args.join(' ').toStdString());
    QString err;
    EXPECT_EQ(Run(QStringList{"--print-to=" + none} + c.Args, err), 1);
    EXPECT_EQ(err, "Tessaline: " + c.Message + u'\n');
    EXPECT_FALSE(QFile::exists(none));
  }
}

TEST_F(PaperBatchTest, AWrongValueIsAUsageError) {
  const QString a = Lines("a", 3);
  const QString pdf = FFiles.filePath("bad.pdf");
  const struct {
    QStringList Args;
    QString Message;
  } cases[] = {
      {{"--file-align=even"},
       Format(Str::BatchBadSwitchValue(), {QStringLiteral("--file-align"), QStringLiteral("even")})},
      {{"--lines=5-2"},
       Format(Str::BatchBadSwitchValue(), {QStringLiteral("--lines"), QStringLiteral("5-2")})},
      {{"--lines=0-"}, Format(Str::BatchBadSwitchValue(), {QStringLiteral("--lines"), QStringLiteral("0-")})},
      {{"--binding=2"},
       Format(Str::BatchBadSwitchValue(), {QStringLiteral("--binding"), QStringLiteral("2")})},
      {{"--binding=-2mm"},
       Format(Str::BatchBadSwitchValue(), {QStringLiteral("--binding"), QStringLiteral("-2mm")})},
      {{"--set", "Format.FileAlign=3"},
       Format(Str::SetBadValue(), {QStringLiteral("Format.FileAlign"), QStringLiteral("3")})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args.join(' ').toStdString());
    QString err;
    EXPECT_EQ(Run(QStringList{"--print-to=" + pdf} + c.Args + QStringList{a}, err), 2);
    EXPECT_TRUE(err.contains(c.Message)) << err.toStdString();
    EXPECT_FALSE(QFile::exists(pdf));
  }
}

TEST_F(PaperBatchTest, TheNewKeysAtTheirDefaultsPrintTheSameBytes) {
  const QString a = Lines("a", 100);
  std::string wrapped(400, 'w');
  WriteBytes(FFiles.filePath("w.txt"), wrapped + "\n");
  const QStringList files{a, FFiles.filePath("w.txt")};
  const QString before = Print("before", QStringList{"--line-numbers"} + files);
  const QString after =
      Print("after",
            QStringList{"--line-numbers", "--set", "Format.FileAlign=0", "--set", "Format.Margin.Binding=0mm",
                        "--set", "Format.MirrorMargins=0", "--set", "Format.WrapMark=0", "--set",
                        "Format.DateSource=0", "--set", "Format.LineRange=", "--set",
                        "Format.PrintContents=0", "--set", "Format.Underlay=", "--set", "Format.Booklet=0"} +
                files);
  // Equal but for the moment each was made.
  const auto withoutDates = [](const QString& pdf) {
    QFile f(pdf);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    static const QRegularExpression date(R"(/CreationDate ?\(D:[^)]*\))");
    return QString::fromLatin1(bytes).replace(date, QString());
  };
  EXPECT_EQ(withoutDates(before), withoutDates(after));
}

// ---- Contents, underlay and booklet ----

TEST_F(PaperBatchTest, ContentsNameEveryFileWithItsPageAndLinkToIt) {
  if (!HaveQpdf()) GTEST_SKIP() << "no qpdf";
  const QString pdf = FFiles.filePath("toc.pdf");
  QString err;
  ASSERT_EQ(Run({"--print-to=" + pdf, "--toc", ThreeFiles()}, err), 0) << err.toStdString();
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

TEST_F(PaperBatchTest, TheUnderlayIsDrawnButNotExtracted) {
  const QString plain = FFiles.filePath("plain.pdf");
  const QString stamped = FFiles.filePath("stamped.pdf");
  QString err;
  ASSERT_EQ(Run({"--print-to=" + plain, ThreeFiles()}, err), 0) << err.toStdString();
  ASSERT_EQ(Run({"--print-to=" + stamped, "--underlay=社外秘 CONFIDENTIAL", ThreeFiles()}, err), 0)
      << err.toStdString();
  // The body's text is the same, word for word; the underlay's is left out.
  EXPECT_EQ(PdfText(stamped), PdfText(plain));
  EXPECT_FALSE(PdfText(stamped).contains("CONFIDENTIAL"));
  EXPECT_EQ(Pages(stamped), Pages(plain));
}

TEST_F(PaperBatchTest, ABookletHasTwoPagesASideInFoldingOrder) {
  const QString pdf = FFiles.filePath("booklet.pdf");
  QString err;
  ASSERT_EQ(Run({"--print-to=" + pdf, "--booklet", ThreeFiles()}, err), 0) << err.toStdString();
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

// ---- The features together ----

// With files aligned, the contents take the blank page after them, and the first file
// begins on an odd page as the others do; a file the range of lines leaves out has no
// contents row; a range of pages of a booklet folds what it prints.
TEST_F(PaperBatchTest, ContentsAlignmentRangesAndBookletsReadBackTogether) {
  const QString mask = ThreeFiles();
  {
    const QString pdf = Print("toc-odd", {"--toc", "--file-align=odd", mask});
    // Contents and its blank page, then each file of two pages from an odd one.
    ASSERT_EQ(Pages(pdf), 8);
    const QString contents = RunTool("pdftotext", {"-layout", "-f", "1", "-l", "1", pdf, "-"});
    for (const char* row : {"alpha.txt +- 3 -", "beta.txt +- 5 -", "gamma.txt +- 7 -"})
      EXPECT_TRUE(contents.contains(QRegularExpression(QString::fromLatin1(row)))) << row << "\n"
                                                                                   << contents.toStdString();
    EXPECT_EQ(PageText(pdf, 2), Str::ContentsTitle() + "\n\n- 2 -");
    for (int page : {3, 5, 7})
      EXPECT_TRUE(PageText(pdf, page).contains(" line 1\n")) << page;
  }
  {
    // 100 lines each, but for a short file the range leaves out.
    const QString shortFile = QFileInfo(mask).path() + "/beta.txt";
    WriteBytes(shortFile, "beta.txt line 1\n");
    const QString pdf = Print("toc-lines", {"--toc", "--lines=51-", mask});
    ASSERT_EQ(Pages(pdf), 3);
    const QString contents = PageText(pdf, 1);
    EXPECT_TRUE(contents.contains("alpha.txt")) << contents.toStdString();
    EXPECT_FALSE(contents.contains("beta.txt")) << contents.toStdString();
    EXPECT_TRUE(contents.contains("gamma.txt")) << contents.toStdString();
    EXPECT_TRUE(PageText(pdf, 2).contains("alpha.txt line 51\n"));
    EXPECT_TRUE(PageText(pdf, 3).contains("gamma.txt line 51\n"));
  }
  {
    // Six pages and the contents' page: a booklet of eight; the first three pages
    // alone fold into a booklet of four, two sides.
    EXPECT_EQ(Pages(Print("toc-booklet", {"--toc", "--booklet", ThreeFiles()})), 4);
    const QString pdf = Print("toc-booklet-range", {"--toc", "--booklet", "--pages=1-3", ThreeFiles()});
    ASSERT_EQ(Pages(pdf), 2);
    EXPECT_TRUE(PageText(pdf, 1).contains(Str::ContentsTitle())); // beside a blank
    EXPECT_TRUE(PageText(pdf, 2).contains("- 2 -"));
    EXPECT_TRUE(PageText(pdf, 2).contains("- 3 -"));
  }
}

// A booklet's pages bind at the fold: the binding margin lies on the right of a
// left-hand (even) page and on the left of a right-hand one, mirrored or not.
TEST_F(PaperBatchTest, ABookletsBindingMarginLiesAtTheFold) {
  const QString b = Lines("b", 280); // four pages: sides (4 1) and (2 3)
  const double mm = 72 / 25.4;
  // An A4 page on half of a turned A4 sheet, reduced to fit and centred in its half.
  const double half = 842.0 / 2;
  const double scale = std::min(half / 595, 595.0 / 842);
  const double inset = (half - scale * 595) / 2;
  for (const QStringList& extra : {QStringList{}, QStringList{"--mirror-margins"}}) {
    SCOPED_TRACE(extra.join(' ').toStdString());
    const QString pdf =
        Print("booklet-binding", QStringList{"--booklet", "--binding=20mm"} + extra + QStringList{b});
    ASSERT_EQ(Pages(pdf), 2);
    for (int side : {1, 2}) {
      SCOPED_TRACE(side);
      const std::vector<double> names = WordLefts(pdf, side, "b.txt");
      ASSERT_EQ(names.size(), 2u);
      // The left page's body 10 mm from its outer edge, the right page's 30 mm
      // from the fold.
      EXPECT_NEAR(names[0], inset + 10 * mm * scale, 0.5);
      EXPECT_NEAR(names[1], half + inset + 30 * mm * scale, 0.5);
    }
  }
}

// The underlay keeps out of the text of every page, with columns and pages per sheet.
TEST_F(PaperBatchTest, TheUnderlayLeavesTheTextOfColumnsAndSheetsAlone) {
  const QString mask = ThreeFiles();
  for (const QStringList& layout :
       {QStringList{"--columns=2"}, QStringList{"--pages-per-sheet=2"},
        QStringList{"--columns=2", "--pages-per-sheet=4"}, QStringList{"--booklet"}}) {
    SCOPED_TRACE(layout.join(' ').toStdString());
    const QString plain = Print("plain", layout + QStringList{mask});
    const QString stamped = Print("stamped", layout + QStringList{"--underlay=DRAFT", mask});
    EXPECT_EQ(Pages(stamped), Pages(plain));
    EXPECT_EQ(PdfText(stamped), PdfText(plain));
  }
}
