// The parameter view's entry line: it shows the selected parameter's value and checks a
// typed value against the parameter's display mode, unit, width and limits before the
// view writes it. Every refusal is a message, after which the line holds a valid text,
// fully selected, so that the next keystroke replaces it. The conversion into the
// drive's raw value is the parameter class's.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTreeWidget>

#include <cstdio>

#include "devices/Device.h"
#include "parameters/forms/ParameterView.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/DirectoryParameters.h"
#include "parameters/values/FloatParameters.h"
#include "parameters/values/IntegerParameters.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"
#include "runtime/coding/Conversions.h"
#include "runtime/objects/LookAgain.h"

namespace vt {

namespace {

AnsiString FromText(const QString& Text) { return QStringToAnsi(Text); }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

AnsiString TrimLeft(std::string_view Text) {
  while (!Text.empty() && IsBlank(Text.front())) Text.remove_prefix(1);
  return AnsiString(Text);
}

AnsiString Trim(std::string_view Text) {
  AnsiString text = TrimLeft(Text);
  while (!text.empty() && IsBlank(text.back())) text.pop_back();
  return text;
}

// The characters of a number in "SCALED" mode.
bool IsValidChar(char c) { return c == '-' || c == '.' || c == 'E' || (c >= '0' && c <= '9'); }

// A "SCALED" entry: the number and the unit typed after it.
struct TScaledEntry {
  AnsiString Number;
  AnsiString Unit;
};

TScaledEntry SplitScaled(const AnsiString& Typed) {
  const AnsiString text = TrimLeft(Typed);
  std::size_t n = 0;
  while (n < text.size() && IsValidChar(text[n])) ++n;
  return {text.substr(0, n), Trim(std::string_view(text).substr(n))};
}

// A wrong unit raises the entry's message.
void CheckUnit(const TScaledEntry& Entry, const AnsiString& Caption) {
  if (!Entry.Unit.empty() && Entry.Unit != Caption)
    throw Exception("Wrong Unit! Unit '" + Caption + "' expected, but '" + Entry.Unit + "' found!");
}

// The "HEX" entry made a "$" number: final 'h' off, "$" in front.
AnsiString HexEntry(const AnsiString& Typed) {
  AnsiString text = Trim(Typed);
  if (text.empty()) throw Exception("Invalid Hexadecimal Value!");
  if (text.back() == 'h' || text.back() == 'H') text.pop_back();
  if (text.empty() || text.front() != '$') text = "$" + text;
  return text;
}

std::uint64_t StrToUInt64(const AnsiString& Text) {
  const auto value = TryParseWhole<std::uint64_t>(Text);
  if (!value) throw EConvertError("'" + Text + "' is not a valid integer value");
  return *value;
}

// The width check of a hexadecimal entry and the text it writes: Bytes of the class,
// Signed when the top bit extends the sign. Wider classes are not checked.
std::int64_t HexWidth(std::int64_t Number, int Bytes, bool Signed, AnsiString& Written) {
  if (Bytes > 4) return Number;
  const int bits = Bytes * 8;
  const std::uint64_t top = (std::uint64_t{1} << bits) - 1;
  if (Number < 0 || static_cast<std::uint64_t>(Number) > top)
    throw Exception("Value out of " + std::to_string(bits) + " bit integer range!");
  char text[20];  // room for any 64-bit value, which the compiler cannot rule out
  std::snprintf(text, sizeof text, "$%0*llX", Bytes * 2, static_cast<unsigned long long>(Number));
  Written = text;
  if (Signed && (Number >> (bits - 1)) != 0) Number -= static_cast<std::int64_t>(top) + 1;
  return Number;
}

bool IsSignedNarrow(const TParameter* P) {
  return dynamic_cast<const TSInt8Parameter*>(P) || dynamic_cast<const TSInt16Parameter*>(P) ||
         dynamic_cast<const TSInt32Parameter*>(P);
}

// The violated limit's texts: the maximum when Above, else the minimum.
template <class T>
TValueRec LimitOf(T& P, bool Above, TUnitSystem System, const AnsiString& Mode) {
  TValueRec limit;
  Above ? P.GetMaxValueStr(limit, System, Mode) : P.GetMinValueStr(limit, System, Mode);
  return limit;
}

// A float in "DEC" is typed as its unscaled number, so the line shows it that way too
// (the class's own "DEC" text is the bit pattern, which would not read back).
bool FloatInDec(TParameter* P) { return P->IsFloat() && P->GetDisplayModeStr() == "DEC"; }

}  // namespace

// ---- Showing the selected row ----

void TParAppViewForm::UpdateValueEdit() {
  EdValue->clear();
  EdValue->setEnabled(false);
  TParameter* p = SelectedParameter();
  if (!p) {
    StatusPanels[1]->clear();
    StatusBar->setToolTip(QString());
    UPIDBrowserAct->setVisible(false);
    return;
  }
  if (p->IsDirectory()) {
    UPIDBrowserAct->setVisible(false);
    return;
  }
  EdValue->setText(AnsiToQString(EntryText(p)));
  // A value not read (shown "***") has nothing to check a new one against.
  EdValue->setEnabled(p->CanWrite(FPermission) && (p->GetValid() || p->IsSafetyParameter()));
  const QString path = AnsiToQString("Path:\\\\" + p->GetPath());
  StatusPanels[1]->setText(path);
  StatusBar->setToolTip(path);
  auto* integer = dynamic_cast<TGenericIntParameter*>(p);
  UPIDBrowserAct->setVisible(integer && integer->IsUPID());
}

void TParAppViewForm::EditSelectedParameterValue() {
  TParameter* p = SelectedParameter();
  if (!p) return;
  if (p->IsDirectory()) {
    if (AppView->Entry() && FDevice)
      AppView->Entry()->Owner()->SetPathStr("Project:\\\\" + FDevice->GetDevicePath() + "\\Parameters\\" +
                                            p->GetPath());
    return;
  }
  if (!p->CanWrite(FPermission)) return;
  if (p->IsBoolean())
    ModifyParameterValue(p, "");
  else
    EdValue->setFocus();
}

bool TParAppViewForm::ListViewKeyPress(QChar Key) {
  if (!EdValue->isEnabled() || Key.unicode() < 32) return false;
  EdValue->setText(Key);
  EdValue->setFocus();
  EdValue->deselect();
  EdValue->setCursorPosition(1);
  return true;
}

void TParAppViewForm::ActCancelExecute() {
  UpdateValueEdit();
  ListView->setFocus();
}

// ---- Checking a typed value ----

void TParAppViewForm::ActEnterExecute() {
  TParameter* p = SelectedParameter();
  if (p && p->CanWrite(FPermission) && !p->IsDirectory()) {
    const AnsiString typed = FromText(EdValue->text());
    AnsiString written = typed;
    bool accepted = true;
    if (auto* integer = dynamic_cast<TGenericIntParameter*>(p); integer && p->IsInteger()) {
      accepted = EnterInteger(integer, typed, written);
    } else if (p->IsString()) {
      const TLookAgain refusing(FParameterService.get());
      if (RefuseLongText(p, typed)) {
        if (!refusing.Held()) return;
        AnsiString current;
        try {
          current = p->GetStrValue();
        } catch (const Exception&) {
        }
        EdValue->setText(AnsiToQString(current));
        EdValue->selectAll();
        accepted = false;
      }
    } else if (p->IsFloat()) {
      try {
        accepted = EnterFloat(p, typed, written);
      } catch (const Exception& e) {
        // The application's error handler: the message, and the typed text stays.
        ShowMessage(AnsiToWide(e.Message()));
        return;
      }
    }
    if (!accepted) return;
    ModifyParameterValue(p, written);
  }
  UpdateValueEdit();
  ListView->setFocus();
  if (FDevice) FDevice->SetUpdateWizardInfoFlag();
}

bool TParAppViewForm::RefuseLongText(TParameter* P, const AnsiString& Typed) {
  if (!P->IsString() || Typed.size() <= static_cast<std::size_t>(P->GetSize())) return false;
  ShowMessage(u"Maximal AnsiString length exceeded!");
  return true;
}

bool TParAppViewForm::EnterInteger(TGenericIntParameter* P, const AnsiString& Typed, AnsiString& Written) {
  // Every refusal, the class's own (a value not valid has no limits to check against)
  // among them, is a message with the line restored.
  try {
    return CheckInteger(P, Typed, Written);
  } catch (const Exception& e) {
    RefuseEntry(AnsiToWide(e.Message()), P);
    return false;
  }
}

void TParAppViewForm::RefuseEntry(const WideString& Why, TParameter* P) {
  if (TLookAgain(FParameterService.get()).Run([&] {
        ShowMessage(Why);
        return true;
      }))
    RestoreValueEdit(P);
}

bool TParAppViewForm::CheckInteger(TGenericIntParameter* P, const AnsiString& Typed, AnsiString& Written) {
  const TUnitSystem system = UnitSystem();
  const TDeviceUnit& unit = P->DeviceUnit();
  const TUnitInfo info = unit.GetUnitInfo(system);
  const AnsiString mode = P->GetDisplayModeStr();
  const bool unsigned64 = P->IsUInt64();
  std::int64_t number = 0;
  std::uint64_t unsignedNumber = 0;
  bool checkRange = !FParameterService->SuppressParRangeCheck;
  if (mode == "SCALED") {
    const TScaledEntry entry = SplitScaled(Typed);
    CheckUnit(entry, WideToAnsi(info.Caption));
    const double factor = P->GetUPIDFactor(info, unit.UUID());
    if (unsigned64)
      unsignedNumber = unit.ValStrToUInt_2(entry.Number, system, factor);
    else
      number = unit.ValStrToInt_2(entry.Number, system, factor);
    Written = entry.Number;
  } else if (mode == "DEC") {
    if (unsigned64)
      unsignedNumber = StrToUInt64(Typed);
    else
      number = StrToInt64(Typed);
  } else if (mode == "HEX") {
    AnsiString hex = HexEntry(Typed);
    number = StrToInt64(hex);
    unsignedNumber = static_cast<std::uint64_t>(number);
    Written = hex;
    number = HexWidth(number, P->GetSize(), IsSignedNarrow(P), Written);
  } else if (mode == "BIN") {
    Written = BinaryDigits(Typed);
    number = BinaryToInt(Written);
    unsignedNumber = BinaryToUInt(Written);
  } else {
    // "ASCII" computes no number: the class converts the text and checks its width.
    checkRange = false;
  }
  if (!checkRange) return true;
  const bool above = unsigned64 ? unsignedNumber > static_cast<TUInt64Parameter*>(P)->GetMaxValueUInt()
                                : number > P->GetMaxValueInt();
  const bool below = unsigned64 ? unsignedNumber < static_cast<TUInt64Parameter*>(P)->GetMinValueUInt()
                                : number < P->GetMinValueInt();
  if (above || below) ShowLimit(above, ValueCell(LimitOf(*P, above, system, mode)));
  return !above && !below;
}

bool TParAppViewForm::EnterFloat(TParameter* P, const AnsiString& Typed, AnsiString& Written) {
  auto* real = static_cast<TGenericFloatParameter*>(P);
  const TUnitSystem system = UnitSystem();
  const TDeviceUnit& unit = real->DeviceUnit();
  const TUnitInfo info = unit.GetUnitInfo(system);
  const AnsiString mode = P->GetDisplayModeStr();
  double number = 0;
  // Conversion errors go on to the caller's error handler, with the typed text kept.
  if (mode == "SCALED") {
    const TScaledEntry entry = SplitScaled(Typed);
    try {
      CheckUnit(entry, WideToAnsi(info.Caption));
    } catch (const Exception& e) {
      RefuseEntry(AnsiToWide(e.Message()), P);
      return false;
    }
    number = unit.ValStrToFloat_2(entry.Number, system, P->GetUPIDFactor(info, unit.UUID()));
    Written = entry.Number;
  } else if (mode == "DEC") {
    number = StrToFloat(Typed);
  } else if (mode == "HEX") {
    number = StrToFloat(HexEntry(Typed));
  } else {
    return true;
  }
  if (FParameterService->SuppressParRangeCheck) return true;
  const double max = real->GetMaxValueRAWDouble();
  const double min = real->GetMinValueRAWDouble();
  const bool above = number > max;
  const bool below = number < min;
  if (!above && !below) return true;
  // In "DEC" the limit is named as the number it is typed as, not as its bit pattern.
  ShowLimit(above, mode == "DEC" ? AnsiString(FloatToStr(above ? max : min))
                                 : ValueCell(LimitOf(*real, above, system, mode)));
  return false;
}

void TParAppViewForm::ShowLimit(bool Above, const AnsiString& Limit) {
  ShowMessage(
      AnsiToWide((Above ? "Value is too big. The maximum is " : "Value is too small. The minimum is ") + Limit));
  EdValue->setText(AnsiToQString(Limit));
  EdValue->selectAll();
}

void TParAppViewForm::RestoreValueEdit(TParameter* P) {
  EdValue->setText(AnsiToQString(EntryText(P)));
  EdValue->selectAll();
}

AnsiString TParAppViewForm::EntryText(TParameter* P) {
  const bool safety = P->IsSafetyParameter();
  try {
    if (FloatInDec(P) && (safety || P->GetValid())) {
      auto* real = static_cast<TGenericFloatParameter*>(P);
      return FloatToStr(real->IntToFloat(safety ? P->GetNewIntValue() : P->GetIntValue()));
    }
    TValueRec value;
    if (safety)
      P->GetScaledNewValue(value, UnitSystem(), P->GetDisplayModeStr());
    else
      P->GetScaledValue(value, UnitSystem(), P->GetDisplayModeStr());
    return value.UnitStr.empty() ? value.ValueStr.str() : ValueCell(value);
  } catch (const Exception&) {
    return {};  // a value not read yet leaves the line empty
  }
}

}  // namespace vt
