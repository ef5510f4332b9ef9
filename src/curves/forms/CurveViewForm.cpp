// The curve graph window; see CurveViewForm.h.
#include "curves/forms/CurveViewForm.h"

#include <QAction>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

#include "curves/Curve.h"
#include "curves/CurveManager.h"
#include "curves/CurveService.h"
#include "parameters/units/DeviceUnit.h"
#include "parameters/units/UnitService.h"
#include "platform/TextConversion.h"
#include "runtime/coding/Rounding.h"
#include "runtime/objects/SoleInstance.h"
#include "runtime/settings/Translations.h"
#include "ui/forms/NamedControl.h"

namespace vt {

namespace {

constexpr int FormWidth = 688, FormHeight = 446;
constexpr double StartDivX = 6, StartDivY = 4;
// The Y range fills 1/1.1 of the plot height with 5 % of it below the minimum.
constexpr double RangeFill = 110.0 / 100.0, RangeMargin = 5.0 / 100.0;

}  // namespace

TCurveViewForm::TCurveViewForm() {
  setObjectName("CurveViewForm");
  setWindowTitle("CurveViewForm");
  resize(FormWidth, FormHeight);
  // Division sizes are pixels rounded up, so a ratio of 1.25 gives 63 by 50. They are filled in
  // before the chart is made, because the chart keeps a pointer to Sizing and reads it at every
  // layout.
  const double scale = devicePixelRatioF();
  Sizing.DivPixXScaled = static_cast<int>(std::ceil(scale * 50));
  Sizing.DivPixYScaled = static_cast<int>(std::ceil(scale * 40));
  if (scale > 2.5) {
    Sizing.FwidthAdjuster = 1.8;
    Sizing.FheightAdjuster = 1.5;
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  ToolBar = Named(new QToolBar(this), "ToolBar");
  FitView = Named(new QAction("Fit View", this), "FitView");
  ToolBar->addAction(FitView);
  layout->addWidget(ToolBar);
  auto* panel = Named(new QWidget(this), "GraphPanel");
  panel->setAutoFillBackground(true);
  QPalette white = panel->palette();
  white.setColor(QPalette::Window, Qt::white);
  panel->setPalette(white);
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->setContentsMargins(4, 4, 4, 4);
  GraphControl = new TGraphControl(panel, &Sizing);
  panelLayout->addWidget(GraphControl);
  layout->addWidget(panel, 1);
  GraphControl->SetDivValueX(StartDivX);
  GraphControl->SetDivValueY1(StartDivY);
  GraphControl->SetDivValueY2(StartDivY);
  GraphControl->SetCaptionX("Time [ms]");
  GraphObject.Color = QColor(255, 0, 0);
  // The chart pulls its points through these two calls: SetFirst places LastX, then each GetValue
  // returns the setpoint at LastX and steps on. Nothing else keeps the position between the calls.
  GraphObject.OnSetFirst = [this](double X) { SetFirst(X); };
  GraphObject.OnGetValue = [this](double& X, double& Y, bool& Valid) { GetValue(X, Y, Valid); };
  GraphControl->SetGraph(1, &GraphObject);
  connect(FitView, &QAction::triggered, this, [this] { FitViewExecute(); });
  // The notice can name another curve, so only the freeing of the one shown clears the window.
  FCurveFreed.emplace([this](const TCurve* Curve) {
    if (Curve == FCurve) SetCurve(nullptr);
  });
}

TCurveViewForm::~TCurveViewForm() = default;

void TCurveViewForm::SetCurve(TCurve* ACurve) {
  FCurve = ACurve;
  // The units belong to the previous curve. Until FitViewExecute looks up new ones, SetFirst and
  // GetValue count no setpoints and the plot shows only its grid.
  XDimUnit = YDimUnit = nullptr;
  GraphControl->Diagram->update();
}

// Null without a curve or when its service is not a TCurveService; Shown then falls back to SI,
// and FitViewExecute gives up.
const TUnitService* TCurveViewForm::Units() const {
  const auto* service = FCurve ? dynamic_cast<const TCurveService*>(FCurve->CurveSrv()) : nullptr;
  return service ? service->UnitService() : nullptr;
}

// Needs a curve. The value goes in as SI with factor 1.0 and comes back in the user's unit system
// with the curve's factor.
double TCurveViewForm::Shown(const TDeviceUnit& Unit, double Value) const {
  const TUnitService* units = Units();
  const TUnitSystem system = units ? units->GetUnitSystem() : usSI;
  const double factor = FCurve->GetUPIDFactor(Unit.GetUnitInfo(system), Unit.UUID());
  return Unit.IntToVal_2(Unit.ValToInt_2(Value, usSI, 1.0), system, factor, false, {});
}

double TCurveViewForm::ShownLength() const { return XDimUnit ? Shown(*XDimUnit, FCurve->GetXLength()) : 0.0; }

// Finds the setpoint nearest to X from the even spacing. Five setpoints over a length of 8 lie 2
// apart, so X = 4.6 gives 2.3 and index 2. An X before the start gives index 0, one past the end
// the last index.
void TCurveViewForm::SetFirst(double X) {
  const std::int64_t n = FCurve && YDimUnit ? FCurve->GetNoOfSetPoints() : 0;
  if (n <= 0) return;
  // One setpoint has no spacing: it stands at the start.
  const double step = n > 1 ? ShownLength() / static_cast<double>(n - 1) : 0.0;
  const double v = step != 0 ? X / step : 0.0;
  LastX = v < 0 ? 0 : v > 2147483647.0 ? 2147483647 : RoundToInteger(v);
  if (LastX >= n) LastX = n - 1;
}

void TCurveViewForm::GetValue(double& X, double& Y, bool& Valid) {
  const std::int64_t n = FCurve && YDimUnit ? FCurve->GetNoOfSetPoints() : 0;
  // Valid is left as it came; TGraphObject::GetValue has already set it to false.
  if (n <= 0) return;
  Valid = LastX < n;
  if (!Valid) return;
  // Computed from the index instead of summing steps, so no rounding error builds up: index 4 of
  // five setpoints over 8 gives 4 * 8 / 4 = 8, the full length.
  X = n > 1 ? static_cast<double>(LastX) * ShownLength() / static_cast<double>(n - 1) : 0.0;
  Y = Shown(*YDimUnit, FCurve->GetDataSI(LastX));
  ++LastX;
}

void TCurveViewForm::FitViewExecute() {
  if (!FCurve) return;
  const TUnitService* units = Units();
  if (!units) return;
  XDimUnit = &units->GetUnitWithUUID(FCurve->GetXDimUUID());
  YDimUnit = &units->GetUnitWithUUID(FCurve->GetYDimUUID());
  if (FCurve->GetNoOfSetPoints() <= 0) return;
  double max = 0, min = 0;
  FCurve->GetMaxMin(max, min);
  max = Shown(*YDimUnit, max);
  min = Shown(*YDimUnit, min);
  const double length = ShownLength();
  const int n = GraphControl->DivCountY();
  // The count stays 0 until the chart's first Resize, and the divisions below would fail on it.
  if (n == 0) return;
  const double range = max - min;
  double division = 1, origin = 0;
  // A wide range gets whole-number divisions. For 0 to 100 over 8 divisions, 13.75 becomes 14 and
  // the origin is -5, so the top edge is 107.
  if (range > n) {
    division = static_cast<double>(TruncToInteger(range / n * RangeFill) + 1);
    origin = static_cast<double>(TruncToInteger(min - range * RangeMargin));
    // Truncation goes towards zero and can lift a negative origin onto the minimum: with min -10
    // and range 10, -10.5 becomes -10, and this step makes it -11.
    if (origin >= min) origin -= 1;
  } else if (range > 0) {
    // A narrow range keeps fractions: 1 to 3 over 8 divisions gives 0.275 per division from 0.9,
    // so the top edge is 3.1.
    division = range / n * RangeFill;
    origin = min - range * RangeMargin;
  } else if (std::fabs(min) >= 1 || min == 0) {
    // A flat curve has no range to scale by, so it gets one unit per division and sits near the
    // middle: 20 over 8 divisions starts at 16.
    division = 1;
    origin = static_cast<double>(TruncToInteger(min - n / 2.0));
  } else {
    // A flat fraction serves as its own division: 0.5 over 8 divisions starts at -1.5, which puts
    // the line four divisions up.
    division = min;
    origin = min - n / 2.0 * min;
  }
  GraphControl->SetOriginX(0);
  GraphControl->SetDivValueY1(division);
  GraphControl->SetOriginY1(origin);
  GraphControl->SetDivValueY2(division);
  GraphControl->SetOriginY2(origin);
  if (const int m = GraphControl->DivCountX(); m != 0) GraphControl->SetDivValueX(length / m);
  const TCurveManager& manager = TheCurveManager();
  const TUnitSystem system = units->GetUnitSystem();
  const std::int32_t type = FCurve->GetCurveType();
  GraphControl->SetCaptionX(AnsiToQString(manager.GetCurveXDimCaption(type)) + " [" +
                            ToQString(XDimUnit->GetUnitCaption(system)) + "]");
  const QString y =
      AnsiToQString(manager.GetCurveYDimCaption(type)) + " [" + ToQString(YDimUnit->GetUnitCaption(system)) + "]";
  GraphControl->SetCaptionY1(y);
  GraphControl->SetCaptionY2(y);
  setWindowTitle(AnsiToQString(FCurve->GetCurveName()));
}

void TCurveViewForm::UpdateView() {
  if (const QString caption = ToQString(GetInfoSysText(u"ActCap_CurvesFitView")); !caption.isEmpty())
    FitView->setText(caption);
  // Comes before the fit, which divides by the division counts set here.
  GraphControl->Resize();
  if (FCurve) FitViewExecute();
  FitView->setEnabled(FCurve != nullptr);
  GraphControl->Diagram->update();
}

void TCurveViewForm::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  // Each showing fits again, so an earlier pan is not kept.
  UpdateView();
}

namespace {
bool& CurveViewFormInstalled() {
  static bool installed = false;
  return installed;
}
}  // namespace

// Made when first asked for once installed: most runs never show a curve.
TCurveViewForm* CurveViewForm() {
  if (CurveViewFormInstalled()) MadeSoleInstance<TCurveViewForm>();
  return SoleInstance<TCurveViewForm>().get();
}
void InstallCurveViewForm() { CurveViewFormInstalled() = true; }
void RemoveCurveViewForm() {
  // Cleared before the window is freed, so a call to CurveViewForm during its destruction cannot
  // make another.
  CurveViewFormInstalled() = false;
  SoleInstance<TCurveViewForm>().reset();
}

}  // namespace vt
