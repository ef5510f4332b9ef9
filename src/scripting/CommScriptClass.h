// The script class "Comm": a raw serial port of the script's own, beside the drive
// links. Byte buffers of fixed capacity, sends without any framing, and waits for a
// stop byte or a count of bytes with a time-out (pattern B); the driver's trigger comes
// on the serial port manager's thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "scripting/ScriptObject.h"

namespace vt {

class TCommDriver;

// A byte buffer of fixed capacity without wrap-around: Count bytes are valid.
class TStrBuf {
 public:
  explicit TStrBuf(std::int32_t AMaxSize) : FBuf(static_cast<std::size_t>(AMaxSize), '\0') {}

  std::int32_t MaxSize() const { return static_cast<std::int32_t>(FBuf.size()); }
  // Keeps the bytes up to the new capacity; Count drops to it.
  void SetMaxSize(std::int32_t Value);
  std::int32_t Count() const { return FCount; }
  // At most MaxSize.
  void SetCount(std::int32_t Value) { FCount = std::min(Value, MaxSize()); }
  std::uint8_t* BufPtr() { return reinterpret_cast<std::uint8_t*>(FBuf.data()); }

  void Clear() { FCount = 0; }
  // Raises "TStrBuf.Add: buffer overrun", and appends nothing, when the bytes do not fit.
  void Add(const AnsiString& AValue);
  // From the 1-based position AStart, at most ACount of the valid bytes.
  AnsiString Copy(std::int64_t AStart, std::int64_t ACount) const;

 private:
  AnsiString FBuf;
  std::int32_t FCount = 0;
};

class TCommScriptObject : public TScriptObject {
 public:
  // A driver from the serial port manager, which must exist.
  TCommScriptObject();
  ~TCommScriptObject() override;

  // port baud →; "port is already open" leaves the stack as it is.
  void Open(TContextInterface* Ci);
  void Close(TContextInterface* Ci);
  // capacity → index
  void CreateBuffer(TContextInterface* Ci);
  // Raises "List index out of bounds (%d)" for an index the script has not made.
  TStrBuf& Buffer(std::int64_t Index) const;
  // index bytes →
  void SetBuffer(TContextInterface* Ci);
  // index start count → bytes
  void CopyBuffer(TContextInterface* Ci);
  // index capacity →
  void ResizeBuffer(TContextInterface* Ci);
  void SendBuffer(TStrBuf& Buf);
  void SendString(const AnsiString& Bytes);
  // index timeout stop →
  void WaitForChar(TContextInterface* Ci);
  // index timeout count →
  void WaitForCount(TContextInterface* Ci);
  bool Expired() const { return WaitExp; }
  // label-text source destination →
  void SendFile(TContextInterface* Ci);

 private:
  // Pops the time-out and the index (below 0: no buffer); arms the driver through
  // ArmDriver (given the buffer, or none) and waits.
  template <class TArm>
  void StartWait(TContextInterface* Ci, TArm ArmDriver);
  // The second run: the stored bytes counted, the expiry noted.
  void EndWait(TContextInterface* Ci);
  void CommTriggerEvent();

  std::vector<std::unique_ptr<TStrBuf>> FBufList;
  const std::unique_ptr<TCommDriver> FCommDriver;  // goes before the buffers it fills
  TStrBuf* WaitBuf = nullptr;
  std::atomic<std::uint64_t> FWaitOperation{0};  // the waiter's, read by the trigger
  bool WaitExp = false;
};

class TCommScriptClass : public TCheckedScriptClass<TCommScriptObject> {
 protected:
  const std::vector<TMethod>& Methods() const override;
};

}  // namespace vt
