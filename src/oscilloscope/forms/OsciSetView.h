// "Oscilloscope Settings": the one modal dialog in which a recording's settings are
// edited, on the pages "General" (acquisition mode, recording time, the eight channel
// rows), "Trigger" (condition, rows A and B) and "Advanced" (pretrigger, delay, sample
// period, number of samples, the preview). It edits private copies only: the caller
// copies a recording's settings in, shows the dialog and copies them back after "Ok".
// Each edit is checked as it is left, except when the focus goes to "Cancel".
//
// Threads: the GUI thread only.
#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "oscilloscope/OscilloscopeLimits.h"
#include "oscilloscope/RecordingSettings.h"
#include "oscilloscope/VariableChoices.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace vt {

class TBaseUnit;
class TDisplayUnit;
class TDisplaySettings;
class TOsciClient;
class TOsciService;
class TUnitManager;
class TVariableService;

// The controls of one channel row.
struct TChanSetView {
  QGroupBox* GenGbo = nullptr;
  QCheckBox* Chk = nullptr;
  QComboBox* VarCbo = nullptr;
  QComboBox* DirCbo = nullptr;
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

  // Pages General, Trigger and Advanced show exactly for the recording settings.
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

  // ---- Set by the caller ----
  TOsciService* FOsciService = nullptr;
  TVariableService* FVariableService = nullptr;
  TOsciClient* FClient = nullptr;
  std::unique_ptr<TGeneralSettings> FSettings;
  std::unique_ptr<TDisplaySettings> FDisplaySettings;
  std::int32_t FMaxNumberofSamples = 0;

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
  QPushButton* OkBtn;
  QPushButton* CancelBtn;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

 private:
  void CreateGeneralPage();
  void CreateTriggerPage();
  void CreateAdvancedPage();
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
  std::int32_t ProtVersion() const;
  TTriggerSettings& TriggerOf(int Row) const { return FSettings->GetTriggerSettings(Row); }

  const TUnitManager* FUnits;
  const TBaseUnit* TimeBaseUnit = nullptr;
  bool FValidating = false;  // a validator's message box must not start another
};

// The dialog of the run, made at its first use; freed with the oscilloscope's views.
TOsciSetView& OsciSetView(const TUnitManager* Units);
void FreeOsciSetView();

}  // namespace vt
