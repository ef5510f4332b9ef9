// The "Comm" script class; see CommScriptClass.h.
#include "scripting/CommScriptClass.h"

#include "comm/ports/CommDriver.h"
#include "comm/ports/CommPortManager.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "scripting/ScriptingLimits.h"

namespace vt {

namespace {

// The driver's "no limit" for a wait without a buffer.
constexpr std::uint32_t NoMaxCount = 2147483647;

// Errors of the driver reach the script as standard errors, which it may catch.
template <class TFn>
void AsStandardError(TContextInterface* Ci, TFn Fn) {
  // Only exceptions derived from std::exception are turned into script errors; others pass
  // through.
  try {
    Fn();
  } catch (const std::exception& e) {
    RaiseStandardException(Ci, e.what());
  }
}

// Called while the script object's members are initialized, so without a manager the exception
// keeps the object from coming into being.
std::unique_ptr<TCommDriver> NewDriver() {
  TCommPortManager* manager = CommPortManager();
  if (!manager) throw Exception("TCommScriptObject: no serial port manager");
  return manager->CreateCommDriver();
}

// Checks the 64-bit value before it is narrowed. A capacity of 0 is accepted.
std::int32_t Capacity(std::int64_t Value, const char* Method) {
  if (Value < 0 || Value > kMaxCommBufferSize)
    throw Exception(Format("TCommScriptObject.%s: capacity %d out of range", Method, Value));
  return static_cast<std::int32_t>(Value);
}

}  // namespace

// TStrBuf

void TStrBuf::SetMaxSize(std::int32_t Value) {
  FBuf.resize(static_cast<std::size_t>(Value), '\0');
  // Has to follow the resize, because SetCount limits the count to the new MaxSize: 10 valid bytes
  // cut to a capacity of 4 leave a count of 4, while growing leaves it at 10.
  SetCount(FCount);
}

void TStrBuf::Add(const AnsiString& AValue) {
  // An exact fit passes: with capacity 8 and 5 bytes held, 3 more go in and 4 raise the error. The
  // sum is taken in 64 bits so that it cannot wrap.
  if (static_cast<std::int64_t>(FCount) + static_cast<std::int64_t>(AValue.size()) > MaxSize())
    throw Exception("TStrBuf.Add: buffer overrun");
  // Overwrites as many bytes as it inserts, so the length of FBuf, which is the capacity, stays
  // the same. Appending to FBuf would enlarge the buffer instead.
  FBuf.replace(static_cast<std::size_t>(FCount), AValue.size(), AValue);
  FCount += static_cast<std::int32_t>(AValue.size());
}

AnsiString TStrBuf::Copy(std::int64_t AStart, std::int64_t ACount) const {
  // A start below 1 is moved to 1 without shortening the count.
  const std::int64_t start = std::max<std::int64_t>(AStart, 1);
  // With 5 valid bytes, start 4 and count 10 give min(10, 5 - 4 + 1) = 2 bytes. Start 6 gives 0,
  // and the result is empty.
  const std::int64_t n = std::min(ACount, std::int64_t{FCount} - start + 1);
  if (n <= 0) return "";
  return FBuf.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(n));
}

// TCommScriptObject

TCommScriptObject::TCommScriptObject() : FCommDriver(NewDriver()) {
  // The trigger only completes the wait; the stored bytes are counted later, in EndWait.
  FCommDriver->SetOnTrigger([this](TCommDriver*) { CommTriggerEvent(); });
}

// Defined here because the header only declares TCommDriver, and the unique_ptr needs the full
// type to delete it.
TCommScriptObject::~TCommScriptObject() = default;

void TCommScriptObject::Open(TContextInterface* Ci) {
  if (FCommDriver->IsOpen()) return RaiseStandardException(Ci, "port is already open");
  const std::int64_t baud = PopLongint(Ci);
  const AnsiString port = PopString(Ci);
  // The arguments are popped outside, so it is the baud rate check and the driver's own errors
  // that become standard errors.
  AsStandardError(Ci, [&] {
    // Tested before narrowing: 4294967296 would otherwise turn into a baud rate of 0.
    if (baud <= 0 || baud > UINT32_MAX) throw Exception(Format("%s: invalid baud rate %d", port, baud));
    FCommDriver->SetBaudRate(static_cast<std::uint32_t>(baud));
    FCommDriver->SetPortIdent(port);
    FCommDriver->Open();
  });
}

void TCommScriptObject::Close(TContextInterface* Ci) {
  AsStandardError(Ci, [&] {
    // Closing a port that is not open does nothing and raises no error.
    if (FCommDriver->IsOpen()) FCommDriver->Close();
  });
}

void TCommScriptObject::CreateBuffer(TContextInterface* Ci) {
  FBufList.push_back(std::make_unique<TStrBuf>(Capacity(PopLongint(Ci), "CreateBuffer")));
  // The first buffer gets index 0. Buffers are not removed while the object lives, so an index
  // stays valid, and since the list holds pointers, WaitBuf survives the list growing.
  PushLongint(Ci, static_cast<std::int64_t>(FBufList.size()) - 1);
}

TStrBuf& TCommScriptObject::Buffer(std::int64_t Index) const {
  if (Index < 0 || Index >= static_cast<std::int64_t>(FBufList.size()))
    throw Exception(Format("List index out of bounds (%d)", Index));
  return *FBufList[static_cast<std::size_t>(Index)];
}

void TCommScriptObject::SetBuffer(TContextInterface* Ci) {
  const AnsiString bytes = PopString(Ci);
  TStrBuf& buf = Buffer(PopLongint(Ci));
  // Emptied first, so that Add measures the bytes against the full capacity. If they still do not
  // fit, the buffer is left empty.
  buf.Clear();
  buf.Add(bytes);
}

void TCommScriptObject::CopyBuffer(TContextInterface* Ci) {
  const std::int64_t count = PopLongint(Ci);
  const std::int64_t start = PopLongint(Ci);
  PushString(Ci, Buffer(PopLongint(Ci)).Copy(start, count));
}

void TCommScriptObject::ResizeBuffer(TContextInterface* Ci) {
  // The capacity is on top and is checked before the index is even popped, so a refused one
  // changes no buffer.
  const std::int32_t capacity = Capacity(PopLongint(Ci), "ResizeBuffer");
  Buffer(PopLongint(Ci)).SetMaxSize(capacity);
}

void TCommScriptObject::SendBuffer(TStrBuf& Buf) { FCommDriver->SendBuffer(Buf.BufPtr(), Buf.Count()); }

void TCommScriptObject::SendString(const AnsiString& Bytes) {
  FCommDriver->SendBuffer(Bytes.data(), static_cast<int>(Bytes.size()));
}

// The waiter is armed before the driver: a stop met at once (a held byte, a capacity of
// 0), on this thread or the receive thread, is kept for the wait and continues it once.
template <class TArm>
void TCommScriptObject::StartWait(TContextInterface* Ci, TArm ArmDriver) {
  // The caller has already popped the stop text or the count, which lay above the time-out.
  const std::int32_t timeout = ScriptTimeout(PopLongint(Ci));
  const std::int64_t index = PopLongint(Ci);
  // An index beyond the list raises its error here, before the waiter or the driver is armed.
  TStrBuf* buf = index < 0 ? nullptr : &Buffer(index);
  // Kept for EndWait, which runs in a later pass when the index is no longer on the stack.
  WaitBuf = buf;
  WaitExp = false;
  FWaitOperation = Waiter().Arm();
  ArmDriver(buf);
  Waiter().WaitAndCollect(Ci, timeout);
}

void TCommScriptObject::WaitForChar(TContextInterface* Ci) {
  // A nonzero user value marks the run after the wait: the arguments are gone, and only the result
  // is left to take.
  if (GetUserValue(Ci) != 0) return EndWait(Ci);
  const AnsiString stop = PopString(Ci);
  if (stop.empty()) throw Exception("TCommScriptObject.WaitForChar: no stop character");
  StartWait(Ci, [&](TStrBuf* Buf) {
    // Only the first byte of the text counts: "AB" waits for 65. With a buffer its capacity limits
    // the wait as well.
    const auto ch = static_cast<std::uint8_t>(stop[0]);
    if (Buf)
      FCommDriver->WaitForChar(Buf->BufPtr(), ch, static_cast<std::uint32_t>(Buf->MaxSize()));
    else
      FCommDriver->WaitForChar(nullptr, ch, NoMaxCount);
  });
}

void TCommScriptObject::WaitForCount(TContextInterface* Ci) {
  if (GetUserValue(Ci) != 0) return EndWait(Ci);
  // A negative count becomes 0 and 5000000000 becomes 2147483647, so the later casts to 32 bits
  // lose nothing. With a buffer the count is lowered further to its capacity: 100 bytes into a
  // buffer of 64 wait for 64.
  const std::int64_t count = std::clamp<std::int64_t>(PopLongint(Ci), 0, NoMaxCount);
  StartWait(Ci, [&](TStrBuf* Buf) {
    if (Buf)
      FCommDriver->WaitForCharCount(Buf->BufPtr(),
                                    static_cast<std::uint32_t>(std::min<std::int64_t>(count, Buf->MaxSize())));
    else
      FCommDriver->WaitForCharCount(nullptr, static_cast<std::uint32_t>(count));
  });
}

void TCommScriptObject::EndWait(TContextInterface* Ci) {
  // A wait still in its started state was not completed by the trigger, which means that the time
  // ran out.
  WaitExp = Waiter().Collect(Ci) == kWaitStarted;
  // Read before a reset, which zeroes it.
  const auto stored = static_cast<std::int32_t>(FCommDriver->RxBufCount());
  // Only an expired wait resets the receiver; after a trigger it is left as it is.
  if (WaitExp) FCommDriver->ResetReceiver();
  // The driver wrote through BufPtr without touching the count, so the buffer learns only here how
  // many of its bytes are valid.
  if (WaitBuf) WaitBuf->SetCount(stored);
  WaitBuf = nullptr;
}

// Runs on the port manager's thread, which is why FWaitOperation is atomic. Buffers and WaitExp
// are left to the script's thread.
void TCommScriptObject::CommTriggerEvent() { Waiter().Complete(FWaitOperation); }

void TCommScriptObject::SendFile(TContextInterface* Ci) {
  const AnsiString destination = PopString(Ci);
  const AnsiString source = PopString(Ci);
  const AnsiString labels = PopString(Ci);
  // The destination lies on top of the stack, but the driver takes the source first.
  FCommDriver->SendFiletoCom(AnsiToWide(source), AnsiToWide(destination), labels);
}

// TCommScriptClass

const std::vector<TCommScriptClass::TMethod>& TCommScriptClass::Methods() const {
  using TObj = TCommScriptObject;
  static const std::vector<TMethod> methods = {
      {"Open", [](TObj& self, TContextInterface* ci) { self.Open(ci); }},
      {"Close", [](TObj& self, TContextInterface* ci) { self.Close(ci); }},
      {"CreateBuffer", [](TObj& self, TContextInterface* ci) { self.CreateBuffer(ci); }},
      {"SetBuffer", [](TObj& self, TContextInterface* ci) { self.SetBuffer(ci); }},
      {"GetBuffer",
       [](TObj& self, TContextInterface* ci) {
         // Copies the valid bytes only, not the whole capacity; positions start at 1.
         const TStrBuf& buf = self.Buffer(PopLongint(ci));
         PushString(ci, buf.Copy(1, buf.Count()));
       }},
      {"ClearBuffer", [](TObj& self, TContextInterface* ci) { self.Buffer(PopLongint(ci)).Clear(); }},
      {"AddToBuffer",
       [](TObj& self, TContextInterface* ci) {
         // The bytes lie above the index and so need a statement of their own; in a single
         // expression the index would be popped first.
         const AnsiString bytes = PopString(ci);
         self.Buffer(PopLongint(ci)).Add(bytes);
       }},
      {"CopyBuffer", [](TObj& self, TContextInterface* ci) { self.CopyBuffer(ci); }},
      {"ResizeBuffer", [](TObj& self, TContextInterface* ci) { self.ResizeBuffer(ci); }},
      {"BufferCount", [](TObj& self, TContextInterface* ci) { PushLongint(ci, self.Buffer(PopLongint(ci)).Count()); }},
      {"SendBuffer", [](TObj& self, TContextInterface* ci) { self.SendBuffer(self.Buffer(PopLongint(ci))); }},
      {"SendString", [](TObj& self, TContextInterface* ci) { self.SendString(PopString(ci)); }},
      {"WaitForChar", [](TObj& self, TContextInterface* ci) { self.WaitForChar(ci); }},
      {"WaitForCount", [](TObj& self, TContextInterface* ci) { self.WaitForCount(ci); }},
      {"WaitForCharSet", [](TObj&, TContextInterface* ci) { RaiseStandardException(ci, "not yet implemented"); }},
      {"GetExpired", [](TObj& self, TContextInterface* ci) { PushBoolean(ci, self.Expired()); }},
      {"SendFile", [](TObj& self, TContextInterface* ci) { self.SendFile(ci); }},
  };
  return methods;
}

}  // namespace vt
