// The configuration page: the view the commander shows for a drive's "Config" entry.
// It takes over the drive's control word, switches the motor on, homes it, acknowledges
// errors, sends the rise and fall move, and tunes the controller gains with a stiffness
// and an offset-correction bar; an emergency-stop button switches the motor off. The page
// only edits the service's records and asks for its requests: every drive exchange is
// the service's, and the next notification shows the result.
//
// Threads: the GUI thread only; UpdateValues runs from the service provider's notification.
#pragma once

#include <QWidget>

#include <memory>

#include "config/ConfigService.h"
#include "devices/forms/ApplicationView.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QStatusBar;
class QTabWidget;

namespace vt {

class TClickImage;
class TConfigPageCloseWindow;
class TMoveWarningForm;

class TConfigAppViewFactory : public TApplicationViewFactory {
 protected:
  std::unique_ptr<TApplicationView> CreateApplicationView(QWidget* A_CommanderParent, TFormList& FFormList) override;
};

// Registers the factory and the leave-page dialog's hooks with the configuration
// manager and makes the two dialogs; RemoveConfigView undoes that.
void InstallConfigView();
void RemoveConfigView();
// The program's one leave-page dialog and move warning, none before InstallConfigView.
TConfigPageCloseWindow* ConfigPageCloseWindow();
TMoveWarningForm* MoveWarningForm();

class TConfigAppViewForm : public QWidget {
 public:
  TConfigAppViewForm();
  ~TConfigAppViewForm() override;

  void ApplicationExecute(TAppViewAction Action);
  // Binds the page to a service (none unbinds), as showing it does: a page's client,
  // the gains read, the tuning edits filled at the next full refresh.
  void Bind(TConfigService* AService);
  // The client's update event: a full refresh when the service asks for one, the state
  // texts always.
  void UpdateValues();
  void SetTuningBars();

  // One move's edits and profile buttons.
  struct TMoveEdits {
    QLineEdit *Position, *Speed, *Acceleration, *Deceleration, *Jerk, *Time;
    QLabel *PositionUnit, *SpeedUnit, *AccelerationUnit, *DecelerationUnit, *JerkUnit;
    QRadioButton *VAI, *VAIJ;
  };

  QWidget* Panel;
  QStatusBar* StatusBar;
  QTabWidget* PageControl;
  QLabel* UpdateCounterLbl;
  QLabel* WizardLbl;
  QCheckBox *TakeControlChkBox, *ErrorAckChkBox, *SwitchOnChkBox, *HomeChkBox;
  QLabel *ErrorTextLbl, *OpStateValueLbl, *MotorStateValueLbl, *ActPosValueLbl, *DemPosValueLbl;
  QPushButton* SendMoveBtn;
  QTabWidget* MovePageControl;
  TMoveEdits Fall, Rise;
  QPushButton *GetMoveParBtn, *SetMoveParBtn;
  QRadioButton *PointToPointRadio, *PressRadio;
  QSlider *StiffnessBar, *OffsetBar;
  QLabel *ActualPLbl, *ActualDLbl, *ActualILbl;
  QLineEdit *PEdt, *DEdt, *IEdt;
  QPushButton* SetValuesBtn;
  QCheckBox *OsciActiveChkBox, *DetailViewChkBox;
  QWidget* OsciPaintBox;
  QLineEdit* TimeEdt;
  TClickImage *EmergencyStopImg, *EmergencyStopPushedImg;
  QLineEdit *AdvPEdt, *AdvDEdt, *AdvIEdt;
  QPushButton* SetValues2Btn;

  TApplicationView* AppView = nullptr;
  bool FWarningFlag = true;
  bool SetEdtCtrlParFlag = false;
  int FUpdateCounter = 0;

 private:
  // The bound service while it lives: a log-out frees it, and its provider's end lets
  // our client go first.
  TConfigService* Service() const;
  void FullRefresh(TConfigService& S);
  void EnableServiceFunctions(bool Enable);
  void ShowMove(const TMoveEdits& Edits, const double* Values, std::int32_t Type);

  void TakeControlClick();
  void ErrorAckClick();
  void SwitchOnClick();
  void HomeClick();
  void EmergencyStopClick();
  void EmergencyReleaseClick();
  void StiffnessBarChange();
  void OffsetBarChange();
  void PEdtExit();
  void IEdtExit();
  void SetValuesClick();
  void PresetClick(bool PointToPoint);
  void MoveEdtExit(QLineEdit* Edit, double& Field);
  void MoveTypeClick(const TMoveEdits& Edits, std::int32_t& Type, QRadioButton* Clicked);
  void SendMoveClick();

  QWidget* BuildMotorControl();
  QWidget* BuildMovement();
  QWidget* BuildMoveTab(TMoveEdits& Edits, const char* Prefix, const char* SortCaption);
  QWidget* BuildApplicationSettings();
  QWidget* BuildTuning();
  QWidget* BuildOscilloscope();
  QWidget* BuildAdvancedTuning();

  TConfigService* FConfigService = nullptr;
  std::unique_ptr<TServiceClient> FConfigClient;
  TTuningParameter FTuningParameter;
  bool FUpdateExternFlag = false;
};

}  // namespace vt
