// Radio and enumeration parameters from small description records: the width tables,
// option look-ups, selection through an option, the RAM copy, texts, value bytes, the
// unit system set by a batched value, and records that fail.
#include <gtest/gtest.h>

#include "ParameterTreeFixture.h"
#include "TestUtil.h"
#include "parameters/values/EnumParameters.h"
#include "parameters/values/RadioParameters.h"

namespace vt::test {
namespace {

// Fixture that builds one choice directory with its options per call of Choice; Option then finds
// the options by UPID. Both rely on Base, so Option reaches only the options of the latest
// directory, and a test must finish with one directory's options before making the next.
class ChoiceParameters : public ParameterTreeTest {
 protected:
  // A directory of the type with options of the child type (caption and value each),
  // committed to Value unless Value is negative. Each call takes UPIDs of its own.
  template <class Directory>
  Directory* Choice(const std::string& DirType, const std::string& ChildType,
                    const std::vector<std::pair<std::string, int>>& Options, int Value,
                    const std::vector<TField>& Fields = {}) {
    // The caller's fields follow this default, so a test may name DefValue again, as the EnumDir32
    // case does with an empty text.
    std::vector<TField> fields = {{"DefValue", "0"}};
    fields.insert(fields.end(), Fields.begin(), Fields.end());
    // The first directory gets UPID 10 and its options 11, 12 and so on; the second starts at 20.
    // A directory can therefore have at most nine options before their UPIDs meet the next
    // directory's.
    Base += 10;
    std::vector<std::string> records = {Record(DirType, Base, 1, "Mode", fields)};
    int upid = Base + 1;
    // The options sit at level 2, below the directory at level 1, with consecutive UPIDs in list
    // order. Option depends on that numbering.
    for (const auto& [caption, value] : Options)
      records.push_back(Record(ChildType, upid++, 2, caption, {{"ChildValue", std::to_string(value)}}));
    Load(records);
    // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
    // this function returns a pointer. The text after << is evaluated only on failure, so front()
    // is not called on an empty list.
    EXPECT_TRUE(Shown.empty()) << Shown.front();
    // Null when the record made no node or one of another class; callers use the pointer without a
    // check of their own.
    auto* directory = dynamic_cast<Directory*>(Find(Base));
    // A negative Value leaves the directory unread, for tests that start without a valid value. A
    // test that wants -1 committed sets and commits it itself.
    if (directory && Value >= 0) {
      // SetValue fills only the pending value; CopyTempToData makes it the committed one that
      // option look-ups use.
      directory->SetValue(Value);
      directory->CopyTempToData();
    }
    return directory;
  }
  // The option at Index of the last directory made.
  TParameter* Option(int Index) const { return Find(Base + 1 + Index); }

  // GoogleTest makes a new fixture object for each test, so the numbering starts over at 10 in
  // every test.
  int Base = 0;
};

// Each row loads one directory with one option and checks the class made for the record type, its
// texts and its size.
TEST_F(ChoiceParameters, WidthTables) {
  const struct {
    const char *dirType, *childType, *typeStr, *dirObj, *childTypeStr, *childObj, *dirClass, *childClass;
    // Size of the directory's value in bytes; the bit directory holds a word, hence 2.
    int size;
  } cases[] = {
      {"RadioDir8", "RadioChild8", "UInt8", "UInt8 RadioDir Parameter", "UInt8", "UInt8 RadioChild",
       "TRadioDir8Parameter", "TRadioChild8Parameter", 1},
      {"RadioDir16", "RadioChild", "UInt16", "UInt16 RadioDir Parameter", "UInt16", "UInt16 RadioChild",
       "TRadioDir16Parameter", "TRadioChild16Parameter", 2},
      {"RadioDir32", "RadioChild32", "UInt32", "UInt32 RadioDir Parameter", "UInt32", "UInt32 RadioChild",
       "TRadioDir32Parameter", "TRadioChild32Parameter", 4},
      {"RadioDirBit", "RadioChildBit", "Bit", "Bit RadioDir Parameter", "Bit", "Bit RadioChild",
       "TRadioDirBitParameter", "TRadioChildBitParameter", 2},
      {"EnumDir8", "EnumChild8", "UInt8 Enumerator", "UInt8 Enumerator Parameter", "UInt8", "UInt8 EnumChild",
       "TEnumDir8Parameter", "TEnumChild8Parameter", 1},
      {"EnumDir16", "EnumChild16", "UInt16 Enumerator", "UInt16 Enumerator Parameter", "UInt16", "EnumChild16",
       "TEnumDir16Parameter", "TEnumChild16Parameter", 2},
      {"EnumDir32", "EnumChild32", "UInt32 Enumerator", "UInt32 Enumerator Parameter", "UInt32", "EnumChild32",
       "TEnumDir32Parameter", "TEnumChild32Parameter", 4},
  };
  // Each row takes two UPIDs, directory and option: 100 and 101 for the first, 112 and 113 for the
  // seventh.
  int upid = 100;
  for (const auto& c : cases) {
    Load({Record(c.dirType, upid, 1, "Dir", {{"DefValue", "0"}}),
          Record(c.childType, upid + 1, 2, "Option", {{"ChildValue", "1"}})});
    ASSERT_TRUE(Shown.empty()) << Shown.front();
    TParameter* dir = Find(upid);
    TParameter* child = Find(upid + 1);
    // EXPECT_STREQ compares the characters; EXPECT_EQ on two C strings would compare their
    // addresses.
    EXPECT_STREQ(dir->ClassName(), c.dirClass);
    EXPECT_STREQ(child->ClassName(), c.childClass);
    EXPECT_EQ(dir->TypeStr(), c.typeStr);
    EXPECT_EQ(dir->PropList().FObjType, c.dirObj);
    EXPECT_EQ(child->TypeStr(), c.childTypeStr);
    EXPECT_EQ(child->PropList().FObjType, c.childObj);
    EXPECT_EQ(dir->GetSize(), c.size) << c.dirType;
    EXPECT_TRUE(child->IsChild());
    upid += 2;
  }
}

TEST_F(ChoiceParameters, RadioOptionsFollowTheWholeValue) {
  auto* dir = Choice<TRadioDir16Parameter>("RadioDir16", "RadioChild", {{"Off", 0}, {"On", 1}, {"Also on", 1}}, 1);
  TParameter* off = Option(0);
  TParameter* on = Option(1);
  EXPECT_EQ(dir->GetSelectedChild(), on);  // the first of equal values
  EXPECT_TRUE(on->GetBoolValue());
  EXPECT_TRUE(Option(2)->GetBoolValue());
  EXPECT_FALSE(off->GetBoolValue());
  std::vector<TParameter*> options;
  dir->GetChildList(options);
  EXPECT_EQ(options.size(), 3u);

  // Selecting Off sets the pending value only; the write sends it.
  off->SetScaledValue("true", usSI, "SCALED");
  // Choosing an option puts its own value, here 0, into the directory's pending value, while the
  // committed value stays 1 until a commit.
  EXPECT_EQ(dir->TempCache(), 0);
  EXPECT_EQ(dir->GetValue(), 1);
  // The length is given because a string built from the bare literal would end at the first zero
  // byte and be empty.
  EXPECT_EQ(dir->EncodePendingValue(), std::string("\x00\x00", 2));
  on->SetBoolValue(false);  // an option is never deselected on its own
  EXPECT_EQ(dir->TempCache(), 0);

  // No option has the value 5, so none is selected once it is committed, yet the directory itself
  // accepts it.
  dir->SetValue(5);
  dir->CopyTempToData();
  EXPECT_EQ(dir->GetSelectedChild(), nullptr);
  EXPECT_FALSE(on->GetBoolValue());
  EXPECT_FALSE(off->GetBoolValue());
}

TEST_F(ChoiceParameters, RadioRAMCopyOfAnOptionWrittenWhileRunning) {
  // 0x10F: writable while the drive runs. Choosing an option leaves the working copy as
  // it was; the write taken (here offline, where no telegram goes) sets it.
  auto* dir8 = Choice<TRadioDir8Parameter>("RadioDir8", "RadioChild8", {{"Off", 0}}, 1, {{"AddrUsage", "271"}});
  // Compared with its own earlier content rather than with a fixed number, since only the lack of
  // a change matters here.
  const auto before = dir8->RAMValue();
  Option(0)->SetBoolValue(true);
  EXPECT_EQ(dir8->RAMValue(), before);
  EXPECT_EQ(dir8->TempCache(), 0);
  // Offline the write is taken at once: the pending 0 reaches both the RAM copy and the committed
  // value, which was 1.
  dir8->ProcessModify(nullptr, nullptr, dtOffline);
  EXPECT_EQ(dir8->RAMValue(), 0);
  EXPECT_EQ(dir8->GetIntValue(), 0);

  // The same sequence for 16 bits, starting from 1 again so that 0 is a real change.
  auto* dir16 = Choice<TRadioDir16Parameter>("RadioDir16", "RadioChild", {{"Off", 0}}, 1, {{"AddrUsage", "271"}});
  Option(0)->SetBoolValue(true);
  dir16->ProcessModify(nullptr, nullptr, dtOffline);
  EXPECT_EQ(dir16->RAMValue(), 0);
}

TEST_F(ChoiceParameters, RadioTexts) {
  auto* dir32 = Choice<TRadioDir32Parameter>("RadioDir32", "RadioChild32", {{"Ten", 10}}, 10);
  // HEX pads to four digits even for a 32-bit value, so 10 gives 000Ah; -1 below needs all eight.
  EXPECT_EQ(dir32->GetRawDataStr("HEX"), "000Ah");
  EXPECT_EQ(dir32->GetRawDataStr("DEC"), "10");
  EXPECT_EQ(dir32->GetRawDataStr("SCALED"), "");
  TParameter* ten = Option(0);
  // In SCALED mode an option answers with its caption, in HEX with its value.
  EXPECT_EQ(ten->GetChildValueStr("SCALED"), "Ten");
  EXPECT_EQ(ten->GetChildValueStr("HEX"), "000Ah");
  // Committed by hand, because Choice takes a negative value to mean no commit.
  dir32->SetValue(-1);
  dir32->CopyTempToData();
  EXPECT_EQ(dir32->GetRawDataStr("HEX"), "FFFFFFFFh");
  EXPECT_EQ(dir32->GetIntValue(), -1);
  dir32->SetScaledValue("", usSI, "DEC");  // does nothing
  EXPECT_EQ(dir32->TempCache(), -1);

  auto* bit = Choice<TRadioDirBitParameter>("RadioDirBit", "RadioChildBit", {{"Released", 0}, {"Engaged", 1}}, 1);
  TValueRec rec;
  Option(0)->GetScaledValue(rec, usSI, "SCALED");
  EXPECT_EQ(rec.ValueStr.str(), "");  // not selected
  Option(1)->GetScaledValue(rec, usSI, "DEC");
  EXPECT_EQ(rec.ValueStr.str(), "1");
  Option(1)->GetScaledValue(rec, usSI, "SCALED");
  EXPECT_EQ(rec.ValueStr.str(), "Engaged");
  // The two texts come from the captions of the options for 1 and 0, whichever is selected; in HEX
  // the number is shown instead.
  EXPECT_EQ(bit->GetBitSetValueStr("SCALED"), "Engaged");
  EXPECT_EQ(bit->GetBitClearedValueStr("SCALED"), "Released");
  EXPECT_EQ(bit->GetBitClearedValueStr("HEX"), "0h");
  // Unlike the 32-bit directory above, which ignores an empty entry, the bit directory tries to
  // convert it and throws.
  EXPECT_THROW(bit->SetScaledValue("", usSI, "DEC"), EConvertError);

  // Without an option for 0 there is no caption to take, so a fixed text stands in.
  auto* lone = Choice<TRadioDirBitParameter>("RadioDirBit", "RadioChildBit", {{"Engaged", 1}}, 1);
  EXPECT_EQ(lone->GetBitClearedValueStr("SCALED"), "Bit Cleared");
}

// The directories are loaded but never given a value, so each read must throw. The wording differs
// by width and by value or RAM value, and is pinned for each.
TEST_F(ChoiceParameters, NotValidTextsPerWidth) {
  const struct {
    const char *dirType, *value, *ram;
  } cases[] = {{"RadioDir8", "Parameter not valid", "Parameternot valid"},
               {"RadioDir16", "Parameter not valid", "Parameter not valid"},
               {"RadioDir32", "Parameter with name Mode is not valid", "Parameter with name Mode is not valid"},
               {"EnumDir8", "Parameter with name Mode is not valid", "Parameter with name Mode is not valid"},
               {"EnumDir16", "Parameter not valid", "Parameter not valid"}};
  int upid = 100;
  for (const auto& c : cases) {
    Load({Record(c.dirType, upid, 1, "Mode", {{"DefValue", "0"}})});
    TParameter* dir = Find(upid);
    EXPECT_THROW_MSG(dir->GetIntValue(), c.value);
    EXPECT_THROW_MSG(dir->GetRAMIntValue(), c.ram);
    // The text for the new value is the same for all five types, so it needs no column.
    EXPECT_THROW_MSG(dir->GetRawNewDataStr("DEC"), "Parameter not valid");
    upid += 1;
  }
}

TEST_F(ChoiceParameters, RadioValueBytesAndBatchedValues) {
  // Without options and unread: decoding depends on the width alone, and 7 is accepted although no
  // option has it.
  auto* dir8 = Choice<TRadioDir8Parameter>("RadioDir8", "RadioChild8", {}, -1);
  EXPECT_FALSE(dir8->DecodePendingValue(""));
  EXPECT_FALSE(dir8->DecodePendingValue("\x07\x09"));  // another parameter's value, or garbled
  ASSERT_TRUE(dir8->DecodePendingValue("\x07"));
  dir8->CommitRead();
  EXPECT_EQ(dir8->GetValue(), 7);

  // The unit system's directory sets the device's system from its batched value.
  Units->SetUnitSystem(usMetric);
  // The device is metric beforehand and the default is 2, so a result of usSI can only come from
  // the batched word 1, sent low byte first.
  Load({Record("RadioDir16", 2048, 1, "Units", {{"DefValue", "2"}})});
  Find(2048)->SetMultValue(std::string("\x01\x00", 2), 0);
  EXPECT_EQ(Units->GetUnitSystem(), usSI);
  EXPECT_EQ(static_cast<TRadioDir16Parameter*>(Find(2048))->DataCache(), 1);

  // The bit directory keeps the low byte, sign-extended.
  auto* bit = Choice<TRadioDirBitParameter>("RadioDirBit", "RadioChildBit", {}, -1);
  // Low byte first: 0xFF is kept and 0x01 dropped. 0xFF read as a signed byte is -1, which widened
  // to 16 bits is 0xFFFF.
  bit->SetMultValue(std::string("\xFF\x01", 2), 1);
  EXPECT_EQ(bit->RAMValue(), 0xFFFF);
  bit->SetMultValue(std::string("\x01", 1), 1);  // too short: nothing
  EXPECT_EQ(bit->RAMValue(), 0xFFFF);
}

// Every width keeps a new value for the safety module, not only the 8-bit one.
TEST_F(ChoiceParameters, SafetyValuesOfEveryRadioWidth) {
  auto* dir32 = Choice<TRadioDir32Parameter>("RadioDir32", "RadioChild32", {{"Five", 5}}, 5, {{"AppFlags", "128"}});
  // Entry of a new value fills the bytes for the safety module: 5 as four bytes, lowest first. The
  // option for 5 then reports itself as chosen in the new value.
  dir32->SetScaledNewValue("5", usSI, "DEC");
  EXPECT_EQ(dir32->GetSafetyPar(), std::string("\x05\x00\x00\x00", 4));
  EXPECT_TRUE(dir32->IsSafetyParActual());
  EXPECT_TRUE(Option(0)->GetNewBoolValue());
  // The directory was committed to 5, so reading 6 from both getters shows that this call sets the
  // current value as well as the new one.
  dir32->SetSafetyPar(std::string("\x06\x00\x00\x00", 4), true);
  EXPECT_EQ(dir32->GetNewValue(), 6);
  EXPECT_EQ(dir32->GetValue(), 6);
}

TEST_F(ChoiceParameters, EnumerationEntryAndTexts) {
  auto* dir = Choice<TEnumDir16Parameter>("EnumDir16", "EnumChild16", {{"Zero", 0}, {"Ten", 10}}, 10);
  // The selected option follows the committed value 10, the default option the record's DefValue
  // 0.
  EXPECT_EQ(dir->GetSelectedChild(), Option(1));
  EXPECT_EQ(dir->GetDefaultChild(), Option(0));
  EXPECT_EQ(dir->GetRawDataStr("HEX"), "000Ah");
  EXPECT_EQ(dir->GetRawDataStr("DEC"), "10");
  EXPECT_EQ(dir->GetRawDataStr("SCALED"), "");
  EXPECT_EQ(Option(1)->GetChildValueStr("SCALED"), "Ten");
  EXPECT_EQ(Option(1)->GetChildValueStr("HEX"), "000Ah");
  EXPECT_TRUE(Option(1)->GetValid());  // the directory's

  // 70000 - 65536 = 4464, the part that fits in 16 bits.
  dir->SetScaledValue("70000", usSI, "DEC");  // modulo the width
  EXPECT_EQ(dir->TempCache(), 4464);
  dir->SetScaledValue("", usSI, "DEC");
  EXPECT_EQ(dir->TempCache(), 4464);
  EXPECT_THROW(dir->SetScaledValue("ten", usSI, "DEC"), EConvertError);

  // A commit of the value already held leaves the flags as they are.
  dir->ClrAttrFlag(AttrChanged);
  // The committed value is still 10, as the entries above only changed the pending one. Setting 10
  // replaces the pending 4464, so the commit finds no difference.
  dir->SetValue(10);
  dir->CopyTempToData();
  EXPECT_FALSE(dir->GetAttrFlag(AttrChanged));

  auto* dir32 = Choice<TEnumDir32Parameter>("EnumDir32", "EnumChild32", {{"Big", -2}}, -1, {{"DefValue", ""}});
  EXPECT_EQ(dir32->DefaultValue(), 0u);  // optional for 32 bits
  // 0xFFFFFFFE has the same 32 bits as the option's -2, so the option must be found although one
  // is written unsigned and the other signed.
  dir32->SetValue(0xFFFFFFFE);
  dir32->CopyTempToData();
  EXPECT_EQ(dir32->GetSelectedChild(), Option(0));
  EXPECT_EQ(dir32->EncodePendingValue(), std::string("\xFE\xFF\xFF\xFF", 4));
}

TEST_F(ChoiceParameters, RecordsThatFail) {
  for (const char* type : {"EnumDir16", "EnumDir8", "RadioDir16"}) {
    // Messages pile up in Shown, so it is emptied before each load for the count of one to hold.
    Shown.clear();
    Load({Record(type, 10, 1, "NoDefault")});
    ASSERT_EQ(Shown.size(), 1u) << type;
    EXPECT_NE(Shown[0].find("DefValue"), std::string::npos) << Shown[0];
  }
  Shown.clear();
  // The directory is complete; the single message must come from the option without its
  // ChildValue.
  Load({Record("EnumDir8", 20, 1, "Dir", {{"DefValue", "0"}}), Record("EnumChild8", 21, 2, "NoValue")});
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_NE(Shown[0].find("ChildValue"), std::string::npos) << Shown[0];
  // An option below a directory of another width cannot reach it.
  Shown.clear();
  // RadioChild is the 16-bit option, here below an 8-bit directory. The mismatch surfaces when the
  // option asks its directory for the value.
  Load({Record("RadioDir8", 30, 1, "Dir", {{"DefValue", "0"}}),
        Record("RadioChild", 31, 2, "Other", {{"ChildValue", "0"}})});
  EXPECT_THROW_MSG(Find(31)->GetBoolValue(), "Invalid class typecast");
}

}  // namespace
}  // namespace vt::test
