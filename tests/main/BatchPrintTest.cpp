#include "main/BatchOutput.h"
#include "main/BatchPrint.h"
#include "engine/FileMan.h"
#include "platform/FileName.h"
#include "FileSizeLimit.h"
#include "TestUtil.h"
#include "platform/IniFile.h"
#include "platform/Printer.h"
#include "printer/QtPrinter.h"
#include "platform/SysUtils.h"
#include "res/Strings.h"
#include "TestUtil.h"

#include <QCoreApplication>
#include <QProcess>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <csignal>
#include <cstring>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

QByteArray Hex(const char* hex) {
  return QByteArray::fromHex(hex);
}

// A tree of files in three encodings, and one file the mask leaves out.
void MakeTree(const TFileTree& tree) {
  tree.Bytes("sjis.txt", Sjis("シフトJISの本文です\n"));
  tree.Bytes("日本語名.txt", Sjis("名前も日本語のファイル\n"));
  tree.Bytes("b/euc.txt", Hex("4555432d4a50a4cecbdccab8a4c7a4b90ac6f3b9d4ccdc0a").toStdString());
  tree.Bytes("a/jis.txt",
             Hex("49534f2d323032322d4a501b2442244e4b5c4a38244724391b28420a1b2442467339544c5c1b28420a")
                 .toStdString());
  tree.Bytes("skip.log", "not printed\n");
}

// Conversion on, automatic detection; sorted by name, grouped by location.
const char* const Settings = "[JConvert]\nDllIndex=1\nConvType=0\n[FileList]\nSortColumn=0\nSortGrouped=1\n";

class BatchPrintTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) GTEST_SKIP() << "no pdftotext";
    WriteBytes(FIni.filePath("Tessaline.ini"), Settings);
    MakeTree(FTree);
  }
  QTemporaryDir FIni;
  TScopedIniFile FIniFile{FIni.filePath("Tessaline.ini")};
  TFileTree FTree;
};

} // namespace

TEST_F(BatchPrintTest, PrintsTheTickedFilesInListOrderToPdf) {
  const QString pdf = FIni.filePath("out.pdf");
  TScopedPrinter scoped(TQtPrinter::CreatePdfPrinter(pdf, 600));
  TPrinter& printer = scoped.Get();
  TBatchPrint batch;
  QStringList lines;
  batch.Report = [&](const QString& line, bool) { lines << line; };
  const TBatchResult result = batch.Run(TStartupArgs({FTree.Path(), "*.txt", "/R"}), printer);
  EXPECT_EQ(result.Pages, 4); // every file begins a page
  EXPECT_EQ(lines.first(), "ファイル: 5個のうち4個を表示  印刷対象: 4個");
  EXPECT_TRUE(lines.contains("ページ 4 / 4")) << lines.join("\n").toStdString();
  EXPECT_EQ(lines.last(), "印刷が終了しました (4個のファイル、4ページ)");

  const QString text = PdfText(pdf);
  // The listed directory first, by name, then a and b; each body converted, each
  // header naming its file.
  ExpectInOrder(text,
                {"sjis.txt", "シフトJISの本文です", "日本語名.txt", "名前も日本語のファイル", "a/jis.txt",
                 "ISO-2022-JPの本文です", "二行目", "b/euc.txt", "EUC-JPの本文です", "二行目"});
  EXPECT_FALSE(text.contains("not printed"));
}

TEST_F(BatchPrintTest, NothingToPrintIsAnError) {
  TScopedPrinter scoped(TQtPrinter::CreatePdfPrinter(FIni.filePath("none.pdf"), 600));
  TPrinter& printer = scoped.Get();
  TBatchPrint batch;
  try {
    batch.Run(TStartupArgs({FTree.Path(), "*.none"}), printer);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "印刷するファイルがありません");
  }
}

TEST(BatchRequest, ParsesItsSwitchesAndLeavesTheRest) {
  EXPECT_FALSE(TBatchRequest::Wanted({"/tmp", "-R"}));
  EXPECT_TRUE(TBatchRequest::Wanted({"/tmp", "--print-to=x.pdf"}));
  const TBatchRequest r = TBatchRequest::Parse({"/src", "--print-to=out.pdf", "*.c", "-R"});
  EXPECT_EQ(r.PdfFile, "out.pdf");
  EXPECT_EQ(r.Args.Arguments(), QStringList({"/src", "*.c", "-R"}));
  EXPECT_TRUE(r.Args.HasSwitch("R"));
  EXPECT_EQ(TBatchRequest::Parse({"--printer=PDF"}).PrinterName, "PDF");
  for (const QStringList& bad : {QStringList{"--print-to="}, QStringList{"--printer"},
                                 QStringList{"--print-to=a.pdf", "--printer=PDF"}})
    EXPECT_THROW(TBatchRequest::Parse(bad), Exception) << bad.join(' ').toStdString();
}

// The program itself, as a user runs it: no display, settings from the user's
// configuration folder, the exit code telling success.
TEST_F(BatchPrintTest, TheProgramPrintsHeadless) {
  const QString program = QCoreApplication::applicationDirPath() + "/Tessaline";
  if (!QFileInfo(program).isExecutable()) GTEST_SKIP() << "the program is not built";
  QTemporaryDir config;
  QDir().mkpath(config.filePath("Tessaline"));
  WriteBytes(config.filePath("Tessaline/Tessaline.ini"), Settings);
  QTemporaryDir runtime;
  const QProcessEnvironment env = HeadlessEnvironment(config.path(), runtime.path());
  const auto run = [&](const QStringList& args, QString& err) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(120000));
    err = QString::fromLocal8Bit(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  };
  const QString pdf = config.filePath("out.pdf");
  QString err;
  EXPECT_EQ(run({"--print-to=" + pdf, FTree.Path() + "/*.txt", "-R"}, err), 0) << err.toStdString();
  // Without a terminal, only the summary.
  EXPECT_EQ(err, "Tessaline: 印刷が終了しました (4個のファイル、4ページ)\n");
  ExpectInOrder(PdfText(pdf), {"シフトJISの本文です", "名前も日本語のファイル", "ISO-2022-JPの本文です",
                               "EUC-JPの本文です"});

  EXPECT_EQ(run({"--print-to=" + pdf, FTree.Path(), "*.none"}, err), 1);
  EXPECT_EQ(err, "Tessaline: 印刷するファイルがありません\n");
  EXPECT_EQ(run({"--printer=NoSuchQueue", FTree.Path()}, err), 1);
  // Where no print server answers, that is said instead.
  const QString server = PrintServerProblem();
  EXPECT_EQ(err, server.isEmpty() ? QStringLiteral("Tessaline: NoSuchQueue: プリンタが見つかりません\n")
                                  : "Tessaline: NoSuchQueue: " + server + u'\n');
}

// A face that cannot go into the PDF (a Type 1 face without an OpenType twin)
// prints in the face that stands in for it everywhere, and the batch mode says so.
TEST_F(BatchPrintTest, TheBatchModeNamesASubstitutedFace) {
  const QString program = QCoreApplication::applicationDirPath() + "/Tessaline";
  if (!QFileInfo(program).isExecutable()) GTEST_SKIP() << "the program is not built";
  QTemporaryDir config;
  const QString face = WriteType1Face(config.path());
  if (face.isEmpty()) GTEST_SKIP() << "no Type 1 face to copy (fonts-urw-base35)";
  // On top of the configuration the tests run under, which may hide some faces.
  const QByteArray base = qEnvironmentVariableIsEmpty("FONTCONFIG_FILE") ? QByteArray("/etc/fonts/fonts.conf")
                                                                         : qgetenv("FONTCONFIG_FILE");
  WriteBytes(config.filePath("fonts.conf"),
             "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
             "<include ignore_missing=\"yes\">" +
                 base.toStdString() + "</include>\n<dir>" + config.path().toStdString() +
                 "</dir>\n<cachedir>" + config.path().toStdString() + "/cache</cachedir>\n</fontconfig>\n");
  QDir().mkpath(config.filePath("Tessaline"));
  WriteBytes(config.filePath("Tessaline/Tessaline.ini"),
             std::string(Settings) + "[Format.BodyFont]\nTypeFace=\"TessT1 Sans\"\nSize=10\n");
  QTemporaryDir runtime;
  QProcessEnvironment env = HeadlessEnvironment(config.path(), runtime.path());
  env.insert("FONTCONFIG_FILE", config.filePath("fonts.conf"));
  QProcess p;
  p.setProcessEnvironment(env);
  const QString pdf = config.filePath("out.pdf");
  p.start(program, {"--print-to=" + pdf, FTree.Path() + "/*.txt", "-R"});
  ASSERT_TRUE(p.waitForFinished(120000));
  const QString err = QString::fromLocal8Bit(p.readAllStandardError());
  EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
  const QString named = Format(Str::FontSubstituted(), {"TessT1 Sans", "\x01"}).section(QChar(1), 0, 0);
  EXPECT_TRUE(err.contains(named)) << err.toStdString();
  EXPECT_TRUE(PdfText(pdf).contains(QString::fromUtf8("シフトJISの本文です")));
}

// ---- Output safety ----

namespace {

std::unique_ptr<TPrinter> MakePdfPrinter(const QString& file, const QString& shownName) {
  auto printer = TQtPrinter::CreatePdfPrinter(file, 600);
  printer->SetShownFileName(shownName);
  return printer;
}

// Every entry of dir, hidden ones too: what a job leaves behind.
QStringList EntriesOf(const QString& dir) {
  return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                             QDir::Name);
}

// The message of the Exception that ends fn, or empty.
template <typename F> QString ErrorOf(F fn) {
  try {
    fn();
  } catch (const Exception& e) {
    return e.Message();
  }
  return {};
}

} // namespace

TEST_F(BatchPrintTest, PrintsIntoTheTargetAndLeavesNothingElseBehind) {
  const QString pdf = FTree.Abs("out.pdf");
  TBatchPrint batch;
  const TBatchResult r = batch.RunToPdf(TStartupArgs({FTree.Path(), "*.txt", "-R"}), pdf, MakePdfPrinter);
  EXPECT_EQ(r.Files, 4);
  EXPECT_EQ(r.Pages, 4);
  EXPECT_TRUE(r.Complete());
  EXPECT_TRUE(IsCompletePdf(pdf));
  ExpectInOrder(PdfText(pdf), {"シフトJISの本文です", "名前も日本語のファイル", "ISO-2022-JPの本文です",
                               "EUC-JPの本文です"});
  EXPECT_EQ(EntriesOf(FTree.Path()),
            QStringList({"a", "b", "out.pdf", "sjis.txt", "skip.log", "日本語名.txt"}));
}

// Any error after the PDF has begun leaves the older file as it was, and no
// temporary file.
TEST_F(BatchPrintTest, AFailedJobKeepsTheOlderFile) {
  const QString pdf = FTree.Abs("out.pdf");
  const std::string older = "%PDF-1.4 an older, good file\n";
  struct TCase {
    const char* Name;
    std::function<void(const QString& line)> OnReport;
    rlim_t Limit; // largest file size, 0 for none
    QString Message;
  };
  const TCase cases[] = {
      // The disk fills up after the first few kilobytes.
      {"full", {}, 6000, "(File too large)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteBytes(pdf, older);
    MakeTree(FTree);
    TBatchPrint batch;
    batch.Report = [&](const QString& line, bool) {
      if (c.OnReport) c.OnReport(line);
    };
    const QString message = ErrorOf([&] {
      std::optional<TFileSizeLimit> limit;
      if (c.Limit > 0) limit.emplace(c.Limit);
      batch.RunToPdf(TStartupArgs({FTree.Path(), "*.txt", "-R"}), pdf, MakePdfPrinter);
    });
    EXPECT_TRUE(message.contains(c.Message)) << message.toStdString();
    if (c.Limit > 0) EXPECT_TRUE(message.contains(pdf)) << message.toStdString();
    EXPECT_EQ(ReadBytes(pdf), older);
    EXPECT_EQ(EntriesOf(FTree.Path()),
              QStringList({"a", "b", "out.pdf", "sjis.txt", "skip.log", "日本語名.txt"}));
  }
}

TEST_F(BatchPrintTest, TheTargetIsNeverOneOfItsInputs) {
  // Listed by a wildcard: left out of the listing, so that a rerun does not print
  // the previous PDF as text.
  const QString pdf = FTree.Abs("out.pdf");
  for (int run = 1; run <= 2; ++run) {
    TBatchPrint batch;
    QStringList lines;
    batch.Report = [&](const QString& line, bool) { lines << line; };
    const TBatchResult r = batch.RunToPdf(TStartupArgs({FTree.Path(), "*"}), pdf, MakePdfPrinter);
    EXPECT_EQ(r.Files, 3) << "run " << run;
    EXPECT_EQ(lines.first(), "ファイル: 3個  印刷対象: 3個") << "run " << run;
    EXPECT_FALSE(PdfText(pdf).contains("%PDF")) << "run " << run;
  }
  // Reached through a link of another name, too.
  ASSERT_TRUE(QFile::link(FTree.Abs("sjis.txt"), FTree.Abs("link.pdf")));
  TBatchPrint batch;
  EXPECT_EQ(
      batch.RunToPdf(TStartupArgs({FTree.Path(), "*.txt"}), FTree.Abs("link.pdf"), MakePdfPrinter).Files, 1);
  EXPECT_TRUE(QFileInfo(FTree.Abs("link.pdf")).isSymLink());
  EXPECT_TRUE(IsCompletePdf(FTree.Abs("sjis.txt")));
}

TEST_F(BatchPrintTest, ATargetNamedAsAnInputIsRefusedBeforeAnythingIsWritten) {
  const std::string big = Sjis("大きなファイル\n");
  for (const QStringList& args : {QStringList{FTree.Path(), "big.txt"}, QStringList{FTree.Abs("big.txt")},
                                  QStringList{FTree.Path(), "*.log;BIG.TXT"}}) {
    SCOPED_TRACE(args.join(' ').toStdString());
    WriteBytes(FTree.Abs("big.txt"), big);
    TBatchPrint batch;
    const QString message =
        ErrorOf([&] { batch.RunToPdf(TStartupArgs(args), FTree.Abs("big.txt"), MakePdfPrinter); });
    EXPECT_EQ(message, "出力先 " + FTree.Abs("big.txt") +
                           " は印刷するファイルの一つです。別の出力先を指定してください");
    EXPECT_EQ(ReadBytes(FTree.Abs("big.txt")), big);
    EXPECT_EQ(EntriesOf(FTree.Path()),
              QStringList({"a", "b", "big.txt", "sjis.txt", "skip.log", "日本語名.txt"}));
  }
}

// The window falls back to the working directory; a printout must not.
TEST_F(BatchPrintTest, ADirectoryThatIsNotThereIsAnError) {
  const QString missing = FTree.Abs("gone");
  struct TCase {
    QStringList Args;
    const char* Ini; // a key of the settings file's section FileList
    QString Message;
  };
  const TCase cases[] = {
      {{missing, "*"}, "", "ディレクトリ " + missing + " は開けません (No such file or directory)"},
      {{missing + "/*.txt"}, "", "ディレクトリ " + missing + " は開けません (No such file or directory)"},
      // A file is printed as named; a mask after it has no directory to list.
      {{FTree.Abs("sjis.txt"), "*"}, "", "マスク * の前にディレクトリを指定してください"},
      {{}, "LastDirectory=", "ディレクトリ " + missing + " は開けません (No such file or directory)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args.join(' ').toStdString());
    WriteBytes(FIni.filePath("Tessaline.ini"),
               std::string(Settings) + (*c.Ini ? std::string(c.Ini) + missing.toStdString() + "\n" : ""));
    TBatchPrint batch;
    const QString pdf = FIni.filePath("out.pdf");
    EXPECT_EQ(ErrorOf([&] { batch.RunToPdf(TStartupArgs(c.Args), pdf, MakePdfPrinter); }), c.Message);
    EXPECT_FALSE(QFileInfo::exists(pdf));
  }
}

// The listing limit keeps the window responsive; a printout is never cut short.
TEST_F(BatchPrintTest, PrintsEveryFileBeyondTheListingLimit) {
  WriteBytes(FIni.filePath("Tessaline.ini"), std::string(Settings) + "[Config]\nMaxFiles=2\n");
  TBatchPrint batch;
  QStringList lines;
  batch.Report = [&](const QString& line, bool) { lines << line; };
  const TBatchResult r =
      batch.RunToPdf(TStartupArgs({FTree.Path(), "*.txt", "-R"}), FIni.filePath("out.pdf"), MakePdfPrinter);
  EXPECT_EQ(r.Files, 4);
  EXPECT_EQ(lines.first(), "ファイル: 5個のうち4個を表示  印刷対象: 4個");
}

// A file that cannot be read is reported with its reason and left out; the rest
// is printed and the result says that the job is not complete.
TEST_F(BatchPrintTest, AnUnreadableFileIsReportedAndTheRestPrinted) {
  const QString pdf = FIni.filePath("out.pdf");
  TBatchPrint batch;
  QStringList lines;
  batch.Report = [&](const QString& line, bool) {
    // Gone between the listing and the reading.
    if (lines.isEmpty()) QFile::remove(FTree.Abs("a/jis.txt"));
    lines << line;
  };
  const TBatchResult r = batch.RunToPdf(TStartupArgs({FTree.Path(), "*.txt", "-R"}), pdf, MakePdfPrinter);
  EXPECT_EQ(r.Files, 3);
  EXPECT_EQ(r.UnreadableFiles, 1);
  EXPECT_FALSE(r.Complete());
  EXPECT_EQ(lines.at(1), "ファイル " + FTree.Abs("a/jis.txt") + " は開けません (No such file or directory)");
  EXPECT_EQ(lines.last(), "開けなかった1個のファイルは印刷していません");
  ExpectInOrder(PdfText(pdf), {"シフトJISの本文です", "名前も日本語のファイル", "EUC-JPの本文です"});
}

// A compressed file whose text goes on beyond the decompression limit prints up to
// there; the job names the file and the limit, and does not count as complete.
TEST_F(BatchPrintTest, TextBeyondTheDecompressionLimitIsReported) {
  std::string text;
  for (int i = 0; text.size() < 3000; ++i)
    text += "line " + std::to_string(i) + "\n";
  const QString inner = FTree.Abs("c/big.txt");
  FTree.Bytes("c/big.txt", text);
  RunTool(QStringLiteral("gzip"), {inner});
  ASSERT_TRUE(QFile::exists(inner + ".gz")) << "no gzip";
  const std::int64_t kept = TFileMan::DecompressedLimit();
  const auto restore = qScopeGuard([&] { TFileMan::DecompressedLimit() = kept; });
  TFileMan::DecompressedLimit() = 1 << 10;
  const QString pdf = FIni.filePath("out.pdf");
  TBatchPrint batch;
  QStringList lines;
  batch.Report = [&](const QString& line, bool) { lines << line; };
  const TBatchResult r = batch.RunToPdf(TStartupArgs({FTree.Abs("c/big.txt.gz")}), pdf, MakePdfPrinter);
  EXPECT_EQ(r.BrokenFiles, 1);
  EXPECT_FALSE(r.Complete());
  EXPECT_TRUE(
      lines.contains(Format(Str::BatchBrokenCompression(),
                            {FTree.Abs("c/big.txt.gz"), Format(Str::DecompressedTextTooLong(), {"1 KiB"})})))
      << lines.join('\n').toStdString();
  const QString printed = PdfText(pdf);
  EXPECT_TRUE(printed.contains("line 0\n")) << printed.toStdString();
  EXPECT_FALSE(printed.contains("line 300")) << "beyond the limit";
}

// Files that are all empty make a document of no pages. A PDF needs a page and a
// queue would print a blank sheet, so nothing is written and the run says why; an
// older file of the name stays as it was.
TEST_F(BatchPrintTest, OnlyEmptyFilesWriteNothingAndSaySo) {
  FTree.Bytes("e1.none", "");
  FTree.Bytes("e2.none", "");
  const QString pdf = FIni.filePath("empty.pdf");
  WriteBytes(pdf, "an older file");
  TBatchPrint batch;
  QStringList lines;
  batch.Report = [&](const QString& line, bool) { lines << line; };
  try {
    batch.RunToPdf(TStartupArgs({FTree.Path(), "*.none"}), pdf, MakePdfPrinter);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), Str::BatchOnlyEmptyFiles());
  }
  EXPECT_EQ(ReadBytes(pdf), "an older file");
  EXPECT_EQ(QDir(FIni.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList({"empty.pdf", "Tessaline.ini"}));
  EXPECT_EQ(lines, QStringList({"ファイル: 5個のうち2個を表示  印刷対象: 2個"}));
  // One empty file among others takes no page of the document.
  FTree.Bytes("e3.none", "one line\n");
  const TBatchResult r = batch.RunToPdf(TStartupArgs({FTree.Path(), "*.none"}), pdf, MakePdfPrinter);
  EXPECT_EQ(r.Files, 3);
  EXPECT_EQ(r.Pages, 1);
  EXPECT_EQ(PdfText(pdf).count(u'\f'), 1);
}

TEST(BatchOutput, TellsAWholePdfFromAPartOfOne) {
  QTemporaryDir dir;
  const QString pdf = dir.filePath("whole.pdf");
  {
    auto printer = TQtPrinter::CreatePdfPrinter(pdf, 600);
    printer->BeginDoc();
    printer->EndDoc();
  }
  ASSERT_TRUE(IsCompletePdf(pdf));
  const std::string whole = ReadBytes(pdf);
  const std::string tail = whole.substr(whole.rfind("startxref"));
  struct TCase {
    const char* Name;
    std::string Bytes;
    bool Complete;
  };
  const TCase cases[] = {
      {"whole", whole, true},
      {"cut at 8 KB or before", whole.substr(0, std::min<std::size_t>(whole.size() / 2, 8192)), false},
      {"without the last byte of %%EOF", whole.substr(0, whole.rfind("%%EOF") + 4), false},
      {"startxref pointing elsewhere", whole.substr(0, whole.size() - tail.size()) + "startxref\n0\n%%EOF\n",
       false},
      {"startxref beyond the end",
       whole.substr(0, whole.size() - tail.size()) + "startxref\n99999999\n%%EOF\n", false},
      {"empty", "", false},
  };
  for (const TCase& c : cases) {
    WriteBytes(dir.filePath("t.pdf"), c.Bytes);
    EXPECT_EQ(IsCompletePdf(dir.filePath("t.pdf")), c.Complete) << c.Name;
  }
}

TEST(BatchOutput, EscapesControlCharactersOfFileNames) {
  const std::pair<QString, QString> cases[] = {
      {"plain 名前.txt", "plain 名前.txt"},
      {QString::fromUtf8("esc\x1b[2J.txt"), "esc\\x1b[2J.txt"},
      {"cr\rlf\ntab\t.txt", "cr\\rlf\\ntab\\t.txt"},
      {QString(QChar(0x7f)) + QChar(0x9b) + "x", "\\x7f\\x9bx"},
      {QString(QChar(0x202e)) + "txt.exe", "\\u202etxt.exe"},
      {DecodeFileName("bad\xff\xfe.txt"), "bad\\xff\\xfe.txt"}, // bytes that are not UTF-8
      {QString::fromUtf8("\xF0\x9F\x82\xA0.txt"),
       QString::fromUtf8("\xF0\x9F\x82\xA0.txt")}, // U+1F0A0 stays whole
  };
  for (const auto& [text, shown] : cases)
    EXPECT_EQ(EscapeControls(text), shown);
}

// ---- The program's exit codes and messages ----

namespace {

struct TProgramRun {
  int Code = -1;
  QString Err;
  QByteArray Out;
};

// The program as a user runs it, headless, with its settings in a folder of its own.
class TProgram {
public:
  // moreSettings: sections added to the settings file.
  explicit TProgram(const std::string& moreSettings = {}) {
    QDir().mkpath(FConfig.filePath("Tessaline"));
    WriteBytes(FConfig.filePath("Tessaline/Tessaline.ini"), Settings + moreSettings);
    FEnv = HeadlessEnvironment(FConfig.path(), FRuntime.path());
  }
  static QString Path() { return QCoreApplication::applicationDirPath() + "/Tessaline"; }
  const QProcessEnvironment& Environment() const { return FEnv; }
  static bool Built() { return QFileInfo(Path()).isExecutable(); }

  // inChild runs in the child before the program starts (limits, capabilities).
  TProgramRun Run(const QStringList& args, const std::function<void()>& inChild = {}) const {
    QProcess p;
    p.setProcessEnvironment(FEnv);
    if (inChild) p.setChildProcessModifier(inChild);
    p.start(Path(), args);
    EXPECT_TRUE(p.waitForFinished(120000));
    TProgramRun r;
    r.Code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Err = QString::fromLocal8Bit(p.readAllStandardError());
    r.Out = p.readAllStandardOutput();
    return r;
  }

private:
  QTemporaryDir FConfig;
  QTemporaryDir FRuntime; // private, so that Qt has nothing to warn about
  QProcessEnvironment FEnv;
};

// Takes away the capabilities that let root read and search whatever it likes, for
// this process and whatever it runs, so that permissions stop root as they stop
// anybody else. Nothing changes for a user without them.
void DropReadOverride() {
  for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
    ::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (::syscall(SYS_capget, &header, data) != 0) return;
  for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
    for (__u32* set : {&data[cap / 32].effective, &data[cap / 32].permitted, &data[cap / 32].inheritable})
      *set &= ~(1u << (cap % 32));
  ::syscall(SYS_capset, &header, data);
}

// Whether permissions make a command run with DropReadOverride fail (root gets
// past them unless its capabilities can be dropped).
bool PermissionsStop(const QString& program, const QStringList& args) {
  QProcess probe;
  probe.setChildProcessModifier(DropReadOverride);
  probe.start(program, args);
  probe.waitForFinished();
  return probe.exitStatus() == QProcess::NormalExit && probe.exitCode() != 0;
}

} // namespace

TEST_F(BatchPrintTest, TheProgramsErrorsNameThePathAndTheReason) {
  if (!TProgram::Built()) GTEST_SKIP() << "the program is not built";
  const TProgram program;
  WriteBytes(FTree.Abs("big.txt"), "big\n");
  const QString esc = FTree.Abs(QString::fromUtf8("gone\x1b[2J\r"));
  struct TCase {
    QStringList Args;
    QString LastLine;
  };
  const TCase cases[] = {
      // A device takes the finished PDF, and fails to.
      {{"--print-to=/dev/full", FTree.Path(), "*.txt"},
       "Tessaline: 印刷を完了できません: /dev/full (No space left on device)"},
      {{"--print-to=" + FTree.Abs("no/such/out.pdf"), FTree.Path(), "*.txt"},
       "Tessaline: 印刷を開始できません: " + FTree.Abs("no/such/out.pdf") + " (No such file or directory)"},
      {{"--print-to=" + FTree.Abs("out.pdf"), FTree.Abs("gone"), "*"},
       "Tessaline: ディレクトリ " + FTree.Abs("gone") + " は開けません (No such file or directory)"},
      {{"--print-to=" + FTree.Abs("big.txt"), FTree.Path(), "big.txt"},
       "Tessaline: 出力先 " + FTree.Abs("big.txt") +
           " は印刷するファイルの一つです。別の出力先を指定してください"},
      // Control characters of a name are shown, never sent to the terminal.
      {{"--print-to=" + FTree.Abs("out.pdf"), esc, "*"},
       "Tessaline: ディレクトリ " + FTree.Abs("gone\\x1b[2J\\r") +
           " は開けません (No such file or directory)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args.join(' ').toStdString());
    const TProgramRun r = program.Run(c.Args);
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Err.split('\n', Qt::SkipEmptyParts).last(), c.LastLine) << r.Err.toStdString();
    EXPECT_FALSE(r.Err.contains(QChar(0x1b)));
    EXPECT_EQ(ReadBytes(FTree.Abs("big.txt")), "big\n");
    EXPECT_FALSE(QFileInfo::exists(FTree.Abs("out.pdf")));
  }
}

// A disk that fills up while the PDF is written: exit code 1, the older file kept,
// no temporary file left.
// Also where the caller leaves SIGXFSZ at its default action, which would end the
// program without a word.
TEST_F(BatchPrintTest, TheProgramKeepsTheOlderFileWhenTheDiskFillsUp) {
  if (!TProgram::Built()) GTEST_SKIP() << "the program is not built";
  const TProgram program;
  const QString pdf = FTree.Abs("out.pdf");
  const std::function<void()> limits[] = {
      [] { TFileSizeLimit::InChild(8192); },
      [] {
        TFileSizeLimit::InChild(8192);
        std::signal(SIGXFSZ, SIG_DFL);
      },
  };
  for (const auto& limit : limits) {
    WriteBytes(pdf, "%PDF-1.4 an older, good file\n");
    const TProgramRun r = program.Run({"--print-to=" + pdf, FTree.Path(), "*.txt", "-R"}, limit);
    EXPECT_EQ(r.Code, 1);
    EXPECT_TRUE(r.Err.contains(pdf + " (File too large)")) << r.Err.toStdString();
    EXPECT_FALSE(r.Err.contains("印刷が終了しました")) << r.Err.toStdString();
    EXPECT_EQ(ReadBytes(pdf), "%PDF-1.4 an older, good file\n");
    EXPECT_EQ(EntriesOf(FTree.Path()),
              QStringList({"a", "b", "out.pdf", "sjis.txt", "skip.log", "日本語名.txt"}));
  }
}

// A device cannot take a rename: the finished PDF is copied into it.
TEST_F(BatchPrintTest, TheProgramWritesToStandardOutput) {
  if (!TProgram::Built()) GTEST_SKIP() << "the program is not built";
  const TProgram program;
  const TProgramRun r = program.Run({"--print-to=/dev/stdout", FTree.Path(), "*.txt", "-R"});
  EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
  const QString pdf = FIni.filePath("stdout.pdf");
  WriteBytes(pdf, r.Out.toStdString());
  EXPECT_TRUE(IsCompletePdf(pdf));
  ExpectInOrder(PdfText(pdf), {"シフトJISの本文です", "名前も日本語のファイル", "ISO-2022-JPの本文です",
                               "EUC-JPの本文です"});
}

// What cannot be read is reported with its reason, the rest is printed, and the
// exit code 3 tells a script that something is missing.
TEST_F(BatchPrintTest, TheProgramPrintsWhatItCanReadAndExitsWithThree) {
  if (!TProgram::Built()) GTEST_SKIP() << "the program is not built";
  const TProgram program;
  const QString locked = FTree.Abs(QString::fromUtf8("locked\x1b[31m.txt"));
  WriteBytes(locked, "secret\n");
  FTree.Bytes("c/inner.txt", "inner\n");
  ASSERT_TRUE(QFile::setPermissions(locked, {}));
  ASSERT_TRUE(QFile::setPermissions(FTree.Abs("c"), {}));
  if (!PermissionsStop("cat", {locked})) GTEST_SKIP() << "permissions do not stop this user";

  const QString pdf = FTree.Abs("out.pdf");
  const TProgramRun r = program.Run({"--print-to=" + pdf, FTree.Path(), "*.txt", "-R"}, DropReadOverride);
  QFile::setPermissions(FTree.Abs("c"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_EQ(r.Code, ecIncomplete) << r.Err.toStdString();
  EXPECT_TRUE(
      r.Err.contains("ファイル " + FTree.Abs("locked\\x1b[31m.txt") + " は開けません (Permission denied)\n"))
      << r.Err.toStdString();
  EXPECT_TRUE(r.Err.contains("ディレクトリ " + FTree.Abs("c") + " は開けません (Permission denied)\n"))
      << r.Err.toStdString();
  EXPECT_TRUE(r.Err.endsWith("Tessaline: 印刷が終了しました (4個のファイル、4ページ)\nTessaline: "
                             "開けなかった1個のファイルは印刷していません\n"))
      << r.Err.toStdString();
  EXPECT_FALSE(r.Err.contains(QChar(0x1b)));
  ExpectInOrder(PdfText(pdf), {"シフトJISの本文です", "名前も日本語のファイル", "ISO-2022-JPの本文です",
                               "EUC-JPの本文です"});
}

// 1,500 files with the listing limit at 1,000: every one is printed.
TEST_F(BatchPrintTest, TheProgramPrintsBeyondTheListingLimit) {
  if (!TProgram::Built()) GTEST_SKIP() << "the program is not built";
  const TProgram program("[Config]\nMaxFiles=1000\n[Format]\nDistribution=3\n");
  TFileTree many;
  for (int i = 0; i < 1500; ++i)
    many.Bytes(QString::asprintf("f%04d.txt", i), QString::asprintf("line %04d\n", i).toStdString());
  const QString pdf = many.Abs("out.pdf");
  const TProgramRun r = program.Run({"--print-to=" + pdf, many.Path(), "*.txt"});
  EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
  EXPECT_TRUE(r.Err.startsWith("Tessaline: 印刷が終了しました (1500個のファイル、"))
      << r.Err.left(200).toStdString();
  const QString text = PdfText(pdf);
  EXPECT_TRUE(text.contains("line 0000"));
  EXPECT_TRUE(text.contains("line 1499"));
}

// Ended by a signal half-way (Ctrl-C, kill, a closed terminal, a CPU-time limit,
// abort): the older file stays, no temporary file is left, beside the target or in
// the temporary folder, and the program ends as the signal ends it. SIGXFSZ is
// ignored: the job goes on and ends well.
TEST_F(BatchPrintTest, TheProgramEndedBySignalLeavesNothingBehind) {
  if (!TProgram::Built()) GTEST_SKIP() << "the program is not built";
  const TProgram program;
  TFileTree many;
  for (int i = 0; i < 400; ++i)
    many.Bytes(QString::asprintf("f%03d.txt", i), std::string(4000, 'x') + "\n");
  QTemporaryDir work; // the working folder (for core files) and the temporary folder
  QProcessEnvironment env = program.Environment();
  env.insert("TMPDIR", work.path());
  const struct {
    int Signal;
    const char* Target; // a file in the folder of inputs, or a device
  } cases[] = {
      // (Not SIGSEGV: under AddressSanitizer the sanitizer keeps that one.)
      {SIGINT, nullptr},   {SIGTERM, nullptr},   {SIGHUP, nullptr},       {SIGQUIT, nullptr},
      {SIGUSR1, nullptr},  {SIGUSR2, nullptr},   {SIGALRM, nullptr},      {SIGXCPU, nullptr},
      {SIGPROF, nullptr},  {SIGVTALRM, nullptr}, {SIGPWR, nullptr},       {SIGABRT, nullptr},
      {SIGRTMIN, nullptr}, {SIGXFSZ, nullptr},   {SIGINT, "/dev/stdout"}, {SIGUSR1, "/dev/stdout"},
  };
  const QString pdf = many.Abs("out.pdf");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.Signal)) + " " + (c.Target ? c.Target : "out.pdf"));
    WriteBytes(pdf, "%PDF-1.4 an older, good file\n");
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(work.path());
    p.setChildProcessModifier([] {
      const rlimit noCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);
    });
    p.start(TProgram::Path(), {"--print-to=" + (c.Target ? QString(c.Target) : pdf), many.Path(), "*.txt"});
    // Half-way: the job's work file (hidden beside the target, or in the temporary
    // folder for a device) has been begun. Standard error is no terminal, so it shows
    // no pages to wait for.
    const auto begun = [&] {
      const QDir dir(c.Target ? work.path() : many.Path());
      const QStringList found =
          dir.entryList({c.Target ? "Tessaline-*" : ".out.pdf.*"}, QDir::Files | QDir::Hidden);
      return !found.isEmpty() && QFileInfo(dir.filePath(found.first())).size() > 0;
    };
    ASSERT_TRUE(ReachedWhileRunning(p, begun)) << "the job did not begin";
    ::kill(static_cast<pid_t>(p.processId()), c.Signal);
    ASSERT_TRUE(p.waitForFinished(120000));
    if (c.Signal == SIGXFSZ) {
      EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
      EXPECT_EQ(p.exitCode(), 0);
      EXPECT_TRUE(IsCompletePdf(pdf));
    } else {
      EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
      EXPECT_EQ(p.exitCode(), c.Signal); // the signal that ended it
      EXPECT_EQ(ReadBytes(pdf), "%PDF-1.4 an older, good file\n");
    }
    const QStringList hidden =
        QDir(many.Path()).entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression("^\\."));
    EXPECT_TRUE(hidden.isEmpty()) << hidden.join(' ').toStdString();
    const QStringList temporary =
        QDir(work.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_TRUE(temporary.isEmpty()) << temporary.join(' ').toStdString();
  }
}

// A file the user may not write to is not replaced behind its back.
TEST_F(BatchPrintTest, TheProgramDoesNotReplaceAReadOnlyTarget) {
  if (!TProgram::Built()) GTEST_SKIP() << "the program is not built";
  const TProgram program;
  const QString pdf = FTree.Abs("out.pdf");
  WriteBytes(pdf, "%PDF-1.4 kept\n");
  ASSERT_TRUE(QFile::setPermissions(pdf, QFile::ReadOwner));
  if (!PermissionsStop("test", {"-w", pdf})) GTEST_SKIP() << "permissions do not stop this user";
  const TProgramRun r = program.Run({"--print-to=" + pdf, FTree.Path(), "*.txt"}, DropReadOverride);
  QFile::setPermissions(pdf, QFile::ReadOwner | QFile::WriteOwner);
  EXPECT_EQ(r.Code, 1);
  EXPECT_TRUE(r.Err.endsWith("Tessaline: 印刷を開始できません: " + pdf + " (Permission denied)\n"))
      << r.Err.toStdString();
  EXPECT_EQ(ReadBytes(pdf), "%PDF-1.4 kept\n");
}

namespace {

// UTF-8 whose 70,000th byte is not UTF-8: long Japanese lines, then the faulty line
// and two after it.
std::string Utf8WithFaultAt70000() {
  const std::string line =
      "長い行が続く UTF-8 のファイルです。日本語の文章をたくさん並べて、七万バイト目まで埋めます。\n";
  std::string bytes;
  while (bytes.size() + line.size() < 69'900)
    bytes += line;
  bytes += "最後の正しい行\n";
  std::string fault = "before the fault ";
  fault += std::string(69'999 - bytes.size() - fault.size(), 'x');
  bytes += fault + "\xFF after the fault\ntail line\n";
  EXPECT_EQ(static_cast<unsigned char>(bytes[69'999]), 0xFF);
  return bytes;
}

} // namespace

// A mix of UTF-8, UTF-16, Shift_JIS and ASCII files prints right without any
// setting, and every character that Shift_JIS lacks is reported with its file.
TEST_F(BatchPrintTest, UnicodeFilesPrintAsTextAndTheirMarksAreReported) {
  TFileTree tree;
  for (const char* name : {"ascii.txt", "sjis-utf8-head.txt", "utf16be.txt", "utf16le.txt", "utf8-bom.txt",
                           "utf8-outside.txt", "utf8.txt"})
    tree.Bytes(name, ReadBytes(FixturePath(QStringLiteral("unicode/") + name)));
  tree.Bytes("utf8-fault.txt", Utf8WithFaultAt70000());
  // A name that is not UTF-8 on disk ("名前" in Shift_JIS) for a UTF-8 file.
  tree.RawFile("\x96\xBC\x91\x4F.txt", "名前が UTF-8 でないファイル\n");

  const QString pdf = FIni.filePath("unicode.pdf");
  TScopedPrinter scoped(TQtPrinter::CreatePdfPrinter(pdf, 600));
  TBatchPrint batch;
  QStringList lines;
  batch.Report = [&](const QString& line, TReportKind kind) {
    if (kind != rkProgress) lines << line;
  };
  const TBatchResult result = batch.Run(TStartupArgs({tree.Path(), "*.txt"}), scoped.Get());
  EXPECT_EQ(result.Files, 9);
  // Characters that Shift_JIS lacks print as themselves: only the stray byte of the
  // UTF-8 file is a mark.
  EXPECT_EQ(result.ReplacedChars, 1);
  EXPECT_EQ(result.FilesWithReplacedChars, 1);
  EXPECT_TRUE(lines.contains(Format(Str::BatchReplacedChars(), {tree.Abs("utf8-fault.txt"), 1})))
      << lines.join('\n').toStdString();

  const QString text = PdfText(pdf);
  const struct {
    const char* file;
    QStringList parts;
  } expected[] = {
      {"utf8.txt", {"UTF-8 のテキスト: 日本語とひらがな、カタカナ。", "半角ｶﾀｶﾅ と ASCII"}},
      {"utf8-bom.txt", {"BOM 付きの UTF-8: 漢字かな交じり文", "二行目"}},
      {"utf16le.txt", {"UTF-16LE: 上服希の符号には改行のバイトがある", "二行目", "ページ送りの後"}},
      {"utf16be.txt", {"UTF-16BE: 上服希の符号には改行のバイトがある", "二行目", "ページ送りの後"}},
      {"utf8-outside.txt", {"Shift_JIS にない文字: café", "野家"}},
      {"utf8-fault.txt", {"七万バイト目まで埋めます。", "最後の正しい行", "before the fault", "x\uFFFD after the fault",
                          "tail line"}},
      {"ascii.txt", {"plain ASCII text, the same in every code"}},
      {"sjis-utf8-head.txt", {"ﾃｽﾃｽ (Shift_JIS test file)", "シフトJISのテキストです"}},
      {"名前", {"名前が UTF-8 でないファイル"}},
  };
  for (const auto& e : expected) {
    const qsizetype at = text.indexOf(QString::fromUtf8(e.file));
    EXPECT_GE(at, 0) << e.file;
    ExpectInOrder(text.mid(at), e.parts);
  }
  EXPECT_FALSE(text.contains(QStringLiteral("ý"))); // the Shift_JIS file is not read as UTF-8
  EXPECT_FALSE(text.contains(QStringLiteral("\uFEFF")));
}

// The status bar's line names the files whose characters print as marks, and only
// those that have been read.
TEST(ReplacedChars, SummaryNamesTheFilesAndCountsTheMarks) {
  TFileTree tree;
  tree.Bytes("a.txt", "é and 😀\n");
  tree.Bytes("b.txt", "日本語\n");
  // Enough valid characters for one stray byte: still UTF-8.
  std::string c;
  for (int i = 0; i < 20; ++i)
    c += "𠮷";
  tree.Bytes("c\x1b.txt", c + " \xFF\n");
  tree.Bytes("d.txt", "é\n");
  TFileMan files;
  for (const char* name : {"a.txt", "b.txt", "c\x1b.txt", "d.txt"})
    files.AddFile(tree.Abs(QString::fromUtf8(name)));
  EXPECT_EQ(ReplacedCharsSummary(files), "");
  for (int i = 0; i < 3; ++i)
    files.GetLineCount(i);
  // Only bytes that are not UTF-8 count: é, 😀 and 𠮷 print as themselves.
  EXPECT_EQ(ReplacedCharsSummary(files), Format(Str::StatusReplacedChars(), {1, QStringLiteral("c\\x1b.txt")}));
}

// A job of many small files opens each once: the check that it is text reads all
// of it, and its scan and its drawing read those bytes. Files changed under the job
// are still found (the hostile-input tests change them while pages are drawn).
TEST_F(BatchPrintTest, AJobOfSmallFilesOpensEachFileOnce) {
  TFileTree many;
  const int files = 120;
  for (int i = 0; i < files; ++i) {
    std::string text;
    for (int line = 0; line <= i % 7; ++line)
      text += "file " + std::to_string(i) + ", line " + std::to_string(line) + (i % 5 == 0 ? "\r\n" : "\n");
    if (i % 11 == 0) text += "\fafter a form feed\n";
    many.Bytes(QStringLiteral("d%1/%2.txt").arg(i % 4).arg(i, 3, 10, QLatin1Char('0')), text);
  }
  many.Bytes("d0/empty.txt", "");
  const QString pdf = FIni.filePath("many.pdf");
  TBatchPrint batch;
  const std::uint64_t before = RegularFileOpens();
  const TBatchResult r = batch.RunToPdf(TStartupArgs({many.Path(), "*.txt", "-R"}), pdf, MakePdfPrinter);
  const std::uint64_t opens = RegularFileOpens() - before;
  EXPECT_EQ(r.Files, files + 1);
  EXPECT_TRUE(r.Complete());
  EXPECT_EQ(opens, static_cast<std::uint64_t>(files + 1));
  const QString text = PdfText(pdf);
  EXPECT_TRUE(text.contains("file 0, line 0") && text.contains("file 119, line 0") &&
              text.contains("after a form feed"))
      << text.toStdString();
}
