// The command line on any words (the input split at NUL bytes): the first reading
// never throws and gives a reason with every refusal; what it hands on reads again
// as itself, without anything left for the toolkit; and the batch mode's reading of
// it either takes it or refuses it with a usage error, never anything else.
#include "main/BatchPrint.h"
#include "main/CommandLine.h"
#include "platform/SysUtils.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QStringList Words(const std::uint8_t* data, std::size_t size) {
  QStringList words;
  const char* const p = reinterpret_cast<const char*>(data);
  std::size_t from = 0;
  for (std::size_t i = 0; i <= size; ++i) {
    if (i < size && p[i] != '\0') continue;
    words.append(QString::fromUtf8(p + from, static_cast<qsizetype>(i - from)));
    from = i + 1;
  }
  return words;
}

// A list of names is read from its file while the switches are read; the harness
// reads no files, so no such word goes on.
bool ReadsFiles(const QStringList& arguments) {
  for (const QString& a : arguments) {
    if (a == QLatin1String("--")) return false;
    if (a.startsWith(QLatin1String("--files-from")) || a.startsWith(QLatin1String("--files0-from")))
      return true;
  }
  return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static int argc = 1;
  static char name[] = "fuzz_commandline";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  const QStringList words = Words(data, size);
  TCommandLine first;
  try {
    first = TCommandLine::Parse(words);
  } catch (...) {
    std::abort();
  }
  if (first.Action == TCommandAction::Error) {
    if (first.Message.isEmpty()) std::abort();
    return 0;
  }
  if (first.Action != TCommandAction::Run) return 0;

  // What is handed on is in one spelling already: it reads again as itself.
  const TCommandLine again = TCommandLine::Parse(first.Arguments);
  if (again.Action != TCommandAction::Run || again.Arguments != first.Arguments ||
      again.Batch != first.Batch || !again.Toolkit.isEmpty())
    std::abort();

  if (!first.Batch || ReadsFiles(first.Arguments)) return 0;
  try {
    (void)TBatchRequest::Parse(first.Arguments);
  } catch (const EBatchUsage&) {
  } catch (const Exception&) {
    // Only a usage error is a fit answer to a command line.
    std::abort();
  }
  return 0;
}
