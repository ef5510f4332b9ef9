// The SL text encoder; see Encoder.h.
#include "sl/text/Encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>

#include "platform/Format.h"
#include "platform/NumberText.h"
#include "sl/SLLimits.h"
#include "sl/text/Scanners.h"

namespace vt {

namespace {

// Below this magnitude the fixed format would keep too few significant digits.
constexpr double kSmallestFixed = 1e-5;
// From here on the integer part alone has more than 17 digits.
constexpr double kLargestFixed = 1e17;
constexpr int kMaxDecimals = 15;
constexpr int kSignificantDigits = 17;
// Room for a token of a number, a Boolean or a bracket with its blank; the general form
// of a double is the longest.
constexpr std::size_t kScalarRoom = 32;

constexpr std::array<std::uint64_t, kSignificantDigits + 1> kPowersOfTen = [] {
  std::array<std::uint64_t, kSignificantDigits + 1> powers{};
  powers[0] = 1;
  for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
  return powers;
}();

// Of a magnitude from 1 to below 1e17 (every power of ten compared with is exact).
int IntegerDigits(double Magnitude) {
  int digits = 1;
  while (digits < kSignificantDigits && Magnitude >= static_cast<double>(kPowersOfTen[digits])) ++digits;
  return digits;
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
  const std::uint64_t significand = (bits & ((std::uint64_t{1} << kFractionBits) - 1)) | std::uint64_t{1} << kFractionBits;
  const TUInt128 product = static_cast<TUInt128>(significand) * kPowersOfTen[Decimals];
  if (exponent >= 0) return static_cast<std::uint64_t>(product << exponent);
  const int shift = -exponent;
  const TUInt128 quotient = product >> shift;
  const TUInt128 rest = product - (quotient << shift);
  const TUInt128 half = TUInt128{1} << (shift - 1);
  return static_cast<std::uint64_t>(quotient + (rest > half || (rest == half && (quotient & 1))));
}

// The fixed format at Out: the integer part, ".", the decimals without the zeros at
// their end, but at least one.
char* WriteFixed(char* Out, double Value) {
  const double magnitude = std::fabs(Value);
  const int decimals =
      magnitude < 1 ? kMaxDecimals : std::min(kMaxDecimals, kSignificantDigits - IntegerDigits(magnitude));
  const std::uint64_t unit = kPowersOfTen[decimals];
  const std::uint64_t scaled = ScaledToDecimals(magnitude, decimals);
  if (Value < 0) *Out++ = '-';
  Out = std::to_chars(Out, Out + kSignificantDigits + 1, scaled / unit).ptr;
  *Out++ = '.';
  std::uint64_t fraction = scaled % unit;
  int shown = std::max(decimals, 1);
  for (; shown > 1 && fraction % 10 == 0; --shown) fraction /= 10;
  for (int i = shown - 1; i >= 0; --i, fraction /= 10) Out[i] = static_cast<char>('0' + fraction % 10);
  return Out + shown;
}

char* WriteDouble(char* Out, double Value) {
  const double magnitude = std::fabs(Value);
  if (Value == 0) return std::copy_n("0.0", 3, Out);
  if (magnitude < kSmallestFixed || magnitude >= kLargestFixed) {
    const std::string general = FloatToStr(Value);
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

char ToAnsi(char c) { return c; }
char ToAnsi(char16_t c) { return WideCharToAnsi(c); }

}  // namespace

TSLStreamEncoder::TSLStreamEncoder(bool AutoRelease) : TSLObject(AutoRelease), FChunk(kEncoderChunkSize, '\0') {}

void TSLStreamEncoder::WriteObject(TSLCharStream* Stream, TSLObject* Obj) {
  CurrentStream = Stream;
  CompList.assign(1, nullptr);
  FChunkUsed = 0;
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
  if (FChunkUsed == 0) return;
  CurrentStream->WriteBlock(FChunk.data(), FChunkUsed);
  FChunkUsed = 0;
}

char* TSLStreamEncoder::Room(std::size_t Count) {
  if (FChunk.size() - FChunkUsed < Count) {
    Flush();
    if (FChunk.size() < Count) FChunk.resize(Count);
  }
  return FChunk.data() + FChunkUsed;
}

void TSLStreamEncoder::EndToken(char* End) {
  *End++ = ' ';
  FChunkUsed = static_cast<std::size_t>(End - FChunk.data());
}

void TSLStreamEncoder::EncodeLongint(std::int64_t Value) {
  char* out = Room(kScalarRoom);
  EndToken(std::to_chars(out, out + kScalarRoom, Value).ptr);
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

template <class Char>
char* TSLStreamEncoder::WriteName(char* Out, std::basic_string_view<Char> Name) const {
  char* start = Out;
  for (const Char c : Name) *Out++ = ToAnsi(c);
  CheckIdent(std::string_view(start, Name.size()));
  return Out;
}

// Nothing of a name that fails its check is taken into the output.
template <class Char>
void TSLStreamEncoder::WriteIdent(std::basic_string_view<Char> Name, bool Executable) {
  char* out = Room(Name.size() + 2);
  if (!Executable) *out++ = '/';
  EndToken(WriteName(out, Name));
}

void TSLStreamEncoder::EncodeIdent(std::string_view Name, bool Executable) { WriteIdent(Name, Executable); }
void TSLStreamEncoder::EncodeIdent(std::u16string_view Name, bool Executable) { WriteIdent(Name, Executable); }

void TSLStreamEncoder::EncodePointer(int Index) {
  char* out = Room(kScalarRoom);
  *out++ = '@';
  EndToken(std::to_chars(out, out + kScalarRoom - 1, Index).ptr);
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

void TSLStreamEncoder::EncodeObject(TSLObject* Obj) {
  if (!Obj) {
    EncodePointer(0);
  } else if (TSLComposite* composite = As<TSLComposite>(Obj)) {
    EncodeComposite(composite);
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
  Composite->EncodeCompositeContent(EncoderInterface);
  --FDepth;
  EncodeEndOfComposite();
}

void TSLStreamEncoder::CheckIdent(std::string_view Ident) const {
  if (!IsIdent(Ident)) throw Exception(Format("%s.CheckIdent: illegal ident '%s'", ClassName(), AnsiToUtf8(Ident)));
}

}  // namespace vt
