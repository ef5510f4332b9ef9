// Keeps a module service busy as a running save or load does while it waits for one of
// its data interfaces: its execute control waits on another object until the hold ends.
// In a file of its own: the control's header and the talk service's clash in one file.
#pragma once

namespace vt {
class TModuleService;
}

class TModuleCommandHold {
 public:
  explicit TModuleCommandHold(vt::TModuleService& Module);
  // The control waits on the module service again, as between commands.
  ~TModuleCommandHold();
  TModuleCommandHold(const TModuleCommandHold&) = delete;
  TModuleCommandHold& operator=(const TModuleCommandHold&) = delete;

  // The control still waits on the hold: nobody continued it.
  bool Held() const;

 private:
  vt::TModuleService& FModule;
  const int FInterface = 0;  // what the control waits on
};
