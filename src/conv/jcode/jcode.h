#pragma once
/* The character-code conversion kit: detection of Japanese encodings and
   conversion to Shift_JIS, with a plain C ABI so that any program can load it. */

#ifdef __cplusplus
extern "C" {
#endif

#define JCODE_API __attribute__((visibility("default")))

/* Input codes. */
enum { JC_AUTO = 0, JC_SJIS = 4, JC_JIS = 8, JC_EUC = 12 };

JCODE_API int JcodeDetect(const char* text, int fallback);
JCODE_API int JcodeConvert(int from, int to, const char* source, char* target);
JCODE_API int JcodeVersion(char* target);

#ifdef __cplusplus
}
#endif
