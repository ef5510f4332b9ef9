// The parameter text export's lines and blocks against a small tree in memory: every
// kind of parameter in both forms, changed and all, the parameters left out, a block
// without module, the errors that stop it, and the text file's writer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "FileText.h"
#include "KilledProcess.h"
#include "ParameterTreeFixture.h"
#include "StandInService.h"
#include "TempFolder.h"
#include "parameters/values/EnumParameters.h"
#include "parameters/values/RadioParameters.h"
#include "platform/AtomicFile.h"
#include "platform/Exceptions.h"
#include "report/ParameterTextExport.h"
#include "report/ParameterTreePrint.h"
#include "report/UPIDList.h"

namespace vt::test {
namespace {

namespace fs = std::filesystem;

class ParameterTextExport : public ParameterTreeTest {
 protected:
  void SetUp() override {
    ParameterTreeTest::SetUp();
    // A module service that names no module: blocks begin with "@StartData".
    DeviceManager()->RegisterServiceClass("StandIn", DeviceServiceClassOf<TStandInService>());
    Device->CreateService("ModuleService", NamedSettings(u"StandIn").get());
    const TField rom = {"AddrUsage", "15"};
    Load({Record("Directory", 100, 1, "Motion"),
          Record("SInt16", 101, 2, "Offset",
                 {{"UUID", "0"}, {"MinValue", "-100"}, {"MaxValue", "100"}, {"DefValue", "0"}, rom}),
          Record("UInt16", 0x0ABC, 2, "Code",
                 {{"UUID", "0"}, {"MinValue", "0"}, {"MaxValue", "100"}, {"DefValue", "5"}, rom}),
          Record("String", 110, 2, "Name", {{"DefValue", "'Axis2'"}, {"MaxSize", "5"}, rom}),
          Record("String", 120, 2, "Empty", {{"DefValue", "''"}, {"MaxSize", "0"}, rom}),
          Record("Bool", 130, 2, "Brake", {{"DefValue", "0"}}), Record("Bool", 131, 2, "Jog", {{"DefValue", "0"}, rom}),
          Record("FLOATIEEE754", 140, 2, "Gain",
                 {{"UUID", "0"}, {"MinValue", "0"}, {"MaxValue", "0"}, {"DefValue", "0"}, rom}),
          Record("RadioDir16", 150, 2, "Mode", {{"DefValue", "0"}, rom}),
          Record("RadioChild", 151, 3, "Off", {{"ChildValue", "0"}}),
          Record("RadioChild", 152, 3, "On", {{"ChildValue", "1"}}),
          Record("RadioDirBit", 160, 2, "Flag", {{"DefValue", "0"}, rom}),
          Record("RadioChildBit", 161, 3, "Set", {{"ChildValue", "1"}}),
          Record("EnumDir32", 170, 2, "Code32", {{"DefValue", "0"}, rom}),
          Record("EnumChild32", 171, 3, "Big", {{"ChildValue", "74565"}}), Record("Directory", 200, 1, "Idle"),
          Record("Bool", 201, 2, "Same", {{"DefValue", "1"}, rom})});
    ASSERT_TRUE(Shown.empty()) << Shown.front();
    Service->SuppressParRangeCheck = true;
    Commit(101, -1);
    Commit(0x0ABC, 5);
    Commit(131, 1);
    Commit(150, 7);
    Commit(160, 1);
    Commit(170, 0x12345);
    Commit(201, 1);
    for (auto [upid, text] : {std::pair{110, "Axis1"}, {120, ""}}) {
      Find(upid)->SetStrValue(text);
      Find(upid)->CopyTempToData();
    }
  }
  void TearDown() override {
    SetRawDataHexChoice(nullptr);
    ParameterTreeTest::TearDown();
  }
  void Commit(std::int32_t UPID, std::int64_t Value) {
    TParameter* node = Find(UPID);
    if (node->IsBoolean())
      node->SetBoolValue(Value != 0);
    else if (auto* radio = dynamic_cast<TRadioDir16Parameter*>(node))
      radio->SetValue(Value);
    else if (auto* bit = dynamic_cast<TRadioDirBitParameter*>(node))
      bit->SetValue(Value);
    else if (auto* code = dynamic_cast<TEnumDir32Parameter*>(node))
      code->SetValue(Value);
    else
      node->SetIntValue(usMetric, Value);
    node->CopyTempToData();
  }
  // The lines of every parameter below the root, in pre-order.
  std::vector<std::string> Lines(bool All, bool Hex) {
    std::vector<std::string> lines;
    Service->TreeRoot()->ForEach(
        [&](TParameter* Node, bool&) {
          for (const AnsiString& line : ParameterTextLines(*Node, {All, usMetric}, Hex)) lines.push_back(line);
        },
        false);
    return lines;
  }
  std::string Exported(bool All) {
    TempFolder dir;
    const fs::path file = dir.Path() / "p.pvl";
    TAtomicFile out(file);
    WriteFileHead(out, "PVL");
    WriteParameterText(out, *Service, {All, usMetric});
    out.Commit();
    return FileText(file.string());
  }
};

// Changed values only: the -1, the text's changed piece, the boolean, the selections (a
// radio value of no option ends with the separator, a bit radio's line with a blank, the
// 32-bit enumeration's value in its 32 bits beside its option); the
// integers show no value text, as no value was read from the drive's ROM;
// neither the float, the text of size 0, the value without the ROM bit, nor those equal
// to their defaults.
TEST_F(ParameterTextExport, ChangedValuesInBothForms) {
  EXPECT_EQ(Lines(false, true), (std::vector<std::string>{
                                    "0065h,FFFFFFFFh,000Fh,Motion\\Offset, ",
                                    "0070h,00000031h,000Fh,Motion\\Name_2,1",
                                    "0083h,00000001h,000Fh,Motion\\Jog,True",
                                    "0096h,00000007h,000Fh,Motion\\Mode,",
                                    "00A0h,00000001h,000Fh,Motion\\Flag,Set ",
                                    "00AAh,00012345h,000Fh,Motion\\Code32,Big",
                                }));
  EXPECT_EQ(Lines(false, false), (std::vector<std::string>{
                                     "101, 4294967295, 15, Motion\\Offset,  ",
                                     "112, 49, 15, Motion\\Name_2, 1",
                                     "131, 1, 15, Motion\\Jog, True",
                                     "150, 7, 15, Motion\\Mode, ",
                                     "160, 1, 15, Motion\\Flag, Set ",
                                     "170, 74565, 15, Motion\\Code32, Big",
                                 }));
}

// All values: those equal to their defaults too, and every piece of the text (the
// second holding the fifth character only); a 16-bit UPID 0ABC is 0ABCh and 2748.
TEST_F(ParameterTextExport, AllValuesWriteEveryPiece) {
  const std::vector<std::string> hex = Lines(true, true);
  const std::vector<std::string> expected = {
      "0065h,FFFFFFFFh,000Fh,Motion\\Offset, ", "0ABCh,00000005h,000Fh,Motion\\Code, ",
      "006Fh,73697841h,000Fh,Motion\\Name_1,Axis", "0070h,00000031h,000Fh,Motion\\Name_2,1"};
  ASSERT_GE(hex.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(hex.begin(), hex.begin() + 4), expected);
  EXPECT_EQ(hex.back(), "00C9h,00000001h,000Fh,Idle\\Same,True");
  EXPECT_EQ(Lines(true, false)[1], "2748, 5, 15, Motion\\Code,  ");
}

// One block per top-level folder that has a line; a folder with nothing changed adds
// nothing, not even an empty line; without a module the block begins with "@StartData".
TEST_F(ParameterTextExport, BlocksWithoutModule) {
  const std::string changed = Exported(false);
  EXPECT_EQ(changed.substr(0, 56), "@FileType,PVL\r\n@FormatVersion,1\r\n@StartData\r\n@Col1:UPID,");
  EXPECT_TRUE(changed.ends_with("00AAh,00012345h,000Fh,Motion\\Code32,Big\r\n@EndData\r\n@EndObject\r\n\r\n"))
      << changed;
  EXPECT_EQ(changed.find("Idle"), std::string::npos);
  const std::string all = Exported(true);
  EXPECT_NE(all.find("@EndObject\r\n\r\n@StartData\r\n"), std::string::npos) << all;
  EXPECT_TRUE(all.ends_with("Idle\\Same,True\r\n@EndData\r\n@EndObject\r\n\r\n"));
}

// A 64-bit value that a 32-bit field read by its sign would not give back is written
// whole, in a field longer than a 32-bit one; one that it gives back, as before.
TEST_F(ParameterTextExport, A64BitValueKeepsItsWidthAndSign) {
  const TField wide = {"MaxValue", "9223372036854775807"};
  Load({Record("Directory", 300, 1, "Counters"),
        Record("UInt64", 301, 2, "Count",
               {{"UUID", "0"}, {"MinValue", "0"}, wide, {"DefValue", "0"}, {"AddrUsage", "15"}}),
        Record("SInt64", 302, 2, "Sum",
               {{"UUID", "0"}, {"MinValue", "-9223372036854775807"}, wide, {"DefValue", "0"}, {"AddrUsage", "15"}})},
       "", "Tree2");
  const struct {
    std::int32_t upid;
    std::int64_t value;
    const char *hex, *dec;
  } cases[] = {
      {301, 0x100000002, "0000000100000002", "00000000004294967298"},
      {301, 0xFFFFFFFF, "FFFFFFFF", "4294967295"},
      {302, 3000000000, "00000000B2D05E00", "00000000003000000000"},
      {302, -3000000000, "FFFFFFFF4D2FA200", "18446744070709551616"},
      {302, -1, "FFFFFFFF", "4294967295"},
      {302, INT32_MIN, "80000000", "2147483648"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    Commit(c.upid, c.value);
    const AnsiString caption = c.upid == 301 ? "Counters\\Count" : "Counters\\Sum";
    const AnsiString hex = Format("%4.4Xh,", c.upid) + c.hex + "h,000Fh," + caption + ",";
    const AnsiString dec = Format("%d, ", c.upid) + c.dec + ", 15, " + caption + ",";
    EXPECT_EQ(ParameterTextLines(*Find(c.upid), {false, usMetric}, true).front().substr(0, hex.size()), hex);
    EXPECT_EQ(ParameterTextLines(*Find(c.upid), {false, usMetric}, false).front().substr(0, dec.size()), dec);
  }
}

// The UPID list names the drive's UPID beside the description's: a text of ten
// characters on three pieces, each with its own pair; a float has no line, a parameter
// without the ROM bit has one; without variable service the list ends after its blocks.
TEST_F(ParameterTextExport, UPIDListWithDeviceUPIDs) {
  Load({Record("Directory", 400, 1, "Ids"),
        Record("String", 410, 2, "Label", {{"DEVICE_UPID", "9232"}, {"DefValue", "''"}, {"MaxSize", "10"}})},
       "", "Tree2");
  TempFolder dir;
  ParameterTreePrint().FileName = dir.Path() / "u.csv";
  ParameterTreePrint().CreateUPIDList(Service);
  const std::string text = FileText(dir.Path() / "u.csv");
  EXPECT_TRUE(
      text.ends_with("@StartData\r\n@Col1:UPID,@Col2:MasterUPID,@Col3:Path\r\n2411h,019Bh,Ids\\Label\r\n"
                     "2412h,019Ch,Ids\\Label\r\n2413h,019Dh,Ids\\Label\r\n@EndData\r\n@EndObject\r\n\r\n"))
      << text;
  EXPECT_NE(text.find("\r\n0082h,0082h,Motion\\Brake\r\n"), std::string::npos);
  EXPECT_EQ(text.find("Gain"), std::string::npos);
}

// "All Parameters" and a raw-data export with objects after the parameters, over an
// older file: a kill at any moment leaves the one or the other whole; a disk without
// room, or a value never read, raises and keeps the old file.
TEST_F(ParameterTextExport, TheFileIsReplacedWholeOrNotAtAll) {
  const TField rom = {"AddrUsage", "15"};
  std::vector<std::string> records = {Record("Directory", 20000, 1, "Many")};
  for (int upid = 20001; upid <= 22001; ++upid)
    records.push_back(Record("SInt16", upid, 2, "P" + std::to_string(upid),
                             {{"UUID", "0"}, {"MinValue", "0"}, {"MaxValue", "9"}, {"DefValue", "0"}, rom}));
  Load(records, "", "Tree2");
  for (int upid = 20001; upid <= 22000; ++upid) Commit(upid, 1);
  TParameterTreePrint& printer = ParameterTreePrint();
  const struct {
    const char* what;
    std::function<void()> save;
  } savers[] = {
      {"all parameters", [&] { printer.SaveParametersOf(Service, TParameterTreePrint::SaveChanged); }},
      {"raw data", [&] {
         printer.SaveRawDataFile(Service, TParameterTreePrint::SaveChanged, [](TAtomicFile& File) {
           for (int i = 0; i < 2000; ++i) File.WriteLine("@StartObject,Curve");
         });
       }}};
  const std::string old = "@FileType,PVL\r\n@FormatVersion,1\r\n";
  TempFolder unread;
  printer.FileName = unread.Path() / "p.pvl";
  for (const auto& saver : savers) {
    try {
      saver.save();
      ADD_FAILURE() << saver.what << ": no error";
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find("valid"), std::string::npos) << e.what();
    }
  }
  EXPECT_TRUE(fs::is_empty(unread.Path()));
  Commit(22001, 1);
  for (const auto& saver : savers) {
    SCOPED_TRACE(saver.what);
    TempFolder dir;
    const fs::path file = dir.Path() / "p.pvl";
    printer.FileName = file;
    saver.save();
    ExpectWholeAfterKills(file, old, FileText(file), saver.save);

    for (const auto& entry : fs::directory_iterator(dir.Path())) fs::remove(entry.path());
    std::ofstream(file, std::ios::binary) << old;
    const std::string error = RunOnFullDisk(4096, [&] {
      try {
        saver.save();
        return std::string("no error");
      } catch (const Exception& e) {
        return e.Message();
      }
    });
    EXPECT_EQ(error.rfind("Cannot create file \"" + file.string() + "\".", 0), 0u) << error;
    EXPECT_EQ(FileText(file), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
  }
}

// A file being written holds exactly the lines with CR LF, the characters as the model
// keeps them (Windows-1252); a file whose folder is missing cannot be begun.
TEST(ReportFile, LinesWithCrLfAndAMissingFolder) {
  TempFolder dir;
  const fs::path file = dir.Path() / "t.csv";
  {
    TAtomicFile out(file);
    WriteFileHead(out, "UPID_LIST");
    out.WriteLine("caf\xE9");
    out.WriteLine("");
    out.Commit();
  }
  EXPECT_EQ(FileText(file.string()), "@FileType,UPID_LIST\r\n@FormatVersion,1\r\ncaf\xE9\r\n\r\n");
  try {
    TAtomicFile out(dir.Path() / "missing" / "x.csv");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("Cannot create file"), std::string::npos);
  }
}

}  // namespace
}  // namespace vt::test
