// The dashboard: the control panel view's second page. A header with the drive's and the
// actuator's identity, five time graphs (position, velocity, force or torque, input power,
// motor supply voltage) with their window and all-time statistics, and three temperature
// gauges. While the page is visible every notification of the service records one sample
// per graph; one timer repaints the six boxes. Samples, statistics and temperatures live
// in the service, shared by every dashboard of the drive.
//
// Threads: the GUI thread only.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>

#include "controlpanel/DashboardData.h"
#include "controlpanel/forms/DashboardGraphs.h"

class QCheckBox;

namespace vt {

class TControlPanelService;
class TDashCanvas;
class TServiceClient;

// A box the dashboard draws into: on the widget, or through an image while software
// rendering is chosen.
class TDashPaintBox : public QWidget {
 public:
  using TDraw = std::function<void(TDashCanvas& Canvas, QSizeF Dest)>;
  TDashPaintBox(QWidget* Parent, TDraw ADraw);
  bool SoftwareRender = false;

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  TDraw FDraw;
};

class TDashboardPage : public QScrollArea {
 public:
  // Service: the shown service while its client is connected, else none.
  // Client: the view's client of the service's provider.
  TDashboardPage(QWidget* Parent, std::function<TControlPanelService*()> AService,
                 std::function<TServiceClient*()> AClient);
  ~TDashboardPage() override;

  // Header labels always, recording while the page is visible.
  void UpdateView();
  void GoToDashBoard(double Scale);
  void GoToCtrlpanel();
  void ResizeDashGraphs(double Scale);
  void SetToggleSwitchesVisible(bool Visible);

  void GraphTimeSelectCmbChange();
  void GraphResetButtonClick();
  void ToggleSwitch1Click();
  void Timer1Timer();
  void LabelCaptionToClipboard(QLabel* Label, const QPoint& GlobalPos);

  static double GraphListAvg(const TGraphValueList& Values);
  static double GraphListMin(const TGraphValueList& Values);
  static double GraphListMax(const TGraphValueList& Values);
  void InitDashGraphs();
  void InitDashGraphTemps();
  void ResetAlltimeStatForAll();

  // The sample clock of all graphs and the recording; tests set it.
  void SetClock(std::function<double()> Now, std::function<QDateTime()> WallNow);

  QWidget* Content;
  QLabel *SkSvg1, *SkLabel1, *SkLabel2, *SkLabel3;
  QWidget* DashLabelPanel;
  QLabel *ActuatorTypeLbl, *ActuatorArticleLbl, *ActuatorSerialLbl, *DriveTypeLbl, *DriveArticleLbl, *DriveSerialLbl,
      *MotorCableTypeLbl, *MotorCableLengthLbl, *DriveOpHoursLbl, *MotCpyArtNmbr, *DriveCpyArtNmbr;
  QCheckBox *ToggleSwitch1, *ToggleSwitch2;
  QPushButton *SpeedButton1, *GraphResetButton;
  QComboBox* GraphTimeSelectCmb;
  std::array<TDashPaintBox*, 6> PaintBoxes{};
  QWidget *EdgePanelRigth, *EdgePanelBottom;
  QTimer *Timer1, *FrameTimer;
  std::unique_ptr<TDrawDashGraph> PosGraph, VelocityGraph, ForceGraph, PowerGraph, VoltageGraph;
  bool ForceGraphRotative = false;
  QString IsRotParString;
  std::array<bool, 6> UpdateStatic{};
  bool RanOnceAtstart = false;
  int PrevMotCalbeType = -1;

 protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  // A click on one of the copyable value labels.
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void BuildHeader();
  // Fonts and the fixed controls' sizes for the scale.
  void ScaleControls(double s);
  void CreateDashBoardGraphs();
  void UpdateHeader(TControlPanelService* Service);
  void ClearHeader();
  void Record(TControlPanelService* Service);
  void RecordGraph(int Box, TDrawDashGraph& Graph, TGraphValueList& Values, TGraphStats& Stats, double Value);
  void RecordTemperatures(TControlPanelService* Service);
  void SwitchForceGraph(TControlPanelService* Service);
  void TakeThresholds(TControlPanelService* Service);
  void DrawBox(int Box, TDashCanvas& Canvas, QSizeF Dest);
  bool OnlyOpenDashboard() const;
  void EndVisit();

  std::function<TControlPanelService*()> FService;
  std::function<TServiceClient*()> FClient;
  std::array<float, 5> PrevGraphMin{}, PrevGraphMax{};
  double FScale = 1.0;
  // The page's font at scale 1.
  QFont FDesignFont;
  std::function<double()> FNow = SteadyNowMs;
  std::function<QDateTime()> FWallNow = [] { return QDateTime::currentDateTime(); };
};

}  // namespace vt
