#include "jcode.h"
/* placeholder until the kit lands */
int JcodeDetect(const char* text, int fallback) { (void)text; return fallback; }
int JcodeConvert(int from, int to, const char* source, char* target) { (void)from; (void)to; (void)source; (void)target; return 0; }
int JcodeVersion(char* target) { target[0] = 0; return 0; }
