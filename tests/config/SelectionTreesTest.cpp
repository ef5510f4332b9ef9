// The selection trees of the save and raw-data export dialogs without windows: what a
// drive's tree offers and what its ticks leave in the interface-name list and the
// import/export lists, and the raw-data tree's press rules as a table of presses.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "config/SelectionTrees.h"

using namespace vt;

namespace {

// A data interface of named items.
class TItems : public TDataInterface {
 public:
  TItems(const char* Caption, std::vector<std::string> Names, TDataInterfacePermission Export = AllDataPermissions)
      : FNames(std::move(Names)) {
    SetCaption(Caption);
    SetExportPermission(Export);
  }
  int GetTypeCount() const override { return 1; }
  AnsiString GetTypeName(int) const override { return Caption(); }
  int GetDataCount() const override { return static_cast<int>(FNames.size()); }
  void Execute(TExecuteControl*) override {}
  void GetDataInfo(int AIndex, TDataItem* ADataItem) override {
    ADataItem->SetDataName(AnsiToWide(FNames.at(static_cast<std::size_t>(AIndex))));
  }

 private:
  std::vector<std::string> FNames;
};

std::vector<std::string> Flags(const TDataInterface& Interface) {
  std::vector<std::string> flags;
  for (int i = 0; i < Interface.ImpExpCount(); ++i) flags.push_back(Interface.GetImpExpDataAt(i) ? "TRUE" : "FALSE");
  return flags;
}

std::vector<std::string> Names(const TIntNameList& List) {
  std::vector<std::string> names;
  for (const TIntNameEntry& entry : List) names.push_back(entry.Name);
  return names;
}

TDummyTree& Child(TDummyTree& Node, const char16_t* Name) {
  for (auto& [name, child] : Node.ChildList)
    if (name == Name) return *child;
  throw std::runtime_error("no node " + WideToUtf8(Name));
}

const char Key[] = "001Drive ETH127.0.0.1";
const char OtherKey[] = "002Axis offline";

class SaveSelection : public ::testing::Test {
 protected:
  void Fill(TDeviceType Type, TCurveCounts Curves = {}) {
    for (TDataInterface* interface :
         std::initializer_list<TDataInterface*>{&Parameters, &Panel, &Curves_, &OnlyOffline})
      List.push_back({Key + interface->Caption(), interface});
    List.push_back({OtherKey + Parameters.Caption(), &Parameters});
    CreateSelectionTree(Root, Key, Type, List, Curves);
  }

  TItems Parameters{"Parameters", {"Motor", "Controller"}};
  TItems Panel{"ControlPanel", {"Panel"}};
  TItems Curves_{"Curves", {"Lift", "Push", "Pull", "Spare"}};
  TItems OnlyOffline{"Messages", {"Log"}, DataPermission(ipOffline)};
  TIntNameList List;
  TDummyTree Root;
};

// An online drive: its interfaces each with their items, every flag "TRUE"; the interface
// only offline drives export is dropped from the list, "ControlPanel" gets no node and
// keeps its list; the curves hang below their groups, those past the service's ignored.
TEST_F(SaveSelection, TreeOfAnOnlineDrive) {
  Panel.AddToImpExpList("FALSE");
  Fill(dtOnline, {1, 2});
  EXPECT_EQ(WideToUtf8(Root.Name), Key);
  EXPECT_EQ(Names(List), (std::vector<std::string>{std::string(Key) + "Parameters", std::string(Key) + "ControlPanel",
                                                   std::string(Key) + "Curves", std::string(OtherKey) + "Parameters"}));
  ASSERT_EQ(Root.ChildList.size(), 2u);
  EXPECT_EQ(Child(Root, u"Parameters").ChildList.size(), 2u);
  TDummyTree& curves = Child(Root, u"Curves");
  EXPECT_EQ(WideToUtf8(Child(curves, u"Help Curve").ChildList.at(0).first), "Lift");
  EXPECT_EQ(Child(curves, u"Download Curve").ChildList.size(), 2u);
  EXPECT_EQ(Flags(Parameters), (std::vector<std::string>{"TRUE", "TRUE"}));
  EXPECT_EQ(Flags(Curves_), (std::vector<std::string>{"TRUE", "TRUE", "TRUE"}));
  EXPECT_EQ(Flags(Panel), std::vector<std::string>{"FALSE"});
}

// An offline drive keeps the interface offline drives may export; a drive without
// curves offers the "Curves" interface without groups.
TEST_F(SaveSelection, TreeOfAnOfflineDrive) {
  Fill(dtOffline);
  EXPECT_EQ(Root.ChildList.size(), 3u);
  EXPECT_TRUE(Child(Root, u"Curves").ChildList.empty());
  EXPECT_EQ(Flags(OnlyOffline), std::vector<std::string>{"TRUE"});
}

// Advanced choices: the second download curve unticked gives TRUE, TRUE, FALSE, and the
// curve past the service's, which the tree did not offer, is not chosen; "Parameters"
// unticked loses its entry; the other drive's entries stay.
TEST_F(SaveSelection, AdvancedChoiceEndsInTheListAndTheFlags) {
  Fill(dtOnline, {1, 2});
  TDummyTree& download = Child(Child(Root, u"Curves"), u"Download Curve");
  ToggleSelection(*download.ChildList.at(1).second);
  ToggleSelection(Child(Root, u"Parameters"));
  ApplySelection(Root, List);
  EXPECT_EQ(Flags(Curves_), (std::vector<std::string>{"TRUE", "TRUE", "FALSE", "FALSE"}));
  EXPECT_EQ(Names(List), (std::vector<std::string>{std::string(Key) + "ControlPanel", std::string(Key) + "Curves",
                                                   std::string(OtherKey) + "Parameters"}));
}

// Unticking the last ticked item unticks its interface and, with no interface left,
// "Export All"; ticking an item again ticks its way up, and a tick on an interface
// passes down to its items.
TEST_F(SaveSelection, TicksPassUpAndDown) {
  Fill(dtOnline);
  TDummyTree& parameters = Child(Root, u"Parameters");
  ToggleSelection(Child(Root, u"Curves"));
  ToggleSelection(*parameters.ChildList.at(0).second);
  EXPECT_TRUE(parameters.Selected);
  EXPECT_TRUE(Root.Selected);
  ToggleSelection(*parameters.ChildList.at(1).second);
  EXPECT_FALSE(parameters.Selected);
  EXPECT_FALSE(Root.Selected);
  ToggleSelection(*parameters.ChildList.at(1).second);
  EXPECT_TRUE(parameters.Selected);
  EXPECT_TRUE(Root.Selected);
  EXPECT_FALSE(parameters.ChildList.at(0).second->Selected);
  ToggleSelection(parameters);  // unticks the rest
  ToggleSelection(parameters);
  EXPECT_TRUE(parameters.ChildList.at(0).second->Selected);
  EXPECT_TRUE(parameters.ChildList.at(1).second->Selected);
}

// ---- The raw-data tree ----

TRawDataSources AllSources() {
  TRawDataSources sources;
  sources.Parameters = true;
  sources.Curves = true;
  sources.HelpCurves = {{"Lift", 3}};
  sources.DownloadCurves = {{"Push", 7}, {"Pull", 8}};
  sources.CommandTable = true;
  return sources;
}

// Every node's state in tree order, as one text: "Export Raw Data=1 Parameters=1 ...".
std::string States(const TRawDataNode& Node) {
  std::string text = Node.Text + "=" + std::to_string(Node.State);
  for (const auto& child : Node.Children) text += " " + States(*child);
  return text;
}

TRawDataNode& Find(TRawDataNode& Root, const char* Text) {
  return *const_cast<TRawDataNode*>(FindRawDataNode(Root, Text));
}

TEST(RawDataTree, FirstStates) {
  auto root = BuildRawDataTree(AllSources());
  EXPECT_EQ(States(*root),
            "Export Raw Data=1 Parameters=1 All Parameters=3 Changed Parameters Only=4 Curves=1 Help Curves=2 "
            "Lift (ID 3)=2 Download Curves=1 Push (ID 7)=1 Pull (ID 8)=1 Command Table Entries=1");
  // Only help curves: nothing of them is exported unless the user asks.
  TRawDataSources help;
  help.Curves = true;
  help.HelpCurves = {{"Lift", 3}};
  EXPECT_EQ(States(*BuildRawDataTree(help)),
            "Export Raw Data=1 Parameters=0 All Parameters=3 Changed Parameters Only=4 Curves=2 Help Curves=2 "
            "Lift (ID 3)=2");
  // A curve service without curves and no command table: neither node.
  TRawDataSources none;
  none.Curves = true;
  EXPECT_EQ(States(*BuildRawDataTree(none)),
            "Export Raw Data=1 Parameters=0 All Parameters=3 Changed Parameters Only=4");
}

// Presses in order from the first states, each with the states after it.
TEST(RawDataTree, Presses) {
  const struct {
    const char* what;
    bool parameters;
    std::vector<const char*> presses;
    bool known;
    std::string states;
  } cases[] = {
      {"no parameter service: no box", false, {"Parameters"}, false,
       "Export Raw Data=1 Parameters=0 All Parameters=3 Changed Parameters Only=4 Curves=1 Help Curves=2 "
       "Lift (ID 3)=2 Download Curves=1 Push (ID 7)=1 Pull (ID 8)=1 Command Table Entries=1"},
      {"no parameter service: a radio button leaves it without box", false, {"Changed Parameters Only"}, true,
       "Export Raw Data=1 Parameters=0 All Parameters=4 Changed Parameters Only=3 Curves=1 Help Curves=2 "
       "Lift (ID 3)=2 Download Curves=1 Push (ID 7)=1 Pull (ID 8)=1 Command Table Entries=1"},
      {"radio on stays", true, {"All Parameters"}, true,
       "Export Raw Data=1 Parameters=1 All Parameters=3 Changed Parameters Only=4 Curves=1 Help Curves=2 "
       "Lift (ID 3)=2 Download Curves=1 Push (ID 7)=1 Pull (ID 8)=1 Command Table Entries=1"},
      {"parameters off, changed only, on again", true, {"Changed Parameters Only", "Parameters", "Parameters"}, true,
       "Export Raw Data=1 Parameters=1 All Parameters=3 Changed Parameters Only=4 Curves=1 Help Curves=2 "
       "Lift (ID 3)=2 Download Curves=1 Push (ID 7)=1 Pull (ID 8)=1 Command Table Entries=1"},
      {"last download curve off cascades up", true,
       {"Parameters", "Command Table Entries", "Push (ID 7)", "Pull (ID 8)"}, true,
       "Export Raw Data=2 Parameters=2 All Parameters=4 Changed Parameters Only=4 Curves=2 Help Curves=2 "
       "Lift (ID 3)=2 Download Curves=2 Push (ID 7)=2 Pull (ID 8)=2 Command Table Entries=2"},
      {"a help curve ticks its way up", true, {"Export Raw Data", "Lift (ID 3)"}, true,
       "Export Raw Data=1 Parameters=2 All Parameters=4 Changed Parameters Only=4 Curves=1 Help Curves=1 "
       "Lift (ID 3)=1 Download Curves=2 Push (ID 7)=2 Pull (ID 8)=2 Command Table Entries=2"},
      {"export off", true, {"Export Raw Data"}, true,
       "Export Raw Data=2 Parameters=2 All Parameters=4 Changed Parameters Only=4 Curves=2 Help Curves=2 "
       "Lift (ID 3)=2 Download Curves=2 Push (ID 7)=2 Pull (ID 8)=2 Command Table Entries=2"},
      {"export off and on", true, {"Export Raw Data", "Export Raw Data"}, true,
       "Export Raw Data=1 Parameters=1 All Parameters=3 Changed Parameters Only=4 Curves=1 Help Curves=1 "
       "Lift (ID 3)=1 Download Curves=1 Push (ID 7)=1 Pull (ID 8)=1 Command Table Entries=1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TRawDataSources sources = AllSources();
    sources.Parameters = c.parameters;
    auto root = BuildRawDataTree(sources);
    bool known = true;
    for (const char* press : c.presses) known = PressRawDataNode(Find(*root, press)) && known;
    EXPECT_EQ(known, c.known);
    EXPECT_EQ(States(*root), c.states);
  }
}

// The getters' look-ups: by the first node of a text, a child by its index, none past
// the end or without the node.
TEST(RawDataTree, Lookups) {
  auto root = BuildRawDataTree(AllSources());
  EXPECT_TRUE(RawDataNodeIs(*root, "Command Table Entries", ssChecked));
  EXPECT_TRUE(RawDataChildTicked(*root, "Download Curves", 1));
  EXPECT_FALSE(RawDataChildTicked(*root, "Help Curves", 0));
  EXPECT_FALSE(RawDataChildTicked(*root, "Download Curves", 2));
  EXPECT_FALSE(RawDataChildTicked(*root, "Download Curves", -1));
  auto bare = BuildRawDataTree({});
  EXPECT_FALSE(RawDataNodeIs(*bare, "Command Table Entries", ssChecked));
  EXPECT_FALSE(RawDataChildTicked(*bare, "Help Curves", 0));
}

}  // namespace
