#include "BatchPrint.h"

#include "FileList.h"
#include "Printer.h"
#include "PrintConfig.h"
#include "PrintDocument.h"
#include "PrintJob.h"
#include "PrintOptions.h"
#include "Strings.h"
#include "SysUtils.h"

#include <QCoreApplication>

namespace {
const QString PrintToSwitch = QStringLiteral("--print-to=");
const QString PrinterSwitch = QStringLiteral("--printer=");
} // namespace

bool TBatchRequest::Wanted(const QStringList& arguments) {
  for (const QString& a : arguments)
    if (a.startsWith(PrintToSwitch.chopped(1)) || a.startsWith(PrinterSwitch.chopped(1))) return true;
  return false;
}

TBatchRequest TBatchRequest::Parse(const QStringList& arguments) {
  TBatchRequest r;
  QStringList rest;
  for (const QString& a : arguments) {
    if (a.startsWith(PrintToSwitch)) {
      r.PdfFile = a.mid(PrintToSwitch.size());
      if (r.PdfFile.isEmpty()) throw Exception(Format(Str::BatchSwitchNeedsValue(), {PrintToSwitch}));
    } else if (a.startsWith(PrinterSwitch)) {
      r.PrinterName = a.mid(PrinterSwitch.size());
      if (r.PrinterName.isEmpty()) throw Exception(Format(Str::BatchSwitchNeedsValue(), {PrinterSwitch}));
    } else if (a == PrintToSwitch.chopped(1) || a == PrinterSwitch.chopped(1)) {
      throw Exception(Format(Str::BatchSwitchNeedsValue(), {a + u'='}));
    } else {
      rest.append(a);
    }
  }
  if (!r.PdfFile.isEmpty() && !r.PrinterName.isEmpty()) throw Exception(Str::BatchOneTarget());
  r.Args = TStartupArgs(rest);
  return r;
}

int TBatchPrint::Run(const TStartupArgs& args, TPrinter& printer) {
  const auto report = [this](const QString& line, bool progress = false) {
    if (Report) Report(line, progress);
  };

  TPrintConfig config;
  config.LoadConfig();
  const TStartup start = TStartup::Resolve(args, config.FilterList);

  TPrintOptions options;
  LoadUserOptions(options);

  TFileList list;
  list.SetPrintConfig(&config);
  list.SetPrintOptions(&options);
  QStringList masks;
  SplitMasks(start.Filter, masks);
  list.SetMasks(masks);
  list.SetSortInfo(start.Settings.SortInfo);
  list.RefreshFileList(start.Directory, start.Recursive);
  report(list.FileCountText() + QStringLiteral("  ") + list.CheckedCountText());
  if (!list.CanPrint(false)) throw Exception(Str::BatchNothingToPrint());

  const std::unique_ptr<TPrintDocument> doc = list.BuildDocument(false, false);
  const QString title = Format(Str::PrintJobTitle(), {QCoreApplication::applicationName(), doc->FileCount()});
  PrintPages(*doc, printer, title, [&](int page, int total) {
    report(Format(Str::BatchPage(), {page, total}), true);
    return true;
  });
  const int pages = doc->PageCount();
  report(Format(Str::BatchDone(), {doc->FileCount(), pages}));
  return pages;
}
