// The FFT window "FFT View": the magnitude spectrum of each channel of a recording that
// is on, one row of bars per channel (every tenth bar blue), scaled so that the n-th
// largest bar (the scale bar's position) fills its row, and the frequency under the
// pointer. One window serves the whole program; it draws when the graph shows it and on
// "Recalculation". The spectra are copies: the recording they are of, freed, closes it.
//
// Threads: the GUI thread only.
#pragma once

#include <QImage>
#include <QWidget>

#include <array>
#include <complex>
#include <cstdint>
#include <vector>

#include "runtime/objects/FreedNotice.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace vt {

class TOsciClient;

class TFFTViewForm : public QWidget {
 public:
  TFFTViewForm();

  // The spectrum of Samples into slot Channel (0 to 7); fewer than 2 samples say so and
  // store nothing.
  void StartFFT(const std::vector<double>& Samples, int Channel);
  // Draws every slot's bars into the paint box.
  void GenerateFFT();
  // The magnitude (rounded) of the scale bar's rank among the slot's 20 largest, bin 0
  // left out; 0 when there are fewer.
  std::int64_t MaxDoubleArray(const std::vector<std::complex<double>>& Spectrum) const;
  // The read-out for a pointer at X, Y of the paint box.
  void FFT_PaintBoxMouseMove(int X, int Y);
  // The recording the spectra are of.
  void SetRecording(const TOsciClient* Recording) { FRecording = Recording; }

  std::array<std::vector<std::complex<double>>, 8> Slots;
  double Time = 0;  // seconds between two samples
  int ChannelCount = 0;
  QImage Drawing;

  QLabel* FFT_PaintBox;
  QLabel* FreqLbl;
  QLabel* CursoFrequLbl;
  QPushButton* FFT_Close;
  QLineEdit* ScaleEdt;
  QSlider* ScaleBar;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  // The bar width and the bins of the drawing.
  int BarWidth() const;
  // Empty and closed: the recording went.
  void Forget();

  const TOsciClient* FRecording = nullptr;
  TFreedWatch<TOsciClient> FRecordingFreed{[this](const TOsciClient* Recording) {
    if (Recording == FRecording) Forget();
  }};
};

TFFTViewForm& FFTViewForm();
void FreeFFTViewForm();

}  // namespace vt
