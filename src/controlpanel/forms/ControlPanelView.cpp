// The control panel view; see ControlPanelView.h.
#include "controlpanel/forms/ControlPanelView.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>

#include <bit>
#include <cmath>
#include <utility>

#include "controlpanel/ControlPanelManagers.h"
#include "controlpanel/forms/DashboardPage.h"
#include "controlpanel/forms/IOPanels.h"
#include "controlpanel/forms/MotionCmdPanel.h"
#include "devices/Device.h"
#include "devices/forms/MainImage.h"
#include "devices/forms/PropertyInspector.h"
#include "devices/services/StatusService.h"
#include "parameters/service/ParameterService.h"
#include "parameters/values/Parameter.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/TextConversion.h"
#include "runtime/forms/DataImages.h"
#include "runtime/objects/SoleInstance.h"
#include "ui/ScaleResult.h"
#include "ui/forms/DesignLayout.h"
#include "ui/forms/NamedControl.h"
#include "ui/forms/TextColour.h"
#include "variables/VariableItem.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

constexpr std::int32_t ErrorImage = 226, WarningImage = 115;
const QColor ConnectorColor(0x85, 0x85, 0x85);
const QColor TitleGrey(0xD4, 0xD4, 0xD4);
const QColor TitleSilver(0xC0, 0xC0, 0xC0);
// The page's design sizes in pixels at scale 1.
constexpr int TopHeight = 408, TitleHeight = 25, LeftWidth = 433, MiddleWidth = 461, RightWidth = 308;
constexpr int MinVarsWidth = TIOPanels::MinVarsWidth, CtrlRowWidth = 232;
// Row i stands at 36 + 17 * i design pixels and is 16 high, which leaves one pixel between rows.
// With 16 rows the last starts at 291 and its step ends at 308; the fixed positions of the values
// below the rows start at 318, so a larger step would run into them.
constexpr int RowsTop = TitleHeight + 11, RowStep = 17, RowHeight = 16;
constexpr int BoxSize = 12, SizeButtonWidth = 26, StatusPanelWidth = 185;
// Added to the vertical scroll range below the safety panel.
constexpr int BottomMargin = 60;
// The motor-on and motor-off pictures, drawn 3:2.
constexpr QSize MotorPictureSize(96, 64);
// Appended to each flag caption so that dots lead the eye to the flag's value. The text is longer
// than the caption's place on purpose; the label's width cuts it off.
const char* const DottedLeader =
    " . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . ";
constexpr int InvalidFirmwareUPID = 1584;
constexpr int FirmwareVersionUPID = 177, FirmwareRevisionUPID = 178;
constexpr int ActualPositionVar = 6007, DemandPositionVar = 6008;
// Values of the main state, the high byte of the operating state word. The error state is matched
// exactly, while the motor counts as switched on from 6 upwards, so state 4 shows an error and a
// motor that is off.
constexpr int ErrorMainState = 4, SwitchedOnMainState = 6;

QLabel* NewLabel(QWidget* Parent, const QString& Name, const QString& Text = {}) {
  return Named(new QLabel(Text, Parent), Name);
}

// Bold through the font's weight alone: the size still follows the page's scaled font.
QLabel* Bold(QLabel* Label) {
  QFont font;
  font.setBold(true);
  Label->setFont(font);
  return Label;
}

QWidget* FilledPanel(QWidget* Parent, const QString& Name, const QColor& Colour) {
  auto* panel = Named(new QWidget(Parent), Name);
  // Qt does not paint a plain child widget's own background unless this is set; without it the
  // palette colour below would have no effect.
  panel->setAutoFillBackground(true);
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, Colour);
  panel->setPalette(palette);
  return panel;
}

QWidget* WhitePanel(QWidget* Parent, const QString& Name) { return FilledPanel(Parent, Name, Qt::white); }

// A column's title bar with its bold caption; its width follows the column's.
QWidget* TitleBar(QWidget* Parent, const char* Name, const char* Caption, const QColor& Colour, TDesignLayout& Layout) {
  // The bar is registered with a width of 0 because it is not known here: PlaceColumns stretches
  // the column bars to their parents and the bottom bar to the page.
  QWidget* bar = FilledPanel(Parent, Name, Colour);
  Layout.Add(bar, {0, 0, 0, TitleHeight});
  Layout.Add(Bold(NewLabel(bar, QString(Name) + "Lbl", Caption)), {8, 4, 0, RowHeight});
  return bar;
}

// Upper-case hexadecimal of at least Digits digits and "h".
QString HexText(std::int64_t Value, int Digits) {
  // The cast keeps the low 32 bits, so a negative value appears in two's complement and not with a
  // minus sign. Padding never shortens: 0x3F with 4 digits gives 003Fh, but -1 with 4 digits gives
  // FFFFFFFFh.
  return QString::number(static_cast<std::uint32_t>(Value), 16).toUpper().rightJustified(Digits, '0') + "h";
}

// The application's style draws the box, so it looks like a real check box although it is only a
// picture. The transparent ground lets the row show through around it.
QPixmap CheckPixmap(bool Checked) {
  QPixmap pixmap(14, 14);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  QStyleOptionButton option;
  option.rect = pixmap.rect();
  option.state = QStyle::State_Enabled | (Checked ? QStyle::State_On : QStyle::State_Off);
  QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter);
  return pixmap;
}

QPixmap IconPixmap(QStyle::StandardPixmap Which, int Size) {
  return QApplication::style()->standardIcon(Which).pixmap(Size, Size);
}

// The main image of that number, or the style's icon where the image collection lacks it.
QPixmap ImageOrIcon(std::int32_t Index, QStyle::StandardPixmap Which, int Size) {
  const QPixmap image = MainImage(Index);
  return image.isNull() ? IconPixmap(Which, Size)
                        : image.scaled(Size, Size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void ShowPropertyInspector() {
  if (TPropertyInspector* inspector = PropertyInspector()) inspector->show();
}

// The two texts made once: the live page sets 48 of them on every pass.
void SetBit(QLabel* Label, std::int32_t Word, int Bit) {
  static const QString One = QStringLiteral("1"), Zero = QStringLiteral("0");
  // The shift is done before the mask: for the word 5, bits 0 and 2 give 1 and bit 1 gives 0.
  Label->setText((Word >> Bit & 1) ? One : Zero);
}

}  // namespace

// ---- Factory ----

std::unique_ptr<TApplicationView> TControlPanelViewFactory::CreateApplicationView(QWidget* A_CommanderParent,
                                                                                  TFormList& FFormList) {
  auto form = std::make_unique<TControlPanelForm>();
  auto view = std::make_unique<TApplicationView>(this);
  view->SetPanel(form->MainScrollBox);
  view->SetPanel2(form->Dashboard);
  view->SetStatusBar(form->StatusBar);
  // The bare pointer is taken before the form moves into FFormList. Moving the unique_ptr leaves
  // the form at its address, so the pointer held by OnExecute stays good for as long as the list
  // keeps the form. The caller owns the view and the list owns the form, each pointing at the
  // other.
  TControlPanelForm* f = form.get();
  view->OnExecute = [f](TAppViewAction Action) { f->ApplicationExecute(Action); };
  view->OnActionUpdate = [](QAction*, bool&) {};
  view->OnActionExecute = [](QAction*, bool&) {};
  view->CommanderParent = A_CommanderParent;
  f->AppView = view.get();
  FFormList.push_back(std::move(form));
  return view;
}

void InstallControlPanelView() {
  SoleInstance<TControlPanelViewFactory>() = std::make_unique<TControlPanelViewFactory>();
  // The factory lives in its sole instance and the manager gets a bare pointer to it, which is why
  // RemoveControlPanelView has to take it back before the factory is destroyed.
  if (ControlPanelManager) ControlPanelManager->RegisterViewFactory(SoleInstance<TControlPanelViewFactory>().get());
}

void RemoveControlPanelView() {
  // The registration is withdrawn only while the manager still uses this factory, so one
  // registered later by someone else is left alone. It has to come before the reset below, or the
  // manager would keep a pointer to a destroyed factory.
  if (ControlPanelManager && ControlPanelManager->ModelView() == SoleInstance<TControlPanelViewFactory>().get())
    ControlPanelManager->RegisterViewFactory(nullptr);
  SoleInstance<TControlPanelViewFactory>().reset();
}

// ---- Small controls ----

void TClickImage::mouseReleaseEvent(QMouseEvent* Event) {
  // A click counts on release and only inside the picture, so pressing and then dragging off
  // cancels it. Qt sends a release after the first press and another after the double click, so
  // OnClick also runs around an OnDblClick.
  const bool button = Event->button() == Qt::LeftButton || Event->button() == Qt::RightButton;
  if (button && rect().contains(Event->position().toPoint()) && OnClick) OnClick();
}

void TClickImage::mouseDoubleClickEvent(QMouseEvent*) {
  if (OnDblClick) OnDblClick();
}

TCheckImage::TCheckImage(QWidget* Parent, bool Checked) : TClickImage(Parent) {
  // The picture is fixed for the control's life. A box that can be on or off is made of two such
  // images in the same place, of which the form shows the fitting one.
  setPixmap(CheckPixmap(Checked));
  setScaledContents(true);  // the box grows with the page's scale
  setCursor(Qt::PointingHandCursor);
}

TConnectorBox::TConnectorBox(QWidget* Parent, std::vector<TLine> ALines) : QWidget(Parent), FLines(std::move(ALines)) {}

// Line coordinates stay in design pixels and the scale is applied only when the buffer is drawn,
// so repeated scaling adds up no rounding errors.
void TConnectorBox::SetScale(double AScale) {
  FScale = AScale;
  RedrawBufferLines();
  update();
}

void TConnectorBox::SetLines(std::vector<TLine> ALines) {
  FLines = std::move(ALines);
  RedrawBufferLines();
  update();
}

// The buffer has the widget's size, so it is drawn anew on each resize; paintEvent merely copies
// it.
void TConnectorBox::resizeEvent(QResizeEvent*) { RedrawBufferLines(); }

void TConnectorBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, FBuffer);
}

void TConnectorBox::RedrawBufferLines() {
  // A widget of zero width or height would give a null image, on which a painter cannot begin; one
  // pixel is the least size used.
  FBuffer = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  FBuffer.fill(Qt::white);
  QPainter painter(&FBuffer);
  painter.setRenderHint(QPainter::Antialiasing, false);
  // The square cap extends each line by half its width, which closes the corners where a vertical
  // and a horizontal line meet.
  painter.setPen(QPen(ConnectorColor, 2 * FScale, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  // Rounds to the nearest pixel, with halves going to the even neighbour in the default rounding
  // mode: 10 at scale 1.25 is 12.5 and becomes 12, while 16 at scale 1.5 becomes 24.
  const auto at = [this](int V) { return static_cast<int>(std::nearbyint(V * FScale)); };
  for (const TLine& line : FLines) painter.drawLine(at(line.X1), at(line.Y1), at(line.X2), at(line.Y2));
}

TMainScrollBox::TMainScrollBox(TControlPanelForm* AForm) : QScrollArea(AForm), FForm(AForm) {}

// The scale applies to the whole form: SetScale lays out the control panel page if the scale is
// new and passes it on to the dashboard if that is visible.
void TMainScrollBox::ResizeDashGraphs(double Scale) { FForm->SetScale(Scale); }

void TMainScrollBox::resizeEvent(QResizeEvent* Event) {
  QScrollArea::resizeEvent(Event);
  // The page's least size is that of the viewport, so a resized box has to size and place the page
  // again.
  FForm->UpdateScrollBars();
}

QScrollArea* TMainScrollBox::DashboardPanel() const { return FForm->Dashboard; }

bool TMainScrollBox::ControlPanelShown() const {
  // isVisibleTo asks whether the page would show if the scroll box did. The answer therefore stays
  // true while the dashboard is up, since GoToDashBoard hides the box and not the page.
  return FForm->AppView && FForm->AppView->Visible() && FForm->CPanel->isVisibleTo(FForm->MainScrollBox);
}

void TMainScrollBox::GoToDashBoard() { FForm->GoToDashBoard(); }

void TMainScrollBox::GoToCtrlpanel() { FForm->GoToCtrlpanel(); }

void TMainScrollBox::SetToggleSwitchesVisible(bool Visible) { FForm->Dashboard->SetToggleSwitchesVisible(Visible); }

// ---- The form ----

TControlPanelForm::TControlPanelForm() : FScale(ScaleResult()) {
  setObjectName("ControlPanelForm");
  MainScrollBox = Named(new TMainScrollBox(this), "MainScrollBox");
  // The page keeps the size its columns need; the box scrolls over what does not fit.
  MainScrollBox->setWidgetResizable(false);
  // Made without a parent because setWidget below takes ownership of it. Everything built later
  // hangs below this page, the scroll box or the form, so Qt's parent chain frees it.
  CPanel = WhitePanel(nullptr, "CPanel");
  MainScrollBox->setWidget(CPanel);
  FLayout = std::make_unique<TDesignLayout>(CPanel);
  PanelTop = WhitePanel(CPanel, "PanelTop");
  FLayout->Add(PanelTop, {0, 0, 0, TopHeight});
  PanelLeft = BuildControlWord();
  PanelMiddle = BuildStatusWords();
  PanelRight = BuildValues();
  // Has to exist before BuildBottom, which moves its IO and safety panels into the bottom band.
  // The build functions in turn need FLayout and PanelTop, so the order of this constructor is
  // fixed.
  IOPanels = std::make_unique<TIOPanels>(CPanel, FScale);
  IOPanels->Panel15->setParent(PanelTop);
  BuildBottom();
  StatusBar = Named(new QStatusBar(this), "StatusBar");
  for (int i = 0; i < 2; ++i) {
    StatusPanels[i] = NewLabel(StatusBar, QString("StatusPanel%1").arg(i));
    StatusPanels[i]->setFixedWidth(StatusPanelWidth);
    StatusBar->addWidget(StatusPanels[i], i);
  }
  StatusPanels[1]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The dashboard is given functions and not pointers: it asks for the service and the client when
  // it needs them, and gets null for the service as soon as the client is no longer connected.
  Dashboard = new TDashboardPage(this, [this] { return LiveService(); }, [this] { return FServiceClient.get(); });
  Dashboard->SpeedButton1->setToolTip("Back to Control Panel");
  QObject::connect(Dashboard->SpeedButton1, &QPushButton::clicked, Dashboard, [this] { GoToCtrlpanel(); });
  // The page stays hidden until the first UpdateView with a bound service shows it. SetDisabled
  // fills in the placeholders meanwhile, and LayoutPage comes last because it touches every panel
  // built above.
  CPanel->hide();
  SetDisabled();
  LayoutPage();
}

TControlPanelForm::~TControlPanelForm() {
  // The client's OnUpdate calls back into this form, so the connection is ended before the members
  // go.
  if (FServiceClient && FServiceClient->GetConnected()) FServiceClient->Disconnect();
}

QLabel* TControlPanelForm::ValueRow(QWidget* Panel, const char* Caption, const char* Name, QPoint CaptionAt,
                                    QRect ValueAt) {
  // The caption's object name is derived from the value's: ActPosValueLbl gives
  // ActPosValueCaptionLbl. BuildValues looks two captions up by such names, so the scheme cannot
  // change on its own.
  QLabel* caption = NewLabel(Panel, QString(Name).replace("Lbl", "CaptionLbl"), Caption);
  FLayout->Add(caption, {CaptionAt, QSize(0, RowHeight)});
  QLabel* value = Bold(NewLabel(Panel, Name));
  FLayout->Add(value, ValueAt);
  return value;
}

QWidget* TControlPanelForm::BuildControlWord() {
  // The control column: per bit a row with two pairs of check images, a caption and the bit, and
  // beside it the flag's source. Two vertical connectors lead from the check images down to the
  // legend that names them.
  auto* panel = Named(new QWidget(PanelTop), "PanelLeft");
  FLayout->Add(panel, {0, 0, LeftWidth, TopHeight});
  PanelLeftTitle = TitleBar(panel, "PanelLeftTitle", "Control", TitleGrey, *FLayout);
  LeftPanelSizeBtn = Named(new QPushButton("<<", PanelLeftTitle), "LeftPanelSizeBtn");
  LeftPanelSizeBtn->setToolTip("Hide Control Word Flag Source Info");
  QObject::connect(LeftPanelSizeBtn, &QPushButton::clicked, [this] { LeftPanelSizeBtnClick(); });
  // Painted in this order: the connector image under the row segments, the rows (whose
  // boxes stand over the segments) on top.
  PaintBox1 = Named(new TConnectorBox(panel, {{16, 10, 16, 72}, {16, 72, 50, 72}, {36, 10, 36, 52}, {36, 52, 50, 52}}),
                    "PaintBox1");
  // With 16 rows this is 36 + 272 - 10 = 298. The connector image draws from its y of 10, that is
  // from 308, exactly where the last row segment ends. Its x of 1 likewise turns 16 and 36 into 17
  // and 37, the places of the segments.
  const int legendTop = RowsTop + RowStep * Bits - 10;
  FLayout->Add(PaintBox1, {1, legendTop, CtrlRowWidth, 85});
  // The horizontal connector lines end at 52 and 72 inside the image; taking off 8, half the text
  // height, centres each legend on its line.
  FLayout->Add(NewLabel(panel, "OverrideValueLbl", "Override Value"), {55, legendTop + 52 - 8, 0, RowHeight});
  FLayout->Add(NewLabel(panel, "EnableManualOverrideLbl", "Enable Manual Override"),
               {55, legendTop + 72 - 8, 0, RowHeight});
  for (int i = 0; i < Bits; ++i) {
    const int top = RowsTop + RowStep * i;
    const auto line = [&](const QString& Name, int X) {
      auto* frame = Named(new QFrame(panel), Name);
      frame->setAutoFillBackground(true);
      QPalette palette = frame->palette();
      palette.setColor(QPalette::Window, ConnectorColor);
      frame->setPalette(palette);
      // Each segment reaches the next row's: the connector runs unbroken.
      FLayout->Add(frame, {X, top, 2, RowStep});
      return frame;
    };
    CtrlLineLeft[i] = line(QString("LineLeft%1").arg(i), 17);
    CtrlLineRight[i] = line(QString("LineRight%1").arg(i), 37);
  }
  // A second loop, because Qt stacks siblings in the order of their creation: all segments have to
  // exist before the first row for the check images to lie on top of them.
  for (int i = 0; i < Bits; ++i) {
    const int top = RowsTop + RowStep * i;
    auto* row = Named(new QWidget(panel), QString("PanelCtrl%1").arg(i));
    FLayout->Add(row, {0, top, CtrlRowWidth, RowHeight});
    const auto box = [&](const char* Name, bool Checked, bool CopyMask, int X) {
      auto* image = Named(new TCheckImage(row, Checked), QString("%1%2").arg(Name).arg(i));
      // The handler carries the state its picture shows, so CheckClick knows what to undo without
      // asking the service.
      image->OnClick = [this, i, CopyMask, Checked] { CheckClick(i, CopyMask, Checked); };
      FLayout->Add(image, {X, 2, BoxSize, BoxSize});
      return image;
    };
    // Each checked image shares its place with the unchecked one. ShowControlWordRows shows at
    // most one of each pair, and none where the bit may not be changed.
    CtrlFixCopyMaskChecked[i] = box("CtrlFixCopyMaskChecked", true, true, 14);
    CtrlFixCopyMaskUnChecked[i] = box("CtrlFixCopyMaskUnChecked", false, true, 14);
    CtrlFixChecked[i] = box("CtrlFixChecked", true, false, 34);
    CtrlFixUnChecked[i] = box("CtrlFixUnChecked", false, false, 34);
    CtrlFlagCaption[i] = NewLabel(row, QString("CtrlFlagCaption%1Lbl").arg(i));
    FLayout->Add(CtrlFlagCaption[i], {54, 0, 158, RowHeight});
    CtrlFlag[i] = Bold(NewLabel(row, QString("CtrlFlag%1").arg(i)));
    FLayout->Add(CtrlFlag[i], {215, 0, 14, RowHeight});
    // The source is a child of the column and not of the row, and starts where the row ends.
    // Folding the column to the row's width therefore cuts the sources off without hiding them one
    // by one.
    CtrlSource[i] = NewLabel(panel, QString("Ctrl%1SourceLbl").arg(i));
    FLayout->Add(CtrlSource[i], {CtrlRowWidth, top, LeftWidth - CtrlRowWidth, RowHeight});
  }
  ActCtrlValueLbl = ValueRow(panel, "Control Word:", "ActCtrlValueLbl", {8, 386}, {100, 386, 80, RowHeight});
  return panel;
}

QWidget* TControlPanelForm::BuildStatusWords() {
  // The status column in two halves: status bits and states on the left, warn bits and the error
  // code from x 231 on. No control of the left half may reach past 231, since folding cuts the
  // column there.
  auto* panel = Named(new QWidget(PanelTop), "PanelMiddle");
  FLayout->Add(panel, {LeftWidth, 0, MiddleWidth, TopHeight});
  PanelMiddleTitle = TitleBar(panel, "PanelMiddleTitle", "Status", TitleGrey, *FLayout);
  FLayout->Add(Bold(NewLabel(PanelMiddleTitle, "WarnWordTitleLbl", "Warn")), {231, 4, 0, RowHeight});
  MiddlePanelSizeBtn = Named(new QPushButton("<<", PanelMiddleTitle), "MiddlePanelSizeBtn");
  MiddlePanelSizeBtn->setToolTip("Hide Warn Word and Error Code");
  QObject::connect(MiddlePanelSizeBtn, &QPushButton::clicked, [this] { MiddlePanelSizeBtnClick(); });
  for (int i = 0; i < Bits; ++i) {
    const int top = RowsTop + RowStep * i;
    StatusFlagCaption[i] = NewLabel(panel, QString("StatusFlagCaption%1Lbl").arg(i));
    FLayout->Add(StatusFlagCaption[i], {13, top, 175, RowHeight});
    StatFlag[i] = Bold(NewLabel(panel, QString("StatFlag%1").arg(i)));
    FLayout->Add(StatFlag[i], {191, top, 20, RowHeight});
    WarnFlagCaption[i] = NewLabel(panel, QString("WarnFlagCaption%1Lbl").arg(i));
    FLayout->Add(WarnFlagCaption[i], {231, top, 205, RowHeight});
    WarnFlag[i] = Bold(NewLabel(panel, QString("WarnFlag%1").arg(i)));
    FLayout->Add(WarnFlag[i], {439, top, 20, RowHeight});
  }
  // The status values in the left half, the warn word and the error in the right half,
  // which the size button hides.
  ActStatValueLbl = ValueRow(panel, "Status Word:", "ActStatValueLbl", {13, 318}, {120, 318, 80, RowHeight});
  ActOpMainStateValueLbl =
      ValueRow(panel, "Op. Main State", "ActOpMainStateValueLbl", {13, 338}, {120, 338, 80, RowHeight});
  ActOpSubStateValueLbl =
      ValueRow(panel, "Op. Sub State", "ActOpSubStateValueLbl", {13, 358}, {120, 358, 80, RowHeight});
  WarnCodeValueLbl = ValueRow(panel, "Warn Word:", "WarnCodeValueLbl", {231, 318}, {350, 318, 80, RowHeight});
  ErrorCodeValueLbl = ValueRow(panel, "Logged Error Code:", "ErrorCodeValueLbl", {231, 338}, {350, 338, 80, RowHeight});
  return panel;
}

QWidget* TControlPanelForm::BuildValues() {
  auto* panel = Named(new QWidget(PanelTop), "PanelRight");
  FLayout->Add(panel, {LeftWidth + MiddleWidth, 0, RightWidth, TopHeight});
  PanelRightTitle = TitleBar(panel, "PanelRightTitle", "Monitoring", TitleSilver, *FLayout);
  BuildStatus(panel);
  const int valueX = 150, valueWidth = RightWidth - valueX - 4;
  OpStateStringLbl = ValueRow(panel, "Op. State:", "OpStateStringLbl", {8, 102}, {8, 120, 180, RowHeight});
  const auto icon = [&](const char* Name, QPixmap Pixmap, QRect Place) {
    auto* image = Named(new TClickImage(panel), Name);
    image->setPixmap(Pixmap);
    image->setAlignment(Qt::AlignCenter);
    image->OnDblClick = ShowPropertyInspector;
    FLayout->Add(image, Place);
    return image;
  };
  // The error and the warning picture share one place, and ShowErrorAndWarnings never shows both.
  // A click fills the property inspector, a double click opens it.
  ErrorIco = icon("ErrorIco", ImageOrIcon(ErrorImage, QStyle::SP_MessageBoxCritical, 36), {8, 156, 41, 41});
  ErrorIco->OnClick = [this] { ErrorIcoClick(); };
  WarnIco = icon("WarnIco", ImageOrIcon(WarningImage, QStyle::SP_MessageBoxWarning, 36), {8, 156, 41, 41});
  WarnIco->OnClick = [this] { WarnIcoClick(); };
  HelpIco = icon("HelpIco", IconPixmap(QStyle::SP_MessageBoxQuestion, 19), {54, 164, 24, 24});
  HelpIco->OnClick = [this] { HelpIcoClick(); };
  // A single click on the help picture already opens the inspector, so the double click set by the
  // helper above is taken away.
  HelpIco->OnDblClick = nullptr;
  WarnErrorLbl = Bold(NewLabel(panel, "WarnErrorLbl"));
  WarnErrorLbl->setWordWrap(true);
  FLayout->Add(WarnErrorLbl, {84, 156, 190, 41});
  Label1 = NewLabel(panel, "Label1", "Firmware not running!");
  SetTextColour(Bold(Label1), Qt::red);
  Label1->hide();
  FLayout->Add(Label1, {8, 202, RightWidth - 16, RowHeight + 2});
  // The helper below captures this by reference and moves it on by 20 for each row, so the order
  // of the calls is the order on the page: 228, 248 and so on to 328.
  int top = 228;
  const auto value = [&](const char* Caption, const char* Name) {
    QLabel* label = ValueRow(panel, Caption, Name, {8, top}, {valueX, top, valueWidth, RowHeight});
    top += 20;
    return label;
  };
  ActPosValueLbl = value("Actual Position:", "ActPosValueLbl");
  DemPosValueLbl = value("Demand Position:", "DemPosValueLbl");
  ForceFactorValueLbl = value("Force Factor:", "ForceFactorValueLbl");
  MotorCurrentValueLbl = value("Motor Current:", "MotorCurrentValueLbl");
  LogSupVoltageValueLbl = value("Logic Supply Volt.:", "LogSupVoltageValueLbl");
  MotSupVoltageValueLbl = value("Motor Supply Volt.:", "MotSupVoltageValueLbl");
  // The captions are fetched under the names ValueRow gave them and renamed only afterwards; the
  // other way round the search would find nothing. SetGearLabels later rewrites their texts.
  Label14 = panel->findChild<QLabel*>("ActPosValueCaptionLbl");
  Label54 = panel->findChild<QLabel*>("DemPosValueCaptionLbl");
  Label14->setObjectName("Label14");
  Label54->setObjectName("Label54");
  return panel;
}

void TControlPanelForm::BuildStatus(QWidget* Parent) {
  ConnectionStatusInfoLbl =
      ValueRow(Parent, "Connection Status: ", "ConnectionStatusInfoLbl", {8, 33}, {125, 33, 180, RowHeight});
  FirmwareStatusInfoLbl =
      ValueRow(Parent, "Firmware Status: ", "FirmwareStatusInfoLbl", {8, 51}, {125, 51, 180, RowHeight});
  for (QLabel* label : {ConnectionStatusInfoLbl, FirmwareStatusInfoLbl}) label->setText("xxx");
  const auto picture = [&](const char* Name, std::u16string_view File) {
    QLabel* label = NewLabel(Parent, Name);
    // Both motor pictures take the same place and start hidden; UpdateView and ShowLive decide
    // which of them, if any, shows.
    label->setPixmap(DataImage(File).pixmap(MotorPictureSize));
    label->setAlignment(Qt::AlignCenter);
    label->hide();
    FLayout->Add(label, {192, 72, 108, 78});
    return label;
  };
  MotorOnPic = picture("MotorOnPic", u"MotorOn.svg");
  MotorOffPic = picture("MotorOffPic", u"MotorOff.svg");
  MotorStatusLbl = ValueRow(Parent, "Motor Status:", "MotorStatusLbl", {8, 80}, {90, 80, 100, RowHeight});
  MotorStatusLbl->setText("xxx");
}

void TControlPanelForm::BuildBottom() {
  PanelMainBottom = WhitePanel(CPanel, "PanelMainBottom");
  PanelBottomTitle = TitleBar(PanelMainBottom, "PanelBottomTitle", "", TitleGrey, *FLayout);
  // TitleBar makes a caption even for an empty text. It is hidden here, while it is still the
  // bar's only label, because the band carries three titles of its own.
  PanelBottomTitle->findChild<QLabel*>()->hide();
  const auto title = [&](const char* Name, const char* Text) {
    return Bold(NewLabel(PanelBottomTitle, Name, Text));
  };
  IOForceTitleLbl = title("IOForceTitleLbl", "IO Panel");
  SafetyTitleLbl = title("SafetyTitleLbl", "Safety Panel");
  MCIntfTitleLbl = title("MCIntfTitleLbl", "Motion Command Interface");
  for (QWidget* panel : {IOPanels->IOForcePnl, IOPanels->SafetyPnl}) panel->setParent(PanelMainBottom);
  BuildMotionCmdPanel();
}

void TControlPanelForm::BuildMotionCmdPanel() {
  PanelMCIntf = Named(new QWidget(PanelMainBottom), "PanelMCIntf");
  MotionCmdPanel = new TMotionCmdPanel(PanelMCIntf);
  // The panel asks this each time, so it follows the client's connection and keeps no service
  // pointer through this function.
  MotionCmdPanel->ServiceLives = [this] { return LiveService() != nullptr; };
  MotionCmdPanel->OnRefresh = [this] { IOPanels->CyclicreadAddVar(); };
}

// ---- View actions ----

void TControlPanelForm::ApplicationExecute(TAppViewAction Action) {
  if (Action == vaShow) {
    // A missing view, model or service, or a service of another kind, ends up as null, and Bind
    // then leaves the form unbound.
    TDeviceService* service = AppView && AppView->Model() ? AppView->Model()->Data().As<TDeviceService>() : nullptr;
    Bind(dynamic_cast<TControlPanelService*>(service));
  } else if (Action == vaHide) {
    // A log-out frees the service before its view hides; the service's end disconnects our client.
    TControlPanelService* service = LiveService();
    Dashboard->GoToCtrlpanel();
    Bind(nullptr);
    CPanel->hide();
    // The service was fetched before Bind(nullptr), which disconnects the client and thereby makes
    // LiveService return null. If the client was already disconnected, the pointer is null and the
    // service is not touched.
    if (service) service->FinishCycRead();
  }
}

void TControlPanelForm::Bind(TControlPanelService* AService) {
  // An earlier connection is ended first, so that showing the view again or with another service
  // never leaves the client connected twice.
  if (FServiceClient && FServiceClient->GetConnected()) FServiceClient->Disconnect();
  FControlPanelService = AService;
  FDevice = AService ? AService->Device() : nullptr;
  // The sister services are looked up through the device and are null without one. Their users
  // below test for null and then fall back to a default or do nothing.
  FStatusService = FDevice ? FDevice->Sibling<TStatusService>("StatusService") : nullptr;
  FParameterService = FDevice ? FDevice->Sibling<TParameterService>("ParameterService") : nullptr;
  MotionCmdPanel->Bind(AService, FDevice);
  if (!AService) {
    // The IO panels' buttons must not reach a service a log-out freed.
    IOPanels->Show(nullptr, nullptr, FScale);
    return;
  }
  // The client is made once and reused on later binds; only its connection changes.
  if (!FServiceClient) {
    FServiceClient = std::make_unique<TServiceClient>();
    FServiceClient->OnUpdate = [this](TServiceClient*) { UpdateView(); };
  }
  FServiceClient->Connect(&AService->Provider());
  // Captions come before the first UpdateView, because that also makes the page visible.
  SetCaptions();
  IOPanels->Show(AService, FDevice, FScale);
  UpdateView();
}

// Captions are set on show only: the service reads them once at its start.
void TControlPanelForm::SetCaptions() {
  for (int i = 0; i < Bits; ++i) {
    const auto caption = [i](const AnsiString& Text) {
      // Bit 3 with the text Quick Stop, for example, becomes "3: Quick Stop" followed by the dots.
      return QString("%1: ").arg(i) + AnsiToQString(Text) + DottedLeader;
    };
    CtrlFlagCaption[i]->setText(caption(FControlPanelService->GetCtrlFlagCaption(i)));
    StatusFlagCaption[i]->setText(caption(FControlPanelService->GetStatusFlagCaption(i)));
    WarnFlagCaption[i]->setText(caption(FControlPanelService->GetWarnFlagCaption(i)));
  }
}

// ---- Update ----

void TControlPanelForm::UpdateView() {
  // Picks one of five displays, from least to most known: service not started, offline, firmware
  // not running, running without usable values, and live. Each branch but the last calls
  // SetDisabled, so no value of an earlier pass stays on the page as if it were current.
  TControlPanelService* service = FControlPanelService;
  if (!service) return;
  Dashboard->UpdateView();
  const bool W = service->GetHasWritePermission();
  if (service->ServiceStatus() != dsStarted || !FStatusService) {
    // A parameter that is missing or unreadable counts as 0 here, so the message shows only when
    // the drive's parameter really reads 0xFFFF.
    const bool invalid = ParameterValue(InvalidFirmwareUPID, 0) == 0xFFFF;
    Label1->setText("Invalid Firmware");
    Label1->setVisible(invalid);
    ConnectionStatusInfoLbl->setText("xxx");
    FirmwareStatusInfoLbl->setText("xxx");
    MotorOnPic->hide();
    MotorOffPic->hide();
    MotorStatusLbl->setText("xxx");
    SetDisabled();
    MotionCmdPanel->SetNotStarted();
    IOPanels->SetNotStarted();
  } else {
    if (!FStatusService->GetOnline()) {
      // The warning is tested first: while both flags are set, the text speaks of a missing
      // response and not of a lost connection.
      ConnectionStatusInfoLbl->setText(FStatusService->GetCommWarning() ? "Warning: No Response"
                                       : FStatusService->GetCommError() ? "Error: Connection lost!"
                                                                        : "Offline");
      Label1->hide();
      FirmwareStatusInfoLbl->setText("xxx");
      MotorOnPic->hide();
      MotorOffPic->hide();
      MotorStatusLbl->setText("xxx");
      SetDisabled();
    } else if (!FStatusService->GetRunning()) {
      ConnectionStatusInfoLbl->setText("Online");
      const bool starting = FStatusService->GetControllerStarting();
      Label1->setText(starting ? "Firmware Starting" : "Firmware Stopped!");
      FirmwareStatusInfoLbl->setText(starting ? "Starting" : "Not Running");
      Label1->show();
      MotorOffPic->show();
      MotorOnPic->hide();
      MotorStatusLbl->setText("Switched Off");
      SetDisabled();
    } else {
      ConnectionStatusInfoLbl->setText("Online");
      FirmwareStatusInfoLbl->setText(AnsiToQString(FirmwareText()));
      Label1->hide();
      if (service->FAllVariablesValid && DriveRuns()) {
        ShowLive(W);
      } else {
        // With instance 0 running, the firmware text is cleared while the variables are not yet
        // valid. If it is not running, the text stays and tells which instance has stopped.
        if (FStatusService->GetInstanceRunning(0)) FirmwareStatusInfoLbl->clear();
        MotorOnPic->hide();
        MotorOffPic->hide();
        MotorStatusLbl->clear();
        SetDisabled();
      }
    }
    if (FStatusService->GetOnline()) IOPanels->ShowIORows();
    // Runs after the branches above because SetDisabled overwrites the sources with placeholders.
    // A started service thus shows them even when the drive is offline.
    for (int i = 0; i < Bits; ++i) CtrlSource[i]->setText(AnsiToQString(service->GetCtrlSourceString(i)));
    SetGearLabels();
    MotionCmdPanel->ShowStarted();
  }
  SetStatusText();
  // The IO and safety panels come and go with the drive: the bottom band and the
  // ranges follow. A pass that moved nothing places nothing.
  if (PlacingInputs() != FPlacedFor || FScale != FPlacedScale) UpdateScrollBars();
  // This is what makes the page appear after a bind; hiding the view hides it again.
  CPanel->show();
}

void TControlPanelForm::ShowLive(bool W) {
  TControlPanelService* s = FControlPanelService;
  // W is the write permission. It decides only whether controls can be seen; the bits and values
  // are shown without it too.
  ShowControlWordRows(W);
  MotionCmdPanel->ShowLive(W);
  IOPanels->UpdateIO();
  IOPanels->UpdateSafety(FStatusService->GetRunning());
  ActCtrlValueLbl->setText(HexText(s->FActCtrlWord, 4));
  ActStatValueLbl->setText(HexText(s->FActStatWord, 4));
  WarnCodeValueLbl->setText(HexText(s->FWarnCodeValue, 4));
  ErrorCodeValueLbl->setText(HexText(s->FError.FErrorCode, 4));
  // The high byte is the main state and the low byte the sub state: the word 0x0803 gives 08h and
  // 03h, and as 8 is not below 6 the motor shows as switched on.
  const std::int32_t mainState = s->FOPStateWord >> 8 & 0xFF;
  ActOpMainStateValueLbl->setText(HexText(mainState, 2));
  ActOpSubStateValueLbl->setText(HexText(s->FOPStateWord & 0xFF, 2));
  DemPosValueLbl->setText(AnsiToQString(s->FDemPosValueString));
  ActPosValueLbl->setText(AnsiToQString(s->FActPosValueString));
  ForceFactorValueLbl->setText(AnsiToQString(s->FForceFactorValueString));
  MotorCurrentValueLbl->setText(AnsiToQString(s->FMotorCurrentString));
  LogSupVoltageValueLbl->setText(AnsiToQString(s->FLogSupVoltageString));
  MotSupVoltageValueLbl->setText(AnsiToQString(s->FMotSupVoltageString));
  if (ControlPanelManager)
    OpStateStringLbl->setText(AnsiToQString(ControlPanelManager->GetOpStateString(s->FOPStateWord)));
  ShowErrorAndWarnings(mainState);
  const bool on = mainState >= SwitchedOnMainState;
  MotorOnPic->setVisible(on);
  MotorOffPic->setVisible(!on);
  MotorStatusLbl->setText(on ? "Switched On" : "Switched Off");
}

void TControlPanelForm::ShowControlWordRows(bool W) {
  TControlPanelService* s = FControlPanelService;
  const WideString safety = s->FSafetyCaption;
  const AnsiString safetyCaption = WideToAnsi(safety);
  const bool prTree = IsDrivePRTree();
  // Both flags stay set once a row has set them, so each connector starts at the first row that
  // uses it and runs down to the legend. If rows 0 to 2 offer no boxes and row 3 does, the left
  // line shows from row 3 on.
  bool copyUsed = false, forceUsed = false;
  for (int i = 0; i < Bits; ++i) {
    const AnsiString caption = s->GetCtrlFlagCaption(i);
    // Three kinds of bits offer no boxes: those whose copy mask is fixed in ROM, those named
    // Reserved, and the bit whose caption equals the safety caption, unless the drive's tree is
    // one of those IsDrivePRTree accepts.
    if (s->GetCtrlFixCopyMaskRomFlag(i) || caption == "Reserved" ||
        (!safety.empty() && caption == safetyCaption && !prTree)) {
      SetHidden(i);
    } else {
      // The copy mask comes first: only a bit taken over manually has a forced value to show, so
      // the second pair needs m as well. Without write permission neither pair shows, but the
      // connectors still follow the flags.
      const bool m = s->GetCtrlFixCopyMaskRamFlag(i);
      CtrlFixCopyMaskChecked[i]->setVisible(m && W);
      CtrlFixCopyMaskUnChecked[i]->setVisible(!m && W);
      copyUsed = true;
      const bool forced = s->GetCtrlFixRamFlag(i);
      CtrlFixChecked[i]->setVisible(m && forced && W);
      CtrlFixUnChecked[i]->setVisible(m && !forced && W);
      if (m) forceUsed = true;
      // Comes after the setVisible calls because it has to override them. The connectors have
      // already counted this row and go on running past it.
      if (s->GetSafetyCtrlWordHeld(i)) SetHidden(i);
    }
    CtrlLineLeft[i]->setVisible(copyUsed);
    CtrlLineRight[i]->setVisible(forceUsed);
    SetBit(CtrlFlag[i], s->FActCtrlWord, i);
    // Here the safety caption only has to occur within the flag's caption, while the test above
    // wants the two to be equal, so more bits may be coloured than lose their boxes.
    if (!safety.empty() && caption.find(safetyCaption) != AnsiString::npos)
      ShowSafetyBitColour(i, s->FActCtrlWord >> i & 1);
    SetBit(StatFlag[i], s->FActStatWord, i);
    SetBit(WarnFlag[i], s->FWarnCodeValue, i);
  }
}

// A palette look-up costs more than the rest of the row: the colour shown is kept.
void TControlPanelForm::ShowSafetyBitColour(int Bit, bool Set) {
  // 1 stands for black and 2 for red, so an entry of 0 matches neither and the colour is then set.
  const std::int8_t shown = Set ? 1 : 2;
  if (std::exchange(FBitColourShown[static_cast<std::size_t>(Bit)], shown) == shown) return;
  const QColor colour = Set ? Qt::black : Qt::red;
  SetTextColour(CtrlFlag[Bit], colour);
  SetTextColour(CtrlFlagCaption[Bit], colour);
}

void TControlPanelForm::ShowErrorAndWarnings(std::int32_t MainState) {
  // An error hides any warnings: its caption takes the text's place and the function returns
  // before the warn word is looked at.
  const bool error = MainState == ErrorMainState;
  ErrorIco->setVisible(error);
  if (error) {
    WarnErrorLbl->setText(AnsiToQString(FControlPanelService->FError.FErrCaption));
    WarnIco->hide();
    WarnErrorLbl->show();
    HelpIco->show();
    return;
  }
  const int n = GetNoOfWarnings();
  WarnIco->setVisible(n > 0);
  HelpIco->setVisible(n > 0);
  WarnErrorLbl->setVisible(n > 0);
  if (n == 0) return;
  // Only the warning of the lowest set bit is named. For a warn word of 0x0014 that is bit 2, and
  // because two bits are set the remark about further warnings follows.
  QString text = AnsiToQString(FControlPanelService->GetWarnFlagCaption(GetFirstWarnIndex()));
  if (n > 1) text += "\r(more warnings pending)";
  WarnErrorLbl->setText(text);
}

void TControlPanelForm::SetHidden(int Bit) {
  for (QWidget* box :
       {static_cast<QWidget*>(CtrlFixCopyMaskChecked[Bit]), static_cast<QWidget*>(CtrlFixCopyMaskUnChecked[Bit]),
        static_cast<QWidget*>(CtrlFixChecked[Bit]), static_cast<QWidget*>(CtrlFixUnChecked[Bit])})
    box->hide();
}

// Puts placeholders in place of all drive values and shows both connectors in full. The connection
// and firmware texts, the motor display and Label1 are left to UpdateView, since they differ
// between the states that end up here. The colours of the safety bits stay, in step with
// FBitColourShown.
void TControlPanelForm::SetDisabled() {
  for (int i = 0; i < Bits; ++i) {
    SetHidden(i);
    CtrlLineLeft[i]->show();
    CtrlLineRight[i]->show();
    for (QLabel* flag : {CtrlFlag[i], StatFlag[i], WarnFlag[i]}) flag->setText("x");
    CtrlSource[i]->setText(". . . . . . xxx");
  }
  for (QLabel* word : {ActCtrlValueLbl, ActStatValueLbl, WarnCodeValueLbl, ErrorCodeValueLbl}) word->setText("$xxxx");
  for (QLabel* state : {ActOpMainStateValueLbl, ActOpSubStateValueLbl}) state->setText("$xx");
  for (QLabel* value : {DemPosValueLbl, ActPosValueLbl, ForceFactorValueLbl, MotorCurrentValueLbl,
                        MotSupVoltageValueLbl, LogSupVoltageValueLbl, OpStateStringLbl})
    value->setText("xxx");
  for (QLabel* w :
       {WarnErrorLbl, static_cast<QLabel*>(WarnIco), static_cast<QLabel*>(ErrorIco), static_cast<QLabel*>(HelpIco)})
    w->hide();
  MotionCmdPanel->SetDisabled();
  IOPanels->SetDisabled();
}

AnsiString TControlPanelForm::FirmwareText() const {
  static const char* const Texts[] = {"Running",
                                      "Running (MC stopped)",
                                      "Running (INTF stopped)",
                                      "Running (MC, INTF stopped)",
                                      "Running (APP stopped)",
                                      "Running (MC, APPL stopped)",
                                      "Running (INTF, APPL stopped)",
                                      "Running (MC, INTF, APPL stopped)"};
  // Each instance that is present but not running sets its own bit, and the sum is the index into
  // Texts. Instances 0 and 2 stopped give 1 + 4 = 5, the text for MC and APPL. A further instance
  // would need the table doubled.
  int bits = 0;
  for (int i = 0; i < 3; ++i)
    if (FStatusService->GetInstancePresent(i) && !FStatusService->GetInstanceRunning(i)) bits |= 1 << i;
  return Texts[bits];
}

bool TControlPanelForm::DriveRuns() const {
  const std::int64_t version = ParameterValue(FirmwareVersionUPID, -1);
  const std::int64_t revision = ParameterValue(FirmwareRevisionUPID, -1);
  // From version 3 revision 6 on, instance 0 decides; before that the overall running state does.
  // So 3.5 asks GetRunning and 3.6 asks the instance. A version that cannot be read is -1 and
  // takes the older way.
  if (version > 3 || (version == 3 && revision >= 6)) return FStatusService->GetInstanceRunning(0);
  return FStatusService->GetRunning();
}

std::int64_t TControlPanelForm::ParameterValue(std::int32_t UPID, std::int64_t Missing) const {
  TParameter* parameter = FParameterService ? FParameterService->FindParameter(UPID) : nullptr;
  if (!parameter) return Missing;
  try {
    // stoll throws on a text without a leading number and on one out of range; both become
    // Missing. Callers therefore choose a Missing value that leads them to the harmless answer.
    return std::stoll(parameter->GetRawDataStr("DEC"));
  } catch (const std::exception&) {
    return Missing;
  }
}

void TControlPanelForm::SetGearLabels() {
  auto* variables = FDevice ? FDevice->Sibling<TVariableService>("VariableService") : nullptr;
  if (!variables) return;
  const auto set = [variables](int Name, QLabel* Label, const char* Caption) {
    // Variables are found by their number written as text, such as 6007. One that uses a gear gets
    // the mark (i) in its caption; one that is not found leaves the caption as it was.
    if (const TVarItem* var = variables->FindVariable(Format("%d", Name)))
      Label->setText(QString(Caption) + (var->FGearUsed ? " (i):" : ":"));
  };
  set(ActualPositionVar, Label14, "Actual Position");
  set(DemandPositionVar, Label54, "Demand Position");
}

void TControlPanelForm::SetStatusText() {
  StatusPanels[0]->setText("Control Panel");
  StatusPanels[1]->setText(FParameterService && FParameterService->ReadFlag
                               ? "Please Wait! The parameters on the drive are being read."
                               : "");
}

int TControlPanelForm::GetNoOfWarnings() const {
  // The cast keeps 16 bits, so a sign-extended warn word does not count its upper bits as
  // warnings. 0x0014 gives 2.
  return FControlPanelService ? std::popcount(static_cast<std::uint16_t>(FControlPanelService->FWarnCodeValue)) : 0;
}

int TControlPanelForm::GetFirstWarnIndex() const {
  // A warn word of 0 gives 16, which is no valid bit number, so callers have to make sure that
  // there is a warning first, as ShowErrorAndWarnings does.
  return FControlPanelService ? std::countr_zero(static_cast<std::uint16_t>(FControlPanelService->FWarnCodeValue))
                              : Bits;
}

bool TControlPanelForm::IsDrivePRTree() const {
  // Only the low byte of the tree ID is compared; without a service it is 0 and the answer is
  // false.
  const std::int32_t tree = FControlPanelService ? FControlPanelService->GetMCSWTreeID() & 0xFF : 0;
  return tree == 0x70 || tree == 0x72;
}

// ---- User actions ----

void TControlPanelForm::CheckClick(int Bit, bool CopyMask, bool Checked) {
  TControlPanelService* s = FControlPanelService;
  if (!s) return;
  // Checked is the state the clicked picture shows, so a click asks for the opposite. The pictures
  // are not changed here: they follow when ShowControlWordRows next reads the flags back from the
  // service.
  if (CopyMask)
    Checked ? s->ClearCtrlFixCopyMaskFlag(Bit) : s->SetCtrlFixCopyMaskFlag(Bit);
  else
    Checked ? s->ClearCtrlFixFlag(Bit) : s->SetCtrlFixFlag(Bit);
}

void TControlPanelForm::ErrorIcoClick() {
  TPropertyInspector* inspector = PropertyInspector();
  if (!inspector || !FControlPanelService) return;
  // The inspector gets the service's own error object and not a copy, so it works on data that
  // belongs to the service.
  TError& error = FControlPanelService->FError;
  inspector->EditObjectProperties(&error, &error.FPropList);
}

void TControlPanelForm::WarnIcoClick() {
  TPropertyInspector* inspector = PropertyInspector();
  const TWarning* warning = FControlPanelService ? FControlPanelService->GetFirstWarning() : nullptr;
  if (!inspector || !warning) return;
  // The service hands out a const warning while the inspector takes a changeable object, hence the
  // cast.
  auto* shown = const_cast<TWarning*>(warning);
  inspector->EditObjectProperties(shown, &shown->FPropList);
}

void TControlPanelForm::HelpIcoClick() {
  // isVisibleTo the page is used so that the answer depends on the pictures themselves. At most
  // one of the two shows; with neither, the inspector is not opened.
  if (WarnIco->isVisibleTo(CPanel))
    WarnIcoClick();
  else if (ErrorIco->isVisibleTo(CPanel))
    ErrorIcoClick();
  else
    return;
  ShowPropertyInspector();
}

// A column's design widths unfolded and folded, and its size button's hints.
struct TColumnFold {
  // Both widths are design pixels; Fold scales them.
  int Full, Folded;
  const char* ShowHint;
  const char* HideHint;
};

namespace {

// The control column folds to its rows, the status column to its status half.
const TColumnFold LeftFold{LeftWidth, CtrlRowWidth, "Show Control Word Flag Source Info",
                                        "Hide Control Word Flag Source Info"};
// 461 - 230 = 231, which is exactly where BuildStatusWords starts the warn half.
const TColumnFold MiddleFold{MiddleWidth, MiddleWidth - MiddleWidth / 2,
                                          "Show Warn Word and Error Code", "Hide Warn Word and Error Code"};

// The button's text is the only record of whether a column is folded, so nothing but Fold may
// change it.
bool Folded(const QPushButton* Button) { return Button->text() != "<<"; }

}  // namespace

// Sets only the column's own width, and what lies beyond it is clipped. The neighbours do not move
// until UpdateScrollBars runs, so callers have to follow up with it.
void TControlPanelForm::Fold(QPushButton* Button, QWidget* APanel, const TColumnFold& How, bool AFolded) {
  Button->setText(AFolded ? ">>" : "<<");
  Button->setToolTip(AFolded ? How.ShowHint : How.HideHint);
  APanel->resize(ScaleUp(AFolded ? How.Folded : How.Full, FScale), APanel->height());
}

void TControlPanelForm::LeftPanelSizeBtnClick() {
  // From the first click on, the user's choice holds for the life of the form, and
  // FitControlColumn leaves the column alone.
  FLeftFoldChosen = true;
  Fold(LeftPanelSizeBtn, PanelLeft, LeftFold, !Folded(LeftPanelSizeBtn));
  UpdateScrollBars();
}

void TControlPanelForm::MiddlePanelSizeBtnClick() {
  Fold(MiddlePanelSizeBtn, PanelMiddle, MiddleFold, !Folded(MiddlePanelSizeBtn));
  UpdateScrollBars();
}

// Until the user folds or unfolds it, the control column folds its flag sources while the
// page is narrower than the three columns, so that the monitoring column stays in sight.
void TControlPanelForm::FitControlColumn() {
  if (FLeftFoldChosen) return;
  // Counts the control column at its unfolded width whatever its present state. At scale 1 that is
  // 433 + 461 + 308 = 1202, so a viewport of 1100 folds it. Measured by its folded width, the page
  // would come to 1001, seem to fit, and unfold again on the next pass.
  const int full = ScaleUp(LeftWidth, FScale) + PanelMiddle->width() + PanelRight->width();
  const bool fold = full > MainScrollBox->viewport()->width();
  if (fold != Folded(LeftPanelSizeBtn)) Fold(LeftPanelSizeBtn, PanelLeft, LeftFold, fold);
}

void TControlPanelForm::SetScale(double Scale) {
  const bool changed = Scale != FScale;
  FScale = Scale;
  // An unchanged scale skips the costly layout of the page, but the dashboard's graphs are still
  // resized, as their space may have changed without the scale.
  if (changed) LayoutPage();
  if (Dashboard->isVisible()) Dashboard->ResizeDashGraphs(Scale);
}

void TControlPanelForm::LayoutPage() {
  // The halved columns stay halved at the new scale.
  const bool leftHalved = Folded(LeftPanelSizeBtn), middleHalved = Folded(MiddlePanelSizeBtn);
  // Apply sets the design places again, full column widths included; that is why the fold states
  // are read before it and applied again further down.
  FLayout->Apply(FScale);
  PaintBox1->SetScale(FScale);
  MotionCmdPanel->SetScale(FScale);
  IOPanels->SetScale(FScale);
  // 21 design pixels leave 2 above and 2 below the button in the 25 pixel bar, matching the offset
  // PlaceColumns gives it.
  const int buttonHeight = ScaleUp(TitleHeight - 4, FScale);
  for (QPushButton* button : {LeftPanelSizeBtn, MiddlePanelSizeBtn})
    button->resize(ScaleUp(SizeButtonWidth, FScale), buttonHeight);
  for (QLabel* panel : StatusPanels) panel->setFixedWidth(ScaleUp(StatusPanelWidth, FScale));
  // These titles are not registered with FLayout, so they have to take the size of their text at
  // the new scale here.
  for (QLabel* title : {IOForceTitleLbl, SafetyTitleLbl, MCIntfTitleLbl}) title->adjustSize();
  Fold(LeftPanelSizeBtn, PanelLeft, LeftFold, leftHalved);
  Fold(MiddlePanelSizeBtn, PanelMiddle, MiddleFold, middleHalved);
  UpdateScrollBars();
}

void TControlPanelForm::UpdateScrollBars() {
  // Comes first because it may change the width of the control column, on which all sums below
  // rest.
  FitControlColumn();
  const double s = FScale;
  const QSize box = MainScrollBox->viewport()->size();
  const int columns = PanelLeft->width() + PanelMiddle->width() + PanelRight->width();
  const int width = std::max(columns + ScaleUp(MinVarsWidth, s), box.width());
  const int height = PanelTop->height() + PanelBottomTitle->height() + IOPanels->SafetyPnl->height() + BottomMargin;
  // Beyond the top columns' width, the bottom band's panels keep the motion command
  // panel's buttons within reach.
  const int bottom = BottomPanelsWidth() + MotionCmdPanel->DesignWidth(s);
  // The page is never smaller than the viewport, so its white ground fills the box, and larger
  // only when the columns or the bottom band need it, which is when the box scrolls.
  CPanel->resize(std::max(width, bottom), std::max(height, box.height()));
  PlaceColumns();
  // Recorded after placing, since the page's own size is among the values. UpdateView compares
  // against it and skips the work while nothing has changed.
  FPlacedFor = PlacingInputs();
  FPlacedScale = s;
}

std::array<int, 12> TControlPanelForm::PlacingInputs() const {
  const QWidget *io = IOPanels->IOForcePnl, *safety = IOPanels->SafetyPnl;
  const QSize box = MainScrollBox->viewport()->size();
  // isHidden tells whether the panel itself was hidden, whatever its parents do, so the answer
  // also holds while the page is not on screen.
  const int hidden = (io->isHidden() ? 1 : 0) | (safety->isHidden() ? 2 : 0);
  return {box.width(),       box.height(),       PanelLeft->width(),       PanelMiddle->width(),
          PanelRight->width(), PanelTop->height(), PanelBottomTitle->height(), safety->height(),
          io->height(),      hidden,             CPanel->width(),          CPanel->height()};
}

int TControlPanelForm::BottomPanelsWidth() const {
  // The IO and the safety panel take the widths of the control and the status column, so folding a
  // column also narrows the panel below it. At scale 1, unfolded and with both shown, this is 433
  // + 461 = 894.
  return (IOPanels->IOForcePnl->isHidden() ? 0 : PanelLeft->width()) +
         (IOPanels->SafetyPnl->isHidden() ? 0 : PanelMiddle->width());
}

void TControlPanelForm::PlaceColumns() {
  const double s = FScale;
  const int pageWidth = CPanel->width();
  PanelTop->resize(pageWidth, PanelTop->height());
  int x = 0;
  // Each column starts where the one before it ends: 0, 433 and 894 at scale 1 when unfolded. The
  // variables panel takes what is left from 1202 on, but never less than its least width.
  for (QWidget* column : {PanelLeft, PanelMiddle, PanelRight}) {
    column->move(x, 0);
    x += column->width();
  }
  IOPanels->Panel15->setGeometry(x, 0, std::max(pageWidth - x, ScaleUp(MinVarsWidth, s)), PanelTop->height());
  IOPanels->Panel15Resize();
  const std::pair<QWidget*, QPushButton*> titled[] = {
      {PanelLeftTitle, LeftPanelSizeBtn}, {PanelMiddleTitle, MiddlePanelSizeBtn}, {PanelRightTitle, nullptr}};
  for (const auto& [bar, button] : titled) {
    bar->resize(bar->parentWidget()->width(), bar->height());
    // Right-aligned with a gap of 2: at scale 1 in the unfolded control column this is 433 - 26 -
    // 2 = 405.
    if (button) button->move(bar->width() - button->width() - ScaleUp(2, s), ScaleUp(2, s));
  }
  // The bottom band: the IO and the safety panel as wide as the columns above them, the
  // motion command panel the rest; a hidden panel leaves its place to the next.
  const int top = PanelTop->height();
  PanelMainBottom->setGeometry(0, top, pageWidth, CPanel->height() - top);
  PanelBottomTitle->resize(pageWidth, PanelBottomTitle->height());
  const int bandTop = PanelBottomTitle->height();
  x = 0;
  const std::pair<QWidget*, QLabel*> bottom[] = {{IOPanels->IOForcePnl, IOForceTitleLbl},
                                                 {IOPanels->SafetyPnl, SafetyTitleLbl}};
  // Both widths are set before the loop, which reads them back to find the next place.
  IOPanels->IOForcePnl->resize(PanelLeft->width(), IOPanels->IOForcePnl->height());
  IOPanels->SafetyPnl->resize(PanelMiddle->width(), IOPanels->SafetyPnl->height());
  for (const auto& [panel, title] : bottom) {
    panel->move(x, bandTop);
    title->move(x + ScaleUp(8, s), ScaleUp(4, s));
    title->setVisible(!panel->isHidden());
    // Only a shown panel moves x on. With the IO panel hidden, the safety panel and its title
    // start at 0, and the motion command panel gains the width.
    if (!panel->isHidden()) x += panel->width();
  }
  PanelMCIntf->setGeometry(x, bandTop, std::max(pageWidth - x, 0), PanelMainBottom->height() - bandTop);
  MCIntfTitleLbl->move(x + ScaleUp(8, s), ScaleUp(4, s));
  MotionCmdPanel->resize(PanelMCIntf->size());
}

TControlPanelService* TControlPanelForm::LiveService() const {
  // The connection is the sign that the service still exists, so code that may run after a log-out
  // has to use this function and not FControlPanelService.
  return FServiceClient && FServiceClient->GetConnected() ? FControlPanelService.get() : nullptr;
}

void TControlPanelForm::GoToDashBoard() {
  MainScrollBox->hide();
  Dashboard->GoToDashBoard(FScale);
}

void TControlPanelForm::GoToCtrlpanel() {
  Dashboard->GoToCtrlpanel();
  // The box comes back only while the view is visible, so leaving the dashboard does not bring up
  // a page whose view is hidden.
  if (AppView && AppView->Visible()) MainScrollBox->show();
}

}  // namespace vt
