// The actuator selection pages of the linear-rotary actuator's linear part and of series
// B: stator, moved part length, count direction and the actuator's picture.
#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <initializer_list>

#include "motorwizard/MotorWizardManager.h"
#include "motorwizard/WizardItems.h"
#include "motorwizard/WizardPages.h"
#include "motorwizard/forms/MotorWizardDialog.h"
#include "motorwizard/forms/SheetRows.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/IntegerParameterBase.h"
#include "runtime/settings/Translations.h"
#include "ui/forms/NamedControl.h"

namespace vt {

namespace {

// Names here must match the object names set in CreateLinRotAndSeriesBSheets, because each list is
// shown or hidden as one group through ShowControls. Two of these labels carry their names only
// after the renaming done there.
constexpr std::initializer_list<const char*> LinRotCountDirection = {
    "RotaryModule_MovingDirLbl", "RotaryModule_MovingDirCbo", "RotaryModule_PosDirLbl", "RotaryModule_PosDirImage"};
constexpr std::initializer_list<const char*> LinRotStator = {"LinRotStatorCbo", "LinRotStatorSubTypeLabel"};
// Parameters that are flagged together when the moved part is too short, although only
// MovedPart_Length is tested.
constexpr std::initializer_list<const char*> MovedPartItems = {"MovedPart_Length", "Maximal_Stroke",
                                                               "Shortened_Stroke", "Zero_Position",
                                                               "Force_Constant", "RelativeEdgeForce"};
constexpr std::initializer_list<const char*> SeriesBDirection = {"SeriesBDirLbl", "SeriesBDirComboBox",
                                                                 "SeriesBPosSymbolLbl", "SeriesBPosDirImg"};

// The linear-rotary drawing by "Actuator_Type": the drawing for the usual count direction
// and for the other (a file's own "Image_Index" and the next one where Indexed).
struct TLinRotDrawing {
  // A row that serves a single type repeats it, as in {24, 24}, so the match can test both entries
  // without a marker for an empty slot.
  int Types[2];
  // For Indexed rows these two are only the fallback, used when the file has no "Image_Index".
  int Usual, Other;
  // LengthShown lets the length label appear on the drawing, subject to StrokeVisFlag. HideStator
  // takes the stator choice off the page.
  bool Indexed, LengthShown, HideStator;
};
// No type may appear in two rows, since the loop that reads the table does not stop at the first
// match. Type 2 has no row because it is handled on its own before the loop.
constexpr TLinRotDrawing LinRotDrawings[] = {
    {{24, 24}, 34, 35, false, false, false},
    {{25, 26}, 36, 37, false, false, false},
    {{27, 28}, 42, 41, true, true, false},
    {{29, 33}, 43, 44, true, false, false},
    {{31, 31}, 43, 44, true, false, true},
};
// LinRotPicture serves twice: as the usual picture of type 2 and as the picture for every type in
// the table, whichever way it counts.
constexpr int LinRotPicture = 4, LinRotOtherPicture = 18, LinRotOwnType = 2;
constexpr int SeriesBRotary = 12, SeriesBRotaryPicture = 9, SeriesBLinear = 19;
constexpr int SeriesBUsualPicture = 23, SeriesBOtherPicture = 24;
// Where the labels sit on the drawing, relative to their anchors.
constexpr double ForceLeft = 0.95, ForceTop = 1.06, StrokeLeft = 0.891, StrokeTop = 0.948;


}  // namespace

// Completes two sheets that must already exist with a form layout and their generated labels. Run
// it once, before the page callbacks: those look the controls up by the names given here and use
// the results without a null check.
void TMotorWizardDialog::CreateLinRotAndSeriesBSheets() {
  for (const auto& [name, memoName, buttonName] :
       {std::tuple{"tsLinRotLinearPartSettings", "LinRotADFFileMemo", "LinRotChangeBtn"},
        std::tuple{"tsSeriesBActSettings", "SeriesBADFFileMemo", "SeriesBChangeBtn"}}) {
    QWidget* sheet = Sheet(name);
    auto* form = static_cast<QFormLayout*>(sheet->layout());
    auto* memo = Named(new QLineEdit(sheet), memoName);
    memo->setReadOnly(true);
    auto* change = Named(new QPushButton(NewMotAct->text(), sheet), buttonName);
    // The button only triggers the existing action, so changing the actuator takes the same route
    // from either place.
    connect(change, &QPushButton::clicked, NewMotAct, &QAction::trigger);
    auto* top = new QHBoxLayout;
    top->addWidget(memo, 1);
    top->addWidget(change);
    // Row 0 puts the file name and button above the rows already in the form. The series B stroke
    // label inserted later at row 1 counts on this row being there.
    form->insertRow(0, top);
  }
  QWidget* linRot = Sheet("tsLinRotLinearPartSettings");
  // The label must still have its old name, since the search result is used unchecked. After this
  // the label is found only under the new name, which the visibility lists and init methods use.
  const auto rename = [](QWidget* Sheet, const char* From, const char* To) {
    Sheet->findChild<QLabel*>(From)->setObjectName(To);
  };
  rename(linRot, "LinRotStatorCboLabel", "LinRotStatorSubTypeLabel");
  rename(linRot, "LinRotSliderLengthEditLabel", "LinRotSliderLengthLabel");
  rename(linRot, "RotaryModule_MovingDirCboLabel", "RotaryModule_MovingDirLbl");
  auto* form = static_cast<QFormLayout*>(linRot->layout());
  auto* symbol = new QHBoxLayout;
  symbol->addWidget(Named(new QLabel(linRot), "RotaryModule_PosDirLbl"));
  symbol->addWidget(Named(new QLabel("→", linRot), "RotaryModule_PosDirImage"));
  symbol->addStretch();
  form->addRow(symbol);
  auto* picture = Named(new QLabel(linRot), "RotaryModule_ActSelImg");
  picture->setFixedSize(256, 85);
  // The pixmap is stretched to the fixed 256 by 85 without keeping its proportions.
  picture->setScaledContents(true);
  form->addRow(picture);
  // The drawing with its labels over it, each placed by its anchor.
  auto* drawing = Named(new QLabel(linRot), "RotaryModule_ActSelPaintBox");
  // The size is fixed because the anchor positions below are pixels within this 440 by 160 area.
  drawing->setFixedSize(440, 160);
  drawing->setFrameShape(QFrame::Box);
  // The labels go to the ends of the drawing's force and stroke axes.
  const std::pair<const char*, QPoint> anchors[] = {{"ForceAnChor", {178, 10}}, {"StrokeAnchor", {303, 78}}};
  for (const auto& [name, at] : anchors) {
    // An anchor is a one-pixel child of the drawing, so its position counts from the drawing's top
    // left corner and moves along with it.
    auto* anchor = Named(new QWidget(drawing), name);
    anchor->setGeometry(QRect(at, QSize(1, 1)));
  }
  // Being children of the drawing, the labels lie on top of it. Only the length label gets its
  // final position here; the other two are placed at their anchors when the page updates.
  for (const char* name : {"ForceLbl", "StrokeLblHD", "LinRotSliderLengthImageLabel"}) Named(new QLabel(drawing), name);
  drawing->findChild<QLabel*>("ForceLbl")->setText("Force");
  drawing->findChild<QLabel*>("StrokeLblHD")->setText("Stroke");
  drawing->findChild<QLabel*>("LinRotSliderLengthImageLabel")->move(20, 10);
  form->addRow(drawing);

  QWidget* seriesB = Sheet("tsSeriesBActSettings");
  rename(seriesB, "SeriesBDirComboBoxLabel", "SeriesBDirLbl");
  auto* seriesForm = static_cast<QFormLayout*>(seriesB->layout());
  // Row 1 is directly below the file row inserted by the loop above.
  seriesForm->insertRow(1, Named(new QLabel(seriesB), "StrokeLbl"));
  auto* seriesSymbol = new QHBoxLayout;
  seriesSymbol->addWidget(Named(new QLabel(seriesB), "SeriesBPosSymbolLbl"));
  seriesSymbol->addWidget(Named(new QLabel("→", seriesB), "SeriesBPosDirImg"));
  seriesSymbol->addStretch();
  seriesForm->addRow(seriesSymbol);
  auto* motorPicture = Named(new QLabel(seriesB), "ActSetMotImg");
  motorPicture->setFixedSize(256, 85);
  motorPicture->setScaledContents(true);
  seriesForm->addRow(motorPicture);
  auto* motorDrawing = Named(new QLabel(seriesB), "ActSetMotPaintBox");
  motorDrawing->setMinimumHeight(85);
  motorDrawing->setFrameShape(QFrame::Box);
  seriesForm->addRow(motorDrawing);
}

void TMotorWizardDialog::BindLinRotAndSeriesBPages() {
  // The callbacks capture this dialog, so it has to outlive any use of the pages. Both page
  // numbers must exist in the catalog, as the pointers are dereferenced at once. Series B gets no
  // FinishCheck here, while the linear-rotary page can refuse to finish.
  TWizardPage& linRot = *FManager.GetCatalogPage(17);
  linRot.InitPage = [this] { LinRotInitPageActuatorSettings(); };
  linRot.UpdateVisibility = [this] { LinRotUpdateVisibilityActuatorSettings(); };
  linRot.FinishCheck = [this] { return LinRotFinishCheckActuatorSettings(); };
  TWizardPage& seriesB = *FManager.GetCatalogPage(23);
  seriesB.InitPage = [this] { InitPageSeriesBActuatorSettings(); };
  seriesB.UpdateVisibility = [this] { UpdateVisibilitySeriesBActuatorSettings(); };
}

AnsiString TMotorWizardDialog::ShownNumber(double Value, const AnsiString& Name) const {
  // Name supplies only the unit and its factor; the number shown is Value, which may be derived,
  // such as a difference of two limits. A missing parameter, or one that is not a TWizParDouble,
  // gives an empty string.
  const auto* par = dynamic_cast<const TWizParDouble*>(FManager.GetWizParWithName(Name));
  if (!par) return {};
  const TDeviceUnit& unit = Unit(par->FUUID);
  // The SI value first becomes the unit's integer form and is then formatted in the local unit
  // system, so the caption appended must come from that same system.
  return unit.IntToValStr(unit.ValToInt(Value, usSI), LocalUnitSystem, par->GetUPIDFactor(), SaveSelected(),
                          DisplayRounding()) +
         " " + WideToAnsi(unit.GetUnitCaption(LocalUnitSystem));
}

// ---- Linear-rotary ----

void TMotorWizardDialog::LinRotInitPageActuatorSettings() {
  QWidget* sheet = Sheet("tsLinRotLinearPartSettings");
  // Runs first so that the specific captions set below are the ones that remain.
  CaptionBoundLabels(sheet);
  const auto label = [sheet](const char* Name) { return sheet->findChild<QLabel*>(Name); };
  auto* memo = sheet->findChild<QLineEdit*>("LinRotADFFileMemo");
  memo->setText(AnsiToQString(DefinitionFileName()));
  // The tooltip repeats the name so that it can be read in full when the field is too narrow.
  memo->setToolTip(memo->text());
  sheet->findChild<QPushButton*>("LinRotChangeBtn")->setText(KeyText(u"Change_Actuator") + " ...");
  label("LinRotStatorSubTypeLabel")->setText(KeyCaption(u"Stator"));
  UpdateComboBox(sheet->findChild<QComboBox*>("LinRotStatorCbo"), "StatorSubType");
  label("LinRotSliderLengthLabel")->setText(KeyCaption(u"MovedPart_Length"));
  UpdateEditBox(sheet->findChild<QLineEdit*>("LinRotSliderLengthEdit"), label("LinRotSliderLengthEditUnit"),
                "MovedPart_Length");
  // Only the text is filled in here; whether the label is visible is decided in
  // LinRotUpdateVisibilityActuatorSettings.
  label("LinRotSliderLengthImageLabel")
      ->setText(AnsiToQString(ShownNumber(NumberOf("MovedPart_Length"), "MovedPart_Length")));
  label("RotaryModule_MovingDirLbl")->setText(LabelCaption("MotSen_Count_Direction"));
  UpdateComboBox(sheet->findChild<QComboBox*>("RotaryModule_MovingDirCbo"), "MotSen_Count_Direction");
  label("RotaryModule_PosDirLbl")->setText(KeyText(u"PosDirSymbol"));
}

void TMotorWizardDialog::LinRotUpdateVisibilityActuatorSettings() {
  QWidget* sheet = Sheet("tsLinRotLinearPartSettings");
  ShowControls(sheet, LinRotCountDirection, IsVersionHigher6_6());
  // Shown again on each update, because type 31 hides these controls further down and another type
  // needs them back.
  ShowControls(sheet, LinRotStator, true);
  // Count direction 1 is the usual one; any other value selects the other drawing.
  const bool usual = NumberOf("MotSen_Count_Direction") == 1;
  // Here -1 means that the file brings no picture number of its own.
  const int own = FManager.GetWizValExists("Image_Index") ? static_cast<int>(NumberOf("Image_Index")) : -1;
  const int type = static_cast<int>(NumberOf("Actuator_Type"));
  auto* picture = sheet->findChild<QLabel*>("RotaryModule_ActSelImg");
  auto* drawing = sheet->findChild<QLabel*>("RotaryModule_ActSelPaintBox");
  auto* length = sheet->findChild<QLabel*>("LinRotSliderLengthImageLabel");
  // The axis labels name a drawing's axes: without one they would pile up in its corner.
  QWidget* force = sheet->findChild<QWidget*>("ForceLbl");
  QWidget* stroke = sheet->findChild<QWidget*>("StrokeLblHD");
  force->hide();
  stroke->hide();
  // For type 2 both picture and drawing follow the count direction, and the axis labels stay
  // hidden.
  if (type == LinRotOwnType) {
    ChangeImageBitmap("ActSelImgList", usual ? LinRotPicture : LinRotOtherPicture, picture);
    VGraficFunction(drawing, usual ? LinRotPicture : LinRotOtherPicture);
    length->show();
  }
  for (const TLinRotDrawing& row : LinRotDrawings) {
    if (row.Types[0] != type && row.Types[1] != type) continue;
    ChangeImageBitmap("ActSelImgList", LinRotPicture, picture);
    // Reads as: own number if the row is Indexed and one exists, otherwise the table. Type 29 with
    // "Image_Index" 60 gives 60 for the usual direction and 61 for the other; without it, 43 and
    // 44. Type 24 ignores "Image_Index" and gives 34 or 35.
    const int id = row.Indexed && own != -1 ? own + (usual ? 0 : 1) : usual ? row.Usual : row.Other;
    // Cleared before the drawing call and read after it, so for types 27 and 28 the length label
    // appears only if the flag is set again in between. Keep this order.
    if (row.LengthShown) StrokeVisFlag = false;
    VGraficFunction(drawing, id);
    PlaceAtAnchor(force, sheet->findChild<QWidget*>("ForceAnChor"), ForceLeft, ForceTop);
    PlaceAtAnchor(stroke, sheet->findChild<QWidget*>("StrokeAnchor"), StrokeLeft, StrokeTop);
    force->show();
    stroke->show();
    length->setVisible(row.LengthShown && StrokeVisFlag);
    if (row.HideStator) ShowControls(sheet, LinRotStator, false);
  }
  // Uses the same test as finishing the page, so the error marks and the refusal to finish cannot
  // disagree.
  const bool tooShort = !LinRotFinishCheckActuatorSettings();
  // Called in both cases, so that the marks and the message are also taken back once the length is
  // long enough.
  SetErrorFlags(MovedPartItems, tooShort);
  SetInfoText("MovedPart_Length", tooShort ? u"Please_Set" : u"");
  ScrollBox1Resize();
}

bool TMotorWizardDialog::LinRotFinishCheckActuatorSettings() const {
  // A missing parameter, or one of another type, does not block the page. The limit itself is
  // allowed: with a minimum of 0.1, a value of 0.1 passes and 0.09 fails.
  const auto* length = dynamic_cast<const TWizParDouble*>(FManager.GetWizParWithName("MovedPart_Length"));
  return !length || length->FRuleValue >= length->FMinValue;
}

// ---- Series B ----

void TMotorWizardDialog::InitPageSeriesBActuatorSettings() {
  QWidget* sheet = Sheet("tsSeriesBActSettings");
  CaptionBoundLabels(sheet);
  auto* memo = sheet->findChild<QLineEdit*>("SeriesBADFFileMemo");
  memo->setText(AnsiToQString(DefinitionFileName()));
  memo->setToolTip(memo->text());
  sheet->findChild<QPushButton*>("SeriesBChangeBtn")->setText(KeyText(u"Change_Actuator") + " ...");
  // The stroke is not read directly but taken as the width of the home position's range: limits of
  // -0.05 and 0.25 give 0.30, shown in that parameter's unit. Without the parameter the label is
  // emptied.
  const auto* home = dynamic_cast<const TWizParDouble*>(FManager.GetWizParWithName("HomeConf_SliderHomePosition"));
  sheet->findChild<QLabel*>("StrokeLbl")
      ->setText(home ? AnsiToQString(ShownNumber(home->FMaxValue - home->FMinValue, "HomeConf_SliderHomePosition"))
                     : QString());
  sheet->findChild<QLabel*>("SeriesBDirLbl")->setText(LabelCaption("MotSen_Count_Direction"));
  UpdateComboBox(sheet->findChild<QComboBox*>("SeriesBDirComboBox"), "MotSen_Count_Direction");
  sheet->findChild<QLabel*>("SeriesBPosSymbolLbl")->setText(KeyText(u"PosDirSymbol"));
}

void TMotorWizardDialog::UpdateVisibilitySeriesBActuatorSettings() {
  QWidget* sheet = Sheet("tsSeriesBActSettings");
  auto* picture = sheet->findChild<QLabel*>("ActSetMotImg");
  auto* drawing = sheet->findChild<QLabel*>("ActSetMotPaintBox");
  // Types 12 and 19 replace this index with a real one below; for any other type -1 remains the
  // last picture requested.
  ChangeImageBitmap("ActSelImgList", -1, picture);
  const int type = static_cast<int>(NumberOf("Actuator_Type"));
  if (type == SeriesBRotary) {
    ChangeImageBitmap("ActSelImgList", SeriesBRotaryPicture, picture);
    VGraficFunction(drawing, SeriesBRotaryPicture);
    // The rotary type hides the direction controls whatever the version, while the linear type
    // shows them only if IsVersionHigher6_6 holds.
    ShowControls(sheet, SeriesBDirection, false);
  } else if (type == SeriesBLinear) {
    // One number selects both picture and drawing, so they always show the same count direction:
    // 23 for direction 1, otherwise 24.
    const int number = NumberOf("MotSen_Count_Direction") == 1 ? SeriesBUsualPicture : SeriesBOtherPicture;
    ChangeImageBitmap("ActSelImgList", number, picture);
    VGraficFunction(drawing, number);
    ShowControls(sheet, SeriesBDirection, IsVersionHigher6_6());
  }
  // Comes last, once the rows have been shown or hidden.
  ScrollBox1Resize();
}

}  // namespace vt
