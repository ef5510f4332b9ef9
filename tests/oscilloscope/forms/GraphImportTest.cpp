// The graph window's import offscreen, on a recording of drivesim: the action reads the
// recording file the open dialog names into the recording and the graph shows it; a file
// that cannot be read whole leaves the recording and the graph as they were; a large file
// leaves the event loop running.
#include <gtest/gtest.h>

#include <QAction>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "EventLoopWatchdog.h"
#include "GraphViewFixture.h"
#include "oscilloscope/ChannelData.h"
#include "platform/OpenDialog.h"
#include "sl/values/Arrays.h"
#include "sl/values/Dictionary.h"

namespace {

using namespace vt;

class GraphImport : public GraphViewFixture {
 protected:
  void TearDown() override {
    SetOpenDialogHandler(nullptr);
    GraphViewFixture::TearDown();
  }
  // Every channel of the recording on, each holding Count samples of raw i % 100 + k.
  void Fill(std::int32_t Count) {
    for (int k = 0; k < Client->FGeneralSettings->GetChanSetCount(); ++k)
      Client->FGeneralSettings->GetChannelSettings(k).FChannelOn = k < Client->GetChanCount();
    Client->SaveActSetInfo();
    for (int k = 0; k < Client->GetChanCount(); ++k) {
      TChanData& channel = *Client->ChannelLst[static_cast<std::size_t>(k)];
      channel.SetNumberOfValues(Count);
      for (std::int32_t i = 0; i < Count; ++i) channel.SetData(i, i % 100 + k);
    }
    Client->FValidData = true;
  }
  // The recording written to Name, its channel entries repeated up to Entries.
  std::string Export(const std::string& Name, int Entries = 0) {
    const TRef<TSLStorageObject> file(StorageManager->CreateObject(At(Name)));
    Client->ExportDataToFile(file.get());
    const auto* root = CheckedCast<TSLDictionary>(file->GetData());
    auto* channels = CheckedCast<TSLArray>(root->GetObjWithName(u"ChanDataArray"));
    for (int k = channels->GetCount(); k < Entries; ++k)
      channels->AddObject(channels->GetObjAtIndex(k % Client->GetChanCount()));
    file->Write();
    return At(Name);
  }
  // The import action, its open dialog answered with File.
  void Import(const std::string& File) {
    SetOpenDialogHandler([this, File](const std::u16string& Filter, const std::u16string&) {
      Filters.push_back(Filter);
      return AnsiToWide(File);
    });
    QAction* action = View->findChild<QAction*>("ImportAct");
    ASSERT_NE(action, nullptr);
    action->trigger();
  }
  // What the graph shows of channel K: its samples as its data source hands them over.
  std::vector<double> Plotted(int K) {
    TPLPlotGraph& graph = *View->GetChanDataViews(K).FGraph;
    std::vector<double> values;
    std::array<double, 64> x{}, y{};
    std::size_t points = 0;
    Find<QToolButton>("FitViewTtb")->click();
    while (const int n = graph.FOnGetBlock(&graph, points, x.data(), y.data(), static_cast<int>(y.size()))) {
      values.insert(values.end(), y.begin(), y.begin() + n);
      points += static_cast<std::size_t>(n);
    }
    return values;
  }
  std::string SettingsText() {
    std::string text;
    for (const std::string& line : SettingsLines(*View)) text += line + "\n";
    return text;
  }

  std::vector<std::u16string> Filters;
};

TEST_F(GraphImport, TheActionReadsTheChosenFileIntoTheGraph) {
  ASSERT_TRUE(ShowDefaultOverUdp());
  EXPECT_FALSE(Find<QToolButton>("ToolButton2")->isVisible());
  ASSERT_NE(View->findChild<QAction*>("ImportAct"), nullptr);
  EXPECT_TRUE(View->findChild<QAction*>("ImportAct")->isEnabled());
  Fill(50);
  Client->FComment = "from the file";
  Client->FSamplingDate = "15.12.2026 10:00:00";
  const std::string file = Export("recording.vxo");
  const std::vector<double> written = Plotted(1);
  ASSERT_EQ(written.size(), 50u);

  Client->FComment = "other";
  Client->FSamplingDate = "other date";
  for (const auto& channel : Client->ChannelLst) channel->SetNumberOfValues(3);
  View->UpdateDisplayInfo();
  ASSERT_EQ(Plotted(1).size(), 3u);
  Import(file);
  EXPECT_EQ(Filters, std::vector<std::u16string>{u"Osci data files(*.vxo)|*.vxo"});
  EXPECT_EQ(Plotted(1), written);
  EXPECT_TRUE(Client->FValidData);
  const std::string shown = SettingsText();
  EXPECT_NE(shown.find("from the file"), std::string::npos) << shown;
  EXPECT_NE(shown.find("15.12.2026 10:00:00"), std::string::npos) << shown;
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();

  // A file cut short, or with a sample beyond its variable's range: the box, and the
  // recording and graph as they were.
  const std::string start = "[D /Comment 'broken' /ChanDataArray [A [D /DataArray [A ";
  for (const std::string& bad : {start + "1.0 ", start + "1.0E300 ] ] ] ]"}) {
    WriteFile("broken.vxo", bad);
    Boxes.clear();
    Import(At("broken.vxo"));
    EXPECT_EQ(Boxes, std::vector<std::string>{"Error code 4F534349"}) << bad;
    EXPECT_EQ(Client->FComment, "from the file") << bad;
    EXPECT_EQ(SettingsText(), shown) << bad;
    EXPECT_EQ(Plotted(1), written) << bad;
  }
  // Cancelled: nothing read, nothing shown.
  Boxes.clear();
  Import("");
  EXPECT_EQ(Plotted(1), written);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

// A file of 16,384 samples on each of eight channels, many times what a drive's sample
// buffer holds (a few thousand samples in all): the import reads it on the GUI thread, as
// the SL values it makes live there, and must stay within one stall even under the
// sanitizers.
TEST_F(GraphImport, ALargeFileLeavesTheEventLoopRunning) {
  ASSERT_TRUE(ShowDefaultOverUdp());
  Fill(16384);
  const std::string file = Export("large.vxo", 8);
  const std::vector<double> written = Plotted(3);
  for (const auto& channel : Client->ChannelLst) channel->SetNumberOfValues(3);
  test::TEventLoopWatchdog watchdog;
  Import(file);
  ASSERT_TRUE(StepUntil([&] { return Client->ChannelLst[3]->GetNumberOfValues() == 16384; }));
  EXPECT_LT(watchdog.LongestStall(), test::MaxStall);
  EXPECT_EQ(Plotted(3), written);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

}  // namespace
