#pragma once
// A position in, or a length of, UTF-16 text: a line as read, with its tabs
// expanded, a row or a run of it. As wide as a QString's own sizes, so that a line
// that expands to more than 2^31 units (a long run of tabs) is still addressed.

#include <QtGlobal>

using TTextOffset = qsizetype;
