// The configuration page's oscilloscope box: the tuning recording's four traces, the
// cursor and its values, the channels' ranges and the actual position's metrics. The
// page draws the recording the service took over; see ConfigAppView.h.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>

#include <cmath>
#include <optional>

#include "config/TuningMetrics.h"
#include "config/forms/ConfigAppView.h"
#include "oscilloscope/ChannelData.h"
#include "platform/Dialogs.h"
#include "platform/NumberText.h"
#include "platform/TextConversion.h"

namespace vt {

namespace {

// Pen colours, given as 24-bit values with red in the low byte: red, blue, maroon, lime.
const QColor ActualColor(0xFF, 0x00, 0x00);
const QColor DemandColor(0x00, 0x00, 0xFF);
const QColor CurrentColor(0x80, 0x00, 0x00);
const QColor DiffColor(0x00, 0xFF, 0x00);
// The recording's box as drawn on a wide page, and the least it shrinks to on a small one.
constexpr QSize OsciBoxSize(625, 295);
constexpr QSize OsciBoxMinimumSize(400, 190);
constexpr int MessageLineHeight = 14;

QString DrawingNumber(double Value) { return QString::fromStdString(FloatToStr(Value)); }

std::optional<double> DrawingEditNumber(const QLineEdit* Edit) {
  return TryStrToFloat(QStringToAnsi(Edit->text().trimmed()));
}

// The first N samples of a channel; empty when it holds fewer.
std::vector<double> FirstValues(const TChanData& Channel, int N) {
  if (N <= 0 || Channel.GetNumberOfValues() < N) return {};
  std::vector<double> values(static_cast<std::size_t>(N));
  Channel.GetDataRun(0, N, values.data());
  return values;
}

}  // namespace

TOsciPaintBox::TOsciPaintBox(QWidget* Parent) : QWidget(Parent) {
  setMouseTracking(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setMinimumSize(OsciBoxMinimumSize);
}

QSize TOsciPaintBox::sizeHint() const { return OsciBoxSize; }

void TOsciPaintBox::resizeEvent(QResizeEvent*) {
  if (OnResize) OnResize();
}

void TOsciPaintBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  painter.drawPixmap(0, 0, Picture);
  painter.setPen(Qt::gray);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TOsciPaintBox::mouseMoveEvent(QMouseEvent* Event) {
  const QPoint at = Event->position().toPoint();
  if (OnMouseMove) OnMouseMove(Event->modifiers(), at.x(), at.y());
}

std::array<TConfigAppViewForm::TTrace, 4> TConfigAppViewForm::Traces() const {
  return {{{&ActPosRow, &FActualChannel, " mm"},
           {&DemPosRow, &FDemandChannel, " mm"},
           {&CurrentRow, &FCurrentChannel, " A"},
           {&DiffPosRow, &FDiffPosChannel, " mm"}}};
}

void TConfigAppViewForm::TakeOsciData(const TConfigService& S) {
  const TOsciData& data = S.NewOsciData;
  FActualChannel = data.ActualPosChannel;
  FDemandChannel = data.DemandPosChannel;
  FCurrentChannel = data.CurrentChannel;
  FDiffPosChannel = data.DiffPosChannel;
  if (FActualChannel) {
    if (FActualChannel->GetNumberOfValues() == S.FNumberOfSamples) DrawOsci();
    ShowMinMax();
  }
  // A recording that ended without data leaves nothing to wait for.
  if (!S.OsciRecording()) StopActivity();
}

void TConfigAppViewForm::ShowMinMax() {
  for (const TTrace& trace : Traces()) {
    const TChanData* channel = trace.Channel->get();
    if (!channel) continue;
    double max = 0, min = 0;
    channel->GetMaxMin(max, min);
    trace.Row->MinLbl->setText("Min: " + DrawingNumber(min) + trace.Unit);
    // The actual position's maximum has no blank after its colon.
    trace.Row->MaxLbl->setText((trace.Row == &ActPosRow ? "Max:" : "Max: ") + DrawingNumber(max) + trace.Unit);
  }
}

void TConfigAppViewForm::StopActivity() { OsciActivityIndicator->hide(); }

void TConfigAppViewForm::DrawOsci() {
  const TConfigService* s = Service();
  if (!s) return;
  const int width = OsciPaintBox->width(), height = OsciPaintBox->height();
  const int n = s->FNumberOfSamples;
  const double fall = DrawingEditNumber(Fall.Position).value_or(s->MoveParameter.FallPosition);
  const double rise = DrawingEditNumber(Rise.Position).value_or(s->MoveParameter.RisePosition);
  const TTraceWindow positions = PositionWindow(fall, rise, DetailViewChkBox->isChecked(), height);
  const double kx = n > 0 ? static_cast<double>(width) / n : 0;

  QPixmap picture(width, height);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  if (FCursorLineValue > 0) {
    painter.setPen(QPen(Qt::black, 1));
    const int x = TracePoint(FCursorLineValue, 0, kx, positions, height).X;
    painter.drawLine(x, 0, x, height);
  }
  const QColor colors[] = {ActualColor, DemandColor, CurrentColor, DiffColor};
  TTuningMetrics metrics;
  int messages = 0;
  const auto traces = Traces();
  for (std::size_t t = 0; t < traces.size(); ++t) {
    const TChanData* channel = traces[t].Channel->get();
    if (!channel || !traces[t].Row->Check->isChecked()) continue;
    const bool actual = t == 0;
    const std::vector<double> values = FirstValues(*channel, n);
    if (values.empty()) {
      // The actual position is just left out; the others say why they are missing.
      if (!actual)
        painter.drawText(4, ++messages * MessageLineHeight,
                         "Not enough values: " + QString::number(channel->GetNumberOfValues()));
      continue;
    }
    // The current and the difference (the last two) have windows of their own.
    const TTraceWindow window = t >= 2 ? SymmetricWindow(values, height) : positions;
    QPainterPath path;
    for (int i = 0; i < n; ++i) {
      const TTracePoint p = TracePoint(i, values[static_cast<std::size_t>(i)], kx, window, height);
      if (i == 0)
        path.moveTo(p.X, p.Y);
      else
        path.lineTo(p.X, p.Y);
    }
    painter.setPen(QPen(colors[t], 1));
    painter.drawPath(path);
    if (actual) metrics = TraceMetrics(values);
  }
  painter.end();
  MaxValueLbl->setText(DrawingNumber(metrics.MaxValue));
  RMS20ValueLbl->setText(DrawingNumber(metrics.RMS20));
  DeltaRMS20ValueLbl->setText(DrawingNumber(std::fabs(rise - metrics.RMS20)));
  RMS50ValueLbl->setText(DrawingNumber(metrics.RMS50));
  DeltaRMS50ValueLbl->setText(DrawingNumber(std::fabs(rise - metrics.RMS50)));
  OsciPaintBox->Picture = picture;
  OsciPaintBox->update();
  StopActivity();
}

void TConfigAppViewForm::SetCursorValues(int Index) {
  for (const TTrace& trace : Traces()) {
    const TChanData* channel = trace.Channel->get();
    // A negative index (a negative time entered) names no sample.
    if (channel && Index >= 0 && channel->GetNumberOfValues() > Index)
      trace.Row->CursorLbl->setText(DrawingNumber(channel->GetData(Index)) + trace.Unit);
  }
  FCursorLineValue = Index;
  DrawOsci();
}

void TConfigAppViewForm::OsciPaintBoxMouseMove(Qt::KeyboardModifiers Shift, int X, int) {
  const TConfigService* s = Service();
  // Shift holds the cursor where it is.
  if (!s || (Shift & Qt::ShiftModifier) || s->FNumberOfSamples <= 0) return;
  const int index = CursorIndex(X, OsciPaintBox->width(), s->FNumberOfSamples);
  TimeUnitLbl->setText("s");
  TimeEdt->setText(DrawingNumber(index * s->FSampleTime));
  SetCursorValues(index);
}

void TConfigAppViewForm::TimeEdtExit() {
  const QString text = TimeEdt->text();
  if (const std::optional<double> seconds = DrawingEditNumber(TimeEdt))
    return SetCursorValues(TimeCursorIndex(*seconds));
  if (!text.isEmpty()) ShowMessage(FromQString(text + " is not a correct time value."));
}

}  // namespace vt
