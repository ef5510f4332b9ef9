// The motion command model: the manager's value conversions and main state names, the
// byte size and parameter text of a command, the raw byte string of entered values.
#include <gtest/gtest.h>

#include "controlpanel/ControlPanelManagers.h"
#include "platform/Exceptions.h"

using namespace vt;

namespace {

// Tests the conversions between numbers, text and raw bytes that a command needs, and the command
// model itself. One constant manager serves all tests, as the methods used here change nothing in
// it. Commands are put together in memory with AddPar, without a list file or a drive.
const TControlPanelManager Manager;

TEST(MotionCommandValues, HexTextKeepsTwoDigitsPerByteOfTheType) {
  struct TCase {
    TParType Type;
    std::int64_t Value;
    const char* Text;
  } cases[] = {{Uint16, 0x12345, "2345h"}, {SInt16, -1, "FFFFh"},     {SInt32, 5, "00000005h"},
               {UInt32, 10, "0000000Ah"},  {SInt32, -2, "FFFFFFFEh"}, {static_cast<TParType>(9), 7, "h"}};
  // The value is cut to the type's bytes, so 12345h as Uint16 loses its first digit and -2 shows
  // its two's complement. An unknown type has no bytes and leaves just the "h".
  for (const TCase& c : cases) EXPECT_EQ(Manager.GetHexString(c.Type, c.Value), c.Text) << c.Text;
}

TEST(MotionCommandValues, HexEntrySignExtendsBySignedType) {
  struct TCase {
    TParType Type;
    const char* Text;
    std::int64_t Value;
  } cases[] = {{SInt16, "$FFFF", -1},          {Uint16, "$FFFF", 65535},     {FLOAT_IEEE754, "$FFFF", 0},
               {SInt32, "$80000000", INT32_MIN}, {UInt32, "$80000000", 0x80000000LL}, {SInt16, "$7FFF", 32767}};
  // The sign bit is that of the type's own width: $FFFF is -1 as SInt16 and 65535 as Uint16. For a
  // float the result is 0, whatever the digits.
  for (const TCase& c : cases) EXPECT_EQ(Manager.HexStrToInt64(c.Type, c.Text), c.Value) << c.Text;
  EXPECT_THROW(Manager.HexStrToInt64(SInt32, "$G1"), EConvertError);
  // No range is checked at this level. Refusing such a value is the job of the panel's entry
  // rules, where DecEntryValue rejects 65536 for Uint16.
  EXPECT_EQ(Manager.DecStrToInt64(Uint16, "-70000"), -70000);
  EXPECT_THROW(Manager.DecStrToInt64(SInt32, "12a"), EConvertError);
}

TEST(MotionCommandValues, RawBytesReadLittleEndianWithSign) {
  EXPECT_EQ(Manager.RawDataStrToSInt16Val("\xFF\x7F", 1), 32767);
  // Positions count from 1. The length is given because the text starts with a zero byte, which
  // would otherwise end the string at once.
  EXPECT_EQ(Manager.RawDataStrToSInt16Val(std::string("\x00\x80", 2), 1), -32768);
  EXPECT_EQ(Manager.RawDataStrToUInt16Val(std::string("\x00\x80", 2), 1), 32768);
  EXPECT_EQ(Manager.RawDataStrToSInt32Val("x\xFE\xFF\xFF\xFF", 2), -2);
  EXPECT_EQ(Manager.RawDataStrToUInt32Val("x\xFE\xFF\xFF\xFF", 2), 0xFFFFFFFELL);
  // A position near the end reads the missing bytes as 0 rather than past the string.
  EXPECT_EQ(Manager.RawDataStrToUInt32Val("\x01\x02", 2), 2);
}

TEST(MotionCommandValues, MainStatesByNameOrNumber) {
  EXPECT_EQ(Manager.GetOpStateString(0x0800), "Operation Enabled");
  // The main state is the high byte: 0700h is state 7, which has no name and shows as its decimal
  // number, as 1500h shows as 21. The low byte plays no part, so 0E42h is state 14.
  EXPECT_EQ(Manager.GetOpStateString(0x0700), "7");
  EXPECT_EQ(Manager.GetOpStateString(0x1500), "21");
  EXPECT_EQ(Manager.GetOpStateString(0x0E42), "Quick Stop(Error Behavior)");
  EXPECT_EQ(Manager.GetOpStateString(0x0000), "Not Ready to Switch On");
}

// The command owns the new parameter through a unique_ptr, so the returned reference stays valid
// while more are added. The raw string test relies on this when it keeps the addresses of three.
TMotionCmdPar& AddPar(TMotionCmd& Cmd, const char* Caption, std::int32_t Offset, TParType Type) {
  auto& par = *Cmd.FParList.emplace_back(std::make_unique<TMotionCmdPar>());
  par.FCaption = Caption;
  par.FByteOffset = Offset;
  par.FParType = Type;
  return par;
}

TEST(MotionCommandModel, ByteSizeFollowsTheLastParameterInListOrder) {
  TMotionCmd cmd;
  // Without parameters the 2 bytes of the header remain.
  EXPECT_EQ(cmd.GetByteSize(), 2);
  EXPECT_EQ(cmd.GetParListString(), "---");
  AddPar(cmd, "Speed", 2, SInt32);
  AddPar(cmd, "Gain", 6, FLOAT_IEEE754);
  EXPECT_EQ(cmd.GetByteSize(), 10);
  AddPar(cmd, "Id", 4, Uint16);  // listed last though lying before the float
  // 4 + 2 = 6, although the float listed before reaches up to byte 10. The size is that of the
  // last entry, not the largest end, so the list order matters.
  EXPECT_EQ(cmd.GetByteSize(), 6);
  EXPECT_EQ(cmd.GetParListString(), "Speed, Gain, Id");
  cmd.FMasterID = 10;
  cmd.FSubID = 1;
  // The ids were set after the command was made, so the property works its text out from the
  // object passed to GetValue.
  EXPECT_EQ(cmd.FPropList.GetItemWithName("Master ID")->GetValue(&cmd), "0Ah");
  EXPECT_EQ(cmd.FPropList.GetItemWithName("Sub ID")->GetValue(&cmd), "1h");
  EXPECT_EQ(cmd.FPropList.GetItemWithName("Parameters")->GetValue(&cmd), "Speed, Gain, Id");
  EXPECT_EQ(cmd.FPropList.FObjType, "Motion Command");
}

TEST(MotionCommandModel, RawStringPlacesValuesFromTheFirstOffset) {
  TMotionCmd cmd;
  const TMotionCmdPar& a = AddPar(cmd, "A", 2, Uint16);
  const TMotionCmdPar& b = AddPar(cmd, "B", 4, SInt32);
  const TMotionCmdPar& c = AddPar(cmd, "C", 8, FLOAT_IEEE754);
  // Offsets 2, 4 and 8 become positions 0, 2 and 6, since the string starts at the first parameter
  // and not at the header. The float is given as its bit pattern, 3F800000h for 1.0. Every value
  // is stored low byte first.
  const std::string raw = Manager.CreateMotionCmdParRawDataStr({{&a, 0x1234}, {&b, -2}, {&c, 0x3F800000}}, 10);
  EXPECT_EQ(raw, std::string("\x34\x12\xFE\xFF\xFF\xFF\x00\x00\x80\x3F", 10));
  // A value beyond the given length is left out instead of written past the string.
  EXPECT_EQ(Manager.CreateMotionCmdParRawDataStr({{&a, 0x1234}, {&b, -2}}, 4), std::string("\x34\x12\0\0", 4));
}

TEST(MotionCommandModel, ParameterTypeTexts) {
  TMotionCmdPar par;
  const std::pair<TParType, const char*> cases[] = {
      {SInt32, "SInt32"}, {UInt32, "UInt32"}, {SInt16, "SInt16"}, {Uint16, "UInt16"}, {FLOAT_IEEE754, "-"}};
  // Only the integer types have a text. The float's "-" is also what the HTML reference prints in
  // its type column.
  for (const auto& [type, text] : cases) {
    par.FParType = type;
    EXPECT_EQ(par.GetParTypeStr(), text);
  }
}

TEST(MotionCommandModel, WarningWithoutVariableIsReserved) {
  TWarning warning;
  // Null means that no variable describes this bit. The warning still keeps its bit number and
  // shows it as a property.
  warning.Init(nullptr, 5);
  EXPECT_EQ(warning.FWarnCaption, "Reserved");
  EXPECT_EQ(warning.FPropList.GetItemWithName("Bit in Warn Word")->GetValue(&warning), "5");
}

}  // namespace
