// The loader's plug-ins; see LoaderPlugins.h.
#include "update/LoaderPlugins.h"

#include <algorithm>

#include "comm/client/BasicTalkService.h"
#include "comm/client/TalkActor.h"
#include "comm/client/TalkClient.h"
#include "platform/Exceptions.h"
#include "update/UpdateLimits.h"

namespace vt {

// ---- What every plug-in shares ----

void TLoaderPlugin::StateError(const char* Method) const {
  throw Exception(std::string(ClassName()) + "." + Method + ": plugin state error");
}

void TLoaderPlugin::Open(TLoaderPluginResponse RespProc) {
  if (FOpenFlag || FBusyFlag) StateError("Open");
  FRespProc = std::move(RespProc);
  FOpenFlag = true;
  FBusyFlag = false;
  FErrorFlag = false;
  FErrorMsg.clear();
}

void TLoaderPlugin::CheckDataAllowed() const {
  if (FBusyFlag || !FOpenFlag) StateError("PutData");
}

void TLoaderPlugin::Respond() {
  if (FRespProc) FRespProc(this);
}

// ---- Block plug-ins ----

// A drive reports at least one byte per data word; 0 would divide by zero below.
TBlockLoaderPlugin::TBlockLoaderPlugin(std::uint32_t ADataWordSize, std::uint32_t AAddrIncrement)
    : MaxBlockSize(LoaderMaxBlockSize), DataWordSize(std::max<std::uint32_t>(ADataWordSize, 1)),
      AddrIncrement(AAddrIncrement) {}

void TBlockLoaderPlugin::Open(TLoaderPluginResponse RespProc) {
  TLoaderPlugin::Open(std::move(RespProc));
  FlushRequest = false;
}

void TBlockLoaderPlugin::CopyDataToBlock() {
  const std::uint32_t n = std::min(CurrentSize, MaxBlockSize - CurrentCount);
  // With nothing left to copy, as after the last block's answer, no new block may be started by
  // SetBlockAddr.
  if (n == 0) return;
  if (CurrentCount == 0) SetBlockAddr(CurrentAddress);
  BlockData(CurrentPointer, n);
  CurrentCount += n;
  CurrentPointer += n;
  CurrentSize -= n;
  // Counted in the drive's address units: 512 bytes with 2 bytes per word and an increment of 1
  // move it by 256. Data compares the next piece's address with this one to tell whether it
  // continues the block.
  CurrentAddress += n / DataWordSize * AddrIncrement;
}

void TBlockLoaderPlugin::SendBlock() {
  ExecuteBlock();
  // Set only after ExecuteBlock has returned, so that a raise there leaves the plug-in not busy
  // and Close still possible.
  FBusyFlag = true;
  CurrentCount = 0;
}

void TBlockLoaderPlugin::Data(std::uint32_t Address, void* DataPtr, std::uint32_t Size, bool Flush) {
  CheckDataAllowed();
  // On a jump the old block goes out first; the new piece is only noted here, and BlockLoaderReady
  // copies it once the answer is in.
  if (Address != CurrentAddress && CurrentCount > 0) SendBlock();
  CurrentAddress = Address;
  CurrentPointer = static_cast<char*>(DataPtr);
  CurrentSize = Size;
  FlushRequest = Flush;
  if (!FBusyFlag) {
    CopyDataToBlock();
    if (BlockFull() || (Flush && CurrentCount > 0)) {
      // The rest of a piece must follow without another Data call: with 512 bytes per block, 600
      // bytes go out as 512, then 88 from BlockLoaderReady, whose next call finds nothing left and
      // closes.
      FlushRequest = true;
      SendBlock();
    }
  }
  Respond();
}

void TBlockLoaderPlugin::BlockLoaderReady() {
  FBusyFlag = false;
  CopyDataToBlock();
  if (BlockFull() || (FlushRequest && CurrentCount > 0)) {
    SendBlock();
    Respond();
  } else if (FlushRequest) {
    Close(true);  // nothing is left to send: this only ends the open state and answers
  } else {
    Respond();
  }
}

void TBlockLoaderPlugin::BlockLoaderError() {
  // Cleared before Close, which raises while busy. The error flag survives the Close and tells the
  // service that the job failed.
  FBusyFlag = false;
  FErrorFlag = true;
  Close(true);
}

void TBlockLoaderPlugin::Close(bool Abort) {
  if (FBusyFlag) StateError("Close");
  FOpenFlag = false;
  // Dropped before SendBlock, so that the last block's answer finds no more data to copy. After a
  // Close that sends, the plug-in is closed but busy until that answer.
  CurrentSize = 0;
  CurrentPointer = nullptr;
  if (Abort)
    CurrentCount = 0;
  else if (CurrentCount > 0)
    SendBlock();
  Respond();
}

// ---- Memory writer ----

TMemoryWriterPlugin::TMemoryWriterPlugin(TBasicTalkService* ATalkService, bool AFlash, bool AEncrypted)
    : TBlockLoaderPlugin(ATalkService->DataFieldSize(), ATalkService->AddrIncrement()),
      FTalkService(ATalkService),
      FFlash(AFlash),
      FEncrypted(AEncrypted) {
  BlockWriter.OnResponse = [this](TBlockTransfer*) { BlockWriterResponse(); };
}

void TMemoryWriterPlugin::SetBlockAddr(std::uint32_t Address) {
  // An enciphered write ignores FFlash: PutEnc takes no such choice.
  if (FEncrypted)
    BlockWriter.PutEnc(FTalkService, Address);
  else
    BlockWriter.Put(FTalkService, Address, FFlash);
}

void TMemoryWriterPlugin::BlockData(char* Ptr, std::uint32_t Count) { BlockWriter.PutDataBuf(Ptr, Count); }

void TMemoryWriterPlugin::ExecuteBlock() { BlockWriter.Execute(); }

void TMemoryWriterPlugin::BlockWriterResponse() {
  if (BlockWriter.GetResult() != 0)
    BlockLoaderError();
  else
    BlockLoaderReady();
}

// ---- Memory reader ----

TMemoryReaderPlugin::TMemoryReaderPlugin(TBasicTalkService* ATalkService)
    : TBlockLoaderPlugin(ATalkService->DataFieldSize(), ATalkService->AddrIncrement()), FTalkService(ATalkService) {
  BlockReader.OnResponse = [this](TBlockTransfer*) { BlockReaderResponse(); };
}

void TMemoryReaderPlugin::SetBlockAddr(std::uint32_t Address) {
  // Nothing is put to BlockReader yet, as the read's size is known only when all pieces are
  // collected.
  FAddress = Address;
  FSize = 0;
  FTargets.clear();
}

void TMemoryReaderPlugin::BlockData(char* Ptr, std::uint32_t Count) {
  FTargets.push_back({Ptr, Count});
  FSize += Count;
}

// The pieces of a block lie at consecutive addresses: one read serves them all.
void TMemoryReaderPlugin::ExecuteBlock() {
  BlockReader.Put(FTalkService, FAddress, FSize);
  BlockReader.Execute();
}

void TMemoryReaderPlugin::BlockReaderResponse() {
  if (BlockReader.GetResult() != 0) return BlockLoaderError();
  // Filled in the order of collection: pieces of 100 and 28 bytes take their parts of one 128-byte
  // read. The client's buffers must live until then.
  for (const TTarget& target : FTargets) BlockReader.GetDataBuf(target.Ptr, target.Size);
  // Must precede BlockLoaderReady, which may already collect targets for the next block.
  FTargets.clear();
  BlockLoaderReady();
}

// ---- Talk commands ----

TTalkCommandPlugin::TTalkCommandPlugin(TBasicTalkService* ATalkService)
    : FTalkService(ATalkService), Actor(TalkClient()->GetActor()) {
  Actor->SetName("Loader Talk Command Actor");
  Actor->OnResponse = [this](TTalkActor* A) { TalkActorResponse(A); };
}

// A busy actor cannot be pooled: it is dropped, and the talk server's late reply with it.
TTalkCommandPlugin::~TTalkCommandPlugin() {
  // The actor may go back to the pool for others to use, while the handler holds this object's
  // pointer.
  Actor->OnResponse = nullptr;
  if (TalkClient() && !Actor->IsBusy()) TalkClient()->PutActor(Actor);
}

void TTalkCommandPlugin::Close(bool) {
  if (FBusyFlag) StateError("Close");
  FOpenFlag = false;
  Respond();
}

namespace {

// Puts a request through the pattern; a drive without the standard patterns has none.
template <class TPattern, class... TArgs>
bool PutThrough(const std::unique_ptr<TPattern>& Pattern, TTalkActor& Actor, TArgs... Args) {
  if (!Pattern) return false;
  Pattern->Put(Actor, Args...);
  return true;
}

}  // namespace

bool TTalkCommandPlugin::PutCommand(const TTalkCommandRecord& Cmd) {
  const TBasicTalkService& t = *FTalkService;
  TTalkActor& a = *Actor;
  switch (Cmd.Command) {
    case tacStopProgram:
      return PutThrough(t.FStopProgram, a, 0);
    case tacStartProgram:
      return PutThrough(t.FStartProgram, a, 0);
    case tacEraseFlash:
      return PutThrough(t.FEraseFlash, a, Cmd.Address, 0);
    case tacGetMemoryWord:
      return PutThrough(t.FGetMemoryWord, a, Cmd.Address, 0);
    case tacSetMemoryWord:
      return PutThrough(t.FSetMemoryWord, a, Cmd.Address, Cmd.Data, 0);
    case tacSetFlashWord:
      return PutThrough(t.FSetFlashWord, a, Cmd.Address, Cmd.Data, 0);
    case tacGetString:
      return PutThrough(t.FGetMemoryString, a, Cmd.Address, Cmd.MaxSize, 0);
    case tacSetString:
      return PutThrough(t.FSetMemoryString, a, Cmd.Address, Cmd.MaxSize,
                        std::string_view(Cmd.Text).substr(0, LoaderMaxStringSize), 0);
    default:
      return false;
  }
}

void TTalkCommandPlugin::Data(std::uint32_t, void* DataPtr, std::uint32_t, bool) {
  CheckDataAllowed();
  // Kept until the answer, which writes into it: the client's record must live that long.
  FCmdPtr = static_cast<TTalkCommandRecord*>(DataPtr);
  Actor->Clear();
  if (!PutCommand(*FCmdPtr)) {
    // No response is sent: the service looks at the error flag as soon as Data returns, and its
    // Close(true) ends the open state.
    FErrorFlag = true;
    FErrorMsg = "unknown command";
    return;
  }
  FBusyFlag = true;
  Actor->Execute();
}

void TTalkCommandPlugin::TalkActorResponse(TTalkActor* A) {
  TTalkCommandRecord& cmd = *FCmdPtr;
  // A status other than 0 is the client's to judge: the error flag stays clear and the job goes
  // on, with Data and Text left as they were.
  cmd.Result = A->GetResult();
  if (cmd.Result == 0 && cmd.Command == tacGetMemoryWord) cmd.Data = FTalkService->FGetMemoryWord->GetData(*A);
  if (cmd.Result == 0 && cmd.Command == tacGetString) cmd.Text = FTalkService->FGetMemoryString->GetData(*A);
  FBusyFlag = false;
  // Closed after each command, so that the client may choose another plug-in next, which
  // SetCurrentPlugin refuses while one is open.
  FOpenFlag = false;
  Respond();
}

}  // namespace vt
