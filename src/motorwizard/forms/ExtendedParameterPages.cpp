// The motor wizard's extended drive parameter page: drive parameters chosen by UPID join
// the wizard's result with a value of the user's; the engine keeps the entries, the page
// shows them, edits the selected one and asks the engine to add or remove entries.
#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>

#include "devices/Device.h"
#include "motorwizard/MotorWizardManager.h"
#include "motorwizard/WizardItems.h"
#include "motorwizard/forms/MotorWizardDialog.h"
#include "motorwizard/forms/SheetRows.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/DeviceUnit.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/BoolParameters.h"
#include "parameters/values/EnumParameters.h"
#include "parameters/values/IntegerParameterBase.h"
#include "parameters/values/RadioParameters.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "ui/forms/NamedControl.h"
#include "variables/forms/UPIDBrowserForm.h"

namespace vt {

namespace {

// Keeps a list and an edit panel in step with the engine's extended entries; row n of the list is
// entry n of the engine. Changes go to the entry or the engine first, then InitPageExtMCPar
// rebuilds the rows, restores the selection and refills the panel. The entry's class decides how
// its value becomes text, which editor is shown and how the input is stored. The value combo box
// is shared state: even making the text of an enumeration refills it, so the panel must be filled
// after the list. Refused input throws before the entry is touched.
enum TExtColumn : int { ecName, ecUPID, ecValue };
// A child offered in the value list: readable or writable by the user (bits 0 and 2).
constexpr std::uint8_t OfferedChildMask = 0x05;
// A browser result names a parameter strictly between these.
constexpr std::int32_t NoUPID = 0, LastUPID = 0xFFFF;
// The boolean texts are put into the combo box and later compared with the chosen text. Both sides
// must use this same mode, or TRUE would no longer be recognised.
const AnsiString BoolDisplayMode = "SCALED";

// True if P is at least one of the listed classes. A null P gives false, because dynamic_cast of a
// null pointer is null.
template <class... T>
bool IsOneOf(const TParameter* P) {
  return (... || (dynamic_cast<const T*>(P) != nullptr));
}

// Tells an enumeration's item from a boolean parameter when ExtPar_ValueCboChange reads back what
// the combo box carries.
bool IsChoiceChild(const TParameter* P) {
  return IsOneOf<TRadioChildBitParameter, TRadioChild8Parameter, TRadioChild16Parameter, TRadioChild32Parameter,
                 TEnumChild8Parameter, TEnumChild16Parameter, TEnumChild32Parameter>(P);
}

// The children of a radio or enumeration directory; none for other parameters.
std::vector<TParameter*> ChoiceChildren(const TParameter* P) {
  // The classes are tried one after another, and the list stays empty if none fits or P is null.
  std::vector<TParameter*> list;
  // Returns whether the cast succeeded, not whether children were found, so the chain of || below
  // stops at the first matching class even if that directory is empty.
  const auto fill = [&](const auto* Dir) {
    if (Dir) Dir->GetChildList(list);
    return Dir != nullptr;
  };
  fill(dynamic_cast<const TRadioDirBitParameter*>(P)) || fill(dynamic_cast<const TRadioDir16Parameter*>(P)) ||
      fill(dynamic_cast<const TRadioDir8Parameter*>(P)) || fill(dynamic_cast<const TRadioDir32Parameter*>(P)) ||
      fill(dynamic_cast<const TEnumDir8Parameter*>(P)) || fill(dynamic_cast<const TEnumDir16Parameter*>(P)) ||
      fill(dynamic_cast<const TEnumDir32Parameter*>(P));
  return list;
}

// At least four digits, with zeros in front: 112 becomes "0x0070" and 4124 becomes "0x101C".
QString HexUPIDText(std::int32_t UPID) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(UPID));
  return text;
}

// The value an entry shows and edits; every change goes to all four.
template <class P, class V>
void SetExtEntry(P& Entry, const V& Value, bool Initializing) {
  Entry.FDefaultValue = Value;
  // The old value has to be saved before the next line overwrites it.
  Entry.FOldRuleValue = Entry.FRuleValue;
  Entry.FRuleValue = Entry.FDefaultValue;
  // During initialisation the tree value is left alone; only later changes reach it.
  if (!Initializing) Entry.FTreeValue = Entry.FDefaultValue;
}

// The combo box carries a bare pointer and does not own the parameter. Storing and reading go
// through the same TParameter pointer type, which the way over void requires. A null pointer comes
// back as null, and so does the data of a box without a current item.
QVariant Carried(TParameter* P) { return QVariant::fromValue(static_cast<void*>(P)); }
TParameter* CarriedBy(const QVariant& Data) { return static_cast<TParameter*>(Data.value<void*>()); }

}  // namespace

// Builds the sheet from top to bottom: tool buttons, list, edit panel. The two actions are created
// first, because the list's handler and the last line both use RemoveParameterAct.
void TMotorWizardDialog::CreateExtendedParameterSheet() {
  QWidget* sheet = Sheet("tsUserMCPar");
  auto* form = SheetForm(sheet);
  AddParameterAct = Named(new QAction("Add Parameter", this), "AddParameterAct");
  RemoveParameterAct = Named(new QAction("Remove Parameter", this), "RemoveParameterAct");
  connect(AddParameterAct, &QAction::triggered, this, [this] { Guarded([this] { AddParameterActExecute(); }); });
  connect(RemoveParameterAct, &QAction::triggered, this, [this] { Guarded([this] { RemoveParameterActExecute(); }); });
  auto* tools = new QHBoxLayout;
  for (QAction* action : {AddParameterAct, RemoveParameterAct}) {
    // The button's name comes from the action's: "AddParameterAct" loses its last three letters
    // and becomes "AddParameterBtn".
    auto* button = Named(new QToolButton(sheet), action->objectName().chopped(3) + "Btn");
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tools->addWidget(button);
  }
  tools->addStretch();
  form->addRow(tools);

  auto* list = Named(new QTreeWidget(sheet), "ExtMCParListView");
  list->setHeaderLabels({"Name", "UPID", "Value"});
  list->setRootIsDecorated(false);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  // SelectedExtRow looks only at the first selected item, so more than one must not be selectable.
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setAlternatingRowColors(true);
  list->setColumnWidth(ecName, 400);
  list->setColumnWidth(ecUPID, 75);
  list->setColumnWidth(ecValue, 75);
  list->setMinimumHeight(220);
  connect(list, &QTreeWidget::itemSelectionChanged, this, [this] {
    Guarded([this] {
      ExtMCParListViewChange();
      RemoveParameterActUpdate();
    });
  });
  form->addRow(list);

  auto* panel = Named(new QWidget(sheet), "ExtPar_EditPnl");
  auto* fields = new QFormLayout(panel);
  fields->addRow("Name:", Named(new QLabel(panel), "ExtPar_NameLbl"));
  fields->addRow("UPID:", Named(new QLabel(panel), "ExtPar_UPIDLbl"));
  auto* value = new QHBoxLayout;
  auto* edit = Named(new QLineEdit(panel), "ExtPar_ValueEdt");
  auto* choice = Named(new QComboBox(panel), "ExtPar_ValueCbo");
  choice->addItems({"FALSE", "TRUE"});
  edit->setFixedWidth(220);
  choice->setMinimumWidth(220);
  value->addWidget(edit);
  value->addWidget(choice);
  value->addWidget(Named(new QLabel("Unit", panel), "ExtPar_UnitLbl"));
  value->addStretch(1);
  fields->addRow("Value:", value);
  form->addRow(panel);
  // Nothing is selected yet; UpdateExtMCParEditPanel shows the panel once there is an entry to
  // edit.
  panel->hide();
  // Comes on Enter and when the edit loses the focus, not with every key, so a half-typed number
  // is not checked.
  connect(edit, &QLineEdit::editingFinished, this, [this] { Guarded([this] { ExtPar_ValueEdtExit(); }); });
  // Qt sends activated only for a choice made by the user. Refilling the box or setting its index
  // in code therefore does not write to the entry.
  connect(choice, &QComboBox::activated, this, [this] { Guarded([this] { ExtPar_ValueCboChange(); }); });
  RemoveParameterActUpdate();
}

int TMotorWizardDialog::SelectedExtRow() const {
  const auto* list = Control<QTreeWidget>("ExtMCParListView");
  const QList<QTreeWidgetItem*> selected = list->selectedItems();
  // -1 stands for no selection; the callers test for it.
  return selected.isEmpty() ? -1 : list->indexOfTopLevelItem(selected.front());
}

TWizardParameter* TMotorWizardDialog::SelectedExtEntry() const {
  const int row = SelectedExtRow();
  // The upper bound matters while the list still has more rows than the engine has entries. The
  // result is null then, as it is without a selection.
  return row >= 0 && row < FManager.GetExtWizParCount() ? FManager.GetExtWizParAtIndex(row) : nullptr;
}

std::pair<QString, QString> TMotorWizardDialog::ExtNumberText(const TWizParDouble& Entry) const {
  // In the wizard's own unit system, in which the edit reads the value back.
  const TDeviceUnit& unit = Unit(Entry.FUUID);
  // The SI value becomes the unit's integer and then text. The caption is returned separately,
  // because the list joins the two while the panel has a label of its own for the unit.
  const AnsiString text = unit.IntToValStr(unit.ValToInt(Entry.FDefaultValue, usSI), LocalUnitSystem,
                                           Entry.GetUPIDFactor(), SaveSelected(), DisplayRounding());
  return {AnsiToQString(text), ToQString(unit.GetUnitCaption(LocalUnitSystem))};
}

TBoolParameter* TMotorWizardDialog::ExtBoolParameter(const TWizardParameter& Entry) const {
  TParameterService* service = FManager.ParameterService();
  // Null without a service, for an unknown UPID and for a parameter that is not boolean; the
  // callers then fall back to the plain words TRUE and FALSE.
  return service ? dynamic_cast<TBoolParameter*>(service->FindParameter(Entry.FTreeUPID)) : nullptr;
}

QString TMotorWizardDialog::ExtValueText(const TWizardParameter& Entry) {
  if (const auto* e = dynamic_cast<const TWizParEnum*>(&Entry)) {
    int index = -1;
    // This call also empties and refills the value combo box. A value that matches no offered
    // child has no name and is shown as a number.
    const AnsiString name = GetChildIndexAndName(Entry.FTreeUPID, static_cast<std::int32_t>(e->FDefaultValue), index);
    return name.empty() ? QString::number(e->FDefaultValue) : AnsiToQString(name);
  }
  if (const auto* d = dynamic_cast<const TWizParDouble*>(&Entry)) {
    const auto [text, caption] = ExtNumberText(*d);
    return text + " " + caption;
  }
  if (const auto* s = dynamic_cast<const TWizParString*>(&Entry)) return AnsiToQString(s->FDefaultValue);
  if (const auto* b = dynamic_cast<const TWizParBoolean*>(&Entry)) {
    if (TBoolParameter* p = ExtBoolParameter(Entry))
      return AnsiToQString(b->FDefaultValue ? p->GetTrueValueStr(BoolDisplayMode)
                                            : p->GetFalseValueStr(BoolDisplayMode));
    return b->FDefaultValue ? "TRUE" : "FALSE";
  }
  return {};
}

void TMotorWizardDialog::InitPageExtMCPar() {
  auto* list = Control<QTreeWidget>("ExtMCParListView");
  // Has to be read before the list is cleared, since the row is known only from the list's
  // selection.
  const int remembered = SelectedExtRow();
  {
    // Without the blocker, clearing the list and setting the current item would run the selection
    // handler while the rows are still being built.
    const QSignalBlocker blocker(list);
    list->clear();
    for (int i = 0; i < FManager.GetExtWizParCount(); ++i) {
      const TWizardParameter& entry = *FManager.GetExtWizParAtIndex(i);
      auto* row = new QTreeWidgetItem(list);
      row->setText(ecName, AnsiToQString(entry.FName));
      row->setText(ecUPID, HexUPIDText(entry.FTreeUPID));
      row->setText(ecValue, ExtValueText(entry));
    }
    // The old row is kept if it still exists, else the last one is taken. After removing row 2 of
    // three entries, two are left and row 1 is selected; after removing row 0, the entry that
    // moved up to row 0 is.
    if (list->topLevelItemCount() > 0)
      list->setCurrentItem(list->topLevelItem(remembered >= 0 && remembered < list->topLevelItemCount()
                                                  ? remembered
                                                  : list->topLevelItemCount() - 1));
  }
  // The blocked signals did not update the panel or the remove action, so both are done here. This
  // also puts the selected entry's children into the combo box, which may hold those of another
  // enumeration after the loop above.
  UpdateExtMCParEditPanel(SelectedExtEntry());
  RemoveParameterActUpdate();
}

void TMotorWizardDialog::UpdateExtMCParEditPanel(TWizardParameter* Entry) {
  auto* panel = Control<QWidget>("ExtPar_EditPnl");
  if (!Entry) return panel->hide();
  auto* edit = Control<QLineEdit>("ExtPar_ValueEdt");
  auto* choice = Control<QComboBox>("ExtPar_ValueCbo");
  auto* unit = Control<QLabel>("ExtPar_UnitLbl");
  // Starts from the state for numbers and strings, with the edit visible and no unit; enumerations
  // and booleans switch to the combo box below.
  panel->show();
  edit->show();
  choice->hide();
  unit->clear();
  Control<QLabel>("ExtPar_NameLbl")->setText(AnsiToQString(Entry->FName));
  Control<QLabel>("ExtPar_UPIDLbl")->setText(HexUPIDText(Entry->FTreeUPID));
  const auto offerChoice = [&] {
    edit->hide();
    choice->show();
    choice->clear();
  };
  if (dynamic_cast<TWizParEnum*>(Entry)) {
    offerChoice();
    AddChildToComboBox(Entry);
  } else if (auto* d = dynamic_cast<TWizParDouble*>(Entry)) {
    const auto [text, caption] = ExtNumberText(*d);
    edit->setText(text);
    unit->setText(caption);
  } else if (auto* s = dynamic_cast<TWizParString*>(Entry)) {
    edit->setText(AnsiToQString(s->FDefaultValue));
  } else if (auto* b = dynamic_cast<TWizParBoolean*>(Entry)) {
    offerChoice();
    TBoolParameter* p = ExtBoolParameter(*Entry);
    const QString yes = p ? AnsiToQString(p->GetTrueValueStr(BoolDisplayMode)) : "TRUE";
    const QString no = p ? AnsiToQString(p->GetFalseValueStr(BoolDisplayMode)) : "FALSE";
    // The true text comes first, so index 0 means true. Both items carry the same parameter, or
    // null if there is none, and so only their text tells them apart when the choice is read.
    choice->addItem(yes, Carried(p));
    choice->addItem(no, Carried(p));
    choice->setCurrentIndex(b->FDefaultValue ? 0 : 1);
  }
}

void TMotorWizardDialog::AddChildToComboBox(TWizardParameter* Entry) {
  auto* choice = Control<QComboBox>("ExtPar_ValueCbo");
  choice->clear();
  const auto* e = dynamic_cast<const TWizParEnum*>(Entry);
  if (!e) return;
  // If the value has no offered child, the index stays -1 and the box shows no choice instead of a
  // wrong one.
  int index = -1;
  GetChildIndexAndName(Entry->FTreeUPID, static_cast<std::int32_t>(e->FDefaultValue), index);
  choice->setCurrentIndex(index);
}

AnsiString TMotorWizardDialog::GetChildIndexAndName(std::int32_t UPID, std::int32_t Value, int& Index) {
  // Returns the caption of the child whose value is Value and sets Index to its place in the combo
  // box, which is filled on the way. Without a match the caption is empty and Index is -1.
  Index = -1;
  TParameterService* service = FManager.ParameterService();
  TParameter* p = service ? service->FindParameter(UPID) : nullptr;
  auto* choice = Control<QComboBox>("ExtPar_ValueCbo");
  // The list holds this parameter's children only, also when only its name was asked.
  choice->clear();
  if (!p) return {};
  AnsiString result;
  for (TParameter* child : ChoiceChildren(p)) {
    // A child with only bit 1 set (0x02) is skipped, while 0x01 or 0x04 is enough to be offered.
    if ((child->Permission() & OfferedChildMask) == 0) continue;
    choice->addItem(AnsiToQString(child->Caption()), Carried(child));
    if (child->GetChildValue() == Value) {
      // Counts the offered children only: if the first of three is skipped and the third matches,
      // Index is 1. With two equal values the later child wins.
      Index = choice->count() - 1;
      result = child->Caption();
    }
  }
  return result;
}

// Takes the text of the edit into a number or string entry and throws EConvertError if it does not
// fit. Other kinds are changed through the combo box and are ignored here.
void TMotorWizardDialog::SetExtParValue(TWizardParameter* Entry) {
  auto* edit = Control<QLineEdit>("ExtPar_ValueEdt");
  const AnsiString text = QStringToAnsi(edit->text());
  if (auto* d = dynamic_cast<TWizParDouble*>(Entry)) {
    const double factor = d->GetUPIDFactor();
    const TDeviceUnit& unit = Unit(d->FUUID);
    // Checked before any narrowing: a huge entry must not wrap into the range.
    const std::int64_t raw = unit.ValStrToInt_2(text, LocalUnitSystem, factor);
    // The limits are turned into the same integer form as the input, and both belong to the range:
    // with limits of 0 and 100, a raw 100 is accepted and 101 is refused.
    const std::int64_t lo = unit.ValToInt(d->FMinValue, usSI), hi = unit.ValToInt(d->FMaxValue, usSI);
    if (raw < lo || raw > hi) {
      const AnsiString caption = WideToAnsi(unit.GetUnitCaption(LocalUnitSystem));
      throw EConvertError("Value out of range! Value must be between " +
                          unit.IntToValStr(lo, LocalUnitSystem, 1.0, true, DisplayRounding()) + " " + caption +
                          " and " + unit.IntToValStr(hi, LocalUnitSystem, 1.0, true, DisplayRounding()) + " " +
                          caption);
    }
    // The value is computed back from the integer, so the entry holds what the unit can represent,
    // not the exact input. The edit is then rewritten to show that value.
    SetExtEntry(*d, unit.IntToVal(raw, usSI), FInitializing());
    edit->setText(AnsiToQString(unit.IntToValStr(unit.ValToInt(d->FRuleValue, usSI), LocalUnitSystem, factor,
                                                 SaveSelected(), DisplayRounding())));
  } else if (auto* s = dynamic_cast<TWizParString*>(Entry)) {
    if (static_cast<std::int64_t>(edit->text().size()) > s->FMaxSize)
      throw EConvertError("String too long! Maximal string length is " + std::to_string(s->FMaxSize));
    SetExtEntry(*s, text, FInitializing());
    edit->setText(AnsiToQString(s->FRuleValue));
  }
}

void TMotorWizardDialog::ExtPar_ValueEdtExit() {
  // The refusal's box takes the focus, which ends the same entry once more.
  if (FEditing) return;
  TWizardParameter* entry = SelectedExtEntry();
  if (!entry) return;
  // Must be up before SetExtParValue can fail, because the message box takes the focus from the
  // edit and brings this method in a second time.
  FEditing = true;
  auto* edit = Control<QLineEdit>("ExtPar_ValueEdt");
  try {
    SetExtParValue(entry);
  } catch (const std::exception& e) {
    // The entry still has its old value. The typed text stays in the edit, selected and focused
    // for correction, and the flag drops only after that. The page is not rebuilt here, as that
    // would replace the text.
    ShowMessage(Utf8ToWide(e.what()));
    edit->selectAll();
    edit->setFocus();
    FEditing = false;
    return;
  }
  FEditing = false;
  InitPageExtMCPar();
}

void TMotorWizardDialog::ExtPar_ValueCboChange() {
  TWizardParameter* entry = SelectedExtEntry();
  if (!entry) return;
  auto* choice = Control<QComboBox>("ExtPar_ValueCbo");
  // Three cases follow: a child of an enumeration, a boolean parameter, and no pointer at all. An
  // entry whose class does not fit the carried pointer is left unchanged.
  TParameter* chosen = CarriedBy(choice->currentData());
  if (chosen && IsChoiceChild(chosen)) {
    if (auto* e = dynamic_cast<TWizParEnum*>(entry))
      SetExtEntry(*e, static_cast<std::int64_t>(chosen->GetChildValue()), false);
  } else if (auto* p = dynamic_cast<TBoolParameter*>(chosen)) {
    if (auto* b = dynamic_cast<TWizParBoolean*>(entry))
      SetExtEntry(*b, choice->currentText() == AnsiToQString(p->GetTrueValueStr(BoolDisplayMode)), false);
  } else if (auto* b = dynamic_cast<TWizParBoolean*>(entry); b && !chosen && choice->currentIndex() >= 0) {
    // Without its drive parameter the plain pair still says what the user chose.
    SetExtEntry(*b, choice->currentText() == "TRUE", false);
  }
  // Done even if nothing was stored, so that list and panel show the entry's actual value again.
  InitPageExtMCPar();
}

void TMotorWizardDialog::AddParameterActExecute() {
  if (DriveRefused()) return;
  TUPIDList chosen;
  // With -1 as the result the method ends and the entries stay as they are.
  if (UPIDBrowserForm().GetUPID(FManager.Device(), 0, ubParametersOnly, &chosen) == -1) return;
  for (const TUPIDListEntry& item : chosen) {
    // atoi gives 0 for text that is not a number, and the lower bound below rejects it.
    const std::int32_t upid = std::atoi(item.Key.c_str());
    if (upid > NoUPID && upid < LastUPID) FManager.AddExtWizPar(upid);
  }
  InitPageExtMCPar();
}

void TMotorWizardDialog::RemoveParameterActExecute() {
  // The list still has the removed row selected at this point; InitPageExtMCPar uses that row to
  // choose the next selection.
  if (const int row = SelectedExtRow(); row >= 0) FManager.RemoveExtWizPar(row);
  InitPageExtMCPar();
}

void TMotorWizardDialog::RemoveParameterActUpdate() { RemoveParameterAct->setEnabled(SelectedExtRow() >= 0); }

void TMotorWizardDialog::ExtMCParListViewChange() { UpdateExtMCParEditPanel(SelectedExtEntry()); }

}  // namespace vt
