// The block transfers; see BlockTransfer.h.
#include "devices/services/BlockTransfer.h"

#include <algorithm>
#include <cstring>

#include "comm/CommLimits.h"
#include "comm/client/BasicTalkService.h"
#include "comm/client/TalkActor.h"
#include "comm/client/TalkClient.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "sl/values/CheckedInt.h"

namespace vt {

// ---- What the three share ----

TBlockTransfer::TBlockTransfer(const char* ActorName) : Actor(TalkClient()->GetActor()) {
  Actor->SetName(ActorName);
  Actor->OnResponse = [this](TTalkActor* A) { ActorResponse(A); };
}

// A busy actor cannot be pooled: it is dropped, and the talk server's late reply with it.
TBlockTransfer::~TBlockTransfer() {
  // The callback captures this object, so it is taken off before the actor can go back to the
  // client for the next borrower.
  Actor->OnResponse = nullptr;
  if (TalkClient() && !Actor->IsBusy()) TalkClient()->PutActor(Actor);
}

bool TBlockTransfer::IsBusy() const { return Actor->IsBusy(); }

void TBlockTransfer::Fail(const char* Method, const char* What) const {
  throw Exception(Format("%s.%s: %s", ClassName(), Method, What));
}

void TBlockTransfer::CheckNotBusy(const char* Method) const {
  if (IsBusy()) Fail(Method, "actor is busy");
}

// The overrides call this first, so a refusal on a busy actor leaves their own buffers untouched
// as well.
void TBlockTransfer::Clear() {
  CheckNotBusy("Clear");
  Actor->Clear();
  FTalkService = nullptr;
  FPrepared = false;
  FSize = 0;
}

// The records name the service: with it gone they must not go out.
void TBlockTransfer::Execute() {
  CheckNotBusy("Execute");
  // Talk raises before anything is flushed; a writer's last partial block has to be queued before
  // the batch goes out.
  Flush(Talk("Execute"));
  Actor->Execute();
}

// A buffer too small for one data word would give blocks of no bytes.
void TBlockTransfer::Prepare(TBasicTalkService& Service, std::uint32_t Address, int BlockSize) {
  FAddress = Address;
  if (BlockSize <= 0) Fail("Put", "data word size error");
  // The limit fits one byte, so the readers can narrow each block length to uint8 without losing
  // bits.
  MaxBufferSize = CheckedInt<std::uint8_t>(BlockSize, u"MaxSize");
  FTalkService = &Service;
  FPrepared = true;
}

const TBasicTalkService& TBlockTransfer::Talk(const char* Method) const {
  // A null service alone can't tell a transfer never prepared from one whose device logged out;
  // the flag separates the two messages.
  if (!FPrepared) Fail(Method, "not initialized");
  if (!FTalkService) Fail(Method, "device is not online");
  return *FTalkService;
}

const TBasicTalkService* TBlockTransfer::Service() const { return FTalkService.get(); }

// Bytes become data words first, then address units: with 2-byte words and an increment of 1, 64
// bytes span 32 units. The integer division drops a partial word, so callers check for whole words
// beforehand.
std::uint32_t TBlockTransfer::AddressUnits(const TBasicTalkService& Service, std::size_t Bytes) {
  return static_cast<std::uint32_t>(Bytes / Service.DataFieldSize() * Service.AddrIncrement());
}

void TBlockTransfer::ActorResponse(TTalkActor* A) {
  FResult = 0;
  for (int i = 0; i < A->Count(); ++i) {
    FResult = A->GetResult();
    if (FResult != 0) break;
    // Advances only while another answer follows; after a failure the loop has already ended with
    // the actor on the failed answer.
    if (i + 1 < A->Count()) A->Next();
  }
  // Runs before the owner's callback, so a reader is rewound and its result final when the owner
  // fetches data there.
  Answered(A);
  if (OnResponse) OnResponse(this);
}

namespace {

// A drive without the standard patterns cannot move blocks: for a transfer that is as
// good as not online.
bool Online(const TBasicTalkService* Service) {
  return Service && Service->DeviceOnline() && Service->FGetMemoryBlock;
}

}  // namespace

// ---- Readers ----

TBlockReader::TBlockReader() : TBlockReader("Block Reader Actor") {}

TBlockReader::TBlockReader(const char* ActorName) : TBlockTransfer(ActorName) {}

const TGetBlockPattern& TBlockReader::Pattern(const TBasicTalkService& Service) const {
  return *Service.FGetMemoryBlock;
}

void TBlockReader::Clear() {
  TBlockTransfer::Clear();
  ReadBuffer.clear();
  FNextAnswer = 0;
}

void TBlockReader::Put(TBasicTalkService* Service, std::uint32_t Address, std::uint32_t Size) {
  // Checked here although Clear checks too, so that the message names Put.
  CheckNotBusy("Put");
  Clear();
  if (!Online(Service)) Fail("Put", "device is not online");
  if (Size % Service->DataFieldSize() != 0) Fail("Put", "data word size error");
  Prepare(*Service, Address, Service->FGetMemoryBlock->GetMaxSize());
  FSize = Size;
  std::uint32_t address = Address;
  // Splits the range: 300 bytes with a limit of 128 give blocks of 128, 128 and 44. A Size of 0
  // queues nothing.
  for (std::uint32_t requested = 0; requested < Size;) {
    const std::uint32_t n = std::min<std::uint32_t>(MaxBufferSize, Size - requested);
    Pattern(*Service).Put(*Actor, static_cast<std::int32_t>(address), static_cast<std::uint8_t>(n), 0);
    requested += n;
    address += AddressUnits(*Service, n);
  }
}

void TBlockReader::Reset() {
  CheckNotBusy("Reset");
  Actor->Reset();
  // The counter and the actor's reading position must move together; LoadNextAnswer relies on the
  // counter to know when to stop.
  FNextAnswer = 0;
}

void TBlockReader::LoadNextAnswer() {
  ReadBuffer.clear();
  if (FNextAnswer >= Actor->Count()) return;
  ReadBuffer = Pattern(Talk("GetData")).GetData(*Actor);
  // The counter goes one past the last answer while the actor stays on it, which makes the next
  // call return with an empty buffer.
  if (++FNextAnswer < Actor->Count()) Actor->Next();
}

// Drains whole answers, then takes part of one. With 4 bytes held, 10 asked and an 8-byte answer
// next, it copies 4, loads 8, copies 6 and keeps 2 for the next call. When the held bytes are
// exactly enough, no further answer is loaded.
std::uint32_t TBlockReader::GetDataBuf(char* Buffer, std::uint32_t Count) {
  std::uint32_t delivered = 0;
  while (delivered + ReadBuffer.size() < Count) {
    std::memcpy(Buffer + delivered, ReadBuffer.data(), ReadBuffer.size());
    delivered += static_cast<std::uint32_t>(ReadBuffer.size());
    LoadNextAnswer();
    // No more answers, or one without data, ends the stream; otherwise the loop would never
    // finish.
    if (ReadBuffer.empty()) break;
  }
  const std::uint32_t rest = std::min<std::uint32_t>(Count - delivered, static_cast<std::uint32_t>(ReadBuffer.size()));
  std::memcpy(Buffer + delivered, ReadBuffer.data(), rest);
  ReadBuffer.erase(0, rest);
  delivered += rest;
  if (delivered < Count)
    throw Exception(Format("%s.GetData: %u bytes asked, only %u left", ClassName(), Count, delivered));
  return delivered;
}

std::string TBlockReader::GetData(std::uint32_t Count) {
  std::string data(Count, '\0');
  GetDataBuf(data.data(), Count);
  return data;
}

// The data is fetched from the first block on.
void TBlockReader::Answered(TTalkActor* A) {
  A->Reset();
  FNextAnswer = 0;
  // An answer cut short on the way that still passed the link is no read of the range.
  if (FResult == 0 && Service() && AnsweredBytes(*Service(), *A) != FSize) FResult = StatusExecutorNoLink;
}

// Expects the actor at its first answer, as Answered leaves it, and rewinds it so that GetDataBuf
// starts there too.
std::uint32_t TBlockReader::AnsweredBytes(const TBasicTalkService& Service, TTalkActor& A) const {
  std::size_t bytes = 0;
  for (int i = 0; i < A.Count(); ++i) {
    bytes += Pattern(Service).GetData(A).size();
    if (i + 1 < A.Count()) A.Next();
  }
  A.Reset();
  return static_cast<std::uint32_t>(bytes);
}

TFlashBlockReader::TFlashBlockReader() : TBlockReader("Flash Block Reader Actor") {}

const TGetBlockPattern& TFlashBlockReader::Pattern(const TBasicTalkService& Service) const {
  return *Service.FGetFlashMemoryBlock;
}

// ---- Writer ----

TBlockWriter::TBlockWriter() : TBlockTransfer("Block Writer Actor") {}

void TBlockWriter::Clear() {
  TBlockTransfer::Clear();
  SendBuffer.clear();
}

const TSetBlockPattern& TBlockWriter::Pattern(const TBasicTalkService& Service) const {
  // Tested first because PutEnc sets the flash flag as well.
  if (FEncrypted) return *Service.FSetEncFlashBlock;
  return FFlash ? *Service.FSetFlashBlock : *Service.FSetMemoryBlock;
}

void TBlockWriter::Start(TBasicTalkService* Service, std::uint32_t Address, bool Flash, bool Encrypted) {
  CheckNotBusy("Put");
  Clear();
  if (!Online(Service)) Fail("Put", "device is not online");
  Prepare(*Service, Address, Service->FSetMemoryBlock->GetMaxSize());
  FFlash = Flash;
  FEncrypted = Encrypted;
  // Moves on with each queued block, while FAddress keeps the start of the transfer.
  CurrentAddress = Address;
}

void TBlockWriter::Put(TBasicTalkService* Service, std::uint32_t Address, bool Flash) {
  Start(Service, Address, Flash, false);
}

void TBlockWriter::PutEnc(TBasicTalkService* Service, std::uint32_t Address) { Start(Service, Address, true, true); }

// Fills the buffer up to the block limit and queues it when full. With a limit of 128, 100 bytes
// held and 200 added, it takes 28 and queues, takes 128 and queues, and keeps 44. A full buffer is
// emptied at once, so each pass takes at least one byte.
void TBlockWriter::PutDataBuf(const char* Buffer, std::uint32_t Count) {
  const TBasicTalkService& service = Talk("PutData");
  FSize += Count;
  for (std::uint32_t taken = 0; taken < Count;) {
    const std::uint32_t n = std::min<std::uint32_t>(Count - taken, MaxBufferSize - SendBuffer.size());
    SendBuffer.append(Buffer + taken, n);
    taken += n;
    if (SendBuffer.size() == MaxBufferSize) PutSendBuffer(service);
  }
}

void TBlockWriter::PutSendBuffer(const TBasicTalkService& Service) {
  if (SendBuffer.size() % Service.DataFieldSize() != 0) Fail("PutSendBuffer", "data word size error");
  Pattern(Service).Put(*Actor, static_cast<std::int32_t>(CurrentAddress), SendBuffer, 0);
  // Must come before the buffer is cleared, since the step is computed from its size.
  CurrentAddress += AddressUnits(Service, SendBuffer.size());
  SendBuffer.clear();
}

void TBlockWriter::Flush(const TBasicTalkService& Service) {
  // When the data ended exactly on a block boundary nothing is left, and no empty block is queued.
  if (!SendBuffer.empty()) PutSendBuffer(Service);
}

}  // namespace vt
