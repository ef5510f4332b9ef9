// The device actor and its job queue; see DeviceActor.h.
#include "devices/services/DeviceActor.h"

#include <algorithm>
#include <utility>

#include "comm/CommLimits.h"
#include "comm/client/BasicTalkService.h"
#include "comm/client/TalkActor.h"
#include "comm/client/TalkClient.h"
#include "platform/Exceptions.h"

namespace vt {

// ---- The queue ----

TClientJobQueue::TClientJobQueue(int MaxJobCount) : FJobs(static_cast<std::size_t>(std::max(MaxJobCount, 0)) + 1) {
  for (std::size_t i = 0; i < FJobs.size(); ++i) FJobs[i].Next = &FJobs[(i + 1) % FJobs.size()];
  HeadJob = TailJob = &FJobs[0];
}

TClientJob* TClientJobQueue::GetNewJob() {
  if (Full()) throw Exception("TClientJobQueue.GetNewJob: FULL");
  return TailJob;
}

void TClientJobQueue::InsertTail() {
  if (Full()) throw Exception("TClientJobQueue.Insert: FULL");
  TailJob = TailJob->Next;
}

TClientJob* TClientJobQueue::GetTopJob() const {
  if (Empty()) throw Exception("TClientJobQueue.GetTopJob: EMPTY");
  return HeadJob;
}

void TClientJobQueue::DeleteHead() {
  if (Empty()) throw Exception("TClientJobQueue.DeleteHead: EMPTY");
  HeadJob = HeadJob->Next;
}

// ---- The actor ----

TDeviceActor::TDeviceActor(int MaxJobCount)
    : Actor(TalkClient()->GetActor()), ClientJobQueue(std::make_unique<TClientJobQueue>(MaxJobCount)) {
  Actor->OnResponse = [this](TTalkActor* A) { ActorResponse(A); };
}

// A busy actor cannot be pooled: it is dropped, and the talk server's late reply with it.
TDeviceActor::~TDeviceActor() {
  Actor->OnResponse = nullptr;
  if (TalkClient() && !Actor->IsBusy()) TalkClient()->PutActor(Actor);
}

void TDeviceActor::Start(TBasicTalkService* TalkService, std::uint32_t Address, std::int32_t User, TStartResp Resp) {
  NewJob(jkStart, TalkService, Address, 0, User, std::move(Resp), nullptr);
}

void TDeviceActor::Stop(TBasicTalkService* TalkService, std::int32_t User, TStopResp Resp) {
  NewJob(jkStop, TalkService, 0, 0, User, std::move(Resp), nullptr);
}

void TDeviceActor::Reset(TBasicTalkService* TalkService, std::int32_t User, TResetResp Resp) {
  NewJob(jkReset, TalkService, 0, 0, User, std::move(Resp), nullptr);
}

void TDeviceActor::Erase(TBasicTalkService* TalkService, std::uint32_t Address, std::int32_t User, TEraseResp Resp) {
  NewJob(jkErase, TalkService, Address, 0, User, std::move(Resp), nullptr);
}

void TDeviceActor::Read(TBasicTalkService* TalkService, std::uint32_t Address, std::int32_t User, TReadResp Resp) {
  NewJob(jkRead, TalkService, Address, 0, User, nullptr, std::move(Resp));
}

void TDeviceActor::Write(TBasicTalkService* TalkService, std::uint32_t Address, std::int32_t Data, std::int32_t User,
                         TWriteResp Resp) {
  NewJob(jkWrite, TalkService, Address, Data, User, std::move(Resp), nullptr);
}

void TDeviceActor::Flash(TBasicTalkService* TalkService, std::uint32_t Address, std::int32_t Data, std::int32_t User,
                         TFlashResp Resp) {
  NewJob(jkFlash, TalkService, Address, Data, User, std::move(Resp), nullptr);
}

// A talk service without the standard patterns (none, or a drive of another protocol)
// would leave a job at the head that can never be sent: it is refused instead.
void TDeviceActor::NewJob(TClientJobKind Kind, TBasicTalkService* TalkService, std::uint32_t Address,
                          std::int32_t Data, std::int32_t User, TStartResp Resp, TReadResp ReadResp) {
  if (!TalkService || !TalkService->FStartProgram) throw Exception("TDeviceActor.NewJob: no talk service");
  TClientJob* job = ClientJobQueue->GetNewJob();
  job->Ident = Kind;
  job->TalkService = TalkService;
  job->Device = TalkService->Device();
  job->Address = Address;
  job->Data = Data;
  job->Result = 0;
  job->User = User;
  job->Resp = std::move(Resp);
  job->ReadResp = std::move(ReadResp);
  ClientJobQueue->InsertTail();
  Execute();
}

void TDeviceActor::PutRequest(TTalkActor& A, const TClientJob& Job) {
  const TBasicTalkService& s = *Job.TalkService;
  const auto address = static_cast<std::int32_t>(Job.Address);
  switch (Job.Ident) {
    case jkStart:
      return s.FStartProgram->Put(A, Job.User);
    case jkStop:
      return s.FStopProgram->Put(A, Job.User);
    case jkReset:
      return s.FResetDevice->Put(A, Job.User);
    case jkErase:
      return s.FEraseFlash->Put(A, address, Job.User);
    case jkRead:
      return s.FGetMemoryWord->Put(A, address, Job.User);
    case jkWrite:
      return s.FSetMemoryWord->Put(A, address, Job.Data, Job.User);
    default:  // jkFlash
      return s.FSetFlashWord->Put(A, address, Job.Data, Job.User);
  }
}

void TDeviceActor::Execute() {
  if (Actor->IsBusy() || ClientJobQueue->Empty()) return;
  const TClientJob& job = *ClientJobQueue->GetTopJob();
  if (!job.TalkService) return Answer(StatusNoLink, 0);
  Actor->Clear();
  PutRequest(*Actor, job);
  Actor->Execute();
}

// The answer to a job whose drive was freed on the way cannot be decoded any more.
void TDeviceActor::ActorResponse(TTalkActor* A) {
  const TClientJob& job = *ClientJobQueue->GetTopJob();
  if (!job.TalkService) return Answer(StatusNoLink, 0);
  const std::uint8_t result = A->GetResult();
  Answer(result, job.Ident == jkRead && result == 0 ? job.TalkService->FGetMemoryWord->GetData(*A) : 0);
}

// The finished job leaves the queue before its callback runs: a job the callback queues
// then follows the jobs queued before it, and the finished one is never sent again.
void TDeviceActor::Answer(std::uint8_t Result, std::int32_t Data) {
  TClientJob& job = *ClientJobQueue->GetTopJob();
  job.Result = Result;
  job.Data = Data;
  const std::int32_t user = job.User;
  TStartResp resp = std::move(job.Resp);
  TReadResp readResp = std::move(job.ReadResp);
  ClientJobQueue->DeleteHead();
  try {
    if (readResp) readResp(Result, Data, user);
    if (resp) resp(Result, user);
  } catch (...) {
    Execute();
    throw;
  }
  Execute();
}

void TDeviceActor::DeviceFreed(const TDevice* Device) {
  ClientJobQueue->ForEach([Device](TClientJob& Job) {
    if (Job.Device != Device) return;
    Job.TalkService = nullptr;
    Job.Device = nullptr;
  });
}

}  // namespace vt
