// The drive-table window "Read Drive": reads the reluctance or the friction correction
// table from the drive's RAM or ROM on demand (task "ReadDrive"), lists it in a grid
// and hands its points to the graph window. It moves nothing and writes nothing.
// Closing takes two phases: the first hides the window and stops the read, the task's
// next step releases everything.
//
// Threads: the GUI thread only (handlers, the main-scheduler task, the block reader's
// answer).
#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/TextConversion.h"
#include "tuning/CorrectionTable.h"
#include "tuning/TableReader.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace vt {

class TBasicTalkService;
class TDevice;
class TMxSignal;
class TMxTask;
class TToggleSwitch;

class TReadDriveForm : public QWidget {
 public:
  // The task's states (stored in one byte, in this order).
  enum TReadDriveState : std::uint8_t {
    stIdle,
    stRelBtn,
    stRelHeader,
    stRelData,
    stFricBtn,
    stFricHeader,
    stFricData,
    stRead,
    stRec,
    stSetData,
    stClose,
    stWait,
    stError
  };

  TReadDriveForm();
  ~TReadDriveForm() override;

  // The device of the next showing (the commander's selection).
  void SetDevice(TDevice* Device);

  TReadDriveState ReadDriveState() const { return FReadDriveState; }
  const std::vector<TValue>& GraphDataList() const { return FGraphDataList; }
  const TTableHeader& Header() const { return FHeader; }
  std::uint32_t StartAddress() const { return FStartAddress; }

  TToggleSwitch* RAMROMSwitch;
  QLabel* RAMROMLbl;
  QTableWidget* RelTblGrid;
  QPushButton *ReadHeaderBtn, *FrictionBtn, *DriveReadDrawBtn, *CloseBtn;

 protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;

 private:
  void FormShow();
  // The second phase of closing: everything the showing made goes.
  void Release();
  void ReadDriveWork();
  void Step();
  // Begins the table at the selected memory's address.
  std::int64_t BeginRead(bool Friction);
  // The state that shows the reader's phase.
  TReadDriveState StateOf(TTableReadPhase Phase) const;
  void TableComplete();
  void RAMROMSwitchClick();
  void EnableReadButtons();
  void DriveReadDrawBtnClick();
  void CleanGrid();
  void ShowGrid(const TTableGrid& Grid);
  TDevice* Device() const;
  TBasicTalkService* TalkService() const;

  AnsiString FDeviceName;
  std::unique_ptr<TMxSignal> ReadDriveSignal;
  std::unique_ptr<TMxTask> ReadDriveTask;
  std::unique_ptr<TCorrectionTableReader> FReader;
  TReadDriveState FReadDriveState = stIdle;
  bool FReadingFriction = false;
  bool FDataFlag = false;
  std::uint32_t FStartAddress = 0;
  TTableHeader FHeader;
  std::vector<TValue> FGraphDataList;
  std::int32_t FStartAddrOfRel = 0, FStartAddrOfRelRom = 0, FStartAddrOfFrict = 0, FStartAddrOfFrictRom = 0;
  bool FHasModuleService = false;
};

}  // namespace vt
