// The document searches of the commander's menus and the firmware-folder comparison, on
// folder trees made in a temporary folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "TempFolder.h"
#include "platform/PathResolver.h"
#include "shell/commander/HelpDocuments.h"

using namespace vt;
namespace fs = std::filesystem;

namespace {

// Runs the searches and the folder comparison on real files. Each test builds its own tree with
// Touch, then passes wide absolute paths from At to the function under test. The temporary folder
// is a member of the fixture, and GoogleTest makes a new fixture for each test, so no tree is seen
// by another test. Files are made with forward slashes, but the results are expected with
// backslashes.
class DocumentFolders : public ::testing::Test {
 protected:
  void Touch(const std::string& Name) {
    const fs::path path = FTemp.Path() / Name;
    // An ofstream does not create missing folders, so the parents have to exist first.
    fs::create_directories(path.parent_path());
    // The unnamed stream closes at the end of the statement, so the file is complete before a test
    // reads or sets its time.
    std::ofstream(path) << Name;
  }
  WideString At(const std::string& Name = "") const { return PathToWide(FTemp.Path() / Name); }

  TempFolder FTemp;
};

TEST_F(DocumentFolders, PdfDocumentsBecomeSubMenusOfTheirFolders) {
  Touch("DOC/English/General/Manual.pdf");
  Touch("DOC/English/General/Quick.PDF");
  Touch("DOC/English/General/Older/Ignored.pdf");  // its folder above holds documents
  Touch("DOC/English/Application/Notes.txt");
  // Application holds no PDF of its own, so the search goes one folder deeper and Sub becomes a
  // third menu level.
  Touch("DOC/English/Application/Sub/Deep.pdf");
  Touch("DOC/English/.cache/Hidden.pdf");
  Touch("DOC/Deutsch/Handbuch.pdf");

  const auto english = SearchPDFDocuments(At("DOC"), u"English", u"*.pdf");
  // Hidden.pdf is not among the three, since folders that begin with a dot are passed over.
  // Quick.PDF is, despite its capitals.
  ASSERT_EQ(english.size(), 3u);
  EXPECT_EQ(english[0].Menus, (std::vector<WideString>{u"English", u"Application", u"Sub"}));
  EXPECT_EQ(english[0].FileName, u"Deep.pdf");
  EXPECT_EQ(english[1].Menus, (std::vector<WideString>{u"English", u"General"}));
  EXPECT_EQ(english[1].FileName, u"Manual.pdf");
  EXPECT_EQ(english[2].FileName, u"Quick.PDF");

  const auto german = SearchPDFDocuments(At("DOC"), u"Deutsch", u"*.pdf");
  ASSERT_EQ(german.size(), 1u);
  EXPECT_EQ(german[0].Menus, std::vector<WideString>{u"Deutsch"});
  EXPECT_TRUE(SearchPDFDocuments(At("DOC"), u"Italiano", u"*.pdf").empty());
}

TEST_F(DocumentFolders, FilesAreFoundByNameDepthFirst) {
  Touch("DOC/A/Inner/Guide.pdf");
  Touch("DOC/B/Guide.pdf");
  Touch("DOC/.old/Only.pdf");
  const WideString doc = At("DOC");
  // All of A is searched before B, so the deeper file in A\Inner wins over the one directly in B.
  EXPECT_EQ(SearchFileWithName(doc, u"Guide.pdf"), doc + u"\\A\\Inner\\Guide.pdf");
  EXPECT_EQ(SearchFileWithName(doc, u"GUIDE.pdf"), doc + u"\\A\\Inner\\Guide.pdf");  // the name on disk
  EXPECT_EQ(SearchFileWithName(doc, u"Only.pdf"), u"");
  EXPECT_EQ(SearchFileWithName(doc, u"Missing.pdf"), u"");
  EXPECT_EQ(SearchFileWithName(At("none"), u"Guide.pdf"), u"");

  std::vector<WideString> found;
  Touch("DOC/A/Guide.pdf/Below.pdf");  // a folder of that name stops the search below it
  SearchFileLocation(doc, u"Guide.pdf", found);
  // A\Inner\Guide.pdf is no longer reported: the match directly in A ends the search of A, while
  // its sibling B is still searched.
  EXPECT_EQ(found, (std::vector<WideString>{doc + u"\\A\\Guide.pdf", doc + u"\\B\\Guide.pdf"}));
}

TEST_F(DocumentFolders, RelevantDocumentsFallBackToEnglish) {
  Touch("DOC/English/General/Manual_E.pdf");
  Touch("DOC/English/General/Safety_E.pdf");
  Touch("DOC/Deutsch/General/Manual_D.pdf");
  // The language is appended straight to the root, so the root needs its closing backslash; the
  // names bring their own leading one.
  const WideString root = At("DOC") + u"\\";
  const std::vector<WideString> names{u"\\General\\Manual*.pdf", u"\\General\\Safety*.pdf", u"\\General\\None*.pdf"};
  // The fallback works name by name: Safety has no German file and takes the English one. None
  // matches in neither language and leaves no blank entry.
  EXPECT_EQ(RelevantDocuments(root, "Deutsch", names), (std::vector<WideString>{u"Manual_D.pdf", u"Safety_E.pdf"}));
  EXPECT_EQ(RelevantDocuments(root, "English", names), (std::vector<WideString>{u"Manual_E.pdf", u"Safety_E.pdf"}));
  EXPECT_TRUE(RelevantDocuments(root, "Deutsch", {}).empty());
}

TEST_F(DocumentFolders, FirmwareFoldersDifferByMissingOrNewerFiles) {
  for (const char* side : {"program", "user"}) {
    Touch(std::string(side) + "/Firmware/Release.stx");
    Touch(std::string(side) + "/Firmware/R1/Drive.bin");
  }
  Touch("program/Firmware/OlderReleases/Old.bin");  // never compared
  const WideString program = At("program/Firmware"), user = At("user/Firmware");
  // Files written one after another get different times, so one stamp is set on both sides to make
  // the trees start out equal.
  const auto stamp = fs::last_write_time(FTemp.Path() / "program/Firmware/Release.stx");
  for (const char* name : {"Release.stx", "R1/Drive.bin"}) {
    fs::last_write_time(FTemp.Path() / "program/Firmware" / name, stamp);
    fs::last_write_time(FTemp.Path() / "user/Firmware" / name, stamp);
  }
  EXPECT_EQ(TestFirmwareFolders(true, program, user), u"");
  EXPECT_EQ(TestFirmwareFolders(true, program, At("user/None")), u"");  // nothing copied yet

  // The user's copy is now an hour older than the program's, which makes the program's file the
  // newer one.
  fs::last_write_time(FTemp.Path() / "user/Firmware/R1/Drive.bin", stamp - std::chrono::hours(1));
  EXPECT_EQ(TestFirmwareFolders(true, program, user), u"\\R1\\Drive.bin");
  EXPECT_EQ(TestFirmwareFolders(false, program, user), u"");

  // Undoes the older time, so that the missing R2\New.bin is the one difference left.
  fs::last_write_time(FTemp.Path() / "user/Firmware/R1/Drive.bin", stamp);
  Touch("program/Firmware/R2/New.bin");
  EXPECT_EQ(TestFirmwareFolders(true, program, user), u"\\R2\\New.bin");
}

}  // namespace
