// The motor wizard's force and torque sensor page: the installed sensor, its scaling at
// the analogue input, its counting direction with a drawing and a warning, the speed
// limiter and the force control's filter times. The lower blocks sit at fixed steps so
// that the force control block can take the hidden sensor-filter group's place.
#include "motorwizard/forms/SensorPages.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "comm/client/TalkService.h"
#include "devices/Device.h"
#include "motorwizard/MotorWizardManager.h"
#include "motorwizard/WizardItems.h"
#include "motorwizard/forms/MotorWizardDialog.h"
#include "motorwizard/forms/SheetRows.h"
#include "platform/Dialogs.h"
#include "ui/forms/NamedControl.h"

namespace vt {

namespace {

// From this protocol on the drive names its sensor's measurand itself.
constexpr std::uint8_t MeasurandProtocol = 0x80;
// The actuator type whose drawing is known without an image index; UpdateVisibiltyForceAndTorque
// compares the Actuator_Type value with it.
constexpr int SensorActuatorType = 19;
// Sensor drawings come in pairs, one for each counting direction. With an Image_Index value the id
// is the base plus the index, plus one for the other direction, so index 23 gives 40023 or 40024,
// the same pair that actuator type 19 gets without an index.
constexpr int SensorPictureBase = 40000, SensorPictureFirst = 40023, SensorPictureOther = 40024;
const QColor WarningColour(255, 140, 0);

// Fixed places of the upper block, at scale 1: captions at 0, fields beside them, the
// drawing to the right.
constexpr int FieldLeft = 170, FieldWidth = 150, UnitLeft = 326, PictureLeft = 400, RowStep = 30;
// InitPageForceAndTorque fixes the wrapped labels to these widths and PlaceForceAndTorque measures
// their heights with them. Both must use the same constant, or a label gets the height of a width
// it does not have.
constexpr int InfoWidth = 285, BlockInfoWidth = 320;

// A row of the page: caption, field, unit label.
struct TSensorRow {
  // These are object names, not texts: the caption is looked up in SensorTexts under the same
  // name, and the row's controls are found again through them.
  const char* Name;
  const char* Field;
  const char* Unit;
};
// Fields of the lower rows must end in "EdtBox" and units in "UnitLbl", because
// PlaceForceAndTorque picks their column by that ending.
constexpr TSensorRow SpeedFilterRow{"QJ4Par1NameLbl", "QJ4Par1EdtBox", "QJ4Par1UnitLbl"};
constexpr TSensorRow AccFilterRow{"QJ4Par2NameLbl", "QJ4Par2EdtBox", "QJ4Par2UnitLbl"};
constexpr TSensorRow SpeedLimitRow{"QJ4Par3NameLbl", "QJ4Par3EdtBox", "QJ4Par3UnitLbl"};
// The two scaling rows belong to the upper block and are placed by name there, so their fields do
// without the "EdtBox" ending.
constexpr TSensorRow ZeroVoltRow{"QJ4Par4NameLbl", "QJ4Par4Edt", "QJ4Par4UnitLbl"};
constexpr TSensorRow TenVoltRow{"QJ4Par5NameLbl", "QJ4Par5Edt", "QJ4Par5UnitLbl"};

// The captions that take a language text as they are.
constexpr std::pair<const char*, std::u16string_view> SensorTexts[] = {
    {"InstalledSensLbl", u"MotWiz_InstalledSensor"},
    {"SetValuesLbl", u"MotWiz_SensInfo1"},
    {"SensSettingsLbl", u"MotWiz_SensSettings"},
    {"SensCountDirLbl", u"MotWiz_SensDir"},
    {"QJ4Par4NameLbl", u"MotWiz_0V"},
    {"QJ4Par5NameLbl", u"MotWiz_10V"},
    {"QJ8Par6NameLbl", u"MotWiz_MinimumForce"},
    {"QJ8Par7NameLbl", u"MotWiz_MaximumForce"},
    {"QJ8Par8NameLbl", u"MotWiz_MinimumTorque"},
    {"QJ8Par9NameLbl", u"MotWiz_MaximumTorque"},
    {"SpeedLimiterLbl", u"MotWiz_SpeedLimiter"},
    {"SpeedLimitInfoLbl", u"MotWiz_SpeedLimitInfo"},
    {"QJ4Par3NameLbl", u"MotWiz_SpeedLimit"},
    {"AdvancedSettingLbl", u"MotWiz_AdvancedSettings"},
    {"QJ8FirFilterModeLbl", u"MotWiz_FirFilterMode"},
    {"ForceContrlLbl", u"MotWiz_ForceControlSettings"},
    {"QJ4Par1NameLbl", u"MotWiz_SpeedFilter"},
    {"QJ4Par2NameLbl", u"MotWiz_AccFilterTime"},
    {"ForceContrlInfoLbl", u"MotWiz_ForceControlInfo"},
};

// The cut-off radio buttons in the order they are tested, with the mode each stands for.
constexpr std::pair<const char*, const char*> FirRadios[] = {{"Radio5kHz", "fc = 5kHz"},
                                                             {"Radio2kHz", "fc = 2 kHz"},
                                                             {"Radio1kHz", "fc = 1 kHz"},
                                                             {"Radio500Hz", "fc = 0.5 kHz"}};

// Rounds up, so a scaled length is never cut short: at factor 1.25 a step of 30 becomes 38, not
// 37.5. Sums of scaled parts can therefore exceed the scaled sum.
int Scaled(double F, int Length) { return static_cast<int>(std::ceil(F * Length)); }

// The page's own control: other sheets use some of the same names.
template <class T>
T* On(const QWidget* Canvas, const char* Name) {
  // Searches below the canvas only and gives null when no control has both this name and type T.
  // The callers use the result unchecked, so a name must match one made in
  // CreateForceAndTorqueSheet.
  return Canvas->findChild<T*>(Name);
}

}  // namespace

// Gives the top of each lower control in pixels, already scaled. The sensor-filter group and the
// force control block both start at six steps, so one of them has to be hidden. At factor 1 the
// speed limiter starts at 210, its row is at 300, and the force control heading is at 390 with
// rows at 420 and 450.
std::vector<std::pair<const char*, int>> ForceAndTorqueTops(double F) {
  // The start and the step are rounded separately and the step is then multiplied, which keeps the
  // rows evenly spaced. At factor 1.25 they are 263 and 38, so the speed limit row lies at 263 + 3
  // * 38 = 377.
  const int a = Scaled(F, 210), c = Scaled(F, 30);
  return {{"SpeedLimiterLbl", a},
          {"SpeedLimitInfoLbl", a + c},
          {SpeedLimitRow.Name, a + 3 * c},
          {SpeedLimitRow.Field, a + 3 * c},
          {SpeedLimitRow.Unit, a + 3 * c},
          {"AdvancedSettingLbl", a + 5 * c},
          {"SensFiltSetLbl", a + 6 * c},
          {"QJ8FirFilterModeLbl", a + 7 * c},
          {"Radio5kHz", a + 8 * c},
          {"Radio2kHz", a + 9 * c},
          {"Radio1kHz", a + 10 * c},
          {"Radio500Hz", a + 11 * c},
          {"ForceContrlLbl", a + 6 * c},
          {SpeedFilterRow.Name, a + 7 * c},
          {SpeedFilterRow.Field, a + 7 * c},
          {SpeedFilterRow.Unit, a + 7 * c},
          {AccFilterRow.Name, a + 8 * c},
          {AccFilterRow.Field, a + 8 * c},
          {AccFilterRow.Unit, a + 8 * c},
          {"ForceContrlInfoLbl", a + 9 * c}};
}

// The factor between the design's 96 dots per inch and the window's logical resolution: 120 dots
// per inch give 1.25.
double WindowScaleFactor(const QWidget* Window) {
  constexpr double DesignDotsPerInch = 96.0;
  return Window->logicalDpiY() / DesignDotsPerInch;
}

// Makes the controls without their places and, for most, without texts. It has to run before
// InitPageForceAndTorque and UpdateVisibiltyForceAndTorque, which look the controls up by name and
// use them unchecked. Controls entered in ComboBoxList and EditBoxList are paired there with the
// name of the parameter they edit.
void TMotorWizardDialog::CreateForceAndTorqueSheet() {
  QWidget* sheet = Sheet("tsForceAndTorqueSensSettings");
  // The page places its controls itself: the canvas takes the form's one row.
  auto* canvas = Named(new QWidget(sheet), "ForceTorqueCanvas");
  SheetForm(sheet)->addRow(canvas);
  // The canvas ends with a text's last line: no margin below it.
  const QMargins margins = SheetForm(sheet)->contentsMargins();
  SheetForm(sheet)->setContentsMargins(margins.left(), margins.top(), margins.right(), 0);
  const auto label = [canvas](const char* Name, bool Wrapped = false) {
    auto* l = Named(new QLabel(canvas), Name);
    l->setWordWrap(Wrapped);
    return l;
  };
  const auto heading = [&](const char* Name) {
    QLabel* l = label(Name);
    QFont font = l->font();
    font.setBold(true);
    l->setFont(font);
    return l;
  };
  label("InstalledSensLbl");
  ComboBoxList.emplace_back("Sensor_Type", Named(new QComboBox(canvas), "InstalledSensorCmbBox"));
  label("SetValuesLbl", true);
  heading("SensSettingsLbl");
  label("SensCountDirLbl");
  auto* direction = Named(new QComboBox(canvas), "SensCountDirComboBox");
  ComboBoxList.emplace_back("SensorDirection", direction);
  // The activated signal comes from a user's choice, not from an index set in code, so refreshing
  // the box in UpdateVisibiltyForceAndTorque does not call the handler again.
  connect(direction, &QComboBox::activated, this, [this, direction] { Guarded([&] { ComboBoxChange(direction); }); });
  // Without a bound parameter the field is read-only and enters no list: the scaling at the input
  // is shown here, not edited.
  const auto row = [&](const TSensorRow& Row, const char* Bound) {
    label(Row.Name);
    auto* edit = Named(new QLineEdit(canvas), Row.Field);
    label(Row.Unit);
    if (!Bound) return edit->setReadOnly(true);
    EditBoxList.emplace_back(Bound, edit);
    // Reports a finished entry, on Return or when the focus leaves, rather than each keystroke, so
    // half-typed numbers are not handed on.
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] { Guarded([&] { EditBoxExit(edit); }); });
  };
  row(ZeroVoltRow, nullptr);
  row(TenVoltRow, nullptr);
  // The minimum and maximum rows stay hidden and get no place, but their caption labels must exist
  // because InitPageForceAndTorque sets a text on each.
  for (int i = 6; i <= 9; ++i) {
    const std::string n = "QJ8Par" + std::to_string(i);
    label((n + "NameLbl").c_str())->hide();
    Named(new QLineEdit(canvas), QString::fromStdString(n + "Edt"))->hide();
    label((n + "UnitLbl").c_str())->hide();
  }
  // The panel holds two labels that PlaceForceAndTorque lays over each other at full size; which
  // one is on top depends on their stacking order.
  auto* picturePanel = Named(new QWidget(canvas), "SensorDirectionPnl");
  Named(new QLabel(picturePanel), "SensorDirectionPaintBox");
  Named(new QLabel(picturePanel), "PosForceDirImg");
  label("PosForceDirInfoLbl", true);
  QLabel* warning = label("WarnCountDirLbl", true);
  // Hidden until UpdateVisibiltyForceAndTorque has compared the counting directions.
  warning->hide();
  heading("SpeedLimiterLbl");
  label("SpeedLimitInfoLbl", true);
  row(SpeedLimitRow, "Speed_Limit");
  heading("AdvancedSettingLbl");
  heading("SensFiltSetLbl")->setText("Sensor Filter Settings:");
  label("QJ8FirFilterModeLbl");
  for (const auto& [name, caption] : FirRadios) {
    auto* radio = Named(new QRadioButton(caption, canvas), name);
    // Radio buttons of one parent exclude each other, and the click is signalled after the check
    // has moved, so SetFirFilterMode already finds the new choice.
    connect(radio, &QRadioButton::clicked, this, [this, radio] {
      Guarded([&] {
        if (radio->isVisible()) SetFirFilterMode();
      });
    });
  }
  heading("ForceContrlLbl");
  row(SpeedFilterRow, "SpeedFilter_Time");
  row(AccFilterRow, "AccelerationFilter_Time");
  label("ForceContrlInfoLbl", true);
}

// Gives the controls their language texts and first values. Nothing is placed here, and the texts
// that depend on measurand or direction are settled later by UpdateVisibiltyForceAndTorque.
void TMotorWizardDialog::InitPageForceAndTorque() {
  auto* canvas = Sheet("tsForceAndTorqueSensSettings")->findChild<QWidget*>("ForceTorqueCanvas");
  const auto label = [canvas](const char* Name) { return canvas->findChild<QLabel*>(Name); };
  for (const auto& [name, key] : SensorTexts) label(name)->setText(KeyText(key));
  QLabel* warning = label("WarnCountDirLbl");
  // Starts with the force wording; the later update swaps in the torque wording when the sensor
  // measures torque.
  warning->setText(KeyText(u"MotWiz_CountDirWarning_Force"));
  QPalette palette = warning->palette();
  palette.setColor(QPalette::WindowText, WarningColour);
  warning->setPalette(palette);
  UpdateComboBox(On<QComboBox>(canvas, "InstalledSensorCmbBox"), "Sensor_Type");
  const auto edit = [&](const TSensorRow& Row, const char* Name) {
    UpdateEditBox(On<QLineEdit>(canvas, Row.Field), label(Row.Unit), Name);
  };
  edit(SpeedFilterRow, "SpeedFilter_Time");
  edit(AccFilterRow, "AccelerationFilter_Time");
  edit(SpeedLimitRow, "Speed_Limit");
  edit(ZeroVoltRow, "Force_0V");
  edit(TenVoltRow, "Force_10V");
  UpdateComboBox(On<QComboBox>(canvas, "SensCountDirComboBox"), "SensorDirection");
  const double f = WindowScaleFactor(this);
  for (const char* name : {"PosForceDirInfoLbl", "WarnCountDirLbl"}) label(name)->setFixedWidth(Scaled(f, InfoWidth));
  for (const char* name : {"ForceContrlInfoLbl", "SpeedLimitInfoLbl"})
    label(name)->setFixedWidth(Scaled(f, BlockInfoWidth));
}

// Tells torque (true) from force (false). From the measurand protocol on, the drive's own
// parameter decides alone; if it is missing the answer is force, without a look at the QJ4 value.
// An older drive, no device or no talk service leads to the QJ4 value, and force again if that is
// missing.
bool TMotorWizardDialog::SensorMeasuresTorque() const {
  const TDevice* device = FManager.Device();
  const auto* talk = device ? device->Sibling<TTalkService>("TalkService") : nullptr;
  if (talk && talk->ProtocolVersion() >= MeasurandProtocol) {
    const auto* type = dynamic_cast<const TWizParEnum*>(FManager.GetWizParWithName("PhysicalMeasurand_Type"));
    return type && type->FRuleValue == 1;
  }
  const auto* qj4 = dynamic_cast<const TWizValInteger*>(FManager.GetWizValWithName("PhysicalMeasurand_Type_QJ4"));
  return qj4 && qj4->FValue == 1;
}

// Brings the page in line with the current values. The order matters: measurand and direction
// choose the texts and the warning, these determine the sizes used in placing, and the drawing
// comes last.
void TMotorWizardDialog::UpdateVisibiltyForceAndTorque() {
  auto* canvas = Sheet("tsForceAndTorqueSensSettings")->findChild<QWidget*>("ForceTorqueCanvas");
  const auto label = [canvas](const char* Name) { return canvas->findChild<QLabel*>(Name); };
  const bool torque = SensorMeasuresTorque();
  // Done before the fields are refreshed, so that they show whatever this changes in the manager's
  // values.
  FManager.CalculateTorqueSensor();
  const auto edit = [&](const TSensorRow& Row, const char* Name) {
    UpdateEditBox(On<QLineEdit>(canvas, Row.Field), label(Row.Unit), Name);
  };
  edit(SpeedFilterRow, "SpeedFilter_Time");
  edit(AccFilterRow, "AccelerationFilter_Time");
  edit(SpeedLimitRow, "Speed_Limit");
  // The measurand picks the pair of values for the two scaling fields, so they change together
  // with the texts below.
  edit(ZeroVoltRow, torque ? "Torque_m10V" : "Force_m10V");
  edit(TenVoltRow, torque ? "Torque_p10V" : "Force_p10V");
  auto* direction = On<QComboBox>(canvas, "SensCountDirComboBox");
  UpdateComboBox(direction, "SensorDirection");
  // An empty box gives -1, which the tests against 0 below treat like the other direction.
  const int d = direction->currentIndex();
  // Keeps a missing value apart from a stored 0; a value of another kind counts as missing.
  const auto number = [this](const char* Name) -> std::optional<std::int32_t> {
    const auto* value = dynamic_cast<const TWizValInteger*>(FManager.GetWizValWithName(Name));
    return value ? std::optional(value->FValue) : std::nullopt;
  };
  // A missing Actuator_Type compares unequal to 19, so it ends at 0, which means no drawing.
  int picture = number("Actuator_Type") == SensorActuatorType ? (d == 0 ? SensorPictureFirst : SensorPictureOther) : 0;
  // The sign runs opposite ways for the two measurands: the first direction takes the positive
  // text for torque but the negative one for force.
  label("PosForceDirInfoLbl")
      ->setText(KeyText(d == 0 ? (torque ? u"MotWiz_PositiveTorqueInfo" : u"MotWiz_NegativeForceInfo")
                               : (torque ? u"MotWiz_NegativeTorqueInfo" : u"MotWiz_PositiveForceInfo")));
  QLabel* warning = label("WarnCountDirLbl");
  warning->setText(KeyText(torque ? u"MotWiz_CountDirWarning_Torque" : u"MotWiz_CountDirWarning_Force"));
  if (TWizardParameter* par = FManager.GetWizParWithName("MotSen_Count_Direction")) {
    // The reference cast throws when the parameter exists but is no enumeration; only a missing
    // parameter reaches the message below.
    const auto& count = dynamic_cast<const TWizParEnum&>(*par);
    const bool same = number("SameMoveAndForceDirection").value_or(1) == 1;
    // When movement and force share a direction, which is also assumed if that value is missing,
    // the sensor must count like the motor sensor; otherwise it must count the other way. With
    // sensor 0 and motor 1 the warning shows in the first case and not in the second. It is set
    // before placing, since only controls that are not hidden add to the canvas height.
    warning->setVisible(same ? d != count.FRuleValue : d == count.FRuleValue);
  } else {
    // The box would come inside a page update: queued behind it, the update goes on.
    QMetaObject::invokeMethod(this, [] { ShowMessage(u"Missing MotSen_Count_Direction"); }, Qt::QueuedConnection);
  }
  // Placed once the texts are in: the wrapped ones take their lines.
  PlaceForceAndTorque(canvas);
  // An image index, even 0, takes precedence over the drawing chosen by actuator type.
  if (const auto index = number("Image_Index")) picture = *index + SensorPictureBase + (d != 0 ? 1 : 0);
  auto* paintBox = canvas->findChild<QLabel*>("SensorDirectionPaintBox");
  auto* image = canvas->findChild<QLabel*>("PosForceDirImg");
  paintBox->setVisible(picture != 0);
  if (picture == 0) return;
  // Raising works among siblings: the image goes above the paint box within the panel, and the
  // text above the panel within the canvas.
  image->raise();
  label("PosForceDirInfoLbl")->raise();
  ChangeImageBitmap("ActSelImgList", picture, image);
  VGraficFunction(paintBox, picture);
}

// Lays the page out by hand and can be repeated after each change of text or visibility. It relies
// on final texts, because the sizes come from the labels' size hints.
void TMotorWizardDialog::PlaceForceAndTorque(QWidget* Canvas) {
  const double f = WindowScaleFactor(this);
  // Mixed units: Left is a design length and is scaled here, while Top and Width must come in as
  // pixels. Without a width the control takes its size hint's.
  const auto at = [&](const char* Name, int Left, int Top, int Width = -1) {
    QWidget* w = Canvas->findChild<QWidget*>(Name);
    w->move(Scaled(f, Left), Top);
    const int width = Width > 0 ? Width : w->sizeHint().width();
    // Wrapped texts take the lines their width needs.
    w->resize(width, w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height());
    return w;
  };
  // The same rounded step as in ForceAndTorqueTops, so both blocks keep one row rhythm.
  const int c = Scaled(f, RowStep), field = Scaled(f, FieldWidth);
  // The upper block: the sensor, its direction and scaling; the drawing beside it.
  at("InstalledSensLbl", 0, 0);
  at("InstalledSensorCmbBox", FieldLeft, 0, field);
  // Wraps 10 units short of the drawing. The next row stays at two steps however many lines this
  // text takes.
  at("SetValuesLbl", 0, c, Scaled(f, PictureLeft - 10));
  at("SensSettingsLbl", 0, 2 * c);
  at("SensCountDirLbl", 0, 3 * c);
  at("SensCountDirComboBox", FieldLeft, 3 * c, field);
  for (const auto& [r, top] : {std::pair{ZeroVoltRow, 4 * c}, std::pair{TenVoltRow, 5 * c}}) {
    at(r.Name, 0, top)->show();
    at(r.Field, FieldLeft, top, field)->show();
    at(r.Unit, UnitLeft, top)->show();
  }
  QWidget* panel = at("SensorDirectionPnl", PictureLeft, 0, Scaled(f, 256));
  // The panel has no layout and so no usable size hint; its height has to be set here.
  panel->resize(Scaled(f, 256), Scaled(f, 110));
  for (QLabel* l : panel->findChildren<QLabel*>()) l->setGeometry(0, 0, panel->width(), panel->height());
  // The direction's text under the drawing, the warning under it.
  const QWidget* info = at("PosForceDirInfoLbl", PictureLeft, Scaled(f, 116), Scaled(f, InfoWidth));
  // Follows the real height of the text above, so a translation with more lines pushes the warning
  // down instead of running into it.
  at("WarnCountDirLbl", PictureLeft, info->geometry().bottom() + Scaled(f, 6), Scaled(f, InfoWidth));
  // The lower blocks at their steps; the sensor-filter group stays hidden.
  for (const auto& [name, top] : ForceAndTorqueTops(f)) {
    const std::string_view n(name);
    const bool isField = n.ends_with("EdtBox"), isUnit = n.ends_with("UnitLbl");
    const bool wide = n == "SpeedLimitInfoLbl" || n == "ForceContrlInfoLbl";
    // Captions, headings and radio buttons fall through to the left edge; the two wrapped texts
    // get the block width, and the rest their natural width.
    at(name, isField ? FieldLeft : isUnit ? UnitLeft : 0, top,
       isField ? field : wide ? Scaled(f, BlockInfoWidth) : -1);
  }
  // These share their tops with the force control block, so they must be hidden, and before the
  // height is measured below.
  for (const char* name : {"SensFiltSetLbl", "QJ8FirFilterModeLbl"}) Canvas->findChild<QWidget*>(name)->hide();
  for (const auto& [name, caption] : FirRadios) Canvas->findChild<QWidget*>(name)->hide();
  // As tall as its lowest shown control: the hidden group takes no room, so that the page
  // fits a window on a 1280x800 screen.
  int bottom = 0;
  // Direct children only, since the panel's labels have coordinates relative to the panel. The
  // test is isHidden, because isVisible would be false for all of them while the page itself is
  // not shown. The 1 is added because bottom() is the last row inside the rectangle.
  for (const QWidget* w : Canvas->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!w->isHidden()) bottom = std::max(bottom, w->geometry().bottom() + 1);
  // The canvas has no layout of its own, so this minimum is what tells the surrounding form how
  // much room it needs: 660 wide at factor 1.
  Canvas->setMinimumSize(Scaled(f, PictureLeft + 260), bottom);
}

// Stores the checked button's position in FirRadios as the mode: 0 for 5 kHz up to 3 for 500 Hz.
// Reordering that table would change the stored values. Without the parameter, or with no button
// checked, nothing changes.
void TMotorWizardDialog::SetFirFilterMode() {
  auto* mode = dynamic_cast<TWizParEnum*>(FManager.GetWizParWithName("FIR_Filter_Mode"));
  if (!mode) return;
  const QWidget* canvas = Sheet("tsForceAndTorqueSensSettings")->findChild<QWidget*>("ForceTorqueCanvas");
  std::int64_t value = 0;
  for (const auto& [name, caption] : FirRadios) {
    if (On<QRadioButton>(canvas, name)->isChecked()) mode->FRuleValue = value;
    ++value;
  }
}

}  // namespace vt
