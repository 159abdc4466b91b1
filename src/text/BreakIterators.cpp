/*
 * Lends out ICU break iterators already set to a text, from one pool per thread and kind. A take
 * reuses an idle iterator or clones the prototype, which is opened on first need. Give an iterator
 * back on the same thread with the same kind, as these choose its pool. The text is not copied and
 * must outlive the use.
 */
#include "text/BreakIterators.h"

#include <cstdint>
#include <vector>

namespace {

struct TIteratorPool {
  UBreakIterator* Prototype = nullptr;
  // Remembers a failed open, so that the thread does not try it again at every call.
  bool Failed = false;
  std::vector<UBreakIterator*> Free;
  TIteratorPool() = default;
  TIteratorPool(const TIteratorPool&) = delete;
  TIteratorPool& operator=(const TIteratorPool&) = delete;
  ~TIteratorPool() {
    for (UBreakIterator* bi : Free)
      ubrk_close(bi);
    if (Prototype) ubrk_close(Prototype);
  }
};

// Every kind but UBRK_LINE shares the first pool, so only one other kind may be used.
TIteratorPool& Pool(UBreakIteratorType kind) {
  thread_local TIteratorPool characters;
  thread_local TIteratorPool lines;
  return kind == UBRK_LINE ? lines : characters;
}

} // namespace

UBreakIterator* TakeBreakIterator(UBreakIteratorType kind, QStringView text) {
  // ICU counts in 32 bits; a longer text is never one piece of a row.
  if (text.size() > INT32_MAX) return nullptr;
  TIteratorPool& pool = Pool(kind);
  UBreakIterator* bi = nullptr;
  UErrorCode status = U_ZERO_ERROR;
  if (!pool.Free.empty()) {
    bi = pool.Free.back();
    pool.Free.pop_back();
  } else {
    if (!pool.Prototype && !pool.Failed) {
      pool.Prototype = ubrk_open(kind, "", nullptr, 0, &status);
      if (U_FAILURE(status)) {
        pool.Prototype = nullptr;
        pool.Failed = true;
      }
    }
    if (!pool.Prototype) return nullptr;
    status = U_ZERO_ERROR;
    bi = ubrk_clone(pool.Prototype, &status);
    if (U_FAILURE(status)) return nullptr;
  }
  status = U_ZERO_ERROR;
  ubrk_setText(bi, reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status)) {
    GiveBreakIterator(kind, bi);
    return nullptr;
  }
  return bi;
}

void GiveBreakIterator(UBreakIteratorType kind, UBreakIterator* iterator) {
  if (!iterator) return;
  TIteratorPool& pool = Pool(kind);
  // At most eight idle iterators are kept.
  if (pool.Free.size() < 8)
    pool.Free.push_back(iterator);
  else
    ubrk_close(iterator);
}
