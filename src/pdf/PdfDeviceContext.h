#pragma once
// The device context of the PDF writer: it measures with the very faces, glyphs and
// advances that the writer draws with, rounded as Qt rounds them, so that the
// layout, the preview (which draws through Qt) and the PDF agree row for row.

#include "platform/DeviceContext.h"
#include "pdf/PdfFont.h"

#include <QPageLayout>
#include <QRect>
#include <QRectF>

#include <memory>
#include <vector>

class TPdfDeviceContext : public TDeviceContext {
public:
  TPdfDeviceContext(const QPageLayout& layout, int dpi);
  ~TPdfDeviceContext() override;

  int GetDeviceCaps(int index) const override;
  std::optional<TFont> SelectFont(const TFont& font) override;
  void DeselectFont() override;
  std::optional<TFont> CurrentFont() const override { return FFont; }
  TTextMetric GetTextMetrics() const override;
  QSize GetTextExtent(QStringView s) const override;
  bool GetTextFit(QStringView s, int maxExtent, int& fit) const override;
  TRowInk GetRowInk(QStringView row) const override;
  // The same measures through the general rule alone, character by character or
  // shaped, without the table of Latin advances.
  QSize GeneralTextExtent(QStringView s) const;
  bool GeneralTextFit(QStringView s, int maxExtent, int& fit) const;

  int Dpi() const { return FDpi; }
  const QPageLayout& PageLayout() const { return FLayout; }
  void SetPageLayout(const QPageLayout& layout) { FLayout = layout; }
  // The font set of a font at a pixel height, made on first use and kept.
  TPdfFontSet& FontSet(const TFont& font, int pixelHeight) const;
  TPdfFaceCache& Faces() const { return FFaces; }

protected:
  void UnicodeFormsChanged() const override { FCurrent = nullptr; }

private:
  TPdfFontSet* Current() const;

  QPageLayout FLayout;
  int FDpi;
  std::optional<TFont> FFont;
  mutable TPdfFaceCache FFaces;
  mutable std::vector<std::unique_ptr<TPdfFontSet>> FSets;
  mutable TPdfFontSet* FCurrent = nullptr;
};
