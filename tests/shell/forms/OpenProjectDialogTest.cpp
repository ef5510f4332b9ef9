// The open-project dialog offscreen, with a drive of the bundled profile logged in on
// drivesim and offline devices opened through a stand-in for the program's main state
// machine: the rows and their exclusive targets, the type images and texts, "Set all
// offline", the selection tree and the removal of unticked items, and the machine that
// handles the rows one by one: rows not used, rows that fail (a device that ends in
// error, a module service busy with another command) and the final message.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "CutTexts.h"
#include "DamageSweep.h"
#include "FileText.h"
#include "ModuleCommandHold.h"
#include "ParameterDriveFixture.h"
#include "Screenshots.h"
#include "TestUtil.h"
#include "ViewHostWindow.h"
#include "runtime/settings/ApplicationState.h"
#include "shell/forms/projects/OpenProjectDialog.h"
#include "shell/projects/ProjectFiles.h"
#include "sl/storage/StorageManager.h"
#include "sl/values/Arrays.h"

using namespace vt;
namespace fs = std::filesystem;

namespace {

// What the program's main state machine does for an offline configuration: a device of
// the offline profile from the dictionary, started, loading the dictionary once started.
class TTestOpener : public TOfflineDeviceOpener {
 public:
  bool ReadyToOpen() const override { return !Busy; }
  bool OpenDeviceOffline(TSLDictionary* AConfig) override {
    Requests.push_back(ApplicationState().GroupOpenOffline);
    if (Refuse) return false;
    TDevice* device = DeviceManager()->CreateDevice("OFF" + std::to_string(Requests.size()), "VorlixOffline");
    device->SetStrVar(u"ConfigFile", u"DataDict");
    device->SetStrVar(u"UserName", u"USER");
    device->CreateServices();
    if (auto* module = device->Sibling<TModuleService>("ModuleService")) module->SetDataDict(AConfig);
    device->StartUpServices([](TDevice* Sender) {
      if (Sender->State() == dstStarted) Sender->Sibling<TModuleService>("ModuleService")->LoadDict();
    });
    Device = device;
    Made.push_back(device);
    return true;
  }
  TDevice* DeviceBeingOpened() const override { return Device; }
  void ClearDeviceBeingOpened() override { Device = nullptr; }

  TDevice* Device = nullptr;
  std::vector<TDevice*> Made;
  bool Refuse = false;
  bool Busy = false;  // opening another device
  std::vector<bool> Requests;  // the group-open-offline flag at each request
};

struct TItemSpec {
  const char16_t* Type;
  const char16_t* Name;
  bool Downloaded = false;
};

class OpenProjectDialog : public ParameterDriveFixture {
 protected:
  void SetUp() override {
    TestApp();
    ParameterDriveFixture::SetUp();
    fs::copy(fs::path(VT_DATA_DIR) / "Images", Folder / "Images");
    SetLoginInfoHandler([](const WideString&) {});
    SetLoginInfoAppendHandler([](const WideString&) {});
    SetShowMessageHandler([this](const std::u16string& Text) { Messages.push_back(WideToUtf8(Text)); });
    // The user agrees to stop a running drive for a write.
    SetMessageDlgHandler([this](const std::u16string& Text, TMsgDlgType Type, TMsgDlgButtons Buttons) {
      Boxes.push_back((Type == mtInformation ? "Information: " : "") + WideToUtf8(Text));
      return Buttons & MsgDlgButton(mbYes) ? mrYes : mrOk;
    });
    ApplicationState().ProjectFileName = (Folder / "Line 4.vxc2").string();
  }
  void TearDown() override {
    Dialog.reset();
    SetShowMessageHandler(nullptr);
    TApplicationState& state = ApplicationState();
    state.ImportSuccessFlag = false;
    state.GroupOpenOffline = false;
    state.ProjectFileName.clear();
    state.ScaleFactor = 1.0;
    ParameterDriveFixture::TearDown();
  }

  // A configuration as a drive's save makes it, with Items of the given types and names;
  // a "Parameters" item carries the drive name as its first value.
  static TRef<TSLDictionary> Configuration(const char16_t* Port, std::int64_t ArtNr, std::int64_t Version,
                                          const std::vector<TItemSpec>& Items, std::int64_t Format = 3) {
    auto info = MakeRef<TSLDictionary>();
    info->SetStrWithName(u"Type", u"Vorlix configuration");
    info->SetIntWithName(u"Version", Format);
    info->SetStrWithName(u"DeviceType", u"VX2 Servo");
    info->SetStrWithName(u"Port", Port);
    info->SetIntWithName(u"ControllerType", ArtNr);
    info->SetIntWithName(u"ControllerVersion", Version);
    auto items = MakeRef<TSLArray>();
    for (const TItemSpec& spec : Items) {
      auto item = MakeRef<TSLDictionary>();
      auto itemInfo = MakeRef<TSLDictionary>();
      itemInfo->SetStrWithName(u"Type", spec.Type);
      itemInfo->SetStrWithName(u"Name", spec.Name);
      item->SetObjWithName(u"Info", itemInfo.get());
      // A curve item tells in its data's information whether it is a download curve.
      if (WideString(spec.Type) == u"Curves") {
        auto curveInfo = MakeRef<TSLDictionary>();
        curveInfo->SetBoolWithName(u"Downloaded", spec.Downloaded);
        auto data = MakeRef<TSLDictionary>();
        data->SetObjWithName(u"Info", curveInfo.get());
        item->SetObjWithName(u"Data", data.get());
      }
      if (WideString(spec.Type) == u"Parameters") {
        auto record = MakeRef<TSLDictionary>();
        record->SetStrWithName(u"Data", WideString(u"Drive of ") + Port);
        auto values = MakeRef<TSLArray>();
        values->AddObject(record.get());
        auto set = MakeRef<TSLDictionary>();
        set->SetObjWithName(u"DataArray", values.get());
        item->SetObjWithName(u"ParameterTreeData", set.get());
      }
      items->AddObject(item.get());
    }
    auto config = MakeRef<TSLDictionary>();
    config->SetObjWithName(u"Info", info.get());
    config->SetObjWithName(u"Items", items.get());
    return config;
  }
  // The dialog with these configurations, shown.
  void Show(const std::vector<TRef<TSLDictionary>>& Configs, TDevice* From = nullptr) {
    Dialog = std::make_unique<TOpenprojectconfig>(&Opener);
    for (const auto& config : Configs) Dialog->ConfigList.push_back(std::make_unique<TConfigObject>(config.get()));
    Dialog->SetSelDevice(From);
    Dialog->show();
  }
  TOpenConfig& Row(int Index) const { return *Dialog->ItemList.at(static_cast<std::size_t>(Index)); }
  static QStringList Entries(const TOpenConfig& Row) {
    QStringList entries;
    for (int i = 0; i < Row.DestComboBox->count(); ++i) entries << Row.DestComboBox->itemText(i);
    return entries;
  }
  // The user picks entry Text of the row's list.
  static void Choose(TOpenConfig& Row, const QString& Text) {
    const int index = Row.DestComboBox->findText(Text);
    ASSERT_GE(index, 0) << Text.toStdString();
    Row.DestComboBox->setCurrentIndex(index);
    emit Row.DestComboBox->activated(index);
  }
  void Click(const char* Button) const { Dialog->findChild<QPushButton*>(Button)->click(); }
  // The shown tree as "name[x]" / "name[ ]" lines, indented two blanks per level.
  std::vector<std::string> Tree() const {
    std::vector<std::string> lines;
    for (QTreeWidgetItemIterator it(Dialog->OpenTreeView); *it; ++it) {
      int depth = 0;
      for (QTreeWidgetItem* up = (*it)->parent(); up; up = up->parent()) ++depth;
      const auto* node = static_cast<TDummyTree*>((*it)->data(0, Qt::UserRole).value<void*>());
      lines.push_back(std::string(depth * 2, ' ') + (*it)->text(0).toStdString() + (node->Selected ? "[x]" : "[ ]"));
    }
    return lines;
  }
  void ClickNode(const QString& Name) const {
    const QList<QTreeWidgetItem*> found = Dialog->OpenTreeView->findItems(Name, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1) << Name.toStdString();
    emit Dialog->OpenTreeView->itemPressed(found.front(), 0);
  }
  static std::vector<std::string> ItemNames(const TSLDictionary& Config) {
    std::vector<std::string> names;
    const auto& items = *CheckedCast<TSLArray>(Config.FindObjectAnsi("Items"));
    for (int i = 0; i < items.GetCount(); ++i)
      names.push_back(WideToUtf8(
          CheckedCast<TSLDictionary>(CheckedCast<TSLDictionary>(items.GetObjAtIndex(i))->GetObjWithName(u"Info"))
              ->GetStrWithName(u"Name")));
    return names;
  }
  // The drive's controller type and version, which a same-type configuration names.
  static std::pair<std::int64_t, std::int64_t> TypeOf(TDevice* Device) {
    const auto* values = Device->Sibling<TParameterValues>("ParameterService");
    return {values->GetIntValue(8), values->GetIntValue(1)};
  }
  bool Finished() const { return !Boxes.empty() && Dialog->OpenState == stIdle; }

  TTestOpener Opener;
  std::unique_ptr<TOpenprojectconfig> Dialog;
  std::vector<std::string> Messages;
};

const std::vector<TItemSpec> ParametersOnly = {{u"Parameters", u"Axis"}};

TEST_F(OpenProjectDialog, TargetsAreExclusiveAndShowTheDrivesType) {
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* drive = LoginDevice(Udp4Link(sim));
  ASSERT_EQ(drive->State(), dstStarted);
  const auto [artNr, version] = TypeOf(drive);
  const QString port = QString::fromStdString(drive->GetPortText());
  // Opened from the drive, but with two configurations nothing is preselected.
  Show({Configuration(u"ETH 10.0.0.7", artNr, version, ParametersOnly),
        Configuration(u"ttyUSB0", artNr + 1, version, ParametersOnly)},
       drive);
  ASSERT_EQ(Dialog->ItemList.size(), 2u);
  EXPECT_EQ(Row(1).ConfigPortLabel->text(), "ttyUSB0");
  EXPECT_EQ(Row(1).ConfigNameLabel->text(), "Drive of ttyUSB0");
  EXPECT_EQ(Row(1).ConfigTypeLabel->text(), "VX2 Servo");
  for (int i : {0, 1}) {
    EXPECT_EQ(Entries(Row(i)), (QStringList{"not used", "open offline", port}));
    EXPECT_EQ(Row(i).Target(), TargetNotUsed);
    EXPECT_EQ(Row(i).Image(), tiNotUsed);
    EXPECT_FALSE(Row(i).Bow->pixmap().isNull());
    EXPECT_TRUE(Row(i).Blink->isHidden());
  }

  // Chosen in one row, the drive leaves the other's list; its type text and the
  // same-type arrow show, "Blink" for an online drive.
  Choose(Row(0), port);
  EXPECT_TRUE(drive->DevSelected);
  EXPECT_EQ(Entries(Row(1)), (QStringList{"not used", "open offline"}));
  EXPECT_EQ(Row(0).DeviceTypeLabel->text(), "VX2 Servo");
  EXPECT_EQ(Row(0).Image(), tiSameType);
  EXPECT_FALSE(Row(0).Blink->isHidden());
  EXPECT_NE(Row(0).DeviceTypeLabel->palette().color(QPalette::WindowText), QColor(0xFF, 0x88, 0x00));
  EXPECT_TRUE(Row(0).Selected);
  EXPECT_FALSE(Row(1).Selected);
  KeepScreenshot(Dialog.get(), "OpenProjectDialog");

  // Given up, it comes back; chosen for the configuration of another controller type it
  // shows the warning arrow and the orange type text, and can still be chosen.
  Choose(Row(0), "not used");
  EXPECT_FALSE(drive->DevSelected);
  EXPECT_EQ(Entries(Row(1)), (QStringList{"not used", "open offline", port}));
  Choose(Row(1), port);
  EXPECT_EQ(Row(1).Image(), tiOtherType);
  EXPECT_EQ(Row(1).DeviceTypeLabel->palette().color(QPalette::WindowText), QColor(0xFF, 0x88, 0x00));
  EXPECT_EQ(Entries(Row(0)), (QStringList{"not used", "open offline"}));
  EXPECT_TRUE(Row(1).Selected);

  // "Set all offline" frees the drive for every row; "Set all not used" as well.
  Click("AllOffline");
  for (int i : {0, 1}) {
    EXPECT_EQ(Row(i).Target(), TargetOffline);
    EXPECT_EQ(Row(i).Image(), tiOffline);
    EXPECT_TRUE(Row(i).DeviceTypeLabel->text().isEmpty());
    EXPECT_TRUE(Row(i).Blink->isHidden());
    EXPECT_EQ(Entries(Row(i)), (QStringList{"not used", "open offline", port}));
  }
  EXPECT_FALSE(drive->DevSelected);

  // The help panel and its button.
  Click("HelpBtn");
  EXPECT_FALSE(Dialog->HelpPanel->isHidden());
  EXPECT_EQ(Dialog->HelpBtn->text(), "Hide Help");
  KeepScreenshot(Dialog.get(), "OpenProjectDialogHelp");
  Click("HelpBtn");
  EXPECT_TRUE(Dialog->HelpPanel->isHidden());
  Click("AllNotUsed");
  EXPECT_EQ(Row(1).Image(), tiNotUsed);

  // Closing clears the marks of the devices.
  Choose(Row(0), port);
  Click("CancelProject");
  EXPECT_FALSE(drive->DevSelected);
  EXPECT_TRUE(Dialog->ItemList.empty());
  EXPECT_TRUE(Boxes.empty());
  StopDevice(drive);
}

// A configuration saved from a drive on a long path shows its port and drive name whole:
// their columns widen, what lies right of them moves, and the window grows.
// A port longer than the screen leaves room for elides in the middle, its tool tip holding
// it whole: the window grows no wider than the screen's available area.
TEST_F(OpenProjectDialog, LongPortsAndNamesElideInsideTheScreen) {
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* drive = LoginDevice(Udp4Link(sim));
  ASSERT_EQ(drive->State(), dstStarted);
  const auto [artNr, version] = TypeOf(drive);
  const QString port = "/home/operator/commissioning/line-4/build/bin/" + QString(40, 'x') + "/drive1.pty";
  Show({Configuration(port.toStdU16String().c_str(), artNr, version, ParametersOnly)});
  EXPECT_EQ(CutTextsReport(Dialog.get()), "");
  const int screenWidth = Dialog->screen()->availableGeometry().width();
  ASSERT_LT(screenWidth, Dialog->fontMetrics().horizontalAdvance(port) + 1192);
  EXPECT_LE(Dialog->width(), std::max(screenWidth, 1192));
  const QLabel* label = Row(0).ConfigPortLabel;
  EXPECT_EQ(label->toolTip(), port);
  EXPECT_TRUE(label->text().contains(QChar(0x2026))) << label->text().toStdString();
  EXPECT_TRUE(label->text().endsWith("drive1.pty"));
  const QWidget* blink = Row(0).Blink;
  EXPECT_GT(blink->x(), Row(0).DeviceTypeLabel->geometry().right());
  EXPECT_LE(blink->geometry().right(), Row(0).Panel->width());
  KeepScreenshot(Dialog.get(), "OpenProjectDialogLongNames");
  // Shown again, the rows made anew take the same widths.
  const int width = Dialog->width();
  Dialog->reject();
  Dialog->show();
  EXPECT_EQ(Dialog->width(), width);
  EXPECT_EQ(CutTextsReport(Dialog.get()), "");
}

TEST_F(OpenProjectDialog, OneConfigurationPreselectsTheDriveItWasOpenedFrom) {
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* drive = LoginDevice(Udp4Link(sim));
  const auto [artNr, version] = TypeOf(drive);
  Show({Configuration(u"ttyUSB0", artNr, version, ParametersOnly)}, drive);
  EXPECT_EQ(Row(0).DestComboBox->currentText().toStdString(), drive->GetPortText());
  EXPECT_EQ(Row(0).LastSelected, Row(0).Target());
  EXPECT_TRUE(drive->DevSelected);
  EXPECT_EQ(Row(0).Image(), tiSameType);
  EXPECT_FALSE(Row(0).Blink->isHidden());
  StopDevice(drive);
}

TEST_F(OpenProjectDialog, TickingTheTreeAndRemovingUntickedItems) {
  ApplicationState().ScaleFactor = 1.5;
  // Curve items alternate between downloaded and help curves: the tree groups them.
  const TRef<TSLDictionary> config =
      Configuration(u"ttyUSB0", 1, 1,
                    {{u"Parameters", u"Axis"}, {u"Curves", u"C1", true}, {u"Curves", u"H1"}, {u"Curves", u"C2", true},
                     {u"Oscilloscope", u"Scope"}});
  Show({config, Configuration(u"ttyUSB1", 1, 1, ParametersOnly)});
  EXPECT_EQ(Row(1).Panel->geometry(), QRect(15, 38, 1350, 38));
  EXPECT_EQ(Tree(), (std::vector<std::string>{"Import All[x]", "  Parameters[x]", "    Axis[x]", "  Curves[x]",
                                              "    Downloaded[x]", "      C1[x]", "      C2[x]", "    Help Curve[x]",
                                              "      H1[x]", "  Oscilloscope[x]", "    Scope[x]"}));

  // Unticking the only ticked leaf of a group unticks the group, and the type node when
  // no other child of it is ticked; "Import All" keeps its tick while any type does.
  ClickNode("H1");
  ClickNode("C1");
  ClickNode("C2");
  EXPECT_EQ(Tree(), (std::vector<std::string>{"Import All[x]", "  Parameters[x]", "    Axis[x]", "  Curves[ ]",
                                              "    Downloaded[ ]", "      C1[ ]", "      C2[ ]", "    Help Curve[ ]",
                                              "      H1[ ]", "  Oscilloscope[x]", "    Scope[x]"}));
  // Ticking a leaf ticks its ancestors; a node passes its state to its descendants.
  ClickNode("C1");
  ClickNode("Oscilloscope");
  EXPECT_EQ(Tree(), (std::vector<std::string>{"Import All[x]", "  Parameters[x]", "    Axis[x]", "  Curves[x]",
                                              "    Downloaded[x]", "      C1[x]", "      C2[ ]", "    Help Curve[ ]",
                                              "      H1[ ]", "  Oscilloscope[ ]", "    Scope[ ]"}));
  ClickNode("Help Curve");
  EXPECT_EQ(Tree().at(8), "      H1[x]");
  KeepScreenshot(Dialog.get(), "OpenProjectDialogTree");

  // Another row shows its own tree, and the first keeps its ticks.
  Row(1).OpenPanelClick();
  EXPECT_EQ(Tree(), (std::vector<std::string>{"Import All[x]", "  Parameters[x]", "    Axis[x]"}));
  ClickNode("Import All");
  EXPECT_EQ(Tree(), (std::vector<std::string>{"Import All[ ]", "  Parameters[ ]", "    Axis[ ]"}));
  Row(0).OpenPanelClick();
  EXPECT_EQ(Tree().at(6), "      C2[ ]");

  // Each unticked item goes, whatever its place in the tree.
  Dialog->SaveTreeSelections();
  EXPECT_EQ(ItemNames(*config), (std::vector<std::string>{"Axis", "C1", "H1"}));
  EXPECT_TRUE(ItemNames(*Dialog->ConfigList[1]->DataDict).empty());
}

TEST_F(OpenProjectDialog, AllRowsNotUsedEndAtOnceWithSuccess) {
  Show({Configuration(u"ttyUSB0", 1, 1, ParametersOnly), Configuration(u"ttyUSB1", 1, 1, ParametersOnly)});
  Click("OpenProject");
  ASSERT_TRUE(StepUntil([&] { return Finished(); }));
  EXPECT_EQ(Boxes, (std::vector<std::string>{"Information: The project was imported successfully."}));
  EXPECT_TRUE(Opener.Requests.empty());
  EXPECT_TRUE(ApplicationState().ImportSuccessFlag);
  EXPECT_FALSE(Dialog->isVisible());
  EXPECT_FALSE(ApplicationState().OnConfigLoadFinished);
}

// Rows whose load cannot start, or whose device fails, count as failed; the machine
// goes on to the next row and ends with the failure message.
TEST_F(OpenProjectDialog, FailedRowsDoNotStopTheMachine) {
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* drive = LoginDevice(Udp4Link(sim));
  const auto [artNr, version] = TypeOf(drive);
  // The drive's module service runs a command that waits for one of its data interfaces.
  auto hold = std::make_unique<TModuleCommandHold>(*drive->Sibling<TModuleService>("ModuleService"));

  Show({Configuration(u"ttyUSB0", artNr, version, ParametersOnly, 4),  // refused by the offline device
        Configuration(u"ETH 10.0.0.7", artNr, version, ParametersOnly),
        Configuration(u"ttyUSB1", artNr, version, ParametersOnly)});
  Choose(Row(0), "open offline");
  Choose(Row(1), QString::fromStdString(drive->GetPortText()));
  Click("OpenProject");
  ASSERT_TRUE(StepUntil([&] { return Finished(); }));
  EXPECT_EQ(Boxes.back(),
            "Information: The project was not imported successfully! At least one configuration could not be opened or "
            "imported.");
  EXPECT_FALSE(ApplicationState().ImportSuccessFlag);
  ASSERT_EQ(Opener.Made.size(), 1u);
  EXPECT_EQ(Opener.Made[0]->State(), dstError);
  EXPECT_EQ(Messages,
            (std::vector<std::string>{"Unknown configuration format version! This configuration cannot be imported!"}));
  EXPECT_TRUE(hold->Held());  // the busy service was left alone

  // A refused request fails its row as well; opened offline without the window, every
  // row is opened offline with the application's group flag.
  hold.reset();
  Boxes.clear();
  Opener.Refuse = true;
  ApplicationState().GroupOpenOffline = true;
  Dialog = std::make_unique<TOpenprojectconfig>(&Opener);
  for (const auto& port : {u"ttyUSB0", u"ttyUSB1"})
    Dialog->ConfigList.push_back(std::make_unique<TConfigObject>(Configuration(port, 1, 1, ParametersOnly).get()));
  Dialog->openoffline();
  ASSERT_TRUE(StepUntil([&] { return Finished(); }));
  EXPECT_EQ(Opener.Requests, (std::vector<bool>{false, true, true}));
  EXPECT_FALSE(ApplicationState().ImportSuccessFlag);
  EXPECT_EQ(Boxes.size(), 1u);
  EXPECT_FALSE(Dialog->isVisible());
  StopDevice(drive);
}

// One configuration saved from the drive goes back into it, another opens offline.
TEST_F(OpenProjectDialog, ImportsIntoTheDriveAndOpensOffline) {
  drivesim::TDriveSim sim({"--udp4"});
  // The drive's own configuration, saved as a save of every item does.
  TDevice* source = LoginDevice(Udp4Link(sim));
  CollectEveryItem(source);
  source->Sibling<TModuleService>("ModuleService")->SaveToFile();
  const TRef<TSLDictionary> saved(source->DataDict());
  const TRef<TSLDictionary> copy(CheckedCast<TSLDictionary>(saved->CopyObject()));
  StopDevice(source);

  // The drive's user password protects the configuration: the offline device asks for it.
  const WideString password = CheckedCast<TSLDictionary>(saved->GetObjWithName(u"Info"))->GetStrWithName(u"L1PW");
  ASSERT_FALSE(password.empty());
  int asked = 0;
  SetConfigPasswordHandler([&](const WideString&, const WideString&, WideString&, WideString& Password) {
    ++asked;
    Password = password;
    return true;
  });

  TDevice* drive = LoginDevice(Udp4Link(sim));
  Show({saved, copy});
  Choose(Row(0), QString::fromStdString(drive->GetPortText()));
  Choose(Row(1), "open offline");
  Click("OpenProject");
  ASSERT_TRUE(StepUntil([&] { return Finished(); }));
  EXPECT_EQ(Boxes.back(), "Information: The project was imported successfully.");
  ASSERT_EQ(Opener.Made.size(), 1u);
  EXPECT_EQ(Opener.Made[0]->State(), dstStarted);
  EXPECT_EQ(asked, 1);
  SetConfigPasswordHandler(nullptr);
  // The drive holds the project's file name.
  StopDevice(drive);
  TDevice* again = LoginDevice(Udp4Link(sim));
  TParameter* project = again->Sibling<TParameterService>("ParameterService")->FindParameterWithDeviceUPID(720);
  ASSERT_NE(project, nullptr);
  EXPECT_EQ(project->GetStrValue(), "Line 4.vxc2");
  StopDevice(again);
}

// The drive logged out while the project's file name is written into it: the write ends
// as failed instead of waiting for an end that never comes, and so does the import.
TEST_F(OpenProjectDialog, ADriveLoggedOutUnderTheNameWriteFailsTheImport) {
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* drive = LoginDevice(Udp4Link(sim));
  CollectEveryItem(drive);
  drive->Sibling<TModuleService>("ModuleService")->SaveToFile();
  const TRef<TSLDictionary> saved(drive->DataDict());
  Show({saved});
  Choose(Row(0), QString::fromStdString(drive->GetPortText()));
  Click("OpenProject");
  ASSERT_TRUE(StepUntil([&] { return Dialog->OpenState == stWaituntilParWriten; }));
  // Unanswered from here on: the write ends with the log-out only, here its end: the
  // services freed, then the drive.
  sim.Set("silent=1");
  drive->FreeServices();
  DeviceManager()->DestroyDevice(drive);
  ASSERT_TRUE(StepUntil([&] { return Finished(); }));
  EXPECT_EQ(Boxes.back(),
            "Information: The project was not imported successfully! At least one configuration could not be opened or "
            "imported.");
  EXPECT_FALSE(ApplicationState().ImportSuccessFlag);
  EXPECT_TRUE(Logged("parameter 720 of BOX1 not written (the drive was logged out)"));
  EXPECT_TRUE(Dialog->FDeviceName.empty());
}

}  // namespace

namespace {

// A project's elements become rows, each a configuration: one without data items has no
// drive name. A container without "Items", or with an element without "Info" or that is no
// dictionary, is refused whole and keeps the list. Opened offline while the application is
// busy with another device, the row waits for its turn.
TEST_F(OpenProjectDialog, ProjectElementsBecomeRowsAndWaitForTheApplication) {
  auto items = MakeRef<TSLArray>();
  items->AddObject(Configuration(u"ttyUSB0", 1, 1, {}).get());
  items->AddObject(Configuration(u"ttyUSB1", 1, 1, ParametersOnly).get());
  auto container = MakeRef<TSLDictionary>();
  container->SetObjWithName(u"Items", items.get());
  Dialog = std::make_unique<TOpenprojectconfig>(&Opener);
  Dialog->SetProject(*container);
  ASSERT_EQ(Dialog->ConfigList.size(), 2u);
  EXPECT_EQ(Dialog->ConfigList[0]->PortName, "ttyUSB0");
  EXPECT_EQ(Dialog->ConfigList[0]->DeviceName, "");
  EXPECT_EQ(Dialog->ConfigList[1]->DeviceName, "Drive of ttyUSB1");
  EXPECT_THROW_MSG(Dialog->SetProject(*MakeRef<TSLDictionary>()), "File corrupted!");
  const TRef<TSLObject> noConfigurations[] = {MakeRef<TSLDictionary>(), MakeRef<TSLArray>()};
  for (const TRef<TSLObject>& element : noConfigurations) {
    auto damaged = MakeRef<TSLArray>();
    damaged->AddObject(Configuration(u"ttyUSB2", 1, 1, ParametersOnly).get());
    damaged->AddObject(element.get());
    auto refused = MakeRef<TSLDictionary>();
    refused->SetObjWithName(u"Items", damaged.get());
    EXPECT_THROW_MSG(Dialog->SetProject(*refused), "File corrupted!");
  }
  EXPECT_EQ(Dialog->ConfigList.size(), 2u);
  // A number no 32 bits hold refuses the container whole: the list stays as it was.
  auto wide = MakeRef<TSLArray>();
  wide->AddObject(Configuration(u"ttyUSB2", 1, 1, {}).get());
  wide->AddObject(Configuration(u"ttyUSB3", std::int64_t{1} << 32, 1, {}).get());
  auto refused = MakeRef<TSLDictionary>();
  refused->SetObjWithName(u"Items", wide.get());
  EXPECT_THROW_MSG(Dialog->SetProject(*refused), "ControllerType: value out of range.");
  ASSERT_EQ(Dialog->ConfigList.size(), 2u);
  EXPECT_EQ(Dialog->ConfigList[0]->PortName, "ttyUSB0");

  Dialog->ConfigList.resize(1);
  Opener.Busy = true;
  Dialog->openoffline();
  Steps(200);
  EXPECT_TRUE(Opener.Requests.empty());
  EXPECT_EQ(Dialog->OpenState, stTempDevice);
  Opener.Busy = false;
  ASSERT_TRUE(StepUntil([&] { return Finished(); }));
  EXPECT_EQ(Opener.Requests.size(), 1u);
  for (TDevice* device : Opener.Made) StopDevice(device);
}

class ProjectDamage : public OpenProjectDialog {
 protected:
  // Opens the project File as the commander's "Open..." does, its first configuration into
  // Drive: false when it is refused or the import fails, none when the file is no project.
  std::optional<bool> ImportInto(TDevice* Drive, const std::string& File) {
    Boxes.clear();
    try {
      const TRef<TSLDictionary> top = ReadProjectFile(File);
      if (!IsProjectContainer(*top)) return std::nullopt;
      Dialog = std::make_unique<TOpenprojectconfig>(&Opener);
      Dialog->SetProject(*top);
      Dialog->show();
      if (!Dialog->ItemList.empty()) Choose(Row(0), QString::fromStdString(Drive->GetPortText()));
      Click("OpenProject");
      EXPECT_TRUE(StepUntil([&] { return Finished(); }));
      return ApplicationState().ImportSuccessFlag;
    } catch (const std::exception&) {
      return false;
    }
  }
};

// Each variant of a project the program saved is refused with the drive it was opened into
// as it was, or imports what the valid project imports.
TEST_F(ProjectDamage, DamagedProjectsAreRefusedOrImportAsTheValidOne) {
  const std::string project = At("project.vxc2");
  {
    // Saved from a drive whose velocity gain is not the firmware's default.
    drivesim::TDriveSim source({"--udp4", "--running=0", "--parameter=0x3001,4,0x0F,2500"});
    TDevice* drive = LoginDevice(Udp4Link(source));
    CollectEveryItem(drive);
    drive->Sibling<TModuleService>("ModuleService")->SaveToFile();
    const TRef<TSLStorageObject> file(TheStorageManager().CreateObject(project));
    file->SetData(BuildProjectContainer({drive}).get());
    file->Write();
    LogOut(drive);
  }
  ApplicationState().ProjectFileName = project;
  using TValues = std::map<std::uint16_t, std::pair<std::string, std::string>>;
  // Opened into a drive of the firmware's defaults: what it held before and holds after.
  const auto open = [&](TValues& Before, TValues& After) {
    drivesim::TDriveSim sim({"--udp4", "--running=0"});
    TDevice* drive = LoginDevice(Udp4Link(sim));
    Before = DriveValues(sim);
    const std::optional<bool> imported = ImportInto(drive, project);
    After = DriveValues(sim);
    LogOut(drive);
    return imported;
  };
  const std::string valid = FileText(Folder / "project.vxc2");
  TValues before, fromValid, now;
  ASSERT_EQ(open(before, fromValid), true);
  ASSERT_NE(fromValid, before);
  // The container and the start of its configuration whole, a sample of the rest, which the
  // configuration's own reader reads.
  TDamageTally tally("project");
  for (const TDamage& damage : DamagedVariants(valid, SplitLines(valid, ' ').size() / 30, ' ', 12)) {
    SCOPED_TRACE(damage.What);
    WriteFile("project.vxc2", damage.Text);
    const std::optional<bool> imported = open(before, now);
    // A file that is no project (its "Info" or "Type" damaged) goes to the configuration
    // reader of one drive, which has a sweep of its own.
    if (!imported) continue;
    const bool refused = !*imported;
    ExpectRefusedOrSame(refused, before, fromValid, now);
    tally.Add(refused);
    if (HasFailure()) break;
  }
}

}  // namespace
