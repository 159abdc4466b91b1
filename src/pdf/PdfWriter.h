#pragma once
// The object layer of a PDF file (version 1.7), written in one pass: every object
// goes to the file as soon as it is complete, and only its offset stays behind for
// the cross-reference table, so memory does not grow with the page count.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TOutputFile;
struct libdeflate_compressor;

// Appends PDF syntax to a byte buffer.
namespace PdfSyntax {
void Int(std::string& out, long long v);
// A number with at most three decimals, without trailing zeros ("12.5", "-3").
void Num(std::string& out, double v);
// A literal string of raw bytes: parentheses, backslashes and carriage returns
// escaped, everything else as it is.
void Bytes(std::string& out, std::string_view bytes);
// A text string (document information, outline titles): UTF-16BE with its byte
// order mark, as a hex string.
void Text(std::string& out, const QString& text);
// A name with every byte outside the regular characters written as #xx.
void Name(std::string& out, std::string_view name);
} // namespace PdfSyntax

// Compresses with zlib framing, as FlateDecode reads it.
class TPdfDeflater {
public:
  explicit TPdfDeflater(int level);
  ~TPdfDeflater();
  TPdfDeflater(const TPdfDeflater&) = delete;
  TPdfDeflater& operator=(const TPdfDeflater&) = delete;
  void Compress(std::string_view in, std::string& out);

private:
  libdeflate_compressor* FCompressor;
};

class TPdfWriter {
public:
  // The level that measured best on text pages: on the C headers of libc6-dev,
  // level 6 takes 80 % more time than level 1 for a file 6 % smaller, level 9
  // twice the time for 7 %.
  static constexpr int DefaultLevel = 1;

  explicit TPdfWriter(TOutputFile& file, int level = DefaultLevel);

  // Writes the header. False when the file takes nothing.
  bool Start();
  // A new object number; its object may be written later.
  int Reserve();
  // Writes a whole object: "n 0 obj <body> endobj".
  void Object(int number, std::string_view body);
  // Writes a stream object with the dictionary's entries (without << >>) and the
  // data, deflated when compress is set.
  void Stream(int number, std::string_view entries, std::string_view data, bool compress = true);
  // The cross-reference table and the trailer. False when any write failed.
  bool Finish(int root, int info);
  bool Failed() const;
  std::int64_t Written() const { return FOffset; }

private:
  void Write(std::string_view bytes);
  void Mark(int number);

  TOutputFile& FFile;
  TPdfDeflater FDeflater;
  std::int64_t FOffset = 0;
  std::vector<std::int64_t> FOffsets; // by object number; 0 at index 0
  std::string FScratch;
};
