#pragma once
// A device context on a Qt paint device: fonts are measured with QFontMetricsF on
// that device, with one cached advance per character and font, so that a width is
// the same whether the text is measured whole or in parts.

#include "platform/DeviceContext.h"

#include <QFont>
#include <QFontMetricsF>

#include <array>
#include <memory>
#include <vector>

class QPaintDevice;

class TQtDeviceContext : public TDeviceContext {
public:
  explicit TQtDeviceContext(QPaintDevice* device);
  ~TQtDeviceContext() override;

  // Caps from the paint device's metrics: no unprintable strips.
  int GetDeviceCaps(int index) const override;
  std::optional<TFont> SelectFont(const TFont& font) override;
  void DeselectFont() override;
  std::optional<TFont> CurrentFont() const override { return FFont; }
  TTextMetric GetTextMetrics() const override;
  QSize GetTextExtent(QStringView s) const override;
  bool GetTextFit(QStringView s, int maxExtent, int& fit) const override;
  TRowInk GetRowInk(QStringView row) const override;

  QPaintDevice* Device() const { return FDevice; }

protected:
  void UnicodeFormsChanged() const override { FCurrent = nullptr; }

private:
  struct TFontCache;
  TFontCache* Cache() const;
  qreal Advance(TFontCache& cache, char32_t c) const;

  QPaintDevice* FDevice;
  std::optional<TFont> FFont;
  mutable std::vector<std::unique_ptr<TFontCache>> FCaches;
  mutable TFontCache* FCurrent = nullptr;
};
