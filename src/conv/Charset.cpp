#include "conv/Charset.h"

#include <uchardet/uchardet.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

struct TKanaCount {
  std::int64_t Kana = 0;       // kana, the prolonged sound mark and JIS punctuation
  std::int64_t Kanji = 0;      // of the first JIS level, the common ones, and JIS symbols
  std::int64_t Characters = 0; // beyond ASCII
  std::int64_t Invalid = 0;
  std::int64_t Pairs = 0;
  std::int64_t HighTrails = 0; // pairs whose second byte is above 0x7F
};

// Running Japanese text: a few invalid bytes are tolerated (a file cut in the middle
// of a character, a stray byte).
bool KanaPlausible(const TKanaCount& c) {
  return c.Kana > 0 && c.Kana * LooksJapaneseKanaShare >= c.Characters && c.Invalid * 100 <= c.Characters;
}

// Text of kanji alone (a heading, a list of terms), which a detector reads as
// anything for want of length: common kanji make most of it, nothing is invalid,
// and the second bytes spread over their whole range as those of real kanji do
// (windows-1252's quotes before letters make level-one pairs too, all of them with
// ASCII second bytes).
bool KanjiPlausible(const TKanaCount& c) {
  return c.Invalid == 0 && c.Characters > 0 && (c.Kana + c.Kanji) * 2 >= c.Characters &&
         c.HighTrails * 3 >= c.Pairs;
}

// What a character beyond ASCII is, told by its first byte and the byte after it
// (-1 at the end): one byte, an invalid byte, or a pair of some kind.
enum TCharKind { ckSingle, ckInvalid, ckKana, ckKanji, ckOtherPair };

template <class TClassify> TKanaCount CountCharacters(std::string_view s, TClassify classify) {
  TKanaCount c;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    ++c.Characters;
    const int next = i + 1 < n ? p[i + 1] : -1;
    const TCharKind kind = classify(b, next);
    if (kind == ckSingle || kind == ckInvalid) {
      if (kind == ckInvalid) ++c.Invalid;
      ++i;
      continue;
    }
    ++c.Pairs;
    if (next >= 0x80) ++c.HighTrails;
    if (kind == ckKana) ++c.Kana;
    if (kind == ckKanji) ++c.Kanji;
    i += 2;
  }
  return c;
}

TKanaCount CountShiftJis(std::string_view s) {
  return CountCharacters(s, [](unsigned char b, int t) {
    // Half-width katakana: as common in Latin-1 and KOI8 letters as in Japanese.
    if (b >= 0xA1 && b <= 0xDF) return ckSingle;
    const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    if (!lead || t < 0x40 || t == 0x7F || t > 0xFC) return ckInvalid;
    const unsigned code = unsigned(b) << 8 | unsigned(t);
    if ((code >= 0x829F && code <= 0x82F1) || (code >= 0x8340 && code <= 0x8396) ||
        (code >= 0x8140 && code <= 0x81AC))
      return ckKana;
    // Common kanji, or the other symbols of JIS and NEC.
    if ((code >= 0x889F && code <= 0x9872) || (code >= 0x81AD && code <= 0x84BE) ||
        (code >= 0x8740 && code <= 0x879C))
      return ckKanji;
    return ckOtherPair;
  });
}

TKanaCount CountEucJp(std::string_view s) {
  return CountCharacters(s, [](unsigned char b, int t) {
    if (!(b == 0x8E || (b >= 0xA1 && b <= 0xFE)) || t < 0xA1 || t > 0xFE) return ckInvalid;
    if (b == 0xA4 || b == 0xA5 || b == 0xA1) return ckKana;
    if (b >= 0xB0 && b <= 0xCF) return ckKanji;
    return ckOtherPair;
  });
}

bool HasJisEscape(std::string_view s) {
  for (std::string_view esc : {"\x1B$B", "\x1B$@", "\x1B(I", "\x1B(J"})
    if (s.find(esc) != std::string_view::npos) return true;
  return false;
}

bool HasC1Bytes(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char ch) {
    const auto b = static_cast<unsigned char>(ch);
    return b >= 0x80 && b <= 0x9F;
  });
}

bool SameName(const char* a, const char* b) {
  return QByteArray(a).compare(b, Qt::CaseInsensitive) == 0;
}

// The detector's names whose text goes the Japanese or the Unicode way.
constexpr std::array NotLegacy = {"ASCII", "UTF-8", "UTF-16", "UTF-16LE", "UTF-16BE", "UTF-32", "UTF-32LE",
                                  "UTF-32BE", "SHIFT_JIS", "EUC-JP", "ISO-2022-JP", "CP932", "WINDOWS-31J"};

struct TSuperset {
  const char* Detected;
  const char* Read;
  bool OnlyWithC1; // only when the text uses 0x80-0x9F, which the ISO form leaves to controls
};
constexpr TSuperset Supersets[] = {
    {"ISO-8859-1", "windows-1252", false}, {"ISO-8859-9", "windows-1254", false},
    {"TIS-620", "windows-874", false},     {"ISO-8859-11", "windows-874", false},
    {"EUC-KR", "windows-949", false},      {"UHC", "windows-949", false},
    {"KOI8-R", "KOI8-U", false},           {"GB2312", "GB18030", false},
    {"GBK", "GB18030", false},             {"ISO-8859-2", "windows-1250", true},
    {"ISO-8859-7", "windows-1253", true},  {"ISO-8859-8", "windows-1255", true},
    {"ISO-8859-13", "windows-1257", true},
};

bool ConverterKnows(const char* name) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* conv = ucnv_open(name, &status);
  if (conv) ucnv_close(conv);
  return conv != nullptr && U_SUCCESS(status);
}

bool IsMultiByte(const char* name) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* conv = ucnv_open(name, &status);
  if (!conv) return false;
  const bool multi = ucnv_getMaxCharSize(conv) > 1;
  ucnv_close(conv);
  return multi;
}

} // namespace

bool LooksJapanese(std::string_view sample) {
  return HasJisEscape(sample) || KanaPlausible(CountShiftJis(sample)) || KanaPlausible(CountEucJp(sample));
}

QByteArray DetectLegacyCharset(std::string_view sample) {
  if (LooksJapanese(sample)) return {};
  uchardet_t detector = uchardet_new();
  if (!detector) return {};
  QByteArray found;
  if (uchardet_handle_data(detector, sample.data(), sample.size()) == 0) {
    uchardet_data_end(detector);
    found = uchardet_get_charset(detector);
  }
  uchardet_delete(detector);
  if (found.isEmpty()) return {};
  for (const char* name : NotLegacy)
    if (SameName(found.constData(), name)) return {};
  for (const TSuperset& s : Supersets)
    if (SameName(found.constData(), s.Detected) && (!s.OnlyWithC1 || HasC1Bytes(sample))) {
      found = s.Read;
      break;
    }
  // Chinese and Korean have kanji but no kana; a single-byte code found for a few
  // kanji is the detector's guess for want of text.
  if (!IsMultiByte(found.constData())) {
    const TKanaCount sjis = CountShiftJis(sample), euc = CountEucJp(sample);
    if (KanjiPlausible(sjis) || KanjiPlausible(euc)) return {};
  }
  if (!ConverterKnows(found.constData())) return {};
  // A short Latin text fits several codes alike; the one it is most likely saved in
  // is named when it reads the same.
  if (!IsMultiByte(found.constData()) && found.compare("windows-1252", Qt::CaseInsensitive) != 0) {
    const auto decode = [&](const char* name) {
      std::unique_ptr<TCharsetDecoder> d = TCharsetDecoder::Open(name);
      return d ? d->Decode(sample) : QString();
    };
    if (decode(found.constData()) == decode("windows-1252")) return QByteArrayLiteral("windows-1252");
  }
  return found;
}

TEncodingChoice ResolveEncoding(const QString& name) {
  const QString n = name.trimmed();
  if (n.isEmpty() || n.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0) return {};
  const QByteArray bytes = n.toLatin1();
  if (n.contains(QChar(0)) || QString::fromLatin1(bytes) != n) return {neUnknown, {}};
  UErrorCode status = U_ZERO_ERROR;
  UConverter* conv = ucnv_open(bytes.constData(), &status);
  if (!conv || U_FAILURE(status)) {
    if (conv) ucnv_close(conv);
    return {neUnknown, {}};
  }
  status = U_ZERO_ERROR;
  const QByteArray canonical = ucnv_getName(conv, &status);
  ucnv_close(conv);
  const auto is = [&](const char* c) { return canonical.compare(c, Qt::CaseInsensitive) == 0; };
  // Shift_JIS in any of its spellings is code page 932, the mapping every other
  // Shift_JIS file of the program is read with.
  for (const char* sjis : {"Shift_JIS", "SJIS", "MS_Kanji", "CP932", "windows-31j", "csShiftJIS", "x-sjis"})
    if (n.compare(QLatin1String(sjis), Qt::CaseInsensitive) == 0) return {neShiftJis, {}};
  if (canonical.startsWith("ibm-943") || canonical.startsWith("ibm-932")) return {neShiftJis, {}};
  if (is("UTF-8")) return {neUtf8, {}};
  if (is("UTF-16LE")) return {neUtf16LE, {}};
  if (is("UTF-16BE")) return {neUtf16BE, {}};
  if (is("UTF-16")) return {neUtf16, {}};
  if (is("UTF-32LE")) return {neUtf32LE, {}};
  if (is("UTF-32BE")) return {neUtf32BE, {}};
  if (is("UTF-32")) return {neUtf32, {}};
  // Lines are found at their line-end bytes: an encoding whose characters take
  // several bytes each (UTF-7 aside) cannot be read that way.
  status = U_ZERO_ERROR;
  UConverter* check = ucnv_open(bytes.constData(), &status);
  const int minSize = check ? ucnv_getMinCharSize(check) : 0;
  if (check) ucnv_close(check);
  if (minSize != 1) return {neUnknown, {}};
  return {neCharset, bytes};
}

struct TCharsetDecoder::TImpl {
  UConverter* Converter = nullptr;
  std::int64_t Marks = 0;
  std::vector<UChar> Buffer;
};

namespace {

// Each byte that is not text prints as one mark.
void U_CALLCONV MarkInvalid(const void* context, UConverterToUnicodeArgs* args, const char* codeUnits,
                            int32_t length, UConverterCallbackReason reason, UErrorCode* err) {
  (void)codeUnits;
  if (reason > UCNV_IRREGULAR) return;
  *err = U_ZERO_ERROR;
  auto* marks = static_cast<std::int64_t*>(const_cast<void*>(context));
  const UChar mark = 0xFFFD;
  for (int32_t k = 0; k < std::max<int32_t>(1, length) && U_SUCCESS(*err); ++k) {
    ucnv_cbToUWriteUChars(args, &mark, 1, 0, err);
    ++*marks;
  }
}

} // namespace

std::unique_ptr<TCharsetDecoder> TCharsetDecoder::Open(const QByteArray& name) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* conv = ucnv_open(name.constData(), &status);
  if (!conv || U_FAILURE(status)) {
    if (conv) ucnv_close(conv);
    return nullptr;
  }
  auto* impl = new TImpl;
  impl->Converter = conv;
  status = U_ZERO_ERROR;
  ucnv_setToUCallBack(conv, MarkInvalid, &impl->Marks, nullptr, nullptr, &status);
  return std::unique_ptr<TCharsetDecoder>(new TCharsetDecoder(name, impl));
}

TCharsetDecoder::~TCharsetDecoder() {
  ucnv_close(FImpl->Converter);
  delete FImpl;
}

QString TCharsetDecoder::Decode(std::string_view line, std::int64_t* marks) {
  if (line.empty()) return {};
  // A byte gives at most two UTF-16 units in every encoding the converter has,
  // and one mark per byte.
  const std::size_t capacity = 2 * line.size() + 2;
  QString out(static_cast<qsizetype>(capacity), Qt::Uninitialized);
  FImpl->Marks = 0;
  ucnv_resetToUnicode(FImpl->Converter);
  UErrorCode status = U_ZERO_ERROR;
  const int32_t n = ucnv_toUChars(FImpl->Converter, reinterpret_cast<UChar*>(out.data()),
                                  static_cast<int32_t>(capacity), line.data(), static_cast<int32_t>(line.size()),
                                  &status);
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) {
    out = QString(static_cast<qsizetype>(line.size()), QChar(0xFFFD));
    FImpl->Marks = static_cast<std::int64_t>(line.size());
  } else {
    out.truncate(std::min<qsizetype>(n, static_cast<qsizetype>(capacity)));
  }
  if (marks) *marks += FImpl->Marks;
  return out;
}

QString CharsetDisplayName(const QByteArray& name) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* conv = ucnv_open(name.constData(), &status);
  if (!conv) return QString::fromLatin1(name);
  status = U_ZERO_ERROR;
  const char* internal = ucnv_getName(conv, &status);
  const char* display = nullptr;
  for (const char* standard : {"MIME", "IANA"}) {
    status = U_ZERO_ERROR;
    if (!display && internal) display = ucnv_getStandardName(internal, standard, &status);
  }
  const QString shown = QString::fromLatin1(display ? QByteArray(display) : name);
  ucnv_close(conv);
  return shown;
}
