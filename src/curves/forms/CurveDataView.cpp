// The curve data grid; see CurveDataView.h.
#include "curves/forms/CurveDataView.h"

#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <set>
#include <utility>

#include "curves/Curve.h"
#include "curves/CurveLimits.h"
#include "curves/CurveService.h"
#include "curves/CurveValuesFile.h"
#include "curves/forms/WizardForm.h"
#include "parameters/units/DeviceUnit.h"
#include "parameters/units/UnitService.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/OpenDialog.h"
#include "runtime/files/TextLinesFile.h"
#include "runtime/objects/LookAgain.h"
#include "runtime/tasks/Services.h"
#include "ui/forms/NamedControl.h"

namespace vt {

namespace {

// Lets the user edit a curve's setpoints in a two-column grid. Toolbar actions and typed cells
// keep their arguments in form fields and go through one request routine, which puts its questions
// first and then asks the service client for a step. That step comes later through the client's
// execute callback, reads the same fields and changes the curve. One action can be pending at a
// time, and the connection it needs is made on showing and dropped on closing. While the grid is
// being filled, a flag keeps the cell-change signal from being taken for user input.
constexpr int NumberColumnWidth = 40, ValueColumnWidth = 92;
constexpr const char16_t* ValuesFilter = u"Curve Values (*.csv)|*.csv";

// The default branch words the import question, so a new action without a case of its own would
// ask about importing.
const char* ManualQuestion(TDataViewAction Action) {
  switch (Action) {
    case daAdd: return "Adding points will delete the wizard infomations. Proceed anyway?";
    case daInsert: return "Inserting points will delete the wizard infomations. Proceed anyway?";
    case daRemove: return "Removing points will delete the wizard infomations. Proceed anyway?";
    case daChange: return "Changing values will delete the wizard infomations. Proceed anyway?";
    default: return "Importing values will delete the wizard infomations. Proceed anyway?";
  }
}

// Falls back to SI when the curve belongs to no curve service or that service has no unit service.
TUnitSystem SystemOf(const TCurve& Curve) {
  const auto* service = dynamic_cast<const TCurveService*>(Curve.CurveSrv());
  return service && service->UnitService() ? service->UnitService()->GetUnitSystem() : usSI;
}

// The rows selected, in order.
std::vector<int> SelectedRows(const QTableWidget* Grid) {
  // The set sorts the rows and drops duplicates from overlapping ranges. With nothing selected the
  // current row stands in, so the result is empty just when there is no current row either.
  std::set<int> rows;
  for (const QTableWidgetSelectionRange& range : Grid->selectedRanges())
    for (int row = range.topRow(); row <= range.bottomRow(); ++row) rows.insert(row);
  if (rows.empty() && Grid->currentRow() >= 0) rows.insert(Grid->currentRow());
  return {rows.begin(), rows.end()};
}

// Adding the action to Owner makes its shortcut work without a menu. The context limits the key to
// Owner and its child widgets, so it also works while the grid has the focus.
QAction* NewAction(QWidget* Owner, const char* Name, const char* Caption, const char* Hint) {
  auto* action = Named(new QAction(Caption, Owner), Name);
  action->setToolTip(Hint);
  action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  Owner->addAction(action);
  return action;
}

}  // namespace

TCurveDataViewForm::TCurveDataViewForm(QWidget* Owner) : QDialog(Owner) {
  setObjectName("CurveDataViewForm");
  setModal(true);
  resize(400, 480);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  ToolBar = Named(new QToolBar(this), "ToolBar");
  AddPointsAct = NewAction(this, "AddPointsAct", "AddPoints", "Add Points");
  AddPointsAct->setShortcut(QKeySequence("Ctrl+A"));
  InsertPointsAct = NewAction(this, "InsertPointsAct", "InsertPoints", "Insert Points");
  InsertPointsAct->setShortcut(QKeySequence("Ctrl+I"));
  RemovePointsAct = NewAction(this, "RemovePointsAct", "Remove Points", "Remove Points");
  RemovePointsAct->setShortcut(QKeySequence::Delete);
  Import = NewAction(this, "Import", "Import", "Import Curve Values");
  ExportAct = NewAction(this, "ExportAct", "Export", "Export Curve Values");
  ToolBar->addActions({AddPointsAct, InsertPointsAct, RemovePointsAct});
  ToolBar->addSeparator();
  ToolBar->addActions({Import, ExportAct});
  layout->addWidget(ToolBar);
  CurveDataSgr = Named(new QTableWidget(this), "CurveDataSgr");
  CurveDataSgr->setColumnCount(2);
  CurveDataSgr->verticalHeader()->hide();
  CurveDataSgr->setColumnWidth(0, NumberColumnWidth);
  CurveDataSgr->setColumnWidth(1, ValueColumnWidth);
  CurveDataSgr->horizontalHeader()->setStretchLastSection(true);
  CurveDataSgr->setContextMenuPolicy(Qt::ActionsContextMenu);
  // With ActionsContextMenu Qt builds the menu from the grid's own actions, so these are added
  // here as well as to the toolbar.
  CurveDataSgr->addActions({AddPointsAct, InsertPointsAct, RemovePointsAct});
  layout->addWidget(CurveDataSgr, 1);

  connect(AddPointsAct, &QAction::triggered, this, [this] { Request(daAdd); });
  connect(InsertPointsAct, &QAction::triggered, this, [this] {
    const std::vector<int> rows = SelectedRows(CurveDataSgr);
    // New points go in before the first selected row; with no row at all they go to the front,
    // index 0.
    FirstPoint = rows.empty() ? 0 : rows.front();
    Request(daInsert);
  });
  connect(RemovePointsAct, &QAction::triggered, this, [this] {
    const std::vector<int> rows = SelectedRows(CurveDataSgr);
    if (rows.empty()) return;
    // A start and a count describe the selection only while it is one block, which is why
    // showEvent sets contiguous selection. Rows 3 to 5 give FirstPoint 3 and PointToDelete 3.
    FirstPoint = rows.front();
    PointToDelete = static_cast<std::int32_t>(rows.size());
    Request(daRemove);
  });
  connect(Import, &QAction::triggered, this, [this] { Request(daImport); });
  connect(ExportAct, &QAction::triggered, this, [this] { ExportActExecute(); });
  connect(CurveDataSgr, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* Item) {
    // The signal also fires for items the program sets, hence the FFilling test. Column 0 holds
    // the row numbers and commits nothing.
    if (!FFilling && Item->column() == 1) CommitRow(Item->row());
  });
  connect(CurveDataSgr, &QTableWidget::currentCellChanged, this, [this](int Row, int, int PreviousRow, int) {
    // A text that is no number is put back as the row is left.
    if (PreviousRow != Row && FCurve && PreviousRow >= 0 && PreviousRow < FCurve->GetNoOfSetPoints()) {
      bool number = false;
      if (QTableWidgetItem* item = CurveDataSgr->item(PreviousRow, 1)) item->text().toDouble(&number);
      if (!number) RefreshCurveDataSgr();
    }
  });
  connect(CurveDataSgr, &QTableWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
  AskCount = [](TBtnRightDlg& Dialog) { return Dialog.exec() == mrOk; };
  FCurveFreed.emplace([this](const TCurve* Curve) {
    // The watch reports other curves too. For the shown one the pointer is cleared before the
    // dialog is rejected, so code run while closing finds FCurve null.
    if (Curve != FCurve) return;
    SetEditCurve(nullptr);
    reject();
  });
}

TCurveDataViewForm::~TCurveDataViewForm() {
  // The watch goes first, since its callback would call into a form that is being destroyed. The
  // manager is tested because it may be gone already; while it exists it must drop its entry for
  // this view.
  FCurveFreed.reset();
  Disconnect();
  if (CurveManager) CurveManager->RemoveCurveDataView(this);
}

void TCurveDataViewForm::SetEditCurve(TCurve* Curve) {
  FCurve = Curve;
  setWindowTitle(Curve ? AnsiToQString(Curve->GetCurveName()) : QString());
  UpdateActions();
}

// False before the first showing, when there is no client yet, and while a request waits for its
// step, because the waiting action's arguments live in the form's fields.
bool TCurveDataViewForm::Idle() const {
  return ServiceClient && ServiceClient->GetConnected() && ActionRequest == daNone;
}

void TCurveDataViewForm::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  auto* service = FCurve ? dynamic_cast<TCurveService*>(FCurve->CurveSrv()) : nullptr;
  CurveDataSgr->setEditTriggers(FCurve ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                             QAbstractItemView::AnyKeyPressed
                                       : QAbstractItemView::NoEditTriggers);
  CurveDataSgr->setSelectionMode(FCurve ? QAbstractItemView::ContiguousSelection : QAbstractItemView::SingleSelection);
  if (service) {
    // The client is made once and kept. Closing disconnects it, so a later showing connects it
    // again.
    if (!ServiceClient) {
      ServiceClient = std::make_unique<TServiceClient>();
      ServiceClient->OnUpdate = [this](TServiceClient*) {
        if (FCurve && FCurve->Changed()) RefreshCurveDataSgr();
      };
      ServiceClient->OnExecute = [this](TServiceClient*) { ServiceClientExecute(); };
    }
    if (!ServiceClient->GetConnected()) ServiceClient->Connect(&service->Provider());
  }
  RefreshCurveDataSgr();
}

void TCurveDataViewForm::closeEvent(QCloseEvent* Event) {
  Disconnect();
  QDialog::closeEvent(Event);
}

// Accept and reject both end here, and QDialog handles a close event through reject, so Disconnect
// may run twice; the second call finds nothing left to do.
void TCurveDataViewForm::done(int Result) {
  Disconnect();
  QDialog::done(Result);
}

void TCurveDataViewForm::Disconnect() {
  if (ServiceClient && ServiceClient->GetConnected()) ServiceClient->Disconnect();
  // Dropping the action with the connection keeps an unserved request from blocking Idle() when
  // the dialog is shown again.
  ActionRequest = daNone;
}

void TCurveDataViewForm::RefreshCurveDataSgr() {
  FFilling = true;
  const std::int64_t count = FCurve ? FCurve->GetNoOfSetPoints() : 0;
  const TUnitSystem system = FCurve ? SystemOf(*FCurve) : usSI;
  QString unit;
  if (FCurve) {
    try {
      unit = ToQString(FCurve->GetYDimUnitCaption(system));
    } catch (const Exception&) {
      // A unit the drive does not know shows no caption.
    }
  }
  CurveDataSgr->setHorizontalHeaderLabels({"No.", "Value [" + unit + "]"});
  CurveDataSgr->setRowCount(FCurve ? static_cast<int>(count) : 1);
  for (int row = 0; row < CurveDataSgr->rowCount(); ++row) {
    auto* number = new QTableWidgetItem(QString::number(row + 1));
    // Leaving out ItemIsEditable keeps the number column read-only whatever the grid's edit
    // triggers are.
    number->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    CurveDataSgr->setItem(row, 0, number);
    QString value;
    if (FCurve) {
      try {
        value = AnsiToQString(FCurve->GetDataString(row, system));
      } catch (const Exception&) {
        // Past the stored setpoints: an empty cell.
      }
    }
    CurveDataSgr->setItem(row, 1, new QTableWidgetItem(value));
  }
  FFilling = false;
  UpdateActions();
}

void TCurveDataViewForm::UpdateActions() {
  const bool curve = FCurve != nullptr;
  for (QAction* action : {AddPointsAct, InsertPointsAct, Import, ExportAct}) action->setEnabled(curve);
  // Of five rows, at most three can be removed. The count includes the current row that
  // SelectedRows puts in for an empty selection.
  const auto selected = static_cast<int>(SelectedRows(CurveDataSgr).size());
  // At least two setpoints stay.
  RemovePointsAct->setEnabled(curve && selected > 0 && selected <= CurveDataSgr->rowCount() - 2);
}

void TCurveDataViewForm::CommitRow(int Row) {
  if (!FCurve || Row < 0 || Row >= FCurve->GetNoOfSetPoints()) return;
  const QTableWidgetItem* item = CurveDataSgr->item(Row, 1);
  if (!item) return;
  try {
    const TDeviceUnit& unit = FCurve->UnitWithUUID(FCurve->GetYDimUUID());
    const TUnitSystem system = SystemOf(*FCurve);
    const double factor = FCurve->GetUPIDFactor(unit.GetUnitInfo(system), unit.UUID());
    const std::int64_t raw = unit.ValStrToInt_2(QStringToAnsi(item->text().trimmed()), system, factor);
    // Compared as raw integers: a text that converts to the stored value asks for nothing, and so
    // does not turn a wizard's curve into a manual one.
    if (raw == FCurve->GetDataInt(Row)) return;
    // Tested before the fields are written; a pending change would otherwise run with this row and
    // value.
    if (!Idle()) return;
    RowIndex = Row;
    // Taken back from the raw integer and not from the text, in SI because the step hands it to
    // SetDataSI whatever system the grid shows.
    DoubleValue = unit.IntToVal(raw, usSI);
    Request(daChange);
  } catch (const std::exception& error) {
    ShowMessage(Utf8ToWide(error.what()));
  }
}

// The questions and dialogs come before the service's step: a step that waits for a
// window holds every task, a log-out too.
void TCurveDataViewForm::Request(TDataViewAction Action) {
  if (!Idle() || !FCurve) return;
  // Remembered before a dialog opens. The row indexes kept for the step fit a curve of this many
  // setpoints, so the step gives up when the number differs; import replaces them all and is
  // exempt.
  PointCount = FCurve->GetNoOfSetPoints();
  bool asked = false;
  try {
    asked = Asked(Action);
  } catch (const std::exception& error) {
    ShowMessage(Utf8ToWide(error.what()));
  }
  // A refused change shows the curve as it is again.
  if (!asked) return RefreshCurveDataSgr();
  // The dialogs serve events, so since the first test the form may have been disconnected or have
  // taken another request.
  if (!Idle()) return;
  ActionRequest = Action;
  ServiceClient->Request();
}

bool TCurveDataViewForm::Asked(TDataViewAction Action) {
  const TLookAgain again(FCurve);
  if (Action == daImport) return ImportAsked(again);
  // Run gives no value when the curve went while the question was open; value_or turns that into a
  // refusal.
  if (!again.Run([&] { return ConfirmManual(Action); }).value_or(false)) return false;
  if (Action != daAdd && Action != daInsert) return true;
  const char* label =
      Action == daAdd ? "How many points do you wish to add?" : "How many points do you wish to insert?";
  PointsToAdd = again.Run([&] { return PointsAsked(label); }).value_or(0);
  return PointsToAdd > 0;
}

void TCurveDataViewForm::ServiceClientExecute() {
  if (ActionRequest == daNone) return ServiceClient->Release();
  // Cleared first: a step that raises leaves no action pending.
  const TDataViewAction action = std::exchange(ActionRequest, daNone);
  if (!FCurve) return;
  // Another view changed the curve since the request.
  if (action != daImport && FCurve->GetNoOfSetPoints() != PointCount) return;
  auto* service = dynamic_cast<TCurveService*>(FCurve->CurveSrv());
  if (!service) return;
  {
    // The bracket closes before the grid is refreshed below. The error is caught inside it, so it
    // closes normally after a failed action too.
    const TOwnedUpdate update(service, service->Provider());
    try {
      RunAction(action);
    } catch (const std::exception& error) {
      ShowMessage(Utf8ToWide(error.what()));
    }
  }
  RefreshCurveDataSgr();
}

bool TCurveDataViewForm::ConfirmManual(TDataViewAction Action) const {
  if (FCurve->GetIsManualType()) return true;
  const std::string text = "This curve is calculated with the setpoint generation wizard '" +
                           FCurve->GetWizardCaption() + "'.\r" + ManualQuestion(Action);
  return MessageDlg(AnsiToWide(text), mtWarning, MsgDlgButton(mbYes) | MsgDlgButton(mbNo)) == mrYes;
}

std::int32_t TCurveDataViewForm::PointsAsked(const char* Label) {
  TBtnRightDlg dialog;
  // The second bound is the room left up to MaxSetPoints, so the points added cannot take the
  // curve past it.
  dialog.Init(1, MaxSetPoints - static_cast<std::int32_t>(FCurve->GetNoOfSetPoints()), 0, "Input number of values",
              Label);
  return AskCount(dialog) ? dialog.GetValue() : 0;
}

void TCurveDataViewForm::RunAction(TDataViewAction Action) {
  // The curve becomes manual before its first setpoint is touched; ConfirmManual has already asked
  // the user about it.
  if (Action != daNone) FCurve->ChangeToManual();
  switch (Action) {
    case daAdd:
    case daInsert:
      // Inserting repeats at the same index, and as each new point is 0 their order among
      // themselves does not matter.
      for (std::int32_t i = 0; i < PointsToAdd; ++i) {
        if (Action == daAdd)
          FCurve->AddNewSIData(0);
        else
          FCurve->InsertNewSIData(FirstPoint, 0);
      }
      break;
    case daRemove:
      // The later points move up after each removal, so the index stays the same: FirstPoint 3
      // with a count of 3 removes the former points 3, 4 and 5.
      for (std::int32_t i = 0; i < PointToDelete; ++i) FCurve->RemoveDataAtIndex(FirstPoint);
      break;
    case daChange:
      FCurve->SetDataSI(RowIndex, DoubleValue);
      break;
    case daImport: {
      const std::int64_t old = FCurve->GetNoOfSetPoints();
      // The new values are appended before the old ones leave from the front, so the curve is not
      // emptied in between. With 3 old and 4 imported values it grows to 7 and ends with the 4.
      for (const std::int32_t value : std::exchange(ImportedValues, {})) FCurve->AddNewIntData(value);
      for (std::int64_t i = 0; i < old; ++i) FCurve->RemoveDataAtIndex(0);
      break;
    }
    case daNone:
      break;
  }
}

bool TCurveDataViewForm::ImportAsked(const TLookAgain<TCurve>& Again) {
  const std::optional<WideString> file = Again.Run([] { return ExecuteOpenDialog(ValuesFilter); });
  if (!file || file->empty()) return false;
  const AnsiString name = WideToAnsi(*file);
  std::vector<AnsiString> lines;
  try {
    lines = ReadCurveValueLines(name);
  } catch (const Exception& error) {
    // A file in use is reported here and counts as a refusal; other errors go on to the caller.
    if (!IsFileInUseError(error.Message())) throw;
    ShowMessage(FileInUseMessage(name));
    return false;
  }
  const TDeviceUnit& unit = FCurve->UnitWithUUID(FCurve->GetYDimUUID());
  std::vector<std::int32_t> raw = CurveValuesToRaw(lines, unit, SystemOf(*FCurve));
  if (raw.size() < 2) {
    MessageDlg(u"The list you want to import has to contain at least two setpoints!", mtError, MsgDlgButton(mbOK));
    return false;
  }
  // More than a curve holds would be refused by adding and inserting as well.
  if (raw.size() > static_cast<std::size_t>(MaxSetPoints)) {
    MessageDlg(AnsiToWide("The list you want to import may contain at most " + std::to_string(MaxSetPoints) +
                          " setpoints!"),
               mtError, MsgDlgButton(mbOK));
    return false;
  }
  // Asked last, so a file that cannot be used is reported before the user has to agree to losing
  // the wizard's data.
  if (!Again.Run([&] { return ConfirmManual(daImport); }).value_or(false)) return false;
  ImportedValues = std::move(raw);
  return true;
}

void TCurveDataViewForm::ExportActExecute() {
  if (!FCurve) return;
  try {
    const TLookAgain again(FCurve);
    const std::optional<WideString> chosen =
        again.Run([] { return ExecuteSaveDialog(u"Curve Data(*.csv)|*.csv", u".csv"); });
    if (!chosen || chosen->empty()) return;
    const WideString& file = *chosen;
    const TDeviceUnit& unit = FCurve->UnitWithUUID(FCurve->GetYDimUUID());
    const TUnitSystem system = SystemOf(*FCurve);
    std::vector<AnsiString> lines;
    // One line per setpoint, in the curve's order and in the unit system that import also reads
    // with.
    for (std::int64_t i = 0; i < FCurve->GetNoOfSetPoints(); ++i)
      lines.push_back(unit.IntToValStr(FCurve->GetDataInt(i), system, 1.0, true, {}));
    WriteTextLines(file, lines);
  } catch (const std::exception& error) {
    ShowMessage(Utf8ToWide(error.what()));
  }
}

// The callback fills made when the manager needs a new view, so an empty made means the curve's
// grid is already open and is just raised. A new form stays modal until exec returns and is
// destroyed with made when the function ends.
void ShowCurveDataView(QWidget* Owner, TCurve* Curve) {
  if (!Curve) return;
  std::unique_ptr<TCurveDataViewForm> made;
  TCurveDataView* view = TheCurveManager().GetCurveDataView(*Curve, [&]() -> TCurveDataView* {
    made = std::make_unique<TCurveDataViewForm>(Owner);
    made->SetEditCurve(Curve);
    return made.get();
  });
  auto* form = dynamic_cast<TCurveDataViewForm*>(view);
  if (!form) return;
  if (!made) return form->raise();
  form->exec();
}

}  // namespace vt
