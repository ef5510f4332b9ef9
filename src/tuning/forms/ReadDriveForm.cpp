// The drive-table window and its task; see ReadDriveForm.h.
#include "tuning/forms/ReadDriveForm.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include "comm/client/BasicTalkService.h"
#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/services/ModuleService.h"
#include "runtime/diagnostics/ErrorCodeGuard.h"
#include "runtime/tasks/Tasks.h"
#include "tuning/TuningLimits.h"
#include "tuning/forms/CorTblGraphForm.h"
#include "tuning/forms/CorrectionWindows.h"
#include "ui/forms/NamedControl.h"
#include "ui/forms/ToggleSwitch.h"

namespace vt {

namespace {

// Reads a reluctance or friction table from the selected device into a two-column grid and hands
// its points to a graph window. The read buttons only set FReadDriveState; the task's repeated
// Step sees the request, starts the reader, then copies the reader's phase back into the state
// until the table is complete. FormShow has to run first, since it creates the signal, reader and
// task that every step uses. Closing also goes through the state, so that the task itself does the
// release.
constexpr std::int64_t IdleWait = 1000;
constexpr int ReadDriveWidth = 420, ReadDriveHeight = 520;

}  // namespace

TReadDriveForm::TReadDriveForm() {
  setObjectName("ReadDriveForm");
  setWindowTitle("Read Drive");
  resize(ReadDriveWidth, ReadDriveHeight);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout();
  RAMROMSwitch = Named(new TToggleSwitch(this), "RAMROMSwitch");
  // Set before the click is connected, and in step with the label's first text.
  RAMROMSwitch->SetState(tssOn);
  RAMROMLbl = Named(new QLabel("read in RAM", this), "RAMROMLbl");
  top->addWidget(RAMROMSwitch);
  top->addWidget(RAMROMLbl);
  top->addStretch(1);
  layout->addLayout(top);
  RelTblGrid = Named(new QTableWidget(0, 2, this), "RelTblGrid");
  RelTblGrid->setHorizontalHeaderLabels({"Position", "Value"});
  RelTblGrid->horizontalHeader()->setStretchLastSection(true);
  RelTblGrid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  RelTblGrid->setWordWrap(false);
  RelTblGrid->verticalHeader()->setDefaultSectionSize(RelTblGrid->fontMetrics().height() + 6);
  RelTblGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layout->addWidget(RelTblGrid, 1);
  auto* buttons = new QHBoxLayout();
  ReadHeaderBtn = Named(new QPushButton("Read Reluctance", this), "ReadHeaderBtn");
  FrictionBtn = Named(new QPushButton("Read Friction", this), "FrictionBtn");
  DriveReadDrawBtn = Named(new QPushButton("Draw Graph", this), "DriveReadDrawBtn");
  CloseBtn = Named(new QPushButton("Close", this), "CloseBtn");
  for (QPushButton* b : {ReadHeaderBtn, FrictionBtn, DriveReadDrawBtn, CloseBtn}) buttons->addWidget(b);
  layout->addLayout(buttons);

  // Action is captured by value because the connected lambda outlives this constructor.
  const auto guarded = [](const char* Where, auto Action) {
    return [Where, Action] { Guarded(ReadDriveErrorCode, Where, Action); };
  };
  connect(RAMROMSwitch, &TToggleSwitch::clicked, this,
          guarded("TReadDriveForm.RAMROMSwitchClick", [this] { RAMROMSwitchClick(); }));
  // The click only records the request. It does not set the signal, so the read begins with the
  // task's next step, not inside the handler.
  connect(ReadHeaderBtn, &QPushButton::clicked, this,
          guarded("TReadDriveForm.ReadHeaderBtnClick", [this] { FReadDriveState = stRelBtn; }));
  connect(FrictionBtn, &QPushButton::clicked, this,
          guarded("TReadDriveForm.FrictionBtnClick", [this] { FReadDriveState = stFricBtn; }));
  connect(DriveReadDrawBtn, &QPushButton::clicked, this,
          guarded("TReadDriveForm.DriveReadDrawBtnClick", [this] { DriveReadDrawBtnClick(); }));
  connect(CloseBtn, &QPushButton::clicked, this, guarded("TReadDriveForm.CloseBtnClick", [this] { close(); }));
}

TReadDriveForm::~TReadDriveForm() { Release(); }

// Keeps the name, not the pointer: Device() looks it up again on each use, so a device that has
// left the manager gives null instead of a dangling pointer.
void TReadDriveForm::SetDevice(TDevice* Device) { FDeviceName = Device ? Device->Name() : AnsiString(); }

TDevice* TReadDriveForm::Device() const {
  TDeviceManager* manager = DeviceManager();
  return manager && !FDeviceName.empty() && manager->DeviceExists(FDeviceName) ? manager->GetDevice(FDeviceName)
                                                                              : nullptr;
}

TBasicTalkService* TReadDriveForm::TalkService() const {
  TDevice* device = Device();
  return device ? device->Sibling<TBasicTalkService>("TalkService") : nullptr;
}

void TReadDriveForm::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  // Spontaneous show events come from the window system, for instance on restoring a minimised
  // window; running FormShow for them would drop a running read and its results.
  if (!Event->spontaneous()) Guarded(ReadDriveErrorCode, "TReadDriveForm.FormShow", [this] { FormShow(); });
}

void TReadDriveForm::FormShow() {
  Release();  // a showing without its close's second phase
  // Created before the reader, which is constructed on it.
  ReadDriveSignal = std::make_unique<TMxSignal>();
  FReadDriveState = stIdle;
  FDataFlag = false;
  FGraphDataList.clear();
  FReader = std::make_unique<TCorrectionTableReader>(*ReadDriveSignal);
  ReadDriveTask = std::make_unique<TMxTask>("ReadDrive");
  ReadDriveTask->OnExecute = [this](TMxTask*) { ReadDriveWork(); };
  ReadDriveTask->Start();
  for (QPushButton* b : {ReadHeaderBtn, FrictionBtn, DriveReadDrawBtn}) b->setEnabled(false);
  FStartAddrOfRel = FStartAddrOfRelRom = FStartAddrOfFrict = FStartAddrOfFrictRom = 0;
  FHasModuleService = false;
  TDevice* device = Device();
  if (!device) return;
  // A talk service alone opens both read buttons; a module service then narrows them to the tables
  // it has a start address for.
  if (TalkService()) {
    ReadHeaderBtn->setEnabled(true);
    FrictionBtn->setEnabled(true);
  }
  if (const auto* modules = device->Sibling<TModuleService>("ModuleService")) {
    FHasModuleService = true;
    FStartAddrOfRel = modules->StartAddrOfRelTable();
    FStartAddrOfRelRom = modules->StartAddrOfRelTableRom();
    FStartAddrOfFrict = modules->StartAddrOfFrictTable();
    FStartAddrOfFrictRom = modules->StartAddrOfFrictTableRom();
    EnableReadButtons();
  }
}

// A zero address closes the button of its table. With the switch on RAM, a nonzero FStartAddrOfRel
// and a zero FStartAddrOfFrict leave only Read Reluctance enabled; switching to ROM tests the two
// Rom addresses instead.
void TReadDriveForm::EnableReadButtons() {
  const bool ram = RAMROMSwitch->IsOn();
  const bool talk = TalkService() != nullptr;
  ReadHeaderBtn->setEnabled(talk && (ram ? FStartAddrOfRel : FStartAddrOfRelRom) != 0);
  FrictionBtn->setEnabled(talk && (ram ? FStartAddrOfFrict : FStartAddrOfFrictRom) != 0);
}

void TReadDriveForm::RAMROMSwitchClick() {
  RAMROMLbl->setText(RAMROMSwitch->IsOn() ? "read in RAM" : "read in ROM");
  EnableReadButtons();
}

void TReadDriveForm::closeEvent(QCloseEvent* Event) {
  Guarded(ReadDriveErrorCode, "TReadDriveForm.FormClose", [this] {
    // A second close, or one without a task, has no later step to rely on and releases at once.
    if (FReadDriveState == stClose || !ReadDriveTask) {
      Release();
      return;
    }
    // First phase: hidden now, released by the task's next step.
    FReadDriveState = stClose;
    if (FReader) FReader->Cancel();
    // Wakes the task from its wait, so the release does not have to sit out the idle time.
    if (ReadDriveSignal) ReadDriveSignal->SetReady(true);
  });
  Event->accept();
}

// Can be called repeatedly, as each part may already be null. The signal goes last because the
// reader was built on it and the task waits on it.
void TReadDriveForm::Release() {
  FReader.reset();
  // A task closing its own window is freed once its step has returned.
  if (ReadDriveTask) MxFreeTask(std::move(ReadDriveTask));
  ReadDriveSignal.reset();
  FGraphDataList.clear();
  FReadDriveState = stIdle;
}

void TReadDriveForm::ReadDriveWork() {
  try {
    Step();
  } catch (const std::exception& e) {
    LogError(std::string("TReadDriveForm.ReadDriveWork: ") + e.what());
    // The read cannot go on; the buttons start another.
    if (FReadDriveState != stClose) FReadDriveState = stError;
    ShowMessage(ReadDriveErrorCode);
  }
}

void TReadDriveForm::Step() {
  std::int64_t wait = IdleWait;
  switch (FReadDriveState) {
    case stIdle:
      ReadDriveSignal->SetReady(false);  // the last answer's signal must not end the idle wait
      break;
    case stClose:
      Release();
      // The reader and signal are gone now, so nothing below may run.
      return;
    case stRelBtn:
    case stFricBtn:
      wait = BeginRead(FReadDriveState == stFricBtn);
      // Taken from the reader, not assumed, so a start that ends in the error phase shows up as
      // stError straight away.
      FReadDriveState = StateOf(FReader->Phase());
      break;
    case stError:
      // Example: a step throws while the reader is in rpRead. The state becomes stError but the
      // phase is not rpError, so the task just waits until a button or a close changes the state.
      // With rpError the reader gets its own step below.
      if (FReader->Phase() != rpError) {  // a read that failed outside the reader
        ReadDriveSignal->SetReady(false);
        break;
      }
      [[fallthrough]];
    default:
      wait = FReader->Step();
      if (FReader->Phase() == rpDone)
        TableComplete();
      else
        FReadDriveState = StateOf(FReader->Phase());
      break;
  }
  // Release leaves ReadDriveTask null, and then there is nothing to wait on.
  if (ReadDriveTask) TableWait(*ReadDriveTask, *ReadDriveSignal, wait);
}

// Picks the address by table and switch position, then empties the grid and point list before the
// reader starts, so a failed read leaves no rows of the previous table on show. Drawing stays
// disabled until TableComplete has new points.
std::int64_t TReadDriveForm::BeginRead(bool Friction) {
  FReadingFriction = Friction;
  const bool ram = RAMROMSwitch->IsOn();
  FStartAddress = Friction ? TableAddress(ram ? FStartAddrOfFrict : FStartAddrOfFrictRom,
                                          ram ? FrictTableRam : FrictTableRom)
                           : TableAddress(ram ? FStartAddrOfRel : FStartAddrOfRelRom, ram ? RelTableRam : RelTableRom);
  CleanGrid();
  DriveReadDrawBtn->setEnabled(false);
  FGraphDataList.clear();
  FDataFlag = true;
  return FReader->Begin(TalkService(), FStartAddress);
}

// Only the header and data phases depend on the table: rpData gives stFricData while
// FReadingFriction is set and stRelData otherwise. rpDone maps to stIdle, though Step handles it
// earlier through TableComplete.
TReadDriveForm::TReadDriveState TReadDriveForm::StateOf(TTableReadPhase Phase) const {
  switch (Phase) {
    case rpHeader: return FReadingFriction ? stFricHeader : stRelHeader;
    case rpData: return FReadingFriction ? stFricData : stRelData;
    case rpRead: return stRead;
    case rpWait: return stWait;
    case rpRec: return stRec;
    case rpSetData: return stSetData;
    case rpError: return stError;
    case rpIdle:
    case rpDone: return stIdle;
  }
  return stIdle;
}

void TReadDriveForm::TableComplete() {
  FReadDriveState = stIdle;
  // Kept for DriveReadDrawBtnClick, which takes the start and end positions from it.
  FHeader = FReader->Header();
  // One call yields both results: the grid rows are returned and the graph's points go into
  // FGraphDataList.
  ShowGrid(FReader->Fill(TablePositionScale(Device()), &FGraphDataList));
  FDataFlag = false;
  // The step between points divides by one less than their number.
  DriveReadDrawBtn->setEnabled(FGraphDataList.size() >= 2);
}

void TReadDriveForm::CleanGrid() {
  RelTblGrid->clearContents();
  RelTblGrid->setRowCount(0);
}

// The table widget takes ownership of the items. Each row must hold at least two cells, one for
// each column.
void TReadDriveForm::ShowGrid(const TTableGrid& Grid) {
  RelTblGrid->setRowCount(static_cast<int>(Grid.Rows.size()));
  for (int r = 0; r < RelTblGrid->rowCount(); ++r)
    for (int c = 0; c < 2; ++c)
      RelTblGrid->setItem(r, c,
                          new QTableWidgetItem(QString::fromStdString(Grid.Rows[static_cast<std::size_t>(r)][c])));
}

void TReadDriveForm::DriveReadDrawBtnClick() {
  const std::size_t n = FGraphDataList.size();
  // Also protects the division below: one point would divide by zero, and with none the unsigned n
  // - 1 would wrap.
  if (n < 2) return;
  // n points span n - 1 intervals, so 5 points divide the distance by 4 and then by
  // TablePositionDivisor. The cast makes the subtraction run in floating point.
  const double step =
      (static_cast<double>(FHeader.FEndPos) - FHeader.FStartPos) / ((n - 1) * TablePositionDivisor);
  TCorTblGraphForm& graph = CorTblGraphForm();
  graph.SetXYList(FGraphDataList);
  // A header value of 17 passes no positions on; the graph then gets the list alone.
  if (FHeader.FLinRotValue != 17) graph.SetPositionValues(FHeader.FStartPos / TablePositionDivisor, step);
  graph.show();
  graph.raise();
  graph.InitializeTheGraph();
}

}  // namespace vt
