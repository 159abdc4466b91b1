/*
 * Checks how typed settings are turned into text in an ini-style file and back, and how stored
 * window rectangles are made to fit a screen. Most file tests take one of two paths: they put raw
 * bytes in the file and read them through a TConfigIo in cmRead mode, or write through one in
 * cmWrite mode and compare the raw bytes. Both paths meet at FPath, which the fixture provides, so
 * the file is the only state shared between the steps of a test. The rectangle and comma-text
 * tests call plain functions and need no file.
 */
#include "settings/ConfigMan.h"
#include "SettingsFixture.h"
#include "platform/SysUtils.h"
#include "TestUtil.h"

#include <QFile>
#include <QRegularExpression>

#include <climits>
#include <limits>
#include <optional>

namespace {

// Store replaces the whole file and Stored looks at the bytes without TConfigIo, so a mistake made
// alike in reading and writing can't cancel itself out. Stored pays no heed to sections: the first
// line with the key wins.
class ConfigIoTest : public SettingsTest {
protected:
  // The file holds one section "S" with one key "K" of the given raw value.
  void Store(const std::string& raw) { WriteBytes(FPath, "[S]\nK=" + raw + "\n"); }

  // The raw value of key in the file as written, or "<none>".
  std::string Stored(const std::string& key) {
    const std::string text = ReadBytes(FPath);
    // The leading newline makes the key match only at the start of a line, so "K" is not found
    // inside a longer key. The text gets one in front as well, so that a key on the very first
    // line is found too.
    const std::string prefix = "\n" + key + "=";
    const std::size_t at = ("\n" + text).find(prefix);
    if (at == std::string::npos) return "<none>";
    // The match was made in text shifted by one, hence the -1. For "[S]\nK=12\n" the prefix of 3
    // characters is found at 4, so the value begins at 4 + 3 - 1 = 6 in the unshifted text.
    const std::size_t begin = at + prefix.size() - 1;
    // Without a closing newline find gives npos; the length is then far too large and substr stops
    // at the end of the text.
    return text.substr(begin, text.find('\n', begin) - begin);
  }
};

// These have to match the section and key that Store spells out in its text.
const QString S = QStringLiteral("S");
const QString K = QStringLiteral("K");

} // namespace

TEST_F(ConfigIoTest, StringsAreQuotedAndKeepTheirBlanks) {
  // Quotes inside a value are not escaped: in"ner is stored as "in"ner", and "quoted" gets a
  // second pair around its own. Reading must therefore strip just the outer pair, and the blanks
  // inside that pair survive.
  const char* values[] = {"%d : ", "  both  ", "", "in\"ner", "\"quoted\"", "ＭＳ ゴシック", "a,b"};
  for (const char* v : values) {
    const QString value = QString::fromUtf8(v);
    // The writer is a temporary that ends with this statement, and the bytes are checked straight
    // afterwards, so the value must be in the file by then.
    TConfigIo(S, cmWrite).WriteString(K, value);
    EXPECT_EQ(Stored("K"), "\"" + std::string(v) + "\"");
    EXPECT_EQ(TConfigIo(S, cmRead).ReadString(K, QStringLiteral("def")), value) << v;
  }
}

TEST_F(ConfigIoTest, IntegerGrammar) {
  // The default -99 is none of the valid numbers here, so getting it back means the text was
  // refused. A refused number is not clipped or cut short: 2147483648 does not become INT_MAX, nor
  // "12abc" 12.
  const struct {
    const char* raw;
    int expected;
  } cases[] = {
      {"12", 12},
      {"-12", -12},
      {"+7", 7},
      {"  12  ", 12},  // blanks around the value are trimmed
      {"\" 12\"", 12}, // spaces before the number are allowed
      {"\"12\"", 12},  // quotes are removed first
      {"0x10", 16},
      {"0X10", 16},
      {"x10", 16},
      {"$10", 16},
      {"$7FFFFFFF", INT_MAX},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
      {"2147483648", -99}, // does not fit in 32 signed bits
      {"99999999999", -99},
      {"abc", -99},
      {"", -99},
      {"12abc", -99}, // the whole value must be a number
      {"1 2", -99},
      {"1.5", -99},
      {"0x", -99},
  };
  for (const auto& c : cases) {
    Store(c.raw);
    EXPECT_EQ(TConfigIo(S, cmRead).ReadInteger(K, -99), c.expected) << "value: " << c.raw;
  }
  EXPECT_EQ(TConfigIo(S, cmRead).ReadInteger(QStringLiteral("Missing"), -99), -99);

  // Written as a subtraction because 2147483648 alone does not fit in an int, so -2147483648 would
  // be an expression of a wider type.
  TConfigIo(S, cmWrite).WriteInteger(K, -2147483647 - 1);
  EXPECT_EQ(Stored("K"), "-2147483648");
}

TEST_F(ConfigIoTest, Booleans) {
  // Each text is read with both defaults. Equal results show that the stored number decided, with
  // nonzero as true; results that differ show a fall back to the default, as for the words "true"
  // and "yes", which are not numbers.
  const struct {
    const char* raw;
    bool ifDefaultFalse;
    bool ifDefaultTrue;
  } cases[] = {
      {"1", true, true},     {"0", false, false},   {"2", true, true}, {"-1", true, true},
      {"0x0", false, false}, {"true", false, true}, {"", false, true}, {"yes", false, true},
  };
  for (const auto& c : cases) {
    Store(c.raw);
    EXPECT_EQ(TConfigIo(S, cmRead).ReadBool(K, false), c.ifDefaultFalse) << c.raw;
    EXPECT_EQ(TConfigIo(S, cmRead).ReadBool(K, true), c.ifDefaultTrue) << c.raw;
  }
  TConfigIo(S, cmWrite).WriteBool(K, true);
  EXPECT_EQ(Stored("K"), "1");
  TConfigIo(S, cmWrite).WriteBool(K, false);
  EXPECT_EQ(Stored("K"), "0");
}

TEST_F(ConfigIoTest, StringListsWriteAndReadBack) {
  // Two layers of quotes are at work. An item with a blank, comma, quote or tab is quoted with its
  // inner quotes doubled, then the joined list gets one more pair. That keeps a list of one empty
  // item, stored as four quotes, apart from an empty list, stored as two.
  const struct {
    QStringList list;
    const char* stored;
  } cases[] = {
      {{"*.*", "*.txt", "*.c; *.h; *.cpp", "*.pas"}, R"("*.*,*.txt,"*.c; *.h; *.cpp",*.pas")"},
      {{""}, R"("""")"},
      {{}, R"("")"},
      {{"a", "", "b"}, R"("a,,b")"},
      {{"say \"hi\"", "x,y", "tab\there"}, "\"\"say \"\"hi\"\"\",\"x,y\",\"tab\there\"\""},
      {{"日本 語", "漢字"}, R"(""日本 語",漢字")"},
  };
  for (const auto& c : cases) {
    TConfigIo(S, cmWrite).WriteStrings(K, c.list);
    EXPECT_EQ(Stored("K"), c.stored);
    // The old entry shows that reading replaces the list instead of adding to it; a missing key
    // further down must likewise leave it empty.
    QStringList back{QStringLiteral("stale")};
    TConfigIo(S, cmRead).ReadStrings(K, back);
    EXPECT_EQ(back, c.list) << c.stored;
  }
  QStringList missing{QStringLiteral("stale")};
  TConfigIo(S, cmRead).ReadStrings(QStringLiteral("Missing"), missing);
  EXPECT_TRUE(missing.isEmpty());
}

TEST(CommaText, ReadsHandWrittenText) {
  // Reading is more lenient than writing: a blank, tab or newline separates items as a comma does,
  // and a closing quote ends its item even when text follows directly.
  const struct {
    const char* text;
    QStringList expected;
  } cases[] = {
      {"a, b ,c", {"a", "b", "c"}},
      {"a b", {"a", "b"}}, // unquoted blanks end an item
      {"  \"x y\"  ", {"x y"}},
      {"a,", {"a", ""}}, // a comma at the very end adds an empty item
      {"a, ", {"a"}},    // ... but not when blanks follow it
      {",", {"", ""}},
      {"\"a\"b", {"a", "b"}},
      {"\"open", {"open"}}, // no closing quote: the item runs to the end
      {"\"a\"\"\"", {"a\""}},
      {"   ", {}},
      {"a\tb\nc", {"a", "b", "c"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CommaTextToList(QString::fromUtf8(c.text)), c.expected) << c.text;
  // The NUL is joined on as a QChar because the table's char pointers would already end at it when
  // converted.
  EXPECT_EQ(CommaTextToList(QStringLiteral("a,b") + QChar(0) + QStringLiteral(",c")),
            QStringList({"a", "b"})); // a NUL ends the text
}

TEST_F(ConfigIoTest, Rectangles) {
  const TRect before{9, 9, 9, 9};
  // The number of parts is checked before a side is stored, so "1,2,3" changes nothing, while
  // "1,2,x,4" has stored two sides when it fails. A fifth part is ignored. A caller can't count on
  // the rectangle being unchanged after false.
  const struct {
    const char* raw;
    bool ok;
    TRect expected;
  } cases[] = {
      {"\"1,2,3\"", false, {9, 9, 9, 9}},   {"\"1,2,3,4,5\"", true, {1, 2, 3, 4}},
      {"\"1,2,x,4\"", false, {1, 2, 9, 9}}, // the sides before the bad one are stored
      {"1, 2, 3, 4", true, {1, 2, 3, 4}},   {"\"-1,$10,0x20,4\"", true, {-1, 16, 32, 4}},
      {"\"\"", false, {9, 9, 9, 9}},        {"\"1,,3,4\"", false, {1, 9, 9, 9}},
  };
  for (const auto& c : cases) {
    Store(c.raw);
    TRect r = before;
    EXPECT_EQ(TConfigIo(S, cmRead).ReadRect(K, r), c.ok) << c.raw;
    EXPECT_EQ(r, c.expected) << c.raw;
  }
  TRect r = before;
  EXPECT_FALSE(TConfigIo(S, cmRead).ReadRect(QStringLiteral("Missing"), r));
  EXPECT_EQ(r, before);

  const TRect written{-10, 20, 300, 400};
  TConfigIo(S, cmWrite).WriteRect(K, written);
  EXPECT_EQ(Stored("K"), "\"-10,20,300,400\"");
  ASSERT_TRUE(TConfigIo(S, cmRead).ReadRect(K, r));
  EXPECT_EQ(r, written);
  // Right and Bottom lie one past the last pixel, whereas QRect::right() is the last pixel itself:
  // here the width is 300 - -10 = 310 and QRect::right() is 299. The conversion back has to add
  // that one again.
  EXPECT_EQ(TRect::FromQRect(*written.ToQRect()), written);
}

// Four integers of a hand-edited file: a side beyond the largest widget size is
// refused, so that no width, height or intersection wraps around.
TEST(TRectTest, ToQRectRefusesWhatDoesNotFit) {
  const int big = std::numeric_limits<int>::max();
  const int small = std::numeric_limits<int>::min();
  const int far = TRect::MaxCoordinate;
  // The limit applies to each side, not just to the size: the rectangle at small is only 640 by
  // 400 and is refused all the same. With the sides at -far and far, the width 2 * far must still
  // fit in an int.
  const struct {
    TRect rect;
    std::optional<QRect> expected;
  } cases[] = {
      {{10, 20, 110, 70}, QRect(10, 20, 100, 50)},
      {{small, small, big, big}, std::nullopt},
      {{-1, 0, big, 10}, std::nullopt},
      {{0, small, 10, 1}, std::nullopt},
      {{0, 0, big, big}, std::nullopt},
      {{small, small, -1, -1}, std::nullopt},
      {{small, small, small + 640, small + 400}, std::nullopt},
      {{-far, -far, far, far}, QRect(-far, -far, 2 * far, 2 * far)},
      {{-far - 1, 0, 0, 10}, std::nullopt},
      {{0, 0, 10, far + 1}, std::nullopt},
      {{50, 50, 40, 40}, QRect(50, 50, -10, -10)}, // mirrored: the caller decides
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.rect.ToQRect(), c.expected)
        << c.rect.Left << "," << c.rect.Top << "," << c.rect.Right << "," << c.rect.Bottom;
  }
  // Back the other way, the far side stops at the end of the coordinates.
  EXPECT_EQ(TRect::FromQRect(QRect(QPoint(big - 5, 0), QPoint(big, 9))), (TRect{big - 5, 0, big, 10}));
}

TEST(TRectTest, LimitSizeToAreaKeepsThePlace) {
  const QRect area(0, 30, 1280, 994);
  // Width and height are cut separately and the corner stays put, even outside the area: the last
  // case keeps x -50 and y 2000 and only its width drops from 2000 to 1280.
  const struct {
    QRect rect, expected;
  } cases[] = {
      {QRect(10, 40, 800, 600), QRect(10, 40, 800, 600)},
      {QRect(0, 0, 100000, 100000), QRect(0, 0, 1280, 994)},
      {QRect(-50, 2000, 2000, 300), QRect(-50, 2000, 1280, 300)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LimitSizeToArea(c.rect, area), c.expected);
  EXPECT_EQ(LimitSizeToArea(QRect(0, 0, 5000, 5000), QRect()), QRect(0, 0, 5000, 5000)); // no screen
}

TEST(TRectTest, MoveIntoAreaKeepsTheSizeAndMovesTheLeast) {
  const QRect area(0, 30, 1280, 994); // bottom 1023
  // The far edge is applied first and the near edge last. At x 1200 and width 800 the result is
  // 1280 - 800 = 480; for width 2000 it would be -720, which the left edge raises to 0.
  // Vertically, 30 + 994 - 600 = 424.
  const struct {
    QRect rect, expected;
  } cases[] = {
      {QRect(10, 40, 800, 600), QRect(10, 40, 800, 600)},
      {QRect(640, 500, 1280, 994), QRect(0, 30, 1280, 994)},  // saved on a larger screen
      {QRect(1200, 40, 800, 600), QRect(480, 40, 800, 600)},  // off the right
      {QRect(10, 900, 800, 600), QRect(10, 424, 800, 600)},   // off the bottom
      {QRect(-300, -20, 800, 600), QRect(0, 30, 800, 600)},   // off the left and top
      {QRect(-300, 40, 2000, 300), QRect(0, 40, 2000, 300)},  // wider: the left edge wins
      {QRect(10, 2000, 300, 1200), QRect(10, 30, 300, 1200)}, // taller: the top edge wins
  };
  for (const auto& c : cases)
    EXPECT_EQ(MoveIntoArea(c.rect, area), c.expected) << c.rect.x() << "," << c.rect.y();
  EXPECT_EQ(MoveIntoArea(QRect(5000, 5000, 10, 10), QRect()), QRect(5000, 5000, 10, 10)); // no screen
}

TEST_F(ConfigIoTest, FontsLiveInSubSections) {
  TFont font;
  font.Name = QStringLiteral("ＭＳ 明朝");
  font.Size = 12;
  font.Charset = 128;
  font.Pitch = fpFixed;
  font.Style = fsBold | fsStrikeOut;
  TConfigIo(QStringLiteral("Format"), cmWrite).WriteFont(QStringLiteral("HeaderFont"), font);
  // The sub-section name is the section, a dot and the key. No [Format] header appears, since no
  // key was written directly in that section.
  EXPECT_EQ(ReadBytes(FPath), "[Format.HeaderFont]\n"
                              "TypeFace=\"ＭＳ 明朝\"\n"
                              "Size=12\n"
                              "Charset=128\n"
                              "Pitch=2\n"
                              "Style.Bold=1\n"
                              "Style.Italic=0\n"
                              "Style.Underline=0\n"
                              "Style.StrikeOut=1\n");
  TConfigIo io(QStringLiteral("Format"), cmRead);
  TFont back;
  back.Color = Qt::red; // not kept in the file, so left alone
  ASSERT_TRUE(io.ReadFont(QStringLiteral("HeaderFont"), back));
  EXPECT_EQ(io.Section(), QStringLiteral("Format")); // restored afterwards
  EXPECT_EQ(back.Name, font.Name);
  EXPECT_EQ(back.Size, 12);
  EXPECT_EQ(back.Charset, 128);
  EXPECT_EQ(back.Pitch, fpFixed);
  EXPECT_EQ(back.Style, fsBold | fsStrikeOut);
  EXPECT_EQ(back.Color, QColor(Qt::red));
}

TEST_F(ConfigIoTest, FontWithoutFaceOrSizeIsNotRead) {
  // Each section lacks one thing: A has size 0, B no face, C an empty face and D a size that is no
  // number. B's bold flag must not reach the font either, as a font is read whole or not at all.
  WriteBytes(FPath, "[Format.A]\nTypeFace=\"X\"\nSize=0\nCharset=1\n"
                    "[Format.B]\nSize=10\nStyle.Bold=1\n"
                    "[Format.C]\nTypeFace=\"\"\nSize=10\n"
                    "[Format.D]\nTypeFace=Y\nSize=abc\n");
  TConfigIo io(QStringLiteral("Format"), cmRead);
  for (const char* key : {"A", "B", "C", "D", "Missing"}) {
    TFont font;
    const TFont untouched = font;
    EXPECT_FALSE(io.ReadFont(QString::fromLatin1(key), font)) << key;
    EXPECT_EQ(font, untouched) << key;
  }
  EXPECT_EQ(io.Section(), QStringLiteral("Format"));
}

TEST_F(ConfigIoTest, WrongDirectionRaisesAssertionAndTouchesNothing) {
  // The line number in the message moves with edits to the source, so any digits are accepted.
  const QRegularExpression message(QStringLiteral(R"(^Assertion failure \(ConfigMan, line \d+\)$)"));
  // Reaching the line after the call means that nothing was thrown. An error of another type is
  // not caught here and fails the test by itself.
  auto expectAssertion = [&](const char* what, auto&& call) {
    try {
      call();
      ADD_FAILURE() << what << ": no error";
    } catch (const EAssertionFailed& e) {
      EXPECT_TRUE(message.match(e.Message()).hasMatch()) << what << ": " << e.Message().toStdString();
    }
  };
  TConfigIo writer(S, cmWrite);
  TConfigIo reader(S, cmRead);
  TFont font;
  QStringList list;
  expectAssertion("ReadBool", [&] { writer.ReadBool(K, false); });
  expectAssertion("ReadInteger", [&] { writer.ReadInteger(K, 0); });
  expectAssertion("ReadString", [&] { writer.ReadString(K, {}); });
  expectAssertion("ReadStrings", [&] { writer.ReadStrings(K, list); });
  expectAssertion("ReadFont", [&] { writer.ReadFont(K, font); });
  expectAssertion("WriteBool", [&] { reader.WriteBool(K, true); });
  expectAssertion("WriteInteger", [&] { reader.WriteInteger(K, 1); });
  expectAssertion("WriteString", [&] { reader.WriteString(K, {}); });
  expectAssertion("WriteStrings", [&] { reader.WriteStrings(K, list); });
  expectAssertion("WriteFont", [&] { reader.WriteFont(K, font); });
  expectAssertion("WriteRect", [&] { reader.WriteRect(K, TRect{}); });
  // The refused writes must throw before they create the file, and a refused font call must not
  // leave the object in the font's sub-section.
  EXPECT_FALSE(QFile::exists(FPath));
  EXPECT_EQ(writer.Section(), S);

  // Any other mode makes the exchange operations do nothing at all.
  TConfigIo neither(S, static_cast<TConfigMode>(2));
  // The bool, the integers and the string start with values other than the defaults passed below,
  // so a default assigned by mistake would show.
  bool b = true;
  int i = 5;
  QString s = QStringLiteral("s");
  QStringList l{QStringLiteral("l")};
  std::uint8_t byte = 3;
  neither.ExchangeBool(K, b, false);
  neither.ExchangeInteger(K, i, 0);
  neither.ExchangeString(K, s, {});
  neither.ExchangeStrings(K, l);
  neither.ExchangeInteger(K, byte, 0);
  EXPECT_TRUE(b);
  EXPECT_EQ(i, 5);
  EXPECT_EQ(s, QStringLiteral("s"));
  EXPECT_EQ(l, QStringList{QStringLiteral("l")});
  EXPECT_EQ(byte, 3);
  EXPECT_FALSE(QFile::exists(FPath));
}

TEST_F(ConfigIoTest, ExchangeFollowsTheDirection) {
  // The one-byte base type makes the enumeration go through the same exchange as a std::uint8_t
  // setting.
  enum TSample : std::uint8_t { smA = 0, smB = 2 };
  // The same keys and defaults whichever the direction.
  const auto exchange = [](TConfigIo& io, bool& b, int& i, QString& s, QStringList& l, TSample& e) {
    io.ExchangeBool(QStringLiteral("B"), b, true);
    io.ExchangeInteger(QStringLiteral("I"), i, 7);
    io.ExchangeString(QStringLiteral("S"), s, QStringLiteral("d"));
    io.ExchangeStrings(QStringLiteral("L"), l);
    io.ExchangeInteger(QStringLiteral("E"), e, smA);
  };
  {
    TConfigIo io(S, cmWrite);
    bool b = false;
    int i = -3;
    QString s = QStringLiteral(" x ");
    QStringList l{QStringLiteral("p q")};
    TSample e = smB;
    exchange(io, b, i, s, l, e);
  }
  EXPECT_EQ(ReadBytes(FPath), "[S]\nB=0\nI=-3\nS=\" x \"\nL=\"\"p q\"\"\nE=2\n");

  TConfigIo io(S, cmRead);
  // The variables start out different from what was stored, so the values expected below can only
  // have come from the file.
  bool b = true;
  int i = 0;
  QString s;
  QStringList l;
  TSample e = smA;
  exchange(io, b, i, s, l, e);
  EXPECT_FALSE(b);
  EXPECT_EQ(i, -3);
  EXPECT_EQ(s, QStringLiteral(" x "));
  EXPECT_EQ(l, QStringList{QStringLiteral("p q")});
  EXPECT_EQ(e, smB);

  // Missing keys take the defaults; a one-byte setting keeps the low 8 bits only.
  WriteBytes(FPath, "[S]\nE=258\n");
  TConfigIo again(S, cmRead);
  again.ExchangeBool(QStringLiteral("B"), b, true);
  again.ExchangeInteger(QStringLiteral("I"), i, 7);
  again.ExchangeString(QStringLiteral("S"), s, QStringLiteral(" d "));
  again.ExchangeInteger(QStringLiteral("E"), e, smA);
  EXPECT_TRUE(b);
  EXPECT_EQ(i, 7);
  EXPECT_EQ(s, QStringLiteral(" d "));
  // 258 is 256 + 2, so the low 8 bits are 2, the value of smB. A stored number beyond one byte is
  // thus wrapped, not replaced by the default smA.
  EXPECT_EQ(e, smB);
}
