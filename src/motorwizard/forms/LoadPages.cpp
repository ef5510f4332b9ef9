// The load and inertia pages of the motor wizard window: moved masses, mounting
// orientation with its picture of the axis, friction and constant forces, and the
// inertias of a rotary axis.
#include "motorwizard/forms/LoadPages.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "motorwizard/MotorWizardManager.h"
#include "motorwizard/WizardItems.h"
#include "motorwizard/WizardPages.h"
#include "motorwizard/forms/MotorWizardDialog.h"
#include "motorwizard/forms/SheetRows.h"
#include "parameters/units/UnitService.h"
#include "runtime/settings/Translations.h"
#include "ui/forms/NamedControl.h"

namespace vt {

namespace {

// Which values of "Move_Part" a picture row serves: mpZero only 0, mpOther every value but 0,
// mpAny both, for families drawn the same whichever part moves.
enum TMovingPart { mpAny, mpZero, mpOther };

// One row serves up to three actuator types that share their pictures. A type with one set of
// pictures per moving part has two rows, told apart by Part.
struct TLoadPictureRow {
  std::array<int, 3> Types;  // -1: no further type
  TMovingPart Part;
  // By band b4, b3, b2, b1, b0: the picture for the usual and for the other count direction.
  std::array<std::array<int, 2>, 5> Numbers;
};

// LoadPicture searches from the top and takes the first row that fits. The numbers are listed one
// by one because their order is not the same in every row: from type 12 on, the bands no longer
// count steadily down. Type 17 has a row for moving part 0 only.
constexpr TLoadPictureRow LoadPictureRows[] = {
    {{0, 7, -1}, mpZero, {{{4, 14}, {3, 13}, {2, 12}, {1, 11}, {0, 10}}}},
    {{0, 7, -1}, mpOther, {{{9, 19}, {8, 18}, {7, 17}, {6, 16}, {5, 15}}}},
    {{1, 22, -1}, mpZero, {{{24, 34}, {23, 33}, {22, 32}, {21, 31}, {20, 30}}}},
    {{1, 22, -1}, mpOther, {{{29, 39}, {28, 38}, {27, 37}, {26, 36}, {25, 35}}}},
    {{2, -1, -1}, mpAny, {{{44, 49}, {43, 48}, {42, 47}, {41, 46}, {40, 45}}}},
    {{10, -1, -1}, mpZero, {{{54, 64}, {53, 63}, {52, 62}, {51, 61}, {50, 60}}}},
    {{10, -1, -1}, mpOther, {{{59, 69}, {58, 68}, {57, 67}, {56, 66}, {55, 65}}}},
    {{9, -1, -1}, mpZero, {{{74, 84}, {73, 83}, {72, 82}, {71, 81}, {70, 80}}}},
    {{9, -1, -1}, mpOther, {{{79, 89}, {78, 88}, {77, 87}, {76, 86}, {75, 85}}}},
    {{8, 13, 21}, mpZero, {{{94, 104}, {93, 103}, {92, 102}, {91, 101}, {90, 100}}}},
    {{8, 13, 21}, mpOther, {{{99, 109}, {98, 108}, {97, 107}, {96, 106}, {95, 105}}}},
    {{12, -1, -1}, mpAny, {{{117, 112}, {116, 111}, {115, 110}, {118, 113}, {119, 114}}}},
    {{17, -1, -1}, mpZero, {{{122, 127}, {121, 126}, {120, 125}, {123, 128}, {124, 129}}}},
    {{19, -1, -1}, mpAny, {{{134, 139}, {133, 138}, {130, 135}, {131, 136}, {132, 137}}}},
    {{23, -1, -1}, mpZero, {{{144, 149}, {143, 148}, {140, 145}, {141, 146}, {142, 147}}}},
    {{23, -1, -1}, mpOther, {{{154, 159}, {153, 158}, {150, 155}, {151, 156}, {152, 157}}}},
    {{24, -1, -1}, mpAny, {{{164, 174}, {163, 173}, {160, 170}, {161, 171}, {162, 172}}}},
    {{25, 26, -1}, mpAny, {{{169, 179}, {168, 178}, {165, 175}, {166, 176}, {167, 177}}}},
    {{27, 28, -1}, mpAny, {{{189, 184}, {188, 183}, {185, 180}, {186, 181}, {187, 182}}}},
    {{29, -1, -1}, mpAny, {{{194, 199}, {193, 198}, {190, 195}, {191, 196}, {192, 197}}}},
    {{30, -1, -1}, mpZero, {{{204, 209}, {203, 208}, {200, 205}, {201, 206}, {202, 207}}}},
    {{30, -1, -1}, mpOther, {{{214, 219}, {213, 218}, {210, 215}, {211, 216}, {212, 217}}}},
};

// The picture number of a file's own "Image_Index" adds these by band b4 … b0.
constexpr std::array<int, 5> ImageIndexBandOffsets = {2, 1, 0, 3, 4};
// Four consecutive indexes share a group of 20 pictures: five bands, times two count directions
// (+5), times two moving parts (+10).
constexpr int ImageIndexGroup = 20, OtherDirectionOffset = 5, OtherPartOffset = 10;
// Added to the picture number to get the number of the drawing below it: picture 24 goes with
// drawing 10024.
constexpr int LoadDrawingBase = 10000;
// The module page looks its picture up under this type, whatever "Actuator_Type" holds.
constexpr int ModuleType = 0;
// Type 31 carries no load of its own along its axis.
constexpr int FixedLoadType = 31;


}  // namespace

// The tests run from the largest angle down, so each needs only its lower limit: 45 fails the
// first and is rising, while -90 fails "> -90" and is down. Every comparison with NaN is false,
// which is how an angle that is no number reaches the last line.
TOrientationBand OrientationBand(double Degrees) {
  if (Degrees >= 90) return obUp;
  if (Degrees > 0) return obRising;
  if (Degrees == 0) return obLevel;
  if (Degrees > -90) return obFalling;
  return obDown;  // at or below -90, or no number
}

// Finds the row by type and moving part, then the number by band and direction. Type 22 with a
// moving part other than 0, level and counting the other way, takes the second row of types 1 and
// 22: band 2 holds 27 and 37, and the result is 37.
int LoadPicture(int Type, bool MovingPartZero, TOrientationBand Band, bool UsualDirection) {
  for (const TLoadPictureRow& row : LoadPictureRows) {
    if (std::find(row.Types.begin(), row.Types.end(), Type) == row.Types.end()) continue;
    if ((row.Part == mpZero && !MovingPartZero) || (row.Part == mpOther && MovingPartZero)) continue;
    // The band is used directly as an index, so the order of TOrientationBand and the order of the
    // pairs in the table must change together.
    return row.Numbers[Band][UsualDirection ? 0 : 1];
  }
  // Reached by a type without a row, and also by a listed type whose only row is for the other
  // moving part.
  return -1;
}

// The division drops the remainder, so indexes 8 to 11 give the same pictures. Index 9, rising,
// other direction, part not 0: 9 / 4 = 2, 2 * 20 = 40, plus 1 for the band, 5 and 10, gives 56.
int ImageIndexLoadPicture(int Index, bool MovingPartZero, TOrientationBand Band, bool UsualDirection) {
  return Index / 4 * ImageIndexGroup + ImageIndexBandOffsets[Band] + (UsualDirection ? 0 : OtherDirectionOffset) +
         (MovingPartZero ? 0 : OtherPartOffset);
}

// Rearranges the load sheet once its bound rows exist: all rows are taken out of the form and put
// back in the page's order, with titles, buttons, picture and mass row between them. A row that is
// not added again below stays out of the layout, so a newly bound control needs its own add here.
void TMotorWizardDialog::CreateLoadSheets() {
  QWidget* sheet = Sheet("tsFFSetup");
  auto* form = static_cast<QFormLayout*>(sheet->layout());
  // The bound rows in the page's order, under their section titles.
  std::vector<QFormLayout::TakeRowResult> rows;
  while (form->rowCount() > 0) rows.push_back(form->takeRow(0));
  // Each row once: taken out of the list as it is placed.
  const auto rowOf = [&rows](const char* Control) {
    // The field of a row is either the control itself or a container that holds it, for instance
    // together with its unit label, so both are tried.
    const auto found = std::find_if(rows.begin(), rows.end(), [Control](const QFormLayout::TakeRowResult& Row) {
      QWidget* field = Row.fieldItem->widget();
      return field->objectName() == Control || field->findChild<QWidget*>(Control);
    });
    // The name must belong to a row still in the list: the result of the search is used as it is,
    // and asking twice for one control would find nothing the second time.
    const QFormLayout::TakeRowResult row = *found;
    rows.erase(found);
    return row;
  };
  const auto add = [form](const QFormLayout::TakeRowResult& Row) {
    form->addRow(Row.labelItem->widget(), Row.fieldItem->widget());
    // Taking a row out hands its layout items to the caller. Deleting them frees only the items;
    // the label and the field live on in the new row.
    delete Row.labelItem;
    delete Row.fieldItem;
  };
  // A bold label across both columns. Its text comes later from InitPageFFSetup, which finds it by
  // this object name.
  const auto title = [sheet, form](const char* Name) {
    auto* label = Named(new QLabel(sheet), Name);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    form->addRow(label);
  };
  title("MechanicalLayoutLbl");
  add(rowOf("MovePartCbo"));
  const QFormLayout::TakeRowResult orientationRow = rowOf("OrientationEdit");
  // The widget is fetched before the row is added, because add deletes the item it is read from.
  QWidget* orientation = orientationRow.fieldItem->widget();
  add(orientationRow);
  // HorzBtnClick tells the buttons apart by these object names, so a renamed button would set 0°.
  const std::pair<const char*, const char*> buttons[] = {{"HorzBtn", "0°"}, {"DownBtn", "-90°"}, {"UpBtn", "+90°"}};
  for (const auto& [name, caption] : buttons) {
    auto* button = Named(new QToolButton(orientation), name);
    button->setText(caption);
    // The buttons join the edit and its unit in the row's own container, so the orientation field
    // has to be a widget with a layout.
    orientation->layout()->addWidget(button);
    connect(button, &QToolButton::clicked, this, [this, button] { Guarded([&] { HorzBtnClick(button); }); });
  }
  auto* picture = Named(new QLabel(sheet), "FFSetupImg");
  picture->setFixedSize(200, 200);
  // Pictures of another size are stretched to the fixed square, which keeps the rows below in
  // place when the picture changes.
  picture->setScaledContents(true);
  auto* drawing = Named(new QLabel(sheet), "FFSetupPaintBox");
  drawing->setMinimumHeight(60);
  drawing->setFrameShape(QFrame::Box);
  form->addRow(picture);
  form->addRow(drawing);
  title("MovingMassLbl");
  auto* massRow = new QWidget(sheet);
  auto* massLayout = new QHBoxLayout(massRow);
  massLayout->setContentsMargins(0, 0, 0, 0);
  // The motor mass is a computed value and not an input, so its row is built by hand and the box
  // is disabled. The names follow the pattern of the bound rows, the edit's name plus "Unit" for
  // its unit label.
  auto* mass = Named(new QLineEdit(massRow), "MotorMassEdit");
  mass->setEnabled(false);
  massLayout->addWidget(mass, 1);
  auto* massUnit = Named(new QLabel(massRow), "MotorMassEditUnit");
  massUnit->setMinimumWidth(60);
  massLayout->addWidget(massUnit);
  form->addRow(Named(new QLabel(sheet), "MotorMassLabel"), massRow);
  add(rowOf("AddLoadEdit"));
  title("FrictionForcesLbl");
  add(rowOf("DryFrictionEdit"));
  add(rowOf("ViscousFrictionEdit"));
  title("TensovarForceLbl");
  add(rowOf("ConstForceEdit"));
  add(rowOf("ForceDirectionCbo"));

  QWidget* inertia = Sheet("tsFFRotSetup");
  // The unit is written once here; UpdateVisibilityFFRotSetup passes no unit label and so never
  // changes it.
  for (const char* unit : {"MotAddInertiaEditUnit", "MotRotInertiaEditUnit"})
    inertia->findChild<QLabel*>(unit)->setText("kg·cm²");
}

// Pages 4 and 15 share the sheet "tsFFSetup" and its init, and differ only in how they update it.
// The handlers capture this dialog, so they may run only while it exists.
void TMotorWizardDialog::BindLoadPages() {
  for (int id : {4, 15}) FManager.GetCatalogPage(id)->InitPage = [this] { InitPageFFSetup(); };
  FManager.GetCatalogPage(4)->UpdateVisibility = [this] { UpdateVisibilityFFSetup(); };
  FManager.GetCatalogPage(15)->UpdateVisibility = [this] { UpdateVisibilityLinearModuleFFSetup(); };
  TWizardPage& inertia = *FManager.GetCatalogPage(31);
  inertia.InitPage = [this] { InitPageFFRotSetup(); };
  inertia.UpdateVisibility = [this] { UpdateVisibilityFFRotSetup(); };
}

// ---- Linear load ----

void TMotorWizardDialog::InitPageFFSetup() {
  QWidget* sheet = Sheet("tsFFSetup");
  // Comes first, so that the texts set below are the ones that remain.
  CaptionBoundLabels(sheet);
  const auto label = [sheet](const char* Name) { return sheet->findChild<QLabel*>(Name); };
  const auto captionOf = [this](const char* Name) { return LabelCaption(Name); };
  label("MechanicalLayoutLbl")->setText(KeyText(u"Mechanical_Layout"));
  label("MovePartCboLabel")->setText(KeyCaption(u"Moving_Motor_Part"));
  label("OrientationEditLabel")->setText(KeyText(u"Orientation") + " (-90°..+90°):");
  label("MovingMassLbl")->setText(KeyText(u"Moving_Mass"));
  label("MotorMassLabel")->setText(KeyCaption(u"Motor_Mass"));
  label("AddLoadEditLabel")->setText(KeyCaption(u"Additional_Load_Mass"));
  label("FrictionForcesLbl")->setText(KeyText(u"Friction_Forces"));
  label("DryFrictionEditLabel")->setText(KeyCaption(u"Dry_Friction"));
  label("TensovarForceLbl")->setText(KeyText(u"Tensovar_Force"));
  label("ViscousFrictionEditLabel")->setText(captionOf("Viscous_Friction"));
  label("ConstForceEditLabel")->setText(captionOf("Constant_Force"));
  label("ForceDirectionCboLabel")->setText(captionOf("Force_Direction"));
  UpdateComboBox(sheet->findChild<QComboBox*>("ForceDirectionCbo"), "Force_Direction");
  UpdateComboBox(sheet->findChild<QComboBox*>("MovePartCbo"), "Move_Part");
  UpdateValueBox(sheet->findChild<QLineEdit*>("MotorMassEdit"), label("MotorMassEditUnit"), "TotalMoved_Motor_Mass");
  // The unit label of each box is found by the edit's name plus "Unit"; a control with another
  // naming would need its own call.
  for (const auto& [edit, name] :
       {std::pair{"AddLoadEdit", "Additional_Mass"}, std::pair{"OrientationEdit", "Orientation"},
        std::pair{"ViscousFrictionEdit", "Viscous_Friction"}, std::pair{"DryFrictionEdit", "Dry_Friction"},
        std::pair{"ConstForceEdit", "Constant_Force"}})
    UpdateEditBox(sheet->findChild<QLineEdit*>(edit), sheet->findChild<QLabel*>(QString(edit) + "Unit"), name);
  // A row of an item the file does not have would be an empty box without a caption: it
  // is left out, and so is a section left without rows.
  const auto has = [this](const char* Name) { return FManager.GetWizParWithName(Name) != nullptr; };
  // The motor mass is looked up among the values and the others among the parameters, so it cannot
  // join the loop below.
  ShowRow(sheet, "MotorMassEdit", FManager.GetWizValWithName("TotalMoved_Motor_Mass") != nullptr);
  for (const auto& [control, name] : {std::pair{"MovePartCbo", "Move_Part"},
                                      std::pair{"OrientationEdit", "Orientation"},
                                      std::pair{"AddLoadEdit", "Additional_Mass"},
                                      std::pair{"DryFrictionEdit", "Dry_Friction"},
                                      std::pair{"ViscousFrictionEdit", "Viscous_Friction"},
                                      std::pair{"ConstForceEdit", "Constant_Force"},
                                      std::pair{"ForceDirectionCbo", "Force_Direction"}})
    ShowRow(sheet, control, has(name));
  // The title stays as long as one of its two rows does: with "Dry_Friction" missing and
  // "Viscous_Friction" present it is still shown.
  ShowRow(sheet, "FrictionForcesLbl", has("Dry_Friction") || has("Viscous_Friction"));
  ShowRow(sheet, "TensovarForceLbl", has("Constant_Force") || has("Force_Direction"));
}

// Converts the SI value to the device's integer and back to degrees, so the band is chosen from
// the angle as the device holds it. That matters for level, which OrientationBand accepts only at
// exactly 0. Without the parameter the result is NaN, which counts as down.
double TMotorWizardDialog::OrientationDegrees() const {
  const auto* par = dynamic_cast<const TWizParDouble*>(FManager.GetWizParWithName("Orientation"));
  if (!par) return std::nan("");
  const TDeviceUnit& unit = Unit(par->FUUID);
  return unit.IntToVal(unit.ValToInt(par->FRuleValue, usSI), usMetric);
}

// The part of the refresh that both load pages share. Only the text of the mass is renewed here;
// its unit label was filled by InitPageFFSetup.
void TMotorWizardDialog::UpdateMovedMotorMass() {
  if (const auto* mass = dynamic_cast<const TWizValDouble*>(FManager.GetWizValWithName("TotalMoved_Motor_Mass")))
    Control<QLineEdit>("MotorMassEdit")->setText(AnsiToQString(ValueText(mass->FValue, mass->FUUID, 1.0)));
  QWidget* sheet = Sheet("tsFFSetup");
  UpdateEditBox(sheet->findChild<QLineEdit*>("OrientationEdit"), sheet->findChild<QLabel*>("OrientationEditUnit"),
                "Orientation");
}

// Rebuilds all that depends on the current choices: mass and orientation, the mass caption, the
// picture and the drawing. Moving part, count direction and orientation band together select the
// picture.
void TMotorWizardDialog::UpdateVisibilityFFSetup() {
  QWidget* sheet = Sheet("tsFFSetup");
  UpdateMovedMotorMass();
  // The moved mass is named by the moving part, when the file names one.
  const QString movingPart = sheet->findChild<QComboBox*>("MovePartCbo")->currentText();
  sheet->findChild<QLabel*>("MotorMassLabel")
      ->setText(movingPart.isEmpty() ? KeyCaption(u"Motor_Mass") : movingPart + ":");
  const int type = static_cast<int>(NumberOf("Actuator_Type"));
  const bool partZero = NumberOf("Move_Part") == 0;
  // Count direction 1 is the usual one, except for type 21, where it is 0. The flag picks the
  // first or second number of a pair.
  const bool usual = NumberOf("MotSen_Count_Direction") == (type == 21 ? 0 : 1);
  const TOrientationBand band = OrientationBand(OrientationDegrees());
  const TWizardValue* index = FManager.GetWizValWithName("Image_Index");
  // -1 stands for "no own picture", whether the file lacks "Image_Index" or stores -1 in it. Both
  // cases fall back to the table by actuator type.
  const int own = index ? static_cast<int>(NumberOf("Image_Index")) : -1;
  const int picture = own != -1 ? ImageIndexLoadPicture(own, partZero, band, usual)
                                : LoadPicture(type, partZero, band, usual);
  UpdateComboBox(sheet->findChild<QComboBox*>("ForceDirectionCbo"), "Force_Direction");
  // Done after the force direction list is refreshed, so that the disabled state is what remains.
  // The rows stay visible.
  if (type == FixedLoadType)
    for (const char* name : {"ForceDirectionCbo", "AddLoadEdit", "ViscousFrictionEdit"})
      sheet->findChild<QWidget*>(name)->setEnabled(false);
  auto* image = sheet->findChild<QLabel*>("FFSetupImg");
  image->show();
  ChangeImageBitmap("FFSetupImgList", picture, image);
  FFSetupPictureindex = picture + LoadDrawingBase;
  VGraficFunction(sheet->findChild<QLabel*>("FFSetupPaintBox"), FFSetupPictureindex);
}

// ---- Linear module load ----

void TMotorWizardDialog::UpdateVisibilityLinearModuleFFSetup() {
  // Uses the same sheet as the page for linear motors, but takes neither "Image_Index" nor
  // "Actuator_Type" into account. Level and with the usual direction, the picture is 2 for moving
  // part 0 and 7 for any other.
  QWidget* sheet = Sheet("tsFFSetup");
  UpdateMovedMotorMass();
  // The caption names the moving part in brackets, since the module's mass includes it.
  sheet->findChild<QLabel*>("MotorMassLabel")
      ->setText(KeyText(u"Module_Mass") + " (" + KeyText(u"Inclusive") + " " +
                sheet->findChild<QComboBox*>("MovePartCbo")->currentText() + "):");
  const bool partZero = NumberOf("Move_Part") == 0;
  const bool usual = NumberOf("MotSen_Count_Direction") == 1;
  auto* image = sheet->findChild<QLabel*>("FFSetupImg");
  image->show();
  ChangeImageBitmap("FFSetupImgList", LoadPicture(ModuleType, partZero, OrientationBand(OrientationDegrees()), usual),
                    image);
  // The module page has no dimensioned drawing.
  sheet->findChild<QLabel*>("FFSetupPaintBox")->hide();
}

// Serves all three orientation buttons. The angle is in radians because the parameter's rule value
// is held in SI units; "HorzBtn", an unknown name and a null sender all give 0.
void TMotorWizardDialog::HorzBtnClick(QObject* Sender) {
  const QString name = Sender ? Sender->objectName() : QString();
  const double angle = name == "DownBtn" ? -std::numbers::pi / 2 : name == "UpBtn" ? std::numbers::pi / 2 : 0.0;
  auto* orientation = dynamic_cast<TWizParDouble*>(FManager.GetWizParWithName("Orientation"));
  if (!orientation) return;
  // The order counts: the value is set first, then the manager is told of the change, and the
  // window is refreshed last so that it shows the outcome.
  ForceRule(*orientation, angle);
  FManager.ParameterChange("Orientation");
  RefreshAfterChange();
}

// ---- Moment of inertia ----

void TMotorWizardDialog::InitPageFFRotSetup() {
  QWidget* sheet = Sheet("tsFFRotSetup");
  CaptionBoundLabels(sheet);
  sheet->findChild<QLabel*>("MotRotInertiaEditLabel")->setText(KeyCaption(u"Motor_Rotor_Inertia"));
  sheet->findChild<QLabel*>("MotAddInertiaEditLabel")->setText(KeyCaption(u"Additional_Inertia"));
  // The boxes are filled by the update handler, so that opening the page and changing a value take
  // the same path.
  UpdateVisibilityFFRotSetup();
}

void TMotorWizardDialog::UpdateVisibilityFFRotSetup() {
  QWidget* sheet = Sheet("tsFFRotSetup");
  // No unit label is passed, as CreateLoadSheets has written the fixed unit.
  UpdateEditBox(sheet->findChild<QLineEdit*>("MotAddInertiaEdit"), nullptr, "Additional_Inertia");
  UpdateEditBox(sheet->findChild<QLineEdit*>("MotRotInertiaEdit"), nullptr, "Motor_Rotor_Inertia");
}

}  // namespace vt
