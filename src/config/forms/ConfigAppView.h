// The configuration page: the view the commander shows for a drive's "Config" entry.
// It takes over the drive's control word, switches the motor on, homes it, acknowledges
// errors, sends the rise and fall move, and tunes the controller gains with a stiffness
// and an offset-correction bar, and draws the recording of each move; an emergency-stop
// button switches the motor off. The page only edits the service's records and asks for
// its requests: every drive exchange is the service's, and the next notification shows
// the result.
//
// Threads: the GUI thread only; UpdateValues runs from the service provider's notification.
#pragma once

#include <QPixmap>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

#include "config/ConfigService.h"
#include "devices/forms/ApplicationView.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QStatusBar;
class QTabWidget;

namespace vt {

class TChanData;
class TClickImage;
class TConfigPageCloseWindow;
class TMoveWarningForm;

class TConfigAppViewFactory : public TApplicationViewFactory {
 protected:
  std::unique_ptr<TApplicationView> CreateApplicationView(QWidget* A_CommanderParent, TFormList& FFormList) override;
};

// Registers the factory and the leave-page dialog's hooks with the configuration
// manager; RemoveConfigView undoes that and frees the two dialogs.
void InstallConfigView();
void RemoveConfigView();
// The program's one leave-page dialog and move warning, made on first use; none before
// InstallConfigView.
TConfigPageCloseWindow* ConfigPageCloseWindow();
TMoveWarningForm* MoveWarningForm();

// The oscilloscope box: paints the last drawn picture of the tuning recording, tells the
// page where the mouse moves, and asks for a new picture when its size changes (it takes
// the room its column leaves, so that the page fits a smaller window).
class TOsciPaintBox : public QWidget {
 public:
  explicit TOsciPaintBox(QWidget* Parent);
  QSize sizeHint() const override;
  QPixmap Picture;
  std::function<void(Qt::KeyboardModifiers Modifiers, int X, int Y)> OnMouseMove;
  std::function<void()> OnResize;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void resizeEvent(QResizeEvent*) override;
};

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

  // ---- The tuning recording (TuningDrawing.cpp) ----
  // Paints the recording's traces with the cursor line and writes the metrics.
  void DrawOsci();
  // The channels' values at sample Index beside their boxes, the cursor line there.
  void SetCursorValues(int Index);
  void OsciPaintBoxMouseMove(Qt::KeyboardModifiers Shift, int X, int Y);
  void TimeEdtExit();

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
  QProgressBar* OsciActivityIndicator;
  TOsciPaintBox* OsciPaintBox;
  QLineEdit* TimeEdt;
  QLabel* TimeUnitLbl;
  // One row per recorded channel: actual position, demand position, current, difference.
  struct TTraceRow {
    QCheckBox* Check;
    QLabel *CursorLbl, *MinLbl, *MaxLbl;
  };
  TTraceRow ActPosRow, DemPosRow, CurrentRow, DiffPosRow;
  QLabel *MaxValueLbl, *RMS20ValueLbl, *RMS50ValueLbl, *DeltaRMS20ValueLbl, *DeltaRMS50ValueLbl;
  TClickImage *EmergencyStopImg, *EmergencyStopPushedImg;
  QLineEdit *AdvPEdt, *AdvDEdt, *AdvIEdt;
  QPushButton* SetValues2Btn;

  TApplicationView* AppView = nullptr;
  bool FWarningFlag = true;
  bool SetEdtCtrlParFlag = false;
  int FUpdateCounter = 0;
  // The recording's channels as the last full refresh took them; the sample of the
  // cursor line, 0 for none.
  std::shared_ptr<TChanData> FActualChannel, FDemandChannel, FCurrentChannel, FDiffPosChannel;
  int FCursorLineValue = 0;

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
  void OsciActiveClick();
  // At a full refresh: the recording's channels, drawn when complete, and their ranges.
  void TakeOsciData(const TConfigService& S);
  void ShowMinMax();
  void StopActivity();
  // The rows with their channels and the unit of their values, in drawing order.
  struct TTrace {
    const TTraceRow* Row;
    const std::shared_ptr<TChanData>* Channel;
    const char* Unit;
  };
  std::array<TTrace, 4> Traces() const;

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
