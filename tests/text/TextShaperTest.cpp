// Shaping of complex scripts and the visual order of rows with right-to-left text,
// on the faces this machine has: a case whose script no installed face covers is
// skipped.

#include "text/TextShaper.h"

#include "TestUtil.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <set>

void PrintTo(const TBidiRun& run, std::ostream* os) {
  *os << '{' << run.Start << ", " << run.Length << ", " << run.Level << '}';
}

namespace {

// The faces that fontconfig lists for the language, by file name, that have every
// character of sample.
std::vector<std::shared_ptr<const TFontFace>> FacesFor(const char* lang, QStringView sample) {
  const QString list = RunTool(QStringLiteral("fc-list"),
                               {QStringLiteral("-f"), QStringLiteral("%{file}|%{index}\\n"),
                                QStringLiteral(":lang=") + QLatin1String(lang)});
  QStringList lines = list.split(u'\n', Qt::SkipEmptyParts);
  lines.sort();
  std::vector<std::shared_ptr<const TFontFace>> faces;
  for (const QString& line : lines) {
    const qsizetype bar = line.lastIndexOf(u'|');
    if (bar <= 0) continue;
    auto face = TFontFace::Get(line.left(bar).toUtf8(), line.mid(bar + 1).toInt());
    if (face->IsValid() && face->HasAll(sample)) faces.push_back(std::move(face));
  }
  return faces;
}

// The first of them; null when the machine has none.
std::shared_ptr<const TFontFace> FaceFor(const char* lang, QStringView sample) {
  const auto faces = FacesFor(lang, sample);
  return faces.empty() ? nullptr : faces.front();
}

// The first character of each grapheme cluster that appears among the glyphs.
std::vector<qsizetype> Clusters(const TShapedRun& run) {
  std::set<qsizetype> set;
  for (const TShapedGlyph& g : run.Glyphs) set.insert(g.Cluster);
  return {set.begin(), set.end()};
}

char32_t CodePointAt(QStringView text, qsizetype i) {
  if (text[i].isHighSurrogate() && i + 1 < text.size())
    return QChar::surrogateToUcs4(text[i], text[i + 1]);
  return text[i].unicode();
}

struct TShapeCase {
  const char* Name;
  const char* Lang;
  const char16_t* Text;
  bool RightToLeft;
  std::vector<qsizetype> Clusters; // the distinct clusters, in logical order
  int Joined;                      // some glyph is not its character's own glyph (-1: either)
  int FewerGlyphs;                 // fewer glyphs than characters (-1: either, as the face has it)
};

class ShapeTest : public testing::TestWithParam<TShapeCase> {};

TEST_P(ShapeTest, GlyphsMapBackToTheirCharacters) {
  const TShapeCase& c = GetParam();
  const QString text = QString::fromUtf16(c.Text);
  // A case of fewer glyphs than characters takes a face that forms the ligature or
  // conjunct (not every face of a script does).
  std::shared_ptr<const TFontFace> face;
  for (const auto& candidate : FacesFor(c.Lang, text)) {
    if (c.FewerGlyphs == 1 && static_cast<qsizetype>(Shape(*candidate, 20.0, text).Glyphs.size()) >= text.size())
      continue;
    face = candidate;
    break;
  }
  if (!face) GTEST_SKIP() << "no face for " << c.Lang << " that shapes the case";
  SCOPED_TRACE(face->File().constData());

  EXPECT_TRUE(NeedsShaping(text));
  const TShapedRun run = Shape(*face, 20.0, text);
  ASSERT_FALSE(run.Glyphs.empty());
  EXPECT_FALSE(run.HasMissing());
  EXPECT_EQ(run.RightToLeft, c.RightToLeft);
  EXPECT_EQ(Clusters(run), c.Clusters);

  // Visual order: clusters fall through a right-to-left run and rise through a
  // left-to-right one.
  for (std::size_t i = 1; i < run.Glyphs.size(); ++i) {
    if (c.RightToLeft)
      EXPECT_LE(run.Glyphs[i].Cluster, run.Glyphs[i - 1].Cluster) << i;
    else
      EXPECT_GE(run.Glyphs[i].Cluster, run.Glyphs[i - 1].Cluster) << i;
  }

  bool joined = false;
  double width = 0;
  for (const TShapedGlyph& g : run.Glyphs) {
    joined = joined || g.Glyph != face->Glyph(CodePointAt(text, g.Cluster));
    width += g.Advance;
    EXPECT_DOUBLE_EQ(g.Advance, g.AdvanceUnits * 20.0 / face->UnitsPerEm());
  }
  if (c.Joined >= 0) EXPECT_EQ(joined, c.Joined != 0);
  if (c.FewerGlyphs >= 0) EXPECT_EQ(static_cast<qsizetype>(run.Glyphs.size()) < text.size(), c.FewerGlyphs != 0);
  EXPECT_GT(run.Width, 0);
  EXPECT_NEAR(run.Width, width, 1e-9);
  // Positions scale with the pixel size.
  EXPECT_NEAR(Shape(*face, 40.0, text).Width, 2 * run.Width, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ShapeTest,
    testing::Values(
        // Every letter of the word takes its joining form.
        TShapeCase{"ArabicWord", "ar", u"\u0645\u0631\u062D\u0628\u0627", true, {0, 1, 2, 3, 4}, 1, -1},
        // Lam and alef become one glyph.
        TShapeCase{"ArabicLamAlef", "ar", u"\u0644\u0627", true, {0}, 1, 1},
        // Ka, virama and ssa are one conjunct, one cluster.
        TShapeCase{"DevanagariConjunct", "hi", u"\u0915\u094D\u0937", false, {0}, 1, 1},
        // Hebrew points stay with their letters.
        TShapeCase{"HebrewPoints", "he", u"\u05E9\u05B8\u05C1\u05DC\u05D5\u05B9\u05DD", true, {0, 3, 4, 6}, -1, -1},
        // A combining accent belongs to its letter.
        TShapeCase{"CombiningAccent", "en", u"e\u0301x", false, {0, 2}, -1, -1}),
    [](const testing::TestParamInfo<TShapeCase>& info) { return std::string(info.param.Name); });

TEST(ShapeContextTest, ArabicJoinsAcrossTheRunsEdge) {
  const QString beh = QStringLiteral(u"\u0628\u0628");
  const auto arabic = FaceFor("ar", beh);
  if (!arabic) GTEST_SKIP() << "no Arabic face";
  // The second beh alone is isolated; after the first it takes its final form.
  const TShapedRun alone = Shape(*arabic, 20.0, QStringView(beh).mid(1));
  const TShapedRun inContext = Shape(*arabic, 20.0, beh, 1, 1);
  ASSERT_EQ(alone.Glyphs.size(), 1u);
  ASSERT_EQ(inContext.Glyphs.size(), 1u);
  EXPECT_EQ(alone.Glyphs[0].Cluster, 0);
  EXPECT_EQ(inContext.Glyphs[0].Cluster, 1);
  EXPECT_NE(alone.Glyphs[0].Glyph, inContext.Glyphs[0].Glyph);
}

TEST(ShapeContextTest, KerningStaysOff) {
  // A face that kerns the pair: it measures as its two letters apart.
  const QString pair = QStringLiteral("AV");
  TShapeOptions kerned;
  kerned.Kerning = true;
  for (const auto& face : FacesFor("en", pair)) {
    const TShapedRun both = Shape(*face, 20.0, pair);
    const std::int64_t apart = Shape(*face, 20.0, QStringView(pair).left(1)).WidthUnits +
                               Shape(*face, 20.0, QStringView(pair).mid(1)).WidthUnits;
    if (Shape(*face, 20.0, pair, kerned).WidthUnits == apart) continue; // no kerning for the pair
    EXPECT_EQ(both.WidthUnits, apart) << face->File().constData();
    EXPECT_FALSE(both.RightToLeft);
    return;
  }
  GTEST_SKIP() << "no face kerns AV";
}

TEST(ShapeFaceTest, AFileThatIsNoFontShapesNothing) {
  QTemporaryDir dir;
  const QString path = dir.path() + QStringLiteral("/not-a-font.ttf");
  WriteBytes(path, "just text");
  const TFontFace face(path.toUtf8(), 0);
  EXPECT_FALSE(face.IsValid());
  EXPECT_FALSE(face.HasAll(u"a"));
  EXPECT_TRUE(Shape(face, 20.0, u"abc").Glyphs.empty());
  EXPECT_FALSE(TFontFace::Get("/nonexistent/font.ttf", 0)->IsValid());
}

TEST(ShapeFaceTest, OneFacePerFileAndIndex) {
  constexpr std::uint32_t CmapTag = 0x636D6170; // "cmap"
  const auto face = FaceFor("en", u"a");
  if (!face) GTEST_SKIP() << "no face with Latin letters";
  // Shaping, measuring and the PDF writer ask for a file's face each on their own;
  // all of them must get the one already read.
  EXPECT_EQ(TFontFace::Get(face->File(), face->Index()), face);
  EXPECT_NE(TFontFace::Get(face->File(), face->Index() + 1), face);
  EXPECT_TRUE(face->HasTable(CmapTag));
  EXPECT_FALSE(face->Table(CmapTag).isEmpty());

  const auto missing = TFontFace::Get("/nonexistent/font.ttf", 0);
  EXPECT_FALSE(missing->Readable());
  EXPECT_FALSE(missing->HasTable(CmapTag));
  EXPECT_TRUE(missing->Table(CmapTag).isEmpty());
}

TEST(NeedsShapingTest, OnlyComplexScriptsMarksAndJoiners) {
  struct TCase {
    const char16_t* Text;
    bool Shaping;
    bool Bidi;
  };
  const TCase cases[] = {
      {u"", false, false},
      {u"Hello, world 123 (x) \t~", false, false},
      {u"\u00C5ngstr\u00F6m r\u00E9sum\u00E9 \u00A9 \u2013 \u2022", false, false}, // precomposed Latin
      {u"\u65E5\u672C\u8A9E\u30C6\u30AD\u30B9\u30C8\uFF21", false, false},          // CJK, kana, full width
      {u"\u043F\u043E\u043B\u044C\u0437\u043E\u0432\u0430\u0442\u0435\u043B\u044F \u03B1\u03B2", false, false},
      {u"\U00020BB7\U0001F600", false, false},    // beyond the BMP, no marks
      {u"e\u0301", true, false},                  // combining acute
      {u"\u304B\u3099", true, false},             // combining voiced sound mark
      {u"\u2764\uFE0F", true, false},             // variation selector
      {u"\U0001F44D\U0001F3FD", true, false},     // skin tone
      {u"\U0001F468\u200D\U0001F469", true, false}, // zero-width joiner
      {u"\u0645\u0631\u062D\u0628\u0627", true, true},
      {u"abc \u05E9\u05DC\u05D5\u05DD", true, true},
      {u"\u0661\u0662", true, true},              // Arabic-Indic digits
      {u"\u0928\u092E\u0938\u094D\u0924\u0947", true, false},
      {u"\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35", true, false},
      {u"\u1780\u17D2\u1798", true, false},       // Khmer
      {u"\u1820\u1821", true, false},             // Mongolian
      {u"\U00010900", true, true},                // Phoenician
      {u"abc\u202Edef", false, true},             // right-to-left override
  };
  for (const TCase& c : cases) {
    const QString text = QString::fromUtf16(c.Text);
    EXPECT_EQ(NeedsShaping(text), c.Shaping) << text.toStdString();
    EXPECT_EQ(NeedsBidi(text), c.Bidi) << text.toStdString();
  }
}

struct TBidiCase {
  const char* Name;
  const char16_t* Text;
  std::vector<TBidiRun> Runs; // in visual order
};

class BidiTest : public testing::TestWithParam<TBidiCase> {};

TEST_P(BidiTest, RowInVisualOrder) {
  const QString text = QString::fromUtf16(GetParam().Text);
  EXPECT_EQ(VisualRuns(text), GetParam().Runs);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BidiTest,
    testing::Values(
        TBidiCase{"PureLeftToRight", u"Hello, world 123", {{0, 16, 0}}},
        TBidiCase{"Empty", u"", {}},
        TBidiCase{"ArabicInsideEnglish",
                  u"Hello \u0645\u0631\u062D\u0628\u0627 world",
                  {{0, 6, 0}, {6, 5, 1}, {11, 6, 0}}},
        // The number stays left to right inside the right-to-left text around it.
        TBidiCase{"HebrewWithDigits",
                  u"\u05E9\u05DC\u05D5\u05DD 123 \u05E2\u05D5\u05DC\u05DD",
                  {{8, 5, 1}, {5, 3, 2}, {0, 5, 1}}},
        TBidiCase{"ArabicThenNumber", u"\u0627\u0644\u0631\u0642\u0645 42", {{6, 2, 2}, {0, 6, 1}}},
        // A character beyond the BMP counts its two units.
        TBidiCase{"EmojiBeforeHebrew", u"\U0001F600 \u05E9\u05DC\u05D5\u05DD", {{0, 3, 0}, {3, 4, 1}}},
        // Brackets pair up and take the direction of what they enclose.
        TBidiCase{"BracketsAroundHebrew",
                  u"ab (\u05D0\u05D1) cd",
                  {{0, 4, 0}, {4, 2, 1}, {6, 4, 0}}}),
    [](const testing::TestParamInfo<TBidiCase>& info) { return std::string(info.param.Name); });

TEST(BidiParagraphTest, EachRowIsOrderedOnItsOwnWithItsEndSpaceLeftToRight) {
  // One line broken into two rows after the first Hebrew word's space.
  const QString line = QStringLiteral(u"abc \u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD def");
  const TBidiParagraph paragraph(line);
  ASSERT_TRUE(paragraph.Mixed());
  EXPECT_EQ(paragraph.Level(8), 1); // the space between the Hebrew words
  EXPECT_EQ(paragraph.VisualRuns(0, 9), (std::vector<TBidiRun>{{0, 4, 0}, {4, 4, 1}, {8, 1, 0}}));
  EXPECT_EQ(paragraph.VisualRuns(9, 8), (std::vector<TBidiRun>{{9, 4, 1}, {13, 4, 0}}));
  // On one row, the Hebrew words and the space between them are one run.
  EXPECT_EQ(paragraph.VisualRuns(0, line.size()),
            (std::vector<TBidiRun>{{0, 4, 0}, {4, 9, 1}, {13, 4, 0}}));
}

TEST(BidiParagraphTest, LeftToRightLineTakesTheFastPath) {
  const QString line = QStringLiteral(u"\u65E5\u672C\u8A9E abc \u00E9 123 \U0001F600");
  const TBidiParagraph paragraph(line);
  EXPECT_FALSE(paragraph.Mixed());
  EXPECT_EQ(paragraph.VisualRuns(2, 5), (std::vector<TBidiRun>{{2, 5, 0}}));
  EXPECT_EQ(paragraph.Level(0), 0);
  // A right-to-left paragraph is always resolved: its English is a level above.
  const TBidiParagraph rtl(u"abc", TTextDirection::RightToLeft);
  EXPECT_EQ(rtl.VisualRuns(0, 3), (std::vector<TBidiRun>{{0, 3, 2}}));
}

TEST(BidiParagraphTest, ALineTakesTheDirectionOfItsFirstStrongCharacter) {
  const struct {
    const char16_t* text;
    TTextDirection direction;
  } cases[] = {
      {u"\u05E9\u05DC\u05D5\u05DD abc", TTextDirection::RightToLeft},
      {u"abc \u05E9\u05DC\u05D5\u05DD", TTextDirection::LeftToRight},
      {u"\u0645\u0631\u062D\u0628\u0627 file.txt", TTextDirection::RightToLeft},
      // Neutrals and digits before the first letter decide nothing.
      {u"  123 (\"\u05D0\u05D1 abc", TTextDirection::RightToLeft},
      {u"123 -- !", TTextDirection::LeftToRight},
      {u"", TTextDirection::LeftToRight},
      // What an isolate encloses is skipped, up to its matching end.
      {u"\u2067\u05D0\u2069 abc", TTextDirection::LeftToRight},
      {u"\u2066abc\u2069 \u05D0", TTextDirection::RightToLeft},
      {u"\u2068\u2067\u05D0\u2069 x\u2069 \u05D0", TTextDirection::RightToLeft},
      // An isolate left open hides the rest of the line.
      {u"\u2067\u05D0 abc", TTextDirection::LeftToRight},
  };
  for (const auto& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(ParagraphDirection(text), c.direction);
  }
}

} // namespace
