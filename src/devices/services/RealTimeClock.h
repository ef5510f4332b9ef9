// The real-time clock of an online drive, the device service "RTCService": at start-up
// it asks for the version of the drive's clock service and starts only for version 1;
// then it reads the drive's clock on request and shows it to the user in local time.
// Every exchange is one free-form telegram of the talk service, command 08.
//
// Threads: the GUI thread only: the task "RTCService" sends, the service's talk actor
// answers on the main scheduler.
#pragma once

#include <QDateTime>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "devices/DeviceService.h"
#include "runtime/tasks/Services.h"
#include "runtime/tasks/Tasks.h"

namespace vt {

class TBasicTalkService;
class TCustomPattern;
class TStatusService;
class TTalkActor;

// The clock telegram of one talk service: command 08 and the request data.
class TRTCSrvCollection {
 public:
  explicit TRTCSrvCollection(TBasicTalkService* TalkService);
  ~TRTCSrvCollection();
  TRTCSrvCollection(const TRTCSrvCollection&) = delete;
  TRTCSrvCollection& operator=(const TRTCSrvCollection&) = delete;

  const TCustomPattern& Request() const { return *FRequest; }

 private:
  std::unique_ptr<TCustomPattern> FRequest;
};

class TRTCService : public TDeviceService {
 public:
  // One request at a time; wsSetRTCDateTime is not used (see SetRTCDateTime).
  enum TRTCWorkState : std::uint8_t { wsReady, wsGetRTCServiceVersion, wsGetRTCDateTime, wsSetRTCDateTime };

  // Starts the task and takes an actor; needs the main scheduler and the talk client.
  TRTCService(TDevice* AOwner, TSLDictionary* AProfDict);
  ~TRTCService() override;

  const char* ClassName() const override { return "TRTCService"; }

  // Waits for the talk, status and parameter services; an online device then asks for
  // the clock's version (Wait) and starts for version 1. An offline device, or one whose
  // siblings did not start, leaves the service disabled without a telegram.
  void StartUp(bool& Wait) override;
  // Stops once no request is out; until then the device asks again.
  void ShutDown(bool& Wait) override;
  void Kill() override { SetServiceStatus(dsStopped); }

  // Reads the drive's clock and shows it in a message box in local time, the locale's
  // short date and long time. Ignored unless the device is online and no request is out.
  void GetRTCDateTime();
  // The drive's format of setting its clock is not known: nothing is sent, and the call
  // raises "TRTCService.SetRTCDateTime: setting the drive's clock is not supported".
  void SetRTCDateTime(const QDate& ADate, const QTime& ATime);

  TServiceProvider& Provider() { return FServiceProvider; }
  TStatusService* StatusService() const { return FStatusService; }
  std::uint8_t ServiceVersion() const { return FServiceVersion; }
  TRTCWorkState WorkState() const { return FWorkState; }

 private:
  void Execute(TMxTask* Sender);
  // Sends the clock telegram with RequestData; the answer comes to ActorResponse.
  void Request(std::string_view RequestData);
  void ActorResponse(TTalkActor* Actor);
  void VersionAnswer(std::uint8_t Result, const std::string& Data);
  void DateTimeAnswer(std::uint8_t Result, const std::string& Data) const;
  void Wake() { WorkSignal.SetReady(true); }

  TBasicTalkService* FTalkService = nullptr;
  TServiceProvider FServiceProvider;
  TStatusService* FStatusService = nullptr;
  TDeviceService* FParameterService = nullptr;
  TRTCWorkState FWorkState = wsReady;
  std::unique_ptr<TRTCSrvCollection> FRTCSrvCollection;
  std::uint8_t FServiceVersion = 0;
  std::unique_ptr<TTalkActor> Actor;
  TMxSignal WorkSignal;
  // Last: the task goes first.
  TMxTask WorkTask;
};

// The drive's clock answer (seconds, minutes, hours, not used, day, month, year - 1970,
// all UTC) as a moment; invalid for a date or time that does not exist.
QDateTime RTCAnswerTime(const std::string& Data);

}  // namespace vt
