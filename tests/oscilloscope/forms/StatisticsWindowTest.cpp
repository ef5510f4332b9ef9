// The statistics window: the sample range between the cursors, the texts of its figures
// and its columns' gaps; offscreen, opened from the graph window of a drive's recording
// on drivesim, its figures over the cursors' range and its warning after a cursor switch.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "GraphViewFixture.h"
#include "Screenshots.h"
#include "oscilloscope/ChannelData.h"
#include "oscilloscope/DisplaySettings.h"
#include "oscilloscope/RecordingSettings.h"
#include "oscilloscope/forms/OsciInfoWindow.h"
#include "platform/Format.h"

namespace {

using namespace vt;

struct TRangeCase {
  const char* Name;
  bool C1;
  double T1;
  bool C2;
  double T2;
  std::int32_t Start, End;
};

// Ten samples 1 ms apart from 0, cursor times in ms.
TEST(StatisticsRange, CursorsChooseTheSamples) {
  TChanData channel;
  channel.SetNumberOfValues(10);
  channel.FStartTime = 0;
  channel.FTimePerIndex = 0.001;
  const TRangeCase cases[] = {
      {"no cursor", false, 0, false, 0, 0, 9},
      {"only C1", true, 2.5, false, 0, 3, 9},
      {"only C2", false, 0, true, 2.5, 0, 3},
      {"both", true, 2.5, true, 5.5, 3, 6},
      {"C2 before C1", true, 5.5, true, 2.5, 3, 6},
      {"both in one interval", true, 2.2, true, 2.8, 3, 3},
      {"beyond the end", true, 2.5, true, 50, 3, 9},
      {"both beyond the end", true, 40, true, 50, 8, 9},
  };
  for (const TRangeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TSampleRange range = StatisticsRange(channel, 1000, c.C1, c.T1, c.C2, c.T2);
    EXPECT_EQ(range.Start, c.Start);
    EXPECT_EQ(range.End, c.End);
  }
  // A sample interval of 0 still ends the count, at the last sample: the range is the
  // last two.
  channel.FTimePerIndex = 0;
  const TSampleRange range = StatisticsRange(channel, 1000, true, 2.5, false, 0);
  EXPECT_EQ(range.Start, 8);
  EXPECT_EQ(range.End, 9);
}

TEST(StatisticsWindow, FigureTextsAndColumnGaps) {
  EXPECT_EQ(StatisticsValueText(5.0), "5");
  EXPECT_EQ(StatisticsValueText(-3.0), "-3");
  EXPECT_EQ(StatisticsValueText(5.25), "5.2500");
  EXPECT_EQ(StatisticsValueText(3e9), "3000000000.0000");
  EXPECT_EQ(StatisticsColumnGap(600), 90);
  EXPECT_EQ(StatisticsColumnGap(752), 90);
  EXPECT_EQ(StatisticsColumnGap(1000), 152);
}

using StatisticsView = GraphViewFixture;

// The window of a recorded drive: each channel that is on shows its variable and its
// figures over the cursors' range (the mean without the range's last sample); a channel
// that is off "no value". A cursor switched in the graph shows the warning; Refresh
// computes again and hides it.
TEST_F(StatisticsView, TheGraphOpensTheFiguresBetweenItsCursors) {
  drivesim::TDriveSim sim({"--udp4"});
  TOsciGraphView* view = Show(sim);
  ASSERT_NE(view, nullptr);
  TOsciClient& client = *Service->GetClient(0);
  Record(client);
  view->UpdateActions();
  ASSERT_TRUE(view->OpenInfoWindow->isEnabled());
  Find<QToolButton>("Cursor1OnOff")->click();
  ASSERT_TRUE(client.FCursor1Enable);
  view->OpenInfoWindow->trigger();
  TOsci_Info_Wnd& window = Osci_Info_Wnd();
  ASSERT_TRUE(window.isVisible());
  EXPECT_FALSE(window.WarningLbl->isVisible());
  const auto label = [&](const std::string& Name) {
    return window.findChild<QLabel*>(Name.c_str())->text().toStdString();
  };
  int shown = 0;
  for (int c = 0; c < Service->GetNumOfChan(); ++c) {
    SCOPED_TRACE(c);
    const std::string n = std::to_string(c + 1);
    const TChannelSettings& settings = client.FActGeneralSettings->GetChannelSettings(c);
    if (!settings.FChannelOn) {
      EXPECT_EQ(label("MaxValue" + n), "no value");
      EXPECT_EQ(label("VarName" + n), "");
      continue;
    }
    ++shown;
    const TChanData& channel = *client.ChannelLst[static_cast<std::size_t>(c)];
    const TSampleRange range = StatisticsRange(channel, client.FDisplaySettings->DispTimeFactor(), true,
                                               client.FCursor1TimePosition, false, 0);
    ASSERT_GT(range.Start, 0);
    ASSERT_EQ(range.End, channel.GetNumberOfValues() - 1);
    double max = -std::numeric_limits<double>::max(), min = std::numeric_limits<double>::max(), sum = 0, squares = 0;
    for (std::int32_t j = range.Start; j <= range.End; ++j) {
      max = std::max(max, channel.GetData(j));
      min = std::min(min, channel.GetData(j));
      if (j < range.End) sum += channel.GetData(j), squares += channel.GetData(j) * channel.GetData(j);
    }
    const double count = range.End - range.Start;
    EXPECT_EQ(label("VarName" + n), settings.FVarCaption);
    EXPECT_EQ(label("MaxValue" + n), StatisticsValueText(max));
    EXPECT_EQ(label("MinValue" + n), StatisticsValueText(min));
    EXPECT_EQ(label("PPValue" + n), StatisticsValueText(max - min));
    EXPECT_EQ(label("MeanValue" + n), Format("%0.4f", sum / count));
    EXPECT_EQ(label("RMSValue" + n), Format("%0.4f", std::sqrt(squares / count)));
  }
  EXPECT_GT(shown, 0);
  KeepScreenshot(&window, "osci-statistics");

  Find<QToolButton>("Cursor2OnOff")->click();
  EXPECT_TRUE(window.WarningLbl->isVisible());
  window.RefreshBtn->click();
  EXPECT_FALSE(window.WarningLbl->isVisible());
  window.Info_Close_Btn->click();
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

// The window evaluates the recording the graph shows: switched to another recording, the
// graph hands it over and the figures are marked out of date; Refresh computes that
// recording's ("no value" for one without samples), and back on the first its figures again.
TEST_F(StatisticsView, TheGraphHandsOverTheRecordingItShows) {
  drivesim::TDriveSim sim({"--udp4"});
  TOsciGraphView* view = Show(sim);
  ASSERT_NE(view, nullptr);
  Record(*Service->GetClient(0));
  view->UpdateActions();
  view->OpenInfoWindow->trigger();
  TOsci_Info_Wnd& window = Osci_Info_Wnd();
  const auto figures = [&] {
    int count = 0;
    for (int c = 1; c <= 8; ++c)
      count += window.findChild<QLabel*>(("MaxValue" + std::to_string(c)).c_str())->text() != "no value";
    return count;
  };
  ASSERT_GT(figures(), 0);
  const std::string recordings = "Project:\\\\" + Service->Device()->GetDevicePath() + "\\Oscilloscopes\\";
  Host->Select(recordings + "Temperature");
  ASSERT_EQ(view->OsciNameEdt->text(), "Temperature");
  EXPECT_TRUE(window.WarningLbl->isVisible());
  window.RefreshBtn->click();
  EXPECT_EQ(figures(), 0);
  Host->Select(recordings + "Default");
  window.RefreshBtn->click();
  EXPECT_GT(figures(), 0);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

}  // namespace
