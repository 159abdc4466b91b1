// Format on any format string and any arguments: the only failure it may report is
// EConvertError; everything else (a crash, another exception, a huge output) is a fault.
//
// Input: the first line is the format string; each further line is one argument,
// "i<integer>", "f<number>" or "s<text>" (any other line is a string).
#include "platform/SysUtils.h"

#include <QByteArray>
#include <QList>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

TVarRec Argument(const QByteArray& line) {
  const char* begin = line.constData() + 1;
  const char* end = line.constData() + line.size();
  if (line.startsWith('i')) {
    long long v = 0;
    std::from_chars(begin, end, v);
    return TVarRec(v);
  }
  if (line.startsWith('f')) {
    double v = 0;
    std::from_chars(begin, end, v);
    return TVarRec(v);
  }
  return TVarRec(QString::fromUtf8(line.startsWith('s') ? line.mid(1) : line));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QList<QByteArray> lines =
      QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).split('\n');
  const QString format = QString::fromUtf8(lines.value(0));
  std::vector<TVarRec> args;
  for (qsizetype i = 1; i < lines.size() && i <= 6; ++i)
    args.push_back(Argument(lines[i]));

  // Format takes an initializer list; the fuzzer's arguments fill a fixed set of
  // slots, and each count is tried.
  auto run = [&](std::initializer_list<TVarRec> list) {
    try {
      const QString out = Format(format, list);
      // Every width and precision is capped, so the output stays within a bound
      // set by the specifiers, whatever the arguments ask for.
      if (out.size() > (format.size() + 1) * (65536 + 1024) + 4096) std::abort();
    } catch (const EConvertError&) {
    }
  };
  switch (args.size()) {
  case 0:
    run({});
    break;
  case 1:
    run({args[0]});
    break;
  case 2:
    run({args[0], args[1]});
    break;
  case 3:
    run({args[0], args[1], args[2]});
    break;
  case 4:
    run({args[0], args[1], args[2], args[3]});
    break;
  case 5:
    run({args[0], args[1], args[2], args[3], args[4]});
    break;
  default:
    run({args[0], args[1], args[2], args[3], args[4], args[5]});
    break;
  }
  return 0;
}
