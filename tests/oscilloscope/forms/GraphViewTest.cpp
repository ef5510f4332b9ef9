// The graph window offscreen, found by object name, on the recordings of a drive logged in
// to drivesim over loopback UDP: the start button's states, a single shot and a
// continuous recording started and stopped from it, the curves it plots, the fits of the
// value axes and of the time axis, and the axes' sides.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "GraphViewFixture.h"
#include "LanguageTableSwap.h"
#include "Screenshots.h"
#include "oscilloscope/ChannelData.h"
#include "oscilloscope/GraphPlotting.h"
#include "oscilloscope/forms/OsciGraphView.h"
#include "parameters/units/UnitManager.h"
#include "runtime/forms/ViewControl.h"
#include "runtime/settings/Translations.h"
#include "runtime/pagelayout/PlotBox.h"
#include "ui/ImageList.h"

namespace {

using namespace vt;
using GraphView = GraphViewFixture;

struct TAxisCase {
  double Min, Max;
  double Start, Span, Division;
};

// A range is centred on steps of 1, 1.25, 2, 2.5, 5, 7.5; a flat signal shows 0 to 1 by
// 0.1, or the span of 1 around its level where 0 to 1 would not show it.
TEST(GraphAxes, SetupYAxisFitsTheRangeOnRoundSteps) {
  const TAxisCase cases[] = {
      {0.3, 0.3, 0, 1, 0.1},        {1, 1, 0, 1, 0.1},           {12500, 12500, 12499.5, 1, 0.1},
      {-3, -3, -3.5, 1, 0.1},       {0, 10, -1.25, 12.5, 1.25},  {0, 8, -1, 10, 1},
      {-0.002, 0.002, -0.0025, 0.005, 0.0005}, {100, 900, 0, 1000, 100},
  };
  for (const TAxisCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Min) + " ... " + std::to_string(c.Max));
    TRef<TPLPlotBox> box(new TPLPlotBox);
    TPLPlotAxis& axis = *box->DefaultVertAxis();
    SetupYAxis(axis, c.Min, c.Max, 10);
    EXPECT_NEAR(axis.FStartValue, c.Start, 1e-12);
    EXPECT_NEAR(axis.FSpaceValue, c.Span, 1e-12);
    EXPECT_NEAR(axis.FDivWidth, c.Division, 1e-12);
    EXPECT_DOUBLE_EQ(axis.FDivOrigin, axis.FStartValue);
    EXPECT_LE(axis.FStartValue, c.Min);
    EXPECT_GE(axis.FStartValue + axis.FSpaceValue, c.Max);
  }
}

TEST_F(GraphView, ASingleShotFromTheStartButtonPlotsItsChannels) {
  drivesim::TDriveSim sim({"--udp4"});
  TOsciGraphView* view = Show(sim);
  ASSERT_NE(view, nullptr);
  TOsciClient& client = *Service->GetClient(0);
  EXPECT_EQ(Find<QLineEdit>("OsciNameEdt")->text(), "Default");
  EXPECT_TRUE(view->StartStopAct->isEnabled());
  EXPECT_EQ(StartImage(*view), 66);
  EXPECT_FALSE(view->FitViewAct->isEnabled());  // no data yet

  // Running, the button aborts (image 67); it comes back to start at the end.
  Find<QToolButton>("StartAbortTtb")->click();
  ASSERT_TRUE(StepUntil([&] { return client.ClientState == csStart; }));
  view->UpdateActions();
  EXPECT_EQ(StartImage(*view), 67);
  EXPECT_EQ(view->OsciStatus, 1);
  ASSERT_TRUE(StepUntil([&] { return client.ClientState == csReady && !client.IsCurrentClient(); }));
  Steps(4);
  view->UpdateActions();
  EXPECT_TRUE(client.FValidData);
  EXPECT_EQ(StartImage(*view), 66);
  EXPECT_TRUE(view->FitViewAct->isEnabled());

  // The channels that are on have their graphs and buttons; the others none.
  for (int i = 0; i < 8; ++i) {
    const bool on = client.FActGeneralSettings->GetChannelSettings(i).FChannelOn;
    EXPECT_EQ(view->GetChanDataViews(i).FGraph->FVisible, on && client.FDisplaySettings->GetAxisDisInfoAt(i).FVisible)
        << i;
    EXPECT_EQ(Find<QToolButton>(("Ch" + std::to_string(i + 1) + "EnableBtn").c_str())->isEnabled(), on) << i;
  }
  // Fit: the time axis spans the recording in "ms", each value axis its channel's range.
  Find<QToolButton>("FitViewTtb")->click();
  TPLPlotAxis& time = *view->Plotbox->DefaultHorzAxis();
  // The data source hands over every sample in view at its time in "ms" and with its
  // value, a block at a time, then ends; of a part of the recording the samples in it
  // and one on either side.
  TChanDataViewer& source = view->GetChanDataViews(0);
  const TChanData& channel = *client.ChannelLst[0];
  const auto pass = [&](double& FirstX) {
    std::array<double, 3> x{}, y{};
    std::size_t points = 0;
    while (const int n = source.FGraph->FOnGetBlock(source.FGraph, points, x.data(), y.data(), 3)) {
      if (points == 0) FirstX = x[0];
      const int first = static_cast<int>(std::lround((x[0] / 1000 - channel.FStartTime) / channel.FTimePerIndex));
      for (int i = 0; i < n; ++i) EXPECT_EQ(y[static_cast<std::size_t>(i)], channel.GetData(first + i));
      points += static_cast<std::size_t>(n);
    }
    return static_cast<int>(points);
  };
  double firstX = 0;
  EXPECT_EQ(pass(firstX), channel.GetNumberOfValues());
  EXPECT_NEAR(firstX, channel.FStartTime * 1000, 1e-9);
  const double saved = time.FStartValue, savedSpan = time.FSpaceValue;
  const double ms = channel.FTimePerIndex * 1000;
  time.FStartValue = channel.FStartTime * 1000 + 10.5 * ms;
  time.FSpaceValue = 5 * ms;
  EXPECT_EQ(pass(firstX), 7);  // samples 10 to 16
  EXPECT_NEAR(firstX, channel.FStartTime * 1000 + 10 * ms, 1e-9);
  time.FStartValue = saved;
  time.FSpaceValue = savedSpan;
  EXPECT_EQ(time.FCaption, "ms");
  EXPECT_NEAR(time.FStartValue, client.FStartTime * 1000, 1e-9);
  EXPECT_NEAR(time.FSpaceValue, client.FActGeneralSettings->FRecordingTime * 1000, 1e-9);
  EXPECT_NEAR(client.FDisplaySettings->FAxisXDisInfo.FDivWidth, client.FActGeneralSettings->FRecordingTime / 10, 1e-12);
  double max = 0, min = 0;
  client.ChannelLst[0]->GetMaxMin(max, min);
  TPLPlotAxis& first = *view->GetChanDataViews(0).FGraph->FVertAxis;
  EXPECT_LE(first.FStartValue, min);
  EXPECT_GE(first.FStartValue + first.FSpaceValue, max);
  // The fit went into the display settings.
  EXPECT_DOUBLE_EQ(client.FDisplaySettings->GetAxisDisInfoAt(0).FDivWidth, first.FDivWidth);

  // A held digit fits only its channel and leaves the time axis alone.
  TPLPlotAxis& second = *view->GetChanDataViews(1).FGraph->FVertAxis;
  for (TPLPlotAxis* axis : {&time, &first, &second}) {
    axis->FStartValue = -100;
    axis->FSpaceValue = 50;
  }
  QKeyEvent press(QEvent::KeyPress, Qt::Key_2, Qt::NoModifier, "2");
  QApplication::sendEvent(view, &press);
  Find<QToolButton>("FitViewTtb")->click();
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_2, Qt::NoModifier, "2");
  QApplication::sendEvent(view, &release);
  EXPECT_EQ(time.FStartValue, -100);
  EXPECT_EQ(first.FStartValue, -100);
  EXPECT_LE(second.FStartValue, 12.5);
  EXPECT_GE(second.FStartValue + second.FSpaceValue, 12.5);
  // Two visible channels: the first one's axis on the left, the second's on the right.
  EXPECT_EQ(first.FStyle, pasLeft);
  EXPECT_EQ(second.FStyle, pasRight);
  // Channels of one unit ("mm") share one range.
  Find<QToolButton>("FitView2Bt")->click();
  EXPECT_EQ(first.FStartValue, second.FStartValue);
  EXPECT_EQ(first.FSpaceValue, second.FSpaceValue);

  QApplication::processEvents();
  const QImage shot = view->ViewControl->grab().toImage();
  KeepScreenshot(Host.get(), "osci-graph-single-shot");
  EXPECT_GT(PixelsOf(shot, view->GetChanDataViews(0).FGraph->FColor), 200);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

TEST_F(GraphView, AContinuousRecordingStopsFromTheButton) {
  drivesim::TDriveSim sim({"--udp4"});
  TOsciGraphView* view = Show(sim);
  ASSERT_NE(view, nullptr);
  TOsciClient& client = *Service->GetClient(0);
  client.FGeneralSettings->FAcqMode = amContinuous;
  std::vector<std::int32_t> notices;
  client.FOnNotifyAction = [&](std::int32_t Value) { notices.push_back(Value); };
  Find<QToolButton>("StartAbortTtb")->click();
  ASSERT_TRUE(StepUntil([&] { return client.ClientState == csStart; }));
  view->UpdateActions();
  EXPECT_EQ(StartImage(*view), 68);
  EXPECT_EQ(view->OsciStatus, 2);
  // Stopped before the drive was granted: the first round is the last.
  EXPECT_FALSE(client.IsCurrentClient());
  Find<QToolButton>("StartAbortTtb")->click();
  ASSERT_TRUE(StepUntil([&] { return client.ClientState == csReady && !client.IsCurrentClient(); }));
  EXPECT_EQ(notices, (std::vector<std::int32_t>{0, 2}));
  EXPECT_TRUE(client.FValidData);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

// The whole buffer, 64000 bytes, uploaded over a serial line at 38400 baud (some 260
// blocks): the status area shows how much is read as the blocks come in, and Abort ends
// the upload at the next block; the half-read recording is not taken for one.
TEST_F(GraphView, AnAbortedUploadStopsAtTheNextBlockAndKeepsNoData) {
  drivesim::TDriveSim sim({"--pty", "--baud=38400"});
  TOsciGraphView* view = Show(LoginDevice(PtyLink(sim)), "Default");
  ASSERT_NE(view, nullptr);
  TOsciClient& client = *Service->GetClient(0);
  TGeneralSettings& settings = *client.FGeneralSettings;
  std::int32_t bytesPerSample = 0;
  for (int i = 0; i < settings.GetChanSetCount(); ++i)
    if (settings.GetChannelSettings(i).FChannelOn) bytesPerSample += settings.GetChannelSettings(i).FVarSize;
  ASSERT_GT(bytesPerSample, 0);
  settings.FNrOfSamples = Service->GetTotBufSize() / bytesPerSample;
  settings.FRecordingTime = (settings.FNrOfSamples - 1) * Service->GetIncrTime();
  std::vector<std::int32_t> notices;
  client.FOnNotifyAction = [&](std::int32_t Value) { notices.push_back(Value); };
  auto* progress = Find<QProgressBar>("UploadProgress");
  ASSERT_NE(progress, nullptr);
  EXPECT_TRUE(progress->isHidden());
  const auto blockReads = [&] {
    const std::vector<std::string> frames = FramesIn(sim, "pty0");
    return std::count_if(frames.begin(), frames.end(), [](const std::string& F) { return F.starts_with("30 "); });
  };
  const auto before = blockReads();

  Find<QToolButton>("StartAbortTtb")->click();
  // The bar climbs block by block in the status area.
  std::vector<int> shown;
  ASSERT_TRUE(StepUntil([&] {
    view->UpdateActions();
    const int value = progress->value();
    if (progress->isVisible() && (shown.empty() || shown.back() != value)) shown.push_back(value);
    return shown.size() >= 3;
  }));
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
  EXPECT_LT(shown.back(), 10);
  EXPECT_EQ(progress->parentWidget(), Find<QStatusBar>("StatusBar"));
  const auto atAbort = blockReads();
  EXPECT_EQ(view->OsciStatus, 1);
  Find<QToolButton>("StartAbortTtb")->click();
  ASSERT_TRUE(StepUntil([&] { return client.ClientState == csReady && !client.IsCurrentClient(); }));
  // The one block on its way when the abort came, and none after it.
  EXPECT_LE(blockReads() - atAbort, 1);
  EXPECT_LT(blockReads() - before, 64000 / 240);
  EXPECT_EQ(notices, (std::vector<std::int32_t>{0, 1}));
  EXPECT_FALSE(client.FValidData);
  view->UpdateActions();
  EXPECT_TRUE(progress->isHidden());
  EXPECT_EQ(Find<QLabel>("StatusPanel1")->text(), "Ready");
  EXPECT_FALSE(view->FitViewAct->isEnabled());
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

// An update that finds nothing new changes no action, also while a recording runs: a
// changed action repaints its buttons, and the idle check that runs the update would wake
// its own loop for the next one.
TEST_F(GraphView, AnUpdateOfNothingNewChangesNoAction) {
  drivesim::TDriveSim sim({"--udp4"});
  TOsciGraphView* view = Show(sim);
  ASSERT_NE(view, nullptr);
  TOsciClient& client = *Service->GetClient(0);
  client.FGeneralSettings->FAcqMode = amContinuous;
  int changes = 0;
  QObject counting;
  for (QAction* action : view->findChildren<QAction*>())
    QObject::connect(action, &QAction::changed, &counting, [&] { ++changes; });
  const auto secondUpdate = [&] {
    view->UpdateActions();
    changes = 0;
    view->UpdateActions();
    return changes;
  };
  EXPECT_EQ(secondUpdate(), 0);
  Find<QToolButton>("StartAbortTtb")->click();
  ASSERT_TRUE(StepUntil([&] { return client.ClientState == csStart; }));
  EXPECT_EQ(secondUpdate(), 0);
  EXPECT_EQ(StartImage(*view), 68);
  Find<QToolButton>("StartAbortTtb")->click();
  ASSERT_TRUE(StepUntil([&] { return client.ClientState == csReady && !client.IsCurrentClient(); }));
  EXPECT_EQ(secondUpdate(), 0);
  EXPECT_EQ(StartImage(*view), 66);
}

// The start button's caption and a cursor button's hint are looked up only when their key
// or the language changed: each still follows either at the next update.
TEST_F(GraphView, TheStartCaptionAndCursorHintsFollowTheStateAndTheLanguage) {
  TLanguageTableSwap table(
      "ActCap_OsciStart;;&Start;&Starten\nActCap_OsciStop;;S&top;&Anhalten\n"
      "BtnCap_OsciCursor1Show;;Show cursor 1;Cursor 1 zeigen\nBtnCap_OsciCursor1Hide;;Hide cursor 1;Cursor 1 weg\n");
  drivesim::TDriveSim sim({"--udp4"});
  TOsciGraphView* view = Show(sim);
  ASSERT_NE(view, nullptr);
  TOsciClient& client = *Service->GetClient(0);
  client.FGeneralSettings->FAcqMode = amContinuous;
  // The program's information language, as its main window tells it, while the test runs.
  struct TProgramLanguage {
    WideString Language;
    std::function<WideString()> Kept = std::exchange(OnGetInfoSysLang, [this] { return Language; });
    ~TProgramLanguage() { OnGetInfoSysLang = Kept; }
  } program;
  const auto shown = [&](const char16_t* Language) {
    program.Language = Language;
    view->UpdateActions();
    return view->StartStopAct->text().toStdString() + "|" + view->Cursor1OnOff->toolTip().toStdString();
  };
  EXPECT_EQ(shown(u"English"), "&Start|Show cursor 1");
  EXPECT_EQ(shown(u"German"), "&Starten|Cursor 1 zeigen");
  view->Cursor1Hide = true;
  EXPECT_EQ(shown(u"German"), "&Starten|Cursor 1 weg");
  Find<QToolButton>("StartAbortTtb")->click();
  ASSERT_TRUE(StepUntil([&] { return client.ClientState == csStart; }));
  EXPECT_EQ(shown(u"German"), "&Anhalten|Cursor 1 weg");
  EXPECT_EQ(shown(u"English"), "S&top|Hide cursor 1");
  Find<QToolButton>("StartAbortTtb")->click();
  ASSERT_TRUE(StepUntil([&] { return client.ClientState == csReady && !client.IsCurrentClient(); }));
  EXPECT_EQ(shown(u"English"), "&Start|Hide cursor 1");
}

// A log-out frees the drive's services, and the recordings they own, while a graph is
// shown; the tree update hides it afterwards, which must not reach them (the sanitizer run).
TEST_F(GraphView, HidingAfterTheServicesWereFreedLeavesThemAlone) {
  drivesim::TDriveSim sim({"--udp4"});
  TOsciGraphView* view = Show(sim);
  ASSERT_NE(view, nullptr);
  Service->Device()->FreeServices();
  Service = nullptr;
  Host->CurrentView->HideView();
  EXPECT_FALSE(view->isVisible());
}

TEST_F(GraphView, WithoutAChannelNothingStarts) {
  drivesim::TDriveSim sim({"--udp4"});
  TOsciGraphView* view = Show(sim);
  ASSERT_NE(view, nullptr);
  TOsciClient& client = *Service->GetClient(0);
  for (int i = 0; i < client.FGeneralSettings->GetChanSetCount(); ++i)
    client.FGeneralSettings->GetChannelSettings(i).FChannelOn = false;
  Find<QToolButton>("StartAbortTtb")->click();
  Steps(10);
  EXPECT_EQ(Boxes, (std::vector<std::string>{"No channel selected!"}));
  EXPECT_EQ(client.ClientState, csReady);
  EXPECT_FALSE(client.IsCurrentClient());
}

// The drive's software stands: a channel at 0x1005 gives the motion-control warning, then
// the trigger at 0x2005 the interface warning; 0x1000 and 0x1EFF lie outside every area.
TEST_F(GraphView, VariablesOfSoftwareThatStandsAreWarnedOfBeforeAStart) {
  drivesim::TDriveSim sim({"--udp4", "--running=0"});
  TOsciGraphView* view = Show(sim);
  ASSERT_NE(view, nullptr);
  std::vector<std::string> warnings;
  SetMessageDlgHandler([&](const std::u16string& Text, TMsgDlgType Type, TMsgDlgButtons) {
    warnings.push_back((Type == mtWarning ? "warning: " : "") + WideToUtf8(Text));
    return mrOk;
  });
  TGeneralSettings& settings = *Service->GetClient(0)->FGeneralSettings;
  settings.GetChannelSettings(0).FVarMasterUPID = 0x1005;
  settings.GetChannelSettings(1).FVarMasterUPID = 0x1EFF;
  settings.GetTriggerSettings(0).FVarMasterUPID = 0x2005;
  view->CheckSettings();
  EXPECT_EQ(warnings,
            (std::vector<std::string>{
                "warning: MC software is not running but there are MC variables in the oscilloscope",
                "warning: Interface software is not running but there is a interface variable in the trigger"}));
  warnings.clear();
  settings.GetChannelSettings(0).FVarMasterUPID = 0x1000;
  settings.GetTriggerSettings(0).FVarMasterUPID = 0x2EFF;
  view->CheckSettings();
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  SetMessageDlgHandler(nullptr);
}

TEST_F(GraphView, AnUnconnectedRecordingCannotStart) {
  drivesim::TDriveSim sim({"--udp4"});
  TOsciGraphView* view = Show(sim);
  ASSERT_NE(view, nullptr);
  Service->GetClient(0)->Disconnect();
  view->UpdateActions();
  EXPECT_FALSE(view->StartStopAct->isEnabled());
  EXPECT_EQ(StartImage(*view), 66);
}

// The first half of the visible value axes (rounded up) on the left, the rest on the
// right, hidden ones not counted; a recording of 0.5 s from 0 fits "ms" to 0 ... 500 by 50.
TEST_F(GraphView, AxesTakeTheirSidesAndTheTimeAxisFitsTheRecording) {
  drivesim::TDriveSim sim({"--udp4"});
  TOsciGraphView* view = Show(sim);
  ASSERT_NE(view, nullptr);
  TOsciClient& client = *Service->GetClient(0);
  ASSERT_GE(Service->GetNumOfChan(), 4);
  const struct {
    std::vector<bool> On, Visible;
    std::vector<TPlotAxisStyle> Sides;  // of the visible ones, in channel order
  } cases[] = {
      {{true, true, true, false}, {true, true, true, true}, {pasLeft, pasLeft, pasRight}},
      {{true, true, true, true}, {true, false, true, true}, {pasLeft, pasLeft, pasRight}},
      {{false, false, true, false}, {true, true, true, true}, {pasLeft}},
  };
  for (const auto& c : cases) {
    std::vector<TPlotAxisStyle> sides;
    for (int i = 0; i < 4; ++i) {
      client.FActGeneralSettings->GetChannelSettings(i).FChannelOn = c.On[i];
      client.FDisplaySettings->GetAxisDisInfoAt(i).FVisible = c.Visible[i];
    }
    view->UpdateDisplayInfo();
    for (int i = 0; i < 4; ++i)
      if (view->GetChanDataViews(i).FGraph->FVisible)
        sides.push_back(view->GetChanDataViews(i).FGraph->FVertAxis->FStyle);
    EXPECT_EQ(sides, c.Sides);
  }
  client.FStartTime = 0;
  client.FActGeneralSettings->FRecordingTime = 0.5;
  view->FitViewHorz();
  const TPLPlotAxis& time = *view->Plotbox->DefaultHorzAxis();
  EXPECT_EQ(time.FCaption, "ms");
  EXPECT_DOUBLE_EQ(time.FStartValue, 0);
  EXPECT_DOUBLE_EQ(time.FSpaceValue, 500);
  EXPECT_DOUBLE_EQ(time.FDivWidth, 50);
}

// A drive opened offline from its configuration has no start.
TEST_F(GraphView, AnOfflineDriveCannotStart) {
  const std::string configuration = (Folder / "drive.vxc2").string();
  {
    drivesim::TDriveSim sim({"--udp4"});
    TDevice* drive = LoginDevice(Udp4Link(sim));
    ASSERT_TRUE(Run([&](TConfigFeedback Done) { Module(drive)->SaveAllWithFeedback(configuration, Done); }));
    StopDevice(drive);
  }
  TOsciGraphView* view = Show(OpenOffline(configuration), "Default");
  ASSERT_NE(view, nullptr);
  view->UpdateActions();
  EXPECT_TRUE(view->FOsciClient->Connected());
  EXPECT_FALSE(view->StartStopAct->isEnabled());
  EXPECT_EQ(StartImage(*view), 66);
}

// The curves take the service's pen (0.4 mm while it names none) and its dot/line
// setting: lines, dots, both; another value leaves them.
TEST_F(GraphView, TheCurvesAreDrawnAsTheServiceSays) {
  drivesim::TDriveSim sim({"--udp4"});
  TOsciGraphView* view = Show(sim);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(Service->FGraphThickness, 40);
  Service->FGraphThickness = 80;
  const struct {
    std::int32_t Status;
    TGraphMode Mode;
  } cases[] = {{1, pgmDrawDot}, {2, pgmDrawDotLine}, {7, pgmDrawDotLine}, {0, pgmNormal}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Status);
    Service->FDotLineStatus = c.Status;
    view->UpdateDisplayInfo();
    for (int i = 0; i < GraphChannels; ++i) EXPECT_EQ(view->GetChanDataViews(i).FGraph->FMode, c.Mode);
    for (int i = 0; i < Service->GetNumOfChan(); ++i) EXPECT_EQ(view->GetChanDataViews(i).FGraph->FWidth, 80);
  }
}

}  // namespace
