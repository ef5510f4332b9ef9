// The real-time clock service; see RealTimeClock.h.
#include "devices/services/RealTimeClock.h"

#include "comm/client/BasicTalkService.h"
#include "comm/client/TalkActor.h"
#include "comm/client/TalkClient.h"
#include "devices/Device.h"
#include "devices/DeviceLimits.h"
#include "devices/services/StatusService.h"
#include "platform/DateTime.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "runtime/diagnostics/DebugLog.h"

namespace vt {

namespace {

// The clock telegram's command byte and its requests.
constexpr std::uint8_t RTCTalkId = 0x08;
constexpr std::string_view VersionRequest{"\x00", 1};
constexpr std::string_view DateTimeRequest{"\x01", 1};

}  // namespace

TRTCSrvCollection::TRTCSrvCollection(TBasicTalkService* TalkService)
    : FRequest(std::make_unique<TCustomPattern>(TalkService, RTCTalkId)) {}

TRTCSrvCollection::~TRTCSrvCollection() = default;

QDateTime RTCAnswerTime(const std::string& Data) {
  if (Data.size() < 7) return {};
  const auto byte = [&](int Index) { return static_cast<int>(static_cast<std::uint8_t>(Data[Index])); };
  const QDate date(byte(6) + RTCBaseYear, byte(5), byte(4));
  const QTime time(byte(2), byte(1), byte(0));
  if (!date.isValid() || !time.isValid()) return {};
  return QDateTime(date, time, Qt::UTC);
}

TRTCService::TRTCService(TDevice* AOwner, TSLDictionary* AProfDict)
    : TDeviceService(AOwner, AProfDict),
      FServiceProvider(this, "RTC Service"),
      Actor(TalkClient()->GetActor()),
      WorkTask("RTCService") {
  Actor->SetName("RTC Service");
  Actor->OnResponse = [this](TTalkActor* A) { ActorResponse(A); };
  WorkTask.OnExecute = [this](TMxTask* Sender) { Execute(Sender); };
  WorkTask.Start();
}

// A busy actor cannot be pooled: it is dropped, and the talk server's late reply with it.
TRTCService::~TRTCService() {
  Actor->OnResponse = nullptr;
  if (TalkClient() && !Actor->IsBusy()) TalkClient()->PutActor(Actor);
}

// One step per call: the siblings are looked at in the next pass, by which time the
// device has waited for each service before this one.
void TRTCService::StartUp(bool& Wait) {
  if (FServiceStatus == dsStopped) {
    FTalkService = FOwner->Sibling<TBasicTalkService>("TalkService");
    FStatusService = FOwner->Sibling<TStatusService>("StatusService");
    FParameterService = FOwner->Sibling<TDeviceService>("ParameterService");
    if (!FTalkService || !FStatusService || !FParameterService) {
      LogError("couldn't start RTC service: a required service is missing");
      return SetServiceStatus(dsError);
    }
    return SetServiceStatus(dsStarting);
  }
  if (FServiceStatus != dsStarting) return;
  const bool siblingsStarted = FTalkService->ServiceStatus() == dsStarted &&
                               FStatusService->ServiceStatus() == dsStarted &&
                               FParameterService->ServiceStatus() == dsStarted;
  if (siblingsStarted) {
    FRTCSrvCollection = std::make_unique<TRTCSrvCollection>(FTalkService);
    if (FOwner->DeviceType() == dtOnline) {
      Wait = true;
      FWorkState = wsGetRTCServiceVersion;
      return Wake();
    }
  }
  FWorkState = wsReady;
  SetServiceStatus(dsDisabled);
}

void TRTCService::ShutDown(bool&) {
  if (FWorkState == wsReady) SetServiceStatus(dsStopped);
}

// Only a started service knows the drive's clock: a disabled one has no telegram, and
// the answer of a clock of another version would be read in a format it may not have.
void TRTCService::GetRTCDateTime() {
  if (FOwner->DeviceType() != dtOnline || FWorkState != wsReady || FServiceStatus != dsStarted) return;
  FWorkState = wsGetRTCDateTime;
  Wake();
}

void TRTCService::SetRTCDateTime(const QDate&, const QTime&) {
  throw Exception("TRTCService.SetRTCDateTime: setting the drive's clock is not supported");
}

// ---- The task and the answers ----

void TRTCService::Execute(TMxTask* Sender) {
  try {
    if (FWorkState == wsGetRTCServiceVersion) Request(VersionRequest);
    if (FWorkState == wsGetRTCDateTime) Request(DateTimeRequest);
  } catch (...) {
    // Nothing went out: the request ends as a failed answer would.
    LogError(CurrentExceptionText());
    if (FWorkState == wsGetRTCServiceVersion) SetServiceStatus(dsError);
    FWorkState = wsReady;
  }
  WorkSignal.SetReady(false);
  Sender->WaitFor(&WorkSignal, MxNoTimeout);
}

void TRTCService::Request(std::string_view RequestData) {
  Actor->Clear();
  FRTCSrvCollection->Request().Put(*Actor, RequestData, 0);
  Actor->Execute();
}

void TRTCService::ActorResponse(TTalkActor* A) {
  const TRTCWorkState state = FWorkState;
  FWorkState = wsReady;
  try {
    const std::uint8_t result = A->GetResult();
    const std::string data = FRTCSrvCollection->Request().GetResponse(*A);
    if (state == wsGetRTCServiceVersion) VersionAnswer(result, data);
    if (state == wsGetRTCDateTime) DateTimeAnswer(result, data);
  } catch (...) {
    LogError(CurrentExceptionText());
  }
}

void TRTCService::VersionAnswer(std::uint8_t Result, const std::string& Data) {
  if (Result != 0) return SetServiceStatus(dsError);
  FServiceVersion = Data.empty() ? 0 : static_cast<std::uint8_t>(Data[0]);
  if (FServiceVersion == RTCServiceVersion) {
    SetServiceStatus(dsStarted);
    return Wake();
  }
  ShowMessage(u"Unknown RTC Version.");
  SetServiceStatus(dsError);
}

// The whole moment is converted, so that an hour past midnight in local time shows on
// the next day (and one before it on the day before).
void TRTCService::DateTimeAnswer(std::uint8_t Result, const std::string& Data) const {
  if (Result != 0) return;
  const QDateTime utc = RTCAnswerTime(Data);
  if (!utc.isValid()) return LogWarning("RTCService: the drive's clock gives no valid date and time");
  const QDateTime local = utc.toLocalTime();
  ShowMessage(DateText(local.date()) + u" " + TimeText(local.time()));
}

}  // namespace vt
