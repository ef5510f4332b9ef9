// The variable list's commands that make variables in a user-defined section: new ones of
// a type, one from a UPID picked in the UPID browser, and the copy of a memory variable at
// the next address; and the hand-over of a variable to a channel of an oscilloscope
// recording; and the list's printout. A new or copied variable becomes the selection, which the list's next
// rebuild (after the service's update) shows.
#include <QAction>
#include <QMenu>
#include <QPrinter>
#include <QToolButton>
#include <cstdio>

#include "devices/Device.h"
#include "parameters/service/ParameterService.h"
#include "platform/DateTime.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "runtime/objects/LookAgain.h"
#include "runtime/pagelayout/PrintDialog.h"
#include "runtime/settings/ApplicationState.h"
#include "sl/values/Collections.h"
#include "variables/BoolVariables.h"
#include "variables/EnumVariables.h"
#include "variables/IntegerVariables.h"
#include "variables/RecordingTargets.h"
#include "variables/VariableListPrintout.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"
#include "variables/forms/ExpListView.h"
#include "variables/forms/UPIDBrowserForm.h"
#include "variables/forms/VarAppView.h"
#include "variables/forms/VariableViewParts.h"

namespace vt {

namespace {

// The parameter read mask of a device user's level; none for any other level.
std::uint8_t ParameterMaskOfLevel(std::int32_t Level) {
  // Levels must match exactly. Level 5, for instance, gives 0, and CreateVarFromUPID then finds no
  // readable variable for it.
  switch (Level) {
    case 1: return GuestMask;
    case 3: return UserMask;
    case 7: return ServiceMask;
    case 15: return DeveloperMask;
    default: return 0;
  }
}

// "1A2Bh" in the "HEX" UPID mode, else decimal.
std::u16string UPIDMessageText(std::int32_t UPID) {
  if (ApplicationState().UPIDDispMode != "HEX") return AnsiToWide(std::to_string(UPID));
  // Enough for the longest result: eight hex digits, the "h" and the terminating zero.
  char text[16];
  std::snprintf(text, sizeof text, "%04Xh", static_cast<unsigned>(UPID));
  return AnsiToWide(text);
}

// Pads to four digits but does not cut longer numbers. NextAddress depends on the padding when it
// takes the digit at index 3.
std::string Hex4(std::uint32_t Value) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X", Value);
  return text;
}

// The next address of a memory variable's "Address" text ("0000:1000", "0000:1000.E"):
// the next bit, or after the last bit or without one the next Size bytes.
std::string NextAddress(const std::string& Address, int Size) {
  // With Size 2, "0000:1000" becomes "0000:1002", "0000:1000.E" becomes "0000:1000.F", and
  // "0000:1000.F" becomes "0000:1002.0". An address without a colon is taken as an offset in
  // segment "0000".
  const std::size_t colon = Address.find(':');
  const std::string segment = colon == std::string::npos ? "0000" : Address.substr(0, colon);
  std::string offset = colon == std::string::npos ? Address : Address.substr(colon + 1);
  const auto advanced = [&](const std::string& Text) {
    // An empty offset counts as 0; text that does not start with a hex number makes std::stoul
    // throw.
    return Hex4(static_cast<std::uint32_t>(std::stoul(Text.empty() ? "0" : Text, nullptr, 16) + Size));
  };
  const std::size_t dot = offset.find('.');
  if (dot == std::string::npos) return segment + ":" + advanced(offset);
  const std::string bit = offset.substr(dot + 1, 1);
  offset.resize(dot);
  // Compares characters, which works for the upper-case digits Hex4 writes: '0' to '9' and 'A' to
  // 'E' sort before 'F'. An empty bit sorts before it too and counts as 0, so the next is 1.
  // Hex4(15) is "000F", from which substr(3) keeps "F".
  if (bit < "F")
    return segment + ":" + offset + "." + Hex4(std::stoul(bit.empty() ? "0" : bit, nullptr, 16) + 1).substr(3);
  return segment + ":" + advanced(offset) + ".0";
}

// Whether an oscilloscope channel can take the variable: integers (floats among them),
// Booleans and enumerations of 8 or 16 bits.
bool VarTest(const TVarItem* Var) {
  return dynamic_cast<const TIntVarItem*>(Var) || dynamic_cast<const TBoolVarItemBase*>(Var) ||
         dynamic_cast<const TEnumDir8VarItem*>(Var) || dynamic_cast<const TEnumDir16VarItem*>(Var);
}

}  // namespace

QAction* TVarAppViewForm::NewVarAction(const char* Name, const char* TypeName, const char* Caption,
                                       QToolButton* DropDown) {
  QAction* action = NewViewAction(MainPanel, Name, Caption);
  // The lambda below keeps its own copy of the type name for as long as the action lives.
  const AnsiString type = TypeName;
  connect(action, &QAction::triggered, this, [this, type] { NewVariable(type); });
  if (DropDown) {
    action->setIcon(DropDown->icon());  // the button shows it when it runs it
    DropDown->menu()->addAction(action);
    // The type chosen last becomes the button's default action, so a plain click on the button
    // makes another of that type.
    connect(action, &QAction::triggered, DropDown, [DropDown, action] { DropDown->setDefaultAction(action); });
  }
  return action;
}

void TVarAppViewForm::CreateListCommands() {
  struct TNew {
    const char* name;
    const char* type;
    const char* keyWord;
    const char* caption;
    QToolButton* dropDown;
  };
  // An entry without a key word keeps its fixed caption, as AcNewVarUpdate skips it when the
  // language changes.
  const TNew news[] = {
      {"AcNewSInt8Var", "SInt8", "ActCap_VarNewSint8", "New SInt8 Variable", BtNewVar},
      {"AcNewUInt8Var", "UInt8", "ActCap_VarNewUint8", "New UInt8 Variable", BtNewVar},
      {"AcNewSInt16Var", "SInt16", "ActCap_VarNewSint16", "New SInt16 Variable", BtNewVar},
      {"AcNewUInt16Var", "UInt16", "ActCap_VarNewUint16", "New UInt16 Variable", BtNewVar},
      {"AcNewSInt32Var", "SInt32", "ActCap_VarNewSint32", "New SInt32 Variable", BtNewVar},
      {"AcNewUInt32Var", "UInt32", "ActCap_VarNewUint32", "New UInt32 Variable", BtNewVar},
      {"ActNewSInt64Var", "SInt64", nullptr, "New S&Int64 Variable", BtNewVar},
      {"ActNewUInt64Var", "UInt64", nullptr, "New U&Int64 Variable", BtNewVar},
      {"AcNewFloat32Var", "FloatIEEE754", "ActCap_VarNewFloat32", "New Float32 Variable", ToolButton15},
      {"ActNewDouble64Var", "DoubleIEEE754", nullptr, "New Double64", ToolButton15},
  };
  for (const TNew& n : news)
    FNewVarActions.push_back({NewVarAction(n.name, n.type, n.caption, n.dropDown), n.keyWord, n.caption});
  // Finds the action by its object name, so this has to follow the loop that creates the actions.
  BtNewVar->setDefaultAction(MainPanel->findChild<QAction*>("AcNewSInt32Var"));
  ToolButton15->setDefaultAction(MainPanel->findChild<QAction*>("AcNewFloat32Var"));
  connect(AcNewBoolVar, &QAction::triggered, this, [this] { NewVariable("Bool16"); });
  connect(AcNewStrVar, &QAction::triggered, this, [this] { NewVariable("String"); });
  connect(AcNewWithUPID, &QAction::triggered, this, [this] { AcNewWithUPIDExecute(); });
  connect(AcCopyVar, &QAction::triggered, this, [this] { AcCopyVarExecute(); });
  // These three actions exist already; the entries make AcNewVarUpdate enable and caption them
  // along with the new ones.
  FNewVarActions.push_back({AcNewBoolVar, "ActCap_VarNewBool", "New Bool16 Variable"});
  FNewVarActions.push_back({AcNewStrVar, "ActCap_VarNewStr", "New String Variable"});
  FNewVarActions.push_back({AcNewWithUPID, "ActCap_NewWithUPID", "UPID"});
  // The submenu starts empty; PopupMenu1Popup fills it each time the context menu opens.
  V_to_Osci->setMenu(new QMenu(this));
  connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { PopupMenu1Popup(); });
}

// Can be null, without a device or without its recording service, so both callers test the result.
TRecordingTargets* TVarAppViewForm::RecordingTargets() const {
  TDevice* device = Device();
  return device ? device->Sibling<TRecordingTargets>("OsciService") : nullptr;
}

// Rebuilds the submenu at each opening, because recordings, channel captions and the selection may
// have changed since the last one. An unsuitable variable leaves it disabled and empty.
void TVarAppViewForm::PopupMenu1Popup() {
  Caption(V_to_Osci, u"MenuCap_toOsci", "Variable to Oscilloscope");
  QMenu* recordings = V_to_Osci->menu();
  recordings->clear();
  const TVarItem* var = SelectedVar();
  V_to_Osci->setEnabled(var && VarTest(var));
  TRecordingTargets* targets = RecordingTargets();
  if (!V_to_Osci->isEnabled() || !targets) return;
  for (const TRecordingTargets::TRecordingChannels& recording : targets->RecordingChannels()) {
    QMenu* channels = recordings->addMenu(AnsiToQString(recording.Name));
    for (int j = 0; j < static_cast<int>(recording.VarCaptions.size()); ++j) {
      // Channels are numbered from 1 for the user, while OsciChannelChoice gets j, which counts
      // from 0: "Channel: 1" passes 0.
      const AnsiString caption = "Channel: " + std::to_string(j + 1) + " (" + recording.VarCaptions[j] + ")";
      // The name is copied into the lambda, because recording is a loop reference that is gone
      // when the user chooses.
      connect(channels->addAction(AnsiToQString(caption)), &QAction::triggered, this,
              [this, name = recording.Name, j] { OsciChannelChoice(name, j); });
    }
  }
}

// Looks up the variable and the targets afresh, as either may have gone while the menu was open.
void TVarAppViewForm::OsciChannelChoice(const std::string& Recording, int Channel) {
  const TVarItem* var = SelectedVar();
  TRecordingTargets* targets = RecordingTargets();
  if (var && targets) targets->PutOnChannel(Recording, Channel, *var);
}

// New variables are allowed only in a user-defined section, so without a section, or in a system
// one, all these actions are disabled.
void TVarAppViewForm::AcNewVarUpdate() {
  const bool userDefined = FVariableDirItem && FVariableDirItem->FUserDefined;
  // Looked up again only when the language changed, not at each idle check.
  const bool recaption = FNewVarCaptions.Changed();
  for (const TNewVarAction& n : FNewVarActions) {
    n.Action->setEnabled(userDefined);
    if (n.KeyWord && recaption) Caption(n.Action, AnsiToWide(n.KeyWord), n.Caption);
  }
}

// Counts the listed rows from 0 and is -1 without a selection; CreateVar gets it as the place for
// the new variable. The const_cast is there because Qt's lookup takes a non-const pointer, though
// it changes nothing.
int TVarAppViewForm::GetSelIndex() const {
  const QTreeWidgetItem* item = SelectedItem();
  return item ? ListView->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)) : -1;
}

void TVarAppViewForm::NewVariable(const AnsiString& ATypeName) {
  // Tested again because the actions' enabled state may lag behind a change of section.
  if (!FVariableDirItem || !FVariableDirItem->FUserDefined) return;
  SelVarItem = FVariableDirItem->CreateVar("", "", ATypeName, GetSelIndex(), vstMemory);
}

void TVarAppViewForm::AcNewWithUPIDExecute() {
  TDevice* device = Device();
  if (!FVariableDirItem || !FVariableDirItem->FUserDefined || !device) return;
  // The browser runs its own event loop, in which the device or the section can go; TLookAgain is
  // given both for that reason.
  const std::optional<std::int32_t> upid = TLookAgain(device, FVariableDirItem).Run(
      [&] { return UPIDBrowserForm().GetUPID(device, 0, ubParametersAndVariables, nullptr); });
  // No result and a negative UPID both mean that nothing is to be made.
  if (!upid || *upid < 0) return;
  // SelVarItem changes only on success, so a refused UPID keeps the present selection.
  if (TVarItem* made = CreateVarFromUPID(*upid)) SelVarItem = made;
}

// Tries the device's parameters first and then the service's variables, each only if the user may
// read it. The caller must have checked the device and the section, since both are used here
// without a test.
TVarItem* TVarAppViewForm::CreateVarFromUPID(std::int32_t UPID) {
  TDevice* device = Device();
  const std::uint8_t mask = ParameterMaskOfLevel(device->GetUserPermission());
  auto* parameters = device->Sibling<TParameterService>("ParameterService");
  if (TParameter* p = parameters ? parameters->FindParameterWithDeviceUPID(UPID) : nullptr;
      p && p->GetVisible() && p->CanRead(mask)) {
    // The bracket lasts until the return, so making the variable and clearing its flag fall into
    // one update of the provider.
    TUpdateBracket<TServiceProvider> bracket(&FVariableService->Provider());
    TVarItem* made = FVariableDirItem->CreateVarFromPar(p, vstDrive);
    // Folders, enumerations and floats have no variable of their own.
    if (!made) {
      ShowMessage(u"UPID: " + UPIDMessageText(UPID) + u" cannot be a variable!");
      return nullptr;
    }
    // No value has been read for the new variable yet, so it must not count as valid.
    made->ClearFlag(vfValid);
    return made;
  }
  // 0x55 keeps bits 0, 2, 4 and 6 of the mask; a mask of 0x0F leaves 0x05.
  const std::uint8_t readBits = mask & 0x55;
  TVarItem* source = FVariableService->FindVarWithDeviceUPID(UPID);
  // The variable and its section must each share a bit with readBits; a readable variable in an
  // unreadable section is refused.
  if (source && source->Parent() && (readBits & source->FPermission) && (readBits & source->Parent()->FPermission)) {
    TUpdateBracket<TServiceProvider> bracket(&FVariableService->Provider());
    TVarItem* made = FVariableDirItem->CreateVarCopy(source);
    made->ClearFlag(vfValid);
    return made;
  }
  // Also reached when the parameter or variable exists but may not be read, so the user gets the
  // same message as for an unknown UPID.
  ShowMessage(u"UPID: " + UPIDMessageText(UPID) + u" not found!");
  return nullptr;
}

// Makes an empty variable of the same type, then gives it the source's configuration with a new
// caption and address. Only memory variables qualify, as the others have no address to advance.
void TVarAppViewForm::AcCopyVarExecute() {
  TVarItem* source = SelectedVar();
  if (!FVariableDirItem || !source || source->FVarSourceType != vstMemory) return;
  TUpdateBracket<TServiceProvider> bracket(&FVariableService->Provider());
  TVarItem* copy = FVariableDirItem->CreateVar("", "", source->FVarType, GetSelIndex(), vstMemory);
  TRef<TSLDictionary> record = source->GetConfig();
  // Cuts an earlier number off, so that copies count on from the base name. For "Speed(1)" the
  // base is "Speed"; with "Speed(1)" taken, the loop tries "Speed(1)" again and then ends at
  // "Speed(2)" if that is free.
  const std::size_t open = source->FCaption.find('(');
  const AnsiString base = open == AnsiString::npos ? source->FCaption : source->FCaption.substr(0, open);
  AnsiString caption = source->FCaption;
  for (int n = 1; FVariableDirItem->FindVar(caption); ++n) caption = base + "(" + std::to_string(n) + ")";
  record->SetStrWithName(u"Caption", AnsiToWide(caption));
  const std::string address = WideToAnsi(record->GetStrWithName(u"Address"));
  // Places the copy directly behind the source: with a data size of 4, "0000:1000" becomes
  // "0000:1004".
  record->SetStrWithName(u"Address", AnsiToWide(NextAddress(address, source->GetDataSize())));
  // Has to follow the changes of caption and address, or the copy would take over those of the
  // source.
  copy->SetConfig(*record);
  copy->ClearFlag(vfValid);
  SelVarItem = copy;
}

void TVarAppViewForm::ActionExecuteFilePrint() {
  TDevice* device = Device();
  if (!device || !FVariableService) return;
  QPrinter printer(QPrinter::HighResolution);
  // A cancelled dialog ends the command here, before any row is collected.
  if (TLookAgain(device, FVariableDirItem).Run([&] { return ExecutePrintDialog(printer); }) != true) return;
  TVariableListPrintout printout =
      VariableListPrintoutHead(*device, FVariableService->ParameterService(), FVariableDirItem, CurrentDateTime());
  // Takes the texts from the list's cells, so the printout has the same rows, UPID mode and scaled
  // suffixes as the screen.
  const auto cell = [](const QTreeWidgetItem* Row, int Column) { return QStringToAnsi(Row->text(Column)); };
  for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = ListView->topLevelItem(i);
    printout.Rows.push_back({cell(row, colName), cell(row, colUPID), cell(row, colValue)});
  }
  // A print that fails with an Exception ends in a message, and the list stays usable.
  try {
    PrintVariableList(printer, printout);
  } catch (const Exception& e) {
    ShowMessage(Utf8ToWide(e.Message()));
  }
}

}  // namespace vt
