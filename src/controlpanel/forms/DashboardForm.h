// What a commander window asks of its control-panel form: the dashboard graphs follow
// the window's scale, and the mouse wheel over the window scrolls the dashboard (or,
// while it is hidden, the control panel's own scroll box). The control-panel form
// implements it; the commander finds it among its own forms, and its Control Panel
// command switches the form's pages. GUI thread only.
#pragma once

class QScrollArea;

namespace vt {

class TDashboardForm {
 public:
  virtual ~TDashboardForm() = default;
  virtual QScrollArea* DashboardPanel() const = 0;
  virtual QScrollArea* MainScrollBox() const = 0;
  // Lays the dashboard graphs out for the scale factor.
  virtual void ResizeDashGraphs(double Scale) = 0;
  // The Control Panel command toggles between the pages while the control panel is shown.
  virtual bool ControlPanelShown() const = 0;
  virtual void GoToDashBoard() = 0;
  virtual void GoToCtrlpanel() = 0;
  // The dashboard's developer switches.
  virtual void SetToggleSwitchesVisible(bool Visible) = 0;
};

}  // namespace vt
