// The configuration page; see ConfigAppView.h.
#include "config/forms/ConfigAppView.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QStatusBar>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <optional>
#include <tuple>

#include "config/ConfigManagers.h"
#include "config/forms/ConfigPageDialogs.h"
#include "controlpanel/forms/ControlPanelView.h"
#include "platform/NumberText.h"
#include "platform/TextConversion.h"
#include "runtime/objects/LookAgain.h"
#include "runtime/objects/SoleInstance.h"
#include "runtime/tasks/Services.h"
#include "ui/forms/NamedControl.h"

namespace vt {

namespace {

// EnableServiceFunctions shows this text as long as the service reports the wizard as not
// executed, and hides it together with enabling the controls.
constexpr const char* WizardText =
    "The Configuration Service can only be used when the Motor Wizard has been completed.";
// The wizard text's colour, 28BEFFh with red in the low byte.
const QColor WizardColor(0xFF, 0xBE, 0x28);
const QColor ErrorColor(0xB2, 0x22, 0x22);

// The emergency-stop button, released and pushed in: a red mushroom on a yellow ring.
constexpr const char* ReleasedSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 85 85" width="85mm" height="85mm">)"
    R"(<circle cx="42.5" cy="42.5" r="41" fill="#f5d000" stroke="#333" stroke-width="1"/>)"
    R"(<circle cx="42.5" cy="42.5" r="30" fill="#8a0000"/>)"
    R"(<circle cx="42.5" cy="40" r="28" fill="#e00000"/>)"
    R"(<ellipse cx="36" cy="30" rx="12" ry="7" fill="#ff7070" opacity="0.7"/>)"
    R"(<text x="42.5" y="80" font-size="6" text-anchor="middle" fill="#333">STOP</text></svg>)";
constexpr const char* PushedSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 85 85" width="85mm" height="85mm">)"
    R"(<circle cx="42.5" cy="42.5" r="41" fill="#f5d000" stroke="#333" stroke-width="1"/>)"
    R"(<circle cx="42.5" cy="42.5" r="26" fill="#600000"/>)"
    R"(<circle cx="42.5" cy="42.5" r="24" fill="#b00000"/>)"
    R"(<text x="42.5" y="80" font-size="6" text-anchor="middle" fill="#333">STOP</text></svg>)";
// The frame is wider than the square drawing. SvgPixmap centres the drawing in it, and both images
// get this fixed size so that swapping them does not move the layout.
constexpr QSize StopButtonSize(154, 122);

// Renders the drawing as the largest square that fits the button size: the side is min(154, 122) =
// 122, and the left margin is (154 - 122) / 2 = 16, so the image fills the height and is centred
// across the width. The millimetre size in the SVG has no effect, as the target rectangle decides.
QPixmap SvgPixmap(const char* Svg) {
  QSvgRenderer renderer{QByteArray(Svg)};
  QPixmap pixmap(StopButtonSize);
  // A new pixmap has undefined content. Without the fill, the margins beside the square would show
  // whatever the memory held.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  const int side = std::min(StopButtonSize.width(), StopButtonSize.height());
  renderer.render(&painter, QRectF((StopButtonSize.width() - side) / 2.0, 0, side, side));
  return pixmap;
}

QString Number(double Value) { return QString::fromStdString(FloatToStr(Value)); }

// The edit's number with "." as decimal separator; none for any other text.
std::optional<double> EditNumber(const QLineEdit* Edit) {
  // Blanks around the number are tolerated. An empty edit gives no value, which the callers treat
  // as a bad entry and answer by putting the stored number back.
  return TryStrToFloat(QStringToAnsi(Edit->text().trimmed()));
}

int Round(double Value) { return static_cast<int>(std::nearbyint(Value)); }

QLabel* Caption(QWidget* Parent, const char* Text) { return new QLabel(Text, Parent); }

QLabel* ValueLabel(QWidget* Parent, const QString& Name, const char* Text = "xxxx") {
  return Named(new QLabel(Text, Parent), Name);
}

QGroupBox* Box(QWidget* Parent, const char* Name, const char* Text) {
  auto* box = Named(new QGroupBox(Text, Parent), Name);
  return box;
}

}  // namespace

// ---- Factory and dialogs ----

std::unique_ptr<TApplicationView> TConfigAppViewFactory::CreateApplicationView(QWidget* A_CommanderParent,
                                                                               TFormList& FFormList) {
  return MakePanelAndStatusView(this, A_CommanderParent, FFormList, std::make_unique<TConfigAppViewForm>());
}

namespace {

// The dialog, made on first use once the view is installed: a start need not build it.
template <class T>
T* MadeWhileInstalled() {
  // A reference to the shared slot, not a copy, so the assignment below stores the dialog for
  // later calls. The result is null when no dialog exists and the view is not installed; callers
  // have to test for that.
  std::unique_ptr<T>& dialog = SoleInstance<T>();
  if (!dialog && SoleInstance<TConfigAppViewFactory>()) dialog = std::make_unique<T>();
  return dialog.get();
}

}  // namespace

// Creates the factory first, because its presence is what lets MadeWhileInstalled build the
// dialogs. The manager receives a bare pointer to it and two hooks; ownership stays with the sole
// instance, so RemoveConfigView must withdraw all three before the factory goes. Without a manager
// only the factory is made.
void InstallConfigView() {
  SoleInstance<TConfigAppViewFactory>() = std::make_unique<TConfigAppViewFactory>();
  if (!ConfigManager) return;
  ConfigManager->RegisterViewFactory(SoleInstance<TConfigAppViewFactory>().get());
  ConfigManager->OnShowLeavePage = [](TConfigService* Service) {
    // The pointer is null once the view has been removed, and the request is then dropped.
    if (TConfigPageCloseWindow* dialog = ConfigPageCloseWindow()) dialog->ShowFor(Service);
  };
  // A dialog never made shows no page to close.
  ConfigManager->OnCloseLeavePage = [](TConfigService* Service) {
    if (SoleInstance<TConfigPageCloseWindow>()) SoleInstance<TConfigPageCloseWindow>()->CloseFor(Service);
  };
}

// Undoes InstallConfigView in reverse: first the manager loses its pointer and hooks, so that it
// cannot reach objects about to be destroyed, then the dialogs go, and the factory last.
void RemoveConfigView() {
  if (ConfigManager) {
    ConfigManager->RegisterViewFactory(nullptr);
    ConfigManager->OnShowLeavePage = nullptr;
    ConfigManager->OnCloseLeavePage = nullptr;
  }
  SoleInstance<TMoveWarningForm>().reset();
  SoleInstance<TConfigPageCloseWindow>().reset();
  SoleInstance<TConfigAppViewFactory>().reset();
}

TConfigPageCloseWindow* ConfigPageCloseWindow() { return MadeWhileInstalled<TConfigPageCloseWindow>(); }
TMoveWarningForm* MoveWarningForm() { return MadeWhileInstalled<TMoveWarningForm>(); }

// ---- The form ----

TConfigAppViewForm::TConfigAppViewForm() {
  setObjectName("ConfigAppViewForm");
  resize(1596, 801);
  Panel = Named(new QWidget(this), "MainPanel");
  Panel->setAutoFillBackground(true);
  QPalette palette = Panel->palette();
  palette.setColor(QPalette::Window, Qt::white);
  Panel->setPalette(palette);
  StatusBar = Named(new QStatusBar(this), "StatusBar");
  auto* pageLbl = new QLabel("Config Page", StatusBar);
  pageLbl->setFixedWidth(150);
  StatusBar->addWidget(pageLbl);
  auto* second = new QLabel(StatusBar);
  second->setFixedWidth(50);
  StatusBar->addWidget(second);

  auto* outer = new QVBoxLayout(Panel);
  PageControl = Named(new QTabWidget(Panel), "PageControl");
  outer->addWidget(PageControl);
  // The automatic tuning is not offered: its tab stays hidden, only its counter runs.
  auto* autotune = Named(new QWidget, "AutotuneTab");
  auto* autoLayout = new QVBoxLayout(autotune);
  autoLayout->addWidget(Named(new QPushButton("Start Auto Tune", autotune), "StartAutoTuneBtn"));
  autoLayout->addWidget(new QLabel("Autotune not started", autotune));
  auto* counters = new QHBoxLayout;
  UpdateCounterLbl = ValueLabel(autotune, "UpdateCounterLbl", "0");
  for (const char* text : {"Execute:", "Update:", "Action:"}) {
    counters->addWidget(new QLabel(text, autotune));
    // The counter label goes in right after its own caption; the other two captions have no value
    // beside them.
    if (QString(text) == "Update:") counters->addWidget(UpdateCounterLbl);
  }
  autoLayout->addLayout(counters);
  autoLayout->addStretch();
  PageControl->addTab(autotune, "Autotune");
  PageControl->setTabVisible(0, false);
  PageControl->setTabEnabled(0, false);
  // A commander smaller than the page scrolls it rather than squeezing its panels.
  auto* scroll = Named(new QScrollArea, "ManualTuneScrollBox");
  // Lets the page grow with the viewport. Scroll bars appear only once the viewport is smaller
  // than the minimum size of the page.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* manual = Named(new QWidget, "ManualTuneTab");
  scroll->setWidget(manual);
  PageControl->addTab(scroll, "Manual Tune");
  PageControl->setCurrentIndex(1);

  auto* grid = new QGridLayout(manual);
  WizardLbl = Named(new QLabel(WizardText, manual), "WizardLbl");
  QPalette wizardPalette = WizardLbl->palette();
  wizardPalette.setColor(QPalette::WindowText, WizardColor);
  WizardLbl->setPalette(wizardPalette);
  QFont bold = WizardLbl->font();
  bold.setBold(true);
  WizardLbl->setFont(bold);
  grid->addWidget(WizardLbl, 0, 0, 1, 3);
  // Each Build function makes its box as a child of the form and fills in the member pointers of
  // its controls; adding the box to this grid then moves it under the manual page. All six must
  // have run before UpdateValues, since a refresh touches controls from several boxes, for example
  // the stop image of the last one when it enables Switch On.
  grid->addWidget(BuildMotorControl(), 1, 0);
  grid->addWidget(BuildMovement(), 1, 1);
  grid->addWidget(BuildApplicationSettings(), 1, 2);
  grid->addWidget(BuildTuning(), 2, 0);
  grid->addWidget(BuildOscilloscope(), 2, 1);
  grid->addWidget(BuildAdvancedTuning(), 2, 2);
  // Row 3 and column 3 hold no widget. They take up the spare space, so that the six boxes stay
  // together at the top left when the page grows.
  grid->setRowStretch(3, 1);
  grid->setColumnStretch(3, 1);

  // No service is bound yet.
  TakeControlChkBox->setChecked(false);
  // setChecked does not emit clicked, so setting the start state here sends nothing to a service.
  SwitchOnChkBox->setChecked(false);
  SwitchOnChkBox->setEnabled(false);
}

// The client's update callback captures this form, so the connection is ended before the form's
// members go. The service itself is not called here, only the client.
TConfigAppViewForm::~TConfigAppViewForm() {
  if (FConfigClient && FConfigClient->GetConnected()) FConfigClient->Disconnect();
}

// Builds the box from the top down: the error line in row 0, the four check boxes in rows 1 to 4,
// the four values in rows 5 to 8, and the stretch in row 9. The row counter runs on through both
// loops, so an added entry shifts what follows without further changes.
QWidget* TConfigAppViewForm::BuildMotorControl() {
  QGroupBox* box = Box(this, "MotorControlBox", "Motor Control");
  auto* layout = new QGridLayout(box);
  ErrorTextLbl = ValueLabel(box, "ErrorTextLbl", "");
  QPalette p = ErrorTextLbl->palette();
  p.setColor(QPalette::WindowText, ErrorColor);
  ErrorTextLbl->setPalette(p);
  // Hidden until UpdateValues finds the operation state to be exactly "Error".
  ErrorTextLbl->hide();
  layout->addWidget(ErrorTextLbl, 0, 0, 1, 2);
  TakeControlChkBox = Named(new QCheckBox("Take Control", box), "TakeControlChkBox");
  ErrorAckChkBox = Named(new QCheckBox("Error Acknowledge", box), "ErrorAckChkBox");
  SwitchOnChkBox = Named(new QCheckBox("Switch On", box), "SwitchOnChkBox");
  HomeChkBox = Named(new QCheckBox("Home", box), "HomeChkBox");
  int row = 1;
  for (QCheckBox* c : {TakeControlChkBox, ErrorAckChkBox, SwitchOnChkBox, HomeChkBox})
    layout->addWidget(c, row++, 0, 1, 2);
  OpStateValueLbl = ValueLabel(box, "OpStateValueLbl");
  MotorStateValueLbl = ValueLabel(box, "MotorStateValueLbl");
  ActPosValueLbl = ValueLabel(box, "ActPosValueLbl");
  DemPosValueLbl = ValueLabel(box, "DemPosValueLbl");
  const std::pair<const char*, QLabel*> values[] = {{"Op. State:", OpStateValueLbl},
                                                    {"Motor State:", MotorStateValueLbl},
                                                    {"Actual Position:", ActPosValueLbl},
                                                    {"Demand Position:", DemPosValueLbl}};
  for (const auto& [caption, label] : values) {
    layout->addWidget(Caption(box, caption), row, 0);
    layout->addWidget(label, row++, 1);
  }
  layout->setRowStretch(row, 1);
  // The check boxes are connected to clicked, not toggled. FullRefresh sets them with setChecked,
  // which does not emit clicked, so showing a service's state does not write that state back to
  // it.
  connect(TakeControlChkBox, &QCheckBox::clicked, this, [this] { TakeControlClick(); });
  connect(ErrorAckChkBox, &QCheckBox::clicked, this, [this] { ErrorAckClick(); });
  connect(SwitchOnChkBox, &QCheckBox::clicked, this, [this] { SwitchOnClick(); });
  connect(HomeChkBox, &QCheckBox::clicked, this, [this] { HomeClick(); });
  return box;
}

// Builds one move page and fills Edits with its controls; BuildMovement calls it once for Fall and
// once for Rise. The prefix keeps the object names apart, giving FallSpeedEdt and RiseSpeedEdt.
// The tab is made without a parent, and addTab takes it over.
QWidget* TConfigAppViewForm::BuildMoveTab(TMoveEdits& Edits, const char* Prefix, const char* SortCaption) {
  auto* tab = new QWidget;
  auto* layout = new QGridLayout(tab);
  const QString prefix(Prefix);
  const auto edit = [&](const char* Name) { return Named(new QLineEdit(tab), prefix + Name); };
  const auto unit = [&](const char* Name, const char* Text) { return Named(new QLabel(Text, tab), prefix + Name); };
  Edits.Position = edit("PositionEdt");
  Edits.Speed = edit("SpeedEdt");
  Edits.Acceleration = edit("AccelerationEdt");
  Edits.Deceleration = edit("DecelerationEdt");
  Edits.Jerk = edit("JerkEdt");
  Edits.Time = edit("TimeEdt");
  // The time has no caption and stays hidden, but it is still filled by ShowMove and connected in
  // BuildMovement as the sixth edit, so the six-element arrays there rely on it being present.
  Edits.Time->hide();
  Edits.PositionUnit = unit("PositionUnitLbl", "mm");
  Edits.SpeedUnit = unit("SpeedUnitLbl", "m/s");
  Edits.AccelerationUnit = unit("AccelerationUnitLbl", "m/s^2");
  Edits.DecelerationUnit = unit("DecelerationUnitLbl", "m/s^2");
  Edits.JerkUnit = unit("JerkUnitLbl", "m/s^3");
  const std::tuple<const char*, QLineEdit*, QLabel*> rows[] = {
      {"Position:", Edits.Position, Edits.PositionUnit},
      {"Max Speed:", Edits.Speed, Edits.SpeedUnit},
      {"Acceleration:", Edits.Acceleration, Edits.AccelerationUnit},
      {"Decceleration:", Edits.Deceleration, Edits.DecelerationUnit},
      {"Jerk:", Edits.Jerk, Edits.JerkUnit}};
  int row = 0;
  for (const auto& [caption, e, u] : rows) {
    layout->addWidget(Caption(tab, caption), row, 0);
    layout->addWidget(e, row, 1);
    layout->addWidget(u, row++, 2);
  }
  layout->addWidget(Edits.Time, row++, 1);
  layout->addWidget(Caption(tab, SortCaption), row, 0);
  Edits.VAI = Named(new QRadioButton("VAI", tab), prefix + "VAIRadio");
  Edits.VAIJ = Named(new QRadioButton("VAIJ", tab), prefix + "VAIJRadio");
  // Neither may be checked (no profile): the pair is made exclusive by hand.
  Edits.VAI->setAutoExclusive(false);
  Edits.VAIJ->setAutoExclusive(false);
  layout->addWidget(Edits.VAI, row, 1);
  layout->addWidget(Edits.VAIJ, row, 2);
  return tab;
}

// Builds the two move pages and ties each control to its field in the service's MoveParameter. The
// ties are member pointers, not addresses: each event asks Service() anew, so the same connections
// serve whichever service is bound, and do nothing when none is.
QWidget* TConfigAppViewForm::BuildMovement() {
  QGroupBox* box = Box(this, "MovementBox", "Movement");
  auto* layout = new QVBoxLayout(box);
  SendMoveBtn = Named(new QPushButton("Send Move", box), "SendMoveBtn");
  layout->addWidget(SendMoveBtn);
  MovePageControl = Named(new QTabWidget(box), "MovePageControl");
  MovePageControl->addTab(BuildMoveTab(Fall, "Fall", "Move Sort:"), "Fall Move");
  MovePageControl->addTab(BuildMoveTab(Rise, "Rise", "Move Curve:"), "Rise Move");
  // Index 1 is the Rise page, which is the one open at the start.
  MovePageControl->setCurrentIndex(1);
  layout->addWidget(MovePageControl);
  GetMoveParBtn = Named(new QPushButton("Get Move Parameter", box), "GetMoveParBtn");
  SetMoveParBtn = Named(new QPushButton("Set Move Parameter", box), "SetMoveParBtn");
  GetMoveParBtn->hide();
  SetMoveParBtn->hide();
  layout->addWidget(GetMoveParBtn);
  layout->addWidget(SetMoveParBtn);

  using M = TMoveParameter;
  // The order of these members must match that of the controls array below, as the two are paired
  // by index: i = 1 ties Fall.Speed to FallSpeed, i = 5 ties Fall.Time to FallTime. A swapped
  // entry would compile and store the number in the wrong field.
  const std::pair<TMoveEdits*, std::array<double M::*, 6>> fields[] = {
      {&Fall,
       {&M::FallPosition, &M::FallSpeed, &M::FallAccelleration, &M::FallDecceleration, &M::FallJerk, &M::FallTime}},
      {&Rise,
       {&M::RisePosition, &M::RiseSpeed, &M::RiseAccelleration, &M::RiseDecceleration, &M::RiseJerk, &M::RiseTime}}};
  for (const auto& [edits, members] : fields) {
    QLineEdit* controls[] = {edits->Position, edits->Speed, edits->Acceleration, edits->Deceleration, edits->Jerk,
                             edits->Time};
    for (int i = 0; i < 6; ++i)
      connect(controls[i], &QLineEdit::editingFinished, this, [this, edit = controls[i], member = members[i]] {
        // The field is passed by reference, so MoveEdtExit can both store a good number in it and
        // restore the edit from it.
        if (TConfigService* s = Service()) MoveEdtExit(edit, s->MoveParameter.*member);
      });
  }
  const std::pair<TMoveEdits*, std::int32_t M::*> types[] = {{&Fall, &M::FallMove}, {&Rise, &M::RiseMove}};
  // The names bound by this loop are captured as edits = edits and member = member because C++17
  // does not allow a lambda to capture a structured binding directly.
  for (const auto& [edits, member] : types)
    for (QRadioButton* radio : {edits->VAI, edits->VAIJ})
      connect(radio, &QRadioButton::clicked, this, [this, edits = edits, member = member, radio] {
        if (TConfigService* s = Service()) MoveTypeClick(*edits, s->MoveParameter.*member, radio);
      });
  connect(SendMoveBtn, &QPushButton::clicked, this, [this] { SendMoveClick(); });
  connect(GetMoveParBtn, &QPushButton::clicked, this, [this] {
    if (TConfigService* s = Service()) s->GetMoveParameter();
  });
  connect(SetMoveParBtn, &QPushButton::clicked, this, [this] {
    if (TConfigService* s = Service()) s->SetMoveParameter();
  });
  return box;
}

QWidget* TConfigAppViewForm::BuildApplicationSettings() {
  QGroupBox* box = Box(this, "ApplicationSettingsBox", "Application Settings");
  auto* layout = new QVBoxLayout(box);
  PointToPointRadio = Named(new QRadioButton("Point to Point", box), "PointToPointRadio");
  PressRadio = Named(new QRadioButton("Press", box), "PressRadio");
  layout->addWidget(PointToPointRadio);
  layout->addWidget(PressRadio);
  layout->addStretch();
  // The application radios only position the tuning bars. Nothing reaches the drive until Set
  // Values is clicked.
  connect(PointToPointRadio, &QRadioButton::clicked, this, [this] { PresetClick(true); });
  connect(PressRadio, &QRadioButton::clicked, this, [this] { PresetClick(false); });
  return box;
}

QWidget* TConfigAppViewForm::BuildTuning() {
  QGroupBox* box = Box(this, "TuningBox", "Tuning");
  auto* layout = new QGridLayout(box);
  // Each bar on a row of its own with its two captions under its ends.
  const auto bar = [&](const char* Name, const char* Left, const char* Right, int Row) {
    auto* slider = Named(new QSlider(Qt::Horizontal, box), Name);
    slider->setMinimumWidth(260);
    layout->addWidget(slider, Row, 0, 1, 3);
    layout->addWidget(Caption(box, Left), Row + 1, 0);
    layout->addWidget(Caption(box, Right), Row + 1, 2, Qt::AlignRight);
    return slider;
  };
  StiffnessBar = bar("StiffnessBar", "Soft", "Stiff", 0);
  OffsetBar = bar("OffsetBar", "No Offset Correction", "Strong Offset Correction", 2);
  auto* gains = new QGridLayout;
  gains->addWidget(Caption(box, "Actual Value:"), 0, 1);
  gains->addWidget(Caption(box, "New Value:"), 0, 2);
  ActualPLbl = ValueLabel(box, "ActualPLbl", "");
  ActualDLbl = ValueLabel(box, "ActualDLbl", "");
  ActualILbl = ValueLabel(box, "ActualILbl", "");
  PEdt = Named(new QLineEdit(box), "PEdt");
  DEdt = Named(new QLineEdit(box), "DEdt");
  IEdt = Named(new QLineEdit(box), "IEdt");
  const std::tuple<const char*, QLabel*, QLineEdit*> rows[] = {
      {"P", ActualPLbl, PEdt}, {"D", ActualDLbl, DEdt}, {"I", ActualILbl, IEdt}};
  int row = 1;
  for (const auto& [caption, actual, edit] : rows) {
    gains->addWidget(Caption(box, caption), row, 0);
    gains->addWidget(actual, row, 1);
    gains->addWidget(edit, row++, 2);
  }
  SetValuesBtn = Named(new QPushButton("Set Values", box), "SetValuesBtn");
  gains->addWidget(SetValuesBtn, row, 2);
  layout->addLayout(gains, 4, 0, 1, 3);
  // The pointer is local, so afterwards this label can be reached only through its object name.
  auto* warning = Named(new QLabel("Warning it is a big differance", box), "BigDifferenceLbl");
  warning->hide();
  layout->addWidget(warning, 5, 0, 1, 3);
  layout->setRowStretch(6, 1);
  // Unlike clicked, valueChanged also fires when code moves the bar. PresetClick relies on that to
  // fill the edits; code that must leave the edits alone has to block the signal, as
  // SetTuningBars, PEdtExit and IEdtExit do.
  connect(StiffnessBar, &QSlider::valueChanged, this, [this] { StiffnessBarChange(); });
  connect(OffsetBar, &QSlider::valueChanged, this, [this] { OffsetBarChange(); });
  connect(PEdt, &QLineEdit::editingFinished, this, [this] { PEdtExit(); });
  connect(IEdt, &QLineEdit::editingFinished, this, [this] { IEdtExit(); });
  connect(SetValuesBtn, &QPushButton::clicked, this, [this] { SetValuesClick(); });
  return box;
}

QWidget* TConfigAppViewForm::BuildOscilloscope() {
  QGroupBox* box = Box(this, "OscilloscopeBox", "Oscilloscope");
  auto* layout = new QGridLayout(box);
  OsciActiveChkBox = Named(new QCheckBox("Active", box), "OsciActiveChkBox");
  OsciActiveChkBox->setChecked(true);
  DetailViewChkBox = Named(new QCheckBox("Detail View", box), "DetailViewChkBox");
  OsciActivityIndicator = Named(new QProgressBar(box), "OsciActivityIndicator");
  // A range of 0 to 0 makes a QProgressBar show a running busy display instead of a percentage, as
  // the duration is not known here.
  OsciActivityIndicator->setRange(0, 0);
  OsciActivityIndicator->setTextVisible(false);
  OsciActivityIndicator->setMaximumWidth(120);
  OsciActivityIndicator->hide();
  layout->addWidget(OsciActiveChkBox, 0, 0);
  layout->addWidget(DetailViewChkBox, 0, 1);
  layout->addWidget(OsciActivityIndicator, 0, 2);
  OsciPaintBox = Named(new TOsciPaintBox(box), "OsciPaintBox");
  layout->addWidget(OsciPaintBox, 1, 0, 1, 4);
  TimeEdt = Named(new QLineEdit("---", box), "TimeEdt");
  layout->addWidget(TimeEdt, 2, 0);
  TimeUnitLbl = ValueLabel(box, "TimeUnitLbl", "ms");
  layout->addWidget(TimeUnitLbl, 2, 1);
  // The rows are passed by address, so the loop fills the form's own trace members. The channels
  // take grid rows 3 to 6, and the hidden metrics follow from row 7.
  const std::tuple<const char*, const char*, TTraceRow*> channels[] = {{"Actual Position:", "ActPos", &ActPosRow},
                                                                      {"Demand Position:", "DemPos", &DemPosRow},
                                                                      {"Demand Current:", "DemCurrent", &CurrentRow},
                                                                      {"Differece Position:", "DiffPos", &DiffPosRow}};
  int row = 3;
  for (const auto& [caption, name, trace] : channels) {
    trace->Check = Named(new QCheckBox(caption, box), QString(name) + "ChkBox");
    trace->Check->setChecked(true);
    trace->CursorLbl = ValueLabel(box, QString(name) + "CursorLbl", "---");
    trace->MinLbl = ValueLabel(box, QString(name) + "MinLbl", "Min:");
    trace->MaxLbl = ValueLabel(box, QString(name) + "MaxLbl", "Max:");
    layout->addWidget(trace->Check, row, 0);
    layout->addWidget(trace->CursorLbl, row, 1);
    layout->addWidget(trace->MinLbl, row, 2);
    layout->addWidget(trace->MaxLbl, row++, 3);
    // Ticking a channel only draws again; the service is not asked for new data.
    connect(trace->Check, &QCheckBox::clicked, this, [this] { DrawOsci(); });
  }
  // The metrics are written at each drawing but never shown.
  const std::tuple<const char*, const char*, QLabel**> metrics[] = {
      {"MaxValue:", "MaxValueLbl", &MaxValueLbl},
      {"RMS 20 ms:", "RMS20ValueLbl", &RMS20ValueLbl},
      {"RMS 50 ms:", "RMS50ValueLbl", &RMS50ValueLbl},
      {"Delta RMS 20:", "DeltaRMS20ValueLbl", &DeltaRMS20ValueLbl},
      {"Delta RMS 50:", "DeltaRMS50ValueLbl", &DeltaRMS50ValueLbl}};
  for (const auto& [caption, name, label] : metrics) {
    QLabel* captionLbl = Caption(box, caption);
    *label = ValueLabel(box, name, "0");
    captionLbl->hide();
    (*label)->hide();
    layout->addWidget(captionLbl, row, 0);
    layout->addWidget(*label, row++, 1);
  }
  connect(OsciActiveChkBox, &QCheckBox::clicked, this, [this] { OsciActiveClick(); });
  connect(DetailViewChkBox, &QCheckBox::clicked, this, [this] { DrawOsci(); });
  connect(TimeEdt, &QLineEdit::editingFinished, this, [this] { TimeEdtExit(); });
  OsciPaintBox->OnResize = [this] { DrawOsci(); };
  OsciPaintBox->OnMouseMove = [this](Qt::KeyboardModifiers Modifiers, int X, int Y) {
    OsciPaintBoxMouseMove(Modifiers, X, Y);
  };
  return box;
}

// Shows the emergency stop as two images stacked in one grid cell, of which one is visible at a
// time. No separate flag exists: which image is visible is the state of the stop, and
// EnableServiceFunctions reads it from there. Code that shows or hides these images therefore also
// decides whether Switch On can be enabled.
QWidget* TConfigAppViewForm::BuildAdvancedTuning() {
  QGroupBox* box = Box(this, "AdvancedTuningBox", "Advanced Tuning");
  auto* layout = new QGridLayout(box);
  EmergencyStopImg = Named(new TClickImage(box), "EmergencyStopImg");
  EmergencyStopPushedImg = Named(new TClickImage(box), "EmergencyStopPushedImg");
  EmergencyStopImg->setPixmap(SvgPixmap(ReleasedSvg));
  EmergencyStopPushedImg->setPixmap(SvgPixmap(PushedSvg));
  for (TClickImage* image : {EmergencyStopImg, EmergencyStopPushedImg}) {
    image->setFixedSize(StopButtonSize);
    image->setCursor(Qt::PointingHandCursor);
    layout->addWidget(image, 0, 0, 1, 2);
  }
  EmergencyStopPushedImg->hide();
  EmergencyStopImg->OnClick = [this] { EmergencyStopClick(); };
  EmergencyStopPushedImg->OnClick = [this] { EmergencyReleaseClick(); };
  // The edits of the advanced gains are hidden; their handlers read the tuning panel's.
  AdvPEdt = Named(new QLineEdit(box), "AdvPEdt");
  AdvDEdt = Named(new QLineEdit(box), "AdvDEdt");
  AdvIEdt = Named(new QLineEdit(box), "AdvIEdt");
  SetValues2Btn = Named(new QPushButton("Set Values", box), "SetValues2Btn");
  int row = 1;
  for (QLineEdit* e : {AdvPEdt, AdvDEdt, AdvIEdt}) {
    e->hide();
    layout->addWidget(e, row++, 1);
  }
  SetValues2Btn->hide();
  layout->addWidget(SetValues2Btn, row++, 1);
  layout->setRowStretch(row, 1);
  connect(AdvPEdt, &QLineEdit::editingFinished, this, [this] { PEdtExit(); });
  connect(AdvIEdt, &QLineEdit::editingFinished, this, [this] { IEdtExit(); });
  connect(SetValues2Btn, &QPushButton::clicked, this, [this] { SetValuesClick(); });
  return box;
}

// ---- Binding ----

TConfigService* TConfigAppViewForm::Service() const {
  // The stored pointer can outlive its service, so it is handed out only while the client is
  // connected. Handlers should go through here rather than use FConfigService directly, and must
  // expect null.
  return FConfigClient && FConfigClient->GetConnected() ? FConfigService : nullptr;
}

// Binds on show and lets go on hide. If the model holds no service, or one of another type, the
// cast gives null and Bind only disconnects.
void TConfigAppViewForm::ApplicationExecute(TAppViewAction Action) {
  if (Action == vaShow) {
    TDeviceService* service = AppView && AppView->Model() ? AppView->Model()->Data().As<TDeviceService>() : nullptr;
    Bind(dynamic_cast<TConfigService*>(service));
  } else if (Action == vaHide) {
    // A log-out frees the service before its view hides: then there is nothing to leave.
    TConfigService* service = Service();
    // The service was fetched above because Service() returns null as soon as the client is
    // disconnected; asking afterwards would skip DisconnectClient, which answers the ConnectClient
    // of Bind.
    if (FConfigClient && FConfigClient->GetConnected()) FConfigClient->Disconnect();
    if (service) service->DisconnectClient();
  } else if (Action == vaCreate) {
    FUpdateCounter = 0;
    FUpdateExternFlag = false;
  }
}

// Ties the page to a service, or to none when given null. The client object is made once and
// reused for later services. It has to be connected before UpdateValues, which does nothing while
// Service() is null.
void TConfigAppViewForm::Bind(TConfigService* AService) {
  if (FConfigClient && FConfigClient->GetConnected()) FConfigClient->Disconnect();
  // Another drive's recording is not shown for this one.
  if (AService != FConfigService) {
    // This is skipped when the same service is shown again, so its last recording and cursor
    // position are still there after hiding and showing the page.
    OsciPaintBox->Picture = QPixmap();
    OsciPaintBox->update();
    FCursorLineValue = 0;
  }
  FConfigService = AService;
  if (!AService) return;
  AService->ConnectClient();
  if (!FConfigClient) {
    FConfigClient = std::make_unique<TServiceClient>();
    FConfigClient->OnUpdate = [this](TServiceClient*) { UpdateValues(); };
  }
  FConfigClient->Connect(&AService->Provider());
  UpdateValues();
  // The flag is set only after the UpdateValues above, so that call does not use it up. A later
  // full refresh then copies the gains into the edits and places the bars.
  AService->GetControlParameter();
  SetEdtCtrlParFlag = true;
}

// ---- Refresh ----

void TConfigAppViewForm::UpdateValues() {
  TConfigService* s = Service();
  if (!s) return;
  FUpdateExternFlag = true;
  if (!s->FCyclicUpdateFlag) FullRefresh(*s);
  OpStateValueLbl->setText(AnsiToQString(s->FOpStateStr));
  MotorStateValueLbl->setText(AnsiToQString(s->FMotStateStr));
  ActPosValueLbl->setText(AnsiToQString(s->FActPosStr));
  DemPosValueLbl->setText(AnsiToQString(s->FDemPosStr));
  const bool error = s->FOpStateStr == "Error";
  ErrorTextLbl->setText(AnsiToQString(s->FErrorString));
  ErrorTextLbl->setVisible(error);
  // This must follow FullRefresh, which enables Switch On and Home from Take Control alone; the
  // call here has the last word, adding the wizard and the emergency stop. The line after it reads
  // the Switch On box, so it too needs the refreshed state.
  EnableServiceFunctions(s->FWizardExecuted);
  SendMoveBtn->setEnabled(s->FWizardExecuted && SwitchOnChkBox->isChecked());
  FUpdateExternFlag = false;
}

// Copies the service's parameters into the controls and ends by setting the cyclic flag, so it
// does not run again until that flag is cleared.
void TConfigAppViewForm::FullRefresh(TConfigService& S) {
  FTuningParameter = S.TuningParameter;
  TakeControlChkBox->setChecked(FTuningParameter.TakeControl);
  const bool control = TakeControlChkBox->isChecked();
  SwitchOnChkBox->setEnabled(control);
  // Without control the box is shown unticked even if the service's Enable is set: TakeControl
  // false with Enable true gives a disabled, empty box. Homing is treated the same way below.
  SwitchOnChkBox->setChecked(control && FTuningParameter.Enable);
  HomeChkBox->setEnabled(control);
  HomeChkBox->setChecked(control && FTuningParameter.Homing);
  const TMoveParameter& m = S.MoveParameter;
  // Both arrays follow the order of the edits in ShowMove, with the time last. ShowMove reads
  // exactly six values through a plain pointer.
  const double fall[] = {m.FallPosition, m.FallSpeed, m.FallAccelleration, m.FallDecceleration, m.FallJerk, m.FallTime};
  const double rise[] = {m.RisePosition, m.RiseSpeed, m.RiseAccelleration, m.RiseDecceleration, m.RiseJerk, m.RiseTime};
  ShowMove(Fall, fall, m.FallMove);
  ShowMove(Rise, rise, m.RiseMove);
  for (const TMoveEdits* edits : {&Fall, &Rise}) {
    const std::pair<QLabel*, const AnsiString*> units[] = {{edits->PositionUnit, &m.PositionUnit},
                                                           {edits->SpeedUnit, &m.SpeedUnit},
                                                           {edits->AccelerationUnit, &m.AccelerationUnit},
                                                           {edits->DecelerationUnit, &m.DecelerationUnit},
                                                           {edits->JerkUnit, &m.JerkUnit}};
    // A drive without the move parameters names no units: the page keeps its own.
    for (const auto& [label, text] : units)
      if (!text->empty()) label->setText(AnsiToQString(*text));
  }
  ActualPLbl->setText(Number(S.NewControlPar.PValue));
  ActualDLbl->setText(Number(S.NewControlPar.DValue));
  ActualILbl->setText(Number(S.NewControlPar.IValue));
  // Used once and then cleared, so later refreshes update the actual values beside the edits but
  // leave gains the user has typed and not yet sent.
  if (SetEdtCtrlParFlag) {
    SetEdtCtrlParFlag = false;
    PEdt->setText(Number(S.NewControlPar.PValue));
    DEdt->setText(Number(S.NewControlPar.DValue));
    IEdt->setText(Number(S.NewControlPar.IValue));
    SetTuningBars();
  }
  TakeOsciData(S);
  ++FUpdateCounter;
  UpdateCounterLbl->setText(QString::number(FUpdateCounter));
  S.FCyclicUpdateFlag = true;
}

void TConfigAppViewForm::ShowMove(const TMoveEdits& Edits, const double* Values, std::int32_t Type) {
  QLineEdit* edits[] = {Edits.Position, Edits.Speed, Edits.Acceleration, Edits.Deceleration, Edits.Jerk, Edits.Time};
  for (int i = 0; i < 6; ++i) edits[i]->setText(Number(Values[i]));
  // For any other type both buttons end up unchecked, which is possible only because BuildMoveTab
  // turned their automatic exclusion off.
  Edits.VAI->setChecked(Type == MoveTypeVAI);
  Edits.VAIJ->setChecked(Type == MoveTypeVAIJ);
}

void TConfigAppViewForm::EnableServiceFunctions(bool Enable) {
  TakeControlChkBox->setEnabled(Enable);
  HomeChkBox->setEnabled(Enable);
  // isVisibleTo asks whether the released image would show if the form did. Plain isVisible would
  // also be false while the page itself is hidden, and would then look like a pushed stop. A
  // pushed stop keeps Switch On disabled through every refresh.
  SwitchOnChkBox->setEnabled(Enable && EmergencyStopImg->isVisibleTo(this) && TakeControlChkBox->isChecked());
  SetValuesBtn->setEnabled(Enable);
  SetValues2Btn->setEnabled(Enable);
  if (!Enable) SendMoveBtn->setEnabled(false);
  WizardLbl->setVisible(!Enable);
}

void TConfigAppViewForm::SetTuningBars() {
  TConfigService* s = Service();
  if (!s) return;
  // Placing the bars must not write back into the edits: a clamped or rounded position
  // would change the gains that "Set Values" sends.
  const QSignalBlocker offsetBlocker(OffsetBar), stiffnessBlocker(StiffnessBar);
  const TControlParameter& actual = s->NewControlPar;
  OffsetBar->setRange(0, 100);
  OffsetBar->setValue(Round(actual.IValue));
  const TControlParameter stiff = s->StiffCtrlParFunct();
  // With P at 0 there is no ratio of D to P to keep, and the division below would not give a
  // usable number. The bar is disabled and its range is left as it was.
  if (actual.PValue == 0) {
    StiffnessBar->setEnabled(false);
    return;
  }
  StiffnessBar->setEnabled(true);
  const double q = actual.DValue / actual.PValue;
  // The range ends 10 percent above the larger of two P limits: the stiff P, and the P at which D
  // reaches the stiff D. With actual P 4 and D 8, q is 2. Stiff P 2 and D 10 give 10 > 4, so 10 /
  // 2 * 1.1 * 10 = 55. With stiff D 3, 3 > 4 fails and the end is 2 * 1.1 * 10 = 22. The test for
  // q = 0 avoids a division by zero.
  const int maximum = stiff.DValue > stiff.PValue * q && q != 0 ? Round(stiff.DValue / q * 110 / 100 * 10)
                                                                : Round(stiff.PValue * 110 / 100 * 10);
  StiffnessBar->setRange(0, maximum);
  // The slider clamps to its range: with an end of 22, P = 4 is placed at 22 instead of 40. The
  // edit still shows 4, as the signals are blocked.
  StiffnessBar->setValue(Round(actual.PValue * 10));
  if (maximum == 0) StiffnessBar->setEnabled(false);
}

// ---- Tuning ----

void TConfigAppViewForm::StiffnessBarChange() {
  TConfigService* s = Service();
  if (!s) return;
  const TControlParameter& actual = s->NewControlPar;
  const double q = actual.PValue == 0 ? 2 : actual.DValue / actual.PValue;
  const double p = StiffnessBar->value() / 10.0;
  PEdt->setText(Number(p));
  // D is rounded to three decimals: at position 37 P is 3.7, and with a ratio of 0.3333 the
  // product 1.23321 is shown as 1.233.
  DEdt->setText(Number(std::nearbyint(p * q * 1000) / 1000));
}

void TConfigAppViewForm::OffsetBarChange() {
  IEdt->setText(QString::number(OffsetBar->value()));
}

void TConfigAppViewForm::PEdtExit() {
  TConfigService* s = Service();
  if (!s) return;
  const auto p = EditNumber(PEdt);
  if (!p) return PEdt->setText(Number(s->NewControlPar.PValue));
  const QSignalBlocker blocker(StiffnessBar);  // the entered gains stay as typed
  StiffnessBar->setValue(Round(*p * 10));
}

void TConfigAppViewForm::IEdtExit() {
  TConfigService* s = Service();
  if (!s) return;
  const auto i = EditNumber(IEdt);
  if (!i) return IEdt->setText(Number(s->NewControlPar.IValue));
  // Typed fractions and values above 100 survive only because of this: 12.4 puts the bar at 12,
  // and an unblocked signal would write 12 back into the edit.
  const QSignalBlocker blocker(OffsetBar);
  OffsetBar->setValue(Round(*i));
}

// All three are read before any is stored: a bad D must not leave a P behind that the
// leave-page dialog would report as changed but that never reached the drive.
void TConfigAppViewForm::SetValuesClick() {
  TConfigService* s = Service();
  if (!s) return;
  const auto p = EditNumber(PEdt), d = EditNumber(DEdt), i = EditNumber(IEdt);
  // One unreadable edit rejects all three, and the service's gains are put back into every edit,
  // including those that were readable.
  if (!p || !d || !i) {
    PEdt->setText(Number(s->NewControlPar.PValue));
    DEdt->setText(Number(s->NewControlPar.DValue));
    IEdt->setText(Number(s->NewControlPar.IValue));
    return;
  }
  s->NewControlPar = {*p, *d, *i};
  s->SetControlParameter();
}

// Moves the bars unblocked, so that their signals fill in the edits. With the stiffness bar ending
// at 55, point to point gives 41.25, rounded to 41, so P = 4.1; press gives 27.5, rounded to 28,
// so P = 2.8. The offset bar goes to 50 of 100 or to 0. A bar already at its target emits nothing,
// and its edits stay as they are.
void TConfigAppViewForm::PresetClick(bool PointToPoint) {
  StiffnessBar->setValue(Round(StiffnessBar->maximum() * (PointToPoint ? 3.0 / 4 : 1.0 / 2)));
  OffsetBar->setValue(PointToPoint ? Round(OffsetBar->maximum() / 2.0) : 0);
}

// ---- Motor control ----

void TConfigAppViewForm::TakeControlClick() {
  TConfigService* s = Service();
  if (!s || FUpdateExternFlag) return;
  // The choice is stored in the service's own parameters before the call, and FullRefresh later
  // reads it back from there. The other motor control handlers follow the same pattern.
  s->TuningParameter.TakeControl = TakeControlChkBox->isChecked();
  s->UpdateTakeControl();
}

void TConfigAppViewForm::ErrorAckClick() {
  TConfigService* s = Service();
  if (!s) return;
  s->TuningParameter.ErrorAck = ErrorAckChkBox->isChecked();
  s->UpdateTakeControl();
}

void TConfigAppViewForm::SwitchOnClick() {
  TConfigService* s = Service();
  if (!s || FUpdateExternFlag) return;
  s->TuningParameter.Enable = SwitchOnChkBox->isChecked();
  s->UpdateTParameter();
}

void TConfigAppViewForm::HomeClick() {
  TConfigService* s = Service();
  if (!s || FUpdateExternFlag) return;
  s->TuningParameter.Homing = HomeChkBox->isChecked();
  s->UpdateTParameter();
}

// Switches off by way of the Switch On box. Unticking it in code emits no clicked signal, so
// SwitchOnClick is called by hand to pass Enable = false to the service, and it has to come after
// the unticking because it reads the box.
void TConfigAppViewForm::EmergencyStopClick() {
  EmergencyStopPushedImg->show();
  EmergencyStopImg->hide();
  SwitchOnChkBox->setChecked(false);
  SwitchOnClick();
  SwitchOnChkBox->setEnabled(false);
}

// Releasing does not switch the drive on again: the box stays unticked until the user clicks it.
// Making the released image visible also lifts the block that EnableServiceFunctions applies.
void TConfigAppViewForm::EmergencyReleaseClick() {
  EmergencyStopImg->show();
  EmergencyStopPushedImg->hide();
  SwitchOnChkBox->setEnabled(true);
}

// ---- Moves ----

void TConfigAppViewForm::MoveEdtExit(QLineEdit* Edit, double& Field) {
  const auto value = EditNumber(Edit);
  if (!value) return Edit->setText(Number(Field));
  Field = *value;
  if (TConfigService* s = Service()) s->UpdateClients();
}

void TConfigAppViewForm::MoveTypeClick(const TMoveEdits& Edits, std::int32_t& Type, QRadioButton* Clicked) {
  // One profile at a time: a click checks its button and unchecks the other.
  Clicked->setChecked(true);
  (Clicked == Edits.VAI ? Edits.VAIJ : Edits.VAI)->setChecked(false);
  // The type is read from the buttons after both have been set, so what is stored agrees with what
  // is shown.
  Type = Edits.VAI->isChecked() ? MoveTypeVAI : Edits.VAIJ->isChecked() ? MoveTypeVAIJ : MoveTypeNone;
  if (TConfigService* s = Service()) s->UpdateClients();
}

// Sends the move in three steps: the warning, unless it was switched off, then the recording, then
// the command. The first two can open a window during which the service may go, so each is
// followed by a check before the service is used again.
void TConfigAppViewForm::SendMoveClick() {
  TConfigService* s = Service();
  if (FWarningFlag && MoveWarningForm()) {
    // The page may go with its drive while the warning is open.
    const QPointer<TConfigAppViewForm> page(this);
    const std::optional<bool> confirmed = TLookAgain(s).Run([] { return MoveWarningForm()->ShowModal(); });
    if (!page) return;
    // Taken over before the answer is looked at, so "do not warn again" holds even if this move is
    // cancelled.
    FWarningFlag = !MoveWarningForm()->FDisableWarning;
    // An empty result counts as a refusal, so the service pointer taken at the top is used further
    // down only after a real confirmation.
    if (!confirmed.value_or(false)) return;
  }
  if (!s) return;
  // The indicator is shown before the recording is set up. Each way out of the steps below on
  // which no recording runs has to hide it again.
  if (OsciActiveChkBox->isChecked()) OsciActivityIndicator->show();
  // Its message box may let a log-out free the service meanwhile.
  const TLookAgain told(s);
  s->SetOsciActive(OsciActiveChkBox->isChecked());
  if (!told.Held()) return OsciActivityIndicator->hide();
  // No recording could be set up: nothing will end the activity.
  if (!s->OsciRecording()) OsciActivityIndicator->hide();
  // This comes after the recording has been set up, so that it is ready when the move starts. With
  // Active unticked, or when no recording could be set up, the move is still sent.
  s->SendMoveCommand();
}

void TConfigAppViewForm::OsciActiveClick() {
  if (TConfigService* s = Service()) s->SetOsciActive(OsciActiveChkBox->isChecked());
}

}  // namespace vt
