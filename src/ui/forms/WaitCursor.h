// The wait cursor a window shows while its long work runs: switched on and off as the
// work starts and ends, on twice it is still on once (the application's override cursors
// stack), and it goes with the window that showed it.
//
// Threads: the GUI thread only.
#pragma once

namespace vt {

class TWaitCursor {
 public:
  TWaitCursor() = default;
  ~TWaitCursor() { Show(false); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;

  void Show(bool Busy);

 private:
  bool FShown = false;
};

}  // namespace vt
