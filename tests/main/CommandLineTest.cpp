// The command line of the batch mode, run as a user runs it: the built program in a
// process of its own, its settings in a configuration folder of its own whose file
// must come out of every run byte for byte as it went in.

#include "main/CommandLine.h"
#include "main/BatchPrint.h"
#include "settings/SettingOverrides.h"
#include "platform/IniFile.h"
#include "platform/OutputFile.h"
#include "platform/SysUtils.h"
#include "printer/QtPrinter.h"
#include "res/Strings.h"
#include "TestUtil.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>

#include <gtest/gtest.h>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include <sys/stat.h>

namespace {

// The program is looked for beside the test's own executable, so both have to be built into one
// folder. The path comes from QCoreApplication, which must therefore exist before any test asks
// for it.
QString ProgramPath() {
  return QCoreApplication::applicationDirPath() + "/Tessaline";
}

// What one run left behind. Code stays -1 for a run that did not end by itself, a value no case
// expects, so a crash cannot pass for an exit code.
struct TRun {
  int Code = -1;
  QString Err;
  QString Out;
  // The raw bytes are kept beside the decoded text: a PDF on standard output is no text at all,
  // and messages under a EUC-JP locale would be spoilt by the UTF-8 decoding that fills Out and
  // Err.
  QByteArray OutBytes;
  QByteArray ErrBytes;
};

// What a run gets beyond its arguments and its input.
struct TRunEnv {
  // Split at the first "=", so a value may hold further ones. A name with nothing after the "=",
  // as in "LANGUAGE=", is set to the empty string, not removed.
  QStringList Set;        // NAME=VALUE into the environment
  QString StandardOutput; // a file standard output goes to (/dev/full)
};

// Conversion on, automatic detection; sorted by name; a date in no header, so that
// two runs make the same bytes.
const char* const UserSettings = "[JConvert]\nDllIndex=1\nConvType=0\n[FileList]\nSortColumn=0\n"
                                 "SortGrouped=1\nFilter=*.*\n[Format]\nPrintDate=0\n";

// Each test gets fresh folders and a fresh settings file from SetUp and starts the program through
// Run, or through a QProcess of its own where a shell, a terminal or an altered environment is
// needed. The hash taken in SetUp is compared after every Run and again in TearDown, which also
// covers the runs that bypass Run.
class BatchCommandLineTest : public ::testing::Test {
protected:
  // Both skips stand before anything is written. They leave FUserIniHash empty, and TearDown,
  // which gtest calls after a skipped SetUp too, takes the empty hash as the sign that there is
  // nothing to compare.
  void SetUp() override {
    if (!QFileInfo(ProgramPath()).isExecutable()) GTEST_SKIP() << "the program is not built";
    if (!HavePdfTools()) GTEST_SKIP() << "no pdftotext";
    QDir().mkpath(FConfig.filePath("Tessaline"));
    WriteBytes(UserIni(), UserSettings);
    // The hash has to be taken after the write above and before the first run, since it is the
    // reference for every later comparison.
    FUserIniHash = Hash(UserIni());
    FEnv = HeadlessEnvironment(FConfig.path(), FRuntime.path());
    // The Japanese files are stored in Shift_JIS while the tests look for their text as Unicode in
    // the PDF, so finding it shows that detection and conversion took place as well as printing.
    FTree.Bytes("a.txt", Sjis("一つ目のファイル\n"));
    FTree.Bytes("b.c", "int second_file;\n");
    FTree.Bytes("dir/x.txt", Sjis("ディレクトリの一つ目\n"));
    FTree.Bytes("dir/y.txt", Sjis("ディレクトリの二つ目\n"));
    FTree.Bytes("dir/z.log", "left out by the mask\n");
  }
  // Runs after every test, including one that an ASSERT ended early or that was skipped halfway.
  void TearDown() override {
    // Whatever the run did, the user's settings file is as it was.
    if (!FUserIniHash.isEmpty()) EXPECT_EQ(Hash(UserIni()), FUserIniHash) << "the settings file was written";
  }

  QString UserIni() const { return FConfig.filePath("Tessaline/Tessaline.ini"); }
  // A file that cannot be opened gives "(missing)", which can never equal the 64 hexadecimal
  // digits of a real digest. A run that deleted the settings file therefore fails the comparison
  // just like one that changed a byte.
  static QByteArray Hash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "(missing)";
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
  }

  // Runs the program in the tree's folder with input on its standard input.
  TRun Run(const QStringList& args, const QByteArray& input = {}, const TRunEnv& env = {}) const {
    QProcess p;
    // A copy, so what one run sets in its environment does not reach the next. Entries of env.Set
    // replace variables of the same name.
    QProcessEnvironment e = FEnv;
    for (const QString& one : env.Set)
      e.insert(one.section(u'=', 0, 0), one.section(u'=', 1));
    p.setProcessEnvironment(e);
    // With the output sent to a file, nothing arrives through the pipe and Out and OutBytes stay
    // empty. Such a case can only look at the exit code and standard error.
    if (!env.StandardOutput.isEmpty()) p.setStandardOutputFile(env.StandardOutput);
    p.setWorkingDirectory(FTree.Path());
    p.start(ProgramPath(), args);
    // QProcess buffers the input and sends it once the program has started, so no wait for the
    // start is needed here.
    p.write(input);
    // Closes the input after the buffered bytes have gone out. Without it a program that reads
    // standard input would never see its end, and the run would last until the timeout.
    p.closeWriteChannel();
    // An EXPECT because the function returns a value: gtest's ASSERT macros return without one and
    // do not compile here.
    EXPECT_TRUE(p.waitForFinished(120000));
    TRun r;
    // The exit code means something only after a normal exit, so a run ended by a signal is
    // reported as -1.
    r.Code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.ErrBytes = p.readAllStandardError();
    r.Err = QString::fromUtf8(r.ErrBytes);
    r.OutBytes = p.readAllStandardOutput();
    r.Out = QString::fromUtf8(r.OutBytes);
    // The settings file after every single run, not only at the end.
    EXPECT_EQ(Hash(UserIni()), FUserIniHash) << args.join(' ').toStdString();
    return r;
  }

  // The configuration folder given to the program; UserIni() names the file inside it.
  QTemporaryDir FConfig;
  QTemporaryDir FRuntime;
  // Outputs go here and not into FTree, so that they neither show up in listings of the tree nor
  // count among its files. Some tests also rely on this folder being empty until the program
  // writes to it.
  QTemporaryDir FOut;
  // The base environment of a run. Tests that start a process themselves take it from here too, or
  // they would run with the developer's own settings.
  QProcessEnvironment FEnv;
  // The input files; its folder is the working directory of Run, so the relative names in the
  // arguments are relative to it.
  TFileTree FTree;
  QByteArray FUserIniHash;
};

// Takes the number from the "Pages:" line of pdfinfo. The multiline option lets ^ match at that
// line, which is not the first of the output. Without such a line, as for a file that is not
// there, the result is -1 and equals no expected count.
int PdfPages(const QString& pdf) {
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
          .match(RunTool(QStringLiteral("pdfinfo"), {pdf}));
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Gives the rest of the "Page size:" line without the blanks around it, for example "595 x 842 pts
// (A4)", or an empty string where pdfinfo prints no such line.
QString PageSize(const QString& pdf) {
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("^Page size:\\s+(.*)$"), QRegularExpression::MultilineOption)
          .match(RunTool(QStringLiteral("pdfinfo"), {pdf}));
  return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// The file's bytes without the moment it was made.
QByteArray WithoutDate(const QString& pdf) {
  // Latin-1 maps every byte to the character of the same number and back again, so the binary
  // streams of the PDF pass through the text replacement unchanged. A UTF-8 round trip would
  // damage them.
  QByteArray bytes = QByteArray::fromStdString(ReadBytes(pdf));
  static const QRegularExpression date(QStringLiteral("/CreationDate\\([^)]*\\)"));
  return QString::fromLatin1(bytes).replace(date, QString()).toLatin1();
}

// A character of the Japanese scripts (kana, kanji, full-width forms).
const QRegularExpression& JapaneseCharacter() {
  // The first range begins at U+3000 and so takes in Japanese punctuation such as the ideographic
  // full stop, not only kana. The expression is static and built once, as callers use it for each
  // text they check.
  static const QRegularExpression japanese(
      QStringLiteral("[\\x{3000}-\\x{30ff}\\x{4e00}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
  return japanese;
}

// What a run says of the queue "NoSuchQueue": that it is not there, or, where no
// print server answers, that.
QString NoSuchQueueMessage() {
  // The server is asked from the test's own process at the moment the expected text is made. The
  // message is right only if the program, started afterwards, finds the server in the same state.
  const QString server = PrintServerProblem();
  return server.isEmpty() ? Format(Str::PrinterNotFound(), {"NoSuchQueue"})
                          : Format(Str::QueueWithProblem(), {"NoSuchQueue", server});
}

// A whole line of a message text, its arguments whatever they are.
QRegularExpression LineOf(const QString& text) {
  QString pattern = QRegularExpression::escape(text);
  // The escape puts a backslash before the % of a specifier.
  pattern.replace(QRegularExpression(QStringLiteral("\\\\?%s")), QStringLiteral(".*"))
      .replace(QRegularExpression(QStringLiteral("\\\\?%d")), QStringLiteral("[0-9]+"));
  // Anchored at both ends, so a line with anything before or after the message does not match.
  return QRegularExpression(QStringLiteral("^") + pattern + QStringLiteral("$"));
}

} // namespace

// Files, directories with masks and standard input, in the order given, and the
// errors that stop a run before anything is written.
TEST_F(BatchCommandLineTest, PrintsWhatTheArgumentsName) {
  // One run each: the arguments after --print-to, what comes on standard input, and what the text
  // of the PDF must and must not hold.
  struct TCase {
    const char* Name;
    QStringList Args;
    QByteArray Input;
    int Code;
    QStringList InOrder; // in the PDF's text (or the error), in this order
    QStringList NotInText;
  };
  const QString dir = FTree.Abs("dir");
  // Order is part of what is tested: the same two files appear both ways round, and standard input
  // has to come out between its neighbours. The mask cases give "*.txt" once as an argument after
  // the directory and once joined to its path; in both, dir/z.log must stay out.
  const TCase cases[] = {
      {"files", {"a.txt", "b.c"}, {}, 0, {"a.txt", "一つ目のファイル", "b.c", "int second_file;"}, {}},
      {"files in another order", {"b.c", "a.txt"}, {}, 0, {"int second_file;", "一つ目のファイル"}, {}},
      {"files in folders",
       {"dir/y.txt", FTree.Abs("dir/x.txt")},
       {},
       0,
       {"dir/y.txt", "ディレクトリの二つ目", "dir/x.txt", "ディレクトリの一つ目"},
       {}},
      {"a file named twice prints once", {"a.txt", "./a.txt"}, {}, 0, {"一つ目のファイル"}, {}},
      {"files and a directory with a mask",
       {"a.txt", "dir", "*.txt", "b.c"},
       {},
       0,
       {"一つ目のファイル", "dir/x.txt", "ディレクトリの一つ目", "ディレクトリの二つ目", "int second_file;"},
       {"left out by the mask"}},
      {"a directory's mask after a slash",
       {dir + "/*.txt", "a.txt"},
       {},
       0,
       {"ディレクトリの一つ目", "一つ目のファイル"},
       {"left out by the mask"}},
      {"standard input among files",
       {"a.txt", "-", "b.c"},
       "piped text\n",
       0,
       {"一つ目のファイル", Str::StandardInputTitle(), "piped text", "int second_file;"},
       {"Tessaline-"}},
      {"standard input with its title",
       {"--title=git log", "-"},
       "commit 1234\n",
       0,
       {"git log", "commit 1234"},
       {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Every case writes a PDF named after itself, so no case can read the output of another. A
    // case name must not contain a slash, as it becomes a file name.
    const QString pdf = FOut.filePath(QString::fromUtf8(c.Name) + ".pdf");
    const TRun r = Run(QStringList{"--print-to=" + pdf} + c.Args, c.Input);
    // An ASSERT here ends the whole test at the first case that fails, since reading the text of a
    // PDF that was not written would only add confusing failures.
    ASSERT_EQ(r.Code, c.Code) << r.Err.toStdString();
    const QString text = PdfText(pdf);
    ExpectInOrder(text, c.InOrder);
    for (const QString& absent : c.NotInText)
      EXPECT_FALSE(text.contains(absent)) << absent.toStdString();
  }
}

// A pipe named by its path (a shell's process substitution) is read like standard
// input, under its name.
// The spellings users of enscript, a2ps and lp type, with what comes of each: the
// exit code, the text of the PDF written, and what standard error or output says.
TEST_F(BatchCommandLineTest, TypedAsUsersOfOtherPrintingToolsTypeIt) {
  // A tree in which each part of the first recipe shows by itself: a.c and a.h need one mask each,
  // sub/s.c is reached only with -R, and notes.txt matches neither mask.
  FTree.Bytes("tree/a.c", "int in_a_c;\n");
  FTree.Bytes("tree/a.h", "int in_a_h;\n");
  FTree.Bytes("tree/sub/s.c", "int in_sub;\n");
  FTree.Bytes("tree/notes.txt", "left out by the masks\n");
  const QString pdf = FOut.filePath("out.pdf");
  const QString home = FOut.filePath("home");
  // The home folder for the "~" case must exist before the run, which is to write x.pdf straight
  // into it.
  QDir().mkpath(home);
  // InErr and InOut are parts that must occur somewhere in the stream, not its whole content, so a
  // run may say more than its case lists.
  struct TCase {
    const char* Name;
    QStringList Args;
    QByteArray Input;
    int Code;
    QString Pdf; // the PDF that must hold InPdf; empty: none may be written
    QStringList InPdf;
    QStringList InErr;
    QStringList InOut;
    TRunEnv Env;
  };
  // The program names the switch in its long form even though the case types "-v".
  const QString noDisplay = "Tessaline: " + Format(Str::BatchSwitchNeedsTarget(), {"--verbose"});
  // QProcess hands over the arguments untouched, so in the "~" case it is the program and not a
  // shell that finds the home folder. /dev/full takes the open and fails every write with ENOSPC,
  // which gives the full disk cases their error. With no output named, "-o" followed by a PDF's
  // name is the target, while "-o sides=..." is a job option without a queue and ends with 2.
  const TCase cases[] = {
      {"the README's first recipe: every mask after a directory is its own",
       {"--print-to=" + pdf, "tree", "*.c", "*.h", "-R"},
       {},
       0,
       pdf,
       {"in_a_c", "in_a_h", "in_sub"},
       {},
       {},
       {}},
      {"a pipe with no file named",
       {"--print-to=" + pdf},
       "piped text\n",
       0,
       pdf,
       {Str::StandardInputTitle(), "piped text"},
       {},
       {},
       {}},
      {"an empty pipe with no file named",
       {"--print-to=" + pdf},
       {},
       1,
       {},
       {},
       {"Tessaline: " + Str::BatchEmptyInput()},
       {},
       {}},
      {"-o names the PDF", {"-o", pdf, "a.txt"}, {}, 0, pdf, {"一つ目のファイル"}, {}, {}, {}},
      {"--output= names the PDF", {"--output=" + pdf, "a.txt"}, {}, 0, pdf, {"一つ目のファイル"}, {}, {}, {}},
      {"--option value",
       {"--print-to", pdf, "--pages", "1", "--title", "T", "a.txt"},
       {},
       0,
       pdf,
       {"一つ目のファイル"},
       {},
       {},
       {}},
      {"~ in a switch's value is the home folder",
       {"--print-to=~/x.pdf", "a.txt"},
       {},
       0,
       home + "/x.pdf",
       {"一つ目のファイル"},
       {},
       {},
       {{"HOME=" + home}, {}}},
      {"-h with no display", {"-h"}, {}, 0, {}, {}, {}, {"--print-to=FILE", "-o FILE"}, {}},
      {"-? with no display", {"-?"}, {}, 0, {}, {}, {}, {"--print-to=FILE"}, {}},
      {"-V with no display", {"-V"}, {}, 0, {}, {}, {}, {"Tessaline 1.3.0.1"}, {}},
      {"-v with no display", {"-v"}, {}, 2, {}, {}, {noDisplay}, {}, {}},
      {"-P with no display and no such queue",
       {"-P", "NoSuchQueue", "a.txt"},
       {},
       1,
       {},
       {},
       {"Tessaline: " + NoSuchQueueMessage()},
       {},
       {}},
      {"-d with no display and no such queue",
       {"-dNoSuchQueue", "a.txt"},
       {},
       1,
       {},
       {},
       {"Tessaline: " + NoSuchQueueMessage()},
       {},
       {}},
      {"lp's -o with no queue",
       {"-o", "sides=two-sided-long-edge", "a.txt"},
       {},
       2,
       {},
       {},
       {"Tessaline: " +
        Format(Str::BatchOptionWithoutQueue(), {"sides=two-sided-long-edge", "sides=two-sided-long-edge"})},
       {},
       {}},
      {"a name after -- is a name, not the toolkit's",
       {"--list", "--", "-reverse"},
       {},
       1,
       {},
       {},
       {"Tessaline: " + Format(Str::BatchUnreadableFile(), {"-reverse", SystemErrorText(ENOENT)})},
       {},
       {}},
      {"the toolkit's switch in the batch mode",
       {"--print-to=" + pdf, "-platform", "xcb", "a.txt"},
       {},
       2,
       {},
       {},
       {"Tessaline: " + Format(Str::ToolkitSwitchInBatch(), {"-platform"})},
       {},
       {}},
      {"--style does not eat a name",
       {"--print-to=" + pdf, "--style", "a.txt", "b.c"},
       {},
       2,
       {},
       {},
       {"Tessaline: " + Format(Str::ToolkitSwitchInBatch(), {"-style"})},
       {},
       {}},
      {"PostScript is not written under its name",
       {"--print-to=" + FOut.filePath("x.ps"), "a.txt"},
       {},
       2,
       {},
       {},
       {"Tessaline: " + Format(Str::BatchNotPdf(), {FOut.filePath("x.ps")})},
       {},
       {}},
      {"two outputs",
       {"--print-to=" + pdf, "-o", FOut.filePath("other.pdf"), "a.txt"},
       {},
       2,
       {},
       {},
       {"Tessaline: " + Format(Str::BatchTargetTwice(), {"--output"})},
       {},
       {}},
      {"a listing with an output",
       {"--list", "--print-to=" + pdf, "a.txt"},
       {},
       2,
       {},
       {},
       {"Tessaline: " + Format(Str::BatchListWithTarget(), {"--print-to"})},
       {},
       {}},
      {"a misspelt switch",
       {"--print-to=" + pdf, "--line-number", "a.txt"},
       {},
       2,
       {},
       {},
       {"Tessaline: " + Format(Str::UnknownSwitchSuggestion(), {"--line-number", "--line-numbers"})},
       {},
       {}},
      {"--list into a full disk",
       {"--list", "a.txt"},
       {},
       1,
       {},
       {},
       {"Tessaline: " + Format(Str::CannotWriteOutput(), {SystemErrorText(ENOSPC)})},
       {},
       {{}, "/dev/full"}},
      {"--help into a full disk",
       {"--help"},
       {},
       1,
       {},
       {},
       {"Tessaline: " + Format(Str::CannotWriteOutput(), {SystemErrorText(ENOSPC)})},
       {},
       {{}, "/dev/full"}},
      {"--version into a full disk",
       {"--version"},
       {},
       1,
       {},
       {},
       {"Tessaline: " + Format(Str::CannotWriteOutput(), {SystemErrorText(ENOSPC)})},
       {},
       {{}, "/dev/full"}},
      {"--verbose where nobody watches",
       {"--print-to=" + pdf, "-v", "a.txt", "b.c"},
       {},
       0,
       pdf,
       {"一つ目のファイル"},
       {Format(Str::BatchPage(), {1, 2})},
       {},
       {}},
      {"-q says nothing", {"--print-to=" + pdf, "-q", "a.txt"}, {}, 0, pdf, {"一つ目のファイル"}, {}, {}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Most cases share this one path. Removing the file first means that a PDF found afterwards
    // was written by this case, and that none found is the doing of this case too.
    QFile::remove(pdf);
    const TRun r = Run(c.Args, c.Input, c.Env);
    EXPECT_EQ(r.Code, c.Code) << r.Err.toStdString();
    for (const QString& part : c.InErr)
      EXPECT_TRUE(r.Err.contains(part)) << r.Err.toStdString() << "\nlacks " << part.toStdString();
    for (const QString& part : c.InOut)
      EXPECT_TRUE(r.Out.contains(part)) << r.Out.toStdString() << "\nlacks " << part.toStdString();
    // Cases with an empty Pdf are the ones that fail or only write text, and they end here: there
    // is no document to read.
    if (c.Pdf.isEmpty()) {
      EXPECT_FALSE(QFileInfo::exists(pdf));
      continue;
    }
    // Reads the path of the case and not the shared one, since the "~" case writes its PDF into
    // the home folder.
    ExpectInOrder(PdfText(c.Pdf), c.InPdf);
    // Silence is checked only for the case whose name begins with "-q". Renaming that case
    // switches the check off, and an empty InErr elsewhere does not mean that standard error was
    // empty.
    if (c.InErr.isEmpty() && QString(c.Name).startsWith("-q")) EXPECT_EQ(r.Err, QString());
  }
  // The runs work in the tree's folder, so a "-" taken for a file name would have left its file
  // there.
  EXPECT_FALSE(QFileInfo::exists(FTree.Abs("-"))) << "-o - made a file named -";
  EXPECT_EQ(PdfText(pdf).contains("left out by the masks"), false);
}

// The PDF on standard output, read by a reader of a pipe; --title names the document.
TEST_F(BatchCommandLineTest, WritesThePdfToStandardOutputUnderItsTitle) {
  for (const QStringList& target : {QStringList{"-o", "-"}, QStringList{"--print-to=-"}}) {
    SCOPED_TRACE(target.join(' ').toStdString());
    const TRun r = Run(target + QStringList{"--title=Weekly review", "a.txt", "b.c"});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    // The header has to be the very first bytes: any message printed to standard output before the
    // document would push it back and fail here.
    ASSERT_TRUE(r.OutBytes.startsWith("%PDF-"));
    QProcess reader;
    // The first "-" makes pdftotext read its standard input, the second makes it write the text to
    // standard output. The bytes thus go through a pipe at both ends, where no reader can seek.
    reader.start("pdftotext", {"-", "-"});
    reader.write(r.OutBytes);
    reader.closeWriteChannel();
    ASSERT_TRUE(reader.waitForFinished(60000));
    ExpectInOrder(QString::fromUtf8(reader.readAllStandardOutput()),
                  {"一つ目のファイル", "int second_file;"});
    const QString file = FOut.filePath("titled.pdf");
    // pdfinfo is given a file, so the captured bytes are stored as they came. The raw bytes are
    // used because the decoded text would no longer be a PDF.
    WriteBytes(file, r.OutBytes.toStdString());
    EXPECT_TRUE(
        RunTool("pdfinfo", {file})
            .contains(QRegularExpression("^Title:\\s+Weekly review$", QRegularExpression::MultilineOption)));
  }
}

// Names one a line or each ended by a NUL, from a file or standard input: every name
// gets printed, those with blanks, line breaks and bytes that are not UTF-8 too.
TEST_F(BatchCommandLineTest, ReadsTheNamesToPrintFromAList) {
  // Neither \xe9 nor \xe4 is valid UTF-8 where it stands, so a program that carried names through
  // UTF-8 text without care would not find this file again.
  const std::string odd = "caf\xe9 l\xe4uft.txt"; // Latin-1 bytes
  FTree.Bytes("with space.txt", "text with a space in its name\n");
  FTree.Bytes("line\nbreak.txt", "text with a line break in its name\n");
  // The name is passed as bytes here, for a name that is no valid UTF-8 has to reach the file
  // system unchanged.
  FTree.RawFile(QByteArray::fromStdString(odd), "text under Latin-1 bytes\n");
  // The NULs are appended as single characters; inside a string literal the first one would end
  // the string when it is converted. The last name is ended by a NUL too, and that must not make
  // an empty name after it.
  const QByteArray zeroList = QByteArray("with space.txt") + '\0' + "line\nbreak.txt" + '\0' +
                              QByteArray::fromStdString(odd) + '\0' + "a.txt" + '\0';
  const QString pdf = FOut.filePath("list.pdf");
  const QStringList expected = {"text with a space", "text with a line break", "text under Latin-1",
                                "一つ目のファイル"};
  TRun r = Run({"--print-to=" + pdf, "--files0-from=-"}, zeroList);
  ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
  ExpectInOrder(PdfText(pdf), expected);

  const QString list = FOut.filePath("names.txt");
  // The list mixes a CR LF ending, plain LF endings and an empty last line. A carriage return kept
  // in the name, or the empty line taken as a name, would be a file that does not exist. The name
  // with a line break is not in this list, because a list by lines cannot hold it.
  WriteBytes(list, "with space.txt\r\n" + odd + "\na.txt\n\n");
  r = Run({"--print-to", pdf, "--files-from", list});
  ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
  ExpectInOrder(PdfText(pdf), {"text with a space", "text under Latin-1", "一つ目のファイル"});

  // An empty list is nothing to print, never standard input nor the last directory.
  QFile::remove(pdf);
  // The PDF of the run before was removed, so the check below can tell that the empty list wrote
  // nothing.
  r = Run({"--print-to=" + pdf, "--files0-from=-"}, QByteArray());
  EXPECT_EQ(r.Code, 1);
  EXPECT_TRUE(r.Err.contains(Str::BatchNothingToPrint())) << r.Err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(pdf));
  // A list and "-" would both want standard input.
  EXPECT_EQ(Run({"--print-to=" + pdf, "--files0-from=-", "-"}, zeroList).Code, 2);
}

// xargs with nothing to pass runs the program once with no names: that prints nothing
// (the old way printed the last directory), and a terminal on standard input is told
// what the batch mode wants.
TEST_F(BatchCommandLineTest, NoNamesReadStandardInputUnlessItIsATerminal) {
  // Two situations without a name on the command line: standard input that is empty, and standard
  // input that is a terminal. The first must fail after reading, the second at once with a usage
  // error.
  const QString pdf = FOut.filePath("none.pdf");
  QProcess sh;
  sh.setProcessEnvironment(FEnv);
  sh.setWorkingDirectory(FTree.Path());
  // GNU xargs starts the command once even for empty input and gives it /dev/null to read, so the
  // program meets an end of input straight away. The echo puts the exit code of xargs into the
  // output, where it can be checked.
  sh.start("sh",
           {"-c", "printf '' | xargs '" + ProgramPath() + "' --print-to='" + pdf + "'; echo \"rc=$?\""});
  ASSERT_TRUE(sh.waitForFinished(60000));
  // xargs reports a command's exit code from 1 to 125 as 123.
  EXPECT_TRUE(QString::fromUtf8(sh.readAllStandardOutput()).contains("rc=123"));
  EXPECT_FALSE(QFileInfo::exists(pdf));

  // The skip comes only here, so the xargs half has already been checked on a system without this
  // tool.
  if (QStandardPaths::findExecutable("script").isEmpty()) GTEST_SKIP() << "no script (bsdutils)";
  QProcess term;
  term.setProcessEnvironment(FEnv);
  term.setWorkingDirectory(FTree.Path());
  // script runs the command on a terminal of its own. -e passes on the command's exit code,
  // without which the 2 expected below would be lost; -q leaves out script's own messages, and the
  // record it keeps goes to /dev/null.
  term.start("script", {"-qec", "'" + ProgramPath() + "' --print-to='" + pdf + "'", "/dev/null"});
  term.closeWriteChannel();
  ASSERT_TRUE(term.waitForFinished(60000));
  EXPECT_EQ(term.exitCode(), 2);
  // The message goes to standard error, which is the terminal, and script copies that to its
  // standard output. A terminal turns a line feed into CR LF, so a text of several lines would not
  // be found whole; its first 20 characters are enough.
  EXPECT_TRUE(QString::fromUtf8(term.readAllStandardOutput()).contains(Str::BatchNoInput().left(20)));
  EXPECT_FALSE(QFileInfo::exists(pdf));
}

// One --font-size sizes the whole page: line numbers, header and footer as the body,
// so that numbers do not overlap rows of a smaller pitch.
TEST_F(BatchCommandLineTest, FontSizeSizesLineNumbersHeaderAndFooterToo) {
  // Each part of the page has a word of its own to be recognised by: the file's name in the
  // header, "alpha" in the body, and the figure 1 both as the first line number and as the page
  // number in the footer.
  FTree.Bytes("sized.txt", "alpha beta\ngamma\n");
  const QString pdf = FOut.filePath("sized.pdf");
  for (const int size : {7, 14}) {
    SCOPED_TRACE(size);
    const TRun r =
        Run({"--print-to=" + pdf, "--font-size", QString::number(size), "--line-numbers", "sized.txt"});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    // Every word's box is as high as its font (the faces here have no leading in it).
    QMap<QString, double> heights; // header, number, body, footer
    // Only four words are kept. A "1" lower than 700 points from the top is the footer's page
    // number and one above that is the line number, which holds because the page is about 842
    // points high and the text has only two lines.
    for (const TPdfWord& word : PdfWords(pdf)) {
      const double top = word.Box.top();
      const double height = word.Box.height();
      const QString& text = word.Text;
      if (text == "sized.txt") heights["header"] = height;
      if (text == "alpha") heights["body"] = height;
      if (text == "1") heights[top > 700 ? "footer" : "number"] = height;
    }
    // All four must have been found before the comparison: heights["body"] would insert a 0 for a
    // body that is not there, and the loop below would then measure against nothing.
    ASSERT_EQ(heights.size(), 4) << heights.keys().join(' ').toStdString();
    for (auto h = heights.cbegin(); h != heights.cend(); ++h)
      EXPECT_NEAR(h.value(), heights["body"], 0.3) << h.key().toStdString();
    // The tolerance grows with the size: 5.95 to 8.05 points for 7 and 11.9 to 16.1 for 14. The
    // two ranges do not meet, so a program that ignored the switch would fail at least one of
    // them.
    EXPECT_NEAR(heights["body"], size, size * 0.15);
  }
}

// Every recipe of the README, as written there, on a tree that has what they name:
// a source tree, notes, a git repository with a change. Those that print on a queue
// are tried on the test queue elsewhere.
TEST_F(BatchCommandLineTest, TheReadmeRecipesWorkAsWritten) {
  if (QStandardPaths::findExecutable("git").isEmpty()) GTEST_SKIP() << "no git";
  // TESS_FIXTURES is a string literal from the build, joined to the rest by the compiler. The
  // README is read from the source tree, so a change to its recipes is tried without touching this
  // test.
  QFile readme(QStringLiteral(TESS_FIXTURES "/../../README.md"));
  ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(readme.readAll());
  // The recipes are whatever stands between these two headings. Renaming either of them in the
  // README needs the same change here.
  const qsizetype from = text.indexOf("\nRecipes:\n");
  ASSERT_GE(from, 0);
  const qsizetype to = text.indexOf("\nExit codes:", from);
  QStringList commands;
  // A recipe is a line indented by four blanks that is no shell comment. Each line becomes a
  // command of its own, so a recipe that ran over two lines would be started as two broken
  // commands.
  for (const QString& line : text.mid(from, to - from).split(u'\n'))
    if (line.startsWith("    ") && !line.trimmed().startsWith(u'#')) commands.append(line.trimmed());
  // Keeps the test from passing with nothing to run, should the layout of the README change so
  // that the loop above finds no line.
  ASSERT_GE(commands.size(), 5);

  FTree.Bytes("tree/main.c", "int main(void) { return 0; }\n");
  FTree.Bytes("tree/main.h", "int main(void);\n");
  FTree.Bytes("tree/lib/util.c", "int util;\n");
  FTree.Bytes("notes.txt", "a note\n");
  FTree.Bytes("notes/one.txt", "note one\n");
  // The files are committed first and changed afterwards, so the repository has both a log and a
  // difference that is not committed. Name and address are given with -c because git refuses to
  // commit without them, and the machine may have none configured.
  const QString setup = "git init -q && git -c user.name=t -c user.email=t@t add -A && "
                        "git -c user.name=t -c user.email=t@t commit -qm 'the first commit' && "
                        "echo changed >> 'notes/one.txt' && echo 'int more;' >> tree/main.c";
  QProcess sh;
  sh.setWorkingDirectory(FTree.Path());
  sh.start("sh", {"-c", setup});
  ASSERT_TRUE(sh.waitForFinished(60000));
  ASSERT_EQ(sh.exitCode(), 0) << sh.readAllStandardError().toStdString();

  QProcessEnvironment env = FEnv;
  // The program's folder goes to the front of PATH, so a recipe can call the program by its bare
  // name and gets the one just built, even where another is installed.
  env.insert("PATH", QCoreApplication::applicationDirPath() + u':' + env.value("PATH"));
  for (const QString& command : commands) {
    if (command.contains(" -P ") || command.contains("--printer")) continue;
    SCOPED_TRACE(command.toStdString());
    // Removed before each recipe, so that text found below was written by this command and not by
    // one before it.
    for (const char* name : {"project.pdf", "review.pdf", "log.pdf"})
      QFile::remove(FTree.Abs(name));
    QProcess run;
    run.setProcessEnvironment(env);
    run.setWorkingDirectory(FTree.Path());
    // With pipefail a recipe such as a program writing into a pipe fails when any part of it
    // fails; otherwise only the exit code of the last command would count.
    run.start("bash", {"-o", "pipefail", "-c", command});
    run.closeWriteChannel();
    ASSERT_TRUE(run.waitForFinished(120000));
    const QString err = QString::fromUtf8(run.readAllStandardError());
    EXPECT_EQ(run.exitCode(), 0) << err.toStdString();
    const QString out = QString::fromUtf8(run.readAllStandardOutput());
    // What a recipe must have printed is chosen by the output name in its text. A recipe with none
    // of these names is checked for its exit code alone.
    if (command.contains("project.pdf"))
      ExpectInOrder(PdfText(FTree.Abs("project.pdf")), {"int main(void)", "int util;"});
    if (command.contains("review.pdf"))
      ExpectInOrder(PdfText(FTree.Abs("review.pdf")), {"changed", "int more;"});
    if (command.contains("log.pdf"))
      ExpectInOrder(PdfText(FTree.Abs("log.pdf")), {"git log", "the first commit"});
    if (command.contains("-o -")) EXPECT_TRUE(out.contains("a note")) << out.toStdString();
  }
}

// The command line's messages and --help speak the locale's language, in the
// locale's encoding: Japanese under a Japanese locale, English under any other.
TEST_F(BatchCommandLineTest, MessagesFollowTheLocale) {
  // "locale -a" may write "ja_JP.utf8" where the table says "ja_JP.UTF-8". Lower case and no
  // hyphens bring both to "ja_jp.utf8", and the same is done to the name looked for.
  const QString installed = RunTool("locale", {"-a"}).toLower().remove(u'-');
  // Gives a text in the language asked for by switching the test process's own setting while the
  // function runs, then putting it back. The text comes as a function because a ready string would
  // already have been made in whichever language was set before the call.
  const auto in = [](bool english, const std::function<QString()>& text) {
    const bool before = Str::CommandLineInEnglish();
    Str::CommandLineInEnglish() = english;
    const QString result = text();
    Str::CommandLineInEnglish() = before;
    return result;
  };
  // Language and encoding are separate columns, as the two Japanese rows differ in the encoding
  // alone.
  const struct {
    const char* Lang;
    bool English;
    const char* Encoding;
  } locales[] = {
      {"C.UTF-8", true, "UTF-8"},
      {"en_US.UTF-8", true, "UTF-8"},
      {"ja_JP.UTF-8", false, "UTF-8"},
      {"ja_JP.eucJP", false, "EUC-JP"},
  };
  for (const auto& l : locales) {
    SCOPED_TRACE(l.Lang);
    if (!installed.contains(QString(l.Lang).toLower().remove(u'-'))) {
      // A locale that is not installed counts as a failure and not as a skip, and the loop goes on
      // to the rest.
      ADD_FAILURE() << "the locale is not installed (scripts/deps.sh makes it)";
      continue;
    }
    // The system's reasons in the locale's own language too.
    const TRunEnv env{{QStringLiteral("LANG=") + l.Lang, QStringLiteral("LC_CTYPE=") + l.Lang, "LANGUAGE="},
                      {}};
    // Works on the raw bytes of a run. The decoder's error flag catches output in the wrong
    // encoding, for example UTF-8 text under the EUC-JP locale, even where the comparison that
    // follows would only show garbled characters.
    const auto decoded = [&](const QByteArray& bytes) {
      QStringDecoder decoder(l.Encoding);
      const QString text = decoder.decode(bytes);
      EXPECT_FALSE(decoder.hasError()) << "not " << l.Encoding << ": " << bytes.toStdString();
      return text;
    };
    TRun r = Run({"--print-to=" + FOut.filePath("x.pdf"), "--line-number", "a.txt"}, {}, env);
    EXPECT_EQ(r.Code, 2);
    // The whole of standard error is compared, line feed included, so nothing may be printed
    // besides this one message.
    EXPECT_EQ(decoded(r.ErrBytes),
              "Tessaline: " + in(l.English, [] {
                return Format(Str::UnknownSwitchSuggestion(), {"--line-number", "--line-numbers"});
              }) + u'\n');
    // A name of the command line (UTF-8 there) is shown in the locale's encoding like
    // the rest of the line, and so is the system's reason.
    const QString missing = QStringLiteral("ない.txt");
    r = Run({"--print-to=" + FOut.filePath("x.pdf"), missing}, {}, env);
    EXPECT_EQ(r.Code, 1);
    const QString err = decoded(r.ErrBytes);
    // The text up to its first "%" is taken as it stands and followed by the name, which leaves
    // the system's reason open. That part is judged separately below.
    EXPECT_TRUE(err.startsWith(
        "Tessaline: " + in(l.English, [] { return Str::BatchUnreadableFile().section(u'%', 0, 0); }) +
        missing))
        << err.toStdString();
    // The English wording must be there exactly when the locale is an English one: its absence is
    // what shows that the system's reason was translated.
    EXPECT_EQ(err.contains(QStringLiteral("No such file")), l.English) << err.toStdString();

    r = Run({"--help"}, {}, env);
    EXPECT_EQ(decoded(r.OutBytes), in(l.English, [] { return Str::Usage(); }));
    r = Run({"--list-languages"}, {}, env);
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(decoded(r.OutBytes), in(l.English, [] { return TCommandLine::LanguagesText(); }));
  }
}

// Each message a run writes, under an English and a Japanese locale: every line of
// standard error begins with the program's name and is the text of the locale's
// language, and nothing under the English one is Japanese.
TEST_F(BatchCommandLineTest, EveryMessageSpeaksTheLocalesLanguage) {
  FTree.Bytes("empty.txt", "");
  FTree.Bytes("plain.txt", "plain text\n");
  const QString pdf = FOut.filePath("out.pdf");
  // The expected lines are functions and not strings, since the same case runs under both
  // languages and its texts have to be fetched anew for each. Out defaults to no line at all.
  struct TCase {
    const char* Name;
    QStringList Args;
    QStringList Env;
    int Code;
    std::function<QStringList()> Err; // the lines of standard error, without the name
    std::function<QStringList()> Out = [] { return QStringList(); };
  };
  // The texts are mostly given with their %s and %d in place, for LineOf to match against any
  // argument. With the print server the problem is filled in, as it is itself a text in the
  // locale's language. The verbose case expects three page lines: two files of dir match *.txt,
  // and plain.txt is the third.
  const TCase cases[] = {
      {"an unknown option",
       {"-o", pdf, "--zzz", "plain.txt"},
       {},
       2,
       [] { return QStringList{Str::UnknownSwitch()}; }},
      {"a mask with no directory",
       {"-o", pdf, "plain.txt", "*.c"},
       {},
       2,
       [] { return QStringList{Str::BatchMaskWithoutDirectory()}; }},
      {"a file that is not there",
       {"-o", pdf, "missing.txt"},
       {},
       1,
       [] { return QStringList{Str::BatchUnreadableFile()}; }},
      {"only an empty file",
       {"-o", pdf, "empty.txt"},
       {},
       1,
       [] { return QStringList{Str::BatchOnlyEmptyFiles()}; }},
      {"pages the document lacks",
       {"-o", pdf, "--pages=5", "plain.txt"},
       {},
       1,
       [] { return QStringList{Str::PrintNoPages()}; }},
      {"a face that is not installed",
       {"-o", pdf, "--set", "Format.BodyFont.TypeFace=No Such Face", "plain.txt"},
       {},
       0,
       [] {
         return QStringList{Str::FontNotInstalled(), Str::BatchDone()};
       }},
      {"what goes on, told",
       {"-o", pdf, "-v", "dir", "*.txt", "plain.txt"},
       {},
       0,
       [] {
         return QStringList{QStringLiteral("dir: ") + Str::FileCountOf() + QStringLiteral("  ") +
                                Str::CheckedCount(),
                            Str::BatchPage(), Str::BatchPage(), Str::BatchPage(), Str::BatchDone()};
       }},
      {"a print server that does not answer",
       {"-P", "Office", "plain.txt"},
       {"CUPS_SERVER=127.0.0.1:1"},
       1,
       [] {
         return QStringList{Format(Str::QueueWithProblem(), {"Office", Str::PrintServerUnreachable()})};
       }},
      {"a listing of standard input",
       {"--list", "plain.txt", "-"},
       {},
       0,
       [] { return QStringList(); },
       [] {
         return QStringList{QStringLiteral("plain.txt\t%s"),
                            Str::StandardInputTitle() + QStringLiteral("\t%s"), Str::BatchListTotal()};
       }},
  };
  const auto in = [](bool english, const std::function<QStringList()>& texts) {
    const bool before = Str::CommandLineInEnglish();
    Str::CommandLineInEnglish() = english;
    const QStringList result = texts();
    Str::CommandLineInEnglish() = before;
    return result;
  };
  // Empty lines are dropped and the rest compared one by one. The count is asserted first because
  // the loop indexes both lists by the same number; the ASSERT leaves only this lambda, so the
  // remaining checks of the case still run.
  const auto expectLines = [](const QString& shown, const QString& prefix, const QStringList& texts) {
    const QStringList lines = shown.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), texts.size()) << shown.toStdString();
    for (qsizetype i = 0; i < lines.size(); ++i) {
      EXPECT_TRUE(lines[i].startsWith(prefix)) << lines[i].toStdString();
      // The prefix is cut off before matching, since LineOf is anchored at the start of the
      // message itself.
      EXPECT_TRUE(LineOf(texts[i]).match(lines[i].mid(prefix.size())).hasMatch())
          << lines[i].toStdString() << "\nis not " << texts[i].toStdString();
    }
  };
  for (const bool english : {true, false}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(english ? "English: " : "Japanese: ") + c.Name);
      const QString lang = english ? QStringLiteral("C.UTF-8") : QStringLiteral("ja_JP.UTF-8");
      // Every case gets this input, although only the listing that names "-" is meant to show it.
      // Variables of the case follow those of the locale and would win over them.
      const TRun r = Run(c.Args, "from standard input\n",
                         {QStringList{"LANG=" + lang, "LC_CTYPE=" + lang, "LANGUAGE="} + c.Env, {}});
      EXPECT_EQ(r.Code, c.Code) << r.Err.toStdString();
      expectLines(r.Err, QStringLiteral("Tessaline: "), in(english, c.Err));
      expectLines(r.Out, QString(), in(english, c.Out));
      // The file names and arguments of the cases are all ASCII, so a Japanese character in the
      // English output can only come from a message.
      if (english) {
        EXPECT_FALSE(r.Err.contains(JapaneseCharacter())) << r.Err.toStdString();
        EXPECT_FALSE(r.Out.contains(JapaneseCharacter())) << r.Out.toStdString();
      }
    }
    // The document's title, as a viewer shows it.
    const TRun r =
        Run({"-o", pdf, "plain.txt"}, {}, {{"LANG=" + QString(english ? "C.UTF-8" : "ja_JP.UTF-8")}, {}});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    // With no --title the document is named from the program and the number of files, here 1, in
    // the language of the locale.
    EXPECT_TRUE(RunTool("pdfinfo", {pdf})
                    .contains(in(english, [] {
                                return QStringList{Format(Str::PrintJobTitle(), {"Tessaline", 1})};
                              }).first()));
  }
}

TEST_F(BatchCommandLineTest, PrintsAPipeNamedByItsPath) {
  const QString pdf = FOut.filePath("pipe.pdf");
  QProcess shell;
  shell.setProcessEnvironment(FEnv);
  shell.setWorkingDirectory(FTree.Path());
  // bash and not sh, since <(...) is not in every shell. bash replaces it with a path such as
  // /dev/fd/63; the number may differ, so only the folder is looked for in the printed name.
  shell.start("bash",
              {"-c", "'" + ProgramPath() + "' --print-to='" + pdf + "' a.txt <(printf 'from a pipe\\n')"});
  ASSERT_TRUE(shell.waitForFinished(120000));
  EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
  ExpectInOrder(PdfText(pdf), {"一つ目のファイル", "/dev/fd/", "from a pipe"});
}

// These runs must stop with one exact message and leave the output folder as empty as it was.
// Unlike the cases that look for part of a message, any additional line on standard error is a
// failure here.
TEST_F(BatchCommandLineTest, ABadCommandLineEndsTheRunBeforeAnythingIsWritten) {
  struct TCase {
    const char* Name;
    QStringList Args;
    int Code;
    QString Message; // standard error, whole
  };
  // The codes follow what is wrong: 1 where a named file cannot be read, 2 where the command line
  // itself cannot be accepted. The bad argument mostly stands next to a.txt, which could be
  // printed, and in the first case between two good files, so that the run has to look at all of
  // them before it writes.
  const TCase cases[] = {
      {"a file that is not there",
       {"a.txt", "missing.txt", "b.c"},
       1,
       "Tessaline: " + Format(Str::BatchUnreadableFile(), {"missing.txt", SystemErrorText(ENOENT)})},
      {"an unknown key",
       {"--set", "Format.NoSuchKey=1", "a.txt"},
       2,
       "Tessaline: " + Format(Str::SetUnknownKey(), {"Format.NoSuchKey", "1"})},
      {"a value the key cannot take",
       {"--set", "Format.PrintLineNumber=yes", "a.txt"},
       2,
       "Tessaline: " + Format(Str::SetBadValue(), {"Format.PrintLineNumber", "yes"})},
      {"a length without its unit",
       {"--set=Format.Margin.Left=15", "a.txt"},
       2,
       "Tessaline: " + Format(Str::SetBadValue(), {"Format.Margin.Left", "15"})},
      {"a window key",
       {"--set", "MainWindow.Left=10", "a.txt"},
       2,
       "Tessaline: " + Format(Str::SetUnknownKey(), {"MainWindow.Left", "10"})},
      {"no key",
       {"--set", "PrintLineNumber", "a.txt"},
       2,
       "Tessaline: " + Format(Str::SetNeedsKeyAndValue(), {"PrintLineNumber"})},
      {"an unknown paper",
       {"--paper=A5", "a.txt"},
       2,
       "Tessaline: " + Format(Str::BatchBadSwitchValue(), {"--paper", "A5"})},
      {"a font size that is no number",
       {"--font-size=big", "a.txt"},
       2,
       "Tessaline: " + Format(Str::BatchBadSwitchValue(), {"--font-size", "big"})},
      {"pages per sheet that cannot be composed",
       {"--pages-per-sheet=3", "a.txt"},
       2,
       "Tessaline: " + Format(Str::BatchBadSwitchValue(), {"--pages-per-sheet", "3"})},
      {"a direction given by its number",
       {"--direction=2", "a.txt"},
       2,
       "Tessaline: " + Format(Str::BatchBadSwitchValue(), {"--direction", "2"})},
      {"a direction without a value",
       {"--direction=", "a.txt"},
       2,
       "Tessaline: " + Format(Str::BatchSwitchNeedsArgument(), {"--direction="})},
      {"pages that are no range",
       {"--pages=5-2", "a.txt"},
       2,
       "Tessaline: " + Format(Str::BatchBadSwitchValue(), {"--pages", "5-2"})},
      {"copies into a file",
       {"--copies=2", "a.txt"},
       2,
       "Tessaline: " + Format(Str::BatchQueueOnly(), {"--copies"})},
      {"a mask after a file",
       {"a.txt", "*.c"},
       2,
       "Tessaline: " + Format(Str::BatchMaskWithoutDirectory(), {"*.c"})},
      {"a settings file that is not there",
       {"--settings=none.ini", "a.txt"},
       1,
       "Tessaline: " + Format(Str::BatchSettingsFile(), {"none.ini", SystemErrorText(ENOENT)})},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString pdf = FOut.filePath("out.pdf");
    const TRun r = Run(QStringList{"--print-to=" + pdf} + c.Args);
    EXPECT_EQ(r.Code, c.Code);
    EXPECT_EQ(r.Err, c.Message + u'\n');
    EXPECT_FALSE(QFileInfo::exists(pdf));
    // Lists hidden entries too, so a temporary or half-written file beside the target would be
    // noticed. The check works only as long as the test itself puts nothing into FOut.
    EXPECT_EQ(QDir(FOut.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
  }
}

// A named switch is only another spelling of settings: the same bytes.
TEST_F(BatchCommandLineTest, EachNamedSwitchPrintsAsItsSettings) {
  struct TCase {
    QStringList Switch;
    QStringList Settings;
  };
  // A row proves something only if its switch changes the pages of a.txt and b.c, as the loop also
  // compares with a plain run. That is why some rows carry a further setting on both sides, such
  // as the column rule, without which two columns and one would look alike for texts this short.
  const TCase cases[] = {
      {{"--font-size=14"},
       {"--set", "Format.BodyFont.Size=14", "--set", "Format.LineNumberFont.Size=14", "--set",
        "Format.HeaderFont.Size=14", "--set", "Format.FooterFont.Size=14"}},
      {{"--line-numbers"}, {"--set", "Format.PrintLineNumber=1"}},
      // With the rule between the columns, so that the second column shows.
      {{"--columns=2", "--set", "Format.ColumnRule=1"},
       {"--set", "Format.Columns=2", "--set", "Format.ColumnRule=1"}},
      {{"--pages-per-sheet=4"}, {"--set", "Format.PagesPerSheet=4"}},
      // Latin lines of a right-to-left paragraph stand against the right edge.
      {{"--direction=rtl"}, {"--set", "Format.ParagraphDirection=2"}},
      {{"--direction", "RTL"}, {"--set", "Format.ParagraphDirection=2"}},
      {{"--file-align=Odd", "--set", "Format.Distribution=0"},
       {"--set", "Format.FileAlign=1", "--set", "Format.Distribution=0"}},
      {{"--no-header"}, {"--set", "Format.PrintFileName=0", "--set", "Format.PrintDate=0"}},
  };
  // The same two files with no switch, as the reference for "it changes something".
  const QString plain = FOut.filePath("plain.pdf");
  ASSERT_EQ(Run({"--print-to=" + plain, "a.txt", "b.c"}).Code, 0);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Switch.join(' ').toStdString());
    const QString bySwitch = FOut.filePath("switch.pdf");
    const QString bySettings = FOut.filePath("settings.pdf");
    ASSERT_EQ(Run(QStringList{"--print-to=" + bySwitch} + c.Switch + QStringList{"a.txt", "b.c"}).Code, 0);
    ASSERT_EQ(Run(QStringList{"--print-to=" + bySettings} + c.Settings + QStringList{"a.txt", "b.c"}).Code,
              0);
    // Equal bytes can be asked for because the user's settings print no date in the header and the
    // creation date is cut out. The two names differ, so the output's name must not get into the
    // document either.
    EXPECT_EQ(WithoutDate(bySwitch), WithoutDate(bySettings));
    // And it changes something.
    EXPECT_NE(WithoutDate(bySwitch), WithoutDate(plain));
  }
  // switch.pdf is written anew by every row, so this is the output of the last one. The row with
  // --no-header must therefore stay at the end of the table.
  const QString text = PdfText(FOut.filePath("switch.pdf"));
  EXPECT_FALSE(text.contains("a.txt")) << "--no-header printed the header";

  // The paper of the run (Qt keeps page sizes in whole points).
  struct TPaper {
    QStringList Args;
    QString Size;
  };
  // --landscape swaps the two sides, alone or together with a paper, and the names are taken in
  // any case. For B5, 182 mm is 515.9 points and 257 mm is 728.5, hence 516 x 729; pdfinfo has no
  // name to add for it.
  const TPaper papers[] = {
      {{}, "595 x 842 pts (A4)"},
      {{"--landscape"}, "842 x 595 pts (A4)"},
      {{"--paper=Letter"}, "612 x 792 pts (letter)"},
      {{"--paper=a3", "--landscape"}, "1191 x 842 pts (A3)"},
      {{"--paper=B5"}, "516 x 729 pts"}, // JIS B5, 182 x 257 mm
  };
  for (const TPaper& p : papers) {
    SCOPED_TRACE(p.Args.join(' ').toStdString());
    const QString pdf = FOut.filePath("paper.pdf");
    ASSERT_EQ(Run(QStringList{"--print-to=" + pdf} + p.Args + QStringList{"a.txt"}).Code, 0);
    EXPECT_EQ(PageSize(pdf), p.Size);
  }
}

// Another settings file, read and never written; --set over it.
TEST_F(BatchCommandLineTest, ASettingsFileOfTheRun) {
  const QString other = FOut.filePath("other.ini");
  // The key is Format.FileName inside the section Format, which is why --set below has to spell it
  // Format.Format.FileName. The quotes belong to the file's syntax and are not printed.
  WriteBytes(other, "[Format]\nFormat.FileName=\"<<%s>>\"\nPrintDate=0\n");
  const QByteArray otherHash = Hash(other);
  const QString pdf = FOut.filePath("out.pdf");
  TRun r = Run({"--print-to=" + pdf, "--settings=" + other, "a.txt"});
  ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
  EXPECT_TRUE(PdfText(pdf).contains("<<a.txt>>"));
  // The file still says <<%s>>, so the square brackets show that --set is applied after the
  // settings file.
  r = Run({"--print-to=" + pdf, "--settings=" + other, "--set", "Format.Format.FileName=[%s]", "a.txt"});
  ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
  EXPECT_TRUE(PdfText(pdf).contains("[a.txt]"));
  EXPECT_EQ(Hash(other), otherHash);
}

// --settings= names a regular file of a settings file's size: a FIFO would wait for
// a writer for ever, a device would be read without end, a directory would print
// with defaults as if it had been read. Each is refused before anything is read.
TEST_F(BatchCommandLineTest, ASettingsFileIsARegularFileOfBoundedSize) {
  // Nobody ever opens this FIFO for writing. If the program tried to read it, the run would hang
  // and fail on the timeout in Run.
  const QString fifo = FOut.filePath("settings.fifo");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString large = FOut.filePath("large.ini");
  WriteBytes(large, "[Format]\nPrintDate=0\n");
  // Grown to one byte over the limit, the smallest size that must be refused. The file begins as
  // valid settings, so its size is the only thing to object to.
  ASSERT_TRUE(QFile::resize(large, MaxIniFileSize + 1));
  struct TCase {
    QString File;
    QString Message;
  };
  // The limit appears in the message in units of 2 to the 20th bytes, so it is shifted here in the
  // same way.
  const TCase cases[] = {
      {fifo, Format(Str::BatchSettingsNotRegular(), {fifo})},
      {"/dev/zero", Format(Str::BatchSettingsNotRegular(), {"/dev/zero"})},
      {FOut.path(), Format(Str::BatchSettingsNotRegular(), {FOut.path()})},
      {large, Format(Str::BatchSettingsTooLarge(), {large, QString::number(MaxIniFileSize >> 20)})},
  };
  const QString pdf = FTree.Path() + "/out.pdf";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File.toStdString());
    const TRun r = Run({"--print-to=" + pdf, "--settings=" + c.File, "a.txt"});
    EXPECT_EQ(r.Code, ecUsage);
    EXPECT_EQ(r.Err, "Tessaline: " + c.Message + u'\n');
    EXPECT_FALSE(QFileInfo::exists(pdf));
  }
}

// --pages: exactly the pages named, each with its own first line.
TEST_F(BatchCommandLineTest, PagesPrintsExactlyThePagesNamed) {
  QStringList files;
  // Six files of one page each make a document in which page i holds the text of file i, so the
  // pages printed can be told apart by their first line.
  for (int i = 1; i <= 6; ++i) {
    const QString name = QStringLiteral("p%1.txt").arg(i);
    FTree.Bytes(name, QStringLiteral("page %1 first line\n").arg(i).toStdString());
    files << name;
  }
  const QString pdf = FOut.filePath("pages.pdf");
  const TRun r = Run(QStringList{"--print-to=" + pdf, "--pages=2-3,5"} + files);
  ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
  EXPECT_EQ(PdfPages(pdf), 3);
  // pdftotext ends every page with a form feed, so the split leaves an empty part after the last
  // page. The length is therefore checked as "at least"; the exact count comes from PdfPages
  // above.
  QStringList pages = PdfText(pdf).split(u'\f');
  ASSERT_GE(pages.size(), 3);
  EXPECT_TRUE(pages[0].contains("page 2 first line"));
  EXPECT_TRUE(pages[1].contains("page 3 first line"));
  EXPECT_TRUE(pages[2].contains("page 5 first line"));
  // The summary counts the six files named but only the three pages that were printed.
  EXPECT_EQ(r.Err, "Tessaline: " + Format(Str::BatchDone(), {6, 3}) + u'\n');
  // A range beyond the document is an error, and nothing is written.
  const QString none = FOut.filePath("none.pdf");
  // The document has six pages, so asking for page 9 alone leaves nothing to print and ends with
  // 1, not with the 2 of a range that cannot be read, such as 5-2.
  EXPECT_EQ(Run(QStringList{"--print-to=" + none, "--pages=9"} + files).Code, 1);
  EXPECT_FALSE(QFileInfo::exists(none));

  // Open ranges and parity, also as the next argument.
  const struct {
    QStringList Pages;
    // The page numbers expected, in order. Parity narrows a range and does not add to it: "2-,odd"
    // is 3 and 5, not 1. "-2" as an argument of its own is the value of --pages, though it begins
    // like a switch.
    QList<int> Printed;
  } ranges[] = {
      {{"--pages=odd"}, {1, 3, 5}}, {{"--pages", "even"}, {2, 4, 6}}, {{"--pages=4-"}, {4, 5, 6}},
      {{"--pages", "-2"}, {1, 2}},  {{"--pages=2-,odd"}, {3, 5}},
  };
  for (const auto& range : ranges) {
    SCOPED_TRACE(range.Pages.join(' ').toStdString());
    const TRun one = Run(QStringList{"--print-to=" + pdf} + range.Pages + files);
    ASSERT_EQ(one.Code, 0) << one.Err.toStdString();
    // Has to be an ASSERT: the loop below takes pages[i] for each expected page and would run past
    // the end if fewer had been printed.
    ASSERT_EQ(PdfPages(pdf), range.Printed.size());
    pages = PdfText(pdf).split(u'\f');
    for (qsizetype i = 0; i < range.Printed.size(); ++i)
      EXPECT_TRUE(pages[i].contains(QStringLiteral("page %1 first line").arg(range.Printed[i])));
  }
}

// --list says what would be printed and writes nothing.
// Names the list of languages gives, of the library's definitions and of ours, print
// a file in that language; a name it does not give is refused.
TEST_F(BatchCommandLineTest, AListedLanguageNamePrintsAFile) {
  // The list is read in English, because the pattern below looks for the English label "names:".
  // LC_ALL outweighs any other locale variable in the environment.
  const TRunEnv english{{"LANG=C.UTF-8", "LC_ALL=C.UTF-8"}, {}};
  const TRun list = Run({"--list-languages"}, {}, english);
  ASSERT_EQ(list.Code, 0) << list.Err.toStdString();
  EXPECT_TRUE(list.Err.isEmpty()) << list.Err.toStdString();
  const QString pdf = FOut.filePath("x.pdf");
  for (const char* name : {"rs", "c++", "toml", "bash", "yml"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(
        list.Out.contains(QRegularExpression(QStringLiteral("\n  names:( \\S+)* ") + name + "(\n| )")))
        << list.Out.toStdString();
    const TRun r = Run({"--print-to=" + pdf, "--set", "Format.Highlight=2", "--set",
                        QStringLiteral("Format.HighlightLanguage=") + name, "b.c"});
    // Judged by the exit code alone; a language name the program did not know would be refused as
    // a usage error, as the last line of the test shows.
    EXPECT_EQ(r.Code, ecPrinted) << r.Err.toStdString();
  }
  EXPECT_FALSE(list.Out.contains(QRegularExpression("\\bklingon\\b")));
  EXPECT_EQ(Run({"--print-to=" + pdf, "--set", "Format.HighlightLanguage=klingon", "b.c"}).Code, ecUsage);
}

TEST_F(BatchCommandLineTest, ListShowsEachFileAndWritesNothing) {
  FTree.Bytes("sjis.txt", Sjis("シフトJISの本文です\n二行目\n"));
  // The bytes are spelled in hexadecimal so that the file has exactly the encoding the listing is
  // to detect, whatever the encoding of this source.
  FTree.Bytes("euc.txt",
              QByteArray::fromHex("4555432d4a50a4cecbdccab8a4c7a4b90ac6f3b9d4ccdc0a").toStdString());
  FTree.Bytes("jis.txt",
              QByteArray::fromHex("49534f2d323032322d4a501b2442244e4b5c4a38244724391b28420a").toStdString());
  FTree.Bytes("utf8.txt", "UTF-8 の本文\n");
  FTree.Bytes("utf16.txt", QByteArray::fromHex("fffe41000a0042000a00").toStdString());
  const TRun r =
      Run({"--list", "sjis.txt", "euc.txt", "jis.txt", "utf8.txt", "utf16.txt", "-"}, "one\ntwo\nthree\n");
  ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
  // The columns are the name, the encoding, the lines, the pages and a number that runs from 1 to
  // 6 here because each input takes one page. The total counts 6 inputs, 2 + 2 + 1 + 1 + 2 + 3 =
  // 11 lines and 6 pages.
  EXPECT_EQ(r.Out, "sjis.txt\tShift_JIS\t2\t1\t1\n"
                   "euc.txt\tEUC-JP\t2\t1\t2\n"
                   "jis.txt\tISO-2022-JP\t1\t1\t3\n"
                   "utf8.txt\tUTF-8\t1\t1\t4\n"
                   "utf16.txt\tUTF-16LE\t2\t1\t5\n" +
                       Str::StandardInputTitle() + "\tASCII\t3\t1\t6\n" +
                       Format(Str::BatchListTotal(), {6, 11, 6}) + "\n");
  EXPECT_EQ(r.Err, "");
  // Five files made here and a.txt and b.c from SetUp are seven; dir is a folder and not counted.
  // An eighth would be something the listing wrote.
  EXPECT_EQ(QDir(FTree.Path()).entryList(QDir::Files | QDir::Hidden).size(), 7);
}

// --list-keys: every key a run can override, with the value this run gives it (the
// settings file, the defaults, --set and the switches that spell one) and what it
// takes, in the order and the form --set takes them; nothing is written.
TEST_F(BatchCommandLineTest, ListKeysShowsEachKeyWithItsValueAndWhatItTakes) {
  const QString settings = FOut.filePath("run.ini");
  // The file sets values that the switches below override, such as Size=12 against --font-size=8
  // and PrintLineNumber=0 against --set, next to a margin that nothing overrides. The listing has
  // to show which of them wins.
  WriteBytes(
      settings,
      "[Format]\nMargin.Left=15mm\nPrintLineNumber=0\n[Format.BodyFont]\nTypeFace=IPAGothic\nSize=12\n");
  const QByteArray before = QByteArray::fromStdString(ReadBytes(settings));
  const TRun r = Run({"--list-keys", "--settings=" + settings, "--set", "Format.PrintLineNumber=1",
                      "--gitignore", "--font-size=8"});
  ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(QByteArray::fromStdString(ReadBytes(settings)), before);
  // The map is for looking up values, the list keeps the order of the output, which a QMap would
  // lose by sorting. Lines are split at the first "=", as a value may contain one.
  QMap<QString, QString> lines;
  QStringList keys;
  for (const QString& line : r.Out.split(u'\n', Qt::SkipEmptyParts)) {
    keys << line.section(u'=', 0, 0);
    lines.insert(keys.last(), line.section(u'=', 1));
  }
  // Comparing whole lists catches a key left out, listed twice or out of order.
  EXPECT_EQ(keys, KnownSettingKeys());
  // The expected values come from different sources: 15mm from the file, 1cm from the defaults, 1
  // for PrintLineNumber from --set, 1 for GitIgnore from its switch, and 8 for the fonts from
  // --font-size. LineRange is empty, so nothing stands before its tab.
  const struct {
    const char* Key;
    QString Value; // and what the key takes, after a tab
  } cases[] = {
      {"Format.Margin.Left", "15mm\t" + Format(Str::KeyTakesLength(), {0})},
      {"Format.Margin.Right", "1cm\t" + Format(Str::KeyTakesLength(), {0})},
      {"Format.PrintLineNumber", "1\t" + Str::KeyTakesBool()},
      {"Config.GitIgnore", "1\t" + Str::KeyTakesBool()},
      {"Format.Columns", "1\t" + Format(Str::KeyTakesInteger(), {1, 4})},
      {"Format.Format.PageNumber", "- %d -\t" + Str::KeyTakesFormatNumber()},
      {"Format.BodyFont.TypeFace", "IPAGothic\t" + Str::KeyTakesFace()},
      {"Format.BodyFont.Size", "8\t" + Format(Str::KeyTakesInteger(), {1, 999})},
      {"Format.FooterFont.Size", "8\t" + Format(Str::KeyTakesInteger(), {1, 999})},
      {"JConvert.ConvType", "0\t" + Str::KeyTakesConvType()},
      {"JConvert.Encoding", "auto\t" + Str::KeyTakesEncoding()},
      {"FileList.SortGrouped", "1\t" + Str::KeyTakesBool()},
      {"Format.LineRange", "\t" + Str::KeyTakesLineRange()},
  };
  for (const auto& c : cases)
    EXPECT_EQ(lines.value(c.Key), c.Value) << c.Key;
  // Every key says what it takes.
  for (auto it = lines.cbegin(); it != lines.cend(); ++it)
    EXPECT_FALSE(it.value().section(u'\t', 1).isEmpty()) << it.key().toStdString();
  // A value the key cannot take is refused as in a run.
  const TRun bad = Run({"--list-keys", "--set", "Format.Columns=9"});
  // Columns takes 1 to 4, so 9 is refused, and the empty output checked below shows that this
  // happens before the first key is printed.
  EXPECT_EQ(bad.Code, 2);
  EXPECT_EQ(bad.Err, "Tessaline: " + Format(Str::SetBadValue(), {"Format.Columns", "9"}) + u'\n');
  EXPECT_EQ(bad.Out, "");
}

// An empty file prints nothing: the listing gives it no page, and its totals, the
// summary and the PDF agree on the pages. Empty files alone write no PDF at all.
TEST_F(BatchCommandLineTest, AnEmptyFileTakesNoPageInTheListingTheSummaryOrThePdf) {
  FTree.Bytes("empty.txt", "");
  FTree.Bytes("plain.txt", "plain text\n");
  const QString pdf = FOut.filePath("out.pdf");
  // Both orders are tried, because an empty file at the front could shift the page of the one
  // after it, and one at the end could add a page to the total.
  for (const QStringList& files :
       {QStringList{"plain.txt", "empty.txt"}, QStringList{"empty.txt", "plain.txt"}}) {
    SCOPED_TRACE(files.join(' ').toStdString());
    TRun r = Run(QStringList{"--list"} + files);
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    // No lines and no pages, yet the last number is 1 in either order: it stays within the single
    // page the document has. Listed alone, further down, the same file shows 0 there.
    EXPECT_TRUE(r.Out.contains("empty.txt\tASCII\t0\t0\t1\n")) << r.Out.toStdString();
    // Two files, one line, one page. The empty file still counts as a file, here and in the
    // summary of the printing run.
    EXPECT_TRUE(r.Out.endsWith(Format(Str::BatchListTotal(), {2, 1, 1}) + u'\n')) << r.Out.toStdString();
    r = Run(QStringList{"-o", pdf} + files);
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(r.Err, "Tessaline: " + Format(Str::BatchDone(), {2, 1}) + u'\n');
    EXPECT_EQ(PdfPages(pdf), 1);
  }
  // The loop left its PDF at this path; unless it is removed, the checks that nothing was written
  // could not hold.
  QFile::remove(pdf);
  TRun r = Run({"--list", "empty.txt"});
  EXPECT_EQ(r.Out, "empty.txt\tASCII\t0\t0\t0\n" + Format(Str::BatchListTotal(), {1, 0, 0}) + u'\n');
  r = Run({"-o", pdf, "empty.txt"});
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(r.Err, "Tessaline: " + Str::BatchOnlyEmptyFiles() + u'\n');
  EXPECT_FALSE(QFileInfo::exists(pdf));
  // Named as standard input, an empty stream is an empty file like any other.
  r = Run({"-o", pdf, "-"});
  // The message is the one for empty files. An empty pipe with no name on the command line is told
  // Str::BatchEmptyInput instead, so the two must not be merged.
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(r.Err, "Tessaline: " + Str::BatchOnlyEmptyFiles() + u'\n');
  EXPECT_FALSE(QFileInfo::exists(pdf));
}

// --gitignore lists a directory without what git would ignore; without it, all.
TEST_F(BatchCommandLineTest, GitIgnoreLeavesIgnoredFilesOutOfAListing) {
  // No real repository is needed: the rules are read from two places, .git/info/exclude and
  // .gitignore, and each leaves out something different. c.secret falls to the first, b.log and
  // the folder out to the second, and only a.txt is named by neither.
  FTree.Bytes("repo/.git/info/exclude", "*.secret\n");
  FTree.Bytes("repo/.gitignore", "*.log\nout/\n");
  FTree.Bytes("repo/a.txt", "a\n");
  FTree.Bytes("repo/b.log", "b\n");
  FTree.Bytes("repo/c.secret", "c\n");
  FTree.Bytes("repo/out/d.txt", "d\n");
  // Takes the first column of every line that has a tab, which passes over the line of totals. The
  // names are relative to the directory listed, so out/d.txt comes without "repo/" in front.
  const auto listed = [](const QString& out) {
    QStringList names;
    for (const QString& line : out.split(u'\n'))
      if (line.contains(u'\t')) names << line.section(u'\t', 0, 0);
    return names;
  };
  TRun r = Run({"--list", "repo", "-R"});
  ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
  // The hidden .gitignore and the .git folder are in no listing, even with the switch off.
  EXPECT_EQ(listed(r.Out), QStringList({"a.txt", "b.log", "c.secret", "out/d.txt"}));
  // The switch and the setting it stands for must give the same listing.
  for (const QStringList& on : {QStringList{"--gitignore"}, QStringList{"--set", "Config.GitIgnore=1"}}) {
    r = Run(on + QStringList{"--list", "repo", "-R"});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(listed(r.Out), QStringList({"a.txt"})) << on.join(' ').toStdString();
  }
}

// Standard error: a summary and the errors for a log; one line redrawn in place on a
// terminal; only errors when quiet; never a message of the toolkit.
TEST_F(BatchCommandLineTest, StandardErrorFitsWhereItGoes) {
  const QString pdf = FOut.filePath("out.pdf");
  // Two files and two pages, as a.txt and b.c take one page each. The same line is expected from a
  // log and, further down, from a terminal.
  const QString done = "Tessaline: " + Format(Str::BatchDone(), {2, 2});
  TRun r = Run({"--print-to=" + pdf, "a.txt", "b.c"});
  EXPECT_EQ(r.Err, done + u'\n');
  r = Run({"--print-to=" + pdf, "--quiet", "a.txt", "b.c"});
  EXPECT_EQ(r.Err, "");
  r = Run({"--print-to=" + pdf, "--quiet", "a.txt", "gone.txt"});
  EXPECT_EQ(r.Code, 1);
  EXPECT_TRUE(r.Err.contains("gone.txt")) << r.Err.toStdString();

  // No runtime folder: Qt would complain about it, but not here.
  QProcessEnvironment bare = FEnv;
  bare.remove("XDG_RUNTIME_DIR");
  // A process of its own, because Run can set or empty a variable but has no way to take one out
  // of the environment.
  QProcess p;
  p.setProcessEnvironment(bare);
  p.setWorkingDirectory(FTree.Path());
  p.start(ProgramPath(), {"--print-to=" + pdf, "a.txt", "b.c"});
  ASSERT_TRUE(p.waitForFinished(120000));
  EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()), done + u'\n');

  if (QStandardPaths::findExecutable("script").isEmpty()) GTEST_SKIP() << "no script (bsdutils)";
  // On a terminal (script gives the program one): the line that redraws itself,
  // cleared before the summary.
  QProcess term;
  term.setProcessEnvironment(FEnv);
  term.setWorkingDirectory(FTree.Path());
  const QString command = "'" + ProgramPath() + "' --print-to='" + pdf + "' a.txt b.c";
  term.start("script", {"-qec", command, "/dev/null"});
  ASSERT_TRUE(term.waitForFinished(120000));
  const QString shown = QString::fromUtf8(term.readAllStandardOutput());
  EXPECT_EQ(term.exitCode(), 0) << shown.toStdString();
  // The line is redrawn from its start, so it follows a carriage return. Its end is trimmed, as
  // the last argument is empty here and blanks at the end of the text do not matter.
  EXPECT_TRUE(shown.contains("\rTessaline: " + Format(Str::BatchProgress(), {2, 2, 2, 2, ""}).trimmed()))
      << shown.toStdString();
  // A carriage return followed by the control sequence that erases to the end of the line. Without
  // the erasing, a progress line longer than the summary would leave its tail on the screen.
  EXPECT_TRUE(shown.contains("\r\x1b[K" + done)) << shown.toStdString();
}

// The split does not always fall at the last full stop. "Format.BodyFont.Size" becomes the section
// Format.BodyFont with the key Size, but "Format.Margin.Left" becomes the section Format with the
// key Margin.Left, so the result depends on which sections and keys exist.
TEST(SettingOverride, SplitsAtTheLastFullStopAndChecksTheValue) {
  struct TCase {
    QString Text;
    TSettingOverride Expected; // empty section: an error
  };
  // The second row shows that section and key are matched in any case and come back in their
  // proper spelling. An empty value is accepted for HighlightLanguage and refused for TypeFace.
  // ConvType takes 12 but not 5, so it is a set of values and not a range, whereas TabWidth takes
  // 8 and refuses 65.
  const TCase cases[] = {
      {"Format.PrintLineNumber=1", {"Format", "PrintLineNumber", "1"}},
      {"format.printlinenumber=0", {"Format", "PrintLineNumber", "0"}},
      {"Format.BodyFont.Size=9", {"Format.BodyFont", "Size", "9"}},
      {"Format.BodyFont.TypeFace=IPAGothic", {"Format.BodyFont", "TypeFace", "IPAGothic"}},
      {"Format.Margin.Left=1.5cm", {"Format", "Margin.Left", "1.5cm"}},
      {"Format.Format.PageNumber=p. %d", {"Format", "Format.PageNumber", "p. %d"}},
      {"JConvert.DetectUnicode=0", {"JConvert", "DetectUnicode", "0"}},
      {"JConvert.ConvType=12", {"JConvert", "ConvType", "12"}},
      {"Config.ExcludeFiles=*.bak,*~", {"Config", "ExcludeFiles", "*.bak,*~"}},
      {"Format.TabWidth=8", {"Format", "TabWidth", "8"}},
      {"Format.Highlight=2", {"Format", "Highlight", "2"}},
      {"Format.HighlightLanguage=python", {"Format", "HighlightLanguage", "python"}},
      {"Format.HighlightLanguage=", {"Format", "HighlightLanguage", ""}},
      {"Format.TabWidth=65", {}},
      {"Format.Highlight=3", {}},
      {"Format.HighlightLanguage=../../../etc/passwd", {}},
      {"Format.HighlightLanguage=nosuchlanguage", {}},
      {"Format.BodyFont.Size=0", {}},
      {"Format.Distribution=6", {}},
      {"JConvert.ConvType=5", {}},
      {"Format.Format.PageNumber=%s", {}},
      {"Format.WordWrap=true", {}},
      {"Format.BodyFont.TypeFace=", {}},
      {"Preview.Zoom=100", {}},
      {"Format=1", {}},
      {"Format.PrintLineNumber", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text.toStdString());
    // A row without an expected section must make the parser throw; it gives no empty result that
    // a caller would have to look out for.
    if (c.Expected.Section.isEmpty()) {
      EXPECT_THROW(ParseSettingOverride(c.Text), Exception);
    } else {
      EXPECT_EQ(ParseSettingOverride(c.Text), c.Expected);
    }
  }
}

TEST(BatchRequest, TakesTheSwitchesOfARun) {
  // The switches are mixed in among the inputs on purpose. -R is taken as a switch, but -x, which
  // would be refused as an unknown one, is a file name because it follows "--".
  const TBatchRequest r = TBatchRequest::Parse(
      {"--print-to=o.pdf", "--set", "Format.PrintDate=1", "--line-numbers", "--font-size=9", "--landscape",
       "--paper=b5", "--pages=2-3,5", "a.txt", "-", "dir", "*.c", "-R", "--", "-x"});
  EXPECT_EQ(r.Inputs, QStringList({"a.txt", "-", "dir", "*.c", "-x"}));
  EXPECT_TRUE(r.Args.HasSwitch("R"));
  // Overrides stand in the order of the command line, with --font-size unfolded into four of them.
  // The comparison is of whole vectors, so both the number and the order count.
  EXPECT_EQ(r.Overrides, (std::vector<TSettingOverride>{{"Format", "PrintDate", "1"},
                                                        {"Format", "PrintLineNumber", "1"},
                                                        {"Format.BodyFont", "Size", "9"},
                                                        {"Format.LineNumberFont", "Size", "9"},
                                                        {"Format.HeaderFont", "Size", "9"},
                                                        {"Format.FooterFont", "Size", "9"}}));
  EXPECT_TRUE(r.Landscape);
  EXPECT_EQ(r.Paper, QPageSize::JisB5);
  // Asked with 10, the ranges 2-3 and 5 give the pages 2, 3 and 5 as one ascending list.
  EXPECT_EQ(r.Pages.Pages(10), (std::vector<int>{2, 3, 5}));
  EXPECT_EQ(r.Title, Str::StandardInputTitle());

  // Once a printer is named, -o carries options for the job, either as the next argument or joined
  // to the letter, and may be repeated.
  const TBatchRequest q = TBatchRequest::Parse(
      {"--printer=Q", "-o", "sides=two-sided-long-edge", "-omedia=A4", "--copies=3", "a.txt"});
  EXPECT_EQ(q.JobOptions, QStringList({"sides=two-sided-long-edge", "media=A4"}));
  EXPECT_EQ(q.Copies, 3);

  EXPECT_TRUE(TBatchRequest::Wanted({"--list", "a.txt"}));
  EXPECT_FALSE(TBatchRequest::Wanted({"-o", "a.txt"}));
  // Each of these has to be refused while parsing, before a file is opened. Among them are a
  // switch with no target, two targets, a PostScript name in capitals, a page 0, a range that runs
  // backwards, standard input named twice, and switches without the value they need.
  for (const QStringList& bad :
       {QStringList{"--line-numbers", "a.txt"}, QStringList{"--list", "--copies=2"},
        QStringList{"--list", "-o", "x=y"}, QStringList{"--list", "--print-to=t.pdf", "a.txt"},
        QStringList{"--print-to=a.pdf", "--output=b.pdf"}, QStringList{"--print-to=a.PS"},
        QStringList{"--list", "--pages=0"}, QStringList{"--list", "--pages=3-2"},
        QStringList{"--list", "--pages=odd,even"}, QStringList{"--list", "-", "-"},
        QStringList{"--list", "--copies=0"}, QStringList{"--list", "--set"}, QStringList{"--list", "-x"},
        QStringList{"--list", "--title="}})
    EXPECT_THROW(TBatchRequest::Parse(bad), EBatchUsage) << bad.join(' ').toStdString();
}

// The shell's completion offers the switches, the keys --set takes (from the program
// itself) and the paper sizes. bash-completion's helpers are stood in for, so that the
// script's own logic is what is tested.
TEST(BashCompletion, OffersSwitchesKeysAndPapers) {
  if (!QFileInfo(ProgramPath()).isExecutable()) GTEST_SKIP() << "the program is not built";
  const QString script = QStringLiteral(TESS_FIXTURES "/../../res/completion/Tessaline");
  ASSERT_TRUE(QFileInfo::exists(script));
  // Does what bash does on Tab: puts the words into COMP_WORDS, points COMP_CWORD at the last,
  // calls the completion function and prints COMPREPLY one entry a line. The words are set in
  // single quotes, so none may contain one. An empty reply still prints a blank line, which the
  // split drops.
  const auto complete = [&](const QStringList& words) {
    QString quoted;
    for (const QString& w : words)
      quoted += " '" + w + "'";
    const QString program =
        // As bash-completion's with -s: "--opt=value" is split into prev and cur.
        "_init_completion() { cur=${COMP_WORDS[COMP_CWORD]}; prev=${COMP_WORDS[COMP_CWORD-1]}; "
        "words=(\"${COMP_WORDS[@]}\"); cword=$COMP_CWORD; split=false; "
        "if [[ $cur == --?*=* ]]; then prev=${cur%%=*}; cur=${cur#*=}; split=true; fi; }\n"
        "_filedir() { :; }\ncompopt() { :; }\n"
        "source '" +
        script +
        "'\n"
        "COMP_WORDS=(" +
        quoted +
        ")\nCOMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))\n"
        "_comp_tessaline\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n";
    QProcess bash;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The completion script gets the keys from the program, so the folder of the one just built
    // has to come first in PATH.
    env.insert("PATH", QCoreApplication::applicationDirPath() + ":" + env.value("PATH"));
    bash.setProcessEnvironment(env);
    bash.start("bash", {"-c", program});
    EXPECT_TRUE(bash.waitForFinished(60000));
    return QString::fromUtf8(bash.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  };
  // Names that take a value are offered with the "=" already there. The replies are compared in
  // the order the script gives them.
  EXPECT_EQ(complete({"Tessaline", "--pa"}), QStringList({"--pages-per-sheet=", "--paper=", "--pages="}));
  EXPECT_EQ(
      complete({"Tessaline", "--set", "Format.BodyFont.S"}),
      QStringList({"Format.BodyFont.Size=", "Format.BodyFont.Style.Bold=", "Format.BodyFont.Style.Italic=",
                   "Format.BodyFont.Style.Underline=", "Format.BodyFont.Style.StrikeOut="}));
  // Only the value is offered, without "--paper=", as the helper defined above has cut the word at
  // its "=".
  EXPECT_EQ(complete({"Tessaline", "--paper=L"}), QStringList({"Letter", "Legal"}));
  // With a queue named, what follows the "=" (readline keeps the rest of the word).
  EXPECT_TRUE(complete({"Tessaline", "-P", "Q", "-o", "sides=two"}).contains("two-sided-long-edge"));
}

// The completion in a real bash with bash-completion, typed on a terminal: what Tab
// makes of each line, as the arguments the command then gets.
TEST(BashCompletion, CompletesInARealBashOnATerminal) {
  const QString library = QStringLiteral("/usr/share/bash-completion/bash_completion");
  if (!QFileInfo::exists(library)) GTEST_SKIP() << "no bash-completion";
  if (!QFileInfo(ProgramPath()).isExecutable()) GTEST_SKIP() << "the program is not built";
  const QString script = QStringLiteral(TESS_FIXTURES "/../../res/completion/Tessaline");
  QTemporaryDir dir;
  // The only file of that name in the folder bash works in, so "uniq" has a single completion and
  // one Tab finishes it.
  WriteBytes(dir.filePath("unique-name.pdf"), "%PDF-1.4\n");
  struct TCase {
    QString Typed;    // after "Tessaline ", then Tab
    QString Expected; // the arguments, each in <>
  };
  // Every typed beginning has to fit one candidate only: bash completes that at the first Tab,
  // while with several it would stop at what they have in common. "Lett" is therefore typed and
  // not "L", which fits both Letter and Legal.
  std::vector<TCase> cases = {
      {"--paper=Leg", "<--paper=Legal>"},
      {"--paper Lett", "<--paper><Letter>"},
      {"--list-k", "<--list-keys>"},
      {"--list-la", "<--list-languages>"},
      {"--set Format.HighlightLanguage=rus", "<--set><Format.HighlightLanguage=rust>"},
      {"--set=Format.HighlightLanguage=typesc", "<--set=Format.HighlightLanguage=typescript>"},
      {"--set Format.HighlightL", "<--set><Format.HighlightLanguage=>"},
      {"--set Format.Highlight=", "<--set><Format.Highlight=>"},
      {"--set=Format.BodyFont.Si", "<--set=Format.BodyFont.Size=>"},
      {"--output=uniq", "<--output=unique-name.pdf>"},
      {"-o uniq", "<-o><unique-name.pdf>"},
      {"-P x -o sides=two-sided-l", "<-P><x><-o><sides=two-sided-long-edge>"},
      {"--pages o", "<--pages><odd>"},
      {"--files0-from=uniq", "<--files0-from=unique-name.pdf>"},
      {"--port", "<--portrait>"},
  };
  // A queue to complete where the test queue runs.
  if (const QString queue = qEnvironmentVariable("TESS_CUPS_QUEUE"); !queue.isEmpty()) {
    // Only the first letter is typed, so this works where no other queue begins with the same one.
    cases.push_back({"-P " + queue.left(1), "<-P><" + queue + ">"});
    cases.push_back({"--printer=" + queue.left(1), "<--printer=" + queue + ">"});
  }

  int master = -1;
  // The child gets a new terminal as its standard input, output and error, and the parent holds
  // the other end. readline completes only on a terminal, so a pipe would not do.
  const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::chdir(EncodeFileName(dir.path()).constData());
    // Everything from here to _exit belongs to the child. It fixes what could change the result,
    // such as the readline settings, the home folder and the kind of terminal, and then becomes
    // bash. If bash cannot be started, _exit leaves at once, so that no second copy of the test
    // program goes on running the tests.
    const QByteArray path = EncodeFileName(QCoreApplication::applicationDirPath()) + ':' + qgetenv("PATH");
    ::setenv("PATH", path.constData(), 1);
    ::setenv("TERM", "dumb", 1);
    ::setenv("INPUTRC", "/dev/null", 1);
    ::setenv("HOME", EncodeFileName(dir.path()).constData(), 1);
    ::execlp("bash", "bash", "--norc", "--noprofile", "-i", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // The shell function takes the place of the program once the line is entered: it prints every
  // argument it gets in <>, which shows where the completed line was split into words.
  QByteArray input = "PS1='$ '; source '" + EncodeFileName(library) + "'; source '" + EncodeFileName(script) +
                     "'; Tessaline() { printf '<%s>' \"$@\"; printf '\\n'; }\n";
  // The tab asks for the completion and the line feed enters the line as it then stands, so each
  // case gives one line of output.
  for (const TCase& c : cases)
    input += "Tessaline " + c.Typed.toUtf8() + "\t\n";
  // Ends bash and with it the terminal, which is what lets the read loop below come to its end.
  input += "exit\n";
  // All the typing goes in with one write, before any output is read. A short write would cut off
  // the last cases, so it has to be complete.
  ASSERT_EQ(::write(master, input.constData(), static_cast<std::size_t>(input.size())), input.size());
  QByteArray output;
  char buffer[4096];
  for (;;) {
    // An interrupted read is tried again. A result of 0 or any other error means that the other
    // end has closed.
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break; // EIO once bash has gone
    output.append(buffer, n);
  }
  ::close(master);
  int status = 0;
  ::waitpid(child, &status, 0);
  QStringList got;
  // The terminal echoes what is typed, but those lines begin with the prompt. Only the function's
  // output starts with "<". The carriage returns the terminal adds are taken out first.
  for (const QString& line : QString::fromUtf8(output).remove(u'\r').split(u'\n'))
    if (line.startsWith(u'<')) got.append(line.trimmed());
  // One result for each case, checked before the lists are compared by index; otherwise a single
  // lost line would shift all those after it.
  ASSERT_EQ(got.size(), static_cast<qsizetype>(cases.size())) << output.toStdString();
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(got[static_cast<qsizetype>(i)], cases[i].Expected) << cases[i].Typed.toStdString();
}

// Input as people feed it, each a real file: what reads back, the exit code, the
// message.
TEST_F(BatchCommandLineTest, CompressedBinaryAndLegacyInputAsPeopleFeedIt) {
  const auto copy = [&](const QString& from, const char* to) { FTree.Bytes(to, ReadBytes(from)); };
  copy(FixturePath("input/text.gz"), "in/text.gz");
  copy(FixturePath("input/broken.gz"), "in/broken.gz");
  // A program that every system of this kind has, as an example of a real binary file.
  copy(QStringLiteral("/bin/true"), "in/true");
  // The literal is broken up because a hexadecimal escape takes in all the hexadecimal digits that
  // follow. "\xFCber" in one piece would read the b and the e as part of the number.
  FTree.Bytes("in/latin1.txt", "f\xFCr deutsche M\xFCnchen \xFC"
                               "ber gro\xDF"
                               "e Stra\xDF"
                               "en\n");
  // The length is given because the text holds a NUL, at which a plain conversion would stop: 9
  // characters before it, the NUL, "after" and the line feed make 16.
  FTree.Bytes("in/nul.txt", std::string("NUL here:\0after\n", 16));
  const QString program = FTree.Abs("in/true");

  const QString all = FOut.filePath("all.pdf");
  // The folder holds both files that print and files that do not. The run prints the former,
  // reports the latter and ends with ecIncomplete, neither success nor plain failure.
  TRun r = Run({"--print-to=" + all, "in"});
  EXPECT_EQ(r.Code, ecIncomplete) << r.Err.toStdString();
  EXPECT_TRUE(r.Err.contains(Format(Str::BatchBinarySkipped(), {program}))) << r.Err.toStdString();
  // The reason is left empty and the last two characters of the message are cut off, so the check
  // does not depend on how the decompressor words its complaint.
  EXPECT_TRUE(r.Err.contains(
      Format(Str::BatchBrokenCompression(), {FTree.Abs("in/broken.gz"), QString()}).chopped(2)))
      << r.Err.toStdString();
  EXPECT_TRUE(r.Err.contains(Format(Str::BatchReplacedChars(), {FTree.Abs("in/nul.txt"), 1})))
      << r.Err.toStdString();
  const QString text = PdfText(all);
  // One text each from the compressed file, the Latin-1 file and the file with the NUL, which is
  // printed as the replacement character U+FFFD, in UTF-8 the bytes EF BF BD.
  for (const char* expected : {"Compressed text, line one", "für deutsche München",
                               "NUL here:\xEF\xBF\xBD"
                               "after"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();

  // A binary file named by itself is left out too; --binary prints it.
  const QString one = FOut.filePath("one.pdf");
  r = Run({"--print-to=" + one, "in/true"});
  // The same file that left the folder's run incomplete makes this one an error, as nothing else
  // remains to print.
  EXPECT_EQ(r.Code, ecError);
  EXPECT_TRUE(r.Err.contains(Format(Str::BatchBinarySkipped(), {program})));
  EXPECT_FALSE(QFile::exists(one));
  EXPECT_EQ(Run({"--print-to=" + one, "--binary", "in/true"}).Code, ecPrinted);
  EXPECT_TRUE(QFile::exists(one));

  // The encoding named for the run; a name no converter knows is a usage error.
  r = Run({"--list", "--encoding=koi8-r", "in/latin1.txt"});
  EXPECT_EQ(r.Code, ecPrinted) << r.Err.toStdString();
  // The encoding is typed in small letters and listed under its usual name.
  EXPECT_TRUE(r.Out.contains("\tKOI8-R\t")) << r.Out.toStdString();
  r = Run({"--print-to=" + FOut.filePath("no.pdf"), "--encoding=no-such-code", "in/latin1.txt"});
  EXPECT_EQ(r.Code, ecUsage);
  EXPECT_TRUE(r.Err.contains("no-such-code")) << r.Err.toStdString();
  r = Run({"--list", "in"});
  // Without --encoding each file is detected by itself: the compressed one shows the encoding of
  // its content with the compression in brackets, and the binary one is listed by its full path
  // and marked instead of being counted.
  EXPECT_TRUE(r.Out.contains("text.gz\tUTF-8 (gzip)\t")) << r.Out.toStdString();
  EXPECT_TRUE(r.Out.contains("latin1.txt\twindows-1252\t")) << r.Out.toStdString();
  EXPECT_TRUE(r.Out.contains(program + "\t" + Str::ListBinary())) << r.Out.toStdString();
}

// Every text of the command line has its English form: with no Japanese in it, and
// with the arguments of the Japanese one in the same order (Format would fail on a
// form that takes others).
TEST(CommandLineTexts, EachHasAnEnglishFormTakingTheSameArguments) {
  // The table is kept by hand. A new text of the command line is checked only once it is entered
  // here, and it must be a function without arguments.
  const struct {
    const char* Name;
    QString (*Text)();
  } texts[] = {
      {"InvalidFormat", Str::InvalidFormat},
      {"FormatArgumentMissing", Str::FormatArgumentMissing},
      {"NotAFloat", Str::NotAFloat},
      {"NotAnInteger", Str::NotAnInteger},
      {"NoUnit", Str::NoUnit},
      {"NoPrinter", Str::NoPrinter},
      {"BodyTooSmall", Str::BodyTooSmall},
      {"BodyTooSmallForColumnGap", Str::BodyTooSmallForColumnGap},
      {"BodyTooSmallForBinding", Str::BodyTooSmallForBinding},
      {"BodyTooSmallForLineNumbers", Str::BodyTooSmallForLineNumbers},
      {"FontTooLarge", Str::FontTooLarge},
      {"DocumentTooLong", Str::DocumentTooLong},
      {"CannotOpenFile", Str::CannotOpenFile},
      {"NotARegularFile", Str::NotARegularFile},
      {"FileChangedSinceScan", Str::FileChangedSinceScan},
      {"FileCount", Str::FileCount},
      {"FileCountOf", Str::FileCountOf},
      {"FileListCut", Str::FileListCut},
      {"CheckedCount", Str::CheckedCount},
      {"UnknownEncoding", Str::UnknownEncoding},
      {"PrintJobTitle", Str::PrintJobTitle},
      {"BatchPage", Str::BatchPage},
      {"BatchDone", Str::BatchDone},
      {"BatchNothingToPrint", Str::BatchNothingToPrint},
      {"BatchSwitchNeedsValue", Str::BatchSwitchNeedsValue},
      {"UnknownSwitch", Str::UnknownSwitch},
      {"UnknownSwitchSuggestion", Str::UnknownSwitchSuggestion},
      {"ToolkitSwitchInBatch", Str::ToolkitSwitchInBatch},
      {"BatchOptionWithoutQueue", Str::BatchOptionWithoutQueue},
      {"BatchTargetTwice", Str::BatchTargetTwice},
      {"BatchNotPdf", Str::BatchNotPdf},
      {"BatchListWithTarget", Str::BatchListWithTarget},
      {"BatchNoInput", Str::BatchNoInput},
      {"BatchOnlyEmptyFiles", Str::BatchOnlyEmptyFiles},
      {"BatchNoLineInRange", Str::BatchNoLineInRange},
      {"BatchEmptyInput", Str::BatchEmptyInput},
      {"BatchStdoutIsTerminal", Str::BatchStdoutIsTerminal},
      {"StandardOutputName", Str::StandardOutputName},
      {"CannotWriteOutput", Str::CannotWriteOutput},
      {"Usage", Str::Usage},
      {"BatchRequestId", Str::BatchRequestId},
      {"BatchNoDefaultPrinter", Str::BatchNoDefaultPrinter},
      {"BatchOneTarget", Str::BatchOneTarget},
      {"PrinterNotFound", Str::PrinterNotFound},
      {"BatchCannotOpenDir", Str::BatchCannotOpenDir},
      {"BatchTargetIsInput", Str::BatchTargetIsInput},
      {"BatchUnreadableFile", Str::BatchUnreadableFile},
      {"BatchBinarySkipped", Str::BatchBinarySkipped},
      {"BatchBinaryCount", Str::BatchBinaryCount},
      {"BatchBrokenCompression", Str::BatchBrokenCompression},
      {"BatchUnreadableCount", Str::BatchUnreadableCount},
      {"BatchSwitchNeedsArgument", Str::BatchSwitchNeedsArgument},
      {"BatchBadSwitchValue", Str::BatchBadSwitchValue},
      {"BatchSwitchNeedsTarget", Str::BatchSwitchNeedsTarget},
      {"BatchQueueOnly", Str::BatchQueueOnly},
      {"BatchTitleWithoutInput", Str::BatchTitleWithoutInput},
      {"BatchInputTwice", Str::BatchInputTwice},
      {"BatchMaskWithoutDirectory", Str::BatchMaskWithoutDirectory},
      {"StandardInputTitle", Str::StandardInputTitle},
      {"BatchCannotReadStream", Str::BatchCannotReadStream},
      {"SetNeedsKeyAndValue", Str::SetNeedsKeyAndValue},
      {"SetUnknownKey", Str::SetUnknownKey},
      {"SetBadValue", Str::SetBadValue},
      {"BatchSettingsFile", Str::BatchSettingsFile},
      {"BatchStreamTooLarge", Str::BatchStreamTooLarge},
      {"BatchStreamNoRoom", Str::BatchStreamNoRoom},
      {"BatchDeviceRefused", Str::BatchDeviceRefused},
      {"BatchSettingsNotRegular", Str::BatchSettingsNotRegular},
      {"BatchSettingsTooLarge", Str::BatchSettingsTooLarge},
      {"BatchProgress", Str::BatchProgress},
      {"BatchListTotal", Str::BatchListTotal},
      {"BatchReplacedChars", Str::BatchReplacedChars},
      {"BatchHighlightGaveUp", Str::BatchHighlightGaveUp},
      {"PrintCannotStart", Str::PrintCannotStart},
      {"PrintCannotPrint", Str::PrintCannotPrint},
      {"PrintCannotFinish", Str::PrintCannotFinish},
      {"PdfIncomplete", Str::PdfIncomplete},
      {"PdfCannotReadFont", Str::PdfCannotReadFont},
      {"PdfNoFont", Str::PdfNoFont},
      {"FontSubstituted", Str::FontSubstituted},
      {"FontNotInstalled", Str::FontNotInstalled},
      {"PrintServerUnreachable", Str::PrintServerUnreachable},
      {"QueueNotFound", Str::QueueNotFound},
      {"QueueNotAccepting", Str::QueueNotAccepting},
      {"PrintNoPages", Str::PrintNoPages},
      {"KeyTakesBool", Str::KeyTakesBool},
      {"KeyTakesInteger", Str::KeyTakesInteger},
      {"KeyTakesLength", Str::KeyTakesLength},
      {"KeyTakesLengthUpTo", Str::KeyTakesLengthUpTo},
      {"KeyTakesText", Str::KeyTakesText},
      {"KeyTakesFace", Str::KeyTakesFace},
      {"KeyTakesConvType", Str::KeyTakesConvType},
      {"KeyTakesFormatNumber", Str::KeyTakesFormatNumber},
      {"KeyTakesFormatTotal", Str::KeyTakesFormatTotal},
      {"KeyTakesFormatName", Str::KeyTakesFormatName},
      {"KeyTakesPagesPerSheet", Str::KeyTakesPagesPerSheet},
      {"KeyTakesLanguage", Str::KeyTakesLanguage},
      {"KeyTakesEncoding", Str::KeyTakesEncoding},
      {"KeyTakesLineRange", Str::KeyTakesLineRange},
  };
  // Matches a whole specifier with its flags, width and precision, such as %d, %5d or %.1f, and
  // also %%. Since the matched text is compared as it stands, %d in one language against %5d in
  // the other counts as a difference.
  const QRegularExpression specifier(QStringLiteral("%[-+ #0]*[0-9]*(?:\\.[0-9]+)?[a-z%]"));
  const auto specifiers = [&](const QString& text) {
    QStringList found;
    for (const QRegularExpressionMatch& m : specifier.globalMatch(text))
      found << m.captured();
    return found;
  };
  // The language is one setting for the whole process. It is kept here and put back after the
  // loop, or the tests that run later would get their expected texts in the wrong language.
  const bool before = Str::CommandLineInEnglish();
  for (const auto& t : texts) {
    SCOPED_TRACE(t.Name);
    Str::CommandLineInEnglish() = false;
    const QString japanese = t.Text();
    Str::CommandLineInEnglish() = true;
    const QString english = t.Text();
    // These are all EXPECTs so that the loop always reaches the line that restores the setting; an
    // ASSERT would return before it.
    EXPECT_NE(english, japanese);
    EXPECT_FALSE(english.contains(JapaneseCharacter())) << english.toStdString();
    // A text without a Japanese character in its Japanese form fails here, so purely ASCII texts
    // do not belong in the table.
    EXPECT_TRUE(japanese.contains(JapaneseCharacter())) << japanese.toStdString();
    EXPECT_EQ(specifiers(english), specifiers(japanese)) << english.toStdString();
  }
  Str::CommandLineInEnglish() = before;
}

namespace {

// The columns a terminal gives a character: two for the wide and full-width forms.
int Columns(const QString& line) {
  int columns = 0;
  // Goes by UTF-16 units. A character beyond U+FFFF is a pair of surrogates, each counted as one
  // column, which makes two together.
  for (const QChar c : line) {
    const char16_t u = c.unicode();
    // The last ranges stop at FF60 because the half-width katakana after it take one column.
    const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) ||
                      (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) ||
                      (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) ||
                      (u >= 0xFFE0 && u <= 0xFFE6);
    // "a漢" gives 1 + 2 = 3.
    columns += wide ? 2 : 1;
  }
  return columns;
}

} // namespace

// The manual pages in English and Japanese: man renders each on 80 columns without a
// warning and within them, and both name the same options and exit codes. A line of
// Japanese breaks only where the page's .cflags lines allow, so each of its wide
// characters must be named there.
TEST(ManualPages, RenderCleanlyAndMatchEachOther) {
  if (QStandardPaths::findExecutable("man").isEmpty()) GTEST_SKIP() << "no man (man-db)";
  // The Japanese page cannot be rendered without its locale, so the whole test is skipped, the
  // English page included.
  if (!RunTool("locale", {"-a"}).toLower().contains("ja_jp.utf8")) GTEST_SKIP() << "no ja_JP.UTF-8 locale";
  const QString dir = QStringLiteral(TESS_FIXTURES "/../../res/desktop/");
  // English comes first: the comparisons after the loop rely on index 0 being the English page.
  const struct {
    const char* File;
    const char* Locale;
  } pages[] = {{"Tessaline.1", "C.UTF-8"}, {"Tessaline.ja.1", "ja_JP.UTF-8"}};
  // Applied to the source of the page, where a hyphen is written "\-". The option --line-numbers
  // stands there as \-\-line\-numbers and is matched as one name.
  const QRegularExpression option(QStringLiteral("\\\\-\\\\-[a-z0-9]+(?:\\\\-[a-z0-9]+)*"));
  // An exit code is a paragraph tagged by a number in bold, which in the source is the line ".TP"
  // followed by ".B" and the number. Entries tagged in any other way are not counted.
  const QRegularExpression exitCode(QStringLiteral("^\\.TP\\n\\.B ([0-9]+)$"),
                                    QRegularExpression::MultilineOption);
  std::vector<QSet<QString>> options;
  std::vector<QStringList> exitCodes;
  for (const auto& page : pages) {
    SCOPED_TRACE(page.File);
    const QString path = dir + QLatin1String(page.File);
    QProcess man;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ALL outweighs the other locale variables and MANWIDTH sets the width, so neither the
    // developer's language nor the size of the terminal affects the result. The pager settings are
    // removed for the same reason.
    env.insert("LC_ALL", page.Locale);
    env.insert("MANWIDTH", "80");
    env.remove("MANPAGER");
    env.remove("PAGER");
    man.setProcessEnvironment(env);
    // -l reads the page from the path and not from the installed manuals, and --warnings sends the
    // formatter's complaints to standard error, which must stay empty.
    man.start("man", {"--warnings", "-l", path});
    ASSERT_TRUE(man.waitForFinished(60000));
    EXPECT_EQ(man.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(man.readAllStandardError()), QString());
    const QString shown = QString::fromUtf8(man.readAllStandardOutput());
    // A page that came out empty or badly cut would pass every check of width, so a minimum length
    // is asked for as well.
    EXPECT_GT(shown.count(u'\n'), 100);
    for (const QString& line : shown.split(u'\n'))
      EXPECT_LE(Columns(line), 80) << line.toStdString();
    const QString source = QString::fromUtf8(QByteArray::fromStdString(ReadBytes(path)));
    // A set, since an option may be mentioned any number of times and in another order in the two
    // languages.
    QSet<QString> named;
    // "--option=value" stands for any option, in each page's own words.
    for (const QRegularExpressionMatch& m : option.globalMatch(source))
      if (m.captured() != QLatin1String("\\-\\-option")) named.insert(m.captured());
    options.push_back(named);
    QStringList codes;
    for (const QRegularExpressionMatch& m : exitCode.globalMatch(source))
      codes << m.captured(1);
    exitCodes.push_back(codes);
    // Collects the .cflags lines whole; the request names and numbers in them do no harm, as only
    // wide characters are looked up.
    QString breakable;
    for (const QString& line : source.split(u'\n'))
      if (line.startsWith(QLatin1String(".cflags "))) breakable += line;
    QString missing;
    // Goes through the whole source, comments included, and notes each wide character once, so
    // that a failure shows exactly which ones to add to the .cflags lines.
    for (const QChar c : source)
      if (Columns(c) == 2 && !breakable.contains(c) && !missing.contains(c)) missing += c;
    if (QLatin1String(page.File) != QLatin1String("Tessaline.1"))
      EXPECT_EQ(missing, QString()) << "wide characters that no .cflags line at the top names";
  }
  // Both lists have two entries at this point, since an ASSERT failing in the loop would have left
  // the test. Options are compared as sets, exit codes as lists in which the order counts.
  EXPECT_EQ(options[1], options[0]);
  EXPECT_EQ(exitCodes[1], exitCodes[0]);
  EXPECT_EQ(exitCodes[0], QStringList({"0", "1", "2", "3"}));
}
