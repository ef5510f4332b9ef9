// Stack, dictionary and control built-ins; see ControlBuiltins.h.
#include "sl/builtins/ControlBuiltins.h"

#include "platform/Format.h"
#include "sl/builtins/StringBuiltins.h"
#include "sl/interpreter/ContextInterface.h"
#include "sl/interpreter/Interpreter.h"
#include "sl/interpreter/ScriptTask.h"
#include "sl/interpreter/Tokenizers.h"
#include "sl/storage/StorageManager.h"
#include "sl/values/Dictionary.h"
#include "sl/values/Scalars.h"

namespace vt {

// Operands

void TSLPopProcedure::Execute(TSLContext* Context) { Operands(Context)->Pop(false); }

// Answers false on an empty stack and leaves it as it was, so the operand is taken only when the
// answer is true.
bool TSLPopProcedure::FastPath(TSLInternalProcedure*, TSLContextImplementation* Context) {
  TSLStack* ops = Operands(Context);
  if (ops->Count() < 1) return false;
  ops->Pop(false);
  return true;
}

namespace {

// Pushes a copy of Obj; the stack keeps it, so the pool need not.
void PushCopy(TSLStack* Ops, const TSLObject* Obj) {
  // Numbers, copied most, are made for the stack alone.
  if (auto* i = As<TSLLongint>(Obj)) return PushNew<TSLLongint>(Ops, i->GetLongintValue());
  if (auto* d = As<TSLDouble>(Obj)) return PushNew<TSLDouble>(Ops, d->GetDoubleValue());
  // Everything that is not a number goes through the general copy, which may give null; null is
  // then pushed like a value.
  TSLObject* copy = CopyOrNil(Obj);
  Ops->Push(copy);
  // The pool's entry is withdrawn only after the Push, so that the copy has the stack as its
  // holder before the pool lets go of it. A null copy has no entry to withdraw.
  if (copy) RefObjManager().TakeBackAutoRelease(copy);
}

}  // namespace

void TSLDupProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  PushCopy(ops, ops->GetObjAtIndex(0));
}

// Takes on only a Longint or Double on top, the two classes that PushCopy makes directly for the
// stack. On an empty stack, a null or another class it answers false and has changed nothing.
bool TSLDupProcedure::FastPath(TSLInternalProcedure*, TSLContextImplementation* Context) {
  TSLStack* ops = Operands(Context);
  TSLObject* top = ops->Count() > 0 ? ops->Peek(0) : nullptr;
  if (!top || !(top->ClassBits() & (cbLongint | cbDouble))) return false;  // a copy of others may fail
  PushCopy(ops, top);
  return true;
}

void TSLExchProcedure::Execute(TSLContext* Context) { Operands(Context)->Exchange(); }

// TryExchange does the swap and its result is passed on as the answer, so no count is checked
// here.
bool TSLExchProcedure::FastPath(TSLInternalProcedure*, TSLContextImplementation* Context) {
  return Operands(Context)->TryExchange();
}

// The depth counts from the operand below n, because n is popped first: with a b c 1 on the stack,
// index 0 is then c and index 1 is b, so the result is a b c b.
void TSLIndexProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  const TRef<TSLObject> n = PopHeld(ops);
  PushCopy(ops, ops->GetObjAtIndex(Low32(CheckedCast<TSLLongint>(n.get())->GetLongintValue())));
}

// The target object itself takes the value and no new object is pushed, so whatever else refers to
// the target sees the change. The source must stay on the stack until AssignObject has read it.
void TSLAssignProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  AnyOperandAt(ops, 1)->AssignObject(ops->GetObjAtIndex(0));
  ops->Pop(false);  // the target stays on the stack
}

// Names, dictionaries and name spaces

bool TSLDefProcedure::FastPath(TSLInternalProcedure*, TSLContextImplementation* Context) {
  return Implementation(Context)->DefineFromOperands();
}

// Both operands stay on the stack until the definition is made, since value, ident and name only
// point into them. Each way out therefore ends with its own Drop of two, and none may come
// earlier.
void TSLDefProcedure::Execute(TSLContext* Context) {
  TSLContextImplementation* ctx = Implementation(Context);
  TSLStack* ops = ctx->OperandStackObj();
  TSLObject* value = ops->GetObjAtIndex(0);
  const TSLIdent* ident = OperandAt<TSLIdent>(ops, 1);
  const AnsiString& name = ident->IdentValue();
  // The first colon decides: without one the name is defined in the top dictionary, with one it is
  // looked up through its name space.
  const std::size_t colon = name.find(':');
  if (colon == AnsiString::npos) {
    ctx->DefineInTopDict(ident, value);
    Drop(ops, 2);
    return;
  }
  // A qualified name lands in the dictionary that holds (or would hold) its last part.
  TSLDictionary* target = nullptr;
  // Called only for the dictionary it puts into target. The object found is ignored, so the name
  // itself need not exist yet.
  ctx->Resolve(name, target);
  if (!target) {
    // The message is built before the Drop, because name refers to text inside the identifier that
    // the Drop may free.
    const WideString message = Utf8ToWide(Format("namespace '%s' not found", AnsiToUtf8(name)));
    Drop(ops, 2);
    RaiseStandardError(Context, message);
    return;
  }
  // For "ns:a.b" this gives "a.b", and the cut after the last dot leaves "b"; "ns:x" has no dot
  // and stays "x". The view points into the identifier, so the operands may go only after
  // DefineName.
  std::string_view last = std::string_view(name).substr(colon + 1);
  if (const std::size_t dot = last.rfind('.'); dot != std::string_view::npos) last.remove_prefix(dot + 1);
  DefineName(target, AnsiToWide(last), value);
  Drop(ops, 2);
}

void TSLUndefProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  // Declarators are initialised from left to right, so name takes the top operand and dict the one
  // below. Both are off the stack before their classes are checked.
  const TRef<TSLObject> name = PopHeld(ops), dict = PopHeld(ops);
  const WideString key = AnsiToWide(CheckedCast<TSLIdent>(name.get())->IdentValue());
  auto* target = CheckedCast<TSLDictionary>(dict.get());
  // A name that the dictionary does not hold is passed over without an error.
  if (target->NameExists(key)) target->RemoveObject(key);
}

// Looks at the size operand before touching anything: if it is missing or not a Longint, the
// answer is false and the stack is unchanged. Otherwise the size is replaced by an empty
// dictionary, whatever its value.
bool TSLDictProcedure::FastPath(TSLInternalProcedure*, TSLContextImplementation* Context) {
  TSLStack* ops = Operands(Context);
  if (ops->Count() < 1 || !As<TSLLongint>(ops->Peek(0))) return false;
  ops->Pop(false);
  PushNew<TSLDictionary>(ops);
  return true;
}

void TSLDictProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  const TRef<TSLObject> n = PopHeld(ops);
  CheckedCast<TSLLongint>(n.get());  // the size is only checked, a dictionary grows as needed
  PushNew<TSLDictionary>(ops);
}

// The dictionary itself goes onto the operand stack, without the PushCopy that dup uses, so a
// change made through the operand is a change of the current scope.
void TSLCurrentdictProcedure::Execute(TSLContext* Context) {
  TSLContextImplementation* ctx = Implementation(Context);
  ctx->OperandStackObj()->Push(ctx->TopDict());
}

void TSLBeginProcedure::Execute(TSLContext* Context) {
  TSLContextImplementation* ctx = Implementation(Context);
  // Pushed onto the dictionary stack before the operand is popped, so that the dictionary is held
  // by a stack throughout.
  ctx->DictStackObj()->Push(OperandAt<TSLDictionary>(ctx->OperandStackObj(), 0));
  ctx->OperandStackObj()->Pop(false);
}

void TSLEndProcedure::Execute(TSLContext* Context) {
  TSLStack* dicts = Implementation(Context)->DictStackObj();
  // The two lowest dictionaries cannot be removed this way: with three on the stack one may go,
  // with two the script gets the error and the stack stays as it is.
  if (dicts->GetCount() < 3) {
    RaiseStandardError(Context, u"tried to delete global dictionary");
    return;
  }
  dicts->Pop(false);
}

void TSLKnownProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  const TRef<TSLObject> name = PopHeld(ops), dict = PopHeld(ops);
  // The key refers to text inside the identifier, which stays valid after the pop because name
  // still holds the object.
  const AnsiString& key = CheckedCast<TSLIdent>(name.get())->IdentValue();
  PushNew<TSLBoolean>(ops, CheckedCast<TSLDictionary>(dict.get())->IndexOfAnsi(key) >= 0);
}

void TSLGKnownProcedure::Execute(TSLContext* Context) {
  TSLContextImplementation* ctx = Implementation(Context);
  TSLStack* ops = ctx->OperandStackObj();
  TSLDictionary* parent = nullptr;
  // Unlike known, which searches one given dictionary, this asks the whole context. Resolve
  // requires a place for the owning dictionary, but only whether an object came back matters here.
  const bool known = ctx->Resolve(OperandAt<TSLIdent>(ops, 0)->IdentValue(), parent) != nullptr;
  ops->Pop(false);
  PushNew<TSLBoolean>(ops, known);
}

void TSLNKnownProcedure::Execute(TSLContext* Context) {
  TSLContextImplementation* ctx = Implementation(Context);
  TSLStack* ops = ctx->OperandStackObj();
  // The answer is worked out before the pop, while the string operand is still held by the stack.
  const bool known = ctx->FindNameSpace(WideToAnsi(OperandAt<TSLString>(ops, 0)->StringValue())) != nullptr;
  ops->Pop(false);
  PushNew<TSLBoolean>(ops, known);
}

void TSLCreateNamespaceProcedure::Execute(TSLContext* Context) {
  TSLContextImplementation* ctx = Implementation(Context);
  TSLStack* ops = ctx->OperandStackObj();
  // The new dictionary starts empty. The temporary reference lives until the end of this
  // statement, so the dictionary exists for the whole of ImportDict.
  ctx->ImportDict(WideToAnsi(OperandAt<TSLString>(ops, 0)->StringValue()), MakeRef<TSLDictionary>().get());
  ops->Pop(false);
}

void TSLImportProcedure::Execute(TSLContext* Context) {
  // The name leaves the operand stack before the import starts, because ImportIntoContext works on
  // this same context and must not find the operand there.
  const TRef<TSLObject> name = PopHeld(Operands(Context));
  const AnsiString text = WideToAnsi(CheckedCast<TSLString>(name.get())->StringValue());
  if (!StorageManager) throw Exception("TSLImportProcedure.Execute: there is no storage manager");
  StorageManager->ImportIntoContext(text, Context);
}

namespace {

// The message a script exception ends the script with when nothing catches it.
std::string UncaughtMessage(TSLObject* Obj) {
  // A "Msg" entry is preferred, then a plain string is its own message. A dictionary without "Msg"
  // fails both tests and ends with the fixed text below.
  if (auto* dict = As<TSLDictionary>(Obj); dict && dict->NameExists(u"Msg"))
    return WideToUtf8(dict->GetStrWithName(u"Msg"));
  if (auto* text = As<TSLString>(Obj)) return WideToUtf8(text->StringValue());
  return "exception object is not a dictionary";
}

// Pops the top tokenizer without running anything of it. A procedure whose body is
// left this way takes its dictionary with it, so its locals do not stay visible.
void PopTokenizer(TSLContextImplementation* Context) {
  TSLStack* exec = Context->ExecutionStackObj();
  // DictStackCount is the depth to go back to: with 3 noted and 5 dictionaries on the stack, two
  // are popped. A procedure that has not pushed its dictionary has nothing to take along.
  if (auto* proc = As<TSLProcTokenizer>(exec->GetObjAtIndex(0)); proc && proc->DictPushed()) {
    TSLStack* dicts = Context->DictStackObj();
    while (dicts->GetCount() > proc->DictStackCount()) dicts->Pop(false);
  }
  // This pop comes last, because proc is a bare pointer into the execution stack and may be gone
  // afterwards.
  exec->Pop(false);
}

// Takes the exception object from the operand stack, drops tokenizers down to the nearest try,
// lets that guard put the stacks back and arms the handler, which PushTry laid directly beneath
// the guard. Tokenizers on the way are popped plainly, without PopTokenizer's care for
// dictionaries, since the guard's CleanupStacks follows.
void Unwind(TSLContextImplementation* Context) {
  TSLStack* exec = Context->ExecutionStackObj();
  // Held here, because the operand stack may have been its only holder and it is needed until the
  // handler has it.
  const TRef<TSLObject> thrown(Context->OperandStackObj()->GetObjAtIndex(0));
  Context->OperandStackObj()->Pop(false);
  // Noted before the loop, while the execution stack still stands as it did when the exception
  // came. An exception already mapped keeps the token it has.
  if (!Context->FExceptionMapped) Context->SetExceptToken(Context->GetUnresolvedToken());
  while (exec->GetCount() > 0 && !As<TSLTryTokenizer>(exec->GetObjAtIndex(0))) exec->Pop(false);
  // No try encloses the failure, so the script exception becomes a C++ one that carries its
  // message.
  if (exec->GetCount() == 0) {
    Context->FExceptionMapped = true;  // passes out of the interpreter unmapped
    throw Exception(UncaughtMessage(thrown.get()));
  }
  // The cast is sound because the loop above stops on a non-empty stack only at a try tokenizer.
  // The reference keeps the guard alive past its own pop.
  const TRef<TSLTryTokenizer> guard(static_cast<TSLTryTokenizer*>(exec->GetObjAtIndex(0)));
  // This must precede the push of the exception object below, so that the handler finds the object
  // on top of the restored operand stack.
  guard->CleanupStacks(Context);
  exec->Pop(false);
  if (exec->GetCount() == 0) return;
  TSLObject* handler = exec->GetObjAtIndex(0);
  // The two handlers get the exception differently: an except block finds it as its operand, while
  // a finally tokenizer receives it through Arm and the operand stack stays as the guard left it.
  if (auto* except = As<TSLExceptTokenizer>(handler)) {
    except->Arm();
    Context->OperandStackObj()->Push(thrown.get());
    // Handled: a later failure in the same run is a new script exception, and one that
    // ends the run is reported at its own token.
    Context->FExceptionMapped = false;
    Context->FExceptToken.reset();
  } else if (auto* finally = As<TSLFinallyTokenizer>(handler)) {
    finally->Arm(thrown.get());
  }
}

// Puts the handler's tokenizer on the execution stack first and the guarded block on top, so that
// the block runs first and Unwind finds the handler right under the guard. Reversing the two
// pushes would break Unwind.
template <class Handler>
void PushTry(TSLContext* Context) {
  TSLContextImplementation* ctx = Implementation(Context);
  TSLStack* ops = ctx->OperandStackObj();
  auto* handlerBlock = CheckedCast<TSLBlock>(ops->GetObjAtIndex(0));
  auto* tryBlock = CheckedCast<TSLBlock>(ops->GetObjAtIndex(1));
  auto guard = MakeRef<TSLTryTokenizer>();
  // Both tokenizers are given their blocks before the operands are popped, because the block
  // pointers are not held here.
  guard->InitWithBlock(tryBlock);
  auto handler = MakeRef<Handler>();
  handler->InitWithBlock(handlerBlock);
  ops->Pop(false);
  ops->Pop(false);
  // Recorded after both blocks are popped, so that a later CleanupStacks returns to the state
  // without them.
  guard->RecordStacks(ctx);
  ctx->ExecutionStackObj()->Push(handler.get());
  ctx->ExecutionStackObj()->Push(guard.get());
}

// Pops tokenizers up to and including the first for which Stop is true; false when
// the execution stack ran empty first.
template <class Stop>
bool PopThrough(TSLContextImplementation* Context, Stop stop) {
  TSLStack* exec = Context->ExecutionStackObj();
  while (exec->GetCount() > 0) {
    // Stop is asked before the pop, since the tokenizer may be destroyed by it. With block, loop,
    // procedure from the top down, exitloop removes the block and the loop and leaves the
    // procedure.
    const bool last = stop(exec->GetObjAtIndex(0));
    PopTokenizer(Context);
    if (last) return true;
  }
  // By now every tokenizer has been popped, so what the caller schedules next starts on an empty
  // execution stack.
  return false;
}

}  // namespace

// Control flow

void TSLIfProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Implementation(Context)->OperandStackObj();
  // Both operands are fetched and checked before either is popped. The reference then keeps the
  // block alive until its tokenizer has been pushed; when the condition is false it is simply
  // released.
  TRef<TSLBlock> block(CheckedCast<TSLBlock>(ops->GetObjAtIndex(0)));
  const bool condition = CheckedCast<TSLBoolean>(ops->GetObjAtIndex(1))->BooleanValue();
  ops->Pop(false);
  ops->Pop(false);
  if (condition) block->Execute(Context);
}

void TSLIfElseProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Implementation(Context)->OperandStackObj();
  // The last operand is the block for false, the one below it the block for true. Both are held
  // across the three pops, as only afterwards one of them is executed.
  TRef<TSLBlock> otherwise(CheckedCast<TSLBlock>(ops->GetObjAtIndex(0)));
  TRef<TSLBlock> then(CheckedCast<TSLBlock>(ops->GetObjAtIndex(1)));
  const bool condition = CheckedCast<TSLBoolean>(ops->GetObjAtIndex(2))->BooleanValue();
  for (int i = 0; i < 3; ++i) ops->Pop(false);
  (condition ? then : otherwise)->Execute(Context);
}

namespace {

// A loop bound given as a number in the integer loop: a Double is truncated.
std::int64_t IntegerOperand(TSLObject* Obj) { return CheckedCast<TSLNumber>(Obj)->GetLongintValue(); }

}  // namespace

void TSLForProcedure::Execute(TSLContext* Context) {
  TSLContextImplementation* ctx = Implementation(Context);
  TSLStack* ops = ctx->OperandStackObj();
  // Popped in the reverse of the order written: for "0 1 10 proc" the body comes first, then limit
  // 10, increment 1 and initial 0.
  const TRef<TSLObject> proc = PopHeld(ops), limit = PopHeld(ops), increment = PopHeld(ops), initial = PopHeld(ops);
  auto* body = CheckedCast<TSLArray>(proc.get());
  auto loop = MakeRef<TSLForTokenizer>();
  // The limit alone chooses the kind of loop. With an integer limit a Double start or step is
  // truncated, so "0.5 1 3" starts at 0.
  if (auto* intLimit = As<TSLLongint>(limit.get())) {
    loop->InitLongint(IntegerOperand(initial.get()), IntegerOperand(increment.get()), intLimit->GetLongintValue(),
                      body);
  } else {
    // Here all three must be Doubles: "0 1 2.5" does not pass the check because its start is an
    // integer.
    loop->InitDouble(CheckedCast<TSLDouble>(initial.get())->GetDoubleValue(),
                     CheckedCast<TSLDouble>(increment.get())->GetDoubleValue(),
                     CheckedCast<TSLDouble>(limit.get())->GetDoubleValue(), body);
  }
  ctx->ExecutionStackObj()->Push(loop.get());
}

void TSLForallProcedure::Execute(TSLContext* Context) {
  TSLContextImplementation* ctx = Implementation(Context);
  TSLStack* ops = ctx->OperandStackObj();
  // The procedure is the top operand and the collection lies below it; both are held until Init
  // has been given them.
  const TRef<TSLObject> proc = PopHeld(ops), collection = PopHeld(ops);
  auto loop = MakeRef<TSLForallTokenizer>();
  loop->Init(CheckedCast<TSLCollection>(collection.get()), CheckedCast<TSLArray>(proc.get()));
  ctx->ExecutionStackObj()->Push(loop.get());
}

namespace {

// Shared by loop and repeat, which differ only in the count; the block's class is checked here for
// both.
void PushRepeat(TSLContextImplementation* Context, TSLObject* Block, std::int32_t Count) {
  auto loop = MakeRef<TSLRepeatTokenizer>();
  loop->InitWithBlock(CheckedCast<TSLBlock>(Block), Count);
  Context->ExecutionStackObj()->Push(loop.get());
}

}  // namespace

void TSLLoopProcedure::Execute(TSLContext* Context) {
  TSLContextImplementation* ctx = Implementation(Context);
  const TRef<TSLObject> block = PopHeld(ctx->OperandStackObj());
  // The count -1 means without end, so this is the same as "-1 blk repeat".
  PushRepeat(ctx, block.get(), -1);
}

// The narrowing also applies to the endless mark: 4294967295 has the low 32 bits of -1 and so
// repeats without end.
void TSLRepeatProcedure::Execute(TSLContext* Context) {
  TSLContextImplementation* ctx = Implementation(Context);
  const TRef<TSLObject> block = PopHeld(ctx->OperandStackObj()), count = PopHeld(ctx->OperandStackObj());
  // The count is taken by its low 32 bits.
  PushRepeat(ctx, block.get(), static_cast<std::int32_t>(CheckedCast<TSLLongint>(count.get())->GetLongintValue()));
}

void TSLWaitProcedure::Execute(TSLContext* Context) {
  // With a user value other than 0 nothing is done and no operand is read, so the milliseconds are
  // taken only on the run that starts the wait.
  if (Context->GetUserValue() != 0) return;
  TSLStack* ops = Implementation(Context)->OperandStackObj();
  const auto ms = static_cast<std::int32_t>(CheckedCast<TSLLongint>(ops->GetObjAtIndex(0))->GetLongintValue());
  // The operand goes before the wait begins, so the stack is already settled while the script
  // pauses.
  ops->Pop(false);
  Context->Wait(this, ms);
}

void TSLTestProcedure::Execute(TSLContext* Context) {
  TSLContextImplementation* ctx = Implementation(Context);
  const std::int32_t phase = ctx->GetUserValue();
  // Phases 0, 1 and 2 give 100, 200 and 300 ms.
  const std::int64_t ms = 100 * (phase + 1);
  // Pushed twice, because wait takes one of the two and the other stays as the result; after three
  // phases 100 200 300 are left.
  ctx->OperandStackObj()->PushLongint(ms);
  ctx->OperandStackObj()->PushLongint(ms);
  // Goes from 0 to 1 to 2 and back to 0, so the next use starts again at the first phase.
  ctx->SetUserValue(phase == 2 ? 0 : phase + 1);
  ScheduleName(ctx, "wait");
}

void TSLRaiseProcedure::Execute(TSLContext* Context) {
  TSLContextImplementation* ctx = Implementation(Context);
  try {
    Unwind(ctx);
  } catch (const Exception&) {
    // Whatever leaves Unwind is marked before it travels on, also when it was thrown there for
    // another reason than a missing try.
    ctx->FExceptionMapped = true;
    throw;
  }
}

// Both helpers are made once and called directly when raising, so no name lookup is involved and a
// script's own definitions of such names play no part.
TSLRaiseSEProcedure::TSLRaiseSEProcedure(bool AutoRelease)
    : TSLInternalProcedure(AutoRelease, true),
      FCreateDict(MakeRef<TSLCreateDictProcedure>()),
      FRaise(MakeRef<TSLRaiseProcedure>()) {}

// Defined here because the header only declares TSLCreateDictProcedure, and destroying a reference
// to it needs the full class.
TSLRaiseSEProcedure::~TSLRaiseSEProcedure() = default;

// Lays out the operands "/Msg text 1", where 1 counts the name and value pairs, lets the first
// helper turn them into a dictionary and the second raise it. The text is held meanwhile, since it
// must leave the stack to go back above the name.
void TSLRaiseSEProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  const TRef<TSLObject> text(OperandAt<TSLString>(ops, 0));
  ops->Pop(false);
  PushNew<TSLIdent>(ops, "Msg", false);
  ops->Push(text.get());
  PushNew<TSLLongint>(ops, 1);
  FCreateDict->Execute(Context);
  FRaise->Execute(Context);
}

void TSLTryExceptProcedure::Execute(TSLContext* Context) { PushTry<TSLExceptTokenizer>(Context); }
void TSLTryFinallyProcedure::Execute(TSLContext* Context) { PushTry<TSLFinallyTokenizer>(Context); }

void TSLExitBlockProcedure::Execute(TSLContext* Context) {
  TSLContextImplementation* ctx = Implementation(Context);
  // A loop counts as well as a block, so exitblock directly inside a loop's body ends the loop.
  auto isBlockOrLoop = [](TSLObject* t) {
    return As<TSLBlockTokenizer>(t) || As<TSLLoopTokenizer>(t);
  };
  if (!PopThrough(ctx, isBlockOrLoop))
    ScheduleStandardException(ctx, u"exitblock called without enclosing block");
}

void TSLExitLoopProcedure::Execute(TSLContext* Context) {
  TSLContextImplementation* ctx = Implementation(Context);
  if (!PopThrough(ctx, [](TSLObject* t) { return As<TSLLoopTokenizer>(t) != nullptr; }))
    ScheduleStandardException(ctx, u"exitloop called without enclosing loop");
}

void TSLExitProcProcedure::Execute(TSLContext* Context) {
  TSLContextImplementation* ctx = Implementation(Context);
  TSLStack* exec = ctx->ExecutionStackObj();
  while (exec->GetCount() > 0) {
    if (auto* proc = As<TSLProcTokenizer>(exec->GetObjAtIndex(0))) {
      // The procedure's own tokenizer is not popped like those above it; it stays on the stack and
      // is told to end.
      proc->Exit();
      return;
    }
    PopTokenizer(ctx);
  }
  ScheduleStandardException(ctx, u"exitproc called without enclosing procedure");
}

namespace {

// The body of the first key of Cases that Matches (identifiers stand for the value
// they resolve to), else Otherwise.
template <class Matches>
TSLBlock* ChooseCase(TSLContextImplementation* Context, TSLBlock* Cases, TSLBlock* Otherwise, Matches matches) {
  // Cases is a flat list of key, body, key, body. An odd element at the end is ignored: five
  // elements give 5 / 2 = 2 pairs.
  for (int i = 0; i < Cases->GetCount() / 2; ++i) {
    TSLObject* key = Cases->GetObjAtIndex(2 * i);
    // Names are resolved only when the search reaches them, so keys after the first match are
    // never looked up.
    if (auto* name = As<TSLIdent>(key)) key = Context->ResolveName(name->IdentValue());
    if (matches(key)) return CheckedCast<TSLBlock>(Cases->GetObjAtIndex(2 * i + 1));
  }
  return Otherwise;
}

template <class Matches>
void RunCase(TSLContext* Context, Matches matches) {
  TSLContextImplementation* ctx = Implementation(Context);
  TSLStack* ops = ctx->OperandStackObj();
  auto* otherwise = OperandAt<TSLBlock>(ops, 0);
  auto* cases = OperandAt<TSLBlock>(ops, 1);
  ChooseCase(ctx, cases, otherwise, matches)->Execute(ctx);  // its tokenizer holds the block
  // The value, cases and default go only now: until the chosen body has its tokenizer, these
  // operands are what keeps it alive.
  Drop(ops, 3);
}

}  // namespace

void TSLCaseProcedure::RegisterProcedures() {
  // The 2 is the depth of the operand whose class selects the handler: the value lies under the
  // cases and the default. The handlers read it at the same depth.
  RegisterProcedureForClassName<TSLLongint>(&TSLCaseProcedure::ExecuteLongint, 2);
  RegisterProcedureForClassName<TSLString>(&TSLCaseProcedure::ExecuteString, 2);
}

void TSLCaseProcedure::ExecuteLongint(TSLContext* Context) {
  // The plain cast relies on the registration above, which leads here only for a Longint at that
  // depth.
  const std::int64_t value = static_cast<TSLLongint*>(Operands(Context)->GetObjAtIndex(2))->GetLongintValue();
  // Every key the search reaches must itself be an integer or a name for one; the keys are
  // checked, unlike the value.
  RunCase(Context, [&](TSLObject* key) { return CheckedCast<TSLLongint>(key)->GetLongintValue() == value; });
}

void TSLCaseProcedure::ExecuteString(TSLContext* Context) {
  // Keys match on their 8-bit text, byte for byte.
  const AnsiString value = WideToAnsi(static_cast<TSLString*>(Operands(Context)->GetObjAtIndex(2))->StringValue());
  RunCase(Context, [&](TSLObject* key) { return WideToAnsi(CheckedCast<TSLString>(key)->StringValue()) == value; });
}

void TSLExecProcedure::RegisterProcedures() {
  // Here depth 0 selects the handler, as the object to run is the only operand.
  RegisterProcedureForClassName<TSLIdent>(&TSLExecProcedure::ExecuteIdent, 0);
  RegisterProcedureForClassName<TSLBlock>(&TSLExecProcedure::ExecuteBlock, 0);
  RegisterProcedureForClassName<TSLProcedure>(&TSLExecProcedure::ExecuteProcedure, 0);
}

void TSLExecProcedure::ExecuteIdent(TSLContext* Context) {
  TSLContextImplementation* ctx = Implementation(Context);
  // Runs as if the name stood in the script: a literal /name becomes a call.
  const AnsiString name = static_cast<TSLIdent*>(ctx->OperandStackObj()->GetObjAtIndex(0))->IdentValue();
  // The name was copied out above, so it outlives the identifier that this pop may free.
  ctx->OperandStackObj()->Pop(false);
  ScheduleName(ctx, name);
}

void TSLExecProcedure::ExecuteBlock(TSLContext* Context) {
  // A procedure's own Execute pushes a procedure tokenizer, a block's a block tokenizer.
  PopHeld(Operands(Context))->Execute(Context);
}

// One path serves both, because the object's own Execute decides which tokenizer is pushed.
void TSLExecProcedure::ExecuteProcedure(TSLContext* Context) { ExecuteBlock(Context); }

// Task control

void TSLAbortProcedure::Execute(TSLContext* Context) {
  TSLContextImplementation* ctx = Implementation(Context);
  if (ctx->FScriptTask) {
    ctx->FScriptTask->Abort();  // the task ends the script at its next step
    return;
  }
  // Nobody would end a script that runs without a task: end the run here, past any try.
  ctx->FExceptionMapped = true;
  throw Exception("script task aborted");
}

}  // namespace vt
