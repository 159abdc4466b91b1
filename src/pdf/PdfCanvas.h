#pragma once
// The canvas of the PDF writer: it builds a page's content stream in device pixels
// (a transformation at the stream's start turns them into points, y upwards). A
// text row is one text operator: the glyphs of its characters as two-byte codes,
// with a position adjustment only where a glyph's advance in the file differs from
// the advance the layout gave it.

#include "platform/Canvas.h"

#include <string>
#include <vector>

class TPdfDeviceContext;
class TPdfEmbeddedFont;
class TPdfFontSet;
class TPdfFontTable;
struct TShapedRow;

class TPdfCanvas : public TCanvas {
public:
  TPdfCanvas(TPdfDeviceContext& dc, TPdfFontTable& fonts);

  void LineTo(int x, int y) override;
  void FillRect(int left, int top, int right, int bottom) override;
  void Rectangle(int left, int top, int right, int bottom) override;
  void TextOut(int x, int y, QStringView text) override;
  const void* Handle() const override;
  // Marked content of the kind Artifact.
  void BeginArtifact() override;
  void EndArtifact() override;

  // Starts a page: the content so far is dropped and the graphics state is that
  // of a new page, of the given height in points (by default the paper's).
  void BeginPage(double height = -1);
  // The page's content stream, complete.
  const std::string& EndPage();

protected:
  void FontChanged() override;
  // A placed page is a saved graphics state with its transformation around the
  // page's content.
  void TransformPushed(const QTransform& t) override;
  void TransformPopped() override;
  void ClipPushed(const QRect& r) override;
  void ClipPopped() override;

private:
  // Forgets the state the stream has reached, so that the next use writes it again.
  void ForgetState();
  void EndText();
  void FillColor(const QColor& c);
  void StrokeColor(const QColor& c);
  void LineWidth(double w);
  void Dash(bool dotted, double w);
  TPdfEmbeddedFont& Embedded(int face);
  class TTextOperator;
  // Makes font at size the text font, ending the operator being built first.
  void SelectTextFont(TPdfEmbeddedFont& font, int size, TTextOperator& op);
  // Draws the glyphs of text from x on the baseline; returns the width the layout
  // gives them.
  double TextRun(double x, double baseline, QStringView text);
  // The same for a row that needs shaping, shaped and in visual order.
  double ShapedRun(double x, double baseline, QStringView text, const TShapedRow& row);
  // Puts the start of the next text at (x, baseline).
  void MoveText(double x, double baseline, bool italic);
  // A filled band from left to right, height high around centre.
  void Band(double left, double right, double centre, double height);

  TPdfDeviceContext& FDc;
  TPdfFontTable& FFonts;
  TPdfFontSet* FSet = nullptr;
  std::vector<TPdfEmbeddedFont*> FEmbedded; // by face index of FSet
  std::string FOut;
  // The page's matrix as BeginPage last wrote it, for the scale and height it had.
  std::string FPageMatrix;
  double FPageScale = 0;
  double FPageHeight = 0;
  std::string FRun; // one text operator being built
  // The state the stream has reached, to write only what changes.
  bool FInText = false;
  // Drawing the ink-only second pass of a synthetic bold: no text of its own.
  bool FInkOnly = false;
  // The start of the last row of text, in thousandths of a pixel.
  bool FLineKnown = false;
  bool FLineItalic = false;
  long long FLineX = 0;
  long long FLineY = 0;
  int FTextFont = -1;
  int FTextSize = -1;
  std::string FFill;
  std::string FStroke;
  double FLineWidth = -1;
  int FDash = -1;
};
