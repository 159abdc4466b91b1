#include "main/BatchPrint.h"

#include "main/BatchOutput.h"
#include "main/BatchSwitches.h"
#include "main/CommandLine.h"
#include "main/FileList.h"
#include "main/FileUtil.h"
#include "platform/FileName.h"
#include "text/FontFaces.h"
#include "platform/Masks.h"
#include "platform/OutputFile.h"
#include "platform/Printer.h"
#include "platform/SignalCleanup.h"
#include "conv/Charset.h"
#include "conv/EncodingGuess.h"
#include "conv/FileConv.h"
#include "conv/InputFormat.h"
#include "conv/UnicodeText.h"
#include "settings/PrintConfig.h"
#include "engine/FileMan.h"
#include "engine/PrintDocument.h"
#include "engine/SourceHighlight.h"
#include "engine/PrintJob.h"
#include "options/PrintOptions.h"
#include "res/Strings.h"
#include "platform/SysUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPageLayout>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <thread>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

struct TPaperName {
  const char* Name;
  QPageSize::PageSizeId Id;
};
// B5 is the JIS size that Japanese paper and printers mean by the name.
const TPaperName Papers[] = {{"A4", QPageSize::A4},
                             {"B5", QPageSize::JisB5},
                             {"A3", QPageSize::A3},
                             {"Letter", QPageSize::Letter},
                             {"Legal", QPageSize::Legal}};

// The switch that argument spells, with its value when it carries one after "=".
const TSwitchName* FindSwitch(const QString& argument, std::optional<QString>& value) {
  for (const TSwitchName& s : BatchSwitches) {
    const QLatin1String name(s.Name);
    if (argument == name) return &s;
    if (s.TakesValue && argument.startsWith(name + u'=')) {
      value = argument.mid(name.size() + 1);
      return &s;
    }
    // -oNAME=VALUE, as lp takes it.
    if (s.Switch == swOption && argument.startsWith(name) && argument.size() > 2) {
      value = argument.mid(2);
      return &s;
    }
  }
  return nullptr;
}

QString NeedsValue(const TSwitchName& s) {
  const QString name = QLatin1String(s.Name) + (s.Switch == swOption ? QString() : QStringLiteral("="));
  const bool target = s.Switch == swPrintTo || s.Switch == swPrinter;
  return Format(target ? Str::BatchSwitchNeedsValue() : Str::BatchSwitchNeedsArgument(), {name});
}

int PositiveNumber(const QString& switchName, const QString& value, int most) {
  int n = 0;
  if (!TryStrToInt(value, n) || n < 1 || n > most)
    throw EBatchUsage(Format(Str::BatchBadSwitchValue(), {switchName, value}));
  return n;
}

// "2-5,8", "5-" (to the end), "-3" (from the start), "odd", "even", or a list of
// ranges with one of the two: "1-9,odd".
std::optional<TPageRange> ParsePages(const QString& text) {
  // Far beyond any document; the pages past its end are left out.
  constexpr int Open = 1'000'000;
  QPageRanges ranges;
  TPageSet set = pgAllPages;
  for (const QString& part : text.split(u',')) {
    const QString item = part.trimmed();
    if (item.compare(QLatin1String("odd"), Qt::CaseInsensitive) == 0 ||
        item.compare(QLatin1String("even"), Qt::CaseInsensitive) == 0) {
      const TPageSet one =
          item.compare(QLatin1String("odd"), Qt::CaseInsensitive) == 0 ? pgOddPages : pgEvenPages;
      if (set != pgAllPages && set != one) return std::nullopt;
      set = one;
      continue;
    }
    const qsizetype dash = item.indexOf(u'-');
    int from = 0;
    int to = 0;
    const auto number = [](const QString& digits, int& n) {
      bool ok = false;
      n = digits.toInt(&ok);
      return ok && n >= 1 && n < Open && !digits.startsWith(u'+');
    };
    if (dash < 0) {
      if (!number(item, from)) return std::nullopt;
      to = from;
    } else {
      const QString left = item.left(dash).trimmed();
      const QString right = item.mid(dash + 1).trimmed();
      if (left.isEmpty() && right.isEmpty()) return std::nullopt;
      if (left.isEmpty())
        from = 1;
      else if (!number(left, from))
        return std::nullopt;
      if (right.isEmpty())
        to = Open;
      else if (!number(right, to))
        return std::nullopt;
      if (to < from) return std::nullopt;
    }
    ranges.addRange(from, to);
  }
  if (ranges.isEmpty() && set == pgAllPages) return std::nullopt;
  return TPageRange::FromList(ranges, set);
}

// The names of a list file ("-" standard input), one a line or each ended by a NUL;
// the bytes of a name are kept, whatever its encoding.
QStringList ReadNameList(const QString& file, char separator) {
  const bool standardInput = file == QLatin1String("-");
  const QString shown = standardInput ? Str::StandardInputTitle() : file;
  const int fd = standardInput ? 0 : ::open(EncodeFileName(file).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Exception(Format(Str::BatchCannotReadStream(), {shown, SystemErrorText(errno)}));
  QByteArray bytes;
  std::vector<char> buffer(1 << 16);
  int error = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    bytes.append(buffer.data(), n);
  }
  if (!standardInput) ::close(fd);
  if (error != 0) throw Exception(Format(Str::BatchCannotReadStream(), {shown, SystemErrorText(error)}));
  QStringList names;
  for (QByteArray one : bytes.split(separator)) {
    // A list written on another system ends its lines with CR LF.
    if (separator == '\n' && one.endsWith('\r')) one.chop(1);
    if (!one.isEmpty()) names.append(DecodeFileName(one));
  }
  return names;
}

} // namespace

bool TBatchRequest::Wanted(const QStringList& arguments) {
  for (const QString& a : arguments) {
    if (a == QLatin1String("--")) break;
    std::optional<QString> value;
    const TSwitchName* s = FindSwitch(a, value);
    // -o alone is no sign of the batch mode: it could be a directory's name.
    if (s && s->Switch != swOption) return true;
  }
  return false;
}

TBatchRequest TBatchRequest::FromArgs(const TStartupArgs& args) {
  TBatchRequest r;
  r.Args = args;
  r.Inputs = args.Parameters();
  return r;
}

TBatchRequest TBatchRequest::Parse(const QStringList& arguments) {
  TBatchRequest r;
  QStringList rest;
  QStringList batchSwitches; // given, for the message when no target is
  bool switchesEnded = false;
  bool inputListed = false; // standard input read as a list of names
  const auto addName = [&](const QString& name) {
    rest.append(name);
    r.Inputs.append(name);
  };
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    if (switchesEnded) {
      // After "--" every argument is a name, also one that begins with "-".
      addName(a);
      continue;
    }
    if (a == QLatin1String("--")) {
      switchesEnded = true;
      continue;
    }
    if (a == QLatin1String("-")) {
      r.Inputs.append(a);
      continue;
    }
    std::optional<QString> value;
    const TSwitchName* s = FindSwitch(a, value);
    if (!s) {
      if (TStartupArgs::IsSwitch(a)) {
        // The window's own switches; anything else beginning with "-" is a mistake.
        const QString name = a.mid(1);
        if (name.compare(QLatin1String("R"), Qt::CaseInsensitive) != 0 &&
            name.compare(QLatin1String("NR"), Qt::CaseInsensitive) != 0 && !a.startsWith(u'/'))
          throw EBatchUsage(UnknownSwitchMessage(a));
      } else if (!a.isEmpty()) {
        r.Inputs.append(a);
      }
      rest.append(a);
      continue;
    }
    const QString name = QLatin1String(s->Name);
    if (s->TakesValue && !value) {
      if (i + 1 < arguments.size())
        value = arguments[++i];
      else
        throw EBatchUsage(NeedsValue(*s));
    }
    if (s->TakesValue && value->isEmpty()) throw EBatchUsage(NeedsValue(*s));
    if (s->Switch != swPrintTo && s->Switch != swPrinter && s->Switch != swPrintDefault &&
        s->Switch != swList)
      batchSwitches.append(name);
    switch (s->Switch) {
    case swPrintTo: {
      // One run writes one document: a second target would silently win or lose.
      if (!r.PdfFile.isEmpty()) throw EBatchUsage(Format(Str::BatchTargetTwice(), {name}));
      r.PdfFile = ExpandHome(*value);
      // Only PDF is written; a PDF under a PostScript name misleads every viewer and
      // spooler that trusts the name, and pdftops makes PostScript of it.
      const QString suffix = QFileInfo(r.PdfFile).suffix();
      if (suffix.compare(QLatin1String("ps"), Qt::CaseInsensitive) == 0 ||
          suffix.compare(QLatin1String("eps"), Qt::CaseInsensitive) == 0)
        throw EBatchUsage(Format(Str::BatchNotPdf(), {*value}));
      break;
    }
    case swPrinter:
      if (!r.PrinterName.isEmpty() && r.PrinterName != *value)
        throw EBatchUsage(Format(Str::BatchTargetTwice(), {name}));
      r.PrinterName = *value;
      break;
    case swPrintDefault:
      r.DefaultPrinter = true;
      break;
    case swTitle:
      r.Title = *value;
      r.TitleGiven = true;
      break;
    case swSettings:
      r.SettingsFile = ExpandHome(*value);
      break;
    case swSet:
      try {
        r.Overrides.push_back(ParseSettingOverride(*value));
      } catch (const EBatchUsage&) {
        throw;
      } catch (const Exception& e) {
        throw EBatchUsage(e.Message());
      }
      break;
    case swSpelling: {
      QString spelled = value.value_or(QString());
      if (s->Words) {
        // A word is a word in any case, as a reader types it ("RTL", "Odd").
        const qsizetype n = QString::fromLatin1(s->Words).split(u' ').indexOf(spelled.toLower());
        if (n < 0) throw EBatchUsage(Format(Str::BatchBadSwitchValue(), {name, spelled}));
        spelled = QString::number(n);
      }
      for (const QString& one : QString::fromLatin1(s->Settings).split(u' ')) {
        const QString text = value ? QString(one).replace(QLatin1String("%s"), spelled) : one;
        try {
          r.Overrides.push_back(ParseSettingOverride(text));
        } catch (const Exception&) {
          throw EBatchUsage(Format(Str::BatchBadSwitchValue(), {name, value.value_or(QString())}));
        }
      }
      break;
    }
    case swLandscape:
      r.Landscape = true;
      r.Portrait = false;
      break;
    case swPortrait:
      r.Portrait = true;
      r.Landscape = false;
      break;
    case swPaper: {
      bool found = false;
      for (const TPaperName& paper : Papers) {
        if (value->compare(QLatin1String(paper.Name), Qt::CaseInsensitive) != 0) continue;
        r.Paper = paper.Id;
        found = true;
      }
      if (!found) throw EBatchUsage(Format(Str::BatchBadSwitchValue(), {name, *value}));
      break;
    }
    case swOption:
      r.JobOptions.append(*value);
      break;
    case swCopies:
      r.Copies = PositiveNumber(name, *value, 9999);
      break;
    case swPages: {
      const std::optional<TPageRange> pages = ParsePages(*value);
      if (!pages) throw EBatchUsage(Format(Str::BatchBadSwitchValue(), {name, *value}));
      r.Pages = *pages;
      break;
    }
    case swList:
      r.ListOnly = true;
      break;
    case swQuiet:
      r.Quiet = true;
      r.Verbose = false;
      break;
    case swVerbose:
      r.Verbose = true;
      r.Quiet = false;
      break;
    case swFilesFrom:
    case swFiles0From: {
      const bool standardInput = *value == QLatin1String("-");
      if (standardInput && inputListed) throw EBatchUsage(Str::BatchInputTwice());
      inputListed = inputListed || standardInput;
      r.NamesListed = true;
      for (const QString& listed : ReadNameList(ExpandHome(*value), s->Switch == swFiles0From ? '\0' : '\n'))
        // A listed name is a name: "-" is the file of that name, not standard input.
        addName(listed == QLatin1String("-") ? QStringLiteral("./-") : listed);
      break;
    }
    }
  }
  if (!r.PdfFile.isEmpty() && r.ToQueue()) throw EBatchUsage(Str::BatchOneTarget());
  if (!r.PrinterName.isEmpty() && r.DefaultPrinter)
    throw EBatchUsage(Format(Str::BatchTargetTwice(), {QStringLiteral("--print")}));
  // A listing writes nothing: with a target named, one of the two was not meant.
  if (r.ListOnly && (!r.PdfFile.isEmpty() || r.ToQueue()))
    throw EBatchUsage(
        Format(Str::BatchListWithTarget(),
               {r.PdfFile.isEmpty() ? QStringLiteral("--printer") : QStringLiteral("--print-to")}));
  if (!r.IsBatch() && !batchSwitches.isEmpty())
    throw EBatchUsage(Format(Str::BatchSwitchNeedsTarget(), {batchSwitches.front()}));
  // What only a queue takes.
  if (!r.ToQueue()) {
    if (!r.JobOptions.isEmpty()) throw EBatchUsage(Format(Str::BatchQueueOnly(), {QStringLiteral("-o")}));
    if (r.Copies > 0) throw EBatchUsage(Format(Str::BatchQueueOnly(), {QStringLiteral("--copies")}));
  }
  if (r.Inputs.count(QStringLiteral("-")) + (inputListed ? 1 : 0) > 1)
    throw EBatchUsage(Str::BatchInputTwice());
  if (r.Title.isEmpty()) r.Title = Str::StandardInputTitle();
  r.Args = TStartupArgs(rest);
  return r;
}

void TBatchRequest::TakeStandardInput(bool inputIsTerminal) {
  if (!Inputs.isEmpty() || NamesListed) return;
  if (inputIsTerminal) throw EBatchUsage(Str::BatchNoInput());
  Inputs = {QStringLiteral("-")};
  InputImplicit = true;
}

struct TBatchPrint::TJob {
  TPrintConfig Config;
  TPrintOptions Options;
  // The files to print, in order, from every place the arguments name.
  QStringList Paths;
  // What headers are relative to: the directory of a listing that is the window's
  // own; empty for the working directory.
  QString BaseDir;
  QHash<QString, QString> ShownNames; // path → the name printed for it
  QStringList BinaryPaths;            // left out for looking binary
  // The whole bytes of the small files their check read, for their scan: each of
  // them is then opened once. Kept within the store's budget for such bytes.
  struct TWholeFile {
    std::string Bytes;
    TFileStamp Stamp;
  };
  QHash<QString, TWholeFile> WholeFiles;
  std::int64_t WholeBytes = 0;
  // Standard input and other streams, copied into files so that they scan as files.
  // The guard goes after the folder: a signal while the folder is removed still
  // finds it guarded.
  std::unique_ptr<TRemoveOnSignal> StreamGuard;
  std::unique_ptr<QTemporaryDir> StreamDir;
  int Streams = 0;
  // Whether a page of the current attempt has gone to the printer.
  bool PagesBegun = false;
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

// One place the arguments name: a file, a directory with its masks, or a stream
// (standard input, a pipe given by its name).
struct TSource {
  enum TKind { File, Directory, Stream } Kind = File;
  QString Path;
  QStringList Masks;
};

bool HasWildcards(const QString& name) {
  return name.contains(u'*') || name.contains(u'?');
}

// What each parameter is: "-" and names of pipes are streams, names of directories
// begin a listing and the masks after one (names without a "/" that are not there)
// belong to it, "dir/mask" is a listing of dir, every other name is a file. A name
// that is not there is an error before anything is read or written.
std::vector<TSource> ClassifyInputs(const QStringList& inputs) {
  std::vector<TSource> sources;
  for (qsizetype i = 0; i < inputs.size(); ++i) {
    const QString& p = inputs[i];
    const bool maskFollows =
        i + 1 < inputs.size() && HasWildcards(inputs[i + 1]) && !inputs[i + 1].contains(u'/');
    if (p == QLatin1String("-")) {
      sources.push_back({TSource::Stream, p, {}});
      continue;
    }
    struct stat st {};
    const bool exists = !p.contains(QChar(0)) && ::stat(EncodeFileName(p).constData(), &st) == 0;
    const int statError = exists ? 0 : (p.contains(QChar(0)) ? ENOENT : errno);
    if (exists && S_ISDIR(st.st_mode)) {
      sources.push_back({TSource::Directory, p, {}});
    } else if (exists) {
      sources.push_back({S_ISREG(st.st_mode) ? TSource::File : TSource::Stream, p, {}});
    } else if (!sources.empty() && sources.back().Kind == TSource::Directory && !p.contains(u'/')) {
      // Every mask after a directory is that directory's: "tree '*.c' '*.h'".
      sources.back().Masks.append(p);
    } else if (maskFollows) {
      // Not there, but masks follow: meant as a directory, and reported as one.
      sources.push_back({TSource::Directory, p, {}});
    } else if (HasWildcards(ExtractFileName(p)) && (sources.empty() || p.contains(u'/'))) {
      sources.push_back({TSource::Directory, ExtractFileDir(p), {ExtractFileName(p)}});
    } else if (HasWildcards(p) && !p.contains(u'/')) {
      throw EBatchUsage(Format(Str::BatchMaskWithoutDirectory(), {p}));
    } else {
      throw Exception(Format(Str::BatchUnreadableFile(), {p, SystemErrorText(statError)}));
    }
  }
  return sources;
}

// The arguments are the window's own: at most one directory (or none) with its masks.
bool IsOneListing(const std::vector<TSource>& sources) {
  return sources.empty() || (sources.size() == 1 && sources.front().Kind == TSource::Directory);
}

} // namespace

void TBatchPrint::ReportLine(const QString& line, TReportKind kind) const {
  if (Report) Report(line, kind);
}

void TBatchPrint::List(TJob& job, const TBatchRequest& request, const QString& pdfFile) {
  job.Config.LoadConfig();
  LoadUserOptions(job.Options);
  // A command line that names nothing (an empty list through xargs) prints nothing:
  // the last directory is the window's start, not a printout's.
  if (request.IsBatch() && request.Inputs.isEmpty() && !request.NamesListed)
    throw EBatchUsage(Str::BatchNoInput());
  // Every name is checked before anything is read: a missing one ends the job here.
  std::vector<TSource> sources = ClassifyInputs(request.Inputs);
  // An empty list of names is nothing to print, not the window's last directory.
  if (sources.empty() && request.NamesListed) throw Exception(Str::BatchNothingToPrint());
  // The window's own arguments (at most one directory with its masks) start where the
  // window would: the directory and filter of the settings when none is named.
  const bool oneListing = IsOneListing(sources);
  QStringList switches;
  for (const QString& a : request.Args.Arguments())
    if (TStartupArgs::IsSwitch(a)) switches.append(a);
  const TStartup start =
      TStartup::Resolve(oneListing ? request.Args : TStartupArgs(switches), job.Config.FilterList);
  if (oneListing) {
    CheckDirectory(request.Args, start);
    sources = {{TSource::Directory, start.Directory, {}}};
  }
  const std::optional<TFileIdentity> target = pdfFile.isEmpty() ? std::nullopt : FileIdentity(pdfFile);
  QSet<QString> seen;
  // A file named twice, or named and listed, is printed once, where it came first, as
  // a drop adds it once.
  const auto add = [&](const QString& path) {
    const QString clean = QDir::cleanPath(path);
    if (seen.contains(clean)) return;
    seen.insert(clean);
    job.Paths.append(path);
  };
  for (const TSource& source : sources) {
    if (source.Kind == TSource::File) {
      const QString path = AbsolutePath(source.Path);
      // A binary file named by itself is left out too, unless binary files are asked for.
      bool binary = false;
      if (const int code = CheckInput(job, path, binary); code != 0)
        throw Exception(Format(Str::BatchUnreadableFile(), {source.Path, SystemErrorText(code)}));
      if (target && FileIdentity(path) == target)
        throw Exception(Format(Str::BatchTargetIsInput(), {pdfFile}));
      if (!binary) add(path);
      continue;
    }
    if (source.Kind == TSource::Stream) {
      const QString shown = source.Path == QLatin1String("-") ? request.Title : source.Path;
      const QString path = ReadStream(job, source.Path);
      // Nothing piped where nothing was named (xargs with an empty list): no page.
      if (request.InputImplicit && QFileInfo(path).size() == 0) throw Exception(Str::BatchEmptyInput());
      job.ShownNames.insert(path, shown);
      bool binary = false;
      CheckInput(job, path, binary, shown);
      if (!binary) add(path);
      continue;
    }
    // A mask needs its directory once there is more than one place to print from.
    if (source.Path.isEmpty())
      throw EBatchUsage(Format(Str::BatchMaskWithoutDirectory(), {source.Masks.join(u' ')}));
    const QString& dir = source.Path;
    if (!oneListing) {
      struct stat st {};
      int code = 0;
      if (::stat(EncodeFileName(dir).constData(), &st) != 0)
        code = errno;
      else if (!S_ISDIR(st.st_mode))
        code = ENOTDIR;
      if (code != 0) throw Exception(Format(Str::BatchCannotOpenDir(), {dir, SystemErrorText(code)}));
    }
    TFileList list;
    list.SetPrintConfig(&job.Config);
    list.SetUnlimited(true);
    QStringList masks;
    SplitMasks(source.Masks.isEmpty() ? start.Filter : source.Masks.join(u';'), masks);
    list.SetMasks(masks);
    list.SetSortInfo(start.Settings.SortInfo);
    if (target) list.SetExcludedFile(target->first, target->second);
    list.RefreshFileList(oneListing ? dir : AbsolutePath(dir), start.Recursive);
    // Printing the output into itself would truncate the input before it is read.
    if (NamedExactly(list.ExcludedFileName(), masks))
      throw Exception(Format(Str::BatchTargetIsInput(), {pdfFile}));
    const QString counts = list.FileCountText() + QStringLiteral("  ") + list.CheckedCountText();
    ReportLine(oneListing ? counts : DisplayFileName(source.Path) + QStringLiteral(": ") + counts);
    if (oneListing) job.BaseDir = list.BaseDir();
    for (const auto& [unreadable, code] : list.UnreadableDirs()) {
      ++job.Result.UnreadableDirs;
      ReportLine(Format(Str::BatchCannotOpenDir(), {unreadable, SystemErrorText(code)}), rkError);
    }
    // What cannot be read is left out and reported, and the rest is printed. The
    // files' heads are read a batch at a time on a few threads, and taken in the
    // list's order.
    QStringList paths;
    for (int i = 0; i < list.Count(); ++i)
      if (list.Item(i).Checked) paths.append(list.ItemPath(i));
    for (qsizetype from = 0; from < paths.size(); from += HeadBatch) {
      const QStringList batch = paths.mid(from, HeadBatch);
      std::vector<TInputHead> heads = ReadInputHeads(batch, HeadSize(job), HeadThreads());
      for (qsizetype k = 0; k < batch.size(); ++k) {
        const QString& path = batch[k];
        bool binary = false;
        if (const int code = CheckHead(job, path, std::move(heads[static_cast<std::size_t>(k)]), binary);
            code != 0) {
          ++job.Result.UnreadableFiles;
          ReportLine(Format(Str::BatchUnreadableFile(), {path, SystemErrorText(code)}), rkError);
          continue;
        }
        if (!binary) add(path);
      }
    }
  }
  if (job.Paths.isEmpty()) throw Exception(Str::BatchNothingToPrint());
}

int TBatchPrint::CheckInput(TJob& job, const QString& path, bool& binary, const QString& shown) {
  // One open tells whether the file can be read, is a regular file and is text.
  return CheckHead(job, path, ReadInputHead(path, HeadSize(job)), binary, shown);
}

int TBatchPrint::HeadThreads() {
  return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4);
}

std::int64_t TBatchPrint::HeadSize(const TJob& job) {
  return job.Config.PrintBinary ? 0 : InputHeadSize;
}

int TBatchPrint::CheckHead(TJob& job, const QString& path, TInputHead head, bool& binary,
                           const QString& shown) {
  binary = false;
  if (head.Error != 0) return head.Error;
  if (job.Config.PrintBinary || !LooksBinary(head.Bytes)) {
    const std::int64_t cost = static_cast<std::int64_t>(head.Bytes.size()) + TFileMan::KeptFileOverhead;
    if (head.Whole && !job.WholeFiles.contains(path) && job.WholeBytes + cost <= TFileMan::KeptBytesBudget) {
      job.WholeBytes += cost;
      job.WholeFiles.insert(path, {std::move(head.Bytes), head.Stamp});
    }
    return 0;
  }
  binary = true;
  ++job.Result.BinaryFiles;
  job.BinaryPaths.append(shown.isEmpty() ? path : shown);
  ReportLine(Format(Str::BatchBinarySkipped(), {shown.isEmpty() ? path : shown}), rkWarning);
  return 0;
}

namespace {

QString MiBText(std::int64_t bytes) {
  return QString::number(static_cast<double>(bytes) / (1 << 20), 'f', bytes % (1 << 20) == 0 ? 0 : 1);
}

// What a stream may take of its temporary folder's file system: it stops where the
// free space would fall below a tenth of the file system or 256 MiB, whichever is
// less, so that a stream without end never fills a disk that others share. -1 when
// the file system does not tell.
std::int64_t FreeSpaceReserve(const QByteArray& folder, std::int64_t& available) {
  struct statvfs vfs {};
  if (::statvfs(folder.constData(), &vfs) != 0 || vfs.f_blocks == 0) return -1;
  const auto unit = static_cast<std::int64_t>(vfs.f_frsize);
  available = static_cast<std::int64_t>(vfs.f_bavail) * unit;
  return std::min<std::int64_t>(std::int64_t{256} << 20, static_cast<std::int64_t>(vfs.f_blocks) * unit / 10);
}

} // namespace

QString TBatchPrint::ReadStream(TJob& job, const QString& path) {
  const bool standardInput = path == QLatin1String("-");
  const QString shown = standardInput ? Str::StandardInputTitle() : path;
  // A device named as a file is never opened: a terminal, a tape or /dev/zero read
  // by name is a mistake, and reading one has effects of its own. Through "-" it is
  // the user's choice, and bounded like any stream.
  const auto isDevice = [](const struct stat& st) { return S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode); };
  struct stat st {};
  if (!standardInput && ::stat(EncodeFileName(path).constData(), &st) == 0 && isDevice(st))
    throw EBatchUsage(Format(Str::BatchDeviceRefused(), {path, path}));
  if (!job.StreamDir) {
    // The folder is guarded before a signal can end the program with it made.
    const TSignalsHeld held;
    job.StreamDir =
        std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("Tessaline-XXXXXX")));
    if (!job.StreamDir->isValid())
      throw Exception(
          Format(Str::BatchCannotReadStream(),
                 {shown, Format(Str::PathWithReason(), {QDir::tempPath(), job.StreamDir->errorString()})}));
    job.StreamGuard =
        std::make_unique<TRemoveOnSignal>(EncodeFileName(job.StreamDir->path()), TRemoveOnSignal::Folder);
  }
  const int in = standardInput ? InputFd : ::open(EncodeFileName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (in < 0) throw Exception(Format(Str::BatchCannotReadStream(), {shown, SystemErrorText(errno)}));
  if (!standardInput && ::fstat(in, &st) == 0 && isDevice(st)) {
    ::close(in);
    throw EBatchUsage(Format(Str::BatchDeviceRefused(), {path, path}));
  }
  const QString file = job.StreamDir->filePath(QString::number(job.Streams++));
  const QByteArray fileBytes = EncodeFileName(file);
  const int out = ::open(fileBytes.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) {
    const int code = errno;
    if (!standardInput) ::close(in);
    throw Exception(Format(Str::BatchCannotReadStream(), {shown, SystemErrorText(code)}));
  }
  const QByteArray folder = EncodeFileName(job.StreamDir->path());
  int readError = 0;
  int writeError = 0;
  bool tooLarge = false;
  bool noRoom = false;
  std::int64_t reserve = -1;
  std::int64_t available = 0;
  std::int64_t total = 0;
  std::vector<char> buffer(1 << 16);
  // How much may still be written before the free space is looked at again.
  std::int64_t unchecked = 0;
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) readError = errno;
    if (n <= 0) break;
    if (total + n > StreamLimit) {
      tooLarge = true;
      break;
    }
    if (n > unchecked) {
      reserve = FreeSpaceReserve(folder, available);
      if (reserve >= 0 && available - n < reserve) {
        noRoom = true;
        break;
      }
      unchecked = reserve >= 0 ? std::min<std::int64_t>(available - reserve, 1 << 20) : StreamLimit;
    }
    unchecked -= n;
    for (ssize_t done = 0; done < n && writeError == 0;) {
      const ssize_t w = ::write(out, buffer.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0)
        writeError = w < 0 ? errno : ENOSPC;
      else
        done += w;
    }
    if (writeError != 0) break;
    total += n;
  }
  if (!standardInput) ::close(in);
  if (::close(out) != 0 && writeError == 0) writeError = errno;
  // What was read of a stream that could not be read whole goes at once.
  if (readError != 0 || writeError != 0 || tooLarge || noRoom) ::unlink(fileBytes.constData());
  if (readError != 0)
    throw Exception(Format(Str::BatchCannotReadStream(), {shown, SystemErrorText(readError)}));
  if (writeError != 0)
    throw Exception(Format(Str::BatchCannotReadStream(), {shown, PathWithReason(file, writeError)}));
  if (tooLarge) throw Exception(Format(Str::BatchStreamTooLarge(), {shown, MiBText(StreamLimit)}));
  if (noRoom)
    throw Exception(Format(Str::BatchStreamNoRoom(),
                           {shown, DisplayFileName(QDir::tempPath()), MiBText(total), MiBText(reserve)}));
  return file;
}

std::unique_ptr<TPrintDocument> TBatchPrint::BuildDocument(TJob& job, TPrinter& printer,
                                                           const TBatchRequest& request) {
  // The paper of this run, before anything is measured on it.
  if (request.Paper || request.Landscape || request.Portrait) {
    QPageLayout layout = printer.PageLayout();
    if (request.Paper) layout.setPageSize(QPageSize(*request.Paper));
    if (request.Landscape) layout.setOrientation(QPageLayout::Landscape);
    if (request.Portrait) layout.setOrientation(QPageLayout::Portrait);
    printer.SetPageLayout(layout);
  }
  auto doc = std::make_unique<TPrintDocument>();
  doc->BaseDir = job.BaseDir.isEmpty() ? IncludeTrailingPathDelimiter(CurrentDirectory()) : job.BaseDir;
  doc->SetOptions(job.Options);
  for (const QString& path : job.Paths) {
    doc->AddFile(path);
    if (const auto whole = job.WholeFiles.find(path); whole != job.WholeFiles.end()) {
      doc->FileMan().GiveBytes(doc->FileCount() - 1, std::move(whole->Bytes), whole->Stamp);
      job.WholeFiles.erase(whole);
    }
  }
  job.WholeBytes = 0;
  for (auto it = job.ShownNames.cbegin(); it != job.ShownNames.cend(); ++it)
    doc->SetShownName(it.key(), it.value());
  return doc;
}

void TBatchPrint::DropLostFile(TJob& job, const EInputFileLost& lost) {
  if (job.Paths.removeAll(lost.Path()) == 0) throw lost;
  ++job.Result.UnreadableFiles;
  ReportLine(
      Format(Str::BatchUnreadableFile(), {job.ShownNames.value(lost.Path(), lost.Path()), lost.Reason()}),
      rkError);
  if (job.Paths.isEmpty()) throw Exception(Str::BatchNothingToPrint());
}

void TBatchPrint::VerifyFiles(TPrintDocument& doc) {
  // The layout has read every file; one that is not the same now would print its
  // pages from what is no longer there.
  TFileMan& files = doc.FileMan();
  for (int i = 0; i < files.Count(); ++i)
    files.Verify(i);
}

// Contents pages alone are no document: they would list only files that print
// nothing. The message names why nothing prints.
void TBatchPrint::CheckSomeFileHasPages(TPrintDocument& doc) {
  bool lines = false;
  for (int i = 0; i < doc.FileCount(); ++i) {
    if (doc.FileMan().GetLineCount(i) == 0) continue;
    lines = true;
    if (!doc.FileWithoutRows(i)) return;
  }
  throw Exception(lines ? Str::BatchNoLineInRange() : Str::BatchOnlyEmptyFiles());
}

void TBatchPrint::Print(TJob& job, TPrinter& printer, const TBatchRequest& request) {
  job.PagesBegun = false;
  const std::unique_ptr<TPrintDocument> doc = BuildDocument(job, printer, request);
  const QString title = request.TitleGiven ? request.Title
                                           : Format(Str::PrintJobTitle(),
                                                    {QCoreApplication::applicationName(), doc->FileCount()});
  TBatchProgress progress;
  progress.Files = doc->FileCount();
  if (Progress) {
    // Scanned one by one here, so that the count shows while a large job is read; the
    // layout then finds every file scanned.
    TFileMan& files = doc->FileMan();
    for (int i = 0; i < files.Count(); ++i) {
      progress.File = doc->GetFileName(i);
      Progress(progress);
      files.GetInfo(i);
      progress.FilesScanned = i + 1;
    }
  }
  progress.FilesScanned = progress.Files;
  const int pageCount = doc->PageCount(printer);
  VerifyFiles(*doc);
  // A document without a page of a file (only empty files, or no line in the range)
  // writes nothing: a PDF needs a page, and a queue would print a blank sheet or
  // contents alone.
  CheckSomeFileHasPages(*doc);
  if (Progress) {
    progress.Pages = static_cast<int>(request.Pages.Pages(pageCount).size());
    progress.File.clear();
    Progress(progress);
  }
  PrintPages(
      *doc, printer, title,
      [&](int page, int last) {
        job.PagesBegun = true;
        // A document of only empty files makes one pass that draws nothing.
        if (page > last) return true;
        ReportLine(Format(Str::BatchPage(), {page, last}), rkProgress);
        if (!Progress) return true;
        progress.File = doc->GetFileName(doc->FileOfPage(page));
        Progress(progress);
        ++progress.PagesPrinted;
        return true;
      },
      request.Pages);
  if (Progress) {
    progress.File.clear();
    Progress(progress);
  }
  job.Result.Files = doc->FileCount();
  job.Result.Pages = static_cast<int>(request.Pages.Pages(doc->PageCount(printer)).size());
  for (const QString& line : FontSubstitutions(doc->Options()))
    ReportLine(line, rkWarning);
  // Nothing is left out silently: every mark printed for a character is reported,
  // and every compressed file whose text broke off.
  TFileMan& files = doc->FileMan();
  for (int i = 0; i < files.Count(); ++i) {
    const QString shown = job.ShownNames.value(files.GetName(i), files.GetName(i));
    if (const QString& fault = files.GetInfo(i).Fault; !fault.isEmpty()) {
      ++job.Result.BrokenFiles;
      ReportLine(Format(Str::BatchBrokenCompression(), {shown, fault}), rkError);
    }
    if (const TDocumentHighlight* highlight = doc->Highlight(); highlight && highlight->GaveUp(i))
      ReportLine(Format(Str::BatchHighlightGaveUp(), {shown}), rkWarning);
    const std::int64_t n = files.ReplacedChars(i);
    if (n == 0) continue;
    job.Result.ReplacedChars += n;
    ++job.Result.FilesWithReplacedChars;
    ReportLine(
        Format(Str::BatchReplacedChars(), {job.ShownNames.value(files.GetName(i), files.GetName(i)), n}),
        rkWarning);
  }
}

void TBatchPrint::ReportDone(const TJob& job) const {
  ReportLine(Format(Str::BatchDone(), {job.Result.Files, job.Result.Pages}), rkSummary);
  if (job.Result.UnreadableFiles > 0)
    ReportLine(Format(Str::BatchUnreadableCount(), {job.Result.UnreadableFiles}), rkError);
  if (job.Result.BinaryFiles > 0)
    ReportLine(Format(Str::BatchBinaryCount(), {job.Result.BinaryFiles}), rkWarning);
}

TBatchResult TBatchPrint::Run(const TBatchRequest& request, TPrinter& printer) {
  const TScopedSettingOverrides settings(request.SettingsFile, request.Overrides);
  TJob job;
  List(job, request, QString());
  // A file that is gone or changed before the first page is left out and the job
  // begun again; once pages have gone to a queue they cannot be taken back.
  for (;;) {
    try {
      Print(job, printer, request);
      break;
    } catch (const EInputFileLost& lost) {
      if (job.PagesBegun)
        throw Exception(Format(Str::BatchUnreadableFile(),
                               {job.ShownNames.value(lost.Path(), lost.Path()), lost.Reason()}));
      DropLostFile(job, lost);
    }
  }
  ReportDone(job);
  return job.Result;
}

TBatchResult TBatchPrint::RunToPdf(const TBatchRequest& request, const QString& pdfFile,
                                   const TPdfPrinterMaker& makePrinter) {
  const TScopedSettingOverrides settings(request.SettingsFile, request.Overrides);
  TJob job;
  List(job, request, pdfFile);
  // A file that is gone or changed while the job runs is left out and the PDF made
  // again without it: nothing of it has reached the target yet.
  for (;;) {
    TBatchOutput output(pdfFile);
    try {
      {
        std::unique_ptr<TPrinter> owned = makePrinter(output.WorkFile(), pdfFile);
        TPrinter& printer = *owned;
        const TCurrentPrinter current(std::move(owned));
        Print(job, printer, request);
      }
      output.Commit();
      break;
    } catch (const EInputFileLost& lost) {
      DropLostFile(job, lost);
    }
  }
  ReportDone(job);
  return job.Result;
}

std::vector<TBatchListEntry> TBatchPrint::ListFiles(const TBatchRequest& request, TPrinter& printer,
                                                    TBatchResult& result) {
  const TScopedSettingOverrides settings(request.SettingsFile, request.Overrides);
  TJob job;
  List(job, request, QString());
  std::unique_ptr<TPrintDocument> doc;
  for (;;) {
    try {
      doc = BuildDocument(job, printer, request);
      doc->PageCount(printer);
      VerifyFiles(*doc);
      break;
    } catch (const EInputFileLost& lost) {
      DropLostFile(job, lost);
    }
  }
  std::vector<TBatchListEntry> entries;
  for (int i = 0; i < doc->FileCount(); ++i) {
    TPrintFileInfo info;
    doc->GetFileInfo(i, info);
    TBatchListEntry e;
    e.Path = doc->GetFileName(i);
    e.Encoding = EncodingName(doc->FileMan(), i);
    e.Lines = info.LineCount;
    e.FirstPage = info.FirstPage;
    e.Pages = info.LastPage >= info.FirstPage && info.FirstPage > 0 ? info.LastPage - info.FirstPage + 1 : 0;
    // Nothing of an empty file is drawn: it has no page of its own, and stands where
    // the file before it ends (a page past the last is none).
    if (info.LineCount == 0) {
      e.Pages = 0;
      e.FirstPage = std::min(e.FirstPage, doc->PageCount(printer));
    }
    entries.push_back(e);
  }
  for (const QString& path : job.BinaryPaths) {
    TBatchListEntry e;
    e.Path = path;
    e.Encoding = Str::ListBinary();
    entries.push_back(e);
  }
  for (int i = 0; i < doc->FileCount(); ++i)
    if (const QString& fault = doc->FileMan().GetInfo(i).Fault; !fault.isEmpty()) {
      ++job.Result.BrokenFiles;
      ReportLine(Format(Str::BatchBrokenCompression(), {doc->GetFileName(i), fault}), rkError);
    }
  result = job.Result;
  result.Files = doc->FileCount();
  result.Pages = doc->PageCount(printer);
  return entries;
}

QString EncodingName(TFileMan& files, int index) {
  const TFileInfo& info = files.GetInfo(index);
  QString name = EncodingShownName(info.Encoding, info.InputCode, info.Charset, info.AsciiOnly);
  if (info.Compression != czNone) name += QStringLiteral(" (") + CompressionName(info.Compression) + u')';
  return name;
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
    QStringList found;
    try {
      found << FontNotInstalled(*font) << FontSubstitute(*font);
    } catch (const Exception& e) {
      found << e.Message();
    }
    for (const QString& line : found)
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
