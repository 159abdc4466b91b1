#pragma once
// A device context with fixed caps and fixed widths, for exact and deterministic
// layout numbers in tests and samples. The character height of a font is
// MulDiv(Size, LOGPIXELSY, 72); a single byte is half of it wide, a two-byte
// character all of it (a monospace font of square full-width cells).

#include "platform/DeviceContext.h"

#include <map>

class TFakeDeviceContext : public TDeviceContext {
public:
  // A4 at the given resolution, with no unprintable strips.
  explicit TFakeDeviceContext(int dpi = 600);

  void SetCaps(int index, int value) { FCaps[index] = value; }
  // Overrides: when set (> 0) they replace the widths and height derived from the font.
  int FixedSingleWidth = 0;
  int FixedDoubleWidth = 0;
  int FixedHeight = 0;
  int ExternalLeading = 0;
  // Counts measuring calls, so benchmarks and tests can see the work done.
  mutable long MeasureCalls = 0;

  int GetDeviceCaps(int index) const override;
  std::optional<TFont> SelectFont(const TFont& font) override;
  void DeselectFont() override { FFont.reset(); }
  std::optional<TFont> CurrentFont() const override { return FFont; }
  TTextMetric GetTextMetrics() const override;
  QSize GetTextExtent(const char* s, int n) const override;
  bool GetTextFit(const char* s, int n, int maxExtent, int& fit) const override;

  int SingleWidth() const;
  int DoubleWidth() const;
  int CharHeight() const;

private:
  std::map<int, int> FCaps;
  std::optional<TFont> FFont;
};
