#include "printer/QtDeviceContext.h"

#include "platform/Codepage.h"
#include "text/FontFaces.h"
#include "text/ShapedText.h"
#include "platform/SysUtils.h"

#include <QPaintDevice>

#include <cmath>
#include <unordered_map>

// Each character is measured in the face that draws it (FontFaces), never in one
// that Qt would merge in on its own.
struct TQtDeviceContext::TFontCache {
  TFont Font;
  int PixelHeight;
  TFontFaces& Faces;
  QPaintDevice* Device;
  QFontMetricsF Metrics;                                   // of the font's own face
  std::vector<std::unique_ptr<QFontMetricsF>> FaceMetrics; // by TFontFaces::Lookup, made on first use
  std::vector<float> Bmp;                                  // by code point, filled on first use
  std::unordered_map<char32_t, float> Beyond;              // the planes beyond the BMP
  TFontCache(const TFont& font, int pixelHeight, QPaintDevice* device)
      : Font(font), PixelHeight(pixelHeight), Faces(TFontFaces::For(font)), Device(device),
        Metrics(Faces.QtFont(0, font, pixelHeight), device), Bmp(0x10000, -1.0f) {}
  qreal Advance(char32_t c, const QString& s) {
    const int key = Faces.Lookup(c);
    if (key == 0) return Metrics.horizontalAdvance(s);
    if (FaceMetrics.size() <= static_cast<std::size_t>(key))
      FaceMetrics.resize(static_cast<std::size_t>(key) + 1);
    auto& metrics = FaceMetrics[static_cast<std::size_t>(key)];
    if (!metrics) metrics = std::make_unique<QFontMetricsF>(Faces.QtFontOf(key, Font, PixelHeight), Device);
    return metrics->horizontalAdvance(s);
  }
};

TQtDeviceContext::TQtDeviceContext(QPaintDevice* device) : FDevice(device) {}

TQtDeviceContext::~TQtDeviceContext() = default;

int TQtDeviceContext::GetDeviceCaps(int index) const {
  switch (index) {
  case HORZSIZE:
    return FDevice->widthMM();
  case VERTSIZE:
    return FDevice->heightMM();
  case HORZRES:
  case PHYSICALWIDTH:
    return FDevice->width();
  case VERTRES:
  case PHYSICALHEIGHT:
    return FDevice->height();
  case LOGPIXELSX:
    return FDevice->logicalDpiX();
  case LOGPIXELSY:
    return FDevice->logicalDpiY();
  default:
    return 0;
  }
}

std::optional<TFont> TQtDeviceContext::SelectFont(const TFont& font) {
  std::optional<TFont> old = FFont;
  FFont = font;
  FCurrent = nullptr;
  return old;
}

void TQtDeviceContext::DeselectFont() {
  FFont.reset();
  FCurrent = nullptr;
}

TQtDeviceContext::TFontCache* TQtDeviceContext::Cache() const {
  if (FCurrent) return FCurrent;
  if (!FFont) return nullptr;
  const int pixelHeight = FFont->PixelHeight(GetDeviceCaps(LOGPIXELSY));
  const TFont font = Measured(*FFont);
  for (auto& cache : FCaches) {
    if (cache->PixelHeight == pixelHeight && cache->Font == font) return FCurrent = cache.get();
  }
  // The roles of a document use four fonts at most, each in two forms; keep a few
  // more for dialogs.
  if (FCaches.size() >= 16) FCaches.erase(FCaches.begin());
  FCaches.push_back(std::make_unique<TFontCache>(font, pixelHeight, FDevice));
  return FCurrent = FCaches.back().get();
}

qreal TQtDeviceContext::Advance(TFontCache& cache, char32_t c) const {
  if (c < 0x10000) {
    float& a = cache.Bmp[c];
    if (a < 0) {
      // A tab that was not expanded is one blank, as the canvas draws it; Qt would
      // measure it as a stop of its own, wherever it stands.
      const char16_t u = c == u'\t' ? u' ' : static_cast<char16_t>(c);
      a = static_cast<float>(cache.Advance(u, QString(QChar(u))));
    }
    return a;
  }
  auto [it, added] = cache.Beyond.try_emplace(c, 0.0f);
  if (added) {
    const char32_t cs[1] = {c};
    it->second = static_cast<float>(cache.Advance(c, QString::fromUcs4(cs, 1)));
  }
  return it->second;
}

TTextMetric TQtDeviceContext::GetTextMetrics() const {
  TTextMetric tm;
  if (TFontCache* cache = Cache()) {
    tm.tmAscent = qRound(cache->Metrics.ascent());
    tm.tmDescent = qRound(cache->Metrics.descent());
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmExternalLeading = std::max(0, qRound(cache->Metrics.leading()));
  }
  return tm;
}

QSize TQtDeviceContext::GetTextExtent(QStringView s) const {
  TFontCache* cache = Cache();
  if (!cache) return {};
  return ShapedText::Extent(cache->Faces, cache->PixelHeight, GetTextMetrics().tmHeight, s,
                            [&](char32_t c) { return Advance(*cache, c); });
}

TRowInk TQtDeviceContext::GetRowInk(QStringView row) const {
  TFontCache* cache = Cache();
  if (!cache) return {};
  return ShapedText::Ink(cache->Faces, cache->PixelHeight, row);
}

bool TQtDeviceContext::GetTextFit(QStringView s, int maxExtent, int& fit) const {
  fit = 0;
  TFontCache* cache = Cache();
  if (!cache) return false;
  fit = ShapedText::Fit(cache->Faces, cache->PixelHeight, s, maxExtent,
                        [&](char32_t c) { return Advance(*cache, c); });
  return true;
}
