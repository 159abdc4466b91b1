/*
 * Owns the single current printer, lent out as a raw pointer.
 */
#include "platform/Printer.h"

namespace {
std::unique_ptr<TPrinter>& Current() {
  static std::unique_ptr<TPrinter> printer;
  return printer;
}
} // namespace

TPrinter* Printer() { return Current().get(); }

std::unique_ptr<TPrinter> SetPrinter(std::unique_ptr<TPrinter> printer) {
  // The swap leaves the previous printer in the parameter, alive for the caller.
  std::swap(Current(), printer);
  return printer;
}
