// Drawing one page of a laid-out document, on the printer's canvas or on the
// preview's recording canvas, always measured on the printer.
#include "PrintDocument.h"

#include "Canvas.h"
#include "Codepage.h"
#include "FileMan.h"
#include "Printer.h"
#include "Strings.h"
#include "SysUtils.h"

#include <algorithm>

namespace {

enum TAlign { taLeft, taCenter, taRight };

} // namespace

class TPageRenderer {
public:
  TPageRenderer(TPrintDocument& doc, TPrinterSurface& surface, TCanvas& canvas, int ruleWidth)
      : FDoc(doc), FOptions(doc.Options()), FSurface(surface), FCanvas(canvas), FRuleWidth(ruleWidth) {}

  // Selects the font of a role on the canvas and for measuring; false when the
  // options hold no font for it.
  bool SelectRole(int role) {
    if (role == FLastRole) return true;
    const TFont* font = FOptions.GetFont(role);
    if (!font) return false;
    TDeviceContext& dc = FSurface.Handle();
    FCanvas.SetFont(*font, font->PixelHeight(dc.GetDeviceCaps(LOGPIXELSY)));
    if (FCanvas.Handle() != &dc) FSurface.SelectFont(*font);
    FLastRole = role;
    return true;
  }
  void SelectRoleOrBody(int role) {
    if (!SelectRole(role)) SelectRole(BodyFont);
  }

  void HeaderText(TAlign align, const QString& text) {
    const int sep = LengthToDevice(FOptions.SepHeader, 1, &FSurface.Handle());
    if (!FHeaderRuleDrawn) {
      Rule(FDoc.BodyLeft(), FDoc.BodyRight(), FDoc.BodyTop() - sep / 2, false);
      FHeaderRuleDrawn = true;
    }
    SelectRoleOrBody(HeaderFont);
    const std::string bytes = QStringToCp932(text);
    const QSize size = FSurface.TextExtent(bytes);
    FCanvas.TextOut(AlignedX(align, size.width()), FDoc.BodyTop() - sep - size.height(), bytes);
  }

  void FooterText(TAlign align, const QString& text) {
    const int sep = LengthToDevice(FOptions.SepFooter, 1, &FSurface.Handle());
    if (!FFooterRuleDrawn) {
      Rule(FDoc.BodyLeft(), FDoc.BodyRight(), FDoc.BodyBottom() + sep / 2, false);
      FFooterRuleDrawn = true;
    }
    SelectRoleOrBody(FooterFont);
    const std::string bytes = QStringToCp932(text);
    FCanvas.TextOut(AlignedX(align, FSurface.TextWidth(bytes)), FDoc.BodyBottom() + sep, bytes);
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

  int AlignedX(TAlign align, int w) const {
    switch (align) {
    case taLeft:
      return FDoc.BodyLeft();
    case taCenter:
      return (FDoc.BodyLeft() + FDoc.BodyRight() - w) / 2;
    default:
      return FDoc.BodyRight() - w;
    }
  }

private:
  TPrintDocument& FDoc;
  const TPrintOptions& FOptions;
  TPrinterSurface& FSurface;
  TCanvas& FCanvas;
  int FRuleWidth;
  int FLastRole = -1;
  bool FHeaderRuleDrawn = false;
  bool FFooterRuleDrawn = false;
};

void TPrintDocument::DrawPage(int page, TCanvas& canvas) {
  Layout();
  if (page < 1 || page > FTotalPages) return;
  TPrinter* printer = Printer();
  if (!printer) throw EPrinter(Str::NoPrinter());
  TPrinterSurface surface(*printer);
  const TDeviceContext& dc = surface.Handle();
  const TPrintOptions& o = *FOptions;
  const int firstRow = (page - 1) * FRowsPerPage;
  int file = 0;
  int line = 0;
  const bool found = FFileMan->FindRow(firstRow, file, line);
  const int textWidth = BodyWidth(false);
  const int ruleWidth = LengthToDevice(o.RuleWidth, 1, &dc);
  canvas.Pen.Width = ruleWidth;
  TPageRenderer r(*this, surface, canvas, ruleWidth);

  if (o.PrintFlags.Contains(PrintPageNumber)) r.FooterText(taCenter, PageNumberText(page, found ? file : -1));
  if (o.PrintFlags.Contains(PrintFileName) && file >= 0 && file < FFileMan->Count())
    r.HeaderText(taLeft, FileNameText(FFileMan->GetName(file)));
  if (o.PrintFlags.Contains(PrintDate)) r.HeaderText(taRight, DateText(CreatedAt));
  if (!found) return; // no file has a line: the page is only header and footer

  auto rowTop = [&](int i) { return FBodyTop + i * FLinePitch; };
  auto rowVisible = [&](int i) { return i >= 0 && i < FRowsPerPage; };
  const bool headers = o.PrintFlags.Contains(PrintFileHeader);
  bool more = true;
  while (more) {
    int startRow = 0;
    int rowCount = 0;
    FFileMan->GetLayout(file, line, startRow, rowCount);
    int i = startRow - firstRow;
    if (line == 1) {
      if (o.Distribution == dsSolid || o.Distribution == dsDotted) {
        // The rule lies in the separating row above the file's start row. It is
        // drawn only on the page of the file's first line (the loop also reaches the
        // first line of a file that begins on the next page), and a file that starts
        // at the top of a page has none.
        const int k = headers ? i - 2 : i;
        if (k > 0 && rowVisible(i))
          r.Rule(FBodyLeft, FBodyRight, rowTop(k) - FLinePitch / 2, o.Distribution == dsDotted);
      }
      if (headers && rowVisible(i)) {
        r.SelectRoleOrBody(BodyFont);
        const std::string name = QStringToCp932(FileNameText(FFileMan->GetName(file)));
        const int bottom = rowTop(i) - FLineHeight / 4;
        const int top = rowTop(i) - 2 * FLinePitch + FLineHeight / 4;
        canvas.Rectangle(FBodyLeft, top, FBodyRight, bottom);
        const int blank = surface.TextWidth(" ");
        canvas.TextOut(FBodyLeft + blank, (top + bottom - surface.TextHeight(name)) / 2, name);
      }
    }
    const std::string text = FFileMan->GetLine(file, line, o.TabWidth);
    std::string_view rest = text;
    bool cont = false;
    int indent = 0;
    for (;;) {
      const int y = rowTop(i);
      if (!cont && rowVisible(i) && o.PrintFlags.Contains(PrintLineNumber)) {
        const std::string s = QStringToCp932(LineNumberText(line));
        r.SelectRoleOrBody(LineNumberFont);
        canvas.TextOut(FBodyLeft + FLineNumberWidth - surface.TextWidth(s), y, s);
      }
      r.SelectRoleOrBody(BodyFont);
      int draw = 0;
      int advance = 0;
      FitRow(dc, rest, textWidth - indent, draw, advance);
      if (rowVisible(i)) {
        const std::string_view shown = rest.substr(0, static_cast<std::size_t>(draw));
        int x = FBodyLeft + FLineNumberWidth;
        if (cont && o.WrapStyle == wsRight) x = FBodyRight - surface.TextWidth(shown);
        if (o.WrapStyle == wsAlignPrev) x += indent;
        // A NUL ends what is drawn; the row was still measured with the bytes after it.
        canvas.TextOut(x, y, shown.substr(0, std::min(shown.find('\0'), shown.size())));
      }
      if (!cont && o.WrapStyle == wsAlignPrev && advance < static_cast<int>(rest.size()))
        indent = ContinuationIndent(dc, text, textWidth);
      rest.remove_prefix(static_cast<std::size_t>(advance));
      ++i;
      cont = true;
      if (o.WrapStyle == wsNoWrap || rest.empty() || advance == 0) break;
    }
    more = FFileMan->NextLine(file, line) && i < FRowsPerPage;
  }
}
