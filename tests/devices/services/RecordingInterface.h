// A data interface of one type that writes every step it is executed with into a journal
// ("Parameters 4", "Variables 3 Motor"); Async makes a command wait until the test
// continues it; Raise and AbortIn make the named command raise or abort the import.
// Execute lives in its own file: the execute control's header cannot share a file with
// the talk service's.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "devices/DataInterface.h"
#include "devices/services/ModuleService.h"

namespace vt::test {

class TRecordingInterface : public TDataInterface {
 public:
  TRecordingInterface(const char* AType, std::vector<std::string>& AJournal) : Type(AType), Journal(AJournal) {
    SetCaption(AType);
  }
  int GetTypeCount() const override { return 1; }
  AnsiString GetTypeName(int) const override { return Type; }
  int GetDataCount() const override { return DataCount; }
  void GetDataInfo(int AIndex, TDataItem* ADataItem) override {
    ADataItem->SetTypeName(AnsiToWide(Type));
    ADataItem->SetDataName(u"Data " + AnsiToWide(std::to_string(AIndex)));
  }
  void Execute(TExecuteControl* ExecCtrl) override;
  // Continues the control a command waits with.
  void Finish();

  std::string Type;
  std::vector<std::string>& Journal;
  int DataCount = 2;
  bool Async = false;
  int Raise = 0;
  int AbortIn = 0;
  TModuleService* Module = nullptr;
  TExecuteControl* Waiting = nullptr;
  // Called at the start of every command.
  std::function<void(std::int32_t Command)> OnCommand;
};

}  // namespace vt::test
