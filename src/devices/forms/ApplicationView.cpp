// Application views and their factories; see ApplicationView.h.
#include "devices/forms/ApplicationView.h"

#include <QAction>
#include <QHeaderView>
#include <QLayout>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/Exceptions.h"
#include "ui/forms/ColumnsFitTexts.h"

namespace vt {

// ---- Factories ----

TApplicationViewFactory::~TApplicationViewFactory() {
  // FViews still owns the views during this loop, because members are destroyed only after the
  // destructor's body, so each pooled pointer is valid when its handler runs.
  for (TApplicationView* view : FViewPool) view->Execute(vaDestroy);
}

// The pool is searched by CommanderParent, which Release sets before it pools a view. A hit
// returns the same view without a second vaCreate, so its form keeps what it built the first time.
TApplicationView* TApplicationViewFactory::CreateView(QWidget* ACommander, TFormList& AFormList) {
  const auto pooled = std::find_if(FViewPool.begin(), FViewPool.end(),
                                   [&](const TApplicationView* v) { return v->CommanderParent == ACommander; });
  if (pooled != FViewPool.end()) return *pooled;
  // The view is owned by FViews before vaCreate is sent, so a handler that throws leaves it owned.
  // If CreateApplicationView itself throws, nothing has been added.
  TApplicationView* view = FViews.emplace_back(CreateApplicationView(ACommander, AFormList)).get();
  view->Execute(vaCreate);
  return view;
}

void TApplicationViewFactory::ReleaseView(TApplicationView* AView) {
  // Compares commander windows, not view pointers: releasing the same view twice, or a second view
  // of the same window, leaves the pool as it is. This keeps the pool at one view per window.
  const bool pooled = std::any_of(FViewPool.begin(), FViewPool.end(), [&](const TApplicationView* v) {
    return v->CommanderParent == AView->CommanderParent;
  });
  if (!pooled) FViewPool.push_back(AView);
}

void TApplicationViewFactory::ClearViewPool(QWidget* ACommander) {
  std::vector<TApplicationView*> gone;
  // The views leave the pool before any handler hears vaDestroy, so a handler that reaches the
  // factory cannot disturb a running walk over FViewPool. The list of removed pointers is needed
  // because erase_if drops them.
  std::erase_if(FViewPool, [&](TApplicationView* v) {
    if (v->CommanderParent != ACommander) return false;
    gone.push_back(v);
    return true;
  });
  for (TApplicationView* view : gone) {
    view->Execute(vaDestroy);
    // Frees the view, so this has to follow its vaDestroy; the pointer is dangling afterwards.
    std::erase_if(FViews, [&](const auto& v) { return v.get() == view; });
  }
}

std::unique_ptr<TApplicationView> TApplicationViewFactory::CreateApplicationView(QWidget*, TFormList&) {
  throw Exception("Abstract Error");
}

// ---- Views ----

void TApplicationView::Execute(TAppViewAction Action) {
  if (OnExecute) OnExecute(Action);
}

void TApplicationView::ActionExecute(QAction* Action, bool& Handled) {
  // Without a handler, Handled keeps the value the caller passed in.
  if (OnActionExecute) OnActionExecute(Action, Handled);
}

void TApplicationView::ActionUpdate(QAction* Action, bool& Handled) {
  if (OnActionUpdate) OnActionUpdate(Action, Handled);
}

AnsiString TApplicationView::GetStrVar(const AnsiString& AName) const {
  AnsiString value;
  // The handler exists only between ShowView and HideView; outside that time the empty value is
  // returned.
  if (FOnGetStrVar) FOnGetStrVar(AName, value);
  return value;
}

void TApplicationView::Lend(TLentControl& Lent, QWidget* AParent, bool AShow) {
  QWidget* control = Lent.Control;
  // The control is a QPointer, so this covers a control that was never set as well as one Qt has
  // already deleted.
  if (!control) return;
  // Has to be read before setParent below, since GiveBack uses it to find the way home.
  Lent.OldParent = control->parentWidget();
  Lent.Parent = AParent;
  if (AParent) {
    control->setParent(AParent);
    // Fills the parent's client area: its layout's, or its whole rectangle without one.
    if (QLayout* layout = AParent->layout())
      layout->addWidget(control);
    else
      control->setGeometry(AParent->rect());
  }
  // Comes last because QWidget::setParent hides the widget it moves. With no AParent the control
  // stays where it is and only its visibility changes.
  control->setVisible(AShow);
}

void TApplicationView::GiveBack(TLentControl& Lent) {
  QWidget* control = Lent.Control;
  if (!control) return;
  control->hide();
  // A control that was shown without a new parent never moved, so it is not added to its layout a
  // second time. If the old parent has been deleted meanwhile, the control stays where it is,
  // hidden.
  if (QWidget* home = Lent.OldParent; home && home != control->parentWidget()) {
    control->setParent(home);
    if (QLayout* layout = home->layout()) layout->addWidget(control);
  }
  Lent.Parent = nullptr;
}

void TApplicationView::Adopt(TLentControl& Lent, QWidget* AControl, const char* Redefinition) {
  // Checked before anything changes, so a refused control keeps its parent and visibility.
  // AControl itself must not be null, as it is used without a test.
  if (Lent.Control) throw Exception(Redefinition);
  Lent.Control = AControl;
  AControl->hide();
  Lent.OldParent = AControl->parentWidget();
  // Set while the view is shown: the new control joins the others at once.
  if (Lent.Parent) Lend(Lent, Lent.Parent, FVisible);
}

void TApplicationView::SetPanel(QWidget* APanel) { Adopt(FLentPanel, APanel, "panel redefinition not allowed"); }

void TApplicationView::SetPanel2(QWidget* APanel2) {
  Adopt(FLentPanel2, APanel2, "Panel2 redefinition not allowed");
}

void TApplicationView::SetStatusBar(QWidget* AStatusBar) {
  Adopt(FLentStatusBar, AStatusBar, "Status bar redefinition not allowed");
}

void TApplicationView::Initialize(TViewContext* AContext) {
  // Set before vaInit, so the handler can already read the context.
  ViewCtx = AContext;
  Execute(vaInit);
}

void TApplicationView::ShowView(TEntryItem* AEntry, QWidget* APanelParent, QWidget* APanel2Parent, QWidget*,
                                QWidget* AStatusBarParent, TGetStrVarEvent AOnGetStrVar) {
  if (FVisible) return;
  FOnGetStrVar = std::move(AOnGetStrVar);
  FEntry = AEntry;
  FModel = AEntry ? AEntry->Model() : nullptr;
  Lend(FLentPanel, APanelParent, true);
  // The form shows its second panel itself when it has something in it.
  Lend(FLentPanel2, APanel2Parent, false);
  Lend(FLentStatusBar, AStatusBarParent, true);
  // Set before vaShow, so the handler finds Visible() true, the entry and model in place and the
  // panels in their new parents.
  FVisible = true;
  Execute(vaShow);
}

void TApplicationView::HideView() {
  if (!FVisible) return;
  // Goes out before anything is taken down: the handler can still use Entry(), Model() and
  // GetStrVar(), for example to store what the user changed.
  Execute(vaHide);
  GiveBack(FLentPanel);
  GiveBack(FLentPanel2);
  GiveBack(FLentStatusBar);
  FEntry = nullptr;
  FModel = nullptr;
  FOnGetStrVar = nullptr;
  FVisible = false;
}

TViewContext* TApplicationView::Release(QWidget* ACommander) {
  // Must be set before ReleaseView, which decides by this window whether the view is pooled.
  CommanderParent = ACommander;
  Execute(vaDone);
  // Read after vaDone, so a context the handler makes or replaces is the one handed back.
  TViewContext* context = ViewCtx;
  ViewCtx = nullptr;
  FOwner->ReleaseView(this);
  return context;
}

QTreeWidget* NewReportList(QWidget* Parent, const char* Name, const QStringList& Columns) {
  auto* list = new QTreeWidget(Parent);
  list->setObjectName(Name);
  SetUpReportList(list, Columns);
  return list;
}

void SetUpReportList(QTreeWidget* List, const QStringList& Columns) {
  List->setRootIsDecorated(false);
  // Lets Qt measure one row and use its height for the rest, which holds only while the rows are
  // equally high.
  List->setUniformRowHeights(true);
  List->setSelectionMode(QAbstractItemView::SingleSelection);
  List->setEditTriggers(QAbstractItemView::NoEditTriggers);
  List->setHeaderLabels(Columns);
  KeepColumnsFittingTexts(List);
}

void SetUpValueList(QTreeWidget* List, const QString& WhatsThis, const QStringList& Columns) {
  SetUpReportList(List, Columns);
  List->setSelectionBehavior(QAbstractItemView::SelectRows);
  List->setContextMenuPolicy(Qt::CustomContextMenu);
  List->setWhatsThis(WhatsThis);
  // Otherwise the last column would grow to fill the list, whatever width it was given.
  List->header()->setStretchLastSection(false);
  List->setColumnWidth(0, 160);
  List->setColumnWidth(1, 100);
}

QVBoxLayout* NewLentPanel(QWidget* Form, QWidget*& Panel) {
  auto* layout = new QVBoxLayout(Form);
  layout->setContentsMargins(0, 0, 0, 0);
  Panel = new QWidget(Form);
  Panel->setObjectName("Panel");
  layout->addWidget(Panel);
  // This inner layout belongs to Panel and travels with it when it is lent. The outer one stays on
  // Form, and GiveBack uses it to put Panel back in place.
  auto* panelLayout = new QVBoxLayout(Panel);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  panelLayout->setSpacing(0);
  return panelLayout;
}

QTreeWidget* NewPanelReportList(QWidget* Form, QWidget*& MainPanel, const QStringList& Columns) {
  // This outer layout keeps the style's default margins, unlike the one in NewLentPanel; only the
  // layout inside MainPanel has none.
  auto* layout = new QVBoxLayout(Form);
  MainPanel = new QWidget(Form);
  MainPanel->setObjectName("MainPanel");
  layout->addWidget(MainPanel);
  auto* panelLayout = new QVBoxLayout(MainPanel);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  QTreeWidget* list = NewReportList(MainPanel, "ListView", Columns);
  panelLayout->addWidget(list);
  return list;
}

namespace {

const char* const TagProperty = "Tag";

}  // namespace

// An action without the property yields an invalid QVariant, which toInt() turns into 0.
int ActionTag(const QAction* Action) { return Action->property(TagProperty).toInt(); }

void SetActionTag(QAction* Action, int Tag) { Action->setProperty(TagProperty, Tag); }

}  // namespace vt
