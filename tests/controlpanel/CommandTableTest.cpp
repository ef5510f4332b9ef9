// The command table on the PC over the bundled motion command list and a small list of
// its own: its size, copy, cut and paste of multi-selections with chains, and the
// dictionary layout with custom entries, bad records and the parameter byte image.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#include "RuntimeTestUtil.h"
#include "StorageFixture.h"
#include "TempFolder.h"
#include "controlpanel/CommandTable.h"
#include "controlpanel/ControlPanelManagers.h"
#include "controlpanel/MotionCmdCatalogue.h"
#include "platform/Dialogs.h"
#include "platform/PathResolver.h"
#include "runtime/files/TextLinesFile.h"
#include "sl/values/Arrays.h"

namespace vt::test {
namespace {

// Runs the command table on the PC with no device behind it. TestTable fills in the two virtuals
// that a device would serve, and the fixture feeds one catalogue from the bundled list and a small
// list written to a temporary folder, while dialogs are answered at once and their texts kept in
// Shown. A test first calls InitCommandTableArray with that catalogue, then defines entries, and
// reads them back directly or from a saved dictionary. Load tests read into a second TestTable
// over the same catalogue, so what they find there can come from nothing but the dictionary.
class TestTable : public TCommandTable {
 public:
  int DeviceMarks = 0;

 protected:
  void MarkDeviceModified() override { ++DeviceMarks; }
  // The list's defaults are SI values: without a unit service, the sample drive's raw
  // units per SI unit of position, velocity and acceleration scale them.
  std::int64_t DefaultRawValue(const TMotionCmdPar& Par) const override {
    // The factor hangs on the parameter's FUUID, and other ids keep the default as written: "0.5"
    // under id 6 becomes 500000, under an id not listed it rounds to 1.
    const double perSI = Par.FUUID == 5 ? 1e7 : Par.FUUID == 6 ? 1e6 : Par.FUUID == 7 ? 1e5 : 1;
    // Rounding rather than truncating keeps a product that lands just under a whole number from
    // losing one unit. std::stod throws on text that does not start with a number, so an empty
    // default raises instead of counting as 0.
    return std::llround(std::stod(Par.FDefaultValueStr) * perSI);
  }
};

class CommandTableTest : public RuntimeTest, public TStorageEnvironment {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    Start();
    Table = std::make_unique<TestTable>();
    CommandTableManager = std::make_unique<TCommandTableManager>();
    // Keeps the text for the test to compare and answers OK, so a dialog cannot hold up the run.
    // The handler captures this fixture, which is why TearDown has to take it out again.
    SetMessageDlgHandler([this](const std::u16string& Text, TMsgDlgType, TMsgDlgButtons) {
      Shown.push_back(WideToUtf8(Text));
      return mrOk;
    });
    const TMessageCatcher catcher;
    Catalogue.InitCmdList({Utf8ToWide(VT_DATA_DIR "/MCData/MotionCmdList.csv"), ExtraList()});
    // A fatal failure in SetUp keeps the test body from running, so a list that does not load is
    // shown here with its message and not as missing commands later. TearDown still runs.
    ASSERT_TRUE(catcher.Messages.empty()) << catcher.Messages.front();
  }
  void TearDown() override {
    // Goes first, so that a dialog raised during the rest of the teardown does not reach the
    // fixture. The steps after it undo SetUp in reverse order.
    SetMessageDlgHandler(nullptr);
    CommandTableManager.reset();
    Table.reset();
    Stop();
    RuntimeTest::TearDown();
  }

  // A float at byte 2 (7/0) and a command whose first value starts at byte 6 (7/1), in
  // the bundled list's first category: a further list repeats its category columns.
  WideString ExtraList() {
    auto line = [](std::vector<std::string> Cells, const std::vector<std::string>& Pars, const std::string& Last) {
      Cells.insert(Cells.end(), Pars.begin(), Pars.end());
      // Pads a row to 11 leading columns and 48 parameter cells, room for six parameters of eight
      // cells, so that Last falls in the same column in each row. The Float row fills 11 + 8 = 19
      // cells and gets 40 empty ones.
      Cells.resize(11 + 48);
      Cells.push_back(Last);
      std::string text;
      for (std::size_t i = 0; i < Cells.size(); ++i) text += (i ? ";" : "") + Cells[i];
      return text;
    };
    const std::vector<std::string> lines = {
        "FILETYPE;MotionCmdList",
        "FormatVersion;7",
        "extra commands",
        line({"Category:Motion", "Category:Homing", "Category:Jog", "Category:Curves", "Category:Parameters", "CP",
              "CT", "Seq", "Master", "Sub", "Name"},
             {}, "Description:English"),
        line({"X", "", "", "", "", "X", "X", "", "7", "0", "Float"},
             {"Gain", "G", "0", "2", "FLOAT_IEEE754", "0", "", ""}, "float"),
        line({"X", "", "", "", "", "X", "X", "", "7", "1", "Late"},
             {"First", "F", "0", "6", "SInt16", "0", "", "", "Second", "S", "0", "8", "UInt32", "0", "", ""}, "late")};
    const WideString name = PathToWide(Temp.Path() / "extra.csv");
    WriteTextLines(name, lines);
    return name;
  }

  // Tests compare the pointer returned here with an entry's FMotionCmd. That works across two
  // tables because both were given this catalogue.
  const TMotionCmd* Command(int Master, int Sub) const { return Catalogue.GetMotionCmdWithID(Master, Sub); }

  // Entry N as an absolute move to Target, running Next afterwards.
  void Define(int N, std::int64_t Target, std::int32_t Next = -1) {
    std::vector<TMotionCmdParValue> values;
    // Fills in a value for each parameter of the command, of which the next line replaces the
    // first. The others keep their defaults, which is where the 100000 in the saved record test
    // comes from.
    Table->InitMotionCmdParListForNewCmd(Command(1, 0), values);
    values[0].FActInt64Value = Target;
    Table->SetTableEntryData(N, "Move" + std::to_string(N), Command(1, 0), values, Next);
  }
  std::int64_t Target(int N) const {
    // at() throws if the entry has no parameter values, so a wrong entry number fails the test
    // instead of reading past the list.
    return Table->GetCommandTableEntry(N).FMotionCmdParValueList.at(0).FActInt64Value;
  }
  bool Defined(int N) const { return Table->GetCommandTableEntry(N).FCmdExistingOnPC; }
  void Select(std::initializer_list<int> Entries, bool Cut) {
    // The entries are gathered between Begin and one of the two End calls, and the End call
    // decides whether a later paste leaves the sources or removes them.
    Table->BeginMultiSelection();
    for (int n : Entries) Table->AddToMultiSelection(n);
    Cut ? Table->EndMultiSelectionForCut() : Table->EndMultiSelectionForCopy();
  }
  TRef<TSLDictionary> Saved() const {
    // A fresh dictionary per call, since saving a second time into the same one throws.
    auto dict = MakeRef<TSLDictionary>();
    Table->SaveTableToDict(*dict);
    return dict;
  }
  // Entries count from 1 and the array from 0, so entry 3 is at index 2. The reference points into
  // Dict: changing the record changes what a later load reads, and the caller must keep the
  // dictionary alive meanwhile.
  TSLRecord& SavedRecord(TSLDictionary& Dict, int N) {
    return *CheckedCast<TSLRecord>(
        CheckedCast<TSLArray>(Dict.GetObjWithName(u"CommandTableArray"))->GetObjAtIndex(N - 1));
  }

  TempFolder Temp;
  std::vector<std::string> Shown;
  TMotionCmdCatalogue Catalogue;
  std::unique_ptr<TestTable> Table;
};

TEST_F(CommandTableTest, SizeComesFromTheDriveAndIsBoundedBy255) {
  // A size of -1 gives the full 255 and 300 is cut to 255, while 100 is taken as it is.
  for (const auto& [named, size] : {std::pair{-1, 255}, {100, 100}, {300, 255}}) {
    TestTable table;
    table.InitCommandTableArray(&Catalogue, named);
    EXPECT_EQ(table.GetMaxNumOfEntries(), size);
    // The size is itself a valid entry number, as entries count from 1; the first one refused is
    // size + 1.
    EXPECT_NO_THROW(table.GetCommandTableEntry(size));
    EXPECT_THROW(table.GetCommandTableEntry(size + 1), std::out_of_range);
  }
  Table->InitCommandTableArray(&Catalogue, 100);
  // No entry was defined, so the 100 records show that undefined entries are saved too.
  EXPECT_EQ(CheckedCast<TSLArray>(Saved()->GetObjWithName(u"CommandTableArray"))->GetCount(), 100);
}

TEST_F(CommandTableTest, CopyPasteMovesChainsInsideTheSelection) {
  Table->InitCommandTableArray(&Catalogue, -1);
  Define(2, 200, 3);
  Define(3, 300);
  Define(4, 400, 9);
  Select({2, 3, 4}, false);
  EXPECT_TRUE(Table->MultiSelectionValid());
  EXPECT_EQ(Table->MultiSelectionNoOfEntries(), 3);
  // Define has marked the table modified; clearing that here makes the later check speak for the
  // paste alone.
  Table->SetModified(false);
  Table->PasteMultiSelection(10);
  EXPECT_EQ((std::vector{Target(10), Target(11), Target(12)}), (std::vector<std::int64_t>{200, 300, 400}));
  // The paste shifts entries by 10 - 2 = 8. Entry 2 ran 3, which is in the selection, so its copy
  // runs 3 + 8 = 11; entry 4 ran 9, outside the selection, so its copy still runs 9.
  EXPECT_EQ(Table->GetCommandTableEntry(10).FNextSeqCmdID, 11);
  EXPECT_EQ(Table->GetCommandTableEntry(12).FNextSeqCmdID, 9);
  EXPECT_EQ(Table->GetCommandTableEntry(10).FCmdName, "Move2");
  EXPECT_TRUE(Defined(2) && Defined(3) && Defined(4));
  EXPECT_TRUE(Table->Modified());
  EXPECT_FALSE(Table->MultiSelectionValid());
}

TEST_F(CommandTableTest, CutPasteOverlappingBackwardsLeavesTheTailUndefined) {
  Table->InitCommandTableArray(&Catalogue, -1);
  Define(5, 500, 6);
  Define(6, 600);
  Select({5, 6}, true);
  // The shift is -1, so entry 5 is both a source and a destination: 5 goes to 4 and 6 to 5.
  // Removing the cut sources must spare the new entry 5, which leaves 6 as the one undefined.
  Table->PasteMultiSelection(4);
  EXPECT_EQ(Target(4), 500);
  EXPECT_EQ(Table->GetCommandTableEntry(4).FNextSeqCmdID, 5);
  EXPECT_EQ(Target(5), 600);
  EXPECT_TRUE(Defined(5));
  EXPECT_FALSE(Defined(6));
}

TEST_F(CommandTableTest, PasteBeyondTheEndOrOntoItselfChangesNothing) {
  Table->InitCommandTableArray(&Catalogue, -1);
  for (int n : {250, 251, 252}) Define(n, n);
  Select({250, 251, 252}, false);
  Table->SetModified(false);
  // Three entries from 254 would need 254 to 256, one past the limit. Nothing is written, not even
  // the two that would fit, and the selection stays for another try.
  Table->PasteMultiSelection(254);
  EXPECT_EQ(Shown, (std::vector<std::string>{"The information cannot be pasted! (table size limit)"}));
  EXPECT_FALSE(Defined(254) || Defined(255));
  EXPECT_TRUE(Table->MultiSelectionValid());
  Table->PasteMultiSelection(250);
  EXPECT_TRUE(Table->MultiSelectionValid());
  EXPECT_FALSE(Table->Modified());
}

TEST_F(CommandTableTest, DeletingAnUndefinedEntryEndsTheSelectionButMarksNothing) {
  Table->InitCommandTableArray(&Catalogue, -1);
  Define(1, 1);
  Select({1}, false);
  Table->SetModified(false);
  // Entry 7 was not defined and is not in the selection, yet the call still ends the selection of
  // entry 1.
  Table->DeleteTableEntry(7);
  EXPECT_FALSE(Table->Modified());
  EXPECT_FALSE(Table->MultiSelectionValid());
}

TEST_F(CommandTableTest, SavedTableHasOneRecordPerEntry) {
  Table->InitCommandTableArray(&Catalogue, -1);
  Define(3, 0x12345678, 1);
  auto dict = Saved();
  // 42753 is A701h, the version word that the drive test finds in flash as the bytes 01 A7. An
  // undefined entry has an empty parameter array, where a defined one has 16 words.
  EXPECT_EQ(Text(SavedRecord(*dict, 1).Data()), "[A #0 42753 '' -1 -1 [A ] -1 ] ");
  const TSLRecord& third = SavedRecord(*dict, 3);
  EXPECT_TRUE(third.GetBoolWithName(u"EntryDefined"));
  EXPECT_EQ(third.GetStrWithName(u"Name"), u"Move3");
  EXPECT_EQ(third.GetIntWithName(u"MotionCmdMasterID"), 1);
  const auto* words = CheckedCast<TSLArray>(third.GetObjWithName(u"MotionCmdParArray"));
  ASSERT_EQ(words->GetCount(), 16);
  // Target at byte 2 of the command: the first two words of the parameter image.
  EXPECT_EQ(words->GetIntAtIndex(0), 0x5678);
  EXPECT_EQ(words->GetIntAtIndex(1), 0x1234);
  // The next parameter starts in the third word. 100000 is 186A0h, so its low word is 86A0h, or
  // 34464.
  EXPECT_EQ(words->GetIntAtIndex(2), 100000 & 0xFFFF);
  EXPECT_THROW(Table->SaveTableToDict(*dict), std::exception);
}

TEST_F(CommandTableTest, CustomIdsTurnIntoKnownCommandsAndUnknownOnesStayCustom) {
  Table->InitCommandTableArray(&Catalogue, -1);
  ASSERT_NE(Table->CustomMotionCmd(), nullptr);
  std::vector<TMotionCmdParValue> raw;
  Table->InitMotionCmdParListForNewCmd(Table->CustomMotionCmd(), raw);
  raw[0].FActInt64Value = 0x00020004;  // curve 4 at offset 2
  // The ids 4 and 0 are in the catalogue, so the entry becomes that command and the raw value is
  // split by its parameters: the low word of 00020004h gives the 4. The ids 55h and 3 are not
  // there, so entry 2 keeps the value whole.
  Table->SetCustomCmdTableEntryData(1, "known", 4, 0, raw, -1);
  Table->SetCustomCmdTableEntryData(2, "unknown", 0x55, 3, raw, -1);
  EXPECT_EQ(Table->GetCommandTableEntry(1).FMotionCmd, Command(4, 0));
  EXPECT_EQ(Table->GetCommandTableEntry(1).FMotionCmdParValueList[0].FActInt64Value, 4);
  EXPECT_EQ(Table->GetCommandTableEntry(2).FMotionCmd, Table->CustomMotionCmd());

  auto dict = Saved();
  TestTable loaded;
  loaded.InitCommandTableArray(&Catalogue, -1);
  loaded.LoadTableFromDict(*dict);
  EXPECT_EQ(loaded.GetCommandTableEntry(1).FMotionCmd, Command(4, 0));
  EXPECT_EQ(loaded.GetCommandTableEntry(1).FCustomMotionCmdMasterID, 0);
  const TCommandTableEntry& custom = loaded.GetCommandTableEntry(2);
  EXPECT_EQ(custom.FMotionCmd, loaded.CustomMotionCmd());
  EXPECT_EQ((std::pair{custom.FCustomMotionCmdMasterID, custom.FCustomMotionCmdSubID}), (std::pair{0x55, 3}));
  EXPECT_EQ(custom.FMotionCmdParValueList[0].FActInt64Value, 0x00020004);
  EXPECT_EQ(custom.FCmdName, "unknown");
}

TEST_F(CommandTableTest, FloatsAndLateFirstValuesSurviveSaveAndLoad) {
  Table->InitCommandTableArray(&Catalogue, -1);
  std::vector<TMotionCmdParValue> values;
  Table->InitMotionCmdParListForNewCmd(Command(7, 0), values);
  // Going through uint32 leaves the upper half of the 64-bit value zero although the float is
  // negative: BA83126Fh. A load that extended the sign would fail the comparison below.
  const std::int64_t bits = std::bit_cast<std::uint32_t>(-1.0e-3f);
  values[0].FActInt64Value = bits;
  Table->SetTableEntryData(1, "float", Command(7, 0), values, -1);
  // Refills the same list for a command with two parameters, so values[1] exists from here on.
  Table->InitMotionCmdParListForNewCmd(Command(7, 1), values);
  values[0].FActInt64Value = -2;
  values[1].FActInt64Value = 0xDEADBEEF;
  Table->SetTableEntryData(2, "late", Command(7, 1), values, -1);

  auto dict = Saved();
  // The first value sits at byte 6: word 2 of the image, not word 0.
  const auto* words = CheckedCast<TSLArray>(SavedRecord(*dict, 2).GetObjWithName(u"MotionCmdParArray"));
  EXPECT_EQ(words->GetIntAtIndex(0), 0);
  // The image starts at byte 2 of the command, so byte 6 is word (6 - 2) / 2 = 2, and -2 in 16
  // bits is FFFEh.
  EXPECT_EQ(words->GetIntAtIndex(2), 0xFFFE);
  TestTable loaded;
  loaded.InitCommandTableArray(&Catalogue, -1);
  loaded.LoadTableFromDict(*dict);
  EXPECT_EQ(loaded.GetCommandTableEntry(1).FMotionCmdParValueList[0].FActInt64Value, bits);
  const auto& late = loaded.GetCommandTableEntry(2).FMotionCmdParValueList;
  // The types decide how the words widen again: SInt16 turns FFFEh back into -2, while UInt32
  // keeps DEADBEEFh positive.
  EXPECT_EQ((std::vector{late[0].FActInt64Value, late[1].FActInt64Value}), (std::vector<std::int64_t>{-2, 0xDEADBEEF}));
}

TEST_F(CommandTableTest, BadRecordsAreReportedAndStayUndefined) {
  Table->InitCommandTableArray(&Catalogue, 10);
  for (int n = 1; n <= 6; ++n) Define(n, n);
  auto dict = Saved();
  SavedRecord(*dict, 4).SetIntWithName(u"EntryVersionID", -1);
  // A record without its parameter array raises; the bracket is closed all the same.
  SavedRecord(*dict, 6).SetObjWithName(u"MotionCmdParArray", nullptr);
  TestTable loaded;
  loaded.InitCommandTableArray(&Catalogue, 10);
  // Entry 4 is reported and skipped, and loading goes on to 5; entry 6 then throws out of the
  // load. What was read before the throw stays in the table.
  EXPECT_ANY_THROW(loaded.LoadTableFromDict(*dict));
  EXPECT_EQ(Shown, (std::vector<std::string>{"Entry with ID 4 could not be imported! Unknown Entry Version ID!"}));
  EXPECT_FALSE(loaded.GetCommandTableEntry(4).FCmdExistingOnPC);
  EXPECT_TRUE(loaded.GetCommandTableEntry(5).FCmdExistingOnPC);
  EXPECT_TRUE(loaded.Provider().UpdateRequest());
}

}  // namespace
}  // namespace vt::test
