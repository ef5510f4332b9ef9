// Arithmetic, comparison, logic and conversion built-ins; see MathBuiltins.h.
#include "sl/builtins/MathBuiltins.h"

#include <bit>
#include <cmath>
#include <functional>

#include "platform/Format.h"
#include "platform/NumberText.h"
#include "sl/builtins/StringBuiltins.h"
#include "sl/values/Arrays.h"

namespace vt {

namespace {

// The value of the operand at Depth, whose class the dispatch has already checked.
inline std::int64_t LongintAt(TSLStack* Ops, int Depth) {
  // Depth counts from the top of the stack, so in "a b op" b is at 0 and a at 1. The cast is
  // unchecked: use it only for the depth at which the handler was registered, or after a class
  // test.
  return static_cast<TSLLongint*>(Ops->GetObjAtIndex(Depth))->GetLongintValue();
}
inline double DoubleAt(TSLStack* Ops, int Depth) {
  return static_cast<TSLDouble*>(Ops->GetObjAtIndex(Depth))->GetDoubleValue();
}

// Replaces the Int (or Double) on top, whose class the dispatch has checked, with a
// new value of class T: F of its value.
template <class T, class F>
void OnLongint(TSLContext* Context, F f) {
  TSLStack* ops = Operands(Context);
  // F runs while the arguments are evaluated, so the operand is read before ReplaceTop takes it
  // off the stack.
  ReplaceTop<T>(ops, 1, f(LongintAt(ops, 0)));
}
template <class T, class F>
void OnDouble(TSLContext* Context, F f) {
  TSLStack* ops = Operands(Context);
  ReplaceTop<T>(ops, 1, f(DoubleAt(ops, 0)));
}

// Two numbers with an Int below: Int op Int stays an Int, a Double on top makes both Doubles.
template <class IntOp, class DoubleOp>
void MixedWithLongint(TSLContext* Context, IntOp intOp, DoubleOp doubleOp) {
  TSLStack* ops = Operands(Context);
  const std::int64_t a = LongintAt(ops, 1);
  // The dispatch looked only at the deeper operand, so the class of the top one is still open
  // here. 1 2 add gives the Int 3, 1 2.5 add the Double 3.5.
  if (auto* b = As<TSLLongint>(ops->GetObjAtIndex(0))) {
    ReplaceTop<TSLLongint>(ops, 2, intOp(a, b->GetLongintValue()));
    return;
  }
  // Widening an Int beyond 2^53 in size can round it, so a mixed result may be less exact than one
  // of two Ints.
  ReplaceTop<TSLDouble>(ops, 2, doubleOp(static_cast<double>(a), DoubleOperand(ops, 0)));
}

// Two numbers with a Double below: the top (Int or Double) is taken as a Double.
template <class DoubleOp>
void MixedWithDouble(TSLContext* Context, DoubleOp doubleOp) {
  TSLStack* ops = Operands(Context);
  // Reading through TSLNumber, the common base, accepts an Int or a Double on top. The deeper
  // operand is passed first below, which matters for sub and div.
  const double b = OperandAt<TSLNumber>(ops, 0)->GetDoubleValue();
  ReplaceTop<TSLDouble>(ops, 2, doubleOp(DoubleAt(ops, 1), b));
}

// A function of one Double on top.
template <class F>
void DoubleFunction(TSLContext* Context, F f) {
  TSLStack* ops = Operands(Context);
  ReplaceTop<TSLDouble>(ops, 1, f(DoubleOperand(ops, 0)));
}

// Two Ints on top replaced by F of them (the deeper first); false (nothing done) when
// they are not two Ints.
template <class F>
bool OnTopLongints(TSLStack* Ops, F f) {
  std::int64_t a = 0, b = 0;
  if (!TopLongints(Ops, a, b)) return false;
  ReplaceTopLongints(Ops, f(a, b));
  return true;
}

// A function of two Ints (deeper first) giving an Int.
template <class F>
void LongintFunction(TSLContext* Context, F f) {
  TSLStack* ops = Operands(Context);
  if (OnTopLongints(ops, f)) return;
  // Read in a statement of its own because C++ leaves the order of evaluating arguments open;
  // inside the ReplaceTop call either operand could be checked first.
  const std::int64_t b = LongintOperand(ops, 0);  // the operands' errors, top first
  ReplaceTop<TSLLongint>(ops, 2, f(LongintOperand(ops, 1), b));
}

// ceil (Step 1) and floor (Step -1): the truncated value's low 32 bits, stepped when
// the fraction points that way, in 32-bit arithmetic.
std::int64_t StepFromTruncated(double D, int Step) {
  // Ceil of 2.5 truncates to 2 with fraction 0.5 and steps to 3; ceil of -2.5 truncates to -2 with
  // fraction -0.5 and stays there, while floor steps it to -3.
  std::uint32_t result = static_cast<std::uint32_t>(TruncToInt64(D));
  const double fraction = D - std::trunc(D);
  // Unsigned addition wraps where signed overflow would be undefined: a Step of -1 becomes
  // 0xFFFFFFFF, and adding that subtracts 1. Ceil of 2147483647.5 therefore wraps to -2147483648.
  if ((Step > 0 && fraction > 0) || (Step < 0 && fraction < 0)) result += static_cast<std::uint32_t>(Step);
  // The signed 32-bit view restores negative results before they widen to 64 bits: 0xFFFFFFFE
  // becomes -2, not 4294967294.
  return static_cast<std::int32_t>(result);
}

}  // namespace

// Functions of one number

void TSLNumberProcedure::RegisterProcedures() {
  // Depth() is virtual, so this one registration serves functions of one number (depth 0) and,
  // through TSLArithmeticProcedure, those of two (depth 1).
  RegisterProcedureForClassName<TSLLongint>(&TSLNumberProcedure::ExecuteLongint, Depth());
  RegisterProcedureForClassName<TSLDouble>(&TSLNumberProcedure::ExecuteDouble, Depth());
}

void TSLAbsProcedure::ExecuteLongint(TSLContext* Context) {
  // The lowest Int, -9223372036854775808, has no positive counterpart, so its wrapped negation,
  // and with it its absolute value, is the same number again.
  OnLongint<TSLLongint>(Context, [](std::int64_t v) { return v < 0 ? WrapNeg(v) : v; });
}
void TSLAbsProcedure::ExecuteDouble(TSLContext* Context) {
  OnDouble<TSLDouble>(Context, [](double v) { return std::fabs(v); });
}

void TSLNegProcedure::ExecuteLongint(TSLContext* Context) { OnLongint<TSLLongint>(Context, WrapNeg); }
void TSLNegProcedure::ExecuteDouble(TSLContext* Context) { OnDouble<TSLDouble>(Context, [](double v) { return -v; }); }

void TSLCeilProcedure::ExecuteLongint(TSLContext* Context) {
  // An Int is also cut to its low 32 bits, since it takes the same route as a Double: 4294967297
  // ceil gives 1. The fraction is 0, so no step follows.
  OnLongint<TSLLongint>(Context, [](std::int64_t v) { return StepFromTruncated(static_cast<double>(v), 1); });
}
void TSLCeilProcedure::ExecuteDouble(TSLContext* Context) {
  OnDouble<TSLLongint>(Context, [](double v) { return StepFromTruncated(v, 1); });
}

void TSLFloorProcedure::ExecuteLongint(TSLContext* Context) {
  OnLongint<TSLLongint>(Context, [](std::int64_t v) { return StepFromTruncated(static_cast<double>(v), -1); });
}
void TSLFloorProcedure::ExecuteDouble(TSLContext* Context) {
  OnDouble<TSLLongint>(Context, [](double v) { return StepFromTruncated(v, -1); });
}

// An Int has no fraction to round, so its value passes through unchanged.
void TSLRoundProcedure::ExecuteLongint(TSLContext* Context) { OnLongint<TSLLongint>(Context, std::identity()); }
void TSLRoundProcedure::ExecuteDouble(TSLContext* Context) { OnDouble<TSLLongint>(Context, RoundToInt64); }

void TSLTruncProcedure::ExecuteLongint(TSLContext* Context) { OnLongint<TSLLongint>(Context, std::identity()); }
void TSLTruncProcedure::ExecuteDouble(TSLContext* Context) { OnDouble<TSLLongint>(Context, TruncToInt64); }

void TSLSqrtProcedure::ExecuteLongint(TSLContext* Context) {
  // A negative operand gives NaN, not an error.
  OnLongint<TSLDouble>(Context, [](std::int64_t v) { return std::sqrt(static_cast<double>(v)); });
}
void TSLSqrtProcedure::ExecuteDouble(TSLContext* Context) {
  OnDouble<TSLDouble>(Context, [](double v) { return std::sqrt(v); });
}

// Arithmetic of two numbers

void TSLArithmeticProcedure::RegisterProcedures() {
  // The base call registers the dispatch for both number classes; the line after it adds the path
  // for two Ints. A subclass that keeps the empty default of LongintPaths, as div does, has only
  // the dispatch.
  TSLNumberProcedure::RegisterProcedures();
  SetLongintPaths(LongintPaths());
}

namespace {

// The text of two strings joined, when each 8-bit character stands for itself (ASCII):
// then joining them directly gives what the round trip through 8-bit text gives.
bool IsAscii(std::u16string_view Text) {
  // Empty text passes, so joining with an empty string can stay on the fast path.
  for (char16_t c : Text)
    if (c >= 0x80) return false;
  return true;
}

// The fast path of add on two strings of ASCII text; apart, so that the one on Ints
// stays small.
[[gnu::noinline]] bool AddStringsFast(TSLStack* Ops) {
  // A fast path runs before the operands are checked, so it has to test the count and both classes
  // itself. On false nothing has been changed, and the ordinary dispatch can still handle the
  // operands or report them.
  auto* b = Ops->Count() > 1 ? As<TSLString>(Ops->Peek(0)) : nullptr;
  auto* a = b ? As<TSLString>(Ops->Peek(1)) : nullptr;
  if (!a || !IsAscii(a->StringValue()) || !IsAscii(b->StringValue())) return false;
  // The deeper string comes first, so 'ab' 'cd' add gives 'abcd'. The joined text is complete
  // before ReplaceTop drops the two strings it was read from.
  ReplaceTop<TSLString>(Ops, 2, a->StringValue() + b->StringValue());
  return true;
}

// The fast path of add: two Ints, or two strings of ASCII text.
bool AddFast(TSLInternalProcedure* Self, TSLContextImplementation* Context) {
  // Ints are tried first, and strings only when that path declines. True from either means that
  // the result already stands on the stack.
  return LongintFastPath(Self, Context) || AddStringsFast(Operands(Context));
}

}  // namespace

// Add names its own function beside the operation, because its fast path must also take strings;
// sub and mul use the path for Ints as it is.
TSLInternalProcedure::TLongintPaths TSLAddProcedure::LongintPaths() const { return {&AddFast, TLongintOp::Add}; }
TSLInternalProcedure::TLongintPaths TSLSubProcedure::LongintPaths() const { return LongintPathsOf(TLongintOp::Sub); }
TSLInternalProcedure::TLongintPaths TSLMulProcedure::LongintPaths() const { return LongintPathsOf(TLongintOp::Mul); }

void TSLAddProcedure::RegisterProcedures() {
  // The deeper operand picks the handler: 'a' 1 add goes to ExecuteString and 1 'a' add to
  // ExecuteLongint, each of which then has to check the top operand itself.
  TSLArithmeticProcedure::RegisterProcedures();
  RegisterProcedureForClassName<TSLString>(&TSLAddProcedure::ExecuteString, 1);
  RegisterProcedureForClassName<TSLArray>(&TSLAddProcedure::ExecuteArray, 1);
}

void TSLAddProcedure::ExecuteLongint(TSLContext* Context) {
  MixedWithLongint(Context, WrapAdd, [](double a, double b) { return a + b; });
}
void TSLAddProcedure::ExecuteDouble(TSLContext* Context) {
  MixedWithDouble(Context, [](double a, double b) { return a + b; });
}

void TSLAddProcedure::ExecuteString(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  // Strings with a character outside ASCII come here. Both go through 8-bit text, so a character
  // which that text cannot hold does not survive the join.
  const AnsiString b = WideToAnsi(OperandAt<TSLString>(ops, 0)->StringValue());
  const AnsiString a = WideToAnsi(static_cast<TSLString*>(ops->GetObjAtIndex(1))->StringValue());
  ReplaceTop<TSLString>(ops, 2, AnsiToWide(a + b));
}

void TSLAddProcedure::ExecuteArray(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  // The array is changed in place and no result is pushed, so the stack ends two shorter and other
  // holders of the array see the new element. The append comes first, while the stack still holds
  // both operands.
  static_cast<TSLArray*>(ops->GetObjAtIndex(1))->AddObject(ops->GetObjAtIndex(0));
  Drop(ops, 2);
}

void TSLSubProcedure::ExecuteLongint(TSLContext* Context) {
  MixedWithLongint(Context, WrapSub, [](double a, double b) { return a - b; });
}
void TSLSubProcedure::ExecuteDouble(TSLContext* Context) {
  MixedWithDouble(Context, [](double a, double b) { return a - b; });
}

void TSLMulProcedure::ExecuteLongint(TSLContext* Context) {
  MixedWithLongint(Context, WrapMul, [](double a, double b) { return a * b; });
}
void TSLMulProcedure::ExecuteDouble(TSLContext* Context) {
  MixedWithDouble(Context, [](double a, double b) { return a * b; });
}

void TSLDivProcedure::ExecuteLongint(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  // MixedWithLongint would keep two Ints an Int, so div converts both itself: 7 2 div gives 3.5. A
  // zero divisor follows IEEE: 1 0 div is infinity and 0 0 div is NaN.
  const double b = OperandAt<TSLNumber>(ops, 0)->GetDoubleValue();
  ReplaceTop<TSLDouble>(ops, 2, static_cast<double>(LongintAt(ops, 1)) / b);
}
void TSLDivProcedure::ExecuteDouble(TSLContext* Context) {
  MixedWithDouble(Context, [](double a, double b) { return a / b; });
}

namespace {

// idiv and mod.
inline std::int64_t Divide(std::int64_t A, std::int64_t B, bool Remainder) {
  // Integer division by zero is undefined in C++, so this test must come before the division. For
  // other divisors, -7 2 gives -3 with idiv and -1 with mod.
  if (B == 0) throw Exception("Division by zero");
  return DivideNonZero(A, B, Remainder);
}

}  // namespace

template <bool Remainder>
TSLDivisionProcedure<Remainder>::TSLDivisionProcedure(bool AutoRelease) : TSLInternalProcedure(AutoRelease, true) {
  SetRunFunction(&RunExecuteOf<TSLDivisionProcedure>);
  SetLongintPaths(LongintPathsOf(Remainder ? TLongintOp::Mod : TLongintOp::Idiv));
}

template <bool Remainder>
void TSLDivisionProcedure<Remainder>::Execute(TSLContext* Context) {
  LongintFunction(Context, [](std::int64_t a, std::int64_t b) { return Divide(a, b, Remainder); });
}

// The members of the template are defined in this source file, so both forms must be instantiated
// here; otherwise code that only includes the header would fail to link.
template class TSLDivisionProcedure<false>;
template class TSLDivisionProcedure<true>;

void TSLPowerProcedure::Execute(TSLContext* Context) {
  // Each operand is cut to 32 bits before the power is taken: 4294967298 3 counts as 2 to the 3,
  // which is 8.
  LongintFunction(Context, [](std::int64_t a, std::int64_t b) { return IntIntPower(Low32(a), Low32(b)); });
}

void TSLExpProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  // The exponent is on top: x y as 2 10 gives 1024. A negative x with a fractional y gives NaN.
  const double y = DoubleOperand(ops, 0);
  ReplaceTop<TSLDouble>(ops, 2, std::pow(DoubleOperand(ops, 1), y));
}

// Zero gives minus infinity and a negative number NaN; nothing is raised. The other two logarithms
// below behave alike.
void TSLLnProcedure::Execute(TSLContext* Context) { DoubleFunction(Context, [](double x) { return std::log(x); }); }
void TSLLog2Procedure::Execute(TSLContext* Context) { DoubleFunction(Context, [](double x) { return std::log2(x); }); }
void TSLLog10Procedure::Execute(TSLContext* Context) {
  DoubleFunction(Context, [](double x) { return std::log10(x); });
}
// The angle is in radians, here and in cos.
void TSLSinProcedure::Execute(TSLContext* Context) { DoubleFunction(Context, [](double x) { return std::sin(x); }); }
void TSLCosProcedure::Execute(TSLContext* Context) { DoubleFunction(Context, [](double x) { return std::cos(x); }); }

void TSLLogXProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  // The base is the deeper operand, so 2 8 logx gives 3. Low32 is signed, so an Int such as
  // 4294967295 counts as -1, whose logarithm is NaN.
  const double x = Low32(LongintOperand(ops, 0));
  const double base = Low32(LongintOperand(ops, 1));
  // The quotient is kept in single precision, which is what makes 10 1000 logx exactly 3.
  ReplaceTop<TSLDouble>(ops, 2, static_cast<double>(static_cast<float>(std::log(x) / std::log(base))));
}

void TSLAtanProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  // The result is in radians, and the signs of both operands choose the quadrant: 1 1 atan gives a
  // quarter of pi, and -1 -1 atan minus three quarters of it. No quotient is formed, so an x of 0
  // is allowed.
  const double x = DoubleOperand(ops, 0);
  ReplaceTop<TSLDouble>(ops, 2, std::atan2(DoubleOperand(ops, 1), x));
}

// Logic

void TSLLogicProcedure::RegisterProcedures() {
  // Only the deeper operand is dispatched on; each handler requires the top one to match it, so an
  // Int and a Boolean do not mix.
  RegisterProcedureForClassName<TSLLongint>(&TSLLogicProcedure::ExecuteLongint, 1);
  RegisterProcedureForClassName<TSLBoolean>(&TSLLogicProcedure::ExecuteBoolean, 1);
  SetLongintPaths(LongintPaths());
}

void TSLLogicProcedure::ExecuteLongint(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  const std::int64_t b = LongintOperand(ops, 0);
  // The argument types select the overload of Combine, here the bitwise one: 6 3 gives 2 with and,
  // 7 with or and 5 with xor.
  ReplaceTop<TSLLongint>(ops, 2, Combine(LongintAt(ops, 1), b));
}

void TSLLogicProcedure::ExecuteBoolean(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  const bool b = OperandAt<TSLBoolean>(ops, 0)->BooleanValue();
  // Two bools select the logical overload. Both operands are already values on the stack, so
  // nothing is short-circuited for the script.
  ReplaceTop<TSLBoolean>(ops, 2, Combine(static_cast<TSLBoolean*>(ops->GetObjAtIndex(1))->BooleanValue(), b));
}

std::int64_t TSLAndProcedure::Combine(std::int64_t A, std::int64_t B) const { return A & B; }
bool TSLAndProcedure::Combine(bool A, bool B) const { return A && B; }
std::int64_t TSLOrProcedure::Combine(std::int64_t A, std::int64_t B) const { return A | B; }
bool TSLOrProcedure::Combine(bool A, bool B) const { return A || B; }
std::int64_t TSLXorProcedure::Combine(std::int64_t A, std::int64_t B) const { return A ^ B; }
bool TSLXorProcedure::Combine(bool A, bool B) const { return A != B; }
TSLInternalProcedure::TLongintPaths TSLAndProcedure::LongintPaths() const {
  return LongintPathsOf(TLongintOp::And);
}
TSLInternalProcedure::TLongintPaths TSLOrProcedure::LongintPaths() const {
  return LongintPathsOf(TLongintOp::Or);
}
TSLInternalProcedure::TLongintPaths TSLXorProcedure::LongintPaths() const {
  return LongintPathsOf(TLongintOp::Xor);
}

void TSLNotProcedure::RegisterProcedures() {
  RegisterProcedureForClassName<TSLLongint>(&TSLNotProcedure::ExecuteLongint, 0);
  RegisterProcedureForClassName<TSLBoolean>(&TSLNotProcedure::ExecuteBoolean, 0);
}

void TSLNotProcedure::ExecuteLongint(TSLContext* Context) {
  // The complement of v is -v - 1: 0 becomes -1 and 5 becomes -6, so this is no truth test on
  // Ints.
  OnLongint<TSLLongint>(Context, [](std::int64_t v) { return ~v; });
}

void TSLNotProcedure::ExecuteBoolean(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  ReplaceTop<TSLBoolean>(ops, 1, !static_cast<TSLBoolean*>(ops->GetObjAtIndex(0))->BooleanValue());
}

// The shift count is taken modulo 64, so a negative count shifts by 64 minus its size.
void TSLShlProcedure::Execute(TSLContext* Context) {
  LongintFunction(Context, [](std::int64_t i, std::int64_t n) {
    // The shift is done unsigned, so bits pushed out at the top are simply lost. With a count of
    // -1, n & 63 is 63, and 1 becomes the lowest Int; a count of 64 leaves i as it is.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(i) << (n & 63));
  });
}
void TSLShrProcedure::Execute(TSLContext* Context) {
  LongintFunction(Context, [](std::int64_t i, std::int64_t n) {
    // Shifting the unsigned value brings in zeros instead of copies of the sign bit: -1 60 shr
    // gives 15.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(i) >> (n & 63));
  });
}

// Equality and order

namespace {

bool TopIsEqual(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  // The class of the top object decides what equal means, since its IsEqual is called with the
  // deeper one as the argument.
  return AnyOperandAt(ops, 0)->IsEqual(ops->GetObjAtIndex(1));
}

}  // namespace

void TSLEqProcedure::Execute(TSLContext* Context) { ReplaceTop<TSLBoolean>(Operands(Context), 2, TopIsEqual(Context)); }
void TSLNeProcedure::Execute(TSLContext* Context) {
  // Being the plain negation of the test that eq uses, ne follows any change to IsEqual without
  // further work.
  ReplaceTop<TSLBoolean>(Operands(Context), 2, !TopIsEqual(Context));
}

namespace {

// Compares two texts with only the letters a to z upper-cased, unit by unit; the
// shorter of two texts that agree up to its length is the smaller.
int CompareUpperAZ(const WideString& A, const WideString& B) {
  // Other letters, accented ones included, keep their own values. Folding upward also puts '_'
  // (95) after all the letters A to Z (65 to 90).
  auto up = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
  const std::size_t n = std::min(A.size(), B.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t a = up(A[i]), b = up(B[i]);
    // The first differing unit decides, whatever the lengths: 'b' is greater than 'Abc', because B
    // follows A.
    if (a != b) return a < b ? -1 : 1;
  }
  return A.size() < B.size() ? -1 : A.size() > B.size() ? 1 : 0;
}

}  // namespace

void TSLCompare::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  TSLObject* top = ops->GetObjAtIndex(0);
  bool result = false;
  // The top operand chooses between numbers and texts, and the deeper one must then be of the same
  // kind. Ints lose their exactness as Doubles: 9007199254740993 9007199254740992 gt is false,
  // because both become the same Double.
  if (auto* b = As<TSLNumber>(top))
    result = CompareNumbers(OperandAt<TSLNumber>(ops, 1)->GetDoubleValue(), b->GetDoubleValue());
  else
    result = CompareStrings(OperandAt<TSLString>(ops, 1)->StringValue(), CheckedCast<TSLString>(top)->StringValue());
  ReplaceTop<TSLBoolean>(ops, 2, result);
}

// Every comparison with NaN is false, as the IEEE operators give it.
bool TSLLtProcedure::CompareNumbers(double Op1, double Op2) const { return Op1 < Op2; }
bool TSLLeProcedure::CompareNumbers(double Op1, double Op2) const { return Op1 <= Op2; }
bool TSLGtProcedure::CompareNumbers(double Op1, double Op2) const { return Op1 > Op2; }
bool TSLGeProcedure::CompareNumbers(double Op1, double Op2) const { return Op1 >= Op2; }
// The four text comparisons differ only in how they read the sign of CompareUpperAZ, so texts that
// differ only in the case of a to z satisfy le and ge, but neither lt nor gt.
bool TSLLtProcedure::CompareStrings(const WideString& Op1, const WideString& Op2) const {
  return CompareUpperAZ(Op1, Op2) < 0;
}
bool TSLLeProcedure::CompareStrings(const WideString& Op1, const WideString& Op2) const {
  return CompareUpperAZ(Op1, Op2) <= 0;
}
bool TSLGtProcedure::CompareStrings(const WideString& Op1, const WideString& Op2) const {
  return CompareUpperAZ(Op1, Op2) > 0;
}
bool TSLGeProcedure::CompareStrings(const WideString& Op1, const WideString& Op2) const {
  return CompareUpperAZ(Op1, Op2) >= 0;
}

// Conversions

namespace {

std::int64_t ParseLongint(const AnsiString& Text) {
  // The test asks whether a value is present, not whether it is nonzero, so the text '0' is
  // accepted.
  if (auto v = TryStrToInt64(Text)) return *v;
  throw EConvertError(Format("'%s' is not a valid integer value", AnsiToUtf8(Text)));
}

double ParseDouble(const AnsiString& Text) {
  if (auto v = TryStrToFloat(Text)) return *v;
  throw EConvertError(Format("'%s' is not a valid floating point value", AnsiToUtf8(Text)));
}

}  // namespace

void TSLCviProcedure::RegisterProcedures() {
  RegisterProcedureForClassName<TSLDouble>(&TSLCviProcedure::ExecuteDouble, 0);
  RegisterProcedureForClassName<TSLLongint>(&TSLCviProcedure::ExecuteLongint, 0);
  RegisterProcedureForClassName<TSLString>(&TSLCviProcedure::ExecuteString, 0);
}

// The fraction is dropped toward zero: -2.7 gives -2.
void TSLCviProcedure::ExecuteDouble(TSLContext* Context) { OnDouble<TSLLongint>(Context, TruncToInt64); }
void TSLCviProcedure::ExecuteLongint(TSLContext*) {}  // already an Int: left as it is
void TSLCviProcedure::ExecuteString(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  // Parsing is finished before ReplaceTop starts, so text that cannot be parsed raises while the
  // string is still on the stack.
  ReplaceTop<TSLLongint>(ops, 1, ParseLongint(TextOperand(ops, 0)));
}

void TSLCvrProcedure::RegisterProcedures() {
  RegisterProcedureForClassName<TSLDouble>(&TSLCvrProcedure::ExecuteDouble, 0);
  RegisterProcedureForClassName<TSLLongint>(&TSLCvrProcedure::ExecuteLongint, 0);
  RegisterProcedureForClassName<TSLString>(&TSLCvrProcedure::ExecuteString, 0);
}

void TSLCvrProcedure::ExecuteDouble(TSLContext*) {}  // already a Double: left as it is
// 4294967295 cvr gives -1, while 5 cvr gives 5.
void TSLCvrProcedure::ExecuteLongint(TSLContext* Context) {
  // Only the low 32 bits count, taken as a signed 32-bit value.
  OnLongint<TSLDouble>(Context, [](std::int64_t v) { return static_cast<double>(Low32(v)); });
}
void TSLCvrProcedure::ExecuteString(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  ReplaceTop<TSLDouble>(ops, 1, ParseDouble(TextOperand(ops, 0)));
}

namespace {

// The fast path of cvs: an Int.
bool LongintText(TSLInternalProcedure*, TSLContextImplementation* Context) {
  TSLStack* ops = Operands(Context);
  // The count is tested because this also runs as a fast path, ahead of any operand check. On
  // false the stack is untouched.
  auto* value = ops->Count() > 0 ? As<TSLLongint>(ops->Peek(0)) : nullptr;
  if (!value) return false;
  ReplaceTop<TSLString>(ops, 1, AnsiToWide(IntToStr(value->GetLongintValue())));
  return true;
}

}  // namespace

void TSLCvsProcedure::RegisterProcedures() {
  RegisterProcedureForClassName<TSLLongint>(&TSLCvsProcedure::ExecuteLongint, 0);
  RegisterProcedureForClassName<TSLDouble>(&TSLCvsProcedure::ExecuteDouble, 0);
  RegisterProcedureForClassName<TSLIdent>(&TSLCvsProcedure::ExecuteIdent, 0);
  SetFastPath(&LongintText);
}

// The dispatch has found an Int on top, so LongintText cannot decline here and its result needs no
// test.
void TSLCvsProcedure::ExecuteLongint(TSLContext* Context) { LongintText(this, Implementation(Context)); }
void TSLCvsProcedure::ExecuteDouble(TSLContext* Context) {
  OnDouble<TSLString>(Context, [](double v) { return AnsiToWide(FloatToStr(v)); });
}
void TSLCvsProcedure::ExecuteIdent(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  ReplaceTop<TSLString>(ops, 1, AnsiToWide(static_cast<TSLIdent*>(ops->GetObjAtIndex(0))->IdentValue()));
}

void TSLCvnProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  // The reference held in text keeps the string alive after it leaves the stack, until the name
  // has been built from it. A wrong class is noticed only after the pop.
  const TRef<TSLObject> text = PopHeld(ops);
  PushNew<TSLIdent>(ops, WideToAnsi(CheckedCast<TSLString>(text.get())->StringValue()), false);
}

void TSLChkiProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  // This calls the same parser as ParseLongint, which is what keeps the answer in step with cvi;
  // change both together. Unparsable text gives false instead of raising.
  ReplaceTop<TSLBoolean>(ops, 1, TryStrToInt64(TextOperand(ops, 0)).has_value());
}

void TSLChkrProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  // Shares its parser with ParseDouble, and so with cvr, in the same way.
  ReplaceTop<TSLBoolean>(ops, 1, TryStrToFloat(TextOperand(ops, 0)).has_value());
}

void TSLCf32iProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  // Narrowing to a single rounds first, so digits beyond its precision are lost. 1.0 gives
  // 1065353216 (0x3F800000); -0.0 has only the sign bit set and gives -2147483648.
  const auto single = static_cast<float>(DoubleOperand(ops, 0));
  ReplaceTop<TSLLongint>(ops, 1, std::int64_t{std::bit_cast<std::int32_t>(single)});
}

void TSLCif32Procedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  // The cast drops the upper 32 bits, so the negative Ints that cf32i produces read back
  // correctly: 1065353216 gives 1.0 and -2147483648 gives -0.0.
  const auto single = std::bit_cast<float>(static_cast<std::uint32_t>(LongintOperand(ops, 0)));
  ReplaceTop<TSLDouble>(ops, 1, static_cast<double>(single));
}

// Object handles

std::int64_t TSLObjectHandles::Acquire(TSLObject* Obj) {
  std::int64_t handle = 0;
  // The two maps mirror each other, one by handle and one by object, and must gain and lose their
  // entries together. A second Acquire of an object finds its handle here and only raises the
  // count.
  if (auto it = FHandleOf.find(Obj); it != FHandleOf.end()) {
    handle = it->second;
    ++FEntries.at(handle).References;
  } else {
    // Incrementing first makes 1 the first handle, so 0 is never handed out.
    handle = ++FLastHandle;
    FEntries.emplace(handle, TEntry{Obj, 1});
    FHandleOf.emplace(Obj, handle);
  }
  // Each Acquire retains once, new handle or not, so References equals the number of references
  // the table holds. After two Acquires of one object, two calls of GiveBack are needed to end the
  // handle.
  Obj->Retain();
  return handle;
}

TSLObject* TSLObjectHandles::Find(std::int64_t Handle) const {
  auto it = FEntries.find(Handle);
  if (it == FEntries.end()) throw Exception(Format("TSLObjectHandles.Find: no object with handle %d", Handle));
  // The pointer is returned without a further Retain; it is backed by the table's reference only
  // while the handle lives.
  return it->second.Obj;
}

void TSLObjectHandles::GiveBack(std::int64_t Handle) {
  auto it = FEntries.find(Handle);
  if (it == FEntries.end()) throw Exception(Format("TSLObjectHandles.GiveBack: no object with handle %d", Handle));
  // Copied out because erasing the entry below invalidates the iterator, while the object is still
  // needed for its Release.
  TSLObject* obj = it->second.Obj;
  if (--it->second.References == 0) {
    FHandleOf.erase(obj);
    FEntries.erase(it);
  }
  // Release comes last, as it may free the object; when the count has reached zero, both maps have
  // already forgotten the pointer.
  obj->Release();
}

TSLObjectHandles& ObjectHandles() {
  // Built on the first call and shared by all later ones, so a handle from objtoint is known to
  // inttoobj.
  static TSLObjectHandles handles;
  return handles;
}

void TSLObjToIntProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  // Acquire takes its reference before ReplaceTop removes the object from the stack, so the object
  // outlives the exchange. Repeating objtoint on one object returns the same number but adds a
  // reference each time.
  ReplaceTop<TSLLongint>(ops, 1, ObjectHandles().Acquire(AnyOperandAt(ops, 0)));
}

void TSLIntToObjProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  // An unknown handle raises here, before the pop. Looking an object up does not use up its
  // handle, so the same number can be turned back into the object again.
  TSLObject* obj = ObjectHandles().Find(LongintOperand(ops, 0));
  // Between this pop and the push, the handle's own reference keeps the object alive.
  ops->Pop(false);
  ops->Push(obj);
}

}  // namespace vt
