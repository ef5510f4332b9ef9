// The drive settings and position controller pages of the motor wizard window: drive
// name, plug and play, supply, regeneration resistor and brake; the gains with their
// presets and the noise filter with its dead band warning.
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <initializer_list>

#include "motorwizard/MotorWizardManager.h"
#include "motorwizard/WizardItems.h"
#include "motorwizard/WizardPages.h"
#include "motorwizard/forms/MotorWizardDialog.h"
#include "motorwizard/forms/SheetRows.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/IntegerParameterBase.h"
#include "runtime/settings/Translations.h"
#include "ui/forms/NamedControl.h"

namespace vt {

namespace {

// Plug and play is offered to a user who may read the drive's motor identification.
constexpr std::int32_t PlugAndPlayUPID = 112;
// A drive with its own regeneration resistor modes.
constexpr std::int32_t RegResModeUPID = 4124;
// The value of "RegRes_Mode" at which the turn-on and turn-off voltages are shown; with other
// modes they stay hidden.
constexpr std::int64_t RegResWithVoltages = 2;
// A dead band below this counts as none, so 0 and tiny rounding leftovers alike switch the noise
// filter off in UpdateNoiseFilter.
constexpr double SmallestDeadBand = 1e-9;
// Values of "ExtSensor_Type" that choose the threshold of the dead band warning; a type that is
// neither takes the branch with resolution times 5.
constexpr std::int64_t SineCosineSensor = 2, NoSensor = 0;
constexpr int ControllerPageID = 5;

// The families whose gains have soft and stiff presets.
bool HasGainPresets(int Type) {
  // Left out are 6, 11, 13 to 15, 18, 20, negative numbers and everything above 33. A type that is
  // left out gets neither the soft and stiff buttons nor the noise filter panel, so a new family
  // has to be entered here to have them.
  return (Type >= 0 && Type <= 5) || (Type >= 7 && Type <= 10) || Type == 12 || Type == 16 || Type == 17 ||
         Type == 19 || (Type >= 21 && Type <= 33);
}


// The strings in these lists are object names looked up at run time, so the compiler does not
// notice a name that no longer matches its control.
constexpr std::initializer_list<const char*> PlugAndPlayControls = {"PlugAndPlayCbo", "PlugAndPlayCboLabel",
                                                                    "PlugAndPlayMemo"};
constexpr std::initializer_list<const char*> SupplyControls = {"MotorSupplyVoltageCbo", "MotorSupplyVoltageCboLabel"};
// The two captions end in "_Name" because CreateDriveSettingsSheets renames the sheet's
// "..._EditLabel" labels; before that step these names find nothing.
constexpr std::initializer_list<const char*> VoltageControls = {
    "RegRes_TurnOn_Edit", "RegRes_TurnOn_EditUnit", "RegRes_TurnOn_Name",
    "RegRes_TurnOff_Edit", "RegRes_TurnOff_EditUnit", "RegRes_TurnOff_Name"};
// "BrakeMode_SwitchOn_Chk" is left out on purpose: it has a condition of its own in
// UpdateVisibilityControllerSettings, on top of the one for this group.
constexpr std::initializer_list<const char*> BrakeControls = {
    "BrakePnl", "BrakeSettings_ApplyDelayEdt", "BrakeSettings_ApplyDelayEdtLabel", "BrakeSettings_ApplyDelayEdtUnit",
    "BrakeSettings_ReleaseDelayEdt", "BrakeSettings_ReleaseDelayEdtLabel", "BrakeSettings_ReleaseDelayEdtUnit",
    "BrakeMode_OperationEnabled_Chk", "BrakeMode_Abort_Chk", "BrakeMode_QuickStop_Chk"};
// The brake controls are shown only if all of these exist; "BrakeMode_SwitchOn" is optional and
// therefore not listed.
constexpr std::initializer_list<const char*> BrakeParameters = {
    "BrakeMode_OperationEnabled", "BrakeMode_Abort", "BrakeMode_QuickStop", "BrakeSettings_ApplyDelay",
    "BrakeSettings_ReleaseDelay"};
// Check box and its parameter. The last pair may lack its parameter although the brake group is
// shown, so a loop that runs over this table for visible controls has to ask for the parameter
// first.
constexpr std::pair<const char*, const char*> BrakeBoxes[] = {
    {"BrakeMode_OperationEnabled_Chk", "BrakeMode_OperationEnabled"}, {"BrakeMode_Abort_Chk", "BrakeMode_Abort"},
    {"BrakeMode_QuickStop_Chk", "BrakeMode_QuickStop"}, {"BrakeMode_SwitchOn_Chk", "BrakeMode_SwitchOn"}};
constexpr std::pair<const char*, const char*> BrakeDelays[] = {
    {"BrakeSettings_ApplyDelayEdt", "BrakeSettings_ApplyDelay"},
    {"BrakeSettings_ReleaseDelayEdt", "BrakeSettings_ReleaseDelay"}};

// Edit and its parameter. The unit label is found from the edit's name plus "Unit", so a new row
// here also needs a label such as "P_GainEditUnit".
constexpr std::pair<const char*, const char*> GainEdits[] = {{"P_GainEdit", "P_Gain_SetA"},
                                                            {"D_GainEdit", "D_Gain_SetA"},
                                                            {"I_GainEdit", "I_Gain_SetA"},
                                                            {"D_FilterTimeEdit", "D_FilterTime_SetA"},
                                                            {"NoiseDeadBandEdit", "NoiseDeadBandSetA"}};
constexpr std::initializer_list<const char*> NoiseFilterPanel = {
    "NoiseFilterLbl", "NoiseFilterChkBox", "NoiseDeadBandEdit", "NoiseDeadBandEditLabel", "NoiseDeadBandEditUnit"};
// Stems of names: "_SetA" makes the parameter, "Soft" or "Stiff" the preset value. "P_Gain" thus
// leads to "P_Gain_SetA", "P_GainSoft" and "P_GainStiff".
constexpr const char* Gains[] = {"P_Gain", "D_Gain", "I_Gain"};
// The noise filter panel without its heading and check box, so that the dead band can be greyed
// while the box stays usable for switching the filter on.
constexpr std::initializer_list<const char*> DeadBandControls = {"NoiseDeadBandEdit", "NoiseDeadBandEditLabel",
                                                                 "NoiseDeadBandEditUnit"};

// The form row that holds Field.
int RowOf(const QFormLayout& Form, QWidget* Field) {
  // Stays -1 if Field is not itself an item of the form, for example because it sits in a
  // container widget; the container must then be passed. QFormLayout::insertRow appends a row at
  // the end when given -1.
  int row = -1;
  QFormLayout::ItemRole role;
  Form.getWidgetPosition(Field, &row, &role);
  return row;
}

// Names without a control are skipped here, unlike in the page methods, which use the result of
// findChild directly.
void EnableControls(QWidget* Sheet, std::initializer_list<const char*> Names, bool Enabled) {
  for (const char* name : Names)
    if (auto* control = Sheet->findChild<QWidget*>(name)) control->setEnabled(Enabled);
}

}  // namespace

// Completes both sheets with the controls that the init and visibility methods later look up by
// name and mostly use without a null check. It therefore has to run once, before either page is
// initialised or shown.
void TMotorWizardDialog::CreateDriveSettingsSheets() {
  QWidget* drive = Sheet("tsControllerSettings");
  for (const auto& [from, to] : {std::pair{"RegRes_TurnOn_EditLabel", "RegRes_TurnOn_Name"},
                                 std::pair{"RegRes_TurnOff_EditLabel", "RegRes_TurnOff_Name"}})
    drive->findChild<QLabel*>(from)->setObjectName(to);
  auto* memo = Named(new QPlainTextEdit(drive), "PlugAndPlayMemo");
  memo->setReadOnly(true);
  memo->setMaximumHeight(110);
  auto* driveForm = static_cast<QFormLayout*>(drive->layout());
  // One row below the combo box, so the explanation follows the choice it explains.
  driveForm->insertRow(RowOf(*driveForm, drive->findChild<QWidget*>("PlugAndPlayCbo")) + 1, memo);
  auto* brake = Named(new QLabel("Brake", drive), "BrakePnl");
  QFont bold = brake->font();
  bold.setBold(true);
  brake->setFont(bold);
  // Inserted at the check box's own row, which pushes the box down and leaves the bold text above
  // it as the group's heading.
  driveForm->insertRow(RowOf(*driveForm, drive->findChild<QWidget*>("BrakeMode_OperationEnabled_Chk")), brake);
  const std::pair<const char*, const char*> boxes[] = {
      {"BrakeMode_OperationEnabled_Chk", "Status Word Operation Enabled"},
      {"BrakeMode_Abort_Chk", "Abort"},
      {"BrakeMode_QuickStop_Chk", "Quick Stop"},
      {"BrakeMode_SwitchOn_Chk", "Switch On"}};
  for (const auto& [box, caption] : boxes) {
    drive->findChild<QCheckBox*>(box)->setText(caption);
    // The label is found by the box's name plus "Label", as in "BrakeMode_Abort_ChkLabel". It is
    // used unchecked, so each box in the table needs one.
    auto* label = drive->findChild<QLabel*>(QString(box) + "Label");
    label->setProperty("WizardName", QVariant());  // the box says it itself
    label->clear();
  }

  QWidget* controller = Sheet("tsControlParameter");
  auto* form = static_cast<QFormLayout*>(controller->layout());
  // The labels are created empty; InitPagePosCtrlSetup and UpdateGainTexts give them their texts.
  const auto label = [controller](const char* Name) { return Named(new QLabel(controller), Name); };
  form->insertRow(0, label("PIDSettingLbl"));
  // The dead band edit shares a container with other controls, and only that container is an item
  // of the form; hence the parent widget is looked up, not the edit.
  form->insertRow(RowOf(*form, controller->findChild<QWidget*>("NoiseDeadBandEdit")->parentWidget()),
                  label("NoiseFilterLbl"));
  // Each preset button moves from its old place into a row of its own, next to a label that will
  // show the gains it stands for.
  for (const char* name : {"SoftBtn", "DefaultBtn", "StiffBtn"}) {
    auto* row = new QHBoxLayout;
    QWidget* button = controller->findChild<QPushButton*>(name);
    // The old layout is reached through the button's parent, so the button has to leave it before
    // setParent changes that parent.
    button->parentWidget()->layout()->removeWidget(button);
    button->setParent(controller);
    row->addWidget(button);
    // The string_view makes this a comparison of the characters; two const char pointers would be
    // compared by address.
    const char* info = name == std::string_view("SoftBtn")      ? "FF_Soft_Info"
                       : name == std::string_view("DefaultBtn") ? "FF_Default_Info"
                                                                 : "FF_Stiff_Info";
    row->addWidget(label(info), 1);
    form->addRow(row);
  }
  auto* info = label("PIDInfoLbl");
  info->setWordWrap(true);
  form->addRow(info);
}

// Hooks the dialog's methods into catalog pages 19 and 5, through which the manager reaches them.
// The callbacks hold the dialog's this pointer, so they must not be called after the dialog is
// gone. Both pages must exist in the catalog, as the pointers are dereferenced at once.
void TMotorWizardDialog::BindDriveSettingsPages() {
  TWizardPage& drive = *FManager.GetCatalogPage(19);
  drive.InitPage = [this] { InitPageControllerSettings(); };
  drive.UpdateVisibility = [this] { UpdateVisibilityControllerSettings(); };
  TWizardPage& controller = *FManager.GetCatalogPage(ControllerPageID);
  controller.InitPage = [this] { InitPagePosCtrlSetup(); };
  controller.UpdateVisibility = [this] { UpdateVisibilityPosCtrlSetup(); };
}

// ---- Drive settings ----

void TMotorWizardDialog::InitPageControllerSettings() {
  // Fills captions and values without regard to whether a control will be seen;
  // UpdateVisibilityControllerSettings decides that separately.
  QWidget* sheet = Sheet("tsControllerSettings");
  CaptionBoundLabels(sheet);
  // The unit label's name is built from the edit's: "RegRes_TurnOn_Edit" gives
  // "RegRes_TurnOn_EditUnit". The drive name has no unit and passes a null label.
  const auto edit = [this, sheet](const char* Edit, const char* Name, bool WithUnit) {
    UpdateEditBox(sheet->findChild<QLineEdit*>(Edit),
                  WithUnit ? sheet->findChild<QLabel*>(QString(Edit) + "Unit") : nullptr, Name);
  };
  const auto caption = [this](const char* Name) { return ItemCaption(Name); };
  edit("DriveNameEdit", "DriveName", false);
  sheet->findChild<QLabel*>("DriveNameEditLabel")->setText(caption("DriveName"));
  UpdateComboBox(sheet->findChild<QComboBox*>("PlugAndPlayCbo"), "PlugAndPlay");
  UpdateComboBox(sheet->findChild<QComboBox*>("MotorSupplyVoltageCbo"), "Motor_Power_Supply");
  for (const auto& [name, control] : {std::pair{"PlugAndPlay", "PlugAndPlayCboLabel"},
                                      std::pair{"Motor_Power_Supply", "MotorSupplyVoltageCboLabel"},
                                      std::pair{"RegRes_Mode", "RegenerationResistorTypeCboLabel"},
                                      std::pair{"RegRes_Type", "RegenerationResistorAltTypeCboLabel"},
                                      std::pair{"BrakeSettings_ApplyDelay", "BrakeSettings_ApplyDelayEdtLabel"},
                                      std::pair{"BrakeSettings_ReleaseDelay", "BrakeSettings_ReleaseDelayEdtLabel"}})
    sheet->findChild<QLabel*>(control)->setText(caption(name));
  // Without the parameter the label keeps the text it already has; the same holds for the turn-off
  // voltage.
  if (FManager.GetWizParExists("RegRes_TurnOn_Voltage"))
    sheet->findChild<QLabel*>("RegRes_TurnOn_Name")->setText(caption("RegRes_TurnOn_Voltage"));
  if (FManager.GetWizParExists("RegRes_TurnOff_Voltage"))
    sheet->findChild<QLabel*>("RegRes_TurnOff_Name")->setText(caption("RegRes_TurnOff_Voltage"));
  // Both resistor combo boxes are filled, though at most one is shown: which one depends on the
  // connected drive and is settled with the visibility.
  UpdateComboBox(sheet->findChild<QComboBox*>("RegenerationResistorTypeCbo"), "RegRes_Mode");
  UpdateComboBox(sheet->findChild<QComboBox*>("RegenerationResistorAltTypeCbo"), "RegRes_Type");
  edit("RegRes_TurnOn_Edit", "RegRes_TurnOn_Voltage", true);
  edit("RegRes_TurnOff_Edit", "RegRes_TurnOff_Voltage", true);
  for (const auto& [control, name] : BrakeDelays) edit(control, name, true);
  for (const auto& [box, name] : BrakeBoxes) UpdateCheckBox(sheet->findChild<QCheckBox*>(box), name);
}

// Works through four independent groups: plug and play, supply, resistor and brake. Each is hidden
// when its parameters are not in the wizard's data. The brake comes last because the method
// returns early without it, so a new group belongs before that return.
void TMotorWizardDialog::UpdateVisibilityControllerSettings() {
  QWidget* sheet = Sheet("tsControllerSettings");
  sheet->findChild<QPlainTextEdit*>("PlugAndPlayMemo")
      ->setPlainText(KeyText(u"PlugAndPlay_1") + "\n \n" + KeyText(u"PlugAndPlay_2") + "\n \n" +
                     KeyText(u"PlugAndPlay_3") + "\n \n" + KeyText(u"PlugAndPlay_4"));
  if (FManager.GetWizParExists("PlugAndPlay")) {
    auto* box = sheet->findChild<QComboBox*>("PlugAndPlayCbo");
    UpdateComboBox(box, "PlugAndPlay");
    // Two rights with different effects: without reading the whole group disappears, while with
    // reading but no writing it is shown with a greyed combo box.
    const auto [canRead, canWrite] = ParPermission(PlugAndPlayUPID);
    ShowControls(sheet, PlugAndPlayControls, canRead);
    box->setEnabled(canWrite);
  } else {
    ShowControls(sheet, PlugAndPlayControls, false);
  }
  ShowControls(sheet, SupplyControls, FManager.GetWizParExists("Motor_Power_Supply"));
  if (FManager.GetWizParExists("RegRes_Mode")) {
    const TParameterService* service = FManager.ParameterService();
    // Without a parameter service the drive's own modes count as absent, and the alternative combo
    // box is shown. The two calls below use opposite conditions, so exactly one of the boxes is
    // visible.
    const bool modes = service && service->FindParameter(RegResModeUPID);
    ShowControls(sheet, {"RegenerationResistorTypeCbo", "RegenerationResistorTypeCboLabel"}, modes);
    ShowControls(sheet, {"RegenerationResistorAltTypeCbo", "RegenerationResistorAltTypeCboLabel"}, !modes);
    // Judged by "RegRes_Mode" whichever of the two combo boxes is shown.
    ShowControls(sheet, VoltageControls, NumberOf("RegRes_Mode") == RegResWithVoltages);
  } else {
    ShowControls(sheet, {"RegenerationResistorTypeCbo", "RegenerationResistorTypeCboLabel",
                         "RegenerationResistorAltTypeCbo", "RegenerationResistorAltTypeCboLabel"}, false);
    ShowControls(sheet, VoltageControls, false);
  }
  // One missing parameter is enough to hide the whole brake group, including the parts whose
  // parameters do exist.
  const bool brake = std::all_of(BrakeParameters.begin(), BrakeParameters.end(),
                                 [this](const char* Name) { return FManager.GetWizParExists(Name); });
  ShowControls(sheet, BrakeControls, brake);
  ShowControls(sheet, {"BrakeMode_SwitchOn_Chk"}, brake && FManager.GetWizParExists("BrakeMode_SwitchOn"));
  // The updates below read parameters that are only known to exist once the check above has
  // passed.
  if (!brake) return;
  for (const auto& [control, name] : BrakeDelays)
    UpdateEditBox(sheet->findChild<QLineEdit*>(control), sheet->findChild<QLabel*>(QString(control) + "Unit"), name);
  // The check matters for "BrakeMode_SwitchOn", which the test for the brake group does not cover.
  for (const auto& [box, name] : BrakeBoxes)
    if (FManager.GetWizParExists(name)) UpdateCheckBox(sheet->findChild<QCheckBox*>(box), name);
}

// ---- Position controller ----

void TMotorWizardDialog::InitPagePosCtrlSetup() {
  // Runs as the page's init and again at the start of UpdateVisibilityPosCtrlSetup, so it must be
  // harmless when repeated: it only sets texts and shows current values.
  QWidget* sheet = Sheet("tsControlParameter");
  CaptionBoundLabels(sheet);
  const auto label = [sheet](const char* Name) { return sheet->findChild<QLabel*>(Name); };
  label("PIDSettingLbl")->setText(KeyText(u"PID_Setting"));
  label("P_GainEditLabel")->setText(KeyText(u"P_Gain"));
  label("D_GainEditLabel")->setText(KeyText(u"D_Gain"));
  label("I_GainEditLabel")->setText(KeyText(u"I_Gain"));
  // This caption comes from the parameter itself, not from the translated keys; without the
  // parameter the label stays as it is.
  if (const TWizardParameter* filter = FManager.GetWizParWithName("D_FilterTime_SetA"))
    label("D_FilterTimeEditLabel")->setText(AnsiToQString(filter->GetCaption()));
  label("NoiseFilterLbl")->setText(KeyText(u"Noise_Filter") + ":");
  label("NoiseDeadBandEditLabel")->setText(KeyText(u"Dead_Band"));
  NoiseFilterChkBox->setText(KeyText(u"EnableNoiseFilter"));
  sheet->findChild<QPushButton*>("SoftBtn")->setText(KeyText(u"Set_Default_Soft"));
  sheet->findChild<QPushButton*>("DefaultBtn")->setText(KeyText(u"Set_Default"));
  sheet->findChild<QPushButton*>("StiffBtn")->setText(KeyText(u"Set_Default_Stiff"));
  label("PIDInfoLbl")->setText(KeyText(u"PID_Info"));
  for (const auto& [edit, name] : GainEdits)
    UpdateEditBox(sheet->findChild<QLineEdit*>(edit), sheet->findChild<QLabel*>(QString(edit) + "Unit"), name);
  if (HasGainPresets(static_cast<int>(NumberOf("Actuator_Type")))) UpdateGainTexts();
}

// Writes the three texts beside the preset buttons, each with P, D and I. The default text takes
// the default values of the "_SetA" parameters, the soft and stiff ones take the preset values of
// the wizard's data.
void TMotorWizardDialog::UpdateGainTexts() {
  QWidget* sheet = Sheet("tsControlParameter");
  double factor = Wizard_FactorValue_1;
  // For axis type 1 the display factor is divided by the gripper's scale, so a scale of 4 leaves a
  // quarter of it.
  const TWizardParameter* axis = FManager.GetWizParWithName("AxisType");
  // A gripper's scale of 0 would make every gain infinite: the texts keep the plain factor.
  if (axis && NumberOf("AxisType") == 1 && FManager.GetWizParExists("GripperPosScale") &&
      NumberOf("GripperPosScale") != 0)
    factor /= NumberOf("GripperPosScale");
  const TUnitService* units = FManager.UnitService();
  const TUnitSystem system = units ? units->GetUnitSystem() : usSI;
  // Value is in SI units. It passes through the unit's integer form before it becomes text in the
  // user's unit system, so the text shows the gain at the resolution of that integer.
  const auto number = [&](double Value, std::int32_t UUID) {
    const TDeviceUnit& unit = Unit(UUID);
    return AnsiToQString(unit.IntToValStr(unit.ValToInt(Value, usSI), system, factor, false, DisplayRounding()));
  };
  // A missing parameter or preset value shows as 0 instead of failing. The unit is taken from the
  // preset value if there is one, else from the parameter, else it is -1.
  const auto gain = [&](const char* Gain, const char* Preset) {
    const auto* par = dynamic_cast<const TWizParDouble*>(FManager.GetWizParWithName(AnsiString(Gain) + "_SetA"));
    const std::int32_t uuid = par ? par->FUUID : -1;
    // A null Preset asks for the default value.
    if (!Preset) return number(par ? par->FDefaultValue : 0.0, uuid);
    const auto* value = dynamic_cast<const TWizValDouble*>(FManager.GetWizValWithName(AnsiString(Gain) + Preset));
    return number(value ? value->FValue : 0.0, value ? value->FUUID : uuid);
  };
  // Gives for example "(P=10, D=5, I=0)".
  const auto text = [&](const char* Preset) {
    return "(P=" + gain("P_Gain", Preset) + ", D=" + gain("D_Gain", Preset) + ", I=" + gain("I_Gain", Preset) + ")";
  };
  sheet->findChild<QLabel*>("FF_Soft_Info")->setText(text("Soft"));
  sheet->findChild<QLabel*>("FF_Default_Info")->setText(text(nullptr));
  sheet->findChild<QLabel*>("FF_Stiff_Info")->setText(text("Stiff"));
}

// Refreshes the page's texts and values, then decides what is shown. Two things count: whether the
// family has presets at all, and which gains the loaded data offers.
void TMotorWizardDialog::UpdateVisibilityPosCtrlSetup() {
  QWidget* sheet = Sheet("tsControlParameter");
  InitPagePosCtrlSetup();
  UpdateEditBox(sheet->findChild<QLineEdit*>("NoiseDeadBandEdit"), sheet->findChild<QLabel*>("NoiseDeadBandEditUnit"),
                "NoiseDeadBandSetA");
  const bool presets = HasGainPresets(static_cast<int>(NumberOf("Actuator_Type")));
  // A preset is offered only with gains to set and, soft or stiff, with values of its own:
  // without them its button would set nothing and its text show only zeros.
  const bool gains = OffersGain("_SetA");
  // The heading stays as long as one edit below it has something to offer, be it a gain or the
  // filter time.
  ShowControls(sheet, {"PIDSettingLbl"}, gains || OffersValue("D_FilterTime_SetA"));
  // The default button does not depend on the family, since its values are the parameters' own
  // defaults.
  ShowControls(sheet, {"DefaultBtn", "FF_Default_Info"}, gains);
  const bool soft = presets && gains && OffersGain("Soft"), stiff = presets && gains && OffersGain("Stiff");
  ShowControls(sheet, {"SoftBtn", "FF_Soft_Info"}, soft);
  ShowControls(sheet, {"StiffBtn", "FF_Stiff_Info"}, stiff);
  // The info tells soft from stiff.
  ShowControls(sheet, {"PIDInfoLbl"}, soft || stiff);
  // The noise filter shows only the dead band of the file; a drive without it disables it.
  ShowControls(sheet, NoiseFilterPanel, presets && OffersValue("NoiseDeadBandSetA"));
  // For other families the noise filter panel has just been hidden, so its state and warning are
  // not worked out.
  if (!presets) return;
  UpdateNoiseFilter();
  UpdateInfoView();
}

// Set is the ending added to each stem, so the same test serves the parameters ("_SetA") and the
// presets ("Soft", "Stiff").
bool TMotorWizardDialog::OffersGain(const char* Set) const {
  return std::any_of(std::begin(Gains), std::end(Gains),
                     [this, Set](const char* Gain) { return OffersValue(AnsiString(Gain) + Set); });
}

// Brings check box, dead band controls and warning in line with the parameter. There are three
// states: no parameter in the drive's tree, where everything is greyed; a dead band of practically
// 0, where only the box can be used; and a real dead band, which is compared with a threshold.
void TMotorWizardDialog::UpdateNoiseFilter() {
  QWidget* sheet = Sheet("tsControlParameter");
  auto* band = dynamic_cast<TWizParDouble*>(FManager.GetWizParWithName("NoiseDeadBandSetA"));
  if (!band || !band->FFoundInTree) {
    NoiseFilterChkBox->setChecked(false);
    NoiseFilterChkBox->setEnabled(false);
    EnableControls(sheet, {"NoiseFilterLbl"}, false);
    EnableControls(sheet, DeadBandControls, false);
    return;
  }
  NoiseFilterChkBox->setEnabled(true);
  EnableControls(sheet, {"NoiseFilterLbl"}, true);
  // The filter is off, but the box stays enabled so that the user can switch it on. An earlier
  // warning is removed, as it spoke of a dead band that no longer applies.
  if (band->FRuleValue < SmallestDeadBand) {
    NoiseFilterChkBox->setChecked(false);
    EnableControls(sheet, DeadBandControls, false);
    band->FWarnFlag = false;
    band->FInfoText.clear();
    return;
  }
  // setChecked emits toggled when the state changes. The flag is up for this one call, to mark the
  // change as the page's own, and has to drop right after it so that a later click is not taken
  // for one.
  NotChangeNoiseDeadBandFlag = true;
  NoiseFilterChkBox->setChecked(true);
  NotChangeNoiseDeadBandFlag = false;
  EnableControls(sheet, DeadBandControls, true);
  const auto sensor = static_cast<std::int64_t>(NumberOf("ExtSensor_Type"));
  // For the sensor types not named above, a resolution of 1e-6 gives a threshold of 5e-6: a dead
  // band of 4e-6 passes and one of 6e-6 warns. Without a sensor the resolution is not used and the
  // parameter's default times 5 is the limit.
  const double resolution = NumberOf("ExtSensor_Resolution");
  // Five sensor periods; a sine/cosine period is 500 interpolated steps (5/500 as 1/100,
  // which keeps a 1 µm sensor's bound at exactly 1e-8).
  const double threshold = sensor == NoSensor           ? 5 * band->FDefaultValue
                           : sensor == SineCosineSensor ? resolution / 100
                                                        : resolution * 5;
  // A dead band equal to the threshold does not warn. Flag and text are set together, so no text
  // is left behind when the warning ends.
  band->FWarnFlag = band->FRuleValue > threshold;
  band->FInfoText = band->FWarnFlag ? WideToAnsi(GetInfoSysText(u"NoiseFilterDeadBandWarning")) : AnsiString();
}

}  // namespace vt
