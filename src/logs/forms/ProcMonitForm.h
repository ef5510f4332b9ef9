// The process monitor window "Process Monitoring": its task "ProcMonit" reads the drive's
// last process curve, refreshes the drive variables, reads the 16 check-window
// definitions, evaluates them and draws curve and windows with the sides the drive
// reported violated in red. The user hides and shows windows, zooms, reads values under
// a cursor, edits one window and writes it back ("Set to Win"), and reloads the window
// definitions ("Load changed Windows"). One window for the program, serving the device
// last given to Init. Drawing and mouse tools are in ProcMonitGraph.cpp.
//
// Threads: the GUI thread only; the task is a main-scheduler task and the block reader,
// variable read and parameter client answer on that thread. Every answer carries the
// showing it belongs to: one that comes after the window was hidden is dropped.
#pragma once

#include <QImage>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "logs/LogLimits.h"
#include "logs/ProcessMonitor.h"
#include "logs/ProcessMonitorGraph.h"
#include "platform/TextConversion.h"
#include "ui/forms/WaitCursor.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace vt {

class TBlockReader;
class TDevice;
class TMxSignal;
class TMxTask;
class TParameterService;
class TServiceClient;
class TVariableService;


class TProcMonitForm;

// The graph's paint box: it shows the kept graph image and the overlay on top, and hands
// the mouse to the window.
class TProcMonGraphBox : public QWidget {
 public:
  explicit TProcMonGraphBox(TProcMonitForm* Form);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;

 private:
  TProcMonitForm* FForm;
};

class TProcMonitForm : public QWidget {
 public:
  // The task's states; the names are the window's own (other windows have an stIdle).
  enum TProcMonState {
    stIdle,
    stStart,
    stGetCurve,
    stCurveResult,
    stWaitforCurve,
    stShowData,
    stTerminate,
    stGetWindowData1,
    stGetWindowData2,
    stEnableBtns,
    stReadVars,
    stWaitforVars,
    stGetAxisData
  };

  TProcMonitForm();
  ~TProcMonitForm() override;

  // The device of the next showing.
  void Init(TDevice* Device);
  // A redraw now (idle) or after the running sequence.
  void RePaintFunction();

  TProcMonState ProcMonitState() const { return FProcMonitState; }
  const TProcMonCurve* Curve() const { return FCurve.get(); }
  const TProcMonWindowList* WindowList() const { return FWindowList.get(); }
  const TProcMonMapping& Mapping() const { return FMap; }
  const QImage& GraphBmp() const { return FGraphBmp; }
  std::int32_t CurveLength() const { return FCurveLength; }
  // How many drawing passes have run since the window was created.
  int DrawCount() const { return FDrawCount; }

  // ---- Controls ----
  std::array<QCheckBox*, ProcMonWindows> WCheckBox{};
  QCheckBox* ShowWNrCheckBox;
  QLabel* ShowWinLabel;
  TProcMonGraphBox* GraphPaintBox;
  QWidget* RightPanel;
  QLabel* FunctionLabel;
  QRadioButton *CursorRadio, *ZoomBoxRadio, *NewWinRadio;
  QLabel *WinNrLabel, *WindowActivLabel, *ShowScaledLabel, *EntryLabel, *ExitLabel;
  QComboBox* WinNrComboBox;
  QCheckBox *ActiveCheckBox, *ShowScaledCheckBox;
  QLabel *MinXLabel, *MaxXLabel, *MinYLabel, *MaxYLabel;
  QLineEdit *MinXEdit, *MaxXEdit, *MinYEdit, *MaxYEdit;
  QLineEdit *MinXScaledEdit, *MaxXScaledEdit, *MinYScaledEdit, *MaxYScaledEdit;
  std::array<QLabel*, 4> EqualLabel{}, UnitLabel{};
  std::array<QCheckBox*, 4> EntryCheckBox{}, ExitCheckBox{};  // left, right, bottom, top
  QPushButton* SetWinBtn;
  QProgressBar* LoadDataProgBar;
  QLabel *XValueLabel, *YValueLabel;
  QLineEdit *XValueEdit, *YValueEdit;
  QPushButton *AutoScaleBtn, *RefreshWinBtn, *CloseBtn;

  // ---- Mouse tools (ProcMonitGraph.cpp), in paint-box pixels ----
  void GraphMouseDown(int X, int Y);
  void GraphMouseMove(int X, int Y);
  void GraphMouseUp(int X, int Y);
  void PaintGraph(QPainter& Painter) const;

 protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  friend class TProcMonGraphBox;
  enum TEdit { edMinX, edMaxX, edMinY, edMaxY };

  void BuildControls();
  void SetLanguageTexts();
  void FormShow();
  void FormHide();
  // One step of the task; see ProcMonitForm.cpp.
  void ProcMonitWork();
  void Step();
  void Wait(std::int64_t Timeout, bool ClearSignal = true);
  void SetProgress(int Value);
  void EnableButtons(bool Enable);
  void StartCurveRead();
  void CurveReadFailed();
  void ProcMonitBlkReaderResp(std::uint64_t Generation);
  void ProcMonitVarReadResp(std::uint64_t Generation);
  void ReadWindowDataParFunction();
  void ParSrvExecute();
  void ParSrvNotify();
  void ReadWindowParameters(TParameterService& Parameters);
  void WriteWindowParameters(TParameterService& Parameters);
  void GetWindowDataFunction();
  void RequestParameterClient();

  // ---- Services of the current device; none when it or the service is gone ----
  TDevice* Device() const;
  TParameterService* ParameterService() const;
  TVariableService* VariableService() const;

  // ---- Window editor ----
  void FunctionChanged();
  void UpdateEditorVisibility();
  void ShowScaledChanged();
  void FitRightPanel();
  void WindowSelected(int Index);
  void FillEdits(std::int32_t MinX, std::int32_t MaxX, std::int32_t MinY, std::int32_t MaxY);
  // Leaving a limit edit; false when its text was refused (and the edits reset).
  bool RawEditDone(TEdit Edit);
  bool ScaledEditDone(TEdit Edit);
  // The limits typed but not yet taken, each as leaving its edit takes it; false when
  // one was refused.
  bool TakeTypedLimits();
  void SetToWin();
  void LoadChangedWindows();
  void AutoScale();
  QLineEdit* RawEdit(TEdit Edit) const;
  QLineEdit* ScaledEdit(TEdit Edit) const;
  const TUPIDInfo& AxisOf(TEdit Edit) const;
  // Moves the box corner of the edit to the raw value (ProcMonitGraph.cpp).
  void MoveBoxCorner(TEdit Edit, std::int32_t Raw);

  // ---- Drawing (ProcMonitGraph.cpp) ----
  void ShowData();
  void DrawAxis(QPainter& P, int W, int H);
  void DrawCurve(QPainter& P, int W, int H);
  void DrawWindows(QPainter& P);
  void DrawWindow(QPainter& P, int N, const TProcMonWindow& Window, int& FontSize);
  void DrawArrow(QPainter& P, const TProcMonArrow& Arrow, double S);
  void EnableWindowBox(int N);
  void DisableWindowBox(int N);
  // The overlays: each replaces the one before.
  void DrawMouseBox(int X, int Y);
  void DrawSquare(std::int32_t X, std::int32_t Y);
  void ClearOverlay();
  QString ValueText(std::int32_t Raw, const TUPIDInfo& Axis) const;

  AnsiString FDeviceName;  // the device of Init, found again by name at each use
  std::unique_ptr<TMxSignal> ProcMonitSignal;
  std::unique_ptr<TMxTask> ProcMonitTask;
  TProcMonState FProcMonitState = stIdle;
  std::unique_ptr<TBlockReader> BlockReader;
  std::string DataStr;
  std::unique_ptr<TProcMonCurve> FCurve;
  std::unique_ptr<TProcMonWindowList> FWindowList;
  std::unique_ptr<TUPIDInfo> FUPIDX, FUPIDY;
  std::unique_ptr<TServiceClient> FParameterClient;
  // Bumped by every showing and hiding; answers of another showing are dropped.
  std::uint64_t FGeneration = 0;
  bool FReadParFlag = false;
  bool FTransactionOpen = false;  // the client's transaction is out until its notify
  bool FVarReadFlag = false;
  std::int32_t FWaitVarCounter = 0;
  std::int32_t FCurveLength = 0;
  bool RePaintFlag = false;
  bool FWindowOpenFlag = false;
  bool FTaskRunning = false;
  TWaitCursor FWaitCursor;
  int FProgress = 0;
  int FDrawCount = 0;
  // The write of the window editor: the combo box index it was asked for.
  int FWriteIndex = 0;

  // ---- Graph (ProcMonitGraph.cpp) ----
  QImage FGraphBmp;
  QImage FOverlay;
  TProcMonMapping FMap;
  bool FAutoScaleFlag = true;
  int FStartBoxX = 0, FStartBoxY = 0, FEndBoxX = 0, FEndBoxY = 0;
  bool FBoxFlag = false;
  bool FDrawMouseBoxFlag = false;
  bool FFirstFlag = true;
};

// The program's one, made at first use; freed with the log views.
TProcMonitForm& ProcMonitForm();
void FreeProcMonitForm();

}  // namespace vt
