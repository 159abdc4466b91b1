#include "support/FakePrinter.h"

namespace {

// Draws on the printer's own context: a font set on it is current there at once.
class TFakePrinterCanvas : public TRecordingCanvas {
public:
  explicit TFakePrinterCanvas(TDeviceContext& dc) : FDc(dc) {}
  const void* Handle() const override { return &FDc; }

protected:
  void FontChanged() override { FDc.SelectFont(Font()); }

private:
  TDeviceContext& FDc;
};

} // namespace

void TFakePrinter::BeginDoc() {
  FAborted = false;
  Pages.clear();
  FCanvas = std::make_unique<TFakePrinterCanvas>(FDc);
}

void TFakePrinter::NewPage() {
  if (!FCanvas) return;
  Pages.push_back(std::move(FCanvas->Ops));
  FCanvas->Ops.clear();
}

void TFakePrinter::EndDoc() {
  if (!FCanvas) return;
  Pages.push_back(std::move(FCanvas->Ops));
  FCanvas.reset();
}

void TFakePrinter::Abort() {
  FCanvas.reset();
  FAborted = true;
}
