// The configuration page's oscilloscope box offscreen, bound to the configuration service
// of a drive of drivesim with its oscilloscope service: after "Send Move" with "Active"
// the page draws the recording of the move (the traces in their colours, the channels'
// ranges, the actual position's metrics), the cursor follows the mouse unless Shift is
// held and the time edit places it, a time that is no number is refused with the
// message, and the detail view redraws.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ConfigServiceFixture.h"
#include "Screenshots.h"
#include "config/forms/ConfigAppView.h"
#include "oscilloscope/ChannelData.h"
#include "oscilloscope/OscilloscopeManager.h"
#include "oscilloscope/OscilloscopeService.h"
#include "platform/NumberText.h"

using namespace vt;

namespace {

const QColor kActual(255, 0, 0), kDemand(0, 0, 255), kCurrent(128, 0, 0), kDifference(0, 255, 0);

QString Num(double Value) { return QString::fromStdString(FloatToStr(Value)); }

// How many pixels of the picture have the colour.
int Pixels(const QImage& Image, QColor Color) {
  int count = 0;
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x) count += Image.pixelColor(x, y) == Color;
  return count;
}

void MoveMouse(QWidget* Box, int X, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
  QMouseEvent move(QEvent::MouseMove, QPointF(X, 100), Box->mapToGlobal(QPointF(X, 100)), Qt::NoButton, Qt::NoButton,
                   Modifiers);
  QApplication::sendEvent(Box, &move);
}

class TuningDrawingTest : public ConfigServiceFixture {
 protected:
  // The page's panel as the commander shows it, large enough for all its boxes.
  void Shot(const std::string& Name) {
    Form->Panel->resize(1650, 880);
    Form->Panel->layout()->activate();
    KeepScreenshot(Form->Panel, Name);
  }
  void SetUp() override {
    ConfigServiceFixture::SetUp();
    DeviceManager()->RegisterServiceClass("OsciService", DeviceServiceClassOf<TOsciService>());
    OsciManager = std::make_unique<TOsciManager>();
    InstallConfigView();
  }
  void TearDown() override {
    Form.reset();
    RemoveConfigView();
    ConfigServiceFixture::TearDown();
    OsciManager.reset();
  }

  std::unique_ptr<TConfigAppViewForm> Form;
};

TEST_F(TuningDrawingTest, DrawsTheRecordedMoveWithCursorAndMetrics) {
  // The motor wizard has run: the page is unlocked.
  drivesim::TDriveSim sim({"--udp4", "--parameter=6253,2,15,1"});
  TConfigService* service = Login(sim);
  ASSERT_NE(service, nullptr);
  auto* osci = service->Device()->Sibling<TOsciService>("OsciService");
  ASSERT_TRUE(StepUntil([&] { return osci->ServiceStatus() == dsStarted; }));
  Form = std::make_unique<TConfigAppViewForm>();
  // The recording's box as a page wide enough lays it out; a smaller one shrinks it.
  Form->OsciPaintBox->setFixedSize(625, 295);
  Form->Bind(service);
  // Take control, switch on and home, as the user does before the first move.
  ASSERT_TRUE(StepUntil([&] { return Form->TakeControlChkBox->isEnabled(); }));
  Form->TakeControlChkBox->click();
  ASSERT_TRUE(StepUntil([&] { return Form->SwitchOnChkBox->isEnabled(); }));
  Form->SwitchOnChkBox->click();
  Form->HomeChkBox->click();
  ASSERT_TRUE(StepUntil([&] {
    return Form->SendMoveBtn->isEnabled() && !service->Busy() && Form->DemPosValueLbl->text() == "0 mm";
  }));
  Form->FWarningFlag = false;
  Form->SendMoveBtn->click();
  EXPECT_TRUE(Form->OsciActivityIndicator->isVisibleTo(Form.get()));
  ASSERT_TRUE(StepUntil([&] { return !Form->OsciPaintBox->Picture.isNull() && !service->Busy(); }));
  EXPECT_FALSE(Form->OsciActivityIndicator->isVisibleTo(Form.get()));
  Shot("config_page_recording");

  // The traces: actual position red, demand blue, current maroon, difference lime.
  const QImage picture = Form->OsciPaintBox->Picture.toImage();
  EXPECT_EQ(picture.size(), QSize(625, 295));
  for (const QColor color : {kActual, kDemand, kCurrent, kDifference})
    EXPECT_GT(Pixels(picture, color), 0) << color.name().toStdString();
  EXPECT_EQ(Pixels(picture, Qt::black), 0);

  // The ranges beside the channels and the metrics of the actual position.
  const TOsciData& data = service->NewOsciData;
  std::vector<double> actual(512);
  ASSERT_EQ(data.ActualPosChannel->GetNumberOfValues(), 512);
  data.ActualPosChannel->GetDataRun(0, 512, actual.data());
  const double top = *std::max_element(actual.begin(), actual.end());
  EXPECT_EQ(Form->ActPosRow.MinLbl->text(), "Min: 0 mm");
  EXPECT_EQ(Form->ActPosRow.MaxLbl->text(), "Max:" + Num(top) + " mm");
  EXPECT_TRUE(Form->DemPosRow.MaxLbl->text().startsWith("Max: "));
  EXPECT_TRUE(Form->CurrentRow.MinLbl->text().endsWith(" A"));
  EXPECT_EQ(Form->MaxValueLbl->text(), Num(top));
  double squares = 0;
  for (int i = 69; i <= 73; ++i) squares += actual[static_cast<std::size_t>(i)] * actual[static_cast<std::size_t>(i)];
  EXPECT_EQ(Form->RMS20ValueLbl->text(), Num(std::sqrt(squares / 5)));
  EXPECT_EQ(Form->DeltaRMS20ValueLbl->text(), Num(std::fabs(10 - std::sqrt(squares / 5))));
  EXPECT_FALSE(Form->MaxValueLbl->isVisibleTo(Form.get()));

  // The mouse places the cursor: sample 256 of 512 under pixel 313 of 625, a black line.
  MoveMouse(Form->OsciPaintBox, 313);
  EXPECT_EQ(Form->FCursorLineValue, 256);
  EXPECT_EQ(Form->TimeUnitLbl->text(), "s");
  EXPECT_EQ(Form->TimeEdt->text(), "0.256");
  EXPECT_EQ(Form->ActPosRow.CursorLbl->text(), Num(actual[256]) + " mm");
  EXPECT_TRUE(Form->CurrentRow.CursorLbl->text().endsWith(" A"));
  // The line at x 312 (312.5 to the even neighbour), the whole height, under the traces that
  // cross it; how much of it they hide depends on the move the drive made.
  const QImage withCursor = Form->OsciPaintBox->Picture.toImage();
  const QImage column = withCursor.copy(312, 0, 1, 295);
  EXPECT_EQ(Pixels(withCursor, Qt::black), Pixels(column, Qt::black));
  int lineOrTraces = 0;
  for (const QColor color : {QColor(Qt::black), kActual, kDemand, kCurrent, kDifference})
    lineOrTraces += Pixels(column, color);
  EXPECT_EQ(lineOrTraces, 295);
  EXPECT_GT(Pixels(column, Qt::black), 295 / 2);
  // Shift holds it.
  MoveMouse(Form->OsciPaintBox, 100, Qt::ShiftModifier);
  EXPECT_EQ(Form->FCursorLineValue, 256);

  // The time edit counts one sample per millisecond; a text that is no time is refused.
  Form->TimeEdt->setText("0.1");
  emit Form->TimeEdt->editingFinished();
  EXPECT_EQ(Form->FCursorLineValue, 100);
  EXPECT_EQ(Form->ActPosRow.CursorLbl->text(), Num(actual[100]) + " mm");
  Form->TimeEdt->setText("abc");
  emit Form->TimeEdt->editingFinished();
  EXPECT_EQ(Messages, std::vector<std::string>{"abc is not a correct time value."});
  EXPECT_EQ(Form->FCursorLineValue, 100);
  // A negative time names no sample: the values stay, no line is drawn.
  Form->TimeEdt->setText("-0.5");
  emit Form->TimeEdt->editingFinished();
  EXPECT_EQ(Form->ActPosRow.CursorLbl->text(), Num(actual[100]) + " mm");
  EXPECT_EQ(Pixels(Form->OsciPaintBox->Picture.toImage(), Qt::black), 0);

  // The detail view shows 1 mm around the rise: the actual position leaves the box.
  const int redBefore = Pixels(Form->OsciPaintBox->Picture.toImage(), kActual);
  Form->DetailViewChkBox->click();
  EXPECT_NE(Pixels(Form->OsciPaintBox->Picture.toImage(), kActual), redBefore);
  Shot("config_page_recording_detail");
  // A trace's box unticked leaves it out.
  Form->DetailViewChkBox->click();
  Form->CurrentRow.Check->click();
  EXPECT_EQ(Pixels(Form->OsciPaintBox->Picture.toImage(), kCurrent), 0);
  // The box shrunk by a smaller page draws the recording anew at its size.
  Form->show();
  Form->OsciPaintBox->setFixedSize(400, 190);
  EXPECT_EQ(Form->OsciPaintBox->Picture.size(), QSize(400, 190));
  EXPECT_GT(Pixels(Form->OsciPaintBox->Picture.toImage(), kActual), 0);
}

}  // namespace
