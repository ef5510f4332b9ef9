// Message formatting; see Format.h.
#include "platform/Format.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "platform/Exceptions.h"
#include "platform/TextConversion.h"

namespace vt {

std::string WideArgToUtf8(std::u16string_view s) { return WideToUtf8(s); }

namespace {

struct Spec {
  // In width and precision -1 means not given, which differs from 0: "%.0f" asks for no decimals,
  // "%f" gets the default of two.
  bool left = false;
  int width = -1;
  int precision = -1;
  char type = 's';
};

// A double loses its fraction toward zero, so -2.9 gives -2, and text gives 0. A large unsigned
// value may come out negative, but its bits are kept and IntText casts them back.
std::int64_t AsInt(const FormatArg& a) {
  if (auto* i = std::get_if<std::int64_t>(&a)) return *i;
  if (auto* u = std::get_if<std::uint64_t>(&a)) return static_cast<std::int64_t>(*u);
  if (auto* d = std::get_if<double>(&a)) return static_cast<std::int64_t>(*d);
  return 0;
}

double AsDouble(const FormatArg& a) {
  if (auto* d = std::get_if<double>(&a)) return *d;
  // Taken before AsInt, which would turn values from 2^63 up into negative ones.
  if (auto* u = std::get_if<std::uint64_t>(&a)) return static_cast<double>(*u);
  return static_cast<double>(AsInt(a));
}

std::string IntText(const FormatArg& a, const Spec& spec) {
  char buf[40];
  std::to_chars_result r{};
  const bool hex = spec.type == 'x' || spec.type == 'X';
  // An unsigned argument stays unsigned even under "%d". A negative one under "%x" or "%u" shows
  // its 64-bit two's complement, so "%x" of -1 gives sixteen F.
  if (hex || spec.type == 'u' || std::holds_alternative<std::uint64_t>(a)) {
    const auto u = static_cast<std::uint64_t>(AsInt(a));
    r = std::to_chars(buf, buf + sizeof buf, u, hex ? 16 : 10);
  } else {
    r = std::to_chars(buf, buf + sizeof buf, AsInt(a));
  }
  std::string digits(buf, r.ptr);
  if (hex)
    for (auto& c : digits) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The precision of an integer is its minimum number of digits.
  const bool negative = !digits.empty() && digits[0] == '-';
  // Counts the digits without the sign, and the zeros go in after it: "%.3d" of -5 has n = 1, gets
  // two zeros and becomes -005.
  const std::size_t n = digits.size() - (negative ? 1 : 0);
  if (spec.precision > 0 && static_cast<std::size_t>(spec.precision) > n)
    digits.insert(negative ? 1 : 0, spec.precision - n, '0');
  return digits;
}

// "%e": the precision counts every significant digit, one of them before the point;
// then "E", the exponent's sign and at least three digits ("%.5e" of 1 is 1.0000E+000).
std::string ExponentText(double d, int Precision) {
  char buf[400];
  // to_chars counts only the digits after the point, hence the minus one: a precision of 5 gives
  // four of them. The max keeps the digit before the point when 0 is asked for.
  const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific, std::max(Precision, 1) - 1);
  const std::string text(buf, r.ptr);
  const std::size_t e = text.find('e');
  if (e == std::string::npos) return text;  // inf, nan
  // Skips the "e" and the sign, which to_chars always writes. From "1.0000e+00" this leaves "00",
  // padded below to "000".
  std::string exponent = text.substr(e + 2);
  if (exponent.size() < 3) exponent.insert(0, 3 - exponent.size(), '0');
  return text.substr(0, e) + "E" + text[e + 1] + exponent;
}

std::string FloatText(const FormatArg& a, const Spec& spec) {
  const double d = AsDouble(a);
  char buf[400];
  std::to_chars_result r{};
  switch (spec.type) {
    case 'f':
      r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, spec.precision < 0 ? 2 : spec.precision);
      break;
    case 'e':
      return ExponentText(d, spec.precision < 0 ? 15 : spec.precision);
    default:
      // In the general form the precision counts significant digits and trailing zeros are
      // dropped, so 0.1 stays "0.1".
      r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, spec.precision < 0 ? 15 : spec.precision);
  }
  return std::string(buf, r.ptr);
}

std::string ArgText(const FormatArg& a, const Spec& spec) {
  switch (spec.type) {
    case 'd': case 'u': case 'x': case 'X':
      return IntText(a, spec);
    case 'f': case 'g': case 'e':
      return FloatText(a, spec);
    default:
      if (auto* s = std::get_if<std::string>(&a))
        return spec.precision >= 0 ? s->substr(0, spec.precision) : *s;
      // Under "%s", or a letter not known here, a number is written by its own type and the
      // precision of the specifier is ignored; the width still applies, as FormatWith pads
      // afterwards.
      if (std::holds_alternative<double>(a)) return FloatText(a, Spec{false, -1, -1, 'g'});
      return IntText(a, Spec{false, -1, -1, 'd'});
  }
}

// Only the strict mode asks this, with the letter already in lower case. There is no conversion
// between kinds: an integer does not fit "%f", and an unknown letter fits nothing.
bool Fits(const FormatArg& a, char type) {
  switch (type) {
    case 'd': case 'u': case 'x':
      return std::holds_alternative<std::int64_t>(a) || std::holds_alternative<std::uint64_t>(a);
    case 'f': case 'g': case 'e':
      return std::holds_alternative<double>(a);
    case 's':
      return std::holds_alternative<std::string>(a);
    default:
      return false;
  }
}

[[noreturn]] void Misfit(std::string_view fmt) {
  throw EConvertError("Format '" + std::string(fmt) + "' does not fit its arguments");
}

// Leaves i on the first character that is no digit. Without digits the result is 0, so "%.f" means
// a precision of 0.
int ReadNumber(std::string_view fmt, std::size_t& i) {
  int n = 0;
  while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') n = n * 10 + (fmt[i++] - '0');
  return n;
}

// Strict: see FormatArgsStrict. Lenient: a missing argument gives empty text and every
// conversion takes any argument.
std::string FormatWith(std::string_view fmt, const FormatArg* args, std::size_t count, bool strict) {
  std::string out;
  out.reserve(fmt.size() + 16 * count);
  std::size_t next = 0;
  for (std::size_t i = 0; i < fmt.size(); ++i) {
    // A "%" as the very last character starts no specifier: the lenient mode copies it, the strict
    // one raises.
    if (fmt[i] != '%' || i + 1 >= fmt.size()) {
      if (strict && fmt[i] == '%') Misfit(fmt);
      out += fmt[i];
      continue;
    }
    ++i;
    if (fmt[i] == '%') {
      out += '%';
      continue;
    }
    Spec spec;
    if (fmt[i] == '-') spec.left = true, ++i;
    if (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') spec.width = ReadNumber(fmt, i);
    if (i < fmt.size() && fmt[i] == '.') ++i, spec.precision = ReadNumber(fmt, i);
    // The text ended inside a specifier. The lenient mode drops that piece, so "50%-" gives "50".
    if (i >= fmt.size()) {
      if (strict) Misfit(fmt);
      break;
    }
    spec.type = static_cast<char>(std::tolower(static_cast<unsigned char>(fmt[i])));
    // The count is tested first, so that Fits never reads past the last argument.
    if (strict && (next >= count || !Fits(args[next], spec.type))) Misfit(fmt);
    // A missing argument is still padded below, so "%5s" without one gives five spaces.
    std::string text = next < count ? ArgText(args[next++], spec) : std::string();
    // The width is only a minimum, and longer text is never cut. "%5d" of 42 gets three spaces in
    // front, "%-5d" three behind.
    if (spec.width > 0 && text.size() < static_cast<std::size_t>(spec.width)) {
      const std::string pad(spec.width - text.size(), ' ');
      text = spec.left ? text + pad : pad + text;
    }
    out += text;
  }
  return out;
}

}  // namespace

std::string FormatArgs(std::string_view fmt, const FormatArg* args, std::size_t count) {
  return FormatWith(fmt, args, count, false);
}

std::string FormatArgsStrict(std::string_view fmt, const FormatArg* args, std::size_t count) {
  return FormatWith(fmt, args, count, true);
}

}  // namespace vt
