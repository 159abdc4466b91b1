#include "options/HighlightSampleBox.h"

#include "highlight/Highlighter.h"
#include "res/Strings.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>

#include <array>
#include <cmath>
#include <optional>

namespace {

// The space between the frame and the text, in pixels.
constexpr int Padding = 4;
// The sample shrinks a large body font to fit its box, but no further than this:
// below it the styles could no longer be told apart.
constexpr int SmallestPixelSize = 8;
// The box holds the sample at this size of the dialog's font.
constexpr int NominalPoints = 12;

struct TSampleLine {
  QString Text;
  std::vector<THighlightRange> Ranges;
};

// The sample's lines with the ranges the highlighter gives them, the same that a
// printed C file gets; made once per variant. Without the library's C definition
// the lines stay plain, as a printed file would.
const std::vector<TSampleLine>& SampleLines(bool japanese) {
  static std::array<std::optional<std::vector<TSampleLine>>, 2> cache;
  std::optional<std::vector<TSampleLine>>& lines = cache.at(japanese ? 1 : 0);
  if (!lines) {
    lines.emplace();
    const THighlighter highlighter(THighlighter::DefinitionOf(QStringLiteral("c")));
    THighlightState state;
    const QString code = japanese ? Str::OptionHighlightSampleJapanese() : Str::OptionHighlightSample();
    for (const QString& line : code.split(u'\n'))
      lines->push_back({line, highlighter.Line(line, state)});
  }
  return *lines;
}

QFont StyledFont(const QFont& base, int pixelSize, const THighlightStyle& style) {
  QFont font = base;
  font.setPixelSize(pixelSize);
  // The body font's own bold or italic stays; highlighting only adds to it.
  if (style.Bold) font.setBold(true);
  if (style.Italic) font.setItalic(true);
  if (style.Underline) font.setUnderline(true);
  return font;
}

} // namespace

THighlightSampleBox::THighlightSampleBox(QWidget* parent) : QWidget(parent), FFont(font()) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void THighlightSampleBox::SetMode(THighlightMode mode) {
  if (mode == FMode) return;
  FMode = mode;
  update();
}

void THighlightSampleBox::SetBodyFont(const QFont& font, bool japanese) {
  if (font == FFont && japanese == FJapanese) return;
  FFont = font;
  FJapanese = japanese;
  update();
}

QSize THighlightSampleBox::sizeHint() const {
  // Room for the sample in the dialog's face at a usual size of a listing's, in
  // bold, so that such a body font is shown at its own size. From the dialog's
  // font, not the body font: the dialog keeps its size while the user tries fonts.
  QFont nominal = font();
  nominal.setPointSize(NominalPoints);
  const QFontMetricsF regular(nominal);
  nominal.setBold(true);
  const QFontMetricsF bold(nominal);
  double width = 0;
  int lines = 0;
  for (const bool japanese : {true, false}) {
    lines = std::max(lines, static_cast<int>(SampleLines(japanese).size()));
    for (const TSampleLine& line : SampleLines(japanese))
      width = std::max(width, bold.horizontalAdvance(line.Text));
  }
  // The runs are measured one by one, without the kerning between them: a
  // character's width to spare.
  width += bold.averageCharWidth();
  const double lineSpacing = std::max(regular.lineSpacing(), bold.lineSpacing());
  return {static_cast<int>(std::ceil(width)) + 2 * Padding,
          static_cast<int>(std::ceil(lines * lineSpacing)) + 2 * Padding};
}

QSize THighlightSampleBox::minimumSizeHint() const {
  return sizeHint();
}

std::vector<THighlightSampleRun> THighlightSampleBox::Runs() const {
  const std::vector<TSampleLine>& lines = SampleLines(FJapanese);
  const QRectF area = QRectF(rect()).adjusted(Padding, Padding, -Padding, -Padding);
  QFont base = FFont;
  // Grey edges only: coloured fringes would blur the colours the sample is about.
  base.setStyleStrategy(QFont::StyleStrategy(base.styleStrategy() | QFont::NoSubpixelAntialias));
  const int bodyPixels = base.pixelSize() > 0 ? base.pixelSize() : QFontInfo(base).pixelSize();

  const auto layout = [&](int pixels) {
    std::vector<THighlightSampleRun> runs;
    const QFontMetricsF plain(StyledFont(base, pixels, {}));
    double y = area.top() + plain.ascent();
    for (const TSampleLine& line : lines) {
      double x = area.left();
      const auto add = [&](int start, int length, THighlightKind kind) {
        if (length <= 0) return;
        const THighlightStyle style = HighlightStyleOf(kind, FMode);
        THighlightSampleRun run{line.Text.mid(start, length), kind, StyledFont(base, pixels, style),
                                style.Color, QPointF(x, y)};
        x += QFontMetricsF(run.Font).horizontalAdvance(run.Text);
        runs.push_back(std::move(run));
      };
      int at = 0;
      for (const THighlightRange& range : line.Ranges) {
        add(at, range.Start - at, hkPlain);
        add(range.Start, range.Length, range.Kind);
        at = range.Start + range.Length;
      }
      add(at, static_cast<int>(line.Text.size()) - at, hkPlain);
      y += plain.lineSpacing();
    }
    return runs;
  };
  const auto fits = [&](const std::vector<THighlightSampleRun>& runs, int pixels) {
    const QFontMetricsF plain(StyledFont(base, pixels, {}));
    if (plain.lineSpacing() * static_cast<double>(lines.size()) > area.height()) return false;
    for (const THighlightSampleRun& run : runs)
      if (run.Origin.x() + QFontMetricsF(run.Font).horizontalAdvance(run.Text) > area.right() + 1)
        return false;
    return true;
  };

  // The body font's size, unless the sample would not fit: then smaller, so that
  // the whole sample stays in view; the face is always the body font's.
  int pixels = std::max(bodyPixels, 1);
  std::vector<THighlightSampleRun> runs = layout(pixels);
  if (!fits(runs, pixels)) {
    // A first guess from the size at the body font's, then down pixel by pixel.
    double width = 0;
    for (const THighlightSampleRun& run : runs)
      width =
          std::max(width, run.Origin.x() - area.left() + QFontMetricsF(run.Font).horizontalAdvance(run.Text));
    const double height =
        QFontMetricsF(StyledFont(base, pixels, {})).lineSpacing() * static_cast<double>(lines.size());
    const double scale = std::min(area.width() / std::max(width, 1.0), area.height() / std::max(height, 1.0));
    pixels = std::max(SmallestPixelSize, std::min(pixels - 1, static_cast<int>(pixels * scale) + 1));
    runs = layout(pixels);
  }
  while (pixels > SmallestPixelSize && !fits(runs, pixels))
    runs = layout(--pixels);
  return runs;
}

void THighlightSampleBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // White paper in a black frame, like the sample page beside it.
  painter.setPen(Qt::black);
  painter.setBrush(Qt::white);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  painter.setClipRect(rect().adjusted(1, 1, -1, -1));
  for (const THighlightSampleRun& run : Runs()) {
    painter.setFont(run.Font);
    painter.setPen(run.Color);
    painter.drawText(run.Origin, run.Text);
  }
}
