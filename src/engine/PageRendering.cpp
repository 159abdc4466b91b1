// Drawing one page of a laid-out document, on the printer's canvas or on the
// preview's recording canvas, always measured on the printer.
#include "engine/PrintDocument.h"

#include "platform/Canvas.h"
#include "platform/Codepage.h"
#include "platform/FileName.h"
#include "engine/FileMan.h"
#include "platform/Printer.h"
#include "engine/RowBreaker.h"
#include "engine/SourceHighlight.h"
#include "res/Strings.h"
#include "platform/SysUtils.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

enum TAlign { taLeft, taCenter, taRight };

// Light enough that text drawn over it reads as if it were not there.
const QColor UnderlayInk(0xC8, 0xC8, 0xC8);
constexpr qsizetype MaxUnderlayLength = 200;
constexpr int MaxUnderlaySize = 1000; // points

QStringView UpToNul(QStringView s) {
  const qsizetype nul = s.indexOf(QChar(0));
  return nul < 0 ? s : s.left(nul);
}

} // namespace

// Draws one page of a laid-out document where its page geometry puts things.
class TPageRenderer {
public:
  TPageRenderer(TPrintDocument& doc, const TPageGeometry& geometry, TPrinterSurface& surface, TCanvas& canvas)
      : FDoc(doc), FGeo(geometry), FOptions(doc.Options()), FSurface(surface), FCanvas(canvas),
        FRuleWidth(FGeo.RuleWidth) {}

  void Body(int page);
  // A contents page: the document's header and footer, and a row for each file with
  // its name and the number of its first page at the column's right edge.
  void Contents(int page);
  // The options' underlay: across the body from its bottom-left corner to its
  // top-right, centred, in light grey, before anything else of the page.
  void Underlay();

private:
  // Selects the font of a role on the canvas and for measuring; false when the
  // options hold no font for it.
  bool SelectRole(TFontIndex role) {
    if (role == FLastRole) return true;
    const TFont* font = FOptions.GetFont(role);
    if (!font) return false;
    TDeviceContext& dc = FSurface.Handle();
    FCanvas.SetFont(*font, font->PixelHeight(dc.GetDeviceCaps(LOGPIXELSY)));
    if (FCanvas.Handle() != &dc) FSurface.SelectFont(*font);
    FLastRole = role;
    return true;
  }
  void SelectRoleOrBody(TFontIndex role) {
    if (!SelectRole(role)) SelectRole(BodyFont);
  }

  // beside: the text that shares the header line, at its other end.
  void HeaderText(TAlign align, const QString& text, const QString& beside = {}) {
    const int sep = FGeo.HeaderSep;
    if (!FHeaderRuleDrawn) {
      Rule(FGeo.BodyLeft, FGeo.BodyRight, FGeo.BodyTop - sep / 2, false);
      FHeaderRuleDrawn = true;
    }
    SelectRoleOrBody(HeaderFont);
    int space = FGeo.BodyRight - FGeo.BodyLeft;
    if (!beside.isEmpty()) space -= FSurface.TextWidth(beside) + FSurface.TextWidth(u"  ");
    // A path keeps its end, the file's own name.
    const QString shown = Elided(text, space, align == taLeft);
    const QSize size = FSurface.TextExtent(shown);
    FCanvas.TextOut(AlignedX(align, size.width()), FGeo.BodyTop - sep - size.height(), shown);
  }

  void FooterText(TAlign align, const QString& text) {
    const int sep = FGeo.FooterSep;
    if (!FFooterRuleDrawn) {
      Rule(FGeo.BodyLeft, FGeo.BodyRight, FGeo.BodyBottom + sep / 2, false);
      FFooterRuleDrawn = true;
    }
    SelectRoleOrBody(FooterFont);
    const QString shown = Elided(text, FGeo.BodyRight - FGeo.BodyLeft, false);
    FCanvas.TextOut(AlignedX(align, FSurface.TextWidth(shown)), FGeo.BodyBottom + sep, shown);
  }

  // The text as it fits width in the current font: whole, or with an ellipsis in
  // place of its start (keepEnd) or its end; empty when not even that fits.
  QString Elided(const QString& text, int width, bool keepEnd) const {
    if (FSurface.TextWidth(text) <= width) return text;
    const QString ellipsis(QChar(0x2026));
    const auto cut = [&](qsizetype k) {
      // Never half of a surrogate pair.
      if (keepEnd) {
        if (k > 0 && k < text.size() && text[text.size() - k].isLowSurrogate()) --k;
        return ellipsis + text.right(k);
      }
      if (k > 0 && text[k - 1].isHighSurrogate()) --k;
      return text.left(k) + ellipsis;
    };
    qsizetype low = 0;
    qsizetype high = text.size() - 1;
    while (low < high) {
      const qsizetype mid = (low + high + 1) / 2;
      if (FSurface.TextWidth(cut(mid)) <= width)
        low = mid;
      else
        high = mid - 1;
    }
    const QString shown = cut(low);
    return FSurface.TextWidth(shown) <= width ? shown : QString();
  }

  // On screen a pen line; on paper a filled band, so that a dotted rule has the
  // same dashes on every printer.
  void Rule(int x1, int x2, int y, bool dotted) {
    const int w = FRuleWidth;
    if (FDoc.Previewing) {
      const TPen saved = FCanvas.Pen;
      FCanvas.Pen.Style = dotted ? psDot : psSolid;
      FCanvas.Pen.Width = dotted ? 0 : w;
      FCanvas.MoveTo(x1, y);
      FCanvas.LineTo(x2, y);
      FCanvas.Pen = saved;
      return;
    }
    const TBrush saved = FCanvas.Brush;
    FCanvas.Brush.Style = bsSolid;
    FCanvas.Brush.Color = FCanvas.Pen.Color;
    const int top = y - w / 2;
    if (!dotted) {
      FCanvas.FillRect(x1, top, x2, top + w);
    } else if (w > 0) { // a band without height has no dashes to step through
      for (int x = x1; x < x2; x += 10 * w)
        FCanvas.FillRect(x, top, std::min(x + 6 * w, x2), top + w);
    }
    FCanvas.Brush = saved;
  }

  int RowTop(int i) const { return FGeo.RowTop(i); }
  // Where the text of row i stands: lower than the row's top where tall ink needs room.
  int TextTop(int i) const { return FGeo.RowTop(i) + FGeo.TextOffset; }
  bool RowVisible(int i) const { return i >= 0 && i < FGeo.RowsPerPage; }
  int ColumnLeft(int i) const { return FGeo.ColumnLeft(i); }
  int ColumnRight(int i) const { return FGeo.ColumnRight(i); }
  // The left edge of the text of the column that holds row i.
  int TextLeft(int i) const { return ColumnLeft(i) + FGeo.LineNumberWidth; }

  // A vertical rule from y1 to y2, drawn as the rules between files are.
  void VerticalRule(int x, int y1, int y2) {
    const int w = FRuleWidth;
    if (FDoc.Previewing) {
      FCanvas.MoveTo(x, y1);
      FCanvas.LineTo(x, y2);
      return;
    }
    const TBrush saved = FCanvas.Brush;
    FCanvas.Brush.Style = bsSolid;
    FCanvas.Brush.Color = FCanvas.Pen.Color;
    FCanvas.FillRect(x - w / 2, y1, x - w / 2 + w, y2);
    FCanvas.Brush = saved;
  }
  // The rules in the middle of the gaps between columns, as tall as the rows.
  void ColumnRules() {
    const TPageGeometry& g = FGeo;
    const int bottom = g.BodyTop + (g.RowsPerColumn - 1) * g.LinePitch + g.LineHeight;
    for (int c = 1; c < g.Columns; ++c)
      VerticalRule(g.ColumnLeft(c * g.RowsPerColumn) - g.ColumnGap + g.ColumnGap / 2, g.BodyTop, bottom);
  }

  int AlignedX(TAlign align, int w) const {
    switch (align) {
    case taLeft:
      return FGeo.BodyLeft;
    case taCenter:
      return (FGeo.BodyLeft + FGeo.BodyRight - w) / 2;
    default:
      return FGeo.BodyRight - w;
    }
  }

  // The rows of one line that fall on the page, from its row i (negative when the
  // line began on an earlier page); returns the page row after the line's last.
  int LineRows(int file, int line, int i);
  // A line that the layout found to be one row holding all of its text: drawn
  // without measuring it again.
  int WholeLine(int file, int line, int i);
  // The line's number right-aligned against the text of the column of row i.
  void LineNumber(int line, int i);
  // The mark of a row that goes on in the next: a small return arrow in the margin
  // right of the column (or in the gap to the next column), so that it takes no room
  // from the text and never moves a break. Drawn with the pen, never as a character,
  // so the text of the page reads as it did.
  void WrapMark(int i);
  // The text of a row from unit at of its line, at x: in the body font, or run by run
  // in the faces and inks of its styled ranges, each run where the one before it
  // ends as measured in its own face.
  void RowText(int x, int y, QStringView shown, std::int64_t at, const THighlightRanges* ranges);
  // The width of a row's text as RowText draws it.
  int RowWidth(QStringView shown, std::int64_t at, const THighlightRanges* ranges);
  // Makes a font current on the canvas and for measuring.
  void SelectFont(const TFont& font);
  // The text of a line of a Unicode file measures and draws in the forms a Unicode
  // editor shows, and a right-to-left line's rows in its visual order; everything
  // else on the page in the fonts' own forms, left to right.
  void LineModes(bool forms, bool rightToLeft) {
    FSurface.Handle().SetUnicodeForms(forms);
    FCanvas.SetUnicodeForms(forms);
    FCanvas.SetRightToLeft(rightToLeft);
  }
  void Forms(bool on) { LineModes(on, false); }
  TStyleFaces& Faces() {
    if (!FFaces) FFaces.emplace(FSurface.Handle(), FDoc.RoleFont(BodyFont), FOptions.Highlight);
    return *FFaces;
  }

private:
  TPrintDocument& FDoc;
  const TPageGeometry& FGeo;
  const TPrintOptions& FOptions;
  TPrinterSurface& FSurface;
  TCanvas& FCanvas;
  int FRuleWidth;
  std::optional<TFontIndex> FLastRole;
  std::optional<TStyleFaces> FFaces;
  bool FHeaderRuleDrawn = false;
  bool FFooterRuleDrawn = false;
};

void TPrintDocument::DrawPage(int page, TCanvas& canvas, TPrinter& printer, int sidePage) {
  LayoutThrough(printer, page);
  if (page < 1 || page > FTotalPages) return;
  TPrinterSurface surface(printer);
  canvas.Pen.Width = FGeometry.RuleWidth;
  const TPageGeometry geometry = PageGeometry(sidePage > 0 ? sidePage : page);
  TPageRenderer(*this, geometry, surface, canvas).Body(page);
}

void TPageRenderer::Body(int page) {
  TPrintDocument& d = FDoc;
  TFileMan& files = d.FileMan();
  const TPrintOptions& o = FOptions;
  const int firstRow = (page - 1) * FGeo.RowsPerPage;
  int file = 0;
  int line = 0;
  const bool found = files.FindRow(firstRow, file, line, d.FilesLaidOut());

  // Header and footer name and count the file that heads the page, which need not
  // be the file of the first line drawn.
  Underlay();
  if (d.IsContentsPage(page)) {
    Contents(page);
    return;
  }
  const int head = d.FileOfPage(page);
  if (o.PrintFlags.Contains(PrintPageNumber)) FooterText(taCenter, d.PageNumberText(page, head));
  const QString date = o.PrintFlags.Contains(PrintDate) ? d.DateText(d.FileDate(head)) : QString();
  if (o.PrintFlags.Contains(PrintFileName) && head >= 0 && head < files.Count())
    HeaderText(taLeft, d.FileNameText(files.GetName(head)), date);
  if (o.PrintFlags.Contains(PrintDate)) HeaderText(taRight, date);
  if (o.ColumnRule && FGeo.Columns > 1) ColumnRules();
  if (!found) return; // no file has a line: the page is only header and footer
  // The next page's header and footer, and the preview's, take the fonts' own forms.
  struct TOwnForms {
    TPageRenderer& R;
    ~TOwnForms() { R.Forms(false); }
  } ownForms{*this};

  const bool headers = o.PrintFlags.Contains(PrintFileHeader);
  bool more = true;
  while (more) {
    int startRow = 0;
    int rowCount = 0;
    bool whole = false;
    files.GetLayout(file, line, startRow, rowCount, whole);
    const int i = startRow - firstRow;
    if (line == 1 && !d.FileWithoutRows(file)) {
      if (o.Distribution == dsSolid || o.Distribution == dsDotted) {
        // The rule lies in the separating row above the file's start row. It is
        // drawn only on the page of the file's first line (the loop also reaches the
        // first line of a file that begins on the next page), and a file that starts
        // at the top of a page (or of a column) has none. It spans the column.
        const int k = headers ? i - 2 : i;
        if (k > 0 && k % FGeo.RowsPerColumn > 0 && RowVisible(i))
          Rule(ColumnLeft(k), ColumnRight(k), RowTop(k) - FGeo.LinePitch / 2, o.Distribution == dsDotted);
      }
      if (headers && RowVisible(i)) {
        Forms(false);
        SelectRoleOrBody(BodyFont);
        const QString name = d.FileNameText(files.GetName(file));
        const int bottom = RowTop(i) - FGeo.LineHeight / 4;
        const int top = RowTop(i) - 2 * FGeo.LinePitch + FGeo.LineHeight / 4;
        FCanvas.Rectangle(ColumnLeft(i), top, ColumnRight(i), bottom);
        const int blank = FSurface.TextWidth(u" ");
        FCanvas.TextOut(ColumnLeft(i) + blank, (top + bottom - FSurface.TextHeight(name)) / 2, name);
      }
    }
    // A line outside the lines that print has no row; line 1 of a file stands, all
    // the same, where the file begins.
    const int after = rowCount == 0 ? i : whole ? WholeLine(file, line, i) : LineRows(file, line, i);
    more = files.NextLine(file, line) && after < FGeo.RowsPerPage;
  }
}

void TPageRenderer::Underlay() {
  // One line of a stamp's length: a settings file written by hand may hold line
  // breaks or megabytes, which would be measured again on every page.
  static const QRegularExpression breaks(QStringLiteral("[\\r\\n\\f\\v]"));
  QString text = FOptions.Underlay.section(breaks, 0, 0);
  if (text.size() > MaxUnderlayLength) {
    qsizetype n = MaxUnderlayLength;
    if (text[n - 1].isHighSurrogate()) --n;
    text.truncate(n);
  }
  if (text.trimmed().isEmpty()) return;
  TDeviceContext& dc = FSurface.Handle();
  const int dpi = dc.GetDeviceCaps(LOGPIXELSY);
  const double width = FGeo.BodyRight - FGeo.BodyLeft;
  const double height = FGeo.BodyBottom - FGeo.BodyTop;
  const double diagonal = std::hypot(width, height);
  if (diagonal <= 0) return;
  // Its own font at its own size, made smaller where the text would not fit: at
  // most most of the diagonal long, and a third of the body tall. Without a font of
  // its own (a settings file written by hand), the body's face.
  const TFont* own = FOptions.GetFont(UnderlayFont);
  TFont font = own ? *own : FDoc.RoleFont(BodyFont);
  // A size of the character cell, or one far beyond any paper, from a hand-written
  // file: the default, or the largest a page could show.
  if (!own || font.Size <= 0) font.Size = DefaultUnderlaySize;
  font.Size = std::min(font.Size, MaxUnderlaySize);
  font.Color = UnderlayInk;
  font.Style &= static_cast<std::uint8_t>(~(fsUnderline | fsStrikeOut));
  const auto select = [&] {
    FCanvas.SetFont(font, font.PixelHeight(dpi));
    if (FCanvas.Handle() != &dc) FSurface.SelectFont(font);
    FLastRole.reset();
  };
  select();
  const QSize natural = FSurface.TextExtent(text);
  if (natural.width() <= 0 || natural.height() <= 0) return;
  const double fit = std::min(0.8 * diagonal / natural.width(), height / 3 / natural.height());
  if (fit < 1 && font.Size > 1) {
    font.Size = std::max(1, static_cast<int>(font.Size * fit));
    select();
  }
  const QSize size = FSurface.TextExtent(text);
  QTransform t;
  t.translate((FGeo.BodyLeft + FGeo.BodyRight) / 2.0, (FGeo.BodyTop + FGeo.BodyBottom) / 2.0);
  t.rotate(-std::atan2(height, width) * 180.0 / M_PI);
  FCanvas.BeginArtifact();
  FCanvas.PushTransform(t);
  FCanvas.TextOut(-size.width() / 2, -size.height() / 2, text);
  FCanvas.PopTransform();
  FCanvas.EndArtifact();
}

void TPageRenderer::Contents(int page) {
  TPrintDocument& d = FDoc;
  const TPrintOptions& o = FOptions;
  if (o.PrintFlags.Contains(PrintPageNumber)) FooterText(taCenter, d.PageNumberText(page, -1));
  const QString date = o.PrintFlags.Contains(PrintDate) ? d.DateText(d.CreatedAt) : QString();
  if (o.PrintFlags.Contains(PrintFileName)) HeaderText(taLeft, Str::ContentsTitle(), date);
  if (o.PrintFlags.Contains(PrintDate)) HeaderText(taRight, date);
  if (o.ColumnRule && FGeo.Columns > 1) ColumnRules();
  Forms(false);
  for (int i = 0; i < FGeo.RowsPerPage; ++i) {
    const int file = d.ContentsFile(page, i);
    if (file < 0) break;
    SelectRoleOrBody(BodyFont);
    // A file with no page of its own (empty, or left out by the range of lines) is
    // named without a number: the page after it belongs to another file.
    const bool paged = !d.FileWithoutRows(file) && d.FileMan().GetLineCount(file) > 0;
    const QString number = paged ? d.ContentsNumberText(file) : QString();
    const int numberWidth = FSurface.TextWidth(number);
    const int y = RowTop(i);
    FCanvas.TextOut(ColumnRight(i) - numberWidth, y, number);
    // A long path keeps its end, the file's own name, as the header does.
    const int space = FGeo.ColumnWidth - numberWidth - FSurface.TextWidth(u"  ");
    const QString name = Elided(DisplayFileName(d.GetFileName(file)), space, true);
    if (!name.isEmpty()) FCanvas.TextOut(ColumnLeft(i), y, name);
  }
}

int TPageRenderer::LineRows(int file, int line, int i) {
  TPrintDocument& d = FDoc;
  const TPrintOptions& o = FOptions;
  // A line that runs over from the page before is read once and resumed at the
  // page's first row, so a line of many pages costs its length, not its length
  // times its pages.
  TWalkedLine& walked = d.WalkedLine();
  TFileMan& files = d.FileMan();
  const int inputCode = files.GetInfo(file).InputCode;
  if (!walked.Holds(file, line, inputCode)) walked.Assign(file, line, inputCode, d.LineText(file, line));
  const TLineText& text = walked.Text();
  // The ranges of a line that runs over many pages are found once, with its text.
  const THighlightRanges* ranges = nullptr;
  if (TDocumentHighlight* highlight = d.Highlight(); highlight && highlight->Highlights(file)) {
    if (!walked.HasRanges()) walked.SetRanges(highlight->Ranges(file, line, text));
    ranges = &walked.Ranges();
  }
  TRowBreaker rows(d.BreakRules(), FSurface.Handle(), text);
  if (ranges && d.StyledMeasure(d.UnicodeForms(text))) rows.SetStyles(Faces(), *ranges);
  walked.ResumeNear(rows, -i);
  i += rows.Index();
  const bool forms = d.UnicodeForms(text);
  const bool rightToLeft = d.RightToLeft(text);
  // Rows on earlier pages are measured, never drawn; rows on later pages are left
  // for the pages they are on.
  while (!rows.Done() && i < FGeo.RowsPerPage) {
    const int y = TextTop(i);
    if (!rows.Index() && RowVisible(i)) LineNumber(line, i);
    LineModes(forms, rightToLeft);
    SelectRoleOrBody(BodyFont);
    const TRow row = rows.Next();
    if (RowVisible(i)) {
      QString hyphenated;
      const QStringView shown =
          HyphenatedRow(text.View(row.Offset, row.Draw).left(row.Draw), rows.Done(), hyphenated);
      int x = TextLeft(i) + row.Indent;
      // A cluster wider than the row is cut at the column's edges; its text stays whole.
      const bool clipped = row.Overflows;
      if (clipped)
        FCanvas.PushClip(QRect(QPoint(TextLeft(i), y - FGeo.LinePitch),
                               QPoint(ColumnRight(i) - 1, y + 2 * FGeo.LinePitch)));
      if (rightToLeft) {
        // Its runs of styles would go in logical order: a right-to-left row is drawn
        // in the body font's style, in its visual order, against the column's right
        // edge, continuation rows indented from there.
        const QStringView drawn = UpToNul(shown);
        x = ColumnRight(i) - row.Indent - RowWidth(drawn, row.Offset, nullptr);
        RowText(x, y, drawn, row.Offset, nullptr);
      } else {
        if (row.Continues() && o.WrapStyle == wsRight)
          x = ColumnRight(i) - RowWidth(shown, row.Offset, ranges);
        // A NUL ends what is drawn; the row was still measured with the characters after it.
        RowText(x, y, UpToNul(shown), row.Offset, ranges);
      }
      if (clipped) FCanvas.PopClip();
      if (o.WrapMark && !rows.Done()) WrapMark(i);
    }
    ++i;
    // The row that begins a page is where that page resumes the line.
    if (i % FGeo.RowsPerPage == 0) walked.Note(rows);
  }
  return i;
}

void TPageRenderer::WrapMark(int i) {
  const int h = FGeo.LineHeight;
  // The mark stands in the room right of its column, the gap before the next column
  // or the paper beyond the last: made smaller where that is narrow, and left out
  // where there is none, so that it never lands on the next column's text or off
  // the paper.
  const bool last = i / FGeo.RowsPerColumn + 1 >= FGeo.Columns;
  const int room = last ? FGeo.Paper.width() - FGeo.PaperOffset.x() - ColumnRight(i) : FGeo.ColumnGap;
  const int pad = std::min(std::max(1, h / 8), room / 4);
  const int w = std::min(std::max(2, h / 2), room - 2 * pad);
  if (pad < 1 || w < 2) return;
  const int left = ColumnRight(i) + pad;
  const int right = left + w;
  const int y = RowTop(i);
  const int level = y + h * 3 / 4;
  const int head = std::max(1, w / 3);
  const TPen saved = FCanvas.Pen;
  FCanvas.Pen.Style = psSolid;
  FCanvas.Pen.Width = std::max(1, FRuleWidth);
  FCanvas.MoveTo(right, y + h / 4);
  FCanvas.LineTo(right, level);
  FCanvas.LineTo(left, level);
  FCanvas.LineTo(left + head, level - head);
  FCanvas.MoveTo(left, level);
  FCanvas.LineTo(left + head, level + head);
  FCanvas.Pen = saved;
}

void TPageRenderer::LineNumber(int line, int i) {
  if (!FOptions.PrintFlags.Contains(PrintLineNumber)) return;
  const QString s = FDoc.LineNumberText(line);
  Forms(false);
  SelectRoleOrBody(LineNumberFont);
  FCanvas.TextOut(TextLeft(i) - FSurface.TextWidth(s), TextTop(i), s);
}

int TPageRenderer::WholeLine(int file, int line, int i) {
  if (!RowVisible(i)) return i + 1;
  const int y = TextTop(i);
  LineNumber(line, i);
  const TLineText text = FDoc.LineText(file, line);
  const bool rightToLeft = FDoc.RightToLeft(text);
  LineModes(FDoc.UnicodeForms(text), rightToLeft);
  SelectRoleOrBody(BodyFont);
  const THighlightRanges* ranges = nullptr;
  if (TDocumentHighlight* highlight = FDoc.Highlight(); highlight && highlight->Highlights(file))
    ranges = &highlight->Ranges(file, line, text);
  const QStringView shown = text.View(0, text.Length()).left(static_cast<qsizetype>(text.Length()));
  // A NUL ends what is drawn, as on every row.
  if (rightToLeft) {
    const QStringView drawn = UpToNul(shown);
    RowText(ColumnRight(i) - RowWidth(drawn, 0, nullptr), y, drawn, 0, nullptr);
  } else {
    RowText(TextLeft(i), y, UpToNul(shown), 0, ranges);
  }
  return i + 1;
}

void TPageRenderer::SelectFont(const TFont& font) {
  TDeviceContext& dc = FSurface.Handle();
  FCanvas.SetFont(font, font.PixelHeight(dc.GetDeviceCaps(LOGPIXELSY)));
  if (FCanvas.Handle() != &dc) FSurface.SelectFont(font);
  FLastRole.reset();
}

void TPageRenderer::RowText(int x, int y, QStringView shown, std::int64_t at,
                            const THighlightRanges* ranges) {
  if (!ranges || ranges->empty()) {
    SelectRoleOrBody(BodyFont);
    FCanvas.TextOut(x, y, shown);
    return;
  }
  const TStyleFaces& faces = Faces();
  // A bold or italic face of its own may have another ascent than the body's: each
  // run stands on the body's baseline.
  SelectRoleOrBody(BodyFont);
  const int baseline = y + FSurface.Handle().GetTextMetrics().tmAscent;
  // Colour changes only the ink: runs of one font are drawn as one.
  std::optional<TFont> runFont;
  qsizetype runStart = 0;
  qsizetype runLength = 0;
  auto flush = [&] {
    if (!runFont || runLength == 0) return;
    const QStringView piece = shown.mid(runStart, runLength);
    SelectFont(*runFont);
    FCanvas.TextOut(x, baseline - FSurface.Handle().GetTextMetrics().tmAscent, piece);
    x += FSurface.TextWidth(piece);
  };
  TStyleFaces::ForEachRun(shown.size(), at, *ranges,
                          [&](qsizetype start, qsizetype length, THighlightKind kind) {
                            TFont font = faces.FontOf(kind);
                            if (runFont && font == *runFont && runStart + runLength == start) {
                              runLength += length;
                              return;
                            }
                            flush();
                            runFont = std::move(font);
                            runStart = start;
                            runLength = length;
                          });
  flush();
}

int TPageRenderer::RowWidth(QStringView shown, std::int64_t at, const THighlightRanges* ranges) {
  SelectRoleOrBody(BodyFont);
  if (!ranges || ranges->empty()) return FSurface.TextWidth(shown);
  return Faces().Width(shown, at, *ranges);
}

void TPrintDocument::DrawSheet(const std::vector<int>& pages, TCanvas& canvas, QPoint sheetOffset,
                               TPrinter& printer) {
  LayoutThrough(printer, pages.empty() ? 1 : *std::max_element(pages.begin(), pages.end()));
  const int n = PagesPerSheet();
  if (n == 1) {
    for (const int page : pages)
      DrawPage(page, canvas, printer);
    return;
  }
  for (std::size_t cell = 0; cell < pages.size() && cell < static_cast<std::size_t>(n); ++cell) {
    const int page = pages[cell];
    if (page < 1 || page > FTotalPages) continue;
    const QTransform placement = PagePlacement(static_cast<int>(cell), sheetOffset);
    canvas.PushTransform(placement);
    try {
      // A booklet page is on the side of the leaf its cell is, whatever its number.
      DrawPage(page, canvas, printer, Booklet() ? BookletSidePage(static_cast<int>(cell)) : 0);
    } catch (...) {
      canvas.PopTransform();
      throw;
    }
    canvas.PopTransform();
    if (FOptions->PageFrame) {
      // The page's paper, outlined on the sheet with the rule width, unreduced.
      const QRect paper = placement
                              .mapRect(QRectF(QPointF(-FGeometry.PaperOffset.x(), -FGeometry.PaperOffset.y()),
                                              QSizeF(FGeometry.Paper)))
                              .toRect();
      const int w = FGeometry.RuleWidth;
      const TPen pen = canvas.Pen;
      const TBrush brush = canvas.Brush;
      canvas.Pen.Style = psSolid;
      canvas.Pen.Width = std::max(1, w);
      canvas.Brush.Style = bsClear;
      canvas.Rectangle(paper.left(), paper.top(), paper.left() + paper.width(), paper.top() + paper.height());
      canvas.Pen = pen;
      canvas.Brush = brush;
    }
  }
}
