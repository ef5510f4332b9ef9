// The cells of one row of the parameter view: what the list shows once when it is built
// (name, UPID, type, scale, limits, rights) and what it rewrites whenever values arrive
// (value, raw data, RAM value, image). Users copy these texts into their documents, so
// their form is fixed to the character.
#include <QAccessible>
#include <QBrush>
#include <QIcon>
#include <QItemSelectionModel>
#include <QPixmap>
#include <QTreeWidget>

#include <bit>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "devices/Device.h"
#include "parameters/forms/ParameterView.h"
#include "parameters/service/ParameterService.h"
#include "parameters/service/ParameterVariables.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/BoolParameters.h"
#include "parameters/values/DirectoryParameters.h"
#include "parameters/values/FloatParameters.h"
#include "parameters/values/IntegerParameterBase.h"
#include "parameters/values/ParameterKinds.h"
#include "parameters/values/StringParameters.h"
#include "parameters/values/ValueCoding.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"
#include "runtime/settings/ApplicationState.h"
#include "ui/ImageList.h"
#include "ui/forms/ColumnsFitTexts.h"

namespace vt {

namespace {


// Images of the commander's tree image list.
constexpr int ImageLiveValue = 59;
constexpr int ImageRadioLiveOn = 113, ImageRadioLiveOff = 112;
constexpr int ImageRadioOn = 214, ImageRadioOff = 215;
constexpr int ImageBoolLiveOn = 111, ImageBoolLiveOff = 110;
constexpr int ImageBoolOn = 212, ImageBoolOff = 213;
constexpr int ImageSafetyRadioOn = 183, ImageSafetyRadioOff = 182;
constexpr int ImageSafetyBoolOn = 1, ImageSafetyBoolOff = 0;

constexpr const char* InvalidCell = "***";

// "%4.4x" + "h" in hexadecimal UPID mode, else decimal.
AnsiString UPIDText(std::int64_t UPID, bool Hex) {
  return Hex ? HexValueText(static_cast<std::uint64_t>(UPID), 4) : IntToStr(UPID);
}

AnsiString OnOff(bool On) { return On ? "On" : "Off"; }

// The device UPID that the reference parameter RefUPID of a UPID-scaled value names;
// none while the reference is missing, holds no UPID or has not been read.
std::optional<std::int32_t> ScaleTarget(TParameterService& Service, std::int32_t RefUPID) {
  auto* ref = dynamic_cast<TGenericIntParameter*>(Service.FindParameter(RefUPID));
  if (!ref || !ref->IsUPID() || !ref->GetValid()) return std::nullopt;
  return static_cast<std::int32_t>(ref->GetIntValue());
}

// The integer parameter with that device UPID, none for any other node.
TGenericIntParameter* IntegerParameter(TParameterService& Service, std::int32_t UPID) {
  return dynamic_cast<TGenericIntParameter*>(Service.FindParameterWithDeviceUPID(UPID));
}

// Device's variables as the view asks them; none without the service.
const TParameterVariables* Variables(const TDevice* Device) {
  return Device ? Device->Sibling<TParameterVariables>("VariableService") : nullptr;
}

// The integer variable of Device with that device UPID, none without the service.
std::optional<TParameterVariables::TVariableScale> IntegerVariable(const TDevice* Device, std::int32_t UPID,
                                                                   TUnitSystem System) {
  const TParameterVariables* variables = Variables(Device);
  return variables ? variables->IntegerVariableScale(UPID, System) : std::nullopt;
}

// A row with empty cells, its caption dimmed (Cut: the user may not write it) or black, its
// value cells black and no image; copied from one of two kept rows, which share their
// colours, rather than coloured cell by cell: a list of thousands of rows is built in a frame.
QTreeWidgetItem ColouredRow(bool Cut) {
  QTreeWidgetItem row;
  const QBrush black(Qt::black);
  for (int column = 0; column < ParameterColumns; ++column) {
    row.setText(column, QString());
    row.setForeground(column, column == TParAppViewForm::colName && Cut ? QBrush(Qt::gray) : black);
  }
  row.setData(0, TParAppViewForm::CutRole, Cut);
  row.setData(0, TParAppViewForm::ImageIndexRole, -1);
  return row;
}

// A row of the list and the parameter it shows, which every refresh asks of every row: as
// data of a role it would be searched for among the row's roles.
class TParameterRow : public QTreeWidgetItem {
 public:
  static constexpr int RowType = QTreeWidgetItem::UserType + 1;
  TParameterRow(const QTreeWidgetItem& Cells, TParameter* P) : QTreeWidgetItem(RowType), Parameter(P) {
    QTreeWidgetItem::operator=(Cells);
  }
  TParameter* const Parameter;
};

QTreeWidgetItem* NewParameterRow(bool Cut, TParameter* P) {
  static const QTreeWidgetItem rows[] = {ColouredRow(false), ColouredRow(true)};
  return new TParameterRow(rows[Cut ? 1 : 0], P);
}

// Sets a cell's text; false when a row of the list showed that text already. The list's
// model keeps the change to itself (the caller tells the list, RefreshRows): each cell's
// own signal would have the list find, measure and repaint that cell, and a refresh changes
// thousands of cells at once. Only for assistive tools, which hear of each cell, does the
// model tell.
bool SetCellText(QTreeWidgetItem* Item, int Column, const QString& Text) {
  QTreeWidget* list = Item->treeWidget();
  if (!list) {  // a new row, which the list takes whole
    Item->setText(Column, Text);
    return true;
  }
  if (Item->data(Column, Qt::DisplayRole).toString() == Text) return false;
  const QSignalBlocker quiet(QAccessible::isActive() ? nullptr : list->model());
  Item->setText(Column, Text);
  return true;
}

constexpr std::uint16_t Bit(int Column) { return static_cast<std::uint16_t>(1U << Column); }

}  // namespace

class TParAppViewForm::TRowTexts {
 public:
  explicit TRowTexts(const AnsiString& User)
      : Developer(WideToAnsi(UpperCaseWide(AnsiToWide(User))) == "DEVELOPER") {}
  // Text as a cell's string, the same one for every row that shows it.
  const QString& operator()(const AnsiString& Text) {
    const auto [at, added] = FTexts.try_emplace(Text);
    if (added) at->second = AnsiToQString(Text);
    return at->second;
  }
  // "Value Unit" as a cell's string, Value written once for all rows (by its bits: every
  // value, NaN too, is its own).
  const QString& Number(double Value, const AnsiString& Unit) {
    AnsiString key(sizeof Value, '\0');
    std::memcpy(key.data(), &Value, sizeof Value);
    const auto [at, added] = FNumbers.try_emplace(key + Unit);
    if (added) at->second = AnsiToQString(FloatToStr(Value) + " " + Unit);
    return at->second;
  }

  const bool Developer;

 private:
  std::unordered_map<AnsiString, QString> FTexts, FNumbers;
};

// ---- Setup: the cells that do not change with the value ----

TParameter* TParAppViewForm::RowParameter(const QTreeWidgetItem* Item) const {
  return Item && Item->type() == TParameterRow::RowType ? static_cast<const TParameterRow*>(Item)->Parameter : nullptr;
}

QTreeWidgetItem* TParAppViewForm::NewFolderItem(TGenericDirParameter* Folder) {
  QTreeWidgetItem* item = new TParameterRow(QTreeWidgetItem(), Folder);
  item->setData(0, ImageIndexRole, -1);
  item->setText(colName, AnsiToQString(Folder->Caption()));
  SetRowImage(item, Folder->Model() ? Folder->Model()->ImageIndex() : -1);
  return item;
}

QTreeWidgetItem* TParAppViewForm::NewListItem(TParameter* P, TRowTexts& Texts) {
  QTreeWidgetItem* item = NewParameterRow(!P->CanWrite(FPermission), P);
  // The limits first: the unit factor they ask for also tells whether a gear applies.
  SetupLimitCells(P, item, Texts);
  item->setText(colName, AnsiToQString(P->Caption() + (P->GearUsed() ? " (i)" : "")));
  item->setText(colUPID, AnsiToQString(UPIDCell(P)));
  item->setText(colType, Texts(P->TypeStr()));
  item->setText(colAttr, Texts(AttrCell(P, Texts.Developer)));
  return item;
}

AnsiString TParAppViewForm::UPIDCell(TParameter* P) const {
  TParameter* shown = P;
  if (P->UPID() > 0xFFFF) {
    if (!IsRadioChild(P) || !P->Parent()) return {};
    shown = P->Parent();
  }
  const bool hex = UPIDsInHex();
  AnsiString text = UPIDText(shown->UPID(), hex);
  if (FDevice && FDevice->GetUserPermission() == 15 && shown->UPID() != shown->MasterUPID())
    text += " (" + UPIDText(shown->MasterUPID(), hex) + ")";
  return text;
}

AnsiString TParAppViewForm::AttrCell(TParameter* P, bool Developer) const {
  AnsiString text = P->CanWrite(FPermission) ? "RW" : "R";
  if (!Developer) return text;
  struct TLevel {
    std::uint8_t Mask;
    const char* Text;
  };
  static constexpr TLevel Reads[] = {{0x40, "GR"}, {0x01, "UR"}, {0x04, "SR"}, {0x10, "DR"}};
  static constexpr TLevel Writes[] = {{0x02, "UW"}, {0x08, "SW"}, {0x20, "DW"}};
  text += " (";
  for (const TLevel& level : Reads)
    if (P->CanRead(level.Mask)) {
      text += level.Text;
      break;
    }
  for (const TLevel& level : Writes)
    if (P->CanWrite(level.Mask)) {
      text += level.Text;
      break;
    }
  return text + ")";
}

void TParAppViewForm::SetupLimitCells(TParameter* P, QTreeWidgetItem* Item, TRowTexts& Texts) {
  const TUnitSystem system = UnitSystem();
  const AnsiString mode = P->GetDisplayModeStr();
  auto* integer = dynamic_cast<TGenericIntParameter*>(P);
  auto* number = integer ? static_cast<TUnitValueRecord*>(integer) : dynamic_cast<TGenericFloatParameter*>(P);
  try {
    if (number) {
      const TUnitService* units = UnitService();
      const TDeviceUnit& unit = units ? units->GetUnitWithUUID(number->UUID()) : TDeviceUnit::Neutral();
      TUnitInfo info = unit.GetUnitInfo(system);
      double factor = P->GetUPIDFactor(info, unit.UUID());
      // A value measured in the unit of the parameter or variable a UPID parameter names.
      const auto targetUPID =
          number->IsUPIDScaled() ? ScaleTarget(*FParameterService, number->UPIDScaleUPID()) : std::nullopt;
      if (targetUPID) {
        if (auto* target = IntegerParameter(*FParameterService, *targetUPID)) {
          info = target->DeviceUnit().GetUnitInfo(system);
        } else if (const auto variable = IntegerVariable(FDevice, *targetUPID, system)) {
          info = variable->Unit->GetUnitInfo(system);
          factor = variable->Factor;
        }
      }
      const AnsiString caption = WideToAnsi(info.Caption);
      Item->setText(colScale, Texts.Number(info.Scale * factor, caption));
      Item->setText(colOffset, Texts.Number(info.Offset * factor, caption));
      TValueRec min, max, def;
      if (integer) {
        integer->GetMinValueStr(min, system, mode);
        integer->GetMaxValueStr(max, system, mode);
      } else {
        auto* real = static_cast<TGenericFloatParameter*>(P);
        real->GetMinValueStr(min, system, mode);
        real->GetMaxValueStr(max, system, mode);
      }
      P->GetDefaultStr(def, system, mode);
      Item->setText(colMin, Texts(ValueCell(min)));
      Item->setText(colMax, Texts(ValueCell(max)));
      Item->setText(colDefault, Texts(ValueCell(def)));
    } else if (auto* text = dynamic_cast<TStringParameter*>(P)) {
      Item->setText(colMax, Texts(IntToStr(text->MaxSize()) + " AnsiCharacters"));
      Item->setText(colDefault, Texts(text->DefaultText()));
    } else if (auto* boolean = dynamic_cast<TBoolParameter*>(P)) {
      Item->setText(colDefault, boolean->DefaultValue() ? "TRUE" : "FALSE");
    } else if (IsRadioChild(P)) {
      const bool isDefault = P->Parent() && P->GetChildValue() == ChoiceDefaultValue(P->Parent());
      Item->setText(colDefault, isDefault ? "X" : "");
    } else if (IsChoiceDir(P)) {
      if (TParameter* option = ChoiceOption(P, TChoiceOption::Default))
        Item->setText(colDefault, Texts(option->GetChildValueStr(mode)));
    }
  } catch (const Exception&) {
    // A description value the class cannot show leaves its cells empty.
  }
}

void TParAppViewForm::SetRowImage(QTreeWidgetItem* Item, int Index) {
  // An icon is a new one to the list each time: the same image set again would repaint the row.
  if (const QVariant shown = Item->data(0, ImageIndexRole); shown.isValid() && shown.toInt() == Index) return;
  Item->setData(0, ImageIndexRole, Index);
  const QImage image = LocalImageList ? LocalImageList->Image(Index) : QImage();
  Item->setIcon(colName, image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
}

// ---- Update: the cells of the current value ----

std::uint16_t TParAppViewForm::FillValueCells(TParameter* P, QTreeWidgetItem* Item) {
  std::uint16_t changed = 0;
  const auto invalid = [Item, &changed] {
    if (SetCellText(Item, colValue, InvalidCell)) changed |= Bit(colValue);
    if (SetCellText(Item, colRawData, InvalidCell)) changed |= Bit(colRawData);
  };
  try {
    if (!P->GetValid()) {
      if (P->IsDirectory() && !IsRadioDir(P)) return 0;
      invalid();
      SetRowImage(Item, -1);
      return changed;
    }
    UpdateRowImage(P, Item);
    UpdateValueCells(P, Item, changed);
  } catch (const Exception&) {
    // A value that cannot be shown reads as one not there.
    invalid();
  }
  return changed;
}

void TParAppViewForm::ShowChangedCells(const std::vector<std::pair<int, std::uint16_t>>& Rows) {
  std::uint16_t columns = 0;
  for (const auto& [row, changed] : Rows) columns |= changed;
  if (!columns) return;
  FitChangedColumns(ListView, std::countr_zero(columns), static_cast<int>(std::bit_width(columns)) - 1);
  if (!ListView->isVisible()) return;
  // The rows in sight; with none found the whole list repaints.
  const QRect area = ListView->viewport()->rect();
  const int first = ListView->indexAt(area.topLeft()).row();
  const QModelIndex bottom = ListView->indexAt(area.bottomLeft());
  const int last = bottom.isValid() ? bottom.row() : ListView->topLevelItemCount() - 1;
  if (first < 0) {
    ListView->viewport()->update();
    return;
  }
  const QAbstractItemModel* model = ListView->model();
  for (const auto& [row, changed] : Rows)
    if (row >= first && row <= last)
      for (int column = 0; column < ParameterColumns; ++column)
        if (changed & Bit(column)) ListView->update(model->index(row, column));
}

void TParAppViewForm::MarkListItem(TParameter* P, QTreeWidgetItem* Item) {
  if (P->GetValid() && !IsRadioDir(P) && !IsRadioChild(P) && P->IsBoolean())
    ListView->selectionModel()->setCurrentIndex(ListView->indexFromItem(Item), QItemSelectionModel::NoUpdate);
  if (Item->isSelected()) UpdateValueEdit();
}

void TParAppViewForm::UpdateRowImage(TParameter* P, QTreeWidgetItem* Item) {
  const bool safety = P->IsSafetyParameter();
  if (IsRadioDir(P)) {
    auto* dir = static_cast<TGenericDirParameter*>(P);
    SetRowImage(Item, dir->Model() ? dir->Model()->ImageIndex() : -1);
  } else if (IsRadioChild(P)) {
    const bool live = P->Parent() && (P->Parent()->AddrUsage() & AddrWriteWhileRunning);
    if (safety)
      SetRowImage(Item, P->GetNewBoolValue() ? ImageSafetyRadioOn : ImageSafetyRadioOff);
    else if (live)
      SetRowImage(Item, P->GetBoolValue() ? ImageRadioLiveOn : ImageRadioLiveOff);
    else
      SetRowImage(Item, P->GetBoolValue() ? ImageRadioOn : ImageRadioOff);
  } else if (P->IsBoolean()) {
    const bool live = P->AddrUsage() & AddrWriteWhileRunning;
    if (safety)
      SetRowImage(Item, P->GetNewBoolValue() ? ImageSafetyBoolOn : ImageSafetyBoolOff);
    else if (live)
      SetRowImage(Item, P->GetBoolValue() ? ImageBoolLiveOn : ImageBoolLiveOff);
    else
      SetRowImage(Item, P->GetBoolValue() ? ImageBoolOn : ImageBoolOff);
  } else if (!safety && (P->AddrUsage() & AddrWriteWhileRunning)) {
    SetRowImage(Item, ImageLiveValue);
  }
}

void TParAppViewForm::UpdateValueCells(TParameter* P, QTreeWidgetItem* Item, std::uint16_t& Changed) {
  const TUnitSystem system = UnitSystem();
  const AnsiString mode = P->GetDisplayModeStr();
  const AnsiString rawMode = ApplicationState().RawDataDispMode;
  const bool safety = P->IsSafetyParameter();
  TValueRec value, ram;
  if (IsRadioChild(P)) {
    TParameter* dir = P->Parent();
    const AnsiString dirMode = dir->GetDisplayModeStr();
    if (dirMode == "SCALED") {
      value.ValueStr = OnOff(safety ? P->GetNewBoolValue() : P->GetBoolValue());
      if (!safety) ram.ValueStr = dir->RAMValueExists() ? OnOff(P->GetRAMBoolValue()) : AnsiString(InvalidCell);
    } else {
      safety ? P->GetScaledNewValue(value, system, dirMode) : P->GetScaledValue(value, system, dirMode);
      if (!safety) P->GetScaledRAMValue(ram, system, dirMode);
    }
    value.UnitStr = ram.UnitStr = TUnitStr();
  } else if (IsRadioDir(P)) {
    if (safety && P->GetSize() == 1) {
      TParameter* option = ChoiceOption(P, TChoiceOption::NewSelected);
      value.ValueStr = option ? option->GetChildValueStr(mode) : P->GetRawNewDataStr("DEC");
    } else if (TParameter* option = ChoiceOption(P, TChoiceOption::Selected)) {
      value.ValueStr = P->ROMValueExists() ? option->GetChildValueStr(mode) : AnsiString(InvalidCell);
      TParameter* ramOption = ChoiceOption(P, TChoiceOption::SelectedRAM);
      ram.ValueStr = ramOption && P->RAMValueExists() ? ramOption->GetChildValueStr(mode) : AnsiString(InvalidCell);
    } else {
      value.ValueStr = P->GetRawDataStr("DEC");
    }
  } else if (IsEnumDir(P)) {
    TParameter* option = ChoiceOption(P, TChoiceOption::Selected);
    value.ValueStr = option ? option->GetChildValueStr(mode) : P->GetRawDataStr("DEC");
    if (TParameter* ramOption = ChoiceOption(P, TChoiceOption::SelectedRAM))
      ram.ValueStr = ramOption->GetChildValueStr(mode);
  } else if (safety) {
    P->GetScaledNewValue(value, system, mode);
  } else {
    P->GetScaledValue(value, system, mode);
    P->GetScaledRAMValue(ram, system, mode);
  }
  ram.UnitStr = value.UnitStr;  // the RAM cell takes the Value record's unit

  AnsiString valueText, ramText;
  auto* integer = dynamic_cast<TGenericIntParameter*>(P);
  if (integer && integer->IsUPID()) {
    const bool writeCheck = integer->IsRamWriteUPID();
    valueText = value.ValueStr.str() + " " + GetUPIDInfo(P->GetIntValue(), writeCheck);
    ramText = ram.ValueStr.str() + " " +
              (P->RAMValueExists() ? GetUPIDInfo(P->GetRAMIntValue(), writeCheck) : AnsiString());
  } else if (integer && integer->IsUPIDScaled()) {
    valueText = ValueCell(value) + GetUPIDScaledValueInfo(integer, false);
    ramText = ValueCell(ram) + (P->RAMValueExists() ? GetUPIDScaledValueInfo(integer, true) : AnsiString());
  } else {
    valueText = ValueCell(value);
    ramText = ValueCell(ram);
  }
  if (SetCellText(Item, colValue, AnsiToQString(valueText))) Changed |= Bit(colValue);
  if (SetCellText(Item, colRAMValue, AnsiToQString(ramText))) Changed |= Bit(colRAMValue);
  const AnsiString rawText = IsRadioChild(P) ? P->GetChildValueStr(rawMode)
                             : safety        ? P->GetRawNewDataStr(rawMode)
                                             : P->GetRawDataStr(rawMode);
  if (SetCellText(Item, colRawData, AnsiToQString(rawText))) Changed |= Bit(colRawData);
}

// ---- What a UPID names ----

AnsiString TParAppViewForm::GetUPIDInfo(std::int64_t UPID, bool WriteCheck) {
  if (UPID == 0) return {};
  AnsiString text = "=> unknown!";
  if (!FParameterService) return text;
  const auto named = [&](const AnsiString& Caption, std::uint16_t AddrUsage) {
    const AnsiString shown = "(" + Caption + ")";
    return WriteCheck && !(AddrUsage & AddrRamWrite) ? "=> Not writable! " + shown : shown;
  };
  TParameter* parameter = FParameterService->FindParameterWithDeviceUPID(static_cast<std::int32_t>(UPID));
  if (parameter && parameter->CanRead(FPermission)) return named(parameter->Caption(), parameter->AddrUsage());
  const TParameterVariables* variables = Variables(FDevice);
  const auto variable =
      variables ? variables->ReadableVariable(static_cast<std::int32_t>(UPID), FPermission) : std::nullopt;
  if (variable) return named(variable->Caption, variable->AddrUsage);
  return text;
}

AnsiString TParAppViewForm::GetUPIDScaledValueInfo(TGenericIntParameter* P, bool RAM) {
  const auto targetUPID = ScaleTarget(*FParameterService, P->UPIDScaleUPID());
  if (!targetUPID) return {};
  const TUnitSystem system = UnitSystem();
  const TUnitService* units = UnitService();
  const std::int64_t value = RAM ? P->GetRAMIntValue() : P->GetIntValue();
  // The value in the unit Shown, with the factor of the target's own unit.
  const auto scaled = [&](const TDeviceUnit& Shown, double Factor) {
    const AnsiString caption = WideToAnsi(Shown.GetUnitCaption(system));
    return " (= " + Shown.IntToValStr(value, system, Factor, FDevice && FDevice->SaveSelected, DisplayRounding()) +
           (caption.empty() ? AnsiString() : " " + caption) + ")";
  };
  auto* target = IntegerParameter(*FParameterService, *targetUPID);
  if (target && target->GetDisplayModeStr() == "SCALED") {
    const TDeviceUnit& unit = units ? units->GetUnitWithUUID(target->UUID()) : TDeviceUnit::Neutral();
    return scaled(target->DeviceUnit(), target->GetUPIDFactor(unit.GetUnitInfo(system), unit.UUID()));
  }
  const auto variable = IntegerVariable(FDevice, *targetUPID, system);
  if (!variable || !variable->Scaled) return {};
  return scaled(*variable->Unit, variable->Factor);
}

}  // namespace vt
