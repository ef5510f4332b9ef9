// Talk actors; see TalkActor.h.
#include "comm/client/TalkActor.h"

#include <cstring>

#include "comm/CommLimits.h"
#include "comm/server/TalkMessages.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "runtime/diagnostics/DebugLog.h"

namespace vt {

namespace {

constexpr const char* TaskCaption = "TalkActorImplementation";

// Inside a catch block.
void LogFailure() { LogInfo(CurrentExceptionText() + " - " + TaskCaption); }

}  // namespace

TTalkActorImplementation::TTalkActorImplementation(TTalkClient* ATalkClient)
    : TTalkActor(ATalkClient), Task(TaskCaption) {
  ResponseQueue.LogOn(0);
  Task.OnExecute = [this](TMxTask* Sender) { Work(Sender); };
  Task.Start();
}

TTalkActorImplementation::~TTalkActorImplementation() {
  // Gives back the AwaitSoon(true) of Execute, which otherwise Receive does when the reply comes.
  if (FBusy) Task.Scheduler()->AwaitSoon(false);
}

// ---- Records ----

int TTalkActorImplementation::RecordSize() const {
  // Low byte first: 0x2C and 0x01 give 44 + 256 = 300. Nothing is checked here, so the cursor must
  // stand on a record.
  return DataPointer[AccessPointer] | DataPointer[AccessPointer + 1] << 8;
}

void TTalkActorImplementation::First() {
  FGetIndex = 0;
  AccessPointer = 0;
}

void TTalkActorImplementation::Advance() {
  if (FGetIndex >= FCount) return;
  // Steps over the two size bytes and the data: from a 10-byte record at offset 0 to offset 12.
  // After the last record FGetIndex equals FCount, the state in which GetData and SetData raise.
  AccessPointer += 2 + RecordSize();
  ++FGetIndex;
}

void TTalkActorImplementation::AddData(int RecSize, const void* DataRec) {
  if (FBusy) throw Exception(Format("%s.PutData: actor is busy", ClassName()));
  if (RecSize < 0 || RecSize > MaxActorRecordSize)
    throw Exception(Format("%s.PutData: record size is %d bytes", ClassName(), RecSize));
  // Two bytes for the size come on top: with 12 bytes in use, a 10-byte record needs 24, its size
  // at 12 and its data from 14.
  const int needed = FCurrentSize + RecSize + 2;
  if (FMaximumSize < needed) {
    while (FMaximumSize < needed) FMaximumSize += ActorBufferStep;
    DataPointer.resize(FMaximumSize);
  }
  DataPointer[FCurrentSize] = static_cast<std::uint8_t>(RecSize & 0xFF);
  DataPointer[FCurrentSize + 1] = static_cast<std::uint8_t>(RecSize >> 8);
  if (RecSize > 0) std::memcpy(&DataPointer[FCurrentSize + 2], DataRec, RecSize);
  AccessPointer = FCurrentSize;
  FGetIndex = FCount;
  FCurrentSize = needed;
  ++FCount;
  FInfo = astInit;
}

// Fewer bytes than the record holds are allowed; Header relies on this to copy just the header of
// a longer record.
void TTalkActorImplementation::GetData(int RecSize, void* DataRec) const {
  if (FGetIndex >= FCount) throw Exception(Format("%s.GetData: no more entries", ClassName()));
  const int size = RecordSize();
  if (RecSize < 0 || RecSize > size)
    throw Exception(Format("%s.GetData: record size is %d bytes", ClassName(), size));
  if (RecSize > 0) std::memcpy(DataRec, &DataPointer[AccessPointer + 2], RecSize);
}

void TTalkActorImplementation::SetData(int RecSize, const void* DataRec) {
  if (FGetIndex >= FCount) throw Exception(Format("%s.SetData: end of data set", ClassName()));
  const int size = RecordSize();
  if (RecSize < 0 || RecSize > size)
    throw Exception(Format("%s.SetData: record size is %d bytes", ClassName(), size));
  // The stored size stays, so the records behind keep their offsets.
  if (RecSize > 0) std::memcpy(&DataPointer[AccessPointer + 2], DataRec, RecSize);
}

TServiceRecordHeader TTalkActorImplementation::Header(const char* Error) const {
  if (FGetIndex >= FCount) throw Exception(Error);
  TServiceRecordHeader h;
  GetData(sizeof h, &h);
  return h;
}

TTalkServiceInterface* TTalkActorImplementation::GetTalkService() const {
  const TServiceRecordHeader h = Header(Format("%s.GetTalkService: tried to read at the end", ClassName()).c_str());
  // The record holds a serial and not a pointer, so a service destroyed while the request was
  // under way is simply not found.
  return TTalkServiceInterface::WithSerial(h.TalkSrv);
}

std::uint8_t TTalkActorImplementation::GetResult() const { return Header("Index Error").TalkRes; }

std::int32_t TTalkActorImplementation::GetUser() const { return Header("Index Error").TalkUsr; }

std::uint8_t TTalkActorImplementation::GetService() const { return Header("Index Error").TalkIdt; }

void TTalkActorImplementation::SetResult(std::uint8_t Status) {
  if (RecordSize() < static_cast<int>(sizeof(TServiceRecordHeader))) return;  // no header to mark
  TServiceRecordHeader h;
  GetData(sizeof h, &h);
  h.TalkRes = Status;
  SetData(sizeof h, &h);
}

void TTalkActorImplementation::Clear() {
  if (FBusy) throw Exception(Format("%s.Clear: actor is busy", ClassName()));
  FCurrentSize = 0;
  FCount = 0;
  First();
  // One step stays, so that a pooled actor normally fills it without reallocation.
  FMaximumSize = ActorBufferStep;
  DataPointer.resize(FMaximumSize);
  DataPointer.shrink_to_fit();
  FInfo = astReady;
}

void TTalkActorImplementation::Reset() {
  if (FBusy) throw Exception(Format("%s.Reset: actor is busy", ClassName()));
  First();
}

void TTalkActorImplementation::Next() {
  if (FBusy) throw Exception(Format("%s.Next: actor is busy", ClassName()));
  // Stops on the last record, unlike Advance: with 3 records, Next at index 2 raises. An empty
  // actor raises too.
  if (FGetIndex + 1 >= FCount) throw Exception(Format("%s.Next: end of data set", ClassName()));
  Advance();
}

// ---- Request and reply ----

void TTalkActorImplementation::Execute() {
  if (FBusy) throw Exception(Format("%s.Execute: actor is busy", ClassName()));
  // Encoding walks the cursor through the records, so a failure has to put back the position the
  // caller had.
  const auto restore = [this, index = FGetIndex, access = AccessPointer] {
    FGetIndex = index;
    AccessPointer = access;
  };
  MessageWriter.CreateMessage();
  TMxMessage* request = MessageWriter.GetItem();
  try {
    First();
    for (int i = 0; i < FCount; ++i) {
      FTalkClient->PutRequestData(*this, MessageWriter);
      Advance();
    }
  } catch (...) {
    // The message has not been handed over yet, so it is freed here; when SendMessage fails, only
    // the cursor is restored.
    TMxMessage::Free(request);
    restore();
    throw;
  }
  request->SetReceiver(TalkServerIdent, TalkServerDomain, 0);
  // Through the response queue, which so becomes the reply's address. Without a talk
  // server the dispatcher drops the message and raises.
  try {
    ResponseQueue.SendMessage(request);
  } catch (...) {
    restore();
    throw;
  }
  // Set only after the send succeeded, so a failed one leaves the actor free to use. The reply
  // cannot slip in before: Work runs on this same thread.
  FBusy = true;
  Task.Scheduler()->AwaitSoon(true);
  FInfo = astExecuting;
  FSignal.SetReady(false);
}

void TTalkActorImplementation::Work(TMxTask* Sender) {
  if (FWaiting) Receive();
  FWaiting = true;
  Sender->WaitFor(&ResponseQueue, MxNoTimeout);
}

// A failure here is logged and never ends the task: the actor would stay busy for good
// and its service would wait for ever.
void TTalkActorImplementation::Receive() {
  // Taken off the queue before the checks, so that an unexpected message is removed and freed.
  TMxMessage* reply = ResponseQueue.GetMessage();
  try {
    if (!FBusy) throw Exception(Format("%s.Work: unexpected response", ClassName()));
    if (!reply) throw Exception(Format("%s.Work: invalid response", ClassName()));
  } catch (...) {
    TMxMessage::Free(reply);
    return LogFailure();
  }
  Decode(reply);
  First();
  // Busy ends and the signal is set before Respond, so that OnResponse may clear, refill and
  // execute this actor again. A signal set afterwards would undo the SetReady(false) of that new
  // Execute.
  FBusy = false;
  Task.Scheduler()->AwaitSoon(false);
  FInfo = astDone;
  FSignal.SetReady(true);
  Respond();
}

void TTalkActorImplementation::Decode(TMxMessage* Reply) {
  MessageReader.SetItem(Reply);
  First();
  try {
    for (; FGetIndex < FCount; Advance()) FTalkClient->GetResponseData(MessageReader, *this);
  } catch (...) {
    LogFailure();
    // The cursor still stands on the record that failed. If the second of 4 fails, the first keeps
    // its result and the other three are marked, since their answers cannot be read past the
    // failure.
    for (; FGetIndex < FCount; Advance()) SetResult(StatusExecutorNoLink);
  }
  MessageReader.DestroyMessage();
}

void TTalkActorImplementation::Respond() {
  if (!OnResponse) return;
  try {
    OnResponse(this);
  } catch (...) {
    Fail(CurrentExceptionText());
  }
}

// OnFailure may raise as well: the actor's task must go on.
void TTalkActorImplementation::Fail(const AnsiString& Message) {
  // Logged first, so the text is kept even when OnFailure is unset or raises.
  LogError(Message + " - " + TaskCaption + " " + FName);
  if (!OnFailure) return;
  try {
    OnFailure(this, Message);
  } catch (...) {
    LogError(CurrentExceptionText() + " - " + TaskCaption + " " + FName);
  }
}

}  // namespace vt
