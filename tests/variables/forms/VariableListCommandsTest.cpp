// The variable list's commands on a device in memory, in the stand-in commander window
// (offscreen): new variables of a type appended or put after the selection, the drop-down
// button taking the last one used, copies of memory variables at the next address or bit,
// variables made from a UPID picked in the UPID browser, with the messages of UPIDs that
// name nothing the section can take, and variables handed to an oscilloscope channel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <fstream>

#include "FileText.h"
#include "KilledProcess.h"
#include "LanguageTableSwap.h"
#include "Screenshots.h"
#include "TempFolder.h"
#include "VariableViewsFixture.h"
#include "variables/forms/ExpListView.h"
#include "oscilloscope/OscilloscopeService.h"
#include "oscilloscope/Recording.h"
#include "oscilloscope/RecordingSettings.h"
#include "platform/PathResolver.h"
#include "variables/forms/UPIDBrowserForm.h"

namespace vt::test {
namespace {

class VariableListCommands : public VariableViews {
 protected:
  void TearDown() override {
    FreeUPIDBrowserForm();
    VariableViews::TearDown();
  }
  // "User Defined" with the variables A and B shown for User.
  TVarAppViewForm* OpenUserSection(const char16_t* User = u"USER") {
    Open({Variable("UInt16", 301, "A"), Variable("UInt16", 302, "B"), Section(70000, 1, "Motion"),
          Variable("UInt16", 303, "Speed", {{"DEVICE_UPID", "900"}})},
         User);
    User_ = Variables->FindDirWithCaption("User Defined");
    return Shows<TVarAppViewForm>("\\User Defined");
  }
  static QAction* Action(TVarAppViewForm* Form, const char* Name) { return Form->MainPanel->findChild<QAction*>(Name); }
  std::vector<std::string> Types() const {
    std::vector<std::string> types;
    for (int i = 0; i < User_->GetCount(); ++i) types.push_back(User_->GetVarItem(i)->FVarType);
    return types;
  }
  // Picks UPID in the UPID browser the command opens (typed, then Ok), or cancels it.
  void PickInBrowser(const char* Typed) {
    QTimer::singleShot(0, [this, Typed] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      EXPECT_TRUE(StepUntil([&] { return dialog->findChild<QWidget*>("MainPanel")->isVisible(); }));
      auto* ok = dialog->findChild<QPushButton*>("OkBtn");
      if (Typed) {
        auto* edit = dialog->findChild<QLineEdit*>("UPIDEdt");
        edit->setText(Typed);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(edit, &press);
      }
      (Typed && ok->isEnabled() ? ok : dialog->findChild<QPushButton*>("Button2"))->click();
    });
  }

  TDirItem* User_ = nullptr;
};

TEST_F(VariableListCommands, NewVariablesAppendedOrAfterTheSelection) {
  TVarAppViewForm* form = OpenUserSection();
  ASSERT_NE(form, nullptr);
  form->UpdateActions();
  ASSERT_TRUE(Action(form, "AcNewUInt16Var")->isEnabled());
  Action(form, "AcNewSInt8Var")->trigger();  // nothing selected: at the end
  form->ListView->setCurrentItem(form->ListView->topLevelItem(0));
  Action(form, "AcNewBoolVar")->trigger();  // after the first row
  Action(form, "ActNewDouble64Var")->trigger();
  EXPECT_EQ(Types(), (std::vector<std::string>{"UInt16", "DoubleIEEE754", "Bool16", "UInt16", "SInt8"}));
  EXPECT_EQ(User_->GetVarItem(4)->FVarSourceType, vstMemory);
  // The drop-down buttons run the last one taken from their menus.
  EXPECT_EQ(form->BtNewVar->defaultAction()->objectName(), "AcNewSInt8Var");
  EXPECT_EQ(form->ToolButton15->defaultAction()->objectName(), "ActNewDouble64Var");
  Steps(10);
  KeepScreenshot(Host.get(), "VariableListCommands");

  // A section of the drive's: nothing to add.
  TVarAppViewForm* motion = Shows<TVarAppViewForm>("\\Motion");
  ASSERT_NE(motion, nullptr);
  motion->UpdateActions();
  for (const char* name : {"AcNewSInt32Var", "AcNewFloat32Var", "AcNewStrVar", "AcNewWithUPID"})
    EXPECT_FALSE(Action(motion, name)->isEnabled()) << name;
}

// The new-variable actions take their captions from the language table only when it or
// the information language changed: the first update, and the next after a change.
TEST_F(VariableListCommands, NewVariableCaptionsFollowTheInformationLanguage) {
  TLanguageTableSwap table("ActCap_VarNewBool;;New &Bool16;Neue &Bool16-Variable\n");
  TVarAppViewForm* form = OpenUserSection();
  ASSERT_NE(form, nullptr);
  QAction* boolVar = Action(form, "AcNewBoolVar");
  for (const auto& [lang, caption] : {std::pair{"German", "Neue &Bool16-Variable"}, {"English", "New &Bool16"},
                                      {"German", "Neue &Bool16-Variable"}}) {
    ApplicationState().InfoSysLang = lang;
    form->UpdateActions();
    EXPECT_EQ(boolVar->text(), caption) << lang;
    EXPECT_EQ(boolVar->toolTip(), QString(caption).remove('&')) << lang;
  }
  // Another table of the same language: its texts.
  table.Load("ActCap_VarNewBool;;New &Bool;Neue &Bool-Variable\n");
  form->UpdateActions();
  EXPECT_EQ(boolVar->text(), "Neue &Bool-Variable");
}

TEST_F(VariableListCommands, CopiesTakeTheNextAddressOrBit) {
  TVarAppViewForm* form = OpenUserSection();
  ASSERT_NE(form, nullptr);
  const struct {
    const char* type;
    std::uint32_t address;
    std::uint8_t bit;
    std::uint32_t copyAddress;
    std::uint8_t copyBit;
  } cases[] = {
      {"UInt32", 0x1000, 0, 0x1004, 0},
      {"UInt16", 0x1A000, 0, 0x1A002, 0},
      {"Bool16", 0x1000, 0xE, 0x1000, 0xF},
      {"Bool16", 0x1000, 0xF, 0x1002, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.address) + "." + std::to_string(c.bit));
    TVarItem* source = User_->CreateVar("", "Speed", c.type, -1, vstMemory);
    source->SetAddress(c.address);
    source->FBitAddr = c.bit;
    Steps(10);
    form->UpdateListView();
    form->ListView->setCurrentItem(form->ListView->topLevelItem(form->ListView->topLevelItemCount() - 1));
    const int before = User_->GetCount();
    Action(form, "AcCopyVar")->trigger();
    ASSERT_EQ(User_->GetCount(), before + 1);
    const TVarItem* copy = User_->GetVarItem(before);
    EXPECT_EQ(copy->FCaption, "Speed");
    EXPECT_EQ(copy->FVarType, c.type);
    EXPECT_EQ(copy->FAddress, c.copyAddress);
    EXPECT_EQ(copy->FBitAddr, c.copyBit);
    EXPECT_FALSE(copy->GetValid());
  }
  // A variable of the drive's is not copied.
  form->ListView->setCurrentItem(form->ListView->topLevelItem(0));
  const int count = User_->GetCount();
  Action(form, "AcCopyVar")->trigger();
  EXPECT_EQ(User_->GetCount(), count);
}

TEST_F(VariableListCommands, VariablesFromAUPID) {
  Load({Record("Directory", 1, 1, "Motion"),
        Record("UInt16", 0x12, 2, "Gain",
               {{"UUID", "0"}, {"MinValue", "0"}, {"MaxValue", "65535"}, {"DefValue", "0"}, {"Permission", "255"}})});
  Find(0x12)->SetIntValue(Units->GetUnitSystem(), 5);
  Find(0x12)->CopyTempToData();
  Service->UpdateVisibility();
  TVarAppViewForm* form = OpenUserSection(u"DEVELOPER");
  ASSERT_NE(form, nullptr);
  const struct {
    const char* mode;
    const char* typed;
    const char* caption;  // of the variable made, none when nothing is
    const char* message;
  } cases[] = {
      {"HEX", "0012h", "Gain_(0012h)", ""},
      {"HEX", "0384h", "Speed", ""},  // the variable of device UPID 900
      {"HEX", "0001h", nullptr, "UPID: 0001h cannot be a variable!"},  // a folder
      {"DEC", "900", "Speed", ""},
      {"HEX", nullptr, nullptr, ""},  // cancelled
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + (c.typed ? c.typed : "cancel"));
    ApplicationState().UPIDDispMode = c.mode;
    Shown.clear();
    const int before = User_->GetCount();
    PickInBrowser(c.typed);
    Action(form, "AcNewWithUPID")->trigger();
    EXPECT_EQ(User_->GetCount(), before + (c.caption ? 1 : 0));
    if (c.caption) {
      EXPECT_EQ(User_->GetVarItem(before)->FCaption, c.caption);
      EXPECT_FALSE(User_->GetVarItem(before)->GetValid());
      // The new variable is the selected row once the list is built again.
      Steps(10);
      ASSERT_NE(form->ListView->currentItem(), nullptr);
      EXPECT_EQ(form->ListView->indexOfTopLevelItem(form->ListView->currentItem()), before);
    }
    EXPECT_EQ(Shown.empty() ? "" : Shown.back(), c.message);
  }

  // A user level other than the four may read no parameter here, though the browser
  // shows the tree as to a guest.
  SetUser(u"");
  for (const auto& [mode, typed, message] : {std::tuple{"HEX", "0012h", "UPID: 0012h not found!"},
                                             std::tuple{"DEC", "18", "UPID: 18 not found!"}}) {
    ApplicationState().UPIDDispMode = mode;
    const int before = User_->GetCount();
    PickInBrowser(typed);
    Action(form, "AcNewWithUPID")->trigger();
    EXPECT_EQ(User_->GetCount(), before);
    EXPECT_EQ(Shown.empty() ? "" : Shown.back(), message);
  }
}

TEST_F(VariableListCommands, VariableToOscilloscopeChannel) {
  DeviceManager()->RegisterServiceClass("OsciService", DeviceServiceClassOf<TOsciService>());
  auto settings = MakeRef<TSLDictionary>();
  settings->SetStrWithName(u"Name", u"OsciService");
  auto* osci = static_cast<TOsciService*>(Device->CreateService("OsciService", settings.get()));
  TVarAppViewForm* form = OpenUserSection();
  ASSERT_NE(form, nullptr);
  TVarItem* text = User_->CreateVar("", "Label", "String", -1, vstMemory);
  TVarItem* wide = User_->CreateVar("", "Mode", "EnumDir32", -1, vstMemory);
  TVarItem* speed = User_->CreateVar("", "Speed", "SInt32", -1, vstMemory);
  speed->SetAddress(0x1A000);
  Steps(10);
  form->UpdateListView();
  const auto popupFor = [&](const TVarItem* Var) {
    for (int i = 0; i < form->ListView->topLevelItemCount(); ++i)
      if (form->RowVar(form->ListView->topLevelItem(i)) == Var)
        form->ListView->setCurrentItem(form->ListView->topLevelItem(i));
    emit form->PopupMenu1->aboutToShow();
    return form->V_to_Osci;
  };
  EXPECT_FALSE(popupFor(text)->isEnabled());
  EXPECT_FALSE(popupFor(wide)->isEnabled());
  // No recording yet: enabled, without entries.
  EXPECT_TRUE(popupFor(speed)->isEnabled());
  EXPECT_TRUE(form->V_to_Osci->menu()->actions().isEmpty());

  osci->AddClient("Run 1", nullptr, false);
  QMenu* recordings = popupFor(speed)->menu();
  ASSERT_EQ(recordings->actions().size(), 1);
  EXPECT_EQ(recordings->actions()[0]->text(), "Run 1");
  const QList<QAction*> channels = recordings->actions()[0]->menu()->actions();
  ASSERT_EQ(channels.size(), 8);
  EXPECT_EQ(channels[1]->text(), "Channel: 2 ()");
  channels[1]->trigger();
  const TChannelSettings& channel = osci->GetClient(0)->FGeneralSettings->GetChannelSettings(1);
  EXPECT_TRUE(channel.FChannelOn);
  EXPECT_TRUE(channel.FEnabled);
  EXPECT_EQ(channel.FDirCaption, "User Defined");
  EXPECT_EQ(channel.FDirName, User_->FName);
  EXPECT_EQ(channel.FVarCaption, "Speed");
  EXPECT_EQ(channel.FVarName, speed->GetVarName());
  EXPECT_EQ(channel.FVarSourceType, vstMemory);
  EXPECT_EQ(channel.FVarRamAddr, 0x1A000u);
  EXPECT_EQ(channel.FVarType, speed->GetVarType());
  EXPECT_EQ(channel.FVarSize, 4);
  EXPECT_EQ(channel.FVarDisplayModeStr, speed->FDisplayMode);
  EXPECT_EQ(popupFor(speed)->menu()->actions()[0]->menu()->actions()[1]->text(), "Channel: 2 (Speed)");
}

// The CSV file of a section over an older file: a kill at any moment leaves the one or
// the other whole; a disk without room raises and keeps the old file.
TEST_F(VariableListCommands, TheCsvFileIsReplacedWholeOrNotAtAll) {
  std::vector<std::string> records;
  for (int upid = 1001; upid <= 6000; ++upid) records.push_back(Variable("UInt16", upid, "V" + std::to_string(upid)));
  Open(records, u"USER");
  TVarAppViewForm* form = Shows<TVarAppViewForm>("\\User Defined");
  ASSERT_NE(form, nullptr);
  TempFolder dir;
  const std::filesystem::path file = dir.Path() / "values.csv";
  const auto save = [&] { form->SaveCurrentDirToFile(PathToWide(file)); };
  save();
  const std::string old = "Caption;UPID;Value;RAWData\r\n";
  ExpectWholeAfterKills(file, old, FileText(file), save);

  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) std::filesystem::remove(entry.path());
  std::ofstream(file, std::ios::binary) << old;
  const std::string error = RunOnFullDisk(4096, [&] {
    try {
      save();
      return std::string("no error");
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
  });
  EXPECT_EQ(error.rfind("Cannot create file \"" + file.string() + "\".", 0), 0u) << error;
  EXPECT_EQ(FileText(file), old);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1);
}

}  // namespace
}  // namespace vt::test
