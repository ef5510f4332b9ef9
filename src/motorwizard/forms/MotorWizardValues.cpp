// The motor wizard window between its controls and the wizard's values: showing a
// parameter or value in a control, taking a user's entry back (units, display factor,
// range, length and sign checks), the unit factors, the noise filter, the gain presets
// and the derived settings under each page.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

#include <bit>
#include <cmath>

#include "devices/Device.h"
#include "devices/forms/MainImage.h"
#include "motorwizard/MotorWizardManager.h"
#include "motorwizard/forms/MotorWizardDialog.h"
#include "motorwizard/forms/SheetRows.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/IntegerParameterBase.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"
#include "runtime/settings/Translations.h"
#include "sl/values/CheckedInt.h"

namespace vt {

namespace {

// Inertias are entered and shown in units 10000 times smaller than the drive's.
constexpr double InertiaDisplayFactor = 10000;
// A full turn's length is held in tenths of a micrometre.
constexpr double FullTurnScale = 10000000;
// The smallest noise dead band the drive filters with.
constexpr double MinNoiseDeadBand = 1.1e-9;
// Images of the info list's rows.
constexpr int ErrorImage = 107, WarningImage = 115;

// When a row of the derived settings is shown, judged against the item's error flag. The
// Add...ToInfo methods receive it as a plain int and pass it to Shown.
enum TInfoVisibility { ivAllways, ivNever, ivOnlyOnError, ivNotOnError };

// The match is exact and case-sensitive. An unknown or misspelt rule falls through to ivAllways,
// so the row appears rather than vanishing without a trace.
TInfoVisibility VisibilityOf(const WideString& Text) {
  if (Text == u"Never") return ivNever;
  if (Text == u"Only_On_Error") return ivOnlyOnError;
  if (Text == u"Not_On_Error") return ivNotOnError;
  return ivAllways;
}

// ivNever has no clause of its own: it matches none of the three and so gives false.
bool Shown(int Visibility, bool Error) {
  return Visibility == ivAllways || (Visibility == ivOnlyOnError && Error) || (Visibility == ivNotOnError && !Error);
}

// Three spaces per level, put in front of the caption; a level of 0 or below leaves it as it is.
AnsiString Indented(AnsiString Caption, int Tabs) {
  for (int i = 0; i < Tabs; ++i) Caption = "   " + Caption;
  return Caption;
}

// The combos are filled with this text and ComboBoxChange finds the chosen item again by comparing
// with it, so both sides must keep using this one function.
AnsiString ItemText(const TWizParEnum& Par, int Index) {
  return Par.GetPrefix(Index) + Par.GetCaptionAt(Index) + Par.GetSuffix(Index);
}

// Marks a field hidden for want of a choice or value, not by its page.
constexpr char HiddenEmpty[] = "HiddenEmpty";


}  // namespace

bool TMotorWizardDialog::FInitializing() const { return FManager.FInitializing; }

// Without a unit service the neutral unit stands in, so callers can use the reference without a
// check of their own.
const TDeviceUnit& TMotorWizardDialog::Unit(std::int32_t UUID) const {
  const TUnitService* units = FManager.UnitService();
  return units ? units->GetUnitWithUUID(UUID) : TDeviceUnit::Neutral();
}

// Value is in SI. It is turned into the unit's raw integer and from there into text in
// LocalUnitSystem; Factor is the display factor, 1.0 for wizard values.
AnsiString TMotorWizardDialog::ValueText(double Value, std::int32_t UUID, double Factor) const {
  const TDeviceUnit& unit = Unit(UUID);
  // A value without a unit has no raw integer: through one it would lose its decimals.
  if (unit.UUID() < 0) return FloatToStr(Value * Factor);
  return unit.IntToValStr(unit.ValToInt(Value, usSI), LocalUnitSystem, Factor, true, DisplayRounding());
}

// Without a drive this is false, and EntryText then passes false as its exact flag.
bool TMotorWizardDialog::SaveSelected() const {
  const TDevice* device = FManager.Device();
  return device && device->SaveSelected;
}

// Compares pointers in binding order, so a control bound twice answers with its first name.
AnsiString TMotorWizardDialog::BoundName(const std::vector<std::pair<AnsiString, QObject*>>& List,
                                        const QObject* Control) {
  for (const auto& [name, control] : List)
    if (control == Control) return name;
  return {};
}

// The lighter refresh after one entry: the shown page, the derived settings and the buttons.
// Unlike UpdateAll it does not itself run the InitPage of the pages, nor scroll to the top.
void TMotorWizardDialog::RefreshAfterChange() {
  UpdatePageControl();
  UpdateInfoView();
  UpdateNavigationBtns();
}

// ---- Showing values ----

void TMotorWizardDialog::UpdateEditBox(QLineEdit* Edit, QLabel* UnitLabel, const AnsiString& Name) {
  TWizardParameter* par = FManager.GetWizParWithName(Name);
  // Without the parameter the edit is only disabled; its old text and unit caption stay.
  if (!par) return Edit->setEnabled(false);
  const double factor = par->GetUPIDFactor();
  if (auto* d = dynamic_cast<TWizParDouble*>(par)) {
    const TDeviceUnit& unit = Unit(d->FUUID);
    // The rule value is SI; the raw integer is the step between SI and the window's unit system.
    Edit->setText(AnsiToQString(
        unit.IntToValStr(unit.ValToInt(d->FRuleValue, usSI), LocalUnitSystem, factor, false, DisplayRounding())));
    if (UnitLabel) UnitLabel->setText(ToQString(unit.GetUnitCaption(LocalUnitSystem)));
    // Showing the full-turn length also renews the unit factors. The rule value is in tenths of a
    // micrometre, so 200000 is passed on as 0.02 metres per turn. A length shown as "0" leaves the
    // factors alone.
    if (Name == "Endat_FullTurnLength" && Edit->text() != "0") SetFUPIDs(d->FRuleValue / FullTurnScale);
  } else if (auto* s = dynamic_cast<TWizParString*>(par)) {
    Edit->setText(AnsiToQString(s->FRuleValue));
  } else if (auto* e = dynamic_cast<TWizParEnum*>(par)) {
    Edit->setText(QString::number(e->FRuleValue));
  } else if (auto* f = dynamic_cast<TWizParFloat*>(par)) {
    const TDeviceUnit& unit = Unit(f->FUUID);
    // The same factor goes into the raw number and out of it again below; the two calls must agree
    // on it.
    const double raw = unit.ValToFloat_2(f->FRuleValue, usSI, factor);
    // Both inertias are scaled up for display: a converted 0.00012 is shown as 1.2. TakeEntry
    // divides the additional inertia by the same constant.
    const bool inertia = Name == "Motor_Rotor_Inertia" || Name == "Additional_Inertia";
    Edit->setText(AnsiToQString(
        inertia ? FloatToStr(unit.FloatToVal_2(raw, LocalUnitSystem, factor, false, DisplayRounding()) *
                             InertiaDisplayFactor)
                : unit.FloatToValStr(raw, LocalUnitSystem, factor, false, DisplayRounding())));
    if (UnitLabel) UnitLabel->setText(ToQString(unit.GetUnitCaption(LocalUnitSystem)));
  }
  // The rotor inertia is display only, which is why EntryText and TakeEntry scale just the
  // additional one. Any other edit is open only if its parameter was found in the tree.
  Edit->setEnabled(Name != "Motor_Rotor_Inertia" && par->FFoundInTree);
}

void TMotorWizardDialog::UpdateValueBox(QLineEdit* Edit, QLabel* UnitLabel, const AnsiString& Name) {
  auto* value = dynamic_cast<TWizValDouble*>(FManager.GetWizValWithName(Name));
  // A name that is no double value leaves the edit, its caption and its enabled state untouched.
  if (!value) return;
  const TDeviceUnit& unit = Unit(value->FUUID);
  Edit->setText(AnsiToQString(ValueText(value->FValue, value->FUUID, 1.0)));
  // These two values go to SetFUPIDs as they are, without the division by FullTurnScale that the
  // full-turn length needs.
  if ((Name == "FBOnX3PeriodLength" || Name == "ExtSensor_Resolution2") && Edit->text() != "0")
    SetFUPIDs(value->FValue);
  if (UnitLabel) UnitLabel->setText(ToQString(unit.GetUnitCaption(LocalUnitSystem)));
}

void TMotorWizardDialog::UpdateValueLabel(QLabel* Label, const AnsiString& Name) {
  // Shared by values and parameters: number and unit caption go into the one label, both in
  // LocalUnitSystem.
  const auto show = [&](double Value, std::int32_t UUID, double Factor) {
    Label->setText(
        AnsiToQString(ValueText(Value, UUID, Factor) + " " + WideToAnsi(Unit(UUID).GetUnitCaption(LocalUnitSystem))));
  };
  // A wizard value takes precedence over a parameter of the same name. If it is not a double the
  // label keeps its text, and the parameter is not tried.
  if (TWizardValue* value = FManager.GetWizValWithName(Name)) {
    if (auto* d = dynamic_cast<TWizValDouble*>(value)) show(d->FValue, d->FUUID, 1.0);
    return;
  }
  TWizardParameter* par = FManager.GetWizParWithName(Name);
  // Only a name that is neither value nor parameter clears the label; a parameter of another kind
  // than double leaves the old text.
  if (!par) return Label->clear();
  if (auto* d = dynamic_cast<TWizParDouble*>(par)) show(d->FRuleValue, d->FUUID, d->GetUPIDFactor());
}

void TMotorWizardDialog::UpdateCheckBox(QCheckBox* Box, const AnsiString& Name) {
  TWizardParameter* par = FManager.GetWizParWithName(Name);
  if (!par) return Box->setEnabled(false);
  // A parameter that is not boolean leaves the tick as it was, yet the box is still enabled or
  // disabled by FFoundInTree.
  if (auto* b = dynamic_cast<TWizParBoolean*>(par)) Box->setChecked(b->FRuleValue);
  Box->setEnabled(par->FFoundInTree);
}

// Hidden items get no row, so a combo row is not the parameter's item index: with item 0 hidden,
// item 1 stands in row 0. ComboBoxChange therefore looks the choice up by text.
void TMotorWizardDialog::UpdateComboBox(QComboBox* Box, const AnsiString& Name) {
  Box->clear();
  auto* par = dynamic_cast<TWizParEnum*>(FManager.GetWizParWithName(Name));
  if (!par) return;
  int selected = -1;
  for (int i = 0; i < par->GetENumDefCount(); ++i) {
    if (par->GetHide(i)) continue;
    Box->addItem(AnsiToQString(ItemText(*par, i)));
    // The row just added is the last one. If the rule value belongs to a hidden item or to none,
    // selected stays -1 and the combo shows no choice.
    if (par->GetValueAt(i) == par->FRuleValue) selected = Box->count() - 1;
  }
  Box->setCurrentIndex(selected);
  Box->setEnabled(par->FFoundInTree);
}

bool TMotorWizardDialog::OffersChoice(const AnsiString& Name) const {
  const auto* par = dynamic_cast<const TWizParEnum*>(FManager.GetWizParWithName(Name));
  if (!par) return false;
  // One visible item with text is enough. Prefix and suffix count as text, blanks alone do not.
  for (int i = 0; i < par->GetENumDefCount(); ++i)
    if (!par->GetHide(i) && !AnsiToQString(ItemText(*par, i)).trimmed().isEmpty()) return true;
  return false;
}

void TMotorWizardDialog::UpdateComboBox_withFilter(QComboBox* Box, const AnsiString& Name, const AnsiString& Filter) {
  Box->clear();
  auto* par = dynamic_cast<TWizParEnum*>(FManager.GetWizParWithName(Name));
  // Unlike UpdateComboBox, a missing or differently typed parameter raises here, after the combo
  // has been emptied.
  if (!par) throw EInvalidCast();
  const AnsiString filter = UpperCaseAnsi(Filter);
  int selected = -1;
  for (int i = 0; i < par->GetENumDefCount(); ++i) {
    if (par->GetHide(i)) continue;
    const AnsiString text = ItemText(*par, i);
    // The filter may match anywhere in prefix, caption or suffix, whatever the case; an empty one
    // lets everything through. If it drops the current item, the combo shows no choice while the
    // rule value stays as it is.
    if (!filter.empty() && UpperCaseAnsi(text).find(filter) == AnsiString::npos) continue;
    Box->addItem(AnsiToQString(text));
    if (par->GetValueAt(i) == par->FRuleValue) selected = Box->count() - 1;
  }
  // The list drops down only while the combo is on screen, so filling the page beforehand opens no
  // popup.
  if (Box->isVisible()) Box->showPopup();
  Box->setCurrentIndex(selected);
  Box->setEnabled(par->FFoundInTree);
}

bool TMotorWizardDialog::OffersValue(const AnsiString& Name) const {
  return FManager.GetWizParExists(Name) || FManager.GetWizValExists(Name);
}

// Goes through the binding lists of the whole window but touches only fields on Sheet. A field the
// page had already hidden is marked too, and RestoreEmptyControls will show it; the pages must
// therefore set their visibility again afterwards, as they get the chance to in UpdateAll.
void TMotorWizardDialog::HideEmptyControls(QWidget* Sheet) {
  const auto hide = [Sheet](QObject* Control, bool Offered) {
    QWidget* field = FieldOf(static_cast<QWidget*>(Control));
    if (Offered || !Sheet->isAncestorOf(field)) return;
    ShowWithCaption(field, false);
    field->setProperty(HiddenEmpty, true);
  };
  for (const auto& [name, control] : ComboBoxList) hide(control, OffersChoice(name));
  for (const auto& [name, control] : EditBoxList) hide(control, OffersValue(name));
}

void TMotorWizardDialog::RestoreEmptyControls() {
  // Another file may offer what the last one did not.
  for (const auto* list : {&ComboBoxList, &EditBoxList})
    for (const auto& [name, control] : *list) {
      QWidget* field = FieldOf(static_cast<QWidget*>(control));
      // Only fields carrying the mark are shown again, so those a page hid for its own reasons
      // stay hidden.
      if (!field->property(HiddenEmpty).toBool()) continue;
      ShowWithCaption(field, true);
      // An invalid QVariant removes the dynamic property, so a second call finds nothing to
      // restore.
      field->setProperty(HiddenEmpty, QVariant());
    }
}

void TMotorWizardDialog::UpdateAll() {
  // With no pages, or an index past the last one, there is nothing to show and the controls are
  // left alone.
  if (FManager.FPageIndex >= FManager.GetPageCount()) return;
  // Must come before the InitPage calls: they decide anew what is visible, and restoring after
  // them would bring back fields they had just hidden.
  RestoreEmptyControls();
  // Fills all pages, not just the shown one, so a change of unit or gains also reaches pages
  // visited later. Pages without a handler are skipped.
  for (int i = 0; i < FManager.GetPageCount(); ++i)
    if (const TWizardPage* page = FManager.GetWizardPage(i); page->InitPage) page->InitPage();
  UpdatePageControl();
  UpdateInfoView();
  UpdateNavigationBtns();
  ScrollToTop();
}

// ---- Entries ----

QString TMotorWizardDialog::EntryText(const TWizardParameter& Par, const AnsiString& Name) const {
  const double factor = Par.GetUPIDFactor();
  // The drive's SaveSelected decides whether the text is exact or rounded for display.
  const bool exact = SaveSelected();
  if (auto* d = dynamic_cast<const TWizParDouble*>(&Par)) {
    const TDeviceUnit& unit = Unit(d->FUUID);
    return AnsiToQString(
        unit.IntToValStr(unit.ValToInt(d->FRuleValue, usSI), LocalUnitSystem, factor, exact, DisplayRounding()));
  }
  if (auto* f = dynamic_cast<const TWizParFloat*>(&Par)) {
    const TDeviceUnit& unit = Unit(f->FUUID);
    const double raw = unit.ValToFloat_2(f->FRuleValue, usSI, factor);
    // Undoes the division in TakeEntry: a stored 0.00012 reads 1.2 again. The comparison needs the
    // parameter's name, since the type alone does not tell an inertia.
    if (Name == "Additional_Inertia")
      return AnsiToQString(
          FloatToStr(unit.FloatToVal_2(raw, LocalUnitSystem, factor, exact, DisplayRounding()) * InertiaDisplayFactor));
    return AnsiToQString(unit.FloatToValStr(raw, LocalUnitSystem, factor, exact, DisplayRounding()));
  }
  // Strings, enumerations and other kinds have no unit and use the parameter's own text.
  return AnsiToQString(Par.RuleText());
}

// Every refusal is thrown before ChangeRule runs, so a refused entry leaves the parameter as it
// was. Only double, string and float parameters are taken; for other kinds nothing happens.
void TMotorWizardDialog::TakeEntry(TWizardParameter& Par, const AnsiString& Name, const AnsiString& Text) {
  const double factor = Par.GetUPIDFactor();
  // Builds the exception for the caller to throw; the limits arrive as finished text in the units
  // the user is typing in.
  const auto outOfRange = [](const AnsiString& Min, const AnsiString& Max, const WideString& Caption) {
    const AnsiString unit = WideToAnsi(Caption);
    return EConvertError("Value out of range! Value must be between " + Min + " " + unit + " and " + Max + " " + unit);
  };
  if (auto* d = dynamic_cast<TWizParDouble*>(&Par)) {
    const auto* type = dynamic_cast<const TWizValInteger*>(FManager.GetWizValWithName("Actuator_Type"));
    // The external sensor of actuator type 6 is entered without the display factor.
    const double parsing = type && type->FValue == 6 && Name == "ExtSensor_Resolution" ? 1.0 : factor;
    const TDeviceUnit& unit = Unit(d->FUUID);
    // Entry and limits are compared as raw integers of the same unit, so the check sees the value
    // at the resolution it will be stored with. Both limits are themselves allowed.
    const std::int64_t raw = unit.ValStrToInt_2(Text, LocalUnitSystem, parsing);
    const std::int64_t min = unit.ValToInt(d->FMinValue, usSI), max = unit.ValToInt(d->FMaxValue, usSI);
    if (raw < min || raw > max)
      throw outOfRange(unit.IntToValStr(min, LocalUnitSystem, parsing, true, DisplayRounding()),
                       unit.IntToValStr(max, LocalUnitSystem, parsing, true, DisplayRounding()),
                       unit.GetUnitCaption(LocalUnitSystem));
    return ChangeRule(*d, unit.IntToVal(raw, usSI));
  }
  if (auto* s = dynamic_cast<TWizParString*>(&Par)) {
    // Counts the characters of the AnsiString, not those in the edit; a text of exactly FMaxSize
    // is accepted.
    if (static_cast<std::int64_t>(Text.size()) > s->FMaxSize)
      throw EConvertError("String too long! Maximal string length is " + std::to_string(s->FMaxSize));
    return ChangeRule(*s, Text);
  }
  if (auto* f = dynamic_cast<TWizParFloat*>(&Par)) {
    const TDeviceUnit& unit = Unit(f->FUUID);
    double value = unit.ValStrToFloat_2(Text, LocalUnitSystem, factor);
    // Back to the drive's size before the range check: a typed 1.2 is tested against the limits as
    // 0.00012.
    if (Name == "Additional_Inertia") value /= InertiaDisplayFactor;
    const double min = unit.ValToFloat_2(f->FMinValue, usSI, factor),
                 max = unit.ValToFloat_2(f->FMaxValue, usSI, factor);
    if (value < min || value > max)
      throw outOfRange(unit.FloatToValStr(min, LocalUnitSystem, factor, true, DisplayRounding()),
                       unit.FloatToValStr(max, LocalUnitSystem, factor, true, DisplayRounding()),
                       unit.GetUnitCaption(LocalUnitSystem));
    return ChangeRule(*f, unit.FloatToVal_2(value, usSI, factor, true, DisplayRounding()));
  }
}

// An edit that is not in EditBoxList is ignored.
void TMotorWizardDialog::EditBoxExit(QLineEdit* Edit) {
  const AnsiString name = BoundName(EditBoxList, Edit);
  if (!name.empty()) EditSetValue(Edit, name);
}

void TMotorWizardDialog::EditSetValue(QLineEdit* Edit, const AnsiString& Name) {
  // The refusal's box takes the focus, which ends the same entry once more.
  if (FEditing) return;
  FEditing = true;
  // Clears the flag on every way out, exceptions included. Left set, it would make the window
  // ignore all later entries.
  struct TDone {
    bool& Flag;
    ~TDone() { Flag = false; }
  } done{FEditing};
  const AnsiString text = QStringToAnsi(Edit->text());
  if (TWizardParameter* par = FManager.GetWizParWithName(Name)) {
    // A refusal ends here: the message comes first, then the stored value replaces the bad text
    // and is selected with the focus on it, ready for typing over. The engine is not told, since
    // nothing changed.
    try {
      TakeEntry(*par, Name, text);
    } catch (const std::exception& e) {
      ShowMessage(Utf8ToWide(e.what()));
      Edit->setText(EntryText(*par, Name));
      Edit->selectAll();
      Edit->setFocus();
      return;
    }
    // Writes back what was stored, so the user sees any rounding or unit conversion of the typed
    // text.
    Edit->setText(EntryText(*par, Name));
    // The engine is told before the refresh, so anything it changes in response is already shown
    // by it.
    FManager.ParameterChange(Name);
    return RefreshAfterChange();
  }
  auto* value = dynamic_cast<TWizValDouble*>(FManager.GetWizValWithName(Name));
  if (!value) return;
  const TDeviceUnit& unit = Unit(value->FUUID);
  // A value without a unit is read as a plain number, the counterpart of the shortcut in
  // ValueText; with a unit it passes through the raw integer and is kept in SI.
  value->FValue = unit.UUID() < 0 ? StrToFloat(text) : unit.IntToVal(unit.ValStrToInt(text, LocalUnitSystem), usSI);
  Edit->setText(AnsiToQString(ValueText(value->FValue, value->FUUID, 1.0)));
  FManager.ValueChange(Name);
  RefreshAfterChange();
}

void TMotorWizardDialog::SignCheckedExit(QLineEdit* Edit) {
  // Text that is no number is treated like 0 or a negative one: the box appears, the text stays
  // for correction and the parameter is not touched.
  const std::optional<double> value = TryStrToFloat(QStringToAnsi(Edit->text()));
  if (value && *value > 0) return EditBoxExit(Edit);
  ShowMessage(u"Value must be positive!");
  Edit->selectAll();
  Edit->setFocus();
}

void TMotorWizardDialog::ComboBoxChange(QComboBox* Box) {
  const AnsiString name = BoundName(ComboBoxList, Box);
  if (name.empty()) return;
  // An emptied selection (-1) changes no parameter, but the refresh below still runs.
  if (Box->currentIndex() >= 0) {
    auto* par = dynamic_cast<TWizParEnum*>(FManager.GetWizParWithName(name));
    // A bound name that is no enumerated parameter is a fault of the definition file.
    if (!par) throw EInvalidCast();
    const AnsiString shown = QStringToAnsi(Box->currentText());
    for (int i = 0; i < par->GetENumDefCount(); ++i) {
      // Hidden items are passed over, as when the combo was filled. If two visible items read the
      // same, the first one is taken.
      if (par->GetHide(i) || ItemText(*par, i) != shown) continue;
      ChangeRule(*par, par->GetValueAt(i));
      break;
    }
    FManager.ParameterChange(name);
  }
  // Row 0 shows metric units, the other choice degrees. Numbers on all pages depend on it, so
  // every page is filled anew, not just the current one.
  if (name == "Unit_Display_Mode") {
    LocalUnitSystem = Box->currentIndex() == 0 ? usMetric : usRotDegree;
    UpdateAll();
  }
  // Cleared before the refresh, so that the buttons are updated with the new state.
  FManager.FLastPageVisited = false;
  RefreshAfterChange();
}

void TMotorWizardDialog::CheckBoxClick(QCheckBox* Box) {
  const AnsiString name = BoundName(CheckBoxList, Box);
  // ChangeRule keeps the previous rule value and lets the tree value follow unless the engine is
  // initializing.
  if (auto* par = dynamic_cast<TWizParBoolean*>(FManager.GetWizParWithName(name))) ChangeRule(*par, Box->isChecked());
}

void TMotorWizardDialog::FullTurnLengthEdtExit() {
  double length = StrToFloat(QStringToAnsi(Control<QLineEdit>("FullTurnLengthEdt")->text()));
  // Metric entries are in millimetres and one millimetre is 10000 tenths of a micrometre: 20
  // becomes 200000, which SetFUPIDs below receives as 0.02 metres. In other unit systems the
  // number is taken as typed.
  if (LocalUnitSystem == usMetric) length *= 10000;
  auto* par = dynamic_cast<TWizParDouble*>(FManager.GetWizParWithName("Endat_FullTurnLength"));
  if (!par) return;
  // ForceRule sets the tree value as well, even while the engine is initializing, where ChangeRule
  // would leave it.
  ForceRule(*par, length);
  FManager.ParameterChange("Endat_FullTurnLength");
  SetFUPIDs(par->FRuleValue / FullTurnScale);
  RefreshAfterChange();
}

// ---- Unit factors ----

bool TMotorWizardDialog::SetFactorPairs(const char* Pair, double Value) {
  const AnsiString lowName = AnsiString("Unit_Factor_") + Pair + "_low",
                   highName = AnsiString("Unit_Factor_") + Pair + "_high";
  auto* low = dynamic_cast<TWizParEnum*>(FManager.GetWizParWithName(lowName));
  auto* high = dynamic_cast<TWizParEnum*>(FManager.GetWizParWithName(highName));
  // Both halves or neither: a single half would make a different double.
  if (!low || !high) return false;
  // The drive takes each double as the two 32-bit halves of its bit pattern.
  const auto bits = std::bit_cast<std::uint64_t>(Value);
  // Each half is widened unsigned, so it lies between 0 and 4294967295. For 1.0 the pattern is
  // 0x3FF0000000000000: the low word is 0, the high word 1072693248.
  const auto lowWord = static_cast<std::int64_t>(bits & 0xFFFFFFFFu), highWord = static_cast<std::int64_t>(bits >> 32);
  // Both halves are stored before either change is reported, so the engine does not work with one
  // new and one old half.
  low->FOldRuleValue = low->FRuleValue;
  low->FRuleValue = lowWord;
  high->FOldRuleValue = high->FRuleValue;
  high->FRuleValue = highWord;
  low->FTreeValue = lowWord;
  high->FTreeValue = highWord;
  FManager.ParameterChange(lowName);
  FManager.ParameterChange(highName);
  return true;
}

void TMotorWizardDialog::SetFUPIDs(double V) {
  // Row 1 is the display in degrees. In any other row V is ignored and all factors return to 1.
  if (UnitComboBox->currentIndex() == 1) {
    // No factors of a turn without length: they would hold infinity.
    if (!std::isfinite(V) || V <= 0) return;
    // The factor is tenths of a micrometre per degree: 0.02 metres per turn give 200000 / 360 =
    // 555.56; its square is about 308642 and its inverse 0.0018.
    const double f1 = V * FullTurnScale / 360, f2 = std::pow(f1, 2), fm1 = 1 / f1;
    // The window's copy changes only when the parameter pair exists, so it does not run ahead of
    // what the parameters hold.
    if (SetFactorPairs("1", f1)) Wizard_FactorValue_1 = f1;
    if (SetFactorPairs("2", f2)) Wizard_FactorValue_2 = f2;
    if (SetFactorPairs("m1", fm1)) Wizard_FactorValue_m1 = fm1;
    return;
  }
  for (const char* pair : {"m1", "1", "2"}) SetFactorPairs(pair, 1.0);
  Wizard_FactorValue_1 = Wizard_FactorValue_2 = Wizard_FactorValue_m1 = 1.0;
}

// ---- The position controller ----

void TMotorWizardDialog::NoiseFilterChkBoxClick() {
  // While this flag is set, a change of the tick leaves the dead band alone.
  if (NotChangeNoiseDeadBandFlag) return;
  auto* band = dynamic_cast<TWizParDouble*>(FManager.GetWizParWithName("NoiseDeadBandSetA"));
  if (!band) return;
  // An unticked box stores 0.
  double x = 0;
  if (NoiseFilterChkBox->isChecked()) {
    const auto* type = dynamic_cast<const TWizParEnum*>(FManager.GetWizParWithName("ExtSensor_Type"));
    const auto* resolution = dynamic_cast<const TWizParDouble*>(FManager.GetWizParWithName("ExtSensor_Resolution"));
    const std::int64_t sensor = type ? type->FRuleValue : 0;
    const double r = resolution ? resolution->FRuleValue : 0;
    // Sensor type 2 takes a five-hundredth of the resolution, so 0.001 gives 0.000002; other
    // sensors take one and a half times it, 0.0015. Without a sensor the parameter's default
    // applies.
    x = sensor == 2 ? r / 500 : sensor != 0 ? r * 1.5 : band->FDefaultValue;
    // A missing or very small resolution would give about 0, the value of the unticked box; the
    // floor keeps a ticked filter distinct from it.
    x = std::max(x, MinNoiseDeadBand);
  }
  ChangeRule(*band, x);
  if (const TWizardPage* page = FManager.GetCatalogPage(5); page->UpdateVisibility) page->UpdateVisibility();
}

// Preset completes the name of a wizard value, so "Soft" reads "P_GainSoft"; null takes each
// parameter's own default. A gain whose parameter or preset value is missing keeps its setting
// while the others still change.
void TMotorWizardDialog::SetGains(const char* Preset) {
  for (const char* gain : {"P_Gain", "D_Gain", "I_Gain"}) {
    auto* par = dynamic_cast<TWizParDouble*>(FManager.GetWizParWithName(AnsiString(gain) + "_SetA"));
    if (!par) continue;
    if (!Preset) {
      ForceRule(*par, par->FDefaultValue);
      continue;
    }
    if (auto* value = dynamic_cast<TWizValDouble*>(FManager.GetWizValWithName(AnsiString(gain) + Preset)))
      ForceRule(*par, value->FValue);
  }
  UpdateAll();
}

void TMotorWizardDialog::SoftBtnClick() { SetGains("Soft"); }
void TMotorWizardDialog::DefaultBtnClick() { SetGains(nullptr); }
void TMotorWizardDialog::StiffBtnClick() { SetGains("Stiff"); }

// Only the home position is read anew here; the rest of the sheet is left as it stands.
void TMotorWizardDialog::tsRotMotTypeBPosFeedBackShow() {
  UpdateEditBox(Control<QLineEdit>("LinRotHomePosEdt"), Control<QLabel>("LinRotHomePosUnitLabel"),
                "HomeConf_HomePosition");
}

// ---- Derived settings ----

void TMotorWizardDialog::UpdateInfoView() {
  ListView1->setHeaderLabels({KeyText(u"Derived_Settings"), KeyText(u"Value"), KeyText(u"Comment")});
  // Painting is held back while the rows are rebuilt. The bracket below turns it on again on the
  // early return and on exceptions too, else the list would stay frozen.
  ListView1->setUpdatesEnabled(false);
  ListView1->clear();
  struct TBracket {
    QTreeWidget* List;
    ~TBracket() { List->setUpdatesEnabled(true); }
  } bracket{ListView1};
  if (FManager.FPageIndex >= FManager.GetPageCount()) return;
  const TSLArray* rows = FManager.GetInfoArray(FManager.FPageIndex);
  // A page without derived settings yields a null array, which ends the loop at once; the list
  // then stays empty.
  for (int i = 0; rows && i < rows->Count(); ++i) {
    const auto* row = dynamic_cast<const TSLDictionary*>(rows->GetObjAtIndex(i));
    if (!row) continue;
    const AnsiString name = WideToAnsi(row->GetStrWithName(u"Name"));
    TInfoVisibility visibility =
        row->NameExists(u"Visible") ? VisibilityOf(row->GetStrWithName(u"Visible")) : ivAllways;
    // This second condition can only hide a row, not overrule its "Visible" rule. It counts only
    // with both keys present; a missing or non-enumerated parameter hides the row as well.
    if (row->NameExists(u"VisEnuParName") && row->NameExists(u"VisEnuParValue")) {
      const auto* par = dynamic_cast<const TWizParEnum*>(
          FManager.GetWizParWithName(WideToAnsi(row->GetStrWithName(u"VisEnuParName"))));
      if (!par || par->FRuleValue != row->GetIntWithName(u"VisEnuParValue")) visibility = ivNever;
    }
    if (visibility == ivNever) continue;
    const int tabs = row->NameExists(u"Tabs") ? CheckedIntWithName<int>(*row, u"Tabs") : 0;
    const bool capital = row->NameExists(u"CapitalLetters") && row->GetBoolWithName(u"CapitalLetters");
    // Values are looked up before parameters, as in UpdateValueLabel; a name found in neither
    // gives no row.
    if (const TWizardValue* value = FManager.GetWizValWithName(name))
      AddWizValToInfo(*value, visibility, tabs, capital);
    else if (const TWizardParameter* par = FManager.GetWizParWithName(name))
      AddWizParToInfo(*par, visibility, tabs, capital);
  }
}

void TMotorWizardDialog::AddInfoRow(const AnsiString& Caption, const AnsiString& Value, const AnsiString& Comment,
                                    int Image) {
  // Constructed with the tree as parent, the item is appended to it and owned by it; clear()
  // deletes it.
  auto* item = new QTreeWidgetItem(ListView1, {AnsiToQString(Caption), AnsiToQString(Value), AnsiToQString(Comment)});
  // The image number is also kept as data, -1 for none, so it can be read without the icon.
  item->setData(0, Qt::UserRole, Image);
  if (Image >= 0) item->setIcon(0, MainImage(Image));
}

void TMotorWizardDialog::AddWizValToInfo(const TWizardValue& Value, int Visibility, int Tabs, bool Capital) {
  if (!Shown(Visibility, Value.FErrorFlag)) return;
  AnsiString caption = Value.GetCaption();
  if (Capital) caption = QStringToAnsi(AnsiToQString(caption).toUpper());
  AnsiString text;
  // Only double and string values have text here; other kinds get a row with an empty value
  // column.
  if (auto* d = dynamic_cast<const TWizValDouble*>(&Value)) {
    text = ValueText(d->FValue, d->FUUID, 1.0) + " " + WideToAnsi(Unit(d->FUUID).GetUnitCaption(LocalUnitSystem));
  } else if (auto* s = dynamic_cast<const TWizValString*>(&Value)) {
    text = s->FPrefix + s->FValue;
  }
  AddInfoRow(Indented(caption, Tabs), text, Value.FInfoText, Value.FErrorFlag ? ErrorImage : -1);
}

void TMotorWizardDialog::AddWizParToInfo(const TWizardParameter& Par, int Visibility, int Tabs, bool Capital) {
  // A parameter not found in the tree gets no row, whatever its visibility rule says.
  if (!Par.FFoundInTree || !Shown(Visibility, Par.FErrorFlag)) return;
  AnsiString caption = Par.GetCaption();
  if (Capital) caption = UpperCaseAnsi(caption);
  AnsiString text;
  if (dynamic_cast<const TWizParDouble*>(&Par) || dynamic_cast<const TWizParFloat*>(&Par)) {
    // The two number types each have their own FUUID, so the type is settled before the unit is
    // read.
    const std::int32_t uuid = dynamic_cast<const TWizParDouble*>(&Par) ? static_cast<const TWizParDouble&>(Par).FUUID
                                                                       : static_cast<const TWizParFloat&>(Par).FUUID;
    text = QStringToAnsi(EntryText(Par, {})) + " " + WideToAnsi(Unit(uuid).GetUnitCaption(LocalUnitSystem));
  } else if (auto* s = dynamic_cast<const TWizParString*>(&Par)) {
    text = s->FRuleValue;
  } else if (auto* e = dynamic_cast<const TWizParEnum*>(&Par)) {
    // A rule value without an item, or with a hidden one, leaves the value column empty instead of
    // showing a choice the combo does not offer.
    const int index = e->GetItemIndex(e->FRuleValue);
    if (index >= 0 && !e->GetHide(index)) text = e->GetCaptionAt(index);
  }
  // An error outranks a warning when both flags are set.
  const int image = Par.FErrorFlag ? ErrorImage : Par.FWarnFlag ? WarningImage : -1;
  AddInfoRow(Indented(caption, Tabs), text, Par.FInfoText, image);
}

}  // namespace vt
