// The context facade; see ContextInterface.h.
#include "sl/interpreter/ContextInterface.h"

#include "sl/interpreter/Interpreter.h"
#include "sl/interpreter/Tokenizers.h"
#include "sl/values/Scalars.h"

namespace vt {

// Nothing is run in this call. The name is wrapped in a tokenizer of its own on top of the
// execution stack, so of two names scheduled in a row the second lies on top.
void ScheduleName(TSLContextImplementation* Context, const std::string& Name) {
  auto tokenizer = MakeRef<TSLObjectTokenizer>(MakeRef<TSLIdent>(Name, true).get());
  Context->ExecutionStackObj()->Push(tokenizer.get());
}

// Puts the message on the operand stack for "raisese" to find and schedules that built-in. No C++
// exception signals the error, so the calling code carries on and has to return by itself.
void ScheduleStandardException(TSLContextImplementation* Context, const std::u16string& Message) {
  Context->OperandStackObj()->Push(MakeRef<TSLString>(Message).get());
  ScheduleName(Context, "raisese");
}

namespace {

// The cast is unchecked: Self must be the base part of a TContextInterfaceImplementation, whose
// constructor fills in the functions below.
TContextInterfaceImplementation* Impl(TContextInterface* Self) {
  return static_cast<TContextInterfaceImplementation*>(Self);
}
TSLStack* Operands(TContextInterface* Self) { return Impl(Self)->FContext->OperandStackObj(); }

// Runs Action; a failure becomes the return code 1 and the text of LastError, because
// no exception may cross into a library.
template <class Action>
int32_t Guarded(TContextInterface* Self, Action action) {
  try {
    action();
    return 0;
  } catch (const std::exception& e) {
    // Kept until the next failure; a success does not clear it, so the text has a meaning only
    // right after a return code of 1.
    Impl(Self)->FLastError = e.what();
    return 1;
  }
}

// Index 0 is the top of the stack. An empty stack answers false instead of failing, and the
// operand stays where it is.
template <class T>
bool TopIs(TContextInterface* Self) {
  TSLStack* ops = Operands(Self);
  return ops->GetCount() > 0 && As<T>(ops->GetObjAtIndex(0));
}

// Reads the top operand, which must be of class T, and pops it.
template <class T, class Read>
auto PopTyped(TContextInterface* Self, Read read) {
  TSLStack* ops = Operands(Self);
  // Read before the pop, as the stack may hold the last reference to the operand. If the class is
  // wrong, the cast raises before the pop, and the operand is still there to be read as another
  // type.
  auto value = read(CheckedCast<T>(ops->GetObjAtIndex(0)));
  ops->Pop(false);
  return value;
}

const char* HandOut(TContextInterface* Self, std::string Text, int32_t* Length) {
  auto* impl = Impl(Self);
  // The context keeps the text so that the returned pointer outlives the call. The next string or
  // ident popped through the same context replaces it, so a caller has to copy it before then. For
  // "abc" Length is 3, without the closing zero.
  impl->FLastText = std::move(Text);
  *Length = static_cast<int32_t>(impl->FLastText.size());
  return impl->FLastText.c_str();
}

void CSetUserValue(TContextInterface* Self, int32_t Value) { Impl(Self)->FContext->SetUserValue(Value); }
int32_t CGetUserValue(TContextInterface* Self) { return Impl(Self)->FContext->GetUserValue(); }
void CPushLongint(TContextInterface* Self, int64_t Value) { Operands(Self)->PushLongint(Value); }
void CPushDouble(TContextInterface* Self, double Value) { Operands(Self)->Push(MakeRef<TSLDouble>(Value).get()); }
// The explicit length means that Value needs no closing zero and may contain zero characters.
void CPushString(TContextInterface* Self, const char* Value, int32_t Length) {
  Operands(Self)->PushString(std::string(Value, Length));
}
void CPushIdent(TContextInterface* Self, const char* Name, int32_t Length) {
  Operands(Self)->Push(MakeRef<TSLIdent>(std::string(Name, Length), true).get());
}
void CPushBoolean(TContextInterface* Self, int32_t Value) {
  Operands(Self)->Push(MakeRef<TSLBoolean>(Value != 0).get());
}
// Value is written only on success; after a return code of 1 it still holds what the caller had in
// it.
int32_t CPopLongint(TContextInterface* Self, int64_t* Value) {
  return Guarded(Self,
                 [&] { *Value = PopTyped<TSLLongint>(Self, [](TSLLongint* v) { return v->GetLongintValue(); }); });
}
int32_t CPopDouble(TContextInterface* Self, double* Value) {
  return Guarded(Self, [&] { *Value = PopTyped<TSLDouble>(Self, [](TSLDouble* v) { return v->GetDoubleValue(); }); });
}
int32_t CPopString(TContextInterface* Self, const char** Value, int32_t* Length) {
  return Guarded(Self, [&] {
    *Value =
        HandOut(Self, PopTyped<TSLString>(Self, [](TSLString* v) { return WideToAnsi(v->StringValue()); }), Length);
  });
}
int32_t CPopBoolean(TContextInterface* Self, int32_t* Value) {
  return Guarded(Self,
                 [&] { *Value = PopTyped<TSLBoolean>(Self, [](TSLBoolean* v) { return v->BooleanValue() ? 1 : 0; }); });
}
int32_t CPopIdent(TContextInterface* Self, const char** Name, int32_t* Length) {
  return Guarded(Self, [&] {
    *Name = HandOut(Self, PopTyped<TSLIdent>(Self, [](TSLIdent* v) { return v->IdentValue(); }), Length);
  });
}
int32_t CCheckLongint(TContextInterface* Self) { return TopIs<TSLLongint>(Self); }
int32_t CCheckDouble(TContextInterface* Self) { return TopIs<TSLDouble>(Self); }
int32_t CCheckString(TContextInterface* Self) { return TopIs<TSLString>(Self); }
int32_t CCheckBoolean(TContextInterface* Self) { return TopIs<TSLBoolean>(Self); }
int32_t CWait(TContextInterface* Self, void* Sender, int32_t Timeout) {
  return Guarded(Self, [&] { Impl(Self)->FContext->Wait(Sender, Timeout); });
}
int32_t CContinue(TContextInterface* Self, void* Sender) {
  return Guarded(Self, [&] { Impl(Self)->FContext->Continue(Sender); });
}
void CExecuteName(TContextInterface* Self, const char* Name, int32_t Length) {
  ScheduleName(Impl(Self)->FContext, std::string(Name, Length));
}
void CRaiseStandardException(TContextInterface* Self, const char* Message, int32_t Length) {
  ScheduleStandardException(Impl(Self)->FContext, AnsiToWide(std::string_view(Message, Length)));
}
const char* CLastError(TContextInterface* Self) { return Impl(Self)->FLastError.c_str(); }

// Only text crosses the function table, so the exception's class is lost on the way. It is
// restored for EInvalidCast alone, by comparing messages; every other text comes back as a plain
// Exception.
[[noreturn]] void RaiseLastError(TContextInterface* Ci) {
  const std::string text = Ci->LastError(Ci);
  if (text == EInvalidCast().Message()) throw EInvalidCast();
  throw Exception(text);
}

// Belongs directly after the call it checks, because a later failure on the same context would
// replace the text.
void Check(TContextInterface* Ci, int32_t Result) {
  if (Result != 0) RaiseLastError(Ci);
}

}  // namespace

// The functions are matched to the fields of TContextInterface by position. CPushString and
// CPushIdent have the same signature, so swapping them would still compile but push the wrong kind
// of object.
TContextInterfaceImplementation::TContextInterfaceImplementation(TSLContextImplementation* Context)
    : TContextInterface{CSetUserValue, CGetUserValue, CPushLongint,   CPushDouble,   CPushString,
                        CPushIdent,    CPushBoolean,  CPopLongint,    CPopDouble,    CPopString,
                        CPopBoolean,   CCheckLongint, CCheckDouble,   CCheckString,  CCheckBoolean,
                        CWait,         CContinue,     CExecuteName,   CPopIdent,     CRaiseStandardException,
                        CLastError},
      FContext(Context),
      FAnchor(std::make_shared<TContextAnchor>(this)) {}

TContextInterfaceImplementation::~TContextInterfaceImplementation() { FAnchor->Cut(); }

// Links made so far stay with the cut anchor, while the fresh one serves links made from now on,
// so the context itself remains usable.
void TContextInterfaceImplementation::CutLinks() {
  FAnchor->Cut();
  FAnchor = std::make_shared<TContextAnchor>(this);
}

TContextLink::TContextLink(TContextInterface* Ci) : FAnchor(Impl(Ci)->FAnchor) {}

// These wrappers go through the function table and pass Ci again as Self, so the calling code
// needs no access to the implementation class.
void SetUserValue(TContextInterface* Ci, std::int32_t Value) { Ci->SetUserValue(Ci, Value); }
std::int32_t GetUserValue(TContextInterface* Ci) { return Ci->GetUserValue(Ci); }
void PushLongint(TContextInterface* Ci, std::int64_t Value) { Ci->PushLongint(Ci, Value); }
void PushDouble(TContextInterface* Ci, double Value) { Ci->PushDouble(Ci, Value); }
void PushString(TContextInterface* Ci, const std::string& Value) {
  Ci->PushString(Ci, Value.data(), static_cast<int32_t>(Value.size()));
}
void PushIdent(TContextInterface* Ci, const std::string& Name) {
  Ci->PushIdent(Ci, Name.data(), static_cast<int32_t>(Name.size()));
}
void PushBoolean(TContextInterface* Ci, bool Value) { Ci->PushBoolean(Ci, Value ? 1 : 0); }

std::int64_t PopLongint(TContextInterface* Ci) {
  int64_t v = 0;
  Check(Ci, Ci->PopLongint(Ci, &v));
  return v;
}
double PopDouble(TContextInterface* Ci) {
  double v = 0;
  Check(Ci, Ci->PopDouble(Ci, &v));
  return v;
}
std::string PopString(TContextInterface* Ci) {
  const char* text = nullptr;
  int32_t length = 0;
  Check(Ci, Ci->PopString(Ci, &text, &length));
  // Copied at once, since text points into the context's buffer, which the next PopString or
  // PopIdent overwrites.
  return std::string(text, length);
}
bool PopBoolean(TContextInterface* Ci) {
  int32_t v = 0;
  Check(Ci, Ci->PopBoolean(Ci, &v));
  return v != 0;
}
std::string PopIdent(TContextInterface* Ci) {
  const char* text = nullptr;
  int32_t length = 0;
  Check(Ci, Ci->PopIdent(Ci, &text, &length));
  return std::string(text, length);
}
bool CheckLongint(TContextInterface* Ci) { return Ci->CheckLongint(Ci) != 0; }
bool CheckDouble(TContextInterface* Ci) { return Ci->CheckDouble(Ci) != 0; }
bool CheckString(TContextInterface* Ci) { return Ci->CheckString(Ci) != 0; }
bool CheckBoolean(TContextInterface* Ci) { return Ci->CheckBoolean(Ci) != 0; }
void Wait(TContextInterface* Ci, void* Sender, std::int32_t Timeout) { Check(Ci, Ci->Wait(Ci, Sender, Timeout)); }
void Continue(TContextInterface* Ci, void* Sender) { Check(Ci, Ci->Continue(Ci, Sender)); }
void ExecuteName(TContextInterface* Ci, const std::string& Name) {
  Ci->ExecuteName(Ci, Name.data(), static_cast<int32_t>(Name.size()));
}
// Returns normally in spite of its name: the error is only scheduled, as in
// ScheduleStandardException.
void RaiseStandardException(TContextInterface* Ci, const std::string& Message) {
  Ci->RaiseStandardException(Ci, Message.data(), static_cast<int32_t>(Message.size()));
}

}  // namespace vt
