// The scope telegrams: the golden bytes of every request by scope version, the answers'
// decoding with too short answers, and the failure texts.
#include "oscilloscope/ScopeTelegrams.h"

#include <bit>

#include "TestUtil.h"
#include "comm/client/TelegramPatterns.h"
#include "oscilloscope/ChannelData.h"
#include "oscilloscope/RecordingSettings.h"
#include "runtime/coding/Conversions.h"

using namespace vt;

namespace {

// Bytes from a text of hex pairs ("42 02 34 12").
std::string Hex(const std::string& Text) {
  // Each step of three skips two digits and the blank, so "42 02" is read at 0 and 3. An empty
  // text gives an empty string, which the tests use for an answer without data.
  std::string out;
  for (std::size_t i = 0; i + 1 < Text.size() + 1; i += 3)
    out += static_cast<char>(std::stoi(Text.substr(i, 2), nullptr, 16));
  return out;
}


// The four protocols sit on both sides of the limits: 0x80 to 0xAF get patterns, their neighbours
// 0x7F and 0xB0 do not, and then the requests are null.
TEST(ScopeTelegramsTest, PatternsOnlyForTheServiceProtocols) {
  for (const auto& [protocol, has] : {std::pair{0x7F, false}, {0x80, true}, {0xAF, true}, {0xB0, false}}) {
    const TScopeServiceCollection patterns(nullptr, static_cast<std::uint8_t>(protocol));
    EXPECT_EQ(patterns.HasPatterns(), has) << protocol;
    EXPECT_EQ(patterns.SetRequest() != nullptr, has);
    EXPECT_EQ(patterns.ActRequest() != nullptr, has);
    // Without patterns there is no request to dereference, so the talk id is read only inside this
    // branch.
    if (has) {
      EXPECT_EQ(patterns.GetRequest()->TalkId(), ScopeGetCommand);
    }
  }
}

// Each row sets one payload against its exact bytes; numbers go out with the low byte first, so
// UPID 0x1234 becomes 34 12. The version byte passed first to some functions picks the layout.
TEST(ScopeTelegramsTest, RequestPayloads) {
  TChannelSettings upid;
  upid.FVarUPID = 0x1234;
  TChannelSettings memory;
  // Source type 1 selects the memory address form, which starts with 41; the settings above keep
  // the default source and take the UPID form with 42.
  memory.FVarSourceType = 1;
  memory.FVarRamAddr = 0x8000;
  auto sized = [](std::int32_t Type, std::int32_t Size) {
    TChannelSettings s;
    s.FVarType = Type;
    s.FVarSize = Size;
    return s;
  };
  const TChannelSettings int16 = sized(ovtSInt16, 2), int32 = sized(ovtUInt32, 4), int8 = sized(ovtUInt8, 1),
                         single = sized(ovtFloat, 4), int64 = sized(ovtSInt64, 8), dbl = sized(ovtDouble, 8);
  // Masks have one bit per item: three channels give 07, eight give FF. A mode payload names its
  // channel by bit, so channel 7 is 80, and a null channel sends a single 00 after it. The timing
  // rows show the width changing with the version: delay -100 is 9C FF at 0x31 and 9C FF FF FF at
  // 0x40. At 0x25 only the leading 02 is left, and a memory source at 0x50 gives an empty payload.
  const struct {
    std::string Payload, Expected;
  } cases[] = {
      {ScopeMaskPayload(sgChannelUPIDs, 3), "42 07"},
      {ScopeMaskPayload(sgChannelUPIDs, 8), "42 FF"},
      {ScopeMaskPayload(sgTriggers, 2), "81 03"},
      {ChannelAddressPayload(5), "60 05"},
      {ScopeGetPayload(sgVersion), "22"},
      {ScopeActPayload(saAbort), "03"},
      {ChannelSourcePayload(0x40, 2, upid), "42 02 34 12"},
      {ChannelSourcePayload(0x40, 0, memory), "41 00 00 80 00 00 00"},
      {ChannelSourcePayload(0x33, 0, memory), "41 00 00 80 00 00 00"},
      {ChannelSourcePayload(0x20, 0, memory), "41 00 00 80 00 00"},
      {ChannelSourcePayload(0x50, 0, memory), ""},
      {ChannelModePayload(0, &int16), "40 01 84 00"},
      {ChannelModePayload(1, &int32), "40 02 90 00"},
      {ChannelModePayload(2, &int8), "40 04 82 00"},
      {ChannelModePayload(7, &single), "40 80 A0 00"},
      {ChannelModePayload(3, &int64), "40 08 80 01"},
      {ChannelModePayload(3, &dbl), "40 08 80 02"},
      {ChannelModePayload(4, nullptr), "40 10 00"},
      {TimingPayload(0x31, 3, -100), "02 03 00 9C FF"},
      {TimingPayload(0x40, 3, -100), "02 03 00 00 00 9C FF FF FF"},
      {TimingPayload(0x37, 0x12345, 7), "02 45 23 01 00 07 00 00 00"},
      {TimingPayload(0x15, 3, 7), "02 03 00 07 00"},
      {TimingPayload(0x25, 3, 7), "02"},
      {TriggerSwitchesPayload(tcNone), "01 05"},
      {TriggerSwitchesPayload(tcTrigAOrB), "01 00"},
      {TriggerSwitchesPayload(tcTrigAAndB), "01 04"},
      {TriggerSwitchesPayload(tcTrigA), "01 04"},
      {SamplesPayload(1000), "03 E8 03"},
      {TriggerTimePayload(-2), "04 FE FF FF FF FF FF FF FF"},
  };
  for (const auto& c : cases) EXPECT_EQ(SpacedHex(c.Payload), c.Expected);
}

// One row of the trigger table: the version, the variable and the level go in, and the full
// payload is expected. An expected text of two bytes means that only the header is built for that
// combination.
struct TriggerCase {
  std::uint16_t Version;
  std::uint8_t Source;  // 0 a UPID, 1 a memory address
  std::int32_t Type, Size;
  double Level;
  const char* Expected;
};

// The layout does not simply grow with the version: 0x24 and 0x36 carry all three event bytes on a
// UPID, while 0x33 and 0x35 between them send only the first. For the level, take -9 with offset
// 1. A UPID trigger sends -10, F6 FF; an address trigger divides by 0.5 and sends -20, EC FF.
// Version 0x40 widens the level to eight bytes.
TEST(ScopeTelegramsTest, TriggerDefinitionRows) {
  // Event 0x020110 (E0 90, E1 01, E2 02), UPID 0x1234, address 0xA0001000, bit 3, offset 1,
  // scale 0.5 (an address trigger divides by it).
  const TriggerCase cases[] = {
      // On a UPID: V − O without the scale.
      {0x40, 0, ovtBool, 2, 1, "81 01 90 01 02 34 12 03 00 00 00 00 00 00 00"},
      {0x36, 0, ovtBool, 2, 1, "81 01 90 01 02 34 12"},
      {0x24, 0, ovtBool, 2, 1, "81 01 90 01 02 34 12"},
      {0x35, 0, ovtBool, 2, 1, "81 01 90 34 12"},
      {0x40, 0, ovtFloat, 4, 3, "81 01 90 01 02 34 12 00 00 00 40 00 00 00 00"},
      {0x36, 0, ovtFloat, 4, 3, "81 01 90 01 02 34 12 00 00 00 40"},
      {0x33, 0, ovtFloat, 4, 3, "81 01 90 34 12 00 00 00 40"},
      {0x40, 0, ovtDouble, 8, 3, "81 01 90 01 02 34 12 00 00 00 00 00 00 00 40"},
      {0x37, 0, ovtDouble, 8, 3, "81 01"},
      {0x40, 0, ovtSInt16, 2, -9, "81 01 90 01 02 34 12 F6 FF FF FF FF FF FF FF"},
      {0x36, 0, ovtSInt16, 2, -9, "81 01 90 01 02 34 12 F6 FF"},
      {0x33, 0, ovtSInt16, 2, -9, "81 01 90 34 12 F6 FF"},
      {0x33, 0, ovtSInt64, 8, -9, "81 01 90 34 12 F6 FF FF FF 00 00 00 00"},
      {0x33, 0, ovtSInt16, 2, 3.5, "81 01 90 34 12 02 00"},  // 2.5 rounds to even
      // On a memory address: (V − O) / K.
      {0x35, 1, ovtBool16, 2, 1, "80 01 90 01 00 10 00 A0 03"},
      {0x36, 1, ovtBool16, 2, 1, "80 01 90 01 01 02 00 10 00 A0 03"},
      {0x40, 1, ovtBool16, 2, 1, "80 01 90 01 01 02 00 10 00 A0 03 00 00 00 00 00 00 00"},
      {0x24, 1, ovtBool16, 2, 1, "80 01"},
      {0x32, 1, ovtSInt16, 2, -9, "80 01 90 04 00 10 00 A0 EC FF"},
      {0x33, 1, ovtFloat, 4, 3, "80 01 90 20 00 10 00 A0 00 00 80 40"},
      {0x33, 1, ovtSInt16, 2, -9, "80 01 90 04 00 10 00 A0 EC FF"},
      {0x36, 1, ovtFloat, 4, 3, "80 01 90 10 01 02 00 10 00 A0 04 00 00 00"},
      {0x40, 1, ovtFloat, 4, -9, "80 01 90 20 01 02 00 10 00 A0 00 00 A0 C1 FF FF FF FF"},
      {0x40, 1, ovtDouble, 8, 3, "80 01 90 00 01 02 00 10 00 A0 00 00 00 00 00 00 10 40"},
      {0x40, 1, ovtSInt32, 4, -9, "80 01 90 10 01 02 00 10 00 A0 EC FF FF FF FF FF FF FF"},
      {0x22, 1, ovtSInt32, 4, -9, "80 01 00 00 00 00"},
  };
  for (const TriggerCase& c : cases) {
    TTriggerSettings t;
    t.FTriggerOn = true;
    t.FVarSourceType = c.Source;
    t.FVarType = c.Type;
    t.FVarSize = c.Size;
    t.FVarValue = c.Level;
    // The low byte 10 goes out as 90 because the switched-on trigger adds the bit 80 to it.
    t.FTrigEvent = 0x020110;
    t.FVarUPID = 0x1234;
    t.FVarAddress = 0xA0001000;
    t.FBitValue = 3;
    t.FVarOffset = 1.0;
    // The 7.0 is a decoy: if a UPID trigger used the scale, level 3 would no longer give the exact
    // 2.0 (00 00 00 40) expected above.
    t.FVarScale = c.Source == 1 ? 0.5 : 7.0;
    EXPECT_EQ(SpacedHex(TriggerDefinitionPayload(c.Version, 1, t)), c.Expected)
        << "version " << std::hex << c.Version << " source " << int(c.Source) << " type " << std::dec << c.Type;
  }
  // A trigger that is off uses the 81 form with zeros in each of the tested versions, even though
  // its source is a memory address.
  TTriggerSettings off;
  off.FVarType = ovtFloat;
  off.FVarSourceType = 1;
  for (std::uint16_t version : {0x10, 0x33, 0x40, 0x99})
    EXPECT_EQ(SpacedHex(TriggerDefinitionPayload(version, 1, off)), "81 01 00 00 00");
  // An address trigger without a scale sends level 0.
  TTriggerSettings noScale;
  // The scale keeps its default 0, so dividing 5 by it has no usable result; the last two bytes
  // must be 00 00.
  noScale.FTriggerOn = true;
  noScale.FVarSourceType = 1;
  noScale.FVarType = ovtSInt16;
  noScale.FVarSize = 2;
  noScale.FVarValue = 5;
  EXPECT_EQ(SpacedHex(TriggerDefinitionPayload(0x32, 0, noScale)), "80 00 80 04 00 00 00 00 00 00");
}

// An answer shorter than its version's layout gives nullopt rather than a partly filled result, so
// callers have to test the optional before they use it.
TEST(ScopeTelegramsTest, DecodesAnswersAndRefusesShortOnes) {
  EXPECT_EQ(DecodeTriggerPosition(0x33, Hex("F6 FF")), -10);
  // From 0x34 on the position has four bytes: F6 FF 00 00 is 65526, where two bytes F6 FF at 0x33
  // are -10.
  EXPECT_EQ(DecodeTriggerPosition(0x34, Hex("F6 FF 00 00")), 0xFFF6);
  EXPECT_EQ(DecodeTriggerPosition(0x40, Hex("F6 FF FF FF")), -10);
  EXPECT_EQ(DecodeTriggerPosition(0x34, Hex("F6 FF")), std::nullopt);

  // 16-bit delays: a delay, a pretrigger, neither, and 7FFFh that means nothing.
  EXPECT_EQ(DecodeTiming(0x31, Hex("03 00 10 00"))->Delay, 16);
  EXPECT_EQ(DecodeTiming(0x31, Hex("03 00 9C FF"))->Delay, -100);
  EXPECT_EQ(DecodeTiming(0x31, Hex("03 00 00 00"))->Delay, 0);
  // The period is still valid when the delay is not known, so the result exists and only its Delay
  // is empty.
  const auto untold = DecodeTiming(0x31, Hex("03 00 FF 7F"));
  ASSERT_TRUE(untold);
  EXPECT_EQ(untold->Period, 3u);
  EXPECT_FALSE(untold->Delay);
  const auto wide = DecodeTiming(0x40, Hex("45 23 01 00 9C FF FF FF"));
  EXPECT_EQ(wide->Period, 0x12345u);
  EXPECT_EQ(wide->Delay, -100);
  EXPECT_EQ(DecodeTiming(0x40, Hex("45 23 01 00 9C FF FF")), std::nullopt);

  // Nine bytes are the flags, four bytes of milliseconds (01 02 00 00 is 0x201) and four of hours.
  // A single byte is accepted as flags alone, but two bytes fit neither form and are refused.
  const auto status = DecodeStatus(Hex("0D 01 02 00 00 07 00 00 00"));
  ASSERT_TRUE(status);
  EXPECT_EQ(status->Flags, 0x0D);
  EXPECT_EQ(status->DriveMilliseconds, 0x201u);
  EXPECT_EQ(status->DriveHours, 7u);
  EXPECT_EQ(DecodeStatus(Hex("03"))->Flags, 3);
  EXPECT_FALSE(DecodeStatus(Hex("03"))->HasDriveTime);
  EXPECT_EQ(DecodeStatus(Hex("03 00")), std::nullopt);
  EXPECT_EQ(DecodeStatus(""), std::nullopt);

  // Eight bytes split as four, two, one and one: 24 7A 04 00 is the time, 00 10 is 4096, then 4
  // channels and 2 triggers.
  const auto descriptor = DecodeDescriptor(Hex("24 7A 04 00 00 10 04 02"));
  ASSERT_TRUE(descriptor);
  EXPECT_EQ(descriptor->IncrTimeNs, 0x47A24u);
  EXPECT_EQ(descriptor->BufferSize, 4096);
  EXPECT_EQ(descriptor->Channels, 4);
  EXPECT_EQ(descriptor->Triggers, 2);
  EXPECT_EQ(DecodeDescriptor(Hex("24 7A 04 00 00 10 04")), std::nullopt);

  // FF FF is handed on as the plain value 0xFFFF; the decoder does not drop the entry.
  EXPECT_EQ(DecodeChannelUPIDs(Hex("34 12 FF FF"), 2), (std::vector<std::uint16_t>{0x1234, 0xFFFF}));
  EXPECT_EQ(DecodeChannelUPIDs(Hex("34 12 FF"), 2), std::nullopt);
  EXPECT_EQ(DecodeChannelAddress(Hex("00 10 00 A0"), 4), 0xA0001000u);
  // The second argument is the number of address bytes, so three bytes suffice here and 00 10 00
  // gives 0x1000.
  EXPECT_EQ(DecodeChannelAddress(Hex("00 10 00"), 3), 0x1000u);
  EXPECT_EQ(DecodeChannelAddress(Hex("00 10"), 3), std::nullopt);
  EXPECT_EQ(DecodeWord(Hex("40 00")), 0x40);
  EXPECT_EQ(DecodeWord(Hex("40")), std::nullopt);
  EXPECT_EQ(DecodeLong(Hex("40 00 00")), std::nullopt);
}

// A narrow record has eight bytes: 90 00, the UPID 34 12 and four level bytes. The bit 80 tells
// that the trigger is enabled and is removed from the event, leaving 0x10. A wide record has ten
// bytes, with 01 and 02 as the upper event bytes, giving 0x020110.
TEST(ScopeTelegramsTest, DecodesTriggerRecordsByVersion) {
  const auto narrow = DecodeTriggers(0x33, Hex("90 00 34 12 F6 FF FF FF 01 00 FF FF 00 00 40 40"), 2);
  ASSERT_TRUE(narrow);
  ASSERT_EQ(narrow->size(), 2u);
  EXPECT_TRUE((*narrow)[0].Enabled);
  EXPECT_EQ((*narrow)[0].Event, 0x10);
  EXPECT_EQ((*narrow)[0].UPID, 0x1234);
  // The record keeps the level undecoded; the variable type given here decides how it is read, so
  // 00 00 40 40 is 3.0 as a float.
  EXPECT_EQ(TriggerLevel((*narrow)[0], ovtSInt16), -10.0);
  EXPECT_FALSE((*narrow)[1].Enabled);
  EXPECT_EQ((*narrow)[1].UPID, 0xFFFF);
  EXPECT_EQ(TriggerLevel((*narrow)[1], ovtFloat), 3.0);
  const auto wide = DecodeTriggers(0x24, Hex("90 00 01 02 34 12 05 00 00 00"), 1);
  ASSERT_TRUE(wide);
  EXPECT_EQ((*wide)[0].Event, 0x020110);
  EXPECT_EQ((*wide)[0].UPID, 0x1234);
  EXPECT_EQ(TriggerLevel((*wide)[0], ovtUInt16), 5.0);
  EXPECT_EQ(DecodeTriggers(0x36, Hex("90 00 01 02 34 12 05 00 00"), 1), std::nullopt);
}

TEST(ScopeTelegramsTest, FailureTexts) {
  const char* tooLarge = "Error: Sampling size too large. The maximal sampling size is: ";
  // At 0x40 the limit comes from the answer, E8 03 being 1000. At 0x31 it is the 4096 divided by
  // the last argument and rounded down: 4096 / 6 gives 682. A divisor of 0 yields 0 instead of a
  // division.
  EXPECT_EQ(ScopeSetFailureText(0xA4, 0x40, Hex("E8 03"), 4096, 4), tooLarge + std::string("1000"));
  EXPECT_EQ(ScopeSetFailureText(0xA4, 0x31, Hex("E8 03"), 4096, 6), tooLarge + std::string("682"));
  EXPECT_EQ(ScopeSetFailureText(0xA4, 0x31, "", 4096, 0), tooLarge + std::string("0"));
  EXPECT_EQ(ScopeSetFailureText(0xA4, 0x50, Hex("E8 03"), 4096, 4), tooLarge + std::string("0"));
  EXPECT_EQ(ScopeSetFailureText(0xA5, 0x40, "", 0, 0), "Error: Pretrigger value too large.");
  // A code without a text of its own is shown in decimal, 0x85 as 133, while code 0 means no
  // failure and gives an empty text.
  EXPECT_EQ(ScopeSetFailureText(0x85, 0x40, "", 0, 0), "Error: Actor result = 133");
  EXPECT_EQ(ScopeSetFailureText(0, 0x40, "", 0, 0), "");
  EXPECT_EQ(ScopeGetFailureText(178), "Time out: No response from drive");
  EXPECT_EQ(ScopeGetFailureText(179), "Another instance is already logged into the drive!");
  EXPECT_EQ(ScopeGetFailureText(90), "Talk error: 90");
}

}  // namespace
