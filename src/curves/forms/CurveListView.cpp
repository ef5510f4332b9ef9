// The curve list view; see CurveListView.h.
#include "curves/forms/CurveListView.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "curves/Curve.h"
#include "curves/CurveManager.h"
#include "curves/CurveService.h"
#include "curves/forms/CurveDataView.h"
#include "curves/forms/CurveViewForm.h"
#include "curves/forms/WizardForm.h"
#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/ModelTree.h"
#include "devices/forms/PropertyInspector.h"
#include "devices/services/StatusService.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/TextConversion.h"
#include "runtime/forms/GuardedApplication.h"
#include "runtime/objects/LookAgain.h"
#include "runtime/objects/SoleInstance.h"
#include "runtime/settings/Translations.h"
#include "runtime/tasks/Services.h"
#include "sl/values/Dictionary.h"
#include "ui/ImageList.h"
#include "ui/forms/ColumnsFitTexts.h"
#include "ui/forms/NamedControl.h"

namespace vt {

namespace {

// Shows a curve service's two lists, the edit curves above and the download curves below, and
// turns clicks, keys, menus and drags into changes of them. Binding a service connects a client
// whose update callback rebuilds both lists. Deleting, undeleting, moving and copying collect
// curve pointers, store an action and run later in the client's step, which first drops curves
// that are no longer listed. Creating, editing, joining and numbering run at once inside an update
// bracket. The rows hold plain pointers to the service's curves, so they have to be rebuilt when
// curves go.
enum TListImage {
  EditCurveImage = 27,
  AutoNumerateImage = 96,
  DownloadImageIndex = 105,
  UploadImageIndex = 106,
  ChangeWarningImage = 115,
  DownloadedImage = 126,
  ChangedImage = 127,
  DeletedImage = 128,
  NotDownloadedImage = 129,
};

constexpr int UpperHeight = 337;
constexpr int DividerHeight = 5;
constexpr int StatusPanelWidth = 150;

QString Text(std::u16string_view Key) { return ToQString(GetInfoSysText(Key)); }

// Yes while Service is still there: the scheduler runs on while the question is open, and
// a log-out meanwhile frees it.
bool AnsweredYes(const TCurveService* Service, std::u16string_view Key, TMsgDlgType Type, TMsgDlgBtn Other) {
  // Run gives no value once the service is gone, and an empty optional does not equal mrYes. A
  // true result therefore also tells the caller that Service can still be used.
  return TLookAgain(Service).Run([&] {
    return MessageDlg(GetInfoSysText(Key), Type, MsgDlgButton(mbYes) | MsgDlgButton(Other));
  }) == mrYes;
}

// FillList stores the pointer under UserRole; the row does not own the curve. No item, or a row
// without a pointer, gives null.
TCurve* CurveOf(const QTreeWidgetItem* Item) {
  return Item ? static_cast<TCurve*>(Item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

// A curve list: whole rows selected, several at a time, dragged and dropped between the
// two lists and within the help list, the form deciding what a drop does.
class TCurveList : public QTreeWidget {
 public:
  TCurveList(QWidget* Parent, const char* Name, TCurveListViewForm* AForm) : QTreeWidget(Parent), FForm(AForm) {
    setObjectName(Name);
    setColumnCount(6);
    setHeaderLabels({"Name", "ID", "Type", "Setpoint Wizard", "Length", "No. of Setpoints"});
    const int widths[] = {100, 25, 140, 140, 70, 90};
    for (int i = 0; i < 6; ++i) setColumnWidth(i, widths[i]);
    KeepColumnsFittingTexts(this);
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setContextMenuPolicy(Qt::CustomContextMenu);
  }

 protected:
  void dragEnterEvent(QDragEnterEvent* Event) override { Accept(Event); }
  void dragMoveEvent(QDragMoveEvent* Event) override { Accept(Event); }
  void dropEvent(QDropEvent* Event) override {
    if (!Accept(Event)) return;
    // The base class is not called: it would move the rows themselves, while here the form changes
    // the service and the lists are filled from that.
    FForm->DragDrop(this, SourceOf(Event), RowAt(Event));
  }
  bool viewportEvent(QEvent* Event) override {
    // Tooltip events of an item view arrive at its viewport, so the position already has the
    // coordinates itemAt expects. The edit list, known by its object name, keeps the default
    // handling.
    if (Event->type() != QEvent::ToolTip || objectName() != "DownloadCurveView")
      return QTreeWidget::viewportEvent(Event);
    auto* help = static_cast<QHelpEvent*>(Event);
    const QString tip = FForm->DownloadCurveViewInfoTip(itemAt(help->pos()));
    if (tip.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), tip, this);
    return true;
  }

 private:
  // Null when the drag started in another application or in a widget that is no tree; DragOver
  // refuses both.
  QTreeWidget* SourceOf(QDropEvent* Event) const { return qobject_cast<QTreeWidget*>(Event->source()); }
  // Gives -1 over the empty space below the rows. DragOver allows that for a copy, but not for a
  // move within the edit list.
  int RowAt(QDropEvent* Event) const {
    const QTreeWidgetItem* item = itemAt(Event->position().toPoint());
    return item ? indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)) : -1;
  }
  bool Accept(QDropEvent* Event) {
    const bool ok = FForm->DragOver(this, SourceOf(Event), RowAt(Event));
    if (ok) {
      // After a move Qt deletes the dragged rows from the source list; a copy action leaves them,
      // so that the service alone decides what leaves a list.
      Event->setDropAction(Qt::CopyAction);
      Event->accept();
    } else {
      Event->ignore();
    }
    return ok;
  }

  TCurveListViewForm* FForm;
};

// The five-pixel bar between the halves: dragging it moves the border.
class TDivider : public QWidget {
 public:
  TDivider(QWidget* Parent, std::function<void(int)> AOnMove, bool& AResizing)
      : QWidget(Parent), FOnMove(std::move(AOnMove)), FResizing(AResizing) {
    setObjectName("Divider");
    setFixedHeight(DividerHeight);
    setCursor(Qt::SizeVerCursor);
  }

 protected:
  void mousePressEvent(QMouseEvent*) override { FResizing = true; }
  void mouseMoveEvent(QMouseEvent* Event) override {
    // The position is measured from the bar's own top, and the bar travels with the border. Each
    // value is thus the distance still to go, not the total since the press.
    if (FResizing) FOnMove(static_cast<int>(Event->position().y()));
  }
  void mouseReleaseEvent(QMouseEvent*) override { FResizing = false; }

 private:
  std::function<void(int)> FOnMove;
  // Refers to the form's own flag, which the form also clears when a new curve is created.
  bool& FResizing;
};

QAction* NewAction(QWidget* Owner, const char* Name, const char* Caption) {
  auto* action = Named(new QAction(Caption, Owner), Name);
  // The hint is the caption without its key mark: "Curv&e" shows as "Curve".
  action->setToolTip(QString(Caption).remove('&'));
  return action;
}

// The caption from the language table; the hint the same without "&".
void CaptionFromTable(QAction* Action, std::u16string_view Key) {
  const QString caption = Text(Key);
  // An empty text leaves the action the caption it was made with.
  if (caption.isEmpty() || Action->text() == caption) return;
  Action->setText(caption);
  Action->setToolTip(QString(caption).remove('&'));
}

// The move bar's glyphs: one arrow (the selection) or two (all), down or up; a cross.
QIcon Glyph(int Arrows, bool Down) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  if (Arrows == 0) {
    painter.setPen(QPen(QColor(200, 30, 30), 2.4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    painter.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
    return QIcon(pixmap);
  }
  painter.setPen(QPen(QColor(31, 59, 99), 0.8));
  painter.setBrush(QColor(58, 123, 213));
  for (int i = 0; i < Arrows; ++i) {
    // Each arrow is 7 high on the 16 by 16 pixmap. A single one runs from 4 to 11; two run from
    // 1.5 to 8.5 and from 8 to 15. Down merely swaps which end is the tip.
    const qreal y = Arrows == 1 ? 4 : 1.5 + i * 6.5;
    const qreal tip = Down ? y + 7 : y, base = Down ? y : y + 7;
    painter.drawPolygon(QPolygonF({QPointF(2, base), QPointF(14, base), QPointF(8, tip)}));
  }
  return QIcon(pixmap);
}

QToolBar* NewToolBar(QWidget* Parent, const char* Name, std::initializer_list<QAction*> Actions) {
  auto* bar = Named(new QToolBar(Parent), Name);
  bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  for (QAction* action : Actions) bar->addAction(action);
  return bar;
}

QLabel* NewHeader(QWidget* Parent, const char* Name, const char* Caption) {
  auto* header = Named(new QLabel(Caption, Parent), Name);
  header->setStyleSheet("QLabel { background: #4a6a94; color: white; font-weight: bold; padding: 2px; }");
  return header;
}

// A copy of Curve that owns its own info and setpoints.
std::unique_ptr<TCurve> CopyOf(const TCurve& Curve) {
  TRef<TSLDictionary> info = MakeRef<TSLDictionary>();
  TRef<TSLDictionary> data = MakeRef<TSLDictionary>();
  Curve.SaveInfoToDict(*info);
  Curve.SaveDataToDict(*data);
  auto copy = std::make_unique<TCurve>(*info, *data);
  // The copy carries what the two save calls wrote. The service is not taken from the dictionaries
  // but set here by hand.
  copy->SetCurveSrv(Curve.CurveSrv());
  return copy;
}

}  // namespace

// Returned by reference, so the source of the keys can be replaced. The default asks for the keys
// held at this moment, not those of the last event Qt handled.
std::function<Qt::KeyboardModifiers()>& TransferKeyState() {
  static std::function<Qt::KeyboardModifiers()> state = [] { return QApplication::queryKeyboardModifiers(); };
  return state;
}

// ---- The factory ----

std::unique_ptr<TApplicationView> TCurveListViewFactory::CreateApplicationView(QWidget* A_CommanderParent,
                                                                               TFormList& FFormList) {
  auto form = std::make_unique<TCurveListViewForm>();
  // Taken before form is moved into the view. The callback below keeps this plain pointer, so the
  // form has to live as long as the callback can be called.
  TCurveListViewForm* f = form.get();
  if (TDeviceManager* devices = DeviceManager()) f->LocalImageList = devices->ModelManager().ImageList();
  auto view = MakePanelAndStatusView(this, A_CommanderParent, FFormList, std::move(form));
  view->OnActionUpdate = [f](QAction* Action, bool& Handled) { f->ActionUpdate(Action, Handled); };
  // "&Save" is left to the commander, which saves the project with the curves.
  return view;
}

// Called by ShowPopup with the finished menu just before it opens; the default does nothing.
std::function<void(QMenu&)>& PopupShown() {
  static std::function<void(QMenu&)> shown = [](QMenu&) {};
  return shown;
}

void InstallCurveListView() {
  InstallWizardForm();
  InstallCurveViewForm();
  // The factory is stored before it is registered, as the manager gets a plain pointer to it and
  // does not own it.
  SoleInstance<TCurveListViewFactory>() = std::make_unique<TCurveListViewFactory>();
  if (CurveManager) CurveManager->RegisterViewFactory(SoleInstance<TCurveListViewFactory>().get());
}

void RemoveCurveListView() {
  // Undone in reverse order: the manager lets go of the factory before it is destroyed, and the
  // windows installed first go last.
  if (CurveManager) CurveManager->RegisterViewFactory(nullptr);
  SoleInstance<TCurveListViewFactory>().reset();
  RemoveCurveViewForm();
  RemoveWizardForm();
}

// ---- The form ----

TCurveListViewForm::TCurveListViewForm() {
  setObjectName("CurveListViewForm");
  setWindowTitle("Curves");
  resize(760, 700);
  QVBoxLayout* panelLayout = NewLentPanel(this, Panel);

  auto* upperLayout = new QVBoxLayout(UpperPanel = Named(new QWidget(Panel), "UpperPanel"));
  upperLayout->setContentsMargins(0, 0, 0, 0);
  upperLayout->setSpacing(0);
  UpperPanel->setFixedHeight(UpperHeight);
  upperLayout->addWidget(NewHeader(UpperPanel, "EditHeader", "Edit Window"));
  CreateCurveAct = NewAction(UpperPanel, "CreateCurveAct", "Curv&e");
  EditProperties = NewAction(UpperPanel, "EditProperties", "Edit Properties");
  JoinCurves = NewAction(UpperPanel, "JoinCurves", "Join Curves");
  EditCurveValues = NewAction(UpperPanel, "EditCurveValues", "Edit Curve Values");
  Select = NewAction(UpperPanel, "Select", "Show Curve ");
  upperLayout->addWidget(
      NewToolBar(UpperPanel, "CurveTlb", {CreateCurveAct, EditProperties, EditCurveValues, JoinCurves}));
  HelpCurveView = new TCurveList(UpperPanel, "HelpCurveView", this);
  upperLayout->addWidget(HelpCurveView, 1);
  panelLayout->addWidget(UpperPanel);

  // On the lent panel, where the commander window finds them and their keys work.
  Delete = NewAction(Panel, "Delete", "Delete");
  Delete->setShortcut(QKeySequence::Delete);
  Delete->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  Panel->addAction(Delete);
  UndeleteAct = NewAction(Panel, "UndeleteAct", "UnDelete");
  MoveAllDown = NewAction(Panel, "MoveAllDown", "Copy All to Download  Window");
  MoveSelDown = NewAction(Panel, "MoveSelDown", "Copy Selected to Download Window");
  MoveSelUp = NewAction(Panel, "MoveSelUp", "Copy Selected to Edit Window");
  MoveAllUp = NewAction(Panel, "MoveAllUp", "Copy All to Edit Window");
  Upload = NewAction(Panel, "Upload", "Upload from Controller");
  Download = NewAction(Panel, "Download", "Download to Controller");
  AutoNumerate = NewAction(Panel, "AutoNumerate", "");
  // The number is the count of arrows and the flag their direction, true for down. For Delete the
  // count 0 selects the cross, which ignores the flag.
  const std::pair<QAction*, std::pair<int, bool>> glyphs[] = {
      {MoveAllDown, {2, true}}, {MoveSelDown, {1, true}}, {MoveSelUp, {1, false}},
      {MoveAllUp, {2, false}},  {Delete, {0, true}}};
  for (const auto& [action, glyph] : glyphs) action->setIcon(Glyph(glyph.first, glyph.second));
  panelLayout->addWidget(NewToolBar(Panel, "MoveTlb", {MoveAllDown, MoveSelDown, MoveSelUp, MoveAllUp, Delete}));
  Divider = new TDivider(Panel, [this](int Delta) { MoveDivider(Delta); }, FResizing);
  panelLayout->addWidget(Divider);

  panelLayout->addWidget(NewHeader(Panel, "DownloadHeader", "Download Window"));
  auto* buttons = Named(new QWidget(Panel), "DownloadButtons");
  auto* buttonLayout = new QHBoxLayout(buttons);
  buttonLayout->setContentsMargins(2, 2, 2, 2);
  const std::pair<const char*, QAction*> flat[] = {
      {"DownloadBtn", Download}, {"UploadBtn", Upload}, {"AutoNumerateBtn", AutoNumerate}};
  for (const auto& [name, action] : flat) {
    auto* button = Named(new QToolButton(buttons), name);
    button->setDefaultAction(action);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    buttonLayout->addWidget(button);
  }
  ChangeWarningBtn = Named(new QToolButton(buttons), "ChangeWarningBtn");
  ChangeWarningBtn->setText("Curves have changed! Please download");
  ChangeWarningBtn->setAutoRaise(true);
  ChangeWarningBtn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  ChangeWarningBtn->hide();
  buttonLayout->addWidget(ChangeWarningBtn);
  buttonLayout->addStretch(1);
  panelLayout->addWidget(buttons);
  DownloadCurveView = new TCurveList(Panel, "DownloadCurveView", this);
  panelLayout->addWidget(DownloadCurveView, 1);

  StatusBar = Named(new QStatusBar(Panel), "StatusBar");
  StatusBar->setSizeGripEnabled(false);
  StatusPanel1 = Named(new QLabel("Curves", StatusBar), "StatusPanel1");
  StatusPanel2 = Named(new QLabel(StatusBar), "StatusPanel2");
  StatusPanel1->setMinimumWidth(StatusPanelWidth);
  StatusPanel2->setMinimumWidth(StatusPanelWidth);
  StatusPanel2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  StatusBar->addWidget(StatusPanel1);
  StatusBar->addWidget(StatusPanel2, 1);
  panelLayout->addWidget(StatusBar);
  // Made after the status bar and the button row it is given. The handler tests for the service
  // because the form may be unbound when it is called.
  DownloadProgress = std::make_unique<TTransferProgress>(*StatusBar, *buttons, [this] {
    if (FCurveService) FCurveService->CancelDownload();
  });
  // Placed before the warning button and so before the stretch, which keeps it next to the other
  // buttons.
  buttonLayout->insertWidget(buttonLayout->indexOf(ChangeWarningBtn), DownloadProgress->CancelButton);

  connect(Delete, &QAction::triggered, this, [this] { DeleteExecute(); });
  connect(CreateCurveAct, &QAction::triggered, this, [this] {
    FResizing = false;
    Edit([](TCurveService& Service) { Service.CreateNew(); });
  });
  connect(EditProperties, &QAction::triggered, this, [this] {
    if (TCurve* curve = EditableCurve()) Edit([curve](TCurveService& Service) { Service.EditCurveProperties(curve); });
  });
  // EditableCurve may give null here; ShowCurveDataView then returns without opening a window.
  connect(EditCurveValues, &QAction::triggered, this, [this] { ShowCurveDataView(this, EditableCurve()); });
  connect(Select, &QAction::triggered, this, [this] { ShowSelectedCurve(); });
  connect(JoinCurves, &QAction::triggered, this, [this] {
    // The selection is copied when the action fires, so a rebuild of the lists during the change
    // does not alter what is joined.
    Edit([curves = Curves(HelpCurveView, true)](TCurveService& Service) { Service.JoinEdit(curves); });
  });
  connect(UndeleteAct, &QAction::triggered, this, [this] {
    if (!Idle()) return;
    TempCurvesList.clear();
    // Selected curves that carry no delete mark are passed over.
    for (TCurve* curve : Curves(DownloadCurveView, true))
      if (curve->DeleteRequest()) TempCurvesList.push_back(curve);
    Request(caUndelete);
  });
  const std::pair<QAction*, std::pair<QTreeWidget*, bool>> copies[] = {{MoveAllDown, {HelpCurveView, false}},
                                                                       {MoveSelDown, {HelpCurveView, true}},
                                                                       {MoveSelUp, {DownloadCurveView, true}},
                                                                       {MoveAllUp, {DownloadCurveView, false}}};
  // Each handler copies its own pair, since the table is gone once the constructor returns. The
  // flag tells whether the selection or the whole list is copied, and the source list gives the
  // direction.
  for (const auto& [action, from] : copies)
    connect(action, &QAction::triggered, this, [this, from = from] {
      if (!Idle()) return;
      ObjOverList = Curves(from.first, from.second);
      Request(from.first == HelpCurveView ? caCopyDown : caCopyUp);
    });
  connect(AutoNumerate, &QAction::triggered, this, [this] {
    Edit([](TCurveService& Service) { Service.AutoNumerateCurves(); });
  });
  connect(Upload, &QAction::triggered, this, [this] { UploadExecute(); });
  connect(Download, &QAction::triggered, this, [this] { DownloadExecute(); });
  for (QTreeWidget* list : {HelpCurveView, DownloadCurveView}) {
    connect(list, &QTreeWidget::itemSelectionChanged, this, [this, list] {
      UpdateActions();
      ListChanged(list);
    });
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* Item) { ShowCurve(CurveOf(Item)); });
    connect(list, &QWidget::customContextMenuRequested, this,
            [this, list](const QPoint& At) { ShowPopup(list, At); });
  }
  // The actions follow the service and the focus once the events are served.
  ConnectIdleCheck(this, [this] {
    if (FCurveService) UpdateActions();
  });
  UpdateActions();
}

TCurveListViewForm::~TCurveListViewForm() = default;

void TCurveListViewForm::ApplicationExecute(TAppViewAction Action) {
  if (Action == vaShow) {
    // A missing view or model, or a service of another kind, ends as null, which Bind takes as
    // nothing to show.
    TDeviceService* service = AppView && AppView->Model() ? AppView->Model()->Data().As<TDeviceService>() : nullptr;
    Bind(dynamic_cast<TCurveService*>(service));
  } else if (Action == vaHide) {
    // Unbound: the entry, and its service, may go while hidden.
    Bind(nullptr);
  }
}

void TCurveListViewForm::ActionUpdate(QAction* Action, bool& Handled) {
  const int tag = ActionTag(Action);
  // Open and save are answered here and stay enabled; for other actions Handled is left as it
  // came.
  if (tag == OpenActionTag || tag == SaveActionTag) {
    Action->setEnabled(true);
    Handled = true;
  }
  StatusBarUpdate();
}

void TCurveListViewForm::Bind(TCurveService* AService) {
  // The old connection ends before anything else changes. The inspector is compared with the old
  // service's properties further down, so that too has to come before FCurveService is replaced.
  if (Connected()) FServiceClient->Disconnect();
  // The inspector shows the service bound, and nothing of one that goes.
  if (TPropertyInspector* inspector = PropertyInspector()) {
    if (AService)
      inspector->EditObjectProperties(AService, &AService->PropertyList());
    else if (FCurveService && inspector->IsAssignedTo(&FCurveService->PropertyList()))
      inspector->Clear();
  }
  // A pending action and the pointers collected for it belong to the former service's curves and
  // must not reach the next one's step.
  ActionRequest = caNone;
  ObjOverList.clear();
  ObjUnderList.clear();
  TempCurvesList.clear();
  FCurveService = AService;
  FStatusService = AService ? AService->StatusService() : nullptr;
  // The factory sets the image list after the constructor has run, so the icons are taken here and
  // not there.
  TakeImages();
  if (FCurveService) {
    // The client is made once and connected to each new service's provider. Its callbacks read
    // FCurveService, which is why that is set first.
    if (!FServiceClient) {
      FServiceClient = std::make_unique<TServiceClient>();
      FServiceClient->OnUpdate = [this](TServiceClient*) { BuildListView(); };
      FServiceClient->OnExecute = [this](TServiceClient*) { ServiceClientExecute(); };
    }
    FServiceClient->Connect(&FCurveService->Provider());
  }
  BuildListView();
}

bool TCurveListViewForm::Connected() const { return FServiceClient && FServiceClient->GetConnected(); }

bool TCurveListViewForm::Online() const { return FStatusService && FStatusService->GetOnline(); }

// ---- The lists ----

void TCurveListViewForm::BuildListView() {
  FillList(HelpCurveView, false);
  FillList(DownloadCurveView, true);
  UpdateActions();
}

void TCurveListViewForm::FillList(QTreeWidget* List, bool Download) {
  // Without the blocker, clearing the rows could raise selection signals and run UpdateActions and
  // ListChanged on a half-filled list. The selection is lost with the old rows and is not
  // restored.
  const QSignalBlocker quiet(List);
  List->setUpdatesEnabled(false);
  List->clear();
  const int count = !FCurveService             ? 0
                    : Download ? FCurveService->GetNumberOfDownloadCurves()
                               : FCurveService->GetNumberOfHelpCurves();
  // Without a manager the type and wizard columns stay empty; without a service the count is 0 and
  // so is the list.
  const TCurveManager* manager = CurveManager.get();
  for (int i = 0; i < count; ++i) {
    TCurve* curve = Download ? FCurveService->GetDownloadCurveAtIndex(i) : FCurveService->GetHelpCurveAtIndex(i);
    auto* item = new QTreeWidgetItem(List);
    item->setText(0, AnsiToQString(curve->GetCurveName()));
    item->setText(1, QString::number(curve->GetID()));
    if (manager) {
      item->setText(2, AnsiToQString(manager->GetCurveTypeCaption(curve->GetCurveType())));
      item->setText(3, AnsiToQString(curve->GetWizardCaption()));
    }
    item->setText(4, LengthText(*curve));
    item->setText(5, QString::number(curve->GetNoOfSetPoints()));
    item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(curve)));
    const int image = Download ? DownloadImage(*curve) : EditCurveImage;
    if (image >= 0) item->setIcon(0, Icon(image));
  }
  List->setUpdatesEnabled(true);
}

// The X length in the current unit system, as the drive's raw value shows it.
QString TCurveListViewForm::LengthText(const TCurve& Curve) const {
  const TUnitService* units = FCurveService ? FCurveService->UnitService() : nullptr;
  if (!units) return {};
  try {
    const TDeviceUnit& unit = units->GetUnitWithUUID(Curve.GetXDimUUID());
    const TUnitSystem system = units->GetUnitSystem();
    const auto raw = static_cast<std::int32_t>(unit.ValToInt(Curve.GetXLength(), usSI));
    return AnsiToQString(unit.IntToValStr(raw, system, 1.0, true, {})) + " " + ToQString(unit.GetUnitCaption(system));
  } catch (const Exception&) {
    // A unit the drive does not know shows no length.
    return {};
  }
}

int TCurveListViewForm::DownloadImage(const TCurve& Curve) const {
  // The order of the tests is the precedence: offline shows no icon, not downloaded wins over a
  // delete mark, and a delete mark over a change. DownloadCurveViewInfoTip tests in the same
  // order, so icon and tip agree; change both together.
  if (!Online()) return -1;
  if (!Curve.GetDownloaded()) return NotDownloadedImage;
  if (Curve.DeleteRequest()) return DeletedImage;
  return Curve.Changed() ? ChangedImage : DownloadedImage;
}

QString TCurveListViewForm::DownloadCurveViewInfoTip(const QTreeWidgetItem* Item) const {
  const TCurve* curve = CurveOf(Item);
  if (!Online() || !curve) return {};
  if (!curve->GetDownloaded()) return Text(u"CurveNew");
  if (curve->DeleteRequest()) return Text(u"CurveDeleted");
  return Text(curve->Changed() ? u"CurveDownloadedChanged" : u"CurveDownloaded");
}

QIcon TCurveListViewForm::Icon(int Index) const {
  // A missing image list or a null image gives an empty icon, so the buttons and rows work without
  // pictures.
  const QImage image = LocalImageList ? LocalImageList->Image(Index) : QImage();
  return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

void TCurveListViewForm::TakeImages() {
  const std::pair<QAction*, int> images[] = {
      {Download, DownloadImageIndex}, {Upload, UploadImageIndex}, {AutoNumerate, AutoNumerateImage}};
  for (const auto& [action, index] : images) action->setIcon(Icon(index));
  ChangeWarningBtn->setIcon(Icon(ChangeWarningImage));
}

// The result follows the rows from top to bottom, not the order in which they were selected;
// copying and moving build on that. Rows without a curve are left out, so it can be shorter than
// the selection.
std::vector<TCurve*> TCurveListViewForm::Curves(const QTreeWidget* List, bool SelectedOnly) {
  std::vector<TCurve*> curves;
  for (int i = 0; i < List->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = List->topLevelItem(i);
    if (TCurve* curve = CurveOf(item); curve && (!SelectedOnly || item->isSelected())) curves.push_back(curve);
  }
  return curves;
}

// ---- Actions ----

void TCurveListViewForm::UpdateCaptions() {
  const std::pair<QAction*, std::u16string_view> captions[] = {
      {Delete, u"ActCap_CurvesDelete"},         {MoveAllDown, u"ActCap_CurvesCopyAlltoDownload"},
      {MoveSelDown, u"ActCap_CurvesCopytoDownload"}, {MoveSelUp, u"ActCap_CurvesCopytoEdit"},
      {MoveAllUp, u"ActCap_CurvesCopyAlltoEdit"},   {Upload, u"ActCap_CurvesUpload"},
      {Download, u"ActCap_CurvesDownload"},     {CreateCurveAct, u"ActCap_CurvesNew"},
      {EditProperties, u"ActCap_CurvesEdit"},   {EditCurveValues, u"ActCap_CurvesEditValues"},
      {Select, u"ActCap_CurvesSelect"},         {JoinCurves, u"ActCap_CurvesJoin"}};
  for (const auto& [action, key] : captions) CaptionFromTable(action, key);
  // The numbering button shows its icon only; the warning keeps its text while hidden.
  if (const QString hint = Text(u"ActCap_CurvesAutoNumerate"); !hint.isEmpty()) AutoNumerate->setToolTip(hint);
  if (const QString changed = Text(u"CurvesChanged"); !changed.isEmpty()) ChangeWarningBtn->setText(changed);
}

void TCurveListViewForm::UpdateActions() {
  // Looked up again only when the language changed, not at each idle check.
  if (FCaptions.Changed()) UpdateCaptions();
  const bool started = FCurveService && FCurveService->ServiceStatus() == dsStarted;
  CreateCurveAct->setEnabled(started);
  EditProperties->setEnabled(EditableCurve() != nullptr);
  EditCurveValues->setEnabled(EditProperties->isEnabled());
  // Joining needs at least two selected rows, and each must have a curve: the two counts differ as
  // soon as one has none.
  JoinCurves->setEnabled(HelpCurveView->selectedItems().size() >= 2 &&
                         Curves(HelpCurveView, true).size() ==
                             static_cast<std::size_t>(HelpCurveView->selectedItems().size()));
  const bool helpRows = HelpCurveView->topLevelItemCount() > 0;
  const bool downloadRows = DownloadCurveView->topLevelItemCount() > 0;
  const std::vector<TCurve*> selectedDownload = Curves(DownloadCurveView, true);
  bool unmarked = false, marked = false;
  // The conditional picks the flag to set. A mixed selection sets both, so deleting and undeleting
  // can be enabled together, and each then takes just the curves it applies to.
  for (const TCurve* curve : selectedDownload) (curve->DeleteRequest() ? marked : unmarked) = true;
  const bool helpSelected = !HelpCurveView->selectedItems().isEmpty();
  // Follows the focus, as DeleteExecute does. In the download list at least one selected curve
  // must not be marked yet; with the focus elsewhere the key does nothing.
  if (HelpCurveView->hasFocus())
    Delete->setEnabled(helpSelected);
  else if (DownloadCurveView->hasFocus())
    Delete->setEnabled(unmarked);
  else
    Delete->setEnabled(false);
  UndeleteAct->setEnabled(marked);
  MoveAllDown->setEnabled(helpRows);
  MoveSelDown->setEnabled(helpRows && helpSelected);
  MoveSelUp->setEnabled(downloadRows && !selectedDownload.empty());
  MoveAllUp->setEnabled(downloadRows);
  AutoNumerate->setEnabled(started && downloadRows);
  // Connected() stands first so that the service is not read while the form is unbound; the same
  // holds for downloading below. Where transfer is true, FCurveService can be used without another
  // test.
  const bool transfer = Connected() && Online() && FCurveService->GetReady();
  Upload->setEnabled(transfer);
  Download->setEnabled(transfer);
  ChangeWarningBtn->setVisible(transfer && !FCurveService->GetDownloadDone());
  const bool downloading = Connected() && FCurveService->Downloading();
  DownloadProgress->Show(downloading, downloading ? FCurveService->TransferPercent() : 0);
  StatusBarUpdate();
}

// Gives the single selected curve of the list that has the focus. With the focus elsewhere, or
// with several rows selected, it gives null, and UpdateActions disables both edit actions on that.
TCurve* TCurveListViewForm::EditableCurve() const {
  for (QTreeWidget* list : {HelpCurveView, DownloadCurveView}) {
    if (!list->hasFocus()) continue;
    const std::vector<TCurve*> selected = Curves(list, true);
    // Both counts are tested: two selected rows of which one has no curve would pass the first
    // test alone.
    if (selected.size() != 1 || list->selectedItems().size() != 1) return nullptr;
    return list == DownloadCurveView && selected.front()->DeleteRequest() ? nullptr : selected.front();
  }
  return nullptr;
}

void TCurveListViewForm::ShowSelectedCurve() {
  QTreeWidget* list = HelpCurveView->hasFocus()       ? HelpCurveView
                      : DownloadCurveView->hasFocus() ? DownloadCurveView
                                                      : nullptr;
  const std::vector<TCurve*> selected = list ? Curves(list, true) : std::vector<TCurve*>();
  // With several rows selected the topmost curve is shown.
  if (!selected.empty()) ShowCurve(selected.front());
}

void TCurveListViewForm::ShowCurve(TCurve* Curve) {
  TCurveViewForm* graph = CurveViewForm();
  if (!graph || !Curve) return;
  graph->SetCurve(Curve);
  graph->show();
  graph->raise();
  // Fitted last, when the curve is set and the window is shown.
  graph->FitViewExecute();
}

void TCurveListViewForm::ListChanged(QTreeWidget* List) {
  TCurveViewForm* graph = CurveViewForm();
  if (!graph) return;
  const std::vector<TCurve*> selected = Curves(List, true);
  // While a deletion is pending for this list, the graph is emptied and not pointed at a curve
  // that may be about to go. A hidden graph is emptied as well.
  const TCurveListAction deleting = List == HelpCurveView ? caDeleteEdit : caDeleteDownload;
  if (!selected.empty() && graph->isVisible() && ActionRequest != deleting) {
    graph->SetCurve(selected.front());
    graph->FitViewExecute();
  } else {
    graph->SetCurve(nullptr);
  }
}

void TCurveListViewForm::ShowPopup(QTreeWidget* List, const QPoint& At) {
  // The enabled states are brought up to date first, since the menu leaves undelete out when it
  // does not apply.
  UpdateActions();
  QMenu popup(this);
  QMenu* create = Named(popup.addMenu("&New"), "NewMenu");
  if (const QString caption = Text(u"Menu_CurvesNew"); !caption.isEmpty()) create->setTitle(caption);
  create->addAction(CreateCurveAct);
  popup.addAction(Delete);
  if (UndeleteAct->isEnabled()) popup.addAction(UndeleteAct);
  popup.addSeparator();
  popup.addActions({MoveAllDown, MoveSelDown, MoveSelUp, MoveAllUp});
  popup.addSeparator();
  popup.addActions({EditProperties, EditCurveValues, Select});
  PopupShown()(popup);
  // A scroll area reports the menu position in the coordinates of its viewport, so that is mapped
  // and not the list itself.
  popup.exec(List->viewport()->mapToGlobal(At));
}

void TCurveListViewForm::StatusBarUpdate() {
  const auto* parameters = FCurveService ? FCurveService->ParameterService() : nullptr;
  StatusPanel2->setText(parameters && parameters->ReadFlag ? "Please Wait! The parameters on the drive are being read."
                                                            : QString());
}

// Not in a step of the provider: the service's wizard and questions would hold every task
// while they are open, a log-out too. The service looks again for itself and its curves
// once they closed.
void TCurveListViewForm::Edit(const std::function<void(TCurveService&)>& Change) {
  if (!Idle()) return;
  TCurveService* service = FCurveService;
  // The bracket stays open for the whole change, including windows it opens, and until the message
  // about an error is closed.
  const TOwnedUpdate update(service, service->Provider());
  try {
    Change(*service);
  } catch (const std::exception& error) {
    ShowMessage(Utf8ToWide(error.what()));
  }
}

void TCurveListViewForm::Request(TCurveListAction Action) {
  // Stored before the step is requested, as the step finds out from this field what to do.
  ActionRequest = Action;
  FServiceClient->Request();
}

void TCurveListViewForm::DeleteExecute() {
  if (!Idle()) return;
  // Decided before the question, because the dialog takes the focus from the lists and the focus
  // tells which one is meant.
  const bool help = HelpCurveView->hasFocus() && !HelpCurveView->selectedItems().isEmpty();
  if (!help && !(DownloadCurveView->hasFocus() && !DownloadCurveView->selectedItems().isEmpty())) return;
  // The list may have been left meanwhile, or taken another request.
  if (!AnsweredYes(FCurveService, u"Msg_CurveDelete", mtConfirmation, mbNo) || !Idle()) return;
  TempCurvesList.clear();
  // Read after the answer, so the curves come from the rows as they are then. Edit curves are all
  // taken; download curves already marked are passed over.
  for (TCurve* curve : Curves(help ? HelpCurveView : DownloadCurveView, true))
    if (help || !curve->DeleteRequest()) TempCurvesList.push_back(curve);
  Request(help ? caDeleteEdit : caDeleteDownload);
}

void TCurveListViewForm::UploadExecute() {
  if (!Connected()) return;
  TCurveService* service = FCurveService;
  // Read before the question, as the user may let go of the key while the dialog is open.
  const bool debug = TransferKeyState()() & Qt::ControlModifier;
  // With an empty download list the upload starts without a question.
  const bool ask = service->GetNumberOfDownloadCurves() > 0;
  if (!ask || AnsweredYes(service, u"Msg_CurvesUploadprocess", mtWarning, mbCancel)) service->Upload(debug);
}

void TCurveListViewForm::DownloadExecute() {
  if (!Connected()) return;
  TCurveService* service = FCurveService;
  // Taken at the click for the same reason as in UploadExecute; Ctrl and Shift become the first
  // two arguments of Download.
  const Qt::KeyboardModifiers keys = TransferKeyState()();
  if (AnsweredYes(service, u"Msg_CurvesDownloadprocess", mtWarning, mbCancel))
    service->Download(keys & Qt::ControlModifier, keys & Qt::ShiftModifier, nullptr);
}

// ---- Drag and drop ----

bool TCurveListViewForm::DragOver(QTreeWidget* Target, QTreeWidget* Source, int Row) const {
  // A drag from elsewhere has no source and is refused. The download list accepts edit curves at
  // any position, even over empty space; a move within the edit list needs a target row; a copy
  // from the download list needs a selection there.
  if (!Idle() || !Source) return false;
  if (Target == DownloadCurveView) return Source == HelpCurveView;
  if (Source == HelpCurveView) return Row >= 0;
  return Source == DownloadCurveView && !DownloadCurveView->selectedItems().isEmpty();
}

void TCurveListViewForm::DragDrop(QTreeWidget* Target, QTreeWidget* Source, int Row) {
  // The list has tested this before it calls; testing again holds a direct call to the same rules.
  if (!DragOver(Target, Source, Row)) return;
  if (Source != HelpCurveView || Target != HelpCurveView) {
    ObjOverList = Curves(Source, true);
    return Request(Source == HelpCurveView ? caCopyDown : caCopyUp);
  }
  // The selected rows above the target, and the target itself, end up after it; those
  // below it before them, all in their former order.
  MoveToIndex = Row;
  ObjOverList.clear();
  ObjUnderList.clear();
  for (int i = 0; i < HelpCurveView->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = HelpCurveView->topLevelItem(i);
    if (TCurve* curve = CurveOf(item); curve && item->isSelected())
      (i <= MoveToIndex ? ObjOverList : ObjUnderList).push_back(curve);
  }
  Request(caMoveEdit);
}

// ---- The service steps ----

void TCurveListViewForm::ServiceClientExecute() {
  if (ActionRequest == caNone) return FServiceClient->Release();
  // Cleared first: a step that raises leaves no action pending.
  const TCurveListAction action = std::exchange(ActionRequest, caNone);
  if (!FCurveService) return;
  // A curve may have left the lists since the request (an upload, a configuration).
  for (std::vector<TCurve*>* list : {&ObjOverList, &ObjUnderList, &TempCurvesList})
    std::erase_if(*list, [this](const TCurve* Curve) { return !Listed(Curve); });
  const TOwnedUpdate update(FCurveService.get(), FCurveService->Provider());
  RunAction(action);
}

void TCurveListViewForm::RunAction(TCurveListAction Action) {
  switch (Action) {
    case caDeleteEdit:
      // The exchange empties the list before the first removal, so no pointer to a removed curve
      // stays behind in TempCurvesList.
      for (TCurve* curve : std::exchange(TempCurvesList, {})) FCurveService->RemoveEdit(curve);
      HelpCurveView->clearSelection();
      break;
    case caDeleteDownload:
      for (TCurve* curve : std::exchange(TempCurvesList, {})) FCurveService->RemoveDownload(curve);
      DownloadCurveView->clearSelection();
      break;
    case caUndelete:
      // Only the mark is taken back; the curve has stayed in the download list all along.
      for (TCurve* curve : std::exchange(TempCurvesList, {})) curve->SetDeleteRequest(false);
      break;
    case caMoveEdit:
      MoveWithinHelpList();
      break;
    case caCopyDown:
    case caCopyUp:
      CopyCurves(Action == caCopyDown);
      break;
    case caNone:
      break;
  }
}

// Compares addresses without reading Curve, because it is asked about pointers whose curves may be
// gone. Both lists are searched, as a request can hold curves of either.
bool TCurveListViewForm::Listed(const TCurve* Curve) const {
  if (!FCurveService) return false;
  for (int i = 0; i < FCurveService->GetNumberOfHelpCurves(); ++i)
    if (FCurveService->GetHelpCurveAtIndex(i) == Curve) return true;
  for (int i = 0; i < FCurveService->GetNumberOfDownloadCurves(); ++i)
    if (FCurveService->GetDownloadCurveAtIndex(i) == Curve) return true;
  return false;
}

// Takes one curve's rows out of both lists without a rebuild. Going from the end keeps the indexes
// still to come right after a removal, and deleting the item frees the row but not the curve.
void TCurveListViewForm::DropRows(const TCurve* Curve) {
  for (QTreeWidget* list : {HelpCurveView, DownloadCurveView}) {
    const QSignalBlocker quiet(list);
    for (int i = list->topLevelItemCount() - 1; i >= 0; --i)
      if (CurveOf(list->topLevelItem(i)) == Curve) delete list->takeTopLevelItem(i);
  }
}

void TCurveListViewForm::MoveWithinHelpList() {
  // For A, B and F dropped on row 3 the calls are ShiftEdit(A, 3) and ShiftEdit(B, 3), then
  // ShiftEdit(F, 4). The calls of a group share one index, so the first group is walked forward
  // and the second backward. Without a first group the index stays at the target row.
  for (TCurve* curve : ObjOverList) FCurveService->ShiftEdit(curve, MoveToIndex);
  if (!ObjOverList.empty()) ++MoveToIndex;
  for (auto it = ObjUnderList.rbegin(); it != ObjUnderList.rend(); ++it) FCurveService->ShiftEdit(*it, MoveToIndex);
  ObjOverList.clear();
  ObjUnderList.clear();
}

void TCurveListViewForm::CopyCurves(bool Down) {
  // The originals are only read and stay in their list. The count is asked again for each copy, so
  // the copies are appended in the order of their rows.
  for (const TCurve* curve : std::exchange(ObjOverList, {})) {
    std::unique_ptr<TCurve> copy = CopyOf(*curve);
    if (Down) {
      FCurveService->InsertDownload(std::move(copy), FCurveService->GetNumberOfDownloadCurves());
    } else {
      // Cleared so that a copy in the edit list does not pass for a curve that has been
      // downloaded.
      copy->SetDownloaded(false);
      FCurveService->InsertEdit(std::move(copy), FCurveService->GetNumberOfHelpCurves());
    }
  }
}

void TCurveListViewForm::MoveDivider(int Delta) {
  // Leaves 120 pixels for what lies below the bar. A panel 700 high gives 575: from 337, a move of
  // 300 stops at 575 and one of -300 at 60.
  const int available = Panel->height() - DividerHeight - 120;
  // The inner max matters for a low panel: a height of 150 gives 25, and std::clamp is undefined
  // when its upper bound is below its lower one.
  UpperPanel->setFixedHeight(std::clamp(UpperPanel->height() + Delta, 60, std::max(60, available)));
}

}  // namespace vt
