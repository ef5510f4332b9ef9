// The motor memory window and its task; see MotorReadForm.h.
#include "tuning/forms/MotorReadForm.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <iterator>
#include <tuple>
#include <utility>

#include "comm/CommLimits.h"
#include "comm/client/BasicTalkService.h"
#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/services/BlockTransfer.h"
#include "devices/services/ModuleService.h"
#include "devices/services/StatusService.h"
#include "platform/Dialogs.h"
#include "platform/OpenDialog.h"
#include "runtime/diagnostics/ErrorCodeGuard.h"
#include "runtime/files/TextLinesFile.h"
#include "runtime/forms/Captions.h"
#include "runtime/objects/LookAgain.h"
#include "runtime/tasks/Tasks.h"
#include "tuning/MotorMemoryFiles.h"
#include "tuning/TuningLimits.h"
#include "tuning/forms/CorTblGraphForm.h"
#include "tuning/forms/CorrectionWindows.h"
#include "ui/forms/NamedControl.h"

namespace vt {

namespace {

// Reads and writes a motor's memory through its drive, one entry per block transfer, and shows,
// imports and saves the result. Button handlers check the conditions, set address, counters and
// flags, and change FReadMotorState last; the ReadMotor task then carries the transfer on, one
// Step per turn. A response callback stores the answer, moves the state on and signals the task
// out of its wait. FMessageCounter, FAddress and FBlockSize say how far a transfer has come.
// FormShow creates the task and the transfer objects and Release frees them, so transfers need the
// window to have been shown.
constexpr int MotorReadWidth = 984, MotorReadHeight = 834;
constexpr int TablePage = 3;
constexpr const char16_t* CsvFilter = u"csv|*.csv";
constexpr const char* RunningWarning = "It is not possible because the Firmware on the drive is not stopped!";

QTableWidget* Grid(QWidget* Parent, const char* Name) {
  auto* grid = Named(new QTableWidget(Parent), Name);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setWordWrap(false);
  grid->verticalHeader()->setVisible(false);
  grid->verticalHeader()->setMinimumSectionSize(MotorMinRowHeight);
  grid->horizontalHeader()->setMinimumSectionSize(1);
  return grid;
}

// The pixels the cells of a grid share across: inside its frame, beside the vertical
// scroll bar that Rows of RowHeight below the caption row need.
int CellAreaWidth(const QTableWidget* Grid, int Rows, int RowHeight) {
  // Both sides of the frame are taken off, and the scroll bar's extent only when the caption row
  // and the rows exceed the inner height: 20 rows of 15 below a caption of 25 need 325 and so
  // scroll in a grid 300 high.
  const int frame = 2 * Grid->frameWidth();
  const bool scrolls = Grid->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff &&
                       Grid->horizontalHeader()->sizeHint().height() + Rows * RowHeight > Grid->height() - frame;
  return Grid->width() - frame - (scrolls ? Grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Grid) : 0);
}

// Rows below the caption row, each RowHeight high, and Columns each ColumnWidth wide.
void LayOut(QTableWidget* Grid, int Rows, int Columns, int RowHeight, int ColumnWidth) {
  Grid->setColumnCount(Columns);
  Grid->setRowCount(Rows);
  Grid->verticalHeader()->setDefaultSectionSize(RowHeight);
  Grid->horizontalHeader()->setDefaultSectionSize(ColumnWidth);
  for (int r = 0; r < Rows; ++r) Grid->setRowHeight(r, RowHeight);
  for (int c = 0; c < Columns; ++c) Grid->setColumnWidth(c, ColumnWidth);
}

// A data-block grid: Rows entries below the caption row, its height shared by 20 rows,
// its width by the seven columns.
void SizeBlockGrid(QTableWidget* Grid, int Rows) {
  const int rowHeight = std::max(Grid->height() / MotorBlockRowsPerHeight, MotorMinRowHeight);
  const int columns = static_cast<int>(std::tuple_size_v<TMotGridRow>);
  // The row height has to be known first, since it decides whether a scroll bar narrows the
  // columns. A width of 700 leaves 100 for each of the seven, unless MotorMinColumnWidth is
  // larger.
  const int width = CellAreaWidth(Grid, Rows, rowHeight);
  LayOut(Grid, Rows, columns, rowHeight, std::max(width / columns, MotorMinColumnWidth));
}

void SetRow(QTableWidget* Grid, int Row, int Column, const AnsiString& Text) {
  Grid->setItem(Row, Column, new QTableWidgetItem(AnsiToQString(Text)));
}

// A grid whose header row carries the captions and whose rows the texts.
template <class Rows>
void FillGrid(QTableWidget* Grid, const QStringList& Captions, const Rows& Body) {
  Grid->clear();
  Grid->setColumnCount(static_cast<int>(Captions.size()));
  Grid->setHorizontalHeaderLabels(Captions);
  Grid->setRowCount(static_cast<int>(Body.size()));
  for (int r = 0; r < Grid->rowCount(); ++r)
    for (int c = 0; c < Grid->columnCount(); ++c) SetRow(Grid, r, c, Body[static_cast<std::size_t>(r)][c]);
}

void FillBlockGrid(QTableWidget* Grid, const TMotParameterList& List, bool Info) {
  const std::vector<TMotGridRow> rows = MotorBlockRows(List, Info);
  // The first row from MotorBlockRows holds the captions and the body starts at the second.
  // front() relies on that row being there for an empty list too, as in the constructor's call.
  QStringList captions;
  for (const AnsiString& c : rows.front()) captions << AnsiToQString(c);
  FillGrid(Grid, captions, std::vector<TMotGridRow>(rows.begin() + 1, rows.end()));
}

QStringList PosAngTableCaptions() { return {"Number", "Value hex", "Value dec"}; }

// Its cells emptied; rows and captions stay, as its sizing gave them.
void EmptyGrid(QTableWidget* Grid) { Grid->clearContents(); }

}  // namespace

TMotorReadForm::TMotorReadForm() {
  setObjectName("MotorReadForm");
  setWindowTitle("Motor Read");
  resize(MotorReadWidth, MotorReadHeight);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QGridLayout();
  BuildButtons(top);
  layout->addLayout(top);

  auto* middle = Named(new QWidget(this), "MiddlePanel");
  auto* middleLayout = new QVBoxLayout(middle);
  middleLayout->setContentsMargins(0, 0, 0, 0);
  DataSheet = Named(new QTabWidget(middle), "DataSheet");
  InfoBlockGrid = Grid(DataSheet, "InfoBlockGrid");
  ProductionGrid = Grid(DataSheet, "ProductionGrid");
  DeviceGrid = Grid(DataSheet, "DeviceGrid");
  DataSheet->addTab(InfoBlockGrid, "Info Block");
  DataSheet->addTab(ProductionGrid, "Production-Data Block");
  DataSheet->addTab(DeviceGrid, "Device-Data Block");
  DataSheet->addTab(BuildTablePage(), "Pos/Ang Correction Table");
  middleLayout->addWidget(DataSheet);
  layout->addWidget(middle, 1);

  auto* bottom = new QHBoxLayout();
  WarnLbl = Named(new QLabel(this), "WarnLbl");
  WarnLbl->setVisible(false);
  ProgBar = Named(new QProgressBar(this), "ProgBar");
  ProgBar->setValue(0);
  bottom->addWidget(WarnLbl);
  bottom->addWidget(ProgBar, 1);
  bottom->addWidget(CloseMotorReadBtn);
  layout->addLayout(bottom);

  FillBlocks();  // the captions
  FillGrid(PosAngTableGrid, PosAngTableCaptions(), std::vector<std::array<AnsiString, 3>>{});
  for (QTableWidget* g :
       {InfoBlockGrid, ProductionGrid, DeviceGrid, PosAngHeader1, PosAngHeader2, PosAngHeader3, PosAngTableGrid})
    g->installEventFilter(this);
}

void TMotorReadForm::BuildButtons(QGridLayout* Layout) {
  struct TButton {
    QPushButton** Button;
    const char* Name;
    const char* Caption;
    const char* Hint;
    void (TMotorReadForm::*Click)();
  };
  const TButton buttons[] = {
      {&InfoDataBlBtn, "InfoDataBlBtn", "Read Info Data Block (clear tabs)",
       "Read the info data block direct from the motor", &TMotorReadForm::InfoDataBlBtnClick},
      {&ConfigDataBlBtn, "ConfigDataBlBtn", "Read Config Data Block",
       "Read the config data block direct from the motor, it needs the info data block because there are the "
       "infos about the length",
       &TMotorReadForm::ConfigDataBlBtnClick},
      {&PosAngTableBtn, "PosAngTableBtn", "Read Position/Angle Table", "Reads the correction tables from the drive",
       &TMotorReadForm::PosAngTableBtnClick},
      {&GraphBtn, "GraphBtn", "Draw Graph", "", &TMotorReadForm::GraphBtnClick},
      {&ClearBtn, "ClearBtn", "Clear Tabs",
       "clears all informations in the tabs below, makes no changes on the motor", &TMotorReadForm::ClearTables},
      {&SaveDataBlockBtn, "SaveDataBlockBtn", "Save Data Blocks", "export the data blocks into a csv file",
       &TMotorReadForm::SaveDataBlockBtnClick},
      {&ImportDataBlockBtn, "ImportDataBlockBtn", "Import Data Blocks", "import the data blocks from a csv file",
       &TMotorReadForm::ImportDataBlockBtnClick},
      {&SaveTableBtn, "SaveTableBtn", "Save Correction Table", "export the correction tables into a csv file",
       &TMotorReadForm::SaveTableBtnClick},
      {&WriteDataBlockBtn, "WriteDataBlockBtn", "Write Data Blocks",
       "write the data block directly on the motor, be careful this changes the motorprogramming",
       &TMotorReadForm::WriteDataBlockBtnClick},
  };
  int i = 0;
  for (const TButton& b : buttons) {
    *b.Button = Named(new QPushButton(b.Caption, this), b.Name);
    (*b.Button)->setToolTip(b.Hint);
    const std::string where = std::string("TMotorReadForm.") + b.Name + "Click";
    // The click pointer and the log name are captured by value: the buttons array and the loop's
    // string are gone by the time a button is pressed.
    connect(*b.Button, &QPushButton::clicked, this,
            [this, where, click = b.Click] { Guarded(MotorReadErrorCode, where, [&] { (this->*click)(); }); });
    Layout->addWidget(*b.Button, i / 5, i % 5);
    ++i;
  }
  CloseMotorReadBtn = Named(new QPushButton("Close", this), "CloseMotorReadBtn");
  // Only the state is set here; the task's next step calls close(), and closeEvent then finds
  // stClose and releases at once.
  connect(CloseMotorReadBtn, &QPushButton::clicked, this, [this] { FReadMotorState = stClose; });
}

QWidget* TMotorReadForm::BuildTablePage() {
  auto* page = Named(new QWidget(DataSheet), "PosAngPage");
  auto* layout = new QVBoxLayout(page);
  PosAngHeader1 = Grid(page, "PosAngHeader1");
  PosAngHeader2 = Grid(page, "PosAngHeader2");
  PosAngHeader3 = Grid(page, "PosAngHeader3");
  for (QTableWidget* g : {PosAngHeader1, PosAngHeader2, PosAngHeader3}) {
    // The caption row and the one value row; the sizing gives the height.
    g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(g);
  }
  PosAngTableGrid = Grid(page, "PosAngTableGrid");
  layout->addWidget(PosAngTableGrid, 1);
  return page;
}

TMotorReadForm::~TMotorReadForm() { Release(); }

void TMotorReadForm::SetDevice(TDevice* Device) {
  // A transfer under way stays with its drive: its remaining entries must not reach another motor.
  if (FReadMotorState != stIdle && !FDeviceName.empty()) return;
  FDeviceName = Device ? Device->Name() : AnsiString();
}

// Looks the drive up by name on each call, so a drive that no longer exists gives null instead of
// a stale pointer. Callers have to test the result, and fetch it again after a dialog rather than
// keep it.
TDevice* TMotorReadForm::Device() const {
  TDeviceManager* manager = DeviceManager();
  return manager && !FDeviceName.empty() && manager->DeviceExists(FDeviceName) ? manager->GetDevice(FDeviceName)
                                                                              : nullptr;
}

// A transfer its drive was logged out under fails: the user ended it, nothing is told.
bool TMotorReadForm::DriveGoing() const {
  const TDevice* device = Device();
  return !device || device->Going();
}

TBasicTalkService* TMotorReadForm::TalkService() const {
  TDevice* device = Device();
  return device ? device->Sibling<TBasicTalkService>("TalkService") : nullptr;
}

void TMotorReadForm::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  if (!Event->spontaneous()) Guarded(MotorReadErrorCode, "TMotorReadForm.FormShow", [this] { FormShow(); });
}

void TMotorReadForm::FormShow() {
  Release();  // a showing without its close's second pass
  ReadMotorSignal = std::make_unique<TMxSignal>();
  FReadMotorState = stIdle;
  FBlockReader = std::make_unique<TBlockReader>();
  FBlockReader->OnResponse = [this](TBlockTransfer*) {
    Guarded(MotorReadErrorCode, "TMotorReadForm.BlockReadresponse", [this] { BlockReadresponse(); });
  };
  FBlockWriter = std::make_unique<TBlockWriter>();
  FBlockWriter->OnResponse = [this](TBlockTransfer*) {
    Guarded(MotorReadErrorCode, "TMotorReadForm.BlockWriteResponse", [this] { BlockWriteResponse(); });
  };
  ReadMotorTask = std::make_unique<TMxTask>("ReadMotor");
  ReadMotorTask->OnExecute = [this](TMxTask*) { ReadMotorWork(); };
  // The task starts only when the signal, the reader, the writer and the idle state are in place,
  // since ReadMotorWork and Step use them.
  ReadMotorTask->Start();
  TBasicTalkService* talk = TalkService();
  // Taken once per showing and used for the address lookups until the next one; 0 stands for no
  // talk service.
  FProtVersion = talk ? talk->ProtocolVersion() : 0;
  ClearTables();
  WarnLbl->setVisible(false);
  ProgBar->setValue(0);
  DataSheet->setTabVisible(TablePage, false);
  EnableButtons(false);
}

void TMotorReadForm::closeEvent(QCloseEvent* Event) {
  Guarded(MotorReadErrorCode, "TMotorReadForm.FormClose", [this] {
    // With the state already stClose, or no task left, everything is released here. Otherwise this
    // pass marks the state and lets the window hide, and Step releases later, after reporting a
    // write-back that was cut short.
    if (FReadMotorState == stClose || !ReadMotorTask) {
      Release();
      return;
    }
    // First pass: hidden now, released by the task's next step.
    FReadMotorState = stClose;
  });
  Event->accept();
}

void TMotorReadForm::Release() {
  for (TBlockTransfer* actor : std::initializer_list<TBlockTransfer*>{FBlockReader.get(), FBlockWriter.get()})
    if (actor) actor->OnResponse = nullptr;  // an answer still out goes nowhere
  FBlockReader.reset();
  FBlockWriter.reset();
  // A task closing its own window is freed once its step has returned.
  if (ReadMotorTask) MxFreeTask(std::move(ReadMotorTask));
  ReadMotorSignal.reset();
  FReadMotorState = stIdle;
}

// ---- Buttons ----

bool TMotorReadForm::DriveStopped() {
  TDevice* device = Device();
  const auto* status = device ? device->Sibling<TStatusService>("StatusService") : nullptr;
  // Without a status service the drive counts as not stopped, and the button handlers return
  // without the warning text.
  if (!status) return false;
  if (status->GetRunning()) {
    WarnLbl->setText(RunningWarning);
    WarnLbl->setAutoFillBackground(true);
    WarnLbl->setStyleSheet("QLabel { background-color: #FF0000; color: #00FF00; }");
    WarnLbl->setVisible(true);
    return false;
  }
  WarnLbl->setVisible(false);
  return true;
}

// Turns a kind of transfer and the drive's protocol version into a start address. An empty result
// has already been told to the user, so callers just return; version 26 reads "1Ah" in that
// message.
std::optional<std::uint32_t> TMotorReadForm::Address(TMotorTransfer Transfer) {
  const auto address = MotorMemoryAddress(Transfer, FProtVersion);
  if (!address) {
    char version[8];
    std::snprintf(version, sizeof version, "%02Xh", FProtVersion);
    ShowMessage(AnsiToWide(std::string("The motor memory of a drive with protocol version ") + version +
                           (Transfer == mtWrite ? " has no known write address" : " has no known address") +
                           ": nothing is transferred."));
  }
  return address;
}

void TMotorReadForm::StartRead(std::uint32_t Address, int BlockSize) {
  FAddress = FStartAddress = Address;
  FBlockSize = BlockSize;
  FTryCounter = FMessageCounter = 0;
  FWriting = false;
  ProgBar->setMaximum(BlockSize);
  ProgBar->setValue(0);
  EnableButtons(true);
  // Set last: the task acts on the state, so address, size, counters and direction have to be
  // complete before it changes.
  FReadMotorState = stSetValue;
}

void TMotorReadForm::InfoDataBlBtnClick() {
  // The tabs are emptied before the drive is checked, so a refused read leaves them empty too.
  ClearTables();
  if (!DriveStopped()) return;
  const auto address = Address(mtInfo);
  if (!address) return;
  FInfoBlockFlag = true;
  FPosAngTblFlag = false;
  StartRead(*address, MotorInfoEntries);
}

void TMotorReadForm::ConfigDataBlBtnClick() {
  if (!DriveStopped()) return;
  if (const AnsiString refusal = FBlocks.ConfigCountRefusal(); !refusal.empty())
    return ShowMessage(AnsiToWide(refusal + " Nothing is read."));
  const auto address = Address(mtConfig);
  if (!address) return;
  // Dereferencing the count relies on ConfigCountRefusal having returned an empty text. The
  // address is settled before ClearConfig as well, so a refusal of either kind keeps the blocks
  // already read.
  const std::int32_t count = *FBlocks.ConfigCount();
  FBlocks.ClearConfig();
  FInfoBlockFlag = FPosAngTblFlag = false;
  StartRead(*address, count);
}

void TMotorReadForm::PosAngTableBtnClick() {
  if (!DriveStopped()) return;
  TDevice* device = Device();
  const auto* modules = device ? device->Sibling<TModuleService>("ModuleService") : nullptr;
  std::optional<std::uint32_t> address;
  // A start address other than 0 from the module service takes precedence; the lookup by protocol
  // version is the fallback.
  if (modules && modules->StartAddrOfAngCorTableRom() != 0)
    address = static_cast<std::uint32_t>(modules->StartAddrOfAngCorTableRom());
  else
    address = Address(mtTable);
  if (!address) return;
  FPosAngCorTableList.clear();
  FPosAngHeader = TPosAngHeader{};
  FTableRead = false;
  FInfoBlockFlag = false;
  FPosAngTblFlag = true;
  DataSheet->setTabVisible(TablePage, true);
  // Only the header's blocks are asked for at first. ReadStep passes FBlockSize to the decoder
  // with each answer and takes the progress maximum from it afterwards, so the total can follow
  // from the header.
  StartRead(*address, PosAngHeaderBlocks);
}

void TMotorReadForm::WriteDataBlockBtnClick() {
  if (const AnsiString refusal = FBlocks.WriteBackRefusal(); !refusal.empty())
    return ShowMessage(AnsiToWide(refusal + " Nothing is written."));
  const auto address = Address(mtWrite);
  if (!address || !DriveStopped()) return;
  // The drive can go while the dialog is open. Run then gives an empty answer, and an empty
  // optional also compares unequal to mrYes, so nothing is written in that case either.
  const auto answer = TLookAgain(Device()).Run([] {
    return MessageDlg(u"Are you sure, that you will download the parameters to the motor, this changes the motor "
                      u"programming!",
                      mtWarning, MsgDlgButton(mbYes) | MsgDlgButton(mbNo), mbNo);
  });
  if (answer != mrYes) return;
  FMessageCounter = 0;
  FTryCounter = 0;
  FAddress = FStartAddress = *address;
  FWriting = true;
  FWriteOut = false;
  ProgBar->setMaximum(static_cast<int>(FBlocks.DeviceBlockList.size()) + 63);
  ProgBar->setValue(0);
  // The first entry is encoded here, and BlockWriteResponse encodes each later one after the
  // previous was accepted. WriteStep just sends FDataStr.
  FDataStr = DataforWriteBlock(FBlocks.WriteEntry(0));
  EnableButtons(true);
  FReadMotorState = stWriteBlockWrite;
}

void TMotorReadForm::ClearTables() {
  for (QTableWidget* g :
       {InfoBlockGrid, ProductionGrid, DeviceGrid, PosAngHeader1, PosAngHeader2, PosAngHeader3, PosAngTableGrid})
    EmptyGrid(g);
  InfoBlockReadFlag = false;
  FTableRead = false;
  FBlocks.Clear();
  FPosAngCorTableList.clear();
  // Called after the flags are cleared, because EnableButtons reads them: config read, graph and
  // table save are disabled by this.
  EnableButtons(false);
}

// During a transfer the nine action buttons are all off. Otherwise they are switched on first, and
// then the three that need data follow their flags: the config read needs an info block, the graph
// and the table save need a table that was read.
void TMotorReadForm::EnableButtons(bool Transferring) {
  for (QPushButton* b : {InfoDataBlBtn, ConfigDataBlBtn, PosAngTableBtn, GraphBtn, ClearBtn, SaveDataBlockBtn,
                         ImportDataBlockBtn, SaveTableBtn, WriteDataBlockBtn})
    b->setEnabled(!Transferring);
  if (Transferring) return;
  ConfigDataBlBtn->setEnabled(InfoBlockReadFlag);
  GraphBtn->setEnabled(FTableRead);
  SaveTableBtn->setEnabled(FTableRead);
}

void TMotorReadForm::GraphBtnClick() {
  TCorTblGraphForm& graph = CorTblGraphForm();
  graph.SetValues(std::vector<std::string>(FPosAngCorTableList.begin(), FPosAngCorTableList.end()),
                  static_cast<double>(FPosAngHeader.FStartAngle), FPosAngHeader.FCorPerPeriod);
  // The order matters: showing blanks the graph's image, so the drawing comes after show(), and
  // the values are handed over before both.
  graph.show();
  graph.raise();
  graph.InitializeTheGraph();
}

// ---- Files ----

void TMotorReadForm::SaveDataBlockBtnClick() {
  const WideString file = ExecuteSaveDialog(CsvFilter, u"csv");
  if (!file.empty()) WriteTextLines(file, DataBlockFileLines(FBlocks));
}

void TMotorReadForm::ImportDataBlockBtnClick() {
  // The names of the drive the file is read for: gone meanwhile, it has none.
  const std::optional<WideString> file = TLookAgain(Device()).Run([] { return ExecuteOpenDialog(CsvFilter); });
  if (!file || file->empty()) return;
  TMotorMemoryBlocks imported;
  try {
    imported = ParseDataBlockFile(ReadTextLines(*file), *DeviceMotorNames(Device()));
  } catch (const std::exception& e) {
    // The lists and grids keep what they held.
    ShowMessage(AnsiToWide(std::string("The file cannot be imported. ") + e.what()));
    return;
  }
  FBlocks = std::move(imported);
  // A file with a config count puts the window where a finished info read would: the config read
  // becomes available.
  InfoBlockReadFlag = FBlocks.ConfigCount().has_value();
  FillBlocks();
  EnableButtons(false);
}

void TMotorReadForm::SaveTableBtnClick() {
  const WideString file = ExecuteSaveDialog(CsvFilter, u"csv");
  if (!file.empty()) WriteTextLines(file, PosAngTableFileLines(FPosAngHeader, FPosAngCorTableList));
}

// ---- Grids ----

void TMotorReadForm::FillBlocks() {
  // Filling sets as many rows as there are texts, and the sizing sets the row count and the cell
  // sizes of the whole block, so the sizing has to come second.
  FillBlockGrid(InfoBlockGrid, FBlocks.InfoBlockList, true);
  FillBlockGrid(ProductionGrid, FBlocks.ProdBlockList, false);
  FillBlockGrid(DeviceGrid, FBlocks.DeviceBlockList, false);
  SizeInfoBlock();
  SizeProdBlock();
  SizeDeviceBlock();
}

void TMotorReadForm::FillPosAngTbl() {
  const auto headers = PosAngHeaderCells(FPosAngHeader);
  QTableWidget* grids[] = {PosAngHeader1, PosAngHeader2, PosAngHeader3};
  for (std::size_t g = 0; g < headers.size(); ++g) {
    QStringList captions;
    std::vector<std::vector<AnsiString>> values(1);
    for (const auto& [caption, value] : headers[g]) {
      captions << AnsiToQString(caption);
      values[0].push_back(value);
    }
    FillGrid(grids[g], captions, values);
  }
  FillGrid(PosAngTableGrid, PosAngTableCaptions(), PosAngTableRows(FPosAngCorTableList));
  SizePosAngTbl();
}

bool TMotorReadForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() != QEvent::Resize) return QWidget::eventFilter(Watched, Event);
  if (Watched == InfoBlockGrid) {
    // Without a message, as this grid's sizing always was: the log has it.
    try {
      SizeInfoBlock();
    } catch (const std::exception& e) {
      LogError(std::string("TMotorReadForm.SizeInfoBlock: ") + e.what());
    }
  } else if (Watched == ProductionGrid) {
    Guarded(MotorReadErrorCode, "TMotorReadForm.SizeProdBlock", [this] { SizeProdBlock(); });
  } else if (Watched == DeviceGrid) {
    Guarded(MotorReadErrorCode, "TMotorReadForm.SizeDeviceBlock", [this] { SizeDeviceBlock(); });
  } else {
    Guarded(MotorReadErrorCode, "TMotorReadForm.SizePosAngTbl", [this] { SizePosAngTbl(); });
  }
  // False lets the grid handle the resize itself as well.
  return false;
}

void TMotorReadForm::SizeInfoBlock() { SizeBlockGrid(InfoBlockGrid, MotorInfoEntries); }

void TMotorReadForm::SizeProdBlock() { SizeBlockGrid(ProductionGrid, MotorProdEntries); }

// As many rows as the info block names device entries; a count no motor has (an edited
// file's) never hides an entry nor makes rows by the million.
void TMotorReadForm::SizeDeviceBlock() {
  const auto count = FBlocks.ConfigCount();
  if (!count) return;
  const int entries = static_cast<int>(FBlocks.DeviceBlockList.size());
  const bool possible = FBlocks.ConfigCountRefusal().empty();
  // The config count covers production and device entries together, so the production entries are
  // taken off. With a refused count, the number of entries held decides alone.
  SizeBlockGrid(DeviceGrid, std::max(entries, possible ? *count - MotorProdEntries : 0));
}

// The header grids are as high as the monitor's scaling makes 40 pixels, their caption
// and value rows share that inside the frame and their columns the width; the value grid
// has a row per value held (after a complete read the header's table size times four),
// its height shared by its rows but no row lower than 15 pixels.
void TMotorReadForm::SizePosAngTbl() {
  // Adding 99 before dividing by 100 rounds up: at 112 percent, 4480 becomes 45 pixels rather than
  // 44. With a frame of 1, each of the two rows then gets (45 - 2) / 2 = 21.
  const int height = (GetMonitorScalingPercentage(this) * MotorHeaderGridHeight + 99) / 100;
  constexpr int headerColumns[] = {5, 7, 2};
  QTableWidget* headers[] = {PosAngHeader1, PosAngHeader2, PosAngHeader3};
  for (std::size_t i = 0; i < std::size(headers); ++i) {
    QTableWidget* g = headers[i];
    const int columns = headerColumns[i];
    const int rowHeight = (height - 2 * g->frameWidth()) / 2;
    g->setFixedHeight(height);
    g->horizontalHeader()->setFixedHeight(rowHeight);
    LayOut(g, 1, columns, rowHeight, (CellAreaWidth(g, 1, rowHeight) - columns) / columns);
  }
  const int rows = static_cast<int>(FPosAngCorTableList.size());
  // The extra row stands for the captions and keeps the divisor above 0 when no value is held.
  const int rowHeight = std::max(PosAngTableGrid->height() / (rows + 1), MotorMinRowHeight);
  LayOut(PosAngTableGrid, rows, 3, rowHeight, (CellAreaWidth(PosAngTableGrid, rows, rowHeight) - 5) / 3);
}

// ---- Task ----

void TMotorReadForm::ReadMotorWork() {
  // The signal is cleared before the step. A response that comes while the step runs sets it, and
  // the wait below then ends at once; clearing it afterwards would lose that response.
  if (ReadMotorSignal) ReadMotorSignal->SetReady(false);
  std::int64_t wait = 0;
  try {
    wait = Step();
  } catch (const std::exception& e) {
    // The actors refuse a request of a device that went offline: shown, and the
    // buttons start anew.
    LogError(std::string("TMotorReadForm.ReadMotorWork: ") + e.what());
    // stClose survives an exception, so a window being closed is still released on a later turn.
    if (FReadMotorState != stClose) FReadMotorState = stIdle;
    EnableButtons(false);
    if (!DriveGoing()) ShowMessage(AnsiToWide(e.what()));
  }
  // Step can release the window's objects and with them the task, so the pointer is tested again.
  // A wait of 0 goes straight on to the next turn.
  if (ReadMotorTask && wait > 0) ReadMotorTask->WaitFor(ReadMotorSignal.get(), wait);
}

// Does the work of one state and returns how long the task should wait before the next turn.
// Reading goes through stWrite, stWait and stRead for each entry until FMessageCounter reaches
// FBlockSize, then to stFinish; writing alternates between stWriteBlockWrite and stWait. Errors
// lead through stError back to stIdle.
std::int64_t TMotorReadForm::Step() {
  switch (FReadMotorState) {
    case stIdle: return MotorIdleWait;
    case stSetValue: FReadMotorState = stWrite; return 0;
    case stWrite:
      if (FBlockReader->IsBusy()) return BusyStep();
      FBlockReader->Clear();
      FBlockReader->Put(TalkService(), FAddress, MotorEntrySize);
      // Set before Execute, because BlockReadresponse drops an answer that finds another state,
      // and an answer could arrive within the call.
      FReadMotorState = stWait;
      FBlockReader->Execute();
      FTryCounter = 0;
      return 0;
    case stWait: return MotorAnswerWait;
    case stRead: ReadStep(); return 0;
    case stFinish: Finish(); return 0;
    case stError: ShowError(); return 0;
    case stClose:
      // The exchange clears FWriting as it reads it, so a stopped write-back is reported once.
      if (std::exchange(FWriting, false)) ShowMessage(AnsiToWide("The write-back was stopped." + WriteBackHolding()));
      if (isVisible()) close();  // the second pass releases everything
      else Release();
      return 0;
    case stWriteBlockWrite: return WriteStep();
  }
  return MotorIdleWait;
}

std::int64_t TMotorReadForm::WriteStep() {
  if (FBlockWriter->IsBusy()) return BusyStep();
  FBlockWriter->Clear();
  FBlockWriter->Put(TalkService(), FAddress, false);
  FBlockWriter->PutData(FDataStr);
  FReadMotorState = stWait;
  // From here on the entry may have reached the motor; BlockWriteResponse sets the flag anew from
  // the answer.
  FWriteOut = true;
  FBlockWriter->Execute();
  FTryCounter = 0;
  return 0;
}

std::int64_t TMotorReadForm::BusyStep() {
  // Counts busy turns in a row, as a transfer that gets sent resets the counter. With a limit of
  // 3, four turns are waited out and the fifth gives the error, because the comparison includes
  // the limit.
  if (FTryCounter <= MotorBusyRetries) {
    ++FTryCounter;
  } else {
    ErrorFlag = 1;
    FReadMotorState = stError;
  }
  return MotorBusyWait;
}

void TMotorReadForm::ReadStep() {
  if (FResult != 0) {
    ErrorFlag = 2;
    FReadMotorState = stError;
    return;
  }
  // Counted before decoding, so the decoders get entry numbers from 1; an entry that fails to
  // decode is counted too.
  ++FMessageCounter;
  // An answer that cannot be decoded is shown and skipped; the read goes on.
  Guarded(MotorReadErrorCode, "TMotorReadForm.EvalData", [this] {
    // The names come from the device's services as they are now: a log-out frees them.
    const auto names = DeviceMotorNames(Device());
    if (FPosAngTblFlag) {
      EvalPosAngTbl(FPosAngHeader, FMessageCounter, FResultBytes, FPosAngCorTableList, FBlockSize);
      ProgBar->setMaximum(FBlockSize);
    } else if (FInfoBlockFlag) {
      FBlocks.EvalInfo(FMessageCounter, FResultBytes, *names);
    } else {
      FBlocks.EvalConfig(FMessageCounter, FResultBytes, *names);
    }
  });
  // Table reads advance by the entry's size, block reads by 1: the third read is at start + 2 *
  // MotorEntrySize or at start + 2.
  FAddress += FPosAngTblFlag ? MotorEntrySize : 1;
  FReadMotorState = FMessageCounter < FBlockSize ? stWrite : stFinish;
  ProgBar->setValue(ProgBar->value() + 1);
}

void TMotorReadForm::Finish() {
  // The flags choose what is shown and are cleared only afterwards; EnableButtons comes last
  // because it reads InfoBlockReadFlag and FTableRead.
  if (FInfoBlockFlag) InfoBlockReadFlag = true;
  if (FPosAngTblFlag) {
    FTableRead = true;
    Guarded(MotorReadErrorCode, "TMotorReadForm.FillPosAngTbl", [this] { FillPosAngTbl(); });
  } else {
    FillBlocks();
  }
  FReadMotorState = stIdle;
  FInfoBlockFlag = FPosAngTblFlag = false;
  EnableButtons(false);
}

void TMotorReadForm::ShowError() {
  FReadMotorState = stIdle;
  FWriting = false;
  EnableButtons(false);
  // Overrides EnableButtons: after an error these two stay off until it is called again, for
  // example by a new info read or by clearing the tabs.
  ConfigDataBlBtn->setEnabled(false);
  PosAngTableBtn->setEnabled(false);
  if (DriveGoing()) return LogInfo("TMotorReadForm: the transfer ended with its drive's log-out");
  switch (ErrorFlag) {
    case 1: ShowMessage(u"The BlockReader is to busy"); break;
    case 2: ShowMessage(u"A read command was not correct"); break;
    case 3: ShowMessage(AnsiToWide("A write command was not correct." + WriteBackHolding())); break;
    default: ShowMessage(u"There was an error"); break;
  }
}

AnsiString TMotorReadForm::WriteBackHolding() const {
  // The qualifier picks the free function; the bare name would find this member. FMessageCounter
  // is the number of entries accepted, and FWriteOut tells whether one more may have arrived.
  return vt::WriteBackHolding(static_cast<std::size_t>(FMessageCounter), FBlocks.EntryCount(), FWriteOut);
}

void TMotorReadForm::BlockReadresponse() {
  if (FReadMotorState != stWait || FWriting) return;  // closed, or the window went on
  FResult = FBlockReader->GetResult();
  if (FResult == 0) {
    try {
      FBlockReader->Reset();
      FResultBytes = FBlockReader->GetData(FBlockReader->GetSize());
      // An answer shorter than an entry becomes an error, so ReadStep reports it instead of
      // decoding it.
      if (FResultBytes.size() < MotorEntrySize) FResult = -1;
    } catch (const std::exception& e) {
      LogError(std::string("TMotorReadForm.BlockReadresponse: ") + e.what());
      FResult = -1;  // a short answer
    }
  }
  // The state has to change before the signal, since the woken task acts on it.
  FReadMotorState = stRead;
  ReadMotorSignal->SetReady(true);
}

// A write without an answer may have reached the motor; one refused or not sent did not.
void TMotorReadForm::BlockWriteResponse() {
  if (FReadMotorState != stWait || !FWriting) return;
  ReadMotorSignal->SetReady(true);
  const std::uint8_t result = FBlockWriter->GetResult();
  FWriteOut = result == StatusNoAnswer;
  // A status other than 0 ends the write-back, no answer included; FMessageCounter keeps the
  // number accepted so far for the message.
  if (result != 0) {
    ErrorFlag = 3;
    FReadMotorState = stError;
    return;
  }
  ++FMessageCounter;
  // With 3 entries, the second answer makes the counter 2 and prepares entry 2, the last one
  // counted from 0; the third answer makes it 3 and ends the write-back.
  if (static_cast<std::size_t>(FMessageCounter) < FBlocks.EntryCount()) {
    ++FAddress;
    FDataStr = DataforWriteBlock(FBlocks.WriteEntry(static_cast<std::size_t>(FMessageCounter)));
    ProgBar->setValue(ProgBar->value() + 1);
    FReadMotorState = stWriteBlockWrite;
  } else {
    FWriting = false;
    FReadMotorState = stIdle;
    ProgBar->setValue(ProgBar->maximum());
    EnableButtons(false);
  }
}

}  // namespace vt
