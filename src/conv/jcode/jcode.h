#pragma once
/* The character-code conversion kit: detection of Japanese encodings and
   conversion to Shift_JIS, with a plain C ABI so that any program can load it. */

#ifdef __cplusplus
extern "C" {
#endif

#define JCODE_API __attribute__((visibility("default")))

/* Input codes. */
enum { JC_AUTO = 0, JC_SJIS = 4, JC_JIS = 8, JC_EUC = 12 };

/* Guesses the encoding of a NUL-terminated text: JC_JIS, JC_EUC, JC_SJIS, JC_AUTO
   when it is none of them, or fallback when it is valid both as EUC-JP and as
   Shift_JIS (plain ASCII, for one). */
JCODE_API int JcodeDetect(const char* text, int fallback);
/* Converts a NUL-terminated text from one code to Shift_JIS (to = JC_SJIS; other
   targets convert nothing). Returns the bytes written including the NUL, or 0 when
   nothing was converted. Never writes more than 2 bytes per source byte plus the
   NUL. With target NULL it writes nothing and returns the size it would need. */
JCODE_API int JcodeConvert(int from, int to, const char* source, char* target);
/* Copies the kit's version text with its NUL to target unless it is NULL; returns
   the text's length plus 1. */
JCODE_API int JcodeVersion(char* target);

#ifdef __cplusplus
}
#endif
