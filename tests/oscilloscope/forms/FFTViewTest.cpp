// The FFT window offscreen: its scale reference by the scale bar, the bars' colours and
// heights in the drawing, the labels' frequencies, the refusal of one sample; opened from
// the graph window of a recording on drivesim.
#include <gtest/gtest.h>

#include <QLabel>
#include <QSlider>

#include <cmath>
#include <numbers>
#include <vector>

#include "GraphViewFixture.h"
#include "RuntimeTestUtil.h"
#include "Screenshots.h"
#include "oscilloscope/Spectrum.h"
#include "oscilloscope/forms/FFTView.h"
#include "platform/Dialogs.h"
#include "platform/TextConversion.h"

namespace {

using namespace vt;

// The program's application object, without a drive.
class FFTView : public RuntimeTest {
 protected:
  void SetUp() override {
    TestApp();
    RuntimeTest::SetUp();
  }
  void TearDown() override {
    FreeFFTViewForm();
    RuntimeTest::TearDown();
  }
};

// Three cosines of amplitudes 3, 2 and 1 at bins 20, 40 and 60 of 1024 samples 1 ms apart.
std::vector<double> ThreeCosines() {
  std::vector<double> samples(1024);
  for (std::size_t i = 0; i < samples.size(); ++i)
    for (const auto& [bin, amplitude] : {std::pair{20, 3.0}, std::pair{40, 2.0}, std::pair{60, 1.0}})
      samples[i] += amplitude * std::cos(2 * std::numbers::pi * bin * static_cast<double>(i) / 1024);
  return samples;
}

TEST_F(FFTView, BarsScaleByTheScaleBarsRank) {
  TFFTViewForm& window = FFTViewForm();
  window.StartFFT(ThreeCosines(), 0);
  window.Time = 0.001;
  window.ChannelCount = 1;
  ASSERT_EQ(window.Slots[0].size(), 1024u);
  // Each cosine's two bins: 1536, 1536, 1024, 1024, 512, 512.
  EXPECT_EQ(window.ScaleBar->value(), 3);
  EXPECT_EQ(window.MaxDoubleArray(window.Slots[0]), 1024);
  window.ScaleBar->setValue(1);
  EXPECT_EQ(window.MaxDoubleArray(window.Slots[0]), 1536);
  window.ScaleBar->setValue(3);
  window.show();
  window.GenerateFFT();
  EXPECT_EQ(window.FreqLbl->text().toStdString(), "9.765625Hz is the frequence between to blue stripes.");
  // Bar width 1 at 1024 bins: bar j at x = 3j + 1, its row's baseline at the bottom.
  const QImage& drawing = window.Drawing;
  const auto barTop = [&](int Bin) {
    const int x = 3 * Bin + 1;
    int y = drawing.height() - 1;
    while (y >= 0 && drawing.pixelColor(x, y) != QColor(Qt::white)) --y;
    return drawing.height() - 1 - y;
  };
  EXPECT_EQ(drawing.pixelColor(3 * 20 + 1, 624), QColor(Qt::blue));  // every tenth bin
  EXPECT_EQ(drawing.pixelColor(3 * 40 + 1, 624), QColor(Qt::blue));
  EXPECT_EQ(barTop(40), 625);  // the third largest fills the row
  EXPECT_EQ(barTop(20), 625);  // larger ones are cut
  EXPECT_NEAR(barTop(60), 312, 1);
  EXPECT_EQ(barTop(33), 0);
  window.FFT_PaintBoxMouseMove(3 * 40 + 1, 600);
  EXPECT_EQ(window.CursoFrequLbl->text().toStdString(), "Cursor frequenze: 39.0625 Hz");
  window.FFT_PaintBoxMouseMove(3 * 33 + 1, 600);
  EXPECT_EQ(window.CursoFrequLbl->text().toStdString(), "Cursor frequenze: ");
  KeepScreenshot(&window, "osci-fft");
}

TEST_F(FFTView, OneSampleIsNotEnough) {
  std::vector<std::string> boxes;
  SetShowMessageHandler([&](const std::u16string& Text) { boxes.push_back(WideToUtf8(Text)); });
  FFTViewForm().StartFFT({1.0}, 0);
  SetShowMessageHandler(nullptr);
  EXPECT_EQ(boxes, (std::vector<std::string>{"There are not enogth data!"}));
  EXPECT_TRUE(FFTViewForm().Slots[0].empty());
}

using GraphFFT = GraphViewFixture;

// Shift with the statistics (the hidden FFT action): one row per channel that is on.
TEST_F(GraphFFT, TheGraphShowsTheSpectraOfItsChannels) {
  drivesim::TDriveSim sim({"--udp4"});
  TOsciGraphView* view = Show(sim);
  ASSERT_NE(view, nullptr);
  TOsciClient& client = *Service->GetClient(0);
  Record(client);
  int on = 0;
  for (const auto& channel : client.ChannelLst) on += channel && channel->FChannelOn;
  view->FFTAction->trigger();
  TFFTViewForm& window = FFTViewForm();
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.ChannelCount, on);
  EXPECT_EQ(window.Slots[0].size(), FFTLength(static_cast<std::size_t>(client.ChannelLst[0]->GetNumberOfValues())));
  EXPECT_DOUBLE_EQ(window.Time, client.ChannelLst[0]->FTimePerIndex);
  EXPECT_FALSE(window.FreqLbl->text().isEmpty());
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
  FreeFFTViewForm();
}

}  // namespace
