// Files as people feed them to the store: compressed text, binaries, legacy
// encodings of other countries, UTF-16 and UTF-32 without a byte order mark, zero
// bytes and invalid Shift_JIS, each a real file.

#include "engine/FileMan.h"

#include "conv/Charset.h"
#include "conv/EncodingGuess.h"
#include "conv/FileConv.h"
#include "conv/InputFormat.h"
#include "main/BatchPrint.h"
#include "res/Strings.h"
#include "TestUtil.h"

#include <QDir>
#include <QScopeGuard>
#include <QFile>
#include <QScopeGuard>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace {

QString InputFixture(const char* name) {
  return FixturePath(QStringLiteral("input/") + QLatin1String(name));
}

// Every line of a scanned file, joined by line feeds.
QString Text(TFileMan& fm, int index = 0) {
  QStringList lines;
  for (int n = 1; n <= fm.GetLineCount(index); ++n)
    lines.append(fm.GetLine(index, n, 8));
  return lines.join(u'\n');
}

QString ReadUtf8(const QString& path) {
  const std::string bytes = ReadBytes(path);
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).trimmed();
}

class InputFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    DoneConverters();
    ASSERT_TRUE(FDir.isValid());
  }
  void TearDown() override { DoneConverters(); }

  TFileMan& Store(const QString& path, const QString& encoding = {}) {
    FStore = std::make_unique<TFileMan>();
    FStore->AddFile(path, encoding);
    return *FStore;
  }
  TFileMan& StoreBytes(const std::string& bytes, const QString& encoding = {}) {
    const QString path = FDir.filePath(QStringLiteral("f%1").arg(++FCount));
    WriteBytes(path, bytes);
    return Store(path, encoding);
  }

  QTemporaryDir FDir;
  std::unique_ptr<TFileMan> FStore;
  int FCount = 0;
};

TEST_F(InputFileTest, CompressedFilesReadAsTheTextInside) {
  const QString plain = ReadUtf8(InputFixture("plain.txt"));
  struct TCase {
    const char* File;
    TCompression Compression;
  } const cases[] = {{"text.gz", czGzip},   {"text.bz2", czBzip2}, {"text.xz", czXz},
                     {"text.zst", czZstd},  {"text.lz", czLzip}};
  for (const TCase& c : cases) {
    TFileMan& fm = Store(InputFixture(c.File));
    EXPECT_EQ(Text(fm), plain) << c.File;
    EXPECT_EQ(fm.GetInfo(0).Compression, c.Compression) << c.File;
    EXPECT_TRUE(fm.GetInfo(0).Fault.isEmpty()) << c.File;
    EXPECT_EQ(EncodingName(fm, 0), QStringLiteral("UTF-8 (%1)").arg(CompressionName(c.Compression)));
  }
}

TEST_F(InputFileTest, ABrokenCompressedFileGivesWhatDecompressedAndSaysWhy) {
  TFileMan& truncated = Store(InputFixture("truncated.gz"));
  EXPECT_GT(truncated.GetLineCount(0), 100);
  EXPECT_FALSE(truncated.GetInfo(0).Fault.isEmpty());
  TFileMan& broken = Store(InputFixture("broken.gz"));
  EXPECT_FALSE(broken.GetInfo(0).Fault.isEmpty());
  // The lines are read again, after another file, without the text changing.
  TFileMan fm;
  fm.AddFile(InputFixture("truncated.gz"));
  fm.AddFile(InputFixture("plain.txt"));
  const QString first = fm.GetLine(0, 100, 0);
  fm.GetLine(1, 1, 0);
  EXPECT_EQ(fm.GetLine(0, 100, 0), first);
}

// Text decompressed beyond the store's limit is left out, and the file says so; text
// of exactly the limit is whole.
TEST_F(InputFileTest, TextBeyondTheDecompressionLimitIsLeftOutAndSaid) {
  std::string text;
  for (int i = 0; text.size() < (3u << 19); ++i)
    text += "line " + std::to_string(i) + " of the text inside\n";
  const QString path = FDir.filePath(QStringLiteral("big.txt"));
  WriteBytes(path, text);
  RunTool(QStringLiteral("gzip"), {QStringLiteral("-k"), path});
  ASSERT_TRUE(QFile::exists(path + ".gz")) << "no gzip";
  const std::int64_t kept = TFileMan::DecompressedLimit();
  const auto restore = qScopeGuard([&] { TFileMan::DecompressedLimit() = kept; });
  const struct {
    std::int64_t Limit;
    QString Fault;
  } cases[] = {
      {1 << 20, Format(Str::DecompressedTextTooLong(), {QStringLiteral("1 MiB")})},
      {static_cast<std::int64_t>(text.size()), QString()},
      {static_cast<std::int64_t>(text.size()) + 1, QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Limit);
    TFileMan::DecompressedLimit() = c.Limit;
    TFileMan& fm = Store(path + ".gz");
    EXPECT_EQ(fm.GetInfo(0).Fault, c.Fault);
    const std::string inside = text.substr(0, static_cast<std::size_t>(c.Limit));
    const QString lastLine =
        QString::fromLatin1(inside.substr(inside.rfind('\n', inside.size() - 2) + 1)).trimmed();
    EXPECT_EQ(fm.GetLine(0, fm.GetLineCount(0), 0), lastLine);
    EXPECT_EQ(fm.GetLineCount(0),
              std::count(inside.begin(), inside.end(), '\n') + (inside.back() == '\n' ? 0 : 1));
  }
}

TEST_F(InputFileTest, BinaryFilesAreToldFromTextWithAStrayZeroByte) {
  std::mt19937 random(7);
  std::string noise(5000, '\0');
  for (char& c : noise)
    c = static_cast<char>(random());
  const auto utf16 = [](const char16_t* s, bool big) {
    std::string out;
    for (; *s; ++s)
      out += big ? std::string{char(*s >> 8), char(*s & 0xFF)} : std::string{char(*s & 0xFF), char(*s >> 8)};
    return out;
  };
  struct TCase {
    const char* Name;
    std::string Head;
    bool Binary;
  } const cases[] = {
      {"a program", ReadBytes(QStringLiteral("/bin/true")), true},
      {"an object file", ReadBytes(InputFixture("object.o")), true},
      {"a PNG icon", ReadBytes(InputFixture("icon.png")), true},
      {"random bytes", noise, true},
      {"text with one zero byte", std::string("NUL here:\0after\n", 16), false},
      {"UTF-16LE without a mark", utf16(u"plain text\nline two\n", false), false},
      {"UTF-16BE without a mark", utf16(u"plain text\nline two\n", true), false},
      {"Shift_JIS", Sjis("日本語のテキストです。\n"), false},
      {"escapes of a terminal", "\x1b[1mbold\x1b[0m and over\bstrike\n", false},
      {"an empty file", "", false},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(LooksBinary(c.Head), c.Binary) << c.Name;
}

// Controls are counted wherever they stand in a head, also among high bytes: each
// of two stray bytes in fewer than 40 is enough to make a file binary, text
// controls are not.
TEST_F(InputFileTest, EveryStrayControlIsCountedWhereverItStands) {
  const std::string text = "Ab\xA0\xFF"
                           "cdefgh ijk\x80lmnop qrs tuvwxyz";
  ASSERT_LT(text.size(), 40u);
  EXPECT_FALSE(LooksBinary(text));
  for (std::size_t at = 0; at + 1 < text.size(); ++at) {
    for (const char* pair : {"\x01\x7F", "\x1F\x1F", "\x7F\x0E"}) {
      std::string head = text;
      head[at] = pair[0];
      head[at + 1] = pair[1];
      EXPECT_TRUE(LooksBinary(head)) << "stray bytes at " << at;
    }
    std::string head = text;
    head[at] = '\t';
    head[at + 1] = '\x1B';
    EXPECT_FALSE(LooksBinary(head)) << "a tab and an escape at " << at;
    head[at] = '\0';
    head[at + 1] = '\0';
    EXPECT_TRUE(LooksBinary(head + std::string(2, '\0'))) << "four zero bytes from " << at;
  }
}

// The head is the first bytes of a file up to the size asked, whatever the file's
// length against it; a file that tells no size of its own (under /proc) is read to
// its end all the same.
TEST_F(InputFileTest, TheHeadIsTheFirstBytesUpToItsSize) {
  QTemporaryDir dir;
  std::string bytes;
  for (int i = 0; i < 300; ++i)
    bytes.push_back(static_cast<char>('a' + i % 26));
  for (const std::size_t length : {0, 1, 63, 64, 65, 200}) {
    const QString path = dir.filePath(QString::number(length));
    WriteBytes(path, bytes.substr(0, length));
    const TInputHead head = ReadInputHead(path, 64);
    EXPECT_EQ(head.Error, 0) << length;
    EXPECT_EQ(head.Bytes, bytes.substr(0, std::min<std::size_t>(length, 64))) << length;
  }
  const TInputHead status = ReadInputHead(QStringLiteral("/proc/self/status"), 4096);
  EXPECT_EQ(status.Error, 0);
  EXPECT_EQ(status.Bytes.substr(0, 5), "Name:");
}

// The heads of many files read on several threads come back in the files' order,
// each as reading it alone gives it: the missing file, the folder and the gzip
// file among them at their places.
TEST_F(InputFileTest, HeadsReadTogetherAreEachFilesOwnInOrder) {
  QTemporaryDir dir;
  QStringList paths;
  for (int i = 0; i < 60; ++i) {
    const QString path = dir.filePath(QStringLiteral("f%1").arg(i));
    WriteBytes(path, std::string(static_cast<std::size_t>(i * 7), static_cast<char>('a' + i % 26)));
    paths.append(path);
  }
  paths.insert(10, dir.filePath("missing"));
  QDir(dir.path()).mkdir("folder");
  paths.insert(20, dir.filePath("folder"));
  const QString gz = dir.filePath("text.gz");
  WriteBytes(gz, ReadBytes(FixturePath("input/text.gz")));
  paths.insert(30, gz);
  for (const int threads : {1, 3, 8, 100}) {
    const std::vector<TInputHead> heads = ReadInputHeads(paths, 64, threads);
    ASSERT_EQ(heads.size(), static_cast<std::size_t>(paths.size())) << threads;
    for (qsizetype i = 0; i < paths.size(); ++i) {
      const TInputHead alone = ReadInputHead(paths[i], 64);
      const TInputHead& h = heads[static_cast<std::size_t>(i)];
      EXPECT_EQ(std::tie(h.Bytes, h.Error, h.Whole, h.Compression),
                std::tie(alone.Bytes, alone.Error, alone.Whole, alone.Compression))
          << threads << " " << paths[i].toStdString();
    }
    EXPECT_NE(heads[10].Error, 0);
    EXPECT_NE(heads[20].Error, 0);
    EXPECT_EQ(heads[30].Compression, czGzip);
  }
  EXPECT_TRUE(ReadInputHeads({}, 64, 4).empty());
}

TEST_F(InputFileTest, UnicodeWithoutAByteOrderMarkIsFoundByItsZeroBytes) {
  const QString text = QStringLiteral("UTF-16 text, ünïcode\nsecond line");
  struct TCase {
    const char* Codec;
    TTextEncoding Encoding;
  } const cases[] = {{"UTF-16LE", teUtf16LE}, {"UTF-16BE", teUtf16BE}, {"UTF-32LE", teUtf32LE}, {"UTF-32BE", teUtf32BE}};
  for (const TCase& c : cases) {
    QStringEncoder encoder(c.Codec, QStringConverter::Flag::Stateless);
    const QByteArray bytes = encoder.encode(text + u'\n');
    TFileMan& fm = StoreBytes(bytes.toStdString());
    EXPECT_EQ(fm.GetInfo(0).Encoding, c.Encoding) << c.Codec;
    EXPECT_EQ(Text(fm), text) << c.Codec;
  }
}

TEST_F(InputFileTest, ZeroBytesAndInvalidShiftJisPrintAsCountedMarks) {
  TFileMan& nul = StoreBytes(std::string("NUL here:\0after\n", 16));
  EXPECT_EQ(Text(nul), QStringLiteral("NUL here:\uFFFDafter"));
  EXPECT_EQ(nul.ReplacedChars(0), 1);
  TFileMan& sjis = StoreBytes(Sjis("日本語の文章です。") + "\x81\x20" + Sjis("正しくない") + "\n");
  EXPECT_EQ(sjis.GetInfo(0).Encoding, teLegacy);
  EXPECT_EQ(Text(sjis), QStringLiteral("日本語の文章です。\uFFFD 正しくない"));
  EXPECT_EQ(sjis.ReplacedChars(0), 1);
  // Read again (the drawing after the layout), a line is not counted twice.
  sjis.GetLine(0, 1, 0);
  EXPECT_EQ(sjis.ReplacedChars(0), 1);
}

// Each fixture is three lines of this machine's own translations in one legacy
// encoding; its .utf8 twin holds what they say.
TEST_F(InputFileTest, LegacyEncodingsReadAsThemselvesDetectedOrNamed) {
  const QDir dir(FixturePath(QStringLiteral("input")));
  const QStringList files = dir.entryList({QStringLiteral("legacy-*.txt")}, QDir::Files, QDir::Name);
  ASSERT_GE(files.size(), 20);
  // Three lines are little to go by: a few of them are too short for the detector's
  // models, and need their name.
  const QStringList tooShortToDetect = {QStringLiteral("he.ISO-8859-8"), QStringLiteral("he.WINDOWS-1255"),
                                        QStringLiteral("vi.WINDOWS-1258"), QStringLiteral("lt.WINDOWS-1257"),
                                        QStringLiteral("uk.KOI8-U")};
  int detected = 0;
  for (const QString& file : files) {
    const QString corpus = file.mid(7, file.size() - 11);
    const QString encoding = corpus.section(u'.', 1);
    const QString expected = ReadUtf8(dir.filePath(file.left(file.size() - 4) + QStringLiteral(".utf8")));
    TFileMan& named = Store(dir.filePath(file), encoding);
    EXPECT_EQ(Text(named), expected) << file.toStdString() << " named";
    EXPECT_EQ(named.ReplacedChars(0), 0) << file.toStdString();
    TFileMan& fm = Store(dir.filePath(file));
    const bool same = Text(fm) == expected;
    detected += same;
    if (!tooShortToDetect.contains(corpus))
      EXPECT_TRUE(same) << file.toStdString() << " detected as " << EncodingName(fm, 0).toStdString();
  }
  EXPECT_GE(detected, files.size() - tooShortToDetect.size());
}

TEST_F(InputFileTest, JapaneseStaysJapaneseWhereValidPairsAloneWouldMislead) {
  struct TCase {
    const char* Name;
    std::string Bytes;
    TTextEncoding Encoding;
  } const cases[] = {
      {"kanji alone", Sjis("日本語\n"), teLegacy},
      {"NEC symbols alone", Sjis("∑∑∑∑\n"), teLegacy},
      {"EUC-JP kana", "\xA4\xB3\xA4\xF3\xA4\xCB\xA4\xC1\xA4\xCF\n", teLegacy},
      {"ISO-2022-JP", "\x1B$B$3$s$K$A$O\x1B(B\n", teLegacy},
      // Latin-1 "été" is a valid Shift_JIS pair; German umlauts are half-width kana.
      {"French", "L'\xE9t\xE9 est arriv\xE9, c'est l'\xE9t\xE9 \xE0 la plage\n", teCharset},
      {"German", "f\xFCr deutsche M\xFCnchen \xDC" "BERSICHT \xFC" "ber gro\xDF" "e Stra\xDF" "en\n", teCharset},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(StoreBytes(c.Bytes).GetInfo(0).Encoding, c.Encoding) << c.Name;
}

TEST_F(InputFileTest, TheEncodingNamedInTheSettingsHoldsForEveryFile) {
  const std::string latin = "Gr\xFC\xDF" "e\n";
  SetInputEncoding(QStringLiteral("ISO-8859-1"));
  EXPECT_EQ(Text(StoreBytes(latin)), QStringLiteral("Grüße"));
  // The name of a file wins over the settings'.
  EXPECT_EQ(Text(StoreBytes("\xC7\xD2\xC9\xCD\n", QStringLiteral("koi8-r"))), QStringLiteral("грим"));
  SetInputEncoding(QString());
  EXPECT_EQ(ResolveEncoding(QStringLiteral("no-such-code")).Kind, neUnknown);
  EXPECT_EQ(ResolveEncoding(QStringLiteral("latin1")).Kind, neCharset);
  EXPECT_EQ(ResolveEncoding(QStringLiteral("AUTO")).Kind, neAuto);
  EXPECT_EQ(ResolveEncoding(QStringLiteral("cp932")).Kind, neShiftJis);
}

} // namespace

// The encoding a listing names for a file is the one the file list's column shows:
// text of ASCII alone is "ASCII" in both, an escape keeps it in the Japanese way
// (ISO-2022-JP is made of ASCII bytes), and a byte order mark decides before both.
TEST_F(InputFileTest, AListingNamesTheEncodingAsTheFileListDoes) {
  struct TCase {
    const char* Name;
    std::string Bytes;
    const char* Shown;
  } const cases[] = {
      {"ASCII text", "int main(void) { return 0; }\n", "ASCII"},
      {"an empty file", "", "ASCII"},
      {"ASCII with an escape", "ISO\x1B$B$3$s\x1B(B\n", "Shift_JIS"},
      {"Shift_JIS", Sjis("日本語の文章です\n"), "Shift_JIS"},
      {"UTF-8", "caf\xC3\xA9 cr\xC3\xA8me\n", "UTF-8"},
      {"ASCII after a byte order mark",
       "\xEF\xBB\xBF"
       "abc\n",
       "UTF-8"},
      {"UTF-16LE",
       std::string("\xFF\xFE"
                   "a\0\n\0",
                   6),
       "UTF-16LE"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFileMan& fm = StoreBytes(c.Bytes);
    EXPECT_EQ(EncodingName(fm, 0), QLatin1String(c.Shown));
    EXPECT_EQ(GuessEncodingName(c.Bytes, TEncodingGuessSettings::Current()), QLatin1String(c.Shown));
  }
  // With Unicode detection off, neither looks further than the Japanese way.
  const bool detect = GetDetectUnicode();
  const auto restore = qScopeGuard([detect] { SetDetectUnicode(detect); });
  SetDetectUnicode(false);
  EXPECT_EQ(EncodingName(StoreBytes("abc\n"), 0), "Shift_JIS");
  EXPECT_EQ(GuessEncodingName("abc\n", TEncodingGuessSettings::Current()), "Shift_JIS");
}
