// The dashboard page; see DashboardPage.h.
#include "controlpanel/forms/DashboardPage.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QToolTip>

#include <cmath>
#include <filesystem>
#include <limits>

#include "controlpanel/ControlPanelService.h"
#include "controlpanel/forms/ControlPanelView.h"
#include "controlpanel/forms/DashCanvas.h"
#include "controlpanel/forms/DashboardSettings.h"
#include "devices/Device.h"
#include "devices/MasterUPIDs.h"
#include "devices/services/StatusService.h"
#include "parameters/service/ParameterService.h"
#include "parameters/values/Parameter.h"
#include "platform/PathResolver.h"
#include "platform/TextConversion.h"
#include "runtime/files/ProgramFolders.h"
#include "ui/forms/DesignLayout.h"
#include "ui/forms/NamedControl.h"

namespace vt {

namespace {

// Colours are held here as QColor. This one is fully opaque, which paintEvent relies on when it
// fills a box that Qt does not erase first.
const QColor Snow = QColor::fromRgba(TDrawDashGraph::Snow);
const QColor LinkColour(0x1a, 0x5f, 0xb4);
const char* const Unknown = "---------";
constexpr int ActuatorArticleUPID = 6286, ActuatorVariantUPID = 6276, CableTypeUPID = 6230, CableLengthUPID = 6232;
// Milliseconds between repaints: 1000 / 40 gives 25 frames a second at most.
constexpr int FrameMs = 40;
// Kept as text because SwitchForceGraph turns the integer it reads into a string and compares
// strings.
const char* const RotaryMotionKind = "2";

// Yields null when the device has no parameter service, so callers must test the result, as
// ReadParameter does.
TParameter* Parameter(TControlPanelService* Service, int UPID) {
  auto* parameters = Service->Device()->Sibling<TParameterService>("ParameterService");
  return parameters ? parameters->FindParameter(UPID) : nullptr;
}

// A parameter's value read without raising: an unreadable one counts as missing.
template <class TRead>
bool ReadParameter(TControlPanelService* Service, int UPID, TRead Read) {
  // Read receives the parameter only when it was found. Callers assign their target from inside
  // Read, so when fetching the value throws, the target keeps what it held. Exceptions not derived
  // from std::exception still pass through.
  TParameter* parameter = Parameter(Service, UPID);
  if (!parameter) return false;
  try {
    Read(*parameter);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void SetText(QLabel* Label, const QString& Text) {
  if (Label->text() != Text) Label->setText(Text);
}

QString OrUnknown(const QString& Text) { return Text.isEmpty() ? Unknown : Text; }

// Rounds up to whole pixels, so a scaled box does not come out smaller than its exact size: 418 at
// scale 1.25 is 522.5 and becomes 523.
int Up(double Value) { return static_cast<int>(std::ceil(Value)); }

// The headings' size at scale 1, in points.
constexpr double HeadingPoints = 14;

// Bold through the weight alone: the size follows the page's scaled font.
QFont BoldFont() {
  // Nothing but the weight is set on this font, so Qt resolves the remaining attributes from the
  // parent widget.
  QFont font;
  font.setBold(true);
  return font;
}

// Our logo lies in the data folder's "Images"; a missing one leaves the place empty.
QPixmap Logo(const QSize& Size) {
  const std::filesystem::path file = ResolvePath(WorkDir + u"Images\\DashboardLogo.svg");
  QSvgRenderer renderer(QString::fromStdString(file.string()));
  QPixmap pixmap(Size);
  // A new pixmap has undefined contents. The transparent fill is what stays visible when the file
  // cannot be read as SVG.
  pixmap.fill(Qt::transparent);
  if (renderer.isValid()) {
    QPainter painter(&pixmap);
    renderer.render(&painter);
  }
  return pixmap;
}

}  // namespace

// ---- Paint box ----

TDashPaintBox::TDashPaintBox(QWidget* Parent, TDraw ADraw) : QWidget(Parent), FDraw(std::move(ADraw)) {
  // With this attribute Qt does not clear the widget before a paint, so paintEvent has to cover
  // the whole rectangle itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TDashPaintBox::paintEvent(QPaintEvent*) {
  const QSizeF dest = size();
  // Shared by both ways of rendering below. The fill comes first, so a box has a background even
  // when FDraw throws or returns early.
  const auto draw = [&](QPainter& Painter) {
    Painter.fillRect(rect(), Snow);
    TPainterCanvas canvas(Painter);
    // An exception must not travel out of a paint event into Qt's event loop, so it ends here.
    try {
      FDraw(canvas, dest);
    } catch (const std::exception&) {
      // A frame that fails is left with its background; the next one tries again.
    }
  };
  QPainter painter(this);
  // Without SoftwareRender the drawing goes straight to the widget. Otherwise it goes into an
  // image that is then copied in one step.
  if (!SoftwareRender) return draw(painter);
  // The image starts with undefined pixels; the background fill inside draw sets them.
  QImage image(size(), QImage::Format_ARGB32_Premultiplied);
  QPainter imagePainter(&image);
  draw(imagePainter);
  // The image painter has to finish before the image is read by the widget's painter.
  imagePainter.end();
  painter.drawImage(0, 0, image);
}

// ---- The page ----

TDashboardPage::TDashboardPage(QWidget* Parent, std::function<TControlPanelService*()> AService,
                               std::function<TServiceClient*()> AClient)
    : QScrollArea(Parent), FService(std::move(AService)), FClient(std::move(AClient)) {
  setObjectName("DashboardPanel");
  setFrameShape(QFrame::NoFrame);
  // Created without a parent because setWidget hands its ownership to the scroll area.
  Content = Named(new QWidget, "DashboardContent");
  Content->setAutoFillBackground(true);
  QPalette palette = Content->palette();
  palette.setColor(QPalette::Window, Qt::white);
  Content->setPalette(palette);
  setWidget(Content);
  // The font at scale 1 is remembered before any scaling. ScaleControls starts from it each time,
  // so repeated scaling does not add up.
  FDesignFont = Content->font();
  BuildHeader();
  // Boxes 0 to 4 show the time graphs and box 5 the gauges, in two rows of three. The same number
  // indexes UpdateStatic and selects the slot in DrawBox. Box 4, for instance, starts at x = 30 +
  // 570 * 1 = 600, y = 560. The callback captures i by value, since it runs long after the loop.
  for (int i = 0; i < 6; ++i) {
    PaintBoxes[i] = Named(new TDashPaintBox(Content, [this, i](TDashCanvas& C, QSizeF D) { DrawBox(i, C, D); }),
                          QString("SkAnimatedPaintBox%1").arg(i + 1));
    PaintBoxes[i]->setGeometry(30 + 570 * (i % 3), i < 3 ? 210 : 560, 540, 300);
  }
  EdgePanelRigth = Named(new QWidget(Content), "EdgePanelRigth");
  EdgePanelBottom = Named(new QWidget(Content), "EdgePanelBottom");
  for (QWidget* edge : {EdgePanelRigth, EdgePanelBottom}) edge->hide();
  // The boxes' callbacks use these graphs. They may be created after the boxes because painting
  // starts from the event loop, once the constructor has returned.
  CreateDashBoardGraphs();
  UpdateStatic.fill(true);
  FrameTimer = new QTimer(this);
  FrameTimer->setInterval(FrameMs);
  // update() just queues a repaint. Frames are thus drawn on their own beat, while UpdateView
  // records the samples on its caller's.
  connect(FrameTimer, &QTimer::timeout, this, [this] {
    for (TDashPaintBox* box : PaintBoxes) box->update();
  });
  Timer1 = Named(new QTimer(this), "Timer1");
  Timer1->setInterval(60000);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  // setChecked emits toggled only on a change, and the box starts unchecked. The explicit call
  // below sets the caption and the boxes' render flag for the unchecked case too. It needs the
  // paint boxes to exist already.
  ToggleSwitch1->setChecked(DashboardSettings().SkiaGraphRender == 1);
  ToggleSwitch1Click();
  ClearHeader();
  // Hidden explicitly, so that showing the parent does not show the page as well; GoToDashBoard
  // does that.
  hide();
}

TDashboardPage::~TDashboardPage() = default;

// One instance for the whole program, created on the first call. The page reads ButtonColor and
// SkiaGraphRender in its constructor, so these must be set before a page is made; MotorName is
// looked up later, while the header is being updated.
TDashboardSettings& DashboardSettings() {
  static TDashboardSettings settings;
  return settings;
}

// Creates the controls at their places for scale 1; ResizeDashGraphs moves and sizes them for the
// real scale. The constructor runs this before it touches the switches or calls ClearHeader, which
// use the pointers set here.
void TDashboardPage::BuildHeader() {
  SkSvg1 = Named(new QLabel(Content), "SkSvg1");
  SkSvg1->setGeometry(16, 16, 316, 136);
  SkSvg1->setPixmap(Logo(SkSvg1->size()));
  DashLabelPanel = Named(new QWidget(Content), "DashLabelPanel");
  DashLabelPanel->setGeometry(333, 0, 752, 166);
  auto* grid = new QGridLayout(DashLabelPanel);
  const auto bold = [this](const QString& Text) {
    auto* label = new QLabel(Text, DashLabelPanel);
    label->setFont(BoldFont());
    return label;
  };
  const auto value = [this](const char* Name) { return Named(new QLabel(Unknown, DashLabelPanel), Name); };
  const char* heads[] = {"Device Type", "Article Number", "Serial Number"};
  // Column 0 is left free for the row names, so the three headings go into columns 1 to 3.
  for (int c = 0; c < 3; ++c) grid->addWidget(bold(heads[c]), 0, c + 1);
  grid->addWidget(bold("Actuator"), 1, 0);
  grid->addWidget(bold("Drive"), 2, 0);
  grid->addWidget(bold("Motor Cable"), 3, 0);
  ActuatorTypeLbl = value("ActuatorTypeLbl");
  ActuatorArticleLbl = value("ActuatorArticleLbl");
  ActuatorSerialLbl = value("ActuatorSerialLbl");
  DriveTypeLbl = value("DriveTypeLbl");
  DriveArticleLbl = value("DriveArticleLbl");
  DriveSerialLbl = value("DriveSerialLbl");
  MotorCableTypeLbl = value("MotorCableTypeLbl");
  MotorCableLengthLbl = value("MotorCableLengthLbl");
  DriveOpHoursLbl = value("DriveOpHoursLbl");
  const auto copy = [this](const char* Name, const char* Hint, bool Hand) {
    auto* label = Named(new TClickImage(DashLabelPanel), Name);
    label->setToolTip(Hint);
    if (Hand) label->setCursor(Qt::PointingHandCursor);
    // The callback carries no position, so the cursor's is taken for the tooltip. Capturing the
    // label is sound because the label itself holds the callback.
    label->OnClick = [this, label] { LabelCaptionToClipboard(label, QCursor::pos()); };
    return label;
  };
  MotCpyArtNmbr = copy("MotCpyArtNmbr", "Copy Motor ordering Article Number to clipboard", false);
  DriveCpyArtNmbr = copy("DriveCpyArtNmbr", "Copy Drive ordering Article Number to clipboard", true);
  for (QLabel* l : {MotCpyArtNmbr, DriveCpyArtNmbr}) {
    l->setText("Copy Artricle Nr.");
    // A link's look through font and palette, so that the size follows the page's scale.
    QFont link;
    link.setUnderline(true);
    l->setFont(link);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, LinkColour);
    l->setPalette(palette);
  }
  const std::pair<QLabel*, const char*> copied[] = {
      {ActuatorArticleLbl, "Copy Motor ordering article number to clipboard"},
      {DriveArticleLbl, "Copy Drive ordering article number to clipboard"},
      {ActuatorSerialLbl, "Copy Motor serial number to clipboard"},
      {DriveSerialLbl, "Copy Drive serial number to clipboard"}};
  // Unlike the two links above, these are plain labels without a click callback, so the page
  // watches their mouse events in eventFilter.
  for (const auto& [label, hint] : copied) {
    label->setToolTip(hint);
    label->setCursor(Qt::PointingHandCursor);
    label->installEventFilter(this);
  }
  grid->addWidget(ActuatorTypeLbl, 1, 1);
  grid->addWidget(ActuatorArticleLbl, 1, 2);
  grid->addWidget(ActuatorSerialLbl, 1, 3);
  grid->addWidget(MotCpyArtNmbr, 1, 4);
  grid->addWidget(DriveTypeLbl, 2, 1);
  grid->addWidget(DriveArticleLbl, 2, 2);
  grid->addWidget(DriveSerialLbl, 2, 3);
  grid->addWidget(DriveCpyArtNmbr, 2, 4);
  grid->addWidget(MotorCableTypeLbl, 3, 1);
  grid->addWidget(MotorCableLengthLbl, 3, 2);
  grid->addWidget(bold("Operating hours:"), 4, 0);
  grid->addWidget(DriveOpHoursLbl, 4, 1);

  SkLabel2 = Named(new QLabel("Performance Monitoring", Content), "SkLabel2");
  SkLabel3 = Named(new QLabel("Condition Monitoring", Content), "SkLabel3");
  SkLabel2->move(25, 178);
  SkLabel3->move(25, 526);
  // Both switches start hidden and are shown through SetToggleSwitchesVisible, but their state
  // counts even while they are hidden.
  ToggleSwitch1 = Named(new QCheckBox(Content), "ToggleSwitch1");
  ToggleSwitch1->move(253, 177);
  ToggleSwitch1->hide();
  connect(ToggleSwitch1, &QCheckBox::toggled, this, [this] { ToggleSwitch1Click(); });
  ToggleSwitch2 = Named(new QCheckBox("Normal TempDonut", Content), "ToggleSwitch2");
  ToggleSwitch2->move(399, 176);
  ToggleSwitch2->hide();
  connect(ToggleSwitch2, &QCheckBox::toggled, this,
          [this](bool On) { ToggleSwitch2->setText(On ? "Test TempDonut" : "Normal TempDonut"); });
  SpeedButton1 = Named(new QPushButton("Back to Control Panel", Content), "SpeedButton1");
  GraphResetButton = Named(new QPushButton("Reset Values", Content), "GraphResetButton");
  SkLabel1 = Named(new QLabel("Time window:", Content), "SkLabel1");
  GraphTimeSelectCmb = Named(new QComboBox(Content), "GraphTimeSelectCmb");
  GraphTimeSelectCmb->addItems({"10 seconds", "30 seconds", "1 minute", "2 minutes", "5 minutes"});
  // Index 1 is "30 seconds", matching the graphs' initial TimeWindow of 30000. The items and the
  // index are set before the signal is connected: the handler writes to the graphs, which do not
  // exist yet at this point.
  GraphTimeSelectCmb->setCurrentIndex(1);
  connect(GraphTimeSelectCmb, &QComboBox::currentIndexChanged, this, [this] { GraphTimeSelectCmbChange(); });
  connect(GraphResetButton, &QPushButton::clicked, this, [this] { GraphResetButtonClick(); });
  SpeedButton1->setGeometry(1560, 5, 150, 38);
  GraphResetButton->setGeometry(1560, 53, 150, 38);
  GraphTimeSelectCmb->setGeometry(1560, 101, 150, GraphTimeSelectCmb->sizeHint().height());
  SkLabel1->adjustSize();
  SkLabel1->move(1470, 103);
}

// A left release on a watched label copies its text. The base class must still get the event,
// because QScrollArea filters its content widget through this same method. That widget is no
// QLabel, so the cast yields null for it.
bool TDashboardPage::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::MouseButtonRelease) {
    auto* label = qobject_cast<QLabel*>(Watched);
    auto* mouse = static_cast<QMouseEvent*>(Event);
    if (label && mouse->button() == Qt::LeftButton) LabelCaptionToClipboard(label, mouse->globalPosition().toPoint());
  }
  return QScrollArea::eventFilter(Watched, Event);
}

void TDashboardPage::CreateDashBoardGraphs() {
  const int colours = DashboardSettings().ButtonColor;
  // A null unit leaves the unit and the title as the graph's constructor set them, which is how
  // the position graph is made.
  const auto graph = [colours](const char* Unit, const char* Title) {
    auto g = std::make_unique<TDrawDashGraph>(colours);
    if (Unit) {
      g->YUnitLabel = Unit;
      g->NameOfGraph = Title;
    }
    return g;
  };
  PosGraph = graph(nullptr, nullptr);
  VelocityGraph = graph("mm/s", "Velocity");
  ForceGraph = graph("N", "Force");
  PowerGraph = graph("W", "Power");
  VoltageGraph = graph("VDC", "Voltage");
}

// FNow stamps the samples and the graphs' Now is their sample clock when they draw. Both must be
// the same clock, or the ages of the samples come out wrong.
void TDashboardPage::SetClock(std::function<double()> Now, std::function<QDateTime()> WallNow) {
  FNow = Now;
  FWallNow = WallNow;
  for (TDrawDashGraph* g :
       {PosGraph.get(), VelocityGraph.get(), ForceGraph.get(), PowerGraph.get(), VoltageGraph.get()}) {
    g->Now = Now;
    g->WallNow = WallNow;
  }
}

// ---- Update ----

void TDashboardPage::UpdateView() {
  // The service is asked for anew on each entry and may be null; then neither the client's flag
  // nor the data are touched.
  TControlPanelService* service = FService();
  TServiceClient* client = FClient();
  if (!service) return;
  // The header is read afresh each time the page is shown: a hidden page spends nothing
  // on it.
  if (!isVisible()) {
    // A hidden page also records no samples, so its visits leave gaps in the graphs' data.
    if (client) client->IsDashBoardVisible = false;
    return;
  }
  UpdateHeader(service);
  // Set before Record, which asks the provider how many dashboards are open.
  if (client) client->IsDashBoardVisible = true;
  Record(service);
}

// The graphs' data live in the service, not in the page. The resets that happen by themselves are
// made only when exactly one dashboard is open, so that they do not wipe totals another one is
// building up. Without a service the answer is false.
bool TDashboardPage::OnlyOpenDashboard() const {
  TControlPanelService* service = FService();
  return service && service->Provider().CountOpenDashBoardInClientList() == 1;
}

void TDashboardPage::Record(TControlPanelService* S) {
  TDashboardData& d = S->Dashboard;
  // Must precede RecordTemperatures, which compares each reading with the minimum and maximum that
  // are seeded here.
  if (!RanOnceAtstart && OnlyOpenDashboard()) InitDashGraphTemps();
  RecordGraph(0, *PosGraph, d.PosGraphValues, d.PosGraphStats, S->FActualPostionDouble);
  RecordTemperatures(S);
  RecordGraph(1, *VelocityGraph, d.VelocityGraphValues, d.VelocityGraphStats, S->FVelocityDouble);
  // Runs before the force sample is taken, so that the value chosen below and the graph's title
  // and unit belong to the same motion kind.
  SwitchForceGraph(S);
  RecordGraph(2, *ForceGraph, d.ForceGraphValues, d.ForceGraphStats,
              IsRotParString == RotaryMotionKind ? S->FActualTorqueDouble : S->FForceDouble);
  // Power is recorded without its sign: -50 counts as 50.
  RecordGraph(3, *PowerGraph, d.PowerGraphValues, d.PowerGraphStats, std::fabs(S->FInputPowerDouble));
  RecordGraph(4, *VoltageGraph, d.VoltageGraphValues, d.VoltageGraphStats, S->FMotSupVoltageDouble);
  // On the first pass this has to follow the recording, because the all-time range is seeded from
  // the window's Min and Max. If the first velocity is 5, both all-time limits become 5 while sum
  // and count return to 0, so that first sample is left out of the all-time average.
  if (!RanOnceAtstart) {
    InitDashGraphs();
    if (OnlyOpenDashboard()) ResetAlltimeStatForAll();
    RanOnceAtstart = true;
  }
  // Comes last because InitDashGraphTemps replaces the whole temperature record, thresholds
  // included; they are filled in again within the same pass.
  TakeThresholds(S);
}

void TDashboardPage::RecordGraph(int Box, TDrawDashGraph& Graph, TGraphValueList& Values, TGraphStats& Stats,
                                 double Value) {
  // Ages are measured from this one reading of the clock. With a window of 10000, a sample taken
  // at 1000 is dropped at 11000, since an age equal to the window already counts as outside. The
  // new sample has age 0 and stays, so the statistics below do not see an empty list.
  const double now = FNow();
  Values.push_back({now, Value});
  // Samples that left the window go now, not only when the box is drawn: a box that is not
  // drawn would otherwise keep every sample.
  while (!Values.empty() && now - Values.front().Time >= Graph.TimeWindow) Values.pop_front();
  Stats.Avg = GraphListAvg(Values);
  Stats.Min = GraphListMin(Values);
  Stats.Max = GraphListMax(Values);
  // The all-time figures count each sample once and are not reduced when samples leave the window.
  // The count is raised before the division, so it is at least 1 even right after a reset.
  Stats.AllTimeSum += Value;
  Stats.AllTimeCount += 1;
  Stats.AllTimeAvg = Stats.AllTimeSum / Stats.AllTimeCount;
  if (Stats.AllTimeMin > Stats.Min) Stats.AllTimeMin = Stats.Min;
  if (Stats.Max > Stats.AllTimeMax) Stats.AllTimeMax = Stats.Max;
  // Compared as floats because CalcDataRatio takes floats. A NaN is equal to nothing and so counts
  // as a change.
  const float min = static_cast<float>(Stats.Min), max = static_cast<float>(Stats.Max);
  if (!(min == PrevGraphMin[Box]) || !(max == PrevGraphMax[Box])) {
    PrevGraphMin[Box] = min;
    PrevGraphMax[Box] = max;
    Graph.CalcDataRatio(min, max);
    // The axis labels depend on the scale and lie in the static layer, so a new range makes that
    // layer stale. DrawBox acts on the flag at the next frame.
    UpdateStatic[Box] = true;
  }
}

void TDashboardPage::RecordTemperatures(TControlPanelService* S) {
  TGraphTemps& t = S->Dashboard.GraphTemps;
  // Updates one sensor's figures. After a fresh start, readings of 40 and 44 give a sum of 84, a
  // count of 2 and an average of 42. Min and Max must hold a real reading beforehand, which
  // InitDashGraphTemps sees to.
  const auto take = [](float Reading, float& Current, float& Min, float& Max, float& Sum, float& Count, float& Avg) {
    if (Reading > Max) Max = Reading;
    if (Reading < Min) Min = Reading;
    Sum += Reading;
    Count += 1;
    Avg = Sum / Count;
    Current = Reading;
  };
  // With the test switch on, the position feeds the CPU gauge instead of its temperature.
  // InitDashGraphTemps makes the same choice and must stay in step.
  const double cpu = ToggleSwitch2->isChecked() ? S->FActualPostionDouble : S->FDriveCpuTempDouble;
  take(static_cast<float>(S->FMotorCoilTempDouble), t.MotCoil, t.MotCoilMin, t.MotCoilMax, t.MotCoilSum,
       t.MotCoilCount, t.MotCoilAvg);
  take(static_cast<float>(S->FDrivePcbTempDouble), t.DrivePcb, t.DrivePcbMin, t.DrivePcbMax, t.DrivePCbSum,
       t.DrivePcbCount, t.DrivePcbAvg);
  take(static_cast<float>(cpu), t.DriveCpu, t.DriveCpuMin, t.DriveCpuMax, t.DriveCpuSum, t.DriveCpuCount,
       t.DriveCpuAvg);
}

void TDashboardPage::SwitchForceGraph(TControlPanelService* S) {
  QString kind;
  // An unreadable parameter leaves the graph as it is.
  if (!ReadParameter(S, MotionKindUPID, [&](TParameter& P) { kind = QString::number(P.GetIntValue()); })) return;
  // Without a change the static layer is kept and need not be redrawn.
  if (kind == IsRotParString) return;
  // Record picks the recorded value by this string, while DrawBox picks the existence flag by
  // ForceGraphRotative. The two must change together.
  IsRotParString = kind;
  ForceGraphRotative = kind == RotaryMotionKind;
  ForceGraph->YUnitLabel = ForceGraphRotative ? "Nm" : "N";
  ForceGraph->NameOfGraph = ForceGraphRotative ? "Torque" : "Force";
  UpdateStatic[2] = true;
}

void TDashboardPage::TakeThresholds(TControlPanelService* S) {
  TGraphTemps& t = S->Dashboard.GraphTemps;
  // Pairs a parameter number with the field it fills. A failed read keeps the field's last value.
  const std::pair<int, float*> thresholds[] = {{4160, &t.DrivePcbWarn},  {4161, &t.DrivePcbError},
                                               {4689, &t.MotCoilWarn},   {4690, &t.MotCoilError},
                                               {4691, &t.MotCoilErrorTempLow}};
  for (const auto& [upid, field] : thresholds)
    ReadParameter(S, upid, [field = field](TParameter& P) { *field = static_cast<float>(P.GetValue(usMetric)); });
  // The CPU limits are fixed numbers here, not read from parameters.
  t.DriveCpuWarn = 90;
  t.DriveCpuError = 120;
}

double TDashboardPage::GraphListAvg(const TGraphValueList& Values) {
  // An empty list has no average; NaN marks that and avoids a division by zero.
  if (Values.empty()) return std::numeric_limits<double>::quiet_NaN();
  double sum = 0;
  for (const TGraphValue& v : Values) sum += v.Value;
  return sum / static_cast<double>(Values.size());
}

double TDashboardPage::GraphListMin(const TGraphValueList& Values) {
  if (Values.empty()) return std::numeric_limits<double>::quiet_NaN();
  // Starting from the first sample rather than from 0 keeps the result right when the values all
  // lie on one side of zero.
  double min = Values.front().Value;
  for (const TGraphValue& v : Values)
    if (v.Value < min) min = v.Value;
  return min;
}

double TDashboardPage::GraphListMax(const TGraphValueList& Values) {
  if (Values.empty()) return std::numeric_limits<double>::quiet_NaN();
  // For -3 and -7 this gives -3; a start at 0 would wrongly give 0.
  double max = Values.front().Value;
  for (const TGraphValue& v : Values)
    if (v.Value > max) max = v.Value;
  return max;
}

// Recomputes the scales even where the range has not changed, which RecordGraph would skip. Needed
// when the page meets statistics that the service already held.
void TDashboardPage::InitDashGraphs() {
  TControlPanelService* s = FService();
  if (!s) return;
  TDashboardData& d = s->Dashboard;
  // The order must follow the box numbers, since i also indexes UpdateStatic.
  const std::pair<TDrawDashGraph*, TGraphStats*> graphs[] = {{PosGraph.get(), &d.PosGraphStats},
                                                            {VelocityGraph.get(), &d.VelocityGraphStats},
                                                            {ForceGraph.get(), &d.ForceGraphStats},
                                                            {PowerGraph.get(), &d.PowerGraphStats},
                                                            {VoltageGraph.get(), &d.VoltageGraphStats}};
  for (int i = 0; i < 5; ++i) {
    graphs[i].first->CalcDataRatio(static_cast<float>(graphs[i].second->Min),
                                   static_cast<float>(graphs[i].second->Max));
    UpdateStatic[i] = true;
  }
}

void TDashboardPage::InitDashGraphTemps() {
  TControlPanelService* s = FService();
  if (!s) return;
  TGraphTemps& t = s->Dashboard.GraphTemps;
  // Everything goes back to its defaults first. Minimum and maximum then start at the current
  // reading, so that a default value cannot pass for a measured extreme.
  t = TGraphTemps();
  t.MotCoilMin = t.MotCoilMax = static_cast<float>(s->FMotorCoilTempDouble);
  t.DrivePcbMin = t.DrivePcbMax = static_cast<float>(s->FDrivePcbTempDouble);
  t.DriveCpuMin = t.DriveCpuMax =
      static_cast<float>(ToggleSwitch2->isChecked() ? s->FActualPostionDouble : s->FDriveCpuTempDouble);
}

void TDashboardPage::ResetAlltimeStatForAll() {
  TControlPanelService* s = FService();
  if (!s) return;
  TDashboardData& d = s->Dashboard;
  for (TGraphStats* stats : {&d.PosGraphStats, &d.VelocityGraphStats, &d.ForceGraphStats, &d.PowerGraphStats,
                             &d.VoltageGraphStats}) {
    stats->AllTimeSum = 0;
    stats->AllTimeCount = 0;
    // The all-time range restarts from the current window's range, not from a single value: a
    // window of 2 to 8 gives all-time limits of 2 and 8.
    stats->AllTimeMin = stats->Min;
    stats->AllTimeMax = stats->Max;
    stats->TimeStamp = FWallNow();
  }
}

// ---- Header ----

void TDashboardPage::ClearHeader() {
  for (QLabel* l : {ActuatorTypeLbl, ActuatorArticleLbl, ActuatorSerialLbl, DriveTypeLbl, DriveArticleLbl,
                    DriveSerialLbl, MotorCableTypeLbl, DriveOpHoursLbl})
    SetText(l, Unknown);
  // The cable length goes blank, while the other labels show dashes.
  MotorCableLengthLbl->clear();
  // Forces UpdateHeader to write the cable type again after a reconnect, even if it is the same
  // type as before.
  PrevMotCalbeType = -1;
}

void TDashboardPage::UpdateHeader(TControlPanelService* S) {
  auto* status = S->Device()->Sibling<TStatusService>("StatusService");
  // Values from a device that is not running would be stale, so the header is reset instead of
  // being left as it was.
  if (S->ServiceStatus() != dsStarted || !status || !status->GetRunning()) return ClearHeader();
  // Unknowable decides how an empty value is shown: dashes when true, a blank label when false. A
  // failed read leaves the label's earlier text.
  const auto text = [S](int UPID, QLabel* Label, bool Unknowable) {
    ReadParameter(S, UPID, [&](TParameter& P) {
      const QString value = AnsiToQString(P.GetStrValue());
      SetText(Label, Unknowable ? OrUnknown(value) : value);
    });
  };
  text(DeviceTypeUPID, DriveTypeLbl, false);
  text(ControllerArticleNumberUPID, DriveArticleLbl, true);
  text(ControllerSerialNumberUPID, DriveSerialLbl, true);
  std::int64_t article = 0, variant = 0;
  // Both numbers are needed; if either cannot be read, article and motor name stay as they are.
  if (ReadParameter(S, ActuatorArticleUPID, [&](TParameter& P) { article = P.GetIntValue(); }) &&
      ReadParameter(S, ActuatorVariantUPID, [&](TParameter& P) { variant = P.GetIntValue(); })) {
    // Article 123 with variant 7 reads "0123-7"; four digits is a minimum, longer numbers are not
    // cut.
    const QString a = QString::number(article).rightJustified(4, '0'), b = QString::number(variant);
    // The label's own text serves as the memory of the last article, so the motor name is not
    // looked up again while it stays the same.
    if (ActuatorArticleLbl->text() != a + "-" + b) {
      ActuatorArticleLbl->setText(a == "65535" || b == "65535" ? Unknown : a + "-" + b);
      // MotorName may be unset; then, as with an empty answer, the type reads "Not found".
      const auto& name = DashboardSettings().MotorName;
      const AnsiString motor = name ? name(QStringToAnsi(ActuatorArticleLbl->text())) : AnsiString();
      SetText(ActuatorTypeLbl, motor.empty() ? "Not found" : AnsiToQString(motor));
    }
  }
  if (S->FActuatorSerialUPIDExists) SetText(ActuatorSerialLbl, OrUnknown(AnsiToQString(S->FActuatorSerialNmbr)));
  std::int64_t cable = 0;
  // PrevMotCalbeType remembers the last type, so the label is written on a change alone.
  if (ReadParameter(S, CableTypeUPID, [&](TParameter& P) { cable = P.GetIntValue(); }) && cable != PrevMotCalbeType) {
    static const char* const Cables[] = {"No Cable", "Generic Cable", "Q71", "Q72", "QT71", "QT72", "QT73"};
    PrevMotCalbeType = static_cast<int>(cable);
    // The value indexes the table directly: 2 gives "Q71", while 7 or a negative number falls
    // outside and reads "UPID error".
    SetText(MotorCableTypeLbl, cable >= 0 && cable < 7 ? Cables[cable] : "UPID error");
  }
  ReadParameter(S, CableLengthUPID,
                [&](TParameter& P) { SetText(MotorCableLengthLbl, QString::number(P.GetValue(usMetric)) + " m"); });
  // The QString around the second text gives both branches of the choice the same type.
  SetText(DriveOpHoursLbl, S->FDriveOpHoursUPIDExists ? OrUnknown(AnsiToQString(WideToAnsi(S->FDriveOpHoursStr)))
                                                      : QString("UPID missing"));
}

// ---- Drawing ----

void TDashboardPage::DrawBox(int Box, TDashCanvas& Canvas, QSizeF Dest) {
  // Without a service the box keeps the plain background that paintEvent filled in.
  TControlPanelService* s = FService();
  if (!s) return;
  TDashboardData& d = s->Dashboard;
  if (Box == 5) {
    // PosGraph serves box 0 and box 5, and InvalidateStatic covers both of its layers. A flag on
    // either box therefore refreshes the other's layer too.
    if (UpdateStatic[5]) PosGraph->InvalidateStatic();
    UpdateStatic[5] = false;
    // One missing sensor is enough to drop the gauges: the null passed below leaves just
    // background and captions, under the missing label.
    const bool exists = s->FMotorCoilTempUPIDExists && s->FDrivePcbTempUPIDExists && s->FDriveCpuTempUPIDExists;
    PosGraph->DrawDonutPanel(Canvas, Dest, exists ? &d.GraphTemps : nullptr);
    if (!exists) PosGraph->DrawUPIDMissingLabel(Canvas, Dest, "Temperature");
    return;
  }
  struct TSlot {
    TDrawDashGraph* Graph;
    TGraphValueList* Values;
    TGraphStats* Stats;
    bool Exists;
  };
  // In box order, as Box is the index; box 5 has already returned above. Position and voltage have
  // no existence flag to test here and count as present.
  const TSlot boxes[] = {
      {PosGraph.get(), &d.PosGraphValues, &d.PosGraphStats, true},
      {VelocityGraph.get(), &d.VelocityGraphValues, &d.VelocityGraphStats, s->FVelocityUPIDExists},
      {ForceGraph.get(), &d.ForceGraphValues, &d.ForceGraphStats,
       ForceGraphRotative ? s->FActualTorqueUPIDExists : s->FForceUPIDExists},
      {PowerGraph.get(), &d.PowerGraphValues, &d.PowerGraphStats, s->FInputPowerUPIDExists},
      {VoltageGraph.get(), &d.VoltageGraphValues, &d.VoltageGraphStats, true}};
  const TSlot& slot = boxes[Box];
  if (UpdateStatic[Box]) slot.Graph->InvalidateStatic();
  UpdateStatic[Box] = false;
  // Drawn from back to front: the static layer first, then the statistics, then the line or the
  // missing label on top.
  slot.Graph->DrawGraphStatic(Canvas, Dest);
  slot.Graph->DrawMinMaxLabels(Canvas, Dest, *slot.Stats);
  if (slot.Exists)
    slot.Graph->DrawGraphDynamic(Canvas, Dest, *slot.Values);
  else
    slot.Graph->DrawUPIDMissingLabel(Canvas, Dest, "");
}

// ---- User actions ----

void TDashboardPage::GraphTimeSelectCmbChange() {
  // Milliseconds in the order of the combo box's items, so the two lists must be changed together.
  // Index 2, "1 minute", gives 60000; an index of -1, meaning no selection, falls back to 30000.
  static const int Windows[] = {10000, 30000, 60000, 120000, 300000};
  const int index = GraphTimeSelectCmb->currentIndex();
  const int window = index >= 0 && index < 5 ? Windows[index] : 30000;
  // A shorter window drops samples at the next recording or drawing. A longer one does not bring
  // back those already dropped, so the line fills up over time.
  for (TDrawDashGraph* g :
       {PosGraph.get(), VelocityGraph.get(), ForceGraph.get(), PowerGraph.get(), VoltageGraph.get()})
    g->TimeWindow = window;
}

void TDashboardPage::GraphResetButtonClick() {
  TControlPanelService* s = FService();
  if (!s) return;
  TDashboardData& d = s->Dashboard;
  // Clearing the lists does not touch the statistics, so the all-time reset below starts from the
  // last Min and Max recorded. Unlike the automatic resets, this one does not ask whether other
  // dashboards are open.
  for (TGraphValueList* values : {&d.PosGraphValues, &d.VelocityGraphValues, &d.ForceGraphValues,
                                  &d.PowerGraphValues, &d.VoltageGraphValues})
    TDrawDashGraph::ResetButton(*values);
  d.GraphTemps = TGraphTemps();
  ResetAlltimeStatForAll();
  InitDashGraphs();
  InitDashGraphTemps();
}

void TDashboardPage::ToggleSwitch1Click() {
  // Checked means software rendering through an image. The boxes read the flag at their next
  // paint, so nothing has to be rebuilt.
  const bool cpu = ToggleSwitch1->isChecked();
  ToggleSwitch1->setText(cpu ? "CPU" : "GPU");
  for (TDashPaintBox* box : PaintBoxes) box->SoftwareRender = cpu;
}

void TDashboardPage::Timer1Timer() {
  if (ToggleSwitch1->isChecked()) return;
  // Both changes emit toggled and run ToggleSwitch1Click at once. No paint event comes between
  // them, so no frame is drawn in the checked state, and the switch ends as it began.
  ToggleSwitch1->setChecked(true);
  ToggleSwitch1->setChecked(false);
}

void TDashboardPage::LabelCaptionToClipboard(QLabel* Label, const QPoint& GlobalPos) {
  // The two links stand for the article labels beside them; any other label gives its own text.
  QLabel* source = Label == MotCpyArtNmbr ? ActuatorArticleLbl : Label == DriveCpyArtNmbr ? DriveArticleLbl : Label;
  QGuiApplication::clipboard()->setText(source->text());
  // Moves the tooltip clear of the cursor, growing with the page: at scale 1.5 by 21 and 36
  // pixels. It stays for 1300 ms.
  const QPoint offset(Up(14 * FScale), Up(24 * FScale));
  QToolTip::showText(GlobalPos + offset, "Copied to clipboard!", this, {}, 1300);
}

void TDashboardPage::SetToggleSwitchesVisible(bool Visible) {
  ToggleSwitch1->setVisible(Visible);
  ToggleSwitch2->setVisible(Visible);
}

// ---- Page switching and layout ----

void TDashboardPage::GoToDashBoard(double Scale) {
  // Shown before it is measured, because Qt may hold back a hidden widget's resize and the
  // viewport's size would then be out of date. The header is filled at once instead of waiting for
  // the next UpdateView.
  show();
  if (TControlPanelService* service = FService()) UpdateHeader(service);
  ResizeDashGraphs(Scale);
}

void TDashboardPage::GoToCtrlpanel() {
  // Has to come before hide(), since EndVisit does nothing on a page that is no longer visible.
  EndVisit();
  hide();
}

// Restarts the all-time figures and the temperatures for the next visit. Record does this on its
// first pass alone, so later visits depend on this method.
void TDashboardPage::EndVisit() {
  if (!isVisible() || !OnlyOpenDashboard()) return;
  ResetAlltimeStatForAll();
  InitDashGraphTemps();
}

// Hidden, the page sleeps: neither its frames nor its render switch's refresh run.
void TDashboardPage::showEvent(QShowEvent* Event) {
  QScrollArea::showEvent(Event);
  FrameTimer->start();
  Timer1->start();
}

void TDashboardPage::hideEvent(QHideEvent* Event) {
  FrameTimer->stop();
  Timer1->stop();
  QScrollArea::hideEvent(Event);
}

// Sizes are worked out from the design numbers, not from the present ones, so calling this again
// with the same scale changes nothing. It sets no final positions for the buttons;
// ResizeDashGraphs does.
void TDashboardPage::ScaleControls(double s) {
  // The page's text grows with the commander's scale; the headings keep their own size.
  Content->setFont(ScaledFont(FDesignFont, s));
  QFont heading = BoldFont();
  // The headings get an explicit size, 21 points at scale 1.5, and so do not follow the content's
  // font.
  heading.setPointSizeF(HeadingPoints * s);
  for (QLabel* label : {SkLabel2, SkLabel3}) label->setFont(heading);
  SkSvg1->setGeometry(Up(16 * s), Up(16 * s), Up(316 * s), Up(136 * s));
  // The logo is rendered again from its SVG when the size changed, which keeps it sharp without
  // reading the file on each layout.
  if (SkSvg1->pixmap().size() != SkSvg1->size()) SkSvg1->setPixmap(Logo(SkSvg1->size()));
  DashLabelPanel->setGeometry(Up(333 * s), 0, Up(752 * s), Up(166 * s));
  for (QWidget* button : {static_cast<QWidget*>(SpeedButton1), static_cast<QWidget*>(GraphResetButton)})
    button->resize(Up(150 * s), Up(38 * s));
  // Its height comes from the size hint, which reflects the font set above; the labels and
  // switches are fitted after the fonts for the same reason.
  GraphTimeSelectCmb->resize(Up(150 * s), GraphTimeSelectCmb->sizeHint().height());
  for (QLabel* label : {SkLabel1, SkLabel2, SkLabel3}) label->adjustSize();
  for (QCheckBox* toggle : {ToggleSwitch1, ToggleSwitch2}) toggle->adjustSize();
}

void TDashboardPage::ResizeDashGraphs(double Scale) {
  // Kept for the tooltip's offset in LabelCaptionToClipboard.
  FScale = Scale;
  const double s = Scale;
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
  const double W = viewport()->width(), H = viewport()->height();
  const int boxTop = Up(s * 210);
  // Must precede the placing below, which uses the new widths of the buttons and the sizes of the
  // labels.
  ScaleControls(s);
  // Here the header's right-hand controls get their height on the page; x follows in the branch
  // that applies.
  SpeedButton1->move(SpeedButton1->x(), Up(5 * s));
  GraphResetButton->move(GraphResetButton->x(), Up(53 * s));
  GraphTimeSelectCmb->move(GraphTimeSelectCmb->x(), Up(101 * s));
  SkLabel1->move(SkLabel1->x(), Up(103 * s));
  SkLabel2->move(Up(25 * s), Up(178 * s));
  ToggleSwitch1->move(Up(253 * s), Up(177 * s));
  ToggleSwitch2->move(Up(399 * s), Up(176 * s));
  int right, bottom;
  // When the scaled design does not fit the viewport, the boxes take fixed sizes and the page
  // scrolls; otherwise they stretch to fill it. At scale 1 a viewport 1280 wide takes the first
  // way, since 1346 > 1280.
  if (s * 1346 > W || s * 721 > H) {
    const int bw = Up(s * 418), bh = Up(s * 233);
    const int lefts[] = {Up(s * 30), Up(s * 472), Up(s * 914)};
    for (int i = 0; i < 6; ++i) PaintBoxes[i]->setGeometry(lefts[i % 3], i < 3 ? boxTop : Up(s * 485), bw, bh);
    // QRect's right() and bottom() are the last pixels inside, hence the + 1 for the first one
    // outside. The edge panels add a margin of 30 after the last box: at scale 1 the content is
    // 914 + 418 + 30 = 1362 wide and 485 + 233 + 30 = 748 high.
    const QRect last = PaintBoxes[5]->geometry();
    EdgePanelBottom->setGeometry(last.left(), last.bottom() + 1, Up(30 * s), Up(30 * s));
    EdgePanelRigth->setGeometry(last.right() + 1, last.top(), Up(30 * s), Up(30 * s));
    EdgePanelBottom->show();
    EdgePanelRigth->show();
    for (QWidget* w : {static_cast<QWidget*>(SpeedButton1), static_cast<QWidget*>(GraphResetButton),
                       static_cast<QWidget*>(GraphTimeSelectCmb)})
      w->move(Up(s * 1182), w->y());
    SkLabel1->move(Up(s * 1086), SkLabel1->y());
    SkLabel3->move(Up(25 * s), Up(s * 455));
    right = EdgePanelRigth->geometry().right() + 1;
    bottom = EdgePanelBottom->geometry().bottom() + 1;
  } else {
    EdgePanelBottom->hide();
    EdgePanelRigth->hide();
    double bw, bh;
    // The tighter dimension sets the box size and the other follows at 1.8 to 1. A viewport of
    // 1600 x 900 has a ratio of 1.78, so the width decides: about 496.6 by 275.9. At 2000 x 1000
    // the height decides: about 606.7 by 337.1.
    if (W / H < 1.955) {
      bw = (W - W * 0.06896) / 3;
      bh = bw / 1.8;
    } else {
      bh = (H - H * 0.32584) / 2;
      bw = bh * 1.8;
    }
    // The share of the width kept free of boxes, split in four; 1600 gives about 27.6. Fractions
    // are kept until the final rounding, so the lefts become 30, 555 and 1079 at scale 1.
    const double gap = W * 0.06896 / 4;
    const int left = Up(s * 30);
    const int lefts[] = {left, Up(left + bw + gap), Up(left + 2 * (bw + gap))};
    const int secondTop = Up(boxTop + bh + H * 0.05617);
    for (int i = 0; i < 6; ++i) PaintBoxes[i]->setGeometry(lefts[i % 3], i < 3 ? boxTop : secondTop, Up(bw), Up(bh));
    // Right edge of the last column, to which the buttons and the combo box are aligned.
    const int edge = PaintBoxes[5]->geometry().right() + 1;
    for (QWidget* w : {static_cast<QWidget*>(SpeedButton1), static_cast<QWidget*>(GraphResetButton),
                       static_cast<QWidget*>(GraphTimeSelectCmb)})
      w->move(edge - w->width(), w->y());
    SkLabel1->move(GraphTimeSelectCmb->x() - Up(s * 10) - SkLabel1->width(), SkLabel1->y());
    // Centres the heading between the two rows. With the first row ending at 486, the second
    // starting at 537 and a label 21 high, it goes to 501.
    SkLabel3->move(Up(25 * s),
                   (PaintBoxes[0]->geometry().bottom() + 1 + PaintBoxes[3]->y() - SkLabel3->height()) / 2);
    right = static_cast<int>(W);
    bottom = static_cast<int>(H);
  }
  // Rounding up can push the last box past the computed area, so the content is made large enough
  // to hold it and the scroll bars can reach it.
  Content->resize(std::max(right, PaintBoxes[5]->geometry().right() + 1),
                  std::max(bottom, PaintBoxes[5]->geometry().bottom() + 1));
  // The static layers were drawn for the old box sizes and have to be drawn anew.
  UpdateStatic.fill(true);
}

}  // namespace vt
