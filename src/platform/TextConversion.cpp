// Windows-1252, UTF-16 and UTF-8 conversions; see TextConversion.h.
#include "platform/TextConversion.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vt {

namespace {

// Code points of the bytes 0x80..0x9F in Windows-1252; the rest equal their byte value.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

char WideCharToAnsiHigh(char16_t c) {
  for (std::size_t i = 0; i < kHighControls.size(); ++i)
    if (kHighControls[i] == c) return static_cast<char>(0x80 + i);
  return '?';
}

namespace {

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void AppendUtf16(WideString& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

// Decodes one UTF-8 sequence at s[i]; advances i; U+FFFD for anything malformed.
char32_t NextUtf8(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i++]);
  if (b0 < 0x80) return b0;
  int extra = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0xFFFD;
  }
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  return cp;
}

}  // namespace

char16_t AnsiCharToWide(unsigned char c) {
  return (c >= 0x80 && c < 0xA0) ? kHighControls[c - 0x80] : static_cast<char16_t>(c);
}

namespace {

// Widens the first bytes of Text to Out, eight at a time, as long as none of the eight is
// one the code page gives another character (0x80 to 0x9F); how many it widened. The
// last eight of a text overlap those before, so that names of eight bytes or more, which
// the SL text decoder converts one by one, need no single steps.
std::size_t WidenPlainBlocks(char16_t* Out, std::string_view Text) {
#ifdef __SSE2__
  const auto widen = [&](std::size_t Offset) {
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Text.data() + Offset));
    const __m128i moved = _mm_cmpeq_epi8(_mm_and_si128(bytes, _mm_set1_epi8(static_cast<char>(0xE0))),
                                         _mm_set1_epi8(static_cast<char>(0x80)));
    if (_mm_movemask_epi8(moved) & 0xFF) return false;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + Offset), _mm_unpacklo_epi8(bytes, _mm_setzero_si128()));
    return true;
  };
  std::size_t done = 0;
  for (; done + 8 <= Text.size(); done += 8)
    if (!widen(done)) return done;
  return done > 0 && done < Text.size() && widen(Text.size() - 8) ? Text.size() : done;
#else
  (void)Out;
  (void)Text;
  return 0;
#endif
}

}  // namespace

void WidenAnsi(char16_t* Out, std::string_view s) {
  for (std::size_t i = WidenPlainBlocks(Out, s); i < s.size(); ++i)
    Out[i] = AnsiCharToWide(static_cast<unsigned char>(s[i]));
}

WideString AnsiToWide(std::string_view s) {
  WideString out(s.size(), u'\0');
  WidenAnsi(out.data(), s);
  return out;
}

AnsiString WideToAnsi(std::u16string_view s) {
  AnsiString out;
  out.resize(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) out[i] = WideCharToAnsi(s[i]);
  return out;
}

std::string WideToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

WideString Utf8ToWide(std::string_view s) {
  WideString out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) AppendUtf16(out, NextUtf8(s, i));
  return out;
}

std::string AnsiToUtf8(std::string_view s) { return WideToUtf8(AnsiToWide(s)); }
AnsiString Utf8ToAnsi(std::string_view s) { return WideToAnsi(Utf8ToWide(s)); }

QString ToQString(std::u16string_view s) {
  return QString(reinterpret_cast<const QChar*>(s.data()), static_cast<qsizetype>(s.size()));
}

WideString FromQString(const QString& s) {
  return WideString(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size()));
}

QString AnsiToQString(std::string_view s) {
  // Widened straight into the string: lists of thousands of cells convert every text.
  QString out(static_cast<qsizetype>(s.size()), Qt::Uninitialized);
  WidenAnsi(reinterpret_cast<char16_t*>(out.data()), s);
  return out;
}

AnsiString QStringToAnsi(const QString& s) { return WideToAnsi(FromQString(s)); }

char16_t UpCaseWideChar(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
  const char32_t up = QChar::toUpper(static_cast<char32_t>(c));
  return up < 0x10000 ? static_cast<char16_t>(up) : c;
}

WideString UpperCaseWide(std::u16string_view s) {
  WideString out(s);
  for (auto& c : out) c = UpCaseWideChar(c);
  return out;
}

namespace {

// UpCaseWideChar with the ASCII case inline: names are nearly always ASCII.
inline char16_t UpCase(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
  return UpCaseWideChar(c);
}

}  // namespace

int CompareTextWide(std::u16string_view a, std::u16string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;
    const char16_t x = UpCase(a[i]);
    const char16_t y = UpCase(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameTextWide(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && CompareTextWide(a, b) == 0;
}

bool SameTextWideAnsi(std::u16string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpCase(a[i]) != UpCase(AnsiCharToWide(static_cast<unsigned char>(b[i])))) return false;
  return true;
}

namespace {

// The name hash works on the upper-case form in blocks of four UTF-16 code units, the
// first in the lowest bits of a word, so that case variants and both text kinds agree;
// names are nearly always ASCII, whose blocks are upper-cased in one go.
static_assert(std::endian::native == std::endian::little);
constexpr std::uint64_t kLaneHighBits = 0xFF80FF80FF80FF80ULL;  // set in a lane at or above 0x80
constexpr std::uint64_t kHashMultiplier = 0x9E3779B97F4A7C15ULL;

// Four ASCII code units upper-cased: a lane at 'a' or above and not above 'z' gets its
// bit 7 from the first sum and not from the second, which no lane carries beyond.
std::uint64_t UpCaseAsciiBlock(std::uint64_t Block) {
  const std::uint64_t fromA = Block + 0x001F001F001F001FULL;     // 0x80 - 'a' in each lane
  const std::uint64_t aboveZ = Block + 0x0005000500050005ULL;    // 0x80 - ('z' + 1)
  return Block - ((fromA & ~aboveZ & 0x0080008000800080ULL) >> 2);
}

// Count code units (at most four) from Unit(i), upper-cased one by one, as a block.
template <class TUnit>
std::uint64_t UpCaseBlock(std::size_t Count, TUnit Unit) {
  std::uint64_t block = 0;
  for (std::size_t i = 0; i < Count; ++i) block |= static_cast<std::uint64_t>(UpCase(Unit(i))) << (16 * i);
  return block;
}

std::uint64_t MixBlock(std::uint64_t Hash, std::uint64_t Block) { return (Hash ^ Block) * kHashMultiplier; }

// Spreads the high bits the multiplications filled over the low ones that tables use.
std::size_t FinishHash(std::uint64_t Hash) {
  Hash ^= Hash >> 32;
  Hash *= kHashMultiplier;
  return static_cast<std::size_t>(Hash ^ (Hash >> 29));
}

}  // namespace

std::size_t TWideTextHash::operator()(std::u16string_view s) const {
  std::uint64_t h = s.size();
  std::size_t i = 0;
  for (; i + 4 <= s.size(); i += 4) {
    std::uint64_t block;
    std::memcpy(&block, s.data() + i, sizeof block);
    block = (block & kLaneHighBits) == 0 ? UpCaseAsciiBlock(block)
                                         : UpCaseBlock(4, [&](std::size_t k) { return s[i + k]; });
    h = MixBlock(h, block);
  }
  if (i < s.size()) h = MixBlock(h, UpCaseBlock(s.size() - i, [&](std::size_t k) { return s[i + k]; }));
  return FinishHash(h);
}

std::size_t TWideTextHash::operator()(std::string_view s) const {
  const auto wide = [&](std::size_t k) { return AnsiCharToWide(static_cast<unsigned char>(s[k])); };
  std::uint64_t h = s.size();
  std::size_t i = 0;
  for (; i + 4 <= s.size(); i += 4) {
    std::uint32_t bytes;
    std::memcpy(&bytes, s.data() + i, sizeof bytes);
    std::uint64_t block;
    if ((bytes & 0x80808080U) == 0) {
      const std::uint64_t b = bytes;
      block = UpCaseAsciiBlock((b & 0xFF) | (b & 0xFF00) << 8 | (b & 0xFF0000) << 16 | (b & 0xFF000000) << 24);
    } else {
      block = UpCaseBlock(4, [&](std::size_t k) { return wide(i + k); });
    }
    h = MixBlock(h, block);
  }
  if (i < s.size()) h = MixBlock(h, UpCaseBlock(s.size() - i, [&](std::size_t k) { return wide(i + k); }));
  return FinishHash(h);
}

char UpCaseAnsiChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

AnsiString UpperCaseAnsi(std::string_view s) {
  AnsiString out(s);
  for (auto& c : out) c = UpCaseAnsiChar(c);
  return out;
}

AnsiString TrimBlanksAndTabs(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return AnsiString(s.substr(first, s.find_last_not_of(" \t") - first + 1));
}

AnsiString LowerCaseAnsi(std::string_view s) {
  AnsiString out(s);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

bool SameTextAnsi(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpCaseAnsiChar(a[i]) != UpCaseAnsiChar(b[i])) return false;
  return true;
}

}  // namespace vt
