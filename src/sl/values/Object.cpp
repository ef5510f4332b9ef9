// TSLObject's defaults, the stream helpers and the look-ahead reader; see Object.h.
#include "sl/values/Object.h"

#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Sanitizers.h"
#include "sl/SLLimits.h"
#include "sl/values/ObjectPool.h"

namespace vt {

namespace {

// The address sanitizer must see every block freed, or it would miss use after free.
#ifdef VT_ADDRESS_SANITIZER
constexpr bool kPooling = false;
#else
constexpr bool kPooling = true;
#endif

}  // namespace

// Blocks of up to kPooledObjectSize bytes come from the pool, larger ones from the global heap.
// Nothing in the block records which, so operator delete decides again from Size alone.
void* TSLObject::operator new(std::size_t Size) {
  if (!kPooling || Size > kPooledObjectSize) return ::operator new(Size);
  return sl_pool::Allocate(Size);
}

// Size must be the size the block was allocated with, or the block goes back to the wrong
// allocator. TSLDictionary::TEntry, whose length varies with its name, works it out again from
// FLength for this reason.
void TSLObject::operator delete(void* Block, std::size_t Size) {
  if (!kPooling || Size > kPooledObjectSize) return ::operator delete(Block);
  sl_pool::Free(Block);
}

void RaiseInvalidCast() { throw EInvalidCast(); }

void TSLObject::SetExecutable(bool) { RaiseMethodNotImplementedException("SetExecutable"); }

// ClassName is virtual, so the message names the object's own class, not TSLObject. The defaults
// below that should return a value have no return statement because this call throws.
void TSLObject::RaiseMethodNotImplementedException(const char* Name) const {
  throw Exception(Format("%s.%s: method not implemented", ClassName(), Name));
}

void TSLObject::Encode(TEncoderInterface&) { RaiseMethodNotImplementedException("Encode"); }
void TSLObject::AssignObject(const TSLObject*) { RaiseMethodNotImplementedException("AssignObject"); }
TSLObject* TSLObject::CopyObject() const { RaiseMethodNotImplementedException("CopyObject"); }
bool TSLObject::IsEqual(const TSLObject*) const { RaiseMethodNotImplementedException("IsEqual"); }
void TSLObject::Execute(TSLContext*) { RaiseMethodNotImplementedException("Execute"); }

std::uint8_t TSLCharStream::ReadByte() { return static_cast<std::uint8_t>(Read()); }
void TSLCharStream::WriteByte(std::uint8_t B) { Write(static_cast<char>(B)); }

std::uint16_t TSLCharStream::ReadWord() {
  // The low byte is read in a statement of its own, as the operands of | have no fixed order of
  // evaluation. Bytes 34 12 (hex) give 0x1234.
  const std::uint16_t lo = ReadByte();
  return static_cast<std::uint16_t>(lo | (ReadByte() << 8));
}

void TSLCharStream::WriteWord(std::uint16_t W) {
  WriteByte(static_cast<std::uint8_t>(W));
  WriteByte(static_cast<std::uint8_t>(W >> 8));
}

std::int64_t TSLCharStream::ReadLongint() {
  // Gathered unsigned, low byte first, so that the top byte can be shifted into the sign bit;
  // eight FF bytes give -1.
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(ReadByte()) << (8 * i);
  return static_cast<std::int64_t>(v);
}

void TSLCharStream::WriteLongint(std::int64_t L) {
  const auto v = static_cast<std::uint64_t>(L);
  for (int i = 0; i < 8; ++i) WriteByte(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The terminator is consumed but not returned. The end of the stream ends the string too, and the
// result doesn't tell the two apart.
AnsiString TSLCharStream::ReadString(const TCharSet& Term) {
  AnsiString s;
  while (!Eof()) {
    const char c = Read();
    if (Term.test(static_cast<unsigned char>(c))) break;
    s += c;
  }
  return s;
}

// Returns fewer than Length characters when the stream ends first, and none for a zero or negative
// Length, since the size is compared as a signed int.
AnsiString TSLCharStream::ReadStringWithLength(int Length) {
  AnsiString s;
  while (static_cast<int>(s.size()) < Length) {
    // What the window holds is taken at once: an archive entry is read whole.
    const std::string_view window = ReadWindow().substr(0, Length - s.size());
    if (!window.empty()) {
      s += window;
      TakeFromWindow(window.size());
    } else if (Eof()) {
      break;
    } else {
      // An empty window before the end: one character is read singly, then the window is tried
      // again.
      s += Read();
    }
  }
  return s;
}

void TSLCharStream::WriteBlock(const char* Data, std::size_t Count) {
  for (std::size_t i = 0; i < Count; ++i) Write(Data[i]);
}

void TSLCharStream::WriteString(const AnsiString& S) { WriteBlock(S.data(), S.size()); }

TSLLookaheadStream::TSLLookaheadStream(bool AutoRelease, TSLCharStream* Stream)
    : TSLObject(AutoRelease), FCharStream(Stream) {}

// The unread character and line count are reset even when Stream is the current one;
// FPositionOffset stays.
void TSLLookaheadStream::SetCharStream(TSLCharStream* Stream) {
  if (Stream != FCharStream.get()) FCharStream = TRef<TSLCharStream>(Stream);
  CharIsBuffered = false;
  LineCount = 1;
}

void TSLLookaheadStream::RaiseUnreadTwice() const {
  throw Exception(Format("%s.UnreadChar: Only one AnsiCharacter can be unread!", ClassName()));
}

// A buffered character was already taken from the stream but is still to be delivered: at stream
// position 5 with offset 0, the result is 4.
int TSLLookaheadStream::Position() {
  return FCharStream->StreamPos() + FPositionOffset - (CharIsBuffered ? 1 : 0);
}

}  // namespace vt
