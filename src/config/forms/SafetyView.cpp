// The safety view; see SafetyView.h.
#include "config/forms/SafetyView.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/ConfigManagers.h"
#include "config/SafetyReport.h"
#include "config/SafetyService.h"
#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/EntryTree.h"
#include "parameters/forms/ParameterDialogs.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/ParameterKinds.h"
#include "parameters/values/RadioParameters.h"
#include "platform/DateTime.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "runtime/forms/GuardedApplication.h"
#include "runtime/objects/LookAgain.h"
#include "runtime/objects/SoleInstance.h"
#include "runtime/pagelayout/PrintDialog.h"
#include "runtime/tasks/Services.h"
#include "ui/ImageList.h"
#include "ui/forms/NamedControl.h"

namespace vt {

namespace {

// The tab colours.
const QColor VerifiedColor(144, 238, 144);
// TabColor decides between these three and the plain button colour.
const QColor ActiveColor(255, 255, 0);
const QColor ChangedColor(0, 255, 255);

// Grid columns.
enum { colName, colActual, colRequired, colState, GridColumns };
// One width per column of the enum above, in its order. A new column goes before GridColumns,
// which sizes this array and the grid, and needs its width here.
constexpr int ColumnWidths[GridColumns] = {300, 200, 200, 50};

// A tab bar that paints each tab in the colour the form gives it, its caption centred.
class TGroupTabBar : public QTabBar {
 public:
  // The form is kept as a plain pointer and asked for the colours at each paint, so it has to
  // outlive the bar's last paint.
  explicit TGroupTabBar(const TSafetyViewForm* AForm) : FForm(AForm) {}

 protected:
  // The base class's painting is not called: the whole tab is drawn here, so that each one can
  // have its own fill. A change of colour therefore shows after an update() of the bar, which the
  // form calls when its state changes.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    for (int i = 0; i < count(); ++i) {
      // Sheets left over from a service with more groups stay in the bar as hidden tabs and must
      // not be drawn.
      if (!isTabVisible(i)) continue;
      const QRect rect = tabRect(i);
      painter.fillRect(rect, FForm->TabColor(i));
      painter.setPen(palette().color(QPalette::Dark));
      // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and height.
      // For a tab 100 pixels wide, a width of 99 puts the right edge on the tab's last pixel and
      // not on its neighbour's.
      painter.drawRect(rect.adjusted(0, 0, -1, -1));
      painter.setPen(Qt::black);
      // The active tab's caption in bold: its colour may be any other tab's too.
      QFont font = this->font();
      font.setBold(i == currentIndex());
      painter.setFont(font);
      painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, tabText(i));
    }
  }

 private:
  const TSafetyViewForm* FForm;
};

class TGroupPageControl : public QTabWidget {
 public:
  // Qt wants the tab bar replaced before the first tab is added, so it is done in the constructor.
  TGroupPageControl(QWidget* Parent, const TSafetyViewForm* AForm) : QTabWidget(Parent) {
    setTabBar(new TGroupTabBar(AForm));
  }
};

// The grid, whose Enter in the required column refreshes it.
class TSafetyGrid : public QTableWidget {
 public:
  TSafetyGrid(QWidget* Parent, std::function<void()> AOnEnter) : QTableWidget(Parent), FOnEnter(std::move(AOnEnter)) {}

 protected:
  void keyPressEvent(QKeyEvent* Event) override {
    // Qt reports the main key as Key_Return and the keypad's as Key_Enter, so both are asked for.
    // In the other columns Enter keeps the table's own behaviour.
    if ((Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) && currentColumn() == colRequired)
      return FOnEnter();
    QTableWidget::keyPressEvent(Event);
  }

 private:
  std::function<void()> FOnEnter;
};

QAction* NewAction(QWidget* Owner, const char* Name, const char* Caption, const char* Hint) {
  auto* action = Named(new QAction(Caption, Owner), Name);
  action->setToolTip(Hint);
  return action;
}

// The value of a parameter as the grid shows it: actual, or with Required the new value.
AnsiString ValueText(TParameter* P, TUnitSystem System, bool Required) {
  TValueRec value;
  // A radio child has its display mode in its parent folder. In "SCALED" mode it reads On or Off;
  // in other modes it is the value's text without a unit.
  if (IsRadioChild(P)) {
    const AnsiString mode = P->Parent()->GetDisplayModeStr();
    if (mode == "SCALED") return (Required ? P->GetNewBoolValue() : P->GetBoolValue()) ? "On" : "Off";
    Required ? P->GetScaledNewValue(value, System, mode) : P->GetScaledValue(value, System, mode);
    return value.ValueStr.str();
  }
  if (IsChoiceDir(P)) {
    // Only the 8-bit radio folder keeps a new selection of its own.
    const bool newValue = Required && dynamic_cast<TRadioDir8Parameter*>(P);
    // A choice folder shows the text of its selected option. If no option fits the value, the raw
    // number is shown in decimal, so that the user still sees what is set.
    TParameter* option = ChoiceOption(P, newValue ? TChoiceOption::NewSelected : TChoiceOption::Selected);
    if (option) return option->GetChildValueStr(P->GetDisplayModeStr());
    return newValue ? P->GetRawNewDataStr("DEC") : P->GetRawDataStr("DEC");
  }
  // An ordinary parameter shows value and unit with a space between: "12.5" and "mm" give "12.5
  // mm".
  const AnsiString mode = P->GetDisplayModeStr();
  Required ? P->GetScaledNewValue(value, System, mode) : P->GetScaledValue(value, System, mode);
  return value.ValueStr.str() + " " + value.UnitStr.str();
}

// A value that cannot be shown shows empty.
AnsiString ShownText(const std::function<AnsiString()>& Text) {
  // The text is passed as a function so that its exception is raised inside this try. One
  // parameter that fails then leaves one empty cell and the rest of the grid is still filled.
  try {
    return Text();
  } catch (const Exception&) {
    return {};
  }
}

// Items are made when a cell is first written and reused afterwards. The text is set just when it
// differs, because the grid is refilled on the service's updates and equal texts should not cause
// changes and repaints.
void SetCell(QTableWidget* Grid, int Row, int Column, const AnsiString& Text) {
  QTableWidgetItem* item = Grid->item(Row, Column);
  if (!item) Grid->setItem(Row, Column, item = new QTableWidgetItem);
  const QString text = AnsiToQString(Text);
  if (item->text() != text) item->setText(text);
}

// The control fills the sheet, moved there from wherever it was.
void MoveOnto(QWidget* Control, QWidget* Sheet) {
  // Adding the control to another sheet's layout gives it a new parent and takes it off the old
  // one. This is how a single grid can serve all the group tabs.
  if (Control->parentWidget() != Sheet) Sheet->layout()->addWidget(Control);
  // The constructor hides both the grid and the memo, so they have to be shown once they have a
  // sheet.
  Control->show();
}

}  // namespace

// ---- The factory ----

std::unique_ptr<TApplicationView> TSafetyFactory::CreateApplicationView(QWidget* A_CommanderParent,
                                                                        TFormList& FFormList) {
  // The image list is set before the form is handed on, because TakeImages gives no icons without
  // one.
  auto form = std::make_unique<TSafetyViewForm>();
  if (TDeviceManager* devices = DeviceManager()) form->LocalImageList = devices->ModelManager().ImageList();
  return MakePanelAndStatusView(this, A_CommanderParent, FFormList, std::move(form));
}

void InstallSafetyView() {
  // The manager gets a plain pointer, so the factory is stored first and has to live until
  // RemoveSafetyView has unregistered it.
  SoleInstance<TSafetyFactory>() = std::make_unique<TSafetyFactory>();
  if (SafetyManager) SafetyManager->RegisterViewFactory(SoleInstance<TSafetyFactory>().get());
  // The modal form is made when first asked for: most runs never open it.
  SetSafetyViewHandler([](TDevice* Device, std::function<void(const AnsiString& Path)> SelectPath) {
    if (!Device) return;
    TSafetyViewForm* form = &MadeSoleInstance<TSafetyViewForm>();
    if (TDeviceManager* devices = DeviceManager()) form->LocalImageList = devices->ModelManager().ImageList();
    form->OnSelectPath = std::move(SelectPath);
    // A device without a safety service gives a null here; the form then opens unbound, with just
    // the report tab.
    form->Init(Device->Sibling<TSafetyService>("SafetyService"));
    form->exec();
    // The form is kept for the next call but must not stay connected to this device's service in
    // between, since the device may go.
    form->Init(nullptr);
  });
}

// The handler goes first, so that no request can make the form again after it is freed, and the
// factory is unregistered before it is destroyed.
void RemoveSafetyView() {
  SetSafetyViewHandler(nullptr);
  SoleInstance<TSafetyViewForm>().reset();
  if (SafetyManager) SafetyManager->RegisterViewFactory(nullptr);
  SoleInstance<TSafetyFactory>().reset();
}

// ---- The form ----

TSafetyViewForm::TSafetyViewForm() {
  setObjectName("SafetyViewForm");
  setWindowTitle("SafetyViewForm");
  setToolTip("Modify Safety Parameters");
  resize(988, 748);
  QVBoxLayout* panelLayout = NewLentPanel(this, Panel);

  StartValidation = NewAction(this, "StartValidation", "Start Validation", "Start Validation");
  VerifyParametersAct = NewAction(this, "VerifyParametersAct", "Verify Group", "Verify Par. Group");
  RequestASCIIReportAct = NewAction(this, "RequestASCIIReportAct", "Read ASCII Report", "Read ASCII Report");
  SaveASCIIReportAct = NewAction(this, "SaveASCIIReportAct", "Save ASCII Report", "Save ASCII Report");
  PrintAct = NewAction(this, "PrintAct", "Print ASCII Report", "Print ASCII Report");
  ValidateAct = NewAction(this, "ValidateAct", "Validate Parameters", "Validate Parameters");
  EditParametrsAct = NewAction(this, "EditParametrsAct", "Edit Parameters", "Edit Parameters");
  ChangePasswordAct = NewAction(this, "ChangePasswordAct", "Change Password", "Change Password");
  TransmitDataAct = NewAction(this, "TransmitDataAct", "Transmit Data", "Write Parameters");
  LoginAct = NewAction(this, "LoginAct", "Login", "Login");
  LogoutAct = NewAction(this, "LogoutAct", "Logout", "Logout");

  StandardTlb = Named(new QToolBar(Panel), "StandardTlb");
  StandardTlb->setStyleSheet(
      "QToolBar { background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #fffbd0, stop: 1 #ffe65c); }");
  // The row of null pointers stands for a separator between the validation buttons and those for
  // editing and the password.
  const std::pair<const char*, QAction*> buttons[] = {
      {"StartValidationBtn", StartValidation},     {"VerifyBtn", VerifyParametersAct},
      {"RequestReportBtn", RequestASCIIReportAct}, {"SaveReportBtn", SaveASCIIReportAct},
      {"PrintBtn", PrintAct},                      {"ValidateBtn", ValidateAct},
      {nullptr, nullptr},                          {"EditParametersBtn", EditParametrsAct},
      {"ChangePasswordBtn", ChangePasswordAct}};
  for (const auto& [name, action] : buttons) {
    if (!action) {
      StandardTlb->addSeparator();
      continue;
    }
    auto* button = Named(new QToolButton(StandardTlb), name);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    StandardTlb->addWidget(button);
  }
  panelLayout->addWidget(StandardTlb);

  GroupPageCtrl = Named<QTabWidget>(new TGroupPageControl(Panel, this), "GroupPageCtrl");
  panelLayout->addWidget(GroupPageCtrl, 1);
  StatusBar = Named(new QStatusBar(Panel), "StatusBar");
  panelLayout->addWidget(StatusBar);

  // The grid starts as a child of the form and is moved to the sheet of the active group by
  // GroupPageCtrlChange. Enter in the required column calls FillGrid, which reads the values
  // again.
  StringGrid1 = Named<QTableWidget>(new TSafetyGrid(this, [this] { FillGrid(); }), "StringGrid1");
  StringGrid1->setColumnCount(GridColumns);
  StringGrid1->setHorizontalHeaderLabels({"Parameter Name", "Actual Value", "Required Value", ""});
  QFont bold = StringGrid1->horizontalHeader()->font();
  bold.setBold(true);
  StringGrid1->horizontalHeader()->setFont(bold);
  StringGrid1->horizontalHeader()->setStyleSheet("QHeaderView::section { color: black; }");
  StringGrid1->verticalHeader()->hide();
  // The cells only display; values are changed through the Edit Parameters action.
  StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (int i = 0; i < GridColumns; ++i) StringGrid1->setColumnWidth(i, ColumnWidths[i]);
  StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
  ASCIIReportMemo = Named(new QPlainTextEdit(this), "ASCIIReportMemo");
  ASCIIReportMemo->setReadOnly(true);
  QFont courier("Courier New");
  courier.setStyleHint(QFont::TypeWriter);
  ASCIIReportMemo->setFont(courier);
  ASCIIReportMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  ASCIIReportMemo->setContextMenuPolicy(Qt::NoContextMenu);
  // Neither control has a sheet yet; MoveOnto shows them once they do.
  StringGrid1->hide();
  ASCIIReportMemo->hide();

  connect(GroupPageCtrl, &QTabWidget::currentChanged, this, [this] { GroupPageCtrlChange(); });
  connect(StartValidation, &QAction::triggered, this, [this] { StartValidationExecute(); });
  connect(VerifyParametersAct, &QAction::triggered, this, [this] { VerifyParametersExecute(); });
  connect(RequestASCIIReportAct, &QAction::triggered, this, [this] {
    if (TSafetyService* service = Service()) service->RequestASCIIReport();
  });
  connect(SaveASCIIReportAct, &QAction::triggered, this, [this] { SaveASCIIReportExecute(); });
  connect(PrintAct, &QAction::triggered, this, [this] { PrintExecute(); });
  connect(ValidateAct, &QAction::triggered, this, [this] {
    if (Connected()) FSafetyService->ValidateParameters();
  });
  connect(EditParametrsAct, &QAction::triggered, this, [this] { EditParametersExecute(); });
  connect(ChangePasswordAct, &QAction::triggered, this, [this] {
    if (Connected()) FSafetyService->ChangePassword();
  });
  connect(StringGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
    // The menu offers the commander's own inspector action, found by its object name. The modal
    // form has no AppView, so there no menu opens.
    QAction* inspector = AppView && AppView->CommanderParent
                             ? AppView->CommanderParent->findChild<QAction*>("ObjectInspectorAct")
                             : nullptr;
    if (!inspector) return;
    QMenu popup(this);
    popup.addAction(inspector);
    popup.exec(StringGrid1->viewport()->mapToGlobal(At));
  });
  // The actions follow the service: checked once the events are served.
  ConnectIdleCheck(this, [this] {
    if (FSafetyService) UpdateActions();
  });
  // With no service bound yet this leaves a single tab, the report's.
  BuildTabs();
  UpdateActions();
}

TSafetyViewForm::~TSafetyViewForm() = default;

// Binding comes first when the view is shown, because the tabs are built from the class list Bind
// fetches. The report cleared on hiding is not lost: Bind loads it again from the service at the
// next showing.
void TSafetyViewForm::ApplicationExecute(TAppViewAction Action) {
  if (Action == vaShow) {
    TDeviceService* service = AppView && AppView->Model() ? AppView->Model()->Data().As<TDeviceService>() : nullptr;
    // A service of another kind becomes null in the cast, and Bind then leaves the view unbound.
    Bind(dynamic_cast<TSafetyService*>(service), true);
    TakeImages();
    BuildTabs();
    UpdateActions();
  } else if (Action == vaHide) {
    ASCIIReportMemo->clear();
    // Disconnected and unbound: the node, and its service, may go while hidden.
    Bind(nullptr, true);
  }
}

// The modal form's entry, with the same order of steps as showing the view. A null service unbinds
// the form and leaves just the report tab.
void TSafetyViewForm::Init(TSafetyService* ASafetyService) {
  Bind(ASafetyService, false);
  TakeImages();
  BuildTabs();
  UpdateActions();
}

// The client is made by the first Bind to a service, so before that the answer is false.
bool TSafetyViewForm::Connected() const { return FServiceClient && FServiceClient->GetConnected(); }

// The service to work with now. For a device bound online, a lost connection counts as no service
// even while FSafetyService is still set. A device that is not online has no connection, and its
// service is returned as it is. Actions that need the drive therefore ask Connected() instead.
TSafetyService* TSafetyViewForm::Service() const {
  return FBoundOnline && !Connected() ? nullptr : FSafetyService.get();
}

// Init refreshes the whole window, a view being shown loads only the report it had.
void TSafetyViewForm::Bind(TSafetyService* ASafetyService, bool Showing) {
  // The old client lets go first, and all that was taken from the old service is cleared before
  // the early return below. Otherwise an unbound form would keep pointers to parameters of a drive
  // that may be gone.
  if (Connected()) FServiceClient->Disconnect();
  FSafetyService = ASafetyService;
  FBoundOnline = false;
  ASafetyClassList.clear();
  FDevice = nullptr;
  FParameterService = nullptr;
  FUnitService = nullptr;
  if (!FSafetyService) return;
  ASafetyClassList = FSafetyService->SafetyClassList();
  FDevice = FSafetyService->Device();
  // One client is made and reused for later services; its callback is what brings the service's
  // updates to UpdateView.
  if (!FServiceClient) {
    FServiceClient = std::make_unique<TServiceClient>();
    FServiceClient->OnUpdate = [this](TServiceClient*) { UpdateView(); };
  }
  FParameterService = FDevice->Sibling<TParameterService>("ParameterService");
  FUnitService = FDevice->Sibling<TUnitService>("UnitService");
  // A device that is not online gets no connection: its values are displayed once here, and
  // FBoundOnline stays false so that Service() still returns it.
  if (FDevice->DeviceType() != dtOnline) return UpdateView();
  FServiceClient->Connect(&FSafetyService->Provider());
  FBoundOnline = true;
  if (!Showing) return UpdateView();
  // The grid needs no filling here, as ApplicationExecute calls BuildTabs next.
  if (!FSafetyService->ASCIIReport().empty()) LoadReport();
}

void TSafetyViewForm::TakeImages() {
  const std::pair<QAction*, int> images[] = {
      {StartValidation, 193}, {VerifyParametersAct, 194}, {RequestASCIIReportAct, 178}, {SaveASCIIReportAct, 7},
      {PrintAct, 8},          {ValidateAct, 4},           {EditParametrsAct, 189},      {ChangePasswordAct, 190},
      {TransmitDataAct, 175}, {LoginAct, 173},            {LogoutAct, 172}};
  if (!LocalImageList) return;
  for (const auto& [action, index] : images) {
    const QImage image = LocalImageList->Image(index);
    // An index the list has no image for leaves the action's icon as it was.
    if (!image.isNull()) action->setIcon(QIcon(QPixmap::fromImage(image)));
  }
}

// ---- Tabs and grid ----

void TSafetyViewForm::BuildTabs() {
  // Adding, hiding and showing tabs can change the current one. The signals are held back so that
  // GroupPageCtrlChange does not run on a half-built set of tabs; it is called once at the end
  // instead.
  const QSignalBlocker quiet(GroupPageCtrl);
  // Sheets are added as needed and not removed: one per group and one for the report. Three groups
  // make four sheets; a later service with two groups keeps all four, shows tabs 0 and 1 and puts
  // the report on the last.
  while (static_cast<int>(TabSheetList.size()) < GroupCount() + 1) {
    auto* sheet = new QWidget;
    sheet->setObjectName(QString("TabSheet%1").arg(TabSheetList.size() + 1));
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    GroupPageCtrl->addTab(sheet, QString());
    TabSheetList.push_back(sheet);
  }
  // All tabs are hidden first, so that those of a former service with more groups do not stay in
  // sight.
  for (int i = 0; i < static_cast<int>(TabSheetList.size()); ++i) GroupPageCtrl->setTabVisible(i, false);
  for (int i = 0; i < GroupCount(); ++i) {
    GroupPageCtrl->setTabText(i, AnsiToQString(ASafetyClassList[i].first));
    GroupPageCtrl->setTabVisible(i, true);
  }
  GroupPageCtrl->setTabText(ReportIndex(), "ASCII Report");
  GroupPageCtrl->setTabVisible(ReportIndex(), true);
  MoveOnto(ASCIIReportMemo, TabSheetList.back());
  // The tab that was current may have just been hidden; the selection then goes back to the first.
  if (!GroupPageCtrl->isTabVisible(GroupPageCtrl->currentIndex())) GroupPageCtrl->setCurrentIndex(0);
  GroupPageCtrlChange();
}

int TSafetyViewForm::ActiveIndex() const { return GroupPageCtrl->currentIndex(); }

void TSafetyViewForm::GroupPageCtrlChange() {
  // Qt gives -1 when no tab is current.
  if (ActiveIndex() < 0 && !TabSheetList.empty()) GroupPageCtrl->setCurrentIndex(0);
  const int active = ActiveIndex();
  // On the report tab the grid stays on the sheet it was on, hidden with it, and is not refilled.
  if (active >= 0 && active < GroupCount()) {
    MoveOnto(StringGrid1, TabSheetList[active]);
    FillGrid();
  }
  // The active tab's colour and bold caption depend on the selection, so the bar is repainted
  // after each change.
  GroupPageCtrl->tabBar()->update();
  UpdateActions();
}

void TSafetyViewForm::FillGrid() {
  const int active = ActiveIndex();
  // On the report tab, or with the online connection lost, the grid keeps its last contents.
  if (active < 0 || active >= GroupCount() || !Service()) return;
  std::vector<TParameter*> children;
  // The children are collected first, because the number of rows has to be known before the cells
  // are written. The callback leaves its bool alone, so the walk is not cut short here.
  ASafetyClassList[active].second->ForEachChild([&](TParameter* Child, bool&) { children.push_back(Child); });
  // Setting the row count only on a change keeps the items, and with them the selection, over the
  // service's updates.
  if (StringGrid1->rowCount() != static_cast<int>(children.size()))
    StringGrid1->setRowCount(static_cast<int>(children.size()));
  const TUnitSystem system = FUnitService ? FUnitService->GetUnitSystem() : usMetric;
  for (int row = 0; row < static_cast<int>(children.size()); ++row) {
    TParameter* child = children[row];
    SetCell(StringGrid1, row, colName, child->Caption());
    SetCell(StringGrid1, row, colActual, ShownText([&] { return ValueText(child, system, false); }));
    SetCell(StringGrid1, row, colRequired, ShownText([&] { return ValueText(child, system, true); }));
    // The required cell carries its parameter as a plain pointer. This has to follow SetCell,
    // which makes the item if the cell had none.
    StringGrid1->item(row, colRequired)->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(child)));
    SetCell(StringGrid1, row, colState, ShownText([&] { return AnsiString(child->IsSafetyParActual() ? "OK" : "!"); }));
  }
  StringGrid1->viewport()->update();
}

// The order of the tests is the priority. While verification or validation is possible, a verified
// group is green, even if active; otherwise the active tab is yellow, and another changed group is
// cyan. Outside those phases just the change counts: a changed group is cyan, active or not.
QColor TSafetyViewForm::TabColor(int Index) const {
  const QColor face = palette().color(QPalette::Button);
  const TSafetyService* service = Service();
  if (!service) return face;
  const bool changed = service->IsGroupChanged(Index);
  if (!service->ReadyForVerification() && !service->ReadyForValidation()) return changed ? ChangedColor : face;
  if (service->IsGroupVerified(Index)) return VerifiedColor;
  if (Index == ActiveIndex()) return ActiveColor;
  return changed ? ChangedColor : face;
}

// ---- The service's updates ----

void TSafetyViewForm::UpdateView() {
  // Reached from the service's updates and from Bind. The values and tab colours are brought up to
  // date first, whichever way the rest goes.
  FillGrid();
  GroupPageCtrl->tabBar()->update();
  if (FVerifyGroup) {
    // An update before the verify's answer leaves the mark for the answer's.
    if (FSafetyService && FSafetyService->WorkState() == TSafetyService::wsVerifyParameters) return UpdateActions();
    FVerifyGroup = false;
    // Only a successful verification moves on; after a failed one the same group stays open for
    // another try.
    if (FSafetyService && FSafetyService->LastResult()) {
      const int active = ActiveIndex();
      GroupPageCtrl->setTabText(active, GroupPageCtrl->tabText(active));
      // The next visible tab is taken, not simply the next index. With two groups on four sheets,
      // the step from tab 1 skips the hidden tab 2 and reaches tab 3, so the last group leads to
      // the report.
      for (int next = active + 1; next < GroupPageCtrl->count(); ++next)
        if (GroupPageCtrl->isTabVisible(next)) {
          GroupPageCtrl->setCurrentIndex(next);
          break;
        }
    }
    return UpdateActions();
  }
  // An update that does not belong to a verification may have brought or removed the report.
  LoadReport();
  UpdateActions();
}

void TSafetyViewForm::LoadReport() {
  // Cleared before the test, so that a service without a report leaves the memo empty;
  // UpdateActions takes an empty memo as no report read yet.
  ASCIIReportMemo->clear();
  if (!FSafetyService || FSafetyService->ASCIIReport().empty()) return;
  QString report = ToQString(FSafetyService->ASCIIReport());
  // Plain line feeds keep carriage returns out of the memo and out of the first line cut off
  // below.
  report.replace("\r\n", "\n");
  ASCIIReportMemo->setPlainText(report);
  ASCIIReportMemo->moveCursor(QTextCursor::Start);
  // "0x" and the eight digits of the generated checksum line.
  const QString first = report.section('\n', 0, 0);
  const qsizetype at = first.indexOf("0x");
  // In a first line "Checksum 0x12AB34CD" the "0x" is at position 9, and the ten characters from
  // there, "0x12AB34CD", go to the service. Loading the report is thus also what gives the service
  // its checksum, not just a matter of display.
  FSafetyService->SetChecksum(FromQString(first.mid(at < 0 ? 0 : at, 10)));
}

bool TSafetyViewForm::MemoHasLines() const { return !ASCIIReportMemo->toPlainText().isEmpty(); }

std::vector<WideString> TSafetyViewForm::MemoLines() const {
  std::vector<WideString> lines;
  // Save and print take their lines from here, so they write what the memo shows. An empty memo
  // gives one empty line.
  for (const QString& line : ASCIIReportMemo->toPlainText().split('\n')) lines.push_back(FromQString(line));
  return lines;
}

// ---- Actions ----

void TSafetyViewForm::UpdateActions() {
  // The enabled actions lead the user through the order of work: start, verify each group, read
  // the report, then validate. Save and print join in while the report is on screen. This runs
  // after each change and again from the idle check, so it must stay cheap and free of side
  // effects.
  const TSafetyService* s = Service();
  const int active = ActiveIndex();
  const bool group = active >= 0 && active < GroupCount();
  // Starts as false without groups, so that an empty list does not count as verified. Without a
  // service the loop below does not run, which is why the report action also tests s.
  bool allVerified = GroupCount() > 0;
  for (int i = 0; s && i < GroupCount(); ++i) allVerified = allVerified && s->IsGroupVerified(i);
  const bool reportShown = s && MemoHasLines() && active == ReportIndex();
  // Editing and the password change are offered just outside a running validation.
  const bool idle = s && !s->ReadyForVerification() && !s->ReadyForValidation();
  StartValidation->setEnabled(Connected());
  VerifyParametersAct->setEnabled(s && group && s->ReadyForVerification());
  // The report can be requested while the memo is empty, that is once per validation;
  // StartValidationExecute clears the memo and so opens the way again.
  RequestASCIIReportAct->setEnabled(s && allVerified && !MemoHasLines());
  SaveASCIIReportAct->setEnabled(reportShown);
  PrintAct->setEnabled(reportShown);
  ValidateAct->setEnabled(s && MemoHasLines() && s->ReadyForValidation());
  EditParametrsAct->setEnabled(idle);
  ChangePasswordAct->setEnabled(idle);
}

void TSafetyViewForm::StartValidationExecute() {
  // The old report goes first: it belongs to the former validation, and while it stands in the
  // memo a new one cannot be requested.
  ASCIIReportMemo->clear();
  GroupPageCtrl->setCurrentIndex(0);
  // Called directly, because setCurrentIndex sends no signal when tab 0 is already the current
  // one.
  GroupPageCtrlChange();
  if (TSafetyService* service = Service()) service->StartValidation();
}

void TSafetyViewForm::VerifyParametersExecute() {
  // Set before the request, so that UpdateView already finds the mark if the answer comes during
  // the call.
  FVerifyGroup = true;
  // The tab index is also the group's index in the service's class list, as BuildTabs makes the
  // tabs in that order.
  if (Connected()) FSafetyService->VerifyParameters(ActiveIndex());
}

void TSafetyViewForm::SaveASCIIReportExecute() {
  TSafetyService* service = Service();
  if (!service) return;
  // The dialog runs an event loop in which the services may go, so it is run under TLookAgain.
  // When that yields no value, the empty string stands in, and the test below treats it like a
  // cancelled dialog.
  const WideString file = TLookAgain(service, FParameterService.get())
                               .Run([this] {
                                 return ExecuteSaveDialog(u"Messages(*.asc)|*.asc", u".asc",
                                                          SafetyReportFileName(FParameterService));
                               })
                               .value_or(WideString());
  if (file.empty()) return;
  try {
    // The file gets a head with the present time, followed by the memo's lines. A failure to write
    // reaches the user as a message and leaves the form usable.
    WriteSafetyReport(file, SafetyReportFileLines(SafetyReportHead(FParameterService, CurrentDateTime()), MemoLines()));
  } catch (const Exception& e) {
    ShowMessage(Utf8ToWide(e.Message()));
  }
}

void TSafetyViewForm::PrintExecute() {
  TSafetyService* service = Service();
  if (!service) return;
  QPrinter printer(QPrinter::HighResolution);
  // No value from Run counts like a cancelled dialog, so nothing is printed in either case.
  if (!TLookAgain(service, FParameterService.get()).Run([&] { return ExecutePrintDialog(printer); }).value_or(false))
    return;
  try {
    PrintSafetyReport(printer, SafetyReportHead(FParameterService, CurrentDateTime()), MemoLines());
  } catch (const Exception& e) {
    ShowMessage(Utf8ToWide(e.Message()));
  }
}

// With Shift held the module's parameters are read again; else the commander's tree goes
// to the device's safety parameters.
void TSafetyViewForm::EditParametersExecute() {
  if (!Service()) return;
  if (QApplication::keyboardModifiers() & Qt::ShiftModifier) {
    if (Connected()) FSafetyService->RequestData();
    return;
  }
  // For a device path "Axis1" this gives "Project:\\Axis1\Parameters\Safety", the form in which
  // the commander's tree is addressed.
  const AnsiString path = "Project:\\\\" + FDevice->GetDevicePath() + "\\Parameters\\Safety";
  // As a view, the form has an entry in the commander's tree and moves that tree itself.
  if (AppView && AppView->Entry()) return AppView->Entry()->Owner()->SetPathStr(path);
  // The modal form has no entry, so its caller's function selects the path. The dialog then
  // closes, since it would block the window the user is being sent to.
  if (OnSelectPath) {
    OnSelectPath(path);
    accept();
  }
}

}  // namespace vt
