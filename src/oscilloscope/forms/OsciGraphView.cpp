// The graph window's construction, layout, showing and hiding, its actions and their
// update, the status bar and the service clients' notices; see OsciGraphView.h. The plot
// is in OsciGraphPlotting.cpp, zoom, mouse and cursors in OsciGraphCursors.cpp, starting
// and stopping in OsciGraphRecording.cpp, export and import in OsciGraphExport.cpp and
// the printout in GraphPrinting.cpp.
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
#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

#include "devices/DeviceManager.h"
#include "devices/services/StatusService.h"
#include "oscilloscope/ChannelData.h"
#include "oscilloscope/OscilloscopeManager.h"
#include "oscilloscope/OscilloscopeService.h"
#include "oscilloscope/Recording.h"
#include "oscilloscope/forms/ExportInfoWindow.h"
#include "oscilloscope/forms/FFTView.h"
#include "oscilloscope/forms/HeldKeys.h"
#include "oscilloscope/forms/OsciActions.h"
#include "oscilloscope/forms/OsciGraphViewParts.h"
#include "oscilloscope/forms/OsciInfoWindow.h"
#include "oscilloscope/forms/OsciItemsView.h"
#include "oscilloscope/forms/OsciSetView.h"
#include "oscilloscope/forms/SetNameDialog.h"
#include "oscilloscope/forms/TimeDifferenceDialog.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitManager.h"
#include "platform/Dialogs.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/forms/Captions.h"
#include "runtime/forms/GuardedApplication.h"
#include "runtime/forms/ViewControl.h"
#include "runtime/objects/SoleInstance.h"
#include "runtime/settings/ApplicationState.h"
#include "runtime/tasks/Services.h"
#include "ui/ImageList.h"
#include "ui/forms/NamedControl.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

// Positions in LocalToolBarImageList. The factory sets that list after the constructor has run, so
// Show is where the actions get their images from it.
constexpr int FitViewImage = 65;
constexpr int FitViewSameImage = 165;
constexpr int SettingImage = 73;
constexpr int ExportImage = 64;
constexpr int SaveDisplayImage = 125;
constexpr int RecallDisplayImage = 124;
constexpr int StatisticImage = 167;
// One image per channel in channel order. The numbers do not run on, so they cannot be computed
// from the channel. Raising GraphChannels without adding entries here would leave the new ones at
// 0.
constexpr int ChannelImages[GraphChannels] = {101, 104, 102, 103, 153, 154, 155, 156};
// The form's client area.
constexpr int FormWidth = 1461;
constexpr int FormHeight = 800;

}  // namespace

// ---- The factory ----

void InstallOscilloscopeViews(const TUnitManager* Units) {
  // Without a manager there is nothing to register with, so no factory is made either.
  if (!OsciManager) return;
  // SoleInstance owns the factory while the manager gets a plain pointer to it, so the factory has
  // to outlive its registration; RemoveOscilloscopeViews keeps that order.
  SoleInstance<TOsciGraphViewFactory>() = std::make_unique<TOsciGraphViewFactory>(Units);
  OsciManager->RegisterGraphView(SoleInstance<TOsciGraphViewFactory>().get());
  SoleInstance<TOsciItemsViewFactory>() = std::make_unique<TOsciItemsViewFactory>();
  OsciManager->RegisterItemView(SoleInstance<TOsciItemsViewFactory>().get());
}

// Takes the factories out of the manager before destroying them, as it would otherwise keep
// pointers to freed objects. The rest runs without a manager too, so this can be called after the
// manager is gone.
void RemoveOscilloscopeViews() {
  if (OsciManager) {
    OsciManager->RegisterGraphView(nullptr);
    OsciManager->RegisterItemView(nullptr);
  }
  SoleInstance<TOsciGraphViewFactory>().reset();
  SoleInstance<TOsciItemsViewFactory>().reset();
  // The dialogs and side windows are reached through free functions and are not members of a graph
  // view, so destroying the views does not free them.
  FreeOsciSetView();
  FreeSetNameDlg();
  FreeTimeDifDlgForm();
  FreeOsci_Info_Wnd();
  FreeExportInfoWindow();
  FreeFFTViewForm();
}

// The view is declared outside the guarded step so that the result can leave the lambda. It stays
// null when the step ends before the assignment.
std::unique_ptr<TApplicationView> TOsciGraphViewFactory::CreateApplicationView(QWidget* ACommander,
                                                                              TFormList& AFormList) {
  std::unique_ptr<TApplicationView> view;
  OsciGuarded("TOsciGraphViewFactory.CreateApplicationView", [&] {
    auto form = std::make_unique<TOsciGraphView>(FUnits);
    // Kept because form is moved into the application view two steps on, while
    // OfferCommanderActions still needs the graph view itself.
    TOsciGraphView* f = form.get();
    form->TreeAppParent = ACommander;
    // Null without a device manager; Show then leaves the channel buttons without icons.
    form->LocalToolBarImageList = DeviceManager() ? DeviceManager()->ModelManager().ImageList() : nullptr;
    view = MakePanelAndStatusView(this, ACommander, AFormList, std::move(form));
    OfferCommanderActions(*view, f);
  });
  return view;
}

// ---- The form ----

TOsciGraphView::TOsciGraphView(const TUnitManager* Units) : FUnits(Units) {
  // The constructor makes just the Qt controls and their connections. The document, the plot, the
  // view control and the service clients come with vaCreate, the recording with vaShow. Until then
  // those pointers are null, which is why handlers that can run earlier test them.
  setObjectName("OsciGraphView");
  setWindowTitle("Oscilloscope");
  resize(FormWidth, FormHeight);
  WatchHeldKeys();
  QVBoxLayout* panelLayout = NewLentPanel(this, Panel);

  // These texts stand until UpdateActions finds the captions changed and sets them by key. The
  // import and FFT actions have no key there and keep the text given here.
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
  // Qt matches a shortcut of this context against the widgets the action was added to, while the
  // focus is in one of them or its children. Without this line Ctrl+E would have no such widget in
  // the panel.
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
  // Hides whatever entry was added last, so it must directly follow the import's ToolButton call.
  // A button added in between would be hidden in its place.
  StandardTlb->actions().constLast()->setVisible(false);
  StandardTlb->addSeparator();
  ToolButton(StandardTlb, "SetTtb", SettingAct);
  ToolButton(StandardTlb, "DispSetTtb", DisSetAct);
  StandardTlb->addSeparator();
  // Names and captions count from 1, the lists from 0: i = 0 makes "Ch1EnableBtn" with the text
  // CH1 and lands in EnableButtonsList[0].
  for (int i = 0; i < GraphChannels; ++i) {
    const std::string name = "Ch" + std::to_string(i + 1) + "EnableBtn";
    QToolButton* button = Named(new QToolButton(StandardTlb), name.c_str());
    button->setCheckable(true);
    button->setIconSize(QSize(32, 32));
    button->setText(QString("CH%1").arg(i + 1));
    // Just the number is noted here; the icon itself is set in Show, once the image list is known.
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
    // Lets eventFilter see the focus leave the field, which takes the typed time over without
    // Enter.
    edit->installEventFilter(this);
    StandardTlb->addWidget(button);
    StandardTlb->addWidget(edit);
    (n == 1 ? Cursor1OnOff : Cursor2OnOff) = button;
    (n == 1 ? SetCursor1Pos : SetCursor2Pos) = edit;
    // The clicked signal comes from the user and not from setChecked, so code that sets the
    // button's state does not toggle the cursor again. The lambda copies n, since the loop
    // variable is gone by the time it runs.
    connect(button, &QToolButton::clicked, this,
            [this, n] { OsciGuarded("CursorOnOffClick", [this, n] { ToggleCursorVisibility(n); }); });
    // Enter passes true, so a text that is no number is reported; leaving the field passes false
    // and switches the cursor off instead.
    connect(edit, &QLineEdit::returnPressed, this,
            [this, n] { OsciGuarded("SetCursorPosKeyPress", [this, n] { SetYCursorPos(n, true); }); });
  }
  ToolButton(StandardTlb, "OpenInfoBtn", OpenInfoWindow);
  OsciNameEdt = Named(new QLineEdit(StandardTlb), "OsciNameEdt");
  OsciNameEdt->setFixedWidth(200);
  // The field just displays the recording's name; renaming goes through EditPropertiesExecute.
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
  // One minimum width per status panel. The loop runs over StatusPanels, so another panel there
  // needs another width here, or the read goes past the end of this array.
  const int widths[] = {120, 500, 100};
  for (std::size_t i = 0; i < StatusPanels.size(); ++i) {
    StatusPanels[i] = Named(new QLabel(StatusBar), ("StatusPanel" + std::to_string(i)).c_str());
    StatusPanels[i]->setMinimumWidth(widths[i]);
    StatusBar->addWidget(StatusPanels[i]);
  }
  // The first panel keeps this text. SetStatusText fills the second with the recording's status
  // and the third with the note that parameters are being read.
  StatusPanels[0]->setText("Oscilloscope");
  StatusPanels[2]->setAlignment(Qt::AlignRight);
  UploadProgress = Named(new QProgressBar(StatusBar), "UploadProgress");
  // FReadProgress goes into the bar unchanged, so it has to be a percentage; QProgressBar ignores
  // a value outside its range.
  UploadProgress->setRange(0, 100);
  UploadProgress->setVisible(false);
  StatusBar->addPermanentWidget(UploadProgress);
  // Relies on the form having a layout by now, so it must stay after the NewLentPanel call at the
  // top.
  this->layout()->addWidget(StatusBar);

  connect(StartStopAct, &QAction::triggered, this, [this] { StartStopActExecute(); });
  connect(FitViewAct, &QAction::triggered, this,
          [this] { OsciGuarded("FitViewActExecute", [this] { FitViewActExecute(); }); });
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
    // Handled here and not through OsciGuarded, so that the message box carries the exception's
    // own words, read as UTF-8.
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
  // The idle check can come before AppView is set and while the view is hidden; the actions are
  // then left as they are.
  ConnectIdleCheck(this, [this] {
    if (AppView && AppView->Visible()) UpdateActions();
  });
}

// Defined here because the header just declares TServiceClient, and the unique_ptr members need
// the complete type to delete their clients.
TOsciGraphView::~TOsciGraphView() = default;

// Serves two sources: the cursor edit fields, for their loss of focus, and the view control, for
// resizing, mouse and wheel. Mouse events of the view control end here with true. Its resize and
// wheel events are handled and then passed on, as are all events of the edit fields.
bool TOsciGraphView::eventFilter(QObject* Watched, QEvent* Event) {
  // The edit fields exist from the constructor on, the plot from Create on, so focus may leave a
  // field while there is no grid yet to put a cursor on.
  if (Event->type() == QEvent::FocusOut && Plotbox && (Watched == SetCursor1Pos || Watched == SetCursor2Pos)) {
    const int n = Watched == SetCursor1Pos ? 1 : 2;
    OsciGuarded("SetCursorPosExit", [this, n] { SetYCursorPos(n, false); });
  }
  if (Watched != ViewControl) return QWidget::eventFilter(Watched, Event);
  switch (Event->type()) {
    case QEvent::Resize: OsciGuarded("ViewCtrlResize", [this] { ViewCtrlResize(); }); break;
    case QEvent::MouseButtonPress:
    // Qt sends a double-click event in place of the second press, so both take the same path and
    // are told apart by the flag.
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
      // The vertical turn alone is passed on, so a purely horizontal wheel movement arrives with a
      // Delta of 0.
      OsciGuarded("ScrollBox1MouseWheel", [&] { ScrollBox1MouseWheel(wheel->angleDelta().y(), at.x(), at.y()); });
      break;
    }
    default: break;
  }
  return QWidget::eventFilter(Watched, Event);
}

// vaCreate has to come first: Show writes to the graphs and connects the service clients that
// Create makes. Show throws when its entry holds no recording, and that exception ends up in the
// guard here.
void TOsciGraphView::ApplicationExecute(TAppViewAction Action) {
  switch (Action) {
    case vaCreate: OsciGuarded("vaCreate", [this] { Create(); }); break;
    case vaShow: OsciGuarded("vaShow", [this] { Show(); }); break;
    case vaHide: OsciGuarded("vaHide", [this] { Hide(); }); break;
    default: break;
  }
}

// Builds what stays the same for every recording shown: the document with the plot frame and then
// the settings frame, one graph with its own value axis per channel, the view control, and the
// service clients, still unconnected. Show later ties a recording to it.
void TOsciGraphView::Create() {
  Document = TRef<TPLDocument>(new TPLDocument);
  // Needs the new Document, because the fonts and pens are created in it.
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
    // The plot box already has a vertical axis, which channel 1 takes; seven more are created, so
    // eight channels get eight axes and none is left over.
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
  // Without tracking, Qt reports mouse moves only while a button is held.
  ViewControl->setMouseTracking(true);
  // A child of the view control, so its geometry is in the same pixels as the mouse positions and
  // FRect.
  ZoomBand = Named(new QRubberBand(QRubberBand::Rectangle, ViewControl), "ZoomBand");
  FOsciServiceClient = std::make_unique<TServiceClient>();
  FOsciServiceClient->OnUpdate = [this](TServiceClient*) {
    OsciGuarded("OsciServiceClientUpdate", [this] { OsciServiceClientUpdate(); });
  };
  // Called when the service gives this client the turn it asked for with Request; OnUpdate above
  // is for the service's notices.
  FOsciServiceClient->OnExecute = [this](TServiceClient*) {
    OsciGuarded("OsciServiceClientExecute", [this] { OsciServiceClientExecute(); });
  };
  FVarClient = std::make_unique<TServiceClient>();
  FVarClient->OnUpdate = [this](TServiceClient*) { VariableServiceUpdate(); };
  FOldDevName.clear();
}

void TOsciGraphView::InitDocument() {
  const std::string face = ApplicationState().MainFont;
  // The numbers returned belong to this document. Printing works with a document of its own and
  // keeps its fonts separately in the PrintFI fields.
  ViewFISmall = Document->CreateFont(face, 300, 0);
  ViewFISmallBold = Document->CreateFont(face, 300, fsBold);
  ViewFIBig = Document->CreateFont(face, 500, 0);
  ViewFIBigBold = Document->CreateFont(face, 500, fsBold);
  for (int& font : SettingsBoxChannelFont) font = Document->CreateFont(face, 300, 0);
  for (const int width : {0, 10, 15, 20, 30}) Document->CreatePen(width);
  Document->FAutoTabSize = 400;
}

// Ties the window to the recording of the commander's current entry. Recording, service and device
// are set first, since everything below reads them; the channel data is next, then the
// connections, the geometry and the display. LeaveServices undoes the connections and the window
// count.
void TOsciGraphView::Show() {
  FOsciClient = AppView->Model() ? AppView->Model()->Data().As<TOsciClient>() : nullptr;
  // FOsciClient is null at this point, so handlers that run after the failed show find no
  // recording.
  if (!FOsciClient) throw std::runtime_error("TOsciGraphView: the entry holds no recording");
  FOsciService = FOsciClient->FOsciService;
  if (!FOsciService) throw std::runtime_error("TOsciGraphView: the recording has no service");
  FDevice = FOsciService->Device();
  const int shown = ShownChannels();
  for (int i = 0; i < GraphChannels; ++i) {
    TChanDataViewer& viewer = GetChanDataViews(i);
    viewer.FChanData = i < shown ? FOsciClient->ChannelLst[static_cast<std::size_t>(i)] : nullptr;
    // Hidden until UpdateDisplayInfo below sets the graphs, so that no curve of the recording
    // shown before is carried over.
    viewer.FGraph->FVisible = false;
  }
  RefreshChannelButtons();
  // A service may have no variable service; the variables' client then stays unconnected, which
  // LeaveServices allows for.
  if (TVariableService* variables = FOsciService->VariableService()) FVarClient->Connect(&variables->Provider());
  // Counts as changed on every show, so the next start compares the settings with the variable
  // list even if no notice came.
  FVarChanged = true;
  // Made after FOsciClient is set, since the notices read it. Hide and LeaveServices later take
  // this connection as the sign that the service still exists.
  FOsciServiceClient->Connect(&FOsciService->Provider());
  SetupGeometry();
  // Does nothing when called; Hide takes it out again.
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
    // Without a list or an image the icon is not touched, and a button that never had one shows
    // its text, such as CH1.
    const QImage image = LocalToolBarImageList ? LocalToolBarImageList->Image(ChannelImages[i]) : QImage();
    if (!image.isNull()) EnableButtonsList[static_cast<std::size_t>(i)]->setIcon(QIcon(QPixmap::fromImage(image)));
  }
  // The print list before the settings box that lists it.
  FOsciClient->FPrintSettings->InitDefaultList(FOsciService->ParameterService(), FOsciService->VariableService());
  UpdateCursorPosition();
  UpdateDisplayInfo();
  UpdateWarningLabel();
  // Several windows may show recordings of one service. Each show adds one to the count and
  // LeaveServices takes one off, so the active recording lasts until the last window leaves.
  FOsciService->FActiveClient = FOsciClient;
  ++FOsciService->FWindowCounter;
  if (FDevice->Name() != FOldDevName) FOldDevName = FDevice->Name();
  OsciNameEdt->setText(QString::fromStdString(FOsciClient->FName));
  SetStatisticsRecording(FOsciClient);
  // Brings the tool bar up to date at once instead of at the next idle check.
  UpdateActions();
}

void TOsciGraphView::Hide() {
  // A recording lives no longer than its service, so it is written to only while the connection
  // stands. Both steps must precede LeaveServices, which disconnects. Saving the axes lets the
  // next show bring back the same view.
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
  // With two windows the count goes from 2 to 1 and the active recording stays; when the second
  // leaves, the count becomes 0 and the recording is cleared.
  if (FOsciService->FWindowCounter > 1) {
    --FOsciService->FWindowCounter;
  } else {
    FOsciService->FWindowCounter = 0;
    FOsciService->FActiveClient = nullptr;
  }
}

// Called by the FRecordingFreed watch when the recording shown is being freed, so nothing here
// reads the recording. LeaveServices comes first, as it still needs FOsciService.
void TOsciGraphView::LetGo() {
  LeaveServices();
  FOsciClient = nullptr;
  FOsciService = nullptr;
  FDevice = nullptr;
  // Drops a rename that still waits for the service, since its recording is gone.
  ActionRequest = 0;
  for (TChanDataViewer& viewer : ChanViewList) {
    viewer.FChanData = nullptr;
    if (viewer.FGraph) viewer.FGraph->FVisible = false;
  }
  OsciNameEdt->clear();
  // Before Create there is no document to empty or draw.
  if (!ViewControl) return;
  UpdateSettingsBox();
  Redraw();
  UpdateActions();
}

// ---- Actions ----

bool TOsciGraphView::IsConnected() const { return FOsciClient && FOsciClient->Connected(); }

// A missing device or status service counts as offline.
bool TOsciGraphView::DriveOnline() const {
  const auto* status = FDevice ? FDevice->Sibling<TStatusService>("StatusService") : nullptr;
  return status && status->GetOnline();
}

// Caps the count at the window's eight channels as well: a drive with 4 channels and a recording
// with 8 give 4. Without a recording the result is 0.
int TOsciGraphView::ShownChannels() const {
  if (!FOsciService || !FOsciClient) return 0;
  return std::min({FOsciService->GetNumOfChan(), FOsciClient->GetChanCount(), GraphChannels});
}

void TOsciGraphView::UpdateActions() {
  // Looked up again only when the language changed, not at each idle check.
  const bool captions = FCaptions.Changed();
  // Forgetting the key makes CaptionStartStop see a change and set the text in the new language,
  // so this must come before StartStopActUpdate.
  if (captions) FStartStopCaption = {};
  StartStopActUpdate();
  const bool connected = IsConnected();
  // Includes the connection, so wherever valid is true FOsciClient may be read.
  const bool valid = connected && FOsciClient->FValidData;
  FitViewAct->setEnabled(valid);
  FitView2Act->setEnabled(valid);
  SaveDisplayAct->setEnabled(valid);
  // The saved display belongs to the window and not to the recording, so it can be recalled on
  // another recording shown later.
  RecallDisplaxAct->setEnabled(valid && DisplayDict);
  // Despite its name, Cursor1Hide is true while the cursor is shown, so the button then offers to
  // hide it.
  const std::pair<QToolButton*, std::u16string_view> hints[] = {
      {Cursor1OnOff, Cursor1Hide ? u"BtnCap_OsciCursor1Hide" : u"BtnCap_OsciCursor1Show"},
      {Cursor2OnOff, Cursor2Hide ? u"BtnCap_OsciCursor2Hide" : u"BtnCap_OsciCursor2Show"}};
  // The key is stored as it is applied, so an idle check without a change sets nothing. Keeping a
  // string_view is possible because the keys are literals.
  for (std::size_t i = 0; i < std::size(hints); ++i)
    if (const auto [button, key] = hints[i]; captions || FCursorHints[i] != key)
      SetButtonHint(button, FCursorHints[i] = key);
  SetChnButtons();
  SettingAct->setEnabled(connected && FOsciService->ServiceStatus() == dsStarted);
  // One rename at a time: disabled from the request until the service's turn has come or the
  // recording is let go.
  EditProperties->setEnabled(connected && ActionRequest == 0);
  OpenInfoWindow->setEnabled(valid);
  ExportAct->setEnabled(valid && !FOsciClient->FOsciReadFlag);
  // All the texts below depend on the language alone, so the usual idle check ends here.
  if (!captions) return;
  SetActionCaption(SaveDisplayAct, u"ActCap_OsciSaveDisplay");
  SetActionCaption(RecallDisplaxAct, u"ActCap_OsciRecallDisplay");
  SetActionCaption(SettingAct, u"ActCap_OsciSetting");
  SetActionCaption(DisSetAct, u"ActCap_OsciDisplay");
  SetActionCaption(ExportAct, u"ActCap_OsciExportData");
  SetActionCaption(OpenInfoWindow, u"ActCap_OsciStatistic");
  SetActionCaption(EditProperties, u"ActCap_OsciEditProperties");
  SetActionCaption(FitViewAct, u"ActCap_OsciFitView");
  SetActionCaption(FitView2Act, u"ActCap_OsciFitViewSame");
}

void TOsciGraphView::SetStatusText() {
  if (!FOsciService) return;
  StatusPanels[1]->setText(QString::fromStdString(FOsciClient->FStatusInfo));
  UploadProgress->setVisible(FOsciClient->FOsciReadFlag);
  UploadProgress->setValue(FOsciClient->FReadProgress);
  const TParameterService* parameters = FOsciService->ParameterService();
  // The empty text also clears the note once the parameters are read.
  StatusPanels[2]->setText(
      parameters && parameters->ReadFlag ? "Please Wait! The parameters on the drive are being read." : "");
}

void TOsciGraphView::UpdateWarningLabel() { WarningLabel->setVisible(FOsciClient && FOsciClient->FWarningBar); }

// Needs a recording. The count is tested before the settings are asked for, so no channel beyond
// them is read. With four channel settings, of which 1 and 3 are on, buttons 1 and 3 are enabled
// and carry their variable's caption as a hint.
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
  // New data and changed settings are separate reasons and may come in one notice: the first
  // renews graphs and axes, the second the settings box.
  if (FOsciClient->FDataChanged) {
    UpdateDisplayInfo();
    Redraw();
  }
  // ChangeInfo is a set of bits and osiChanged the position of one, hence the shift.
  if (FOsciService->ChangeInfo() & (1u << osiChanged)) {
    UpdateSettingsBox();
    Redraw();
  }
}

// The second half of EditPropertiesExecute. The turn is given back whether or not a rename is
// still pending, and the request is cleared so that the action can be enabled again.
void TOsciGraphView::OsciServiceClientExecute() {
  const bool rename = ActionRequest == 1;
  ActionRequest = 0;
  FOsciServiceClient->Release();
  if (rename && FOsciClient) SetRecordingProperties(*FOsciClient, FRenamed);
}

void TOsciGraphView::FFT_ActionExecute() {
  if (!FOsciClient) return;
  TFFTViewForm& window = FFTViewForm();
  int count = 0;
  // Channels that are off or have no data are skipped and the others numbered without gaps: with
  // channels 1 and 4 on, their spectra get the numbers 0 and 1.
  for (const TChanDataViewer& viewer : ChanViewList) {
    const TChanData* channel = viewer.FChanData.get();
    if (!channel || !channel->FChannelOn) continue;
    // A negative count would turn into a huge size in the conversion, so it is raised to 0 first.
    std::vector<double> samples(static_cast<std::size_t>(std::max(channel->GetNumberOfValues(), 0)));
    for (std::size_t k = 0; k < samples.size(); ++k) samples[k] = channel->GetData(static_cast<std::int32_t>(k));
    // One value for the whole window: after the loop it is the sample time of the last channel
    // that is on.
    window.Time = channel->FTimePerIndex;
    window.StartFFT(samples, count++);
  }
  // Set before GenerateFFT, and to 0 when no channel is on.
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
  // Asked before the service's turn is: nothing of it is held while the dialog is open.
  std::optional<TRecordingProperties> properties = AskRecordingProperties(FOsciClient, true);
  // Asked again because events are handled while the dialog is open: the recording may have been
  // freed, which leaves FOsciClient null, or another rename begun. A cancelled dialog gives no
  // properties.
  if (!properties || !FOsciClient || ActionRequest != 0) return;
  // The answer and the flag are stored before Request, since OsciServiceClientExecute reads both
  // when the turn comes.
  FRenamed = std::move(*properties);
  ActionRequest = 1;
  FOsciServiceClient->Request();
}

// Just leaves a mark; the comparison with the settings waits for CheckSettings at the next start,
// so frequent notices cost little.
void TOsciGraphView::VariableServiceUpdate() {
  FVarChanged = true;
  FIgnoreChanged = false;
}
}  // namespace vt
