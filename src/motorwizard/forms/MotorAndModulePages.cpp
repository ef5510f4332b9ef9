// The motor wizard window's pages that complete the motor: the cooling flange, the
// extension cables of linear and rotary motors, the rotary actuator and the linear module
// selection, and the generic motor's electrical, thermal and commutation data.
#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <initializer_list>

#include "motorwizard/MotorWizardManager.h"
#include "motorwizard/WizardItems.h"
#include "motorwizard/WizardPages.h"
#include "motorwizard/forms/MotorWizardDialog.h"
#include "motorwizard/forms/SheetRows.h"
#include "platform/NumberText.h"
#include "ui/forms/NamedControl.h"

namespace vt {

namespace {


// A combo box without a choice has the index -1, so the first entry, index 0, counts as selected.
bool Selected(QWidget* Sheet, const char* Combo) { return Sheet->findChild<QComboBox*>(Combo)->currentIndex() >= 0; }

// The button only passes its click on to the action, so all change buttons lead to the same
// command. Its caption is set later, when the page is initialised.
QPushButton* ChangeButton(QWidget* Sheet, const char* Name, QAction* Action) {
  auto* button = Named(new QPushButton(Sheet), Name);
  QObject::connect(button, &QPushButton::clicked, Action, &QAction::trigger);
  return button;
}

// The file memo and the button that changes the actuator, in the first row.
void AddFileRow(QWidget* Sheet, const char* Memo, const char* Button, QAction* Action) {
  auto* memo = Named(new QLineEdit(Sheet), Memo);
  memo->setReadOnly(true);
  auto* row = new QHBoxLayout;
  row->addWidget(memo, 1);
  row->addWidget(ChangeButton(Sheet, Button, Action));
  // Row 0 puts the memo and its button above the bound rows, across both columns.
  SheetForm(Sheet)->insertRow(0, row);
}

// The generic motor's numbers that must be above 0, in the order they are checked.
constexpr std::initializer_list<const char*> GenericMotorNumbers = {
    "PhasePhase_Resistance", "Coil_Resistance_Definition_Temp", "PhasePhase_Inductance", "BEMFConstant",
    "NoOfPolePairs", "Maximal_Current", "Nominal_Current", "Maximal_Motor_Supply_Voltage", "Motor_Mass",
    "TempModelPar_MaxWindingTemp", "TempModelPar_EnvironmentTemp", "Temp_Sens_Warning_Temp", "Temp_Sens_Error_Temp"};

}  // namespace

// ---- Building the sheets ----

void TMotorWizardDialog::CreateMotorAndModuleSheets() {
  {
    QWidget* sheet = Sheet("MotorCooling");
    AddText(sheet, "FlangeLabel", 0);
    // Gives the row's label the name under which InitPageMotorCooling looks it up; the two must
    // stay the same.
    RowLabel(sheet, "FlangeCbo", "FlangeTypeLabel");
    AddText(sheet, "FlangeSelDescriptionLabel");
    AddText(sheet, "FlangeInfoTextLabel");
  }
  {
    QWidget* sheet = Sheet("tsCableParameter");
    // Builds names such as "Cable1TypeLabel", which InitPageCable puts together again from segment
    // and suffix. The text passed lives in a temporary that ends with the statement.
    for (const char* control : {"Cable1Type", "Cable1Length", "Cable1Section", "Cable2Type", "Cable2Length",
                                "Cable2Section"})
      RowLabel(sheet, control, (QString(control) + "Label").toLatin1().constData());
    // Each segment's rows together, under its heading.
    AddText(sheet, "Cable1Label");
    OrderRows(sheet, {"Cable1Type", "Cable1Length", "Cable1Section"});
    AddText(sheet, "Cable2Label");
    OrderRows(sheet, {"Cable2Type", "Cable2Length", "Cable2Section"});
    AddText(sheet, "ExtensionCableInfoTextLabel");
  }
  {
    QWidget* sheet = Sheet("tsRotMotSettings");
    // The button is connected to NewMotAct at once, so the action must have been created before
    // the sheets are built.
    AddFileRow(sheet, "RotMotADFFileMemo", "ChangeBtn2", NewMotAct);
    RowLabel(sheet, "RotMotCbo", "RotMotTypeLabel");
  }
  {
    QWidget* sheet = Sheet("tsRotMotCable");
    AddText(sheet, "CableLabel", 0);
    RowLabel(sheet, "CableLengthEdt", "CableLength");
    RowLabel(sheet, "CableSectionCbo", "CableSection");
    // From here on the unit label is found only as "CableLengthUnit"; a search by the edit's name
    // plus "Unit" no longer reaches it.
    sheet->findChild<QLabel*>("CableLengthEdtUnit")->setObjectName("CableLengthUnit");
  }
  {
    QWidget* sheet = Sheet("tsLinearModuleSettings");
    AddFileRow(sheet, "LinearModuleADFFileMemo", "LinearModuleADFChangeBtn", NewMotAct);
    RowLabel(sheet, "LinearModuleGuideUnitCbo", "LinearModuleGuideUnitLabel");
    RowLabel(sheet, "LinearModuleStatorCbo", "LinearModuleStatorLabel");
    RowLabel(sheet, "LinearModuleSliderCbo", "LinearModuleSliderLabel");
    RowLabel(sheet, "LinearModuleCoolingTypeCbo", "LinearModuleCoolingTypeLabel");
    auto* filter = Named(new QLineEdit(sheet), "FilterEdtBox");
    auto* filterLabel = Named(new QLabel("Filter:", sheet), "SliderFilterLbl");
    // textEdited reports typing only, not a text set by code. The filter narrows the slider list
    // until UpdateVisibilityLinearModuleSettings refills it without a filter.
    connect(filter, &QLineEdit::textEdited, this, [this, sheet, filter] {
      Guarded([&] {
        UpdateComboBox_withFilter(sheet->findChild<QComboBox*>("LinearModuleSliderCbo"), "Slider",
                                  QStringToAnsi(filter->text()));
      });
    });
    // The cascade's order: guide unit, stator, slider with its filter, cooling.
    OrderRows(sheet, {"LinearModuleGuideUnitCbo", "LinearModuleStatorCbo", "LinearModuleSliderCbo"});
    // Added between the two OrderRows calls, so the filter lands below the slider and above the
    // cooling type.
    SheetForm(sheet)->addRow(filterLabel, filter);
    OrderRows(sheet, {"LinearModuleCoolingTypeCbo"});
  }
  {
    QWidget* sheet = Sheet("tsGM_MotorSettings");
    auto* top = new QHBoxLayout;
    // The stretch in front pushes the button to the right edge.
    top->addStretch();
    top->addWidget(ChangeButton(sheet, "GenMotors_ChangeMotor", NewMotAct));
    SheetForm(sheet)->insertRow(0, top);
    auto* constant = Named(new QComboBox(sheet), "ConstDropBox");
    // The order of the entries is fixed by GMSettings_Init, which takes index 1 as the torque
    // constant.
    constant->addItems({"BEMF constant", "Torque constant"});
    constant->setCurrentIndex(0);
    // activated is sent only when the user picks an entry, so the preset index above does not
    // start a computation while the sheets are still being built.
    connect(constant, &QComboBox::activated, this, [this] { Guarded([this] { GMSettings_Init(); }); });
    int row = 0;
    // Asks the form for the present row of the BEMF box and inserts the selection there, which
    // moves the box one row down: the choice stands directly above the number it governs. FieldOf
    // supplies the widget that sits in the form.
    SheetForm(sheet)->getWidgetPosition(FieldOf(sheet, "GM_BEMF_Edt"), &row, nullptr);
    SheetForm(sheet)->insertRow(row, constant);
    // The sensor's temperatures last, in the sheet's own form so that they line up with the rest.
    OrderRows(sheet, {"GM_SensWarnTemp_Edt", "GM_SensErrorTemp_Edt"});
  }
  {
    QWidget* sheet = Sheet("tsGM_Commutation");
    // The two panels gather controls that appear together, so that GMCommutation_Init can show or
    // hide each group with one call.
    RowPanel(sheet, "GM_HallSwitchPnl", {"GM_HallSwitchesModeCbo", "GM_InvertHallSwitchesCbo"});
    RowPanel(sheet, "GM_PhaseSearchPnl", {"GM_PhaseSearchModeCbo", "GM_PatternCurrentEdt"});
  }
}

// Ties the page numbers to their handlers: init, then the update after a change, then the check
// before the page may be left. Pages 9 and 10 need only an init, and only pages 14 and 20 have a
// finish check.
void TMotorWizardDialog::BindMotorAndModulePages() {
  using D = TMotorWizardDialog;
  BindPage(1, &D::InitPageMotorCooling, &D::UpdateVisibilityMotorCooling);
  BindPage(2, &D::InitPageCable, &D::UpdateVisibilityCable);
  BindPage(9, &D::InitPageRotMotSettings);
  BindPage(10, &D::InitPageRotMotCable);
  BindPage(14, &D::InitPageLinearModuleSettings, &D::UpdateVisibilityLinearModuleSettings,
           &D::FinishCheckLinearModuleSettings);
  BindPage(20, &D::GMSettings_Init, &D::GMSettings_UpdateVisibility, &D::GMSettings_FinishCheck);
  BindPage(21, &D::GMCommutation_Init, &D::GMCommutation_UpdateVisibility);
}

// ---- Cooling and cables ----

void TMotorWizardDialog::InitPageMotorCooling() {
  QWidget* sheet = Sheet("MotorCooling");
  // Runs before the texts are set, so that the captions below are the ones that remain.
  InitPageControls(sheet);
  sheet->findChild<QLabel*>("FlangeLabel")->setText(KeyText(u"Cooling_Flange"));
  sheet->findChild<QLabel*>("FlangeTypeLabel")->setText(KeyCaption(u"Type"));
  sheet->findChild<QLabel*>("FlangeInfoTextLabel")->setText(KeyText(u"FlangeInfoText"));
}

void TMotorWizardDialog::UpdateVisibilityMotorCooling() {
  // A missing "Flange", or one that is no enumeration, gives a null pointer and so an empty
  // description.
  const auto* flange = dynamic_cast<const TWizParEnum*>(FManager.GetWizParWithName("Flange"));
  const QString description =
      flange ? AnsiToQString(flange->GetChildDescription(flange->GetItemIndex(flange->FRuleValue))) : QString();
  // An empty description clears the label, so that the words "for example" never stand there
  // alone.
  Sheet("MotorCooling")
      ->findChild<QLabel*>("FlangeSelDescriptionLabel")
      ->setText(description.isEmpty() ? QString() : KeyText(u"For_Example") + " " + description);
}

void TMotorWizardDialog::InitPageCable() {
  QWidget* sheet = Sheet("tsCableParameter");
  InitPageControls(sheet);
  sheet->findChild<QLabel*>("Cable1Label")->setText(KeyText(u"First_Ext_Cable_Seg"));
  sheet->findChild<QLabel*>("Cable2Label")->setText(KeyText(u"Second_Ext_Cable_Seg"));
  // Two segments times three suffixes give the six label names, from "Cable1TypeLabel" to
  // "Cable2SectionLabel".
  for (const char* segment : {"Cable1", "Cable2"})
    for (const auto& [control, key] : {std::pair{"TypeLabel", u"Type"}, std::pair{"LengthLabel", u"Length"},
                                       std::pair{"SectionLabel", u"Cross_Section"}})
      sheet->findChild<QLabel*>(QString(segment) + control)->setText(KeyCaption(key));
  sheet->findChild<QLabel*>("ExtensionCableInfoTextLabel")->setText(KeyText(u"ExtensionCableInfoText"));
}

// The type of each segment decides its rows: 0 hides length and section, 1 shows both, any other
// value shows the length alone.
void TMotorWizardDialog::UpdateVisibilityCable() {
  QWidget* sheet = Sheet("tsCableParameter");
  for (const char* segment : {"Cable1", "Cable2"}) {
    const AnsiString type = AnsiString(segment) + "_Type";
    // Without the type parameter there is nothing to decide by, and the segment's rows stay as
    // they are.
    if (!FManager.GetWizParExists(type)) continue;
    const double c = NumberOf(type.c_str());
    ShowRow(sheet, (AnsiString(segment) + "Section").c_str(), c == 1);
    ShowRow(sheet, (AnsiString(segment) + "Length").c_str(), c != 0);
  }
}

// ---- Rotary motors ----

void TMotorWizardDialog::InitPageRotMotSettings() {
  QWidget* sheet = Sheet("tsRotMotSettings");
  InitPageControls(sheet);
  auto* memo = sheet->findChild<QLineEdit*>("RotMotADFFileMemo");
  memo->setText(AnsiToQString(DefinitionFileName()));
  // The tooltip repeats the whole text, which may be longer than the box can show.
  memo->setToolTip(memo->text());
  sheet->findChild<QPushButton*>("ChangeBtn2")->setText(KeyText(u"Change_Actuator") + " ...");
  sheet->findChild<QLabel*>("RotMotTypeLabel")->setText(KeyCaption(u"Actuator_Type"));
}

void TMotorWizardDialog::InitPageRotMotCable() {
  QWidget* sheet = Sheet("tsRotMotCable");
  InitPageControls(sheet);
  sheet->findChild<QLabel*>("CableLabel")->setText(KeyText(u"Motor_Cable"));
  // "CableLength" and "CableSection" are the row labels named in CreateMotorAndModuleSheets; the
  // inputs are "CableLengthEdt" and "CableSectionCbo".
  sheet->findChild<QLabel*>("CableLength")->setText(KeyCaption(u"Length"));
  sheet->findChild<QLabel*>("CableSection")->setText(KeyCaption(u"Cross_Section"));
}

// ---- The linear module ----

void TMotorWizardDialog::InitPageLinearModuleSettings() {
  QWidget* sheet = Sheet("tsLinearModuleSettings");
  InitPageControls(sheet);
  auto* memo = sheet->findChild<QLineEdit*>("LinearModuleADFFileMemo");
  memo->setText(AnsiToQString(DefinitionFileName()));
  memo->setToolTip(memo->text());
  sheet->findChild<QPushButton*>("LinearModuleADFChangeBtn")->setText(KeyText(u"Change_Actuator") + " ...");
  // Pairs each label name given at creation with its text key.
  for (const auto& [label, key] : {std::pair{"LinearModuleGuideUnitLabel", u"Guide_Unit"},
                                   std::pair{"LinearModuleStatorLabel", u"Stator"},
                                   std::pair{"LinearModuleSliderLabel", u"Slider"},
                                   std::pair{"LinearModuleCoolingTypeLabel", u"Motor_Cooling"}})
    sheet->findChild<QLabel*>(label)->setText(KeyCaption(key));
}

// Walks down the cascade of guide unit, stator and cooling type. At the first open choice it flags
// that item and those depending on it, asks for the choice in the info text, hides the rows
// further down and returns. Each step passed clears its flags again, so the method can run after
// any change.
void TMotorWizardDialog::UpdateVisibilityLinearModuleSettings() {
  QWidget* sheet = Sheet("tsLinearModuleSettings");
  auto* slider = sheet->findChild<QComboBox*>("LinearModuleSliderCbo");
  UpdateComboBox(slider, "Slider");
  slider->setEnabled(false);  // the slider follows from the other choices
  // Copies the description of the chosen entry into the info text of the value Name. If the choice
  // is not an enumeration parameter, the info text is emptied; if the value does not exist,
  // nothing happens.
  const auto describe = [this](const char* Name, const char* Choice) {
    const auto* par = dynamic_cast<const TWizParEnum*>(FManager.GetWizParWithName(Choice));
    if (TWizardValue* value = FManager.GetWizValWithName(Name))
      value->FInfoText = par ? par->GetChildDescription(par->GetItemIndex(par->FRuleValue)) : AnsiString();
  };
  // These rows appear together, once a stator is chosen.
  const std::initializer_list<const char*> sliderRows = {"LinearModuleSliderCbo", "FilterEdtBox",
                                                         "LinearModuleCoolingTypeCbo"};
  // The items that follow from the stator: flagged while it is open and cleared together once it
  // is chosen.
  const std::initializer_list<const char*> motorItems = {"Stator_ArtNr", "Slider_Name", "Slider_Length",
                                                         "Slider_ArtNr", "Motor_Name", "Slider_Direction",
                                                         "Force_Constant"};
  // With no guide unit everything below is open too, so all items are flagged, but only the guide
  // unit asks for a selection. The other info texts are emptied, so that no older request remains.
  if (!Selected(sheet, "LinearModuleGuideUnitCbo")) {
    SetErrorFlags({"GuideUnit_Name", "GuideUnit_ArtNr", "GuideUnit_NominalStroke", "Stator_Name", "Cooling"}, true);
    SetErrorFlags(motorItems, true);
    SetInfoText("GuideUnit_Name", u"Please_select");
    SetInfoText("Stator_Name", u"");
    SetInfoText("Cooling", u"");
    ShowRows(sheet, {"LinearModuleStatorCbo"}, false);
    ShowRows(sheet, sliderRows, false);
    return;
  }
  SetErrorFlags({"GuideUnit_Name", "GuideUnit_ArtNr", "GuideUnit_NominalStroke"}, false);
  describe("GuideUnit_Name", "GuideUnitType");
  ShowRows(sheet, {"LinearModuleStatorCbo"}, true);
  // The guide unit is settled, so the request moves on to the stator and its row stays visible.
  if (!Selected(sheet, "LinearModuleStatorCbo")) {
    SetErrorFlags({"Stator_Name", "Cooling"}, true);
    SetErrorFlags(motorItems, true);
    SetInfoText("Stator_Name", u"Please_select");
    SetInfoText("Cooling", u"");
    ShowRows(sheet, sliderRows, false);
    return;
  }
  SetErrorFlags({"Stator_Name"}, false);
  SetErrorFlags(motorItems, false);
  describe("Stator_Name", "StatorSubType");
  ShowRows(sheet, sliderRows, true);
  // The last choice affects only its own flag and info text, hence no early return.
  const bool cooling = Selected(sheet, "LinearModuleCoolingTypeCbo");
  SetErrorFlags({"Cooling"}, !cooling);
  SetInfoText("Cooling", cooling ? u"" : u"Please_select");
}

// Asks the combo boxes themselves and not the error flags. The slider counts as well, though the
// user cannot choose it directly: the page is complete only when the other choices have led to
// one.
bool TMotorWizardDialog::FinishCheckLinearModuleSettings() const {
  QWidget* sheet = Sheet("tsLinearModuleSettings");
  for (const char* combo : {"LinearModuleGuideUnitCbo", "LinearModuleSliderCbo", "LinearModuleStatorCbo",
                            "LinearModuleCoolingTypeCbo"})
    if (!Selected(sheet, combo)) return false;
  return true;
}

// ---- The generic motor ----

void TMotorWizardDialog::GMSettings_Init() {
  QWidget* sheet = Sheet("tsGM_MotorSettings");
  sheet->findChild<QPushButton*>("GenMotors_ChangeMotor")->setText(KeyText(u"Change_Actuator") + " ...");
  // Modules and motors have different definition files; the extension that belongs to the wizard's
  // current mode is used.
  const WideString ext = FManager.FModuleWizard ? FManager.FMDFFileExt : FManager.FADFFileExt;
  const AnsiString upper = UpperCaseAnsi(WideToAnsi(ext));
  // The factor is 2 for .ADF and .ADP outside the module wizard and for .MDP inside it, otherwise
  // 1. Comparing in upper case makes the spelling of the extension irrelevant.
  const double p = (!FManager.FModuleWizard && (upper == ".ADF" || upper == ".ADP")) ||
                           (FManager.FModuleWizard && upper == ".MDP")
                       ? 2.0
                       : 1.0;
  const double kf = NumberOf("Force_Constant"), r = NumberOf("ExtSensor_Resolution2");
  // With a force constant of 108, a resolution of 0.01 and p = 2: 108 / 120 = 0.9, times 0.01,
  // divided by 0.9 and times 1000 gives 10. With p = 1 it would be 20.
  const double base = kf / (p * 60) * r / 0.9 * 1000;
  // Stores the number only if the file has a floating-point value of that name; otherwise it is
  // dropped without a message.
  const auto set = [this](const char* Name, double Value) {
    if (auto* value = dynamic_cast<TWizValDouble*>(FManager.GetWizValWithName(Name))) value->FValue = Value;
  };
  // The unit selects the factor. From a base of 10, unit 0 gives about 7.07, unit 1 about 12.25,
  // unit 2 stays at 10 and unit 3 gives about 17.32. Any other unit leaves the constant as it was.
  switch (static_cast<int>(NumberOf("BEMF_Unit"))) {
    case 0: set("BEMFConstant", base / std::sqrt(2.0)); break;
    case 1: set("BEMFConstant", base / std::sqrt(2.0) * std::sqrt(3.0)); break;
    case 2: set("BEMFConstant", base); break;
    case 3: set("BEMFConstant", base * std::sqrt(3.0)); break;
    default: break;
  }
  set("PhasePhase_Resistance", 2 * NumberOf("Coil_Resistance"));
  set("PhasePhase_Inductance", 2 * NumberOf("Coil_Inductivity"));
  // Follows the computation, so that the page is set up from the new numbers.
  InitPageControls(sheet);
  const double sensor = NumberOf("Temp_Sensor_Type");
  // The warning and error temperatures are shown only for sensor types 3 and 6.
  ShowRows(sheet, {"GM_SensWarnTemp_Edt", "GM_SensErrorTemp_Edt"}, sensor == 3 || sensor == 6);
  // The selection changes only which value the box displays; the BEMF constant is computed either
  // way. This comes after InitPageControls, so that the choice made here stands.
  const bool torque = sheet->findChild<QComboBox*>("ConstDropBox")->currentIndex() == 1;
  UpdateValueBox(sheet->findChild<QLineEdit*>("GM_BEMF_Edt"), sheet->findChild<QLabel*>("GM_BEMF_EdtUnit"),
                 torque ? "Torque_Constant" : "BEMFConstant");
}

// Each name gets its own call, as each number is judged alone. A value of exactly 0 is flagged
// too, and one that has become positive loses its flag.
void TMotorWizardDialog::FlagNotPositive(std::initializer_list<const char*> Names) {
  for (const char* name : Names) SetErrorFlags({name}, NumberOf(name) <= 0);
}

// A name is looked up as a parameter first and as a value only if there is no such parameter. A
// name that is neither counts as not flagged.
bool TMotorWizardDialog::ErrorFlagged(std::initializer_list<const char*> Names) const {
  for (const char* name : Names) {
    const TWizardParameter* par = FManager.GetWizParWithName(name);
    const TWizardValue* value = par ? nullptr : FManager.GetWizValWithName(name);
    if ((par && par->FErrorFlag) || (value && value->FErrorFlag)) return true;
  }
  return false;
}

// Runs after a change on the page. A number that the init computes, such as "BEMFConstant", is
// therefore judged by its former result, and its new one only at the next call.
void TMotorWizardDialog::GMSettings_UpdateVisibility() {
  // The flags see the values of the previous computation: the init below computes anew.
  FlagNotPositive(GenericMotorNumbers);
  GMSettings_Init();
}

// Computes nothing itself: it reads the flags that GMSettings_UpdateVisibility set last, so that
// method must have run for the answer to mean anything.
bool TMotorWizardDialog::GMSettings_FinishCheck() const { return !ErrorFlagged(GenericMotorNumbers); }

// Shows only the inputs that the commutation mode needs. Mode 5 with angle source 2 shows the
// angles and the Hall panel, mode 5 with source 5 the Hall panel alone, mode 15 with source 2 the
// angles alone, and mode 7 the phase search.
void TMotorWizardDialog::GMCommutation_Init() {
  QWidget* sheet = Sheet("tsGM_Commutation");
  InitPageControls(sheet);
  const double i = NumberOf("Com_InitMode"), a = NumberOf("Com_AngleInfoSource");
  // The angles are entered by hand only in modes 5, 6 and 15, and not when the source is 5 or 6.
  const bool angles = (i == 5 || i == 6 || i == 15) && a != 5 && a != 6;
  ShowRow(sheet, "GM_PhaseAngleEdt", angles);
  ShowRow(sheet, "GM_PhasePhaseAngleEdt", angles);
  QWidget* hall = sheet->findChild<QWidget*>("GM_HallSwitchPnl");
  QWidget* search = sheet->findChild<QWidget*>("GM_PhaseSearchPnl");
  const bool hallShown = i == 5 || i == 6 || i == 13 || i == 14;
  hall->setVisible(hallShown);
  search->setVisible(i == 7);
  // The pattern current matters only while the search panel is visible, and then only for search
  // mode 1. The existence test comes first, so a file without that parameter hides the row.
  if (i == 7)
    ShowRow(sheet, "GM_PatternCurrentEdt",
            FManager.GetWizParExists("Com_PhaseSearchMode") && NumberOf("Com_PhaseSearchMode") == 1);
}

// The whole page depends on the two choices read in the init, so a change simply runs it again.
void TMotorWizardDialog::GMCommutation_UpdateVisibility() { GMCommutation_Init(); }

}  // namespace vt
