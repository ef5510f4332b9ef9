// The read of one correction table from drive memory, block by block, as the wizard and
// the drive-table window both run it in their tasks: the three header blocks, then the
// data blocks the first header announces (at least one), one 8-byte read each at the
// table's start + 8n. Each step says how long the owner's task waits on its signal
// afterwards; the block reader's answer sets the signal, so the short waits that follow
// an answer end at once.
//
// Threads: the GUI thread only (the owner's task and the block reader's answer).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "devices/DeviceService.h"
#include "tuning/CorrectionTable.h"

namespace vt {

class TBasicTalkService;
class TBlockReader;
class TDevice;
class TMxSignal;
class TMxTask;

enum TTableReadPhase : std::uint8_t {
  rpIdle,
  rpHeader,   // store the last header answer; evaluate after the third
  rpRead,     // ask for the next block
  rpWait,     // an answer is out
  rpRec,      // an answer came
  rpSetData,  // store the last data answer
  rpData,     // more data blocks, or complete
  rpDone,     // the table is complete
  rpError,
};

// The step's wait that means: none, step again at the next pass.
inline constexpr std::int64_t NoTableWait = -1;

class TCorrectionTableReader {
 public:
  explicit TCorrectionTableReader(TMxSignal& Signal);
  ~TCorrectionTableReader();
  TCorrectionTableReader(const TCorrectionTableReader&) = delete;
  TCorrectionTableReader& operator=(const TCorrectionTableReader&) = delete;

  // Starts the table at Address through Talk: blocks and header values forgotten, the
  // headers first. Returns the wait before the header step.
  std::int64_t Begin(TBasicTalkService* Talk, std::uint32_t Address);
  // Stops the read: an answer still out is dropped when it comes.
  void Cancel();
  // One step of the current phase; the wait that follows, or NoTableWait. Exceptions
  // of the block reader (busy, not online, word size) go to the owner; a talk service
  // gone with its device (logged out during the read) is not online.
  std::int64_t Step();

  TTableReadPhase Phase() const { return FPhase; }
  const TTableBlocks& Blocks() const { return FBlocks; }
  const TTableHeader& Header() const { return FHeader; }
  std::uint32_t Address() const { return FAddress; }
  std::uint32_t Counter() const { return FCounter; }
  // The table's grid and points, positions in the unit Scale gives.
  TTableGrid Fill(double Scale, std::vector<TValue>* Points = nullptr) const {
    return FillTable(FBlocks, FHeader, Scale, Points);
  }

 private:
  void DriveBlkReadResp();

  TMxSignal& FSignal;
  std::unique_ptr<TBlockReader> FBlockReader;
  TServicePtr<TBasicTalkService> FTalk;
  TTableReadPhase FPhase = rpIdle;
  std::uint32_t FAddress = 0;
  std::uint32_t FCounter = 0;
  bool FHeaderFlag = false, FDataFlag = false;
  int FTryCounter = 0;
  std::string FResponse;
  TTableBlocks FBlocks;
  TTableHeader FHeader;
};

// The owner's wait after a step: none for NoTableWait, and none either while the signal
// is set (the answer came), where a wait would end at once but still cost the task a
// pass of the scheduler and the timer a round.
void TableWait(TMxTask& Task, TMxSignal& Signal, std::int64_t Wait);

// The scale of the device's table positions (unit UUID 79 in the current unit system);
// 1 without a unit service.
double TablePositionScale(const TDevice* Device);

}  // namespace vt
