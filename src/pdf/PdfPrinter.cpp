/*
 * Runs a print job that writes its PDF straight to the output file. BeginDoc creates the file,
 * writer, fonts and canvas; NewPage writes out the finished page and starts another; EndDoc adds
 * everything that had to wait for the last page, from fonts to catalog. Objects can name each
 * other before they are written because their numbers are reserved first. A write failure found
 * along the way goes through Fail, which drops the job, removes the partial file and throws.
 */
#include "pdf/PdfPrinter.h"

#include "platform/FileName.h"
#include "platform/OutputFile.h"
#include "pdf/PdfFilePrinter.h"
#include "platform/SysUtils.h"
#include "res/Strings.h"

#include <QPageSize>
#include <QTimeZone>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

using PdfSyntax::Int;
using PdfSyntax::Num;

namespace {

QPageLayout A4FullPage() {
  // A PDF has no unprintable strips: the margins of the options alone decide.
  return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

// "D:YYYYMMDDHHmmSS+hh'mm'", the PDF's form of a moment.
std::string PdfDate(const QDateTime& t) {
  // In minutes, with the sign written apart from the digits: 330 gives +05'30' and -210 gives
  // -03'30'. Without abs below, both parts would carry a minus of their own.
  const int offset = t.offsetFromUtc() / 60;
  QString s = t.toString(QStringLiteral("'D:'yyyyMMddHHmmss"));
  s += offset < 0 ? u'-' : u'+';
  s += QStringLiteral("%1'%2'")
           .arg(std::abs(offset) / 60, 2, 10, QLatin1Char('0'))
           .arg(std::abs(offset) % 60, 2, 10, QLatin1Char('0'));
  return s.toStdString();
}

} // namespace

std::unique_ptr<TPrinter> CreatePdfFilePrinter(const QString& file, int dpi, const QString& shownName) {
  auto printer = std::make_unique<TPdfPrinter>(file, dpi);
  if (!shownName.isEmpty()) printer->SetShownFileName(shownName);
  return printer;
}

TPdfPrinter::TPdfPrinter(const QString& fileName, int dpi)
    : FFile(std::make_unique<TOutputFile>(fileName)), FShownName(fileName), FDc(A4FullPage(), dpi) {}

// A job never brought to EndDoc leaves no partial file behind.
TPdfPrinter::~TPdfPrinter() {
  if (FPrinting) Abort();
}

QString TPdfPrinter::FailureSubject() const {
  if (FFile->Failed()) return PathWithReason(FShownName, FFile->ErrorCode());
  return FShownName;
}

// Always throws. The subject is built before Close finishes the file, so that it tells of the
// failure at hand.
void TPdfPrinter::Fail(QString (*message)()) {
  const QString subject = FailureSubject();
  Close();
  FAborted = true;
  throw EPrinter(Format(message(), {subject}));
}

// Lets go of the canvas, then the fonts, then the writer, the reverse of their creation, since
// each was built on the next. The output file itself is left to the caller.
void TPdfPrinter::DropJob() {
  FSheetTurned = false;
  FCanvas.reset();
  FFonts.reset();
  FWriter.reset();
  FPrinting = false;
  FPages.clear();
  FBookmarks.clear();
  FPageLinks.clear();
  FLinks.clear();
}

void TPdfPrinter::Close() {
  DropJob();
  FFile->Finish();
  // What was written is not a whole PDF: nothing is left that looks like one.
  const QByteArray path = EncodeFileName(FFile->Path());
  // Only a regular file is removed; a device or a pipe given as the target stays.
  struct stat st {};
  if (::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.constData());
}

// Ignored during a job, because page boxes, links and destinations all take their height from
// SheetRect and have to agree.
void TPdfPrinter::SetSheetTurned(bool turned) {
  if (!FPrinting) FSheetTurned = turned;
}

QRectF TPdfPrinter::SheetRect() const {
  const QRectF paper = FDc.PageLayout().fullRect(QPageLayout::Point);
  return FSheetTurned ? QRectF(0, 0, paper.height(), paper.width()) : paper;
}

// Pages count from 1; the number is checked only in WriteOutline, when the count of pages is
// known.
void TPdfPrinter::AddBookmark(const QString& title, int page) {
  FBookmarks.push_back({title, page});
}

void TPdfPrinter::AddLink(const QRectF& area, int sheet) {
  if (!FPrinting || sheet < 1) return;
  // The canvas draws in device pixels from the sheet's top-left, y downwards.
  const double scale = 72.0 / FDc.Dpi();
  const double height = SheetRect().height();
  // Turns the area over, as PDF counts upwards from the bottom. At 1200 dpi the scale is 0.06, so
  // on a sheet 842 points high an area from 2000 to 2100 down the page runs from 716 to 722. The
  // rectangle's top() is therefore its lower edge.
  const QRectF rect(area.left() * scale, height - area.bottom() * scale, area.width() * scale,
                    area.height() * scale);
  // The page names this number in its Annots, while the link itself waits for EndDoc, since its
  // target may be a later sheet.
  FPageLinks.push_back({FWriter->Reserve(), rect, sheet});
}

void TPdfPrinter::WriteLinks() {
  const double top = SheetRect().height();
  for (const TLink& link : FLinks) {
    // A sheet past the end leads to the last page. This needs at least one page, which EndDoc
    // makes sure of by ending the current page first.
    const int sheet = std::clamp(link.Sheet, 1, static_cast<int>(FPages.size()));
    std::string s = "<</Type/Annot/Subtype/Link/Rect[";
    Num(s, link.Rect.left());
    s.push_back(' ');
    // Lower edge first, then the upper one below, as AddLink left them.
    Num(s, link.Rect.top());
    s.push_back(' ');
    Num(s, link.Rect.right());
    s.push_back(' ');
    Num(s, link.Rect.bottom());
    s.append("]/Border[0 0 0]/Dest[");
    Int(s, FPages[static_cast<std::size_t>(sheet - 1)]);
    // Goes to the top left corner of the page; null keeps the reader's zoom.
    s.append(" 0 R/XYZ 0 ");
    Num(s, top);
    s.append(" null]>>");
    FWriter->Object(link.Object, s);
  }
}

void TPdfPrinter::BeginDoc() {
  if (FPrinting) return;
  FAborted = false;
  // On failure here no job has begun, so this throws directly instead of going through Fail, which
  // would remove whatever file is at the path.
  if (!FFile->Create()) throw EPrinter(Format(Str::PrintCannotStart(), {FailureSubject()}));
  FWriter = std::make_unique<TPdfWriter>(*FFile);
  FPrinting = true;
  // The header goes out at once: a device that takes nothing (a full disk,
  // /dev/full) shows here.
  if (!FWriter->Start()) Fail(Str::PrintCannotStart);
  // Every page refers to these two objects, but they are written only in EndDoc, when all pages
  // and fonts are known.
  FPagesObject = FWriter->Reserve();
  FResourcesObject = FWriter->Reserve();
  FFonts = std::make_unique<TPdfFontTable>(*FWriter);
  FCanvas = std::make_unique<TPdfCanvas>(FDc, *FFonts);
  FCanvas->BeginPage(SheetRect().height());
}

void TPdfPrinter::SetPageLayout(const QPageLayout& layout) {
  if (FPrinting) return; // the paper of a running job stays
  // Takes only the size and orientation; the layout's margins are dropped.
  FDc.SetPageLayout(QPageLayout(layout.pageSize(), layout.orientation(), QMarginsF(0, 0, 0, 0)));
}

void TPdfPrinter::EndPage() {
  // The text belongs to the canvas, so it is written out before the next BeginPage.
  const std::string& content = FCanvas->EndPage();
  const int contents = FWriter->Reserve();
  const int page = FWriter->Reserve();
  FWriter->Stream(contents, "", content);
  const QRectF media = SheetRect();
  std::string s = "<</Type/Page/Parent ";
  Int(s, FPagesObject);
  s.append(" 0 R/MediaBox[0 0 ");
  Num(s, media.width());
  s.push_back(' ');
  Num(s, media.height());
  s.append("]/Resources ");
  Int(s, FResourcesObject);
  s.append(" 0 R/Contents ");
  Int(s, contents);
  s.append(" 0 R");
  if (!FPageLinks.empty()) {
    s.append("/Annots[");
    for (std::size_t i = 0; i < FPageLinks.size(); ++i) {
      if (i) s.push_back(' ');
      Int(s, FPageLinks[i].Object);
      s.append(" 0 R");
    }
    s.push_back(']');
    // Links gather here over the whole job, while the page's own list is emptied so that the next
    // page does not name them again.
    FLinks.insert(FLinks.end(), FPageLinks.begin(), FPageLinks.end());
    FPageLinks.clear();
  }
  s.append(">>");
  FWriter->Object(page, s);
  FPages.push_back(page);
}

void TPdfPrinter::NewPage() {
  if (!FPrinting) return;
  EndPage();
  // A failed write shows at the page it happened on, long before the last page.
  if (FWriter->Failed()) Fail(Str::PrintCannotPrint);
  FCanvas->BeginPage(SheetRect().height());
}

void TPdfPrinter::WriteOutline(int outlines) {
  const int count = static_cast<int>(FBookmarks.size());
  std::vector<int> items(static_cast<std::size_t>(count));
  // All numbers are reserved first, because each entry names the one after it, which is not yet
  // written.
  for (int& item : items)
    item = FWriter->Reserve();
  const double top = SheetRect().height();
  for (int i = 0; i < count; ++i) {
    const TBookmark& b = FBookmarks[static_cast<std::size_t>(i)];
    const int page = std::clamp(b.Page, 1, static_cast<int>(FPages.size()));
    std::string s = "<</Title";
    PdfSyntax::Text(s, b.Title);
    s.append("/Parent ");
    Int(s, outlines);
    s.append(" 0 R");
    if (i > 0) {
      s.append("/Prev ");
      Int(s, items[static_cast<std::size_t>(i - 1)]);
      s.append(" 0 R");
    }
    if (i + 1 < count) {
      s.append("/Next ");
      Int(s, items[static_cast<std::size_t>(i + 1)]);
      s.append(" 0 R");
    }
    s.append("/Dest[");
    Int(s, FPages[static_cast<std::size_t>(page - 1)]);
    s.append(" 0 R/XYZ 0 ");
    Num(s, top);
    s.append(" null]>>");
    FWriter->Object(items[static_cast<std::size_t>(i)], s);
  }
  std::string s = "<</Type/Outlines";
  if (count > 0) {
    s.append("/First ");
    Int(s, items.front());
    s.append(" 0 R/Last ");
    Int(s, items.back());
    s.append(" 0 R");
  }
  s.append("/Count ");
  // The list is flat, so the count is simply the number of bookmarks.
  Int(s, count);
  s.append(">>");
  FWriter->Object(outlines, s);
}

void TPdfPrinter::EndDoc() {
  if (!FPrinting) return;
  EndPage();
  // Fonts wait for the last page, since any page may still use new glyphs.
  FFonts->WriteAll();

  std::string s = "<</Font";
  s.append(FFonts->ResourceDict());
  s.append("/ProcSet[/PDF/Text]>>");
  FWriter->Object(FResourcesObject, s);

  s = "<</Type/Pages/Kids[";
  for (std::size_t i = 0; i < FPages.size(); ++i) {
    if (i) s.push_back(' ');
    Int(s, FPages[i]);
    s.append(" 0 R");
  }
  s.append("]/Count ");
  Int(s, static_cast<long long>(FPages.size()));
  s.append(">>");
  FWriter->Object(FPagesObject, s);

  WriteLinks();
  // Zero stands for no outline, and the catalog then leaves its entry out.
  const int outlines = FBookmarks.empty() ? 0 : FWriter->Reserve();
  if (outlines) WriteOutline(outlines);

  const int info = FWriter->Reserve();
  s = "<<";
  if (!FTitle.isEmpty()) {
    s.append("/Title");
    PdfSyntax::Text(s, FTitle);
  }
  s.append("/Creator");
  PdfSyntax::Text(s, QStringLiteral("Tessaline"));
  s.append("/Producer");
  PdfSyntax::Text(s, QStringLiteral("Tessaline"));
  s.append("/CreationDate(");
  s.append(PdfDate(QDateTime::currentDateTime()));
  s.append(")>>");
  FWriter->Object(info, s);

  const int catalog = FWriter->Reserve();
  s = "<</Type/Catalog/Pages ";
  Int(s, FPagesObject);
  s.append(" 0 R");
  if (outlines) {
    s.append("/Outlines ");
    Int(s, outlines);
    s.append(" 0 R/PageMode/UseOutlines");
  }
  s.append("/ViewerPreferences<</DisplayDocTitle true>>>>");
  FWriter->Object(catalog, s);

  // Once this succeeds the job's objects are dropped and the file is finished last. Should that
  // fail, Fail still removes the file, because Close does not depend on FPrinting and dropping a
  // job twice does no harm.
  if (!FWriter->Finish(catalog, info)) Fail(Str::PrintCannotFinish);
  DropJob();
  // A regular file's data reaches storage here, where a full disk may still show.
  if (!FFile->Finish()) Fail(Str::PrintCannotFinish);
}

// Removes the partial file as Fail does, but throws nothing itself; without a running job it does
// nothing, so a finished file stays.
void TPdfPrinter::Abort() {
  if (!FPrinting) return;
  Close();
  FAborted = true;
}
