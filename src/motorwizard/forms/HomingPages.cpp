// The homing pages of the motor wizard window: home mode and speed with the mode's
// procedure sheet and position correction, the home position's distances with their
// picture, the home, initial and limit positions (the gripper's in its own terms), and
// the rotary motor's positions with their error masks.
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <initializer_list>
#include <numeric>
#include <tuple>

#include "motorwizard/MotorWizardManager.h"
#include "motorwizard/WizardItems.h"
#include "motorwizard/WizardPages.h"
#include "motorwizard/forms/MotorWizardDialog.h"
#include "motorwizard/forms/SheetRows.h"
#include "parameters/service/ParameterService.h"
#include "parameters/values/Parameter.h"
#include "platform/Dialogs.h"
#include "platform/NumberText.h"
#include "runtime/settings/Translations.h"
#include "ui/forms/NamedControl.h"

namespace vt {

namespace {

constexpr int HomeModeCount = 18;     // entries of the mode lists
// Two more sheets than listed modes: 18 and 19 are reached only through the gripper's exchange in
// UpdateVisibilityHoming1.
constexpr int HomeModeSheetCount = 20;
constexpr int GripperType = 31;
constexpr std::int32_t SoftwareTreeUPID = 1377;
constexpr int Home2PictureBase = 20000, Home3PictureBase = 30000;
// Index is the home mode, value the sheet shown when the direction is reversed. The table is its
// own inverse: mode 3 gives 16 and mode 16 gives 3, while 0 and 17 stay as they are. Keep it so
// when changing an entry.
constexpr std::array<int, HomeModeCount> ReversedSheets = {0, 2,  1,  16, 5,  4,  7,  6, 9,
                                                           8, 11, 10, 13, 12, 15, 14, 3, 17};

// The drive inputs a mode's procedure uses, as the form names them and as the drives of
// the motion-control trees 128, 144 and 145 name them.
struct TInputLabel {
  // Sheet is the number of the procedure sheet, not of the selected mode: with the direction
  // reversed, mode 3 shows sheet 16 and therefore the labels of 16.
  int Sheet;
  const char* Name;
  const char* Text;
  const char* TreeText;
};
// The order matters within a sheet, since CreateHomingSheets adds the labels from left to right as
// they stand here. Names must be unique because InitPageHoming1 finds each label by its name.
// Sheets 0, 1, 2 and 17 to 19 have no entry.
constexpr TInputLabel InputLabels[] = {
    {3, "HomeMode3Label1", "X4.7", "X4.5/X4.6/X4.7/X4.8"},   {4, "HomeMode4Label1", "X4.7", "X4.5/X4.6/X4.7/X4.8"},
    {5, "HomeMode5Label1", "X4.7", "X4.5/X4.6/X4.7/X4.8"},   {16, "HomeMode16Label1", "X4.7", "X4.5/X4.6/X4.7/X4.8"},
    {6, "HomeMode6Label1", "X4.8", "X4.8"},                  {6, "HomeMode6Label2", "X4.7", "X4.5/X4.6/X4.7/X4.8"},
    {7, "HomeMode7Label1", "X4.7", "X4.5/X4.6/X4.7/X4.8"},   {7, "HomeMode7Label2", "X4.9", "X4.8"},
    {8, "HomeMode8Label1", "Z (X12)", "Z(X13)"},             {9, "HomeMode9Label1", "Z (X12)", "Z(X13)"},
    {11, "HomeMode11Label1", "Z (X12)", "Z(X13)"},           {12, "HomeMode12Label1", "Z (X12)", "Z(X13)"},
    {13, "HomeMode13Label1", "Z (X12)", "Z(X13)"},           {10, "HomeMode10Label1", "X4.8", "X4.5/X4.6/X4.7/X4.8"},
    {10, "HomeMode10Label2", "Z (X12)", "Z(X13)"},           {11, "HomeMode11Label2", "X4.9", "X4.8"},
    {14, "HomeMode14Label1", "X4.8", "X4.5/X4.6/X4.7/X4.8"}, {15, "HomeMode15Label1", "X4.9", "X4.8"},
};

// Picture numbers of the homing pictures by "Actuator_Type": moving slider (m) and regular
// count direction (d), m and not d, not m and d, neither.
struct THomingPictureRow {
  // The arrays behind these lists live as long as the table, because aggregate initialization
  // extends their lifetime. With a constructor that took the lists, they would be left dangling.
  std::initializer_list<int> Types;
  std::array<int, 4> Numbers;
};
// The first row that lists the type wins, so a type should stand in one row only. Types 1 and 22
// are absent because HomingPictureNumber answers them from the bearing tables.
const THomingPictureRow HomingPictureRows[] = {
    {{0, 7}, {0, 2, 1, 3}},     {{2}, {12, 13, 12, 13}},     {{10}, {14, 16, 15, 17}},  {{9}, {18, 20, 19, 21}},
    {{8, 13, 21}, {22, 24, 23, 25}}, {{12}, {27, 26, 27, 26}}, {{17}, {28, 29, 28, 29}}, {{19}, {30, 31, 30, 31}},
    {{23}, {32, 33, 34, 35}}, {{24}, {36, 37, 36, 37}},     {{25, 26}, {38, 39, 38, 39}}, {{27, 28}, {41, 40, 41, 40}},
    {{29}, {42, 43, 42, 43}}, {{30}, {44, 45, 46, 47}},
};
// The same four columns as in the rows above, for types 1 and 22: the first table when the bearing
// length is above 0, the second otherwise.
constexpr std::array<int, 4> BearingPictures = {4, 8, 6, 10}, NoBearingPictures = {5, 9, 7, 11};

// Positions correction does not apply to these home modes.
bool NoPositionCorrection(std::int64_t Mode) {
  // Both ends of the range count: 8 and 13 are exempt, 7 and 14 are not. The -1 that
  // UpdateVisibilityHoming1 uses for a missing mode is not exempt either.
  return Mode == 0 || (Mode >= 8 && Mode <= 13) || Mode == 17;
}

double RoundTo2(double Value) { return std::nearbyint(Value * 100) / 100; }
QString Number2(double Value) { return AnsiToQString(FloatToStr(RoundTo2(Value))); }

// The object must exist under its old name, as the result of the search is used without a test.
// Later code finds the label by the new name.
void Rename(QWidget* Sheet, const char* Old, const char* New) { Sheet->findChild<QObject*>(Old)->setObjectName(New); }

QLabel* NewLabel(QWidget* Parent, const char* Name, bool Wrap = false) {
  auto* label = Named(new QLabel(Parent), Name);
  label->setWordWrap(Wrap);
  return label;
}

// A label placed on a drawing panel, where the pages move it by its anchors.
QLabel* Placed(QWidget* Panel, const char* Name, int Left, int Top) {
  // No layout manages these labels, so they keep their coordinates until a page moves them.
  QLabel* label = NewLabel(Panel, Name);
  label->setGeometry(Left, Top, 150, 20);  // room for a length with its unit
  return label;
}

// A drawing panel: the list's picture and the drawing's box at the same place.
QWidget* DrawingPanel(QWidget* Sheet, const char* Name, const char* Picture, const char* PaintBox, QSize Size) {
  // The panel is larger than the picture to leave room for the labels: a 400 by 120 drawing gives
  // a panel of 580 by 190, with the picture from 30 to 150 in height. Labels at 6 therefore sit
  // above it and labels at 156 below.
  auto* panel = Named(new QWidget(Sheet), Name);
  panel->setFixedSize(Size.width() + 180, Size.height() + 70);
  auto* picture = Placed(panel, Picture, 30, 30);
  picture->setFixedSize(Size);
  picture->setScaledContents(true);
  // Created after the picture, the box lies on top of it. It ignores the mouse so that clicks pass
  // through to what lies beneath.
  auto* box = Placed(panel, PaintBox, 30, 30);
  box->setFixedSize(Size);
  box->setFrameShape(QFrame::Box);
  box->setAttribute(Qt::WA_TransparentForMouseEvents);
  return panel;
}

}  // namespace

// ---- Building the sheets ----

void TMotorWizardDialog::InitHomingModeLists() {
  // Fills both lists that turn a home mode into a sheet number; the regular one maps each mode to
  // itself. Until this has run the lists are empty and UpdateVisibilityHoming1 shows no procedure
  // sheet.
  RegularList.resize(HomeModeCount);
  std::iota(RegularList.begin(), RegularList.end(), 0);
  ReverseList.assign(ReversedSheets.begin(), ReversedSheets.end());
}

// Rebuilds the four homing sheets. Each block takes the ready-made fields, deletes the sheet's old
// layout and sets the fields into a new one together with new labels. The names given here are
// those the page methods search for, so a changed name must be changed there too.
void TMotorWizardDialog::CreateHomingSheets() {
  {
    QWidget* sheet = Sheet("tsHomingSettings1");
    QWidget* mode = TakeField(sheet, "HomeModeCbo");
    QWidget* speed = TakeField(sheet, "MaxSpeedEdit");
    QWidget* correction = TakeField(sheet, "PCTCbo");
    Rename(sheet, "MaxSpeedEditUnit", "MaxSpeedUnitLabel");
    // A widget accepts no second layout while it has one, so the old one must go before the new
    // grid is made. Deleting a layout leaves its widgets alive, and the fields taken above stay
    // valid.
    delete sheet->layout();
    auto* modes = Named(new QStackedWidget(sheet), "HomeModePageControl");
    // Pages are added in the order of their numbers, so the index in the stack equals the sheet
    // number. UpdateVisibilityHoming1 relies on this when it passes a sheet number to
    // setCurrentIndex.
    for (int s = 0; s < HomeModeSheetCount; ++s) {
      auto* page = Named(new QWidget(modes), "tsHomeMode" + QString::number(s));
      auto* row = new QHBoxLayout(page);
      // The last two sheets carry the picture names 98 and 99 instead of their own numbers.
      const int picture = s == 18 ? 98 : s == 19 ? 99 : s;
      // Sheets 0 and 17 get no picture, so no image label exists for them.
      if (s != 0 && s != 17) {
        auto* image = Named(new QLabel(page), "HomeMode" + QString::number(picture) + "Img");
        image->setFixedSize(200, 60);
        image->setFrameShape(QFrame::Box);
        row->addWidget(image);
      }
      for (const TInputLabel& input : InputLabels)
        if (input.Sheet == s) row->addWidget(Named(new QLabel(input.Text, page), input.Name));
      row->addStretch();
      modes->addWidget(page);
    }
    auto* grid = new QGridLayout(sheet);
    // The row counter moves on with the last widget of a row; a caption beside its field uses r
    // without the increment so that both land in the same row.
    int r = 0;
    grid->addWidget(NewLabel(sheet, "Homing1InfoTextLabel", true), r++, 0, 1, 2);
    grid->addWidget(NewLabel(sheet, "HomePositionSearchLabel"), r++, 0, 1, 2);
    grid->addWidget(NewLabel(sheet, "HomingModeLabel"), r, 0);
    grid->addWidget(mode, r++, 1);
    grid->addWidget(NewLabel(sheet, "HomingModeInfoTextLabel", true), r++, 0, 1, 2);
    grid->addWidget(modes, r++, 0, 1, 2);
    grid->addWidget(NewLabel(sheet, "HomingSpeedLabel"), r, 0);
    grid->addWidget(speed, r++, 1);
    grid->addWidget(NewLabel(sheet, "PCTTypeCaption"), r++, 0, 1, 2);
    grid->addWidget(NewLabel(sheet, "PCTLabel"), r, 0);
    grid->addWidget(correction, r++, 1);
    grid->addWidget(NewLabel(sheet, "PCTInfoTextLabel", true), r++, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    // After the last r++ the counter points to an empty row. Giving it the stretch keeps the
    // fields together at the top when the window is higher than the page.
    grid->setRowStretch(r, 1);
  }
  {
    QWidget* sheet = Sheet("tsHomingSettings2");
    QWidget* a = TakeField(sheet, "DistanceAEdit");
    QWidget* b = TakeField(sheet, "DistanceBEdit");
    Rename(sheet, "DistanceAEditUnit", "DistanceAUnitLabel");
    Rename(sheet, "DistanceBEditUnit", "DistanceBUnitLabel");
    delete sheet->layout();
    // The labels placed below lie around the 400 by 120 drawing: one above it, one below it, and
    // one at each side.
    QWidget* panel = DrawingPanel(sheet, "HomePosPanel", "HomePosImgContainer", "HomePosPaintBox", {400, 120});
    Placed(panel, "StatLengthLabel", 200, 6);
    Placed(panel, "SliderLengthLabel", 200, 156);
    Placed(panel, "LeftLabel", 8, 80);
    Placed(panel, "RightLabel", 440, 80);
    // An invisible mark. Only its position is used, to place the gripper's edit and the stator
    // length.
    Placed(panel, "GripperEdtAnchor", 200, 60)->hide();
    // The edit is a child of the panel and not part of any layout; ShowGripperHoming2 puts it in
    // its place on the drawing.
    auto* gripper = Named(new QLineEdit(panel), "GripperDistanceAEdt");
    gripper->setFixedWidth(80);
    // editingFinished comes on Return or when the focus leaves, not at each key, so a half-typed
    // number is not evaluated.
    connect(gripper, &QLineEdit::editingFinished, this, [this] { Guarded([this] { GripperDistanceAEdtExit(); }); });
    auto* grid = new QGridLayout(sheet);
    int r = 0;
    grid->addWidget(NewLabel(sheet, "Homing2InfoTextLabel", true), r++, 0, 1, 2);
    grid->addWidget(NewLabel(sheet, "PhysicalHomePositionLabel", true), r++, 0, 1, 2);
    grid->addWidget(panel, r++, 0, 1, 2, Qt::AlignLeft);
    grid->addWidget(NewLabel(sheet, "GripperErrorH2Lbl", true), r++, 0, 1, 2);
    grid->addWidget(NewLabel(sheet, "DistanceALabel"), r, 0);
    grid->addWidget(a, r++, 1);
    grid->addWidget(NewLabel(sheet, "DistanceBLabel"), r, 0);
    grid->addWidget(b, r++, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(r, 1);
  }
  {
    QWidget* sheet = Sheet("tsHomingSettings3");
    const std::pair<const char*, const char*> edits[] = {{"InitialPosEdit", "InitialPosLabel"},
                                                         {"HomePosEdit", "HomePosLabel"},
                                                         {"HomingSettings3_MinPosEdt", "HomingSettings3_MinPosLbl"},
                                                         {"HomingSettings3_MaxPosEdt", "HomingSettings3_MaxPosLbl"}};
    // Holds the fields with their captions between taking them from the old layout and adding them
    // to the new one.
    std::vector<std::pair<QWidget*, const char*>> rows;
    for (const auto& [edit, label] : edits) rows.emplace_back(TakeField(sheet, edit), label);
    QWidget* minMask = TakeField(sheet, "MinPosErrorEnableChk");
    QWidget* maxMask = TakeField(sheet, "MaxPosErrorEnableChk");
    Rename(sheet, "InitialPosEditUnit", "InitialPosUnitLabel");
    Rename(sheet, "HomePosEditUnit", "HomePosUnitLabel");
    delete sheet->layout();
    QWidget* home = DrawingPanel(sheet, "HPRefSysPanel", "HPRefSysImg", "HPRefSysPaintBox", {440, 120});
    QWidget* initial = DrawingPanel(sheet, "IPRefSysPanel", "IPRefSysImg", "IPRefSysPaintBox", {440, 120});
    // The two drawings are built alike and differ in the label numbers and in the prefix, which
    // also serves as the text: "HP" gives HPLabelLeft, HPLabelRight and HPLabelSeriesB.
    for (const auto& [panel, first, second, third, prefix] :
         {std::tuple{home, "Label1", "Label2", "Label3", "HP"},
          std::tuple{initial, "Label4", "Label5", "Label6", "IP"}}) {
      Placed(panel, first, 40, 156);
      Placed(panel, second, 240, 6);
      Placed(panel, third, 420, 156);
      // The byte array behind constData lives to the end of the whole statement, which covers the
      // call. Keeping the pointer in a variable for the next statement would leave it dangling.
      Placed(panel, (QString(prefix) + "LabelLeft").toLatin1().constData(), 30, 6)->setText(prefix);
      Placed(panel, (QString(prefix) + "LabelRight").toLatin1().constData(), 440, 6)->setText(prefix);
      Placed(panel, (QString(prefix) + "LabelSeriesB").toLatin1().constData(), 240, 156)->setText(prefix);
    }
    // The anchors' places, times the pages' factors, put the labels on the drawing.
    Placed(home, "Label1Anchor", 200, 156)->hide();
    // Named after Label6 but placed on the home drawing. UpdateVisibilityHoming3 uses its x for
    // labels on both drawings, which works because the two panels have the same geometry.
    Placed(home, "Label6Anchor", 300, 156)->hide();
    Placed(initial, "Label4Anchor", 200, 156)->hide();
    // The drawings on the left, the positions beside them, so that the page fits a window on
    // a 1280x800 screen; the labels right of a drawing are short ("HP", a length).
    for (QWidget* panel : {home, initial}) panel->setFixedWidth(panel->width() - 100);
    auto* drawings = new QVBoxLayout;
    drawings->addWidget(NewLabel(sheet, "MotorAtHomePositionLabel"));
    drawings->addWidget(NewLabel(sheet, "Label7"));
    drawings->addWidget(home);
    drawings->addWidget(NewLabel(sheet, "MotorAtInitialPositionLabel"));
    drawings->addWidget(initial);
    drawings->addStretch();
    auto* positions = new QGridLayout;
    int r = 0;
    // Each caption above its edit: the column beside the drawings is narrow.
    for (const auto& [field, label] : rows) {
      positions->addWidget(NewLabel(sheet, label), r++, 0, 1, 2);
      positions->addWidget(field, r++, 0, 1, 2);
    }
    positions->addWidget(minMask, r++, 0, 1, 2);
    positions->addWidget(maxMask, r++, 0, 1, 2);
    positions->addWidget(NewLabel(sheet, "HomingSettings3_MinMaxRangeLbl", true), r++, 0, 1, 2);
    // These edits are for the gripper alone. UpdateVisibilityHoming3 hides them first and shows
    // them again for that actuator type.
    auto* gripperIP = Named(new QLineEdit(sheet), "GripperIPEdt");
    positions->addWidget(NewLabel(sheet, "GripperIPLbl"), r++, 0, 1, 2);
    positions->addWidget(gripperIP, r, 0);
    positions->addWidget(NewLabel(sheet, "GripperIPUnitLbl"), r++, 1);
    // Both limit edits share this code; the handler is a pointer to the member that knows which
    // parameter to change.
    for (const auto& [edit, handler] :
         {std::pair{"HomSettings3_MinPos_Gripper", &TMotorWizardDialog::HomSettings3_MinPos_GripperExit},
          std::pair{"HomSettings3_MaxPos_Gripper", &TMotorWizardDialog::HomSettings3_MaxPos_GripperExit}}) {
      auto* box = Named(new QLineEdit(sheet), edit);
      // The copy "handler = handler" is needed because a name from a structured binding could not
      // be captured directly before C++20. It also gives the closure its own pointer after the
      // loop has ended.
      connect(box, &QLineEdit::editingFinished, this,
              [this, handler = handler] { Guarded([&] { (this->*handler)(); }); });
      positions->addWidget(NewLabel(sheet, (QString(edit) + "Lbl").toLatin1().constData()), r++, 0, 1, 2);
      positions->addWidget(box, r, 0);
      positions->addWidget(NewLabel(sheet, (QString(edit) + "Unit").toLatin1().constData()), r++, 1);
    }
    auto* warning = new QHBoxLayout;
    warning->addWidget(NewLabel(sheet, "WarningImg"), 0, Qt::AlignTop);
    warning->addWidget(NewLabel(sheet, "GripperWarningLbl", true), 1);
    positions->addLayout(warning, r++, 0, 1, 2);
    positions->addWidget(NewLabel(sheet, "GripperErrorLbl", true), r++, 0, 1, 2);
    positions->setColumnStretch(0, 1);
    positions->setRowStretch(r, 1);
    auto* grid = new QGridLayout(sheet);
    grid->addWidget(NewLabel(sheet, "Homing3InfoTextLabel", true), 0, 0, 1, 2);
    grid->addLayout(drawings, 1, 0);
    grid->addLayout(positions, 1, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);
    sheet->findChild<QLabel*>("WarningImg")->setPixmap(style()->standardPixmap(QStyle::SP_MessageBoxWarning));
  }
  {
    QWidget* sheet = Sheet("tsRotMotHoming2");
    // A null label marks a check box, which carries its own caption and therefore spans both
    // columns in the loop below.
    const std::pair<const char*, const char*> rows[] = {{"RotMotInitialPosEdit", "RotMotInitialPosLabel"},
                                                        {"RotMotHomePosEdit", "RotMotHomePosLabel"},
                                                        {"MinPosErrorDetectionChk", nullptr},
                                                        {"RotMotMinPosEdt", "RotMotMinPosLabel"},
                                                        {"MaxPosErrorDetectionChk", nullptr},
                                                        {"RotMotMaxPosEdt", "RotMotMaxPosLabel"}};
    std::vector<std::pair<QWidget*, const char*>> fields;
    // As on the other sheets, the fields are collected before the layout is deleted and keep the
    // order of the table.
    for (const auto& [control, label] : rows) fields.emplace_back(TakeField(sheet, control), label);
    delete sheet->layout();
    auto* grid = new QGridLayout(sheet);
    int r = 0;
    grid->addWidget(NewLabel(sheet, "RotMotHoming3InfoTextLabel", true), r++, 0, 1, 2);
    for (const auto& [field, label] : fields) {
      if (label) grid->addWidget(NewLabel(sheet, label), r, 0);
      grid->addWidget(field, r++, label ? 1 : 0, 1, label ? 1 : 2);
    }
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(r, 1);
  }
  // The error mask boxes of homing 3 and of the rotary page show or hide the rotary limits.
  for (const char* box : {"MinPosErrorDetectionChk", "MinPosErrorEnableChk", "MaxPosErrorDetectionChk",
                          "MaxPosErrorEnableChk"})
    connect(Control<QCheckBox>(box), &QCheckBox::clicked, this,
            [this] { Guarded([this] { UpdateVisibilityRotMotHoming2(); }); });
}

// ---- Shared ----

bool TMotorWizardDialog::HomingMovedPart() const { return NumberOf("Move_Part") == 0; }

// Type 21 counts the other way round: its regular direction is 0, while for the other types it is
// 1. A value that is neither 0 nor 1 is not regular for any type.
bool TMotorWizardDialog::HomingRegularDirection() const {
  const double count = NumberOf("MotSen_Count_Direction");
  return static_cast<int>(NumberOf("Actuator_Type")) == 21 ? count == 0 : count == 1;
}

// Reads the wizard's value, not a check box. A missing parameter, or one that is not boolean,
// counts as switched off.
bool TMotorWizardDialog::HomingErrorMask(const char* Name) const {
  const auto* mask = dynamic_cast<const TWizParBoolean*>(FManager.GetWizParWithName(Name));
  return mask && mask->FRuleValue;
}

// The flag is optional: without it the view is two-sided.
bool TMotorWizardDialog::OneSideView() const {
  return FManager.GetWizValExists("OneSideViewFlag") && NumberOf("OneSideViewFlag") != 0;
}

// A file without the scale parameter means a scale of 1. The parameter itself may be 0, so methods
// that divide by the scale must test it first.
double TMotorWizardDialog::GripperScale() const {
  return FManager.GetWizParExists("GripperPosScale") ? NumberOf("GripperPosScale") : 1.0;
}

// The parameter hides the member template of the same name, hence the this-> in front of the call.
// Text that is not a number counts as 0 as well.
double TMotorWizardDialog::EditNumber(const char* Control) const {
  // A display field the file leaves empty counts as 0: the page still shows.
  return TryStrToFloat(QStringToAnsi(this->Control<QLineEdit>(Control)->text())).value_or(0.0);
}

// Finds the picture for the moving part and the count direction. With an image index the four
// variants follow each other: from index 101, the reversed direction with a moving slider gives
// 102, and the regular one without it gives 103. Otherwise the actuator type selects the row, and
// a type without a row gives -1.
int TMotorWizardDialog::HomingPictureNumber(int ImageIndex) const {
  const bool m = HomingMovedPart(), d = HomingRegularDirection();
  if (ImageIndex != -1) return ImageIndex + (d ? 0 : 1) + (m ? 0 : 2);
  // The column is the same sum of 1 and 2. With m false and d true it is 2, so type 0 gets picture
  // 1 from its row {0, 2, 1, 3}.
  const int column = (m ? 0 : 2) + (d ? 0 : 1);
  const int type = static_cast<int>(NumberOf("Actuator_Type"));
  // With column 2, a bearing length above 0 gives picture 6 and a length of 0 gives 7.
  if (type == 1 || type == 22) return (NumberOf("BearingLength") > 0 ? BearingPictures : NoBearingPictures)[column];
  for (const THomingPictureRow& row : HomingPictureRows)
    for (int t : row.Types)
      if (t == type) return row.Numbers[column];
  return -1;
}

// ---- Homing 1 and the linear module's homing ----

void TMotorWizardDialog::InitPageLinearModuleHoming() {
  // Works on the same sheet as homing 1, so whichever of the two pages is opened must set the
  // texts again.
  QWidget* sheet = Sheet("tsHomingSettings1");
  sheet->findChild<QLabel*>("Homing1InfoTextLabel")->setText(KeyText(u"HomingLinearModuleInfoText"));
  sheet->findChild<QLabel*>("HomePositionSearchLabel")->setText(KeyText(u"Home_Position_Search"));
  sheet->findChild<QLabel*>("HomingSpeedLabel")->setText(KeyCaption(u"Homing_Speed"));
  sheet->findChild<QLabel*>("HomingModeLabel")->setText(KeyCaption(u"Mode"));
  UpdateComboBox(sheet->findChild<QComboBox*>("HomeModeCbo"), "Home_Mode");
  UpdateEditBox(sheet->findChild<QLineEdit*>("MaxSpeedEdit"), sheet->findChild<QLabel*>("MaxSpeedUnitLabel"),
                "HomeConf_MaxSpeed");
}

void TMotorWizardDialog::InitPageHoming1() {
  // The shared preparation runs first because it writes the linear module's info text, which is
  // then replaced by the one for this page.
  InitPageLinearModuleHoming();
  QWidget* sheet = Sheet("tsHomingSettings1");
  sheet->findChild<QLabel*>("Homing1InfoTextLabel")->setText(KeyText(u"Homing1InfoText"));
  TParameterService* service = FManager.ParameterService();
  TParameter* tree = service ? service->FindParameter(SoftwareTreeUPID) : nullptr;
  // Only the lowest byte identifies the tree: a value of 400 is 0x190, its low byte is 144, and
  // the labels get their tree names. Without the parameter the id is 0 and the usual names stay.
  const std::int64_t id = tree ? (tree->GetIntValue() & 0xFF) : 0;
  const bool renamed = id == 128 || id == 144 || id == 145;
  // The text is set in both cases, so the labels also return to the usual names when another drive
  // follows.
  for (const TInputLabel& input : InputLabels)
    sheet->findChild<QLabel*>(input.Name)->setText(renamed ? input.TreeText : input.Text);
}

void TMotorWizardDialog::UpdateVisibilityHoming1() {
  QWidget* sheet = Sheet("tsHomingSettings1");
  auto* mode = dynamic_cast<TWizParEnum*>(FManager.GetWizParWithName("Home_Mode"));
  // The -1 for a missing mode lies outside the lists, so the range test below hides the sheets
  // without a case of its own.
  const std::int64_t v = mode ? mode->FRuleValue : -1;
  sheet->findChild<QLabel*>("HomingModeInfoTextLabel")
      ->setText(mode ? AnsiToQString(mode->GetChildDescription(mode->GetItemIndex(v))) : QString());
  // Modes past the lists (18 and 19 among them) have no procedure sheet: none is shown.
  auto* modes = sheet->findChild<QStackedWidget*>("HomeModePageControl");
  // The sizes are cast to the signed type of v; in an unsigned comparison a negative mode would
  // become a huge number. With 18 entries, 17 is the last mode listed. Testing both lists keeps
  // the indexing below in range whichever is chosen.
  const bool listed = v >= 0 && v < static_cast<std::int64_t>(RegularList.size()) &&
                      v < static_cast<std::int64_t>(ReverseList.size());
  modes->setVisible(listed);
  if (listed) {
    // A file without AB_Regular counts as regular.
    const bool ab = !FManager.GetWizValExists("AB_Regular") || NumberOf("AB_Regular") != 0;
    // The two flags are compared with each other: both regular or both reversed cancel out and
    // give the mode's own sheet. If they differ, mode 3 shows sheet 16.
    int shown = (ab == HomingRegularDirection() ? RegularList : ReverseList)[static_cast<std::size_t>(v)];
    // The gripper has its own sheets for these two: 1 becomes 19 and 2 becomes 18. The exchange
    // follows the direction, so mode 1 with the direction reversed is first 2 and then ends at 18.
    if (static_cast<int>(NumberOf("Actuator_Type")) == GripperType && (shown == 1 || shown == 2)) shown = 20 - shown;
    modes->setCurrentIndex(shown);
  }
  UpdateEditBox(sheet->findChild<QLineEdit*>("MaxSpeedEdit"), sheet->findChild<QLabel*>("MaxSpeedUnitLabel"),
                "HomeConf_MaxSpeed");
  const bool correction = FManager.GetWizParExists("Correction_Type");
  const std::initializer_list<const char*> controls = {"PCTTypeCaption", "PCTLabel", "PCTCbo", "PCTInfoTextLabel"};
  ShowControls(sheet, controls, correction);
  // The lines below use the Correction_Type parameter without a test, so they must not be reached
  // when it does not exist.
  if (!correction) return;
  UpdateComboBox(sheet->findChild<QComboBox*>("PCTCbo"), "Correction_Type");
  // Caption, box and text stay visible but are greyed out for modes without a correction.
  for (const char* name : controls) sheet->findChild<QWidget*>(name)->setEnabled(!NoPositionCorrection(v));
  sheet->findChild<QLabel*>("PCTInfoTextLabel")->setText(KeyText(u"MotWiz_PositionCorrection"));
  sheet->findChild<QLabel*>("PCTTypeCaption")
      ->setText(AnsiToQString(FManager.GetWizParWithName("Correction_Type")->GetCaption()));
  sheet->findChild<QLabel*>("PCTLabel")->setText(KeyCaption(u"Type"));
}

// A combo box without a selection has the index -1, so the page counts as complete once some mode
// is selected.
bool TMotorWizardDialog::FinishCheckHoming1() const { return Control<QComboBox>("HomeModeCbo")->currentIndex() >= 0; }

// ---- Homing 2 ----

void TMotorWizardDialog::InitPageHoming2() {
  QWidget* sheet = Sheet("tsHomingSettings2");
  sheet->findChild<QLabel*>("Homing2InfoTextLabel")->setText(KeyText(u"Homing2InfoText"));
  sheet->findChild<QLabel*>("PhysicalHomePositionLabel")->setText(KeyText(u"Physical_Home_Position"));
  sheet->findChild<QLabel*>("DistanceALabel")->setText(KeyText(u"Distance_A"));
  sheet->findChild<QLabel*>("DistanceBLabel")->setText(KeyText(u"Distance_B"));
  UpdateValueBox(sheet->findChild<QLineEdit*>("DistanceAEdit"), sheet->findChild<QLabel*>("DistanceAUnitLabel"),
                 "DistanceA");
  UpdateValueBox(sheet->findChild<QLineEdit*>("DistanceBEdit"), sheet->findChild<QLabel*>("DistanceBUnitLabel"),
                 "DistanceB");
  // The note is stored in the parameter itself and not in a label of this sheet.
  if (TWizardParameter* home = FManager.GetWizParWithName("HomeConf_SliderHomePosition"))
    home->FInfoText = WideToAnsi(GetInfoSysText(u"Corresponds_To_A"));
}

// Starts from the common view and then applies the exceptions of the picture or the actuator type.
// The reset has to come first: it brings back what an earlier actuator had hidden. The picture
// follows last, from the same image index.
void TMotorWizardDialog::UpdateVisibilityHoming2() {
  QWidget* sheet = Sheet("tsHomingSettings2");
  const auto label = [sheet](const char* Name) { return sheet->findChild<QLabel*>(Name); };
  UpdateValueBox(sheet->findChild<QLineEdit*>("DistanceAEdit"), label("DistanceAUnitLabel"), "DistanceA");
  UpdateValueBox(sheet->findChild<QLineEdit*>("DistanceBEdit"), label("DistanceBUnitLabel"), "DistanceB");
  UpdateValueLabel(label("StatLengthLabel"), "Complete_Stator_Length");
  UpdateValueLabel(label("SliderLengthLabel"), "Slider_Length");
  // These two boxes sit on the sheet of homing 3 and are refreshed from here through the
  // window-wide search.
  UpdateCheckBox(Control<QCheckBox>("MinPosErrorEnableChk"), "ErrMask_MinimalPosition");
  UpdateCheckBox(Control<QCheckBox>("MaxPosErrorEnableChk"), "ErrMask_MaximalPosition");
  ShowControls(sheet, {"DistanceAEdit", "DistanceALabel", "DistanceAUnitLabel", "DistanceBEdit", "DistanceBLabel",
                     "DistanceBUnitLabel", "StatLengthLabel", "SliderLengthLabel", "LeftLabel", "RightLabel"}, true);
  ShowControls(sheet, {"GripperErrorH2Lbl", "GripperDistanceAEdt"}, false);
  const bool m = HomingMovedPart(), ab = FManager.ABRegular();
  const auto ends = [&](bool Swapped) {
    label("LeftLabel")->setText(Swapped ? "B" : "A");
    label("RightLabel")->setText(Swapped ? "A" : "B");
  };
  // With ABRegular true and a moving slider the ends are swapped, so B stands on the left. If the
  // slider does not move and the view is two-sided, the letters change places. Some cases below
  // set them anew.
  ends(ab != (!OneSideView() && !m));
  // No index is marked by -1; the choice then goes by actuator type. An existing index takes
  // precedence over the type rules.
  const int k = FManager.GetWizValExists("Image_Index") ? static_cast<int>(NumberOf("Image_Index")) : -1;
  const int type = static_cast<int>(NumberOf("Actuator_Type"));
  if (k != -1) {
    // For these pictures the letters follow ABRegular alone; the moving part no longer turns them.
    if (k == 73 || k == 85 || OneSideView()) {
      ends(ab);
      QLabel* stator = label("StatLengthLabel");
      stator->move(AnchorPlace(label("GripperEdtAnchor")->x(), 0.3), stator->y());
    } else if (k == 101 || k == 105) {
      // Comes after the letters were set, because the gripper view clears them again.
      ShowGripperHoming2(sheet);
    } else if (type == 33) {
      ShowControls(sheet, {"SliderLengthLabel", "LeftLabel", "DistanceBLabel", "DistanceBEdit", "DistanceBUnitLabel"},
                 false);
    }
  } else if (type == 2 || type == 12 || type == 19) {
    UpdateValueLabel(label("SliderLengthLabel"), "MovedPart_Length");
    // Types 12 and 19 keep the B side only, while type 2 shows both distances and differs just in
    // the length under the drawing.
    if (type != 2) ShowControls(sheet, {"DistanceAEdit", "DistanceALabel", "DistanceAUnitLabel", "RightLabel"}, false);
  } else if (type == 17) {
    ends(true);
  }
  const int n = HomingPictureNumber(k);
  ChangeImageBitmap("Home2ImgList", n, label("HomePosImgContainer"));
  // The base keeps the numbers of the two homing pages apart in the drawing function: picture 4 is
  // 20004 here and 30004 on homing 3.
  FHomePosPictureindex = n + Home2PictureBase;
  VGraficFunction(label("HomePosPaintBox"), FHomePosPictureindex);
}

// Turns the page into the gripper's terms. UpdateVisibilityHoming2 must have refilled
// DistanceAEdit first, since the opening shown to the user is computed from it.
void TMotorWizardDialog::ShowGripperHoming2(QWidget* Sheet) {
  const auto label = [Sheet](const char* Name) { return Sheet->findChild<QLabel*>(Name); };
  const auto* home = dynamic_cast<const TWizParDouble*>(FManager.GetWizParWithName("HomeConf_SliderHomePosition"));
  // The factor 1000 brings the stored limit to the scale of the edit's numbers. Without the
  // parameter the limit counts as 0.
  const double s = GripperScale(), t = home ? home->FMaxValue * 1000 : 0.0;
  const double v = FManager.GetWizValExists("GripperMinimalLength") ? NumberOf("GripperMinimalLength") : 0.0;
  label("LeftLabel")->clear();
  label("RightLabel")->clear();
  label("SliderLengthLabel")->setText("A");
  auto* gripper = Sheet->findChild<QLineEdit*>("GripperDistanceAEdt");
  PlaceAtAnchor(gripper, label("GripperEdtAnchor"), 0.5, 1.7);
  gripper->show();
  // With a minimal length of 10, a limit of 50, a distance of 40 and a scale of 2 the edit shows
  // 10 + (50 - 40) * 2 = 30. GripperDistanceAEdtExit holds the inverse, so change both together.
  gripper->setText(Number2(v + (t - EditNumber("DistanceAEdit")) * s));
  // DistanceAEdit is hidden but keeps its text and remains the source of the value above.
  ShowControls(Sheet, {"DistanceBLabel", "DistanceBEdit", "DistanceBUnitLabel", "DistanceAEdit", "StatLengthLabel"},
             false);
  // The decision hangs on the exact text of the selected item, not on the mode's number.
  const bool noHoming = Control<QComboBox>("HomeModeCbo")->currentText() == "No Drive Homing";
  label("Homing2InfoTextLabel")
      ->setText(KeyText(noHoming ? u"Homing2InfoText_Gripper_NoHoming" : u"Homing2InfoText_Gripper"));
  label("PhysicalHomePositionLabel")
      ->setText(KeyText(noHoming ? u"Physical_Home_Position_Gripper_NoHoming" : u"Physical_Home_Position_Gripper"));
  const TWizardValue* distance = FManager.GetWizValWithName("DistanceA");
  // The label was hidden by the caller beforehand, so an error that has been cleared also
  // disappears from the page.
  if (distance && distance->FErrorFlag) {
    label("GripperErrorH2Lbl")->setText(AnsiToQString(distance->FInfoText));
    label("GripperErrorH2Lbl")->show();
  }
}

// Takes the gripper's distance back into distance A. Text that is not a number is reported and
// nothing is changed.
void TMotorWizardDialog::GripperDistanceAEdtExit() {
  auto* gripper = Control<QLineEdit>("GripperDistanceAEdt");
  const std::optional<double> a = TryStrToFloat(QStringToAnsi(gripper->text()));
  if (!a) return ShowMessage(gripper->text().toStdU16String() + u" is not a numeric value!");
  const double s = GripperScale();
  // A scale of 0 would make the distance infinite: nothing of it can be stored.
  if (s == 0) return ShowMessage(GetInfoSysText(u"GripperScaleZero"));
  const auto* home = dynamic_cast<const TWizParDouble*>(FManager.GetWizParWithName("HomeConf_SliderHomePosition"));
  const double t = home ? home->FMaxValue * 1000 : 0.0;
  const double v = FManager.GetWizValExists("GripperMinimalLength") ? NumberOf("GripperMinimalLength") : 0.0;
  auto* distance = Control<QLineEdit>("DistanceAEdit");
  // The inverse of ShowGripperHoming2: an entry of 30 with the minimal length 10, limit 50 and
  // scale 2 gives 50 - (30 - 10) / 2 = 40.
  distance->setText(Number2(t - (*a - v) / s));
  // Setting the text from code does not emit editingFinished, so the edit's own exit handling has
  // to be called to take the value over.
  EditBoxExit(distance);
}

// ---- Homing 3 ----

void TMotorWizardDialog::InitPageHoming3() {
  QWidget* sheet = Sheet("tsHomingSettings3");
  const auto label = [sheet](const char* Name) { return sheet->findChild<QLabel*>(Name); };
  label("MotorAtHomePositionLabel")->setText(KeyText(u"Motor_At_Home_Position"));
  label("MotorAtInitialPositionLabel")->setText(KeyText(u"Motor_At_Initial_Position"));
  label("Homing3InfoTextLabel")->setText(KeyText(u"Homing3InfoText"));
  // Each edit with its unit label and its parameter. The first two unit labels were renamed when
  // the sheet was built; the limits keep the edit's name with "Unit" added.
  const std::tuple<const char*, const char*, const char*> edits[] = {
      {"InitialPosEdit", "InitialPosUnitLabel", "InitialPosConf_Position"},
      {"HomePosEdit", "HomePosUnitLabel", "HomeConf_HomePosition"},
      {"HomingSettings3_MinPosEdt", "HomingSettings3_MinPosEdtUnit", "Minimal_Position"},
      {"HomingSettings3_MaxPosEdt", "HomingSettings3_MaxPosEdtUnit", "Maximal_Position"}};
  for (const auto& [edit, unit, name] : edits) UpdateEditBox(sheet->findChild<QLineEdit*>(edit), label(unit), name);
  for (const auto& [name, par] : {std::pair{"InitialPosLabel", "InitialPosConf_Position"},
                                  std::pair{"HomePosLabel", "HomeConf_HomePosition"},
                                  std::pair{"HomingSettings3_MinPosLbl", "Minimal_Position"},
                                  std::pair{"HomingSettings3_MaxPosLbl", "Maximal_Position"}}) {
    label(name)->setText(LabelCaption(par));
  }
  label("HomingSettings3_MinMaxRangeLbl")->setText("(" + AnsiToQString(UpdateRangeValues()) + ")");
  // The captions are shared with the rotary page, whose boxes stand for the same two error masks.
  CaptionErrorMasks("MinPosErrorEnableChk", "MaxPosErrorEnableChk");
}

// The order counts: common view, exceptions by picture and type, limits brought into range, edits
// reloaded, and the gripper's limits last because they are computed from the reloaded edits. It
// changes the two limit parameters as well as the display.
void TMotorWizardDialog::UpdateVisibilityHoming3() {
  QWidget* sheet = Sheet("tsHomingSettings3");
  const auto label = [sheet](const char* Name) { return sheet->findChild<QLabel*>(Name); };
  // The new place is computed from a hidden anchor and not from the label's present position, so
  // running the page again does not shift the label further.
  const auto moveLeft = [&](const char* Name, const char* Anchor, double Factor) {
    QLabel* moved = label(Name);
    moved->move(AnchorPlace(label(Anchor)->x(), Factor), moved->y());
  };
  // Runs twice: first to fill the edits, then again after the limits were corrected so that they
  // show the corrected values.
  const auto reloadLimits = [&] {
    UpdateEditBox(sheet->findChild<QLineEdit*>("HomingSettings3_MinPosEdt"), label("HomingSettings3_MinPosEdtUnit"),
                  "Minimal_Position");
    UpdateEditBox(sheet->findChild<QLineEdit*>("HomingSettings3_MaxPosEdt"), label("HomingSettings3_MaxPosEdtUnit"),
                  "Maximal_Position");
  };
  for (const char* name : {"Label2", "Label5"}) moveLeft(name, "Label6Anchor", 0.79);
  for (const char* name : {"HPLabelLeft", "IPLabelLeft"}) moveLeft(name, "Label6Anchor", 1.1);
  UpdateValueLabel(label("Label2"), "Complete_Stator_Length");
  UpdateValueLabel(label("Label5"), "Complete_Stator_Length");
  reloadLimits();
  // Undoes the lock that ShowGripperHoming3 puts on the edit, in case the actuator is no longer a
  // gripper.
  Control<QLineEdit>("InitialPosEdit")->setEnabled(true);
  const std::initializer_list<const char*> gripper = {
      "GripperIPEdt", "GripperIPLbl", "GripperIPUnitLbl", "WarningImg", "GripperWarningLbl",
      "HomSettings3_MinPos_Gripper", "HomSettings3_MaxPos_Gripper", "GripperErrorLbl"};
  const std::initializer_list<const char*> limits = {
      "HomingSettings3_MinPosLbl", "HomingSettings3_MinPosEdt", "HomingSettings3_MinPosEdtUnit",
      "HomingSettings3_MaxPosLbl", "HomingSettings3_MaxPosEdt", "HomingSettings3_MaxPosEdtUnit"};
  ShowControls(sheet, gripper, false);
  ShowControls(sheet, limits, true);
  // Hidden for the gripper and for type 33, and therefore shown again here before the type is
  // looked at.
  ShowControls(sheet, {"Label1", "Label4"}, true);

  const int k = FManager.GetWizValExists("Image_Index") ? static_cast<int>(NumberOf("Image_Index")) : -1;
  // These places replace the common ones set above, so they must come after them.
  if (k == 73) {
    moveLeft("Label2", "Label1Anchor", 1.14);
    moveLeft("Label5", "Label4Anchor", 1.14);
    moveLeft("HPLabelLeft", "Label1Anchor", 1.23);
    moveLeft("IPLabelLeft", "Label4Anchor", 1.24);
  } else if (k == 101) {
    moveLeft("HPLabelLeft", "Label1Anchor", 1.46);
    moveLeft("IPLabelLeft", "Label4Anchor", 1.46);
  }
  const int n = HomingPictureNumber(k);
  // Both drawings use the same picture; what differs is the labels around them.
  ChangeImageBitmap("Home3ImgList", n, label("HPRefSysImg"));
  ChangeImageBitmap("Home3ImgList", n, label("IPRefSysImg"));
  FHome3ImgIndex = n + Home3PictureBase;
  VGraficFunction(label("HPRefSysPaintBox"), FHome3ImgIndex);
  VGraficFunction(label("IPRefSysPaintBox"), FHome3ImgIndex);

  const bool m = HomingMovedPart();
  // The HP and IP marks stand on one side at a time: on the right with a moving slider, on the
  // left otherwise.
  ShowControls(sheet, {"HPLabelLeft", "IPLabelLeft"}, !m);
  ShowControls(sheet, {"HPLabelRight", "IPLabelRight"}, m);
  // Follows the rule of homing 2: with ABRegular true and a moving slider the sides are swapped,
  // so distance A goes to Label3 and B to Label1. Pictures 73 and 85 and the one-sided view leave
  // the moving part out of it.
  const bool swapped = FManager.ABRegular() != (!m && k != 73 && k != 85 && !OneSideView());
  // A distance that carries an error is shown by its letter instead of a number that does not
  // hold.
  const auto distance = [&](const char* Label, const char* Name, const char* Letter) {
    const TWizardValue* value = FManager.GetWizValWithName(Name);
    if (value && value->FErrorFlag)
      label(Label)->setText(Letter);
    else
      UpdateValueLabel(label(Label), Name);
  };
  distance(swapped ? "Label3" : "Label1", "DistanceA", "A");
  distance(swapped ? "Label1" : "Label3", "DistanceB", "B");
  label(swapped ? "Label6" : "Label4")->setText("C");
  label(swapped ? "Label4" : "Label6")->setText("D");

  const int type = static_cast<int>(NumberOf("Actuator_Type"));
  // For these types the right side is dropped and the series mark appears instead. The rule
  // overrides the HP and IP marks set above, so it has to stay behind them.
  if (type == 12 || type == 19) {
    ShowControls(sheet, {"Label3", "Label6", "IPLabelRight", "HPLabelRight"}, false);
    ShowControls(sheet, {"IPLabelSeriesB", "HPLabelSeriesB"}, true);
  } else if (type == GripperType) {
    ShowGripperHoming3(sheet, n);
  } else if (type == 33) {
    ShowControls(sheet, {"Label4", "Label1", "HPLabelSeriesB", "IPLabelSeriesB"}, false);
  } else {
    // Shows again what the branches above may have hidden for an earlier type.
    ShowControls(sheet, {"Label3", "Label6"}, true);
    ShowControls(sheet, {"IPLabelSeriesB", "HPLabelSeriesB"}, false);
  }
  const bool reference =
      type == GripperType && Control<QComboBox>("HomeModeCbo")->currentText() == "No Drive Homing";
  label("Label7")->setText(reference ? "Reference Position (HP):" : "Home Position (HP):");

  // Limits the file no longer allows are brought inside its range.
  if (auto* min = dynamic_cast<TWizParDouble*>(FManager.GetWizParWithName("Minimal_Position"));
      min && min->FMinValue > min->FRuleValue) {
    // The value from before the correction is kept. With a minimum of 0 and a rule value of -0.05,
    // the old value becomes -0.05 and the rule value 0.
    min->FOldRuleValue = min->FRuleValue;
    min->FRuleValue = min->FMinValue;
  }
  if (auto* max = dynamic_cast<TWizParDouble*>(FManager.GetWizParWithName("Maximal_Position"));
      max && max->FRuleValue > max->FMaxValue) {
    max->FOldRuleValue = max->FRuleValue;
    max->FRuleValue = max->FMaxValue;
  }
  label("HomingSettings3_MinMaxRangeLbl")->setText("(" + AnsiToQString(UpdateRangeValues()) + ")");
  reloadLimits();
  // Needs the limit edits as just reloaded; run earlier, it would compute from limits that were
  // not yet corrected.
  if (type == GripperType) FillGripperLimits(sheet);
  for (const char* edit : {"HomSettings3_MinPos_Gripper", "HomSettings3_MaxPos_Gripper"}) {
    // Asks whether the edit would show once its sheet is shown. A plain isVisible would be false
    // while the page is not on screen, and caption and unit would be hidden by mistake.
    const bool shown = sheet->findChild<QWidget*>(edit)->isVisibleTo(sheet);
    ShowControls(sheet, {(QString(edit) + "Lbl").toLatin1().constData()}, shown);
    ShowControls(sheet, {(QString(edit) + "Unit").toLatin1().constData()}, shown);
  }
}

// Replaces the slider's positions by the gripper's opening. The distance comes from the edit on
// homing 2, which ShowGripperHoming2 fills; if that edit is empty, it counts as 0 here.
void TMotorWizardDialog::ShowGripperHoming3(QWidget* Sheet, int Picture) {
  const auto label = [Sheet](const char* Name) { return Sheet->findChild<QLabel*>(Name); };
  const double s = GripperScale();
  label("Label1")->hide();
  label("Label2")->setText(Control<QLineEdit>("GripperDistanceAEdt")->text() + "mm");
  label("Label2")->show();
  ShowControls(Sheet, {"Label3", "Label4"}, false);
  label("Label5")->show();
  for (const char* name : {"Label2", "Label5"}) {
    QLabel* moved = label(name);
    moved->move(AnchorPlace(label("Label1Anchor")->x(), 1.21), moved->y());
  }
  const double a = EditNumber("GripperDistanceAEdt"), h = EditNumber("HomePosEdit"), i = EditNumber("InitialPosEdit");
  // With a distance of 30, home at 0 and the initial position at 10, the opening is 20 in the
  // regular direction and 40 in the other. GripperIPEdtExit computes the way back and must keep
  // the same signs.
  const double e = HomingRegularDirection() ? a - (i - h) : a + (i - h);
  label("Label5")->setText("E");
  // Setting the text from code does not trigger GripperIPEdtExit, so the display does not feed
  // back into the initial position.
  Sheet->findChild<QLineEdit*>("GripperIPEdt")->setText(Number2(e));
  label("GripperIPUnitLbl")->setText(label("InitialPosUnitLabel")->text());
  label("GripperIPLbl")->setText(label("InitialPosLabel")->text());
  ShowControls(Sheet, {"Label6", "IPLabelRight", "HPLabelRight", "IPLabelSeriesB", "HPLabelSeriesB"}, false);
  // Pictures 105 to 109 are drawn without the left marks. This overrides the choice made earlier
  // by the moving part.
  ShowControls(Sheet, {"IPLabelLeft", "HPLabelLeft"}, Picture < 105 || Picture > 109);
  // The user enters the gripper's own value instead; this edit only shows the position that
  // results from it.
  Control<QLineEdit>("InitialPosEdit")->setEnabled(false);
  ShowControls(Sheet, {"GripperIPEdt", "GripperIPLbl", "GripperIPUnitLbl", "WarningImg", "GripperWarningLbl"}, true);
  // The hidden limit edits keep their contents, which FillGripperLimits reads afterwards.
  ShowControls(Sheet, {"HomingSettings3_MinPosLbl", "HomingSettings3_MinPosEdt", "HomingSettings3_MinPosEdtUnit",
                     "HomingSettings3_MaxPosLbl", "HomingSettings3_MaxPosEdt", "HomingSettings3_MaxPosEdtUnit"},
             false);
  label("GripperWarningLbl")
      ->setText(KeyText(u"GripperWarning1") + AnsiToQString(FloatToStr(s)) + KeyText(u"GripperWarning2"));
  ShowControls(Sheet, {"HomSettings3_MinPos_Gripper", "HomSettings3_MaxPos_Gripper"}, true);
  const TWizardParameter* initial = FManager.GetWizParWithName("InitialPosConf_Position");
  // The caller has hidden the error label already, so it appears only while the error lasts.
  if (initial && initial->FErrorFlag) {
    label("GripperErrorLbl")->setText(AnsiToQString(initial->FInfoText));
    label("GripperErrorLbl")->show();
  }
}

// Shows the drive's two limits as gripper openings. In the regular direction a larger position
// means a smaller opening, so the lower limit becomes the largest opening and the captions change
// places.
void TMotorWizardDialog::FillGripperLimits(QWidget* Sheet) {
  const double a = EditNumber("GripperDistanceAEdt"), h = EditNumber("HomePosEdit");
  const double r1 = EditNumber("HomingSettings3_MinPosEdt"), r2 = EditNumber("HomingSettings3_MaxPosEdt");
  const bool d = HomingRegularDirection();
  const auto show = [Sheet](const char* Edit, double Value, std::u16string_view Caption) {
    Sheet->findChild<QLineEdit*>(Edit)->setText(Number2(Value));
    Sheet->findChild<QLabel*>((QString(Edit) + "Lbl").toLatin1().constData())->setText(KeyText(Caption));
  };
  // With a distance of 30, home at 0 and a lower limit of -5 the regular direction gives 35,
  // captioned as the maximum. An upper limit of 10 gives 20, captioned as the minimum.
  show("HomSettings3_MinPos_Gripper", d ? a + (h - r1) : a - (h - r1),
       d ? u"MotWizGripperMaxPos" : u"MotWizGripperMinPos");
  show("HomSettings3_MaxPos_Gripper", d ? a - (r2 - h) : a + (r2 - h),
       d ? u"MotWizGripperMinPos" : u"MotWizGripperMaxPos");
}

void TMotorWizardDialog::GripperLimitExit(const char* Edit, const char* Name) {
  auto* par = dynamic_cast<TWizParDouble*>(FManager.GetWizParWithName(Name));
  auto* edit = Control<QLineEdit>(Edit);
  const std::optional<double> e = TryStrToFloat(QStringToAnsi(edit->text()));
  // Without the parameter there is nothing to set, so the method ends without a message, even if
  // the text is not a number.
  if (!par) return;
  if (!e) return ShowMessage(edit->text().toStdU16String() + u" is not a numeric value!");
  const double s = GripperScale();
  // A scale of 0 would give the drive an infinite limit: nothing is stored.
  if (s == 0) return ShowMessage(GetInfoSysText(u"GripperScaleZero"));
  const double a = EditNumber("GripperDistanceAEdt"), h = EditNumber("HomePosEdit");
  const double r = HomingRegularDirection() ? (a - *e + h) / s : (*e - a + h) / s;
  // Rounds to hundredths and divides by 1000 in one step: 12.346 becomes 1235 hundredths and is
  // stored as 0.01235.
  par->FRuleValue = std::nearbyint(r * 100) / 100000;
  // Running the whole page update brings the new limit into the allowed range and fills the edits
  // with the value that was kept.
  UpdateVisibilityHoming3();
}

void TMotorWizardDialog::HomSettings3_MinPos_GripperExit() {
  GripperLimitExit("HomSettings3_MinPos_Gripper", "Minimal_Position");
}

void TMotorWizardDialog::HomSettings3_MaxPos_GripperExit() {
  GripperLimitExit("HomSettings3_MaxPos_Gripper", "Maximal_Position");
}

// ---- The rotary motor's homing ----

void TMotorWizardDialog::InitPageRotMotHoming2() {
  QWidget* sheet = Sheet("tsRotMotHoming2");
  sheet->findChild<QLabel*>("RotMotHoming3InfoTextLabel")->setText(KeyText(u"Homing3InfoText"));
  sheet->findChild<QLabel*>("RotMotHomePosLabel")->setText(KeyText(u"Motor_At_Home_Position"));
  sheet->findChild<QLabel*>("RotMotInitialPosLabel")->setText(KeyText(u"Motor_At_Initial_Position"));
  UpdateEditBox(Control<QLineEdit>("RotMotInitialPosEdit"), sheet->findChild<QLabel*>("RotMotInitialPosEditUnit"),
                "InitialPosConf_Position");
  UpdateEditBox(Control<QLineEdit>("RotMotHomePosEdit"), sheet->findChild<QLabel*>("RotMotHomePosEditUnit"),
                "HomeConf_HomePosition");
  UpdateCheckBox(Control<QCheckBox>("MinPosErrorDetectionChk"), "ErrMask_MinimalPosition");
  UpdateCheckBox(Control<QCheckBox>("MaxPosErrorDetectionChk"), "ErrMask_MaximalPosition");
  for (const auto& [edit, name] : {std::pair{"RotMotMinPosEdt", "Minimal_Position"},
                                   std::pair{"RotMotMaxPosEdt", "Maximal_Position"}}) {
    UpdateEditBox(Control<QLineEdit>(edit), sheet->findChild<QLabel*>(QString(edit) + "Unit"), name);
    // Cutting the last three letters turns the edit's name into that of its caption:
    // RotMotMinPosEdt becomes RotMotMinPosLabel. A new edit in this loop must follow the same
    // pattern.
    sheet->findChild<QLabel*>(QString(edit).chopped(3) + "Label")->setText(LabelCaption(name));
  }
  CaptionErrorMasks("MinPosErrorDetectionChk", "MaxPosErrorDetectionChk");
}

void TMotorWizardDialog::CaptionErrorMasks(const char* MinimalBox, const char* MaximalBox) {
  Control<QCheckBox>(MinimalBox)->setText(ItemCaption("ErrMask_MinimalPosition"));
  Control<QCheckBox>(MaximalBox)->setText(ItemCaption("ErrMask_MaximalPosition"));
}

// A limit can be seen only while its error mask is on. The masks are read from the parameters and
// not from the boxes; besides the page change, a click on one of the four mask boxes also leads
// here.
void TMotorWizardDialog::UpdateVisibilityRotMotHoming2() {
  QWidget* sheet = Sheet("tsRotMotHoming2");
  ShowControls(sheet, {"RotMotMinPosEdt", "RotMotMinPosEdtUnit", "RotMotMinPosLabel"},
             HomingErrorMask("ErrMask_MinimalPosition"));
  ShowControls(sheet, {"RotMotMaxPosEdt", "RotMotMaxPosEdtUnit", "RotMotMaxPosLabel"},
             HomingErrorMask("ErrMask_MaximalPosition"));
  UpdateEditBox(Control<QLineEdit>("RotMotInitialPosEdit"), sheet->findChild<QLabel*>("RotMotInitialPosEditUnit"),
                "InitialPosConf_Position");
  UpdateEditBox(Control<QLineEdit>("RotMotHomePosEdit"), sheet->findChild<QLabel*>("RotMotHomePosEditUnit"),
                "HomeConf_HomePosition");
}

}  // namespace vt

namespace vt {

// Ties the page numbers to their methods. Pages 6 and 16 share a sheet and its update; they differ
// in the preparation, and page 16 alone has a finish check here.
void TMotorWizardDialog::BindHomingPages() {
  using D = TMotorWizardDialog;
  BindPage(6, &D::InitPageHoming1, &D::UpdateVisibilityHoming1);
  BindPage(7, &D::InitPageHoming2, &D::UpdateVisibilityHoming2);
  BindPage(8, &D::InitPageHoming3, &D::UpdateVisibilityHoming3);
  BindPage(13, &D::InitPageRotMotHoming2, &D::UpdateVisibilityRotMotHoming2);
  BindPage(16, &D::InitPageLinearModuleHoming, &D::UpdateVisibilityHoming1, &D::FinishCheckHoming1);
}

}  // namespace vt
