#include "pdf/PdfWriter.h"

#include "platform/OutputFile.h"

#include <libdeflate.h>

#include <charconv>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <new>

namespace PdfSyntax {

void Int(std::string& out, long long v) {
  char buffer[24];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
  out.append(buffer, r.ptr);
}

void Num(std::string& out, double v) {
  const long long scaled = std::llround(v * 1000.0);
  if (scaled % 1000 == 0) {
    Int(out, scaled / 1000);
    return;
  }
  if (scaled < 0) out.push_back('-');
  const long long a = scaled < 0 ? -scaled : scaled;
  Int(out, a / 1000);
  out.push_back('.');
  int frac = static_cast<int>(a % 1000);
  char digits[3] = {char('0' + frac / 100), char('0' + frac / 10 % 10), char('0' + frac % 10)};
  int n = 3;
  while (n > 0 && digits[n - 1] == '0')
    --n;
  out.append(digits, static_cast<std::size_t>(n));
}

void Bytes(std::string& out, std::string_view bytes) {
  out.push_back('(');
  for (const char c : bytes) {
    switch (c) {
    case '(':
    case ')':
    case '\\':
      out.push_back('\\');
      out.push_back(c);
      break;
    case '\r': // a reader turns a bare carriage return into a line feed
      out.append("\\r");
      break;
    default:
      out.push_back(c);
    }
  }
  out.push_back(')');
}

void Text(std::string& out, const QString& text) {
  static const char hex[] = "0123456789ABCDEF";
  out.append("<FEFF");
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    for (int shift = 12; shift >= 0; shift -= 4)
      out.push_back(hex[(u >> shift) & 0xF]);
  }
  out.push_back('>');
}

void Name(std::string& out, std::string_view name) {
  static const char hex[] = "0123456789ABCDEF";
  out.push_back('/');
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    const bool regular = c > 0x20 && c < 0x7F &&
                         std::string_view("#()<>[]{}/%").find(static_cast<char>(c)) == std::string_view::npos;
    if (regular) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('#');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 0xF]);
    }
  }
}

} // namespace PdfSyntax

TPdfDeflater::TPdfDeflater(int level) : FCompressor(libdeflate_alloc_compressor(level)) {
  if (!FCompressor) throw std::bad_alloc();
}

TPdfDeflater::~TPdfDeflater() {
  libdeflate_free_compressor(FCompressor);
}

void TPdfDeflater::Compress(std::string_view in, std::string& out) {
  out.resize(libdeflate_zlib_compress_bound(FCompressor, in.size()));
  const std::size_t n = libdeflate_zlib_compress(FCompressor, in.data(), in.size(), out.data(), out.size());
  out.resize(n);
}

TPdfWriter::TPdfWriter(TOutputFile& file, int level) : FFile(file), FDeflater(level), FOffsets(1, 0) {}

void TPdfWriter::Write(std::string_view bytes) {
  FFile.write(bytes.data(), static_cast<qint64>(bytes.size()));
  FOffset += static_cast<std::int64_t>(bytes.size());
}

bool TPdfWriter::Failed() const {
  return FFile.Failed();
}

bool TPdfWriter::Start() {
  // The binary comment tells transfer programs that the file is not text.
  Write("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
  return FFile.Flush();
}

int TPdfWriter::Reserve() {
  FOffsets.push_back(0);
  return static_cast<int>(FOffsets.size()) - 1;
}

void TPdfWriter::Mark(int number) {
  FOffsets[static_cast<std::size_t>(number)] = FOffset;
  FScratch.clear();
  PdfSyntax::Int(FScratch, number);
  FScratch.append(" 0 obj\n");
  Write(FScratch);
}

void TPdfWriter::Object(int number, std::string_view body) {
  Mark(number);
  Write(body);
  Write("\nendobj\n");
}

void TPdfWriter::Stream(int number, std::string_view entries, std::string_view data, bool compress) {
  std::string packed;
  if (compress) {
    FDeflater.Compress(data, packed);
    data = packed;
  }
  Mark(number);
  FScratch.assign("<<");
  FScratch.append(entries);
  if (compress) FScratch.append("/Filter/FlateDecode");
  FScratch.append("/Length ");
  PdfSyntax::Int(FScratch, static_cast<long long>(data.size()));
  FScratch.append(">>\nstream\n");
  Write(FScratch);
  Write(data);
  Write("\nendstream\nendobj\n");
}

bool TPdfWriter::Finish(int root, int info) {
  const std::int64_t xref = FOffset;
  std::string out = "xref\n0 ";
  PdfSyntax::Int(out, static_cast<long long>(FOffsets.size()));
  out.append("\n0000000000 65535 f \n");
  char entry[40];
  for (std::size_t i = 1; i < FOffsets.size(); ++i) {
    // Every reserved object is written; one that is not would be a free entry.
    if (FOffsets[i] == 0) {
      out.append("0000000000 65535 f \n");
      continue;
    }
    // The offset in ten digits, zeros first, and the entry's first 20 bytes, as
    // "%010lld 00000 n \n" gives them; one entry per object, so no printf.
    char* const digitsEnd = std::to_chars(entry, entry + 20, static_cast<long long>(FOffsets[i])).ptr;
    auto digits = static_cast<std::size_t>(digitsEnd - entry);
    if (digits < 10) {
      std::memmove(entry + 10 - digits, entry, digits);
      std::memset(entry, '0', 10 - digits);
      digits = 10;
    }
    std::memcpy(entry + digits, " 00000 n \n", 10);
    out.append(entry, 20);
  }
  out.append("trailer\n<</Size ");
  PdfSyntax::Int(out, static_cast<long long>(FOffsets.size()));
  out.append("/Root ");
  PdfSyntax::Int(out, root);
  out.append(" 0 R/Info ");
  PdfSyntax::Int(out, info);
  out.append(" 0 R>>\nstartxref\n");
  PdfSyntax::Int(out, xref);
  out.append("\n%%EOF\n");
  Write(out);
  return FFile.Flush() && !FFile.Failed();
}
