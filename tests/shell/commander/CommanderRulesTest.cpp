// The commander window's decisions without a window: selector, close question, enabling
// rules, decimal-places hints, image sizes and the option window's edit ranges.
#include "shell/commander/CommanderRules.h"

#include <gtest/gtest.h>

using namespace vt;

namespace {

// Feeds literal values to the commander's decision functions and compares the answers, so no
// window, drive or port is needed. Most tests walk a table of cases and stream the row's inputs
// into the failure message, which tells the failing row from the others. For the enabling rules a
// TCommanderState is filled by hand and handed to RuleHolds with one rule at a time. Where one
// state serves several checks, what was set earlier stays in force, so the order of the statements
// matters there.
TEST(CommanderRules, SelectorListsOnlineAndOfflineDevicesWithTheLastOnesSuffix) {
  const TSelectorItems items = SelectorItems({{"A", "A", dtOnline, true},
                                              {"B", "B", dtArchive, false},
                                              {"C", "G: C\\C", dtConnectionLost, false},
                                              {"D", "D", dtUnknown, true}});
  // Archive and unknown devices are dropped. Captions and paths stay index for index, and C shows
  // that a path may differ from its caption.
  EXPECT_EQ(items.Captions, (std::vector<AnsiString>{"A", "C"}));
  EXPECT_EQ(items.Paths, (std::vector<AnsiString>{"A", "G: C\\C"}));
  // The suffix belongs to C, the last device that is listed, and not to D, which comes later but
  // is left out.
  EXPECT_EQ(items.Suffix, "\\Parameters");
  EXPECT_EQ(SelectorItems({{"A", "A", dtOnline, false}, {"B", "B", dtOnline, true}}).Suffix, "\\Control Panel");
  // A is online with its flag set, as B was above, yet has no say here because the offline O
  // follows it.
  EXPECT_EQ(SelectorItems({{"A", "A", dtOnline, true}, {"O", "O", dtOffline, false}}).Suffix, "");
}

TEST(CommanderRules, SelectorIndexAfterARebuild) {
  const struct {
    bool pending;
    int oldIndex, oldCount, newCount, expected;
  } cases[] = {
      {true, 0, 1, 2, 1},    // a new device: the last
      {true, 0, 2, 2, 0},    // a caption changed: the old one
      {true, -1, 2, 2, 1},   // nothing chosen: the last
      {false, 0, 1, 2, 0},   // no update pending: the old one
      {false, 1, 2, 1, -1},  // which no longer exists
  };
  // In the last row index 1 is no longer below the new count of 1, so the answer is -1, nothing
  // chosen, and not the nearest entry.
  for (const auto& c : cases)
    EXPECT_EQ(SelectorIndex(c.pending, c.oldIndex, c.oldCount, c.newCount), c.expected)
        << c.pending << " " << c.oldIndex << " " << c.oldCount << " " << c.newCount;
}

// Axes of a module group hang below the group's entry: their paths have two parts.
TEST(CommanderRules, ChoosingAnotherDeviceKeepsTheSubPath) {
  // A stands before A2 on purpose: matching by bare prefix would cut Project:\\A2\Curves after the
  // A and leave 2\Curves behind.
  const std::vector<AnsiString> paths{"A", "G: A1 / A2\\A1", "G: A1 / A2\\A2", "A2"};
  // A two-part device path has to be replaced as a whole. Cutting G: A1 / A2\A1\Parameters at its
  // first backslash would carry A1\Parameters over to the new device instead of Parameters.
  const struct {
    const char* old;
    const char* device;
    const char* expected;
  } cases[] = {
      {"Project:\\\\A\\Variables\\Section 1", "B", "Project:\\\\B\\Variables\\Section 1"},
      {"Project:\\\\A", "B", "Project:\\\\B"},
      {"", "B", "Project:\\\\B"},
      {"Project:\\\\A\\Parameters\\Motion", "G: A1 / A2\\A2", "Project:\\\\G: A1 / A2\\A2\\Parameters\\Motion"},
      {"Project:\\\\G: A1 / A2\\A1\\Parameters", "A", "Project:\\\\A\\Parameters"},
      {"Project:\\\\G: A1 / A2\\A1", "G: A1 / A2\\A2", "Project:\\\\G: A1 / A2\\A2"},
      {"Project:\\\\A2\\Curves", "A", "Project:\\\\A\\Curves"},  // not the group's A2
      {"Project:\\\\G: A1 / A2", "A", "Project:\\\\A"},             // the group's own entry
  };
  for (const auto& c : cases) EXPECT_EQ(PathForDevice(c.old, paths, c.device), c.expected) << c.old;
}

TEST(CommanderRules, DropDownMakesRoomForTheScrollBarFromNineItems) {
  EXPECT_EQ(DropDownWidth(100, 8, 1.0, 1.0), 104);
  // The ninth item adds 18 to the 4 spare pixels of a shorter list. The third argument scales text
  // and extra alike: 122 * 1.5 = 183.
  EXPECT_EQ(DropDownWidth(100, 9, 1.0, 1.0), 122);
  EXPECT_EQ(DropDownWidth(100, 9, 1.5, 1.0), 183);  // 150 + 33
}

TEST(CommanderRules, CloseQuestionOnlyForTheLastCommanderWithDevicesAndTheWarningOn) {
  // Runs all eight combinations, of which one expects the question. Closing one of two commanders
  // asks nothing, even with a device and the warning on.
  for (int commanders : {1, 2})
    for (int devices : {0, 1})
      for (int warning : {0, 1})
        EXPECT_EQ(NeedsCloseQuestion(commanders, devices, warning), commanders == 1 && devices == 1 && warning == 1)
            << commanders << devices << warning;
}

TEST(CommanderRules, EnablingByLevelAndReading) {
  TCommanderState state;
  state.DeviceSelected = true;
  state.Online = true;
  state.Type = dtOnline;
  state.State = dstStarted;
  state.AddService("PARAMETERSERVICE");
  state.AddService("StatusService");
  // The last row repeats the service level with a read running: logout and the motor wizard fall
  // away, while the raw export, the raw import and the firmware rule still hold.
  const struct {
    std::int32_t level;
    bool reading;
    bool exportRaw, importRawShown, advancedShown, logout, motorWizard, firmware;
  } cases[] = {
      {LevelGuest, false, false, false, false, true, false, false},
      {LevelUser, false, true, false, false, true, true, true},
      {LevelService, false, true, true, false, true, true, true},
      {LevelDeveloper, false, true, true, true, true, true, true},
      {LevelService, true, true, true, false, false, false, true},
  };
  for (const auto& c : cases) {
    state.Level = c.level;
    state.Reading = c.reading;
    EXPECT_EQ(RuleHolds(arParameterNotGuest, state), c.exportRaw) << c.level << c.reading;
    EXPECT_EQ(RuleHolds(arServiceOrDeveloper, state), c.importRawShown) << c.level;
    EXPECT_EQ(RuleHolds(arDeveloper, state), c.advancedShown) << c.level;
    // These four rules give the same answer in each row, so one column serves them all. Only a
    // running read blocks them; a guest may use them too.
    for (TActionRule reading : {arLogout, arImport, arExport, arGoOffline})
      EXPECT_EQ(RuleHolds(reading, state), c.logout) << int(reading) << c.level << c.reading;
    EXPECT_EQ(RuleHolds(arMotorWizard, state), c.motorWizard) << c.level << c.reading;
    EXPECT_EQ(RuleHolds(arSelectedOnlineNotGuest, state), c.firmware) << c.level;
  }
  // The wizard does not start again while its last run writes to a drive.
  state.Level = LevelUser;
  // The loop leaves Reading true from its last row. Without this reset the wizard would be refused
  // because of the read, and the check would say nothing about WizardFinishing.
  state.Reading = false;
  state.WizardFinishing = true;
  EXPECT_FALSE(RuleHolds(arMotorWizard, state));
  // Reading the drive stays possible, so WizardFinishing is not a general lock like Reading.
  EXPECT_TRUE(RuleHolds(arReadDrive, state));
  state.WizardFinishing = false;
  // Show-service commands need the service and a selected device.
  EXPECT_TRUE(RuleHolds(arParameters, state));
  // The device is selected and online, but neither of the two services added so far is the one
  // this rule asks for.
  EXPECT_FALSE(RuleHolds(arVariables, state));
  // The safety module's only once its service has started, not for being there.
  state.AddService("SafetyService");
  EXPECT_FALSE(RuleHolds(arSafety, state));
  state.SafetyStarted = true;
  EXPECT_TRUE(RuleHolds(arSafety, state));
  // The services and SafetyStarted stay as they are, so the refusals that follow come from the
  // missing selection alone.
  state.DeviceSelected = false;
  EXPECT_FALSE(RuleHolds(arParameters, state));
  EXPECT_FALSE(RuleHolds(arSafety, state));
  EXPECT_TRUE(RuleHolds(arParameterService, state));  // the current parameter service alone
}

TEST(CommanderRules, BlinkByProtocolNibbleCommandSetAndPort) {
  // The upper four bits of the protocol pick the rule. 0x52 gives 5, where being online with a
  // non-zero command set is enough; 0x90 gives 9, where the port must allow it as well. 0xB0 gives
  // B, which is refused although everything else speaks for it.
  const struct {
    std::uint8_t protocol, commandSet;
    bool online, port, offered;
  } cases[] = {
      {0x45, 3, true, true, false},   // never
      {0x52, 0, true, true, false},   // only with a command set
      {0x52, 1, true, false, true},   // whatever the port
      {0x52, 1, false, true, false},  // online only
      {0x90, 0, true, true, true},    // by the port
      {0x90, 0, true, false, false},
      {0x3F, 0, true, true, true},
      {0xA1, 0, false, true, false},
      {0xB0, 5, true, true, false},
  };
  for (const auto& c : cases) {
    // A fresh state for each row keeps one row's values from leaking into the next.
    TCommanderState state;
    state.DeviceSelected = true;
    state.ProtocolVersion = c.protocol;
    state.CommandSetVersion = c.commandSet;
    state.Online = c.online;
    state.BlinkPort = c.port;
    // Without the casts the two bytes would be streamed as characters and not as hex numbers.
    EXPECT_EQ(RuleHolds(arBlink, state), c.offered) << std::hex << int(c.protocol) << " " << int(c.commandSet);
    state.DeviceSelected = false;
    EXPECT_FALSE(RuleHolds(arBlink, state));
  }
  // Ethernet of either IP version and serial ports, which are device paths here.
  for (const char* port : {"ETH", "ETH_v6", "/dev/ttyUSB0", "/tmp/run/drive1.pty", "COM3"})
    EXPECT_TRUE(BlinkPortName(port)) << port;
  for (const char* port : {"CAN", "can", ""}) EXPECT_FALSE(BlinkPortName(port)) << port;
}

TEST(CommanderRules, SafetyDefaultsByTheLowByte) {
  // Higher bytes are ignored: 0x1321 counts as 0x21 and 0x7F59 as 0x59.
  for (std::int64_t value : {0x21, 0x29, 0x51, 0x59, 0x1321, 0x7F59}) EXPECT_TRUE(SafetyDefaultOffered(value)) << value;
  // 0x2100 holds 0x21 in the wrong byte, so its low byte is 0x00. 0x20 and 0x58 each lie one below
  // an accepted value.
  for (std::int64_t value : {0x00, 0x20, 0x31, 0x2100, 0x58}) EXPECT_FALSE(SafetyDefaultOffered(value)) << value;
  // Defaults wait while the safety module is being verified or validated.
  TCommanderState state;
  state.DeviceSelected = true;
  EXPECT_TRUE(RuleHolds(arDefault, state));
  state.SafetyChecking = true;
  EXPECT_FALSE(RuleHolds(arDefault, state));
}

// "Show / Switch Interface": shown to SERVICE and DEVELOPER on an online drive of a
// family that switches, offered unless it reads or a switch runs.
TEST(CommanderRules, SwitchInterfaceByLevelFamilyReadingAndARunningSwitch) {
  // Level, connection and family decide whether the command is seen at all; a read or a running
  // switch only disables it, so the last two rows are shown but not enabled.
  const struct {
    std::int32_t level;
    bool online, family, reading, running, shown, enabled;
  } cases[] = {
      {LevelService, true, true, false, false, true, true},     {LevelDeveloper, true, true, false, false, true, true},
      {LevelUser, true, true, false, false, false, false},      {LevelGuest, true, true, false, false, false, false},
      {LevelService, true, false, false, false, false, false},  {LevelService, false, true, false, false, false, false},
      {LevelService, true, true, true, false, true, false},     {LevelService, true, true, false, true, true, false},
  };
  for (const auto& c : cases) {
    TCommanderState state;
    state.DeviceSelected = true;
    state.Level = c.level;
    state.Online = c.online;
    state.SwitchFamily = c.family;
    state.Reading = c.reading;
    state.SwitchIntfRunning = c.running;
    EXPECT_EQ(RuleHolds(arSwitchIntfFamily, state), c.shown) << c.level << c.online << c.family;
    EXPECT_EQ(RuleHolds(arSwitchIntf, state), c.enabled) << c.level << c.online << c.family << c.reading << c.running;
  }
}

TEST(CommanderRules, RebootImageSwapsEveryEightySecondUpdateDuringPlugAndPlay) {
  int counter = 0, image = RebootImage;
  std::vector<int> swaps;
  // The function keeps its count of updates in counter, which the test never writes itself, and
  // the image it returns must be passed back in for the next swap to start from it.
  for (int update = 1; update <= 3 * 82; ++update) {
    const int next = NextRebootImage(true, counter, image);
    if (next != image) swaps.push_back(update);
    image = next;
  }
  EXPECT_EQ(swaps, (std::vector<int>{82, 164, 246}));
  // Three swaps are an odd number, so the run ends on the other image than the one it began with.
  EXPECT_EQ(image, RebootImagePnP);
  // Once plug and play is over the plain image returns at once, without waiting for the next swap.
  EXPECT_EQ(NextRebootImage(false, counter, image), RebootImage);
  EXPECT_EQ(StopImage(true), 52);
  EXPECT_EQ(StopImage(false), 143);
}

TEST(CommanderRules, ZeroHintsCutTheSampleText) {
  const struct {
    // More shows one digit beyond the current count and Less one below it: 3 gives 4 and 2 digits.
    // With no digit left the point goes too, and at 0 Less stays there. The sample has ten digits,
    // so at 10 More cannot grow to eleven.
    std::int32_t zeros;
    const char *more, *less;
  } cases[] = {{3, "More (X.1234)", "Less (X.12)"}, {1, "More (X.12)", "Less (X)"}, {0, "More (X.1)", "Less (X)"},
               {10, "More (X.1234567890)", "Less (X.123456789)"}};
  for (const auto& c : cases) {
    const TZeroHints hints = ZeroHints("More", "Less", c.zeros, "X.1234567890");
    EXPECT_EQ(hints.More, c.more) << c.zeros;
    EXPECT_EQ(hints.Less, c.less) << c.zeros;
  }
}

TEST(CommanderRules, ImageSizesByScale) {
  // The list size is 16 times the scale, raised to the next size there is: 1.5 gives exactly 24,
  // but 1.51 gives 24.16 and so 28. At 5.01 the 80.16 needed is more than 80, and no sizes come
  // back.
  const struct {
    double scale;
    int list, toolBar;
  } cases[] = {{1.0, 16, 28}, {1.25, 20, 32}, {1.5, 24, 36}, {1.51, 28, 40}, {3.0, 48, 72}, {5.0, 80, 80}};
  for (const auto& c : cases) {
    const auto sizes = ImageSizesForScale(c.scale);
    // Stops the test on an empty result, which the next checks would otherwise dereference.
    ASSERT_TRUE(sizes) << c.scale;
    EXPECT_EQ(sizes->List, c.list) << c.scale;
    EXPECT_EQ(sizes->ToolBar, c.toolBar) << c.scale;
  }
  EXPECT_FALSE(ImageSizesForScale(5.01));
  EXPECT_EQ(TreeItemHeight(24), 28);
  EXPECT_EQ(TreeItemHeight(16), 18);
  EXPECT_EQ(TopPanelHeight(1.25), 50);
}

TEST(CommanderRules, EditRangesClampOrRestore) {
  // The arguments are the text, the lowest and highest value and the value to restore. A number
  // outside the range moves to the nearer limit.
  EXPECT_EQ(ClampedNumberText("300", 2, 255, 100), "255");
  EXPECT_EQ(ClampedNumberText("1", 2, 255, 100), "2");
  // Text that is no number, or empty, brings back the last argument and not a limit.
  EXPECT_EQ(ClampedNumberText("abc", 2, 255, 100), "100");
  EXPECT_EQ(ClampedNumberText("", 64, 250, 124), "124");
  // The dollar sign marks a hexadecimal number: $FF is 255, which is then cut to 250.
  EXPECT_EQ(ClampedNumberText("$FF", 64, 250, 124), "250");
  EXPECT_EQ(ClampedNumberText("100", 64, 250, 124), "100");
}

}  // namespace
