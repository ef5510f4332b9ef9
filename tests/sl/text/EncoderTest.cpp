#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "SLTextFixture.h"
#include "sl/SLLimits.h"
#include "sl/values/Arrays.h"
#include "sl/values/Record.h"
#include "sl/values/Scalars.h"

using namespace vt;

namespace {

class Encoding : public SLTextTest {};

TEST_F(Encoding, Scalars) {
  EXPECT_EQ(Encode(MakeRef<TSLLongint>(-7).get()), "-7 ");
  EXPECT_EQ(Encode(MakeRef<TSLBoolean>(true).get()), "#1 ");
  EXPECT_EQ(Encode(MakeRef<TSLBoolean>(false).get()), "#0 ");
  EXPECT_EQ(Encode(MakeRef<TSLIdent>("ns:go", true).get()), "ns:go ");
  EXPECT_EQ(Encode(MakeRef<TSLIdent>("name", false).get()), "/name ");
  EXPECT_EQ(Encode(nullptr), "@0 ");
  // Escapes for "'", "@", CR and LF; a tab and bytes above 127 stay as they are.
  EXPECT_EQ(Encode(MakeRef<TSLString>(u"a'b@c\rd\ne\tf\u20AC").get()), "'a@'b@@c@nd@le\tf\x80' ");
}

// Every count of digits, at its edges, and the ends of the 64-bit range.
TEST_F(Encoding, Integers) {
  std::vector<std::int64_t> values{0, std::numeric_limits<std::int64_t>::min(),
                                   std::numeric_limits<std::int64_t>::max()};
  // 10^0 to 10^18, the last power below the 64-bit range (no step beyond it).
  for (std::int64_t power = 1;; power *= 10) {
    for (std::int64_t value : {power - 1, power, power + 1, 7 * power}) values.insert(values.end(), {value, -value});
    if (power == 1'000'000'000'000'000'000) break;
  }
  for (std::int64_t value : values)
    EXPECT_EQ(Encode(MakeRef<TSLLongint>(value).get()), std::to_string(value) + " ") << value;
}

// The fixed format: 1 to 15 decimals, at most 17 significant digits; the general form
// beyond that range, and for small values (which the fixed format would cut to few
// digits or to 0.0), in the shortest text that reads back as the value: fifteen digits of
// the greatest double read back past the range.
TEST_F(Encoding, Doubles) {
  struct {
    double value;
    const char* text;
  } cases[] = {
      {1.0, "1.0"},
      {-0.5, "-0.5"},
      {3.25, "3.25"},
      {2.0, "2.0"},
      {1.0 / 3, "0.333333333333333"},
      {-2.0 / 3, "-0.666666666666667"},
      {0.1 + 0.2, "0.3"},
      {0.0, "0.0"},
      {-0.0, "0.0"},
      {12345.678, "12345.678"},
      {123456789.123456789, "123456789.12345679"},
      {1e16, "10000000000000000.0"},
      {1e17, "1E17"},
      {-1e20, "-1E20"},
      {0.00001, "0.00001"},
      {0.000012345678901234, "0.000012345678901"},
      {0.0000099, "9.9E-6"},
      {1.5e-7, "1.5E-7"},
      {4e-16, "4E-16"},
      {-1.234567890123456e-300, "-1.234567890123456E-300"},
      {std::numeric_limits<double>::max(), "1.7976931348623157E308"},
      {-std::numeric_limits<double>::denorm_min(), "-5E-324"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Encode(MakeRef<TSLDouble>(c.value).get()), std::string(c.text) + " ") << c.value;
    // Every text reads back as a double; the exponent form as the very value.
    const auto* read = dynamic_cast<TSLDouble*>(Decode(c.text));
    ASSERT_NE(read, nullptr) << c.text;
    if (std::string_view(c.text).find('E') != std::string_view::npos) EXPECT_EQ(read->GetDoubleValue(), c.value);
  }
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
    EXPECT_THROW(Encode(MakeRef<TSLDouble>(bad).get()), Exception);
  EXPECT_THROW_MSG(Encode(MakeRef<TSLDouble>(std::nan("")).get()),
                   "TSLStreamEncoder.EncodeDouble: NAN is no number SL text can hold");
}

// The fixed format rounds the double's exact value, half to even, as the standard
// library's exact conversion does: random doubles of every decade of the fixed range,
// the ties of k / 2^16 at 15 decimals, and values that round up to the next power of ten.
TEST_F(Encoding, DoublesRoundTheirExactValue) {
  const auto reference = [](double Value, int Decimals) {
    char buf[64];
    char* end = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::fixed, Decimals).ptr;
    if (Decimals == 0) return std::string(buf, end) + ".0 ";
    while (end[-1] == '0' && end[-2] != '.') --end;
    return std::string(buf, end) + " ";
  };
  const auto check = [&](double Value, int Decimals) {
    EXPECT_EQ(Encode(MakeRef<TSLDouble>(Value).get()), reference(Value, Decimals)) << std::hexfloat << Value;
  };
  // 17 significant digits, at most 15 decimals.
  const struct {
    double Low;
    int Decimals;
  } decades[] = {{1e-5, 15}, {1e-4, 15}, {1e-3, 15}, {1e-2, 15}, {1e-1, 15}, {1, 15},  {1e1, 15},
                 {1e2, 14},  {1e3, 13},  {1e4, 12},  {1e5, 11},  {1e6, 10},  {1e7, 9}, {1e8, 8},
                 {1e9, 7},   {1e10, 6},  {1e11, 5},  {1e12, 4},  {1e13, 3},  {1e14, 2}, {1e15, 1},
                 {1e16, 0}};
  std::mt19937_64 random(46);
  for (const auto& decade : decades) {
    std::uniform_real_distribution<double> inDecade(decade.Low, decade.Low * 10);
    for (int i = 0; i < 2000; ++i) check((i % 2 ? -1 : 1) * inDecade(random), decade.Decimals);
    check(decade.Low, decade.Decimals);
    check(std::nextafter(decade.Low * 10, 0.0), decade.Decimals);
  }
  for (int k = 1; k < 64; k += 2) check(k / 65536.0, 15);
  EXPECT_EQ(Encode(MakeRef<TSLDouble>(std::nextafter(1.0, 0.0)).get()), "1.0 ");
  EXPECT_EQ(Encode(MakeRef<TSLDouble>(1.0 / 65536).get()), "0.000015258789062 ");
  EXPECT_EQ(Encode(MakeRef<TSLDouble>(3.0 / 65536).get()), "0.000045776367188 ");
}

// Values inside dictionaries and arrays, which the encoder walks itself, come out as
// they do alone: integers of every digit count, doubles at the edges of the fixed
// format and of its rounding, strings with escapes, with characters above ASCII and too
// long to be held in place; and the text reads back to the same values.
TEST_F(Encoding, ValuesInCollectionsAreWrittenAsAlone) {
  std::vector<TRef<TSLObject>> values;
  for (std::int64_t value : {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()})
    values.push_back(MakeRef<TSLLongint>(value));
  for (std::int64_t power = 1; power <= 1'000'000'000'000'000'000; power *= 10)
    for (std::int64_t value : {power - 1, power, -power - 1}) values.push_back(MakeRef<TSLLongint>(value));
  for (double value : {0.0, -0.5, 1.0 / 3, -2.0 / 3, 123456789.123456789, 1e16, 1e17, 0.00001, 0.0000099,
                       std::nextafter(1.0, 0.0), std::nextafter(1000.0, 0.0), -std::nextafter(1e16, 0.0), -1e-300})
    values.push_back(MakeRef<TSLDouble>(value));
  for (const char16_t* text : {u"", u"x", u"a'b@c\rd\ne\tf", u"\u20AC\u00E9 and a text longer than a short string"})
    values.push_back(MakeRef<TSLString>(text));
  auto list = MakeRef<TSLArray>();
  auto named = MakeRef<TSLDictionary>();
  std::string listText = "[A ", namedText = "[D ";
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::string alone = Encode(values[i].get());
    list->AddObject(values[i].get());
    listText += alone;
    const WideString name = u"Value" + AnsiToWide(std::to_string(i));
    named->SetObjWithName(name, values[i].get());
    namedText += "/" + WideToAnsi(name) + " " + alone;
  }
  auto root = MakeRef<TSLDictionary>();
  root->SetObjWithName(u"List", list.get());
  root->SetObjWithName(u"Named", named.get());
  const std::string text = "[D /List " + listText + "] /Named " + namedText + "] ] ";
  ASSERT_EQ(Encode(root.get()), text);

  auto* back = CheckedCast<TSLDictionary>(Decode(text));
  EXPECT_EQ(Encode(back), text);
  for (const char16_t* name : {u"List", u"Named"}) {
    auto* backValues = CheckedCast<TSLCollection>(back->GetObjWithName(name));
    ASSERT_EQ(backValues->GetCount(), static_cast<int>(values.size()));
    // Doubles read back as their text says, which for some is not the exact value.
    for (std::size_t i = 0; i < values.size(); ++i)
      if (!As<TSLDouble>(values[i].get()))
        EXPECT_TRUE(backValues->GetObjAtIndex(static_cast<int>(i))->IsEqual(values[i].get())) << i;
  }
}

// Text of any length: a string longer than the encoder's chunk, its escapes and the
// characters Windows-1252 lacks, between other tokens; the encoder goes on as before.
TEST_F(Encoding, LongStrings) {
  // Each character with its text: as it is, escaped, or "?" for what Windows-1252 lacks.
  const std::pair<char16_t, const char*> pattern[] = {{u'a', "a"},  {u'\'', "@'"},  {u'@', "@@"},  {u'\r', "@n"},
                                                      {u'\n', "@l"}, {u'\t', "\t"}, {0x4E00, "?"}, {0x20AC, "\x80"}};
  WideString text;
  std::string written;
  for (int i = 0; i < 3 * kEncoderChunkSize; ++i) {
    text += pattern[i % 8].first;
    written += pattern[i % 8].second;
  }
  auto arr = MakeRef<TSLArray>();
  arr->SetIntAtIndex(0, 1);
  arr->SetStrAtIndex(1, "");
  arr->AddObject(MakeRef<TSLString>(text).get());
  arr->SetBoolAtIndex(3, false);
  EXPECT_EQ(Encode(arr.get()), "[A 1 '' '" + written + "' #0 ] ");
  EXPECT_EQ(Encode(MakeRef<TSLString>(u"x").get()), "'x' ");
}

TEST_F(Encoding, CheckIdent) {
  for (const char* good : {"a", "_x1", "Z9_", "a.b", "ns:name", "a.", "a.b:c"})
    EXPECT_NO_THROW(Encoder->CheckIdent(good)) << good;
  struct {
    const char* name;
    const char* message;
  } bad[] = {
      {"", "TSLStreamEncoder.CheckIdent: illegal ident ''"},
      {"1a", "TSLStreamEncoder.CheckIdent: illegal ident '1a'"},
      {"my key", "TSLStreamEncoder.CheckIdent: illegal ident 'my key'"},
      {"a.1", "TSLStreamEncoder.CheckIdent: illegal ident 'a.1'"},
      {"a..b", "TSLStreamEncoder.CheckIdent: illegal ident 'a..b'"},
      {".a", "TSLStreamEncoder.CheckIdent: illegal ident '.a'"},
      {"\xE9t\xE9", "TSLStreamEncoder.CheckIdent: illegal ident '\xC3\xA9t\xC3\xA9'"},
  };
  for (const auto& b : bad) EXPECT_THROW_MSG(Encoder->CheckIdent(b.name), b.message);
}

// Dictionary names of every length, with the characters at the edges of the ident
// classes at every place, among them those of Windows-1252 and beyond it.
TEST_F(Encoding, DictionaryNames) {
  const struct {
    std::u16string_view Name;
    const char* Text;  // in the output, or (UTF-8) in the error
    bool Legal;
  } cases[] = {
      {u"a", "a", true},
      {u"abcdefgh", "abcdefgh", true},
      {u"Parameter12", "Parameter12", true},
      {u"zAZ_09azZAbcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789",
       "zAZ_09azZAbcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789", true},
      {u"abcdefg.hijklmno:p", "abcdefg.hijklmno:p", true},
      {u"abcdefghijklmno.", "abcdefghijklmno.", true},
      {u"_abcdefghijklmno", "_abcdefghijklmno", true},
      {u"9abcdefghijklmno", "9abcdefghijklmno", false},
      {u"abcd::efghijklmn", "abcd::efghijklmn", false},
      {u"abcdefgh.9ijklmn", "abcdefgh.9ijklmn", false},
      {u"abcdefg/", "abcdefg/", false},
      {u"abcdefg@", "abcdefg@", false},
      {u"abcdefg[", "abcdefg[", false},
      {u"abcdefg`", "abcdefg`", false},
      {u"abcdefg{", "abcdefg{", false},
      {u"abcdefghijklmn ", "abcdefghijklmn ", false},
      {u"abcdefghijklmno\u00E9", "abcdefghijklmno\xC3\xA9", false},
      {u"abcdefgh\u0161xyz", "abcdefgh\xC5\xA1xyz", false},
      {u"abcdefgh\u0141xyz", "abcdefgh?xyz", false},
      {u"abcdefgh\u0041\u0100", "abcdefghA?", false},
  };
  for (const auto& c : cases) {
    auto d = MakeRef<TSLDictionary>();
    d->SetIntWithName(WideString(c.Name), 1);
    if (c.Legal)
      EXPECT_EQ(Encode(d.get()), std::string("[D /") + c.Text + " 1 ] ");
    else
      EXPECT_THROW_MSG(Encode(d.get()), std::string("TSLStreamEncoder.CheckIdent: illegal ident '") + c.Text + "'");
  }
}

TEST_F(Encoding, SharedCompositesAreWrittenOnce) {
  auto info = MakeRef<TSLDictionary>();
  info->SetIdent("Info");
  info->SetIntWithName(u"a", 1);
  info->SetStrWithName(u"b", u"x");
  auto c = MakeRef<TSLArray>();
  c->SetFloatAtIndex(0, 2.5);
  c->SetBoolAtIndex(1, true);
  info->SetObjWithName(u"c", c.get());
  info->SetObjWithName(u"d", c.get());
  EXPECT_EQ(Encode(info.get()), "[D:Info /a 1 /b 'x' /c [A 2.5 #1 ] /d @2 ] ");
  // Each WriteObject numbers afresh: the second one writes everything in full again.
  EXPECT_EQ(Encode(c.get()), "[A 2.5 #1 ] ");
  auto twice = MakeRef<TSLArray>();
  twice->AddObject(c.get());
  twice->AddObject(c.get());
  EXPECT_EQ(Encode(twice.get()), "[A [A 2.5 #1 ] @2 ] ");
}

// Copies keep their original's name, and every composite is written with its name,
// however many share it (without regard to case); reading the text back gives each its own.
TEST_F(Encoding, EveryNameIsWritten) {
  auto tab = MakeRef<TSLArray>();
  tab->SetIdent("Tab");
  tab->SetIntAtIndex(0, 1);
  auto d = MakeRef<TSLDictionary>();
  d->SetObjWithName(u"a", tab.get());
  d->SetObjWithName(u"b", tab->CopyArray());
  d->SetObjWithName(u"c", tab.get());
  auto other = MakeRef<TSLDictionary>();
  other->SetIdent("TAB");
  d->SetObjWithName(u"d", other.get());
  const std::string text = Encode(d.get());
  EXPECT_EQ(text, "[D /a [A:Tab 1 ] /b [A:Tab 1 ] /c @2 /d [D:TAB ] ] ");
  auto* back = CheckedCast<TSLDictionary>(Decode(text));
  EXPECT_TRUE(back->IsEqual(d.get()));
  const char* names[] = {"Tab", "Tab", "Tab", "TAB"};
  for (int i = 0; i < back->GetCount(); ++i)
    EXPECT_EQ(CheckedCast<TSLComposite>(back->GetObjAtIndex(i))->Ident(), names[i]) << i;
  EXPECT_NE(back->GetObjWithName(u"a"), back->GetObjWithName(u"b"));
}

// Two records of two definitions that carry the same type name keep that name.
TEST_F(Encoding, RecordsOfTwoDefinitionsOfOneNameKeepTheirTypeName) {
  auto arr = MakeRef<TSLArray>();
  for (int fields = 1; fields <= 2; ++fields) {
    auto def = MakeRef<TSLDictionary>();
    def->SetIdent("Point");
    for (int i = 0; i < fields; ++i) def->SetIntWithName(i == 0 ? u"x" : u"y", 0);
    arr->AddObject(MakeRef<TSLRecord>(def.get()).get());
  }
  auto* back = CheckedCast<TSLArray>(Decode(Encode(arr.get())));
  for (int i = 0; i < 2; ++i) {
    auto* record = CheckedCast<TSLRecord>(back->GetObjAtIndex(i));
    EXPECT_EQ(record->GetTypeName(), u"Point") << i;
    EXPECT_EQ(record->GetCount(), i + 1);
  }
}

TEST_F(Encoding, RecordsOfOneTypeShareTheDefinition) {
  auto def = MakeRef<TSLDictionary>();
  def->SetIdent("Point");
  def->SetIntWithName(u"x", 0);
  auto arr = MakeRef<TSLArray>();
  arr->AddObject(MakeRef<TSLRecord>(def.get()).get());
  arr->AddObject(MakeRef<TSLRecord>(def.get()).get());
  EXPECT_EQ(Encode(arr.get()), "[A [R [D:Point /x 0 ] [A 0 ] ] [R @3 [A 0 ] ] ] ");
}

TEST_F(Encoding, ErrorsLeaveWhatWasWritten) {
  auto d = MakeRef<TSLDictionary>();
  d->SetIntWithName(u"ok", 1);
  d->SetIntWithName(u"my key", 2);
  auto stream = MakeRef<TSLStringStream>();
  EXPECT_THROW_MSG(Encoder->WriteObject(stream.get(), d.get()), "TSLStreamEncoder.CheckIdent: illegal ident 'my key'");
  EXPECT_EQ(stream->Buffer(), "[D /ok 1 ");
  auto wide = MakeRef<TSLDictionary>();
  wide->SetIntWithName(u"a\u4E00", 1);
  EXPECT_THROW_MSG(Encode(wide.get()), "TSLStreamEncoder.CheckIdent: illegal ident 'a?'");
  auto named = MakeRef<TSLArray>();
  named->SetIdent("9lives");
  EXPECT_THROW_MSG(Encode(named.get()), "TSLStreamEncoder.CheckIdent: illegal ident '9lives'");
  // A double SL text cannot hold, as a dictionary's value and as an array's element.
  auto infinite = MakeRef<TSLDictionary>();
  infinite->SetIntWithName(u"ok", 1);
  infinite->SetFloatWithName(u"far", std::numeric_limits<double>::infinity());
  auto partial = MakeRef<TSLStringStream>();
  EXPECT_THROW_MSG(Encoder->WriteObject(partial.get(), infinite.get()),
                   "TSLStreamEncoder.EncodeDouble: INF is no number SL text can hold");
  EXPECT_EQ(partial->Buffer(), "[D /ok 1 /far ");
  auto list = MakeRef<TSLArray>();
  list->SetFloatAtIndex(0, std::nan(""));
  EXPECT_THROW_MSG(Encode(list.get()), "TSLStreamEncoder.EncodeDouble: NAN is no number SL text can hold");
}

TEST_F(Encoding, NestingIsBounded) {
  auto nested = [](int levels) {
    auto root = MakeRef<TSLArray>();
    TSLArray* inner = root.get();
    for (int i = 1; i < levels; ++i) {
      auto next = MakeRef<TSLArray>();
      inner->AddObject(next.get());
      inner = next.get();
    }
    return root;
  };
  EXPECT_EQ(Encode(nested(kMaxCompositeDepth).get()).size(), 5u * kMaxCompositeDepth);
  EXPECT_THROW_MSG(Encode(nested(kMaxCompositeDepth + 1).get()),
                   "TSLStreamEncoder.EncodeComposite: composites nested deeper than 1000 levels");
}

}  // namespace
