// Rows of text outside the CP932 rules, on the fake device (single-width characters
// 10 pixels wide, double-width ones 20, marks and format characters nothing): they
// break by the Unicode line breaking rules, counted against Unicode's own cases;
// rows of CP932 text keep the word wrap and kinsoku rules.

#include "UnicodeTestData.h"
#include "platform/Codepage.h"
#include "support/FakeDeviceContext.h"
#include "engine/FileMan.h"
#include "engine/PrintDocument.h"
#include "engine/RowBreaker.h"
#include "text/LineBreaks.h"
#include "text/Graphemes.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <cstring>
#include <iostream>

namespace {

class UnicodeLineBreakTest : public ::testing::Test {
protected:
  UnicodeLineBreakTest() {
    FDc.FixedSingleWidth = 10;
    FDc.FixedDoubleWidth = 20;
    FDc.SelectFont(TFont{});
  }
  TBreakRules Rules(bool wordWrap, bool kinsoku, int width) const {
    TPrintOptions o;
    o.WordWrap = wordWrap;
    o.Kinsoku = kinsoku;
    TBreakRules rules = TBreakRules::FromOptions(o);
    rules.Width = width;
    return rules;
  }
  // Where the rows of the text start after the first, walked on the width.
  std::vector<qsizetype> RowStarts(const QString& text, const TBreakRules& rules,
                                   TLineText::TOrigin origin = TLineText::toPlain,
                                   std::vector<qsizetype>* drawEnds = nullptr) const {
    TLineText line(text, 0);
    line.SetOrigin(origin);
    TRowBreaker rows(rules, FDc, line);
    std::vector<qsizetype> starts;
    while (!rows.Done()) {
      const TRow row = rows.Next();
      if (rows.Done()) break;
      starts.push_back(row.Offset + row.Advance);
      if (drawEnds) drawEnds->push_back(row.Offset + row.Draw);
    }
    return starts;
  }
  std::pair<int, int> Fit(const QString& text, int limit, bool kinsoku = false) const {
    int draw = -1;
    int advance = -1;
    FitRow(Rules(true, kinsoku, limit), FDc, text, limit, draw, advance);
    return {draw, advance};
  }

  TFakeDeviceContext FDc{72};
};

TEST_F(UnicodeLineBreakTest, NoRowBreaksWhereTheUnicodeRulesForbidIt) {
  struct TCase {
    const char* what;
    const char16_t* text;
    int limit;
    std::pair<int, int> expected; // draw, advance
  } cases[] = {
      // The place that fits last is the forbidden one; the row ends at the one before.
      {"after a no-break space", u"Straße 10\u00A0km", 110, {7, 7}},
      {"at a narrow no-break space", u"Oui. Bonjour\u202F! Merci", 130, {5, 5}},
      {"after a no-break hyphen", u"M. Jean\u2011Pierre", 120, {3, 3}},
      {"at a word joiner", u"Grüß ab\u2060cd", 75, {5, 5}},
      {"at a zero-width no-break space", u"Grüß ab\uFEFFcd", 75, {5, 5}},
      // A hyphen breaks after itself, never before.
      {"before a hyphen", u"Über-zu-Ende-Verschlüsselung", 130, {13, 13}},
      // Closing punctuation never begins a row, opening never ends one.
      {"before an exclamation mark", u"Grüße, Welt!", 115, {7, 7}},
      {"before a closing parenthesis", u"Grüße (Welt)", 115, {6, 6}},
      {"before a comma", u"Über alles, ja", 105, {5, 5}},
      {"after an opening parenthesis", u"Grüße ( Welt", 85, {6, 6}},
      {"after an apostrophe", u"C’est l’été", 85, {6, 6}},
      {"before a closing guillemet", u"Süß »ja«", 75, {4, 4}},
      // Blanks past the width end the row where they begin and are swallowed.
      {"blanks at the width", u"Grüß   dich", 55, {4, 7}},
      // Thai writes words without spaces: the row ends between สวัสดี and ครับ.
      {"Thai words", u"สวัสดีครับ", 55, {6, 6}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Fit(QString::fromUtf16(c.text), c.limit), c.expected);
  }
}

TEST_F(UnicodeLineBreakTest, KinsokuSetsStillHoldInRowsOfOtherText) {
  // The Unicode rules allow a break before "い"; a kinsoku set that holds it does
  // not, and the row takes the break before "あ" instead.
  TBreakRules rules = Rules(true, true, 95);
  auto bol = std::make_shared<TBreakCharSet>();
  bol->Assign(QStringToCp932(QStringLiteral("い")));
  rules.KinsokuBol = bol;
  const QString text = QStringLiteral("Grüß あ いう");
  int draw = -1;
  int advance = -1;
  FitRow(rules, FDc, text, 95, draw, advance);
  EXPECT_EQ(std::make_pair(draw, advance), std::make_pair(5, 5));
  rules.Kinsoku = false;
  FitRow(rules, FDc, text, 95, draw, advance);
  EXPECT_EQ(std::make_pair(draw, advance), std::make_pair(7, 7));
  // With a blank between, the row would end before the blank and swallow it: that
  // is refused as well.
  rules.Kinsoku = true;
  FitRow(rules, FDc, QStringLiteral("Grüß あ いう"), 75, draw, advance);
  EXPECT_EQ(std::make_pair(draw, advance), std::make_pair(5, 5));
}

TEST_F(UnicodeLineBreakTest, RowsOfCp932TextAndLinesOfJapaneseFilesKeepTheirRules) {
  // Every character has a CP932 form: the row breaks before "-" as the word wrap
  // rules allow, although the Unicode rules would not.
  const TBreakRules rules = Rules(true, true, 130);
  EXPECT_EQ(RowStarts(QStringLiteral("Ende-zu-Ende-Verschluesselung"), rules).front(), 12);
  // A line of a Japanese file keeps them also when it holds a character without a
  // form (a mark for a byte that is not text); the same line from elsewhere does not.
  const QString marked = QStringLiteral("Ende-zu-\uFFFDnde-Verschluesselung");
  EXPECT_EQ(RowStarts(marked, rules, TLineText::toJapanese).front(), 12);
  EXPECT_EQ(RowStarts(marked, rules, TLineText::toUnicode).front(), 13);
}

// Over every case of LineBreakTest and every width up to the case's own: the rows of
// text outside the CP932 rules never break where UAX #14 forbids a break when the
// row held a place where it allows one (between two clusters). Rows under the CP932 rules are counted too.
TEST_F(UnicodeLineBreakTest, LineBreakTestConformance) {
  const auto cases = ReadUnicodeBreakTest("LineBreakTest.txt");
  if (!cases) GTEST_SKIP() << "LineBreakTest.txt is not installed (Debian package unicode-data)";
  ASSERT_GT(cases->size(), 5000u);
  long breaks = 0;
  long forbidden = 0;
  long cp932Breaks = 0;
  long cp932Forbidden = 0;
  for (const TUnicodeBreakCase& c : *cases) {
    const int width = FDc.GetTextExtent(c.Text).width();
    const auto* s = reinterpret_cast<const char16_t*>(c.Text.utf16());
    TGraphemes graphemes(c.Text);
    for (int limit = 10; limit < width; limit += 10) {
      const TBreakRules rules = Rules(true, false, limit);
      qsizetype start = 0;
      std::vector<qsizetype> drawEnds;
      const std::vector<qsizetype> starts = RowStarts(c.Text, rules, TLineText::toPlain, &drawEnds);
      for (std::size_t r = 0; r < starts.size(); ++r) {
        const qsizetype next = starts[r];
        int fit = 0;
        FDc.GetTextFit(QStringView(c.Text).mid(start), limit, fit);
        bool cp932 = true;
        for (qsizetype i = start; i < std::min<qsizetype>(c.Text.size(), start + fit + 1); ++i)
          cp932 = cp932 && (CharFlags(s[i]) & cfCp932);
        // Places inside a grapheme cluster are none: a row never breaks there.
        bool held = false;
        for (qsizetype p = start + 1; p <= start + fit && !held; ++p)
          held = c.Break[static_cast<std::size_t>(p)] && graphemes.At(p);
        // The break is where the drawn part ends; blanks swallowed after it are not
        // carried over.
        const bool wrong = !c.Break[static_cast<std::size_t>(next)] &&
                           !c.Break[static_cast<std::size_t>(drawEnds[r])] && held;
        (cp932 ? cp932Breaks : breaks) += 1;
        (cp932 ? cp932Forbidden : forbidden) += wrong;
        if (wrong && !cp932)
          ADD_FAILURE() << "LineBreakTest.txt line " << c.LineNo << ", width " << limit
                        << ": a row starts at " << next;
        start = next;
      }
    }
  }
  std::cout << "Rows outside the CP932 rules: " << forbidden << " of " << breaks
            << " breaks forbidden; rows under them: " << cp932Forbidden << " of " << cp932Breaks << "\n";
  EXPECT_EQ(forbidden, 0);
  EXPECT_GT(breaks, 10000);
}

// Over every case of GraphemeBreakTest and every width: no row ends inside an
// extended grapheme cluster, but where one cluster is wider than the row. Between
// two characters with CP932 forms the CP932 rules keep a boundary (half-width
// voiced marks print as they always did), so such places are not counted.
TEST_F(UnicodeLineBreakTest, GraphemeBreakTestConformance) {
  const auto cases = ReadUnicodeBreakTest("GraphemeBreakTest.txt");
  if (!cases) GTEST_SKIP() << "GraphemeBreakTest.txt is not installed (Debian package unicode-data)";
  long breaks = 0;
  long inside = 0;
  for (const TUnicodeBreakCase& c : *cases) {
    const auto* s = reinterpret_cast<const char16_t*>(c.Text.utf16());
    const int width = FDc.GetTextExtent(c.Text).width();
    for (const bool wordWrap : {false, true}) {
      for (int limit = 10; limit < width; limit += 10) {
        qsizetype start = 0;
        for (const qsizetype next : RowStarts(c.Text, Rules(wordWrap, false, limit))) {
          ++breaks;
          const auto at = static_cast<std::size_t>(next);
          const bool cp932Pair = (CharFlags(s[next - 1]) & cfCp932) && (CharFlags(s[next]) & cfCp932);
          // The row's first cluster alone is wider than the row.
          qsizetype firstEnd = start + 1;
          while (firstEnd < c.Text.size() && !c.Break[static_cast<std::size_t>(firstEnd)])
            ++firstEnd;
          const bool tooWide =
              FDc.GetTextExtent(QStringView(c.Text).mid(start, firstEnd - start)).width() > limit;
          if (!c.Break[at] && !cp932Pair && !tooWide) {
            ++inside;
            ADD_FAILURE() << "GraphemeBreakTest.txt line " << c.LineNo << ", width " << limit
                          << ": a row starts at " << next;
          }
          start = next;
        }
      }
    }
  }
  std::cout << "Row breaks inside a cluster: " << inside << " of " << breaks << "\n";
  EXPECT_EQ(inside, 0);
}

} // namespace

namespace {

// The translations of a gettext catalogue (a .mo file), without its header entry.
std::vector<QString> CatalogueTranslations(const QString& path) {
  QFile file(path);
  std::vector<QString> out;
  if (!file.open(QIODevice::ReadOnly)) return out;
  const QByteArray data = file.readAll();
  const auto word = [&](qsizetype at) -> quint32 {
    if (at < 0 || at + 4 > data.size()) return 0;
    quint32 v = 0;
    std::memcpy(&v, data.constData() + at, 4);
    return v;
  };
  if (word(0) != 0x950412deu) return out;
  const quint32 count = word(8);
  const quint32 table = word(16);
  for (quint32 i = 0; i < count; ++i) {
    const quint32 length = word(table + 8 * i);
    const quint32 offset = word(table + 8 * i + 4);
    if (length == 0 || offset + length > static_cast<quint32>(data.size())) continue;
    // Plural forms follow one another, each ended by a zero byte.
    for (const QByteArray& form : data.mid(offset, length).split('\0')) {
      QString text = QString::fromUtf8(form);
      text.replace(u'\n', u' ');
      if (text.size() > 1) out.push_back(text.simplified());
    }
  }
  return out;
}

} // namespace

// Thai messages of this machine's catalogues, joined into long lines and printed in
// a column 20 characters wide: every row ends where ICU, looking at the whole line,
// finds a break between words, unless the row held no such place. Rows of CP932
// characters alone are left to the word wrap rules and not counted.
TEST_F(UnicodeLineBreakTest, ThaiMessagesBreakBetweenWords) {
  std::vector<QString> messages;
  for (const char* name : {"apt.mo", "dpkg.mo", "glib20.mo", "gtk20.mo", "grep.mo"}) {
    const auto more = CatalogueTranslations(QStringLiteral("/usr/share/locale/th/LC_MESSAGES/") + name);
    for (const QString& m : more) {
      if (m.contains(QRegularExpression(QStringLiteral("[\u0E01-\u0E2E]")))) messages.push_back(m);
    }
  }
  if (messages.size() < 50) GTEST_SKIP() << "no Thai message catalogues on this machine";
  const TBreakRules rules = Rules(true, true, 200);
  long breaks = 0;
  long midWord = 0;
  for (std::size_t i = 0; i < messages.size(); i += 8) {
    QString line;
    for (std::size_t j = i; j < std::min(messages.size(), i + 8); ++j)
      line += messages[j];
    TLineBreaks whole(line);
    TGraphemes graphemes(line);
    std::vector<qsizetype> drawEnds;
    const std::vector<qsizetype> starts = RowStarts(line, rules, TLineText::toUnicode, &drawEnds);
    qsizetype start = 0;
    for (std::size_t r = 0; r < starts.size(); ++r) {
      const bool atBreak =
          whole.AtOrBefore(drawEnds[r]) == drawEnds[r] || whole.AtOrBefore(starts[r]) == starts[r];
      // Whether the row held a place to break at, by the whole line's breaks.
      int fit = 0;
      FDc.GetTextFit(QStringView(line).mid(start), 200, fit);
      bool held = false;
      for (qsizetype p = whole.AtOrBefore(start + fit); p > start && !held; p = whole.Before(p))
        held = graphemes.At(p);
      // Rows of CP932 characters alone (ASCII options, paths) keep the word wrap rules.
      const auto* u = reinterpret_cast<const char16_t*>(line.utf16());
      bool cp932 = true;
      for (qsizetype k = start; k < std::min<qsizetype>(line.size(), start + fit + 1); ++k)
        cp932 = cp932 && (CharFlags(u[k]) & cfCp932);
      if (cp932) {
        start = starts[r];
        continue;
      }
      ++breaks;
      if (!atBreak && held) {
        ++midWord;
        ADD_FAILURE() << "a row ends inside a word: " << qPrintable(line.mid(start, drawEnds[r] - start))
                      << " | " << qPrintable(line.mid(starts[r], 10));
      }
      start = starts[r];
    }
  }
  std::cout << "Thai row breaks inside a word: " << midWord << " of " << breaks << " (" << messages.size()
            << " messages)\n";
  EXPECT_EQ(midWord, 0);
  EXPECT_GT(breaks, 100);
}

// The rows of a line ask ICU once for the opportunities of a long piece of it and
// reuse them; they must be the rows found when each row asks anew from its own start,
// also across the end of a piece (lines longer than one), after a row cut mid-word
// and with kinsoku.
TEST_F(UnicodeLineBreakTest, RowsThatShareTheLinesBreaksAreTheRowsFoundOneByOne) {
  QString german;
  for (int i = 0; i < 400; ++i)
    german += QStringLiteral("Über größere Straßen fährt der Bus (schön) müde, nächste Grüße! ");
  QString longWord = QStringLiteral("Grüß ") + QString(300, u'ü') + QStringLiteral(" und dann »weiter« fort");
  QString thai;
  for (int i = 0; i < 200; ++i)
    thai += QStringLiteral("สวัสดีครับ ภาษาไทยเขียนคำติดกันโดยไม่เว้นวรรค ");
  const QString mixed =
      QStringLiteral("Grüße aus 東京、「日本語」のテキスト und Ende-zu-Ende-Verschlüsselung 10\u00A0km");
  for (const QString& text : {german, longWord, thai, mixed}) {
    for (const bool kinsoku : {false, true}) {
      for (const int width : {55, 200, 730}) {
        SCOPED_TRACE(text.left(12).toStdString() + ", width " + std::to_string(width));
        const TBreakRules rules = Rules(true, kinsoku, width);
        // A line expanded piece by piece, as a long one with tabs is, hands the rows
        // pieces shorter than the line.
        TLineText line(u'\t' + text, 8, 1000);
        const QString expanded = line.Expanded();
        line.SetOrigin(TLineText::toUnicode);
        TRowBreaker rows(rules, FDc, line);
        std::vector<qsizetype> starts;
        std::vector<qsizetype> drawEnds;
        while (!rows.Done()) {
          const TRow row = rows.Next();
          if (rows.Done()) break;
          starts.push_back(row.Offset + row.Advance);
          drawEnds.push_back(row.Offset + row.Draw);
        }
        std::vector<qsizetype> alone;
        std::vector<qsizetype> aloneDrawEnds;
        for (qsizetype offset = 0; offset < expanded.size();) {
          int draw = 0;
          int advance = 0;
          FitRow(rules, FDc, QStringView(expanded).mid(offset), width, draw, advance);
          if (advance == 0) draw = advance = FirstClusterLength(QStringView(expanded).mid(offset));
          if (offset + advance >= expanded.size()) break;
          aloneDrawEnds.push_back(offset + draw);
          offset += advance;
          alone.push_back(offset);
        }
        EXPECT_EQ(starts, alone);
        EXPECT_EQ(drawEnds, aloneDrawEnds);
      }
    }
  }
}
