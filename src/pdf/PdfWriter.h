#pragma once
// The object layer of a PDF file (version 1.7), written in one pass: every object
// goes to the file as soon as it is complete, and only its offset stays behind for
// the cross-reference table, so memory does not grow with the page count.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <deque>
#include <memory>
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
  // The most bytes that in can take deflated, and the deflating into that room.
  std::size_t Bound(std::size_t in) const;
  std::size_t CompressInto(std::string_view in, char* out, std::size_t room);

private:
  libdeflate_compressor* FCompressor;
};

class TPdfWriter {
public:
  // The level that measured best on text pages: on the C headers of libc6-dev,
  // level 6 takes 80 % more time than level 1 for a file 6 % smaller, level 9
  // twice the time for 7 %.
  static constexpr int DefaultLevel = 1;

  // threads: those that deflate streams, 0 for none (DeflateThreads below).
  explicit TPdfWriter(TOutputFile& file, int level = DefaultLevel, int threads = DeflateThreads());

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
  // Whether a write failed; one of the last objects may still be on its way.
  bool Failed() const;
  ~TPdfWriter();
  TPdfWriter(const TPdfWriter&) = delete;
  TPdfWriter& operator=(const TPdfWriter&) = delete;

  // Streams are deflated on this many threads while the caller makes the next
  // pages, and written in their order; the file's bytes are those of one thread.
  static int DeflateThreads();

private:
  // An object on its way to the file: after a stream still being deflated, every
  // object waits its turn, so that the file holds them in the order given.
  struct TItem {
    int Number = 0;
    std::string Entries; // a stream's dictionary entries, or an object's body
    bool IsStream = false;
    bool Compressed = false;
    std::string Data;
    std::unique_ptr<struct TDeflateJob> Job; // the stream being deflated
  };
  class TDeflatePool;

  void Write(std::string_view bytes);
  void Mark(int number);
  void WriteItem(TItem& item);
  // Writes the objects waiting, all of them or down to keep.
  void Flush(std::size_t keep = 0);
  void HandBatch();

  TOutputFile& FFile;
  TPdfDeflater FDeflater;
  int FLevel;
  std::int64_t FOffset = 0;
  std::vector<std::int64_t> FOffsets; // by object number; 0 at index 0
  std::string FScratch;
  std::unique_ptr<TDeflatePool> FPool;
  std::deque<TItem> FWaiting;
  std::vector<struct TDeflateJob*> FBatch; // not handed to the threads yet
};
