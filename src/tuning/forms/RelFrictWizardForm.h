// The correction-table wizard: seven pages that define the measurement move, how the
// reluctance and friction tables are used, loaded and stored, then write these settings
// while the drive program is stopped, restart it, run the measurement move and read and
// plot both tables with their minimum, maximum and mean. One task ("Linearization")
// does the work; the buttons set its state and wake it. Settings: RelFrictSettings.h;
// the move: MeasurementMove.h; the table reads: TableReader.h.
//
// Threads: the GUI thread only (handlers, the task, the variable and parameter clients'
// callbacks, the block reader's answer). A failing step shows its message and leaves the
// wizard in its error state, from which Cancel closes it.
#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

#include "devices/Device.h"
#include "platform/TextConversion.h"
#include "tuning/CorrectionTable.h"
#include "tuning/MeasurementMove.h"
#include "tuning/RelFrictSettings.h"
#include "ui/forms/WaitCursor.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QVBoxLayout;

namespace vt {

class TCorrectionTableReader;
class TMxSignal;
class TMxTask;
class TParameter;
class TPlotBox;
class TServiceMoveVariables;
class TServiceClient;

class TRelFrictWizardForm : public QWidget {
 public:
  using TLinearizationState = TMeasurementMove::TLinearizationState;
  using enum TMeasurementMove::TLinearizationState;
  using tVarState = TMeasurementMove::tVarState;
  TRelFrictWizardForm();
  ~TRelFrictWizardForm() override;

  // The device the next showing works on (the commander's selection).
  void SetDevice(TDevice* Device);
  TLinearizationState LinearizationState() const { return FLinearizationState; }
  const TRelFrictSettings& Settings() const { return FShown; }
  const TTableGrid& RelGrid() const { return FRelGrid; }
  const TTableGrid& FrictGrid() const { return FFrictGrid; }

  QStackedWidget* PageControl;
  QLabel* PageLbl;
  QPushButton *BackBtn, *NextBtn, *CancelBtn, *FinishBtn;
  // Page 1
  QLineEdit *MinPosEdt, *MaxPosEdt, *MaxVelEdt, *AccEdt;
  QLabel *MinPosUnitLbl, *MaxPosUnitLbl, *MaxVelUnitLbl, *AccUnitLbl;
  QRadioButton *LinModeNoneRBtn, *LinModeMotorRBtn, *LinModeSystemRBtn;
  // Page 2
  QCheckBox *EnRelChkBox, *SafeDefRelChkBox;
  QRadioButton *LoadRelClearTRBtn, *LoadRelKeepTRBtn, *LoadRelMotClearRBtn, *LoadRelMotKeepRBtn;
  QRadioButton *RamRelRdBtn, *RomRelRdBtn;
  // Page 3
  QCheckBox *ENFrictChkBox, *SafeDefFrictChkBox;
  QRadioButton *FrictModeOffRBtn, *FrictModeFiltVRBtn, *FrictModeDemVRBtn, *FrictModePosRBtn, *FrictModeNegRBtn;
  QRadioButton *FrictDecModeOffRBtn, *FrictDecModeOnRBtn;
  QRadioButton *LoadFrictClearTRBtn, *LoadFrictKeepTRBtn, *LoadFrictMotClearTRBtn, *LoadFrictMotKeepTRBtn;
  QRadioButton *SaveRAMRBtn, *SaveROMRBtn;
  // Page 4
  QRadioButton *CompLinRBtn, *CompRotRBtn, *CtrlSetARBtn, *CtrlSetBRBtn;
  // Page 5
  QPushButton *StopFWBtn, *StartFwBtn, *MoveBtn, *StopBtn;
  QProgressBar *FirmwareIndicator, *MoveIndicator;
  QLabel *FirmwareStatusLbl, *MeasurmentStatusLbl, *WriteParLbl;
  // Page 6
  QLabel *RelResultLbl, *FrictResultLbl;
  TPlotBox *RelPaintBox, *FrictPaintBox;

 protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void BuildPages();
  void SetLangugageText();
  void FormShow();
  // Stops the task and releases what the showing made (closing, by Cancel or the box).
  void FormClose();
  void DefineMeasurment();
  void ShowPage(int Index);
  void PageShown(int Index);
  void ParameterWriteShow();
  void SetRamRomSave(tSaveState State);
  // The controls from settings and back.
  void ShowSettings(const TRelFrictSettings& Settings);
  TRelFrictSettings ReadControls() const;

  // ---- Buttons ----
  void NextBtnClick();
  void BackBtnClick();
  void StopFWBtnClick();
  void StartFwBtnClick();
  void MoveBtnClick();
  void Wake(TLinearizationState State);

  // ---- The task ----
  void LinearizationWork();
  void Step();
  void Wait(std::int64_t Timeout);
  void RequestMove();
  void DownloadParameters();
  void WaitForRestart();
  void MoveFinished();
  std::int64_t StartReadTable();
  void TableComplete();
  void Failed(const std::string& Message);
  void ShowIndicator(QProgressBar* Indicator, bool Shown);

  // ---- Clients ----
  void VarExecute();
  void VarUpdate();
  void ParameterExecute();
  // The writes are done: the client goes, Start Firmware comes.
  void DisconnectClient();
  void ReleaseParameterClient();

  // ---- Services of the device; none when it or the service is gone ----
  TDevice* Device() const;
  template <class T>
  T* Service(const char* Name) const;

  AnsiString FDeviceName;
  std::unique_ptr<TMxSignal> LinearizationSignal;
  std::unique_ptr<TMxTask> LinearizationTask;
  TLinearizationState FLinearizationState = stIdle;
  std::unique_ptr<TServiceClient> FServiceClient, FVariableClient;
  std::unique_ptr<TServiceMoveVariables> FVariables;
  TMeasurementMove FMove;
  std::unique_ptr<TCorrectionTableReader> FReader;
  int FTableCounter = 0;
  TTableGrid FRelGrid, FFrictGrid;
  bool FreadOnceFlag = false;
  bool FStopFwDelay = false;
  bool FMoveDone = false;  // the measurement move has finished since the page was set up
  TWaitCursor FWaitCursor;
  bool FClosing = false;
  TRelFrictSettings FShown;
  std::vector<TParameter*> FWritten;  // the parameters of the running write
  std::int32_t FStartAddrOfRel = 0, FStartAddrOfRelRom = 0, FStartAddrOfFrict = 0, FStartAddrOfFrictRom = 0;
};

template <class T>
T* TRelFrictWizardForm::Service(const char* Name) const {
  TDevice* device = Device();
  return device ? device->Sibling<T>(Name) : nullptr;
}

}  // namespace vt
