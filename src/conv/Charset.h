#pragma once
// Text in the legacy encodings of other countries (ISO-8859-x, windows-125x,
// KOI8, GB18030, Big5, EUC-KR, TIS-620...): found by a detector's language models
// once the file has shown that it is neither Unicode nor Japanese, or named by the
// user, and decoded line by line. Japanese comes first: text that reads as
// Japanese keeps the Shift_JIS, EUC-JP and ISO-2022-JP rules of the converter.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <string_view>

// Whether the bytes read as running Japanese in Shift_JIS or EUC-JP: valid pairs
// alone are not enough (Latin-1 "été" is a valid Shift_JIS pair), so at least one
// character in LooksJapaneseKanaShare of its characters beyond ASCII must be kana
// or JIS punctuation; or the text holds an ISO-2022-JP escape.
constexpr int LooksJapaneseKanaShare = 10;
bool LooksJapanese(std::string_view sample);

// The encoding a detector finds for text that is not Japanese, as a name the
// decoder takes; empty when the text reads as Japanese (running text, or a few
// common kanji that the detector takes for a single-byte code), or the detector
// finds nothing, ASCII, Unicode or Japanese.
// Where a detector names a subset of a common superset (ISO-8859-1 for
// windows-1252, EUC-KR for windows-949, KOI8-R for KOI8-U), the superset is
// taken: it reads the same text and the characters the subset lacks.
QByteArray DetectLegacyCharset(std::string_view sample);

// How a file's encoding is read when it is named rather than detected.
enum TNamedEncoding : std::uint8_t {
  neAuto = 0,    // detect
  neShiftJis,    // the code page 932 rules, without detection
  neUtf8,
  neUtf16LE,
  neUtf16BE,
  neUtf16,       // a byte order mark decides, little-endian without one
  neUtf32LE,
  neUtf32BE,
  neUtf32,
  neCharset,     // decoded by the charset converter
  neUnknown,     // no converter knows the name
};
struct TEncodingChoice {
  TNamedEncoding Kind = neAuto;
  QByteArray Charset; // the converter's name for neCharset
};
// "auto" and the empty name detect; every other name is one the charset converter
// knows (its aliases included, in any letter case).
TEncodingChoice ResolveEncoding(const QString& name);

// Decodes lines of one legacy encoding. Every byte that is not text in it prints as
// one U+FFFD and is counted.
class TCharsetDecoder {
public:
  // nullptr when the converter does not know the name.
  static std::unique_ptr<TCharsetDecoder> Open(const QByteArray& name);
  ~TCharsetDecoder();
  TCharsetDecoder(const TCharsetDecoder&) = delete;
  TCharsetDecoder& operator=(const TCharsetDecoder&) = delete;

  const QByteArray& Name() const { return FName; }
  QString Decode(std::string_view line, std::int64_t* marks = nullptr);

private:
  struct TImpl;
  explicit TCharsetDecoder(QByteArray name, TImpl* impl) : FName(std::move(name)), FImpl(impl) {}
  QByteArray FName;
  TImpl* FImpl;
};

// The name shown for a charset (its standard name where it has one: "windows-1252",
// "KOI8-U", "GB18030").
QString CharsetDisplayName(const QByteArray& name);
