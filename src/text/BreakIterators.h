#pragma once
// ICU's break iterators, kept per thread: opening one reads ICU's rules (and, for
// lines, its dictionaries) each time, a clone of one opened before costs an
// allocation, and one handed back is ready for the next text at no cost.

#include <QStringView>

#include <unicode/ubrk.h>

// An iterator of the kind for the text, or none when ICU refuses; give it back.
UBreakIterator* TakeBreakIterator(UBreakIteratorType kind, QStringView text);
void GiveBreakIterator(UBreakIteratorType kind, UBreakIterator* iterator);
