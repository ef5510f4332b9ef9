// The thermal model, unit system, EnDat feedback and gearbox pages of the motor wizard
// window, the device's unit system by the user's choice, and the gearbox ratio between
// its two factors and i.
#include "motorwizard/forms/ThermalAndGearPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "motorwizard/MotorWizardManager.h"
#include "motorwizard/WizardItems.h"
#include "motorwizard/WizardPages.h"
#include "motorwizard/forms/MotorWizardDialog.h"
#include "motorwizard/forms/SheetRows.h"
#include "parameters/units/UnitService.h"
#include "platform/Dialogs.h"
#include "platform/NumberText.h"
#include "runtime/settings/Translations.h"
#include "ui/forms/NamedControl.h"

namespace vt {

namespace {

constexpr int LastGearLoadFactor = 100001;
constexpr double GearTolerance = 0.00001;
// Beyond this n·i has no 64-bit whole number.
constexpr double LargestWholeNumber = 9.2e18;
// A double's stored mantissa, and the exponent that makes its whole mantissa an integer.
constexpr std::uint64_t MantissaBits = (std::uint64_t{1} << 52) - 1;
constexpr int ExponentBias = 1075;
constexpr double SmallestLoadFactor = 0.001;
constexpr int GearLoadBelow = 100000, GearLoadAbove = 100001, GearEqual = 100002;
// The EnDat full-turn length is held in tenths of a micrometre; metric shows millimetres.
constexpr double FullTurnPerMillimetre = 10000;


// Sets the window's re-entry flag for the time a handler writes a gear edit.
class TGearWriting {
 public:
  explicit TGearWriting(bool& Flag) : FFlag(Flag) { FFlag = true; }
  ~TGearWriting() { FFlag = false; }
  TGearWriting(const TGearWriting&) = delete;
  TGearWriting& operator=(const TGearWriting&) = delete;

 private:
  bool& FFlag;
};

std::optional<double> NumberIn(const QLineEdit* Edit) { return TryStrToFloat(QStringToAnsi(Edit->text())); }

// The thermal model's edits and the wizard names they show.
constexpr std::pair<const char*, const char*> ThermalEdits[] = {
    {"R_Sensor_Housing_Edt", "TempModelPar_RWOutHousing"},
    {"R_Housing_Mounting_Edt", "TempModelPar_RHousingMounting"},
    {"R_Mounting_Environment_Edt", "TempModelPar_RMountingEnvironment"},
    {"C_Winding_Edt", "TempModelPar_CWinding"},
    {"C_Housing_Edt", "TempModelPar_CHousing"},
    {"C_Mounting_Edt", "TempModelPar_CMounting"},
    {"EnvironmentTempEdt", "TempModelPar_EnvironmentTemp"},
    {"WarningTempEdt", "Warn_Temp"},
    {"ErrorTempEdt", "Error_Temp"}};

}  // namespace

// The smallest n brings n·i closer to a whole number than every smaller one does, and
// only the denominators of the convergents of i's continued fraction do that; as they
// come ever closer, the first convergent that fits is the smallest n. The fraction is
// expanded exactly, from i's fractional part as the quotient of two integers.
std::optional<TGearFactors> FindGearRatio(double I) {
  if (!std::isfinite(I) || std::fabs(I) * LastGearLoadFactor >= LargestWholeNumber) return std::nullopt;
  const auto fitting = [I](std::uint64_t N) -> std::optional<TGearFactors> {
    // N is at most the last load factor: the signed conversion is one instruction.
    const double n = static_cast<double>(static_cast<std::int64_t>(N));
    const double product = n * I;
    const double whole = std::nearbyint(product);
    // The typed decimal i and n·i are rounded in binary: a factor exactly at the tolerance
    // otherwise fits or not by that rounding alone, and a larger one may fit in its place.
    const double slack = 2 * std::numeric_limits<double>::epsilon() * std::fabs(product);
    if (std::fabs(whole - product) <= GearTolerance + slack) return TGearFactors{whole, n};
    return std::nullopt;
  };
  if (const auto one = fitting(1)) return one;
  // Past n = 1 the fractional part is above the tolerance, a normal double: its mantissa
  // over a power of two below 2^71. Only that power needs 128 bits: every later remainder
  // is below the mantissa, so the expansion goes on in 64-bit integers.
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(I - std::floor(I));
  const std::uint64_t mantissa = (bits & MantissaBits) | (MantissaBits + 1);
  const unsigned __int128 power = static_cast<unsigned __int128>(1) << (ExponentBias - static_cast<int>(bits >> 52));
  const unsigned __int128 first = power / mantissa;
  if (first > LastGearLoadFactor) return std::nullopt;
  std::uint64_t quotient = static_cast<std::uint64_t>(first);
  std::uint64_t den = mantissa, num = static_cast<std::uint64_t>(power - first * mantissa);
  std::uint64_t before = 0, q = 1;  // the last two convergents' denominators
  for (;;) {
    const std::uint64_t next = quotient * q + before;
    if (next > LastGearLoadFactor) return std::nullopt;
    if (const auto found = fitting(next)) return found;
    if (num == 0) return std::nullopt;
    before = std::exchange(q, next);
    quotient = den / num;
    if (quotient > LastGearLoadFactor) return std::nullopt;
    den = std::exchange(num, den - quotient * num);
  }
}

int GearDrawingId(double Motor, double Load) {
  return Load < Motor ? GearLoadBelow : Motor < Load ? GearLoadAbove : GearEqual;
}

void TMotorWizardDialog::CreateThermalAndGearSheets() {
  QWidget* thermal = Sheet("tsThermalParameters");
  auto* warning = Named(new QLabel(thermal), "TemperatureModel_Warning_Lbl");
  warning->setWordWrap(true);
  static_cast<QFormLayout*>(thermal->layout())->addRow(warning);

  QWidget* units = Sheet("tsUnits");
  for (const char* name : {"Unit_explan_lin", "Unit_explan_rot", "Unit_explan_gen"}) {
    auto* label = Named(new QLabel(units), name);
    label->setWordWrap(true);
    static_cast<QFormLayout*>(units->layout())->addRow(label);
  }

  QWidget* endat = Sheet("tsRotMotEndatPosFeedBack");
  QLayout* endatRow = endat->findChild<QLineEdit*>("FullTurnLengthEdt")->parentWidget()->layout();
  endatRow->addWidget(Named(new QLabel("mm", endat), "Endat_mm_Lbl"));
  endatRow->addWidget(Named(new QLabel("Ticks", endat), "EndatTickLbl"));

  QWidget* gear = Sheet("tsGearboxConfig");
  auto* form = static_cast<QFormLayout*>(gear->layout());
  const auto rename = [gear](const char* From, const char* To) { gear->findChild<QLabel*>(From)->setObjectName(To); };
  rename("MotorRatioEdtBoxLabel", "Ratio1Lbl");
  rename("LoadRatioEdtBoxLabel", "Ratio2Lbl");
  // The box says it itself.
  auto* boxLabel = gear->findChild<QLabel*>("PIDLoadChkBoxLabel");
  boxLabel->setProperty("WizardName", QVariant());
  boxLabel->clear();
  auto* text = Named(new QLabel(gear), "GearBoxLbl");
  text->setWordWrap(true);
  form->insertRow(0, text);
  auto* byFactors = Named(new QRadioButton(gear), "Radio_Ratio");
  byFactors->setChecked(true);
  auto* byRatio = Named(new QRadioButton(gear), "Radio_i");
  auto* ratio = Named(new QLineEdit(gear), "I_EdtBox");
  form->insertRow(1, byFactors);
  auto* ratioRow = new QHBoxLayout;
  ratioRow->addWidget(byRatio);
  ratioRow->addWidget(ratio, 1);
  form->addRow(ratioRow);
  form->addRow(Named(new QLabel(gear), "WorkUnitLbl"));
  auto* drawing = Named(new QLabel(gear), "GearPaintBox");
  drawing->setMinimumHeight(120);
  drawing->setFrameShape(QFrame::Box);
  form->addRow(drawing);
  for (QRadioButton* radio : {byFactors, byRatio})
    connect(radio, &QRadioButton::clicked, this, [this] { Guarded([this] { Radio_RatioClick(); }); });
  connect(ratio, &QLineEdit::textChanged, this, [this] { Guarded([this] { I_EdtBoxChange(); }); });
  connect(ratio, &QLineEdit::editingFinished, this, [this] { Guarded([this] { I_EdtBoxExit(); }); });
  connect(gear->findChild<QLineEdit*>("MotorRatioEdtBox"), &QLineEdit::textChanged, this,
          [this] { Guarded([this] { MotorRatioEdtBoxChange(); }); });
  connect(gear->findChild<QLineEdit*>("LoadRatioEdtBox"), &QLineEdit::textChanged, this,
          [this] { Guarded([this] { LoadRatioEdtBoxChange(); }); });
}

void TMotorWizardDialog::BindThermalAndGearPages() {
  FManager.GetCatalogPage(24)->InitPage = [this] { InitPageThermalParameters(); };
  TWizardPage& units = *FManager.GetCatalogPage(25);
  units.InitPage = [this] { InitPageUnits(); };
  units.UpdateVisibility = [this] { UpdateVisibilityUnits(); };
  FManager.GetCatalogPage(28)->InitPage = [this] { InitPageRotMotEndatPosFB(); };
  TWizardPage& gear = *FManager.GetCatalogPage(29);
  gear.InitPage = [this] { InitPageGear(); };
  gear.UpdateVisibility = [this] { UpdateVisibilityGear(); };
}

// ---- Thermal model ----

void TMotorWizardDialog::InitPageThermalParameters() {
  QWidget* sheet = Sheet("tsThermalParameters");
  CaptionBoundLabels(sheet);
  for (const auto& [edit, name] : ThermalEdits)
    UpdateEditBox(sheet->findChild<QLineEdit*>(edit), sheet->findChild<QLabel*>(QString(edit) + "Unit"), name);
  sheet->findChild<QLabel*>("TemperatureModel_Warning_Lbl")->setText(KeyText(u"TemperatureModel_Warning"));
}

// ---- Unit system ----

void TMotorWizardDialog::InitPageUnits() {
  QWidget* sheet = Sheet("tsUnits");
  CaptionBoundLabels(sheet);
  if (UnitChangeFlag) UpdateComboBox(UnitComboBox, "Unit_Display_Mode");
  sheet->findChild<QLabel*>("Unit_explan_lin")->setText(KeyText(u"MotWiz_UnitLinear"));
  sheet->findChild<QLabel*>("Unit_explan_rot")->setText(KeyText(u"MotWiz_UnitRotary"));
  sheet->findChild<QLabel*>("Unit_explan_gen")->setText(KeyText(u"MotWiz_General"));
}

void TMotorWizardDialog::UpdateVisibilityUnits() {
  if (!UnitChangeFlag) return;
  NewUnitValue = UnitComboBox->currentIndex();
  SetUnitSystem(NewUnitValue);
}

void TMotorWizardDialog::SetUnitSystem(int Choice) {
  TUnitService* units = FManager.UnitService();
  if (!units) return;
  switch (Choice) {
    case 0: return units->SetUnitSystem(usMetric);
    case 1: return units->SetUnitSystem(usRotDegree);
    case 4: return units->SetUnitSystem(usRotUmin);
    case 9: return units->SetUnitSystem(usSI);
    case 10: return units->SetUnitSystem(usImperial);
    default: return;
  }
}

// ---- EnDat feedback ----

void TMotorWizardDialog::InitPageRotMotEndatPosFB() {
  QWidget* sheet = Sheet("tsRotMotEndatPosFeedBack");
  CaptionBoundLabels(sheet);
  UpdateComboBox(sheet->findChild<QComboBox*>("PosCountDirectionCmB"), "Endat_CountDirection");
  auto* edit = sheet->findChild<QLineEdit*>("FullTurnLengthEdt");
  UpdateEditBox(edit, nullptr, "Endat_FullTurnLength");
  const bool metric = LocalUnitSystem == usMetric;
  const auto* length = dynamic_cast<const TWizParDouble*>(FManager.GetWizParWithName("Endat_FullTurnLength"));
  if (metric && length) edit->setText(AnsiToQString(FloatToStr(length->FRuleValue / FullTurnPerMillimetre)));
  ShowControls(sheet, {"Endat_mm_Lbl"}, metric);
  ShowControls(sheet, {"EndatTickLbl"}, !metric);
}

// ---- Gearbox ----

void TMotorWizardDialog::InitPageGear() {
  QWidget* sheet = Sheet("tsGearboxConfig");
  CaptionBoundLabels(sheet);
  auto* unit = sheet->findChild<QLabel*>("WorkUnitLbl");
  UpdateEditBox(sheet->findChild<QLineEdit*>("LoadRatioEdtBox"), unit, "GearLoadFactor");
  UpdateEditBox(sheet->findChild<QLineEdit*>("MotorRatioEdtBox"), unit, "GearMotorFactor");
  UpdateCheckBox(sheet->findChild<QCheckBox*>("PIDLoadChkBox"), "GearPIDonLoadSide");
  VGraficFunction(sheet->findChild<QLabel*>("GearPaintBox"), GearLoadBelow);
  Radio_RatioClick();
  sheet->findChild<QLabel*>("GearBoxLbl")->setText(KeyText(u"GearboxText"));
  sheet->findChild<QRadioButton*>("Radio_Ratio")->setText(KeyText(u"GearInputRev"));
  sheet->findChild<QRadioButton*>("Radio_i")->setText(KeyText(u"GearInputRatio"));
  sheet->findChild<QCheckBox*>("PIDLoadChkBox")->setText(KeyText(u"GearPID"));
  sheet->findChild<QLabel*>("Ratio1Lbl")->setText(KeyText(u"GearMotorSide"));
  sheet->findChild<QLabel*>("Ratio2Lbl")->setText(KeyText(u"GearLoadSide"));
}

void TMotorWizardDialog::Radio_RatioClick() {
  QWidget* sheet = Sheet("tsGearboxConfig");
  const bool byFactors = sheet->findChild<QRadioButton*>("Radio_Ratio")->isChecked();
  for (const auto& [edit, name] : {std::pair{"LoadRatioEdtBox", "GearLoadFactor"},
                                   std::pair{"MotorRatioEdtBox", "GearMotorFactor"}}) {
    const TWizardParameter* factor = FManager.GetWizParWithName(name);
    sheet->findChild<QLineEdit*>(edit)->setEnabled(byFactors && factor && factor->FFoundInTree);
  }
  sheet->findChild<QLineEdit*>("I_EdtBox")->setEnabled(!byFactors);
}

void TMotorWizardDialog::UpdateVisibilityGear() {
  QWidget* sheet = Sheet("tsGearboxConfig");
  const std::optional<double> motor = NumberIn(sheet->findChild<QLineEdit*>("MotorRatioEdtBox"));
  const std::optional<double> load = NumberIn(sheet->findChild<QLineEdit*>("LoadRatioEdtBox"));
  // Factors that are no numbers keep the drawing as it was.
  if (motor && load) VGraficFunction(sheet->findChild<QLabel*>("GearPaintBox"), GearDrawingId(*motor, *load));
}

void TMotorWizardDialog::I_EdtBoxChange() {
  QWidget* sheet = Sheet("tsGearboxConfig");
  const QString text = sheet->findChild<QLineEdit*>("I_EdtBox")->text();
  if (CalcGearValues || text.isEmpty()) return;
  const std::optional<double> i = TryStrToFloat(QStringToAnsi(text));
  const std::optional<TGearFactors> factors = i ? FindGearRatio(*i) : std::nullopt;
  if (!factors) return ShowMessage(u"Error not correct value");
  {
    TGearWriting writing(CalcGearValues);
    sheet->findChild<QLineEdit*>("MotorRatioEdtBox")->setText(AnsiToQString(FloatToStr(factors->Motor)));
    sheet->findChild<QLineEdit*>("LoadRatioEdtBox")->setText(AnsiToQString(FloatToStr(factors->Load)));
  }
  UpdateVisibilityGear();
}

void TMotorWizardDialog::I_EdtBoxExit() {
  QWidget* sheet = Sheet("tsGearboxConfig");
  EditBoxExit(sheet->findChild<QLineEdit*>("LoadRatioEdtBox"));
  EditBoxExit(sheet->findChild<QLineEdit*>("MotorRatioEdtBox"));
}

void TMotorWizardDialog::MotorRatioEdtBoxChange() { GearFactorsChange(true); }

void TMotorWizardDialog::LoadRatioEdtBoxChange() { GearFactorsChange(false); }

void TMotorWizardDialog::GearFactorsChange(bool LoadFloorShown) {
  QWidget* sheet = Sheet("tsGearboxConfig");
  auto* motorEdit = sheet->findChild<QLineEdit*>("MotorRatioEdtBox");
  auto* loadEdit = sheet->findChild<QLineEdit*>("LoadRatioEdtBox");
  if (CalcGearValues || motorEdit->text().isEmpty() || loadEdit->text().isEmpty()) return;
  const std::optional<double> motor = NumberIn(motorEdit), typedLoad = NumberIn(loadEdit);
  if (!motor || !typedLoad) return ShowMessage(u"Error Value not correct");
  double load = std::nearbyint(*typedLoad * 1000) / 1000;
  {
    TGearWriting writing(CalcGearValues);
    if (load == 0) {
      load = SmallestLoadFactor;
      if (LoadFloorShown) loadEdit->setText(AnsiToQString(FloatToStr(load)));
    }
    sheet->findChild<QLineEdit*>("I_EdtBox")->setText(AnsiToQString(FloatToStr(*motor / load)));
  }
  UpdateVisibilityGear();
}

}  // namespace vt
