#include "engine/RowBreaker.h"

#include "platform/Codepage.h"
#include "platform/DeviceContext.h"
#include "engine/PrintDocument.h"
#include "engine/SourceHighlight.h"
#include "text/Graphemes.h"
#include "text/LineBreaks.h"

#include <algorithm>
#include <limits>

namespace {

// A row is measured on this many units of its line at first, and on four times as
// many as long as they all fit: a row never holds more than its width allows, so a
// line of any length costs each row a bounded piece of it.
constexpr std::int64_t FirstWindow = 4096;
// A row that ends this near its piece's end is measured again on a larger piece:
// where a line may break depends on the characters after the place, which the
// piece must still hold.
constexpr int WindowSlack = 512;

} // namespace

bool WrapsLines(const TPrintOptions& options) {
  return options.WrapStyle != wsNoWrap;
}

TBreakRules TBreakRules::FromOptions(const TPrintOptions& options) {
  TBreakRules rules;
  rules.Wraps = WrapsLines(options);
  rules.WordWrap = options.WordWrap;
  rules.Kinsoku = options.Kinsoku;
  rules.AlignPrev = options.WrapStyle == wsAlignPrev;
  rules.Word = options.GetCharClass(CharClassWord);
  rules.OpenParen = options.GetCharClass(CharClassOpenParen);
  rules.CloseParen = options.GetCharClass(CharClassCloseParen);
  auto bol = std::make_shared<TBreakCharSet>();
  bol->Assign(options.GetKinsokuChars(CharClassKinsokuBol));
  auto eol = std::make_shared<TBreakCharSet>();
  eol->Assign(options.GetKinsokuChars(CharClassKinsokuEol));
  rules.KinsokuBol = std::move(bol);
  rules.KinsokuEol = std::move(eol);
  return rules;
}

const std::shared_ptr<const TBreakCharSet>& TBreakCharSet::None() {
  static const std::shared_ptr<const TBreakCharSet> none = std::make_shared<TBreakCharSet>();
  return none;
}

void TBreakCharSet::Assign(std::string_view chars) {
  // Decoded character by character, so a two-byte character matches only itself
  // and a half-width byte only itself.
  FCodes.reset();
  FBeyond.clear();
  const QString decoded = Cp932ToQString(chars);
  const auto* p = reinterpret_cast<const char16_t*>(decoded.constData());
  const auto n = static_cast<std::size_t>(decoded.size());
  for (std::size_t pos = 0; pos < n;) {
    int len = 1;
    const char32_t c = CodePointAt(p, n, pos, len);
    if (c < 0x10000)
      FCodes.set(c);
    else
      FBeyond.push_back(c);
    pos += static_cast<std::size_t>(len);
  }
}

namespace {

// Where grapheme clusters begin in a piece of a line. Between two characters that
// have CP932 forms there is always a boundary (so Japanese text breaks exactly where
// it always did, half-width voiced marks included); elsewhere the Unicode rules
// decide, from the pair of characters where that settles it, and from ICU only when
// the piece holds a mark, a joiner or a character beyond the BMP.
class TClusters {
public:
  // Knows the boundaries up to and including end.
  TClusters(QStringView s, qsizetype end) : FText(s) {
    const qsizetype look = std::min<qsizetype>(s.size(), end + 64);
    const char16_t* p = reinterpret_cast<const char16_t*>(s.data());
    bool previous = look > 0 && (CharFlags(p[0]) & cfCp932);
    FCp932Only = previous || look == 0;
    bool ask = false;
    for (qsizetype i = 1; i < look && !ask; ++i) {
      const bool current = (CharFlags(p[i]) & cfCp932) != 0;
      FCp932Only = FCp932Only && current;
      if (!(previous && current)) {
        switch (ClusterPair(p[i - 1], p[i])) {
        case TClusterPair::Boundary:
          break;
        case TClusterPair::Joined:
          if (FBoundary.empty()) FBoundary.assign(static_cast<std::size_t>(look) + 1, true);
          FBoundary[static_cast<std::size_t>(i)] = false;
          break;
        case TClusterPair::Ask:
          ask = true;
          break;
        }
      }
      previous = current;
    }
    if (!FBoundary.empty() && look < s.size()) FBoundary[static_cast<std::size_t>(look)] = false;
    if (!ask) return;
    FCp932Only = false;
    FBoundary.assign(static_cast<std::size_t>(look) + 1, false);
    TGraphemes graphemes(s.left(look));
    for (qsizetype b = 0; b < look; b = graphemes.Next(b))
      FBoundary[static_cast<std::size_t>(b)] = true;
    FBoundary[static_cast<std::size_t>(look)] = true;
    if (look < s.size()) FBoundary[static_cast<std::size_t>(look)] = false;
    for (qsizetype i = 1; i < look; ++i) {
      if ((CharFlags(p[i]) & cfCp932) && (CharFlags(p[i - 1]) & cfCp932))
        FBoundary[static_cast<std::size_t>(i)] = true;
    }
  }
  // Every unit looked at has a CP932 form.
  bool Cp932Only() const { return FCp932Only; }
  bool At(qsizetype pos) const {
    if (FBoundary.empty() || pos == 0) return true;
    return static_cast<std::size_t>(pos) < FBoundary.size() && FBoundary[static_cast<std::size_t>(pos)];
  }
  // The last boundary at or before pos.
  qsizetype Floor(qsizetype pos) const {
    while (pos > 0 && !At(pos))
      --pos;
    return pos;
  }

private:
  QStringView FText;
  std::vector<bool> FBoundary; // empty: a boundary before every character
  bool FCp932Only = false;
};

// Whether every unit of s before end has a CP932 form.
bool AllCp932(const char16_t* s, qsizetype end) {
  for (qsizetype i = 0; i < end; ++i) {
    if (!(CharFlags(s[i]) & cfCp932)) return false;
  }
  return true;
}

// The code point that ends just before pos.
char32_t CodePointBefore(const char16_t* s, qsizetype pos) {
  if (pos >= 2 && IsLowSurrogateUnit(s[pos - 1]) && IsHighSurrogateUnit(s[pos - 2]))
    return 0x10000 + ((static_cast<char32_t>(s[pos - 2]) - 0xD800) << 10) + (s[pos - 1] - 0xDC00);
  return s[pos - 1];
}

// Whether a row of s that ends at p, where a soft hyphen ends it, still fits limit
// with the hyphen that it then prints.
bool HyphenFits(const TDeviceContext& dc, QStringView s, qsizetype p, int limit) {
  if (p <= 0 || s[p - 1] != QChar(SoftHyphen)) return true;
  QString row = s.left(p).toString();
  row.back() = QLatin1Char('-');
  return dc.GetTextExtent(row).width() <= limit;
}

// Where a row of text outside the CP932 rules ends, with word wrap on: at the last
// place within the nFit units that fit where the Unicode line breaking rules allow a
// break (so no break at a no-break space, U+202F, U+2011, a word joiner or ZWNBSP, a
// hyphen breaks after itself, closing punctuation never begins a row and opening
// punctuation never ends one, and Thai, Lao, Khmer and Myanmar break between the
// words of ICU's dictionaries), or where the blanks before such a place begin; 0
// when there is none. With kinsoku the user's sets forbid their places as well,
// also where the blanks of the break stand between. A row begins at a break, so
// the rules see the row's text from its start; after nFit they see enough to decide
// (a run of blanks and a stretch beyond it).
template <class TBreaks>
int UnicodeBreak(const TBreakRules& rules, bool ks, const TDeviceContext& dc, int limit, QStringView piece,
                 int nFit, qsizetype blanksEnd, const TClusters& clusters, TBreaks& breaks) {
  const auto* s = reinterpret_cast<const char16_t*>(piece.data());
  const qsizetype n = piece.size();
  const auto allowed = [&](qsizetype p) {
    if (p <= 0 || !clusters.At(p) || !HyphenFits(dc, piece, p, limit)) return false;
    if (!ks) return true;
    qsizetype next = p;
    while (next < n && s[next] == u' ')
      ++next;
    int len = 1;
    if (next < n && rules.KinsokuBol->Contains(
                        CodePointAt(s, static_cast<std::size_t>(n), static_cast<std::size_t>(next), len)))
      return false;
    return !rules.KinsokuEol->Contains(CodePointBefore(s, p));
  };
  // Blanks that run past the width end the row where they begin, when the row may
  // break after them: they are swallowed, not carried over.
  if (nFit < n && s[nFit] == u' ' && breaks.AtOrBefore(blanksEnd) == blanksEnd) {
    qsizetype start = nFit;
    while (start > 0 && s[start - 1] == u' ')
      --start;
    if (allowed(start)) return static_cast<int>(start);
  }
  for (qsizetype p = breaks.AtOrBefore(nFit); p > 0; p = breaks.Before(p)) {
    if (allowed(p)) return static_cast<int>(p);
  }
  return 0;
}

} // namespace

int FirstClusterLength(QStringView s) {
  if (s.isEmpty()) return 0;
  const TClusters clusters(s, 1);
  qsizetype end = 1;
  while (end < s.size() && !clusters.At(end))
    ++end;
  // Beyond what the boundaries were found for, the pair at least stays whole.
  if (end == 1 && s.size() > 1 && IsHighSurrogateUnit(s[0].unicode()) && IsLowSurrogateUnit(s[1].unicode()))
    end = 2;
  return static_cast<int>(end);
}

void FitRow(const TBreakRules& rules, const TDeviceContext& dc, QStringView s, int limit, int& draw,
            int& advance, const TStyleFaces* faces, const std::vector<THighlightRange>* ranges,
            std::int64_t at, TLineBreakCache* lineBreaks) {
  draw = advance = 0;
  const int n = static_cast<int>(s.size());
  int nFit = 0;
  if (faces && ranges && !ranges->empty()) {
    if (!faces->Fit(s, at, *ranges, limit, nFit)) return;
  } else if (!dc.GetTextFit(s, limit, nFit)) {
    return;
  }
  if (nFit >= n) {
    draw = advance = n;
    return;
  }
  const TClusters clusters(s, nFit);
  nFit = static_cast<int>(clusters.Floor(nFit));
  const bool ww = rules.WordWrap && rules.Wraps;
  const bool ks = rules.Kinsoku && rules.Wraps;
  const TCharClass& word = rules.Word;
  const TCharClass& open = rules.OpenParen;
  const TCharClass& close = rules.CloseParen;
  const TBreakCharSet& kinsokuBol = *rules.KinsokuBol;
  const TBreakCharSet& kinsokuEol = *rules.KinsokuEol;
  const auto* text = reinterpret_cast<const char16_t*>(s.data());

  // How the two rule sets meet: a line of a Japanese file, and a row whose
  // characters (all that fit, and the first that does not) all have CP932 forms,
  // break by the word wrap and kinsoku rules below, exactly as Japanese text always
  // has, also where such a row holds an English word or a URL. A row that holds any
  // other character (a German row with a Japanese word, Thai, Cyrillic letters
  // outside JIS) breaks wholly by the Unicode rules, kinsoku sets included; without
  // word wrap every row breaks between any clusters, as below.
  if (ww && !rules.JapaneseLine && !clusters.Cp932Only() && !AllCp932(text, std::min(n, nFit + 1))) {
    qsizetype blanksEnd = nFit;
    while (blanksEnd < n && text[blanksEnd] == u' ')
      ++blanksEnd;
    const qsizetype reach = std::min<qsizetype>(n, blanksEnd + 64);
    if (lineBreaks && lineBreaks->Prepare(s, at, reach)) {
      draw = UnicodeBreak(rules, ks, dc, limit, s, nFit, blanksEnd, clusters, *lineBreaks);
    } else {
      TLineBreaks breaks(s.left(reach));
      draw = breaks.Valid() ? UnicodeBreak(rules, ks, dc, limit, s, nFit, blanksEnd, clusters, breaks) : 0;
    }
    if (draw == 0) draw = nFit;
    advance = draw;
    while (advance < n && text[advance] == u' ')
      ++advance;
    return;
  }

  enum { prevOther = 0, prevWord = 1, prevOpen = 2 };
  int prev = prevOther;
  for (int pos = 0; pos < nFit;) {
    int len = 1;
    const char32_t c = CodePointAt(text, static_cast<std::size_t>(n), static_cast<std::size_t>(pos), len);
    // A character inside a cluster (a combining mark, a joined emoji) is no place to
    // break, and takes the class of the cluster it belongs to.
    if (!clusters.At(pos)) {
      pos += len;
      continue;
    }
    bool breakable;
    if (c >= 0x80) {
      const std::uint8_t flags = CharFlags(c);
      if (ww && (flags & (cfWordLetter | cfGreekCyrillic))) {
        // Letters of alphabetic scripts make words as ASCII letters do.
        const bool afterWord = prev == prevWord || prev == prevOpen;
        breakable = !afterWord;
        prev = prevWord;
      } else {
        breakable = ks ? (prev != prevOpen && !kinsokuBol.Contains(c)) : true;
        prev = kinsokuEol.Contains(c) ? prevOpen : prevOther;
      }
    } else {
      const auto b = static_cast<unsigned char>(c);
      bool isWord = false;
      breakable = true;
      if (ww) {
        const bool afterWord = prev == prevWord || prev == prevOpen;
        isWord = word.test(b) || (afterWord && close.test(b));
        breakable = !(isWord && afterWord);
      }
      prev = open.test(b) ? prevOpen : isWord ? prevWord : prevOther;
    }
    if (breakable) draw = pos;
    pos += len;
  }
  if (draw == 0) draw = nFit;
  // A row cut right after a soft hyphen prints the hyphen: when that no longer fits,
  // the soft hyphen goes to the next row, where it shows nothing.
  if (draw > 1 && !HyphenFits(dc, s, draw, limit)) --draw;
  advance = draw;
  if (ww) {
    while (advance < n && text[advance] == u' ')
      ++advance;
  }
}

TRowBreaker::TRowBreaker(TBreakRules rules, const TDeviceContext& dc, const TLineText& text)
    : FRules(std::move(rules)), FDc(dc), FText(&text), FLineBreaks(text.Length()) {
  FRules.JapaneseLine = text.Origin() == TLineText::toJapanese;
}

TRowBreaker::TRowBreaker(const TPrintDocument& doc, const TDeviceContext& dc, const TLineText& text)
    : TRowBreaker(doc.BreakRules(), dc, text) {}

TRowBreaker::TRowBreaker(const TPrintDocument& doc, const TDeviceContext& dc, QStringView line)
    : FRules(doc.BreakRules()), FDc(dc), FOwnText(TLineText(line.toString(), 0)), FText(&*FOwnText),
      FLineBreaks(FText->Length()) {}

void TRowBreaker::Resume(int index, std::int64_t offset) {
  FIndex = index;
  FOffset = std::clamp<std::int64_t>(offset, 0, FText->Length());
  FDone = false;
}

int TRowBreaker::ContinuationIndent() {
  if (FIndent < 0) {
    // Leading blanks as wide as the whole column leave no room to continue under
    // them; such a line continues at the left edge. A run of blanks is measured only
    // as far as it takes to know that.
    const std::int64_t blanks = FText->SkipBlanks(0);
    std::int64_t measured = std::min<std::int64_t>(blanks, 256);
    for (;;) {
      const QString run(static_cast<qsizetype>(measured), QLatin1Char(' '));
      const int width = FDc.GetTextExtent(run).width();
      if (width >= FRules.Width) {
        FIndent = 0;
        break;
      }
      if (measured == blanks) {
        FIndent = width;
        break;
      }
      measured = std::min(blanks, measured * 4);
    }
  }
  return FIndent;
}

TRow TRowBreaker::Next() {
  TRow row;
  row.Index = FIndex;
  row.Offset = FOffset;
  if (row.Continues() && FRules.AlignPrev) row.Indent = ContinuationIndent();

  const std::int64_t rest = FText->Length() - FOffset;
  std::int64_t window = std::min(rest, FirstWindow);
  QStringView piece;
  int n = 0;
  for (;;) {
    // The view runs on to the line's end: the row is measured on the window alone.
    piece = FText->View(FOffset, window).left(static_cast<qsizetype>(window));
    n = static_cast<int>(std::min<qsizetype>(piece.size(), std::numeric_limits<int>::max() / 2));
    int draw = 0;
    int advance = 0;
    FitRow(FRules, FDc, piece.left(n), FRules.Width - row.Indent, draw, advance, FFaces, FRanges, FOffset,
           &FLineBreaks);
    row.Draw = draw;
    row.Advance = advance;
    // All of the piece fits, or nearly, but the line goes on: the row may hold more.
    if (n < rest && draw + WindowSlack > n) {
      window = static_cast<std::int64_t>(n) * 4;
      continue;
    }
    break;
  }
  const bool ww = FRules.WordWrap && FRules.Wraps;
  // When not even the first character fits the row, it goes on the row anyway:
  // otherwise the rest of the line would silently vanish from the print.
  if (row.Advance == 0 && rest > 0) {
    row.Draw = FirstClusterLength(piece);
    row.Advance = row.Draw;
    row.Overflows = true;
    if (ww) row.Advance = FText->SkipBlanks(FOffset + row.Advance) - FOffset;
  } else if (ww && row.Advance == n && n < rest) {
    // The blanks at the break run past the piece measured: they are swallowed too.
    row.Advance = FText->SkipBlanks(FOffset + n) - FOffset;
  }

  FOffset += row.Advance;
  ++FIndex;
  // Without wrapping, whatever does not fit the one row is not printed.
  FDone = !FRules.Wraps || row.Advance == 0 || FOffset >= FText->Length();
  return row;
}

int TRowBreaker::CountAll(bool& whole) {
  int count = 0;
  whole = false;
  for (; !Done() && count < MaxLineRows; ++count) {
    const TRow row = Next();
    if (count == 0) whole = Done() && row.Draw == FText->Length() && !row.Overflows;
  }
  return count;
}

void TWalkedLine::Assign(int file, int line, int inputCode, TLineText text) {
  FFile = file;
  FLine = line;
  FInputCode = inputCode;
  FText = std::move(text);
  FRows.assign(1, {0, 0});
  FRanges.clear();
  FHasRanges = false;
}

void TWalkedLine::Clear() {
  FFile = -1;
  FLine = 0;
  FText = TLineText();
  FRows.clear();
  FRanges.clear();
  FHasRanges = false;
}

void TWalkedLine::ResumeNear(TRowBreaker& breaker, int index) const {
  if (FRows.empty() || index <= 0) return;
  const auto after =
      std::upper_bound(FRows.begin(), FRows.end(), index,
                       [](int i, const std::pair<int, std::int64_t>& r) { return i < r.first; });
  const auto& [known, offset] = *(after - 1);
  breaker.Resume(known, offset);
}

void TWalkedLine::Note(const TRowBreaker& breaker) {
  if (!breaker.Done() && (FRows.empty() || breaker.Index() > FRows.back().first))
    FRows.emplace_back(breaker.Index(), breaker.Offset());
}
