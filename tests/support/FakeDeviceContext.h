#pragma once
// A device context with fixed caps and fixed widths, for exact and deterministic
// layout numbers in tests and samples. The character height of a font is
// MulDiv(Size, LOGPIXELSY, 72); a single-byte character is half of it wide, a
// double-byte one all of it (a monospace font of square full-width cells), a
// combining mark nothing. Characters without a CP932 form count by their East Asian
// width: wide ones as double-byte characters, the others as single-byte ones. In
// Unicode forms (SetUnicodeForms), Greek and Cyrillic letters are single-byte wide.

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
  // And the units of text those calls were given to measure.
  mutable long long MeasuredUnits = 0;

  int GetDeviceCaps(int index) const override;
  std::optional<TFont> SelectFont(const TFont& font) override;
  void DeselectFont() override { FFont.reset(); }
  std::optional<TFont> CurrentFont() const override { return FFont; }
  TTextMetric GetTextMetrics() const override;
  QSize GetTextExtent(QStringView s) const override;
  bool GetTextFit(QStringView s, int maxExtent, int& fit) const override;

  int SingleWidth() const;
  int DoubleWidth() const;
  int CharHeight() const;
  // The width of one character.
  int CharWidth(char32_t c) const;

private:
  std::map<int, int> FCaps;
  std::optional<TFont> FFont;
};
