// The motion command catalogue read from list files in a temporary folder: versions and
// their header lines, categories and list flags, parameter cells and flags, "<UPID>"
// references named by the device's parameters, the errors that end a file, the custom
// command, the bundled list, and the HTML reference written from a catalogue.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <fstream>

#include "ParameterTreeFixture.h"
#include "TempFolder.h"
#include "controlpanel/MotionCmdCatalogue.h"
#include "controlpanel/MotionCmdListDoc.h"
#include "platform/PathResolver.h"
#include "runtime/files/TextLinesFile.h"
#include "runtime/settings/ApplicationState.h"

namespace vt::test {
namespace {

// Writes motion command lists as semicolon separated text, has a TMotionCmdCatalogue read them and
// checks what it kept and which messages it showed. Par gives the eight cells of one parameter,
// Command sets up to six such groups behind the marks and fixed cells, and Header writes titles
// for the same columns. The fixture's ListFile puts the tag lines in front, while Write stores
// lines exactly as given, for files that must fail. Display settings and drive records have to be
// in place before a read, because captions are rewritten during it. Messages gather in Shown, so a
// test judging several reads one by one clears it in between.
std::string Join(const std::vector<std::string>& Cells) {
  std::string line;
  // Empty cells still get their separator, which keeps all later cells in their columns.
  for (std::size_t i = 0; i < Cells.size(); ++i) line += (i ? ";" : "") + Cells[i];
  return line;
}

// Eight cells of one parameter group.
std::vector<std::string> Par(const std::string& Name, int UUID, int Offset, const std::string& Type,
                             const std::string& Disp = "", const std::string& Flags = "") {
  // The second and sixth cells are the same in every line, as no test varies them.
  return {Name, "S", std::to_string(UUID), std::to_string(Offset), Type, "0", Disp, Flags};
}

// A header of the categories, six parameter groups' titles and two description columns.
std::string Header(const std::vector<std::string>& Categories) {
  std::vector<std::string> cells;
  for (const std::string& c : Categories) cells.push_back("Category:" + c);
  cells.insert(cells.end(), {"CP", "CT", "Seq", "Master", "Sub", "Name"});
  // Six groups of eight cells make 48. Command pads to the same width, so both numbers must change
  // together or the description columns no longer line up with their titles.
  for (int i = 0; i < 48; ++i) cells.push_back("P" + std::to_string(i));
  cells.insert(cells.end(), {"Description:English", "Description:German"});
  return Join(cells);
}

// A command line for a header of Marks.size() categories.
std::string Command(const std::vector<std::string>& Marks, bool CP, bool CT, const std::string& Master,
                    const std::string& Sub, const std::string& Name,
                    const std::vector<std::vector<std::string>>& Pars = {}, const std::string& English = "",
                    const std::string& German = "") {
  std::vector<std::string> cells = Marks;
  // One flag is written as "X" and the other as "x", so every command with both also checks that a
  // mark counts in either case.
  cells.insert(cells.end(), {CP ? "X" : "", CT ? "x" : "", "", Master, Sub, Name});
  for (const auto& par : Pars) cells.insert(cells.end(), par.begin(), par.end());
  // Fills the unused parameter cells, so that the descriptions land under their titles: with one
  // mark they are cells 55 and 56, counted from 0. A seventh parameter group would be cut off here
  // without notice.
  cells.resize(Marks.size() + 6 + 48);
  cells.insert(cells.end(), {English, German});
  return Join(cells);
}

class MotionCmdCatalogueTest : public ParameterTreeTest {
 protected:
  // Writes a list file: the two tag lines, the version's ignored lines, then Lines.
  WideString ListFile(const std::string& Name, int Version, const std::vector<std::string>& Lines) {
    std::vector<std::string> all = {"FILETYPE;MotionCmdList", "FormatVersion;" + std::to_string(Version)};
    all.resize(Version == 8 ? 10 : 3, "ignored;line");
    all.insert(all.end(), Lines.begin(), Lines.end());
    return Write(Name, all);
  }
  // Adds nothing to Lines, so a test can write tag lines with a wrong type, tag or version.
  WideString Write(const std::string& Name, const std::vector<std::string>& Lines) {
    const WideString name = PathToWide(Folder.Path() / Name);
    WriteTextLines(name, Lines);
    return name;
  }
  // All files go into one InitCmdList call and so into one catalogue, in the order given. The
  // namer is made from Service at each read, so records loaded before it can give their names to
  // "<UPID>" references.
  std::unique_ptr<TMotionCmdCatalogue> Read(const std::vector<WideString>& Files) {
    auto catalogue = std::make_unique<TMotionCmdCatalogue>(DeviceUPIDNamer(Service, nullptr));
    catalogue->InitCmdList(Files);
    return catalogue;
  }
  // A null list, which the catalogue returns for a category index out of range, gives no captions,
  // so a wrong index shows up as a failed comparison instead of a crash.
  static std::vector<std::string> Captions(const std::vector<TMotionCmd*>* List) {
    std::vector<std::string> captions;
    if (List)
      for (const TMotionCmd* cmd : *List) captions.push_back(cmd->FCaption);
    return captions;
  }

  TempFolder Folder;
};

TEST_F(MotionCmdCatalogueTest, BothVersionsFindTheirHeaderLineAndLayout) {
  // The same lines are used for both versions, so differing results come from the version alone.
  // Master ids may be decimal or, with a "$", hexadecimal: "10" is 0Ah and "$0B" is 11.
  const std::vector<std::string> lines = {Header({"Move"}), Command({"X"}, true, true, "10", "1", "First"),
                                          Command({"X"}, true, true, "$0B", "2", "Second")};
  auto v7 = Read({ListFile("v7.csv", 7, lines)});
  ASSERT_EQ(v7->MotionCmdList().size(), 2u);
  // The 16 bit header has the master id from bit 8 and a sub id of 4 bits: master 10 and sub 1
  // give 0A and 1, and the x holds the place of the lowest digit.
  EXPECT_EQ(v7->GetHeaderValStr(*v7->MotionCmdList()[0]), "0A1xh");
  EXPECT_EQ(v7->MotionCmdList()[1]->FMasterID, 11);
  EXPECT_EQ((std::vector{v7->FMotCmdHeaderSize, v7->FMotCmdMasterIDOffset, v7->FMotCmdSubIDSize}),
            (std::vector{16, 8, 4}));
  auto v8 = Read({ListFile("v8.csv", 8, lines)});
  ASSERT_EQ(v8->MotionCmdList().size(), 2u);
  // With 32 bits the master id starts at bit 24 and the sub id has 8 bits, so the same command
  // reads 0A, 01, 00 and two open digits.
  EXPECT_EQ(v8->GetHeaderValStr(*v8->MotionCmdList()[0]), "0A0100xxh");
  EXPECT_EQ((std::vector{v8->FMotCmdHeaderSize, v8->FMotCmdMasterIDOffset, v8->FMotCmdSubIDSize}),
            (std::vector{32, 24, 8}));
  EXPECT_EQ(v8->GetMotionCmdWithID(11, 2)->FCaption, "Second");
  EXPECT_EQ(v8->GetMotionCmdWithID(-1, -1), nullptr);  // the custom command is not among them
  EXPECT_TRUE(Shown.empty());
}

TEST_F(MotionCmdCatalogueTest, ErrorsEndTheFileAndKeepWhatWasRead) {
  const std::string header = Header({"Move"});
  // Kept is the number of commands still in the catalogue after the error. The tags are in
  // capitals here, unlike those of ListFile, and the cases that get as far as the commands show
  // that this is accepted.
  struct TCase {
    std::vector<std::string> Lines;
    std::string Message;
    std::size_t Kept;
  } cases[] = {
      {{"FILETYPE;MOTIONCMDLIST", "FORMATVERSION;9", "", header, Command({"X"}, true, true, "1", "0", "A")},
       "Incompatible File Format Version", 0},
      {{"FILETYPE;CURVES", "FORMATVERSION;7"}, "Wrong File Format", 0},
      {{"FILETYPE;MOTIONCMDLIST", "VERSION;7"}, "Wrong File Format", 0},
      // An empty line among the commands fails on its empty master id.
      {{"FILETYPE;MOTIONCMDLIST", "FORMATVERSION;7", "", header, Command({"X"}, true, true, "1", "0", "A"), "",
        Command({"X"}, true, true, "2", "0", "B")},
       "'' is not a valid integer value", 1},
      {{"FILETYPE;MOTIONCMDLIST", "FORMATVERSION;7", "", header,
        Command({"X"}, true, true, "1", "0", "A", {Par("P", 0, 2, "SINT32", "", "UPIDScale:Par1|GEAR")})},
       "'' is not a valid integer value", 0},
  };
  for (const TCase& c : cases) {
    // Shown would otherwise still hold the message of the case before, and the comparison below
    // wants exactly one.
    Shown.clear();
    auto catalogue = Read({Write("bad.csv", c.Lines)});
    EXPECT_EQ(Shown, std::vector<std::string>{c.Message});
    // In the empty line case A stays and B, behind the error, is never reached. In the last case
    // the error lies in a parameter of A itself, so the unfinished command is not kept. Its
    // "UPIDScale:Par1" is followed by another flag, while the cell test has it last and reads it
    // without error.
    EXPECT_EQ(catalogue->MotionCmdList().size(), c.Kept) << c.Message;
  }
  Shown.clear();
  const WideString missing = PathToWide(Folder.Path() / "none.csv");
  Read({missing});
  EXPECT_EQ(Shown, std::vector<std::string>{WideToUtf8(missing) + " does not exist!"});
}

TEST_F(MotionCmdCatalogueTest, FileLockedByAnotherProgramIsSkipped) {
  const std::vector<std::string> lines = {Header({"Move"}), Command({"X"}, true, true, "1", "0", "A")};
  const WideString locked = ListFile("locked.csv", 7, lines);
  const WideString free = ListFile("free.csv", 7, {Header({"Move"}), Command({"X"}, true, true, "2", "0", "B")});
  const int fd = open(WideToPath(locked).c_str(), O_RDWR);
  // Zeroed fields make the lock cover the whole file, from offset 0 with length 0 meaning up to
  // the end. F_OFD_SETLK also demands that l_pid is 0.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  // An open file description lock conflicts with other opens of the file even inside the same
  // process. An ordinary F_SETLK lock would not, and the catalogue, running in this process, would
  // read the file undisturbed.
  ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0);
  auto catalogue = Read({locked, free});
  // Closing the only descriptor releases the lock, so it must stay open until the read is done.
  close(fd);
  EXPECT_EQ(Shown, std::vector<std::string>{"File: " + WideToUtf8(locked) +
                                            " is already open by an other program! Please close it and than start "
                                            "again."});
  // Only B is there: the locked file costs its own commands, and the files after it are still
  // read.
  EXPECT_EQ(Captions(catalogue->GetMotionCmdListOfCPCategory(0)), std::vector<std::string>{"B"});
}

TEST_F(MotionCmdCatalogueTest, CategoriesFollowMarksAndListFlags) {
  // The second file's header names "jog", which joins the Jog already known, and "Extra", which
  // becomes the fourth category after Move, Jog and Unused. Its command carries four marks because
  // they count over the categories of all files so far: the first puts Late into Move, the fourth
  // into Extra.
  auto catalogue = Read(
      {ListFile("cats.csv", 7,
                {Header({"Move", "Jog", "Unused"}), Command({"X", "", ""}, true, true, "1", "0", "Both"),
                 Command({"", "x", ""}, true, false, "2", "0", "PanelOnly"),
                 Command({"X", "X", ""}, false, true, "3", "0", "TableOnly")}),
       ListFile("more.csv", 7, {Header({"jog", "Extra"}), Command({"X", "", "", "X"}, true, true, "4", "0", "Late")})});
  // Move, Jog and Extra. Unused has no command and does not appear, so Extra moves up to index 2.
  EXPECT_EQ(catalogue->GetNoOfCPCategories(), 3);
  EXPECT_EQ(catalogue->GetCPCategoryCaption(0), "Move");
  EXPECT_EQ(Captions(catalogue->GetMotionCmdListOfCPCategory(0)), (std::vector<std::string>{"Both", "Late"}));
  EXPECT_EQ(Captions(catalogue->GetMotionCmdListOfCPCategory(1)), (std::vector<std::string>{"PanelOnly"}));
  EXPECT_EQ(catalogue->GetCPCategoryCaption(2), "Extra");
  // The command table has the same three categories, and "Custom" follows them as the last one.
  // The panel's list has no such entry, so index 3 is null there.
  ASSERT_EQ(catalogue->GetNoOfCTCategories(), 4);
  EXPECT_EQ(Captions(catalogue->GetMotionCmdListOfCTCategory(1)), (std::vector<std::string>{"TableOnly"}));
  EXPECT_EQ(catalogue->GetCTCategoryCaption(3), "Custom");
  EXPECT_EQ(catalogue->GetMotionCmdListOfCPCategory(3), nullptr);
  EXPECT_EQ(catalogue->GetCTCategoryCaption(4), "");
  const TMotionCmd& custom = *catalogue->CustomMotionCmd();
  ASSERT_EQ(custom.FParList.size(), 8u);
  EXPECT_EQ(custom.FParList[0]->FCaption, "Par Byte 3..0");
  EXPECT_EQ(custom.FParList[7]->FCaption, "Par Byte 31..28");
  // Eight parameters of 4 bytes each follow the 2 byte header: the last starts at 2 + 7 * 4 = 30
  // and ends at 34, the size of the command.
  EXPECT_EQ(custom.FParList[7]->FByteOffset, 30);
  EXPECT_EQ(custom.GetByteSize(), 34);
  EXPECT_EQ(custom.FParList[7]->FDefaultDispMode, HEX);
}

TEST_F(MotionCmdCatalogueTest, CellsAreRewrittenAndTyped) {
  Load({Record("Value", 12345, 1, "Position", {{"Value", "0"}})});
  // Must be set before the read: the number format of a "<UPID>" reference is fixed in the caption
  // at that time. The second read at the end of the test therefore starts from the file again.
  ApplicationState().UPIDDispMode = "DEC";
  auto catalogue = Read({ListFile("cells.csv", 7,
                                  {Header({"Move"}),
                                   Command({"X"}, true, true, "1", "0", "Go to <UPID>12345 or <UPID>00042",
                                           {Par("  Motor\\c Phase", 5, 2, "sint16", "Hex", "RAMWRITEUPID|Gear"),
                                            Par("Count", 0, 4, "INT16", "", "upid|EntryID|UPIDScale:Par1"),
                                            Par("Gain", -1, 8, "float_ieee754", "dec"), Par(" \t ", 0, 12, "UINT16"),
                                            Par("Never", 0, 14, "UINT16")},
                                           "Line one<BR>line two",
                                           "Gr\xE4"
                                           "\xDF"
                                           "e"),
                                   Command({"X"}, true, true, "1", "1", "Hex <UPID>12345")})});
  ASSERT_EQ(catalogue->MotionCmdList().size(), 2u);
  const TMotionCmd& cmd = *catalogue->MotionCmdList()[0];
  // UPID 12345 has a record named Position and gets that name in brackets. 42 has none, so only
  // its digits stay, leading zeros included.
  EXPECT_EQ(cmd.FCaption, "Go to 12345 (Position) or 00042");
  ASSERT_EQ(cmd.FParList.size(), 3u);  // the blank name ends the list
  const TMotionCmdPar& phase = *cmd.FParList[0];
  // Leading blanks are dropped, and the "\c" in the cell stands for a comma.
  EXPECT_EQ(phase.FCaption, "Motor, Phase");
  EXPECT_EQ(phase.FParType, SInt16);
  EXPECT_EQ(phase.FDefaultDispMode, HEX);
  // "RAMWRITEUPID" alone sets both FIsRamWriteUPID and FIsUPID. Flags are separated by "|" and
  // read in any case.
  EXPECT_TRUE(phase.FIsRamWriteUPID && phase.FIsUPID && phase.FIsGear && !phase.FIsEntryID);
  const TMotionCmdPar& count = *cmd.FParList[1];
  // "INT16" is not taken as a 16 bit type but read as UInt32, and an empty display cell gives
  // SCALED.
  EXPECT_EQ(count.FParType, UInt32);
  EXPECT_EQ(count.FDefaultDispMode, SCALED);
  EXPECT_TRUE(count.FIsUPID && count.FIsEntryID && count.FIsUPIDParScaled && !count.FIsRamReadUPID);
  EXPECT_EQ(count.FUPIDScaleMasterPar, 1);
  EXPECT_EQ(cmd.FParList[2]->FParType, FLOAT_IEEE754);
  EXPECT_EQ(cmd.FParList[2]->FDefaultDispMode, DEC);
  // The last parameter kept starts at byte 8 and has 4 bytes. "Never" at byte 14 would have made
  // it 16.
  EXPECT_EQ(cmd.GetByteSize(), 12);
  EXPECT_EQ(cmd.FPropList.GetInfoStr("English"), "Line one\rline two");
  // The umlaut bytes come through as they stand in the file, without conversion to UTF-8. The
  // literal is split because "\xDFe" would be read as one hexadecimal escape.
  EXPECT_EQ(cmd.FPropList.GetInfoStr("German"), "Gr\xE4\xDF" "e");
  EXPECT_EQ(catalogue->LanguageList().size(), 2u);
  // Columns count from 0: one category, six fixed cells and 48 parameter cells put English at 55
  // and German at 56.
  EXPECT_EQ(catalogue->LanguageList()[1].ColIndex, 1 + 6 + 48 + 1);
  ApplicationState().UPIDDispMode = "HEX";
  EXPECT_EQ(Read({PathToWide(Folder.Path() / "cells.csv")})->MotionCmdList()[1]->FCaption, "Hex 3039h (Position)");
  EXPECT_TRUE(Shown.empty());
}

TEST_F(MotionCmdCatalogueTest, HtmlReferenceOfTwoCommands) {
  auto catalogue =
      Read({ListFile("doc.csv", 7,
                     {Header({"Move"}),
                      Command({"X"}, true, true, "10", "1", "Move <b>",
                              {Par("Speed", 0, 2, "SINT32"), Par("Gain", -1, 6, "FLOAT_IEEE754")}, "Fast<BR>move"),
                      Command({"X"}, true, true, "2", "0", "Home")})});
  const WideString file = PathToWide(Folder.Path() / "MotionCmdList.htm");
  CreateHtmlMotionCmdListDoc(*catalogue, file, *Units, Service, "English");
  std::ifstream in(WideToPath(file), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string head =
      "<html>\r\n<head>\r\n<meta HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; AnsiCharset=windows-1252\">\r\n"
      "<title>Motion Command Object Reference Documentation</title>\r\n</head>\r\n<body>\r\n\r\n\r\n"
      "<p><h1>Motion Command Object Reference Documentation</h1></p>\r\n\r\n\r\n<p><h2>Motion Commands:</h2></p>\r\n"
      "\r\n";
  // The title cells and the command table repeat the expected markup byte for byte, line ends
  // included, so any change to the writer's text has to be made here as well.
  const auto title = [](const char* Width, const char* Text) {
    return std::string("<td WIDTH=\"") + Width + "\" VALIGN=\"TOP\" BGCOLOR=\"#000000\"><b><font COLOR=\"#ffffff\">" +
           Text + "</font></b></td>\r\n";
  };
  const auto table = [&](const std::string& Name, const std::string& Header, const std::string& Master,
                         const std::string& Sub, const std::string& Size, const std::string& Description,
                         const std::string& Rows) {
    return "\r\n<p><h3>" + Name + " (" + Header + ")</h3></p>\r\n\r\n<table rules=none  border=0 width=600>\r\n\r\n" +
           "<tr valign=\"TOP\">\r\n<td width=25%><b>Command Name:</b></td>\r\n<td width=75%>" + Name +
           "</td>\r\n</tr>\r\n\r\n" + "<tr valign=\"TOP\">\r\n<td><b>Master ID:</b></td>\r\n<td>" + Master +
           "h</td>\r\n</tr>\r\n\r\n" + "<tr valign=\"TOP\">\r\n<td><b>Sub ID:</b></td>\r\n<td>" + Sub +
           "h</td>\r\n</tr>\r\n\r\n" + "<tr valign=\"TOP\">\r\n<td><b>Size:</b></td>\r\n<td>" + Size +
           " Bytes</td>\r\n</tr>\r\n\r\n" + "<tr valign=\"TOP\">\r\n<td><b>Description:</b></td>\r\n<td>" +
           Description + "</td>\r\n</tr>\r\n\r\n" +
           "</table>\r\n<p>\r\n<table BORDER CELLSPACING=0 CELLPADDING=3 WIDTH=600>\r\n<tr>\r\n" +
           title("10%", "Name") + title("10%", "Byte Offs.") + title("50%", "Description") + title("10%", "Type") +
           title("20%", "Unit") +
           "</tr>\r\n\r\n<tr>\r\n<td VALIGN=\"TOP\">Header</td>\r\n<td VALIGN=\"TOP\">0</td>\r\n" +
           "<td VALIGN=\"TOP\">Master ID, SubID, Toggle Bits (= " + Header + ")</td>\r\n" +
           "<td VALIGN=\"TOP\">UInt16</td>\r\n<td VALIGN=\"TOP\">-</td>\r\n</tr>\r\n" + Rows +
           "</table>\r\n<p><br>&#160</p>\r\n";
  };
  const auto row = [](const std::string& Cells) { return "\r\n<tr>\r\n" + Cells + "</tr>\r\n\r\n"; };
  const auto cell = [](const std::string& Text) { return "<td VALIGN=\"TOP\">" + Text + "</td>\r\n"; };
  // The unit column comes from the UUID: 0 gives the plain step "1", the negative one of Gain
  // gives "Scaled". A float parameter has "-" as its type.
  const std::string rows = row(cell("1. Par") + cell("2") + cell("Speed") + cell("SInt32") + cell("1")) +
                           row(cell("2. Par") + cell("6") + cell("Gain") + cell("-") + cell("Scaled"));
  // Commands appear in list order, 0Ah before 02h. "<BR>" became a carriage return on reading and
  // is written as "<p>". Sizes are 6 + 4 = 10 bytes for the first and the bare 2 byte header for
  // the second.
  EXPECT_EQ(text, head + table("Move <b>", "0A1xh", "0A", "1", "10", "Fast<p>move", rows) +
                      table("Home", "020xh", "02", "0", "2", "", "") + "</body>\r\n</html>\r\n");
}

// One raw step in the unit's current system, times the drive's factor of UPIDs 0801h and
// 0805h (4.0 here) where both are valid; 1.0 otherwise.
TEST_F(MotionCmdCatalogueTest, IncrementTextsFollowTheUnitAndTheDrivesFactor) {
  Units->Init(Dict("[D /Units [A [D /UUID 5 /UnitName 'Position' /SICaption 'm' /SIOffset 0.0 /SIScale 1.0E-6 "
                   "/MetricCaption 'mm' /MetricOffset 0.0 /MetricScale 0.001 /MetricFUPID 2049 "
                   "/ImperialCaption 'in' /ImperialOffset 0.0 /ImperialScale 1.0]]]"));
  TMotionCmdPar par;
  par.FUUID = 5;
  EXPECT_EQ(par.GetIncUnitStr(*Units, Service), "0.001 mm");
  // The factor is a double spread over two 32 bit values: the low half in 0801h, which is the 2049
  // of /MetricFUPID, and the high half in 0805h. For 4.0 the low half is 0, so the result depends
  // on the high one being read and put in the right place.
  const std::int64_t bits = std::bit_cast<std::int64_t>(4.0);
  Load({Record("Value", 0x0801, 1, "Low", {{"Value", std::to_string(bits & 0xFFFFFFFF)}, {"Valid", "#1"}}),
        Record("Value", 0x0805, 1, "High", {{"Value", std::to_string(bits >> 32)}, {"Valid", "#1"}})});
  // 0.001 mm per step times 4.0. Without a service, as in the next check, there is no factor to
  // read and 1.0 applies.
  EXPECT_EQ(par.GetIncUnitStr(*Units, Service), "0.004 mm");
  EXPECT_EQ(par.GetIncUnitStr(*Units, nullptr), "0.001 mm");
  Units->SetUnitSystem(usSI);  // no factor UPID in SI
  EXPECT_EQ(par.GetIncUnitStr(*Units, Service), "1E-6 m");
  par.FUUID = 0;
  EXPECT_EQ(par.GetIncUnitStr(*Units, Service), "1");
  par.FUUID = -3;
  EXPECT_EQ(par.GetIncUnitStr(*Units, Service), "Scaled");
}

TEST_F(MotionCmdCatalogueTest, BundledListReadsWithoutMessages) {
  auto catalogue = Read({Utf8ToWide(VT_DATA_DIR "/MCData/MotionCmdList.csv")});
  EXPECT_TRUE(Shown.empty()) << (Shown.empty() ? "" : Shown.front());
  EXPECT_EQ(catalogue->ActualVersion, 7);
  // Master and sub ids that the shipped list must contain. Removing or renumbering one of them in
  // the data file fails here.
  for (const auto& [master, sub] : {std::pair{1, 0}, {1, 1}, {0x0D, 0}, {0x0E, 0}, {0x0E, 1}, {0x0F, 0}, {0x04, 0}})
    EXPECT_NE(catalogue->GetMotionCmdWithID(master, sub), nullptr) << master << "/" << sub;
  const TMotionCmd& relative = *catalogue->GetMotionCmdWithID(1, 1);
  // The first parameters of the relative move must keep the units 5, 6 and 7 in this order, 5
  // being position and 6 velocity.
  EXPECT_EQ(relative.FParList[0]->FUUID, 5);
  EXPECT_EQ(relative.FParList[1]->FUUID, 6);
  EXPECT_EQ(relative.FParList[2]->FUUID, 7);
  EXPECT_FALSE(relative.FPropList.GetInfoStr("German").empty());
}

}  // namespace
}  // namespace vt::test
