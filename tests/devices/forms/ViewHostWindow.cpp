// The view tests' stand-in for a commander window; see ViewHostWindow.h.
#include "ViewHostWindow.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "devices/Device.h"
#include "devices/DeviceManager.h"

using namespace vt;

namespace {

// Keeps at most one view on show and moves its context between the view and the tree entry it
// belongs to. A new selection reaches SelectionChanged through the entry manager and goes on to
// ShowEntry, which first lets HideCurrent put the old view away. Closing keeps a fixed order: the
// current view is released, then the pools are cleared, and the entry manager goes last because
// HideCurrent still searches it.
QWidget* NewPanel(QWidget* Parent, const char* Name) {
  auto* panel = new QWidget(Parent);
  panel->setObjectName(Name);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  return panel;
}

}  // namespace

void AddToProjectTree(TDevice& Device) {
  TModelManager& model = DeviceManager()->ModelManager();
  // Lives until the function returns, so the caption and the insertion fall within the same
  // update.
  TModelUpdate bracket(&model);
  Device.Model()->SetCaption(Device.GetModelCaption());
  model.Root()->AddChild(Device.Model());
}

TViewHostWindow::TViewHostWindow(TModelManager* AModel) {
  setObjectName("ViewHostWindow");
  resize(900, 520);
  auto* layout = new QHBoxLayout(this);
  Tree = new TModelTreeWidget(this);
  Tree->setObjectName("TreeView");
  Tree->setMaximumWidth(280);
  layout->addWidget(Tree);
  auto* right = new QVBoxLayout;
  layout->addLayout(right, 1);
  TopPanel = NewPanel(this, "TopPanel");
  ContentPanel = NewPanel(this, "ContentPanel");
  BottomPanel = NewPanel(this, "BottomPanel");
  right->addWidget(TopPanel);
  right->addWidget(ContentPanel, 1);
  right->addWidget(BottomPanel);
  OwnStatusBar = new QStatusBar(BottomPanel);
  OwnStatusBar->setObjectName("OwnStatusBar");
  BottomPanel->layout()->addWidget(OwnStatusBar);
  Entries = std::make_unique<TEntryManager>(AModel, Tree);
  Entries->OnUpdate = [this](TEntryManager*) { SelectionChanged(); };
}

TViewHostWindow::~TViewHostWindow() { Close(); }

void TViewHostWindow::SelectionChanged() {
  TTreeNode* node = Tree->Selected();
  TEntryItem* entry = node ? node->Data() : nullptr;
  // An update that leaves the same entry selected does not rebuild its view. With nothing selected
  // the entry is null, which only hides the current view.
  if (entry != FShownEntry) ShowEntry(entry);
}

void TViewHostWindow::HideCurrent() {
  if (!CurrentView) return;
  CurrentView->HideView();
  TViewContext* context = CurrentView->Release(this);
  // The entry is gone when its node was released meanwhile; so is its context then.
  bool listed = false;
  for (int i = 0; i < Entries->GetCount(); ++i) listed = listed || Entries->GetItem(i) == FShownEntry;
  // Until the search has found it, the entry pointer is only compared and not followed. A listed
  // entry takes the context back; otherwise the context has no owner left and is deleted here.
  if (listed)
    FShownEntry->SetContext(context);
  else
    delete context;
  CurrentView = nullptr;
  FShownEntry = nullptr;
  OwnStatusBar->show();
}

void TViewHostWindow::ShowEntry(TEntryItem* AEntry) {
  // Must come before FShownEntry is overwritten, since the old context is stored under that
  // pointer. Showing the same entry again therefore gets its context back.
  HideCurrent();
  FShownEntry = AEntry;
  if (!AEntry) return;
  AEntry->Selected = 0;
  if (AEntry->GetContextCount() == 0) {
    ContentPanel->hide();
    return;
  }
  ContentPanel->show();
  TApplicationViewFactory* factory = AEntry->Model()->View;
  // A set holds each factory once, however often its views are shown, and Close() clears the pools
  // from it.
  FFactories.insert(factory);
  CurrentView = factory->CreateView(this, FormList);
  CurrentView->Initialize(AEntry->GetContext());
  if (CurrentView->StatusBar()) OwnStatusBar->hide();
  CurrentView->ShowView(AEntry, ContentPanel, ContentPanel, TopPanel, BottomPanel,
                        [this](const AnsiString& AName, AnsiString& AValue) {
                          // An unknown name leaves AValue as the caller passed it.
                          if (const auto it = Vars.find(AName); it != Vars.end()) AValue = it->second;
                        });
}

void TViewHostWindow::Close() {
  if (FClosed) return;
  // Set first, so that the destructor's call after an explicit Close() does nothing.
  FClosed = true;
  HideCurrent();
  for (TApplicationViewFactory* factory : FFactories) factory->ClearViewPool(this);
  Entries.reset();
}
