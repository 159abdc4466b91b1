// The bidirectional order against Unicode's own cases, counted per paragraph
// direction: every case of BidiCharacterTest (Debian's unicode-data), its levels
// and its visual order, for left-to-right, right-to-left and undecided paragraphs.
#include "text/TextShaper.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include <array>
#include <iostream>
#include <vector>

namespace {

struct TBidiCharacterCase {
  QString Text;
  std::vector<qsizetype> UnitOf; // per code point: its first UTF-16 unit
  int Direction = 0;             // 0 left to right, 1 right to left, 2 from the text
  int ParagraphLevel = 0;
  std::vector<int> Levels; // per code point; -1 where the rules remove it
  std::vector<int> Order;  // code points in visual order, removed ones left out
  int LineNo = 0;
};

std::vector<TBidiCharacterCase> ReadCases(bool& found) {
  std::vector<TBidiCharacterCase> cases;
  QFile file(QStringLiteral("/usr/share/unicode/BidiCharacterTest.txt"));
  found = file.open(QIODevice::ReadOnly);
  int lineNo = 0;
  while (found && !file.atEnd()) {
    ++lineNo;
    const QString line = QString::fromUtf8(file.readLine()).trimmed();
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    const QStringList fields = line.split(u';');
    if (fields.size() < 5) continue;
    TBidiCharacterCase c;
    c.LineNo = lineNo;
    for (const QString& hex : fields[0].split(u' ', Qt::SkipEmptyParts)) {
      const char32_t code = hex.toUInt(nullptr, 16);
      c.UnitOf.push_back(c.Text.size());
      c.Text += QString::fromUcs4(&code, 1);
    }
    c.Direction = fields[1].toInt();
    c.ParagraphLevel = fields[2].toInt();
    for (const QString& level : fields[3].split(u' ', Qt::SkipEmptyParts))
      c.Levels.push_back(level == QStringLiteral("x") ? -1 : level.toInt());
    for (const QString& index : fields[4].split(u' ', Qt::SkipEmptyParts))
      c.Order.push_back(index.toInt());
    if (c.Levels.size() == c.UnitOf.size()) cases.push_back(std::move(c));
  }
  return cases;
}

// The case's levels and order as our paragraph gives them for the whole line as
// one row. A left-to-right line without right-to-left text is one run at level 0
// without being resolved: a left-to-right embedding in it changes no order, so
// there only the order is compared.
bool Agrees(const TBidiCharacterCase& c) {
  const TTextDirection direction = c.Direction == 0   ? TTextDirection::LeftToRight
                                   : c.Direction == 1 ? TTextDirection::RightToLeft
                                                      : ParagraphDirection(c.Text);
  if ((direction == TTextDirection::RightToLeft) != (c.ParagraphLevel == 1)) return false;
  const TBidiParagraph paragraph(c.Text, direction);
  std::vector<int> codePointAt(static_cast<std::size_t>(c.Text.size()), 0);
  for (std::size_t k = 0; k < c.UnitOf.size(); ++k)
    codePointAt[static_cast<std::size_t>(c.UnitOf[k])] = static_cast<int>(k);
  std::vector<int> order;
  for (const TBidiRun& run : paragraph.VisualRuns(0, c.Text.size())) {
    std::vector<int> points;
    for (qsizetype i = run.Start; i < run.Start + run.Length; ++i) {
      if (i > run.Start && QChar::isLowSurrogate(c.Text[i].unicode())) continue;
      const int k = codePointAt[static_cast<std::size_t>(i)];
      if (c.Levels[static_cast<std::size_t>(k)] < 0) continue;
      if (paragraph.Mixed() && c.Levels[static_cast<std::size_t>(k)] != run.Level) return false;
      points.push_back(k);
    }
    if (run.RightToLeft()) std::reverse(points.begin(), points.end());
    order.insert(order.end(), points.begin(), points.end());
  }
  return order == c.Order;
}

TEST(BidiConformanceTest, BidiCharacterTestInEachParagraphDirection) {
  bool found = false;
  const std::vector<TBidiCharacterCase> cases = ReadCases(found);
  if (!found) GTEST_SKIP() << "BidiCharacterTest.txt is not installed (Debian package unicode-data)";
  ASSERT_GT(cases.size(), 90000u);
  std::array<long, 3> total{};
  std::array<long, 3> agree{};
  for (const TBidiCharacterCase& c : cases) {
    const auto d = static_cast<std::size_t>(c.Direction);
    ++total[d];
    if (Agrees(c))
      ++agree[d];
    else if (total[d] - agree[d] <= 5)
      ADD_FAILURE() << "BidiCharacterTest.txt line " << c.LineNo;
  }
  std::cout << "BidiCharacterTest agrees: left to right " << agree[0] << " of " << total[0]
            << ", right to left " << agree[1] << " of " << total[1] << ", from the text " << agree[2]
            << " of " << total[2] << "\n";
  for (std::size_t d = 0; d < 3; ++d)
    EXPECT_EQ(agree[d], total[d]) << "paragraph direction " << d;
}

} // namespace
