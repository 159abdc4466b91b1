// The conversion kit through its C ABI, loaded the way the program loads it.

#include "TestUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>

namespace {

using TDetect = int (*)(const char*, int);
using TConvert = int (*)(int, int, const char*, char*);
using TVersion = int (*)(char*);

// The library is loaded once for the whole suite, and the tests share its three function pointers
// through static members. Calls go through plain C signatures, so the function types above must
// match the exported functions: the casts check nothing.
class JcodeTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // Looked for beside the test executable, so the result does not depend on the working
    // directory.
    Lib = new QLibrary(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libjcode.so")));
    ASSERT_TRUE(Lib->load()) << Lib->errorString().toStdString();
    Detect = reinterpret_cast<TDetect>(Lib->resolve("JcodeDetect"));
    Convert = reinterpret_cast<TConvert>(Lib->resolve("JcodeConvert"));
    Version = reinterpret_cast<TVersion>(Lib->resolve("JcodeVersion"));
    // A symbol that cannot be resolved comes back as null. Checking all three here lets the tests
    // call them without a check of their own.
    ASSERT_TRUE(Detect && Convert && Version);
  }
  static void TearDownTestSuite() {
    // Destroying a QLibrary does not unload the library, so this has to be asked for while the
    // object still exists. The function pointers dangle from here on.
    Lib->unload();
    delete Lib;
  }

  // Converts to Shift_JIS; the result holds the bytes before the NUL and the count.
  static std::pair<std::string, int> ToSjis(int from, const std::string& source) {
    // Room for eight bytes per source byte and a little more. The filler is not NUL, so a missing
    // terminator cannot pass for one.
    std::string target(source.size() * 8 + 8, '\x7F');
    const int r = Convert(from, 4, source.c_str(), target.data());
    // The count includes the NUL, so "abc" returns 4 and gives three bytes of text. Cutting by
    // count and not at the first NUL keeps an embedded NUL visible to the comparison. A count of 0
    // must not reach the subtraction, which would ask for a huge string.
    return {r > 0 ? std::string(target.data(), static_cast<std::size_t>(r - 1)) : std::string(), r};
  }

  static inline QLibrary* Lib = nullptr;
  static inline TDetect Detect = nullptr;
  static inline TConvert Convert = nullptr;
  static inline TVersion Version = nullptr;
};

struct TDetectCase {
  const char* Name;
  // A std::string and not a pointer, because one case carries a NUL in the middle and needs its
  // explicit length of 5.
  std::string Text;
  int Expected; // with fallback 99, so that "valid in both" is told apart from 0
};

TEST_F(JcodeTest, DetectionFollowsBothPasses) {
  const TDetectCase cases[] = {
      {"empty", "", 0},
      {"ascii is valid in both", "abc", 99},
      {"escape sequence", "\x1B$B0!\x1B(B", 8},
      {"escape after ascii", "abc\x1B(J", 8},
      {"sjis hiragana", "\x82\xA0", 4},
      {"euc hiragana is also two sjis katakana", "\xA4\xA2", 99},
      {"euc pair whose trail is no sjis byte", "\xA4\xF3", 12},
      {"euc half-width katakana is also a sjis pair", "\x8E\xB1", 99},
      {"single katakana byte", "\xB1", 4},
      {"escape behind the first euc fault is not seen", "\x82\x1B$B", 0},
      {"euc lead byte before the NUL", "\xA4", 4},
      {"0x80 breaks euc, is one sjis byte", "\x80", 4},
      {"0xA0 breaks both", "\xA0", 0},
      {"0xA0 inside valid euc", "\xA4\xA2\xA0", 0},
      {"sjis lead 0xF0 is not accepted", "\xF0\x40", 0},
      {"0xFF breaks both", "\xFF", 0},
      {"sjis lead 0xEF", "\xEF\x40", 4},
      {"sjis trail 0x7F is invalid", "\x81\x7F", 0},
      {"euc pair, then a sjis-only pair", "\xB0\xA1\x82\xA0", 4},
      {"escape after valid euc", "\xB0\xA1\x1B$B", 8},
      {"0x8E with a trail outside katakana", "\x8E\xE0", 4},
      {"valid euc, invalid sjis lead at end", "\xA4\xA2\xF5\xA1", 12},
      {"text after an embedded NUL is never seen", std::string("ab\0\x82\xA0", 5), 99},
  };
  for (const TDetectCase& c : cases)
    EXPECT_EQ(Detect(c.Text.c_str(), 99), c.Expected) << c.Name;
  // A null text answers 0 and not the fallback, unlike the empty string's neighbour "abc", which
  // returns 99.
  EXPECT_EQ(Detect(nullptr, 99), 0);
  EXPECT_EQ(Detect("abc", 0), 0) << "the program's fallback leaves ASCII undecided";
}

struct TConvertCase {
  const char* Name;
  int From;
  std::string Source;
  std::string Expected;
  // Tells apart results whose text is equally empty: an empty Shift_JIS source gives 1 for its
  // NUL, an empty JIS or EUC source gives 0.
  int Count; // including the NUL; 0 for nothing converted
};

TEST_F(JcodeTest, ConvertsToShiftJis) {
  // JIS 30 21 and EUC B0 A1 are the same character, as EUC sets the high bit of both bytes. Two
  // rows share one lead byte: (0x30 + 1) / 2 + 0x70 = 0x88, and the even row puts the cell at 0x21
  // + 0x7E = 0x9F. Literals are split before a letter such as "b" because a hex escape would
  // otherwise swallow it as another digit.
  const TConvertCase cases[] = {
      {"ascii from jis", 8, "abc", "abc", 4},
      {"ascii from euc", 12, "abc", "abc", 4},
      {"ascii from sjis", 4, "abc", "abc", 4},
      {"kanji from jis", 8, "\x1B$B0!\x1B(B", "\x88\x9F", 3},
      {"kanji from jis, old escape", 8, "\x1B$@0!\x1B(B", "\x88\x9F", 3},
      {"kanji from euc", 12, "\xB0\xA1", "\x88\x9F", 3},
      {"half-width katakana from euc", 12, "\x8E\xB1", "\xB1", 2},
      {"half-width katakana from jis", 8, "\x1B(I1", "\xB1", 2},
      {"odd and even rows, low and high cells", 8, "\x1B$B$\"%\x60%\x7E\x1B(B", "\x82\xA0\x83\x80\x83\x9E",
       7},
      {"row above 0x5E", 8, "\x1B$Bt!\x1B(B", "\xEA\x9F", 3},
      {"euc to sjis, rows 0x5F and 0x60", 12, "\xDF\xA1\xE0\xFE", "\xE0\x40\xE0\xFC", 5},
      {"jis text around kanji", 8, "a\x1B$B0!\x1B(Bb",
       "a\x88\x9F"
       "b",
       5},
      {"back-to-back escapes all take effect", 8, "\x1B(B\x1B$B0!\x1B(B", "\x88\x9F", 3},
      {"jis state starts as ascii on every call", 8, "0!", "0!", 3},
      {"sjis is copied", 4, "\x82\xA0\xB1", "\x82\xA0\xB1", 4},
      {"auto, undecided: nothing converted", 0, "abc", "", 0},
      {"auto, decided: copied as sjis", 0, "\x82\xA0", "\x82\xA0", 3},
      {"auto, euc found: still copied as sjis", 0, "\xA4\xF3", "\xA4\xF3", 3},
      {"unknown source code", 5, "abc", "", 0},
      {"empty jis", 8, "", "", 0},
      {"empty euc", 12, "", "", 0},
      {"empty sjis", 4, "", "", 1},
      // Malformed input: never past the NUL, never an embedded NUL in the output.
      {"escape cut after ESC", 8, "a\x1B", "a", 2},
      {"escape cut after ESC $", 8, "a\x1B$", "a", 2},
      {"kanji byte without its partner", 8, "\x1B$B0", "0", 2},
      {"blank inside kanji", 8, "\x1B$B0!  0!", "\x88\x9F  \x88\x9F", 7},
      {"8-bit byte inside kanji", 8, "\x1B$B\xA4\xA2", "\xA4\xA2", 3},
      {"kana state keeps bytes outside its range", 8, "\x1B(I1 a\x80", "\xB1 a\x80", 5},
      {"euc lead byte at the end", 12, "a\xB0", "a\xB0", 3},
      {"euc 0x8E at the end", 12, "a\x8E", "a", 2},
      {"euc lead byte with an ascii trail", 12,
       "\xB0"
       "a",
       "\xB0"
       "a",
       3},
      {"euc code set 3 is one unknown character", 12,
       "\x8F\xB0\xA1"
       "a",
       "\x81\xAC"
       "a",
       4},
      {"euc 0x8F cut short", 12, "\x8F\xB0", "\x8F\xB0", 3},
      {"euc 0xFF", 12, "\xFF\xA1", "\xFF\xA1", 3},
  };
  for (const TConvertCase& c : cases) {
    const auto [text, count] = ToSjis(c.From, c.Source);
    EXPECT_EQ(count, c.Count) << c.Name;
    EXPECT_EQ(text, c.Expected) << c.Name;
  }
}

TEST_F(JcodeTest, RefusesOtherTargetsAndAnswersTheSizeQuery) {
  char target[64];
  EXPECT_EQ(Convert(4, 8, "abc", target), 0);
  EXPECT_EQ(Convert(4, 12, "abc", target), 0);
  EXPECT_EQ(Convert(4, 0, "abc", target), 0);
  EXPECT_EQ(Convert(4, 4, nullptr, target), 0);
  // A null target only measures. The nine source bytes shrink to "a", one two-byte character and
  // the NUL, as the escapes leave no output.
  EXPECT_EQ(Convert(8, 4, "a\x1B$B0!\x1B(B", nullptr), 4);
}

TEST_F(JcodeTest, VersionIsSizedThenCopied) {
  const int n = Version(nullptr);
  // Fatal, because the indexes below subtract 1 from n and would wrap around if it were 0.
  ASSERT_GT(n, 1);
  std::string text(static_cast<std::size_t>(n) + 4, '\x7F');
  EXPECT_EQ(Version(text.data()), n);
  EXPECT_EQ(text[static_cast<std::size_t>(n) - 1], '\0');
  EXPECT_EQ(text.substr(0, static_cast<std::size_t>(n) - 1), "1.0.0");
  // With "1.0.0" n is 6: the NUL sits at index 5, and the filler at index 6 must survive the copy.
  EXPECT_EQ(text[static_cast<std::size_t>(n)], '\x7F');
}

// Random byte strings, weighted towards the bytes that steer the kit, with the NUL
// as the last readable byte before an inaccessible page: reading past it faults.
// The target is exactly 8 bytes per source byte plus the NUL, with a canary after.
TEST_F(JcodeTest, MalformedInputStaysWithinBothBuffers) {
  const long page = ::sysconf(_SC_PAGESIZE);
  void* mem = ::mmap(nullptr, static_cast<std::size_t>(page) * 2, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mem, MAP_FAILED);
  // Protection works on whole pages, hence two of them: the first holds the source, the second
  // faults on any access.
  ASSERT_EQ(::mprotect(static_cast<char*>(mem) + page, static_cast<std::size_t>(page), PROT_NONE), 0);
  char* pageEnd = static_cast<char*>(mem) + page;

  const unsigned char steering[] = {0x1B, 0x24, 0x28, 0x40, 0x42, 0x49, 0x8E, 0x8F, 0xA1,
                                    0xDF, 0xFE, 0xFF, 0x80, 0xA0, 0x21, 0x7E, 0x5F, 0x60};
  // A fixed seed repeats the same inputs on each run, so a failure can be reproduced.
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> length(0, 48);
  // Starts at 1, since a NUL among the random bytes would end the source before n.
  std::uniform_int_distribution<int> anyByte(1, 255);
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof steering) - 1);
  std::bernoulli_distribution steer(0.6);
  const int codes[] = {0, 4, 8, 12};

  for (int round = 0; round < 50000; ++round) {
    const int n = length(rng);
    // For n = 3 the source starts four bytes before the boundary, which puts its NUL on the last
    // readable byte.
    char* source = pageEnd - n - 1;
    for (int i = 0; i < n; ++i)
      source[i] = static_cast<char>(steer(rng) ? steering[pick(rng)] : anyByte(rng));
    source[n] = '\0';

    const int detected = Detect(source, 99);
    ASSERT_TRUE(detected == 0 || detected == 4 || detected == 8 || detected == 12 || detected == 99);

    for (const int from : codes) {
      // For the longest source, 48 bytes, this is 385. The 16 bytes added below are the canary.
      const std::size_t limit = static_cast<std::size_t>(n) * 8 + 1;
      std::string target(limit + 16, '\x5A');
      const int r = Convert(from, 4, source, target.data());
      // Must precede the cast below, which would turn a negative count into a huge one.
      ASSERT_GE(r, 0);
      ASSERT_LE(static_cast<std::size_t>(r), limit);
      for (std::size_t i = limit; i < target.size(); ++i)
        ASSERT_EQ(target[i], '\x5A') << "wrote past the buffer";
      if (r > 0) {
        // The only NUL is the last byte written.
        ASSERT_EQ(std::strlen(target.c_str()), static_cast<std::size_t>(r - 1));
        ASSERT_LE(r, n + 1) << "at most one output byte per source byte here";
        // Measuring must agree with converting, or a caller that sizes its buffer this way would
        // get it wrong.
        ASSERT_EQ(Convert(from, 4, source, nullptr), r);
      }
    }
  }
  ::munmap(mem, static_cast<std::size_t>(page) * 2);
}

} // namespace
