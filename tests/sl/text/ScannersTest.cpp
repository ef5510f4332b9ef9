#include <gtest/gtest.h>

#include <bit>
#include <limits>

#include "SLTextFixture.h"
#include "platform/NumberText.h"
#include "sl/values/Arrays.h"
#include "sl/values/Scalars.h"

using namespace vt;

namespace {

class Scanners : public SLTextTest {};

// Number texts in both directions: what a token reads as, and how the value is written.
TEST_F(Scanners, NumberTexts) {
  struct {
    const char* text;
    bool isDouble;
    double value;
    const char* written;
  } cases[] = {
      {"-5", false, -5, "-5 "},
      {"+5", false, 5, "5 "},
      {"$ff", false, 255, "255 "},
      {"$FF", false, 255, "255 "},
      {"0", false, 0, "0 "},
      {"9223372036854775807", false, 9223372036854775807.0, "9223372036854775807 "},
      {"5.", true, 5, "5.0 "},
      {"2.0", true, 2, "2.0 "},
      {"0.5e-3", true, 0.0005, "0.0005 "},
      {"1e5", true, 1e5, "100000.0 "},
      {"1.5E-3", true, 0.0015, "0.0015 "},
      {"1E20", true, 1e20, "1E20 "},
      {"-1E20", true, -1e20, "-1E20 "},
      {"0.1", true, 0.1, "0.1 "},
      {"0.333333333333333333", true, 1.0 / 3, "0.333333333333333 "},
      {"1e+5", true, 1e5, "100000.0 "},
      {"1e-5", true, 1e-5, "0.00001 "},
      {"2.5e-7", true, 2.5e-7, "2.5E-7 "},
  };
  for (const auto& c : cases) {
    TSLObject* v = Decode(c.text);
    if (c.isDouble) {
      ASSERT_EQ(std::string(v->ClassName()), "TSLDouble") << c.text;
      EXPECT_DOUBLE_EQ(static_cast<TSLDouble*>(v)->GetDoubleValue(), c.value) << c.text;
    } else {
      ASSERT_EQ(std::string(v->ClassName()), "TSLLongint") << c.text;
      EXPECT_EQ(static_cast<TSLLongint*>(v)->GetDoubleValue(), c.value) << c.text;
    }
    EXPECT_EQ(Encode(v), c.written) << c.text;
  }
  EXPECT_EQ(CheckedCast<TSLLongint>(Decode("$FFFFFFFFFFFFFFFF"))->GetLongintValue(), -1);
}

// A number token with a point or an exponent reads bit for bit as the general
// conversion reads its text, at the ends of the range and past them too.
TEST_F(Scanners, FloatTextsReadAsTheGeneralConversion) {
  for (const char* text : {"+1.5", "-0.0", "0.1", "-12.25e+2", "1.7976931348623157e308", "4.9e-324", "1e-400",
                           "123456789012345678901234567890.5", "0.30000000000000004"}) {
    const double value = CheckedCast<TSLDouble>(Decode(text))->GetDoubleValue();
    EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(StrToFloat(text))) << text;
  }
}

// Integers of every length up to the ends of the 64-bit range, and one past them, at the
// end of the text and inside an array (where the usual ones are read at once).
TEST_F(Scanners, IntegerTexts) {
  const struct {
    const char* text;
    std::int64_t value;
  } cases[] = {
      {"-0", 0},
      {"+000123", 123},
      {"999999999999999999", 999'999'999'999'999'999},
      {"-999999999999999999", -999'999'999'999'999'999},
      {"1000000000000000000", 1'000'000'000'000'000'000},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"00000000000000000000000000042", 42},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CheckedCast<TSLLongint>(Decode(c.text))->GetLongintValue(), c.value) << c.text;
    auto* inArray = CheckedCast<TSLArray>(Decode(std::string("[A ") + c.text + "]"));
    ASSERT_EQ(inArray->GetCount(), 1) << c.text;
    EXPECT_EQ(CheckedCast<TSLLongint>(inArray->GetObjAtIndex(0))->GetLongintValue(), c.value) << c.text;
  }
  for (const std::string text : {"9223372036854775808", "-9223372036854775809"}) {
    const std::string message = "[, 1] Syntax error: '" + text + "' is not a valid integer value";
    EXPECT_THROW_MSG(Decode(text), message);
    EXPECT_THROW_MSG(Decode("[A " + text + " 1]"), message);
  }
  // Digits followed by a point or an exponent make a double, also where they are read at once.
  EXPECT_EQ(Encode(Decode("[A 12.5 3e2 -4E1 -7 +8 0]")), "[A 12.5 300.0 -40.0 -7 8 0 ] ");
}

// Tokens that end where the grammar ends them, without blanks between.
TEST_F(Scanners, TokensSeparateThemselves) {
  EXPECT_EQ(Encode(Decode("[A1 2]")), "[A 1 2 ] ");
  EXPECT_EQ(Encode(Decode("[A 12abc]")), "[A 12 abc ] ");
  EXPECT_EQ(Encode(Decode("[A/a/b]")), "[A /a /b ] ");
  EXPECT_EQ(Encode(Decode("[A 1 2]")), "[A 1 2 ] ");
  EXPECT_EQ(Encode(Decode("[A'x'#1@0]")), "[A 'x' #1 @0 ] ");
  // An incomplete number is dropped as far as it was read and the chain goes on.
  EXPECT_EQ(Encode(Decode("[A +x 1ex]")), "[A x x ] ");
  // LF, backspace and NUL are whitespace too.
  EXPECT_EQ(Encode(Decode(std::string("[A\n1\t\x08\r2\0]", 11))), "[A 1 2 ] ");
}

TEST_F(Scanners, Strings) {
  struct {
    const char* text;
    std::u16string value;
  } cases[] = {
      {"'it@'s'", u"it's"},
      {"'a@nb'", u"a\rb"},
      {"'a@lb'", u"a\nb"},
      {"'@41@4a@4A'", u"AJJ"},
      {"'@@x@zy'", u"@xzy"},
      {"'two\r\nlines\tand tab'", u"two\r\nlines\tand tab"},
      {"'\x80\xE9'", u"\u20AC\u00E9"},
      {"''", u""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CheckedCast<TSLString>(Decode(c.text))->StringValue(), c.value) << c.text;
}

TEST_F(Scanners, Identifiers) {
  auto* lit = CheckedCast<TSLIdent>(Decode("/a.b"));
  EXPECT_EQ(lit->IdentValue(), "a.b");
  EXPECT_FALSE(lit->GetExecutable());
  auto* exe = CheckedCast<TSLIdent>(Decode("ns:name"));
  EXPECT_EQ(exe->IdentValue(), "ns:name");
  EXPECT_TRUE(exe->GetExecutable());
  // A separator not followed by a name ends an executable identifier.
  auto* arr = CheckedCast<TSLArray>(Decode("[A a.]"));
  EXPECT_EQ(CheckedCast<TSLIdent>(arr->GetObjAtIndex(0))->IdentValue(), "a.");
  EXPECT_EQ(Encode(Decode("[A a.9]")), "[A a. 9 ] ");
}

// Names are read sixteen characters at once: a name of any length, whose run of
// characters crosses such blocks or not, ends at the first byte that is no ident
// character (any of the 256 bytes, those of Windows-1252 beyond ASCII too), and at the
// end of the text.
TEST_F(Scanners, IdentifiersEndAtTheFirstOtherByte) {
  const std::string pattern = "aZ_9mQ0z";
  for (const std::size_t length : {1u, 7u, 15u, 16u, 17u, 31u, 32u, 33u, 40u}) {
    std::string name;
    for (std::size_t i = 0; i < length; ++i) name += pattern[i % pattern.size()];
    for (int b = 0; b < 256; ++b) {
      const char after = static_cast<char>(b);
      if (IsIdSepChar(after)) continue;  // a separator goes on into a further segment
      const std::string expected = IsIdNextChar(after) ? name + after : name;
      const auto reader = Reader("/" + name + after + " 1");
      auto* ident = CheckedCast<TSLIdent>(Decoder->ReadObject(reader.get(), false));
      EXPECT_EQ(ident->IdentValue(), expected) << length << " " << b;
    }
    EXPECT_EQ(CheckedCast<TSLIdent>(Decode("/" + name))->IdentValue(), name);
    EXPECT_EQ(CheckedCast<TSLIdent>(Decode("ns:" + name))->IdentValue(), "ns:" + name);
    EXPECT_EQ(Encode(Decode("[A [D:" + name + " /" + name + " 1] @" + name + "]")),
              "[A [D:" + name + " /" + name + " 1 ] @2 ] ");
  }
}

TEST_F(Scanners, CommentsAndConstantNames) {
  TSLObject* twelve = Decode("% a comment\r12", true);
  EXPECT_EQ(CheckedCast<TSLLongint>(twelve)->GetLongintValue(), 12);
  EXPECT_EQ(twelve->DbgInfo()->GetTokLine(), 2u);
  EXPECT_EQ(Decode("  % only a comment"), nullptr);
  EXPECT_EQ(Encode(Decode("[A % one\n1 % two\r\n2]")), "[A 1 2 ] ");
  // "*A.B" names AB; a blank, a CR or "]" ends a name.
  EXPECT_EQ(Encode(Decode("[A [D:CONST /MAX 10 /AB 5] *MAX *A.B *MAX\r*AB]")),
            "[A [D:CONST /MAX 10 /AB 5 ] 10 5 10 5 ] ");
}

}  // namespace
