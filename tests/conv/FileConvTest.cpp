// The converter registry with the kit beside the program, without it, and with a
// library of that name that lacks the kit's procedures.

#include "conv/FileConv.h"

#include "platform/SysUtils.h"
#include "TestUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <link.h>

#include <string>

namespace {

// Every test starts from a fresh registry that loads from the program's folder.
class FileConvTest : public ::testing::Test {
protected:
  void SetUp() override { Reset(QString()); }
  // Runs after the test's temporary folder is gone, so that the next test does not inherit a path
  // to it.
  void TearDown() override { Reset(QString()); }
  static void Reset(const QString& dir) {
    // Dropping the converters also forgets a failed load, which would otherwise last through the
    // following tests.
    DoneConverters();
    SetConverterLibraryDir(dir);
  }

  // Converts one line the way the text file store does, with the file's code.
  static std::string ReadLine(std::string line, int& fileCode) {
    // The code travels in and out through fileCode: what one line reveals is handed to the next
    // line, as within one file. A test starts a new "file" by setting the variable again.
    SetInputCode(fileCode);
    ConvertString(line);
    fileCode = GetInputCode();
    return line;
  }
};

TEST_F(FileConvTest, StartsWithThePlainConverterAndLoadsNothingUntilAsked) {
  EXPECT_EQ(GetCurrentConverter(), 0);
  EXPECT_EQ(GetConverterCode(0), jcAuto);
  EXPECT_EQ(GetConverterCode(1), jcAuto);
  SetCurrentConverter(1);
  TConvCodeList codes;
  GetConverterCodes(1, codes);
  // Choosing the converter and listing its codes must not load the library.
  EXPECT_EQ(GetConverter(1)->LoadState(), TConvClass::lsNotTried);

  // These are the EUC-JP bytes of two hiragana, text the kit would convert; converter 0 has to
  // hand them back unchanged.
  std::string line = "\xA4\xA2\xA4\xF3";
  SetCurrentConverter(0);
  ConvertString(line);
  EXPECT_EQ(line, "\xA4\xA2\xA4\xF3") << "the plain converter leaves every line alone";
  EXPECT_EQ(GetConverter(1)->LoadState(), TConvClass::lsNotTried);
}

TEST_F(FileConvTest, DescribesBothConvertersWithTheKitPresent) {
  TConvDllInfo plain;
  GetConverterInfo(0, plain);
  EXPECT_TRUE(plain.Available);
  EXPECT_EQ(plain.Name, QStringLiteral("使用しない"));
  EXPECT_EQ(plain.Version, QString());

  TConvDllInfo jcode;
  GetConverterInfo(1, jcode);
  EXPECT_TRUE(jcode.Available);
  EXPECT_EQ(jcode.Name, QStringLiteral("jcode.dll"));
  EXPECT_EQ(jcode.Version, QStringLiteral("1.0.0"));
  EXPECT_EQ(GetConverter(1)->LoadState(), TConvClass::lsLoaded);

  TConvCodeList codes;
  // The stale entry shows that the list is replaced, not added to: three codes are expected below,
  // not four.
  codes.append({QStringLiteral("stale"), 99});
  GetConverterCodes(1, codes);
  ASSERT_EQ(codes.size(), 3);
  EXPECT_EQ(codes[0].Text, QStringLiteral("自動判別"));
  EXPECT_EQ(codes[0].Code, jcAuto);
  EXPECT_EQ(codes[1].Text, QStringLiteral("ISO-2022-JP (JIS)"));
  EXPECT_EQ(codes[1].Code, jcJis);
  EXPECT_EQ(codes[2].Text, QStringLiteral("EUC-JP"));
  EXPECT_EQ(codes[2].Code, jcEuc);
  GetConverterCodes(0, codes);
  EXPECT_TRUE(codes.isEmpty());

  EXPECT_TRUE(IsConverterCodeValid(1, jcEuc));
  EXPECT_FALSE(IsConverterCodeValid(1, jcSjis)) << "Shift_JIS is not offered";
  EXPECT_FALSE(IsConverterCodeValid(0, jcAuto)) << "the plain converter offers no code";
  // The queries answer false for an index outside the table, where the setters raise.
  EXPECT_FALSE(IsConverterCodeValid(2, jcAuto));
  EXPECT_TRUE(IsConverterAvailable(0));
  EXPECT_TRUE(IsConverterAvailable(1));
  EXPECT_FALSE(IsConverterAvailable(-1));
  EXPECT_FALSE(IsConverterAvailable(2));
}

TEST_F(FileConvTest, DetectsOnceAndKeepsTheCodeFound) {
  SetCurrentConverter(1);
  int code = jcAuto;
  EXPECT_EQ(ReadLine("plain ascii", code), "plain ascii");
  EXPECT_EQ(code, jcAuto) << "ASCII leaves the code undecided";
  EXPECT_EQ(ReadLine("", code), "");
  EXPECT_EQ(code, jcAuto);
  // The escape sequences switch to JIS X 0208 and back to ASCII. Between them "0!" is the pair 30
  // 21, the first kanji of the set, which is 88 9F in Shift_JIS.
  EXPECT_EQ(ReadLine("\x1B$B0!\x1B(B", code), "\x88\x9F");
  EXPECT_EQ(code, jcJis);
  // EUC-looking bytes are now read as ISO-2022-JP, where they are kept as they stand.
  EXPECT_EQ(ReadLine("\xA4\xF3", code), "\xA4\xF3");
  // The missing closing escape does not stop the conversion, and the ASCII before the kanji stays.
  EXPECT_EQ(ReadLine("x\x1B$B0!", code), "x\x88\x9F");

  code = jcAuto;
  // EUC-JP is the JIS pair with 80 added to each byte: B0 A1 is 30 21 again and becomes 88 9F, and
  // A4 F3 becomes 82 F1.
  EXPECT_EQ(ReadLine("\xB0\xA1\xA4\xF3", code), "\x88\x9F\x82\xF1");
  EXPECT_EQ(code, jcEuc);

  code = jcAuto;
  // Shift_JIS is what the conversion produces, so such a line comes back as it was while its code
  // is still recorded.
  EXPECT_EQ(ReadLine("\x82\xA0", code), "\x82\xA0");
  EXPECT_EQ(code, jcSjis);
}

TEST_F(FileConvTest, KitSeesTheLineOnlyUpToANul) {
  SetCurrentConverter(1);
  int code = jcSjis;
  // The explicit length of 5 carries the NUL into the string; built from the bare literal, it
  // would end at "ab" and the test would show nothing.
  EXPECT_EQ(ReadLine(std::string("ab\0cd", 5), code), "ab");
  code = jcEuc;
  const std::string converted = ReadLine(std::string("\xB0\xA1\0\xB0\xA1", 5), code);
  EXPECT_EQ(converted, "\x88\x9F");
  // The terminator the kit works with must not end up as part of the line.
  EXPECT_NE(converted.back(), '\0');
  // Undecided: the kit converts nothing, and the line keeps all its bytes.
  code = jcAuto;
  EXPECT_EQ(ReadLine(std::string("ab\0cd", 5), code), std::string("ab\0cd", 5));
}

TEST_F(FileConvTest, MissingKitFailsOnceAndLeavesTextAlone) {
  QTemporaryDir empty;
  ASSERT_TRUE(empty.isValid());
  Reset(empty.path());

  TConvDllInfo info;
  GetConverterInfo(1, info);
  EXPECT_FALSE(info.Available);
  // The name is given even though the library is not there; only the version stays empty.
  EXPECT_EQ(info.Name, QStringLiteral("jcode.dll"));
  EXPECT_EQ(info.Version, QString());
  EXPECT_EQ(GetConverter(1)->LoadState(), TConvClass::lsFailed);
  EXPECT_FALSE(IsConverterAvailable(1));
  EXPECT_TRUE(IsConverterAvailable(0));

  SetCurrentConverter(1);
  int code = jcAuto;
  EXPECT_EQ(ReadLine("\x1B$B0!\x1B(B", code), "\x1B$B0!\x1B(B");
  EXPECT_EQ(code, jcAuto);
  // A code set beforehand makes no difference: without the kit, the EUC bytes stay as they are.
  code = jcEuc;
  EXPECT_EQ(ReadLine("\xB0\xA1", code), "\xB0\xA1");

  // A failed load is not tried again during the run, even once the kit is there.
  ASSERT_TRUE(
      QFile::copy(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libjcode.so")),
                  QDir(empty.path()).filePath(QStringLiteral("libjcode.so"))));
  // The library now lies in the searched folder, so only the remembered failure can explain the
  // answer.
  EXPECT_FALSE(IsConverterAvailable(1));
  EXPECT_EQ(GetConverter(1)->LoadState(), TConvClass::lsFailed);
}

// Callback for dl_iterate_phdr: a result other than 0 ends the walk, so data receives the first
// match. The main program is usually listed with an empty name, which matches nothing. Searching
// for "/libz.so" also finds versioned names such as "/usr/lib/libz.so.1".
int FindZlib(dl_phdr_info* info, size_t, void* data) {
  const std::string name = info->dlpi_name ? info->dlpi_name : "";
  if (name.find("/libz.so") != std::string::npos) {
    *static_cast<std::string*>(data) = name;
    return 1;
  }
  return 0;
}

// Any shared library without the kit's procedures will do; zlib is always loaded
// with Qt.
TEST_F(FileConvTest, LibraryWithoutTheProceduresConvertsNothing) {
  std::string zlib;
  dl_iterate_phdr(FindZlib, &zlib);
  if (zlib.empty()) GTEST_SKIP() << "no zlib among the loaded libraries";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The copy bears the kit's file name, so the registry opens it as if it were the kit.
  ASSERT_TRUE(
      QFile::copy(QString::fromStdString(zlib), QDir(dir.path()).filePath(QStringLiteral("libjcode.so"))));
  Reset(dir.path());

  TConvDllInfo info;
  GetConverterInfo(1, info);
  // Available says only that the library could be loaded; the empty version shows that its
  // procedures were not found.
  EXPECT_TRUE(info.Available) << "the library loads";
  EXPECT_EQ(info.Version, QString());

  SetCurrentConverter(1);
  int code = jcAuto;
  EXPECT_EQ(ReadLine("\xB0\xA1\xA4\xF3", code), "\xB0\xA1\xA4\xF3");
  EXPECT_EQ(code, jcAuto) << "no detection without JcodeDetect";
}

TEST_F(FileConvTest, ConverterIndexOutsideTheTableIsAProgrammingError) {
  EXPECT_THROW(SetCurrentConverter(2), EAssertionFailed);
  EXPECT_THROW(SetConverterCode(2, 0), EAssertionFailed);
  EXPECT_THROW(GetConverterCode(2), EAssertionFailed);
  // The refused index must not have been stored: the choice is still the initial 0.
  EXPECT_EQ(GetCurrentConverter(), 0);
}

TEST_F(FileConvTest, DoneConvertersForgetsTheChoices) {
  SetCurrentConverter(1);
  SetConverterCode(1, jcEuc);
  // Asking for availability loads the kit, so the converter, its code and its load state all
  // differ from their initial values before DoneConverters has to reset them.
  ASSERT_TRUE(IsConverterAvailable(1));
  DoneConverters();
  EXPECT_EQ(GetCurrentConverter(), 0);
  EXPECT_EQ(GetConverterCode(1), jcAuto);
  EXPECT_EQ(GetConverter(1)->LoadState(), TConvClass::lsNotTried);
}

} // namespace
