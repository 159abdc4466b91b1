#pragma once
// A printer on a fake device context: exact layout numbers without a device.
// BeginDoc gives it a recording canvas that selects fonts on the context, as a
// real printer's canvas does.

#include "support/FakeDeviceContext.h"
#include "platform/Printer.h"
#include "support/RecordingCanvas.h"

#include <memory>

class TFakePrinter : public TPrinter {
public:
  explicit TFakePrinter(int dpi = 600) : FDc(dpi) {}

  TFakeDeviceContext& Dc() { return FDc; }
  // Every page of the job, as drawn.
  std::vector<std::vector<TCanvasOp>> Pages;
  QString Title;
  // Whether the last job asked for turned sheets.
  bool SheetTurned = false;
  // The outline and the links of the job: a link's sheet (1 based), area and target.
  struct TLink {
    int Sheet;
    QRectF Area;
    int Target;
  };
  std::vector<std::pair<QString, int>> Bookmarks;
  std::vector<TLink> Links;

  TDeviceContext& Handle() override { return FDc; }
  bool Printing() const override { return FCanvas != nullptr; }
  TCanvas* Canvas() override { return FCanvas.get(); }
  QString PrinterName() const override { return QStringLiteral("Fake"); }
  // A job begins with its title, before its outline is given.
  void SetTitle(const QString& title) override {
    Title = title;
    Bookmarks.clear();
    Links.clear();
  }
  void SetSheetTurned(bool turned) override { SheetTurned = turned; }
  void AddBookmark(const QString& title, int page) override { Bookmarks.emplace_back(title, page); }
  void AddLink(const QRectF& area, int sheet) override {
    Links.push_back({static_cast<int>(Pages.size()) + 1, area, sheet});
  }
  void BeginDoc() override;
  void NewPage() override;
  void EndDoc() override;
  void Abort() override;
  bool Aborted() const override { return FAborted; }

private:
  TFakeDeviceContext FDc;
  std::unique_ptr<TRecordingCanvas> FCanvas;
  bool FAborted = false;
};
