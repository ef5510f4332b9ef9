/*
 * Checks the conversions between numbers and text, the rounding of floating point values to
 * integers, and the placeholder formatting built on such texts. Most tests run a table of inputs
 * through one function, with an empty optional or a null result marking input that must be
 * refused. The general float form is also compared with an independent expectation made from
 * snprintf, over many thousands of values. The raising functions are held to their exact messages,
 * which quote the refused text or format.
 */
#include "platform/NumberText.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "platform/Format.h"

using namespace vt;

// Blanks may lead but not follow, and a sign may stand before a hex prefix. Decimal texts are
// checked against the signed range, whereas hex digits fill the 64 bits as they are: sixteen F's
// give -1, and $8000000000000000 gives the smallest value.
TEST(NumberText, IntegerTexts) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> value;
  } cases[] = {
      {"123", 123},
      {"  -12", -12},
      {"+7", 7},
      {"$ff", 255},
      {"$FF", 255},
      {"x1A", 26},
      {"X1a", 26},
      {"0x10", 16},
      {"0X10", 16},
      {"-$10", -16},
      {"$FFFFFFFFFFFFFFFF", -1},
      {"$8000000000000000", std::numeric_limits<std::int64_t>::min()},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"9223372036854775808", std::nullopt},   // 2^63 does not fit
      {"$10000000000000000", std::nullopt},    // 17 hex digits
      {"12 ", std::nullopt},                   // nothing may follow
      {"", std::nullopt},
      {"-", std::nullopt},
      {"$", std::nullopt},
      {"0x", std::nullopt},
      {"1.5", std::nullopt},
      {" - 1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(TryStrToInt64(c.text), c.value) << '"' << c.text << '"';
  // The message quotes the text unchanged, with its trailing blank.
  EXPECT_THROW_MSG(StrToInt64("12 "), "'12 ' is not a valid integer value");
  // The 32-bit form takes the same texts within its range only.
  EXPECT_EQ(StrToInt32("-2147483648"), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(StrToInt32("$7FFFFFFF"), std::numeric_limits<std::int32_t>::max());
  // 2^31, one above the largest 32-bit value, raises the same message as a malformed text.
  EXPECT_THROW_MSG(StrToInt32("2147483648"), "'2147483648' is not a valid integer value");
  EXPECT_THROW_MSG(StrToInt32("20240301x"), "'20240301x' is not a valid integer value");
}

// A value too small for a double becomes zero ("1e-400"), but one too large ("1e400") is refused.
// The decimal separator is the point, and the names of infinity and NaN are not accepted.
TEST(NumberText, FloatTexts) {
  struct Case {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"1.5", 1.5}, {"-2", -2.0}, {"+3.25", 3.25}, {"1E20", 1e20}, {"1e-5", 1e-5},
      {"2.5E+3", 2500.0}, {".5", 0.5}, {"1e-400", 0.0}, {"0.1", 0.1},
      {"1,5", std::nullopt}, {"INF", std::nullopt}, {"nan", std::nullopt}, {"0x10", std::nullopt},
      {"1e400", std::nullopt}, {"", std::nullopt}, {"abc", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(TryStrToFloat(c.text), c.value) << '"' << c.text << '"';
  EXPECT_THROW_MSG(StrToFloat("1,5"), "'1,5' is not a valid floating point value");
}

// Fifteen significant digits are kept, without trailing zeros. 123456789012345 fits them and stays
// plain; 1234567890123456 has sixteen, so it is rounded and takes an exponent. Small values change
// form between 0.0001 and 0.00001.
TEST(NumberText, GeneralFloatForm) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {1.5, "1.5"}, {2.0, "2"}, {0.0001, "0.0001"}, {1e20, "1E20"}, {0.00001, "1E-5"}, {0.1, "0.1"},
      {-2.5, "-2.5"}, {0.0, "0"}, {1.0 / 3.0, "0.333333333333333"}, {123456789012345.0, "123456789012345"},
      {1234567890123456.0, "1.23456789012346E15"}, {1.5e-7, "1.5E-7"}, {100.0, "100"}, {-1e-10, "-1E-10"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value), c.text) << c.value;
}

// The general form is C's %G with the exponent's sign and leading zeros dropped: held to
// that for every precision over values of every magnitude, whole numbers, binary
// fractions, decimal steps and the neighbours of powers of ten.
TEST(NumberText, GeneralFloatFormIsPrintfsWithAShortExponent) {
  // Builds the expected text from C's output: "1E+20" becomes "1E20" and "1E-05" becomes "1E-5".
  // The character after the E is always a sign, so the digits start two places after it.
  const auto expected = [](double Value, int Precision) {
    char text[64];
    // Negative zero compares equal to 0 and is replaced, as %G would print it as "-0".
    std::snprintf(text, sizeof text, "%.*G", Precision, Value == 0 ? 0.0 : Value);
    std::string s(text);
    const std::size_t e = s.find('E');
    if (e == std::string::npos) return s;
    const bool negative = s[e + 1] == '-';
    std::string exponent = s.substr(e + 2);
    // The limit of size - 1 keeps one digit even if all were zeros, when the search finds nothing.
    exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
    return s.substr(0, e + 1) + (negative ? "-" : "") + exponent;
  };
  // Edges of the forms, then values whose shortest texts have 15, 16 and 17 digits.
  std::vector<double> values = {-0.0, 999999999999999.0, 1e15, 99999.95, 0.00009999999999999999,
                                0.123456789012345, 123456789012345.6, 12345678901234.56, 1.0 / 3.0, 0.1 + 0.2,
                                std::nextafter(1.25, 2.0)};
  // The fixed seed gives the same values in each run, so a failure can be repeated.
  std::mt19937_64 bits(7);
  // Random bit patterns reach every magnitude and both signs, but also give infinities and NaNs,
  // which the loop below skips.
  for (int i = 0; i < 5000; ++i) values.push_back(std::bit_cast<double>(bits()));
  for (int i = -3000; i < 3000; ++i) values.insert(values.end(), {i * 0.125, i * 0.001, i * 1e10, i * 1e-7, i + 0.5});
  for (int k = -20; k <= 20; ++k) {
    const double power = std::pow(10.0, k);
    // The neighbour just below a power rounds up to it and gains a digit, which can change the
    // form: just under 1000 is "1E3" at precision 3 but "1000" at 4.
    values.insert(values.end(), {power, -power, std::nextafter(power, 0.0), std::nextafter(power, 1e300)});
  }
  for (const double value : values)
    if (std::isfinite(value))
      for (int precision = 1; precision <= 15; ++precision)
        ASSERT_EQ(FloatToStrGeneral(value, precision), expected(value, precision)) << value << " " << precision;
}

// Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, while truncation drops the
// fraction towards zero.
TEST(NumberText, RoundingHalfToEvenAndTruncation) {
  EXPECT_EQ(RoundToInt64(2.5), 2);
  EXPECT_EQ(RoundToInt64(3.5), 4);
  EXPECT_EQ(RoundToInt64(-2.5), -2);
  EXPECT_EQ(RoundToInt64(2.6), 3);
  EXPECT_EQ(TruncToInt64(-2.7), -2);
  EXPECT_EQ(TruncToInt64(2.7), 2);
  const double inf = std::numeric_limits<double>::infinity();
  // 1e19 is finite but lies beyond the 64-bit range of about 9.22e18, so it raises like NaN and
  // the infinities.
  for (double bad : {std::nan(""), inf, -inf, 1e19, -1e19}) {
    EXPECT_THROW_MSG(RoundToInt64(bad), "Invalid floating point operation");
    EXPECT_THROW_MSG(TruncToInt64(bad), "Invalid floating point operation");
  }
}

TEST(Format, Placeholders) {
  EXPECT_EQ(Format("%s.%s: method not implemented", "TSLString", "Execute"),
            "TSLString.Execute: method not implemented");
  EXPECT_EQ(Format("index (%d) out of bounds (%d)", -1, 0), "index (-1) out of bounds (0)");
  // The precision of %x is a minimum number of digits, filled with zeros on the left.
  EXPECT_EQ(Format("[%.4x] %s", 0x1AB, "text"), "[01AB] text");
  // A negative number is written as its 64-bit two's complement, hence sixteen digits for an int.
  EXPECT_EQ(Format("%x", -1), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(Format("%s", std::u16string(u"\u00E4")), "\xC3\xA4");
  EXPECT_EQ(Format("%5d|%-3s|", 42, "a"), "   42|a  |");
  // "%e" counts significant digits and writes at least three exponent digits.
  EXPECT_EQ(Format("%10.5e", 1.0), "1.0000E+000");
  // The width is a minimum and cuts nothing: this text has 12 characters for a width of 10. The
  // next one has 9 and gets three blanks to reach 12.
  EXPECT_EQ(Format("%10.5e", -0.0025), "-2.5000E-003");
  EXPECT_EQ(Format("%12.3e", 123456.0), "   1.23E+005");
  EXPECT_EQ(Format("%.2e", 1e300), "1.0E+300");
  // Without a precision, %f writes two decimals.
  EXPECT_EQ(Format("100%% %f", 1.5), "100% 1.50");
}

// The strict form wants each argument to be of the conversion's kind and does not convert between
// them: an integer for %s or %f raises, as does a real for %d. Missing arguments, unknown
// conversions and unfinished placeholders raise too.
TEST(Format, StrictFormatsRaiseWhenTheArgumentsDoNotFit) {
  const FormatArg text{std::string("a")}, integer{std::int64_t{-3}}, unsigned_{std::uint64_t{3}}, real{1.5};
  const struct {
    const char* fmt;
    std::vector<FormatArg> args;
    const char* result;  // nullptr: raises
  } cases[] = {
      {"%s has %d lines, %u, %x, %.1f",
       {text, integer, unsigned_, integer, real},
       "a has -3 lines, 3, FFFFFFFFFFFFFFFD, 1.5"},
      {"100%% %s", {text, integer}, "100% a"},  // an argument too many is left over
      {"%s %d", {text}, nullptr},               // one too few
      {"%d", {text}, nullptr},
      {"%s", {integer}, nullptr},
      {"%f", {integer}, nullptr},
      {"%d", {real}, nullptr},
      {"%q", {text}, nullptr},  // no such conversion
      {"50%", {}, nullptr},     // a lone percent sign at the end
      {"%-5", {integer}, nullptr},
  };
  // Both forms get every row, so the lenient one also meets the formats that the strict one
  // refuses.
  for (const auto& c : cases) {
    if (c.result)
      EXPECT_EQ(FormatArgsStrict(c.fmt, c.args.data(), c.args.size()), c.result) << c.fmt;
    else
      EXPECT_THROW_MSG(FormatArgsStrict(c.fmt, c.args.data(), c.args.size()),
                       "Format '" + std::string(c.fmt) + "' does not fit its arguments");
    // The lenient form never raises.
    EXPECT_NO_THROW(FormatArgs(c.fmt, c.args.data(), c.args.size())) << c.fmt;
  }
}
