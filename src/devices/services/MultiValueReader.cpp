// The multi-value reader of a variable service; see MultiValueReader.h.
#include "devices/services/MultiValueReader.h"

#include <algorithm>

#include "comm/client/ListReads.h"
#include "comm/client/TalkService.h"
#include "devices/Device.h"
#include "devices/DeviceLimits.h"
#include "devices/SiblingServices.h"
#include "devices/services/StatusService.h"
#include "devices/services/VariableSections.h"
#include "platform/Exceptions.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/settings/ApplicationState.h"

namespace vt {

// Reads sections of variables in groups, driven by a task that runs one state per pass. Idle
// pauses, TakeDict picks a section from the queues, PrepareSend computes its group ends with
// SplitGroups, then Send and Receive alternate until the last group is done. The queue methods run
// between passes and share FListFlag with the task, so each change of a queue must keep that flag
// in step. In SplitGroups, sizes 4, 4, 8 with a budget of 10 give the ends 1 and 2, since 8 + 8
// exceeds 10.
std::vector<int> SplitGroups(const std::vector<int>& Sizes, int Budget, int MaxEntries) {
  std::vector<int> ends;
  int sum = 0, count = 0;
  for (int i = 0; i < static_cast<int>(Sizes.size()); ++i) {
    if (count > 0 && (sum + Sizes[i] > Budget || count == MaxEntries)) {
      ends.push_back(i - 1);
      sum = count = 0;
    }
    sum += Sizes[i];
    ++count;
  }
  if (count > 0) ends.push_back(static_cast<int>(Sizes.size()) - 1);
  return ends;
}

TReadMultValue::TReadMultValue(TVariableReadService* AService, TDevice* ADevice) : TestSrv(AService), FDevice(ADevice) {
  RxInit(false);
}

TReadMultValue::~TReadMultValue() {
  // The task goes first because its handler uses this object and its waits use the two signals,
  // which as later members would otherwise be destroyed before it.
  DestroyFlag = true;
  RxTask3.reset();
}

void TReadMultValue::RxInit(bool ControlPanel) {
  if (ControlPanel && RxTask3) return;
  RxTask3 = std::make_unique<TMxTask>("TestWindowM1Srv");
  RxTask3->OnExecute = [this](TMxTask* Sender) { RxWork3(Sender); };
  StatusM = wsIdle;
  WS = WSFirstSend;
  TestSignal3_Dummy.SetReady(false);
  RxTask3->Start();
}

bool TReadMultValue::GetMultValuesEnabled(TVariableSection* Section) {
  if (!Section) return false;
  if (DestroyFlag) {
    ++DebugCounter;
    return false;
  }
  if (!TestSrv || !FDevice->MultVarValueEnable()) return false;
  if (!Section->UserDefined()) return true;
  // One variable of source type 1 rules out the whole user-defined section, not just that
  // variable.
  for (int i = 0; i < Section->GetCount(); ++i)
    if (Section->GetVarItem(i)->VarSourceType() == 1) return false;
  return true;
}

// ---- The queues ----

void TReadMultValue::AddOneWayList(TVariableSection* Section) {
  OneWayList.push_back(Section);
  FListFlag = FListFlag <= 1 ? 1 : 3;
  Wake();
}

void TReadMultValue::DelOneWayList(TVariableSection* Section) {
  const auto it = std::find(OneWayList.rbegin(), OneWayList.rend(), Section);
  if (it == OneWayList.rend()) return;
  // A reverse iterator's base lies one element behind it, so stepping on once before base() yields
  // the found element itself.
  OneWayList.erase(std::next(it).base());
  if (OneWayList.empty()) FListFlag = FListFlag == 3 ? 2 : FListFlag == 1 ? 0 : FListFlag;
}

void TReadMultValue::AddCyclicList(TVariableSection* Section) {
  CyclicList.push_back(Section);
  FListFlag = FListFlag == 1 || FListFlag == 3 ? 3 : 2;
  Wake();
}

void TReadMultValue::DelCyclicList(TVariableSection* Section) {
  const auto it = std::find(CyclicList.begin(), CyclicList.end(), Section);
  if (it == CyclicList.end()) return;
  CyclicList.erase(it);
  if (CyclicList.empty()) FListFlag = FListFlag == 1 || FListFlag == 3 ? 1 : 0;
}

bool TReadMultValue::ExistinCyclicList(TVariableSection* Section) const {
  return std::find(CyclicList.begin(), CyclicList.end(), Section) != CyclicList.end();
}

void TReadMultValue::Forget(const TVariableSection* Section) {
  // Adding the two counts makes both erases run, where a logical or could skip the second.
  // Duplicates go too, and the flag is rebuilt from what is left: only cyclic sections left gives
  // 0 | 2 = 2.
  if (std::erase(OneWayList, Section) + std::erase(CyclicList, Section) > 0)
    FListFlag = static_cast<std::uint8_t>((OneWayList.empty() ? 0 : 1) | (CyclicList.empty() ? 0 : 2));
  if (DirItem != Section) return;
  DirItem = nullptr;
  // Only a read in progress falls back to idle; a parked task stays parked.
  if (StatusM == wsPreparSend || StatusM == wsSend || StatusM == wsRecive) StatusM = wsIdle;
}

void TReadMultValue::GetMultValue(TVariableSection* Section, int Mode) {
  DirItem = Section;
  if (WS != WSFirstSend) return;
  // This start bypasses both queues and the Blocked check: the woken task goes straight to
  // PrepareSend with DirItem.
  StatusM = wsPreparSend;
  Wake();
}

void TReadMultValue::SetWaitforDestroy() { StatusM = wsWaitforDestroy; }

// ---- Splitting ----

int TReadMultValue::FrameLimit() const {
  const auto* talk = FDevice->Sibling<TTalkService>("TalkService");
  return ListFrameLimit(talk ? talk->MaxBufferSize() : 0);
}

std::vector<int> TReadMultValue::DirSpliterValues(TVariableSection* Section) const {
  std::vector<int> sizes;
  for (int i = 0; i < Section->GetCount(); ++i) {
    const TVariableEntry* v = Section->GetVarItem(i);
    // Strings count with their maximum size, other types with their data size.
    sizes.push_back(v->GetVarType() == VarTypeString ? v->MaxSize() : v->GetDataSize());
  }
  const int frame = FrameLimit();
  return SplitGroups(sizes, ListValueBudget(ApplicationState().MultiReadSize, frame), ListMaxEntries(frame));
}

void TReadMultValue::SpliterSend(int Group) {
  // Groups are contiguous, so only their ends are stored. With the ends 1 and 2, group 0 reads
  // variables 0 to 1 and moves the start to 2, and group 1 then reads variable 2 alone.
  const int start = DirItem->FDataNextStart;
  const int end = Elements[static_cast<std::size_t>(Group)];
  if (end >= start) {
    DirItem->FDataStart = start;
    DirItem->FDataEnd = end;
    Senden(start, end);
  }
  DirItem->FDataNextStart = end + 1;
}

void TReadMultValue::Senden(int First, int Last) {
  try {
    TestSrv->PrepareValueRequest();
    DirItem->RequestRead(First, Last, SectionReadRAM);
    TestSrv->ExecuteValueRequest();
  } catch (const Exception& e) {
    LogError("TReadMultValue.Senden: " + e.Message());
  }
}

// ---- The task ----

bool TReadMultValue::Blocked() const {
  const auto* panel = FDevice->Sibling<TCyclicReadBlock>("ControlPanelService");
  return (panel && panel->BlockCyclicRead()) || FDevice->DeviceType() != dtOnline;
}

bool TReadMultValue::DriveStands() const {
  const auto* status = FDevice->Sibling<TStatusService>("StatusService");
  // Without a status service the drive counts as standing.
  return !status || !status->GetRunning();
}

void TReadMultValue::Pause(std::int64_t Timeout) {
  // Cleared before the wait, so that only a Wake from now on ends the pause early.
  TestSignal3.SetReady(false);
  RxTask3->WaitFor(&TestSignal3, Timeout);
}

void TReadMultValue::RxWork3(TMxTask*) {
  switch (StatusM) {
    case wsIdle:
      return Idle();
    case wsTakeDict:
      return TakeDict();
    case wsPreparSend:
      return PrepareSend();
    case wsSend:
      return Send();
    case wsRecive:
      return Receive();
    case wsWait:
    case wsWaitforDestroy:
      // Parked for good: nothing sets the dummy signal.
      return RxTask3->WaitFor(&TestSignal3_Dummy, MxNoTimeout);
  }
}

// Sleeps until a section is queued; with sections queued looks again after a pause
// (the next cyclic round, or a device that was blocked).
void TReadMultValue::Idle() {
  // Set before the pause, so the pass after it continues in TakeDict.
  StatusM = wsTakeDict;
  WS = WSFirstSend;
  Pause(FListFlag == 0 ? MxNoTimeout : MultiReadPause);
}

void TReadMultValue::TakeDict() {
  TestSignal3.SetReady(false);
  // Idle is the default outcome: each early return below leads to another pause instead of an
  // immediate retry.
  StatusM = wsIdle;
  if (Blocked()) return;
  if (FListFlag == 1 || FListFlag == 3) {
    DirItem = OneWayList.front();
    OneWayList.pop_front();
    if (OneWayList.empty()) FListFlag = FListFlag == 3 ? 2 : 0;
  } else if (FListFlag == 2 && !ApplicationState().SaveAllVariablesActive) {
    // The position can only be past the end when sections were removed since the last pass, for
    // example position 2 after the list shrank to two. The round then restarts after a pause.
    if (CyclicPosition >= CyclicList.size()) {
      CyclicPosition = 0;
      return;
    }
    DirItem = CyclicList[CyclicPosition];
    if (++CyclicPosition >= CyclicList.size()) CyclicPosition = 0;
  } else {
    return;
  }
  if (DirItem->Name() == ControlPanelSection && DriveStands()) return;
  StatusM = wsPreparSend;
}

void TReadMultValue::PrepareSend() {
  StatusM = wsSend;
  Counter10 = 0;
  // The groups are fixed here for the whole read, and Counter10 and FDataNextStart must start at 0
  // together with them. An empty section gives no groups, so Send requests nothing and Receive
  // finishes it.
  Elements = DirSpliterValues(DirItem);
  DirItem->FDataNextStart = 0;
  WS = WSNotAllSend;
}

void TReadMultValue::Send() {
  // The state stays wsSend, so the same group is tried again after the pause.
  if (TestSrv->UpdateRunning()) return Pause(MultiReadPause);
  if (Counter10 < Elements.size()) SpliterSend(static_cast<int>(Counter10));
  StatusM = wsRecive;
  Pause(MultiReadPause);
}

void TReadMultValue::Receive() {
  // A group still waiting for its pass (the service's provider busy, the drive not yet
  // reachable) is not done: the next group's request would take its place.
  if (TestSrv->UpdateRunning() || TestSrv->UpdateRequested()) return Pause(MultiReadPause);
  if (++Counter10 < Elements.size()) {
    StatusM = wsSend;
    return;
  }
  // A round ends when nothing is queued, or when only cyclic sections are left and the position
  // has wrapped to 0. With three cyclic sections, taking index 2 wraps it, so the pause follows
  // the third; after the first two, TakeDict runs without one. Waiting one-way sections also go on
  // at once.
  const bool roundDone = FListFlag == 0 || (FListFlag == 2 && CyclicPosition == 0);
  StatusM = roundDone ? wsIdle : wsTakeDict;
  if (roundDone) WS = WSAllSend;
}

}  // namespace vt
