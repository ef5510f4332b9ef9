// The linear motor's actuator selection page of the motor wizard window: stator, slider,
// slider and count direction, bearing, and the actuator's picture; and the picture
// helpers the page kinds share.
#include "motorwizard/forms/ActuatorSelectionPages.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

#include "motorwizard/MotorWizardManager.h"
#include "motorwizard/WizardItems.h"
#include "motorwizard/WizardPages.h"
#include "motorwizard/forms/MotorWizardDialog.h"
#include "motorwizard/forms/SheetRows.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/DeviceUnit.h"
#include "parameters/values/Parameter.h"
#include "runtime/settings/Translations.h"
#include "ui/forms/NamedControl.h"

namespace vt {

namespace {

// Builds and runs two actuator pages, the linear motor's and series A's, plus helpers for the
// other page kinds. A Create method lays out a sheet once and gives its widgets their object
// names; the later steps find them by those names, so it must run first. The init handlers then
// fill texts and choices, the visibility handlers translate the current choices into shown
// controls, error flags and pictures, and the finish checks decide whether the page may be left.
// The steps share the values held by FManager, and BindPageKinds connects them to the catalogue.
struct TPictureRow {
  int Type;
  std::array<int, 4> Numbers;  // d = 0 and f, d = 0 and not f, d ≠ 0 and f, d ≠ 0 and not f
  bool Bearing, Notch, StrokeForce, HideDirectionLabel, HideDirectionCombo, CountDirectionByItems;
};

// One row per actuator type; a type without a row gets a default TActuatorPicture. For a row with
// Bearing set, the number after each listed one belongs to the drawing without a bearing: types 1
// and 22 thus also use 3, 17, 26 and 40, which no other row may take.
constexpr TPictureRow PictureRows[] = {
    {0, {0, 14, 1, 15}, false, true, true, false, false, false},
    {1, {2, 16, 2, 16}, true, true, true, false, false, false},
    {2, {4, 18, 4, 18}, false, false, false, false, false, false},
    {7, {-1, -1, -1, -1}, false, false, false, true, false, false},
    {9, {7, 21, 8, 22}, false, true, false, false, false, false},
    {10, {5, 19, 6, 20}, false, true, false, false, false, false},
    {12, {9, 9, 9, 9}, false, false, false, false, false, false},
    {17, {10, 11, 12, 13}, false, true, true, false, false, true},
    {19, {23, 24, 23, 24}, false, false, false, false, false, false},
    {22, {25, 39, 25, 39}, true, true, true, true, true, false},
    {23, {30, 32, 31, 33}, false, false, false, false, false, false},
    {30, {45, 46, 47, 48}, false, false, false, false, false, false},
};

constexpr std::int32_t FirmwareMajorUPID = 1330, FirmwareMinorUPID = 1331;

// The values and parameters whose error flags tell what is still to be chosen.
constexpr std::initializer_list<const char*> StatorItems = {"Stator_Name", "Stator_ArtNr", "Complete_Stator_Length",
                                                            "Complete_Stator_Mass"};
// These are cleared together as soon as a slider is chosen; UpdateSelectedActuator may then flag
// some of them again for a slider that is too short.
constexpr std::initializer_list<const char*> SliderItems = {
    "Slider_Name",      "Slider_ArtNr",     "Slider_Length",  "Slider_Mass",      "Motor_Name",
    "Maximal_Stroke", "Shortened_Stroke", "Force_Constant", "RelativeEdgeForce"};
constexpr std::initializer_list<const char*> DirectionItems = {"Slider_Direction", "Zero_Position"};

constexpr std::initializer_list<const char*> CountDirectionControls = {"MovingDirLbl", "MovingDirCbo", "Pos_Dir_Lbl",
                                                                       "Pos_Dir_Image"};
constexpr std::initializer_list<const char*> SliderControls = {"SliderTypeLabel", "SliderCbo", "FilterEdtBox",
                                                               "SliderInfoTextLabel"};
constexpr std::initializer_list<const char*> DirectionControls = {"SliderDirectionLabel", "SliderDirCbo",
                                                                  "SliderDirectionInfoTextLabel"};
// This list also creates the labels: the sheet gets one per name, in this order. Their texts are
// set by name in InitPageActuatorSettings, so a new entry needs a text there too.
constexpr std::initializer_list<const char*> AxisTexts = {
    "NotchRegularLabel", "NotchRegularText", "NotchReversedLabel", "NotchReverseText", "ForceAxisLabel",
    "ForceAxisText",     "StrokeAxisLabel",  "StrokeAxisText"};
constexpr std::initializer_list<const char*> BearingControls = {
    "BearingStatorBearingTypeLabel", "BearingStatorBearingTypeCbo", "BearingInfoText"};
// Shown only while the chosen BearingType is 1, apart from the controls for choosing the bearing
// itself.
constexpr std::initializer_list<const char*> BearingSizeControls = {
    "BearingStatorBearingLengthLabel", "BearingStatorBearingLengthEdit", "BearingStatorBearingLengthEditUnit",
    "BearingStatorBearingMassLabel",   "BearingStatorBearingMassEdit",   "BearingStatorBearingMassEditUnit"};

}  // namespace

// Reversal picks the second pair of numbers and an unusual count direction the second of a pair.
// Type 9 with both reads index 2 + 1 = 3 and gives 22.
TActuatorPicture LinearActuatorPicture(int Type, bool Reversed, bool UsualCount, bool WithBearing) {
  for (const TPictureRow& row : PictureRows) {
    if (row.Type != Type) continue;
    int number = row.Numbers[(Reversed ? 2 : 0) + (UsualCount ? 0 : 1)];
    // Type 1, not reversed and counting as usual, has number 2 with a bearing and 3 without.
    if (row.Bearing && !WithBearing) ++number;
    return {number, row.Notch, row.StrokeForce, row.HideDirectionLabel, row.HideDirectionCombo,
            row.CountDirectionByItems};
  }
  return {};
}

// ---- Shared by the page kinds ----

void TMotorWizardDialog::ChangeImageBitmap(const char* List, int Index, QLabel* Image) {
  QImage picture = PictureList(List).Image(Index);
  // An index without a picture gives a blank in the label's background colour, so the former
  // picture does not stay. The size is raised to at least 1 by 1 because an image of zero width or
  // height would be null again.
  if (picture.isNull()) {
    picture = QImage(Image->size().expandedTo(QSize(1, 1)), QImage::Format_RGB888);
    picture.fill(Image->palette().window().color());
  }
  Image->setPixmap(QPixmap::fromImage(picture));
  // Keeps the requested number even when the blank is shown.
  Image->setProperty("PictureNumber", Index);
}

// Without a parameter service, or with either version parameter missing, the answer is false, so
// the firmware counts as old.
bool TMotorWizardDialog::IsVersionHigher6_6() const {
  TParameterService* service = FManager.ParameterService();
  TParameter* major = service ? service->FindParameter(FirmwareMajorUPID) : nullptr;
  TParameter* minor = service ? service->FindParameter(FirmwareMinorUPID) : nullptr;
  if (!major || !minor) return false;
  const std::int64_t v = major->GetIntValue();
  // The minor number matters only for major version 6: 6.7 and 7.0 are higher, 6.6 is not.
  return v > 6 || (v == 6 && minor->GetIntValue() > 6);
}

// Names that the sheet does not have are skipped, so one list can serve files that offer different
// fields.
void TMotorWizardDialog::ShowControls(QWidget* Sheet, std::initializer_list<const char*> Names, bool Visible) {
  for (const char* name : Names) {
    auto* control = Sheet->findChild<QWidget*>(name);
    if (!control) continue;
    control->setVisible(Visible);
    // A bound edit's row (the edit and its unit) shows while any of it does.
    QWidget* row = control->parentWidget();
    // An unnamed parent below the sheet is taken for such a row; the sheet itself and named
    // containers are left alone.
    if (row == Sheet || !row->objectName().isEmpty()) continue;
    const QList<QWidget*> parts = row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // isHidden asks for the part's own state. isVisible would be false for each part of a hidden
    // row, and the row could never come back.
    row->setVisible(std::any_of(parts.begin(), parts.end(), [](const QWidget* Part) { return !Part->isHidden(); }));
  }
}

// A parameter goes before a value of the same name, and a name that is neither is passed over. The
// item lists above may therefore name things a definition file lacks.
void TMotorWizardDialog::SetErrorFlags(std::initializer_list<const char*> Names, bool Error) {
  for (const char* name : Names) {
    if (TWizardParameter* par = FManager.GetWizParWithName(name))
      par->FErrorFlag = Error;
    else if (TWizardValue* value = FManager.GetWizValWithName(name))
      value->FErrorFlag = Error;
  }
}

// An empty keyword clears the text. The lookup order is that of SetErrorFlags.
void TMotorWizardDialog::SetInfoText(const char* Name, std::u16string_view KeyWord) {
  const AnsiString text = KeyWord.empty() ? AnsiString() : WideToAnsi(GetInfoSysText(KeyWord));
  if (TWizardParameter* par = FManager.GetWizParWithName(Name))
    par->FInfoText = text;
  else if (TWizardValue* value = FManager.GetWizValWithName(Name))
    value->FInfoText = text;
}

// Reads a number whatever kind of item holds it: parameters give their rule value, values their
// stored one, and a parameter is tried first.
double TMotorWizardDialog::NumberOf(const char* Name) const {
  if (auto* number = dynamic_cast<const TWizParOf<double>*>(FManager.GetWizParWithName(Name)))
    return number->FRuleValue;
  if (auto* choice = dynamic_cast<const TWizParEnum*>(FManager.GetWizParWithName(Name)))
    return static_cast<double>(choice->FRuleValue);
  if (auto* value = dynamic_cast<const TWizValDouble*>(FManager.GetWizValWithName(Name))) return value->FValue;
  if (auto* value = dynamic_cast<const TWizValInteger*>(FManager.GetWizValWithName(Name))) return value->FValue;
  // A missing or non-numeric item reads as 0, which callers can't tell from a real 0: without
  // Actuator_Type the page behaves as for type 0.
  return 0.0;
}

AnsiString TMotorWizardDialog::DefinitionFileName() const {
  return FManager.FModuleWizard ? FManager.FMDFName + WideToAnsi(FManager.FMDFFileExt)
                                : FManager.FADFName + WideToAnsi(FManager.FADFFileExt);
}

// The handlers capture this window, so the catalogue pages must not call them after it is gone.
// The indexes are page ids; the remaining kinds are bound by the methods called at the end.
void TMotorWizardDialog::BindPageKinds() {
  TWizardPage& linear = *FManager.GetCatalogPage(0);
  linear.InitPage = [this] { InitPageActuatorSettings(); };
  linear.UpdateVisibility = [this] { UpdateVisibilityActuatorSettings(); };
  linear.FinishCheck = [this] { return FinishCheckActuatorSettings(); };
  TWizardPage& seriesA = *FManager.GetCatalogPage(18);
  seriesA.InitPage = [this] { SeriesAInitPageActuatorSettings(); };
  seriesA.UpdateVisibility = [this] { SeriesAUpdateVisibilityActuatorSettings(); };
  seriesA.FinishCheck = [this] { return SeriesAFinishCheckActuatorSettings(); };
  BindLinRotAndSeriesBPages();
  BindThermalAndGearPages();
  BindDriveSettingsPages();
  BindLoadPages();
}

// ---- The linear motor's page ----

void TMotorWizardDialog::CreateActuatorSelectionSheet() {
  QWidget* sheet = Sheet("tsActuatorSettings");
  // The bound rows leave the generic form for the page's own grid.
  const auto bound = [sheet](const char* Name) { return sheet->findChild<QWidget*>(Name); };
  // The grid code below addresses these widgets by index, so the order must stay in step with it.
  // The last four are two pairs of an edit and its unit.
  QWidget* rows[] = {bound("StatorCbo"), bound("SliderCbo"), bound("SliderDirCbo"), bound("MovingDirCbo"),
                     bound("BearingStatorBearingTypeCbo"), bound("BearingStatorBearingLengthEdit"),
                     bound("BearingStatorBearingLengthEditUnit"), bound("BearingStatorBearingMassEdit"),
                     bound("BearingStatorBearingMassEditUnit")};
  // Labels carrying a WizardName come from the generic form. They go because the page makes its
  // own under fixed names.
  for (QLabel* label : sheet->findChildren<QLabel*>())
    if (label->property("WizardName").isValid()) delete label;
  for (QWidget* row : rows) {
    QWidget* holder = row->parentWidget();
    // A widget directly on the sheet has no holder to leave. An edit shares its holder with its
    // unit label.
    if (holder == sheet) continue;
    holder->layout()->removeWidget(row);
    row->setParent(sheet);
    // The holder goes with its last child: after the length edit moves, the unit is still inside,
    // and only moving the unit empties it.
    if (holder->findChildren<QWidget*>().isEmpty()) delete holder;
  }
  // A widget takes a new layout only when it has none, so the old one must go first. Deleting a
  // layout leaves its widgets alive.
  delete sheet->layout();
  auto* grid = new QGridLayout(sheet);
  const auto label = [sheet](const char* Name) { return Named(new QLabel(sheet), Name); };

  auto* memo = Named(new QLineEdit(sheet), "ADFFileMemo");
  memo->setReadOnly(true);
  auto* change = Named(new QPushButton(sheet), "ChangeBtn");
  connect(change, &QPushButton::clicked, NewMotAct, &QAction::trigger);
  auto* filter = Named(new QLineEdit(sheet), "FilterEdtBox");
  filter->setPlaceholderText("Filter");
  // textEdited reports typing only, so setting the text from code does not refill the slider list.
  connect(filter, &QLineEdit::textEdited, this, [this] { Guarded([this] { FilterEdtBoxChange(); }); });
  auto* picture = label("ActSelImg");
  // The fixed size also determines the blank that ChangeImageBitmap makes, and pictures of other
  // sizes are scaled to it.
  picture->setFixedSize(256, 85);
  picture->setScaledContents(true);
  auto* drawing = label("ActSelPaintBox");
  drawing->setMinimumHeight(85);
  // FitPaintBox allows for this frame when it sizes the box around the drawing.
  drawing->setFrameShape(QFrame::Box);
  // Created ahead of the grid and fetched again by name when their rows are added.
  for (const char* info : {"SliderInfoTextLabel", "SliderDirectionInfoTextLabel", "BearingInfoText"})
    label(info)->setWordWrap(true);

  // Counts grid rows; the increment sits on the last widget of each row, so the memo and the
  // change button share row 0.
  int r = 0;
  grid->addWidget(memo, r, 0, 1, 2);
  grid->addWidget(change, r++, 2);
  grid->addWidget(label("StatorSubTypeLabel"), r, 0);
  grid->addWidget(rows[0], r++, 1);
  grid->addWidget(label("SliderTypeLabel"), r, 0);
  grid->addWidget(rows[1], r, 1);
  grid->addWidget(filter, r++, 2);
  grid->addWidget(sheet->findChild<QLabel*>("SliderInfoTextLabel"), r++, 0, 1, 3);
  grid->addWidget(label("SliderDirectionLabel"), r, 0);
  grid->addWidget(rows[2], r, 1);
  grid->addWidget(label("SliderWithNotchesImg"), r++, 2);
  grid->addWidget(sheet->findChild<QLabel*>("SliderDirectionInfoTextLabel"), r++, 0, 1, 3);
  grid->addWidget(label("MovingDirLbl"), r, 0);
  grid->addWidget(rows[3], r, 1);
  auto* symbol = new QHBoxLayout;
  symbol->addWidget(label("Pos_Dir_Lbl"));
  symbol->addWidget(label("Pos_Dir_Image"));
  grid->addLayout(symbol, r++, 2);
  auto* texts = new QHBoxLayout;
  for (const char* text : AxisTexts) texts->addWidget(label(text));
  texts->addStretch();
  grid->addLayout(texts, r++, 0, 1, 3);
  grid->addWidget(picture, r++, 0, 1, 3, Qt::AlignLeft);
  grid->addWidget(drawing, r++, 0, 1, 3);
  grid->addWidget(label("BearingStatorBearingTypeLabel"), r, 0);
  grid->addWidget(rows[4], r++, 1);
  grid->addWidget(sheet->findChild<QLabel*>("BearingInfoText"), r++, 0, 1, 3);
  grid->addWidget(label("BearingStatorBearingLengthLabel"), r, 0);
  grid->addWidget(rows[5], r, 1);
  grid->addWidget(rows[6], r++, 2);
  grid->addWidget(label("BearingStatorBearingMassLabel"), r, 0);
  grid->addWidget(rows[7], r, 1);
  grid->addWidget(rows[8], r++, 2);
  grid->setColumnStretch(1, 1);
  // The row after the last takes the spare height, which keeps the fields together at the top.
  grid->setRowStretch(r, 1);
  // What names, explains or filters a choice shows and hides with it.
  const std::pair<const char*, QWidget*> companions[] = {
      {"StatorSubTypeLabel", rows[0]},    {"SliderTypeLabel", rows[1]},
      {"FilterEdtBox", rows[1]},          {"SliderInfoTextLabel", rows[1]},
      {"SliderDirectionLabel", rows[2]},  {"SliderDirectionInfoTextLabel", rows[2]},
      {"MovingDirLbl", rows[3]},          {"BearingStatorBearingTypeLabel", rows[4]},
      {"BearingInfoText", rows[4]}};
  for (const auto& [name, field] : companions) TieToField(sheet->findChild<QWidget*>(name), field);
}

// Fills texts and choices from the current definition file. It decides little about visibility;
// UpdateVisibilityActuatorSettings does that from what is chosen.
void TMotorWizardDialog::InitPageActuatorSettings() {
  QWidget* sheet = Sheet("tsActuatorSettings");
  const auto label = [sheet](const char* Name) { return sheet->findChild<QLabel*>(Name); };
  const auto combo = [sheet](const char* Name) { return sheet->findChild<QComboBox*>(Name); };
  const auto captionOf = [this](const char* Name) { return LabelCaption(Name); };
  sheet->findChild<QLineEdit*>("ADFFileMemo")->setText(AnsiToQString(DefinitionFileName()));
  sheet->findChild<QPushButton*>("ChangeBtn")->setText(KeyText(u"Change_Actuator") + " ...");
  label("StatorSubTypeLabel")->setText(KeyCaption(u"Stator"));
  UpdateComboBox(combo("StatorCbo"), "StatorSubType");
  label("SliderTypeLabel")->setText(KeyCaption(u"Slider"));
  UpdateComboBox(combo("SliderCbo"), "Slider");
  label("SliderWithNotchesImg")->hide();
  const int type = static_cast<int>(NumberOf("Actuator_Type"));
  // Selects only the wording of the slider's info text.
  const bool ownSlider = type == 0 || type == 9 || type == 10 || type == 17 || type == 19;
  label("SliderInfoTextLabel")->setText(KeyText(ownSlider ? u"SliderInfoTextVorlix" : u"SliderInfoText"));
  label("SliderDirectionLabel")->setText(captionOf("Slider_Direction"));
  UpdateComboBox(combo("SliderDirCbo"), "Slider_Direction");
  QLabel* directionInfo = label("SliderDirectionInfoTextLabel");
  const bool directionInfoShown = type == 0 || type == 9 || type == 10;
  // The empty text is also a signal: UpdateSelectedActuator shows this label only when it has
  // text, so other types keep it hidden.
  directionInfo->setText(directionInfoShown ? KeyText(u"SliderDirectionInfoText") : QString());
  directionInfo->setVisible(directionInfoShown);
  label("MovingDirLbl")->setText(captionOf("MotSen_Count_Direction"));
  UpdateComboBox(combo("MovingDirCbo"), "MotSen_Count_Direction");
  label("Pos_Dir_Lbl")->setText(KeyText(u"PosDirSymbol"));
  for (const char* name : {"ForceAxisLabel", "ForceAxisText"}) label(name)->setText(KeyText(u"Force"));
  for (const char* name : {"StrokeAxisLabel", "StrokeAxisText"}) label(name)->setText(KeyText(u"Stroke"));
  for (const char* name : {"NotchRegularLabel", "NotchRegularText", "NotchReversedLabel", "NotchReverseText"})
    label(name)->setText(KeyText(u"Notch"));
  label("BearingStatorBearingTypeLabel")->setText(KeyText(u"Bearing"));
  label("BearingStatorBearingLengthLabel")->setText(KeyText(u"Bearing_Length"));
  label("BearingStatorBearingMassLabel")->setText(KeyText(u"Bearing_Mass"));
  UpdateComboBox(combo("BearingStatorBearingTypeCbo"), "BearingType");
  UpdateBearingEdits();
  // A box whose parameter the file does not have stays visible but can't be used. This runs after
  // the boxes are filled, so filling can't enable them again.
  for (QComboBox* box : sheet->findChildren<QComboBox*>())
    if (!FManager.GetWizParExists(BoundName(ComboBoxList, box))) box->setEnabled(false);
}

// Called on page start and again whenever the size fields are about to appear. An edit without its
// parameter in the file is disabled.
void TMotorWizardDialog::UpdateBearingEdits() {
  QWidget* sheet = Sheet("tsActuatorSettings");
  for (const auto& [edit, name] : {std::pair{"BearingStatorBearingLengthEdit", "BearingLength"},
                                   std::pair{"BearingStatorBearingMassEdit", "BearingMass"}}) {
    auto* box = sheet->findChild<QLineEdit*>(edit);
    // The unit label is found by the edit's name plus "Unit", a naming rule the sheet must keep.
    auto* unit = sheet->findChild<QLabel*>(QString(edit) + "Unit");
    if (FManager.GetWizParExists(name))
      UpdateEditBox(box, unit, name);
    else
      box->setEnabled(false);
  }
}

// Refills only the slider box from the filter's whole current text.
void TMotorWizardDialog::FilterEdtBoxChange() {
  QWidget* sheet = Sheet("tsActuatorSettings");
  UpdateComboBox_withFilter(sheet->findChild<QComboBox*>("SliderCbo"), "Slider",
                            QStringToAnsi(sheet->findChild<QLineEdit*>("FilterEdtBox")->text()));
}

bool TMotorWizardDialog::Chosen(QWidget* Sheet, const char* Combo) const {
  // A choice the file does not offer, or offers no item with a caption of, is none the user
  // could make: it does not hold the page.
  const auto* box = Sheet->findChild<QComboBox*>(Combo);
  // An index of -1 means nothing is selected; it fails the check only when the file really offers
  // the choice.
  return !OffersChoice(BoundName(ComboBoxList, box)) || box->currentIndex() >= 0;
}

// The slider must span the stator and a bearing at each end. With a stator of 200 and a bearing of
// 30, 260 is enough and 259 is too short. Without a bearing length, which reads as 0, only the
// stator counts.
bool TMotorWizardDialog::SliderTooShort() const {
  return NumberOf("Slider_Length") < NumberOf("Complete_Stator_Length") + 2 * NumberOf("BearingLength");
}

// Starts from a neutral state, with the count direction hidden and the picture blank, and then
// builds up from the choices made. Bearing controls and sheet height are updated on either path.
void TMotorWizardDialog::UpdateVisibilityActuatorSettings() {
  QWidget* sheet = Sheet("tsActuatorSettings");
  auto* picture = sheet->findChild<QLabel*>("ActSelImg");
  auto* drawing = sheet->findChild<QLabel*>("ActSelPaintBox");
  ShowControls(sheet, CountDirectionControls, false);
  ChangeImageBitmap("ActSelImgList", -1, picture);
  if (!Chosen(sheet, "StatorCbo")) {
    for (auto names : {SliderControls, DirectionControls, AxisTexts}) ShowControls(sheet, names, false);
    ShowControls(sheet, {"ActSelImg", "ActSelPaintBox", "SliderWithNotchesImg"}, false);
    // Without a stator nothing later can be valid, so everything is flagged, but only the stator
    // asks for a selection; the other two texts are cleared to avoid three requests at once.
    for (auto names : {StatorItems, SliderItems, DirectionItems}) SetErrorFlags(names, true);
    SetInfoText("Stator_Name", u"Please_select");
    SetInfoText("Slider_Name", u"");
    SetInfoText("Slider_Direction", u"");
  } else {
    UpdateSelectedActuator(sheet, picture, drawing);
  }
  UpdateBearingControls(sheet);
  ScrollBox1Resize();  // the sheet's height follows what it shows
}

// Goes through slider and direction in turn and returns at the first one missing, with its flags
// left on. Flags and texts are cleared step by step, so the order of the checks determines which
// request the user sees.
void TMotorWizardDialog::UpdateSelectedActuator(QWidget* Sheet, QLabel* Picture, QLabel* Drawing) {
  const int type = static_cast<int>(NumberOf("Actuator_Type"));
  Sheet->findChild<QLabel*>("SliderWithNotchesImg")->setVisible(type != 22);
  ShowControls(Sheet, SliderControls, true);
  SetErrorFlags(StatorItems, false);
  SetInfoText("Stator_Name", u"");
  if (!Chosen(Sheet, "SliderCbo")) {
    ShowControls(Sheet, DirectionControls, false);
    ShowControls(Sheet, AxisTexts, false);
    SetErrorFlags(SliderItems, true);
    SetErrorFlags(DirectionItems, true);
    SetInfoText("Slider_Name", u"Please_select");
    // The drawing box is still recomposed, so it does not keep the drawing of an earlier slider.
    VGraficFunction(Drawing, -1);
    return;
  }
  SetErrorFlags(SliderItems, false);
  SetInfoText("Slider_Name", u"");
  ShowControls(Sheet, {"SliderDirectionLabel", "SliderDirCbo"}, true);
  // Depends on the text that InitPageActuatorSettings set for this actuator type.
  ShowControls(Sheet, {"SliderDirectionInfoTextLabel"},
               !Sheet->findChild<QLabel*>("SliderDirectionInfoTextLabel")->text().isEmpty());
  if (!Chosen(Sheet, "SliderDirCbo")) {
    ShowControls(Sheet, AxisTexts, false);
    SetErrorFlags(DirectionItems, true);
    SetInfoText("Slider_Direction", u"Please_select");
    return;
  }
  const bool reversed = NumberOf("Slider_Direction") != 0;
  // The usual count direction is 1, except for type 21, where it is 0.
  const bool usual = NumberOf("MotSen_Count_Direction") == (type == 21 ? 0 : 1);
  // The count direction is offered only when there is more than one to choose from. Beyond that it
  // needs firmware above 6.6 or a picture row that waives this, as the row of type 17 does.
  const bool manyCounts = Sheet->findChild<QComboBox*>("MovingDirCbo")->count() > 1;
  TActuatorPicture shown = LinearActuatorPicture(type, reversed, usual, NumberOf("BearingLength") != 0);
  ShowControls(Sheet, CountDirectionControls, manyCounts && (shown.CountDirectionByItems || IsVersionHigher6_6()));
  // Clears all axis texts first, so that the lines below show just those of the current picture.
  ShowControls(Sheet, AxisTexts, false);
  if (shown.NotchTexts) ShowControls(Sheet, {reversed ? "NotchReverseText" : "NotchRegularText"}, true);
  ShowControls(Sheet, {"ForceAxisText", "StrokeAxisText"}, shown.StrokeForceTexts);
  // These must follow the lines that showed the direction fields, or they would be undone. Type 7
  // loses only the label and keeps the box; type 22 loses both.
  if (shown.HideDirectionLabel) ShowControls(Sheet, {"SliderDirectionLabel"}, false);
  if (shown.HideDirectionCombo) ShowControls(Sheet, {"SliderDirectionLabel", "SliderDirCbo"}, false);
  // Comes after the slider's flags were cleared, so the length error is what remains. The page
  // still goes on to draw the actuator.
  if (HasBearing(type) && NumberOf("BearingLength") != 0 && SliderTooShort()) {
    SetInfoText("Slider_Name", u"SliderTooShort");
    SetErrorFlags({"Slider_Name", "Motor_Name", "Shortened_Stroke", "Force_Constant"}, true);
  }
  // A file with an Image_Index replaces just the number; the texts and hidden fields still follow
  // the row of the actuator type.
  if (FManager.GetWizValExists("Image_Index"))
    shown.Number = ImageIndexPicture(static_cast<int>(NumberOf("Image_Index")), reversed, usual);
  // Needed because the path without a stator hides the picture. Picture and drawing are then given
  // the same number.
  Picture->show();
  ChangeImageBitmap("ActSelImgList", shown.Number, Picture);
  VGraficFunction(Drawing, shown.Number);
  // Reached only when every offered choice is made.
  SetErrorFlags(DirectionItems, false);
  SetInfoText("Slider_Direction", u"");
}

// The bearing choice needs both an actuator type that has one and a BearingType found in the
// file's tree.
void TMotorWizardDialog::UpdateBearingControls(QWidget* Sheet) {
  const int type = static_cast<int>(NumberOf("Actuator_Type"));
  const TWizardParameter* bearing = FManager.GetWizParWithName("BearingType");
  const bool shown = HasBearing(type) && bearing && bearing->FFoundInTree;
  ShowControls(Sheet, BearingControls, shown);
  Sheet->findChild<QLabel*>("BearingInfoText")->setText(shown ? KeyText(u"BearingInfoText") : QString());
  const bool sizes = shown && NumberOf("BearingType") == 1;
  // Refreshes the edits before they appear, so they show the values for the bearing just chosen.
  if (sizes) UpdateBearingEdits();
  ShowControls(Sheet, BearingSizeControls, sizes);
}

// Repeats the conditions on the current values instead of reading the error flags. For a type with
// a bearing the length rule holds even at a BearingLength of 0: the slider must then be at least
// as long as the stator.
bool TMotorWizardDialog::FinishCheckActuatorSettings() const {
  QWidget* sheet = Sheet("tsActuatorSettings");
  for (const char* combo : {"StatorCbo", "SliderCbo", "SliderDirCbo"})
    if (!Chosen(sheet, combo)) return false;
  return !HasBearing(static_cast<int>(NumberOf("Actuator_Type"))) || !SliderTooShort();
}

}  // namespace vt

namespace vt {

namespace {

// The page has a single drawing, whatever stator and slider are chosen.
constexpr std::int32_t SeriesAPictureId = 99999;
// Fields for a slider whose length and mass the user enters; they are hidden for the others.
constexpr std::initializer_list<const char*> CustomSliderControls = {
    "SeriesASliderLengthLabel", "SeriesASliderLengthEdit", "SeriesASliderLengthEditUnit",
    "SeriesASliderLengthImageLabel", "SeriesASliderMassLabel", "SeriesASliderMassEdit", "SeriesASliderMassEditUnit"};

}  // namespace

// ---- The series A page ----

void TMotorWizardDialog::CreateSeriesASheet() {
  QWidget* sheet = Sheet("tsSeriesAActuatorSettings");
  // The generic sheet must already carry a QFormLayout, since the cast does not check it.
  auto* form = static_cast<QFormLayout*>(sheet->layout());
  // The bound rows in the page's order, each label under the page's own name.
  const std::pair<const char*, const char*> rows[] = {{"SeriesAStatorCbo", "SeriesAStatorSubTypeLabel"},
                                                      {"SeriesASliderCbo", "SeriesASliderLabel"},
                                                      {"SeriesASliderLengthEdit", "SeriesASliderLengthLabel"},
                                                      {"SeriesASliderMassEdit", "SeriesASliderMassLabel"}};
  // Rows are first taken out and collected, then added again below the new top row, which gives
  // the page its own order.
  std::vector<std::pair<QWidget*, QWidget*>> taken;
  for (const auto& [control, labelName] : rows) {
    QWidget* field = sheet->findChild<QWidget*>(control);
    if (field->parentWidget() != sheet) field = field->parentWidget();  // an edit's row with its unit
    // takeRow keeps label and field alive and passes the two layout items to the caller, hence the
    // deletes below; deleting an item does not delete its widget.
    const QFormLayout::TakeRowResult row = form->takeRow(field);
    QWidget* label = row.labelItem->widget();
    label->setObjectName(labelName);
    // An invalid QVariant removes the property, so the label no longer counts as one of the
    // generic form's.
    label->setProperty("WizardName", QVariant());
    taken.emplace_back(label, field);
    delete row.labelItem;
    delete row.fieldItem;
  }
  auto* memo = Named(new QLineEdit(sheet), "SeriesAADFFileMemo");
  memo->setReadOnly(true);
  auto* change = Named(new QPushButton(sheet), "SeriesAChangeBtn");
  connect(change, &QPushButton::clicked, NewMotAct, &QAction::trigger);
  auto* top = new QHBoxLayout;
  top->addWidget(memo, 1);
  top->addWidget(change);
  // A layout inserted on its own spans both columns, ahead of any rows left in the form.
  form->insertRow(0, top);
  for (const auto& [label, field] : taken) form->addRow(label, field);
  form->addRow(Named(new QLabel(sheet), "SeriesASliderLengthImageLabel"));
  auto* drawing = Named(new QLabel(sheet), "Image2PaintBox");
  drawing->setMinimumHeight(85);
  drawing->setFrameShape(QFrame::Box);
  form->addRow(drawing);
}

// A slider is custom when bits 16 to 31 of its number are all ones: 0xFFFF0003 is, 0x00120003 is
// not. A file without a slider reads as 0 and gives false.
bool TMotorWizardDialog::CustomSlider() const {
  const auto slider = static_cast<std::uint64_t>(NumberOf("Slider"));
  return ((slider >> 16) & 0xFFFF) == 0xFFFF;
}

void TMotorWizardDialog::SeriesAInitPageActuatorSettings() {
  QWidget* sheet = Sheet("tsSeriesAActuatorSettings");
  auto* memo = sheet->findChild<QLineEdit*>("SeriesAADFFileMemo");
  memo->setText(AnsiToQString(DefinitionFileName()));
  // The tooltip repeats the name for when it is longer than the field.
  memo->setToolTip(memo->text());
  sheet->findChild<QPushButton*>("SeriesAChangeBtn")->setText(KeyText(u"Change_Actuator") + " ...");
  sheet->findChild<QLabel*>("SeriesAStatorSubTypeLabel")->setText(KeyCaption(u"Stator"));
  UpdateComboBox(sheet->findChild<QComboBox*>("SeriesAStatorCbo"), "StatorSubType");
  sheet->findChild<QLabel*>("SeriesASliderLabel")->setText(KeyCaption(u"Slider"));
  UpdateComboBox(sheet->findChild<QComboBox*>("SeriesASliderCbo"), "Slider");
  sheet->findChild<QLabel*>("SeriesASliderMassLabel")->setText(KeyCaption(u"Slider_Mass"));
  // For other sliders the fields stay unfilled; SeriesAUpdateVisibilityActuatorSettings fills them
  // once a custom one is chosen.
  if (CustomSlider()) UpdateCustomSlider(sheet);
}

void TMotorWizardDialog::UpdateCustomSlider(QWidget* Sheet) {
  Sheet->findChild<QLabel*>("SeriesASliderLengthLabel")->setText(KeyCaption(u"Slider_Length"));
  Sheet->findChild<QLabel*>("SeriesASliderLengthImageLabel")->setText(KeyText(u"Slider_Length"));
  // The captions speak of the slider, but the edits work on the MovedPart parameters, the same two
  // that the finish check tests. An edit without its parameter is disabled.
  for (const auto& [edit, name] : {std::pair{"SeriesASliderLengthEdit", "MovedPart_Length"},
                                   std::pair{"SeriesASliderMassEdit", "MovedPart_Mass"}}) {
    auto* box = Sheet->findChild<QLineEdit*>(edit);
    if (FManager.GetWizParExists(name))
      UpdateEditBox(box, Sheet->findChild<QLabel*>(QString(edit) + "Unit"), name);
    else
      box->setEnabled(false);
  }
}

void TMotorWizardDialog::SeriesAUpdateVisibilityActuatorSettings() {
  QWidget* sheet = Sheet("tsSeriesAActuatorSettings");
  const bool custom = CustomSlider();
  // The fields are filled before they are shown, since the choice may have changed to a custom
  // slider after the page was initialised.
  if (custom) UpdateCustomSlider(sheet);
  ShowControls(sheet, CustomSliderControls, custom);
  VGraficFunction(sheet->findChild<QLabel*>("Image2PaintBox"), SeriesAPictureId);
  // The sheet's height has to follow the fields just shown or hidden.
  ScrollBox1Resize();
}

bool TMotorWizardDialog::SeriesAFinishCheckActuatorSettings() const {
  QWidget* sheet = Sheet("tsSeriesAActuatorSettings");
  if (!Chosen(sheet, "SeriesAStatorCbo") || !Chosen(sheet, "SeriesASliderCbo")) return false;
  // Length and mass are the user's own entries only for a custom slider, so other sliders are done
  // here.
  if (!CustomSlider()) return true;
  for (const char* name : {"MovedPart_Length", "MovedPart_Mass"}) {
    const auto* par = dynamic_cast<const TWizParDouble*>(FManager.GetWizParWithName(name));
    // The margin absorbs rounding from unit conversion: with a minimum of 100, 99.99995 passes and
    // 99.99 does not. Only the lower limit is tested, and a parameter that is missing or of
    // another type does not hold the page.
    if (par && par->FRuleValue < par->FMinValue - 0.0001) return false;
  }
  return true;
}

}  // namespace vt
