// What each variable class shows of its raw bytes and stores of an entered text: a
// table of cases per family, and the few cases where a drive variable's unit, an
// enumeration's children or a string's length take part.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "TestUtil.h"
#include "VariableServiceFixture.h"
#include "platform/Exceptions.h"
#include "runtime/settings/ApplicationState.h"
#include "variables/EnumVariables.h"
#include "variables/FloatVariables.h"
#include "variables/IntegerVariables.h"

namespace vt::test {
namespace {

// Bytes from hex digits ("34 12").
std::string Bytes(const std::string& Hex) {
  // Blanks are dropped first, then two digits make one byte, in the order written: "34 12" gives
  // 0x34, 0x12, which a 16-bit variable reads low byte first as 1234h. A single digit left at the
  // end is ignored, and a pair that does not start with a hex digit makes std::stoi throw.
  std::string out;
  std::string digits;
  for (char c : Hex)
    if (c != ' ') digits += c;
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
    out += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
  return out;
}

// SetUp builds one section, and Memory() puts variables without a drive address into it. Tests
// about units, enumerations and strings call Build again with variables of their own and find them
// with ByDevice, not through Dir.
class VariableConversions : public VariableServiceTest {
 protected:
  void SetUp() override {
    VariableServiceTest::SetUp();
    Build({Section(70000, 1, "Values")});
    Dir = Variables->GetDirItem(1);
  }
  // A memory variable of the class in the mode; Scale, unit text and bit as given.
  TVarItem* Memory(const char* Type, const char* Mode, double Scale = 1.0, const char* Unit = "", int Bit = 0) {
    // Name, caption and class are the same text, so a table with several rows of one class creates
    // several variables of one name in the section. The fields are set afterwards, before any data
    // arrives.
    TVarItem* item = Dir->CreateVar(Type, Type, Type, -1, vstMemory);
    item->FDisplayMode = Mode;
    item->FScale = Scale;
    item->FUnitStr = Unit;
    item->FBitAddr = static_cast<std::uint8_t>(Bit);
    return item;
  }

  TDirItem* Dir = nullptr;
};

// The last three fields have defaults, so a row gives them only where a scale, a unit or a bit
// matters.
struct TShowCase {
  const char* Type;
  const char* Mode;
  const char* Raw;
  const char* Shown;
  double Scale = 1.0;
  const char* Unit = "";
  int Bit = 0;
};

TEST_F(VariableConversions, EachClassShowsItsBytes) {
  // Bytes come low first. "19 00" is 25, which a scale of 0.5 shows as 12.5. "00 00 C0 3F" is the
  // pattern 3FC00000h, the float 1.5, and as a plain number 1069547520. For bit 9, "00 02" is
  // 0200h and has it set, while "00 01" is 0100h, which is bit 8, and shows FALSE.
  const TShowCase cases[] = {
      {"UInt16", "HEX", "34 12", "1234h"},
      {"UInt16", "DEC", "34 12", "4660"},
      {"UInt16", "BIN", "34 12", "0001001000110100"},
      {"UInt16", "ASCII", "34 12", ""},
      {"SInt16", "DEC", "FF FF", "-1"},
      {"SInt16", "HEX", "FF FF", "FFFFh"},
      {"SInt8", "HEX", "80", "80h"},
      {"UInt16", "SCALED", "19 00", "12.5 mm", 0.5, "mm"},
      {"SInt48", "DEC", "FF FF FF FF FF FF", "-1"},
      {"SInt48", "HEX", "FF FF FF FF FF FF", "FFFFFFFFFFFFh"},
      {"UInt48", "HEX", "01 00 00 00 00 00", "000000000001h"},
      {"UInt64", "DEC", "FF FF FF FF FF FF FF FF", "18446744073709551615"},
      {"SInt64", "DEC", "FF FF FF FF FF FF FF FF", "-1"},
      {"FloatIEEE754", "SCALED", "00 00 C0 3F", "1.5"},
      {"FloatIEEE754", "HEX", "00 00 C0 3F", "3FC00000h"},
      {"FloatIEEE754", "DEC", "00 00 C0 3F", "1069547520"},
      {"FloatIEEE754", "BIN", "00 00 C0 3F", "00111111110000000000000000000000"},
      {"DoubleIEEE754", "HEX", "00 00 00 00 00 00 F0 3F", "3FF0000000000000h"},
      {"DoubleIEEE754", "SCALED", "00 00 00 00 00 00 F0 3F", "1"},
      {"Bool", "HEX", "01 00", "TRUE"},
      {"Bool", "DEC", "00 01", "FALSE"},  // only the first byte counts
      {"Bool16", "HEX", "00 02", "TRUE", 1.0, "", 9},
      {"Bool16", "HEX", "00 01", "FALSE", 1.0, "", 9},
  };
  for (const TShowCase& c : cases) {
    SCOPED_TRACE(std::string(c.Type) + " " + c.Mode + " " + c.Raw);
    // A new variable for each row, so the empty text before the first data is checked for each
    // class and mode.
    TVarItem* item = Memory(c.Type, c.Mode, c.Scale, c.Unit, c.Bit);
    EXPECT_EQ(item->GetValueStr(), "");  // nothing read yet
    item->SetDataCache(Bytes(c.Raw));
    EXPECT_EQ(item->GetValueStr(), c.Shown);
  }
}

TEST_F(VariableConversions, RawTextsIgnoreTheDisplayMode) {
  struct TCase {
    const char* Type;
    const char* Raw;
    const char* Mode;
    const char* Text;
  };
  // In "ASCII" the high byte comes first and a zero byte becomes a dot: "00 12" gives 12h and ".".
  // A Bool is 1 here with its second byte set, "00 01", although GetValueStr shows the same bytes
  // as FALSE. The float's pattern is read without sign, hence 4294967295.
  const TCase cases[] = {
      {"UInt16", "34 12", "ASCII", "\x12\x34"},        {"UInt16", "00 12", "ASCII", "\x12."},
      {"UInt16", "34 12", "DEC", "4660"},              {"FloatIEEE754", "FF FF FF FF", "DEC", "4294967295"},
      {"DoubleIEEE754", "00 00 00 00 00 00 F0 3F", "HEX", "3FF0000000000000h"},
      {"Bool", "00 01", "DEC", "1"},                   {"Bool", "01 00", "HEX", "1h"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Type) + " " + c.Mode);
    // The variable itself stays in "SCALED" while the mode is passed as an argument, so a result
    // in another form can only come from the argument.
    TVarItem* item = Memory(c.Type, "SCALED");
    // Without data the raw text is "---", where GetValueStr gives an empty one.
    EXPECT_EQ(item->GetRawDataStr(c.Mode), "---");  // nothing read yet
    item->SetDataCache(Bytes(c.Raw));
    EXPECT_EQ(item->GetRawDataStr(c.Mode), c.Text);
  }
}

// Stored decides what a row expects: bytes for an entry taken, nullptr for one refused. Scale,
// Unit and Bit follow Error, so a row that needs them has to write out the empty message first.
struct TEntryCase {
  const char* Type;
  const char* Mode;
  const char* Text;
  const char* Stored;  // the bytes; none when the entry is refused
  const char* Error = "";  // the refusal's message; empty: the parser's conversion error
  double Scale = 1.0;
  const char* Unit = "";
  int Bit = 0;
};

TEST_F(VariableConversions, EntriesStoreTheirBytesOrAreRefused) {
  // Scaled entries are divided by the scale: 12.5 / 0.5 = 25 = 19h. 1.25 gives 2.5 and is stored
  // as 2, 1.75 gives 3.5 and is stored as 4. "1e3" stops at the "e", so 1 / 0.5 = 2. The 48-bit
  // limits are tested just outside: 281474976710656 is 2^48, and -140737488355329 is one below
  // -2^47. A hexadecimal entry is limited by its width, not its sign: FFh fits an SInt8, 1FFh does
  // not.
  const TEntryCase cases[] = {
      // Hexadecimal, with or without "h", "$" and blanks; a signed value as its pattern.
      {"SInt16", "HEX", "FFFFh", "FF FF"},
      {"SInt16", "HEX", "ffff", "FF FF"},
      {"SInt16", "HEX", " FFFF ", "FF FF"},
      {"SInt16", "HEX", "$FFFF", "FF FF"},
      {"SInt8", "HEX", "FFh", "FF"},
      {"SInt16", "HEX", "10000", nullptr, "Value out of 16 bit integer range!"},
      {"SInt8", "HEX", "1FFh", nullptr, "Value out of 8 bit integer range!"},
      {"UInt16", "HEX", "h", nullptr, "Invalid Hexadecimal Value!"},
      {"UInt16", "HEX", "", nullptr, "Invalid Hexadecimal Value!"},
      // Decimal within the class's limits.
      {"UInt8", "DEC", "255", "FF"},
      {"UInt8", "DEC", "256", nullptr, "Value is too big! The maximum is 255"},
      {"UInt8", "DEC", "-1", nullptr, "Value is too small The minimum is 0"},
      {"SInt8", "DEC", "200", nullptr, "Value is too big! The maximum is 127"},
      {"UInt64", "DEC", "-1", "FF FF FF FF FF FF FF FF"},
      {"UInt16", "DEC", "12x", nullptr},
      {"UInt16", "BIN", "101", "05 00"},
      // Scaled through a memory variable's own scale: the number the text begins with,
      // halves to even.
      {"UInt16", "SCALED", "12.5 mm", "19 00", "", 0.5, "mm"},
      {"UInt16", "SCALED", "12.5", "19 00", "", 0.5, "mm"},
      {"UInt16", "SCALED", "12.5xyz", "19 00", "", 0.5, "mm"},
      {"UInt16", "SCALED", "1.25", "02 00", "", 0.5},
      {"UInt16", "SCALED", "1.75", "04 00", "", 0.5},
      {"UInt16", "SCALED", "1e3", "02 00", "", 0.5},
      {"UInt16", "SCALED", " 12.5", nullptr, "", 0.5},
      // A scale of 0 gives no number: refused.
      {"UInt16", "SCALED", "1", nullptr, "", 0.0},
      // A mode the class cannot read takes nothing, instead of storing 0.
      {"UInt16", "ASCII", "5", nullptr, "No value can be entered in display mode 'ASCII'"},
      // 48 bits: hexadecimal as the other widths read it.
      {"UInt48", "HEX", "$FFFFFFFFFFFF", "FF FF FF FF FF FF"},
      {"UInt48", "HEX", "123", "23 01 00 00 00 00"},
      {"UInt48", "HEX", "FFh", "FF 00 00 00 00 00"},
      {"UInt48", "HEX", "$1234567890ABC", nullptr, "Data length to big for this data type"},
      {"UInt48", "DEC", "281474976710656", nullptr, "TUInt48VarItem.DefaultDispStrToInt: value too big"},
      {"UInt48", "DEC", "-1", nullptr, "TUInt48VarItem.DefaultDispStrToInt: value too small"},
      {"SInt48", "DEC", "-1", "FF FF FF FF FF FF"},
      {"SInt48", "DEC", "281474976710656", nullptr, "Value to big for this data type"},
      {"SInt48", "DEC", "-140737488355329", nullptr, "TSInt48VarItem.DefaultDispStrToInt: value too small"},
      // Floating point: the number in "SCALED", the pattern otherwise.
      {"FloatIEEE754", "SCALED", "1.5", "00 00 C0 3F"},
      {"FloatIEEE754", "SCALED", "1.5 mm", nullptr},
      {"FloatIEEE754", "HEX", "3FC00000h", "00 00 C0 3F"},
      {"FloatIEEE754", "HEX", "$3FC00000", "00 00 C0 3F"},
      {"FloatIEEE754", "HEX", "3FC00000000", nullptr, "Data length to big for this data type"},
      {"FloatIEEE754", "HEX", "100000000", nullptr},
      {"FloatIEEE754", "DEC", "4294967295", nullptr, "TFloat32VarItem.DefaultDispStrToInt: value too big"},
      {"FloatIEEE754", "DEC", "-1", "FF FF FF FF"},
      {"FloatIEEE754", "SCALED", "1", nullptr, "", 0.0},
      {"DoubleIEEE754", "SCALED", "1", "00 00 00 00 00 00 F0 3F"},
      // Booleans: the usual words and digits, nothing else.
      {"Bool16", "HEX", "true", "00 02", "", 1.0, "", 9},
      {"Bool16", "HEX", "1", "00 02", "", 1.0, "", 9},
      {"Bool16", "HEX", " On ", "00 02", "", 1.0, "", 9},
      {"Bool16", "HEX", "FALSE", "00 00", "", 1.0, "", 9},
      {"Bool", "DEC", "0", "00 00"},
      {"Bool", "DEC", "off", "00 00"},
      {"Bool", "DEC", "yes", nullptr},
      {"Bool", "DEC", "", nullptr},
  };
  for (const TEntryCase& c : cases) {
    SCOPED_TRACE(std::string(c.Type) + " " + c.Mode + " '" + c.Text + "'");
    TVarItem* item = Memory(c.Type, c.Mode, c.Scale, c.Unit, c.Bit);
    // An accepted entry marks the variable valid by itself, without an answer from a drive.
    if (c.Stored) {
      item->SetValueStr(c.Text);
      EXPECT_EQ(item->GetDataCache(), Bytes(c.Stored));
      EXPECT_TRUE(item->GetValid());
      continue;
    }
    // Kept to show that a refusal comes before the cache is touched: neither the bytes nor the
    // valid flag may change.
    const std::string before = item->GetDataCache();
    // Rows without a message check the exception's type only, since the text then comes from the
    // number parser.
    if (*c.Error)
      EXPECT_THROW_MSG(item->SetValueStr(c.Text), c.Error);
    else
      EXPECT_THROW(item->SetValueStr(c.Text), EConvertError);
    EXPECT_EQ(item->GetDataCache(), before);
    EXPECT_FALSE(item->GetValid());
  }
}

TEST_F(VariableConversions, ADriveVariableScalesThroughItsUnit) {
  // A raw value of 1 is 1 mm in metric and 0.001 m in SI. An entry of 12 mm is therefore stored as
  // 12, 0Ch, and read back as 0.012 in SI.
  Units->Init(Dict("[D /Units [A [D /UUID 1 /UnitName 'Position' /SICaption 'm' /SIOffset 0.0 /SIScale 1.0E-3 "
                   "/MetricCaption 'mm' /MetricOffset 0.0 /MetricScale 1.0 /ImperialCaption 'in' /ImperialOffset 0.0 "
                   "/ImperialScale 1.0]]]"));
  Units->SetUnitSystem(usMetric);
  // The first variable finds its unit through UUID 1; the second has none, and a scaled entry is
  // refused there.
  Build({Section(70000, 1, "Values"), Variable("SInt32", 300, "Position", {{"UUID", "1"}, {"DisplayMode", "'SCALED'"}}),
         Variable("SInt32", 301, "Unitless", {{"DisplayMode", "'SCALED'"}})});
  TVarItem* position = ByDevice(300);
  // Leading blanks and a missing unit are accepted here, whereas a memory variable refuses the
  // blank.
  for (const char* text : {"12 mm", "  12mm ", " 12"}) {
    SCOPED_TRACE(text);
    position->SetValueStr(text);
    EXPECT_EQ(position->GetDataCache(), Bytes("0C 00 00 00"));
  }
  EXPECT_EQ(position->GetValueStr(), "12 mm");
  EXPECT_DOUBLE_EQ(static_cast<TIntVarItem*>(position)->GetFloatValue(), 12.0);
  EXPECT_DOUBLE_EQ(static_cast<TIntVarItem*>(position)->GetSIValue(), 0.012);
  // The unit's case counts: "MM" is not taken for "mm".
  EXPECT_THROW_MSG(position->SetValueStr("12 MM"), "Wrong Unit! Unit 'mm' expected, but 'MM' found!");
  EXPECT_THROW_MSG(ByDevice(301)->SetValueStr("12"), "Unit not found!");
  // Reading a scaled value without a unit gives 0.0 instead of an exception.
  EXPECT_EQ(static_cast<TIntVarItem*>(ByDevice(301))->GetFloatValue(), 0.0);
}

TEST_F(VariableConversions, AnEnumerationTakesOnlyTheValuesOfItsChildren) {
  const auto child = [](const char* Type, int UPID, const char* Caption, int Value) {
    return Variable(Type, UPID, Caption, {{"ChildValue", std::to_string(Value)}});
  };
  // A child joins an enumeration of its own width that stands before it, so the order of this list
  // matters. "Lost" comes before the first 16-bit enumeration and belongs to none.
  Build({Section(70000, 1, "Values"), child("EnumChild16", 399, "Lost", 7),  // before any 16-bit enumeration
         Variable("EnumDir16", 300, "Mode"), child("EnumChild16", 301, "Off", 0), child("EnumChild16", 302, "On", 1),
         child("EnumChild16", 303, "on", 9),  // a twin caption: the first wins
         Variable("EnumDir32", 310, "Wide"), child("EnumChild32", 311, "Far", 70000),
         child("EnumChild32", 312, "Below", -1), Variable("EnumDir8", 320, "Empty")});
  auto* mode = static_cast<TEnumDirVarItem*>(ByDevice(300));
  int children = 0;
  for (const TEnumChildVarItem* c = mode->FirstChild(); c; c = c->FNext.get()) ++children;
  // "Off", "On" and "on"; "Lost" is not among them.
  EXPECT_EQ(children, 3);
  struct TCase {
    const char* Mode;
    const char* Text;
    const char* Stored;
    const char* Error;
  };
  // Captions match without regard to case but with their blanks: "on" finds "On", value 1, before
  // the twin with 9, and "On " finds nothing. Numbers are trimmed, then looked up among the
  // children's values, so decimal 9 still reaches the twin. 10000h fails on its width before a
  // child is looked for.
  const TCase cases[] = {
      {"SCALED", "on", "01 00", ""},    {"SCALED", "ON", "01 00", ""},
      {"SCALED", "On ", nullptr, "No Valid Child Found!"},
      {"HEX", "1h", "01 00", ""},       {"HEX", "0001", "01 00", ""},
      {"HEX", " 1H ", "01 00", ""},     {"HEX", "$1", "01 00", ""},
      {"HEX", "2h", nullptr, "No Valid Child Found!"},
      {"HEX", "10000", nullptr, "Value out of 16 bit integer range!"},
      {"DEC", "+1", "01 00", ""},       {"DEC", "9", "09 00", ""},
      {"BIN", "1", nullptr, "No value can be entered in display mode 'BIN'"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Mode) + " '" + c.Text + "'");
    mode->FDisplayMode = c.Mode;
    // Each case starts from 5, a value of none of the children, so bytes left over from the case
    // before cannot pass as a result.
    mode->SetDataCache(Bytes("05 00"));
    if (c.Stored) {
      mode->SetValueStr(c.Text);
      EXPECT_EQ(mode->GetDataCache(), Bytes(c.Stored));
    } else {
      EXPECT_THROW_MSG(mode->SetValueStr(c.Text), c.Error);
      EXPECT_EQ(mode->GetDataCache(), Bytes("05 00"));
    }
  }
  mode->FDisplayMode = "SCALED";
  mode->SetDataCache(Bytes("01 00"));
  EXPECT_EQ(mode->GetValueStr(), "On");
  mode->SetDataCache(Bytes("05 00"));
  // A value without a child is shown as its number, in "SCALED" as decimal.
  EXPECT_EQ(mode->GetValueStr(), "5");
  mode->FDisplayMode = "HEX";
  EXPECT_EQ(mode->GetValueStr(), "0005h");

  TVarItem* wide = ByDevice(310);
  wide->FDisplayMode = "HEX";
  // 11170h is 70000, the value of "Far", which needs more than 16 bits; low byte first it is 70 11
  // 01 00.
  wide->SetValueStr("11170h");
  EXPECT_EQ(wide->GetDataCache(), Bytes("70 11 01 00"));
  wide->FDisplayMode = "SCALED";
  wide->SetDataCache(Bytes("FF FF FF FF"));
  EXPECT_EQ(wide->GetValueStr(), "4294967295");  // a negative child never matches
  ByDevice(320)->FDisplayMode = "HEX";
  // An enumeration without children refuses even 0, with a message different from that for a value
  // not found.
  EXPECT_THROW_MSG(ByDevice(320)->SetValueStr("0"), "No Child Found!");
}

TEST_F(VariableConversions, AStringKeepsItsLength) {
  // This setting is shared by the whole application. It has to start as false, so that the single
  // message expected below does not depend on tests that ran earlier.
  ApplicationState().ConfigTooLongString = false;
  // "Short" and "Shorter" carry seven characters of stored data for four places; "Long" asks for
  // one byte more than the largest length.
  Build({Section(70000, 1, "Values"), Variable("String", 300, "Name", {{"MaxSize", "8"}}),
         Variable("String", 301, "Long", {{"MaxSize", "256"}}),
         Variable("String", 302, "Short", {{"MaxSize", "4"}, {"Data", "'ABCDEFG'"}}),
         Variable("String", 303, "Shorter", {{"MaxSize", "4"}, {"Data", "'HIJKLMN'"}})});
  TVarItem* name = ByDevice(300);
  name->SetValueStr("ABC");
  // A short text is filled up with zero bytes to the full size. The explicit length of 8 is needed
  // because std::string would otherwise end at the first zero.
  EXPECT_EQ(name->GetDataCache(), std::string("ABC\0\0\0\0\0", 8));
  EXPECT_EQ(name->GetValueStr(), "ABC");
  // Ten characters for eight places: an entered text is cut to "ABCDEFGH" and not refused.
  name->SetValueStr("ABCDEFGHIJ");
  EXPECT_EQ(name->GetValueStr(), "ABCDEFGH");
  // A length past what a byte carries is cut to 255.
  EXPECT_EQ(ByDevice(301)->GetDataSize(), 255);
  // Stored data too long for their variable: cut, and said once, naming the first.
  EXPECT_EQ(ByDevice(302)->GetValueStr(), "ABCD");
  // Cut like the one before, but without a second message; the count below covers both variables.
  EXPECT_EQ(ByDevice(303)->GetValueStr(), "HIJK");
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_NE(Shown[0].find("UPID: 302"), std::string::npos) << Shown[0];
  // A length of 0 or less is none.
  for (const char* size : {"0", "-1"}) {
    SCOPED_TRACE(size);
    EXPECT_THROW(Build({Section(70000, 1, "Values"), Variable("String", 300, "Name", {{"MaxSize", size}})}), Exception);
  }
  // A string whose size is not given at all is refused like one of size 0.
  EXPECT_THROW(Build({Section(70000, 1, "Values"), Variable("String", 300, "Name")}), Exception);
}

}  // namespace
}  // namespace vt::test
