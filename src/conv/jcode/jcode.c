#include "jcode.h"

#include <string.h>

/* The kit's own version, reported by JcodeVersion. */
static const char kVersion[] = "1.0.0";

typedef unsigned char uchar;

static int InRange(uchar b, uchar lo, uchar hi) {
  return b >= lo && b <= hi;
}

/* The text must be looked at up to and including its terminating NUL: a lead byte
   right before the NUL has the NUL as its second byte, and that is what makes it
   fail. Every second byte is therefore at most at position len, never beyond. */
int JcodeDetect(const char* text, int fallback) {
  if (text == NULL || text[0] == '\0') return JC_AUTO;
  const uchar* t = (const uchar*)text;
  const size_t len = strlen(text);

  /* EUC-JP first. An ESC counts only while the text still looks like EUC-JP: once a
     byte breaks that pattern, the walk stops and later escapes are not seen. */
  int euc = 1;
  for (size_t i = 0; i <= len;) {
    const uchar b = t[i];
    if (b == 0x1B) return JC_JIS;
    if (b <= 0x7F) {
      i += 1;
    } else if (b == 0x8E && InRange(t[i + 1], 0xA1, 0xDF)) {
      i += 2;
    } else if (InRange(b, 0xA1, 0xFE) && InRange(t[i + 1], 0xA1, 0xFE)) {
      i += 2;
    } else {
      euc = 0;
      break;
    }
  }

  for (size_t i = 0; i <= len;) {
    const uchar b = t[i];
    if (b <= 0x80 || InRange(b, 0xA1, 0xDF)) {
      i += 1;
    } else if ((InRange(b, 0x81, 0x9F) || InRange(b, 0xE0, 0xEF)) &&
               (InRange(t[i + 1], 0x40, 0x7E) || InRange(t[i + 1], 0x80, 0xFC))) {
      i += 2;
    } else {
      return euc ? JC_EUC : JC_AUTO;
    }
  }
  return euc ? fallback : JC_SJIS;
}

/* Where converted bytes go. With no target the bytes are only counted, which
   answers the size query. */
typedef struct {
  char* Target;
  int Count;
} TSink;

static void Put(TSink* sink, uchar b) {
  if (sink->Target != NULL) sink->Target[sink->Count] = (char)b;
  sink->Count++;
}

/* Closes the output with its NUL; the result counts the NUL. */
static int Finish(TSink* sink) {
  Put(sink, 0);
  return sink->Count;
}

static int IsJisByte(uchar b) {
  return InRange(b, 0x21, 0x7E);
}

/* JIS X 0208 row and cell (each 0x21..0x7E) to the Shift_JIS pair. Callers check
   the ranges first: outside them the arithmetic can yield a NUL byte, which would
   cut the line short. */
static void PutJisAsSjis(TSink* sink, uchar j1, uchar j2) {
  const uchar s1 = (uchar)(((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0));
  uchar s2;
  if (j1 & 1)
    s2 = (uchar)(j2 + (j2 < 0x60 ? 0x1F : 0x20));
  else
    s2 = (uchar)(j2 + 0x7E);
  Put(sink, s1);
  Put(sink, s2);
}

/* The GETA MARK, the customary stand-in for a character that has no Shift_JIS form. */
static void PutGeta(TSink* sink) {
  Put(sink, 0x81);
  Put(sink, 0xAC);
}

static void CopySjis(TSink* sink, const uchar* s) {
  for (; *s != 0; ++s)
    Put(sink, *s);
}

enum { stAscii, stKanji, stKana };

static void ConvertJis(TSink* sink, const uchar* s) {
  /* Every call starts in ASCII: a line must bring its own escape sequences. */
  int state = stAscii;
  size_t i = 0;
  while (s[i] != 0) {
    const uchar b = s[i];
    if (b == 0x1B) {
      /* An escape sequence cut short by the end of the text is dropped. */
      if (s[i + 1] == 0 || s[i + 2] == 0) break;
      const uchar e1 = s[i + 1], e2 = s[i + 2];
      if (e1 == 0x24 && (e2 == 0x42 || e2 == 0x40))
        state = stKanji;
      else if (e1 == 0x28 && e2 == 0x49)
        state = stKana;
      else
        state = stAscii;
      i += 3;
      continue;
    }
    if (state == stKanji && IsJisByte(b) && IsJisByte(s[i + 1])) {
      PutJisAsSjis(sink, b, s[i + 1]);
      i += 2;
    } else if (state == stKana && InRange(b, 0x21, 0x5F)) {
      Put(sink, (uchar)(b + 0x80));
      i += 1;
    } else {
      /* ASCII, and whatever does not form a character of the current set (blanks
         and control bytes inside kanji or kana, a kanji byte without its partner,
         8-bit bytes): kept as it stands. */
      Put(sink, b);
      i += 1;
    }
  }
}

static void ConvertEuc(TSink* sink, const uchar* s) {
  size_t i = 0;
  while (s[i] != 0) {
    const uchar b = s[i];
    if (b == 0x8E) {
      /* Half-width katakana keep their byte value in Shift_JIS. */
      if (s[i + 1] == 0) break;
      Put(sink, s[i + 1]);
      i += 2;
    } else if (b < 0x8F) {
      Put(sink, b);
      i += 1;
    } else if (InRange(b, 0xA1, 0xFE) && InRange(s[i + 1], 0xA1, 0xFE)) {
      PutJisAsSjis(sink, (uchar)(b - 0x80), (uchar)(s[i + 1] - 0x80));
      i += 2;
    } else if (b == 0x8F && InRange(s[i + 1], 0xA1, 0xFE) && InRange(s[i + 2], 0xA1, 0xFE)) {
      /* A JIS X 0212 character has no Shift_JIS form; taking its three bytes as one
         keeps the rest of the line in step. */
      PutGeta(sink);
      i += 3;
    } else {
      Put(sink, b);
      i += 1;
    }
  }
}

static int IsCode(int code) {
  return code == JC_SJIS || code == JC_JIS || code == JC_EUC;
}

/* Every conversion writes at most two bytes per source byte (a pair for a pair, at
   most one byte for anything else), so the output with its NUL never exceeds the
   caller's buffer of 8 bytes per source byte. */
int JcodeConvert(int from, int to, const char* source, char* target) {
  if (source == NULL) return 0;
  if (!(from == JC_AUTO || IsCode(from)) || !IsCode(to)) return 0;
  if (from == JC_AUTO) {
    if (JcodeDetect(source, JC_AUTO) == JC_AUTO) return 0;
    from = JC_SJIS;
  }
  /* Only conversions to Shift_JIS are offered. */
  if (to != JC_SJIS) return 0;

  const uchar* s = (const uchar*)source;
  TSink sink = {target, 0};
  switch (from) {
  case JC_SJIS:
    CopySjis(&sink, s);
    break;
  case JC_JIS:
    if (*s == 0) return 0;
    ConvertJis(&sink, s);
    break;
  case JC_EUC:
    if (*s == 0) return 0;
    ConvertEuc(&sink, s);
    break;
  }
  return Finish(&sink);
}

int JcodeVersion(char* target) {
  if (target != NULL) memcpy(target, kVersion, sizeof kVersion);
  return (int)sizeof kVersion;
}
