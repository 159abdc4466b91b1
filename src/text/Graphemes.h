#pragma once
// Grapheme clusters: what a reader takes for one character (a base with its marks,
// an emoji sequence, a Hangul syllable of jamo). A row breaks only between them,
// and a face is chosen per cluster, so every part of the program asks here.

#include "text/TextOffset.h"

#include <QStringView>

#include <cstdint>

struct UBreakIterator;

class TGraphemes {
public:
  // The boundaries of text, by the Unicode rules (extended grapheme clusters, as
  // ICU finds them); text must outlive the object.
  explicit TGraphemes(QStringView text);
  ~TGraphemes();
  TGraphemes(const TGraphemes&) = delete;
  TGraphemes& operator=(const TGraphemes&) = delete;

  // The end of the cluster that holds the unit at pos: the first boundary after
  // pos, or the text's end.
  TTextOffset Next(TTextOffset pos);
  // True when a cluster begins (or the text ends) at pos.
  bool At(TTextOffset pos);

private:
  UBreakIterator* FIterator = nullptr; // none when ICU refused the text
  TTextOffset FSize;
};

// Whether a cluster boundary lies between two units, when the pair alone settles
// it: characters of the BMP that are no mark, joiner, prepended sign or surrogate
// (controls, CR and LF, Hangul jamo and syllables, everything else). For the rest
// (Ask), the rules look further and ICU must be asked.
enum class TClusterPair : std::uint8_t { Boundary, Joined, Ask };
TClusterPair ClusterPair(char16_t before, char16_t after);
