#pragma once
// Shows the hourglass for the lifetime of the object and puts the previous cursor
// back, also when an error passes. Does nothing without a GUI application.

class TWaitCursor {
public:
  TWaitCursor();
  ~TWaitCursor();
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;

private:
  bool FShown = false;
};
