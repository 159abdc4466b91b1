#pragma once
// The built-in PDF-file printer on the writer of our own: A4, full page, pages
// streamed to the file as they are finished, fonts subset and written at the end,
// one bookmark per printed file, the job's title as the document's title.

#include "pdf/PdfCanvas.h"
#include "pdf/PdfDeviceContext.h"
#include "pdf/PdfEmbeddedFont.h"
#include "pdf/PdfWriter.h"
#include "platform/Printer.h"

#include <QDateTime>

#include <memory>
#include <vector>

class TOutputFile;

class TPdfPrinter : public TPrinter {
public:
  TPdfPrinter(const QString& fileName, int dpi);
  ~TPdfPrinter() override;

  // The name messages give the PDF file, when the file written is a stand-in (a
  // temporary file that becomes the target later); the file's own path otherwise.
  void SetShownFileName(const QString& name) { FShownName = name; }
  // The file as messages name it.
  QString PdfFileName() const { return FShownName; }

  TDeviceContext& Handle() override { return FDc; }
  bool Printing() const override { return FPrinting; }
  TCanvas* Canvas() override { return FPrinting ? FCanvas.get() : nullptr; }
  QString PrinterName() const override { return QStringLiteral("PDF"); }

  QPageLayout PageLayout() const override { return FDc.PageLayout(); }
  // Takes the paper's size and orientation; the page stays without margins, so that
  // the options' margins alone decide.
  void SetPageLayout(const QPageLayout& layout) override;
  void SetTitle(const QString& title) override { FTitle = title; }
  void SetSheetTurned(bool turned) override;
  void AddBookmark(const QString& title, int page) override;
  void AddLink(const QRectF& area, int sheet) override;
  void BeginDoc() override;
  void NewPage() override;
  void EndDoc() override;
  void Abort() override;
  bool Aborted() const override { return FAborted; }

private:
  struct TBookmark {
    QString Title;
    int Page;
  };
  // A link annotation of a page: its rectangle in points and the sheet it leads to,
  // written at the end, when every page's object is known.
  struct TLink {
    int Object;
    QRectF Rect;
    int Sheet;
  };
  void WriteLinks();
  void EndPage();
  // The sheet in points: the paper, turned for a job of turned sheets.
  QRectF SheetRect() const;
  void WriteOutline(int outlines);
  QString FailureSubject() const;
  [[noreturn]] void Fail(QString (*message)());
  // Lets go of everything the job holds; the file stays open.
  void DropJob();
  void Close();

  std::unique_ptr<TOutputFile> FFile;
  QString FShownName;
  QString FTitle;
  TPdfDeviceContext FDc;
  std::unique_ptr<TPdfWriter> FWriter;
  std::unique_ptr<TPdfFontTable> FFonts;
  std::unique_ptr<TPdfCanvas> FCanvas;
  std::vector<int> FPages; // the page objects, in order
  std::vector<TBookmark> FBookmarks;
  std::vector<TLink> FPageLinks; // of the page being drawn
  std::vector<TLink> FLinks;     // of the pages written
  int FPagesObject = 0;
  int FResourcesObject = 0;
  bool FSheetTurned = false;
  bool FPrinting = false;
  bool FAborted = false;
};
