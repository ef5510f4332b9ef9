// How the commander window follows its monitor's scale, keeps the tree panel's width,
// and lets the mouse wheel scroll the control panel's dashboard; see CommanderWindow.h.
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QWheelEvent>
#include <QWindow>

#include "controlpanel/forms/DashboardForm.h"
#include "devices/EntryTree.h"
#include "devices/forms/ModelTreeWidget.h"
#include "runtime/settings/ApplicationState.h"
#include "shell/forms/commander/CommanderWindow.h"
#include "shell/forms/startup/MainForm.h"
#include "ui/ScaleResult.h"
#include "ui/forms/NamedControl.h"

namespace vt {

namespace {

// The pixels per inch of a scale factor of 1.
constexpr double BaseDpi = 96.0;

// Draws the rows as the style does, each Height pixels high. A style sheet would give
// the rows the same height, but it makes the tree's every style call and paint go
// through the sheet's rules.
class TRowHeightDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  int Height = 0;
  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    return {QStyledItemDelegate::sizeHint(Option, Index).width(), Height};
  }
};

}  // namespace

void TTreeAppForm::ConnectSizing() {
  connect(Splitter, &QSplitter::splitterMoved, this, [this] { SplitterMoved(); });
  // The window exists from here on, so that its moves between monitors are seen.
  create();
  connect(windowHandle(), &QWindow::screenChanged, this, [this](QScreen*) {
    if (const double scale = WindowScale(); scale != ScaleResult()) FormAfterMonitorDpiChanged(scale);
  });
}

double TTreeAppForm::WindowScale() const {
  const QScreen* monitor = screen();
  return monitor ? monitor->logicalDotsPerInch() / BaseDpi : ScaleResult();
}

void TTreeAppForm::SetTreeViewItemHeight(int Height) {
  auto* rows = dynamic_cast<TRowHeightDelegate*>(MainTreeView->itemDelegate());
  if (!rows) {
    rows = new TRowHeightDelegate(MainTreeView);
    MainTreeView->setItemDelegate(rows);
  }
  rows->Height = Height;
  MainTreeView->doItemsLayout();
}

void TTreeAppForm::FormResize(double Scale) {
  SetScaleResult(Scale);
  ApplicationState().ScaleFactor = Scale;
  // A Qt tool bar never wraps: what does not fit goes into its extension menu.
  TopPanel->setFixedHeight(TopPanelHeight(Scale));
}

void TTreeAppForm::FormAfterMonitorDpiChanged(double Scale) {
  FormResize(Scale);
  SizeImages();
  UpdateDashBoardPanelSize();
  // An oscilloscope view draws for one scale: it is built again.
  const bool oscilloscope = FEntryManager && FEntryManager->GetPathStr().find("Oscilloscopes\\") != AnsiString::npos;
  if (CurrentDevice() && Panel->isVisible() && oscilloscope) {
    FDpiChanged = true;
    EntryManagerUpdate();
  }
}

void TTreeAppForm::SplitterMoved() {
  MainForm->Settings.TreeViewWidth = LeftPanel->width();
  UpdateDashBoardPanelSize();
}

TDashboardForm* TTreeAppForm::ControlPanelForm() {
  // Looked up each time: the form goes with its view, and no pointer outlives it.
  return ControlPanelCreated ? ChildOf<TDashboardForm>(this) : nullptr;
}

void TTreeAppForm::ShowCtrlPnlExecute(const std::function<void()>& SelectEntry) {
  TDashboardForm* form = ControlPanelForm();
  if (!form || !form->ControlPanelShown()) return SelectEntry();
  QScrollArea* dashboard = form->DashboardPanel();
  if (dashboard && dashboard->isVisible()) return form->GoToCtrlpanel();
  form->GoToDashBoard();
  form->SetToggleSwitchesVisible(CurrentState().Level == LevelDeveloper);
}

void TTreeAppForm::ShowCtrlPnlUpdate() {
  TDashboardForm* form = ControlPanelForm();
  QAction* action = Action("ShowCtrlPnl");
  const bool dashboard = form && form->ControlPanelShown() && form->DashboardPanel() &&
                         form->DashboardPanel()->isVisible();
  const bool toggle = form && form->ControlPanelShown();
  action->setProperty("ImageIndex", toggle && !dashboard ? 75 : 97);
  action->setToolTip(toggle && !dashboard ? "Show Dashboard" : "Show Control Panel");
}

void TTreeAppForm::UpdateDashBoardPanelSize() {
  if (TDashboardForm* form = ControlPanelForm()) form->ResizeDashGraphs(ScaleResult());
}

void TTreeAppForm::wheelEvent(QWheelEvent* Event) {
  Event->accept();  // the wheel over the window itself goes no further
  TDashboardForm* form = ControlPanelForm();
  if (!form) return;
  QScrollArea* dashboard = form->DashboardPanel();
  QScrollArea* box = dashboard && dashboard->isVisible() ? dashboard : form->MainScrollBox();
  if (!box) return;
  // A third of the signed delta, toward the start for a positive one.
  const QPoint delta = Event->angleDelta();
  if (delta.y() != 0) box->verticalScrollBar()->setValue(box->verticalScrollBar()->value() - delta.y() / 3);
  if (delta.x() != 0) box->horizontalScrollBar()->setValue(box->horizontalScrollBar()->value() - delta.x() / 3);
}

}  // namespace vt
