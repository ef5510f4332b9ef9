#include "oscilloscope/forms/OsciGraphView.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QRubberBand>
#include <QWheelEvent>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <utility>
#include <vector>

#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/services/StatusService.h"
#include "oscilloscope/ChannelData.h"
#include "oscilloscope/OscilloscopeManager.h"
#include "oscilloscope/OscilloscopeService.h"
#include "oscilloscope/PrintSettings.h"
#include "oscilloscope/Recording.h"
#include "oscilloscope/forms/ExportInfoWindow.h"
#include "oscilloscope/forms/FFTView.h"
#include "oscilloscope/forms/HeldKeys.h"
#include "oscilloscope/forms/OsciActions.h"
#include "oscilloscope/forms/OsciInfoWindow.h"
#include "oscilloscope/forms/OsciItemsView.h"
#include "oscilloscope/forms/OsciSetView.h"
#include "oscilloscope/forms/SetNameDialog.h"
#include "oscilloscope/forms/TimeDifferenceDialog.h"
#include "parameters/ParameterService.h"
#include "parameters/UnitManager.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"
#include "platform/OpenDialog.h"
#include "platform/PathResolver.h"
#include "oscilloscope/RecordingTiming.h"
#include "oscilloscope/VariableChoices.h"
#include "runtime/SoleInstance.h"
#include "variables/EnumVariables.h"
#include "runtime/ApplicationState.h"
#include "runtime/Services.h"
#include "runtime/Translations.h"
#include "runtime/forms/Captions.h"
#include "runtime/forms/GuardedApplication.h"
#include "runtime/forms/ViewControl.h"
#include "runtime/pagelayout/Table.h"
#include "sl/storage/StorageManager.h"
#include "ui/ImageList.h"
#include "ui/forms/NamedControl.h"
#include "runtime/DebugLog.h"
#include "variables/VariableItem.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

// The start button's images: start, abort a single shot, stop a continuous recording.
constexpr int StartImage = 66;
constexpr int AbortImage = 67;
constexpr int StopImage = 68;
constexpr int FitViewImage = 65;
constexpr int FitViewSameImage = 165;
constexpr int SettingImage = 73;
constexpr int ExportImage = 64;
constexpr int SaveDisplayImage = 125;
constexpr int RecallDisplayImage = 124;
constexpr int StatisticImage = 167;
constexpr int ChannelImages[GraphChannels] = {101, 104, 102, 103, 153, 154, 155, 156};
constexpr int GraphAxisDivisions = 10;
// The settings box's columns: the channel, a gap, and each cursor text.
constexpr int ChannelColumnWidth = 8000;
constexpr int GapColumnWidth = 500;
constexpr int CursorColumnWidth = 3500;
// The curves' pen while the service names none: 0.4 mm.
constexpr std::int32_t DefaultGraphThickness = 40;
// A press this near a cursor (logical units, across) drags it.
constexpr int CursorCatch = 50;
// A zoom never makes a division narrower than this.
constexpr double MinZoomDivision = 0.01;
// One wheel notification in this many zooms, by these factors.
constexpr int WheelStepsPerZoom = 7;
constexpr double WheelZoomIn = 0.9;
constexpr double WheelZoomOut = 1.1;
// The trigger event that waits for the synchronised trigger of every drive.
constexpr std::int32_t SyncTriggerEvent = 0x4000;
constexpr TColor OffChannelColor = 0x808080;
// The document: 1000 units per centimetre; the settings box's height under the plot.
constexpr int LogicalUnitsPerCm = 1000;
constexpr int SettingsBoxHeight = 5000;
constexpr int BoxMargin = 50;
// The form's client area.
constexpr int FormWidth = 1461;
constexpr int FormHeight = 800;

// A cursor's time as its edit box shows it.
QString CursorTimeText(double Time) { return QString::fromStdString(FormatSettingNumber(Time, 1)); }

}  // namespace

// ---- The factory ----

void InstallOscilloscopeViews(const TUnitManager* Units) {
  if (!OsciManager) return;
  SoleInstance<TOsciGraphViewFactory>() = std::make_unique<TOsciGraphViewFactory>(Units);
  OsciManager->RegisterGraphView(SoleInstance<TOsciGraphViewFactory>().get());
  SoleInstance<TOsciItemsViewFactory>() = std::make_unique<TOsciItemsViewFactory>();
  OsciManager->RegisterItemView(SoleInstance<TOsciItemsViewFactory>().get());
  SetTimeDifferenceQuery(AskTimeDifference);
}

void RemoveOscilloscopeViews() {
  if (OsciManager) {
    OsciManager->RegisterGraphView(nullptr);
    OsciManager->RegisterItemView(nullptr);
  }
  SetTimeDifferenceQuery(nullptr);
  SoleInstance<TOsciGraphViewFactory>().reset();
  SoleInstance<TOsciItemsViewFactory>().reset();
  FreeOsciSetView();
  FreeSetNameDlg();
  FreeTimeDifDlgForm();
  FreeOsci_Info_Wnd();
  FreeExportInfoWindow();
  FreeFFTViewForm();
}

std::unique_ptr<TApplicationView> TOsciGraphViewFactory::CreateApplicationView(QWidget* ACommander,
                                                                              TFormList& AFormList) {
  std::unique_ptr<TApplicationView> view;
  OsciGuarded("TOsciGraphViewFactory.CreateApplicationView", [&] {
    auto form = std::make_unique<TOsciGraphView>(FUnits);
    TOsciGraphView* f = form.get();
    form->TreeAppParent = ACommander;
    form->LocalToolBarImageList = DeviceManager() ? DeviceManager()->ModelManager().ImageList() : nullptr;
    view = MakePanelAndStatusView(this, ACommander, AFormList, std::move(form));
    view->OnActionUpdate = [f](QAction* Action, bool& Handled) { f->ActionUpdate(Action, Handled); };
    view->OnActionExecute = [f](QAction* Action, bool& Handled) { f->ActionExecute(Action, Handled); };
  });
  return view;
}

// ---- The form ----

TOsciGraphView::TOsciGraphView(const TUnitManager* Units) : FUnits(Units) {
  setObjectName("OsciGraphView");
  setWindowTitle("Oscilloscope");
  resize(FormWidth, FormHeight);
  WatchHeldKeys();
  QVBoxLayout* panelLayout = NewLentPanel(this, Panel);

  StartStopAct = NewAction(this, "StartStopAct", "Start", StartImage);
  FitViewAct = NewAction(this, "FitViewAct", "Fit View", FitViewImage);
  FitView2Act = NewAction(this, "FitView2Act", "Fit View (same unit same fit)", FitViewSameImage);
  SaveDisplayAct = NewAction(this, "SaveDisplayAct", "Save Display", SaveDisplayImage);
  RecallDisplaxAct = NewAction(this, "RecallDisplaxAct", "Recall Display", RecallDisplayImage);
  ExportAct = NewAction(this, "ExportAct", "Export Data", ExportImage);
  ImportAct = NewAction(this, "ImportAct", "Import Data", 63);
  SettingAct = NewAction(this, "SettingAct", "Oscilloscope Settings ", SettingImage);
  DisSetAct = NewAction(this, "DisSetAct", "Display Settings", 69);
  DisSetAct->setIconText("D");  // its button's caption; the hint names it
  EditProperties = NewAction(this, "EditProperties", "Edit Properties", 48);
  EditProperties->setShortcut(QKeySequence("Ctrl+E"));
  // The panel goes to the commander window: its shortcut lives there.
  EditProperties->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  Panel->addAction(EditProperties);
  OpenInfoWindow = NewAction(this, "OpenInfoWindow", "Statistcs values", StatisticImage);
  FFTAction = NewAction(this, "FFTAction", "FFT", -1);
  FFTAction->setVisible(false);

  Panel1 = Named(new QWidget(Panel), "Panel1");
  auto* barLayout = new QHBoxLayout(Panel1);
  barLayout->setContentsMargins(0, 0, 0, 0);
  StandardTlb = Named(new QToolBar(Panel1), "StandardTlb");
  StandardTlb->setToolTip("Standard ToolBar");
  barLayout->addWidget(StandardTlb);
  StartAbortTtb = ToolButton(StandardTlb, "StartAbortTtb", StartStopAct);
  StandardTlb->addSeparator();
  ToolButton(StandardTlb, "FitViewTtb", FitViewAct);
  ToolButton(StandardTlb, "FitView2Bt", FitView2Act);
  ToolButton(StandardTlb, "ToolButton3", SaveDisplayAct);
  ToolButton(StandardTlb, "ToolButton5", RecallDisplaxAct);
  StandardTlb->addSeparator();
  ToolButton(StandardTlb, "ExportTtb", ExportAct);
  // The import's button stays hidden: the action alone reaches it.
  ToolButton(StandardTlb, "ToolButton2", ImportAct);
  StandardTlb->actions().constLast()->setVisible(false);
  StandardTlb->addSeparator();
  ToolButton(StandardTlb, "SetTtb", SettingAct);
  ToolButton(StandardTlb, "DispSetTtb", DisSetAct);
  StandardTlb->addSeparator();
  for (int i = 0; i < GraphChannels; ++i) {
    const std::string name = "Ch" + std::to_string(i + 1) + "EnableBtn";
    QToolButton* button = Named(new QToolButton(StandardTlb), name.c_str());
    button->setCheckable(true);
    button->setIconSize(QSize(32, 32));
    button->setText(QString("CH%1").arg(i + 1));
    button->setProperty("ImageIndex", ChannelImages[i]);
    StandardTlb->addWidget(button);
    EnableButtonsList[static_cast<std::size_t>(i)] = button;
  }
  StandardTlb->addSeparator();
  for (int n = 1; n <= 2; ++n) {
    auto* button = Named(new QToolButton(StandardTlb), ("Cursor" + std::to_string(n) + "OnOff").c_str());
    button->setCheckable(true);
    button->setText(QString("C%1").arg(n));
    auto* edit = Named(new QLineEdit("0", StandardTlb), ("SetCursor" + std::to_string(n) + "Pos").c_str());
    edit->setFixedWidth(50);
    edit->installEventFilter(this);
    StandardTlb->addWidget(button);
    StandardTlb->addWidget(edit);
    (n == 1 ? Cursor1OnOff : Cursor2OnOff) = button;
    (n == 1 ? SetCursor1Pos : SetCursor2Pos) = edit;
    connect(button, &QToolButton::clicked, this,
            [this, n] { OsciGuarded("CursorOnOffClick", [this, n] { ToggleCursorVisibility(n); }); });
    connect(edit, &QLineEdit::returnPressed, this,
            [this, n] { OsciGuarded("SetCursorPosKeyPress", [this, n] { SetYCursorPos(n, true); }); });
  }
  ToolButton(StandardTlb, "OpenInfoBtn", OpenInfoWindow);
  OsciNameEdt = Named(new QLineEdit(StandardTlb), "OsciNameEdt");
  OsciNameEdt->setFixedWidth(200);
  OsciNameEdt->setEnabled(false);
  StandardTlb->addWidget(OsciNameEdt);
  panelLayout->addWidget(Panel1);

  BottomPnl = Named(new QWidget(Panel), "BottomPnl");
  auto* bottomLayout = new QVBoxLayout(BottomPnl);
  bottomLayout->setContentsMargins(0, 0, 0, 0);
  bottomLayout->setSpacing(0);
  ScrollBox1 = Named(new QWidget(BottomPnl), "ScrollBox1");
  bottomLayout->addWidget(ScrollBox1, 1);
  WarningLabel = Named(new QLabel("     Warning this is only an preview the time is not precise", BottomPnl),
                       "WarningLabel");
  WarningLabel->setStyleSheet("background: red;");
  WarningLabel->setVisible(false);
  bottomLayout->addWidget(WarningLabel);
  panelLayout->addWidget(BottomPnl, 1);

  StatusBar = Named(new QStatusBar(this), "StatusBar");
  const int widths[] = {120, 500, 100};
  for (std::size_t i = 0; i < StatusPanels.size(); ++i) {
    StatusPanels[i] = Named(new QLabel(StatusBar), ("StatusPanel" + std::to_string(i)).c_str());
    StatusPanels[i]->setMinimumWidth(widths[i]);
    StatusBar->addWidget(StatusPanels[i]);
  }
  StatusPanels[0]->setText("Oscilloscope");
  StatusPanels[2]->setAlignment(Qt::AlignRight);
  UploadProgress = Named(new QProgressBar(StatusBar), "UploadProgress");
  UploadProgress->setRange(0, 100);
  UploadProgress->setVisible(false);
  StatusBar->addPermanentWidget(UploadProgress);
  this->layout()->addWidget(StatusBar);

  connect(StartStopAct, &QAction::triggered, this, [this] { StartStopActExecute(); });
  connect(FitViewAct, &QAction::triggered, this, [this] { OsciGuarded("FitViewActExecute", [this] { FitViewActExecute(); }); });
  connect(FitView2Act, &QAction::triggered, this,
          [this] { OsciGuarded("FitView2ActExecute", [this] { FitView2ActExecute(); }); });
  connect(SaveDisplayAct, &QAction::triggered, this,
          [this] { OsciGuarded("SaveDisplayActExecute", [this] { SaveDisplayActExecute(); }); });
  connect(RecallDisplaxAct, &QAction::triggered, this,
          [this] { OsciGuarded("RecallDisplaxActExecute", [this] { RecallDisplaxActExecute(); }); });
  for (int i = 0; i < GraphChannels; ++i)
    connect(EnableButtonsList[static_cast<std::size_t>(i)], &QToolButton::clicked, this,
            [this, i] { OsciGuarded("ChannelButtonClick", [this, i] { ChannelButtonClick(i); }); });
  connect(SettingAct, &QAction::triggered, this,
          [this] { OsciGuarded("SettingActExecute", [this] { SettingActExecute(); }); });
  connect(DisSetAct, &QAction::triggered, this,
          [this] { OsciGuarded("DisSetActExecute", [this] { DisSetActExecute(); }); });
  // An export's failure shows its own text.
  connect(ExportAct, &QAction::triggered, this, [this] {
    try {
      ExportActExecute();
    } catch (const std::exception& e) {
      LogError(std::string("TOsciGraphView.ExportActExecute: ") + e.what());
      ShowMessage(Utf8ToWide(e.what()));
    }
  });
  connect(ImportAct, &QAction::triggered, this, [this] { ImportActExecute(); });
  connect(OpenInfoWindow, &QAction::triggered, this, [this] {
    // With Shift held the spectra instead.
    if (QApplication::keyboardModifiers() & Qt::ShiftModifier) return FFTAction->trigger();
    OsciGuarded("OpenInfoWindowExecute", [this] { OpenInfoWindowExecute(); });
  });
  connect(FFTAction, &QAction::triggered, this,
          [this] { OsciGuarded("FFT_ActionExecute", [this] { FFT_ActionExecute(); }); });
  connect(EditProperties, &QAction::triggered, this,
          [this] { OsciGuarded("EditPropertiesExecute", [this] { EditPropertiesExecute(); }); });
  ConnectIdleCheck(this, [this] {
    if (AppView && AppView->Visible()) UpdateActions();
  });
}

TOsciGraphView::~TOsciGraphView() = default;

bool TOsciGraphView::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::FocusOut && Plotbox && (Watched == SetCursor1Pos || Watched == SetCursor2Pos)) {
    const int n = Watched == SetCursor1Pos ? 1 : 2;
    OsciGuarded("SetCursorPosExit", [this, n] { SetYCursorPos(n, false); });
  }
  if (Watched != ViewControl) return QWidget::eventFilter(Watched, Event);
  switch (Event->type()) {
    case QEvent::Resize: OsciGuarded("ViewCtrlResize", [this] { ViewCtrlResize(); }); break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      const auto* mouse = static_cast<QMouseEvent*>(Event);
      const bool twice = Event->type() == QEvent::MouseButtonDblClick;
      OsciGuarded("ViewCtrlMouseDown", [&] {
        ViewCtrlMouseDown(mouse->button(), mouse->modifiers(), twice, mouse->position().toPoint().x(),
                          mouse->position().toPoint().y());
      });
      return true;
    }
    case QEvent::MouseMove: {
      const auto* mouse = static_cast<QMouseEvent*>(Event);
      OsciGuarded("ViewCtrlMouseMove", [&] {
        ViewCtrlMouseMove(mouse->buttons(), mouse->modifiers(), mouse->position().toPoint().x(),
                          mouse->position().toPoint().y());
      });
      return true;
    }
    case QEvent::MouseButtonRelease: {
      const auto* mouse = static_cast<QMouseEvent*>(Event);
      OsciGuarded("ViewCtrlMouseUp", [&] { ViewCtrlMouseUp(mouse->button(), mouse->position().toPoint().x()); });
      return true;
    }
    case QEvent::Wheel: {
      const auto* wheel = static_cast<QWheelEvent*>(Event);
      const QPoint at = wheel->position().toPoint();
      OsciGuarded("ScrollBox1MouseWheel", [&] { ScrollBox1MouseWheel(wheel->angleDelta().y(), at.x(), at.y()); });
      break;
    }
    default: break;
  }
  return QWidget::eventFilter(Watched, Event);
}

void TOsciGraphView::ApplicationExecute(TAppViewAction Action) {
  switch (Action) {
    case vaCreate: OsciGuarded("vaCreate", [this] { Create(); }); break;
    case vaShow: OsciGuarded("vaShow", [this] { Show(); }); break;
    case vaHide: OsciGuarded("vaHide", [this] { Hide(); }); break;
    default: break;
  }
}

void TOsciGraphView::Create() {
  Document = TRef<TPLDocument>(new TPLDocument);
  InitDocument();
  Plotbox = new TPLPlotBox;
  Plotbox->SetGridBorderPenColor(clBlack);
  Plotbox->SetGridGridPenColor(clBlack);
  Plotbox->GetBorder()->SetLines(0, 0, 0, 0);
  Plotbox->FStaticLayer = true;  // nothing else is drawn where it lies
  Document->GetBodyTextBox()->AddFrame(Plotbox);
  Settingsbox = new TPLTextBox;
  Document->GetBodyTextBox()->AddFrame(Settingsbox);
  Document->GetBodyTextBox()->GetBorder()->SetLines(0, 0, 0, 0);
  for (int i = 0; i < GraphChannels; ++i) {
    TPLPlotAxis* axis = i == 0 ? Plotbox->DefaultVertAxis() : Plotbox->CreateAxis();
    TPLPlotGraph* graph = Plotbox->CreateGraph();
    graph->FVertAxis = TRef<TPLPlotAxis>(axis);
    graph->FVisible = true;
    graph->FWidth = 40;
    graph->FMode = pgmNormal;
    ChanViewList[static_cast<std::size_t>(i)].SetGraph(graph);
  }
  ViewControl = Named(new TPLViewControl(ScrollBox1), "ViewControl");
  auto* scrollLayout = new QVBoxLayout(ScrollBox1);
  scrollLayout->setContentsMargins(0, 0, 0, 0);
  scrollLayout->addWidget(ViewControl);
  ViewControl->SetDocument(Document.get());
  ViewControl->InitBackground(clWhite, bsSolid);
  ViewControl->InitPen(clBlack, psSolid);
  ViewControl->installEventFilter(this);
  ViewControl->setMouseTracking(true);
  ZoomBand = Named(new QRubberBand(QRubberBand::Rectangle, ViewControl), "ZoomBand");
  FOsciServiceClient = std::make_unique<TServiceClient>();
  FOsciServiceClient->OnUpdate = [this](TServiceClient*) {
    OsciGuarded("OsciServiceClientUpdate", [this] { OsciServiceClientUpdate(); });
  };
  FOsciServiceClient->OnExecute = [this](TServiceClient*) {
    OsciGuarded("OsciServiceClientExecute", [this] { OsciServiceClientExecute(); });
  };
  FVarClient = std::make_unique<TServiceClient>();
  FVarClient->OnUpdate = [this](TServiceClient*) { VariableServiceUpdate(); };
  FOldDevName.clear();
}

void TOsciGraphView::InitDocument() {
  const std::string face = ApplicationState().MainFont;
  ViewFISmall = Document->CreateFont(face, 300, 0);
  ViewFISmallBold = Document->CreateFont(face, 300, fsBold);
  ViewFIBig = Document->CreateFont(face, 500, 0);
  ViewFIBigBold = Document->CreateFont(face, 500, fsBold);
  for (int& font : SettingsBoxChannelFont) font = Document->CreateFont(face, 300, 0);
  for (const int width : {0, 10, 15, 20, 30}) Document->CreatePen(width);
  Document->FAutoTabSize = 400;
}

void TOsciGraphView::Show() {
  FOsciClient = AppView->Model() ? AppView->Model()->Data().As<TOsciClient>() : nullptr;
  if (!FOsciClient) throw std::runtime_error("TOsciGraphView: the entry holds no recording");
  FOsciService = FOsciClient->FOsciService;
  if (!FOsciService) throw std::runtime_error("TOsciGraphView: the recording has no service");
  FDevice = FOsciService->Device();
  const int shown = ShownChannels();
  for (int i = 0; i < GraphChannels; ++i) {
    TChanDataViewer& viewer = GetChanDataViews(i);
    viewer.FChanData = i < shown ? FOsciClient->ChannelLst[static_cast<std::size_t>(i)] : nullptr;
    viewer.FGraph->FVisible = false;
  }
  RefreshChannelButtons();
  if (TVariableService* variables = FOsciService->VariableService()) FVarClient->Connect(&variables->Provider());
  FVarChanged = true;
  FOsciServiceClient->Connect(&FOsciService->Provider());
  SetupGeometry();
  FOsciClient->FOnNotifyAction = [](std::int32_t) {};
  SetImage(StartStopAct, LocalToolBarImageList, StartImage);
  SetImage(FitViewAct, LocalToolBarImageList, FitViewImage);
  SetImage(FitView2Act, LocalToolBarImageList, FitViewSameImage);
  SetImage(SettingAct, LocalToolBarImageList, SettingImage);
  SetImage(ExportAct, LocalToolBarImageList, ExportImage);
  SetImage(SaveDisplayAct, LocalToolBarImageList, SaveDisplayImage);
  SetImage(RecallDisplaxAct, LocalToolBarImageList, RecallDisplayImage);
  SetImage(OpenInfoWindow, LocalToolBarImageList, StatisticImage);
  for (int i = 0; i < GraphChannels; ++i) {
    const QImage image = LocalToolBarImageList ? LocalToolBarImageList->Image(ChannelImages[i]) : QImage();
    if (!image.isNull()) EnableButtonsList[static_cast<std::size_t>(i)]->setIcon(QIcon(QPixmap::fromImage(image)));
  }
  // The print list before the settings box that lists it.
  FOsciClient->FPrintSettings->InitDefaultList(FOsciService->ParameterService(), FOsciService->VariableService());
  UpdateCursorPosition();
  UpdateDisplayInfo();
  UpdateWarningLabel();
  FOsciService->FActiveClient = FOsciClient;
  ++FOsciService->FWindowCounter;
  if (FDevice->Name() != FOldDevName) FOldDevName = FDevice->Name();
  OsciNameEdt->setText(QString::fromStdString(FOsciClient->FName));
  SetStatisticsRecording(FOsciClient);
  UpdateActions();
}

void TOsciGraphView::Hide() {
  if (FOsciClient && FOsciServiceClient->GetConnected()) {
    FOsciClient->FOnNotifyAction = nullptr;
    SaveDisplayInfo();
  }
  LeaveServices();
}

void TOsciGraphView::LeaveServices() {
  // A log-out frees the service, and the recordings it owns, before their view hides; the
  // service's end disconnects our client.
  const bool serviceAlive = FOsciServiceClient && FOsciServiceClient->GetConnected();
  if (serviceAlive) FOsciServiceClient->Disconnect();
  if (FVarClient && FVarClient->GetConnected()) FVarClient->Disconnect();
  if (!serviceAlive || !FOsciService->FActiveClient) return;
  if (FOsciService->FWindowCounter > 1) {
    --FOsciService->FWindowCounter;
  } else {
    FOsciService->FWindowCounter = 0;
    FOsciService->FActiveClient = nullptr;
  }
}

void TOsciGraphView::LetGo() {
  LeaveServices();
  FOsciClient = nullptr;
  FOsciService = nullptr;
  FDevice = nullptr;
  ActionRequest = 0;
  for (TChanDataViewer& viewer : ChanViewList) {
    viewer.FChanData = nullptr;
    if (viewer.FGraph) viewer.FGraph->FVisible = false;
  }
  OsciNameEdt->clear();
  if (!ViewControl) return;
  UpdateSettingsBox();
  Redraw();
  UpdateActions();
}

// ---- Starting and stopping ----

bool TOsciGraphView::IsConnected() const { return FOsciClient && FOsciClient->Connected(); }

bool TOsciGraphView::DriveOnline() const {
  const auto* status = FDevice ? FDevice->Sibling<TStatusService>("StatusService") : nullptr;
  return status && status->GetOnline();
}

int TOsciGraphView::ShownChannels() const {
  if (!FOsciService || !FOsciClient) return 0;
  return std::min({FOsciService->GetNumOfChan(), FOsciClient->GetChanCount(), GraphChannels});
}

void TOsciGraphView::UpdateActions() {
  StartStopActUpdate();
  const bool connected = IsConnected();
  const bool valid = connected && FOsciClient->FValidData;
  FitViewAct->setEnabled(valid);
  FitView2Act->setEnabled(valid);
  SaveDisplayAct->setEnabled(valid);
  RecallDisplaxAct->setEnabled(valid && DisplayDict);
  SetActionCaption(SaveDisplayAct, u"ActCap_OsciSaveDisplay");
  SetActionCaption(RecallDisplaxAct, u"ActCap_OsciRecallDisplay");
  SetButtonHint(Cursor1OnOff, Cursor1Hide ? u"BtnCap_OsciCursor1Hide" : u"BtnCap_OsciCursor1Show");
  SetButtonHint(Cursor2OnOff, Cursor2Hide ? u"BtnCap_OsciCursor2Hide" : u"BtnCap_OsciCursor2Show");
  SetChnButtons();
  SettingAct->setEnabled(connected && FOsciService->ServiceStatus() == dsStarted);
  SetActionCaption(SettingAct, u"ActCap_OsciSetting");
  SetActionCaption(DisSetAct, u"ActCap_OsciDisplay");
  EditProperties->setEnabled(connected && ActionRequest == 0);
  OpenInfoWindow->setEnabled(valid);
  ExportAct->setEnabled(valid && !FOsciClient->FOsciReadFlag);
  SetActionCaption(ExportAct, u"ActCap_OsciExportData");
  SetActionCaption(OpenInfoWindow, u"ActCap_OsciStatistic");
  SetActionCaption(EditProperties, u"ActCap_OsciEditProperties");
  SetActionCaption(FitViewAct, u"ActCap_OsciFitView");
  SetActionCaption(FitView2Act, u"ActCap_OsciFitViewSame");
}

void TOsciGraphView::SetStartImage(int Index) { SetImage(StartStopAct, LocalToolBarImageList, Index); }

void TOsciGraphView::StartStopActUpdate() {
  if (!IsConnected() || !DriveOnline()) {
    StartStopAct->setEnabled(false);
    SetStartImage(StartImage);
    return;
  }
  StartStopAct->setEnabled(true);
  switch (FOsciClient->ClientState) {
    case csReady:
      SetActionCaption(StartStopAct, u"ActCap_OsciStart");
      OsciStatus = 0;
      // The status panel shows the recording's own status below ("Ready" by then): a
      // "Ready" of its own first would flip the panel at every update.
      SetStartImage(StartImage);
      break;
    case csWaitForSrv:
    case csStop:
      SetActionCaption(StartStopAct, u"ActCap_OsciAbort");
      SetStartImage(AbortImage);
      OsciStatus = 1;
      break;
    case csStart: {
      const bool continuous = FOsciClient->FActGeneralSettings->FAcqMode == amContinuous;
      SetActionCaption(StartStopAct, continuous ? u"ActCap_OsciStop" : u"ActCap_OsciAbort");
      SetStartImage(continuous ? StopImage : AbortImage);
      OsciStatus = continuous ? 2 : 1;
      break;
    }
    case csAbort: break;
  }
  SetStatusText();
}

void TOsciGraphView::StartStopActExecute() {
  try {
    if (!IsConnected()) return;
    switch (OsciStatus) {
      case 0: {
        CheckSettings();
        // Its questions are modal: the recording may have gone meanwhile.
        if (!IsConnected()) return;
        FOsciClient->Start();
        if (DeviceManager()) DeviceManager()->SetGlobalSyncTrig(0, 0);
        const TGeneralSettings& active = *FOsciClient->FActGeneralSettings;
        for (int i = 0; i < GraphChannels; ++i) {
          QToolButton* button = EnableButtonsList[static_cast<std::size_t>(i)];
          const bool on = i < active.GetChanSetCount() && active.GetChannelSettings(i).FChannelOn;
          // A channel switched on since the last update shows up by itself.
          if (!button->isEnabled() && on) {
            button->setChecked(true);
            FOsciClient->FDisplaySettings->GetAxisDisInfoAt(i).FVisible = true;
          }
          button->setVisible(i < active.GetChanSetCount() && on);
          button->setEnabled(on);
        }
        break;
      }
      case 1: FOsciClient->Abort(); break;
      case 2: FOsciClient->Stop(); break;
      default: break;
    }
  } catch (const std::exception& e) {
    ShowMessage(Utf8ToWide(e.what()));
  }
}

void TOsciGraphView::CheckSettings() {
  MessageFlag = 0;
  FOsciService->FSendSyncTrigFlag = false;
  const bool status = FDevice->Sibling<TStatusService>("StatusService") != nullptr;
  const TGeneralSettings& settings = *FOsciClient->FGeneralSettings;
  const int channels = std::min(FOsciService->GetNumOfChan(), settings.GetChanSetCount());
  bool anyOn = false;
  for (int i = 0; i < channels; ++i) {
    const TChannelSettings& channel = settings.GetChannelSettings(i);
    anyOn = anyOn || channel.FChannelOn;
    if (status && channel.FChannelOn) ControlVar(channel.FVarMasterUPID);
  }
  const std::int32_t channelsFlag = std::exchange(MessageFlag, 0);
  const int triggers = std::min(FOsciService->GetNumOfTrigChan(), settings.GetTrigSetCount());
  for (int j = 0; j < triggers; ++j) {
    const TTriggerSettings& trigger = settings.GetTriggerSettings(j);
    if (status && trigger.FTriggerOn) ControlVar(trigger.FVarMasterUPID);
  }
  // The warnings are modal, and the recording may go while one is open: they come last.
  const std::int32_t triggersFlag = std::exchange(MessageFlag, channelsFlag);
  SendMessage(1);
  if (!anyOn) throw std::runtime_error("No channel selected!");
  MessageFlag = triggersFlag;
  SendMessage(2);
  if (!FOsciClient) return;
  try {
    if (!FVarChanged || FIgnoreChanged || !SettingsDifferFromVariables()) return;
    const TModalResult answer =
        MessageDlg(GetInfoSysText(u"Msg_OsciChangeInfo") + u"\r\n" + GetInfoSysText(u"Msg_OsciChangeQuestion"),
                   mtInformation, MsgDlgButton(mbYes) | MsgDlgButton(mbIgnore));
    if (answer == mrIgnore) FIgnoreChanged = true;
    if (answer != mrYes) return;
    FIgnoreChanged = false;
    if (EditSettings(nullptr)) UpdateDisplayInfo();
  } catch (const std::exception& e) {
    // The start goes on with the settings as they are.
    LogError(std::string("TOsciGraphView.CheckSettings: ") + e.what());
    ShowMessage(OsciErrorText);
  }
}

namespace {

// Whether a recorded variable's description differs from the drive's variable: numbers
// compare exactly.
template <class Settings>
bool VariableDiffers(const Settings& S, std::uint32_t Address, const TVarItem& Var, const TDirItem& Dir) {
  return Address != Var.FAddress || S.FVarScale != Var.GetScalewithFUPID() || S.FVarOffset != Var.GetOffset() ||
         S.FVarUnit != Var.GetUnitStr() || S.FVarType != Var.GetVarType() || S.FVarUPID != Var.FDeviceUPID ||
         S.FVarCaption != Var.FCaption || S.FDirCaption != Dir.FCaption;
}

}  // namespace

bool TOsciGraphView::SettingsDifferFromVariables() {
  const TVariableService* variables = FOsciService->VariableService();
  if (!variables) return false;
  const TGeneralSettings& settings = *FOsciClient->FGeneralSettings;
  bool differs = false;
  const int channels = std::min(FOsciService->GetNumOfChan(), settings.GetChanSetCount());
  for (int i = 0; i < channels; ++i) {
    const TChannelSettings& channel = settings.GetChannelSettings(i);
    const TDirItem* dir = variables->FindDir(channel.FDirName);
    const TVarItem* var = dir ? dir->FindVar(channel.FVarName) : nullptr;
    differs = differs || !var || VariableDiffers(channel, channel.FVarRamAddr, *var, *dir);
  }
  const int triggers = std::min(FOsciService->GetNumOfTrigChan(), settings.GetTrigSetCount());
  for (int j = 0; j < triggers; ++j) {
    const TTriggerSettings& trigger = settings.GetTriggerSettings(j);
    if (trigger.FTrigEvent == SyncTriggerEvent && trigger.FTriggerOn) FOsciService->FSendSyncTrigFlag = true;
    // A trigger's section may go; its variable may not.
    const TDirItem* dir = variables->FindDir(trigger.FDirName);
    if (!dir) continue;
    const TVarItem* var = dir->FindVar(trigger.FVarName);
    differs = differs || !var || VariableDiffers(trigger, trigger.FVarAddress, *var, *dir);
  }
  FVarChanged = false;
  return differs;
}

TOsciSetView& TOsciGraphView::SettingsDialog(TOsciClient* Preview) {
  TOsciSetView& dialog = OsciSetView(FUnits);
  dialog.FOsciService = FOsciService;
  dialog.FVariableService = FOsciService->VariableService();
  dialog.FParameterService = FOsciService->ParameterService();
  dialog.FRecording = FOsciClient;
  dialog.FClient = Preview;
  dialog.FSettings->SetProperties(*FOsciClient->FGeneralSettings);
  dialog.FDisplaySettings->SetProperties(*FOsciClient->FDisplaySettings);
  return dialog;
}

bool TOsciGraphView::EditSettings(TOsciClient* Recording) {
  if (!FOsciClient) return false;
  TOsciSetView& dialog = SettingsDialog(Recording);
  const std::u16string caption = GetInfoSysText(u"FormTi_OsciSettings");
  if (!caption.empty()) dialog.setWindowTitle(QString::fromStdU16String(caption));
  dialog.ShowPages(true, false);
  if (dialog.exec() != QDialog::Accepted) return false;
  FOsciClient->FGeneralSettings->SetProperties(*dialog.FSettings);
  return true;
}

void TOsciGraphView::DisSetActExecute() {
  if (!FOsciClient) return;
  TOsciSetView& dialog = SettingsDialog(FOsciClient);
  const std::u16string caption = GetInfoSysText(u"FormTi_DisplaySettings");
  dialog.setWindowTitle(caption.empty() ? QString("Display Settings") : QString::fromStdU16String(caption));
  dialog.FPrintSettings->SetProperties(*FOsciClient->FPrintSettings);
  dialog.FPrintSettings->DefaultLength = FOsciClient->FPrintSettings->DefaultLength;
  dialog.ShowPages(false, true);
  if (dialog.exec() != QDialog::Accepted) return;
  FOsciClient->FDisplaySettings->SetProperties(*dialog.FDisplaySettings);
  FOsciClient->FPrintSettings->SetProperties(*dialog.FPrintSettings);
  FOsciClient->FPrintSettings->DefaultLength = dialog.FPrintSettings->DefaultLength;
  UpdateDisplayInfo();
}

// Without math channels the new settings take effect with the next recording.
void TOsciGraphView::SettingActExecute() {
  if (!FOsciClient || !EditSettings(FOsciClient)) return;
  const TGeneralSettings& settings = *FOsciClient->FGeneralSettings;
  bool math = false;
  for (int i = 0; i < settings.GetChanSetCount(); ++i) math = math || settings.GetChannelSettings(i).FMathChannelOn;
  if (!math) return;
  FOsciService->RecalcMathChannels(*FOsciClient);
  RefreshChannelButtons();
  Redraw();
  UpdateDisplayInfo();
}

void TOsciGraphView::ControlVar(std::int32_t MasterUPID) {
  const auto* status = FDevice->Sibling<TStatusService>("StatusService");
  if (!status) return;
  // The areas' bounds belong to no area.
  if (MasterUPID > 0x1000 && MasterUPID < 0x1EFF) {
    if (!status->GetInstanceRunning(0)) MessageFlag = 1;
  } else if (MasterUPID > 0x2000 && MasterUPID < 0x2EFF) {
    if (MessageFlag != 1 && !status->GetInstanceRunning(1)) MessageFlag = 2;
  } else if (MasterUPID > 0x3000 && MasterUPID < 0x3EFF) {
    if (MessageFlag == 0 && !status->GetInstanceRunning(2)) MessageFlag = 3;
  }
}

void TOsciGraphView::SendMessage(int Kind) {
  static const char16_t* const Warnings[3][2] = {
      {u"MC software is not running but there are MC variables in the oscilloscope",
       u"MC software is not running but there is a MC variable in the trigger"},
      {u"Interface software is not running but there are interface variables in the oscilloscope",
       u"Interface software is not running but there is a interface variable in the trigger"},
      {u"Application software is not running but there are application variables in the oscilloscope",
       u"Application software is not running but there is a application variable in the trigger"},
  };
  if (MessageFlag < 1 || MessageFlag > 3 || Kind < 1 || Kind > 2) return;
  if (!FDevice || !FDevice->Sibling<TDeviceService>("TalkService")) return;
  MessageDlg(Warnings[MessageFlag - 1][Kind - 1], mtWarning, MsgDlgButton(mbOK));
}

void TOsciGraphView::SetStatusText() {
  if (!FOsciService) return;
  StatusPanels[1]->setText(QString::fromStdString(FOsciClient->FStatusInfo));
  UploadProgress->setVisible(FOsciClient->FOsciReadFlag);
  UploadProgress->setValue(FOsciClient->FReadProgress);
  const TParameterService* parameters = FOsciService->ParameterService();
  StatusPanels[2]->setText(parameters && parameters->ReadFlag ? "Please Wait! The parameters on the drive are being read."
                                                              : "");
}

void TOsciGraphView::UpdateWarningLabel() { WarningLabel->setVisible(FOsciClient && FOsciClient->FWarningBar); }

void TOsciGraphView::RefreshChannelButtons() {
  const TGeneralSettings& active = *FOsciClient->FActGeneralSettings;
  for (int i = 0; i < GraphChannels; ++i) {
    QToolButton* button = EnableButtonsList[static_cast<std::size_t>(i)];
    const bool on = i < active.GetChanSetCount() && active.GetChannelSettings(i).FChannelOn;
    button->setVisible(i < active.GetChanSetCount());
    button->setEnabled(on);
    button->setToolTip(on ? QString::fromStdString(active.GetChannelSettings(i).FVarCaption) : QString());
  }
}

// ---- Service clients ----

void TOsciGraphView::OsciServiceClientUpdate() {
  if (!FOsciClient) return;
  if (FOsciClient->FDataChanged) {
    UpdateDisplayInfo();
    Redraw();
  }
  if (FOsciService->ChangeInfo() & (1u << osiChanged)) {
    UpdateSettingsBox();
    Redraw();
  }
}

void TOsciGraphView::OsciServiceClientExecute() {
  const bool rename = ActionRequest == 1;
  ActionRequest = 0;
  FOsciServiceClient->Release();
  if (rename && FOsciClient) EditRecordingProperties(*FOsciClient, true);
}

void TOsciGraphView::ExportActExecute() {
  if (!FOsciClient) return;
  TExportInfoWindow& question = ExportInfoWindow();
  question.FormShow(LocalToolBarImageList);
  const int answer = question.exec();
  // The dialogs are modal: the recording may have gone meanwhile.
  if (!FOsciClient) return;
  switch (answer) {
    case mrYes: {
      const std::u16string name = ExecuteSaveDialog(u"Osci data files(*.csv)|*.csv", u".csv");
      if (name.empty() || !FOsciClient) return;
      FOsciClient->ExportDataToCSVFile(WideToPath(name));
      break;
    }
    // The commander exports the drive's configuration at its next update.
    case mrOk: FDevice->SaveRequest = true; break;
    default: break;
  }
}

void TOsciGraphView::ImportActExecute() {
  OsciGuarded("ImportActExecute", [this] {
    if (!FOsciClient) return;
    const std::u16string name = ExecuteOpenDialog(u"Osci data files(*.vxo)|*.vxo");
    // The dialog is modal: the recording may have gone meanwhile.
    if (name.empty() || !FOsciClient) return;
    const TRef<TSLStorageObject> file(TheStorageManager().GetObject(WideToAnsi(name)));
    FOsciClient->ImportDataFromFile(file.get());
  });
  OsciGuarded("ImportActExecute", [this] { UpdateDisplayInfo(); });
}

void TOsciGraphView::FFT_ActionExecute() {
  if (!FOsciClient) return;
  TFFTViewForm& window = FFTViewForm();
  int count = 0;
  for (const TChanDataViewer& viewer : ChanViewList) {
    const TChanData* channel = viewer.FChanData.get();
    if (!channel || !channel->FChannelOn) continue;
    std::vector<double> samples(static_cast<std::size_t>(std::max(channel->GetNumberOfValues(), 0)));
    for (std::size_t k = 0; k < samples.size(); ++k) samples[k] = channel->GetData(static_cast<std::int32_t>(k));
    window.Time = channel->FTimePerIndex;
    window.StartFFT(samples, count++);
  }
  window.ChannelCount = count;
  window.SetRecording(FOsciClient);
  window.show();
  window.raise();
  window.GenerateFFT();
}

void TOsciGraphView::OpenInfoWindowExecute() {
  if (!FOsciClient) return;
  TOsci_Info_Wnd& window = Osci_Info_Wnd();
  window.SetRecording(FOsciClient);
  // Shown again, it computes again.
  window.hide();
  window.show();
  window.raise();
}

void TOsciGraphView::EditPropertiesExecute() {
  if (!FOsciClient || ActionRequest != 0) return;
  ActionRequest = 1;
  FOsciServiceClient->Request();
}

void TOsciGraphView::VariableServiceUpdate() {
  FVarChanged = true;
  FIgnoreChanged = false;
}

// ---- The plot ----

void TOsciGraphView::SetupGeometry() {
  const int pixelsPerCm = static_cast<int>(std::lround(ScreenPixelsPerInch / 2.54));
  ViewControl->Setup(LogicalUnitsPerCm, pixelsPerCm);
  ViewControl->SetLogicalOffset(0, 0);
  ViewCtrlResize();
}

void TOsciGraphView::ViewCtrlResize() {
  if (!Document || ViewControl->SetupPending()) return;
  Document->FWidth = ViewControl->GetLogicalWidth();
  Document->FHeight = ViewControl->GetLogicalHeight();
  Document->FHeaderSpace = 0;
  Document->FFooterSpace = 0;
  Document->FLeftBorder = 400;
  Document->FTopBorder = 100;
  Document->FBottomBorder = 0;
  Document->FRightBorder = 0;
  ViewControl->Render();
  const int bodyWidth = Document->FWidth - Document->FLeftBorder - Document->FRightBorder;
  const int bodyHeight = Document->FHeight - Document->FTopBorder - Document->FBottomBorder;
  Settingsbox->FWidth = bodyWidth - BoxMargin;
  Settingsbox->FHeight = SettingsBoxHeight;
  Plotbox->FWidth = bodyWidth - BoxMargin;
  Plotbox->FHeight = bodyHeight - SettingsBoxHeight;
  ViewControl->Render();
}

const TDisplayUnit* TOsciGraphView::TimeUnit() const {
  if (!FUnits || !FOsciClient) return nullptr;
  const TBaseUnit* time = FUnits->GetBaseUnitWithName(u"Time");
  return time ? time->GetUnitWithName(Utf8ToWide(FOsciClient->FDisplaySettings->FAxisXDisInfo.FDispUnit)) : nullptr;
}

void TOsciGraphView::UpdateDisplayInfo() {
  if (!FOsciClient) return;
  const int shown = ShownChannels();
  const int serviceChannels = FOsciService->GetNumOfChan();
  const TDisplaySettings& display = *FOsciClient->FDisplaySettings;
  for (int i = 0; i < GraphChannels; ++i) {
    QToolButton* button = EnableButtonsList[static_cast<std::size_t>(i)];
    if (i < serviceChannels) {
      button->setChecked(display.GetAxisDisInfoAt(i).FVisible);
      ChannelHideArray[static_cast<std::size_t>(i)] = button->isChecked();
    } else {
      button->setChecked(false);
      button->setVisible(false);
    }
  }
  const TDisplayUnit* unit = TimeUnit();
  if (FOsciService->FGraphThickness == 0) FOsciService->FGraphThickness = DefaultGraphThickness;
  int visible = 0;
  for (int i = 0; i < GraphChannels; ++i) {
    TChanDataViewer& viewer = GetChanDataViews(i);
    TPLPlotGraph& graph = *viewer.FGraph;
    TPLPlotAxis& axis = *graph.FVertAxis;
    if (i >= shown || i >= FOsciClient->FActGeneralSettings->GetChanSetCount()) {
      axis.FVisible = false;
      graph.FVisible = false;
      continue;
    }
    const TChannelSettings& s = FOsciClient->FActGeneralSettings->GetChannelSettings(i);
    const TAxisDisplayInfo& d = display.GetAxisDisInfoAt(i);
    viewer.FTimeDisp = unit;
    graph.FColor = static_cast<TColor>(d.FColor);
    graph.FWidth = FOsciService->FGraphThickness;
    axis.FColor = graph.FColor;
    axis.FVisible = graph.FVisible = s.FChannelOn && d.FVisible;
    visible += graph.FVisible;
    axis.FCaption = s.FVarUnit;
    axis.FDivWidth = d.FDivWidth;
    axis.FSpaceValue = GraphAxisDivisions * axis.FDivWidth;
    axis.FDivOrigin = d.FOffset - axis.FSpaceValue / 2;
    axis.FStartValue = axis.FDivOrigin;
  }
  AdjustAxisPosition(visible);
  const TAxisDisplayInfo& x = display.FAxisXDisInfo;
  TPLPlotAxis& time = *Plotbox->DefaultHorzAxis();
  time.FColor = static_cast<TColor>(x.FColor);
  time.FDivWidth = TimeInUnit(unit, x.FDivWidth);
  time.FSpaceValue = GraphAxisDivisions * time.FDivWidth;
  time.FDivOrigin = TimeInUnit(unit, x.FOffset);
  time.FStartValue = time.FDivOrigin;
  time.FCaption = x.FDispUnit;
  Plotbox->FIncrTime = FOsciClient->FGeneralSettings->FIncrTime;
  UpdateSettingsBox();
  UpdateWarningLabel();
  SetGraphMode();
  Redraw();
}

void TOsciGraphView::AdjustAxisPosition(int Count) {
  const int left = Count / 2 + Count % 2;
  int placed = 0;
  for (int i = 0; i < ShownChannels(); ++i) {
    TPLPlotGraph& graph = *GetChanDataViews(i).FGraph;
    if (!graph.FVisible) continue;
    graph.FVertAxis->FStyle = placed++ < left ? pasLeft : pasRight;
  }
}

int TOsciGraphView::GetNumberOfActiveCursors() const {
  const TPLPlotGrid& grid = Plotbox->Grid();
  return grid.CursorVisible(grid.FYCursor1) + grid.CursorVisible(grid.FYCursor2);
}

void TOsciGraphView::UpdateSettingsBox() {
  Settingsbox->Clear();
  if (!FOsciClient) return;
  const TGeneralSettings& active = *FOsciClient->FActGeneralSettings;
  if (active.GetChanSetCount() > 0) AddChannelTable(active);
  Settingsbox->FFontIndex = ViewFISmall;
  Settingsbox->AddText(" ");
  Settingsbox->AddBreak();
  Settingsbox->FFontIndex = ViewFISmallBold;
  Settingsbox->AddText("Sampling Date: ");
  Settingsbox->FFontIndex = ViewFISmall;
  Settingsbox->AddText(FOsciClient->FSamplingDate + " ");
  Settingsbox->AddBreak();
  Settingsbox->FFontIndex = ViewFISmallBold;
  Settingsbox->AddText("Comment: ");
  Settingsbox->FFontIndex = ViewFISmall;
  std::string comment = FOsciClient->FComment;
  std::replace_if(comment.begin(), comment.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  Settingsbox->AddText(comment);
  Settingsbox->AddBreak();
  const TPrintSettings& print = *FOsciClient->FPrintSettings;
  if (print.Count() == 0) return;
  const TParameterService* parameters = FOsciService->ParameterService();
  Settingsbox->AddText("(Parameter Caption, UPID, Value):");
  for (int i = 0; i < print.Count(); ++i)
    Settingsbox->AddText("(" + print.ParameterInfoText(parameters, i, 1) + ", " + print.ParameterInfoText(parameters, i, 2) +
                         ", " + print.ParameterInfoText(parameters, i, 3) + ")  ");
}

void TOsciGraphView::AddChannelTable(const TGeneralSettings& Active) {
  const TDisplaySettings& display = *FOsciClient->FDisplaySettings;
  const int cursors = GetNumberOfActiveCursors();
  const bool firstVisible = Plotbox->Grid().CursorVisible(Plotbox->Grid().FYCursor1);
  static const int Columns[] = {1, 3, 6};
  TRef<TPLTable> table(new TPLTable(Settingsbox, Columns[cursors], CursorColumnWidth));
  table->SetColWidth(0, ChannelColumnWidth);
  if (cursors > 0) table->SetColWidth(1, GapColumnWidth);
  table->FFontIndex = ViewFISmallBold;
  table->GetDefaultBorder()->SetLines(0, 0, 0, 0);
  table->NextCell()->AddText("Channel");
  if (cursors == 1) {
    table->NextCell();
    table->NextCell()->AddText(firstVisible ? "Cursor1 Value" : "Cursor2 Value");
  } else if (cursors == 2) {
    table->NextCell();
    for (const char* head : {"Cursor1 Value", "Cursor2 Value", "Cursor2 - Cursor1", "Time2 - Time1"})
      table->NextCell()->AddText(head);
  }
  table->FFontIndex = ViewFISmall;
  for (int i = 0; i < Active.GetChanSetCount() && i < GraphChannels; ++i) {
    const TChannelSettings& s = Active.GetChannelSettings(i);
    TPLFont* font = Document->GetFont(SettingsBoxChannelFont[static_cast<std::size_t>(i)]);
    if (!s.FChannelOn) {
      font->FColor = OffChannelColor;
      font->FFont.setItalic(true);
      continue;
    }
    font->FColor = static_cast<TColor>(display.GetAxisDisInfoAt(i).FColor);
    font->FFont.setItalic(false);
    table->FFontIndex = font->FIndex;
    table->NextLine()->AddText(std::to_string(i + 1) + ": " + s.FDirCaption + " - " + s.FVarCaption);
    if (cursors == 0) continue;
    std::array<std::string, 4> texts;
    GetCursorInfo(i, texts[0], texts[1], texts[2], texts[3]);
    table->NextCell();
    if (cursors == 1) {
      table->NextCell()->AddText(firstVisible ? texts[0] : texts[1]);
      continue;
    }
    for (const std::string& text : texts) table->NextCell()->AddText(text);
  }
  table->Finish();
}

void TOsciGraphView::FitViewHorz() {
  try {
    const TDisplayUnit* unit = TimeUnit();
    TPLPlotAxis& time = *Plotbox->DefaultHorzAxis();
    time.FStartValue = TimeInUnit(unit, FOsciClient->FStartTime);
    time.FSpaceValue = TimeInUnit(unit, FOsciClient->FActGeneralSettings->FRecordingTime);
    time.FDivOrigin = time.FStartValue;
    time.FDivWidth = time.FSpaceValue / GraphAxisDivisions;
  } catch (const std::exception&) {
    // the time axis keeps its range
  }
}

bool TOsciGraphView::FitsChannel(int Index) const {
  const auto& channel = FOsciClient->ChannelLst[static_cast<std::size_t>(Index)];
  const bool selected = KeyPressed == 0 || (KeyPressed & (1u << Index)) != 0;
  return selected && channel && channel->FChannelOn;
}

void TOsciGraphView::FitView() {
  if (KeyPressed == 0) FitViewHorz();
  for (int i = 0; i < ShownChannels(); ++i) {
    if (!FitsChannel(i)) continue;
    double max = 0, min = 0;
    FOsciClient->ChannelLst[static_cast<std::size_t>(i)]->GetMaxMin(max, min);
    SetupYAxis(*GetChanDataViews(i).FGraph->FVertAxis, min, max, GraphAxisDivisions);
  }
  SaveDisplayInfo();
  UpdateCursorPosition();
  Redraw();
}

std::uint32_t TOsciGraphView::HeldDigits() {
  std::uint32_t keys = 0;
  for (int i = 0; i < GraphChannels; ++i)
    if (KeyHeld(Qt::Key_1 + i)) keys |= 1u << i;
  return keys;
}

void TOsciGraphView::FitViewActExecute() {
  KeyPressed = HeldDigits();
  FitView();
  KeyPressed = 0;
}

void TOsciGraphView::FitView2ActExecute() {
  KeyPressed = HeldDigits();
  FitView();
  std::vector<TChannelInfo> fitted;
  for (int i = 0; i < ShownChannels(); ++i)
    if (FitsChannel(i))
      fitted.emplace_back(FOsciClient->ChannelLst[static_cast<std::size_t>(i)].get(), GetChanDataViews(i).FGraph->FVertAxis.get());
  for (const TChannelInfo& c : fitted) {
    double max = 0, min = 0;
    c.Chan->GetMaxMin(max, min);
    std::vector<const TChannelInfo*> group;
    for (const TChannelInfo& other : fitted) {
      if (other.Chan->FVarUnit != c.Chan->FVarUnit) continue;
      double otherMax = 0, otherMin = 0;
      other.Chan->GetMaxMin(otherMax, otherMin);
      max = std::max(max, otherMax);
      min = std::min(min, otherMin);
      group.push_back(&other);
      for (const TChannelInfo* member : group) SetupYAxis(*member->Axis, min, max, GraphAxisDivisions);
    }
  }
  SaveDisplayInfo();
  UpdateCursorPosition();
  Redraw();
  KeyPressed = 0;
}

void TOsciGraphView::SaveDisplayInfo() {
  if (!FOsciClient) return;
  TDisplaySettings& display = *FOsciClient->FDisplaySettings;
  for (int i = 0; i < GraphChannels && i < display.YAxisCount(); ++i) {
    const TPLPlotGraph& graph = *GetChanDataViews(i).FGraph;
    TAxisDisplayInfo& d = display.GetAxisDisInfoAt(i);
    d.FVisible = graph.FVisible;
    d.FColor = static_cast<std::int32_t>(graph.FColor);
    d.FDivWidth = graph.FVertAxis->FDivWidth;
    d.FOffset = graph.FVertAxis->FStartValue + graph.FVertAxis->FSpaceValue / 2;
  }
  const TPLPlotAxis& time = *Plotbox->DefaultHorzAxis();
  const TDisplayUnit* unit = TimeUnit();
  display.FAxisXDisInfo.FColor = static_cast<std::int32_t>(time.FColor);
  display.FAxisXDisInfo.FDivWidth = unit ? unit->SelfToBase(time.FDivWidth) : time.FDivWidth;
  display.FAxisXDisInfo.FOffset = unit ? unit->SelfToBase(time.FStartValue) : time.FStartValue;
}

// ---- Zoom and mouse ----

int TOsciGraphView::BodyX(int X) const { return ViewControl->GetPxToLogX(X) - Document->GetBodyTextBox()->FLeft; }
int TOsciGraphView::BodyY(int Y) const { return ViewControl->GetPxToLogY(Y) - Document->GetBodyTextBox()->FTop; }

bool TOsciGraphView::InGrid(int Lx, int Ly) const {
  const TPLPlotGrid& grid = Plotbox->Grid();
  return Lx >= grid.FLeft && Lx <= grid.FLeft + grid.FWidth && Ly >= grid.FTop && Ly <= grid.FTop + grid.FHeight;
}

void TOsciGraphView::ShowZoomBand() {
  const QRect band = QRect(QPoint(FRect.Left, FRect.Top), QPoint(FRect.Right, FRect.Bottom)).normalized();
  ZoomBand->setGeometry(band);
  ZoomBand->setVisible(ZoomPermited);
}

void TOsciGraphView::ViewCtrlMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, bool Double, int X, int Y) {
  if (!ScrollBox1->hasFocus()) ScrollBox1->setFocus();
  ZoomPermited = ShiftPermited = false;
  ZoomBand->hide();
  if (Button != Qt::LeftButton) return;
  if (Double) return Redraw();
  if (Shift & Qt::ShiftModifier) {
    ShiftPermited = true;
    FRect.Left = X;
    FRect.Top = Y;
    return;
  }
  const int lx = BodyX(X);
  MoveCursor1 = MoveCursor2 = false;
  if (!InGrid(lx, BodyY(Y))) return;
  const int hit = CursorAt(lx);
  if (hit != 0) {
    (hit == 1 ? MoveCursor1 : MoveCursor2) = true;
    return;
  }
  ViewControl->grabMouse();
  ZoomPermited = true;
  FRect = {X, Y, X, Y};
  ShowZoomBand();
}

void TOsciGraphView::ViewCtrlMouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, int X, int Y) {
  ValidZoomArea = false;
  ViewControl->setCursor(CursorAt(BodyX(X)) != 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
  if ((Buttons & Qt::LeftButton) && (Shift & Qt::ShiftModifier)) {
    ViewControl->releaseMouse();
    ZoomPermited = false;
    ZoomBand->hide();
    if (!ShiftPermited) return;
    const TPLPlotGrid& grid = Plotbox->Grid();
    TPLPlotAxis& time = *Plotbox->DefaultHorzAxis();
    // The curves follow the pointer: right shows earlier times, down larger values.
    time.FStartValue += static_cast<double>(ViewControl->GetPxToLogX(FRect.Left - X)) / grid.FWidth * time.FSpaceValue;
    time.FDivOrigin = time.FStartValue;
    for (TChanDataViewer& viewer : ChanViewList) {
      TPLPlotAxis& axis = *viewer.FGraph->FVertAxis;
      axis.FStartValue += static_cast<double>(ViewControl->GetPxToLogY(Y - FRect.Top)) / grid.FHeight * axis.FSpaceValue;
      axis.FDivOrigin = axis.FStartValue;
    }
    FRect.Left = X;
    FRect.Top = Y;
    UpdateCursorPosition();
    SaveDisplayInfo();
    return Redraw();
  }
  if (Buttons != Qt::LeftButton || Shift != Qt::NoModifier) return;
  if (!ZoomPermited) {
    if ((MoveCursor1 || MoveCursor2) && InGrid(BodyX(X), BodyY(Y))) MoveCursorTo(MoveCursor1 ? 1 : 2, BodyX(X));
    return;
  }
  // The far corner follows the pointer, held at the grid's right and lower edges.
  const TPLPlotGrid& grid = Plotbox->Grid();
  const TPLTextBox& body = *Document->GetBodyTextBox();
  const int lx = BodyX(X), ly = BodyY(Y);
  if (lx >= grid.FLeft && lx <= grid.FLeft + grid.FWidth) FRect.Right = X;
  else if (lx > grid.FLeft + grid.FWidth) FRect.Right = ViewControl->GetLogToPxX(grid.FLeft + grid.FWidth + body.FLeft);
  if (ly >= grid.FTop && ly <= grid.FTop + grid.FHeight) FRect.Bottom = Y;
  else if (ly > grid.FTop + grid.FHeight) FRect.Bottom = ViewControl->GetLogToPxY(grid.FTop + grid.FHeight + body.FTop);
  ValidZoomArea = FRect.Bottom - FRect.Top > 2 && FRect.Right - FRect.Left > 2;
  ShowZoomBand();
}

void TOsciGraphView::ViewCtrlMouseUp(Qt::MouseButton Button, int X) {
  if (Button != Qt::LeftButton) return;
  ZoomBand->hide();
  if (MoveCursor1 || MoveCursor2) {
    const int n = MoveCursor1 ? 1 : 2;
    MoveCursor1 = MoveCursor2 = false;
    ViewControl->setCursor(Qt::ArrowCursor);
    const TPLPlotGrid& grid = Plotbox->Grid();
    const int lx = BodyX(X);
    if (lx >= grid.FLeft && lx <= grid.FLeft + grid.FWidth) MoveCursorTo(n, lx);
    return;
  }
  if (!ZoomPermited || !ValidZoomArea) return;
  ExecuteZoom();
  ZoomPermited = false;
  FRect = {};
  ViewControl->releaseMouse();
}

void TOsciGraphView::ScrollBox1MouseWheel(int Delta, int X, int Y) {
  if (++WheelCounter < WheelStepsPerZoom) return;
  WheelCounter = 0;
  const TPLPlotGrid& grid = Plotbox->Grid();
  const TPLTextBox& body = *Document->GetBodyTextBox();
  const int lx = BodyX(X), ly = BodyY(Y);
  const double r = Delta > 0 ? WheelZoomIn : WheelZoomOut;
  const auto round = [](double V) { return static_cast<int>(RoundToInt64(V)); };
  // The point under the pointer stays in place.
  FRect.Top = ViewControl->GetLogToPxY(ly - round((ly - grid.FTop) * r) + body.FTop);
  FRect.Bottom = ViewControl->GetLogToPxY(ly + round((grid.FTop + grid.FHeight - ly) * r) + body.FTop);
  FRect.Left = ViewControl->GetLogToPxX(lx - round((lx - grid.FLeft) * r) + body.FLeft);
  FRect.Right = ViewControl->GetLogToPxX(lx + round((grid.FLeft + grid.FWidth - lx) * r) + body.FLeft);
  KeyPressed = HeldDigits();
  XPressed = KeyHeld(Qt::Key_X);
  YPressed = KeyHeld(Qt::Key_Y);
  ExecuteZoom();
}

void TOsciGraphView::ZoomAxis(TPLPlotAxis& Axis, double Factor, double Offset) {
  if (Factor == 1.0 || Axis.FSpaceValue / (Factor * GraphAxisDivisions) < MinZoomDivision) return;
  Axis.FStartValue += Offset;
  Axis.FDivOrigin = Axis.FStartValue;
  Axis.FSpaceValue /= Factor;
  Axis.FDivWidth = Axis.FSpaceValue / GraphAxisDivisions;
}

void TOsciGraphView::ExecuteZoom() {
  const TPLPlotGrid& grid = Plotbox->Grid();
  const TPLTextBox& body = *Document->GetBodyTextBox();
  const double height = static_cast<double>(grid.FHeight) / ViewControl->GetPxToLogY(FRect.Bottom - FRect.Top);
  std::array<double, GraphChannels> factors;
  factors.fill(1.0);
  double timeFactor = 1.0;
  if (KeyPressed != 0) {
    for (int i = 0; i < GraphChannels; ++i)
      if (KeyPressed & (1u << i)) factors[static_cast<std::size_t>(i)] = height;
  } else {
    factors.fill(XPressed ? 1.0 : height);
    if (!YPressed) timeFactor = static_cast<double>(grid.FWidth) / ViewControl->GetPxToLogX(FRect.Right - FRect.Left);
  }
  KeyPressed = 0;
  TPLPlotAxis& time = *Plotbox->DefaultHorzAxis();
  ZoomAxis(time, timeFactor,
           time.FSpaceValue / grid.FWidth * (ViewControl->GetPxToLogX(FRect.Left) - grid.FLeft - body.FLeft));
  for (int i = 0; i < GraphChannels; ++i) {
    TPLPlotAxis& axis = *GetChanDataViews(i).FGraph->FVertAxis;
    ZoomAxis(axis, factors[static_cast<std::size_t>(i)],
             axis.FSpaceValue / grid.FHeight *
                 (grid.FTop + grid.FHeight + body.FTop - ViewControl->GetPxToLogY(FRect.Bottom)));
  }
  SaveDisplayInfo();
  UpdateCursorPosition();
  Redraw();
}

void TOsciGraphView::ChannelButtonClick(int Index) {
  if (!FOsciClient) return;
  FOsciClient->FDisplaySettings->GetAxisDisInfoAt(Index).FVisible =
      EnableButtonsList[static_cast<std::size_t>(Index)]->isChecked();
  UpdateDisplayInfo();
}

void TOsciGraphView::SaveDisplayActExecute() {
  if (!FOsciClient) return;
  if (!DisplayDict) DisplayDict = MakeRef<TSLDictionary>();
  FOsciClient->FDisplaySettings->SaveDataToDict(*DisplayDict);
}

void TOsciGraphView::RecallDisplaxActExecute() {
  if (DisplayDict && FOsciClient) FOsciClient->FDisplaySettings->SetProperties(TDisplaySettings(DisplayDict.get()));
  UpdateDisplayInfo();
}

void TOsciGraphView::SetChnButtons() {
  for (int i = 0; i < GraphChannels; ++i)
    SetButtonHint(EnableButtonsList[static_cast<std::size_t>(i)],
                  ChannelHideArray[static_cast<std::size_t>(i)] ? u"BtnCap_OsciChnHide" : u"BtnCap_OsciChnShow");
}

double TOsciGraphView::EvalDispTimeFactor() const { return FOsciClient->FDisplaySettings->DispTimeFactor(); }

double TOsciGraphView::NextOsciTime(double X) const {
  const TChanData* reference = nullptr;
  for (const auto& channel : FOsciClient->ChannelLst)
    if (channel && channel->FChannelOn) {
      reference = channel.get();
      break;
    }
  if (!reference || reference->GetNumberOfValues() == 0) return 0;
  const double k = EvalDispTimeFactor();
  const auto at = [&](std::int32_t I) { return (reference->FStartTime + I * reference->FTimePerIndex) * k; };
  const std::int32_t count = reference->GetNumberOfValues();
  std::int32_t i = 0;
  while (i < count && at(i) <= X) ++i;
  if (i == count) return at(count - 1);
  if (i == 0) return at(0);
  return X - at(i - 1) < at(i) - X ? at(i - 1) : at(i);
}

void TOsciGraphView::SetGraphMode() {
  static const TGraphMode Modes[] = {pgmNormal, pgmDrawDot, pgmDrawDotLine};
  const std::int32_t status = FOsciService ? FOsciService->FDotLineStatus : -1;
  if (status < 0 || status > 2) return;
  for (TChanDataViewer& viewer : ChanViewList) viewer.FGraph->FMode = Modes[status];
}

// ---- Cursors ----

TOsciGraphView::TCursor TOsciGraphView::Cursor(int N) {
  TPLPlotGrid& grid = Plotbox->Grid();
  if (N == 1)
    return {FOsciClient->FCursor1Enable, FOsciClient->FCursor1TimePosition,
            grid.FYCursor1, SetCursor1Pos, Cursor1OnOff, Cursor1Hide};
  return {FOsciClient->FCursor2Enable, FOsciClient->FCursor2TimePosition,
          grid.FYCursor2, SetCursor2Pos, Cursor2OnOff, Cursor2Hide};
}

int TOsciGraphView::CursorAt(int Lx) const {
  const TPLPlotGrid& grid = Plotbox->Grid();
  const TPLPlotAxis& time = *Plotbox->DefaultHorzAxis();
  for (const auto& [n, cursor] : {std::pair<int, const TPLYCursor*>{1, &grid.FYCursor1}, {2, &grid.FYCursor2}})
    if (grid.CursorVisible(*cursor) && std::abs(Lx - time.PcToLcX(cursor->FXPosition)) < CursorCatch) return n;
  return 0;
}

void TOsciGraphView::MoveCursorTo(int N, int Lx) {
  if (!FOsciClient) return;
  Cursor(N).Time = NextOsciTime(Plotbox->DefaultHorzAxis()->LcToPcX(Lx));
  CursorsChanged();
}

void TOsciGraphView::CursorsChanged() {
  NoteCursorMoves();
  UpdateCursorPosition();
  UpdateSettingsBox();
  Redraw();
}

void TOsciGraphView::ToggleCursorVisibility(int N) {
  if (!FOsciClient) return;
  TCursor cursor = Cursor(N);
  cursor.Enable = !cursor.Enable;
  cursor.Grid.FShow = cursor.Enable;
  cursor.Grid.FXPosition = cursor.Time;
  if (cursor.Grid.FShow && !Plotbox->Grid().CursorVisible(cursor.Grid)) {
    // Out of view: onto the sample nearest the third division line.
    const TPLPlotAxis& time = *Plotbox->DefaultHorzAxis();
    cursor.Time = cursor.Grid.FXPosition = NextOsciTime(time.FDivOrigin + 2 * time.FDivWidth);
  }
  // The button, the edit box's time (none when off) and the grid follow.
  CursorsChanged();
  ShowStatisticsWarning();
}

void TOsciGraphView::NoteCursorMoves() {
  if (!FOsciClient || !FOsciClient->FOsciService || !FOsciClient->FActGeneralSettings) return;
  // A failed sample time leaves the warning as it is.
  try {
    const double sampleTime = FOsciClient->GetSampleTime();
    for (auto [now, old] : {std::pair{&FOsciClient->FCursor1TimePosition, &FOsciClient->FCursor1TimePosOld},
                            std::pair{&FOsciClient->FCursor2TimePosition, &FOsciClient->FCursor2TimePosOld}}) {
      if (std::abs(*now - *old) <= sampleTime) continue;
      *old = *now;
      return ShowStatisticsWarning();
    }
  } catch (const std::exception&) {
  }
}

void TOsciGraphView::SetYCursorPos(int N, bool ShowError) {
  if (!FOsciClient) return;
  TCursor cursor = Cursor(N);
  try {
    cursor.Time = NextOsciTime(StrToFloat(cursor.Edit->text().toStdString()));
    cursor.Enable = true;
  } catch (const EConvertError& e) {
    if (ShowError) {
      ShowMessage(Utf8ToWide(e.what()));
      // The cursor's time back in the box, selected for another try.
      CursorsChanged();
      cursor.Edit->setFocus();
      return cursor.Edit->selectAll();
    }
    cursor.Enable = false;
  }
  CursorsChanged();
}

void TOsciGraphView::UpdateCursorPosition() {
  if (!FOsciClient) return;
  TPLPlotGrid& grid = Plotbox->Grid();
  for (const int n : {1, 2}) {
    TCursor cursor = Cursor(n);
    cursor.Grid.FXPosition = cursor.Time;
    cursor.Grid.FShow = cursor.Enable;
    cursor.Button->setChecked(cursor.Enable);
    cursor.Hide = cursor.Enable;
    // A cursor that is off shows no time; one out of view keeps its own.
    if (!cursor.Enable) cursor.Edit->clear();
    if (!grid.CursorVisible(cursor.Grid)) continue;
    cursor.Edit->setText(CursorTimeText(cursor.Time));
    cursor.Grid.FIndex = cursor.Grid.FXPosition;
  }
}

std::optional<double> TOsciGraphView::ValueAt(int Index, double T) const {
  const TChanDataViewer& viewer = ChanViewList[static_cast<std::size_t>(Index)];
  const TChanData& channel = *viewer.FChanData;
  const double start = TimeInUnit(viewer.FTimeDisp, channel.FStartTime);
  const double dt = TimeInUnit(viewer.FTimeDisp, channel.FTimePerIndex);
  const std::int32_t n = channel.GetNumberOfValues();
  const double k = std::trunc((T - start) / dt);
  if (!(k >= 0) || k > n - 1) return std::nullopt;
  const auto i = static_cast<std::int32_t>(k);
  if (i == n - 1) return channel.GetData(i);
  const double ti = start + i * dt;
  return channel.GetData(i) + (channel.GetData(i + 1) - channel.GetData(i)) / dt * (T - ti);
}

std::string TOsciGraphView::CursorValueText(int Index, double Value, bool Hex, std::int32_t Size) const {
  const TChanData& channel = *GetChanData(Index);
  if (Hex) return HexText(RawWithSize(channel.EncodeValue(Value), Size), Size);
  std::string name;
  if (channel.FVarType == vtcUInt8Enum || channel.FVarType == vtcUInt16Enum)
    name = EvaluateEnumString(Index, static_cast<std::int32_t>(RoundToInt64(Value)));
  return FormatSettingNumber(Value, 3) + " " + channel.FVarUnit + " " + name;
}

bool TOsciGraphView::GetCursorInfo(int Index, std::string& S1, std::string& S2, std::string& S3,
                                   std::string& S4) const {
  if (!FOsciClient || !FOsciClient->FValidData || Index >= ShownChannels() || !GetChanData(Index)) return false;
  const TPLPlotGrid& grid = Plotbox->Grid();
  const bool first = grid.CursorVisible(grid.FYCursor1), second = grid.CursorVisible(grid.FYCursor2);
  const TChannelSettings& active = FOsciClient->FActGeneralSettings->GetChannelSettings(Index);
  const std::int32_t size = active.FVarSize;
  if (first != second) {
    const std::optional<double> v = ValueAt(Index, first ? grid.FYCursor1.FXPosition : grid.FYCursor2.FXPosition);
    if (!v) return false;
    (first ? S1 : S2) = CursorValueText(Index, *v, active.FVarDisplayModeStr == "HEX", size);
    return true;
  }
  if (!first) return false;
  const std::optional<double> v1 = ValueAt(Index, grid.FYCursor1.FXPosition);
  const std::optional<double> v2 = ValueAt(Index, grid.FYCursor2.FXPosition);
  if (!v1 || !v2) return false;
  const bool hex = FOsciClient->FGeneralSettings->GetChannelSettings(Index).FVarDisplayModeStr == "HEX";
  S1 = CursorValueText(Index, *v1, hex, size);
  S2 = CursorValueText(Index, *v2, hex, size);
  const TChanData& channel = *GetChanData(Index);
  S3 = hex ? DifferenceHexText(channel.EncodeValue(*v2) - channel.EncodeValue(*v1), size)
           : FormatSettingNumber(*v2 - *v1, 3) + " " + channel.FVarUnit;
  const TDisplayUnit* unit = ChanViewList[static_cast<std::size_t>(Index)].FTimeDisp;
  S4 = FormatSettingNumber(grid.FYCursor2.FXPosition - grid.FYCursor1.FXPosition, 3) + " " +
       (unit ? WideToUtf8(unit->Name()) : std::string("s"));
  return true;
}

std::string TOsciGraphView::EvaluateEnumString(int Index, std::int32_t Value) const {
  try {
    const TChanData& channel = *GetChanData(Index);
    const std::size_t colon = channel.FVarCap.find(':');
    if (colon == std::string::npos) return {};
    const TVariableService* variables = FOsciService->VariableService();
    const TVarItem* var = variables ? variables->FindVariable(channel.FVarCap.substr(colon + 2)) : nullptr;
    if (!var) return {};
    const TEnumDirVarItem* enumeration = channel.FVarType == vtcUInt8Enum
                                             ? static_cast<const TEnumDirVarItem*>(dynamic_cast<const TEnumDir8VarItem*>(var))
                                             : dynamic_cast<const TEnumDir16VarItem*>(var);
    if (!enumeration)
      throw std::runtime_error("TOsciGraphView.EvaluateEnumString: not an enumeration of the channel's width");
    for (const TEnumChildVarItem* child = enumeration->FirstChild(); child; child = child->FNext.get())
      if (child->FChildValue == Value) return child->FChildName;
  } catch (const std::exception& e) {
    // The cursor's text goes on without a name.
    LogError(e.what());
    ShowMessage(OsciErrorText);
  }
  return {};
}

const TChanData* TOsciGraphView::GetChanData(int Index) const {
  return ChanViewList[static_cast<std::size_t>(Index)].FChanData.get();
}

void TOsciGraphView::Redraw() {
  if (!ViewControl->SetupPending()) ViewControl->Render();
  ViewControl->update();
}

}  // namespace vt
