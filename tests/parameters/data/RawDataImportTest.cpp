// The raw-data import: how a line is taken apart, and files imported into a drive
// logged in on drivesim, whose table then holds the values; bad files change nothing.
#include <gtest/gtest.h>

#include "DriveValues.h"
#include "ParameterWorkListFixture.h"
#include "TestUtil.h"
#include "devices/ModelTree.h"
#include "devices/services/StatusService.h"
#include "parameters/data/RawDataImport.h"
#include "parameters/values/IntegerParameterBase.h"
#include "parameters/values/RadioParameters.h"

using namespace vt;
using namespace vt::test;

namespace {

TEST(RawDataLines, FieldsOfALine) {
  const struct {
    const char* line;
    bool used;
    const char* upid;
    const char* value;
    int base = 16;
  } cases[] = {
      {"1F40h, 000003E8h, Maximum velocity, 5,", true, "1F40", "000003E8"},
      // The decimal form of the parameter text export: ", " and no "h" in the numbers.
      {"8000, 4294967295, 15, Motion\\Offset, -1 mm", true, "8000", "4294967295", 10},
      {"8000,1000, 15, Hexadecimal without h,", true, "8000", "1000"},
      {"8000, 1000h, 15, An h makes it hexadecimal,", true, "8000", "1000"},
      {"1F40h,0001h,", true, "1F40", "0001"},
      // The last character never belongs to a field.
      {"1F40,0001", true, "1F40", "000"},
      {"1F40,1", false, "1F40", ""},
      {" 1 F 4 0 h ,\t2h ,", true, "1F40", "\t2"},
      // Only the lower-case h is dropped.
      {"1F40H,1H,", true, "1F40H", "1H"},
      {"1F40h,0001h @ a note,", true, "1F40", "0001"},
      {"@FileType,PVL", false, "", ""},
      {"@StartObject,Curve", false, "", ""},
      {"1F4@0h,1h,", false, "1F4", ""},
      {"12345h,1h,", true, "12345", "1"},
      {"123456h,1h,", false, "123456", "1"},
      {"1F40h,,", false, "1F40", ""},
      {",1h,", false, "", "1"},
      {"", false, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    TRawDataFields fields;
    EXPECT_EQ(RawDataFields(c.line, fields), c.used);
    EXPECT_EQ(fields.UPID, c.upid);
    EXPECT_EQ(fields.Value, c.value);
    EXPECT_EQ(fields.Base, c.base);
  }
}

// A field longer than a 32-bit one is wide: a 64-bit parameter takes it as its whole
// pattern, where a 32-bit field is read by the parameter's sign.
TEST(RawDataLines, Numbers) {
  const struct {
    const char* text;
    int base;
    std::uint64_t value;
    bool wide;
  } numbers[] = {{"FFFFFFFF", 16, 0xFFFFFFFF, false},
                 {"0001", 16, 1, false},
                 {"abc", 16, 0xABC, false},
                 {"00000000FF", 16, 0xFF, true},
                 {"100000000", 16, 0x100000000, true},
                 {"FFFFFFFFFFFFFFFF", 16, UINT64_MAX, true},
                 {"4294967295", 10, 0xFFFFFFFF, false},
                 {"4294967296", 10, 0x100000000, false},
                 {"00000000003000000000", 10, 3000000000, true}};
  for (const auto& n : numbers) {
    SCOPED_TRACE(n.text);
    EXPECT_EQ(RawDataNumber(n.text, n.base).Pattern, n.value);
    EXPECT_EQ(RawDataNumber(n.text, n.base).Wide, n.wide);
  }
  for (const char* text : {"1F40H", "10000000000000000", "-1", "", "0x10", "12 "})
    EXPECT_THROW_MSG(RawDataNumber(text), "'" + std::string(text) + "' is not a valid integer value");
  EXPECT_THROW_MSG(RawDataNumber("18446744073709551616", 10), "'18446744073709551616' is not a valid integer value");
}

// A file begins with its head; version 2 ends with its end mark, version 1 needs none,
// and a version this reader does not know is refused.
TEST(RawDataLines, FileHeadAndEndMark) {
  const std::vector<AnsiString> body = {"1000h, 000001F4h,", "@EndOfFile", ""};
  const struct {
    std::vector<AnsiString> lines;
    const char* error;  // none: read
  } files[] = {
      {{"@FileType,PVL", "@FormatVersion,2", "1000h, 000001F4h,", "@EndOfFile", ""}, nullptr},
      {{"@FileType,PVL", "@FormatVersion,1", "1000h, 000001F4h,"}, nullptr},
      {{"@FileType,PVL", "@FormatVersion,2", "1000h, 000001F4h,"},
       "File corrupted! It ends before its end mark @EndOfFile"},
      {{"@FileType,PVL", "@FormatVersion,3", "1000h, 000001F4h,"},
       "File corrupted! Its format version 3 is unknown"},
      {{"@FileType,PVL", "@FormatVersion,2 ", "1000h, 000001F4h,"},
       "File corrupted! Its format version 2  is unknown"},
      {{"@FileType,PVL", "@FormatVersion,", "1000h, 000001F4h,", "@EndOfFile"},
       "File corrupted! Its format version  is unknown"},
      {{"@FileType,PVL", "1000h, 000001F4h,"}, "File corrupted! It does not begin with the head of a raw data file"},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.lines[1]);
    if (f.error)
      EXPECT_THROW_MSG(CheckRawDataFile(f.lines), f.error);
    else
      EXPECT_NO_THROW(CheckRawDataFile(f.lines));
  }
}

// A text of the application tree and a float right above it.
const std::string TextAndFloat =
    "  [R [D:String /UPID 12400 /Level 1 /Caption 'Extra text' /Permission 127 /AddrUsage 15 /UseVFlag '' "
    "/DefValue '' /MaxSize 8]\r\n     [A 12400 1 'Extra text' 127 15 '' '' 8]]\r\n" +
    ExtraRecord(12401, 0, "FLOATIEEE754");

class RawDataImport : public ParameterWorkList {
 protected:
  // A drive that is not running, with the text and the float; Service logged in to it.
  void Online(drivesim::TDriveSim& Sim) {
    Login(Udp4Link(Sim));
    ASSERT_TRUE(Service->IsReady());
    NewFrames(Sim, "udp4-0");
  }
  static std::vector<std::string> DriveArgs() {
    return {"--udp4", "--running=0", "--text-parameter=12400,8,0x0F,wxyz", "--parameter=12401,4,0x0F,0"};
  }
  // Imports the lines and runs until the service is ready again.
  void Import(const std::vector<AnsiString>& Lines) {
    Service->SetParameterValue_PVL(Lines);
    EXPECT_TRUE(StepUntil([&] { return Service->IsReady() && !Service->PVL_Flag; }));
  }
};

// Every kind of line a file holds, written to the drive in the order of the lines; a
// text goes once its lines end, up to its first zero. The drive holds the values before
// the end is shown.
TEST_F(RawDataImport, ValuesLandInTheDrive) {
  CopyFirmware(TextAndFloat);
  drivesim::TDriveSim sim(DriveArgs());
  Online(sim);
  std::vector<std::string> atFinish;
  SetShowMessageHandler([&](const std::u16string& Text) {
    Messages.push_back(WideToUtf8(Text));
    if (Text == u"finish with import RawData") atFinish = NewFrames(sim, "udp4-0");
  });
  Import({"@FileType,PVL", "@FormatVersion,1",
          "1023h, 00000001h, Jog enable,",
          "001023h, 00000000h, six characters are no UPID,",
          "2005h, 00000002h, Static address,",
          "1000h, 000001F4h, Maximum velocity,",
          "2003h, FFFFFFFFh, Clock trim,",
          "03E8h, 00000000h, Drive name,",
          "03E9h, 64636261h, ,",
          "03EAh, 00006665h, ,",
          "0111h, 30337841h, Axis label_1,Ax30",
          "0112h, 00000000h, Axis label_2,",
          "0800h, 00000003h, Unit system,",
          "102Dh, 00000002h, Stop mode: Coast,",
          "1024Ah, 00000001h, Homing mode: Index pulse,",
          "1199h, 3F000000h, Rotary factor,",
          "3071h, 34333231h, ,",
          "@StartObject,Curve", "@EndData", "@EndObject"});

  EXPECT_EQ(Messages, (std::vector<std::string>{"$1199 coud not be written", "finish with import RawData"}));
  EXPECT_EQ(atFinish, (std::vector<std::string>{"89 02 23 10 01 00", "89 02 05 20 00 00", "89 02 00 10 F4 01",
                                                "89 02 03 20 FF", "89 02 E8 03 61 62 63 64 65 66",
                                                "89 02 10 01 41 78 33 30", "89 02 00 08 03 00", "89 02 2D 10 02",
                                                "89 02 2C 10 02", "89 02 70 30 31 32 33 34"}));
  TTransactionClient client(Service->Provider());
  Reread(client, {4131, 8197, 4096, 8195, 1000, 272, 2048, 4141, 4140, 12400, 4505});
  EXPECT_TRUE(Find(4131)->GetBoolValue());
  EXPECT_FALSE(Find(8197)->GetBoolValue());
  EXPECT_EQ(Find(4096)->GetIntValue(), 500);
  EXPECT_EQ(Find(8195)->GetIntValue(), -1);
  EXPECT_EQ(Find(1000)->GetStrValue(), "abcdef");
  EXPECT_EQ(Find(272)->GetStrValue(), "Ax30");  // a text folder's characters, like a text's
  EXPECT_EQ(Find(2048)->GetIntValue(), 3);
  EXPECT_EQ(Find(4141)->GetIntValue(), 2);  // an enumeration, as the export writes it
  EXPECT_EQ(Find(4140)->GetIntValue(), 2);
  EXPECT_EQ(Find(12400)->GetStrValue(), "1234");
  EXPECT_EQ(Find(4505)->GetFloatValue(), 1.0);
}

// Every value is read by its parameter's width and sign: an unsigned 32-bit value past
// 2^31 (the IP address 192.168.1.10), a signed 64-bit one beyond 32 bits in a wide
// field, -1 of a signed 64-bit one in a 32-bit field; no range message on the way.
TEST_F(RawDataImport, ValuesKeepTheirWidthAndSign) {
  drivesim::TDriveSim sim(DriveArgs());
  Online(sim);
  const struct {
    std::vector<AnsiString> lines;
    std::uint16_t upid;
    const char* bytes;
  } cases[] = {
      {{"2000h, C0A8010Ah, IP address,"}, 0x2000, "0A 01 A8 C0"},
      {{"2000h, FFFFFFFFh, IP address,"}, 0x2000, "FF FF FF FF"},
      {{"8192, 3232235786, 15, IP address, 192.168.1.10"}, 0x2000, "0A 01 A8 C0"},
      {{"300Fh, 00000000B2D05E00h, Energy balance,"}, 0x300F, "00 5E D0 B2 00 00 00 00"},
      {{"12303, 00000000003000000000, 15, Energy balance, 3000000000"}, 0x300F, "00 5E D0 B2 00 00 00 00"},
      {{"300Fh, FFFFFFFF4D2FA200h, Energy balance,"}, 0x300F, "00 A2 2F 4D FF FF FF FF"},
      {{"300Fh, FFFFFFFFh, Energy balance,"}, 0x300F, "FF FF FF FF FF FF FF FF"},
      {{"300Fh, 7FFFFFFFFFFFFFFFh, Energy balance,"}, 0x300F, "FF FF FF FF FF FF FF 7F"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines.front());
    Messages.clear();
    Import(c.lines);
    EXPECT_EQ(Messages, std::vector<std::string>{"finish with import RawData"});
    EXPECT_EQ(DriveValue(sim, c.upid), c.bytes);
  }
}

// The export names a parameter by its device UPID: one whose device UPID differs from
// its master UPID ("Motion mode", 4116 on the drive as 1514h) is written, not lost.
TEST_F(RawDataImport, AParameterIsFoundByItsDeviceUPID) {
  drivesim::TDriveSim sim(DriveArgs());
  Online(sim);
  ASSERT_EQ(Find(4116)->UPID(), 0x1514);
  Import({"1514h, 00000002h, Motion mode,"});
  EXPECT_EQ(Messages, std::vector<std::string>{"finish with import RawData"});
  EXPECT_EQ(NewFrames(sim, "udp4-0"), std::vector<std::string>{"89 02 14 15 02"});
}

// A text longer than the parameter holds is said, in the form of the file's other
// problems, and the text shown is the one the drive took.
TEST_F(RawDataImport, ATextLongerThanItsParameterIsCutAndSaid) {
  drivesim::TDriveSim sim(DriveArgs());
  Online(sim);
  Import({"03E8h, 00000000h, Drive name,", "03E9h, 64636261h, ,", "03EAh, 68676665h, ,", "03EBh, 6C6B6A69h, ,",
          "03ECh, 706F6E6Dh, ,", "03EDh, 74737271h, ,"});
  EXPECT_EQ(Messages, (std::vector<std::string>{"$03E8 String size too big! The AnsiString has been truncated!",
                                                "finish with import RawData"}));
  EXPECT_EQ(Find(1000)->GetStrValue(), "abcdefghijklmnop");
  TTransactionClient client(Service->Provider());
  Reread(client, {1000});
  EXPECT_EQ(Find(1000)->GetStrValue(), "abcdefghijklmnop");
}

// On a running drive the import of a value it cannot take while it runs asks first;
// cancelled, nothing is written, and no later update of the service (the drive's next
// change) says the import finished.
TEST_F(RawDataImport, CancelledAtTheStopQuestionItIsNotSaidFinished) {
  drivesim::TDriveSim sim({"--udp4", "--running=1"});
  TDevice* device = Login(Udp4Link(sim));
  auto* status = static_cast<TStatusService*>(device->GetService("StatusService"));
  ASSERT_TRUE(StepUntil([&] { return status->GetRunning(); }));
  NewFrames(sim, "udp4-0");
  StopAnswer = mrCancel;
  Service->SetParameterValue_PVL({"3000h, 00000009h, ,"});
  ASSERT_TRUE(StepUntil([&] { return Service->IsReady(); }));
  ASSERT_EQ(Questions.size(), 1u);
  { const TUpdateBracket<TServiceProvider> change(&Service->Provider()); }
  Steps(20);
  EXPECT_TRUE(Messages.empty()) << Messages.front();
  EXPECT_TRUE(NewFrames(sim, "udp4-0").empty());
}

// A node a file names twice (its own line twice, an option and its directory) is written
// once, with the value its last line gave.
TEST_F(RawDataImport, ANodeNamedTwiceIsWrittenOnce) {
  drivesim::TDriveSim sim(DriveArgs());
  Online(sim);
  Import({"1000h, 000001F4h, Maximum velocity,", "1024Ah, 00000001h, Homing mode: Index pulse,",
          "1000h, 000001F5h, Maximum velocity,", "102Ch, 00000002h, Homing mode,"});
  EXPECT_EQ(NewFrames(sim, "udp4-0"), (std::vector<std::string>{"89 02 00 10 F5 01", "89 02 2C 10 02"}));
}

// A bad line refuses the whole file with its number: nothing is taken (not even the RAM
// copy of a value writable while running) and nothing sent. A file of directives only
// writes nothing; a service in another transaction imports nothing.
TEST_F(RawDataImport, BadFilesChangeNothing) {
  drivesim::TDriveSim sim(DriveArgs());
  Online(sim);
  auto* velocity = static_cast<TGenericIntParameter*>(Find(4096));
  const std::int64_t jogStep = Find(4113)->GetRAMIntValue();
  const struct {
    std::vector<AnsiString> lines;
    const char* error;
  } bad[] = {
      {{"1000h, 000001F4h,", "1011h, 00000005h,", "1001h, 0000XY01h,"},
       "Raw data line 3: '0000XY01' is not a valid integer value"},
      {{"1011h, 00000005h,", "@ a note", "1000H, 000001F4h,"}, "Raw data line 3: '1000H' is not a valid integer value"},
      {{"1000h, 1FFFFFFFFh,"}, "Raw data line 1: '1FFFFFFFF' is not a valid integer value"},
      // A value its parameter does not hold is refused, not clamped to a limit.
      {{"1011h, 00000005h,", "1000h, 00000000h,"}, "Raw data line 2: '00000000' is out of the range of $1000"},
      {{"1011h, 00000005h,", "102Dh, 00000102h, Stop mode,"},
       "Raw data line 2: '00000102' is out of the range of $102D"},
      {{"1011h, 00000005h,", "03E9h, 164636261h, ,"}, "Raw data line 2: '164636261' is not a valid integer value"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.error);
    EXPECT_THROW_MSG(Service->SetParameterValue_PVL(c.lines), c.error);
    EXPECT_TRUE(Service->IsReady());
    EXPECT_FALSE(Service->PVL_Flag);
    EXPECT_EQ(velocity->PendingValue(), 1000);
    EXPECT_EQ(Find(4113)->GetRAMIntValue(), jogStep);
  }
  EXPECT_TRUE(Messages.empty());

  // Its write runs to the end, after anything the bad files might have sent.
  Import({"@FileType,PVL", "@FormatVersion,1", "@StartObject,Curve", "@EndObject"});
  EXPECT_TRUE(NewFrames(sim, "udp4-0").empty());
  EXPECT_EQ(Messages, std::vector<std::string>{"finish with import RawData"});

  TTransactionClient client(Service->Provider());
  Transaction(client, [&](TServiceClient* C) {
    Service->PrepareModify(C);
    Find(4097)->Modify(C);
    EXPECT_THROW_MSG(Service->SetParameterValue_PVL({"1000h, 000001F4h,"}),
                     "TParameterService.SetParameterValue_PVL: not allowed in current state");
    EXPECT_EQ(Service->WorkList(), std::vector<TParameter*>{Find(4097)});
    Service->DiscardModify(C);
    Service->PrepareSave(C);  // an empty save continues the client
    Service->ExecuteSave(C);
  });
  EXPECT_TRUE(client.Error.empty()) << client.Error;
}

}  // namespace
