// The interface switch's decisions: the families that switch, the release found by its
// exact name, the offer of a drive type with its composite names, "NOCHANGE" left out in
// any case, the installed entry (none when nothing matches), the expected motion-control
// tree, the no-change test, the script's parameter and the temporary workspace's name;
// and the sample release of data/ against the sample drive's names.
#include "shell/devices/SwitchInterface.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "StorageFixture.h"
#include "platform/PathResolver.h"
#include "runtime/files/ProgramFolders.h"
#include "sl/values/Scalars.h"

using namespace vt;
using namespace vt::test;

namespace {

// Checks how the choices of an interface switch are worked out from a release description and from
// the names of the software on a drive. SampleDrive gives the drive's side, and the fixture's
// Offer parses the description text below and reads the offer from it; the offer's entries then go
// into ExpectedMCTree and SwitchChangesNothing. The tests of paths set the global AppDataDirLocal
// before they call anything, because the results start with it. The last test takes the same way
// through real files: release list, description, offer.
constexpr char Description[] = R"([D /Init [B
  /Controllers [A
    [D /TypeID 1 /Interfaces [A 'X' ] /Applications [A 'X' ] /InterfacesExtended [A ] /ApplicationsExtended [A ]
       /IntfSWTypeExt '' /IntfTreeTypeExt '' /ApplTypeExt '' /VxTypeExt 'T' /PowerExtension ''
       /SupportedRURVersions [A 1 ] ]
    [D /TypeID 3073 /VxTypeExt 'VX2' /PowerExtension '_P' /SupportedRURVersions [A 1 26 ]
       /IntfSWTypeExt 'S' /IntfTreeTypeExt 'VX2' /ApplTypeExt 'VX2'
       /Interfaces [A 'IntfETH' 'nochange' 'None' 'IntfCopy' ] /InterfacesExtended [A 'IntfDev' ]
       /Applications [A 'ApplServo' 'NoChange' 'None' ] /ApplicationsExtended [A 'ApplServo' ] ]
  ]
  /IntfETH [D /Caption 'Ethernet' /IntfSWFileName 'IF_' /IntfTreeFileName 'VXIFETH_' /IntfMCTreeExt 'E'
     /SWVersion 2 /SWSubVersion 0 /SWBetaInfo 'b' /TreeVersion 2 /TreeSubVersion 1 /TreeBetaInfo '0' ]
  /IntfCopy [D /Caption 'Ethernet too' /IntfSWFileName 'IF_' /IntfTreeFileName 'VXIFETH_'
     /SWVersion 2 /SWSubVersion 0 /SWBetaInfo 'b' /TreeVersion 2 /TreeSubVersion 1 /TreeBetaInfo '0' ]
  /IntfDev [D /Caption 'Developer' /IntfSWFileName 'DEV' /IntfTreeFileName 'DEV'
     /SWVersion 1 /SWSubVersion 0 /SWBetaInfo '0' /TreeVersion 1 /TreeSubVersion 0 /TreeBetaInfo '0' ]
  /ApplServo [D /Caption 'Servo' /ApplSWFileName 'AP_' /ApplTreeFileName 'VXAPSERVO_'
     /SWVersion 3 /SWSubVersion 2 /SWBetaInfo '0' /TreeVersion 3 /TreeSubVersion 2 /TreeBetaInfo '0' ]
  /MCInfoDict [D /VX2 [D /TreeFileName 'VXMC' /TreeVersion 4 /TreeSubVersion 1 /TreeBetaInfo '0' ] ]
]])";

// Each name is put together from the description: 'IF_', the type extension 'S', the version and
// the beta text 'b' give IF_S_V2S0_b, and 'VXIFETH_' with 'VX2' gives VXIFETH_VX2_V2S1_0. Whoever
// changes a version or an extension there must change it here too, or no entry counts as
// installed.
TDriveSoftware SampleDrive() {
  TDriveSoftware drive;
  drive.IntfSW = "if_S_V2S0_b";  // any letter case
  drive.IntfTree = "VXIFETH_VX2_V2S1_0";
  drive.ApplSW = "AP_VX2_V3S2_0";
  drive.ApplTree = "VXAPSERVO_VX2_V3S2_0";
  drive.MCTree = "VXMCS1A_PE_V4S1_0";
  // Selects the second controller entry, the one with the extensions S, VX2 and _P.
  drive.TypeID = 3073;
  return drive;
}

class SwitchInterface : public StorageTest {
 protected:
  // The offer is returned by value, so a test can use it after this function has let go of the
  // parsed description.
  TSwitchOffer Offer(const TDriveSoftware& Drive, bool Developer = false) {
    TRef<TSLObject> description(Sl(Description));
    const auto offer = ReadSwitchOffer(*CheckedCast<TSLDictionary>(description.get()), Drive, Developer);
    // The ASSERT macros work only in functions that return void. The exception fails the calling
    // test before an empty result is dereferenced.
    if (!offer) throw std::runtime_error("no offer");
    return *offer;
  }
};

TEST(SwitchInterfaceFamilies, TheLowByteOfTheFamilyDecides) {
  EXPECT_TRUE(SwitchFamilySupported(36));
  EXPECT_TRUE(SwitchFamilySupported(0x1224));  // low byte 36
  EXPECT_TRUE(SwitchFamilySupported(91));
  EXPECT_FALSE(SwitchFamilySupported(38));
  EXPECT_FALSE(SwitchFamilySupported(0));
}

TEST_F(SwitchInterface, OfferNamesEachEntryAndFindsTheLastInstalledOne) {
  const TSwitchOffer offer = Offer(SampleDrive());
  // The description lists four names, so the indexes from here on are the offer's own: IntfETH 0,
  // None 1, IntfCopy 2. IntfCopy builds the same two names as IntfETH, which makes both match the
  // drive.
  ASSERT_EQ(offer.Interfaces.size(), 3u);  // "nochange" left out
  EXPECT_EQ(offer.Interfaces[0].Caption, "Ethernet");
  EXPECT_EQ(offer.Interfaces[0].Software, "IF_S_V2S0_b");
  EXPECT_EQ(offer.Interfaces[0].Tree, "VXIFETH_VX2_V2S1_0");
  EXPECT_EQ(offer.Interfaces[1].Caption, "None");  // no entry of its own: its name
  EXPECT_EQ(offer.Interfaces[1].Software, "");
  EXPECT_EQ(offer.InstalledIntf, 2);  // the copy after the first match
  ASSERT_EQ(offer.Applications.size(), 2u);
  EXPECT_EQ(offer.Applications[0].Software, "AP_VX2_V3S2_0");
  EXPECT_EQ(offer.InstalledAppl, 0);
  // For a developer the entry of InterfacesExtended stands at index 0, where Ethernet stood
  // before.
  EXPECT_EQ(Offer(SampleDrive(), true).Interfaces.at(0).Caption, "Developer");
}

TEST_F(SwitchInterface, NothingInstalledMatchesShowsNoEntry) {
  TDriveSoftware drive = SampleDrive();
  // IntfSW still matches the Ethernet entries; a match of the software name without the tree name
  // is not enough.
  drive.IntfTree = "VXIFCAN_VX2_V1S0_0";
  // ApplTree still names the servo application. The empty software name alone does not make None
  // the installed entry either.
  drive.ApplSW = "";
  const TSwitchOffer offer = Offer(drive);
  EXPECT_EQ(offer.InstalledIntf, -1);
  EXPECT_EQ(offer.InstalledAppl, -1);
}

TEST_F(SwitchInterface, ADriveTypeTheReleaseLacksGetsNoOffer) {
  TDriveSoftware drive = SampleDrive();
  drive.TypeID = 7;
  TRef<TSLObject> description(Sl(Description));
  // The description knows the types 1 and 3073 only. The reader is called directly, since Offer
  // would throw on the empty result expected here.
  EXPECT_FALSE(ReadSwitchOffer(*CheckedCast<TSLDictionary>(description.get()), drive, false));
}

TEST_F(SwitchInterface, MCTreeAndChangesFollowTheChoice) {
  const TSwitchOffer offer = Offer(SampleDrive());
  // The last supported revision in hexadecimal, the power extension, the interface's extension.
  EXPECT_EQ(ExpectedMCTree(offer, offer.Interfaces[0]), "VXMCS1A_PE_V4S1_0");
  // The last supported revision, 26, is 1A in hexadecimal. None has no description entry and so no
  // IntfMCTreeExt: the name keeps _P, without the E that Ethernet adds.
  EXPECT_EQ(ExpectedMCTree(offer, offer.Interfaces[1]), "VXMCS1A_P_V4S1_0");
  // Software and tree names of both choices equal the drive's, apart from letter case. The
  // motion-control tree has no say: the function is given no offer to derive it from.
  EXPECT_TRUE(SwitchChangesNothing(offer.Interfaces[2], offer.Applications[0], SampleDrive()));
  // The interface is the installed one, but a differing application is enough to make it a change.
  EXPECT_FALSE(SwitchChangesNothing(offer.Interfaces[2], offer.Applications[1], SampleDrive()));  // None
  EXPECT_FALSE(SwitchChangesNothing(offer.Interfaces[1], offer.Applications[0], SampleDrive()));
}

TEST_F(SwitchInterface, ReleaseIsFoundByItsExactName) {
  AppDataDirLocal = u"/data/";
  // The doubled backslashes are C++ escapes: the parsed text holds single ones, and they reach the
  // resulting paths unchanged, behind the data folder.
  TRef<TSLObject> list(Sl("[D /Releases [A [D /ReleaseName 'VX2 4.1' /SCTFilePath 'Firmware\\R\\I.sct' "
                          "/STXFilePath 'Firmware\\R\\D.stx' ] ] ]"));
  const auto& dict = *CheckedCast<TSLDictionary>(list.get());
  const auto release = FindRelease(dict, "VX2 4.1");
  ASSERT_TRUE(release);
  EXPECT_EQ(release->Script, u"/data/Firmware\\R\\I.sct");
  EXPECT_EQ(release->Description, u"/data/Firmware\\R\\D.stx");
  EXPECT_FALSE(FindRelease(dict, "vx2 4.1"));
  EXPECT_FALSE(FindRelease(dict, ""));
}

TEST_F(SwitchInterface, ScriptParameterHoldsTheHandOverInOrderWithTheChoiceAsIdentifiers) {
  // The fields are filled by position. The two empty wide strings at the end do not appear among
  // the eight names of the dictionary.
  TSwitchHandOver handOver{"ETH", "UDP", "SERVICE", "pw", "", "VX2 4.1", "IntfETH", "None", u"", u""};
  const TRef<TSLDictionary> dict = SwitchScriptParameters(handOver);
  const char* const names[] = {"MI_PortName", "MI_SelectedIntf", "MI_SelectedAppl", "MI_UserName", "MI_Password",
                               "MI_BaudRate", "MI_ReleaseVersion"};
  ASSERT_EQ(dict->GetCount(), 8);
  EXPECT_EQ(WideToAnsi(dict->GetNameAtIndex(0)), "MI_PortName");
  EXPECT_EQ(WideToAnsi(dict->GetNameAtIndex(1)), "MI_PortType");
  // The list lacks MI_PortType, which was checked on its own above, so it runs one behind the
  // dictionary: index 2 is compared with names[1], index 7 with names[6].
  for (int i = 2; i < 8; ++i) EXPECT_EQ(WideToAnsi(dict->GetNameAtIndex(i)), names[i - 1]);
  // A choice stored as a string instead of an identifier gives null here, and the next line stops
  // the test.
  const auto* appl = dynamic_cast<TSLIdent*>(dict->FindObjectAnsi("MI_SelectedAppl"));
  ASSERT_TRUE(appl);
  EXPECT_EQ(appl->IdentValue(), "None");
  EXPECT_FALSE(appl->IsExecutable());
  EXPECT_EQ(dict->GetStrWithName(u"MI_Password"), u"pw");
}

TEST(SwitchInterfaceWorkspace, APortPathGivesOneFileName) {
  AppDataDirLocal = u"/data/";
  EXPECT_EQ(SwitchWorkspaceFile("ETH"), u"/data/Temp\\_logintemp_ETH.vws");
  // Each slash becomes an underscore, so the path adds no folder level; the leading one causes the
  // double underscore after "_logintemp".
  EXPECT_EQ(SwitchWorkspaceFile("/dev/pts/4"), u"/data/Temp\\_logintemp__dev_pts_4.vws");
}

// The sample release of data/: the drive of run.sh (the Ethernet interface's software
// name as the run gives it) finds its interface installed.
TEST_F(SwitchInterface, TheSampleReleaseOffersTheSampleDrivesInterface) {
  const std::filesystem::path data = std::filesystem::path(VT_PROGRAM).parent_path();
  // The slash at the end is needed, because relative paths are appended to this folder directly.
  AppDataDirLocal = PathToWide(data) + u"/";
  TRef<TSLStorageObject> list(StorageManager->GetObject((data / "Firmware/ReleaseInfoList.stx").string()));
  const auto release = FindRelease(*CheckedCast<TSLDictionary>(list->GetData()), "VX2 4.1.0 Sim");
  ASSERT_TRUE(release);
  EXPECT_TRUE(FileExists(release->Script));
  TRef<TSLStorageObject> description(StorageManager->GetObject(WideToAnsi(release->Description)));
  TDriveSoftware drive;
  // MCTree stays empty; the installed entries are found without it.
  drive.TypeID = 3073;
  drive.IntfSW = "IFSW_ETH_V2S0_0";
  drive.IntfTree = "VXIFETH_VX2_V2S0_0";
  drive.ApplSW = "APSW_VX2_V3S2_0";
  drive.ApplTree = "VXAPSERVO_VX2_V3S2_0";
  const auto offer = ReadSwitchOffer(*CheckedCast<TSLDictionary>(description->GetData()), drive, false);
  ASSERT_TRUE(offer);
  // Without a match the index is -1, which the cast turns into a huge number; at() then throws and
  // fails the test, where [] would read outside the list.
  EXPECT_EQ(offer->Interfaces.at(static_cast<std::size_t>(offer->InstalledIntf)).Caption, "Ethernet");
  EXPECT_EQ(offer->Applications.at(static_cast<std::size_t>(offer->InstalledAppl)).Caption, "Servo");
}

}  // namespace
