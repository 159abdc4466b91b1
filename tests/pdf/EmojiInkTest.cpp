// Emoji print as visible glyphs from a face with outlines, never as invisible
// ones from a colour bitmap face: each emoji's box, as pdftotext places it, holds
// ink on the rasterised page, and the emoji reads back.

#include "PdfTestUtil.h"

#include "text/FontFaces.h"

#include <QRegularExpression>

namespace {

struct TEmojiCase {
  const char* Name;
  const char16_t* Emoji;
};

const TEmojiCase EmojiCases[] = {
    {"face", u"\U0001F600"},
    {"thumbs up with a skin tone", u"\U0001F44D\U0001F3FD"},
    {"family joined by ZWJ", u"\U0001F468\u200D\U0001F469\u200D\U0001F467"},
    {"check mark", u"\u2713"},
    {"flag", u"\U0001F1EF\U0001F1F5"},
    {"heart with a variation selector", u"\u2764\uFE0F"},
};

// The first code point of each character that draws (joiners, selectors and
// modifiers left out): what a reader must find again.
QString Drawn(const QString& emoji) {
  QString out;
  for (const char32_t c : emoji.toUcs4()) {
    if (c == 0x200D || c == 0xFE0F || (c >= 0x1F3FB && c <= 0x1F3FF)) continue;
    out.append(QString::fromUcs4(&c, 1));
  }
  return out;
}

class EmojiInk : public TPdfFileTest {};

TEST_F(EmojiInk, EveryEmojiHasInkWhereItStandsAndReadsBack) {
  if (IsSkipped()) return;
  // One emoji per line, after a letter that names the line.
  std::string bytes;
  std::vector<const TEmojiCase*> shown;
  for (const TEmojiCase& c : EmojiCases) {
    if (!Covered(Drawn(QString::fromUtf16(c.Emoji)))) continue;
    bytes += "L" + std::to_string(shown.size()) + " " + QString::fromUtf16(c.Emoji).toStdString() + "\n";
    shown.push_back(&c);
  }
  if (shown.empty()) GTEST_SKIP() << "no installed face has emoji outlines";

  TPrintOptions options;
  options.SetDefaultFonts();
  TFont font = DefaultPrintFont();
  font.Size = 24;
  options.SetFont(BodyFont, &font);
  options.PrintFlags = TPrintFlags{};
  const QString pdf = Path(QStringLiteral("emoji.pdf"));
  const TPrintedDoc printed = Print(pdf, {Write(QStringLiteral("emoji.txt"), bytes)}, options, NewWriter);
  ASSERT_EQ(printed.Pages, 1);

  constexpr int Dpi = 100;
  const QImage page = Raster(pdf, 1, Dpi);
  const std::vector<TPdfWord> boxes = PdfWords(pdf);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(shown[i]->Name);
    const QString label = QStringLiteral("L%1").arg(i);
    // The word after the line's label is its emoji.
    const auto at =
        std::find_if(boxes.begin(), boxes.end(), [&](const TPdfWord& b) { return b.Text == label; });
    ASSERT_TRUE(at != boxes.end() && at + 1 != boxes.end()) << label.toStdString();
    const TPdfWord& box = *(at + 1);
    QString read = box.Text;
    read.remove(QChar(0x200D)).remove(QChar(0xFE0F));
    EXPECT_TRUE(read.contains(Drawn(QString::fromUtf16(shown[i]->Emoji)))) << read.toStdString();

    const double scale = Dpi / 72.0;
    int ink = 0;
    for (int y = int(box.Box.top() * scale); y < int(box.Box.bottom() * scale); ++y)
      for (int x = int(box.Box.left() * scale); x < int(box.Box.right() * scale); ++x)
        if (page.valid(x, y) && qGray(page.pixel(x, y)) < 128) ++ink;
    // A 24-point glyph at 100 dpi covers a square of about 33 pixels: a visible
    // one leaves far more than a few dozen dark pixels.
    EXPECT_GT(ink, 40);
  }
}

} // namespace
