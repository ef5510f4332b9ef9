// Moving a range of drive memory in telegram-sized blocks: TBlockReader reads RAM,
// TFlashBlockReader reads flash, TBlockWriter writes RAM, flash, or flash with data that
// is already encrypted. Each borrows one talk actor, splits the range into blocks of as
// many whole data words as the drive's buffer takes, sends them all in one batch and
// calls its owner back once every answer is in; the first failed answer is the result.
// One transfer at a time; an object is reused for many.
//
// Threads: the GUI thread only; the busy checks are the only guard.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "devices/DeviceService.h"

namespace vt {

class TBasicTalkService;
class TGetBlockPattern;
class TSetBlockPattern;
class TTalkActor;
class TBlockTransfer;

using TBlockTransferEvent = std::function<void(TBlockTransfer* Sender)>;

// What the readers and the writer share: the actor, the talk service and range of the
// current transfer, its result and the callback. The service may go (its device logged
// out) while the transfer is prepared or its answers are held: the transfer then refuses
// what needs it, "device is not online".
class TBlockTransfer {
 public:
  virtual ~TBlockTransfer();
  TBlockTransfer(const TBlockTransfer&) = delete;
  TBlockTransfer& operator=(const TBlockTransfer&) = delete;

  virtual const char* ClassName() const = 0;

  // Raises "<class>.Clear: actor is busy"; otherwise forgets the transfer.
  virtual void Clear();
  // Sends every prepared block as one batch. Raises "<class>.Execute: actor is busy",
  // "<class>.Execute: not initialized" (no transfer prepared) and "<class>.Execute: device
  // is not online" (the service went).
  void Execute();
  bool IsBusy() const;

  std::uint32_t GetAddress() const { return FAddress; }
  std::uint32_t GetSize() const { return FSize; }
  // 0 when every answer had status 0, else the first other status in request order; a
  // read whose answers hold fewer (or more) bytes than asked for: StatusExecutorNoLink.
  std::uint8_t GetResult() const { return FResult; }
  // The address units that Bytes of data words span.
  static std::uint32_t AddressUnits(const TBasicTalkService& Service, std::size_t Bytes);

  // Called once all answers are in.
  TBlockTransferEvent OnResponse;
  // The owner's own.
  void* UserData = nullptr;

 protected:
  // Borrows an actor from the talk client under the name.
  explicit TBlockTransfer(const char* ActorName);

  // Raises "<class>.<Method>: actor is busy".
  void CheckNotBusy(const char* Method) const;
  // After Put's own checks: takes the transfer's service, start and block size
  // (BlockSize 0: the drive's buffer holds no data word, refused as a word size error).
  void Prepare(TBasicTalkService& Service, std::uint32_t Address, int BlockSize);
  // The prepared transfer's service. Raises "<class>.<Method>: not initialized" before a
  // Put, and "<class>.<Method>: device is not online" once the service went.
  const TBasicTalkService& Talk(const char* Method) const;
  // The service, none once it went.
  const TBasicTalkService* Service() const;
  [[noreturn]] void Fail(const char* Method, const char* What) const;
  // Sets the result from the answers, visited in request order, then calls back.
  void ActorResponse(TTalkActor* Actor);
  // Between the two: the actor's reading position is past the last answer looked at.
  virtual void Answered(TTalkActor*) {}
  // Execute's last step before the batch goes: what is still gathered joins it.
  virtual void Flush(const TBasicTalkService&) {}

  std::unique_ptr<TTalkActor> Actor;
  std::uint32_t FAddress = 0;
  std::uint8_t FResult = 0;
  std::uint32_t FSize = 0;
  std::uint8_t MaxBufferSize = 0;  // data bytes per telegram

 private:
  TServicePtr<TBasicTalkService> FTalkService;
  bool FPrepared = false;
};

class TBlockReader : public TBlockTransfer {
 public:
  TBlockReader();
  const char* ClassName() const override { return "TBlockReader"; }

  void Clear() override;
  // Prepares the read of Size bytes from Address. Raises ".Put: actor is busy", ".Put:
  // device is not online" (also for no service) and ".Put: data word size error" (Size
  // not whole data words) after the class name, before anything is queued.
  void Put(TBasicTalkService* Service, std::uint32_t Address, std::uint32_t Size);
  // Rewinds to the first answer; bytes still held from the current one come first.
  // Raises "<class>.Reset: actor is busy".
  void Reset();
  // The next Count bytes of the answers, as one continuous stream. Only bytes the drive
  // sent are delivered: when fewer are left, those are copied and
  // "<class>.GetData: N bytes asked, only M left" is raised. The answers are read through
  // the service's pattern: "<class>.GetData: device is not online" once it went.
  std::uint32_t GetDataBuf(char* Buffer, std::uint32_t Count);
  std::string GetData(std::uint32_t Count);

 protected:
  explicit TBlockReader(const char* ActorName);
  virtual const TGetBlockPattern& Pattern(const TBasicTalkService& Service) const;
  void Answered(TTalkActor* Actor) override;

 private:
  // The next answer's data into ReadBuffer; empty when there is none.
  void LoadNextAnswer();
  // The data bytes of all answers; leaves the actor at its first.
  std::uint32_t AnsweredBytes(const TBasicTalkService& Service, TTalkActor& A) const;

  std::string ReadBuffer;  // the part of the current answer not yet handed out
  int FNextAnswer = 0;     // the answer at the actor's reading position
};

class TFlashBlockReader : public TBlockReader {
 public:
  TFlashBlockReader();
  const char* ClassName() const override { return "TFlashBlockReader"; }

 protected:
  const TGetBlockPattern& Pattern(const TBasicTalkService& Service) const override;
};

class TBlockWriter : public TBlockTransfer {
 public:
  TBlockWriter();
  const char* ClassName() const override { return "TBlockWriter"; }

  void Clear() override;
  // Prepares a write to RAM (Flash false) or flash from Address. Raises ".Put: actor is
  // busy" and ".Put: device is not online" after the class name.
  void Put(TBasicTalkService* Service, std::uint32_t Address, bool Flash);
  // A write to flash of data encrypted before it reached the program (the drive
  // decrypts it); the same refusals, also named ".Put".
  void PutEnc(TBasicTalkService* Service, std::uint32_t Address);
  // Appends bytes, sending each full block. Raises "<class>.PutData: not initialized"
  // without a prepared write, "<class>.PutData: device is not online" once its service
  // went, and "<class>.PutSendBuffer: data word size error" when a block to send is not
  // whole data words.
  void PutDataBuf(const char* Buffer, std::uint32_t Count);
  void PutData(std::string_view Data) { PutDataBuf(Data.data(), static_cast<std::uint32_t>(Data.size())); }

  bool Flash() const { return FFlash; }
  bool Encrypted() const { return FEncrypted; }
  // Where the block after the last one queued goes: after an Execute, where a write that
  // goes on from this one starts.
  std::uint32_t NextAddress() const { return CurrentAddress; }

 private:
  void Start(TBasicTalkService* Service, std::uint32_t Address, bool Flash, bool Encrypted);
  // The last, shorter block joins the batch.
  void Flush(const TBasicTalkService& Service) override;
  const TSetBlockPattern& Pattern(const TBasicTalkService& Service) const;
  void PutSendBuffer(const TBasicTalkService& Service);

  bool FFlash = false;
  bool FEncrypted = false;
  std::string SendBuffer;  // data collected for the next telegram
  std::uint32_t CurrentAddress = 0;
};

}  // namespace vt
