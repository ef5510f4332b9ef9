// "Oscilloscope Settings": the one modal dialog in which a recording's settings are
// edited, on the pages "General" (acquisition mode, recording time, the eight channel
// rows), "Trigger" (condition, rows A and B) and "Advanced" (pretrigger, delay, sample
// period, number of samples, the preview). It edits private copies only: the caller
// copies a recording's settings in, shows the dialog and copies them back after "Ok".
// Each edit is checked as it is left, except when the focus goes to "Cancel". The
// recording freed meanwhile (removed, logged out), the dialog closes unanswered.
//
// Threads: the GUI thread only.
#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "devices/DeviceService.h"
#include "oscilloscope/OscilloscopeLimits.h"
#include "oscilloscope/RecordingSettings.h"
#include "oscilloscope/VariableChoices.h"
#include "runtime/objects/FreedNotice.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QListWidget;
class QTabWidget;

namespace vt {

class TBaseUnit;
class TDisplayUnit;
class TDisplaySettings;
class TOsciClient;
class TOsciService;
class TParameterService;
class TPrintSettings;
class TUnitManager;
class TVariableService;

// The controls of one channel row, and of its value axis on the page "Display".
struct TChanSetView {
  QGroupBox* GenGbo = nullptr;
  QCheckBox* Chk = nullptr;
  QComboBox* VarCbo = nullptr;
  QComboBox* DirCbo = nullptr;
  QLabel* GroupLbl = nullptr;
  QLabel* VarLbl = nullptr;
  // A math channel: computed from two channels of the recording, or a channel of another.
  QCheckBox* MathChk = nullptr;
  QComboBox* MathFunctionCbo = nullptr;
  QComboBox* MathChannel1Cbo = nullptr;
  QComboBox* MathChannel2Cbo = nullptr;
  QCheckBox* ShowChk = nullptr;
  QPushButton* ColorBtn = nullptr;
  QLineEdit* OffsetEdt = nullptr;
  QLineEdit* ScaleEdt = nullptr;
  QLabel* OffsetLbl = nullptr;
  QLabel* ScaleLbl = nullptr;
};

// The controls of one trigger condition.
struct TTrigSetView {
  QGroupBox* Gbo = nullptr;
  QComboBox* VarCbo = nullptr;
  QComboBox* DirCbo = nullptr;
  QComboBox* EventCbo = nullptr;
  QLineEdit* ValEdt = nullptr;
  QLabel* ValUnitLbl = nullptr;
  QLabel* SampleLbl = nullptr;
};

class TOsciSetView : public QDialog {
 public:
  explicit TOsciSetView(const TUnitManager* Units, QWidget* Parent = nullptr);
  ~TOsciSetView() override;

  // Pages General, Trigger and Advanced show exactly for the recording settings,
  // Display and Print for the display settings.
  void ShowPages(bool OsciSet, bool DispSet);

  // ---- Showing ----
  void FormShow();
  // ---- Timing (each validator first lets the focus go to "Cancel") ----
  void AcqModeCboChange();
  void RecTimeEdtExit();
  void RecTimeUnitCboChange();
  void SampPrdEdtExit();
  void SampPrdUnitCboChange();
  void NrOfSampEdtExit();
  // The samples the buffer holds for the channels that are on; false (and the alert's
  // text) when fewer than asked.
  bool MaxSampleOk();
  void MaxSamplesBtnClick();
  void SetMinPeriodBtnClick();
  void PretChkClick();
  void PretEdtExit();
  void DelChkClick();
  void DelEdtExit();
  void DelTimeUnitCboChange();
  void PreviewCheckBoxClick();
  void EnableComponents();
  // ---- Channels and triggers ----
  void ChChkClick(int Row);
  void ChanDirCboChange(int Row);
  void ChanVarCboChange(int Row);
  // UserMade: the user chose the condition, which enables the timing controls again.
  void TrigCondCboChange(bool UserMade);
  void EnableTrig(int Row, bool On);
  void TrigDirCboChange(int Row);
  void TrigVarCboChange(int Row);
  void TrEventCboChange(int Row);
  void TrValEdtExit(int Row);
  // ---- Math channels ----
  void FillMathChannelCbo();
  void MathChannelChBClick(int Row);
  void MathFunctionCboChange(int Row);
  // Operand 1 or 2 of the row: its list's position.
  void MathChannelCboChange(int Row, int Operand);
  // The operand lists for the row's function, the first entries chosen.
  void MathAfterFunctionChange(TChannelSettings& Channel, QComboBox* First, QComboBox* Second);
  // ---- Display (ranges as offset and division width, or as minimum and maximum) ----
  void UpdateDisInfo();
  void OffDevMinMaxSelect();
  void YOffsetEdtExit(int Row);
  void YScaleEdtExit(int Row);
  void AxisXOffsetEdtExit();
  void AxisXScaleEdtExit();
  void AxisXDisUnitCboChange();
  void SetColorBtnClick(int Row);
  void SetAxisXColorBtnClick();
  void ShowChkClick(int Row);
  // Only the colours go to the manager's default settings, written back at exit; the
  // dialog closes with Ok.
  void SaveColorSetBtnClick();
  void GraphThicknessEditEnter();
  // 1 to 499 go to the service at once; an empty edit counts as 40.
  void GraphThicknessEditExit();
  // The service's line, dots, line and dots, in turn.
  void DotLineButtonClick();
  // ---- Print ----
  // Flag 1 (or an empty list) puts the default entries back first.
  void SetList(std::uint8_t Flag);
  void AddListBoxRow(int Index);
  void DefaultClick();
  void AdvancedUserClick();
  // The parameters picked in the UPID browser join the list, the one it returns first.
  void AddButtonClick();
  void AddItemToListBoxes(std::int32_t UPID);
  void DeleteButtonClick();

  // ---- Set by the caller ----
  TServicePtr<TOsciService> FOsciService;
  TServicePtr<TVariableService> FVariableService;
  TOsciClient* FRecording = nullptr;  // whose settings are edited
  TOsciClient* FClient = nullptr;     // the recording the preview box is of, if any
  std::unique_ptr<TGeneralSettings> FSettings;
  std::unique_ptr<TDisplaySettings> FDisplaySettings;
  std::int32_t FMaxNumberofSamples = 0;
  bool FDispMinMaxFlag = false;
  std::int32_t LastBrowserUPID = 0;  // where the UPID browser starts next time
  std::unique_ptr<TPrintSettings> FPrintSettings;
  TServicePtr<TParameterService> FParameterService;

  // ---- Controls ----
  QTabWidget* PageControl;
  QWidget* General;
  QWidget* Trigger;
  QWidget* Advanced;
  QComboBox* AcqModeCbo;
  QLineEdit* RecTimeEdt;
  QComboBox* RecTimeUnitCbo;
  QLabel* LongVarLbl;
  std::array<TChanSetView, kDefaultChannelCount> ChanViewLst;
  QComboBox* TrigCondCbo;
  std::array<TTrigSetView, 2> TrigViewLst;
  QLabel* TrigLongVarLbl;
  QCheckBox* PretChk;
  QLineEdit* PretEdt;
  QCheckBox* DelChk;
  QLineEdit* DelEdt;
  QComboBox* DelTimeUnitCbo;
  QCheckBox* ShowResChk;
  QLineEdit* SampPrdEdt;
  QComboBox* SampPrdUnitCbo;
  QLineEdit* NrOfSampEdt;
  QLabel* MaxNumberValueLbl;
  QPushButton* MaxSamplesBtn;
  QPushButton* SetMinPeriodBtn;
  QCheckBox* PreviewCheckBox;
  QLabel* AlertNrofSamples;
  QWidget* Display;
  QLabel* Label3;
  QLabel* Label16;
  QLineEdit* AxisXOffsetEdt;
  QLineEdit* AxisXScaleEdt;
  QComboBox* AxisXDisUnitCbo;
  QPushButton* SetAxisXColorBtn;
  QRadioButton* OffDevRadioBtn;
  QRadioButton* MinMaxRadioBtn;
  QLineEdit* GraphThicknessEdit;
  QPushButton* DotLineButton;
  QPushButton* SaveColorSetBtn;
  QWidget* Print;
  QRadioButton* Default;
  QRadioButton* AdvancedUser;
  QPushButton* AddButton;
  QPushButton* DeleteButton;
  QListWidget* ListBox1;
  QListWidget* ListBox2;
  QPushButton* OkBtn;
  QPushButton* CancelBtn;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

 private:
  void CreateGeneralPage();
  void CreateTriggerPage();
  void CreateAdvancedPage();
  void CreateMathControls(int Row, QGridLayout* Box);
  // The operand lists for Function: the recordings and all channels for "Ghost", else
  // the channels but the row's own (Own, 1-based).
  void FillOperandLists(std::int32_t Function, int Own, QComboBox* First, QComboBox* Second) const;
  void CreateDisplayPage();
  void CreatePrintPage();
  // The device's, found once.
  TParameterService* PrintParameterService();
  QGroupBox* CreateAxisRow(int Row);
  void ConnectDisplayPage();
  const TDisplayUnit* TimeDispUnit() const;
  // The range of a Y axis or the time axis in the edits, as the mode shows it.
  void ShowYRange(int Row);
  void ShowTimeRange();
  // The button's square in Color.
  static void PaintColorButton(QPushButton* Button, std::int32_t Color);
  bool AskColor(std::int32_t& Color);
  void SetDotLineImage(int Status);
  // The edits of the page "Display" as they are left; false for another edit.
  bool DisplayPageFocusOut(QLineEdit* Edit);
  // The focus goes to "Cancel": validators leave the entry alone.
  static bool LeavingForCancel();
  // A rejected entry: the edit takes the focus, its text selected unless told otherwise.
  static void Refocus(QLineEdit* Edit, bool Select = true);
  const TDisplayUnit* UnitOf(const QComboBox* List) const;
  void FillTimeUnits();
  static void SelectUnit(QComboBox* List, const std::string& Name);
  // Value (seconds) in the unit the list names, into Edit.
  void SetTimeText(double Value, QLineEdit* Edit, const QComboBox* List) const;
  double EnteredTime(const QLineEdit* Edit, const QComboBox* List) const;
  void ShowRecordingTime();
  void ShowSamplePeriod();
  void RefreshSampleAlert();
  void HideLongNames();
  void FillSections(QComboBox* List, const std::string& DirName);
  // The variables of the list's section into Vars, the one named VarName selected.
  void FillVariables(QComboBox* List, const QComboBox* Sections, bool (*Allowed)(std::int32_t, std::int32_t),
                     const std::string& VarName);
  void FillTriggerRows();
  void FillChannelRows();
  // A freed section or variable leaves the lists that offer it, silently: the settings
  // keep its names, as they keep those of a drive that lacks it.
  void DropEntries(const void* Object);
  std::int32_t ProtVersion() const;
  TTriggerSettings& TriggerOf(int Row) const { return FSettings->GetTriggerSettings(Row); }

  const TUnitManager* FUnits;
  const TBaseUnit* TimeBaseUnit = nullptr;
  bool FValidating = false;  // a validator's message box must not start another
  std::int32_t FThicknessEntered = 0;  // the graph thickness as its edit was entered
  // Its services may go with it: the edits that are left as the dialog closes reach none.
  TFreedWatch<TOsciClient> FRecordingFreed{[this](const TOsciClient* Recording) {
    if (Recording != FRecording) return;
    FRecording = FClient = nullptr;
    FOsciService = nullptr;
    FVariableService = nullptr;
    FParameterService = nullptr;
    reject();
  }};
  // Last: the watches end first.
  TFreedWatch<TDirItem> FSectionFreed{[this](const TDirItem* Dir) { DropEntries(Dir); }};
  TFreedWatch<TVarItem> FVariableFreed{[this](const TVarItem* Var) { DropEntries(Var); }};
};

// The dialog of the run, made at its first use; freed with the oscilloscope's views.
TOsciSetView& OsciSetView(const TUnitManager* Units);
void FreeOsciSetView();

}  // namespace vt
