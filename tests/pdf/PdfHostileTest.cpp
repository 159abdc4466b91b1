// Input that is not text and output that cannot be written: the PDF writer prints
// what QPrinter prints, and a failed file is reported with its reason and is not
// left behind looking like a PDF.

#include "PdfTestUtil.h"

#include "FileSizeLimit.h"
#include "conv/FileConv.h"
#include "platform/OutputFile.h"
#include "platform/SysUtils.h"
#include "res/Strings.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>

namespace {

class PdfHostileTest : public ::testing::Test {
protected:
  const TPrintOptions& Full() {
    SetFullOptions(FOptions);
    return FOptions;
  }
  TPrintOptions FOptions;
  void SetUp() override {
    if (!HavePdfTools() || !HaveQpdf()) GTEST_SKIP() << "poppler-utils and qpdf are needed";
    ASSERT_TRUE(FDir.isValid());
  }
  QString Path(const QString& name) const { return FDir.filePath(name); }
  QString Write(const QString& name, const std::string& bytes) const {
    WriteBytes(Path(name), bytes);
    return Path(name);
  }
  QTemporaryDir FDir;
};

TEST_F(PdfHostileTest, HostileInputPrintsAsThroughQPrinter) {
  std::string binary;
  for (int i = 0; i < 4096; ++i)
    binary.push_back(static_cast<char>((i * 37 + 1) & 0xFF));
  std::string huge;
  while (huge.size() < 2 * 1024 * 1024)
    huge += Sjis("二メガバイトの一行 ") + "with ASCII words (and) \\ back\rslashes ";
  const std::string badSjis = "\x81\x20\x82\x7F\xFD\xFE\xFF\x80\xA0 ok \x9F\n\xE0\x0A\xFC";
  const struct {
    const char* Name;
    std::string Bytes;
  } cases[] = {
      {"binary.bin", binary},        {"huge.txt", huge}, {"bad-sjis.txt", badSjis},
      {"formfeeds.txt", "\f\f\f\f"}, {"empty.txt", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString file = Write(c.Name, c.Bytes);
    const QString a = Path(QStringLiteral("ours-%1.pdf").arg(c.Name));
    const QString b = Path(QStringLiteral("qt-%1.pdf").arg(c.Name));
    // Names relative to the folder: the header shows no random folder name.
    const TPrintedDoc ours = Print(a, {file}, Full(), NewWriter, FDir.path() + u'/');
    const TPrintedDoc qt = Print(b, {file}, Full(), QtWriter, FDir.path() + u'/');
    EXPECT_TRUE(QpdfCheck(a));
    EXPECT_EQ(ours.Pages, qt.Pages);
    EXPECT_TRUE(RunTool("pdfinfo", {a})
                    .contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(ours.Pages))));
    // Control characters and undecodable bytes show the same boxes.
    for (int page = 1; page <= std::min(ours.Pages, 3); ++page)
      EXPECT_TRUE(SameInk(a, b, page));
  }
}

// A target in a folder that is not there, a device that takes nothing, and a file
// that reaches the size limit on the way (a full disk): the error names the file
// with the system's reason, and no half-written file is left.
TEST_F(PdfHostileTest, WriteFailuresAreReportedAndLeaveNoFile) {
  const QString missing = Path("no/such/out.pdf");
  auto printer = CreatePdfFilePrinter(missing);
  try {
    printer->BeginDoc();
    FAIL() << "began";
  } catch (const EPrinter& e) {
    EXPECT_EQ(e.Message(), Format(Str::PrintCannotStart(), {PathWithReason(missing, ENOENT)}));
  }
  EXPECT_FALSE(printer->Printing());

  auto full = CreatePdfFilePrinter("/dev/full");
  try {
    full->BeginDoc();
    FAIL() << "began";
  } catch (const EPrinter& e) {
    EXPECT_EQ(e.Message(), Format(Str::PrintCannotStart(), {PathWithReason("/dev/full", ENOSPC)}));
  }
  EXPECT_TRUE(QFileInfo::exists("/dev/full"));

  std::string text;
  for (int i = 0; i < 3000; ++i)
    text += Sjis("満杯のディスクに書く行 ") + std::to_string(i) + "\n";
  const QString file = Write("many.txt", text);
  const QString whole = Path("whole.pdf");
  Print(whole, {file}, Full(), NewWriter);
  const qint64 size = QFileInfo(whole).size();
  // Early (in the first pages) and late (in the fonts at the end).
  for (const rlim_t limit : {rlim_t(size / 20), rlim_t(size - 1000)}) {
    SCOPED_TRACE(limit);
    const QString pdf = Path(QStringLiteral("limited-%1.pdf").arg(limit));
    try {
      const TFileSizeLimit scoped(limit);
      Print(pdf, {file}, Full(), [](const QString& p) { return CreatePdfFilePrinter(p, 1200, "shown.pdf"); });
      FAIL() << "printed";
    } catch (const EPrinter& e) {
      EXPECT_TRUE(e.Message().endsWith(PathWithReason("shown.pdf", EFBIG))) << e.Message().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(pdf));
  }
}

// An aborted job leaves no file; the printer prints again afterwards.
TEST_F(PdfHostileTest, AbortLeavesNoFileAndThePrinterPrintsAgain) {
  const QString file = Write("a.txt", "Quixotic\n");
  const QString pdf = Path("aborted.pdf");
  TPrintDocument doc;
  doc.SetOptions(Full());
  doc.AddFile(file);
  TScopedPrinter printer(CreatePdfFilePrinter(pdf));
  EXPECT_FALSE(PrintPages(doc, printer.Get(), "t", [](int, int) { return false; }));
  EXPECT_TRUE(printer.Get().Aborted());
  EXPECT_FALSE(QFileInfo::exists(pdf));
  EXPECT_TRUE(PrintPages(doc, printer.Get(), "t"));
  EXPECT_FALSE(printer.Get().Aborted());
  EXPECT_TRUE(QpdfCheck(pdf));
  EXPECT_EQ(PdfText(pdf).count("Quixotic"), 1);
}

} // namespace

// A body narrower than one character: each character takes a row of its own and is
// cut at the column's right edge, on our writer's page and on QPrinter's alike, so
// no ink lies beyond it, and the text still reads back.
TEST_F(PdfHostileTest, ACharacterWiderThanTheRowLeavesNoInkBeyondTheColumn) {
  const QString file = Write("narrow.txt", Sjis("漢字") + "\n");
  TPrintOptions options;
  options.SetDefaultFonts();
  options.PrintFlags = TPrintFlags{};
  constexpr double Left = 20;
  constexpr double Body = 2; // millimetres: a character of 10 points is about 3.5
  options.SetMargin(MarginLeft, {Left, luMillimeter});
  options.SetMargin(MarginRight, {210 - Left - Body, luMillimeter});
  const struct {
    const char* Name;
    TPrinterMaker Make;
  } printers[] = {{"ours", NewWriter}, {"QPrinter", QtWriter}};
  for (const auto& p : printers) {
    SCOPED_TRACE(p.Name);
    const QString pdf = Path(QStringLiteral("%1.pdf").arg(QLatin1String(p.Name)));
    const TPrintedDoc printed = Print(pdf, {file}, options, p.Make);
    ASSERT_EQ(printed.Pages, 1);
    EXPECT_TRUE(QpdfCheck(pdf));
    constexpr int Dpi = 150;
    const QImage page = Raster(pdf, 1, Dpi);
    ASSERT_FALSE(page.isNull());
    const int edge = static_cast<int>((Left + Body) / 25.4 * Dpi);
    int inside = 0;
    int beyond = 0;
    for (int y = 0; y < page.height(); ++y)
      for (int x = 0; x < page.width(); ++x) {
        if (page.constScanLine(y)[x] >= 96) continue;
        if (x <= edge + 1)
          ++inside;
        else
          ++beyond;
      }
    EXPECT_GT(inside, 0) << "what fits is drawn";
    EXPECT_EQ(beyond, 0);
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("漢")) && text.contains(QStringLiteral("字")))
        << text.toStdString();
  }
}
