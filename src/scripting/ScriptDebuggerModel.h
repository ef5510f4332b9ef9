// The script debugger's model: what one "Script Debugger" window shows of a task run in
// debug mode (the files in tabs, the next-instruction mark and the breakpoints of each
// file, the status text, the context whose stacks it displays). Every change goes out
// through OnChange with the state that tells the window what to redraw. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "sl/interpreter/Interpreter.h"

namespace vt {

class TScriptTask;

enum TScrMdlState : std::uint8_t {
  smsClear,
  smsAddFile,
  smsWaitForStep,
  smsStepDone,
  smsRefreshDbgViews,
  smsRun,
  smsRunDone,
  smsWaitForKey,
  smsSelectNextInstruction,
  smsDeselectNextInstruction,
  smsDisableNextInstruction,
  smsDeselectBreak,
  smsSelectBreak,
  smsSetStatusLine
};

// A range of a file's text. For a breakpoint UserData is the storage id; for the
// next-instruction mark it is its display state (kMarkShown, kMarkNew, kMarkDisabled).
class TTextSelection {
 public:
  static constexpr std::int32_t kMarkShown = 0;
  static constexpr std::int32_t kMarkNew = 1;
  static constexpr std::int32_t kMarkDisabled = 2;

  TTextSelection() = default;
  TTextSelection(std::int32_t APos, std::int32_t ALen, std::int32_t AUserData)
      : Pos(APos), Len(ALen), UserData(AUserData) {}
  std::int32_t Pos = 0;
  std::int32_t Len = 0;
  std::int32_t UserData = 0;
};

// The marks of one file: its next-instruction mark and its breakpoints in the order set.
class TScriptSelection {
 public:
  explicit TScriptSelection(std::uint16_t StorageID, TSLObject* Script);
  const char* ClassName() const { return "TScriptSelection"; }

  void AddBreak(std::int32_t Pos, std::int32_t Len, std::int32_t UserData);
  // Deletes the first breakpoint whose range holds Pos; raises when none does.
  void DelBreakAtPos(std::int32_t Pos);
  TTextSelection* GetBrkSel(int Index) const { return FBrkSelList.at(static_cast<std::size_t>(Index)).get(); }
  int GetBrkCount() const { return static_cast<int>(FBrkSelList.size()); }
  // The index of the breakpoint that starts at Pos, -1 when none does.
  int BreakAt(std::int32_t Pos) const;
  bool BreakSet(std::int32_t Pos) const { return BreakAt(Pos) >= 0; }

  TTextSelection FNISel;
  const std::uint16_t FStorageID;
  // The parsed script of the file as it was read when the file was added, kept while the
  // model shows the file: the storage-ID manager does not keep it alive.
  TRef<TSLObject> FScript;

 private:
  std::vector<std::unique_ptr<TTextSelection>> FBrkSelList;
};

class TScrModel {
 public:
  using TNotifyEvent = std::function<void(TScrModel* Sender)>;
  const char* ClassName() const { return "TScrModel"; }

  TScrMdlState GetState() const { return FState; }
  // Fires only when the state changes.
  void SetState(TScrMdlState State);

  void Clear();
  // Adds a file not listed yet (by name, whatever the case) with a new mark.
  void AddScript(const AnsiString& FileName, std::uint16_t StorageID);
  void WaitForStep() { SetState(smsWaitForStep); }
  void StepDone() { SetState(smsStepDone); }
  void RefreshDbgViews() { SetState(smsRefreshDbgViews); }
  void Run() { SetState(smsRun); }
  void RunDone() { SetState(smsRunDone); }
  void WaitForKey() { SetState(smsWaitForKey); }
  void SelectNextInstruction(std::uint16_t StorageID, std::int32_t Position, std::int32_t Length);
  void DeselectNextInstruction();
  // Sets or clears the breakpoint of the name at or just before Position.
  void ToggleBreak(std::uint16_t StorageID, std::int32_t Position);
  void SetStatusLine(const AnsiString& Text);
  TScriptSelection* GetScrSel(std::uint16_t StorageID) const;

  const std::vector<AnsiString>& FileList() const { return FFileList; }
  TSLContextImplementation* Context() const { return FContext; }
  void SetContext(TSLContextImplementation* Context) { FContext = Context; }
  TScriptTask* ScrTask() const { return FScrTask; }
  void SetScrTask(TScriptTask* Task) { FScrTask = Task; }
  std::uint16_t StorageID() const { return FStorageID; }
  std::int32_t BrkIndex() const { return FBrkIndex; }
  const AnsiString& StatusLine() const { return FStatusLine; }

  TNotifyEvent OnChange;

 private:
  void Fire(TScrMdlState State);
  // The ident with debug positions of file SearchTokID at SearchTokPos, found below Script.
  TDbgInfo* SearchTok(TSLObject* Script);
  void RemoveBreak(TScriptSelection* Selection, TDbgInfo* Token);
  void AddBreak(TScriptSelection* Selection, TDbgInfo* Token);

  TScrMdlState FState = smsClear;
  std::vector<AnsiString> FFileList;
  TSLContextImplementation* FContext = nullptr;  // not retained
  std::uint16_t FStorageID = 0;
  std::int32_t FBrkIndex = 0;
  AnsiString FStatusLine;
  std::vector<std::unique_ptr<TScriptSelection>> FScrSelList;
  std::int32_t SearchTokPos = 0;
  std::uint16_t SearchTokID = 0;
  TDbgInfo* SearchDbgInfo = nullptr;
  TScriptTask* FScrTask = nullptr;  // not retained
};

}  // namespace vt
