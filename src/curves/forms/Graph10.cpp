// The chart control; see Graph10.h.
#include "curves/forms/Graph10.h"

#include <QCursor>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/Exceptions.h"
#include "runtime/coding/Rounding.h"

namespace vt {

namespace {

// The slot array and Graph() in the header use a literal 4, so a change here has to be made there
// too.
constexpr int GraphSlots = 4;
// Equals the number of zeros in the string that TLabelDescriptor::Update measures; the default of
// 100 digits is cut to this.
constexpr int MaxLabelDigits = 20;
// A Y axis of no value per pixel is drawn as if it had this one.
constexpr double ZeroPixValue = 0.0001;
// The points one curve may give in one repaint: a feed that never runs out stops here.
constexpr int MaxPointsPerCurve = 1 << 22;

// A pixel from a value: rounded half to even, kept within the integers a painter takes.
int ToPixel(double Value) {
  // A value that does not fit an integer goes to the limit on its own side. Half the int range
  // leaves room for the subtraction in PosToScrY, which would overflow near INT_MIN.
  const std::int64_t pixel = RoundToInteger(Value);
  if (pixel == NoInteger) return Value > 0 ? INT_MAX / 2 : INT_MIN / 2;
  return static_cast<int>(std::clamp<std::int64_t>(pixel, INT_MIN / 2, INT_MAX / 2));
}

}  // namespace

// Only the count of characters after the first dot matters: "0.00" shows 12.5 as "12.50". The
// output has no exponent and does not follow the locale.
QString FormatLabelValue(double Value, const QString& Format) {
  const qsizetype dot = Format.indexOf('.');
  const int decimals = dot < 0 ? 0 : static_cast<int>(Format.size() - dot - 1);
  return QString::number(Value, 'f', decimals);
}

// ---- TDiagram ----

TDiagram::TDiagram(QWidget* Parent) : QWidget(Parent) {
  setObjectName("Diagram");
  setCursor(Qt::CrossCursor);
  // Without tracking, moves arrive only while a button is held, and the position under the free
  // cursor would not be reported.
  setMouseTracking(true);
}

// X and Y come in as the space available and go out cut to whole divisions: 430 by 300 with
// divisions of 50 by 40 becomes 8 by 7 divisions, or 400 by 280. A division size of 0 gives no
// divisions instead of a division by zero.
void TDiagram::SetGraphWindow(int DivX, int DivY, int& X, int& Y) {
  SizeOfDiv = QPoint(DivX, DivY);
  NumOfDiv = QPoint(DivX > 0 ? X / DivX : 0, DivY > 0 ? Y / DivY : 0);
  SizeOfGraph = QPoint(NumOfDiv.x() * DivX, NumOfDiv.y() * DivY);
  X = SizeOfGraph.x();
  Y = SizeOfGraph.y();
}

void TDiagram::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, Grid());
  if (NumOfDiv.x() > 0 && NumOfDiv.y() > 0 && OnGetParameter && OnGetFirst && OnGetNext) DrawGraph(painter);
  // The painter is finished before the labels change, since that call works on other widgets.
  // Because labels are refreshed after every paint, a new origin or scale needs no more than an
  // update of the diagram.
  painter.end();
  if (OnUpdateLabels) OnUpdateLabels();
}

const QImage& TDiagram::Grid() {
  // Count and size of the divisions are packed into one number per axis, so 8 divisions of 50
  // pixels give 80050. They stay distinct while a division is below 10000 pixels.
  const QPoint divisions(NumOfDiv.x() * 10000 + SizeOfDiv.x(), NumOfDiv.y() * 10000 + SizeOfDiv.y());
  if (FGrid.size() == size() && FGridDivisions == divisions && !FGrid.isNull()) return FGrid;
  FGrid = QImage(size(), QImage::Format_ARGB32_Premultiplied);
  FGrid.fill(palette().window().color());
  FGridDivisions = divisions;
  if (NumOfDiv.x() > 0 && NumOfDiv.y() > 0) {
    QPainter painter(&FGrid);
    DrawGrid(painter);
  }
  return FGrid;
}

void TDiagram::DrawGrid(QPainter& Painter) const {
  // The frame lies on pixels 0 and w, 0 and h, which is why Resize makes the widget one pixel
  // larger than the graph each way.
  const int w = SizeOfGraph.x(), h = SizeOfGraph.y();
  Painter.setPen(Qt::black);
  Painter.drawLine(PosToScrX(0), PosToScrY(0), PosToScrX(w), PosToScrY(0));
  Painter.drawLine(PosToScrX(0), PosToScrY(0), PosToScrX(0), PosToScrY(h));
  Painter.drawLine(PosToScrX(w), PosToScrY(0), PosToScrX(w), PosToScrY(h));
  Painter.drawLine(PosToScrX(0), PosToScrY(h), PosToScrX(w), PosToScrY(h));
  // Dotted, and masked with the background, so the grid stays faint under the curves.
  Painter.setPen(QPen(Qt::black, 0, Qt::DotLine));
  Painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
  // Starts at 1 and stops before the last division, as the frame already covers both edges.
  for (int i = 1; i < NumOfDiv.x(); ++i) {
    const int x = i * SizeOfDiv.x();
    Painter.drawLine(PosToScrX(x), PosToScrY(0), PosToScrX(x), PosToScrY(h));
  }
  for (int j = 1; j < NumOfDiv.y(); ++j) {
    const int y = j * SizeOfDiv.y();
    Painter.drawLine(PosToScrX(0), PosToScrY(y), PosToScrX(w), PosToScrY(y));
  }
  Painter.setPen(QPen(Qt::black, 0, Qt::SolidLine));
}

// Draws the slots in order, so a higher number lies on top. An empty slot or a feed without points
// reports an invalid first point and is skipped.
void TDiagram::DrawGraph(QPainter& Painter) {
  Painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  for (int n = 1; n <= GraphSlots; ++n) {
    QColor color = Qt::black;
    OnGetParameter(n, color);
    int x = 0, y = 0;
    bool valid = false;
    OnGetFirst(n, x, y, valid);
    if (!valid) continue;
    FPoints.clear();
    FPoints.emplace_back(PosToScrX(x), PosToScrY(y));
    // The test uses the point already stored, so the first one at or past the right edge is still
    // drawn and the line runs up to the edge instead of stopping at the last visible point.
    while (valid && x < SizeOfGraph.x() && static_cast<int>(FPoints.size()) < MaxPointsPerCurve) {
      OnGetNext(n, x, y, valid);
      if (valid) FPoints.emplace_back(PosToScrX(x), PosToScrY(y));
    }
    Painter.setPen(QPen(color, 0));
    // A polyline needs two points, so a single setpoint would otherwise be invisible.
    if (FPoints.size() == 1)
      Painter.drawPoint(FPoints.front());
    else
      Painter.drawPolyline(FPoints.data(), static_cast<int>(FPoints.size()));
  }
  Painter.setPen(Qt::black);
}

void TDiagram::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton) return;
  FixMouse = true;
  setCursor(Qt::BlankCursor);
  // Kept in global coordinates, because QCursor::setPos in the move handler takes those.
  FixMousePos = Event->globalPosition().toPoint();
  // The grab keeps moves and the release coming here when the cursor leaves the widget, so a pan
  // cannot be left hanging.
  grabMouse();
  // While panning, the bottom-left corner is reported in place of the hidden cursor, so listeners
  // see the axis origins.
  if (OnShowPos) OnShowPos(0, 0, true);
}

void TDiagram::mouseMoveEvent(QMouseEvent* Event) {
  if (!FixMouse) {
    const QPoint at = Event->position().toPoint();
    if (OnShowPos) OnShowPos(ScrToPosX(at.x()), ScrToPosY(at.y()), true);
    return;
  }
  const QPoint now = Event->globalPosition().toPoint();
  // Putting the cursor back can itself cause a move event. It arrives at the fixed position and
  // must not pan again.
  if (now != FixMousePos) {
    // The difference is start minus now: from (100, 100) to (103, 98) gives (-3, 2), and
    // DiagramMove then lowers both origins so that the curve follows the cursor right and up.
    if (OnMove) OnMove(FixMousePos.x() - now.x(), FixMousePos.y() - now.y());
    // Back to where the pan started, so it has no limit; where the platform does not
    // move the cursor, the next delta is taken from here.
    QCursor::setPos(FixMousePos);
    if (QCursor::pos() != FixMousePos) FixMousePos = now;
  }
  if (OnShowPos) OnShowPos(0, 0, true);
}

void TDiagram::mouseReleaseEvent(QMouseEvent* Event) {
  // Releasing another button does not end the pan.
  if (Event->button() != Qt::LeftButton || !FixMouse) return;
  FixMouse = false;
  setCursor(Qt::CrossCursor);
  releaseMouse();
  const QPoint at = Event->position().toPoint();
  if (OnShowPos) OnShowPos(ScrToPosX(at.x()), ScrToPosY(at.y()), true);
}

// ---- TLabelDescriptor ----

TLabelDescriptor::TLabelDescriptor(TGraphControl* AOwner, TPlace APlace) : FPlace(APlace), Owner(AOwner) {
  Caption = new QLabel(AOwner);
  // Indexed by the place, so the order has to match TPlace.
  static const char* const names[] = {"Y1Caption", "Y2Caption", "TopCaption", "XCaption"};
  Caption->setObjectName(names[APlace]);
}

// Measures the label box for the current font and sets its offset from the point it marks. With a
// box of 120 by 14 the gap is 7, so a left label starts 127 pixels before the axis and 7 above its
// grid line. With no digits the old measures stay.
void TLabelDescriptor::Update() {
  if (FDigits <= 0) return;
  const TChartSizing& sizing = Owner->Sizing();
  const QString zeros = QString("00000000000000000000").left(std::min(FDigits, MaxLabelDigits));
  FWidth = static_cast<int>(std::ceil(Owner->TextWidth(zeros) * sizing.FwidthAdjuster));
  FHeight = static_cast<int>(std::ceil(Owner->TextHeight("0") * sizing.FheightAdjuster));
  XSpace = YSpace = FHeight / 2;
  switch (FPlace) {
    case plLeft:
      XOffs = -FWidth - XSpace;
      YOffs = -(FHeight / 2);
      break;
    case plRight:
      XOffs = XSpace;
      YOffs = -(FHeight / 2);
      break;
    case plTop:
      XOffs = -(FWidth / 2);
      YOffs = -FHeight - YSpace;
      break;
    case plBottom:
      XOffs = -(FWidth / 2);
      YOffs = YSpace;
      break;
  }
}

int TLabelDescriptor::GetWidth() {
  // Resize asks for the widths before it calls Update, so the first request has to measure here.
  if (FWidth == 0) Update();
  return FWidth + 2 * XSpace;
}

int TLabelDescriptor::GetHeight() {
  if (FWidth == 0) Update();
  switch (FPlace) {
    case plLeft:
    case plRight:
      // One label height, half a label of overhang and the gap: a height of 14 needs 28.
      return FHeight + FHeight / 2 + YSpace;
    case plBottom:
      // Two rows, the values and the caption below them, each with a gap: a height of 14 needs 42.
      return 2 * FHeight + 2 * YSpace;
    case plTop:
      break;
  }
  return 0;
}

void TLabelDescriptor::SetDigits(int Value) {
  FDigits = Value;
  Update();
  // The labels are dropped here and made again in the new size by the Resize that
  // TGraphControl::SetDigits calls next.
  SetCount(0);
}

// Adds or deletes labels at the end only, so the remaining ones keep their index. Without digits
// there are none.
void TLabelDescriptor::SetCount(int N) {
  if (FDigits <= 0) N = 0;
  while (Count() < N) {
    auto* label = new QLabel(Owner);
    label->setAlignment(FPlace == plLeft ? Qt::AlignRight | Qt::AlignVCenter
                        : FPlace == plRight ? Qt::AlignLeft | Qt::AlignVCenter
                                            : Qt::AlignCenter);
    // A child made after its parent is already visible stays hidden until it is shown.
    label->show();
    List.push_back(label);
  }
  while (Count() > N) {
    delete List.back();
    List.pop_back();
  }
}

// An index without a label is ignored. The value is limited to the int range, so a huge one cannot
// produce an endless row of digits.
void TLabelDescriptor::SetValue(int N, double Value) {
  if (QLabel* label = Label(N))
    label->setText(
        FormatLabelValue(std::clamp(Value, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)), FFormat));
}

void TLabelDescriptor::SetLabelPos(int N, int X, int Y) {
  if (QLabel* label = Label(N)) label->setGeometry(X + XOffs, Y + YOffs, FWidth, FHeight);
}

void TLabelDescriptor::SetCaptionPos(int X, int Y) {
  CapPosX = X;
  CapPosY = Y;
  UpdateCapPos();
}

void TLabelDescriptor::SetCaptionText(const QString& Text) {
  Caption->setText(Text);
  // Comes before UpdateCapPos, which places the caption by its width.
  Caption->adjustSize();
  UpdateCapPos();
}

// A side caption sits one row above the top value label. If it fits the column it ends at the axis
// gap; if wider, it starts at the column's outer edge and runs over the plot. With the axis at
// 134, a gap of 7 and a column of 120, a width of 60 starts at 67 and a width of 200 at 7. The
// right side mirrors this.
void TLabelDescriptor::UpdateCapPos() {
  const int width = Caption->width();
  switch (FPlace) {
    case plLeft:
      Caption->move(width > FWidth ? CapPosX - XSpace - FWidth : CapPosX - XSpace - width,
                    CapPosY - FHeight / 2 - FHeight);
      break;
    case plRight:
      Caption->move(width > FWidth ? CapPosX + XSpace + FWidth - width : CapPosX + XSpace,
                    CapPosY - FHeight / 2 - FHeight);
      break;
    case plBottom:
      Caption->move(CapPosX + (-width) / 2, CapPosY + YSpace + FHeight);
      break;
    case plTop:
      break;
  }
}

// ---- TGraphControl ----

TGraphControl::TGraphControl(QWidget* Parent, const TChartSizing* ASizing)
    : QWidget(Parent),
      Diagram(new TDiagram(this)),
      XLabels(this, plBottom),
      Y1Labels(this, plLeft),
      Y2Labels(this, plRight),
      FInfoLabel(new QLabel(Diagram)),
      FSizing(ASizing) {
  setObjectName("GraphControl");
  FInfoLabel->setObjectName("InfoLabel");
  FInfoLabel->setAttribute(Qt::WA_TranslucentBackground);
  // The diagram knows only pixels. These calls let it ask for points as pixels and hand back mouse
  // positions and pan steps, which are turned into axis values here.
  Diagram->OnGetParameter = [this](int N, QColor& Color) { DiagramGetParameter(N, Color); };
  Diagram->OnGetFirst = [this](int N, int& X, int& Y, bool& Valid) { DiagramGetFirst(N, X, Y, Valid); };
  Diagram->OnGetNext = [this](int N, int& X, int& Y, bool& Valid) { DiagramGetNext(N, X, Y, Valid); };
  Diagram->OnUpdateLabels = [this] { UpdateLabels(); };
  Diagram->OnMove = [this](int DX, int DY) { DiagramMove(DX, DY); };
  Diagram->OnShowPos = [this](int X, int Y, bool Valid) { DiagramShowPos(X, Y, Valid); };
  SetDivValueX(1);
  SetDivValueY1(1);
  SetDivValueY2(1);
}

TGraphControl::~TGraphControl() = default;

void TGraphControl::SetGraph(int Number, TGraphObject* Graph) {
  if (Number < 1 || Number > GraphSlots) throw Exception("Index Error");
  GraphObjects[static_cast<std::size_t>(Number - 1)] = Graph;
}

// The origin is the value at the left or bottom edge. The setters only schedule a repaint, so
// several in a row cost one, and the labels follow from that repaint.
void TGraphControl::SetOriginX(double Value) {
  OfsValX = Value;
  Diagram->update();
}
void TGraphControl::SetOriginY1(double Value) {
  OfsValY1 = Value;
  Diagram->update();
}
void TGraphControl::SetOriginY2(double Value) {
  OfsValY2 = Value;
  Diagram->update();
}
void TGraphControl::SetDivValueX(double Value) {
  DivValX = Value;
  // The value of one pixel, which all conversions use: 100 per division of 50 pixels is 2 per
  // pixel.
  PixValX = Value / DivPixX;
  Diagram->update();
}
void TGraphControl::SetDivValueY1(double Value) {
  DivValY1 = Value;
  PixValY1 = Value / DivPixY;
  Diagram->update();
}
void TGraphControl::SetDivValueY2(double Value) {
  DivValY2 = Value;
  PixValY2 = Value / DivPixY;
  Diagram->update();
}

void TGraphControl::SetDigits(TLabelDescriptor& Labels, int Value) {
  Labels.SetDigits(Value);
  // The digits change the width of the label column and so the space left for the plot; this also
  // makes the labels that SetDigits removed.
  Resize();
  Diagram->update();
}

int TGraphControl::TextWidth(const QString& Text) const { return QFontMetrics(font()).horizontalAdvance(Text); }
int TGraphControl::TextHeight(const QString& Text) const { return QFontMetrics(font()).boundingRect(Text).height(); }

void TGraphControl::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  Resize();
}

// The order matters: label sizes give the margins, the margins give the plot, and the plot, once
// cut to whole divisions, gives the places of labels and captions. A width of 680 with columns of
// 134 leaves 412, so 8 divisions of 50 fill 400.
void TGraphControl::Resize() {
  LeftPanel = Y1Labels.GetWidth();
  RightPanel = Y2Labels.GetWidth();
  TopPanel = Y1Labels.GetHeight();
  BottomPanel = XLabels.GetHeight();
  DivPixX = Sizing().DivPixXScaled;
  DivPixY = Sizing().DivPixYScaled;
  // At least one division remains however small the control is, so the division counts are not 0
  // after a layout.
  GraphX = std::max(width() - LeftPanel - RightPanel, DivPixX);
  GraphY = std::max(height() - TopPanel - BottomPanel, DivPixY);
  Diagram->SetGraphWindow(DivPixX, DivPixY, GraphX, GraphY);
  // The height lost to whole divisions goes above the plot, which keeps the X axis at a fixed
  // distance from the bottom edge.
  TopPanel = height() - GraphY - BottomPanel - 1;
  Diagram->setGeometry(LeftPanel, TopPanel, GraphX + 1, GraphY + 1);
  XLabels.Update();
  Y2Labels.Update();
  Y1Labels.Update();
  AdjustLabels();
  XLabels.SetCaptionPos(LeftPanel + GraphX / 2, TopPanel + GraphY);
  Y1Labels.SetCaptionPos(LeftPanel, TopPanel);
  Y2Labels.SetCaptionPos(LeftPanel + GraphX, TopPanel);
  FInfoLabel->move((Diagram->width() - FInfoLabel->width()) / 2, (Diagram->height() - FInfoLabel->height()) / 2);
}

void TGraphControl::AdjustLabels() {
  // A row of divisions has one more line than divisions, so 8 divisions need 9 labels. On the Y
  // axes label 0 belongs to the bottom line, although screen rows count from the top.
  XLabels.SetCount(DivCountX() + 1);
  for (int n = 0; n < XLabels.Count(); ++n)
    XLabels.SetLabelPos(n, Diagram->LabelPosX(n) + LeftPanel, TopPanel + GraphY);
  Y1Labels.SetCount(DivCountY() + 1);
  Y2Labels.SetCount(DivCountY() + 1);
  for (int n = 0; n < Y1Labels.Count(); ++n) Y1Labels.SetLabelPos(n, LeftPanel, TopPanel + Diagram->LAbelPosY(n));
  for (int n = 0; n < Y2Labels.Count(); ++n)
    Y2Labels.SetLabelPos(n, LeftPanel + GraphX, TopPanel + Diagram->LAbelPosY(n));
  UpdateLabels();
}

void TGraphControl::UpdateLabels() {
  // Line n stands for the origin plus n divisions: from -5 with 14 per division the labels read
  // -5, 9, 23.
  for (int n = 0; n < XLabels.Count(); ++n) XLabels.SetValue(n, OfsValX + n * DivValX);
  for (int n = 0; n < Y1Labels.Count(); ++n) Y1Labels.SetValue(n, OfsValY1 + n * DivValY1);
  for (int n = 0; n < Y2Labels.Count(); ++n) Y2Labels.SetValue(n, OfsValY2 + n * DivValY2);
}

void TGraphControl::DiagramGetParameter(int N, QColor& Color) const {
  // An empty slot leaves the caller's colour unchanged.
  if (const TGraphObject* graph = Graph(N)) Color = graph->Color;
}

void TGraphControl::DiagramGetFirst(int N, int& X, int& Y, bool& Valid) {
  // Places the feed at the left edge of the view, then the first point is fetched like any later
  // one.
  if (TGraphObject* graph = Graph(N)) graph->SetFirst(OfsValX);
  DiagramGetNext(N, X, Y, Valid);
}

void TGraphControl::DiagramGetNext(int N, int& X, int& Y, bool& Valid) {
  Valid = false;
  TGraphObject* graph = Graph(N);
  if (!graph) return;
  double x = 0, y = 0;
  bool useY2 = false;
  graph->GetValue(x, y, useY2, Valid);
  if (!Valid) return;
  // X and Y are written only for a valid point. With origin 10 and 2 per pixel, a value of 30
  // lands on pixel 10.
  X = ToPixel((x - OfsValX) / PixValX);
  // A reference, so the replacement for zero stays in the axis and also serves later pans and
  // position reports.
  double& pixVal = useY2 ? PixValY2 : PixValY1;
  if (pixVal == 0) pixVal = ZeroPixValue;
  Y = ToPixel((y - (useY2 ? OfsValY2 : OfsValY1)) / pixVal);
}

void TGraphControl::DiagramMove(int DX, int DY) {
  if (DX != 0) {
    OfsValX += DX * PixValX;
    if (OnOrigXChange) OnOrigXChange(OfsValX);
  }
  if (DY != 0) {
    // Subtracted where X is added, because screen rows grow downwards and values upwards. Both Y
    // axes shift by the same pixels, each in its own scale, so their curves stay together.
    OfsValY1 -= DY * PixValY1;
    if (OnOrigY1Change) OnOrigY1Change(OfsValY1);
    OfsValY2 -= DY * PixValY2;
    if (OnOrigY2Change) OnOrigY2Change(OfsValY2);
  }
  // Painted at once instead of scheduled, so the plot keeps up with each mouse step.
  Diagram->repaint();
}

// One pixel is reported twice, against Y1 and against Y2, as the two axes may have different
// origins and scales.
void TGraphControl::DiagramShowPos(int X, int Y, bool) {
  if (OnShowPos1) OnShowPos1(OfsValX + X * PixValX, OfsValY1 + Y * PixValY1);
  if (OnShowPos2) OnShowPos2(OfsValX + X * PixValX, OfsValY2 + Y * PixValY2);
}

}  // namespace vt
