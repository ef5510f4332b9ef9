// The channel, trigger and general settings: their defaults, dictionaries in the written
// key order, the mode and condition texts, and the copies between settings.
#include "oscilloscope/RecordingSettings.h"

#include "StorageFixture.h"
#include "platform/Dialogs.h"
#include "sl/values/Dictionary.h"

using namespace vt;

namespace {

// Checks the recording settings by building them from dictionary texts or in code, then comparing
// fields or saved text. The fixture diverts message texts into a list, so a test can assert both
// that a message came and that none did. Dict parses a text into the dictionary that a settings
// constructor reads; Saved goes the other way, so the two together make a round trip. Because
// Saved yields a plain string, a comparison also covers the order of the keys.
class RecordingSettingsTest : public vt::test::StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    SetShowMessageHandler([this](const std::u16string& Text) { Boxes.push_back(Text); });
  }
  // The handler captures this fixture, so it is taken out before the base teardown and before
  // Boxes is destroyed.
  void TearDown() override {
    SetShowMessageHandler(nullptr);
    StorageTest::TearDown();
  }
  TRef<TSLDictionary> Dict(const std::string& Text) {
    return TRef<TSLDictionary>(CheckedCast<TSLDictionary>(Sl(Text)));
  }
  std::string Saved(const TGeneralSettings& Settings) {
    const TRef<TSLDictionary> dict = MakeRef<TSLDictionary>();
    Settings.SaveDataToDict(*dict);
    return Text(dict.get());
  }

  std::vector<std::u16string> Boxes;
};

TEST_F(RecordingSettingsTest, DefaultsWithoutADictionary) {
  const TGeneralSettings settings;
  EXPECT_EQ(settings.GetChanSetCount(), 8);
  EXPECT_EQ(settings.GetTrigSetCount(), 2);
  EXPECT_EQ(settings.FNrOfSamples, 100);
  EXPECT_EQ(settings.FRecordingTime, 1.0);
  EXPECT_EQ(settings.FRecTimeDispUnit, "ms");
  EXPECT_EQ(settings.FDelValue, 100.0);
  EXPECT_EQ(settings.FDelTimeDispUnit, "s");
  EXPECT_EQ(settings.FPretValue, 10);
  EXPECT_EQ(settings.FName, "Untitled");
  EXPECT_EQ(settings.GetChannelSettings(0).FVarType, 1);
  EXPECT_EQ(settings.GetChannelSettings(0).FVarUPID, -1);
  // Eight channels and two triggers allow indexes 0 to 7 and 0 to 1; one past the end and a
  // negative index both throw, with the index in the text.
  EXPECT_THROW_MSG(settings.GetChannelSettings(8), "List index out of bounds (8)");
  EXPECT_THROW_MSG(settings.GetTriggerSettings(-1), "List index out of bounds (-1)");
}

TEST_F(RecordingSettingsTest, WritesItsKeysInOrderAndReadsThemBack) {
  TGeneralSettings settings;
  // Cutting each default list to one entry keeps the expected text to a single channel and a
  // single trigger dictionary.
  settings.ChanSetLst.resize(1);
  settings.TrigSetLst.resize(1);
  settings.FDelTimeDispUnit = "ms";
  settings.FAcqMode = amContinuous;
  settings.FTrigCond = tcTrigAOrB;
  TChannelSettings& channel = settings.GetChannelSettings(0);
  channel.FChannelOn = true;
  channel.FDirName = "Motion";
  channel.FVarName = "301";
  // The address lies above the signed 32-bit maximum: 0xA0000010 must be written as 2684354576,
  // not as a negative number, and come back unchanged.
  channel.FVarRamAddr = 0xA0000010;
  channel.FVarUnit = "mm";
  channel.FMathChannel2 = 3;
  settings.GetTriggerSettings(0).FTrigEvent = 16;
  // The field FVarValue is stored under the key /Level, hence the 2.5 at the end of the trigger
  // dictionary.
  settings.GetTriggerSettings(0).FVarValue = 2.5;
  const std::string text = Saved(settings);
  EXPECT_EQ(text, Text(Sl(
      "[D /RecTimeDispUnit 'ms' /RecTime 1.0 /AcqMode 'Continuous' /ShowResult #0 /NrOfSamples 100 "
      "/Pretrigger #0 /PretValue 10 /Delay #0 /DelValue 100.0 /IncrTime 1.0 /DelTimeDispUnit 'ms' "
      "/TrigCond 'TrigAOrB' "
      "/Channels [A [D /Enabled #0 /ChannelOn #1 /DirName 'Motion' /VarName '301' /VarRamAddr 2684354576 "
      "/VarUPID -1 /VarMasterUPID 0 /VarScale 1.0 /VarOffset 0.0 /VarUnit 'mm' /VarType 1 /BitValue 0 /VarSize 0 "
      "/MathOn #0 /MathFunction 0 /MathChannel1 0 /MathChannel2 3 ]] "
      "/Triggers [A [D /TriggerOn #0 /DirName '' /VarName '' /VarRamAddr 0 /VarUPID -1 /VarScale 0.0 "
      "/VarOffset 0.0 /VarUnit '' /VarType 0 /BitValue 0 /TrigEvent 16 /VarSize 0 /Level 2.5 ]] ]")));

  // Saving what was read must give the same text again, which covers the keys that have no check
  // of their own below.
  const TGeneralSettings read(Dict(text).get());
  EXPECT_EQ(Saved(read), text);
  EXPECT_EQ(read.FDelTimeDispUnit, "ms");
  EXPECT_EQ(read.GetChannelSettings(0).FVarRamAddr, 0xA0000010u);
  EXPECT_TRUE(Boxes.empty());
}

// Condition texts match in any letter case ('triga', 'TRIGAANDB'), but the mode text must match
// exactly: 'continuous' falls back to single shot. An unknown condition such as 'Both' gives
// tcNone.
TEST_F(RecordingSettingsTest, ModeAndConditionTexts) {
  struct Case {
    const char* Dict;
    std::int32_t AcqMode, TrigCond;
  };
  const Case cases[] = {
      {"[D /TrigCond 'triga' ]", amSingleShot, tcTrigA},
      {"[D /TrigCond 'TRIGAANDB' /AcqMode 'Continuous' ]", amContinuous, tcTrigAAndB},
      {"[D /TrigCond 'Both' /AcqMode 'continuous' ]", amSingleShot, tcNone},
  };
  for (const Case& c : cases) {
    const TGeneralSettings settings(Dict(c.Dict).get());
    EXPECT_EQ(settings.FAcqMode, c.AcqMode) << c.Dict;
    EXPECT_EQ(settings.FTrigCond, c.TrigCond) << c.Dict;
    // A dictionary without lists gives none: the recording pads them when it connects.
    EXPECT_EQ(settings.GetChanSetCount(), 0);
    EXPECT_EQ(settings.GetTrigSetCount(), 0);
  }
  TGeneralSettings odd;
  // Values without a text leave their key out of the dictionary instead of writing something
  // unreadable, so reading it back ends at the default condition.
  odd.FTrigCond = 7;
  odd.FAcqMode = 2;
  const std::string text = Saved(odd);
  EXPECT_EQ(text.find("TrigCond"), std::string::npos);
  EXPECT_EQ(text.find("AcqMode"), std::string::npos);
  EXPECT_EQ(TGeneralSettings(Dict(text).get()).FTrigCond, tcNone);
}

// The 5 in the trigger list is not a dictionary. The general constructor reports this in one
// message instead of throwing and puts its own values back, so NrOfSamples ends at 100 although
// the dictionary said 500.
TEST_F(RecordingSettingsTest, AValueOfTheWrongClassRestoresTheDefaults) {
  const TGeneralSettings settings(
      Dict("[D /NrOfSamples 500 /Channels [A [D /VarName 'a' ]] /Triggers [A 5 ]]").get());
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], u"Invalid class typecast");
  EXPECT_EQ(settings.FNrOfSamples, 100);
  EXPECT_EQ(settings.GetChanSetCount(), 1);  // what was read into the lists stays
  // The unit is cut to 31 characters; other constructors let a wrong class through.
  const TChannelSettings channel(Dict("[D /VarUnit '" + std::string(40, 'u') + "' ]").get());
  EXPECT_EQ(channel.FVarUnit, std::string(31, 'u'));
  // The trigger constructor does not catch the failure itself: the integer 1 under /Level raises
  // the exception to the caller.
  EXPECT_THROW_MSG(TTriggerSettings(Dict("[D /Level 1 ]").get()), "Invalid class typecast");
}

// SetProperties copies entry by entry into the lists the target already has: with nine source
// channels and eight target channels, v7 arrives and the ninth is dropped. The name, channel
// numbers and change counters stay the target's own.
TEST_F(RecordingSettingsTest, CopiesKeepTheListsAndWhatTheyLeaveOut) {
  TGeneralSettings source;
  source.AddChannelSettings(std::make_unique<TChannelSettings>());  // nine: one more than the target
  source.FNrOfSamples = 250;
  source.FNrOfIncr = 4;
  source.FName = "Other";
  for (int i = 0; i < source.GetChanSetCount(); ++i) {
    source.GetChannelSettings(i).FVarName = "v" + std::to_string(i);
    // Numbers from 100 up make a wrong copy visible: channel 7 would show 107 instead of its own
    // 0.
    source.GetChannelSettings(i).FChannelNr = 100 + i;
    source.GetChannelSettings(i).FMathFunction = 5;
  }
  source.GetTriggerSettings(1).FChangeCounter = 9;
  source.GetTriggerSettings(1).FTrigEvent = 2048;
  TGeneralSettings target;
  target.SetProperties(source);
  EXPECT_EQ(target.FNrOfSamples, 250);
  EXPECT_EQ(target.FNrOfIncr, 4);
  EXPECT_EQ(target.FName, "Untitled");
  EXPECT_EQ(target.GetChanSetCount(), 8);
  EXPECT_EQ(target.GetChannelSettings(7).FVarName, "v7");
  EXPECT_EQ(target.GetChannelSettings(7).FChannelNr, 0);
  EXPECT_EQ(target.GetChannelSettings(7).FMathFunction, 5);
  EXPECT_EQ(target.GetTriggerSettings(1).FTrigEvent, 2048);
  EXPECT_EQ(target.GetTriggerSettings(1).FChangeCounter, 0);

  TChannelSettings edited;
  edited.FVarName = "new";
  edited.FMathFunction = 2;
  // Unlike SetProperties, which brought the math function 5 over, SetChannelSettings leaves it
  // alone: the edited 2 is not taken, while the name is.
  target.SetChannelSettings(7, edited);
  EXPECT_EQ(target.GetChannelSettings(7).FVarName, "new");
  EXPECT_EQ(target.GetChannelSettings(7).FMathFunction, 5);
}

// The same event number has a name only for fitting variable types: 64 is "True" for type 10 but
// empty for type 2, and 16 is "Rising edge" for type 2 but empty for type 20.
TEST_F(RecordingSettingsTest, TriggerEventNamesByVariableType) {
  struct Case {
    std::int32_t Type, Event;
    const char* Name;
  };
  const Case cases[] = {{10, 64, "True"},        {7, 32, "False"},       {2, 64, ""},
                        {2, 16, "Rising edge"},  {18, 8192, "ABS difference greater or equal"},
                        {17, 10, "Not Equal"},   {20, 16, ""},           {7, 8, ""}};
  for (const Case& c : cases) {
    TTriggerSettings trigger;
    trigger.FVarType = c.Type;
    trigger.FTrigEvent = c.Event;
    EXPECT_EQ(trigger.GetTrigEventStr(), c.Name) << c.Type << " " << c.Event;
  }
}

}  // namespace
