// The display settings' axes and the print list: its default items from the drive's
// parameters and variables, its numbered keys and the UPID texts of the printout.
#include "VariableServiceFixture.h"
#include "oscilloscope/DisplaySettings.h"
#include "oscilloscope/PrintSettings.h"
#include "runtime/settings/ApplicationState.h"
#include "sl/values/Arrays.h"

using namespace vt;

namespace {

// Expected results are written as SL text and compared after encoding, so key order in a
// dictionary counts as much as its values.
class DisplaySettingsTest : public vt::test::VariableServiceTest {
 protected:
  TRef<TSLDictionary> SlDict(const std::string& Text) {
    return TRef<TSLDictionary>(CheckedCast<TSLDictionary>(Sl(Text)));
  }
  // Colours start at 1 because an axis that was not read has colour 0. Axes(2) ends in "[A [D
  // /Color 1 /Visible #1 ] [D /Color 2 /Visible #1 ]]]".
  static std::string Axes(int Count) {
    std::string text = "[D /AxisXInfo [D /DivWidth 0.5 ] /DisplayInfoArr [A";
    for (int i = 0; i < Count; ++i) text += " [D /Color " + std::to_string(i + 1) + " /Visible #1 ]";
    return text + "]]";
  }
};

TEST_F(DisplaySettingsTest, EightYAxesWhateverTheDictionaryHolds) {
  struct Case {
    int Given, Read;
  };
  // More entries than axes, fewer, and none: of 10 entries the last two are dropped, and with 3
  // the axes 3 to 7 stay at colour 0 and invisible.
  for (const Case c : {Case{10, 8}, Case{3, 3}, Case{0, 0}}) {
    const TDisplaySettings display(SlDict(Axes(c.Given)).get());
    ASSERT_EQ(display.YAxisCount(), 8);
    EXPECT_EQ(display.FAxisXDisInfo.FDivWidth, 0.5);
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(display.GetAxisDisInfoAt(i).FColor, i < c.Read ? i + 1 : 0) << c.Given << " axis " << i;
      EXPECT_EQ(display.GetAxisDisInfoAt(i).FVisible, i < c.Read);
    }
  }
  EXPECT_THROW_MSG(TDisplaySettings().GetAxisDisInfoAt(8), "List index out of bounds (8)");
}

TEST_F(DisplaySettingsTest, SavingWritesOverWhatTheTargetHolds) {
  TDisplaySettings display;
  // The target below has an entry for axis 0 only, so axis 1 shows that values also reach entries
  // the save has to create.
  display.GetAxisDisInfoAt(1).FDispUnit = "mm";
  display.FAxisXDisInfo.FVisible = true;
  // Keys present keep their place and other keys stay; the array grows to eight.
  const TRef<TSLDictionary> target = SlDict("[D /DisplayInfoArr [A [D /Visible #1 /Extra 1 ] ] /AxisXInfo [D ] ]");
  display.SaveDataToDict(*target);
  EXPECT_EQ(Text(target->GetObjWithName(u"AxisXInfo")),
            Text(Sl("[D /Color 0 /DivWidth 1.0 /Offset 0.0 /DispUnit '' /Visible #1 ]")));
  const auto* axes = CheckedCast<TSLArray>(target->GetObjWithName(u"DisplayInfoArr"));
  ASSERT_EQ(axes->GetCount(), 8);
  // "Visible" stays first because it was there already, with its #1 overwritten by axis 0's #0.
  // "Extra" is kept, and the missing keys follow in the order they are written.
  EXPECT_EQ(Text(axes->GetObjAtIndex(0)),
            Text(Sl("[D /Visible #0 /Extra 1 /Color 0 /DivWidth 1.0 /Offset 0.0 /DispUnit '' ]")));
  const TDisplaySettings read(target.get());
  EXPECT_EQ(read.GetAxisDisInfoAt(1).FDispUnit, "mm");
  EXPECT_TRUE(read.FAxisXDisInfo.FVisible);
}

class PrintSettingsTest : public vt::test::VariableServiceTest {
 protected:
  void SetUp() override {
    VariableServiceTest::SetUp();
    // Two of the default UPIDs are parameters, the motor's one is a variable; 0x1000 is
    // a parameter the user may add.
    Load({Record("Value", 0x0410, 1, "DC Link Voltage", {{"Value", "0"}}),
          Record("Value", 0x041A, 1, "Drive Temp", {{"Value", "0"}}),
          Record("Value", 0x1000, 1, "Added", {{"Value", "0"}})});
    Build({Section(70000, 1, "Motor"), Variable("SInt16", 0x18A0, "Temperature")});
  }
  // Starts from an empty dictionary, so the result holds just the keys the save writes, in its
  // order.
  TRef<TSLDictionary> Saved(const TPrintSettings& Print) {
    const TRef<TSLDictionary> dict = MakeRef<TSLDictionary>();
    Print.SaveDataToDict(*dict);
    return dict;
  }
};

TEST_F(PrintSettingsTest, DefaultItemsAreThoseTheDriveHas) {
  // Without a dictionary the list starts empty; the defaults come only with InitDefaultList.
  TPrintSettings print(nullptr, Service, Variables);
  EXPECT_EQ(print.Count(), 0);
  print.InitDefaultList(Service, Variables);
  // DefaultLength is the index of the last default item, not a count: three defaults give 2.
  EXPECT_EQ(print.DefaultLength, 2);
  EXPECT_EQ(print.CommentAddresList, (std::vector<std::int32_t>{0x0410, 0x041A, 0x18A0}));
  // The motor item's name is not the variable's bare caption, which is "Temperature".
  EXPECT_EQ(print.CommentNameList, (std::vector<std::string>{"DC Link Voltage", "Drive Temp", "Mot Temperature"}));
  print.InitDefaultList(Service, Variables);  // filled already
  EXPECT_EQ(print.Count(), 3);

  print.AddItem(0x1000, *Service);
  print.CommentDataList[0] = "560 V";
  print.CommentDataList[3] = "7";
  const TRef<TSLDictionary> saved = Saved(print);
  // "Length" is the last index, 3 for four items. Items 0 to DefaultLength save only their value
  // (C); later ones also save address (A) and name (B), here 4096 for 0x1000.
  EXPECT_EQ(Text(saved.get()), Text(Sl("[D /Length 3 /C0 '560 V' /C1 '' /C2 '' /A3 4096 /B3 'Added' /C3 '7' ]")));

  // The defaults' addresses and names are not in the dictionary, so reading needs the same service
  // and variables to rebuild them.
  const TPrintSettings read(saved.get(), Service, Variables);
  EXPECT_EQ(read.CommentAddresList, print.CommentAddresList);
  EXPECT_EQ(read.CommentNameList, print.CommentNameList);
  EXPECT_EQ(read.CommentDataList, print.CommentDataList);
  // An added item whose parameter the drive lacks is left out.
  saved->SetIntWithName(u"A3", 0x2000);
  EXPECT_EQ(TPrintSettings(saved.get(), Service, Variables).Count(), 3);
  // A missing key is an error even though A3 still names a parameter the drive lacks, an item that
  // would otherwise be skipped.
  saved->DelObjWithName(u"B3");
  EXPECT_THROW(TPrintSettings(saved.get(), Service, Variables), Exception);
}

TEST_F(PrintSettingsTest, NineItemsSaveTheDefaultsValuesAndTheAddedItemsWhole) {
  TPrintSettings print(nullptr, nullptr, nullptr);
  // Makes items 0 to 6 defaults, leaving 7 and 8 as added items with all three keys.
  print.DefaultLength = 6;
  for (int i = 0; i < 9; ++i) {
    print.CommentAddresList.push_back(0x1000 + i);
    print.CommentNameList.push_back("n" + std::to_string(i));
  }
  print.CommentDataList = {"v0"};  // shorter: the rest read as empty
  const TRef<TSLDictionary> saved = Saved(print);
  std::vector<std::string> keys;
  for (int i = 0; i < saved->GetCount(); ++i) keys.push_back(WideToAnsi(saved->GetNameAtIndex(i)));
  EXPECT_EQ(keys, (std::vector<std::string>{"Length", "C0", "C1", "C2", "C3", "C4", "C5", "C6", "A7", "B7", "C7", "A8",
                                            "B8", "C8"}));
  EXPECT_EQ(saved->GetIntWithName(u"Length"), 8);
  EXPECT_EQ(saved->GetStrWithName(u"C0"), u"v0");
  EXPECT_EQ(saved->GetStrWithName(u"C8"), u"");
  // An empty list has the last index -1.
  EXPECT_EQ(Text(Saved(TPrintSettings(nullptr, nullptr, nullptr)).get()), Text(Sl("[D /Length -1 ]")));

  // The value list held one entry, the deleted item's, so it ends up empty while eight addresses
  // and names remain.
  print.DeletItem(0);
  EXPECT_EQ(print.Count(), 8);
  EXPECT_TRUE(print.CommentDataList.empty());
  TPrintSettings copy(nullptr, nullptr, nullptr);
  copy.SetProperties(print);
  EXPECT_EQ(copy.CommentNameList, print.CommentNameList);
  // The copy's value list is filled up with empty texts to one per item.
  EXPECT_EQ(copy.CommentDataList, std::vector<std::string>(8));
  EXPECT_EQ(copy.DefaultLength, 0);
}

TEST_F(PrintSettingsTest, PrintoutColumns) {
  TPrintSettings print(nullptr, nullptr, nullptr);
  print.CommentAddresList = {1020, 130, 131, 0x1000};
  print.CommentNameList = {"stored", "Seconds", "Hours", "own"};
  print.CommentDataList = {"x"};
  print.DriveSeconds = 59;
  print.DriveHours = 1234;
  // The display mode is shared program state, so it is put back below. The checks between are
  // EXPECTs, which let the test go on to that line when they fail.
  const AnsiString mode = ApplicationState().UPIDDispMode;
  ApplicationState().UPIDDispMode = "HEX";
  // Column 2 is the UPID: 1020 is 3FC in hexadecimal, padded to four digits.
  EXPECT_EQ(print.ParameterInfoText(Service, 0, 2), "03FCh");
  ApplicationState().UPIDDispMode = "DEC";
  EXPECT_EQ(print.ParameterInfoText(Service, 0, 2), "1020");
  ApplicationState().UPIDDispMode = mode;
  EXPECT_EQ(print.ParameterInfoText(Service, 0, 1), "");  // no such parameter: not the stored caption
  // The drive has no parameter 130 either, but this item keeps its stored name.
  EXPECT_EQ(print.ParameterInfoText(Service, 1, 1), "Seconds");
  // For a parameter the drive has, its own caption wins over the stored "own".
  EXPECT_EQ(print.ParameterInfoText(Service, 3, 1), "Added");
  EXPECT_EQ(print.ParameterInfoText(Service, 0, 3), "x");
  // Items 130 and 131 take their values from DriveSeconds and DriveHours; the value list has no
  // entry for them.
  EXPECT_EQ(print.ParameterInfoText(Service, 1, 3), "59");
  EXPECT_EQ(print.ParameterInfoText(Service, 2, 3), "1234");
  EXPECT_EQ(print.ParameterInfoText(Service, 3, 3), "");
}

}  // namespace
