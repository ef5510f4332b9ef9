// The commander window's right panel: the view of the current entry, taken from its
// factory's pool for this window, its context kept in the entry while another entry is
// shown, and the window's actions offered to it first. See CommanderWindow.h.
#include <QAction>
#include <QLayout>
#include <QStatusBar>
#include <QTimer>

#include "controlpanel/forms/DashboardForm.h"
#include "devices/EntryTree.h"
#include "shell/forms/commander/CommanderWindow.h"

namespace vt {

void TTreeAppForm::ShowView(int Index) {
  if (!FCurrentEntry) return;
  HideCurrentView();
  FCurrentEntry->Selected = Index;
  if (Index < 0 || Index >= FCurrentEntry->GetContextCount()) {
    Panel->hide();
    return;
  }
  Panel->show();
  TApplicationViewFactory* factory = FCurrentEntry->Model()->View;
  FViewFactories.insert(factory);
  TApplicationView* view = factory->CreateView(this, FFormList);
  view->Initialize(FCurrentEntry->GetContext());
  FCurrentView = view;
  if (dynamic_cast<TDashboardForm*>(view->Panel())) ControlPanelCreated = true;
  // A view with a status bar of its own has the bottom strip to itself.
  if (view->StatusBar())
    BottomPanel->layout()->removeWidget(StatusBar1);
  else
    BottomPanel->layout()->addWidget(StatusBar1);
  view->ShowView(FCurrentEntry, Panel, Panel, TopPanel, BottomPanel,
                 [this](const AnsiString& Name, AnsiString& Value) { GetStrVar(Name, Value); });
}

void TTreeAppForm::HideCurrentView() {
  if (!FCurrentView) return;
  TApplicationView* view = std::exchange(FCurrentView, nullptr);
  view->HideView();
  TViewContext* context = view->Release(this);
  // Without its entry (its node went meanwhile) the context has no home any more.
  if (FCurrentEntry)
    FCurrentEntry->SetContext(context);
  else
    delete context;
  BottomPanel->layout()->addWidget(StatusBar1);
}

void TTreeAppForm::HideCurrentEntry() {
  HideCurrentView();
  if (FStatusClient.GetConnected()) FStatusClient.Disconnect();
  GlobalDevice = nullptr;
}

void TTreeAppForm::ClearViewPools() {
  // Also the factories whose entries went: a view left in their pool would outlive the
  // form it was made on, which goes with this window.
  for (TApplicationViewFactory* factory : std::exchange(FViewFactories, {})) factory->ClearViewPool(this);
}

bool TTreeAppForm::ActionOfferedToView(QAction* Action, bool Execute) {
  if (!FCurrentView) return false;
  bool handled = false;
  if (Execute)
    FCurrentView->ActionExecute(Action, handled);
  else
    FCurrentView->ActionUpdate(Action, handled);
  return handled;
}

void TTreeAppForm::ActionListExecute(QAction* Action) {
  // A command may change what the actions show (a setting, a checked item): they follow
  // once it has run.
  QTimer::singleShot(0, this, [this] { ActionListUpdate(); });
  if (ActionOfferedToView(Action, true)) return;
  if (const auto command = FCommands.find(Action); command != FCommands.end()) command->second();
}

}  // namespace vt
