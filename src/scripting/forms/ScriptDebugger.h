// The script debugger a task run in debug mode gets: its model and its "Script Debugger"
// window, which the task and the interpreter tell what happens. When the task frees it
// the window stays as it is, without a model, until the user closes it.
#pragma once

#include <memory>

#include "scripting/ScriptDebuggerModel.h"
#include "sl/interpreter/ScriptTask.h"

namespace vt {

class TScrView;

class TScriptDebugger : public TScriptDebuggerInterface {
 public:
  TScriptDebugger();
  ~TScriptDebugger() override;
  const char* ClassName() const { return "TScriptDebugger"; }

  // Raises "Invalid class typecast" for another kind of context.
  TSLContext* GetContext() override;
  void SetContext(TSLContext* Context) override;
  TScriptTaskInterface* GetScriptTask() override;
  // Raises "Invalid class typecast" for another kind of task.
  void SetScriptTask(TScriptTaskInterface* Task) override;
  AnsiString GetStatusLine() override { return DebuggerModel->StatusLine(); }
  void SetStatusLine(const AnsiString& Text) override { DebuggerModel->SetStatusLine(Text); }
  void Clear() override { DebuggerModel->Clear(); }
  void AddScript(const AnsiString& FileName, std::uint16_t StorageID) override {
    DebuggerModel->AddScript(FileName, StorageID);
  }
  void RefreshDbgViews() override { DebuggerModel->RefreshDbgViews(); }
  void Run() override { DebuggerModel->Run(); }
  void RunDone() override { DebuggerModel->RunDone(); }
  void StepDone() override { DebuggerModel->StepDone(); }
  void SelectNextInstruction(std::uint16_t StorageID, std::int32_t Position, std::int32_t Length) override {
    DebuggerModel->SelectNextInstruction(StorageID, Position, Length);
  }
  void DeselectNextInstruction() override { DebuggerModel->DeselectNextInstruction(); }
  void WaitForKey() override { DebuggerModel->WaitForKey(); }
  void WaitForStep() override { DebuggerModel->WaitForStep(); }

  TScrView* DebuggerForm() const { return FDebuggerForm; }
  TScrModel* Model() const { return DebuggerModel.get(); }

 private:
  std::unique_ptr<TScrModel> DebuggerModel;
  TScrView* FDebuggerForm;  // outlives the debugger while it is shown
};

// Announces the creator of debuggers to the script tasks: from now on a task can start in
// debug mode.
void InstallScriptDebugger();

}  // namespace vt
