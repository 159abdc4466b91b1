#include "BatchPrint.h"
#include "FileTree.h"
#include "IniFile.h"
#include "Printer.h"
#include "QtPrinter.h"
#include "SysUtils.h"
#include "TestUtil.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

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

QString PdfText(const QString& pdf) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"),
          {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
  if (!p.waitForFinished(60000)) return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}

void ExpectInOrder(const QString& text, const QStringList& parts) {
  qsizetype at = -1;
  for (const QString& part : parts) {
    const qsizetype found = text.indexOf(part, at + 1);
    EXPECT_GT(found, at) << part.toStdString() << " not after the one before it in:\n" << text.toStdString();
    if (found > at) at = found;
  }
}

class BatchPrintTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) GTEST_SKIP() << "no pdftotext";
    FormerIni = IniFileName();
    SetIniFileName(Ini.filePath("Tessaline.ini"));
    WriteBytes(Ini.filePath("Tessaline.ini"), Settings);
    MakeTree(Tree);
  }
  void TearDown() override {
    SetPrinter(nullptr);
    SetIniFileName(FormerIni);
  }
  QTemporaryDir Ini;
  QString FormerIni;
  TFileTree Tree;
};

} // namespace

TEST_F(BatchPrintTest, PrintsTheTickedFilesInListOrderToPdf) {
  const QString pdf = Ini.filePath("out.pdf");
  auto owned = TQtPrinter::CreatePdfPrinter(pdf, 600);
  TPrinter& printer = *owned;
  SetPrinter(std::move(owned));
  TBatchPrint batch;
  QStringList lines;
  batch.Report = [&](const QString& line, bool) { lines << line; };
  const int pages = batch.Run(TStartupArgs({Tree.Path(), "*.txt", "/R"}), printer);
  EXPECT_EQ(pages, 4); // every file begins a page
  EXPECT_EQ(lines.first(), "ファイル: 5個のうち4個を表示  印刷対象: 4個");
  EXPECT_TRUE(lines.contains("ページ 4 / 4"));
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
  auto owned = TQtPrinter::CreatePdfPrinter(Ini.filePath("none.pdf"), 600);
  TPrinter& printer = *owned;
  SetPrinter(std::move(owned));
  TBatchPrint batch;
  try {
    batch.Run(TStartupArgs({Tree.Path(), "*.none"}), printer);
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
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", config.path());
  QTemporaryDir runtime; // private, so that Qt has nothing to warn about
  env.insert("XDG_RUNTIME_DIR", runtime.path());
  env.remove("QT_QPA_PLATFORM");
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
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
  EXPECT_EQ(run({"--print-to=" + pdf, Tree.Path() + "/*.txt", "-R"}, err), 0) << err.toStdString();
  EXPECT_TRUE(err.contains("ページ 4 / 4")) << err.toStdString();
  ExpectInOrder(PdfText(pdf), {"シフトJISの本文です", "名前も日本語のファイル", "ISO-2022-JPの本文です",
                               "EUC-JPの本文です"});

  EXPECT_EQ(run({"--print-to=" + pdf, Tree.Path(), "*.none"}, err), 1);
  EXPECT_EQ(err, "ファイル: 3個のうち0個を表示  印刷対象: 0個\nTessaline: 印刷するファイルがありません\n");
  EXPECT_EQ(run({"--printer=NoSuchQueue", Tree.Path()}, err), 1);
  EXPECT_EQ(err, "Tessaline: NoSuchQueue: プリンタが見つかりません\n");
}
