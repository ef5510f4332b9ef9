// The curves in files: raw-data blocks written and read back (hexadecimal and decimal
// word lines, the info block's layout), broken or cut blocks that refuse the whole file,
// the curve data interface through a saved configuration loaded offline and online, and
// both lists through a raw-data file into an online drive.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <functional>

#include "CurveServiceFixture.h"
#include "DamageSweep.h"
#include "DriveValues.h"
#include "curves/CurveDataInterface.h"
#include "curves/CurveRawData.h"
#include "devices/services/ModuleService.h"
#include "parameters/data/RawDataImport.h"
#include "platform/AtomicFile.h"
#include "runtime/files/TextLinesFile.h"

namespace {

using namespace vt;

class CurveStorageTest : public CurveServiceFixture {
 protected:
  // The lines of Curve's block in a new file.
  std::vector<std::string> Block(const TCurve& Curve, bool Hex, bool Download = false) {
    const std::string file = (Folder / ("block" + std::to_string(++Files) + ".pvl")).string();
    TAtomicFile out(file);
    out.WriteLine("@FileType,PVL");
    WriteCurveRawData(Curve, out, Hex, Download);
    out.Commit();
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      EXPECT_TRUE(line.ends_with('\r')) << line;
      line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }
  static std::vector<AnsiString> Ansi(const std::vector<std::string>& Lines) { return {Lines.begin(), Lines.end()}; }
  // The service's lists as "H:" or "D:" and each curve's ID and name.
  static std::string Lists(const TCurveService& Service) {
    std::string text = "H:";
    for (int i = 0; i < Service.GetNumberOfHelpCurves(); ++i)
      text += " " + std::to_string(Service.GetHelpCurveAtIndex(i)->GetID()) +
              Service.GetHelpCurveAtIndex(i)->GetCurveName();
    text += " D:";
    for (int i = 0; i < Service.GetNumberOfDownloadCurves(); ++i)
      text += " " + std::to_string(Service.GetDownloadCurveAtIndex(i)->GetID()) +
              Service.GetDownloadCurveAtIndex(i)->GetCurveName();
    return text;
  }
  static std::string Hex(const std::string& Bytes) {
    std::string text;
    char pair[4];
    for (const char c : Bytes) {
      std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned char>(c));
      text += pair;
    }
    return text;
  }
  // Both lists as the drive would hold each curve: its info block and setpoints.
  static std::string Held(const TCurveService& Service) {
    std::string text;
    for (bool download : {false, true})
      for (int i = 0; i < (download ? Service.GetNumberOfDownloadCurves() : Service.GetNumberOfHelpCurves()); ++i) {
        const TCurve& curve = *(download ? Service.GetDownloadCurveAtIndex(i) : Service.GetHelpCurveAtIndex(i));
        text += (download ? "D " : "H ") + Hex(CurveInfoBytes(curve) + CurveDataBytes(curve)) + "\n";
      }
    return text;
  }
  // The raw-data file of the service's curves alone, as "Export Raw Data" writes it
  // without parameters and command table: the head, the blocks, the end mark.
  std::string RawDataFile(const TCurveService& Service) {
    const std::string file = (Folder / ("curves" + std::to_string(++Files) + ".pvl")).string();
    TAtomicFile out(file);
    out.Write("@FileType,PVL\r\n@FormatVersion,2\r\n");
    Service.ExportRawData(out, true, [](bool, int) { return true; });
    out.WriteLine("@EndOfFile");
    out.Commit();
    return FileText(file);
  }
  // The file's lines as the raw-data import takes them: refused (raises) unless whole.
  TCurveBlocks Read(TCurveService& Service, const std::string& Text) {
    const std::string file = (Folder / "read.pvl").string();
    std::ofstream(file, std::ios::binary) << Text;
    const std::vector<AnsiString> lines = ReadTextLines(AnsiToWide(file));
    CheckRawDataFile(lines);
    return ReadCurveBlocks(lines, &Service);
  }
  // A curve of setpoints Raw, each of Size bytes.
  static std::unique_ptr<TCurve> CurveOf(TCurveService& Service, std::int32_t ID, const std::string& Name,
                                         const std::vector<std::int32_t>& Raw, int Size = 4) {
    auto curve = Curve(Service, ID, 0, 0, Name);
    curve->SetDataTypeSize(Size);
    for (std::int32_t v : Raw) curve->AddNewIntData(v);
    curve->SetNoOfSetPoints(static_cast<std::int64_t>(Raw.size()));
    return curve;
  }
  int Files = 0;
};

TEST_F(CurveStorageTest, ARawDataBlockHoldsTheDrivesInfoBlockAndSetpoints) {
  drivesim::TDriveSim sim({"--udp4"});
  TCurveService& service = *Curves(LoginDevice(Udp4Link(sim)));
  auto curve = Curve(service, 7, 1001, -1, "ABC");
  curve->SetObjType(0x0203);
  curve->SetWizardParIntValue(0, 0x12345678);
  curve->SetWizardParIntValue(6, -2);
  const std::vector<std::string> lines = Block(*curve, true);
  ASSERT_GT(lines.size(), 30u);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 10),
            (std::vector<std::string>{"", "@StartObject,Curve", "@CurveType,Help", "@CurveName,ABC", "@CurveID,7",
                                      "@InfoBlockByteSize,70", "@DataBlockByteSize,4004", "@StartInfo", "@Value"}));
  EXPECT_EQ(lines[10], "02030046h");
  EXPECT_EQ(lines[11], "000403E9h");
  EXPECT_EQ(lines[12], "00434241h");
  EXPECT_EQ(lines[16], "00000000h");
  EXPECT_EQ(lines[17], "00070000h");  // ID, name characters 22 and 21
  EXPECT_EQ(lines[20], "56780101h");  // WizardPar1's low half, the wizard type
  EXPECT_EQ(lines[21], "00001234h");
  EXPECT_EQ(lines[27], "0000FFFFh");  // padding, WizardPar7's high half
  EXPECT_EQ(lines[28], "@EndInfo");
  EXPECT_EQ(lines[31], "FFFFFFFFh");  // the first setpoint, -1
  EXPECT_EQ(lines[31 + 1001], "@EndData");
  EXPECT_EQ(lines.back(), "@EndObject");
  // The decimal form: the same words as unsigned numbers; the reader does not take it.
  const std::vector<std::string> decimal = Block(*curve, false, true);
  EXPECT_EQ(decimal[3], "@CurveType,Download");
  EXPECT_EQ(decimal[10], "33751110");
  EXPECT_EQ(decimal[31], "4294967295");
  EXPECT_THROW(ReadCurveBlocks(Ansi(decimal), &service), Exception);
  // Read back whole.
  TCurveBlocks read = ReadCurveBlocks(Ansi(lines), &service);
  ASSERT_TRUE(read.Found);
  ASSERT_EQ(read.Help.size(), 1u);
  const TCurve& back = *read.Help[0];
  EXPECT_EQ(back.GetCurveName(), "ABC");
  EXPECT_EQ(back.Name(), "ABC");
  EXPECT_EQ(back.GetID(), 7);
  EXPECT_EQ(back.GetObjType(), 0x0203);
  EXPECT_EQ(back.GetNoOfSetPoints(), 1001);
  EXPECT_EQ(back.GetDataInt(0), -1);
  EXPECT_EQ(back.GetDataInt(1000), 999);
  EXPECT_EQ(back.GetWizardParIntValue(0), 0x12345678);
  EXPECT_EQ(back.GetWizardParIntValue(6), -2);
  EXPECT_EQ(CurveInfoBytes(back), CurveInfoBytes(*curve));
  EXPECT_EQ(back.CurveSrv(), &service);
}

TEST_F(CurveStorageTest, RawDataEdgeCases) {
  drivesim::TDriveSim sim({"--udp4"});
  TCurveService& service = *Curves(LoginDevice(Udp4Link(sim)));
  // A curve without setpoints: one zero word, read back empty.
  const std::vector<std::string> empty = Block(*Curve(service, 1, 0), true);
  EXPECT_EQ(empty[7], "@DataBlockByteSize,0");
  EXPECT_EQ(std::vector<std::string>(empty.end() - 4, empty.end() - 2),
            (std::vector<std::string>{"@Value", "00000000h"}));
  TCurveBlocks read = ReadCurveBlocks(Ansi(empty), &service);
  ASSERT_EQ(read.Help.size(), 1u);
  EXPECT_EQ(read.Help[0]->Data()->GetCount(), 0);
  // A 30-character name: whole in its tag line, 22 characters in the block.
  const std::string name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";
  const std::vector<std::string> lines = Block(*Curve(service, 2, 1, 0, name), true, true);
  EXPECT_EQ(lines[4], "@CurveName," + name);
  read = ReadCurveBlocks(Ansi(lines), &service);
  ASSERT_EQ(read.Download.size(), 1u);
  EXPECT_EQ(read.Download[0]->GetCurveName(), name.substr(0, 22));
  // A file without blocks is no curve file.
  EXPECT_FALSE(ReadCurveBlocks(Ansi({"@FileType,PVL", "@StartObject,Parameter", "00000001h"}), &service).Found);
  // Two-byte setpoints round-trip, sign and all.
  auto shorts = Curve(service, 3, 0);
  shorts->SetDataTypeSize(2);
  for (std::int32_t v : {-2, 5, 32767}) shorts->AddNewIntData(v);
  shorts->SetNoOfSetPoints(3);
  const std::vector<std::string> two = Block(*shorts, true);
  EXPECT_EQ(two[7], "@DataBlockByteSize,6");
  read = ReadCurveBlocks(Ansi(two), &service);
  ASSERT_EQ(read.Help.size(), 1u);
  EXPECT_EQ(read.Help[0]->GetDataInt(0), -2);
  EXPECT_EQ(read.Help[0]->GetDataInt(2), 32767);
  EXPECT_EQ(read.Help[0]->GetNoOfSetPoints(), 3);
}

// A file of a help curve of 3 setpoints and a download curve of 2, as the export writes
// it: each broken block refuses the whole file with a message naming the block. The
// first block takes lines 1 to 35, its data words lines 31 to 33; the second lines 36 to
// 69, its data words lines 66 and 67.
TEST_F(CurveStorageTest, ABrokenCurveBlockRefusesTheWholeFile) {
  drivesim::TDriveSim sim({"--udp4"});
  TCurveService& service = *Curves(LoginDevice(Udp4Link(sim)));
  const std::string file = (Folder / "two.pvl").string();
  TAtomicFile out(file);
  out.WriteLine("@FileType,PVL");
  WriteCurveRawData(*Curve(service, 1, 3, 10, "Help"), out, true, false);
  WriteCurveRawData(*Curve(service, 2, 2, 20, "Down"), out, true, true);
  out.Commit();
  const std::vector<AnsiString> lines = ReadTextLines(AnsiToWide(file));
  ASSERT_EQ(lines.size(), 70u);
  ASSERT_EQ(lines[30], "@Value");
  ASSERT_EQ(lines[35], "@EndObject");
  ASSERT_EQ(ReadCurveBlocks(lines, &service).Download.size(), 1u);
  using TEdit = std::function<void(std::vector<AnsiString>&)>;
  const struct {
    const char* Case;
    TEdit Edit;
    const char* Message;
  } cases[] = {
      {"a lost data word", [](auto& L) { L.erase(L.begin() + 32); },
       "Curve block 1 ('Help') could not be imported! 2 data words instead of 3!"},
      {"a doubled data word", [](auto& L) { L.insert(L.begin() + 66, L[66]); },
       "Curve block 2 ('Down') could not be imported! 3 data words instead of 2!"},
      {"a lost info word", [](auto& L) { L.erase(L.begin() + 15); },
       "Curve block 1 ('Help') could not be imported! 17 info words instead of 18!"},
      {"a byte size that is not the setpoints'", [](auto& L) { L[7] = "@DataBlockByteSize,8"; },
       "Curve block 1 ('Help') could not be imported! Data block byte size 8 instead of 12!"},
      {"no \"@EndData\"", [](auto& L) { L.erase(L.begin() + 34); },
       "Curve block 1 ('Help') could not be imported! The block ends before its data!"},
      {"no \"@EndObject\"", [](auto& L) { L.erase(L.begin() + 35); },
       "Curve block 1 ('Help') could not be imported! The block has no end mark!"},
      {"the last block cut", [](auto& L) { L.pop_back(); },
       "Curve block 2 ('Down') could not be imported! The block has no end mark!"},
      {"a digit of a data word damaged to a letter", [](auto& L) { L[31][0] = 'x'; },
       "Curve block 1 ('Help') could not be imported! Line 32 is no word of eight hexadecimal digits and \"h\"!"},
      {"a digit of an info word damaged to a blank", [](auto& L) { L[10][0] = ' '; },
       "Curve block 1 ('Help') could not be imported! Line 11 is no word of eight hexadecimal digits and \"h\"!"},
      {"no curve type", [](auto& L) { L.erase(L.begin() + 38); },
       "Curve block 2 ('Down') could not be imported! Its curve type is neither Help nor Download!"},
      {"a damaged curve type", [](auto& L) { L[38][1] = 'q'; },
       "Curve block 2 ('Down') could not be imported! Its curve type is neither Help nor Download!"},
      {"\"download\" in lower case", [](auto& L) { L[38] = "@CurveType,download"; },
       "Curve block 2 ('Down') could not be imported! Its curve type is neither Help nor Download!"},
      {"block 2's start line lost", [](auto& L) { L.erase(L.begin() + 37); },
       "The curves could not be imported! Line 38 stands outside a curve block: @CurveType,Download"},
      {"block 2's start line damaged", [](auto& L) { L[37][1] = 'q'; },
       "The curves could not be imported! Line 39 stands outside a curve block: @CurveType,Download"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    std::vector<AnsiString> broken = lines;
    c.Edit(broken);
    try {
      ReadCurveBlocks(broken, &service);
      ADD_FAILURE() << "taken";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), c.Message);
    }
  }
}

// The service's lists exported and cut after every line: every cut inside a block is
// refused and the lists stay; a cut between blocks leaves whole blocks, which only the
// raw-data file's end mark tells from a whole export.
TEST_F(CurveStorageTest, EveryCutInsideACurveBlockIsRefused) {
  drivesim::TDriveSim sim({"--udp4"});
  TCurveService& service = *Curves(LoginDevice(Udp4Link(sim)));
  service.InsertEdit(Curve(service, 4, 3, 5, "Help"), 0);
  const std::string file = (Folder / "cut.pvl").string();
  TAtomicFile out(file);
  out.Write("@FileType,PVL\r\n@FormatVersion,1\r\n");
  service.ExportRawData(out, true, [](bool, int) { return true; });
  out.Commit();
  const std::vector<AnsiString> lines = ReadTextLines(AnsiToWide(file));
  const std::string before = Lists(service);
  ASSERT_EQ(before, "H: 4Help D: 1Sample Stroke 2Sample Cam");
  for (std::size_t n = 3; n < lines.size(); ++n) {
    const std::vector<AnsiString> cut(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(n));
    if (cut.back() == "@EndObject" || cut.back().empty()) continue;
    EXPECT_THROW(service.SetCurveValues_PVL(ReadCurveBlocks(cut, &service)), Exception) << "cut before line " << n;
    ASSERT_EQ(Lists(service), before);
  }
}

TEST_F(CurveStorageTest, ConfigurationsCarryBothLists) {
  const std::string file = (Folder / "curves.vxc2").string();
  {
    drivesim::TDriveSim sim({"--udp4"});
    TDevice* drive = LoginDevice(Udp4Link(sim));
    TCurveService& service = *Curves(drive);
    while (TCurve* curve = service.GetDownloadCurveAtIndex(0)) {
      curve->SetDownloaded(false);
      service.RemoveDownload(curve);
    }
    for (int id : {3, 4, 9}) AddDownload(service, Curve(service, id, 5, id * 100));
    ASSERT_TRUE(Download(service));
    service.InsertEdit(Curve(service, 1, 2, 0, "Help one"), 0);
    service.InsertEdit(Curve(service, 2, 2, 0, "Help two"), 1);
    // Saved: five items, the help curves first.
    ASSERT_TRUE(Run([&](TConfigFeedback Done) {
      drive->Sibling<TModuleService>("ModuleService")->SaveAllWithFeedback(file, Done);
    }));
    StopDevice(drive);
  }
  TDevice* offline = OpenOffline(file);
  TCurveService& service = *Curves(offline);
  EXPECT_EQ(service.ServiceStatus(), dsStarted);
  EXPECT_EQ(Lists(service), "H: D:");
  service.InsertEdit(Curve(service, 8, 1, 0, "Kept"), 0);
  auto* module = offline->Sibling<TModuleService>("ModuleService");
  Answer = mrNo;
  ASSERT_TRUE(Run([&](TConfigFeedback Done) { module->LoadAllWithFeedback(file, Done); }))
      << (Dialogs.empty() ? "" : Dialogs.back());
  EXPECT_EQ(Questions,
            (std::vector<std::string>{"Delete all curves in the help window before add the new curves from file?"}));
  EXPECT_EQ(Lists(service), "H: 8Kept 1Help one 2Help two D: 3Curve 3 4Curve 4 9Curve 9");
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(service.GetDownloadCurveAtIndex(i)->GetDownloaded());
  EXPECT_EQ(service.GetDownloadCurveAtIndex(2)->GetDataInt(4), 904);
  // Loaded again with Yes: the help list is replaced, the download list too.
  Answer = mrYes;
  Questions.clear();
  ASSERT_TRUE(Run([&](TConfigFeedback Done) { module->LoadAllWithFeedback(file, Done); }))
      << (Dialogs.empty() ? "" : Dialogs.back());
  EXPECT_EQ(Questions.size(), 1u);
  EXPECT_EQ(Lists(service), "H: 1Help one 2Help two D: 3Curve 3 4Curve 4 9Curve 9");
}

TEST_F(CurveStorageTest, AnOnlineLoadWritesTheDownloadCurvesIntoTheDrive) {
  const std::string file = (Folder / "online.vxc2").string();
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* drive = LoginDevice(Udp4Link(sim));
  TCurveService& service = *Curves(drive);
  service.InsertEdit(Curve(service, 1, 2, 0, "Help"), 0);
  auto* module = drive->Sibling<TModuleService>("ModuleService");
  ASSERT_TRUE(Run([&](TConfigFeedback Done) { module->SaveAllWithFeedback(file, Done); }));
  // Changed since: the load brings the saved curves back into the drive.
  while (TCurve* curve = service.GetDownloadCurveAtIndex(0)) {
    curve->SetDownloaded(false);
    service.RemoveDownload(curve);
  }
  AddDownload(service, Curve(service, 6, 3, 1, "Other"));
  ASSERT_TRUE(Download(service));
  EXPECT_EQ(DriveCurves(sim, "flash"), (std::vector<std::string>{"ID 6 'Other' type 259 points 3 size 4 sum 6"}));
  ASSERT_TRUE(Run([&](TConfigFeedback Done) { module->LoadAllWithFeedback(file, Done); }))
      << (Dialogs.empty() ? "" : Dialogs.back());
  EXPECT_TRUE(service.GetReady());
  EXPECT_TRUE(service.GetDownloadDone());
  EXPECT_EQ(Lists(service), "H: 1Help D: 1Sample Stroke 2Sample Cam");
  EXPECT_EQ(DriveCurves(sim, "flash"),
            (std::vector<std::string>{"ID 1 'Sample Stroke' type 259 points 11 size 4 sum 275000",
                                      "ID 2 'Sample Cam' type 515 points 5 size 4 sum 6000"}));
}

// The save asks the curve service: download curves not in the online drive are not saved.
TEST_F(CurveStorageTest, ASaveRefusesDownloadCurvesNotInTheDrive) {
  const std::string file = (Folder / "refused.vxc2").string();
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* drive = LoginDevice(Udp4Link(sim));
  TCurveService& service = *Curves(drive);
  AddDownload(service, Curve(service, 6, 3, 1, "Not yet"));
  EXPECT_FALSE(Run([&](TConfigFeedback Done) {
    drive->Sibling<TModuleService>("ModuleService")->SaveAllWithFeedback(file, Done);
  }));
  ASSERT_FALSE(Messages.empty());
  EXPECT_TRUE(Messages.back().starts_with("The curves in the download window are not downloaded in the drive!"))
      << Messages.back();
}

// A configuration without curves leaves both lists alone and asks nothing; one of help
// curves only keeps the download list.
TEST_F(CurveStorageTest, ConfigurationsWithoutDownloadCurvesKeepTheDownloadList) {
  const std::string none = (Folder / "none.vxc2").string(), help = (Folder / "help.vxc2").string();
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* drive = LoginDevice(Udp4Link(sim));
  TCurveService& service = *Curves(drive);
  auto* module = drive->Sibling<TModuleService>("ModuleService");
  while (TCurve* curve = service.GetDownloadCurveAtIndex(0)) {
    curve->SetDownloaded(false);
    service.RemoveDownload(curve);
  }
  ASSERT_TRUE(Run([&](TConfigFeedback Done) { module->SaveAllWithFeedback(none, Done); }));
  service.InsertEdit(Curve(service, 2, 2, 0, "Saved help"), 0);
  ASSERT_TRUE(Run([&](TConfigFeedback Done) { module->SaveAllWithFeedback(help, Done); }));
  service.InsertEdit(Curve(service, 1, 2, 0, "Help"), 0);
  AddDownload(service, Curve(service, 6, 3, 1, "Other"));
  ASSERT_TRUE(Run([&](TConfigFeedback Done) { module->LoadAllWithFeedback(none, Done); }));
  EXPECT_TRUE(Questions.empty());
  EXPECT_EQ(Lists(service), "H: 1Help 2Saved help D: 6Other");
  Answer = mrNo;
  ASSERT_TRUE(Run([&](TConfigFeedback Done) { module->LoadAllWithFeedback(help, Done); }));
  EXPECT_EQ(Questions.size(), 1u);
  EXPECT_EQ(Lists(service), "H: 1Help 2Saved help 2Saved help D: 6Other");
}

TEST_F(CurveStorageTest, ARawDataFileReplacesBothListsAndReachesAnOnlineDrive) {
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* drive = LoginDevice(Udp4Link(sim));
  TCurveService& service = *Curves(drive);
  service.InsertEdit(Curve(service, 4, 2, 5, "Help"), 0);
  AddDownload(service, Curve(service, 9, 2, 5, "Not yet"));
  const std::string file = (Folder / "curves.pvl").string();
  {
    TAtomicFile out(file);
    out.Write("@FileType,PVL\r\n@FormatVersion,1\r\n");
    service.ExportRawData(out, true, [](bool, int) { return true; });
    out.Commit();
  }
  const std::vector<AnsiString> lines = ReadTextLines(AnsiToWide(file));
  // The curve not yet in the drive is written as a download curve all the same.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "@CurveType,Download"), 3);
  // An offline-looking change: the lists emptied, then the file brings them back and
  // the drive gets them.
  service.RemoveEdit(service.GetHelpCurveAtIndex(0));
  service.ImportRawData(ReadCurveBlocks(lines, &service));
  EXPECT_EQ(Lists(service), "H: 4Help D: 1Sample Stroke 2Sample Cam 9Not yet");
  ASSERT_TRUE(StepUntil([&] { return service.GetReady() && service.GetDownloadDone(); }));
  EXPECT_EQ(DriveCurves(sim, "ram").back(), "ID 9 'Not yet' type 259 points 2 size 4 sum 11");
}

// A file of a help curve of two-byte setpoints and three download curves (the drive's two,
// one of setpoints at the 32-bit limits), damaged one way at a time and imported as the
// raw-data import does, the whole file checked first, into the online drive: each
// variant is refused, the lists and the drive's flash as they were, or gives the valid
// file's lists and has the drive hold them. A digit changed to another in a word is
// another value the format carries no check for: those variants are left out.
TEST_F(CurveStorageTest, ADamagedFileIsRefusedOrReadAsTheValidFile) {
  drivesim::TDriveSim sim({"--udp4"});
  TCurveService& service = *Curves(LoginDevice(Udp4Link(sim)));
  // The lists and what the drive holds, once the import's download is through.
  const auto held = [&] {
    EXPECT_TRUE(StepUntil([&] { return service.GetReady() && service.GetDownloadDone(); }));
    std::string text = Held(service);
    for (const std::string& curve : DriveCurves(sim, "flash")) text += curve + "\n";
    return text;
  };
  service.InsertEdit(Curve(service, 8, 2, 5, "Kept"), 0);
  const std::string kept = RawDataFile(service);
  service.RemoveEdit(service.GetHelpCurveAtIndex(0));
  service.InsertEdit(CurveOf(service, 5, "Shorts", {-32768, 32767, 1}, 2), 0);
  AddDownload(service, CurveOf(service, 4, "Limits", {INT32_MIN, INT32_MAX, -1, 0}));
  const std::string valid = RawDataFile(service);
  service.ImportRawData(Read(service, valid));
  const std::string fromValid = held();
  service.ImportRawData(Read(service, kept));
  const std::string before = held();
  const std::vector<std::string> lines = test::SplitLines(valid);
  test::TDamageTally tally("curve raw data");
  for (const test::TDamage& damage : test::DamagedVariants(valid)) {
    const std::size_t digit = test::DigitToDigitLine(damage);
    if (digit && lines[digit - 1].size() == 11 && lines[digit - 1][8] == 'h') continue;
    SCOPED_TRACE(damage.What);
    bool refused = false;
    try {
      service.ImportRawData(Read(service, damage.Text));
    } catch (const std::exception&) {
      refused = true;
    }
    test::ExpectRefusedOrSame(refused, before, fromValid, held());
    tally.Add(refused);
    if (HasFailure()) break;
    if (!refused) service.ImportRawData(Read(service, kept));
  }
}

// Download curves with setpoints at the 32-bit limits, the highest ID the drive takes, a
// full-length name and wizard parameters at their ends, downloaded into drive A,
// exported as raw data and imported into drive B: B's curve memory holds A's byte for
// byte, in its RAM and its flash.
TEST_F(CurveStorageTest, ExportedCurvesComeBackWholeOnAnotherDrive) {
  drivesim::TDriveSim simA({"--udp4"}), simB({"--udp4"});
  TCurveService& a = *Curves(LoginDevice(Udp4Link(simA)));
  TCurveService& b = *Curves(LoginDevice(Udp4Link(simB)));
  ClearDownloads(a);
  AddDownload(a, CurveOf(a, 1, "Limits", {INT32_MIN, INT32_MAX, -1, 0, 1, INT32_MIN + 1}));
  auto named = CurveOf(a, a.MaxCurveID(), std::string(22, '~'), {INT32_MAX, INT32_MAX, INT32_MIN});
  for (int i = 0; i < MaxWizardPars; ++i) named->SetWizardParIntValue(i, i % 2 ? INT32_MIN : INT32_MAX);
  AddDownload(a, std::move(named));
  AddDownload(a, Curve(a, 3, 1000, -500, "Typical"));
  ASSERT_TRUE(Download(a));
  const std::vector<std::string> held = DriveCurves(simA, "flash");
  ASSERT_EQ(held.size(), 3u) << (Messages.empty() ? "" : Messages[0]);

  const std::string file = (Folder / "curves.pvl").string();
  {
    TAtomicFile out(file);
    a.ExportRawData(out, true, [](bool, int) { return true; });
    out.Commit();
  }
  b.ImportRawData(ReadCurveBlocks(ReadTextLines(AnsiToWide(file)), &b));
  ASSERT_TRUE(StepUntil([&] { return b.GetReady() && b.GetDownloadDone(); }));
  EXPECT_TRUE(Messages.empty()) << Messages.front();
  EXPECT_EQ(DriveCurves(simB, "flash"), held);
  for (const char* memory : {"ram", "flash"}) {
    SCOPED_TRACE(memory);
    const std::string bytes = test::DriveMemory(simA, "udp4-0", memory, 0x120000, 65536);
    EXPECT_EQ(bytes.size(), 3 * 65536u - 1);
    EXPECT_EQ(test::DriveMemory(simB, "udp4-0", memory, 0x120000, 65536), bytes);
  }
}

}  // namespace
