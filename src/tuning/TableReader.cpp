// The block-by-block read of a correction table; see TableReader.h.
#include "tuning/TableReader.h"

#include "comm/client/BasicTalkService.h"
#include "devices/Device.h"
#include "devices/services/BlockTransfer.h"
#include "parameters/units/UnitService.h"
#include "platform/Dialogs.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/tasks/Tasks.h"
#include "tuning/TuningLimits.h"

namespace vt {

// The callback captures this, which is why the destructor clears it and the class can't be copied.
TCorrectionTableReader::TCorrectionTableReader(TMxSignal& Signal)
    : FSignal(Signal), FBlockReader(std::make_unique<TBlockReader>()) {
  FBlockReader->OnResponse = [this](TBlockTransfer*) { DriveBlkReadResp(); };
}

// An answer still out goes nowhere: the actor's callback is dropped with the reader.
TCorrectionTableReader::~TCorrectionTableReader() { FBlockReader->OnResponse = nullptr; }

// Doesn't touch the block reader, which may still be busy with an earlier request. Leaving rpWait
// makes DriveBlkReadResp drop such an answer, and rpRead waits until the reader is free.
std::int64_t TCorrectionTableReader::Begin(TBasicTalkService* Talk, std::uint32_t Address) {
  FTalk = Talk;
  FAddress = Address;
  FHeaderFlag = true;
  FDataFlag = false;
  FHeader = TTableHeader{};
  FHeader.FReadLength = TableUnreadLength;
  FCounter = 0;
  FTryCounter = 0;
  FBlocks.Clear();
  FPhase = rpHeader;
  return TableStepWait;
}

void TCorrectionTableReader::Cancel() { FPhase = rpIdle; }

// A block runs through rpRead, rpWait and rpRec. A header block then goes back to rpHeader, a data
// block on to rpSetData and rpData, until rpDone. Only DriveBlkReadResp moves the phase out of
// rpWait, apart from Begin and Cancel.
std::int64_t TCorrectionTableReader::Step() {
  switch (FPhase) {
    case rpHeader:
      // FCounter is the number of answers so far, so headers are stored under 1 to 3. On the first
      // pass it is 0 and there is no response to store.
      if (FCounter > 0) FBlocks.Headers[static_cast<int>(FCounter)] = FResponse;
      if (FCounter >= TableHeaderBlocks) {
        EvalHeader(FBlocks.Headers, FHeader);
        FHeaderFlag = false;
        FDataFlag = true;
      }
      FPhase = rpRead;
      return TableStepWait;
    case rpRead:
      if (FBlockReader->IsBusy()) {
        // Eleven busy findings are each followed by a 200 ms wait, about 2.2 s in all; the twelfth
        // ends in rpError.
        if (FTryCounter >= TableBusyRetries) {
          FPhase = rpError;
          return TableErrorWait;
        }
        ++FTryCounter;
        return TableBusyWait;
      }
      FBlockReader->Clear();
      // The counter runs on across headers and data: the first data block has number 3 and lies at
      // the start + 24.
      FBlockReader->Put(FTalk, FAddress + TableBlockSize * FCounter, TableBlockSize);
      // Must be set before Execute: an answer that came during the call would otherwise be dropped
      // by the phase check in DriveBlkReadResp.
      FPhase = rpWait;
      FBlockReader->Execute();
      FTryCounter = 0;
      return NoTableWait;
    case rpWait:
      // Clearing the signal can't lose an answer, because an answer would already have moved the
      // phase on. Without one, the phase stays and the next step waits again.
      FSignal.SetReady(false);
      return TableAnswerWait;
    case rpRec:
      FPhase = FHeaderFlag ? rpHeader : FDataFlag ? rpSetData : rpError;
      ++FCounter;
      return TableStepWait;
    case rpSetData:
      FBlocks.Data.push_back(FResponse);
      FPhase = rpData;
      return NoTableWait;
    case rpData:
      // Tested after a block is stored, so one data block is read even for a length of 0. With
      // length 2, counter 4 gives 1 < 2 and reads on; counter 5 ends the read.
      if (FCounter - TableHeaderBlocks < FHeader.FReadLength) {
        FPhase = rpRead;
      } else {
        FDataFlag = false;
        FPhase = rpDone;
      }
      return TableStepWait;
    case rpError:
      FSignal.SetReady(false);  // waits its time: nothing is out that could end it
      return TableErrorWait;
    case rpIdle:
    case rpDone: return NoTableWait;
  }
  return NoTableWait;
}

void TCorrectionTableReader::DriveBlkReadResp() {
  if (FPhase != rpWait) return;  // cancelled, or the owner went on
  if (FBlockReader->GetResult() != 0) {
    FPhase = rpError;
    // Phase and signal are set before the message appears, so the owner's task doesn't depend on
    // the message being closed.
    FSignal.SetReady(true);
    ShowMessage(u"Error");
    return;
  }
  try {
    FBlockReader->Reset();
    FResponse = FBlockReader->GetData(FBlockReader->GetSize());
    FPhase = rpRec;
  } catch (const std::exception& e) {
    // A short answer: the table cannot be trusted.
    LogError(std::string("TCorrectionTableReader.DriveBlkReadResp: ") + e.what());
    FPhase = rpError;
  }
  // Set after a failed decode too, so the owner reaches rpError without sitting out the answer
  // wait.
  FSignal.SetReady(true);
}

void TableWait(TMxTask& Task, TMxSignal& Signal, std::int64_t Wait) {
  if (Wait != NoTableWait && !Signal.Ready()) Task.WaitFor(&Signal, Wait);
}

// A null Device is allowed and also gives 1.
double TablePositionScale(const TDevice* Device) {
  const auto* units = Device ? Device->Sibling<TUnitService>("UnitService") : nullptr;
  if (!units) return 1.0;
  return units->GetUnitWithUUID(TablePositionUUID).GetUnitInfo(units->GetUnitSystem()).Scale;
}

}  // namespace vt
