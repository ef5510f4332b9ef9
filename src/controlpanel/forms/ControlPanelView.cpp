// The control panel view; see ControlPanelView.h.
#include "controlpanel/forms/ControlPanelView.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>

#include <bit>
#include <cmath>

#include "controlpanel/ControlPanelManagers.h"
#include "controlpanel/forms/DashboardPage.h"
#include "controlpanel/forms/IOPanels.h"
#include "controlpanel/forms/MotionCmdPanel.h"
#include "devices/Device.h"
#include "devices/forms/PropertyInspector.h"
#include "devices/services/StatusService.h"
#include "parameters/Parameter.h"
#include "parameters/ParameterService.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/TextConversion.h"
#include "ui/forms/NamedControl.h"
#include "variables/VariableItem.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

// A style sheet set again re-polishes the label and repaints the page around it: the live
// view sets one only when it changes.
void SetStyleSheet(QWidget* Widget, const QString& Sheet) {
  if (Widget->styleSheet() != Sheet) Widget->setStyleSheet(Sheet);
}

const QColor ConnectorColor(0x85, 0x85, 0x85);
const char* const DottedLeader =
    " . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . ";
constexpr int InvalidFirmwareUPID = 1584;
constexpr int FirmwareVersionUPID = 177, FirmwareRevisionUPID = 178;
constexpr int ActualPositionVar = 6007, DemandPositionVar = 6008;
constexpr int ErrorMainState = 4, SwitchedOnMainState = 6;

std::unique_ptr<TControlPanelViewFactory>& Factory() {
  static std::unique_ptr<TControlPanelViewFactory> factory;
  return factory;
}

QLabel* NewLabel(QWidget* Parent, const QString& Name, const QString& Text = {}) {
  return Named(new QLabel(Text, Parent), Name);
}

// Upper-case hexadecimal of at least Digits digits and "h".
QString HexText(std::int64_t Value, int Digits) {
  return QString::number(static_cast<std::uint32_t>(Value), 16).toUpper().rightJustified(Digits, '0') + "h";
}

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

QPixmap IconPixmap(QStyle::StandardPixmap Which) { return QApplication::style()->standardIcon(Which).pixmap(20, 20); }

void ShowPropertyInspector() {
  if (TPropertyInspector* inspector = PropertyInspector()) inspector->show();
}

void SetBit(QLabel* Label, std::int32_t Word, int Bit) { Label->setText((Word >> Bit & 1) ? "1" : "0"); }

}  // namespace

// ---- Factory ----

std::unique_ptr<TApplicationView> TControlPanelViewFactory::CreateApplicationView(QWidget* A_CommanderParent,
                                                                                  TFormList& FFormList) {
  auto form = std::make_unique<TControlPanelForm>();
  auto view = std::make_unique<TApplicationView>(this);
  view->SetPanel(form->MainScrollBox);
  view->SetPanel2(form->Dashboard);
  view->SetStatusBar(form->StatusBar);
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
  Factory() = std::make_unique<TControlPanelViewFactory>();
  if (ControlPanelManager) ControlPanelManager->RegisterViewFactory(Factory().get());
}

void RemoveControlPanelView() {
  if (ControlPanelManager && ControlPanelManager->ModelView() == Factory().get())
    ControlPanelManager->RegisterViewFactory(nullptr);
  Factory().reset();
}

// ---- Small controls ----

void TClickImage::mouseReleaseEvent(QMouseEvent* Event) {
  const bool button = Event->button() == Qt::LeftButton || Event->button() == Qt::RightButton;
  if (button && rect().contains(Event->position().toPoint()) && OnClick) OnClick();
}

void TClickImage::mouseDoubleClickEvent(QMouseEvent*) {
  if (OnDblClick) OnDblClick();
}

TCheckImage::TCheckImage(QWidget* Parent, bool Checked) : TClickImage(Parent) {
  setPixmap(CheckPixmap(Checked));
  setCursor(Qt::PointingHandCursor);
}

TConnectorBox::TConnectorBox(QWidget* Parent, std::vector<TLine> ALines) : QWidget(Parent), FLines(std::move(ALines)) {}

void TConnectorBox::SetScale(double AScale) {
  FScale = AScale;
  RedrawBufferLines();
  update();
}

void TConnectorBox::resizeEvent(QResizeEvent*) { RedrawBufferLines(); }

void TConnectorBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, FBuffer);
}

void TConnectorBox::RedrawBufferLines() {
  FBuffer = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  FBuffer.fill(Qt::white);
  QPainter painter(&FBuffer);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(ConnectorColor, 2 * FScale, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  const auto at = [this](int V) { return static_cast<int>(std::nearbyint(V * FScale)); };
  for (const TLine& line : FLines) painter.drawLine(at(line.X1), at(line.Y1), at(line.X2), at(line.Y2));
}

TMainScrollBox::TMainScrollBox(TControlPanelForm* AForm) : QScrollArea(AForm), FForm(AForm) {}

void TMainScrollBox::ResizeDashGraphs(double Scale) { FForm->SetScale(Scale); }

QScrollArea* TMainScrollBox::DashboardPanel() const { return FForm->Dashboard; }

bool TMainScrollBox::ControlPanelShown() const {
  return FForm->AppView && FForm->AppView->Visible() && FForm->CPanel->isVisibleTo(FForm->MainScrollBox);
}

void TMainScrollBox::GoToDashBoard() { FForm->GoToDashBoard(); }

void TMainScrollBox::GoToCtrlpanel() { FForm->GoToCtrlpanel(); }

void TMainScrollBox::SetToggleSwitchesVisible(bool Visible) { FForm->Dashboard->SetToggleSwitchesVisible(Visible); }

// ---- The form ----

TControlPanelForm::TControlPanelForm() {
  setObjectName("ControlPanelForm");
  MainScrollBox = Named(new TMainScrollBox(this), "MainScrollBox");
  MainScrollBox->setWidgetResizable(true);
  CPanel = Named(new QWidget, "CPanel");
  // White, as the connector images are.
  CPanel->setAutoFillBackground(true);
  QPalette palette = CPanel->palette();
  palette.setColor(QPalette::Window, Qt::white);
  CPanel->setPalette(palette);
  MainScrollBox->setWidget(CPanel);
  auto* layout = new QVBoxLayout(CPanel);
  BuildTop(CPanel);
  layout->addWidget(Named(new QWidget(CPanel), "PanelStatus"));
  auto* statusRow = new QHBoxLayout(CPanel->findChild<QWidget*>("PanelStatus"));
  for (QWidget* w : {static_cast<QWidget*>(ConnectionStatusInfoLbl), static_cast<QWidget*>(FirmwareStatusInfoLbl),
                     static_cast<QWidget*>(MotorOnPic), static_cast<QWidget*>(MotorOffPic),
                     static_cast<QWidget*>(MotorStatusLbl), static_cast<QWidget*>(Label1)})
    statusRow->addWidget(w);
  statusRow->addStretch();
  PanelTop = Named(new QWidget(CPanel), "PanelTop");
  auto* top = new QHBoxLayout(PanelTop);
  top->setContentsMargins(0, 0, 0, 0);
  PanelLeft = BuildControlWord();
  PanelMiddle = BuildStatusWords();
  PanelRight = BuildValues();
  top->addWidget(PanelLeft);
  top->addWidget(PanelMiddle);
  top->addWidget(PanelRight);
  IOPanels = std::make_unique<TIOPanels>(CPanel);
  top->addWidget(IOPanels->Panel15, 1);
  layout->addWidget(PanelTop);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(IOPanels->IOForcePnl, 0, Qt::AlignTop);
  bottom->addWidget(IOPanels->SafetyPnl, 0, Qt::AlignTop);
  bottom->addWidget(BuildMotionCmdPanel(), 0, Qt::AlignTop);
  bottom->addStretch();
  layout->addLayout(bottom);
  layout->addStretch();
  StatusBar = Named(new QStatusBar(this), "StatusBar");
  for (int i = 0; i < 2; ++i) {
    StatusPanels[i] = NewLabel(StatusBar, QString("StatusPanel%1").arg(i));
    StatusPanels[i]->setMinimumWidth(120);
    StatusBar->addWidget(StatusPanels[i], i);
  }
  Dashboard = new TDashboardPage(this, [this] { return LiveService(); }, [this] { return FServiceClient.get(); });
  Dashboard->SpeedButton1->setToolTip("Back to Control Panel");
  QObject::connect(Dashboard->SpeedButton1, &QPushButton::clicked, Dashboard, [this] { GoToCtrlpanel(); });
  CPanel->hide();
  SetDisabled();
}

TControlPanelForm::~TControlPanelForm() {
  if (FServiceClient && FServiceClient->GetConnected()) FServiceClient->Disconnect();
}

void TControlPanelForm::BuildTop(QWidget* Parent) {
  Label1 = NewLabel(Parent, "Label1");
  Label1->setStyleSheet("color: red; font-weight: bold;");
  Label1->hide();
  ConnectionStatusInfoLbl = NewLabel(Parent, "ConnectionStatusInfoLbl", "xxx");
  FirmwareStatusInfoLbl = NewLabel(Parent, "FirmwareStatusInfoLbl", "xxx");
  MotorOnPic = NewLabel(Parent, "MotorOnPic");
  MotorOnPic->setPixmap(IconPixmap(QStyle::SP_MediaPlay));
  MotorOffPic = NewLabel(Parent, "MotorOffPic");
  MotorOffPic->setPixmap(IconPixmap(QStyle::SP_MediaStop));
  MotorOnPic->hide();
  MotorOffPic->hide();
  MotorStatusLbl = NewLabel(Parent, "MotorStatusLbl", "xxx");
}

QWidget* TControlPanelForm::BuildControlWord() {
  auto* panel = Named(new QWidget(PanelTop), "PanelLeft");
  auto* grid = new QGridLayout(panel);
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(0);
  LeftPanelSizeBtn = Named(new QPushButton("<<", panel), "LeftPanelSizeBtn");
  LeftPanelSizeBtn->setToolTip("Hide Control Word Flag Source Info");
  LeftPanelSizeBtn->setFixedWidth(30);
  QObject::connect(LeftPanelSizeBtn, &QPushButton::clicked, [this] { LeftPanelSizeBtnClick(); });
  grid->addWidget(NewLabel(panel, "CtrlWordTitleLbl", "<b>Control Word</b>"), 0, 0, 1, 5);
  grid->addWidget(LeftPanelSizeBtn, 0, 5, Qt::AlignRight);
  for (int i = 0; i < Bits; ++i) {
    const int row = i + 1;
    CtrlSource[i] = NewLabel(panel, QString("Ctrl%1SourceLbl").arg(i));
    CtrlSource[i]->setFixedWidth(130);
    const auto line = [panel](const QString& Name) {
      auto* frame = Named(new QFrame(panel), Name);
      frame->setFrameShape(QFrame::VLine);
      frame->setStyleSheet("color: #858585;");
      frame->setLineWidth(2);
      return frame;
    };
    CtrlLineLeft[i] = line(QString("LineLeft%1").arg(i));
    CtrlLineRight[i] = line(QString("LineRight%1").arg(i));
    const auto box = [&](const char* Name, bool Checked, bool CopyMask) {
      auto* image = Named(new TCheckImage(panel, Checked), QString("%1%2").arg(Name).arg(i));
      image->OnClick = [this, i, CopyMask, Checked] { CheckClick(i, CopyMask, Checked); };
      return image;
    };
    CtrlFixCopyMaskChecked[i] = box("CtrlFixCopyMaskChecked", true, true);
    CtrlFixCopyMaskUnChecked[i] = box("CtrlFixCopyMaskUnChecked", false, true);
    CtrlFixChecked[i] = box("CtrlFixChecked", true, false);
    CtrlFixUnChecked[i] = box("CtrlFixUnChecked", false, false);
    CtrlFlag[i] = NewLabel(panel, QString("CtrlFlag%1").arg(i));
    CtrlFlag[i]->setStyleSheet("font-weight: bold;");
    CtrlFlagCaption[i] = NewLabel(panel, QString("CtrlFlagCaption%1Lbl").arg(i));
    CtrlFlagCaption[i]->setFixedWidth(200);
    grid->addWidget(CtrlSource[i], row, 0);
    // Each box pair shares its cell over the connector: only one of a pair is shown.
    grid->addWidget(CtrlLineLeft[i], row, 1, Qt::AlignHCenter);
    grid->addWidget(CtrlFixCopyMaskChecked[i], row, 1, Qt::AlignCenter);
    grid->addWidget(CtrlFixCopyMaskUnChecked[i], row, 1, Qt::AlignCenter);
    grid->addWidget(CtrlLineRight[i], row, 2, Qt::AlignHCenter);
    grid->addWidget(CtrlFixChecked[i], row, 2, Qt::AlignCenter);
    grid->addWidget(CtrlFixUnChecked[i], row, 2, Qt::AlignCenter);
    grid->addWidget(CtrlFlag[i], row, 3);
    grid->addWidget(CtrlFlagCaption[i], row, 4, 1, 2);
  }
  PaintBox1 = Named(new TConnectorBox(panel, {{16, 10, 16, 72}, {16, 72, 50, 72}, {36, 10, 36, 52}, {36, 52, 50, 52}}),
                    "PaintBox1");
  PaintBox1->setFixedSize(60, 80);
  auto* legend = new QVBoxLayout;
  legend->addSpacing(42);
  legend->addWidget(NewLabel(panel, "OverrideValueLbl", "Override Value"));
  legend->addSpacing(4);
  legend->addWidget(NewLabel(panel, "EnableManualOverrideLbl", "Enable Manual Override"));
  legend->addStretch();
  // The box columns keep their width while their boxes are hidden.
  grid->setColumnMinimumWidth(1, 16);
  grid->setColumnMinimumWidth(2, 16);
  grid->addWidget(PaintBox1, Bits + 1, 1, 1, 3, Qt::AlignLeft | Qt::AlignTop);
  grid->addLayout(legend, Bits + 1, 3, 1, 3);
  panel->setMinimumWidth(panel->sizeHint().width());
  return panel;
}

QWidget* TControlPanelForm::BuildMotionCmdPanel() {
  PanelMCIntf = Named(new QWidget(CPanel), "PanelMCIntf");
  auto* box = new QVBoxLayout(PanelMCIntf);
  box->addWidget(NewLabel(PanelMCIntf, "MCIntfTitleLbl", "<b>Motion Command Interface</b>"));
  MotionCmdPanel = new TMotionCmdPanel(PanelMCIntf);
  MotionCmdPanel->ServiceLives = [this] { return LiveService() != nullptr; };
  MotionCmdPanel->OnRefresh = [this] { IOPanels->CyclicreadAddVar(); };
  box->addWidget(MotionCmdPanel);
  return PanelMCIntf;
}

QWidget* TControlPanelForm::BuildStatusWords() {
  auto* panel = Named(new QWidget(PanelTop), "PanelMiddle");
  auto* grid = new QGridLayout(panel);
  grid->setVerticalSpacing(0);
  MiddlePanelSizeBtn = Named(new QPushButton("<<", panel), "MiddlePanelSizeBtn");
  MiddlePanelSizeBtn->setToolTip("Hide Warn Word and Error Code");
  MiddlePanelSizeBtn->setFixedWidth(30);
  QObject::connect(MiddlePanelSizeBtn, &QPushButton::clicked, [this] { MiddlePanelSizeBtnClick(); });
  grid->addWidget(NewLabel(panel, "StatWordTitleLbl", "<b>Status Word</b>"), 0, 0, 1, 2);
  grid->addWidget(NewLabel(panel, "WarnWordTitleLbl", "<b>Warn Word</b>"), 0, 2, 1, 2);
  grid->addWidget(MiddlePanelSizeBtn, 0, 4, Qt::AlignRight);
  for (int i = 0; i < Bits; ++i) {
    StatFlag[i] = NewLabel(panel, QString("StatFlag%1").arg(i));
    StatusFlagCaption[i] = NewLabel(panel, QString("StatusFlagCaption%1Lbl").arg(i));
    WarnFlag[i] = NewLabel(panel, QString("WarnFlag%1").arg(i));
    WarnFlagCaption[i] = NewLabel(panel, QString("WarnFlagCaption%1Lbl").arg(i));
    for (QLabel* flag : {StatFlag[i], WarnFlag[i]}) flag->setStyleSheet("font-weight: bold;");
    for (QLabel* caption : {StatusFlagCaption[i], WarnFlagCaption[i]}) caption->setFixedWidth(180);
    grid->addWidget(StatFlag[i], i + 1, 0);
    grid->addWidget(StatusFlagCaption[i], i + 1, 1);
    grid->addWidget(WarnFlag[i], i + 1, 2);
    grid->addWidget(WarnFlagCaption[i], i + 1, 3, 1, 2);
  }
  grid->setRowStretch(Bits + 1, 1);
  panel->setMinimumWidth(panel->sizeHint().width());
  return panel;
}

QWidget* TControlPanelForm::BuildValues() {
  auto* panel = Named(new QWidget(PanelTop), "PanelRight");
  auto* grid = new QGridLayout(panel);
  int row = 0;
  const auto value = [&](const char* Caption, const char* Name, QLabel** CaptionLabel = nullptr) {
    QLabel* caption = NewLabel(panel, QString(Name).replace("Lbl", "CaptionLbl"), Caption);
    if (CaptionLabel) *CaptionLabel = caption;
    QLabel* label = NewLabel(panel, Name);
    label->setStyleSheet("font-weight: bold;");
    grid->addWidget(caption, row, 0);
    grid->addWidget(label, row++, 1);
    return label;
  };
  ActCtrlValueLbl = value("Control Word:", "ActCtrlValueLbl");
  ActStatValueLbl = value("Status Word:", "ActStatValueLbl");
  WarnCodeValueLbl = value("Warn Word:", "WarnCodeValueLbl");
  ErrorCodeValueLbl = value("Error Code:", "ErrorCodeValueLbl");
  ActOpMainStateValueLbl = value("Main State:", "ActOpMainStateValueLbl");
  ActOpSubStateValueLbl = value("Sub State:", "ActOpSubStateValueLbl");
  OpStateStringLbl = value("State:", "OpStateStringLbl");
  DemPosValueLbl = value("Demand Position:", "DemPosValueLbl", &Label54);
  ActPosValueLbl = value("Actual Position:", "ActPosValueLbl", &Label14);
  Label54->setObjectName("Label54");
  Label14->setObjectName("Label14");
  ForceFactorValueLbl = value("Force Constant:", "ForceFactorValueLbl");
  MotorCurrentValueLbl = value("Motor Current:", "MotorCurrentValueLbl");
  LogSupVoltageValueLbl = value("Logic Supply Voltage:", "LogSupVoltageValueLbl");
  MotSupVoltageValueLbl = value("Motor Supply Voltage:", "MotSupVoltageValueLbl");
  auto* icons = new QHBoxLayout;
  const auto icon = [panel](const char* Name, QStyle::StandardPixmap Which) {
    auto* image = Named(new TClickImage(panel), Name);
    image->setPixmap(IconPixmap(Which));
    image->OnDblClick = ShowPropertyInspector;
    return image;
  };
  ErrorIco = icon("ErrorIco", QStyle::SP_MessageBoxCritical);
  ErrorIco->OnClick = [this] { ErrorIcoClick(); };
  WarnIco = icon("WarnIco", QStyle::SP_MessageBoxWarning);
  WarnIco->OnClick = [this] { WarnIcoClick(); };
  HelpIco = icon("HelpIco", QStyle::SP_MessageBoxQuestion);
  HelpIco->OnClick = [this] { HelpIcoClick(); };
  HelpIco->OnDblClick = nullptr;
  WarnErrorLbl = NewLabel(panel, "WarnErrorLbl");
  WarnErrorLbl->setWordWrap(true);
  for (QWidget* w : {static_cast<QWidget*>(ErrorIco), static_cast<QWidget*>(WarnIco), static_cast<QWidget*>(HelpIco),
                     static_cast<QWidget*>(WarnErrorLbl)})
    icons->addWidget(w);
  icons->addStretch();
  grid->addLayout(icons, row++, 0, 1, 2);
  grid->setRowStretch(row, 1);
  panel->setMinimumWidth(panel->sizeHint().width());
  return panel;
}

// ---- View actions ----

void TControlPanelForm::ApplicationExecute(TAppViewAction Action) {
  if (Action == vaShow) {
    TDeviceService* service = AppView && AppView->Model() ? AppView->Model()->Data().As<TDeviceService>() : nullptr;
    Bind(dynamic_cast<TControlPanelService*>(service));
  } else if (Action == vaHide) {
    // A log-out frees the service before its view hides; the service's end disconnects our client.
    TControlPanelService* service = LiveService();
    Dashboard->GoToCtrlpanel();
    Bind(nullptr);
    CPanel->hide();
    if (service) service->FinishCycRead();
  }
}

void TControlPanelForm::Bind(TControlPanelService* AService) {
  if (FServiceClient && FServiceClient->GetConnected()) FServiceClient->Disconnect();
  FControlPanelService = AService;
  FDevice = AService ? AService->Device() : nullptr;
  FStatusService = FDevice ? FDevice->Sibling<TStatusService>("StatusService") : nullptr;
  FParameterService = FDevice ? FDevice->Sibling<TParameterService>("ParameterService") : nullptr;
  MotionCmdPanel->Bind(AService, FDevice);
  if (!AService) {
    // The IO panels' buttons must not reach a service a log-out freed.
    IOPanels->Show(nullptr, nullptr, FScale);
    return;
  }
  if (!FServiceClient) {
    FServiceClient = std::make_unique<TServiceClient>();
    FServiceClient->OnUpdate = [this](TServiceClient*) { UpdateView(); };
  }
  FServiceClient->Connect(&AService->Provider());
  AService->ClientConnected();
  SetCaptions();
  IOPanels->Show(AService, FDevice, FScale);
  UpdateView();
}

// Captions are set on show only: the service reads them once at its start.
void TControlPanelForm::SetCaptions() {
  for (int i = 0; i < Bits; ++i) {
    const auto caption = [i](const AnsiString& Text) {
      return QString("%1: ").arg(i) + AnsiToQString(Text) + DottedLeader;
    };
    CtrlFlagCaption[i]->setText(caption(FControlPanelService->GetCtrlFlagCaption(i)));
    StatusFlagCaption[i]->setText(caption(FControlPanelService->GetStatusFlagCaption(i)));
    WarnFlagCaption[i]->setText(caption(FControlPanelService->GetWarnFlagCaption(i)));
  }
}

// ---- Update ----

void TControlPanelForm::UpdateView() {
  TControlPanelService* service = FControlPanelService;
  if (!service) return;
  Dashboard->UpdateView();
  const bool W = service->GetHasWritePermission();
  if (service->ServiceStatus() != dsStarted || !FStatusService) {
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
        if (FStatusService->GetInstanceRunning(0)) FirmwareStatusInfoLbl->clear();
        MotorOnPic->hide();
        MotorOffPic->hide();
        MotorStatusLbl->clear();
        SetDisabled();
      }
    }
    if (FStatusService->GetOnline()) IOPanels->ShowIORows();
    for (int i = 0; i < Bits; ++i) CtrlSource[i]->setText(AnsiToQString(service->GetCtrlSourceString(i)));
    SetGearLabels();
    MotionCmdPanel->ShowStarted();
  }
  SetStatusText();
  CPanel->show();
}

void TControlPanelForm::ShowLive(bool W) {
  TControlPanelService* s = FControlPanelService;
  ShowControlWordRows(W);
  MotionCmdPanel->ShowLive(W);
  IOPanels->UpdateIO();
  IOPanels->UpdateSafety(FStatusService->GetRunning());
  ActCtrlValueLbl->setText(HexText(s->FActCtrlWord, 4));
  ActStatValueLbl->setText(HexText(s->FActStatWord, 4));
  WarnCodeValueLbl->setText(HexText(s->FWarnCodeValue, 4));
  ErrorCodeValueLbl->setText(HexText(s->FError.FErrorCode, 4));
  const std::int32_t mainState = s->FOPStateWord >> 8 & 0xFF;
  ActOpMainStateValueLbl->setText(HexText(mainState, 2));
  ActOpSubStateValueLbl->setText(HexText(s->FOPStateWord & 0xFF, 2));
  DemPosValueLbl->setText(AnsiToQString(s->FDemPosValueString));
  ActPosValueLbl->setText(AnsiToQString(s->FActPosValueString));
  ForceFactorValueLbl->setText(AnsiToQString(s->FForceFactorValueString));
  MotorCurrentValueLbl->setText(AnsiToQString(s->FMotorCurrentString));
  LogSupVoltageValueLbl->setText(AnsiToQString(s->FLogSupVoltageString));
  MotSupVoltageValueLbl->setText(AnsiToQString(s->FMotSupVoltageString));
  if (ControlPanelManager) OpStateStringLbl->setText(AnsiToQString(ControlPanelManager->GetOpStateString(s->FOPStateWord)));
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
  bool copyUsed = false, forceUsed = false;
  for (int i = 0; i < Bits; ++i) {
    const AnsiString caption = s->GetCtrlFlagCaption(i);
    if (s->GetCtrlFixCopyMaskRomFlag(i) || caption == "Reserved" || (!safety.empty() && caption == safetyCaption && !prTree)) {
      SetHidden(i);
    } else {
      const bool m = s->GetCtrlFixCopyMaskRamFlag(i);
      CtrlFixCopyMaskChecked[i]->setVisible(m && W);
      CtrlFixCopyMaskUnChecked[i]->setVisible(!m && W);
      copyUsed = true;
      const bool forced = s->GetCtrlFixRamFlag(i);
      CtrlFixChecked[i]->setVisible(m && forced && W);
      CtrlFixUnChecked[i]->setVisible(m && !forced && W);
      if (m) forceUsed = true;
      if (s->GetSafetyCtrlWordHeld(i)) SetHidden(i);
    }
    CtrlLineLeft[i]->setVisible(copyUsed);
    CtrlLineRight[i]->setVisible(forceUsed);
    SetBit(CtrlFlag[i], s->FActCtrlWord, i);
    if (!safety.empty() && caption.find(safetyCaption) != AnsiString::npos) {
      const char* colour = (s->FActCtrlWord >> i & 1) ? "black" : "red";
      SetStyleSheet(CtrlFlag[i], QString("font-weight: bold; color: %1;").arg(colour));
      SetStyleSheet(CtrlFlagCaption[i], QString("color: %1;").arg(colour));
    }
    SetBit(StatFlag[i], s->FActStatWord, i);
    SetBit(WarnFlag[i], s->FWarnCodeValue, i);
  }
}

void TControlPanelForm::ShowErrorAndWarnings(std::int32_t MainState) {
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
  QString text = AnsiToQString(FControlPanelService->GetWarnFlagCaption(GetFirstWarnIndex()));
  if (n > 1) text += "\r(more warnings pending)";
  WarnErrorLbl->setText(text);
}

void TControlPanelForm::SetHidden(int Bit) {
  for (QWidget* box : {static_cast<QWidget*>(CtrlFixCopyMaskChecked[Bit]), static_cast<QWidget*>(CtrlFixCopyMaskUnChecked[Bit]),
                       static_cast<QWidget*>(CtrlFixChecked[Bit]), static_cast<QWidget*>(CtrlFixUnChecked[Bit])})
    box->hide();
}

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
  for (QLabel* value : {DemPosValueLbl, ActPosValueLbl, ForceFactorValueLbl, MotorCurrentValueLbl, MotSupVoltageValueLbl,
                        LogSupVoltageValueLbl, OpStateStringLbl})
    value->setText("xxx");
  for (QLabel* w : {WarnErrorLbl, static_cast<QLabel*>(WarnIco), static_cast<QLabel*>(ErrorIco), static_cast<QLabel*>(HelpIco)})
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
  int bits = 0;
  for (int i = 0; i < 3; ++i)
    if (FStatusService->GetInstancePresent(i) && !FStatusService->GetInstanceRunning(i)) bits |= 1 << i;
  return Texts[bits];
}

bool TControlPanelForm::DriveRuns() const {
  const std::int64_t version = ParameterValue(FirmwareVersionUPID, -1);
  const std::int64_t revision = ParameterValue(FirmwareRevisionUPID, -1);
  if (version > 3 || (version == 3 && revision >= 6)) return FStatusService->GetInstanceRunning(0);
  return FStatusService->GetRunning();
}

std::int64_t TControlPanelForm::ParameterValue(std::int32_t UPID, std::int64_t Missing) const {
  TParameter* parameter = FParameterService ? FParameterService->FindParameter(UPID) : nullptr;
  if (!parameter) return Missing;
  try {
    return std::stoll(parameter->GetRawDataStr("DEC"));
  } catch (const std::exception&) {
    return Missing;
  }
}

void TControlPanelForm::SetGearLabels() {
  auto* variables = FDevice ? FDevice->Sibling<TVariableService>("VariableService") : nullptr;
  if (!variables) return;
  const auto set = [variables](int Name, QLabel* Label, const char* Caption) {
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
  return FControlPanelService ? std::popcount(static_cast<std::uint16_t>(FControlPanelService->FWarnCodeValue)) : 0;
}

int TControlPanelForm::GetFirstWarnIndex() const {
  return FControlPanelService ? std::countr_zero(static_cast<std::uint16_t>(FControlPanelService->FWarnCodeValue)) : Bits;
}

bool TControlPanelForm::IsDrivePRTree() const {
  const std::int32_t tree = FControlPanelService ? FControlPanelService->GetMCSWTreeID() & 0xFF : 0;
  return tree == 0x70 || tree == 0x72;
}

// ---- User actions ----

void TControlPanelForm::CheckClick(int Bit, bool CopyMask, bool Checked) {
  TControlPanelService* s = FControlPanelService;
  if (!s) return;
  if (CopyMask)
    Checked ? s->ClearCtrlFixCopyMaskFlag(Bit) : s->SetCtrlFixCopyMaskFlag(Bit);
  else
    Checked ? s->ClearCtrlFixFlag(Bit) : s->SetCtrlFixFlag(Bit);
}

void TControlPanelForm::ErrorIcoClick() {
  TPropertyInspector* inspector = PropertyInspector();
  if (!inspector || !FControlPanelService) return;
  TError& error = FControlPanelService->FError;
  inspector->EditObjectProperties(&error, &error.FPropList);
}

void TControlPanelForm::WarnIcoClick() {
  TPropertyInspector* inspector = PropertyInspector();
  const TWarning* warning = FControlPanelService ? FControlPanelService->GetFirstWarning() : nullptr;
  if (!inspector || !warning) return;
  auto* shown = const_cast<TWarning*>(warning);
  inspector->EditObjectProperties(shown, &shown->FPropList);
}

void TControlPanelForm::HelpIcoClick() {
  if (WarnIco->isVisibleTo(CPanel))
    WarnIcoClick();
  else if (ErrorIco->isVisibleTo(CPanel))
    ErrorIcoClick();
  else
    return;
  ShowPropertyInspector();
}

void TControlPanelForm::TogglePanel(QPushButton* Button, QWidget* APanel, const char* ShowHint, const char* HideHint) {
  const int w = APanel->width();
  if (Button->text() == "<<") {
    Button->setText(">>");
    Button->setToolTip(ShowHint);
    APanel->setFixedWidth(w - w / 2);
  } else {
    Button->setText("<<");
    Button->setToolTip(HideHint);
    APanel->setFixedWidth(2 * w);
  }
}

void TControlPanelForm::LeftPanelSizeBtnClick() {
  TogglePanel(LeftPanelSizeBtn, PanelLeft, "Show Control Word Flag Source Info", "Hide Control Word Flag Source Info");
}

void TControlPanelForm::MiddlePanelSizeBtnClick() {
  TogglePanel(MiddlePanelSizeBtn, PanelMiddle, "Show Warn Word and Error Code", "Hide Warn Word and Error Code");
}

void TControlPanelForm::SetScale(double Scale) {
  FScale = Scale;
  PaintBox1->SetScale(Scale);
  if (Dashboard->isVisible()) Dashboard->ResizeDashGraphs(Scale);
}

TControlPanelService* TControlPanelForm::LiveService() const {
  return FServiceClient && FServiceClient->GetConnected() ? FControlPanelService : nullptr;
}

void TControlPanelForm::GoToDashBoard() {
  MainScrollBox->hide();
  Dashboard->GoToDashBoard(FScale);
}

void TControlPanelForm::GoToCtrlpanel() {
  Dashboard->GoToCtrlpanel();
  if (AppView && AppView->Visible()) MainScrollBox->show();
}

}  // namespace vt
