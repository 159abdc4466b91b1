#include "pdf/PdfCanvas.h"

#include "platform/Codepage.h"
#include "text/FontFaces.h"
#include "text/ShapedText.h"
#include "pdf/PdfDeviceContext.h"
#include "pdf/PdfEmbeddedFont.h"
#include "pdf/PdfFont.h"
#include "pdf/PdfWriter.h"

#include <cmath>
#include <cstdio>

using PdfSyntax::Int;
using PdfSyntax::Num;

namespace {

// The slant of a face drawn italic without an italic of its own, as Qt writes it
// into a PDF.
constexpr double ObliqueShear = SyntheticObliqueShear;
// Below this a glyph is where the layout put it (a hundredth of a device pixel).
constexpr double PositionTolerance = 0.01;

void AppendColor(std::string& out, const QColor& c) {
  Num(out, c.redF());
  out.push_back(' ');
  Num(out, c.greenF());
  out.push_back(' ');
  Num(out, c.blueF());
}

} // namespace

// One text-showing operator being built: the glyphs' codes in strings, and a move
// wherever the layout puts a glyph elsewhere than the widths in the file would.
class TPdfCanvas::TTextOperator {
public:
  TTextOperator(std::string& out, std::string& run) : FOut(out), FRun(run) { FRun.clear(); }

  // Puts the next glyph at x from the operator's start, in pixels.
  void MoveTo(double x, int size) {
    const double drift = x - FFileX;
    if (std::abs(drift) <= PositionTolerance) return;
    // A TJ number moves the next glyph left by thousandths of the font size.
    std::string number;
    Num(number, -drift * 1000.0 / size);
    const double moved = -std::strtod(number.c_str(), nullptr) * size / 1000.0;
    if (moved == 0) return;
    CloseString();
    Spill();
    FRun.append(number);
    FFileX += moved;
    FAdjusted = true;
  }

  // The glyph's two bytes, escaped: this runs for every glyph printed, so they go
  // to a buffer of the operator's own, which reaches the run a few hundred bytes at
  // a time. fileAdvance is its width in the file, in pixels.
  void Append(char16_t cid, double fileAdvance) {
    if (FPendingLength + 6 > sizeof FPending) Spill();
    char* const code = FPending + FPendingLength;
    std::size_t k = 0;
    if (!FInString) {
      code[k++] = '(';
      FInString = true;
    }
    for (const char c : {static_cast<char>(cid >> 8), static_cast<char>(cid & 0xFF)}) {
      if (c == '(' || c == ')' || c == '\\') {
        code[k++] = '\\';
        code[k++] = c;
      } else if (c == '\r') {
        code[k++] = '\\';
        code[k++] = 'r';
      } else {
        code[k++] = c;
      }
    }
    FPendingLength += k;
    FFileX += fileAdvance;
  }

  // Writes what was built; the text position carries on from its end.
  void Flush() {
    CloseString();
    Spill();
    if (FRun.empty()) return;
    if (FAdjusted) {
      FOut.push_back('[');
      FOut.append(FRun);
      FOut.append("]TJ\n");
    } else {
      FOut.append(FRun);
      FOut.append("Tj\n");
    }
    FRun.clear();
    FAdjusted = false;
  }

private:
  void CloseString() {
    if (FInString) {
      if (FPendingLength + 1 > sizeof FPending) Spill();
      FPending[FPendingLength++] = ')';
      FInString = false;
    }
  }
  void Spill() {
    FRun.append(FPending, FPendingLength);
    FPendingLength = 0;
  }

  std::string& FOut;
  std::string& FRun;
  double FFileX = 0; // where a reader puts the next glyph
  bool FAdjusted = false;
  bool FInString = false;
  char FPending[512];
  std::size_t FPendingLength = 0;
};

void TPdfCanvas::SelectTextFont(TPdfEmbeddedFont& font, int size, TTextOperator& op) {
  if (font.ResourceNumber() == FTextFont && size == FTextSize) return;
  op.Flush();
  FOut.append("/F");
  Int(FOut, font.ResourceNumber());
  FOut.push_back(' ');
  Int(FOut, size);
  FOut.append(" Tf\n");
  FTextFont = font.ResourceNumber();
  FTextSize = size;
}

TPdfCanvas::TPdfCanvas(TPdfDeviceContext& dc, TPdfFontTable& fonts) : FDc(dc), FFonts(fonts) {
  FOut.reserve(1 << 16);
}

const void* TPdfCanvas::Handle() const {
  return static_cast<const TDeviceContext*>(&FDc);
}

void TPdfCanvas::ForgetState() {
  FTextFont = -1;
  FTextSize = -1;
  FFill.clear();
  FStroke.clear();
  FLineWidth = -1;
  FDash = -1;
}

void TPdfCanvas::TransformPushed(const QTransform& t) {
  EndText();
  // Full precision: a reduction like 1/sqrt(2) rounded to three decimals would move
  // the far edge of a page by a pixel or more.
  char cm[160];
  std::snprintf(cm, sizeof cm, "q\n%.9g %.9g %.9g %.9g %.9g %.9g cm\n", t.m11(), t.m12(), t.m21(), t.m22(),
                t.dx(), t.dy());
  FOut.append(cm);
}

void TPdfCanvas::TransformPopped() {
  EndText();
  FOut.append("Q\n");
  // The restored state is the one before the page, not the one the page left.
  ForgetState();
}

void TPdfCanvas::BeginPage(double height) {
  FOut.clear();
  FInText = false;
  ForgetState();
  // Device pixels, y downwards from the page's top-left corner, as everything is
  // drawn; the page's height in points comes from the same layout as the media box.
  const double scale = 72.0 / FDc.Dpi();
  if (height < 0) height = FDc.PageLayout().fullRect(QPageLayout::Point).height();
  // The same on every page of a document, mostly: written out once.
  if (scale != FPageScale || height != FPageHeight || FPageMatrix.empty()) {
    char cm[96];
    std::snprintf(cm, sizeof cm, "%.9g 0 0 %.9g 0 %.9g cm\n", scale, -scale, height);
    FPageMatrix = cm;
    FPageScale = scale;
    FPageHeight = height;
  }
  FOut.append(FPageMatrix);
}

const std::string& TPdfCanvas::EndPage() {
  EndText();
  return FOut;
}

void TPdfCanvas::FontChanged() {
  FSet = &FDc.FontSet(Font(), FontHeight());
  FEmbedded.clear();
  FDc.SelectFont(Font());
}

void TPdfCanvas::BeginArtifact() {
  // Tagged readers skip an artifact; text extraction that ignores the tag (pdftotext
  // does) takes the empty ActualText in its place, so a search finds only the page.
  EndText();
  FOut.append("/Artifact BMC\n/Span<</ActualText()>>BDC\n");
}

void TPdfCanvas::EndArtifact() {
  EndText();
  FOut.append("EMC\nEMC\n");
}

void TPdfCanvas::EndText() {
  if (!FInText) return;
  FOut.append("ET\n");
  FInText = false;
  // A new text object starts from the identity matrix.
  FLineKnown = false;
}

void TPdfCanvas::FillColor(const QColor& c) {
  std::string s;
  AppendColor(s, c);
  if (s == FFill) return;
  FFill = s;
  FOut.append(s).append(" rg\n");
}

void TPdfCanvas::StrokeColor(const QColor& c) {
  std::string s;
  AppendColor(s, c);
  if (s == FStroke) return;
  FStroke = s;
  FOut.append(s).append(" RG\n");
}

void TPdfCanvas::LineWidth(double w) {
  if (w == FLineWidth) return;
  FLineWidth = w;
  Num(FOut, w);
  FOut.append(" w\n");
}

void TPdfCanvas::Dash(bool dotted, double w) {
  // Dots one pen width long with gaps of two, as Qt dots a line.
  const int dash = dotted ? std::max(1, static_cast<int>(std::lround(w))) : 0;
  if (dash == FDash) return;
  FDash = dash;
  if (!dotted) {
    FOut.append("[] 0 d\n");
    return;
  }
  FOut.push_back('[');
  Int(FOut, dash);
  FOut.push_back(' ');
  Int(FOut, 2 * dash);
  FOut.append("] 0 d\n");
}

void TPdfCanvas::LineTo(int x, int y) {
  EndText();
  StrokeColor(Pen.Color);
  LineWidth(Pen.Width);
  Dash(Pen.Style == psDot, Pen.Width);
  Int(FOut, FPenPos.x());
  FOut.push_back(' ');
  Int(FOut, FPenPos.y());
  FOut.append(" m ");
  Int(FOut, x);
  FOut.push_back(' ');
  Int(FOut, y);
  FOut.append(" l S\n");
  FPenPos = QPoint(x, y);
}

void TPdfCanvas::FillRect(int left, int top, int right, int bottom) {
  if (Brush.Style == bsClear) return;
  EndText();
  FillColor(Brush.Color);
  Int(FOut, left);
  FOut.push_back(' ');
  Int(FOut, top);
  FOut.push_back(' ');
  Int(FOut, static_cast<long long>(right) - left);
  FOut.push_back(' ');
  Int(FOut, static_cast<long long>(bottom) - top);
  FOut.append(" re f\n");
}

void TPdfCanvas::Rectangle(int left, int top, int right, int bottom) {
  EndText();
  // The outline lies inside the rectangle, as the platform draws it.
  const double w = Pen.Width;
  const bool fill = Brush.Style != bsClear;
  if (fill) FillColor(Brush.Color);
  StrokeColor(Pen.Color);
  LineWidth(w);
  Dash(Pen.Style == psDot, w);
  Num(FOut, left + w / 2);
  FOut.push_back(' ');
  Num(FOut, top + w / 2);
  FOut.push_back(' ');
  Num(FOut, (static_cast<double>(right) - left) - w);
  FOut.push_back(' ');
  Num(FOut, (static_cast<double>(bottom) - top) - w);
  FOut.append(fill ? " re B\n" : " re S\n");
}

TPdfEmbeddedFont& TPdfCanvas::Embedded(int face) {
  if (FEmbedded.size() <= static_cast<std::size_t>(face))
    FEmbedded.resize(static_cast<std::size_t>(face) + 1);
  TPdfEmbeddedFont*& font = FEmbedded[static_cast<std::size_t>(face)];
  if (!font) font = &FFonts.Embed(FSet->Face(face));
  return *font;
}

void TPdfCanvas::TextOut(int x, int y, QStringView text) {
  if (text.empty()) return;
  if (!FSet) FontChanged();
  TPdfFontSet& set = *FSet;
  const double baseline = y + set.Ascent();
  const double thickness = set.LineThickness();
  if (!FInText) {
    FOut.append("BT\n");
    FInText = true;
  }
  FillColor(Font().Color);
  // A face without a bold of its own is drawn twice, the second time half a line
  // thickness to the left, as Qt does it. The second time is ink only: marked with
  // an empty text, it stays out of what a reader extracts or copies, so a bold word
  // reads back once.
  const auto inkOnly = [&](const auto& draw) {
    FOut.append("/Span<</ActualText()>>BDC\n");
    FInkOnly = true;
    draw();
    FInkOnly = false;
    FOut.append("EMC\n");
  };
  double width = 0;
  if (RightToLeft() || NeedsShaping(text) || NeedsBidi(text)) {
    const TShapedRow row = ShapedText::Shape(set.Rule(), set.PixelHeight(), text, RightToLeft());
    width = ShapedRun(x, baseline, text, row);
    if (set.SyntheticBold()) inkOnly([&] { ShapedRun(x - thickness / 2, baseline, text, row); });
  } else {
    width = TextRun(x, baseline, text);
    if (set.SyntheticBold()) inkOnly([&] { TextRun(x - thickness / 2, baseline, text); });
  }

  // Rules under and through the text, where Qt's painter puts them.
  const TFont& f = Font();
  if (f.Style & (fsUnderline | fsStrikeOut)) {
    const double left = std::floor(static_cast<double>(x));
    const double right = std::floor(x + width);
    if (f.Style & fsUnderline) {
      const double offset = set.UnderlineOffset();
      double at = std::ceil(offset) + 0.5;
      if (offset <= set.Descent()) at = std::min(at, set.Descent() - 0.5);
      Band(left, right, baseline + at, thickness);
    }
    if (f.Style & fsStrikeOut) Band(left, right, baseline - set.Ascent() / 3, thickness);
  }
}

void TPdfCanvas::MoveText(double x, double baseline, bool italic) {
  // Positions in thousandths of a pixel, as they are written, so that a move
  // relative to the row before lands exactly where a whole matrix would.
  const long long px = std::llround(x * 1000.0);
  const long long py = std::llround(baseline * 1000.0);
  if (FLineKnown && !italic && !FLineItalic) {
    // The next row relative to the last one: on a page of rows mostly the same few
    // bytes, which compress to almost nothing. Text space runs upwards.
    Num(FOut, (px - FLineX) / 1000.0);
    FOut.push_back(' ');
    Num(FOut, (FLineY - py) / 1000.0);
    FOut.append(" Td\n");
  } else {
    FOut.append("1 0 ");
    // The slant of a face drawn italic without an italic of its own.
    Num(FOut, italic ? ObliqueShear : 0.0);
    FOut.append(" -1 ");
    Num(FOut, px / 1000.0);
    FOut.push_back(' ');
    Num(FOut, py / 1000.0);
    FOut.append(" Tm\n");
    FLineKnown = true;
    FLineItalic = italic;
  }
  FLineX = px;
  FLineY = py;
}

double TPdfCanvas::TextRun(double x, double baseline, QStringView text) {
  TPdfFontSet& set = *FSet;
  const int size = set.PixelHeight();
  MoveText(x, baseline, set.SyntheticItalic());

  // One text operator per run of one face; the text position carries on from one
  // to the next.
  double layoutX = 0; // where the layout puts the next glyph
  TTextOperator op(FOut, FRun);
  const auto flush = [&] { op.Flush(); };
  const auto* p = reinterpret_cast<const char16_t*>(text.data());
  const auto n = static_cast<std::size_t>(text.size());
  // Most glyphs of a row come from the face of the glyph before.
  int lastFace = -1;
  TPdfEmbeddedFont* lastFont = nullptr;
  for (std::size_t pos = 0; pos < n;) {
    int len = 1;
    const TPdfGlyph& g = set.Glyph(CodePointAt(p, n, pos, len));
    pos += static_cast<std::size_t>(len);
    if (g.Face != lastFace) {
      lastFace = g.Face;
      lastFont = &Embedded(g.Face);
      SelectTextFont(*lastFont, size, op);
    }
    TPdfEmbeddedFont& font = *lastFont;
    char16_t cid = g.Cid;
    if (g.Cid == 0 && g.Unicode >= 0x10000)
      cid = font.BeyondBmpCid(g.Unicode);
    else if (font.PastSurrogates() && !font.Face().Cff())
      cid = font.CharCid(g.Unicode, g.Glyph);
    font.Use(cid, g.Glyph, g.Unicode);
    op.MoveTo(layoutX, size);
    op.Append(cid, g.FileAdvance);
    layoutX += g.Advance;
  }
  flush();
  return layoutX;
}

double TPdfCanvas::ShapedRun(double x, double baseline, QStringView text, const TShapedRow& row) {
  TPdfFontSet& set = *FSet;
  const int size = set.PixelHeight();
  MoveText(x, baseline, set.SyntheticItalic());

  // As TextRun, glyph by glyph in visual order; a glyph raised or lowered (a mark
  // on its base) is drawn with a text rise.
  double rise = 0;
  TTextOperator op(FOut, FRun);
  const auto flush = [&] { op.Flush(); };
  std::u16string clusterText;
  const auto textOf = [&](const TRowGlyph& g) {
    clusterText.clear();
    for (qsizetype i = g.Cluster; i < g.ClusterEnd && i < text.size(); ++i)
      clusterText.push_back(text[i] == u'\t' ? u' ' : static_cast<char16_t>(text[i].unicode()));
  };
  // A cluster of several glyphs that are not its characters' own (a vowel sign
  // drawn before its consonant, a conjunct or a joined letter with its marks) is
  // marked with its text, which reads back once, in its order, with no gap where a
  // glyph stands for nothing of its own. A reader places that text from where the
  // first glyph in the mark starts to where the last one ends: the mark holds the
  // glyphs on the baseline, and the raised or lowered ones follow it, standing for
  // nothing, so that the text does not climb off its row.
  // The raised or lowered glyphs after the mark are marked as standing for no
  // text (an empty ActualText): a reader that finds no character for a glyph would
  // otherwise give it back as a replacement character.
  enum : std::uint8_t { OpensSpan = 1, ClosesSpan = 2, CarriesText = 4, Silent = 8, Shared = 16 };
  const std::size_t count = row.Glyphs.size();
  std::vector<std::size_t> order;
  std::vector<std::uint8_t> flags(count, 0); // by position in order
  order.reserve(count);
  // What each glyph of a marked cluster gives back through ToUnicode, by position
  // in order: a reader that ignores the mark (MuPDF) then still reads the cluster's
  // text once, in its order, from its glyphs as they are drawn. Each glyph takes a
  // character of it, the last one the rest; a glyph beyond the characters (the
  // second part of a split vowel) a zero-width space, which such a reader shows as
  // nothing rather than as a replacement character.
  std::vector<std::u16string> pieces(count);
  const auto share = [&](std::size_t from, std::size_t to, const TRowGlyph& g) {
    std::vector<std::u16string> chars;
    for (qsizetype i = g.Cluster; i < g.ClusterEnd && i < text.size(); ++i) {
      const char16_t u = text[i] == u'\t' ? u' ' : static_cast<char16_t>(text[i].unicode());
      if (!chars.empty() && QChar::isLowSurrogate(u) && QChar::isHighSurrogate(chars.back().back()))
        chars.back().push_back(u);
      else
        chars.emplace_back(1, u);
    }
    for (std::size_t c = 0; c < chars.size(); ++c)
      pieces[std::min(from + c, to - 1)] += chars[c];
    for (std::size_t at = from + chars.size(); at < to; ++at)
      pieces[at] = u"\u200B";
    for (std::size_t at = from; at < to; ++at)
      flags[at] |= Shared;
  };
  for (std::size_t k = 0; k < count;) {
    std::size_t end = k + 1;
    while (end < count && !row.Glyphs[end].First)
      ++end;
    if (!row.Glyphs[k].Nominal && end > k + 1) {
      const std::size_t opens = order.size();
      for (std::size_t m = k; m < end; ++m)
        if (std::abs(row.Glyphs[m].Y) <= PositionTolerance) order.push_back(m);
      const bool baseline = order.size() > opens;
      if (!baseline)
        for (std::size_t m = k; m < end; ++m)
          order.push_back(m);
      flags[opens] |= OpensSpan | CarriesText;
      flags[order.size() - 1] |= ClosesSpan;
      if (baseline)
        for (std::size_t m = k; m < end; ++m)
          if (std::abs(row.Glyphs[m].Y) > PositionTolerance) {
            flags[order.size()] |= Silent;
            order.push_back(m);
          }
      share(opens, order.size(), row.Glyphs[k]);
    } else {
      if (!row.Glyphs[k].Nominal) flags[order.size()] |= CarriesText;
      for (std::size_t m = k; m < end; ++m)
        order.push_back(m);
    }
    k = end;
  }
  for (std::size_t at = 0; at < count; ++at) {
    const TRowGlyph& g = row.Glyphs[order[at]];
    if ((flags[at] & OpensSpan) && !FInkOnly) {
      flush();
      textOf(g);
      FOut.append("/Span<</ActualText<FEFF");
      for (const char16_t u : clusterText) {
        char hex[5];
        std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(u));
        FOut.append(hex, 4);
      }
      FOut.append(">>>BDC\n");
    }
    if ((flags[at] & Silent) && (at == 0 || !(flags[at - 1] & Silent)) && !FInkOnly) {
      flush();
      FOut.append("/Span<</ActualText()>>BDC\n");
    }
    TPdfEmbeddedFont& font = Embedded(static_cast<int>(set.SetFace(g.Face)));
    SelectTextFont(font, size, op);
    char16_t cid;
    if (g.Nominal) {
      // A tab is drawn and given back as the blank it was shaped as.
      const char32_t c = g.Char == U'\t' ? U' ' : g.Char;
      cid = font.Face().Cff() ? static_cast<char16_t>(g.Glyph) : font.CharCid(c, g.Glyph);
      font.Use(cid, g.Glyph, c);
    } else if (flags[at] & Shared) {
      cid = font.ClusterCid(g.Glyph, pieces[at]);
    } else {
      if (flags[at] & CarriesText)
        textOf(g);
      else
        clusterText.clear();
      cid = font.ClusterCid(g.Glyph, clusterText);
    }
    if (std::abs(g.Y - rise) > PositionTolerance) {
      flush();
      rise = g.Y;
      Num(FOut, rise);
      FOut.append(" Ts\n");
    }
    op.MoveTo(g.X, size);
    op.Append(cid, font.Face().PdfWidth(g.Glyph) * size / 1000.0);
    if ((flags[at] & ClosesSpan) && !FInkOnly) {
      flush();
      FOut.append("EMC\n");
    }
    if ((flags[at] & Silent) && (at + 1 == count || !(flags[at + 1] & Silent)) && !FInkOnly) {
      flush();
      FOut.append("EMC\n");
    }
  }
  flush();
  if (rise != 0) FOut.append("0 Ts\n");
  return row.Width;
}

void TPdfCanvas::Band(double left, double right, double centre, double height) {
  EndText();
  FillColor(Font().Color);
  Num(FOut, left);
  FOut.push_back(' ');
  Num(FOut, centre - height / 2);
  FOut.push_back(' ');
  Num(FOut, right - left);
  FOut.push_back(' ');
  Num(FOut, height);
  FOut.append(" re f\n");
}
