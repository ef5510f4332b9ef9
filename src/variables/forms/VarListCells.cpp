// The variable list's rows and cells: the rebuild that reuses rows and writes only the
// cells that changed, and every cell's text; see VarAppView.h.
#include <QTreeWidget>

#include "devices/Device.h"
#include "devices/forms/PropertyInspector.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/IntegerParameterBase.h"
#include "platform/Dialogs.h"
#include "platform/Format.h"
#include "platform/NumberText.h"
#include "runtime/settings/ApplicationState.h"
#include "variables/IntegerVariables.h"
#include "variables/VariableManager.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"
#include "variables/forms/ExpListView.h"
#include "variables/forms/VarAppView.h"
#include "variables/forms/VariableViewParts.h"

namespace vt {

namespace {

// Takes the place of both the value and the raw data while GetValid() is false.
constexpr const char* NotValidText = "---";
// Compared for equality in UPIDCell, so no other level sees the master UPID.
constexpr std::int32_t DeveloperLevel = 15;
// This and the next are GetVarType codes; UPIDScaledSuffix uses them to choose the width for the
// sign.
constexpr int SInt16Type = 1;
constexpr int SInt8Type = 11;

// " (= value unit)" of Raw in Unit with Factor.
AnsiString ScaledSuffix(const TDeviceUnit& Unit, std::int64_t Raw, TUnitSystem System, double Factor) {
  const AnsiString caption = WideToAnsi(Unit.GetUnitCaption(System));
  // The leading blank lets the result follow a value directly. The value 12.5 with the caption
  // "rpm" gives " (= 12.5 rpm)", and without a caption " (= 12.5)".
  return " (= " + Unit.IntToValStr(Raw, System, Factor, true, DisplayRounding()) +
         (caption.empty() ? AnsiString() : " " + caption) + ")";
}

}  // namespace

bool TVarAppViewForm::Readable(const TVarItem& Var) const { return (Var.FPermission & FPermissionRead) != 0; }
bool TVarAppViewForm::Writable(const TVarItem& Var) const { return (Var.FPermission & FPermissionWrite) != 0; }

// Accepts null, so the result of SelectedItem() can be passed on untested.
TVarItem* TVarAppViewForm::RowVar(const QTreeWidgetItem* Item) const {
  return Item ? static_cast<TVarItem*>(Item->data(0, VarItemRole).value<void*>()) : nullptr;
}

QTreeWidgetItem* TVarAppViewForm::SelectedItem() const {
  const QList<QTreeWidgetItem*> selected = ListView->selectedItems();
  return selected.isEmpty() ? nullptr : selected.front();
}

// Stops painting at the first change of a pass; later calls do nothing. Only the end of
// UpdateListView turns painting on again, so calls belong inside its pass.
void TVarAppViewForm::SetListViewChanged() {
  if (FChanged) return;
  FChanged = true;
  ListView->setUpdatesEnabled(false);
}

// Returns whether the cell was written. Equal text is left alone, which spares a repaint and keeps
// FCellWrites a count of real writes.
bool TVarAppViewForm::SetListSubItem(QTreeWidgetItem* Item, int Column, const AnsiString& Text) {
  const QString text = AnsiToQString(Text);
  if (Item->text(Column) == text) return false;
  Item->setText(Column, text);
  ++FCellWrites;
  return true;
}

// Gives the n-th listed variable the n-th row: existing rows are reused, missing ones appended and
// surplus ones removed at the end. Painting stops only when a row, a caption or a cell outside the
// value and raw data columns changes.
void TVarAppViewForm::UpdateListView() {
  if (!FVariableService || !FVariableDirItem) {
    ShowMessage(u"VariableService not assigned!");
    return;
  }
  if (FVariableDirItem->FUserDefined != IsButtonVisibilityChanged) {
    IsButtonVisibilityChanged = FVariableDirItem->FUserDefined;
    UpdateButtonVisibility(IsButtonVisibilityChanged);
  }
  // A searched variable wins and is used up by one pass, then SelVarItem, then the selected row.
  // This has to be settled before the loop, which may bind the selected row to another variable.
  TVarItem* select = FVariableService->FSearchedVariable;
  if (select)
    FVariableService->FSearchedVariable = nullptr;
  else
    select = SelVarItem ? SelVarItem : SelectedVar();
  FChanged = false;
  QTreeWidgetItem* toSelect = nullptr;
  bool selKept = false;
  int row = 0;
  {
    const QSignalBlocker blocker(ListView);
    for (int i = 0; i < FVariableDirItem->GetCount(); ++i) {
      TVarItem* var = FVariableDirItem->GetVarItem(i);
      // A skipped variable does not advance row, so the list has no gaps.
      if (!Readable(*var) || !var->CheckFlag(vfVisible) || var->CheckFlag(vfDeleted)) continue;
      QTreeWidgetItem* item = row < ListView->topLevelItemCount() ? ListView->topLevelItem(row) : nullptr;
      if (!item) {
        SetListViewChanged();
        item = new QTreeWidgetItem(ListView);
      }
      // Written in each pass, because a reused row may now stand for another variable: when the
      // first of three goes, row 0 takes over the second.
      item->setData(0, VarItemRole, QVariant::fromValue(static_cast<void*>(var)));
      // The cells first: the unit factor of the Scale cell tells whether a gear applies.
      const auto cells = CellTexts(*var);
      const QString caption = AnsiToQString(var->FCaption + (var->FGearUsed ? " (i)" : ""));
      if (item->text(colName) != caption) {
        SetListViewChanged();
        item->setText(colName, caption);
      }
      // cells has no entry for the name column, hence c - 1. SetListSubItem must stay first in the
      // condition, since it does the writing. Value and raw data, which change with the running
      // values, are repainted cell by cell without stopping the whole list.
      for (int c = colValue; c < ColumnCount; ++c)
        if (SetListSubItem(item, c, cells[static_cast<std::size_t>(c - 1)]) && c != colValue && c != colRawData)
          SetListViewChanged();
      if (var == select) toSelect = item;
      selKept |= var == SelVarItem;
      ++row;
    }
    while (ListView->topLevelItemCount() > row) {
      SetListViewChanged();
      delete ListView->takeTopLevelItem(ListView->topLevelItemCount() - 1);
    }
    // Still under the blocker, so this selection sends no signal from the tree. Without a match
    // the tree keeps its current row.
    if (toSelect) ListView->setCurrentItem(toSelect);
  }
  // A variable no longer listed may be freed after this notification.
  if (!selKept) SelVarItem = nullptr;
  if (FChanged) ListView->setUpdatesEnabled(true);
  MoveValueEditor();
}

// Makes the texts of all columns but the name. Scale and offset stay empty for a variable that is
// no TIntVarItem.
std::array<AnsiString, TVarAppViewForm::ColumnCount - 1> TVarAppViewForm::CellTexts(const TVarItem& Var) const {
  std::array<AnsiString, ColumnCount - 1> cells;
  const auto cell = [&cells](TColumn Column) -> AnsiString& { return cells[static_cast<std::size_t>(Column - 1)]; };
  const bool valid = Var.GetValid();
  cell(colValue) = valid ? Var.GetValueStr() + UPIDScaledSuffix(Var) : NotValidText;
  cell(colRawData) = valid ? Var.GetRawDataStr(FRawDataDispMode) : NotValidText;
  cell(colUPID) = UPIDCell(Var);
  cell(colType) = TVariableManager::VarTypeToStr(Var.GetVarType());
  if (dynamic_cast<const TIntVarItem*>(&Var)) {
    const TDeviceUnit* unit = Var.GetDevUnit();
    const TUnitInfo info = unit ? unit->GetUnitInfo(Var.CurrentUnitSystem()) : TUnitInfo();
    // One factor converts both scale and offset: a scale of 0.5 with a factor of 4 is shown as 2
    // in the variable's unit.
    const double factor = Var.GetUPIDFactor(info, Var.FUUID);
    const AnsiString unitText = " " + Var.GetUnitStr();
    cell(colScale) = FloatToStr(Var.GetScale() * factor) + unitText;
    cell(colOffset) = FloatToStr(Var.GetOffset() * factor) + unitText;
  }
  cell(colAttr) = Writable(Var) ? "RW" : "R";
  return cells;
}

AnsiString TVarAppViewForm::UPIDCell(const TVarItem& Var) const {
  // A memory variable is found by its address, so that replaces the UPID in this column.
  if (Var.FVarSourceType == vstMemory) return Var.GetAddrStr() + "h (Address)";
  const TDevice* device = Device();
  const bool master = device && device->GetUserPermission() == DeveloperLevel && Var.FMasterUPID != Var.FDeviceUPID;
  // Device UPID 291 with master 292 reads "0123h (0124h)" in HEX mode and "291 (292)" otherwise;
  // the bracket appears only at DeveloperLevel and when the two differ.
  if (FUPIDDispMode == "HEX")
    return Format("%4.4x", Var.FDeviceUPID) + "h" + (master ? Format(" (%4.4xh)", Var.FMasterUPID) : AnsiString());
  return IntToStr(Var.FDeviceUPID) + (master ? " (" + IntToStr(Var.FMasterUPID) + ")" : AnsiString());
}

// Follows a chain: FUPIDScaleUPID leads to a parameter whose value is itself a UPID, and the
// parameter or variable with that UPID supplies the unit for this raw value. Any missing link
// gives an empty suffix. FVariableService must be set, which UpdateListView checks.
AnsiString TVarAppViewForm::UPIDScaledSuffix(const TVarItem& Var) const {
  if (!Var.FIsUPIDScaled) return {};
  const TParameterService* parameters = FVariableService->ParameterService();
  auto* ref = parameters ? dynamic_cast<TGenericIntParameter*>(parameters->FindParameter(Var.FUPIDScaleUPID))
                               : nullptr;
  if (!ref || !ref->IsUPID()) return {};
  const auto target = static_cast<std::int32_t>(ref->GetIntValue());
  // Asks for "DEC" whatever FRawDataDispMode is, because the text is parsed as a decimal number;
  // text that does not parse counts as 0.
  const std::int64_t raw = TryStrToInt64(Var.GetRawDataStr("DEC")).value_or(0);
  const TUnitSystem system = Var.CurrentUnitSystem();
  if (auto* q = dynamic_cast<TGenericIntParameter*>(parameters->FindParameterWithDeviceUPID(target))) {
    // Ends the search: a parameter that is found but not shown scaled does not lead on to the
    // variables.
    if (q->GetDisplayModeStr() != "SCALED") return {};
    const TUnitService* units = FVariableService->UnitService();
    const TDeviceUnit& unit = units ? units->GetUnitWithUUID(q->UUID()) : TDeviceUnit::Neutral();
    return ScaledSuffix(q->DeviceUnit(), raw, system, q->GetUPIDFactor(unit.GetUnitInfo(system), unit.UUID()));
  }
  const auto* w = dynamic_cast<const TIntVarItem*>(FVariableService->FindVarWithDeviceUPID(target));
  if (!w || w->FDisplayMode != "SCALED") return {};
  // Gives the raw number the sign of the target's type: 65535 becomes -1 for SInt16Type, and 255
  // becomes -1 for SInt8Type. Other types keep it unchanged.
  const std::int64_t value = w->GetVarType() == SInt16Type  ? static_cast<std::int16_t>(raw)
                             : w->GetVarType() == SInt8Type ? static_cast<std::int8_t>(raw)
                                                            : raw;
  const TDeviceUnit* unit = w->GetDevUnit();
  const TDeviceUnit& shown = unit ? *unit : TDeviceUnit::Neutral();
  return ScaledSuffix(shown, value, system, Var.GetUPIDFactor(shown.GetUnitInfo(system), shown.UUID()));
}

}  // namespace vt
