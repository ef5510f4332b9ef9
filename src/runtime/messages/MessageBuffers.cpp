// Message buffers and the segment pool; see MessageBuffers.h.
#include "runtime/messages/MessageBuffers.h"

#include <algorithm>
#include <cstring>

#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/objects/ProcessGlobal.h"

namespace vt {

namespace {

// Stores message bytes in a linked chain of fixed-size segments drawn from one shared pool.
// TMxBuffer appends at the tail, and its size alone tells how full the last segment is;
// TMxBufferPointer walks the same chain by position and caches the segment it is in. The pool must
// exist before the first append. A pointer only borrows its buffer, which must outlive it and must
// not be cleared while the pointer is in use.
TMxGlobal<TMxBufferSegmentPool> GSegmentPool;

}  // namespace

void MxCreateBufferSegmentPool() { GSegmentPool.Create("MxCreateBufferSegmentPool: pool already exists"); }

void MxFreeBufferSegmentPool() { GSegmentPool.Free(); }

TMxBufferSegmentPool* BufferSegmentPool() { return GSegmentPool.Get(); }

namespace {

TMxBufferSegmentPool& SegmentPoolOrRaise() {
  TMxBufferSegmentPool* pool = GSegmentPool.Get();
  if (!pool) throw Exception("TMxBuffer: no buffer segment pool");
  return *pool;
}

}  // namespace

void TMxBuffer::Clear() {
  TMxBufferSegmentPool* pool = GSegmentPool.Get();  // none at the very end of the program
  while (FHead) {
    TMxBufferSegment* s = FHead;
    // Next is read first, because the segment is no longer this buffer's once it is handed back or
    // deleted.
    FHead = s->Next;
    if (pool)
      pool->PutBufferSegment(s);
    else
      delete s;
  }
  FTail = nullptr;
  FSize = 0;
}

void TMxBuffer::AddByte(std::uint8_t B) { Append(std::string_view(reinterpret_cast<const char*>(&B), 1)); }

void TMxBuffer::Append(std::string_view Bytes) {
  for (std::size_t taken = 0; taken < Bytes.size();) {
    // Zero means an empty buffer or a full last segment, and both need a new one. If segments held
    // 100 bytes, appending 10 bytes at size 95 would copy 5, start a segment and copy the other 5.
    const int at = FSize % MxBufferSegmentSize;
    if (at == 0) {
      TMxBufferSegment* s = SegmentPoolOrRaise().GetBufferSegment();
      if (FTail)
        FTail->Next = s;
      else
        FHead = s;
      FTail = s;
    }
    const std::size_t n = std::min<std::size_t>(MxBufferSegmentSize - at, Bytes.size() - taken);
    std::memcpy(FTail->Data() + at, Bytes.data() + taken, n);
    taken += n;
    // Counted piece by piece, so if getting the next segment throws, the size still matches the
    // bytes stored.
    FSize += static_cast<std::int32_t>(n);
  }
}

std::string TMxBuffer::Text() const {
  std::string text;
  text.reserve(static_cast<std::size_t>(FSize));
  std::int32_t left = FSize;
  for (const TMxBufferSegment* s = FHead; s && left > 0; s = s->Next) {
    const std::int32_t n = std::min<std::int32_t>(left, MxBufferSegmentSize);
    text.append(reinterpret_cast<const char*>(s->Data()), static_cast<std::size_t>(n));
    left -= n;
  }
  return text;
}

void TMxBufferPointer::AssignBuffer(TMxBuffer* Buffer) {
  FBuffer = Buffer;
  Segment = nullptr;
  // The segment is looked up on first access, so a pointer may be assigned while its buffer is
  // still empty.
  SegmentValid = false;
  FPosition = 0;
}

void TMxBufferPointer::CheckBuffer(const char* Operation) const {
  if (!FBuffer) throw Exception(Format("TMxBufferPointer.%s: Invalid Buffer", Operation));
}

bool TMxBufferPointer::EndOfBuffer() const {
  CheckBuffer("EndOfBuffer");
  return FPosition >= FBuffer->Size();
}

TMxBufferSegment* TMxBufferPointer::CurrentSegment() {
  if (!SegmentValid) {
    // Away from position 0, an invalid segment means a boundary was just crossed and Segment is
    // the one left behind. Looking up its Next this late lets a pointer at the end of a full
    // segment find one appended afterwards.
    Segment = FPosition == 0 || !Segment ? FBuffer->Head() : Segment->Next;
    SegmentValid = true;
  }
  return Segment;
}

std::uint8_t TMxBufferPointer::GetByte() {
  CheckBuffer("GetByte");
  if (FPosition >= FBuffer->Size()) {
    // A second pointer logs the whole buffer without moving this one; its loop stops at the end,
    // so its GetByte cannot come back here.
    TMxBufferPointer dump;
    dump.AssignBuffer(FBuffer);
    for (; !dump.EndOfBuffer(); dump.Increment()) LogInfo(Format("%.2x", dump.GetByte()));
    throw Exception("TMxBufferPointer.GetByte: Read at End of Buffer");
  }
  return CurrentSegment()->GetByte(FPosition % MxBufferSegmentSize);
}

void TMxBufferPointer::SetByte(std::uint8_t B) {
  CheckBuffer("SetByte");
  if (FPosition >= FBuffer->Size()) throw Exception("TMxBufferPointer.SetByte: Write at End of Buffer");
  CurrentSegment()->SetByte(FPosition % MxBufferSegmentSize, B);
}

std::string TMxBufferPointer::TakeUntil(std::uint8_t Stop, std::uint8_t Other) {
  std::string taken;
  TakeUntil(Stop, Other, taken);
  return taken;
}

void TMxBufferPointer::TakeUntil(std::uint8_t Stop, std::uint8_t Other, std::string& Into) {
  CheckBuffer("TakeUntil");
  Into.clear();
  const std::int32_t size = FBuffer->Size();
  while (FPosition < size) {
    const std::uint8_t* data = CurrentSegment()->Data();
    const int from = FPosition % MxBufferSegmentSize;
    // If segments held 100 bytes, size 250 and position 210 would give from = 10 and to = min(100,
    // 50) = 50.
    const int to = static_cast<int>(std::min<std::int32_t>(MxBufferSegmentSize, from + size - FPosition));
    int i = from;
    while (i < to && data[i] != Stop && data[i] != Other) ++i;
    Into.append(reinterpret_cast<const char*>(data + from), static_cast<std::size_t>(i - from));
    FPosition += i - from;
    // The stop byte is not consumed: the position rests on it, and the caller has to step over it.
    if (i < to) break;
    // The segment is read to its end: the next one is found lazily, as Increment does.
    if (FPosition % MxBufferSegmentSize == 0) SegmentValid = false;
  }
}

void TMxBufferPointer::Increment() {
  CheckBuffer("Increment");
  if (FPosition >= FBuffer->Size()) return;
  // Looked up even when the byte is not read; otherwise skipping across two boundaries would
  // advance the chain by only one segment.
  CurrentSegment();
  ++FPosition;
  if (FPosition % MxBufferSegmentSize == 0) SegmentValid = false;
}

}  // namespace vt
