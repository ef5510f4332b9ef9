// Single drive commands fired without waiting: TDeviceActor queues each call as a job
// with its callback in a TClientJobQueue, sends one job at a time through its one talk
// actor and calls the job's callback with the drive's status (and the word, for a read)
// once the answer is in. Jobs for different drives may share a queue; they run strictly
// in the order queued. The jobs of a drive freed meanwhile (logged out) let go of its talk
// service: they are answered with StatusNoLink, the one on the way once its answer is in,
// the others without being sent.
//
// Threads: the GUI thread only; answers come through the talk actor's task.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "runtime/objects/FreedNotice.h"

namespace vt {

class TBasicTalkService;
class TDevice;
class TTalkActor;

// The callbacks of the job kinds: the answer's status (0 done, else the drive's or the
// link's status code), the word read, and the caller's tag.
using TStartResp = std::function<void(std::uint8_t Result, std::int32_t User)>;
using TStopResp = TStartResp;
using TResetResp = TStartResp;
using TEraseResp = TStartResp;
using TWriteResp = TStartResp;
using TFlashResp = TStartResp;
using TReadResp = std::function<void(std::uint8_t Result, std::int32_t Data, std::int32_t User)>;

// The job kinds, by their Ident.
enum TClientJobKind : std::uint8_t {
  jkStart = 1,
  jkStop = 2,
  jkReset = 3,
  jkErase = 4,
  jkRead = 5,
  jkWrite = 6,
  jkFlash = 7,
};

struct TClientJob {
  std::uint8_t Ident = 0;
  TBasicTalkService* TalkService = nullptr;  // none once its device was freed
  const TDevice* Device = nullptr;           // the talk service's
  std::uint32_t Address = 0;
  std::int32_t Data = 0;  // a read's word
  std::uint8_t Result = 0;
  std::int32_t User = 0;
  TStartResp Resp;      // every kind but the read
  TReadResp ReadResp;   // the read
  TClientJob* Next = nullptr;
};

// A fixed ring of MaxJobCount + 1 reused records: empty when head and tail meet, full
// when the record after the tail is the head.
class TClientJobQueue {
 public:
  explicit TClientJobQueue(int MaxJobCount);
  TClientJobQueue(const TClientJobQueue&) = delete;
  TClientJobQueue& operator=(const TClientJobQueue&) = delete;

  bool Empty() const { return HeadJob == TailJob; }
  bool Full() const { return TailJob->Next == HeadJob; }
  // The free record at the tail, to be filled and then inserted. Raises
  // "TClientJobQueue.GetNewJob: FULL".
  TClientJob* GetNewJob();
  // Raises "TClientJobQueue.Insert: FULL".
  void InsertTail();
  // Raises "TClientJobQueue.GetTopJob: EMPTY".
  TClientJob* GetTopJob() const;
  // Raises "TClientJobQueue.DeleteHead: EMPTY".
  void DeleteHead();
  // Each job queued, from the head on.
  template <class F>
  void ForEach(F Visit) {
    for (TClientJob* job = HeadJob; job != TailJob; job = job->Next) Visit(*job);
  }

 private:
  std::vector<TClientJob> FJobs;
  TClientJob* HeadJob;
  TClientJob* TailJob;
};

class TDeviceActor {
 public:
  // Borrows a talk actor from the talk client.
  explicit TDeviceActor(int MaxJobCount);
  // Gives the actor back unless a request is on the way.
  ~TDeviceActor();
  TDeviceActor(const TDeviceActor&) = delete;
  TDeviceActor& operator=(const TDeviceActor&) = delete;

  // Each queues its job and returns at once; a full queue raises
  // "TClientJobQueue.GetNewJob: FULL" and queues nothing. The start address is kept in
  // the job and not sent.
  void Start(TBasicTalkService* TalkService, std::uint32_t Address, std::int32_t User, TStartResp Resp);
  void Stop(TBasicTalkService* TalkService, std::int32_t User, TStopResp Resp);
  void Reset(TBasicTalkService* TalkService, std::int32_t User, TResetResp Resp);
  void Erase(TBasicTalkService* TalkService, std::uint32_t Address, std::int32_t User, TEraseResp Resp);
  void Read(TBasicTalkService* TalkService, std::uint32_t Address, std::int32_t User, TReadResp Resp);
  void Write(TBasicTalkService* TalkService, std::uint32_t Address, std::int32_t Data, std::int32_t User,
             TWriteResp Resp);
  void Flash(TBasicTalkService* TalkService, std::uint32_t Address, std::int32_t Data, std::int32_t User,
             TFlashResp Resp);

  // Sends the head job unless the talk actor is busy or the queue is empty.
  void Execute();
  TClientJob* GetTopJob() const { return ClientJobQueue->GetTopJob(); }
  const TClientJobQueue& Queue() const { return *ClientJobQueue; }

 private:
  void NewJob(TClientJobKind Kind, TBasicTalkService* TalkService, std::uint32_t Address, std::int32_t Data,
              std::int32_t User, TStartResp Resp, TReadResp ReadResp);
  // The head job's request, of its kind.
  static void PutRequest(TTalkActor& Actor, const TClientJob& Job);
  void ActorResponse(TTalkActor* Actor);
  // Takes the head job off the queue, calls its callback, then sends the next job.
  void Answer(std::uint8_t Result, std::int32_t Data);
  void DeviceFreed(const TDevice* Device);

  std::unique_ptr<TTalkActor> Actor;
  const std::unique_ptr<TClientJobQueue> ClientJobQueue;
  TFreedWatch<TDevice> FDeviceFreed{[this](const TDevice* Device) { DeviceFreed(Device); }};
};

}  // namespace vt
