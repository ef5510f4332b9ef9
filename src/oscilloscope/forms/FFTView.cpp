// The FFT window; see FFTView.h.
#include "oscilloscope/forms/FFTView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

#include "oscilloscope/Recording.h"
#include "oscilloscope/Spectrum.h"
#include "platform/Dialogs.h"
#include "platform/NumberText.h"
#include "runtime/objects/SoleInstance.h"
#include "ui/forms/NamedControl.h"

namespace vt {

namespace {

constexpr int PaintWidth = 1100;
constexpr int PaintHeight = 625;
constexpr int RowGap = 5;
// Both the slider's upper end and the number of magnitudes MaxDoubleArray keeps. As the slider
// starts at 1, its value less 1 is a valid index.
constexpr int ScaleRanks = 20;
constexpr int InitialScale = 3;
// FFT_PaintBoxMouseMove recognises a bar by these two colours, so they have to differ from the
// white background.
const QColor BarColor(Qt::red);
const QColor TenthBarColor(Qt::blue);
const char* const CursorText = "Cursor frequenze: ";

}  // namespace

TFFTViewForm& FFTViewForm() {
  return MadeSoleInstance<TFFTViewForm>();
}

void FreeFFTViewForm() { SoleInstance<TFFTViewForm>().reset(); }

// Drawing holds the picture; the label shows a pixmap copy, which must be set again after each
// repaint.
TFFTViewForm::TFFTViewForm() : QWidget(nullptr, Qt::Window), Drawing(PaintWidth, PaintHeight, QImage::Format_RGB32) {
  setObjectName("FFTViewForm");
  setWindowTitle("FFT View");
  auto* layout = new QVBoxLayout(this);
  FFT_PaintBox = Named(new QLabel(this), "FFT_PaintBox");
  FFT_PaintBox->setFixedSize(PaintWidth, PaintHeight);
  // Without tracking, Qt reports mouse moves only while a button is held.
  FFT_PaintBox->setMouseTracking(true);
  FFT_PaintBox->installEventFilter(this);
  Drawing.fill(Qt::white);
  FFT_PaintBox->setPixmap(QPixmap::fromImage(Drawing));
  layout->addWidget(FFT_PaintBox);
  auto* bottom = new QHBoxLayout;
  FreqLbl = Named(new QLabel(this), "FreqLbl");
  CursoFrequLbl = Named(new QLabel(CursorText, this), "CursoFrequLbl");
  ScaleBar = Named(new QSlider(Qt::Horizontal, this), "ScaleBar");
  ScaleBar->setRange(1, ScaleRanks);
  ScaleBar->setValue(InitialScale);
  ScaleEdt = Named(new QLineEdit(QString::number(InitialScale), this), "ScaleEdt");
  ScaleEdt->setReadOnly(true);
  ScaleEdt->setFixedWidth(40);
  FFT_Close = Named(new QPushButton("Recalculation", this), "FFT_Close");
  bottom->addWidget(FreqLbl, 1);
  bottom->addWidget(CursoFrequLbl, 1);
  bottom->addWidget(ScaleBar);
  bottom->addWidget(ScaleEdt);
  bottom->addWidget(FFT_Close);
  layout->addLayout(bottom);
  // Moving the slider changes the number shown beside it; the bars follow at the next GenerateFFT.
  connect(ScaleBar, &QSlider::valueChanged, this, [this](int Value) { ScaleEdt->setText(QString::number(Value)); });
  connect(FFT_Close, &QPushButton::clicked, this, [this] { OsciGuarded("FFT_CloseClick", [this] { GenerateFFT(); }); });
}

// Stores a channel's spectrum without drawing it; GenerateFFT has to follow. With fewer than two
// samples the slot keeps its former contents.
void TFFTViewForm::StartFFT(const std::vector<double>& Samples, int Channel) {
  if (Samples.size() <= 1) {
    ShowMessage(u"There are not enogth data!");
    return;
  }
  if (Channel < 0 || Channel >= static_cast<int>(Slots.size())) return;
  Slots[static_cast<std::size_t>(Channel)] = SampleSpectrum(Samples);
}

// Gives the magnitude at the rank set by the slider, from a descending list of the largest. For
// 50, 9 and 7 at rank 3 it returns 7. Entry 0, the constant part, is left out; with fewer
// magnitudes than the rank the result is 0.
std::int64_t TFFTViewForm::MaxDoubleArray(const std::vector<std::complex<double>>& Spectrum) const {
  std::array<double, ScaleRanks> largest{};
  for (std::size_t i = 1; i < Spectrum.size(); ++i) {
    const double m = std::abs(Spectrum[i]);
    const auto at = std::find_if(largest.begin(), largest.end(), [m](double Entry) { return m > Entry; });
    if (at == largest.end()) continue;
    // Shifts the smaller entries down one place and drops the last, so the list stays sorted.
    std::move_backward(at, largest.end() - 1, largest.end());
    *at = std::nearbyint(m);
  }
  return static_cast<std::int64_t>(largest[static_cast<std::size_t>(ScaleBar->value() - 1)]);
}

// Each coefficient takes three bar widths, one for the bar and two for the gap: 36 coefficients
// give 1080 / 36 / 3 = 10 pixels. The result is at least 1.
int TFFTViewForm::BarWidth() const {
  const auto n = static_cast<int>(Slots[0].size());
  return n == 0 ? 1 : std::max(1, (PaintWidth - 20) / n / 3);
}

void TFFTViewForm::GenerateFFT() {
  Drawing.fill(Qt::white);
  const auto n = static_cast<int>(Slots[0].size());
  if (ChannelCount > 0 && n > 0) {
    QPainter painter(&Drawing);
    // Two channels get (625 - 5) / 2 = 310 pixels each.
    const int h = (PaintHeight - RowGap * (ChannelCount - 1)) / ChannelCount;
    const int w = BarWidth();
    for (int s = 1; s <= static_cast<int>(Slots.size()); ++s) {
      const std::vector<std::complex<double>>& spectrum = Slots[static_cast<std::size_t>(s - 1)];
      const std::int64_t ref = MaxDoubleArray(spectrum);
      // Scales the reference magnitude to the full row height; a larger one is cut off at h below.
      // A reference of 0 leaves the row empty and avoids the division.
      const double f = ref == 0 ? 0 : static_cast<double>(h) / static_cast<double>(ref);
      for (std::size_t j = 0; j < spectrum.size(); ++j) {
        const int height = static_cast<int>(std::min<double>(std::nearbyint(std::abs(spectrum[j]) * f), h));
        if (height <= 0) continue;
        const int x = 3 * static_cast<int>(j) * w + 1;
        painter.fillRect(x, s * h - height, w, height, j % 10 == 0 ? TenthBarColor : BarColor);
      }
    }
    // Neighbouring coefficients lie 1 / (Time * n) Hz apart and each tenth bar is blue. With Time
    // 0.001 and n 200 that is 5 Hz, so 50 Hz from blue to blue.
    FreqLbl->setText(QString::fromStdString(FloatToStr(10 / (Time * n))) +
                     "Hz is the frequence between to blue stripes.");
  }
  FFT_PaintBox->setPixmap(QPixmap::fromImage(Drawing));
}

void TFFTViewForm::Forget() {
  FRecording = nullptr;
  for (auto& slot : Slots) slot.clear();
  ChannelCount = 0;
  // With slots and channel count cleared this paints plain white. It leaves the frequency label
  // alone in that case, hence the clear() after it.
  GenerateFFT();
  FreqLbl->clear();
  hide();
}

void TFFTViewForm::FFT_PaintBoxMouseMove(int X, int Y) {
  const auto n = static_cast<int>(Slots[0].size());
  QString text = CursorText;
  if (n > 0 && Drawing.valid(X, Y)) {
    const QColor pixel = Drawing.pixelColor(X, Y);
    if (pixel == BarColor || pixel == TenthBarColor) {
      // Reverses the bar position x = 3 * j * w + 1 from GenerateFFT to get j, then multiplies by
      // the step between coefficients.
      const double f = 1 / (Time * n) * (static_cast<double>(X - 1) / (3.0 * BarWidth()));
      text += QString::fromStdString(FloatToStr(f)) + " Hz";
    }
  }
  CursoFrequLbl->setText(text);
}

bool TFFTViewForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FFT_PaintBox && Event->type() == QEvent::MouseMove) {
    const QPoint at = static_cast<QMouseEvent*>(Event)->position().toPoint();
    OsciGuarded("FFT_PaintBoxMouseMove", [&] { FFT_PaintBoxMouseMove(at.x(), at.y()); });
  }
  // The event is passed on in any case, so the label still handles its own mouse moves.
  return QWidget::eventFilter(Watched, Event);
}

}  // namespace vt
