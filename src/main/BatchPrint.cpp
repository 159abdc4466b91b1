#include "main/BatchPrint.h"

#include "main/BatchOutput.h"
#include "main/FileList.h"
#include "main/FileUtil.h"
#include "platform/FileName.h"
#include "platform/FontFaces.h"
#include "platform/Masks.h"
#include "platform/OutputFile.h"
#include "platform/Printer.h"
#include "settings/PrintConfig.h"
#include "engine/FileMan.h"
#include "engine/PrintDocument.h"
#include "engine/PrintJob.h"
#include "options/PrintOptions.h"
#include "res/Strings.h"
#include "platform/SysUtils.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

struct TBatchPrint::TJob {
  TPrintConfig Config;
  TPrintOptions Options;
  TFileList List;
  TBatchResult Result;
};

namespace {

// A directory that was asked for but is not there is an error: the window starts
// in the working directory instead, but a printout of some other folder's files
// would look like success.
void CheckDirectory(const TStartupArgs& args, const TStartup& start) {
  QString dir, filter;
  args.GetDirAndFilter(dir, filter);
  if (dir.isEmpty()) dir = start.Settings.LastDirectory;
  if (dir.isEmpty()) return;
  struct stat st {};
  int code = 0;
  if (::stat(EncodeFileName(dir).constData(), &st) != 0)
    code = errno;
  else if (!S_ISDIR(st.st_mode))
    code = ENOTDIR;
  if (code != 0) throw Exception(Format(Str::BatchCannotOpenDir(), {dir, SystemErrorText(code)}));
}

// A mask without wildcards names its file: that file is meant to be read.
bool NamedExactly(const QString& name, const QStringList& masks) {
  if (name.isEmpty()) return false;
  return std::any_of(masks.begin(), masks.end(), [&](const QString& mask) {
    return !mask.contains(u'*') && !mask.contains(u'?') && MatchesMask(name, mask);
  });
}

// The reason a listed file cannot be read now (gone, no permission, no longer a
// regular file); 0 when it can.
int ReadError(const QString& path) {
  const int fd = ::open(EncodeFileName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  struct stat st {};
  int code = 0;
  if (::fstat(fd, &st) != 0)
    code = errno;
  else if (!S_ISREG(st.st_mode))
    code = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  ::close(fd);
  return code;
}

// Makes a printer the current one for a scope and puts the former one back.
class TCurrentPrinter {
public:
  explicit TCurrentPrinter(std::unique_ptr<TPrinter> printer) : FFormer(SetPrinter(std::move(printer))) {}
  ~TCurrentPrinter() { SetPrinter(std::move(FFormer)); }
  TCurrentPrinter(const TCurrentPrinter&) = delete;
  TCurrentPrinter& operator=(const TCurrentPrinter&) = delete;

private:
  std::unique_ptr<TPrinter> FFormer;
};

} // namespace

void TBatchPrint::ReportLine(const QString& line, bool progress) const {
  if (Report) Report(line, progress);
}

void TBatchPrint::List(TJob& job, const TStartupArgs& args, const QString& pdfFile) {
  job.Config.LoadConfig();
  const TStartup start = TStartup::Resolve(args, job.Config.FilterList);
  CheckDirectory(args, start);
  LoadUserOptions(job.Options);

  TFileList& list = job.List;
  list.SetPrintConfig(&job.Config);
  list.SetPrintOptions(&job.Options);
  list.SetUnlimited(true);
  QStringList masks;
  SplitMasks(start.Filter, masks);
  list.SetMasks(masks);
  list.SetSortInfo(start.Settings.SortInfo);
  const std::optional<TFileIdentity> target = pdfFile.isEmpty() ? std::nullopt : FileIdentity(pdfFile);
  if (target) list.SetExcludedFile(target->first, target->second);
  list.RefreshFileList(start.Directory, start.Recursive);
  // Printing the output into itself would truncate the input before it is read.
  if (NamedExactly(list.ExcludedFileName(), masks))
    throw Exception(Format(Str::BatchTargetIsInput(), {pdfFile}));
  ReportLine(list.FileCountText() + QStringLiteral("  ") + list.CheckedCountText());

  for (const auto& [dir, code] : list.UnreadableDirs()) {
    ++job.Result.UnreadableDirs;
    ReportLine(Format(Str::BatchCannotOpenDir(), {dir, SystemErrorText(code)}));
  }
  // What cannot be read is left out and reported, and the rest is printed.
  list.BeginUpdate();
  for (int i = 0; i < list.Count(); ++i) {
    if (!list.Item(i).Checked) continue;
    const QString path = GetListItemPath(list.Item(i), list.BaseDir());
    const int code = ReadError(path);
    if (code == 0) continue;
    list.SetChecked(i, false);
    ++job.Result.UnreadableFiles;
    ReportLine(Format(Str::BatchUnreadableFile(), {path, SystemErrorText(code)}));
  }
  list.EndUpdate();
  list.UpdateCheckedCountPanel();
  if (!list.CanPrint(false)) throw Exception(Str::BatchNothingToPrint());
}

void TBatchPrint::Print(TJob& job, TPrinter& printer) {
  const std::unique_ptr<TPrintDocument> doc = job.List.BuildDocument(false, false);
  const QString title = Format(Str::PrintJobTitle(), {QCoreApplication::applicationName(), doc->FileCount()});
  PrintPages(*doc, printer, title, [&](int page, int last) {
    // A document of only empty files makes one pass that draws nothing.
    if (page <= last) ReportLine(Format(Str::BatchPage(), {page, last}), true);
    return true;
  });
  job.Result.Files = doc->FileCount();
  job.Result.Pages = doc->PageCount();
  for (const QString& line : FontSubstitutions(doc->Options()))
    ReportLine(line);
  // Nothing is left out silently: every mark printed for a character is reported.
  const TFileMan& files = doc->FileMan();
  for (int i = 0; i < files.Count(); ++i) {
    const std::int64_t n = files.ReplacedChars(i);
    if (n == 0) continue;
    job.Result.ReplacedChars += n;
    ++job.Result.FilesWithReplacedChars;
    ReportLine(Format(Str::BatchReplacedChars(), {files.GetName(i), n}));
  }
}

void TBatchPrint::ReportDone(const TJob& job) const {
  ReportLine(Format(Str::BatchDone(), {job.Result.Files, job.Result.Pages}));
  if (job.Result.UnreadableFiles > 0)
    ReportLine(Format(Str::BatchUnreadableCount(), {job.Result.UnreadableFiles}));
}

TBatchResult TBatchPrint::Run(const TStartupArgs& args, TPrinter& printer) {
  TJob job;
  List(job, args, QString());
  Print(job, printer);
  ReportDone(job);
  return job.Result;
}

TBatchResult TBatchPrint::RunToPdf(const TStartupArgs& args, const QString& pdfFile,
                                   const TPdfPrinterMaker& makePrinter) {
  TJob job;
  List(job, args, pdfFile);
  TBatchOutput output(pdfFile);
  {
    std::unique_ptr<TPrinter> owned = makePrinter(output.WorkFile(), pdfFile);
    TPrinter& printer = *owned;
    const TCurrentPrinter current(std::move(owned));
    Print(job, printer);
  }
  output.Commit();
  ReportDone(job);
  return job.Result;
}

QString ReplacedCharsSummary(const TFileMan& files) {
  std::int64_t total = 0;
  QStringList names;
  for (int i = 0; i < files.Count(); ++i) {
    const std::int64_t n = files.ReplacedChars(i);
    if (n == 0) continue;
    total += n;
    names.append(EscapeControls(ExtractFileName(files.GetName(i))));
  }
  if (total == 0) return {};
  return Format(Str::StatusReplacedChars(), {total, names.join(Str::StatusReplacedCharsSeparator())});
}

QStringList FontSubstitutions(const TPrintOptions& options) {
  QStringList lines;
  for (const TFontIndex role : {BodyFont, LineNumberFont, HeaderFont, FooterFont}) {
    const TFont* font = options.GetFont(role);
    if (!font) continue;
    QString line;
    try {
      line = FontSubstitute(*font);
    } catch (const Exception& e) {
      line = e.Message();
    }
    if (!line.isEmpty() && !lines.contains(line)) lines.append(line);
  }
  return lines;
}

QString EscapeControls(const QString& text) {
  // Bytes of a file name that are not UTF-8 read as \xNN, as everywhere else.
  const QString shown = DisplayFileName(text);
  QString out;
  out.reserve(shown.size());
  for (const QChar c : shown) {
    const char16_t u = c.unicode();
    const auto hex = [&](const char* prefix, int digits) {
      out += QLatin1String(prefix) + QString::number(u, 16).rightJustified(digits, u'0');
    };
    if (u == u'\t')
      out += QLatin1String("\\t");
    else if (u == u'\n')
      out += QLatin1String("\\n");
    else if (u == u'\r')
      out += QLatin1String("\\r");
    else if (u < 0x20 || (u >= 0x7f && u < 0xa0))
      hex("\\x", 2);
    else if (u == 0x200e || u == 0x200f || (u >= 0x2028 && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069))
      hex("\\u", 4);
    else
      out += c;
  }
  return out;
}
