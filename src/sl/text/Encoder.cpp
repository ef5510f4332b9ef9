// The SL text encoder; see Encoder.h.
#include "sl/text/Encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/Format.h"
#include "platform/NumberText.h"
#include "sl/SLLimits.h"
#include "sl/text/Scanners.h"
#include "sl/values/Arrays.h"
#include "sl/values/Dictionary.h"
#include "sl/values/Scalars.h"

namespace vt {

namespace {

// Below this magnitude the fixed format would keep too few significant digits.
constexpr double kSmallestFixed = 1e-5;
// From here on the integer part alone has more than 17 digits.
constexpr double kLargestFixed = 1e17;
constexpr int kMaxDecimals = 15;
constexpr int kSignificantDigits = 17;
// Room for a token of a number, a Boolean or a bracket with its blank: a double's fixed
// form is the longest, and its digits are stored eight bytes at a time, some of them
// past its end.
constexpr std::size_t kScalarRoom = 48;

// Every power of ten an unsigned 64-bit integer holds.
constexpr std::array<std::uint64_t, 20> kPowersOfTen = [] {
  std::array<std::uint64_t, 20> powers{};
  powers[0] = 1;
  for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
  return powers;
}();

// Digits go out eight at a time, as the bytes of one word, the first in its lowest.
static_assert(std::endian::native == std::endian::little);
constexpr std::uint32_t kEightDigits = 100'000'000;

constexpr std::uint64_t kAsciiZeros = 0x30303030'30303030;

// The eight decimal digits of Value (below 10^8) as bytes of 0 to 9: split into halves,
// quarters and single digits in every place at once by multiplications, each of which
// leaves the quotient of every place within the bits of that place.
std::uint64_t EightDigitValues(std::uint32_t Value) {
  const std::uint64_t halves = Value / 10000 | static_cast<std::uint64_t>(Value % 10000) << 32;
  const std::uint64_t hundreds = (halves * 10486 >> 20) & 0x0000007F'0000007F;  // each half / 100
  const std::uint64_t quarters = hundreds | (halves - hundreds * 100) << 16;
  const std::uint64_t tens = (quarters * 103 >> 10) & 0x000F000F'000F000F;  // each quarter / 10
  return tens | (quarters - tens * 10) << 8;
}

// The same as ASCII.
std::uint64_t EightDigits(std::uint32_t Value) { return EightDigitValues(Value) + kAsciiZeros; }

// Up to which byte Digits (values of EightDigitValues) hold anything but zeros.
int NonzeroBytes(std::uint64_t Digits) { return (std::bit_width(Digits) + 7) / 8; }

void StoreWord(char* Out, std::uint64_t Word) { std::memcpy(Out, &Word, sizeof Word); }

// The Count (1 to 20) lowest decimal digits of Value at Out, leading zeros included; up
// to seven bytes after them are overwritten.
void WriteDigits(char* Out, std::uint64_t Value, int Count) {
  std::uint32_t groups[2];  // of eight digits, the last first
  int full = 0;
  for (; Count > 8; Count -= 8, Value /= kEightDigits)
    groups[full++] = static_cast<std::uint32_t>(Value % kEightDigits);
  // The first Count digits are the end of an eight-digit group, shifted to its start.
  StoreWord(Out, EightDigits(static_cast<std::uint32_t>(Value)) >> (8 * (8 - Count)));
  for (Out += Count; full > 0; Out += 8) StoreWord(Out, EightDigits(groups[--full]));
}

// The Count (1 to 16) lowest decimal digits of Value at Out, leading zeros included, up
// to the last that is not 0 (the first at least); the end of them. Up to seven bytes
// after them are overwritten. The zeros at the end are counted in the digits' words,
// without a division for each.
char* WriteDecimals(char* Out, std::uint64_t Value, int Count) {
  if (Count <= 8) {
    const std::uint64_t digits = EightDigitValues(static_cast<std::uint32_t>(Value)) >> (8 * (8 - Count));
    StoreWord(Out, digits + kAsciiZeros);
    return Out + std::max(1, NonzeroBytes(digits));
  }
  const std::uint64_t first = EightDigitValues(static_cast<std::uint32_t>(Value / kEightDigits)) >> (8 * (16 - Count));
  const std::uint64_t last = EightDigitValues(static_cast<std::uint32_t>(Value % kEightDigits));
  StoreWord(Out, first + kAsciiZeros);
  StoreWord(Out + Count - 8, last + kAsciiZeros);
  return Out + (last ? Count - 8 + NonzeroBytes(last) : std::max(1, NonzeroBytes(first)));
}

// How many decimal digits Value has (0 has one): estimated from its bit width with
// log10(2) ~ 1233 / 4096, and corrected by one comparison.
int DecimalDigits(std::uint64_t Value) {
  Value |= 1;
  const int estimate = std::bit_width(Value) * 1233 >> 12;
  return estimate + (Value >= kPowersOfTen[estimate]);
}

// The decimal digits of Value at Out; the end of them.
char* WriteUnsigned(char* Out, std::uint64_t Value) {
  const int count = DecimalDigits(Value);
  if (count <= 8)
    StoreWord(Out, EightDigits(static_cast<std::uint32_t>(Value)) >> (8 * (8 - count)));
  else
    WriteDigits(Out, Value, count);
  return Out + count;
}

char* WriteInteger(char* Out, std::int64_t Value) {
  if (Value < 0) *Out++ = '-';
  return WriteUnsigned(Out, Value < 0 ? 0 - static_cast<std::uint64_t>(Value) : static_cast<std::uint64_t>(Value));
}

// Magnitude times 10^Decimals rounded half to even, as the exact decimal expansion of
// the double rounds: its 53-bit significand times the power of ten fits 128 bits, and
// its binary exponent is then a shift. Only for the fixed format's range, which keeps
// the result below 2^64 and the shift below 128.
std::uint64_t ScaledToDecimals(double Magnitude, int Decimals) {
  __extension__ using TUInt128 = unsigned __int128;
  constexpr int kFractionBits = 52;
  constexpr int kExponentBias = 1023 + kFractionBits;
  const auto bits = std::bit_cast<std::uint64_t>(Magnitude);
  const int exponent = static_cast<int>(bits >> kFractionBits) - kExponentBias;
  const std::uint64_t significand = (bits & ((std::uint64_t{1} << kFractionBits) - 1)) | std::uint64_t{1}
                                                                                             << kFractionBits;
  const TUInt128 product = static_cast<TUInt128>(significand) * kPowersOfTen[Decimals];
  if (exponent >= 0) return static_cast<std::uint64_t>(product << exponent);
  const int shift = -exponent;
  const TUInt128 quotient = product >> shift;
  const TUInt128 rest = product - (quotient << shift);
  const TUInt128 half = TUInt128{1} << (shift - 1);
  // Without branches: for the usual digits, whether to round up is a coin toss.
  const bool up = (rest > half) | ((rest == half) & static_cast<bool>(quotient & 1));
  return static_cast<std::uint64_t>(quotient) + up;
}

// The fixed format at Out: the integer part, ".", the decimals without the zeros at
// their end, but at least one. Both parts come out of the magnitude scaled to its
// decimals; each is written as digits of its own, so no byte is read back from the
// output (moving written digits up for the point stalls on the stores just made).
char* WriteFixed(char* Out, double Value) {
  const double magnitude = std::fabs(Value);
  auto whole = static_cast<std::uint64_t>(magnitude);
  const int decimals = magnitude < 1 ? kMaxDecimals : std::min(kMaxDecimals, kSignificantDigits - DecimalDigits(whole));
  const std::uint64_t unit = kPowersOfTen[decimals];
  std::uint64_t fraction = ScaledToDecimals(magnitude, decimals) - whole * unit;
  if (fraction >= unit) {  // the decimals rounded up into the integer part
    ++whole;
    fraction -= unit;
  }
  *Out = '-';  // taken only for a negative value: the sign of a double is a coin toss
  Out += std::signbit(Value);
  char* point = WriteUnsigned(Out, whole);
  *point = '.';
  return WriteDecimals(point + 1, fraction, std::max(decimals, 1));
}

char* WriteDouble(char* Out, double Value) {
  const double magnitude = std::fabs(Value);
  if (Value == 0) return std::copy_n("0.0", 3, Out);
  if (magnitude < kSmallestFixed || magnitude >= kLargestFixed) {
    // The shortest text that reads back: fifteen digits of the greatest doubles round past
    // the range, and a text the decoder refuses would lose the whole file.
    const std::string general = FloatToStrGeneral(Value, 17);
    return std::copy(general.begin(), general.end(), Out);
  }
  return WriteFixed(Out, Value);
}

// The bytes a string escapes: LF, CR, "'" and "@".
constexpr bool IsEscaped(char c) { return c == '\n' || c == '\r' || c == '\'' || c == '@'; }

// Segments that each begin like a name, separated by single separators.
bool IsIdent(std::string_view Ident) {
  std::size_t i = 0;
  for (;;) {
    if (i == Ident.size() || !IsIdFirstChar(Ident[i++])) return false;
    while (i < Ident.size() && IsIdNextChar(Ident[i])) ++i;
    if (i == Ident.size()) return true;
    if (!IsIdSepChar(Ident[i++])) return false;
    if (i == Ident.size()) return true;  // a separator at the end passes
  }
}

// Narrows the first characters of Name to bytes at Out, eight at a time, as long as
// all eight are ASCII letters, digits or "_" (which makes them ident characters);
// how many it narrowed. Dictionary names are mostly such runs; the last eight of a
// name overlap those before, so that a name of eight or more needs no single steps.
std::size_t NarrowIdentBlocks(char* Out, std::u16string_view Name) {
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  // Per character, whether Low <= x <= Low + Span, as an unsigned difference.
  const auto within = [&](__m128i x, char Low, int Span) {
    return _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(x, _mm_set1_epi16(Low)), _mm_set1_epi16(Span)), zero);
  };
  const auto narrow = [&](std::size_t Offset) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Name.data() + Offset));
    const __m128i letter = within(_mm_or_si128(units, _mm_set1_epi16(0x20)), 'a', 'z' - 'a');
    const __m128i ident = _mm_or_si128(_mm_or_si128(letter, within(units, '0', 9)),
                                       _mm_cmpeq_epi16(units, _mm_set1_epi16('_')));
    if (_mm_movemask_epi8(ident) != 0xFFFF) return false;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(Out + Offset), _mm_packus_epi16(units, units));
    return true;
  };
  std::size_t done = 0;
  for (; done + 8 <= Name.size(); done += 8)
    if (!narrow(done)) return done;
  return done > 0 && done < Name.size() && narrow(Name.size() - 8) ? Name.size() : done;
#else
  return 0;
#endif
}
std::size_t NarrowIdentBlocks(char*, std::string_view) { return 0; }

char ToAnsi(char c) { return c; }
char ToAnsi(char16_t c) { return WideCharToAnsi(c); }

}  // namespace

TSLStreamEncoder::TSLStreamEncoder(bool AutoRelease) : TSLObject(AutoRelease), FChunk(kEncoderChunkSize, '\0') {}

void TSLStreamEncoder::WriteObject(TSLCharStream* Stream, TSLObject* Obj) {
  CurrentStream = Stream;
  CompList.assign(1, nullptr);
  FOut = FChunk.data();
  FDepth = 0;
  try {
    EncodeObject(Obj);
  } catch (...) {
    CompList.clear();
    Flush();
    throw;
  }
  CompList.clear();
  Flush();
  // A token longer than a chunk widened it; that room is given back.
  FChunk.resize(kEncoderChunkSize);
  FChunk.shrink_to_fit();
}

void TSLStreamEncoder::Flush() {
  if (FOut == FChunk.data()) return;
  CurrentStream->WriteBlock(FChunk.data(), static_cast<std::size_t>(FOut - FChunk.data()));
  FOut = FChunk.data();
}

void TSLStreamEncoder::MakeRoom(std::size_t Count) {
  Flush();
  if (FChunk.size() < Count) FChunk.resize(Count);
  FOut = FChunk.data();
}

void TSLStreamEncoder::EncodeLongint(std::int64_t Value) {
  char* out = Room(kScalarRoom);
  EndToken(WriteInteger(out, Value));
}

void TSLStreamEncoder::EncodeDouble(double Value) {
  if (!std::isfinite(Value))
    throw Exception(Format("%s.EncodeDouble: %s is no number SL text can hold", ClassName(), FloatToStr(Value)));
  EndToken(WriteDouble(Room(kScalarRoom), Value));
}

void TSLStreamEncoder::EncodeString(std::u16string_view Value) {
  char* out = Room(2 * Value.size() + 3);  // every byte escaped, the quotes and the blank
  *out++ = '\'';
  for (const char16_t wide : Value) {
    const char c = WideCharToAnsi(wide);
    if (IsEscaped(c)) {
      *out++ = '@';
      *out++ = c == '\n' ? 'l' : c == '\r' ? 'n' : c;
    } else {
      *out++ = c;
    }
  }
  *out++ = '\'';
  EndToken(out);
}

void TSLStreamEncoder::EncodeBoolean(bool Value) {
  char* out = Room(kScalarRoom);
  *out++ = '#';
  *out++ = Value ? '1' : '0';
  EndToken(out);
}

// The usual name, of ident characters alone and starting like one, passes on the
// character classes gathered while it is copied; any other gets the full check.
template <class Char>
char* TSLStreamEncoder::WriteName(char* Out, std::basic_string_view<Char> Name) const {
  std::uint8_t common = sl_chars::kIdNext;
  for (std::size_t i = NarrowIdentBlocks(Out, Name); i < Name.size(); ++i) {
    const char c = ToAnsi(Name[i]);
    Out[i] = c;
    common &= sl_chars::kClass[static_cast<unsigned char>(c)];
  }
  const std::string_view written(Out, Name.size());
  if (!common || written.empty() || !IsIdFirstChar(written[0])) CheckIdent(written);
  return Out + Name.size();
}

// Nothing of a name that fails its check is taken into the output.
template <class Char>
[[gnu::always_inline]] inline void TSLStreamEncoder::WriteIdent(std::basic_string_view<Char> Name, bool Executable) {
  char* out = Room(Name.size() + 2);
  if (!Executable) *out++ = '/';
  EndToken(WriteName(out, Name));
}

void TSLStreamEncoder::EncodeIdent(std::string_view Name, bool Executable) { WriteIdent(Name, Executable); }
void TSLStreamEncoder::EncodeIdent(std::u16string_view Name, bool Executable) { WriteIdent(Name, Executable); }

void TSLStreamEncoder::EncodePointer(int Index) {
  char* out = Room(kScalarRoom);
  *out++ = '@';
  EndToken(WriteInteger(out, Index));
}

void TSLStreamEncoder::EncodeBeginOfComposite(char CompType, const AnsiString& Ident) {
  char* out = Room(Ident.size() + 4);
  *out++ = '[';
  *out++ = CompType;
  if (!Ident.empty()) {
    *out++ = ':';
    out = WriteName(out, std::string_view(Ident));
  }
  EndToken(out);
}

void TSLStreamEncoder::EncodeEndOfComposite() {
  char* out = Room(kScalarRoom);
  *out++ = ']';
  EndToken(out);
}

// Numbers, the most frequent values, go straight to their writers: integers without a
// call.
void TSLStreamEncoder::EncodeValue(TSLObject* Obj) {
  const std::uint32_t classBits = Obj ? Obj->ClassBits() : 0;
  if (classBits & cbLongint)
    EndToken(WriteInteger(Room(kScalarRoom), static_cast<const TSLLongint*>(Obj)->GetLongintValue()));
  else if (classBits & cbDouble)
    EncodeDouble(static_cast<const TSLDouble*>(Obj)->GetDoubleValue());
  else
    EncodeObject(Obj);
}

// A number goes into the room of the name before it: the output's place stays in a
// register from one to the other instead of passing through the encoder, and the next
// token waits for that place.
void TSLStreamEncoder::EncodeEntry(std::u16string_view Name, TSLObject* Value) {
  char* out = Room(Name.size() + 2 + kScalarRoom);
  *out = '/';
  out = WriteName(out + 1, Name);
  *out++ = ' ';
  const std::uint32_t classBits = Value ? Value->ClassBits() : 0;
  if (classBits & cbLongint)
    return EndToken(WriteInteger(out, static_cast<const TSLLongint*>(Value)->GetLongintValue()));
  if (classBits & cbDouble) {
    const double number = static_cast<const TSLDouble*>(Value)->GetDoubleValue();
    if (std::isfinite(number)) return EndToken(WriteDouble(out, number));
  }
  FOut = out;
  EncodeValue(Value);  // refuses a double SL text cannot hold
}

// The usual scalars are written here at once: through their Encode each would cost two
// virtual calls, more than writing the token.
void TSLStreamEncoder::EncodeObject(TSLObject* Obj) {
  if (!Obj) {
    EncodePointer(0);
  } else if (TSLComposite* composite = As<TSLComposite>(Obj)) {
    EncodeComposite(composite);
  } else if (const auto* i = As<TSLLongint>(Obj)) {
    EncodeLongint(i->GetLongintValue());
  } else if (const auto* d = As<TSLDouble>(Obj)) {
    EncodeDouble(d->GetDoubleValue());
  } else if (const auto* s = As<TSLString>(Obj)) {
    EncodeString(s->StringValue());
  } else {
    Obj->Encode(EncoderInterface);
  }
}

void TSLStreamEncoder::EncodeComposite(TSLComposite* Composite) {
  const int n = Composite->CompositeHandle;
  if (n > 0 && n < static_cast<int>(CompList.size()) && CompList[n] == Composite) {
    EncodePointer(n);
    return;
  }
  // Values built by code may nest without limit; the recursion below may not.
  if (FDepth >= kMaxCompositeDepth)
    throw Exception(Format("%s.EncodeComposite: composites nested deeper than %d levels", ClassName(),
                           kMaxCompositeDepth));
  Composite->CompositeHandle = static_cast<std::int32_t>(CompList.size());
  CompList.push_back(Composite);
  EncodeBeginOfComposite(Composite->GetCompositeType(), Composite->Ident());
  ++FDepth;
  EncodeContent(Composite);
  --FDepth;
  EncodeEndOfComposite();
}

// Dictionaries and arrays, by far the most, are walked here: through the encoder
// interface every element would cost two virtual calls more.
void TSLStreamEncoder::EncodeContent(TSLComposite* Composite) {
  if (const auto* d = As<TSLDictionary>(Composite)) {
    d->VisitEntries([this](std::u16string_view Name, TSLObject* Value) { EncodeEntry(Name, Value); });
  } else if (const auto* a = As<TSLArray>(Composite)) {
    a->VisitElements([this](TSLObject* Value) { EncodeValue(Value); });
  } else {
    Composite->EncodeCompositeContent(EncoderInterface);
  }
}

void TSLStreamEncoder::CheckIdent(std::string_view Ident) const {
  if (!IsIdent(Ident)) throw Exception(Format("%s.CheckIdent: illegal ident '%s'", ClassName(), AnsiToUtf8(Ident)));
}

}  // namespace vt
