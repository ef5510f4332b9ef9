// The data-folder checks of the program folder: the missing-files report's counts, lines
// and files (a tree named with "E" needs its ".hx2" alone, a firmware two drives share is
// named for each, an unknown interface is named once, the trees' documents are checked),
// a firmware script that is none says why, and the parameter-tree files found again below
// "Firmware".
#include "shell/startup/DataFolderChecks.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <algorithm>

#include "FileText.h"
#include "ShellFixture.h"

using namespace vt;
namespace fs = std::filesystem;

namespace {

// Two drive types: the first with two interfaces (one unknown) and three applications, the
// second without any; both on the same operating system.
constexpr char Script[] = R"([D /FirmwareScriptVer 4 /Init [B
  /Controllers [A
    [D /Name 'Drive A' /TypeSupported 1 /VxTypeExt 'VX2' /OSExt 'VX2' /PowerExtension ''
       /IntfTreeTypeExt 'VX2' /IntfSWTypeExt 'VX2' /ApplTypeExt 'VX2' /SupportedRURVersions [A 1 ]
       /Interfaces [A 'IntfETH' 'IntfCAN' ] /Applications [A 'ApplA' 'ApplB' 'ApplC' ] ]
    [D /Name 'Drive B' /TypeSupported 1 /VxTypeExt 'VX2' /OSExt 'VX2' /PowerExtension ''
       /IntfTreeTypeExt 'VX2' /IntfSWTypeExt 'VX2' /ApplTypeExt 'VX2' /SupportedRURVersions [A 1 ]
       /Interfaces [A 'NONE' ] /Applications [A 'NONE' ] ]
    [D /Name 'Drive C' /TypeSupported 0 /VxTypeExt 'VX2' ]
  ]
  /OSInfoDict [D /VX2 [D /TreeFileName 'VXOS_' /TreeVersion 4 /TreeSubVersion 1 /TreeBetaInfo '0'
                         /SWVersion 4 /SWSubVersion 1 /SWBetaInfo '0' ] ]
  /MCInfoDict [D /VX2 [D /TreeFileName 'EVXMC' /TreeVersion 4 /TreeSubVersion 1 /TreeBetaInfo '0'
                         /MCSWFileName 'EMCSW' /SWVersion 4 /SWSubVersion 1 /SWBetaInfo '0' ] ]
  /IntfETH [D /IntfDir 'ETH' /IntfTreeFileName 'VXIFETH_' /IntfSWFileName 'EIFSW_' /IntfModulePar '\Doc.pdf'
              /TreeVersion 2 /TreeSubVersion 0 /TreeBetaInfo '0' /SWVersion 2 /SWSubVersion 0 /SWBetaInfo '0' ]
  /ApplA [D /ApplDir 'APP' /ApplTreeFileName 'EVXAPA_' /ApplSWFileName 'EAPA_'
            /TreeVersion 1 /TreeSubVersion 0 /TreeBetaInfo '0' /SWVersion 1 /SWSubVersion 0 /SWBetaInfo '0' ]
  /ApplB [D /ApplDir 'APP' /ApplTreeFileName 'EVXAPB_' /ApplSWFileName 'EAPB_'
            /TreeVersion 1 /TreeSubVersion 0 /TreeBetaInfo '0' /SWVersion 1 /SWSubVersion 0 /SWBetaInfo '0' ]
  /ApplC [D /ApplDir 'APP' /ApplTreeFileName 'EVXAPC_' /ApplSWFileName 'EAPC_'
            /TreeVersion 1 /TreeSubVersion 0 /TreeBetaInfo '0' /SWVersion 1 /SWSubVersion 0 /SWBetaInfo '0' ]
]])";

// Each test lays out its own "Firmware" folder under the fixture's Folder, then runs a check on
// it. The expected lines are built from Firmware(), because the report names files by full path.
class DataFolderChecks : public ShellTest {
 protected:
  // True for exactly one match, so a line reported twice fails an EXPECT_TRUE just as a missing
  // line does.
  bool Lists(const std::vector<AnsiString>& Lines, const std::string& Line) const {
    return std::count(Lines.begin(), Lines.end(), Line) == 1;
  }
  // The path in the platform's own form. The report joins its parts with backslashes even here, so
  // expected lines append "\\OS\\..." to it.
  std::string Firmware() const { return (Folder / "Firmware").string(); }
};

TEST_F(DataFolderChecks, ReportCountsInstallationsAndNamesEachMissingFileOfEachDrive) {
  WriteFile("Firmware/Firmware_VX2.stx", Script);
  WriteFile("Firmware/OS/VXOS_VX2_V4S1_0.hx2", "tree");
  // The tree has its ".hx2" and this ".in2" but no ".gr3". Of its two documents only Manual.pdf is
  // written below, and mc.dat is nowhere, so this one tree gives both present and missing
  // references.
  WriteFile("Firmware/OS/VXOS_VX2_V4S1_0.in2", "[D /InstanceInfoDict [D /Document_1 '\\Manual.pdf' /Document_2 "
                                               "'\\Missing.pdf' ] /MCDataFile 'mc.dat' ]");
  WriteFile("DOC/English/Manual.pdf", "pdf");
  WriteFile("Firmware/ETH/EIFSW_VX2_V2S0_0.hx3", "fw");
  // A fixed time, so that the date line can be compared whole; day and month are padded to two
  // digits.
  const TMissingFilesReport report = CheckForMissingFiles(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
  // Only the five opening lines have a fixed place here; later ones are looked up with Lists,
  // whatever their order.
  const std::vector<AnsiString> head(report.MissingFileList.begin(), report.MissingFileList.begin() + 5);
  // Drive C has TypeSupported 0 and is left out, which makes two drives. Without applications,
  // each interface counts once: two for Drive A and one for Drive B give 3.
  EXPECT_EQ(head, (std::vector<AnsiString>{"Firmware Script Name: " + Firmware() + "\\Firmware_VX2.stx",
                                           "Date: 04.03.2026 / Time: 05:06:07", "Number of drives: 2",
                                           "Number of installations: 7",  // 2 x 3 and 1
                                           "Number of installations without applications: 3"}));
  const auto& lines = report.MissingFileList;
  // The shared operating system's firmware: once for each drive; its present tree lacks its ".gr3" only.
  EXPECT_TRUE(Lists(lines, "Drive A: " + Firmware() + "\\OS\\EOSSW_VX2_V4S1_0.hx3"));
  // The name is put together from the script: extension VX2, SWVersion 4, SWSubVersion 1 and
  // SWBetaInfo '0' give "_VX2_V4S1_0". The script has no "EOSSW" itself, so that part comes from
  // the check.
  EXPECT_TRUE(Lists(lines, "Drive B: " + Firmware() + "\\OS\\EOSSW_VX2_V4S1_0.hx3"));
  EXPECT_TRUE(Lists(lines, "Drive A: " + Firmware() + "\\OS\\VXOS_VX2_V4S1_0.gr3"));
  EXPECT_FALSE(Lists(lines, "Drive A: " + Firmware() + "\\OS\\VXOS_VX2_V4S1_0.in2"));
  // "E" trees: the ".hx2" alone.
  EXPECT_TRUE(Lists(lines, "Drive A: " + Firmware() + "\\APP\\EVXAPA_VX2_V1S0_0.hx2"));
  EXPECT_FALSE(Lists(lines, "Drive A: " + Firmware() + "\\APP\\EVXAPA_VX2_V1S0_0.in2"));
  // IntfModulePar '\Doc.pdf' is looked for in the interface's own firmware folder, ETH, not below
  // DOC as the trees' documents are.
  EXPECT_TRUE(Lists(lines, "Drive A: " + Firmware() + "\\ETH\\Doc.pdf"));
  EXPECT_FALSE(Lists(lines, "Drive A: " + Firmware() + "\\ETH\\EIFSW_VX2_V2S0_0.hx3"));
  // The script lists IntfCAN for Drive A but has no /IntfCAN entry, so there are no file names to
  // check. It still counts as one of the drive's two interfaces.
  EXPECT_TRUE(Lists(lines, "Interface with name: IntfCAN doesn't exists!"));
  // The present tree's documents and motion-control data.
  const std::string tree = Firmware() + "\\OS\\VXOS_VX2_V4S1_0.in2";
  // Lines about a tree's references start with the tree file instead of the drive. A document is
  // sought in DOC\English, motion-control data in MCData, both directly below the program folder.
  EXPECT_TRUE(Lists(lines, tree + ": " + Folder.string() + "/DOC\\English\\Missing.pdf"));
  EXPECT_FALSE(Lists(lines, tree + ": " + Folder.string() + "/DOC\\English\\Manual.pdf"));
  EXPECT_TRUE(Lists(lines, tree + ": " + Folder.string() + "/MCData\\mc.dat"));
  // 'NONE' is treated differently in the two lists: as an interface it counts as one, as an
  // application it counts as none, hence "Drive B,1,0".
  EXPECT_EQ(report.DriveInterfacesApplCount,
            (std::vector<AnsiString>{"DriveName,Number Of Interfaces,Number Of Applications", "Drive A,2,3",
                                     "Drive B,1,0"}));
  // After the drive's name come firmware and tree of the operating system, then firmware and tree
  // from MCInfoDict. They are listed whether or not the files exist.
  EXPECT_TRUE(Lists(report.DriveSoftware, "Drive B,EOSSW_VX2_V4S1_0,VXOS_VX2_V4S1_0,EMCSWS1_V4S1_0,EVXMCS1_V4S1_0"));

  const fs::path saved = Folder / "out" / "Report.txt";
  fs::create_directories(saved.parent_path());
  // One call writes three files: the report under the given name, and two tables beside it with
  // the same stem and the extensions ".vx1" and ".csv".
  SaveMissingFilesReport(report, PathToWide(saved));
  // "Firmware Script Name: " has 22 characters, so 28 takes in the first 6 of the path as well.
  EXPECT_EQ(FileText(saved).substr(0, 28), "Firmware Script Name: " + Firmware().substr(0, 6));
  EXPECT_EQ(FileText(Folder / "out" / "Report.vx1"),
            "DriveName,Number Of Interfaces,Number Of Applications\r\nDrive A,2,3\r\nDrive B,1,0\r\n");
  EXPECT_TRUE(fs::exists(Folder / "out" / "Report.csv"));
}

// Each script gets one check further than the one before: the first has no version, the second has
// one that is refused, and the third has the accepted 4 and fails only for want of Controllers.
TEST_F(DataFolderChecks, AScriptThatIsNoFirmwareScriptSaysWhy) {
  const struct {
    const char* script;
    const char* reason;
  } cases[] = {
      {"[D /Init [B ] ]", "has no FirmwareScriptVer"},
      {"[D /FirmwareScriptVer 5 /Init [B /Controllers [A ] ] ]", "unknown FirmwareScriptVer 5"},
      {"[D /FirmwareScriptVer 4 /Init [B ] ]", "has no Controllers"},
  };
  for (const auto& c : cases) {
    // The same file is written anew in each round, so the check finds one script at a time.
    WriteFile("Firmware/Firmware_VX2.stx", c.script);
    try {
      CheckForMissingFiles(QDateTime::currentDateTime());
      ADD_FAILURE() << c.script;
    } catch (const std::exception& e) {
      // Only part of the message is compared, so the text around the reason may change freely.
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

// A missing script is no error, unlike a faulty one: the five opening lines are still written,
// with nothing after them.
TEST_F(DataFolderChecks, WithoutAFirmwareScriptTheReportCountsNoDrives) {
  const TMissingFilesReport report = CheckForMissingFiles(QDateTime::currentDateTime());
  EXPECT_EQ(report.MissingFileList.size(), 5u);
  EXPECT_EQ(report.MissingFileList[2], "Number of drives: 0");
}

TEST_F(DataFolderChecks, ATreeFileInThreeFoldersIsNamedTwice) {
  WriteFile("Firmware/OS/VXOS.IN2", "a");
  WriteFile("Firmware/OS/Old/VXOS.IN2", "b");
  WriteFile("Firmware/APP/VXOS.IN2", "c");
  WriteFile("Firmware/APP/VXAP.IN2", "d");
  WriteFile("Firmware/.hidden/VXAP.IN2", "e");
  // The first find of a name is not reported, each further one is: three VXOS.IN2 give two
  // entries. VXAP.IN2 is not among them, since its second copy lies in a folder whose name starts
  // with a dot and is passed over.
  EXPECT_EQ(DoubleIn2Files(Folder / "Firmware"), (std::vector<AnsiString>{"VXOS.IN2", "VXOS.IN2"}));
}

}  // namespace
