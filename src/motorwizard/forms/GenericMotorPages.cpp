// The motor wizard's single entries that become several values: the generic motor's
// electrical entries and the force constant from a torque constant, the gripper's initial
// position, the allowed position range, and the question whether to default the drive
// before a new actuator is set up.
#include "motorwizard/forms/GenericMotorPages.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMetaObject>

#include <cmath>

#include "comm/client/TalkService.h"
#include "devices/Device.h"
#include "motorwizard/MotorWizardManager.h"
#include "motorwizard/WizardItems.h"
#include "motorwizard/forms/MotorWizardDialog.h"
#include "parameters/forms/ParameterDialogs.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/FloatParameters.h"
#include "platform/Dialogs.h"
#include "platform/NumberText.h"
#include "runtime/objects/LookAgain.h"
#include "runtime/settings/Translations.h"

namespace vt {

namespace {

// A full turn in radians as the drive's tables have it.
constexpr double TurnRadians = 6.2831854;
// The MC instance of the parameter service's defaults.
constexpr std::uint8_t MCInstanceMask = 2;
// Protocols from this one default slowly.
constexpr std::uint8_t SlowDefaultsProtocol = 80;
constexpr int FastDefaultsTicks = 60, SlowDefaultsTicks = 240;
// The range is scaled by the float factor 4505 on a drive with the scaling switch 4504.
constexpr std::int32_t RangeScalingUPID = 4504, RangeFactorUPID = 4505;
constexpr int ExtendedParameterPageID = 26, ForceAndTorquePageID = 30;

}  // namespace

int DefaultsWaitTicks(std::uint8_t ProtocolVersion) {
  return ProtocolVersion < SlowDefaultsProtocol ? FastDefaultsTicks : SlowDefaultsTicks;
}

// ---- Generic motor ----

void TMotorWizardDialog::TakeGenericValue(const char* Name, const QString& Text) {
  auto* value = dynamic_cast<TWizValDouble*>(FManager.GetWizValWithName(Name));
  if (!value) return;
  const TDeviceUnit& unit = Unit(value->FUUID);
  const AnsiString text = QStringToAnsi(Text);
  value->FValue = unit.UUID() < 0 ? StrToFloat(text) : unit.IntToVal(unit.ValStrToInt(text, LocalUnitSystem), usSI);
  FManager.GM_CalculateMotorProperty();
  UpdateAll();
}

void TMotorWizardDialog::GM_Res_EdtExit() {
  TakeGenericValue("PhasePhase_Resistance", Control<QLineEdit>("GM_Res_Edt")->text());
}

void TMotorWizardDialog::GM_Ind_EdtExit() {
  TakeGenericValue("PhasePhase_Inductance", Control<QLineEdit>("GM_Ind_Edt")->text());
}

double TMotorWizardDialog::ForceConstantCalc(double TorqueConstant) const {
  const auto* resolution = dynamic_cast<const TWizValDouble*>(FManager.GetWizValWithName("ExtSensor_Resolution2"));
  return TorqueConstant * TurnRadians / (resolution ? resolution->FValue : 0.0);
}

void TMotorWizardDialog::GM_BEMF_EdtExit() {
  const double number = StrToFloat(QStringToAnsi(Control<QLineEdit>("GM_BEMF_Edt")->text()));
  // The torque constant is a parameter in some definition files, a plain value in others.
  const auto setNumber = [this](const char* Name, double Value) {
    if (auto* par = dynamic_cast<TWizParDouble*>(FManager.GetWizParWithName(Name)))
      ChangeRule(*par, Value);
    else if (auto* value = dynamic_cast<TWizValDouble*>(FManager.GetWizValWithName(Name)))
      value->FValue = Value;
  };
  if (Control<QComboBox>("ConstDropBox")->currentIndex() == 1) {
    const double force = ForceConstantCalc(number);
    if (!std::isfinite(force)) {
      ShowMessage(u"The force constant cannot be computed: the sensor resolution (ExtSensor_Resolution2) is 0.");
      return;
    }
    setNumber("Torque_Constant", number);
    setNumber("Force_Constant", force);
  } else {
    if (auto* bemf = dynamic_cast<TWizValDouble*>(FManager.GetWizValWithName("BEMFConstant"))) bemf->FValue = number;
    FManager.GM_CalculateMotorProperty();
    setNumber("Torque_Constant", 0);
  }
  UpdateAll();
}

// ---- Gripper ----

void TMotorWizardDialog::GripperIPEdtExit() {
  auto* initial = Control<QLineEdit>("InitialPosEdit");
  // Without the count direction there is no side to count from: the position stays.
  const auto* direction = dynamic_cast<const TWizParEnum*>(FManager.GetWizParWithName("MotSen_Count_Direction"));
  if (!direction) return;
  try {
    const auto number = [this](const char* Edit) {
      return StrToFloat(QStringToAnsi(Control<QLineEdit>(Edit)->text()));
    };
    const double ip = number("GripperIPEdt"), a = number("GripperDistanceAEdt"), hp = number("HomePosEdit");
    const double r = direction->FRuleValue == 1 ? a - ip + hp : ip - a + hp;
    // Hundredths typed in decimals are no exact binary fractions: settle them first, so
    // that a half goes to the even hundredth as typed.
    const double hundredths = std::round(r * 100 * 1e6) / 1e6;
    initial->setText(AnsiToQString(FloatToStr(std::nearbyint(hundredths) / 100)));
  } catch (const std::exception&) {
    ShowMessage(u"Value is not a number!");
    return;
  }
  EditExit(initial);
}

// ---- Position range ----

AnsiString TMotorWizardDialog::UpdateRangeValues() const {
  const auto* par = dynamic_cast<const TWizParDouble*>(FManager.GetWizParWithName("Minimal_Position"));
  if (!par) return {};
  double lo = par->FMinValue, hi = par->FMaxValue;
  if (TParameterService* service = FManager.ParameterService(); service && service->FindParameter(RangeScalingUPID))
    if (auto* factor = dynamic_cast<TFloat32Parameter*>(service->FindParameter(RangeFactorUPID))) {
      lo *= factor->GetFloatValue();
      hi *= factor->GetFloatValue();
    }
  const AnsiString unit = WideToAnsi(Unit(par->FUUID).GetUnitCaption(LocalUnitSystem));
  return ValueText(lo, par->FUUID, 1.0) + unit + " <= Position <= " + ValueText(hi, par->FUUID, 1.0) + unit;
}

// ---- Defaults before a new actuator ----

void TMotorWizardDialog::DefaultParameter() {
  if (DriveRefused() || FManager.ParameterService()->AreAllDefaultValues(MCInstanceMask)) return;
  if (MessageDlg(GetInfoSysText(u"Default_Before_ChangeActuator"), mtCustom,
                 MsgDlgButton(mbYes) | MsgDlgButton(mbNo)) != mrYes)
    return;
  // The drive may have gone while the question was open.
  if (DriveRefused()) return;
  TParameterService* service = FManager.ParameterService();
  TDevice* device = FManager.Device();
  if (device->DeviceType() == dtOnline) {
    service->DefaultParameters(MCInstanceMask, false);
    const auto* talk = device->Sibling<TTalkService>("TalkService");
    const TLookAgain drive(device);
    WaitForDefaults(device, DefaultsWaitTicks(talk ? talk->ProtocolVersion() : 0));
    // The wizard ends with the drive that went meanwhile.
    if (!drive.Held()) return;
  } else if (device->DeviceType() == dtOffline) {
    service->DefaultParameterOffline(MCInstanceMask);
  }
  LocalUnitSystem = usMetric;
  UpdateAll();
}

// ---- Binding ----

void TMotorWizardDialog::BindExtendedAndSensorPages() {
  using D = TMotorWizardDialog;
  BindPage(ExtendedParameterPageID, &D::InitPageExtMCPar);
  BindPage(ForceAndTorquePageID, &D::InitPageForceAndTorque, &D::UpdateVisibiltyForceAndTorque);
  auto* gripper = Control<QLineEdit>("GripperIPEdt");
  connect(gripper, &QLineEdit::editingFinished, this, [this] { Guarded([this] { GripperIPEdtExit(); }); });
}

}  // namespace vt
