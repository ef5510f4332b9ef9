// The graph window's export question offscreen, on a recording of drivesim: Yes writes
// the recording's CSV file where the save dialog says, the configuration button asks the
// commander for the drive's export, Cancel does nothing.
#include <gtest/gtest.h>

#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <string>

#include "GraphViewFixture.h"
#include "Screenshots.h"
#include "oscilloscope/ChannelData.h"
#include "oscilloscope/forms/ExportInfoWindow.h"
#include "platform/Dialogs.h"

namespace {

using namespace vt;
using GraphExport = GraphViewFixture;

TEST_F(GraphExport, YesWritesTheCsvFileTheConfigurationButtonAsksForTheExport) {
  drivesim::TDriveSim sim({"--udp4"});
  TOsciGraphView* view = Show(sim);
  ASSERT_NE(view, nullptr);
  TOsciClient& client = *Service->GetClient(0);
  // The button's enabled state is read only after an explicit UpdateActions, here and again after
  // Record, so that it reflects the client's current data.
  view->UpdateActions();
  EXPECT_FALSE(view->ExportAct->isEnabled());  // no data yet
  Record(client);
  view->UpdateActions();
  ASSERT_TRUE(view->ExportAct->isEnabled());

  const std::filesystem::path file = std::filesystem::path(WorkDir) / "recording.csv";
  std::u16string filter;
  // Answers in place of a save dialog: keeps the filter it was offered and returns the path to
  // write. It holds filter and file by reference, so it must be removed before they go out of
  // scope.
  SetSaveDialogHandler([&](const std::u16string& Filter, const std::u16string&, const std::u16string&) {
    filter = Filter;
    return file.u16string();
  });
  // Set up before the click, because the question opens and is answered while click() runs.
  WhenModal([](QWidget* Dialog) {
    auto* question = dynamic_cast<TExportInfoWindow*>(Dialog);
    ASSERT_NE(question, nullptr);
    KeepScreenshot(question, "osci-export-question");
    question->OkBtn->click();
  });
  Find<QToolButton>("ExportTtb")->click();
  EXPECT_EQ(filter, u"Osci data files(*.csv)|*.csv");
  std::ifstream in(file, std::ios::binary);
  std::string header;
  std::getline(in, header);
  EXPECT_TRUE(header.starts_with("Time(s),")) << header;
  // The header line is already consumed, so this counts one row per sample of the first channel.
  int rows = 0;
  for (std::string line; std::getline(in, line);) ++rows;
  EXPECT_EQ(rows, client.ChannelLst[0]->GetNumberOfValues());

  // With the first export gone, a file found below could only come from Cancel or the
  // configuration button.
  std::filesystem::remove(file);
  WhenModal([](QWidget* Dialog) { dynamic_cast<TExportInfoWindow*>(Dialog)->CancelBtn->click(); });
  Find<QToolButton>("ExportTtb")->click();
  EXPECT_FALSE(std::filesystem::exists(file));
  // Still false after Yes and Cancel, so the true below is the configuration button's doing.
  EXPECT_FALSE(Service->Device()->SaveRequest);

  WhenModal([](QWidget* Dialog) { dynamic_cast<TExportInfoWindow*>(Dialog)->ExpConfigBtn->click(); });
  Find<QToolButton>("ExportTtb")->click();
  EXPECT_TRUE(Service->Device()->SaveRequest);
  EXPECT_FALSE(std::filesystem::exists(file));
  SetSaveDialogHandler(nullptr);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

}  // namespace
