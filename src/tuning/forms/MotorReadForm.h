// The motor memory window "Motor Read": reads the motor's info block, configuration
// block (production and device data) and position/angle table 8 bytes at a time through
// the drive (task "ReadMotor", which every answer wakes), shows them in four tabs, saves
// and imports the data blocks as CSV files, saves the table, draws it, and writes the
// data blocks back into the motor. Nothing is read or written while the drive program
// runs. While a transfer runs only Close is enabled. A write-back that stops (a write
// not taken, the window closed) says what the motor now holds. Closing takes two
// passes: the first hides the window, the task's next step releases everything once
// that step has returned.
//
// Threads: the GUI thread only (handlers, the main-scheduler task, the actors' answers).
#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/TextConversion.h"
#include "tuning/MotorMemory.h"
#include "tuning/PosAngTable.h"

class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace vt {

class TBasicTalkService;
class TBlockReader;
class TBlockWriter;
class TDevice;
class TMxSignal;
class TMxTask;

class TMotorReadForm : public QWidget {
 public:
  enum TReadMotorState : std::uint8_t {
    stIdle,
    stSetValue,
    stWrite,
    stWait,
    stRead,
    stFinish,
    stError,
    stClose,
    stWriteBlockWrite
  };

  TMotorReadForm();
  ~TMotorReadForm() override;

  // The device of the next showing (the commander's selection).
  void SetDevice(TDevice* Device);

  TReadMotorState ReadMotorState() const { return FReadMotorState; }
  const TMotorMemoryBlocks& Blocks() const { return FBlocks; }
  const TPosAngHeader& PosAngHeader() const { return FPosAngHeader; }
  const std::vector<AnsiString>& PosAngCorTableList() const { return FPosAngCorTableList; }
  // Where the last transfer started.
  std::uint32_t StartAddress() const { return FStartAddress; }
  // The reader of the window's reads, which another request may hold busy, and the busy
  // sightings of the request waiting for it.
  TBlockReader* BlockReader() const { return FBlockReader.get(); }
  int TryCounter() const { return FTryCounter; }

  QPushButton *InfoDataBlBtn, *ConfigDataBlBtn, *PosAngTableBtn, *GraphBtn, *ClearBtn, *SaveDataBlockBtn,
      *ImportDataBlockBtn, *SaveTableBtn, *WriteDataBlockBtn, *CloseMotorReadBtn;
  QTabWidget* DataSheet;
  QTableWidget *InfoBlockGrid, *ProductionGrid, *DeviceGrid, *PosAngHeader1, *PosAngHeader2, *PosAngHeader3,
      *PosAngTableGrid;
  QLabel* WarnLbl;
  QProgressBar* ProgBar;

 protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  // A grid is laid out anew whenever its size changes: the middle panel's resize
  // reaches the shown page at once and a hidden one when it is shown.
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void BuildButtons(QGridLayout* Layout);
  QWidget* BuildTablePage();
  void FormShow();
  void Release();
  // The task's step, its failures shown.
  void ReadMotorWork();
  // One step; the wait that follows (0: none).
  std::int64_t Step();
  std::int64_t WriteStep();
  std::int64_t BusyStep();
  void ReadStep();
  void Finish();
  void ShowError();
  // Said when a write-back stops: what the motor now holds.
  AnsiString WriteBackHolding() const;
  void BlockReadresponse();
  void BlockWriteResponse();

  void InfoDataBlBtnClick();
  void ConfigDataBlBtnClick();
  void PosAngTableBtnClick();
  void WriteDataBlockBtnClick();
  void GraphBtnClick();
  void SaveDataBlockBtnClick();
  void ImportDataBlockBtnClick();
  void SaveTableBtnClick();
  void ClearTables();

  // False, with the warning shown, while the drive program runs; false without a word
  // for a device without a status service.
  bool DriveStopped();
  // The transfer's start on this drive; none, with a message, where it defines none.
  std::optional<std::uint32_t> Address(TMotorTransfer Transfer);
  void StartRead(std::uint32_t Address, int BlockSize);
  // Every button but Close while a transfer runs; after it, as the lists allow.
  void EnableButtons(bool Transferring);
  void FillBlocks();
  void FillPosAngTbl();
  // The grids' rows, row heights and column widths from their sizes (and the table's
  // header grids' height from the monitor's scaling).
  void SizeInfoBlock();
  void SizeProdBlock();
  void SizeDeviceBlock();
  void SizePosAngTbl();
  TDevice* Device() const;
  bool DriveGoing() const;
  TBasicTalkService* TalkService() const;

  AnsiString FDeviceName;
  std::unique_ptr<TMxSignal> ReadMotorSignal;
  std::unique_ptr<TMxTask> ReadMotorTask;
  std::unique_ptr<TBlockReader> FBlockReader;
  std::unique_ptr<TBlockWriter> FBlockWriter;
  TReadMotorState FReadMotorState = stIdle;
  std::uint32_t FAddress = 0, FStartAddress = 0;
  int FBlockSize = 0;
  int FMessageCounter = 0;
  int FTryCounter = 0;
  int ErrorFlag = 0;
  int FResult = 0;
  std::string FResultBytes;  // the last answer's 8 bytes
  std::string FDataStr;      // the entry being written
  bool FWriteOut = false;    // a write went out that the motor may have taken, not counted
  bool FInfoBlockFlag = false, FPosAngTblFlag = false, FWriting = false;
  bool InfoBlockReadFlag = false, FTableRead = false;
  std::uint8_t FProtVersion = 0;
  TMotorMemoryBlocks FBlocks;
  std::vector<AnsiString> FPosAngCorTableList;
  TPosAngHeader FPosAngHeader;
};

}  // namespace vt
