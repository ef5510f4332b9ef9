// The graph window: what a commander window shows for one recording of a drive's
// oscilloscope. Its channels as curves over a common time axis with a value axis each,
// the settings box under the plot, and the tool bar that starts, stops and aborts a
// recording and fits the view. The view talks to the recording only through the
// recording itself (TOsciClient) and the service's provider; it lets go of a recording
// that is freed (removed in another window, logged out) and shows nothing until the
// commander shows another.
//
// Threads: the GUI thread only; the service clients' events are steps of the main
// scheduler there.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "devices/DeviceService.h"
#include "devices/forms/ApplicationView.h"
#include "oscilloscope/GraphPlotting.h"
#include "oscilloscope/forms/SetNameDialog.h"
#include "runtime/forms/Captions.h"
#include "runtime/objects/FreedNotice.h"
#include "runtime/pagelayout/Document.h"
#include "runtime/pagelayout/PlotBox.h"
#include "sl/values/Dictionary.h"

class QAction;
class QLabel;
class QProgressBar;
class QLineEdit;
class QStatusBar;
class QToolBar;
class QRubberBand;
class QToolButton;

namespace vt {

class TChanData;
class TDevice;
class TGeneralSettings;
class TImageList;
class TOsciClient;
class TOsciService;
class TOsciSetView;
class TPLTable;
class TPLViewControl;
class TServiceClient;
class TUnitManager;

// The channels a window shows at most, one button and data source each.
inline constexpr int GraphChannels = 8;

class TOsciGraphViewFactory : public TApplicationViewFactory {
 public:
  explicit TOsciGraphViewFactory(const TUnitManager* Units) : FUnits(Units) {}

 protected:
  std::unique_ptr<TApplicationView> CreateApplicationView(QWidget* ACommander, TFormList& AFormList) override;

 private:
  const TUnitManager* FUnits;
};

// The factories, registered with the oscilloscope manager for the recording nodes and the
// services' nodes (the recordings list), and the comparison's time dialog; Units gives
// the time axis its display unit (seconds without it).
void InstallOscilloscopeViews(const TUnitManager* Units);
void RemoveOscilloscopeViews();

class TOsciGraphView : public QWidget {
 public:
  explicit TOsciGraphView(const TUnitManager* Units);
  ~TOsciGraphView() override;

  // ---- The framework ----
  void ApplicationExecute(TAppViewAction Action);
  // Every action's enable rule, as the idle loop runs them.
  void UpdateActions();
  // The commander's Print (tag 15) prints the recording; other actions are left alone.
  void ActionUpdate(QAction* Action, bool& Handled);
  void ActionExecute(QAction* Action, bool& Handled);

  // ---- Printing ----
  // The print dialog, then the header, the plot scaled to the paper's body width (on
  // landscape paper as high as the body) and the settings report; the plot gets its
  // screen size back whatever happens.
  void ActionExecuteFilePrint();
  void SetDocHeaderText();
  void SetDocFooterText();
  // The settings report in Box: general and trigger settings with the cursors, the
  // channels, the print list.
  void AddSettingsInfo(TPLTextBox& Box);
  void AddWordAndGoToNextCell(TPLTable& Table, const std::string& Text, int FontIndex);

  // ---- Starting and stopping ----
  void StartStopActUpdate();
  // Sets the action's caption only when its key changed since (see FStartStopCaption).
  void CaptionStartStop(std::u16string_view Key);
  void StartStopActExecute();
  // Warns of variables of drive software that is not running, channels first, then
  // triggers; raises "No channel selected!" when no channel of the drive is on. After
  // the variable list changed, asks whether to edit settings that differ from it.
  void CheckSettings();
  // Any channel's or trigger's variable description differs from the drive's variable
  // list; notes whether a trigger waits for the synchronised trigger.
  bool SettingsDifferFromVariables();
  // Notes in MessageFlag the area of a variable whose drive software is not running:
  // motion control before interface before application.
  void ControlVar(std::int32_t MasterUPID);
  // The warning for MessageFlag, of channels (1) or triggers (2).
  void SendMessage(int Kind);
  void SetStatusText();
  void UpdateWarningLabel();
  // The recording settings in the settings dialog; math channels are computed at once.
  void SettingActExecute();
  // The display settings (pages "Display" and "Print"), taken back after "Ok".
  void DisSetActExecute();

  // ---- The plot ----
  void InitDocument();
  // The document fills the scroll box at 1000 units per centimetre.
  void SetupGeometry();
  void ViewCtrlResize();
  // The graphs and axes from the recording's settings and display settings.
  void UpdateDisplayInfo();
  // The first half (rounded up) of the visible channels' axes on the left, the rest right.
  void AdjustAxisPosition(int Count);
  void UpdateSettingsBox();
  int GetNumberOfActiveCursors() const;
  void FitViewHorz();
  // Held digit keys (KeyPressed) fit only their channels and leave the time axis.
  void FitView();
  void FitViewActExecute();
  // Channels of one unit share one range.
  void FitView2ActExecute();
  // The axes back into the recording's display settings.
  void SaveDisplayInfo();
  // Every curve drawn as the service's dot/line setting says: lines, dots, or both (the
  // next render shows it).
  void SetGraphMode();

  // ---- Zoom and mouse ----
  // A plain left press in the grid starts a zoom rectangle, one with Shift a pan.
  void ViewCtrlMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, bool Double, int X, int Y);
  // The rectangle follows the pointer, clipped to the grid; a pan moves every axis.
  void ViewCtrlMouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, int X, int Y);
  // A rectangle of more than 2 pixels each way zooms; a dragged cursor stays at X.
  void ViewCtrlMouseUp(Qt::MouseButton Button, int X);
  // One step in seven zooms around the pointer (X, Y of the view control), in for a
  // positive Delta; held digits zoom their channels only, "X" the time axis, "Y" the values.
  void ScrollBox1MouseWheel(int Delta, int X, int Y);
  // FRect and the held keys onto the axes: ten divisions from the rectangle's left and
  // lower edges; an axis whose division would fall under 0.01 stays.
  void ExecuteZoom();
  // Channel Index shown or hidden as its button is down.
  void ChannelButtonClick(int Index);
  void SaveDisplayActExecute();
  void RecallDisplaxActExecute();
  void SetChnButtons();
  // Display units per second of the time axis.
  double EvalDispTimeFactor() const;
  // The sample time nearest to X (display units) of the first channel that is on, the
  // later at equal distance; 0 without such a channel.
  double NextOsciTime(double X) const;

  // ---- Cursors ----
  // On or off; a cursor switched on out of view goes to the sample nearest the third
  // division line.
  void ToggleCursorVisibility(int N);
  // The time typed into cursor N's edit box, snapped to a sample; a text that is no
  // number shows its message (ShowError, Enter) or switches the cursor off (leaving).
  void SetYCursorPos(int N, bool ShowError);
  // The recording's cursors onto the grid and the edit boxes.
  void UpdateCursorPosition();
  // Channel Index's texts: the values at cursor 1 and 2, their difference and the time
  // between; false (nothing written) without data or values at the cursors in view.
  bool GetCursorInfo(int Index, std::string& S1, std::string& S2, std::string& S3, std::string& S4) const;
  // The enumerator of Value of an enumeration channel; empty when there is none.
  std::string EvaluateEnumString(int Index, std::int32_t Value) const;
  TChanDataViewer& GetChanDataViews(int Index) { return ChanViewList[static_cast<std::size_t>(Index)]; }

 protected:
  // The view control's resizes lay the document out again.
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 public:

  // ---- Service clients ----
  void OsciServiceClientUpdate();
  // A pending rename: the name dialog, then the client released.
  void OsciServiceClientExecute();
  // The rename asked of the service client.
  void EditPropertiesExecute();
  // The export question: the recording as a CSV file, or the drive's configuration.
  void ExportActExecute();
  // A recording file chosen in the open dialog read into the recording, then the display
  // updated, whatever came of it.
  void ImportActExecute();
  // The spectra of the channels that are on in the FFT window.
  void FFT_ActionExecute();
  // The statistics window on this recording.
  void OpenInfoWindowExecute();
  // A cursor moved by more than a sample time since the statistics: their warning shows.
  void NoteCursorMoves();
  void VariableServiceUpdate();

  // ---- Controls ----
  QWidget* Panel;
  QWidget* Panel1;
  QToolBar* StandardTlb;
  QToolButton* StartAbortTtb;
  std::array<QToolButton*, GraphChannels> EnableButtonsList{};
  QLineEdit* SetCursor1Pos = nullptr;
  QLineEdit* SetCursor2Pos = nullptr;
  QLineEdit* OsciNameEdt;
  QWidget* BottomPnl;
  QWidget* ScrollBox1;
  TPLViewControl* ViewControl = nullptr;
  QLabel* WarningLabel;
  QStatusBar* StatusBar;
  std::array<QLabel*, 3> StatusPanels{};
  // How much of the recording's upload is read; shown only while it is read.
  QProgressBar* UploadProgress;
  QAction* StartStopAct;
  QAction* FitViewAct;
  QAction* FitView2Act;
  QAction* SaveDisplayAct;
  QAction* RecallDisplaxAct;
  QAction* ExportAct;
  QAction* ImportAct;
  QAction* SettingAct;
  QAction* DisSetAct;
  QAction* EditProperties;
  // 1 while a rename waits for the service client, with the name and comment given.
  std::uint8_t ActionRequest = 0;
  TRecordingProperties FRenamed;
  QAction* OpenInfoWindow;
  QAction* FFTAction;  // hidden: Shift with the statistics
  QRubberBand* ZoomBand = nullptr;
  QToolButton* Cursor1OnOff = nullptr;
  QToolButton* Cursor2OnOff = nullptr;

  // ---- Fields ----
  TApplicationView* AppView = nullptr;
  QWidget* TreeAppParent = nullptr;
  const TImageList* LocalToolBarImageList = nullptr;
  TDevice* FDevice = nullptr;
  TServicePtr<TOsciService> FOsciService;
  TOsciClient* FOsciClient = nullptr;
  TRef<TPLDocument> Document;
  TPLPlotBox* Plotbox = nullptr;
  TPLTextBox* Settingsbox = nullptr;
  int ViewFISmall = 0, ViewFISmallBold = 0, ViewFIBig = 0, ViewFIBigBold = 0;
  TRef<TPLDocument> PrintDoc;  // while printing
  int PrintFISmall = 0, PrintFISmallBold = 0, PrintFIBig = 0, PrintFIBigBold = 0;
  std::array<int, GraphChannels> SettingsBoxChannelFont{};
  std::array<bool, GraphChannels> ChannelHideArray{};
  std::array<TChanDataViewer, GraphChannels> ChanViewList;
  std::uint32_t KeyPressed = 0;  // bit i: digit i + 1 held as a fit or zoom started
  // The zoom rectangle in pixels of the view control; a pan's last pointer in Left, Top.
  struct TPixelRect {
    int Left = -1, Top = -1, Right = -1, Bottom = -1;
  } FRect;
  bool ZoomPermited = false;
  bool ShiftPermited = false;
  bool ValidZoomArea = false;
  bool MoveCursor1 = false;
  bool MoveCursor2 = false;
  bool Cursor1Hide = false;  // the cursor is shown
  bool Cursor2Hide = false;
  bool XPressed = false;
  bool YPressed = false;
  int WheelCounter = 0;
  TRef<TSLDictionary> DisplayDict;  // the saved display, while the window lives
  std::unique_ptr<TServiceClient> FOsciServiceClient;
  std::unique_ptr<TServiceClient> FVarClient;
  bool FVarChanged = false;
  bool FIgnoreChanged = false;
  std::string FOldDevName;
  TCaptionSource FCaptions;
  // The cursor buttons' hints as last set, by key: set again when the key or the language changes.
  std::u16string_view FCursorHints[2];
  std::u16string_view FStartStopCaption;  // the start/stop action's, by key, likewise
  std::int32_t OsciStatus = 0;   // what the start button does: 0 start, 1 abort, 2 stop
  std::int32_t MessageFlag = 0;  // 1, 2, 3: motion control, interface, application not running

 private:
  void Create();
  void Show();
  void Hide();
  // Off the service's and the variables' notices; the last window of the service's
  // active recording clears it.
  void LeaveServices();
  // The recording was freed: the window holds and shows nothing of it.
  void LetGo();
  // The settings dialog filled from the recording; Preview (none from the start's check)
  // takes the preview box.
  TOsciSetView& SettingsDialog(TOsciClient* Preview);
  // The settings dialog on the recording's settings, copied back after "Ok"; Recording
  // (none from the start's check) takes the preview box.
  bool EditSettings(TOsciClient* Recording);
  // The settings dialog shown: its result, none when the recording or its service went
  // while it was open.
  std::optional<int> SettingsShown(TOsciSetView& Dialog);
  bool IsConnected() const;
  bool DriveOnline() const;
  // Channels of the recording the drive has: the smaller of the two counts.
  int ShownChannels() const;
  const TDisplayUnit* TimeUnit() const;
  void SetStartImage(int Index);
  void RefreshChannelButtons();
  // The settings box's table: a line per channel that is on, with the texts of the
  // cursors in view.
  void AddChannelTable(const TGeneralSettings& Active);
  // The paper's borders, fonts and pens.
  void SetUpPrintPage();
  // W is the report's width.
  void AddGeneralReport(TPLTextBox& Box, int W);
  void AddChannelReport(TPLTextBox& Box, int W);
  void AddPrintListReport(TPLTextBox& Box, int W);
  // The digit keys 1 to 8 held now, as KeyPressed bits.
  static std::uint32_t HeldDigits();
  // Channel i takes part in a fit: on, and selected (all when no digit is held).
  bool FitsChannel(int Index) const;
  void Redraw();
  // Pixels of the view control as logical units from the document body.
  int BodyX(int X) const;
  int BodyY(int Y) const;
  bool InGrid(int Lx, int Ly) const;
  // Zooms Axis by Factor from Offset on; nothing when its division would fall under 0.01.
  static void ZoomAxis(TPLPlotAxis& Axis, double Factor, double Offset);
  void ShowZoomBand();
  // Cursor N's state in the recording, on the grid and in the tool bar.
  struct TCursor {
    bool& Enable;
    double& Time;  // display units
    TPLYCursor& Grid;
    QLineEdit* Edit;
    QToolButton* Button;
    bool& Hide;
  };
  TCursor Cursor(int N);
  // The cursor in view within catch of Lx (body units), 1 before 2; 0 for none.
  int CursorAt(int Lx) const;
  void MoveCursorTo(int N, int Lx);
  void CursorsChanged();
  // Channel Index at time T (display units), between samples interpolated; none before
  // the first sample's interval or after the last sample.
  std::optional<double> ValueAt(int Index, double T) const;
  std::string CursorValueText(int Index, double Value, bool Hex, std::int32_t Size) const;
  const TChanData* GetChanData(int Index) const;

  const TUnitManager* FUnits;
  TFreedWatch<TOsciClient> FRecordingFreed{[this](const TOsciClient* Recording) {
    if (Recording == FOsciClient) LetGo();
  }};
};

}  // namespace vt
