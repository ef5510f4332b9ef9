// The control panel view: the page the commander shows for a drive's control panel
// service. It shows the control, status and warn words bit by bit with the source of each
// control bit and its force and copy-mask boxes, the main and sub state, the logged error
// or the warnings and the monitoring values, and asks the service to force a bit when a
// box is clicked. The view only reads: the service performs every request in its work
// task and the next notification shows the result.
//
// Threads: the GUI thread only; UpdateView runs from the service provider's notification.
#pragma once

#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "controlpanel/ControlPanelService.h"
#include "controlpanel/forms/DashboardForm.h"
#include "devices/DeviceService.h"
#include "devices/forms/ApplicationView.h"

class QFrame;
class QPushButton;
class QStatusBar;

namespace vt {

class TDesignLayout;
class TDevice;
class TStatusService;
class TParameterService;
struct TColumnFold;

class TControlPanelForm;
class TMotionCmdPanel;
class TIOPanels;
class TDashboardPage;

class TControlPanelViewFactory : public TApplicationViewFactory {
 protected:
  std::unique_ptr<TApplicationView> CreateApplicationView(QWidget* A_CommanderParent, TFormList& FFormList) override;
};

// Registers the factory with the control panel manager; RemoveControlPanelView undoes it.
void InstallControlPanelView();
void RemoveControlPanelView();

// An image that answers clicks: a left click or a right-button release, and a double click.
class TClickImage : public QLabel {
 public:
  using QLabel::QLabel;
  std::function<void()> OnClick, OnDblClick;

 protected:
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
};

// A check box image of a control word row: a click asks the service, the box itself
// changes only with the drive's state.
class TCheckImage : public TClickImage {
 public:
  TCheckImage(QWidget* Parent, bool Checked);
};

// Straight connector lines drawn once into an image at the window's scale and painted
// from it: grey, no anti-aliasing, mitred joins and square caps.
class TConnectorBox : public QWidget {
 public:
  struct TLine {
    int X1, Y1, X2, Y2;
  };
  TConnectorBox(QWidget* Parent, std::vector<TLine> ALines);
  void SetScale(double AScale);
  void SetLines(std::vector<TLine> ALines);
  const QImage& Buffer() const { return FBuffer; }

 protected:
  void resizeEvent(QResizeEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;

 private:
  void RedrawBufferLines();
  std::vector<TLine> FLines;
  double FScale = 1.0;
  QImage FBuffer;
};

// The scroll box the view lends to the commander: the commander's sizing and wheel find
// the control panel through it.
class TMainScrollBox : public QScrollArea, public TDashboardForm {
 public:
  explicit TMainScrollBox(TControlPanelForm* AForm);
  QScrollArea* DashboardPanel() const override;
  QScrollArea* MainScrollBox() const override { return const_cast<TMainScrollBox*>(this); }
  void ResizeDashGraphs(double Scale) override;
  bool ControlPanelShown() const override;
  void GoToDashBoard() override;
  void GoToCtrlpanel() override;
  void SetToggleSwitchesVisible(bool Visible) override;

 protected:
  // The page's scroll ranges follow the box's size.
  void resizeEvent(QResizeEvent* Event) override;

 private:
  TControlPanelForm* const FForm;
};

class TControlPanelForm : public QWidget {
 public:
  static constexpr int Bits = TControlPanelService::WordBits;

  TControlPanelForm();
  ~TControlPanelForm() override;

  void ApplicationExecute(TAppViewAction Action);
  // Binds the form to a service (none unbinds) and shows it once.
  void Bind(TControlPanelService* AService);
  void UpdateView();
  void SetDisabled();
  void SetScale(double Scale);
  // The pages: the dashboard in place of the control panel, and back.
  void GoToDashBoard();
  void GoToCtrlpanel();
  // The shown service while the view's client is connected: a log-out frees it first.
  TControlPanelService* LiveService() const;

  int GetNoOfWarnings() const;
  int GetFirstWarnIndex() const;
  bool IsDrivePRTree() const;

  void LeftPanelSizeBtnClick();
  void MiddlePanelSizeBtnClick();
  // The page's size from its columns: the scroll ranges, and the columns that take the
  // rest of the width placed again.
  void UpdateScrollBars();
  // The error or the first warning in the property inspector.
  void ErrorIcoClick();
  void WarnIcoClick();
  void HelpIcoClick();

  TApplicationView* AppView = nullptr;
  TMainScrollBox* MainScrollBox;
  QWidget* CPanel;
  QStatusBar* StatusBar;
  QLabel* StatusPanels[2];
  QWidget *PanelTop, *PanelLeft, *PanelMiddle, *PanelRight, *PanelMainBottom, *PanelBottomTitle;
  // The title bars of the top columns and the bottom titles over their panels.
  QWidget *PanelLeftTitle, *PanelMiddleTitle, *PanelRightTitle;
  QLabel *IOForceTitleLbl, *SafetyTitleLbl, *MCIntfTitleLbl;
  QPushButton *LeftPanelSizeBtn, *MiddlePanelSizeBtn;
  QLabel *Label1, *ConnectionStatusInfoLbl, *FirmwareStatusInfoLbl, *MotorOnPic, *MotorOffPic, *MotorStatusLbl;
  QLabel *ActCtrlValueLbl, *ActStatValueLbl, *WarnCodeValueLbl, *ErrorCodeValueLbl, *ActOpMainStateValueLbl,
      *ActOpSubStateValueLbl, *OpStateStringLbl, *DemPosValueLbl, *ActPosValueLbl, *ForceFactorValueLbl,
      *MotorCurrentValueLbl, *LogSupVoltageValueLbl, *MotSupVoltageValueLbl, *Label14, *Label54;
  TClickImage *ErrorIco, *WarnIco, *HelpIco;
  QLabel* WarnErrorLbl;
  TConnectorBox* PaintBox1;
  // "Motion Command Interface".
  QWidget* PanelMCIntf;
  TMotionCmdPanel* MotionCmdPanel;
  // "IO Panel", "Safety Panel" and the additional variables.
  std::unique_ptr<TIOPanels> IOPanels;
  // The dashboard page, lent to the commander beside MainScrollBox.
  TDashboardPage* Dashboard;
  std::array<QFrame*, Bits> CtrlLineLeft{}, CtrlLineRight{};
  std::array<QLabel*, Bits> CtrlFlag{}, CtrlFlagCaption{}, StatusFlagCaption{}, StatFlag{}, WarnFlag{},
      WarnFlagCaption{}, CtrlSource{};
  std::array<TCheckImage*, Bits> CtrlFixCopyMaskChecked{}, CtrlFixCopyMaskUnChecked{}, CtrlFixChecked{},
      CtrlFixUnChecked{};

 private:
  void BuildStatus(QWidget* Parent);
  QWidget* BuildControlWord();
  QWidget* BuildStatusWords();
  QWidget* BuildValues();
  void BuildBottom();
  void BuildMotionCmdPanel();
  // A caption and its bold value label at design places of Panel.
  QLabel* ValueRow(QWidget* Panel, const char* Caption, const char* Name, QPoint CaptionAt, QRect ValueAt);
  // Everything at its design place for the scale, then the columns and ranges.
  void LayoutPage();
  // The columns side by side from their widths, each title bar as wide as its column,
  // the columns that take the rest.
  void PlaceColumns();
  // The IO and the safety panel take the widths of the columns above them; a hidden one
  // takes none.
  int BottomPanelsWidth() const;
  void SetCaptions();
  void SetStatusText();
  // Steps 5a to 5e of an update: the live page.
  void ShowLive(bool W);
  void ShowControlWordRows(bool W);
  void ShowErrorAndWarnings(std::int32_t MainState);
  AnsiString FirmwareText() const;
  // The drive counts as running for the live page.
  bool DriveRuns() const;
  // A parameter's decimal value; Missing when the parameter is not there.
  std::int64_t ParameterValue(std::int32_t UPID, std::int64_t Missing) const;
  void SetGearLabels();
  void SetHidden(int Bit);
  void CheckClick(int Bit, bool CopyMask, bool Checked);
  // Folds a column to its narrow width or unfolds it, as its size button then shows.
  void Fold(QPushButton* Button, QWidget* APanel, const TColumnFold& How, bool Folded);
  void FitControlColumn();
  // What the page's placing depends on, besides the scale: the box, the columns and the
  // bottom band's panels as they are now.
  std::array<int, 12> PlacingInputs() const;
  // The colour of control word row Bit's value and caption, set only when it changes.
  void ShowSafetyBitColour(int Bit, bool Set);

  TServicePtr<TControlPanelService> FControlPanelService;
  TDevice* FDevice = nullptr;
  TServicePtr<TStatusService> FStatusService;
  TServicePtr<TParameterService> FParameterService;
  std::unique_ptr<TServiceClient> FServiceClient;
  double FScale;
  std::unique_ptr<TDesignLayout> FLayout;
  // The user folded or unfolded the control column: it no longer follows the page's width.
  bool FLeftFoldChosen = false;
  // The inputs and scale the page was last placed for: an update that changes neither
  // leaves the placing alone.
  std::array<int, 12> FPlacedFor{};
  double FPlacedScale = 0;
  // Per control word row: the colour its value and caption show (0 none set, 1 black,
  // 2 red).
  std::array<std::int8_t, Bits> FBitColourShown{};
};

}  // namespace vt
