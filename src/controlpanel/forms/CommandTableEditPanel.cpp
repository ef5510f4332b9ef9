// The command table window's entry panel: the working copy of the selected entry, its
// controls, the reading and checking of the typed values and the writing of the entry
// into the table; see CommandTableViewForm.h.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>

#include "controlpanel/CommandTableService.h"
#include "controlpanel/ControlPanelManagers.h"
#include "controlpanel/MotionCmdCatalogue.h"
#include "controlpanel/MotionCmdEntry.h"
#include "controlpanel/forms/CommandTableViewForm.h"
#include "devices/forms/PropertyInspector.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/IntegerParameterBase.h"
#include "parameters/values/Parameter.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"
#include "platform/TextConversion.h"
#include "runtime/objects/LookAgain.h"
#include "runtime/settings/ApplicationState.h"
#include "runtime/settings/Translations.h"
#include "ui/forms/NamedControl.h"
#include "variables/VariableItem.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"
#include "variables/forms/UPIDBrowserForm.h"

namespace vt {

namespace {

// Keeps a working copy of the selected table entry in the form's fields, lets the controls change
// it and writes it into the table on Apply. InitEditValuesForNewEntry loads the copy,
// UpdateEditView shows it, and the checks read typed text back, restoring the old value when a
// text is refused. The chosen command and its value list belong together, so a change of command
// is followed by a new list before the view is drawn. Message boxes and the UPID browser run an
// event loop in which the service may go, so the code behind them continues through OnEditedEntry.
constexpr int NameLength = 16;
// Bounds what may be typed as a sequenced ID. It does not depend on the size of the table, so
// lookups test GetMaxNumOfEntries as well.
constexpr int MaxSequencedID = 255;

// A refused entry: its message is shown, the old value comes back.
class EEntryRefused : public Exception {
 public:
  using Exception::Exception;
};

// Leaves the check by an exception, so the working copy stays unchanged as long as values are
// stored after the last call of this.
[[noreturn]] void Refuse(const WideString& Text) { throw EEntryRefused(WideToUtf8(Text)); }

TModalResult ShowRefusal(const Exception& E) {
  return MessageDlg(Utf8ToWide(E.Message()), mtError, MsgDlgButton(mbOK));
}

AnsiString TrimLeadingBlanks(const AnsiString& Text) {
  const auto first = Text.find_first_not_of(" \t");
  return first == AnsiString::npos ? AnsiString() : Text.substr(first);
}

// Any text other than HEX, in upper or lower case, counts as decimal.
bool IsHexMode(const AnsiString& Mode) { return UpperCaseAnsi(Mode) == "HEX"; }

struct TRange {
  std::int64_t Lower, Upper;
  const char* Text;
};

// A float has no integer limits and gets the empty range 0 to 0, so callers must leave floats out
// before they compare.
TRange RangeOf(TParType Type) {
  switch (Type) {
    case SInt32: return {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(),
                         "32 Bit Signed Integer"};
    case UInt32: return {0, std::numeric_limits<std::uint32_t>::max(), "32 Bit Unsigned Integer"};
    case SInt16: return {-32768, 32767, "16 Bit Signed Integer"};
    case Uint16: return {0, 65535, "16 Bit Unsigned Integer"};
    default: return {0, 0, ""};
  }
}

// The range message of the type in the form Mode, the limits through Unit.
WideString CreateRangeError(TParType Type, const TDeviceUnit* Unit, TUnitSystem System, TDispMode Mode) {
  const TRange range = RangeOf(Type);
  if (Mode == HEX)
    return GetInfoSysTextFmt(u"HexDataRangeError", {ControlPanelManager->GetHexString(Type, range.Lower),
                                                    ControlPanelManager->GetHexString(Type, range.Upper),
                                                    std::string(range.Text)});
  // Without a unit the raw number is shown; a unit with an empty caption adds no trailing blank.
  const auto shown = [&](std::int64_t Raw) {
    if (!Unit) return AnsiString(std::to_string(Raw));
    AnsiString text = Unit->IntToValStr(Raw, System, 1.0, true, {});
    const AnsiString caption = WideToAnsi(Unit->GetUnitCaption(System));
    return caption.empty() ? text : text + " " + caption;
  };
  AnsiString upper = shown(range.Upper);
  // The plus sign marks a range that spans zero: SInt16 without a unit reads -32768 to +32767,
  // UInt16 reads 0 to 65535. The last argument of the message is the size of one raw step.
  if (range.Lower < 0 && range.Upper > 0) upper = "+" + upper;
  return GetInfoSysTextFmt(u"DataRangeError", {shown(range.Lower), upper, std::string(range.Text), shown(1)});
}

// Value is the raw value after conversion. A float passes unchecked because its raw value is a bit
// pattern: for UInt16 70000 is refused, while for a float it is just some pattern.
void CheckIntRange(TParType Type, std::int64_t Value, const TDeviceUnit* Unit, TUnitSystem System, TDispMode Mode) {
  if (Type == FLOAT_IEEE754) return;
  const TRange range = RangeOf(Type);
  if (Value < range.Lower || Value > range.Upper) Refuse(CreateRangeError(Type, Unit, System, Mode));
}

QLabel* PanelLabel(QWidget* Parent, const QString& Name, const QString& Text = {}) {
  return Named(new QLabel(Text, Parent), Name);
}

}  // namespace

// ---- Building ----

void TCommandTableViewForm::BuildEditPanel() {
  EditPanel = Named(new QWidget(CommandTablePanel), "EditPanel");
  EditPanel->setFixedHeight(217);
  // A child widget does not paint its window colour by itself, so the palette set below would have
  // no effect without this.
  EditPanel->setAutoFillBackground(true);
  QPalette palette = EditPanel->palette();
  palette.setColor(QPalette::Window, QColor(0xA6, 0xCA, 0xF0));
  EditPanel->setPalette(palette);
  auto* grid = new QGridLayout(EditPanel);
  grid->setContentsMargins(8, 6, 8, 6);
  grid->setVerticalSpacing(3);
  // Return in a field made by this helper applies the whole entry, just like the Apply button.
  const auto edit = [this](const char* Name) {
    auto* e = Named(new QLineEdit(EditPanel), Name);
    QObject::connect(e, &QLineEdit::returnPressed, this, [this] { ApplyBtnClick(); });
    return e;
  };
  const auto combo = [this](const char* Name) { return Named(new QComboBox(EditPanel), Name); };
  CommandIDLbl = PanelLabel(EditPanel, "CommandIDLbl", "Entry ID:");
  CommandIDEdt = edit("CommandIDEdt");
  CommandIDEdt->setEnabled(false);
  CommandIDEdt->setFixedWidth(60);
  CommandNameLbl = PanelLabel(EditPanel, "CommandNameLbl", "Entry Name:");
  CommandNameEdt = edit("CommandNameEdt");
  CommandNameEdt->setMaxLength(NameLength);
  // The name is taken over without a check; MaxLength already limits what can be typed.
  QObject::connect(CommandNameEdt, &QLineEdit::editingFinished, this,
                   [this] { FCommandName = QStringToAnsi(CommandNameEdt->text()); });
  CommandCategoryLbl = PanelLabel(EditPanel, "CommandCategoryLbl", "Motion Command Category:");
  CommandCategoryCbo = combo("CommandCategoryCbo");
  CommandTypeLbl = PanelLabel(EditPanel, "CommandTypeLbl", "Motion Command Type:");
  CommandTypeCbo = combo("CommandTypeCbo");
  CommandTypeCbo->setMinimumWidth(220);
  CommandNameEdt->setMinimumWidth(150);
  MotionCmdMasterIDLbl = PanelLabel(EditPanel, "MotionCmdMasterIDLbl", "Motion Command Master ID:");
  MotionCmdMasterIDCbo = combo("MotionCmdMasterIDCbo");
  MotionCmdSubIDLbl = PanelLabel(EditPanel, "MotionCmdSubIDLbl", "Sub ID:");
  MotionCmdSubIDCbo = combo("MotionCmdSubIDCbo");
  MCheaderLbl = PanelLabel(EditPanel, "MCheaderLbl", "Motion Command header (hex):");
  // Built without the edit helper, so Return in this field looks up a command by its header but
  // does not apply the entry.
  MCHeader_Edt = Named(new QLineEdit(EditPanel), "MCHeader_Edt");
  MCHeader_Edt->setFixedWidth(90);
  QObject::connect(MCHeader_Edt, &QLineEdit::editingFinished, this, [this] { MCHeaderChanged(); });
  QObject::connect(CommandCategoryCbo, &QComboBox::currentIndexChanged, this, [this] {
    // Code that fills the boxes also changes their index; FFilling keeps those changes from being
    // taken for a user's choice.
    if (FFilling || !Connected()) return;
    // A category that also holds the current command keeps that command and the values typed for
    // it. The view is redrawn just when the fill has picked another one.
    const TMotionCmd* before = FMotionCmd;
    InitCommandTypeCboForNewCategory();
    if (FMotionCmd != before) UpdateEditView();
    SetObjPropEditorForMotionCmd();
  });
  QObject::connect(CommandTypeCbo, &QComboBox::currentIndexChanged, this, [this](int Index) {
    // Index is -1 when the box is cleared or has no selection, and then there is no item data to
    // read.
    if (FFilling || Index < 0 || !Connected()) return;
    FMotionCmd = static_cast<const TMotionCmd*>(CommandTypeCbo->itemData(Index).value<const void*>());
    // UpdateEditView draws the rows from the value list, so the list must fit the new command
    // before the view is redrawn.
    FCommandTableService->InitMotionCmdParListForNewCmd(FMotionCmd, FMotionCmdParValueList);
    SetObjPropEditorForMotionCmd();
    UpdateEditView();
  });
  // The box is filled with the IDs 0 to 255 in order, so the index is the master ID itself. It
  // stays in the working copy until Apply.
  QObject::connect(MotionCmdMasterIDCbo, &QComboBox::currentIndexChanged, this, [this](int Index) {
    if (!FFilling) FCustomMotionCmdMasterID = Index;
  });
  QObject::connect(MotionCmdSubIDCbo, &QComboBox::currentIndexChanged, this, [this](int Index) {
    if (!FFilling) FCustomMotionCmdSubID = Index;
  });
  grid->addWidget(CommandIDLbl, 0, 0);
  grid->addWidget(CommandIDEdt, 0, 1, Qt::AlignLeft);
  grid->addWidget(CommandNameLbl, 0, 2);
  grid->addWidget(CommandNameEdt, 0, 3);
  grid->addWidget(CommandCategoryLbl, 1, 0);
  grid->addWidget(CommandCategoryCbo, 1, 1);
  grid->addWidget(CommandTypeLbl, 1, 2);
  grid->addWidget(CommandTypeCbo, 1, 3);
  // The ID controls share these grid cells with the command type controls; UpdateEditView shows
  // one of the two sets at a time.
  grid->addWidget(MotionCmdMasterIDLbl, 1, 2);
  auto* ids = new QHBoxLayout;
  ids->addWidget(MotionCmdMasterIDCbo);
  ids->addWidget(MotionCmdSubIDLbl);
  ids->addWidget(MotionCmdSubIDCbo);
  ids->addStretch();
  grid->addLayout(ids, 1, 3);
  grid->addWidget(MCheaderLbl, 0, 4);
  grid->addWidget(MCHeader_Edt, 0, 5, Qt::AlignLeft);
  // Rows 1 to 6 left, 7 and 8 in a second column to the right.
  for (int i = 0; i < ParRows; ++i) {
    // Index 0 gives row 2 and index 5 gives row 7 in column 0; indexes 6 and 7 start again at rows
    // 2 and 3 in column 4.
    const int row = 2 + (i < 6 ? i : i - 6), column = i < 6 ? 0 : 4;
    ParLblArray[i] = PanelLabel(EditPanel, QString("Par%1Lbl").arg(i + 1));
    ParEdtArray[i] = edit(QString("Par%1Edt").arg(i + 1).toUtf8().constData());
    ParInfoLblArray[i] = PanelLabel(EditPanel, QString("Par%1InfoLbl").arg(i + 1));
    ParEdtArray[i]->setMinimumWidth(150);
    // Setting the text by code clears the modified mark, so just typed text is read back. Leaving
    // an untouched row therefore cannot change a raw value through the rounding of its displayed
    // text.
    QObject::connect(ParEdtArray[i], &QLineEdit::editingFinished, this, [this, i] {
      if (ParEdtArray[i]->isModified()) CheckParameter(i + 1);
    });
    grid->addWidget(ParLblArray[i], row, column);
    grid->addWidget(ParEdtArray[i], row, column + 1);
    grid->addWidget(ParInfoLblArray[i], row, column + 2, 1, 2);
  }
  AutoExeSeqCmdChkBox =
      Named(new QCheckBox("Auto execute new command on next cycle", EditPanel), "AutoExeSeqCmdChkBox");
  // The clicked signal is used because setChecked does not raise it: UpdateEditView can set the
  // box without starting this handler.
  QObject::connect(AutoExeSeqCmdChkBox, &QCheckBox::clicked, this, [this] { AutoExeSeqCmdChkBoxClick(); });
  NextSeqCmdLbl = PanelLabel(EditPanel, "NextSeqCmdLbl", "ID of Sequenced Entry:");
  NextSeqCmdIDEdt = edit("NextSeqCmdIDEdt");
  NextSeqCmdIDEdt->setFixedWidth(60);
  QObject::connect(NextSeqCmdIDEdt, &QLineEdit::editingFinished, this, [this] {
    if (NextSeqCmdIDEdt->isModified()) ReadNextSeqCmdID();
  });
  NextSeqCmdNameLbl = PanelLabel(EditPanel, "NextSeqCmdNameLbl");
  auto* sequence = new QHBoxLayout;
  sequence->addWidget(AutoExeSeqCmdChkBox);
  sequence->addSpacing(20);
  sequence->addWidget(NextSeqCmdLbl);
  sequence->addWidget(NextSeqCmdIDEdt);
  sequence->addWidget(NextSeqCmdNameLbl);
  sequence->addStretch();
  grid->addLayout(sequence, 8, 0, 1, 4);
  ApplyBtn = Named(new QPushButton("Apply", EditPanel), "ApplyBtn");
  UPIDBrowserBtn = Named(new QPushButton("UPID Browser..", EditPanel), "UPIDBrowserBtn");
  QObject::connect(ApplyBtn, &QPushButton::clicked, this, [this] { ApplyBtnClick(); });
  QObject::connect(UPIDBrowserBtn, &QPushButton::clicked, this, [this] { UPIDBrowserExecute(); });
  grid->addWidget(UPIDBrowserBtn, 7, 5);
  grid->addWidget(ApplyBtn, 8, 5);
  grid->setColumnStretch(3, 1);
  grid->setColumnStretch(6, 1);
  grid->setRowStretch(9, 1);
}

void TCommandTableViewForm::InitMotionCmdIDCbos() {
  // The first item added to an empty box moves its index from -1 to 0, and the handlers would
  // store that as the custom IDs.
  const QSignalBlocker quietMaster(MotionCmdMasterIDCbo), quietSub(MotionCmdSubIDCbo);
  // The contents are fixed, so a box that is already full is left alone and keeps its selection.
  // Index and ID must stay equal: index 10 is shown as 0Ah.
  if (MotionCmdMasterIDCbo->count() != 256) {
    MotionCmdMasterIDCbo->clear();
    for (int id = 0; id < 256; ++id)
      MotionCmdMasterIDCbo->addItem(QString::number(id, 16).toUpper().rightJustified(2, '0') + "h");
  }
  if (MotionCmdSubIDCbo->count() != 16) {
    MotionCmdSubIDCbo->clear();
    for (int id = 0; id < 16; ++id) MotionCmdSubIDCbo->addItem(QString::number(id, 16).toUpper() + "h");
  }
}

void TCommandTableViewForm::InitCommandCategoryCbo() {
  const TMotionCmdCatalogue* catalogue = FCommandTableService->Catalogue();
  // The handler must not run here, since it would fill the command types and might replace the
  // command of the working copy.
  const QSignalBlocker quiet(CommandCategoryCbo);
  CommandCategoryCbo->clear();
  for (int i = 0; catalogue && i < catalogue->GetNoOfCTCategories(); ++i)
    CommandCategoryCbo->addItem(AnsiToQString(catalogue->GetCTCategoryCaption(i)));
  CommandCategoryCbo->setCurrentIndex(CommandCategoryCbo->count() > 0 ? 0 : -1);
}

void TCommandTableViewForm::InitCommandTypeCboForNewCategory() {
  const TMotionCmdCatalogue* catalogue = FCommandTableService->Catalogue();
  const std::vector<TMotionCmd*>* commands =
      catalogue ? catalogue->GetMotionCmdListOfCTCategory(CommandCategoryCbo->currentIndex()) : nullptr;
  // Silences the handlers of the type box and of both ID boxes until the end of the method; this
  // code sets the command and its values itself.
  FFilling = true;
  CommandTypeCbo->clear();
  int selected = -1;
  for (std::size_t i = 0; commands && i < commands->size(); ++i) {
    const TMotionCmd* cmd = (*commands)[i];
    // The item carries a bare pointer to the catalogue's command, so the box has to be refilled
    // before the commands are replaced.
    CommandTypeCbo->addItem(AnsiToQString(cmd->FCaption + " (" + catalogue->GetHeaderValStr(*cmd) + ")"),
                            QVariant::fromValue(static_cast<const void*>(cmd)));
    if (cmd == FMotionCmd) selected = static_cast<int>(i);
  }
  // The current command is not in this category, so the first one takes its place, with custom IDs
  // of 0 and a new value list. Callers that want to keep a command must therefore select a
  // category that contains it first.
  if (selected < 0 && CommandTypeCbo->count() > 0) {
    selected = 0;
    FMotionCmd = (*commands)[0];
    FCustomMotionCmdMasterID = FCustomMotionCmdSubID = 0;
    FCommandTableService->InitMotionCmdParListForNewCmd(FMotionCmd, FMotionCmdParValueList);
  }
  CommandTypeCbo->setCurrentIndex(selected);
  if (FMotionCmd && FMotionCmd == FCommandTableService->CustomMotionCmd()) {
    // Brings the boxes in line with the stored IDs while FFilling still holds, so the handlers do
    // not write them back.
    MotionCmdMasterIDCbo->setCurrentIndex(FCustomMotionCmdMasterID);
    MotionCmdSubIDCbo->setCurrentIndex(FCustomMotionCmdSubID);
  }
  FFilling = false;
}

// ---- The working copy ----

void TCommandTableViewForm::InitEditValuesForNewEntry() {
  if (!Connected()) return;
  const TCommandTableEntry& entry = FCommandTableService->GetCommandTableEntry(FEditTableEntryIndex);
  FCmdExistingOnPC = entry.FCmdExistingOnPC;
  // The category is set by code below and the type box is filled by an explicit call, so the
  // category handler would do the work twice.
  const QSignalBlocker quiet(CommandCategoryCbo);
  if (!FCmdExistingOnPC) {
    FCommandName = "Unnamed";
    // With no command set, the fill below finds no match and takes the first of the category.
    FMotionCmd = nullptr;
    CommandCategoryCbo->setCurrentIndex(CommandCategoryCbo->count() > 0 ? 0 : -1);
    InitCommandTypeCboForNewCategory();
    const QSignalBlocker quietType(CommandTypeCbo);
    CommandTypeCbo->setCurrentIndex(-1);
    // -1 stands for no sequenced entry.
    FNextSeqCmdID = -1;
  } else {
    FCommandName = entry.FCmdName;
    FMotionCmd = entry.FMotionCmd;
    FCustomMotionCmdMasterID = entry.FCustomMotionCmdMasterID;
    FCustomMotionCmdSubID = entry.FCustomMotionCmdSubID;
    const TMotionCmdCatalogue* catalogue = FCommandTableService->Catalogue();
    // Takes the first category that lists the command. This has to happen before the type box is
    // filled, or the fill would replace the entry's command with the first one of another
    // category.
    for (int i = 0; catalogue && i < catalogue->GetNoOfCTCategories(); ++i) {
      const std::vector<TMotionCmd*>* commands = catalogue->GetMotionCmdListOfCTCategory(i);
      if (std::find(commands->begin(), commands->end(), FMotionCmd) == commands->end()) continue;
      CommandCategoryCbo->setCurrentIndex(i);
      break;
    }
    InitCommandTypeCboForNewCategory();
    FNextSeqCmdID = entry.FNextSeqCmdID;
  }
  // Comes last because filling the type box may create a new value list; copied earlier, the
  // entry's values could be lost.
  FCommandTableService->CopyMotionCommandInfoFromTableEntry(entry, FMotionCmd, FMotionCmdParValueList);
}

void TCommandTableViewForm::UpdateEditView() {
  if (!Connected()) return;
  // With several entries selected, or with none that exists, there is no single entry to edit, so
  // the whole panel stays empty.
  const bool shown = FCmdExistingOnPC && !FMultiSelected && FMotionCmd;
  // First sets all direct children alike; the code below then hides what the command does not
  // need. The inner widgets of the controls are left out, since showing them would disturb the
  // controls' own state.
  for (QWidget* w : EditPanel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->setVisible(shown);
  if (!shown) return;
  CommandIDEdt->setText(QString::number(FEditTableEntryIndex));
  CommandNameEdt->setText(AnsiToQString(FCommandName));
  const bool custom = FMotionCmd == FCommandTableService->CustomMotionCmd();
  for (QWidget* w : {static_cast<QWidget*>(CommandTypeLbl), static_cast<QWidget*>(CommandTypeCbo),
                     static_cast<QWidget*>(MCheaderLbl), static_cast<QWidget*>(MCHeader_Edt)})
    w->setVisible(!custom);
  for (QWidget* w : {static_cast<QWidget*>(MotionCmdMasterIDLbl), static_cast<QWidget*>(MotionCmdMasterIDCbo),
                     static_cast<QWidget*>(MotionCmdSubIDLbl), static_cast<QWidget*>(MotionCmdSubIDCbo)})
    w->setVisible(custom);
  bool upid = false;
  for (int i = 0; i < ParRows; ++i) {
    // Rows beyond the command's values are hidden, and values beyond ParRows get no row.
    const bool row = i < static_cast<int>(FMotionCmdParValueList.size());
    ParLblArray[i]->setVisible(row);
    ParEdtArray[i]->setVisible(row);
    ParInfoLblArray[i]->setVisible(row);
    if (!row) continue;
    const TMotionCmdPar& par = *FMotionCmdParValueList[static_cast<std::size_t>(i)].FMotionCmdPar;
    upid = upid || par.FIsUPID;
    ParLblArray[i]->setText(AnsiToQString(par.FCaption) + ":");
    ShowParRow(i + 1);
  }
  UPIDBrowserBtn->setVisible(upid);
  AutoExeSeqCmdChkBox->setEnabled(!FMotionCmd->FDisableSeqEntry);
  // IDs outside 1 to the table size, such as -1, mean no sequence. A command that forbids
  // sequencing shows the box unchecked although the field may still hold an ID; ApplyToTable
  // clears it.
  const bool sequenced = FNextSeqCmdID >= 1 && FNextSeqCmdID <= FCommandTableService->GetMaxNumOfEntries() &&
                         !FMotionCmd->FDisableSeqEntry;
  AutoExeSeqCmdChkBox->setChecked(sequenced);
  for (QWidget* w : {static_cast<QWidget*>(NextSeqCmdLbl), static_cast<QWidget*>(NextSeqCmdIDEdt),
                     static_cast<QWidget*>(NextSeqCmdNameLbl)})
    w->setVisible(sequenced);
  if (!sequenced) return;
  NextSeqCmdIDEdt->setText(QString::number(FNextSeqCmdID));
  // The range test in sequenced is what makes this lookup valid, so it must stay behind the
  // return.
  const TCommandTableEntry& next = FCommandTableService->GetCommandTableEntry(FNextSeqCmdID);
  NextSeqCmdNameLbl->setText(next.FCmdExistingOnPC ? "( => " + AnsiToQString(next.FCmdName) + ")"
                                                   : QString("Entry doesn't exist yet!"));
}

// Row I's (1 to 8) value and what it names.
void TCommandTableViewForm::ShowParRow(int I) {
  const TMotionCmdParValue& value = FMotionCmdParValueList[static_cast<std::size_t>(I - 1)];
  const TMotionCmdPar& par = *value.FMotionCmdPar;
  const std::int64_t v = value.FActInt64Value;
  QString text, info;
  const TCommandTable::TDrive drive = FCommandTableService->Drive();
  if (par.FIsUPID) {
    // A UPID is displayed as a 16 bit value in hexadecimal, whatever type the parameter declares.
    text = IsHexMode(FUPIDDispMode) ? AnsiToQString(ControlPanelManager->GetHexString(Uint16, v)) : QString::number(v);
    const auto upid = static_cast<std::int32_t>(v);
    TParameter* parameter = drive.Parameters ? drive.Parameters->FindParameterWithDeviceUPID(upid) : nullptr;
    TVarItem* variable = drive.Variables ? drive.Variables->FindVarWithDeviceUPID(upid) : nullptr;
    // An object the user may not read is reported as unknown, so its caption is not disclosed. A
    // readable parameter goes before a variable of the same UPID.
    if (parameter && parameter->CanRead(FPermission)) {
      info = "=> Parameter ...\\";
      if (parameter->Parent()) info += AnsiToQString(parameter->Parent()->Caption()) + "\\";
      info += AnsiToQString(parameter->Caption());
    } else if (variable && variable->CanRead(FPermission & VariableReadBits)) {
      info = "=> Variable ...\\" + (variable->Parent() ? AnsiToQString(variable->Parent()->FCaption) : QString()) +
             "\\" + AnsiToQString(variable->FCaption);
    } else {
      info = "=> Unknown UPID!";
    }
  } else if (par.FIsUPIDParScaled) {
    // The form is worked out on the working copy, so it follows a UPID that has been typed but not
    // yet applied.
    const TCommandTableEntry::TScaledForm form = WorkingEntry().GetScaledForm(I - 1, FPermission);
    text = AnsiToQString(form.Text);
    info = AnsiToQString(ScaledInfo(form));
  } else {
    text = AnsiToQString(WorkingEntry().GetParValueString(I - 1));
    if (par.FIsEntryID) {
      // The range is tested before the lookup because the typed ID can be any number the type
      // allows. An ID of 0 gives the invalid text, and one in range that has no entry yet gives
      // the other.
      if (v < 1 || v > FCommandTableService->GetMaxNumOfEntries())
        info = "=> Invalid ID!";
      else if (const TCommandTableEntry& entry = FCommandTableService->GetCommandTableEntry(static_cast<int>(v));
               entry.FCmdExistingOnPC)
        info = " ( => " + AnsiToQString(entry.FCmdName) + ")";
      else
        info = "=> Entry doesn't exists yet!";
    }
  }
  ParEdtArray[I - 1]->setText(text);
  // The text now matches the stored value, so leaving the field must not trigger another check.
  ParEdtArray[I - 1]->setModified(false);
  ParInfoLblArray[I - 1]->setText(info);
}

TCommandTableEntry TCommandTableViewForm::WorkingEntry() const {
  // Just the value list is filled in, with no name or command, so the result serves to format
  // values and not to be stored in the table.
  TCommandTableEntry working(FCommandTableService);
  working.FMotionCmdParValueList = FMotionCmdParValueList;
  return working;
}

// What a boolean or a choice of the scaling object means, with the values it can take.
AnsiString TCommandTableViewForm::ScaledInfo(const TCommandTableEntry::TScaledForm& Form) const {
  using TForm = TCommandTableEntry::TScaledForm;
  const bool hex = IsHexMode(FRawDataDispMode);
  if (Form.Kind == TForm::sfBool)
    return AnsiString(Form.Value ? "=True" : "=False") +
           (hex ? " (00000000h=False, 00000001h=True)" : " (0=False, 1=True)");
  if (Form.Kind != TForm::sfChoice) return {};
  // A bit has the states 0 and 1; other choices compare as 16 bit patterns, so a choice value of
  // -1 matches 65535.
  const std::int64_t mask = Form.Bit ? 1 : 0xFFFF;
  AnsiString list;
  const TForm::TChoice* selected = nullptr;
  int listed = 0;
  for (const TForm::TChoice& choice : Form.Choices) {
    if (!selected && (choice.Value & mask) == Form.Value) selected = &choice;
    // Beyond a bit's two states only the first two choices are listed.
    if (!Form.Bit && listed == 2) {
      list += ", etc.";
      ++listed;
    }
    // The loop goes on after the list is cut off, because the selected choice may come later. With
    // 0=Off, 1=On, 2=Auto in decimal and the value 2, the text is "=Auto (0=Off, 1=On, etc.)".
    if (!Form.Bit && listed > 2) continue;
    if (listed++ > 0) list += ", ";
    list += TCommandTableEntry::GetRawDataValueStr(choice.Value & mask, FRawDataDispMode) + "=" + choice.Caption;
  }
  return (selected ? "=" + selected->Caption : AnsiString("=> Unknown selection!")) + " (" + list + ")";
}

// Runs a step that may open a window and hands on its result just when the form still edits the
// same entry of the same connected service. The service and the index are noted beforehand and
// compared afterwards. An empty result tells the caller to stop without touching the working copy
// or the controls.
template <class TStep>
auto TCommandTableViewForm::OnEditedEntry(TStep&& Step) -> std::optional<std::invoke_result_t<TStep>> {
  TCommandTableService* const table = FCommandTableService;
  const std::int32_t entry = FEditTableEntryIndex;
  auto result = TLookAgain(table).Run(std::forward<TStep>(Step));
  if (!result || FCommandTableService != table || !Connected() || FEditTableEntryIndex != entry) return std::nullopt;
  return result;
}

bool TCommandTableViewForm::CheckParameter(int I) {
  // A log-out frees the service and its commands; the edit loses the focus as the view hides.
  if (!Connected()) return false;
  // A reference into the value list, which may be replaced while a message box is open. The error
  // path below therefore goes on with the row number.
  TMotionCmdParValue& value = FMotionCmdParValueList[static_cast<std::size_t>(I - 1)];
  const TMotionCmdPar& par = *value.FMotionCmdPar;
  const TCommandTable::TDrive drive = FCommandTableService->Drive();
  // Type, form, unit and factor of the entry: the parameter's own, or those of the drive
  // object that scales it.
  TParType type = par.FParType;
  TDispMode mode = par.FDefaultDispMode;
  std::int32_t uuid = par.FUUID;
  std::optional<double> factor;
  if (par.FIsUPID) mode = IsHexMode(FUPIDDispMode) ? HEX : DEC;
  if (par.FIsUPIDParScaled) {
    const TCommandTableEntry::TScaledForm form = WorkingEntry().GetScaledForm(I - 1, FPermission);
    // Booleans, choices and objects without a number form are read as raw values with no unit;
    // just sfNumber takes over the object's own type and form.
    mode = IsHexMode(FRawDataDispMode) ? HEX : DEC;
    uuid = 0;
    if (form.Kind == TCommandTableEntry::TScaledForm::sfNumber) {
      type = form.Type;
      mode = form.Mode;
      // A decimal value is shown raw, so it is read back raw too: only the SCALED form
      // goes through the object's unit.
      factor = 1.0;
      if (mode == SCALED && form.Unit) {
        uuid = form.Unit->UUID();
        factor = form.Factor;
      }
    }
  }
  const AnsiString text = TrimLeadingBlanks(QStringToAnsi(ParEdtArray[I - 1]->text()));
  try {
    std::int64_t raw = 0;
    if (mode == HEX) {
      // Without this test an empty field would reach the number reader as a lone "$".
      if (text.empty()) Refuse(GetInfoSysText(u"InvalidHexValue"));
      AnsiString digits = text;
      // The trailing h is optional: 1Fh and 1F both reach the reader as $1F.
      if (digits.back() == 'h' || digits.back() == 'H') digits.pop_back();
      const auto bits = static_cast<std::uint64_t>(StrToInt64("$" + digits));
      const int bytes = ParTypeSize(type);
      // Digits that do not fit the type are refused, not cut off: for UInt16, 12345h leaves 1
      // after the shift by 16, while FFFFh leaves 0. The test for 8 bytes avoids a shift by the
      // full 64 bits, which C++ leaves undefined.
      if (bytes < 8 && bits >> (8 * bytes) != 0) Refuse(CreateRangeError(type, nullptr, usSI, HEX));
      raw = ControlPanelManager->HexStrToInt64(type, "$" + digits);
    } else {
      // A value without a unit needs the service too, since unit 0 is looked up there and does the
      // conversion.
      if (!drive.Units) Refuse(GetInfoSysTextFmt(u"WrongPhysicalUnit", {std::string(), text}));
      const TDeviceUnit& unit = drive.Units->GetUnitWithUUID(uuid);
      const TUnitSystem system = drive.Units->GetUnitSystem();
      const auto [number, typedUnit] = SplitScaledEntry(text);
      const AnsiString caption = WideToAnsi(unit.GetUnitCaption(system));
      // The unit may be left out. A typed one must equal the caption of the active unit system
      // exactly, because it is not converted from another unit.
      if (!typedUnit.empty() && typedUnit != caption)
        Refuse(GetInfoSysTextFmt(u"WrongPhysicalUnit", {caption, typedUnit}));
      // The factor is set just for values scaled by a drive object; other values take the drive's
      // factor for the unit. The argument of value_or is evaluated in both cases.
      const double f =
          factor.value_or(FCommandTableService->GetUPIDFactor(unit.GetUnitInfo(system), par.FIsGear, uuid));
      if (type == FLOAT_IEEE754) {
        // The value is rounded to single precision and its bits are kept as a signed number: 1.0
        // is stored as 1065353216 (3F800000h) and -1.0 as -1082130432.
        const auto single = static_cast<float>(unit.ValStrToFloat_2(number, system, f));
        raw = static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(single));
      } else {
        raw = unit.ValStrToInt_2(number, system, f);
      }
      // The unit and factor have been applied by now, so the limits of the type hold for the raw
      // steps that go to the drive.
      CheckIntRange(type, raw, &unit, system, mode);
    }
    // The value is stored after the last check, so a refused entry leaves the old one in place.
    // Redrawing the row replaces the typed text with the program's own form of the value.
    const std::int64_t old = value.FActInt64Value;
    value.FActInt64Value = raw;
    ShowParRow(I);
    // Typing the same UPID again keeps the values that depend on it.
    if (par.FIsUPID && raw != old) ResetUPIDDependantValues(I - 1);
    return true;
  } catch (const Exception& E) {
    if (OnEditedEntry([&] { return ShowRefusal(E); })) {
      ShowParRow(I);
      ParEdtArray[I - 1]->setFocus();
    }
    return false;
  }
}

// A new UPID makes the values scaled by it meaningless.
void TCommandTableViewForm::ResetUPIDDependantValues(int Row) {
  for (int j = 0; j < static_cast<int>(FMotionCmdParValueList.size()) && j < ParRows; ++j) {
    TMotionCmdParValue& value = FMotionCmdParValueList[static_cast<std::size_t>(j)];
    // FUPIDScaleMasterPar counts from 1 and Row from 0: a change in Row 0 resets the values whose
    // master parameter is 1.
    if (!value.FMotionCmdPar->FIsUPIDParScaled || value.FMotionCmdPar->FUPIDScaleMasterPar != Row + 1) continue;
    value.FActInt64Value = 0;
    ShowParRow(j + 1);
  }
}

// The browser picks the first UPID value of the entry.
void TCommandTableViewForm::UPIDBrowserExecute() {
  if (!Connected()) return;
  const int rows = std::min(static_cast<int>(FMotionCmdParValueList.size()), ParRows);
  int row = 0;
  while (row < rows && !FMotionCmdParValueList[static_cast<std::size_t>(row)].FMotionCmdPar->FIsUPID) ++row;
  if (row == rows) return;
  const auto initial = static_cast<std::int32_t>(FMotionCmdParValueList[static_cast<std::size_t>(row)].FActInt64Value);
  TDevice* device = FCommandTableService->Device();
  // A lost entry becomes -1, so the test for a negative UPID below ends the method for it without
  // a separate case.
  const std::int32_t upid =
      OnEditedEntry([&] { return UPIDBrowserForm().GetUPID(device, initial, ubParametersAndVariables, nullptr); })
          .value_or(-1);
  // An update of the table while the browser was open may have loaded another command.
  if (upid < 0 || row >= static_cast<int>(FMotionCmdParValueList.size()) ||
      !FMotionCmdParValueList[static_cast<std::size_t>(row)].FMotionCmdPar->FIsUPID)
    return;
  // The reference is taken after the browser has closed, because the list may have been rebuilt in
  // the meantime.
  TMotionCmdParValue& value = FMotionCmdParValueList[static_cast<std::size_t>(row)];
  const std::int64_t old = value.FActInt64Value;
  // The new UPID must be stored before the dependent rows are redrawn, since their scaled form is
  // worked out from it.
  value.FActInt64Value = upid;
  if (upid != old) ResetUPIDDependantValues(row);
  ShowParRow(row + 1);
  if (ParEdtArray[row]->isVisible()) ParEdtArray[row]->setFocus();
}

void TCommandTableViewForm::MCHeaderChanged() {
  AnsiString text = TrimLeadingBlanks(QStringToAnsi(MCHeader_Edt->text()));
  if (!text.empty() && (text.back() == 'h' || text.back() == 'H')) text.pop_back();
  const TMotionCmdCatalogue* catalogue = Connected() ? FCommandTableService->Catalogue() : nullptr;
  if (text.empty() || !catalogue) return;
  std::int64_t header = 0;
  try {
    // The division drops the lowest four bits, the toggle bits, which do not identify the command:
    // 0104h and 0100h both give 10h.
    header = ControlPanelManager->HexStrToInt64(Uint16, "$" + text) / 16;
  } catch (const EConvertError&) {
    // Text that is no hexadecimal number is ignored without a message, and the command stays as it
    // is.
    return;
  }
  for (int i = 0; i < catalogue->GetNoOfCTCategories(); ++i)
    for (const TMotionCmd* cmd : *catalogue->GetMotionCmdListOfCTCategory(i)) {
      // Puts master and sub ID together as in the header without its toggle bits: with a sub ID of
      // four bits, master ID 1 and sub ID 0 give 10h.
      if ((static_cast<std::int64_t>(cmd->FMasterID) << catalogue->FMotCmdSubIDSize) + cmd->FSubID != header) continue;
      // The same command again keeps the values already typed; a new list would discard them.
      if (cmd == FMotionCmd) return;
      // The command and its values are set before the type box is refilled, so the fill finds the
      // command in the category and keeps it.
      FMotionCmd = cmd;
      FCommandTableService->InitMotionCmdParListForNewCmd(FMotionCmd, FMotionCmdParValueList);
      {
        const QSignalBlocker quiet(CommandCategoryCbo);
        CommandCategoryCbo->setCurrentIndex(i);
      }
      InitCommandTypeCboForNewCategory();
      UpdateEditView();
      return;
    }
}

bool TCommandTableViewForm::ReadNextSeqCmdID() {
  if (!Connected()) return false;
  try {
    const std::int64_t id = StrToInt64(QStringToAnsi(NextSeqCmdIDEdt->text().trimmed()));
    // Accepts -1 and 0 as well, which both mean no sequence; 256 is refused. The exception is
    // caught below together with the errors of the number reader.
    if (id < -1 || id > MaxSequencedID) throw EEntryRefused("Value out of range!");
    FNextSeqCmdID = static_cast<std::int32_t>(id);
    NextSeqCmdIDEdt->setText(QString::number(id));
    NextSeqCmdIDEdt->setModified(false);
    // An ID can be accepted and still exceed the table, so the range is tested before the entry is
    // read.
    const bool named = id >= 1 && id <= FCommandTableService->GetMaxNumOfEntries() &&
                       FCommandTableService->GetCommandTableEntry(static_cast<int>(id)).FCmdExistingOnPC;
    NextSeqCmdNameLbl->setText(
        named ? "( => " + AnsiToQString(FCommandTableService->GetCommandTableEntry(static_cast<int>(id)).FCmdName) + ")"
              : QString("Entry doesn't exist yet!"));
    return true;
  } catch (const Exception& E) {
    // When the entry changed or the service went while the box was open, the controls may already
    // show something else and are left alone.
    if (!OnEditedEntry([&] { return ShowRefusal(E); })) return false;
    NextSeqCmdIDEdt->setText(QString::number(FNextSeqCmdID));
    NextSeqCmdIDEdt->setModified(false);
    NextSeqCmdIDEdt->setFocus();
    return false;
  }
}

void TCommandTableViewForm::AutoExeSeqCmdChkBoxClick() {
  if (!Connected()) return;
  const int size = FCommandTableService->GetMaxNumOfEntries();
  if (AutoExeSeqCmdChkBox->isChecked()) {
    // A valid ID is kept. Otherwise the next entry is proposed, and the last one wraps around: in
    // a table of 255 entries, entry 10 proposes 11 and entry 255 proposes 1.
    if (FNextSeqCmdID < 1 || FNextSeqCmdID > size)
      FNextSeqCmdID = FEditTableEntryIndex + 1 > size ? 1 : FEditTableEntryIndex + 1;
  } else if (AutoExeSeqCmdChkBox->isEnabled()) {
    FNextSeqCmdID = -1;
  }
  UpdateEditView();
}

// ---- Applying ----

void TCommandTableViewForm::ApplyBtnClick() {
  if (!Connected() || !FCmdExistingOnPC || FMultiSelected) return;
  // Each control the panel is left by runs its check; one refused keeps the entry as it is.
  FCommandName = QStringToAnsi(CommandNameEdt->text());
  // The header is read before the parameter rows because it can switch the command, which replaces
  // the rows and their values.
  if (MCHeader_Edt->isVisible() && MCHeader_Edt->isModified()) MCHeaderChanged();
  for (int i = 0; i < ParRows; ++i)
    if (ParEdtArray[i]->isVisible() && ParEdtArray[i]->isModified() && !CheckParameter(i + 1)) return;
  // A value that cannot be read ends the method before the table is touched, while values accepted
  // before it stay in the working copy.
  if (NextSeqCmdIDEdt->isVisible() && NextSeqCmdIDEdt->isModified() && !ReadNextSeqCmdID()) return;
  // The fields have been read by now and are no longer marked as modified, so losing the focus
  // here does not start their checks again.
  ListView->setFocus();
  ApplyToTable();
  SetObjPropEditorForService();
}

void TCommandTableViewForm::ApplyToTable() {
  // Needs a connected service and a command. The custom command has no fixed IDs, so those chosen
  // in the two boxes are passed along with the values.
  if (FMotionCmd == FCommandTableService->CustomMotionCmd()) {
    FCommandTableService->SetCustomCmdTableEntryData(FEditTableEntryIndex, FCommandName, FCustomMotionCmdMasterID,
                                                     FCustomMotionCmdSubID, FMotionCmdParValueList, FNextSeqCmdID);
    return;
  }
  // An ID left over from an earlier command is dropped, so a command that forbids sequencing is
  // not stored with a follower.
  if (FMotionCmd->FDisableSeqEntry) FNextSeqCmdID = -1;
  FCommandTableService->SetTableEntryData(FEditTableEntryIndex, FCommandName, FMotionCmd, FMotionCmdParValueList,
                                          FNextSeqCmdID);
}

void TCommandTableViewForm::CreateEntryExecute() {
  // Prepares just the working copy; the table gets the entry on Apply. The mark is set here
  // because UpdateEditView hides the panel and ApplyBtnClick returns without it.
  FCmdExistingOnPC = true;
  FCommandName = "Unnamed";
  FMotionCmd = nullptr;
  FCommandTableService->InitDefaultMotionCmd(FMotionCmd, FMotionCmdParValueList);
  FCustomMotionCmdMasterID = FCustomMotionCmdSubID = 0;
  FNextSeqCmdID = -1;
  const TMotionCmdCatalogue* catalogue = FCommandTableService->Catalogue();
  // The default command's category has to be selected before the type box is filled, or the fill
  // would swap the command for the first one of the category shown.
  for (int i = 0; catalogue && i < catalogue->GetNoOfCTCategories(); ++i) {
    const std::vector<TMotionCmd*>* commands = catalogue->GetMotionCmdListOfCTCategory(i);
    if (std::find(commands->begin(), commands->end(), FMotionCmd) == commands->end()) continue;
    const QSignalBlocker quiet(CommandCategoryCbo);
    CommandCategoryCbo->setCurrentIndex(i);
    break;
  }
  InitCommandTypeCboForNewCategory();
  UpdateEditView();
  if (CommandNameEdt->isVisible()) CommandNameEdt->setFocus();
}

// ---- The property inspector ----

void TCommandTableViewForm::SetObjPropEditorForMotionCmd() {
  TPropertyInspector* inspector = PropertyInspector();
  if (!inspector || !FMotionCmd) return;
  // The inspector takes objects it could modify, while the form holds its commands as const, hence
  // the cast.
  auto* cmd = const_cast<TMotionCmd*>(FMotionCmd);
  if (!inspector->IsAssignedTo(&cmd->FPropList)) inspector->EditObjectProperties(cmd, &cmd->FPropList);
}

void TCommandTableViewForm::SetObjPropEditorForService() {
  TPropertyInspector* inspector = PropertyInspector();
  if (!inspector || !FMotionCmd || !Connected()) return;
  // A list that is already shown is not assigned again.
  if (!inspector->IsAssignedTo(&FCommandTableService->PropertyList()))
    inspector->EditObjectProperties(FCommandTableService, &FCommandTableService->PropertyList());
}

}  // namespace vt
