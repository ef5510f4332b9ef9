// The configuration service's tuning recording: one recording "TuneOsci" of the device's
// oscilloscope service that samples the actual position, demand position, current and
// position difference of each move, triggered on the rise through 10 % of the stroke.
// The service owns the recording; the oscilloscope service lists it as one of its own
// and drops it from its list when it goes first.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "config/ConfigLimits.h"
#include "config/ConfigService.h"
#include "config/TuningMetrics.h"
#include "devices/Device.h"
#include "oscilloscope/OscilloscopeService.h"
#include "oscilloscope/Recording.h"
#include "platform/Dialogs.h"
#include "platform/Format.h"
#include "runtime/diagnostics/DebugLog.h"
#include "variables/VariableItem.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

constexpr const char* TuneOsciName = "TuneOsci";
// Channels 0 to 3: actual position (also the trigger), demand position, current and
// position difference.
constexpr std::int32_t TuneChannelUPIDs[] = {7053, 7050, 7063, 7056};
constexpr std::int32_t TriggerEventRising = 16;
constexpr std::int32_t TunePretriggerPercent = 10;
constexpr std::string_view WaitingForTrigger = "Waiting for trigger";

// "TuneOsci", or a free name beside a recording of that name a configuration brought.
std::string FreeRecordingName(const TOsciService& Osci) {
  std::vector<std::string> names;
  for (int i = 0; i < Osci.GetClientsCount(); ++i) names.push_back(Osci.GetClient(i)->FName);
  std::string name = TuneOsciName;
  ReadjustSettingsName(name, names);
  return name;
}

}  // namespace

TOsciService* TConfigService::ConnectedOsciService() const {
  return FOsciClient && FOsciClient->Connected() ? FOsciClient->FOsciService : nullptr;
}

void TConfigService::SetOsciActive(bool Activate) {
  // A recording the user removed from the oscilloscope's list is made anew.
  if (FOsciClient && !FOsciClient->Connected()) FOsciClient.reset();
  if (!FOsciClient && FOsciService && FOsciService->ServiceStatus() == dsStarted) {
    auto client = std::make_unique<TOsciClient>(FOsciService);
    client->FPrintSettings = std::make_unique<TPrintSettings>(nullptr, FParameterService, FVarService);
    client->FDisplaySettings = std::make_unique<TDisplaySettings>();
    client->FName = FreeRecordingName(*FOsciService);
    // Import: the recording's own timing stays; the set-up gives it before each start.
    client->Connect(FOsciService, true);
    if (client->Connected()) {
      FOsciService->Publish(client.get());
      FOsciClient = std::move(client);
    }
  }
  if (FOsciClient && !FOsciClient->FOnNotifyAction)
    FOsciClient->FOnNotifyAction = [this](std::int32_t) { OsciNotifyActFunct(); };
  FOsciActive = Activate;
  if (Activate) return StartOsci();
  if (FOsciClient) FOsciClient->Stop();
}

void TConfigService::StartOsci() {
  TOsciService* osci = ConnectedOsciService();
  if (!osci || FOsciClient->ClientState != csReady) return;
  AnsiString error;
  const std::optional<TTuningTiming> timing = TuningTiming(osci->GetTotBufSize(), MoveParameter, error);
  const std::int64_t level = TuningTriggerLevel(MoveParameter);
  if (timing && (level < std::numeric_limits<std::int32_t>::min() || level > std::numeric_limits<std::int32_t>::max()))
    error = "The move's trigger level is out of the drive's range: it is not recorded.";
  if (!timing || !error.empty()) {
    LogError("Config Service: " + error);
    return ShowMessage(AnsiToWide(error));
  }
  try {
    FSampleTime = timing->SampleTime;
    FNumberOfSamples = timing->Samples;
    TGeneralSettings& general = *FOsciClient->FGeneralSettings;
    general.FNrOfSamples = FNumberOfSamples;
    general.FRecordingTime = FNumberOfSamples * FSampleTime;
    general.FTrigCond = tcTrigA;
    general.FPretrigger = true;
    general.FPretValue = TunePretriggerPercent;
    general.FDelay = false;
    general.FAcqMode = amSingleShot;
    for (int i = 0; i < general.GetTrigSetCount(); ++i) general.GetTriggerSettings(i).FTriggerOn = false;
    TTriggerSettings& trigger = general.GetTriggerSettings(0);
    SetTriggerVariable(trigger, *Variable(TuneChannelUPIDs[0]));
    trigger.FTriggerOn = true;
    trigger.FTrigEvent = TriggerEventRising;
    trigger.FVarValue = static_cast<double>(level);
    // Only the four channels are sampled, whatever the user's default recording holds.
    for (int i = 0; i < general.GetChanSetCount(); ++i) general.GetChannelSettings(i).FChannelOn = false;
    for (int i = 0; i < static_cast<int>(std::size(TuneChannelUPIDs)); ++i) {
      TChannelSettings& channel = general.GetChannelSettings(i);
      SetChannelVariable(channel, *Variable(TuneChannelUPIDs[i]));
      channel.FChannelOn = true;
      channel.FMathChannelOn = false;
      if (i > 0 && i < FOsciClient->GetChanCount())
        FOsciClient->ChannelLst[static_cast<std::size_t>(i)]->FChannelOn = true;
    }
    FOsciClient->FDisplaySettings->FAxisXDisInfo.FDispUnit = "ms";
  } catch (const std::exception& e) {
    LogError(Format("%s.StartOsci: %s", ClassName(), e.what()));
    return ShowMessage(AnsiToWide(Format("The tuning recording cannot be set up: %s", e.what())));
  }
  FWaitOsciCounter = 0;
  osci->FOsciWriteDownFlag = false;
  FOsciClient->Start();
  FOsciStarted = FOsciClient->ClientState == csStart;
}

bool TConfigService::OsciRecording() const { return FOsciClient && FOsciClient->ClientState != csReady; }

bool TConfigService::OsciArmed() const {
  const TOsciService* osci = ConnectedOsciService();
  // Nothing to wait for: no recording was started, it has ended, or it cannot run.
  if (!FOsciStarted || !osci || FOsciClient->ClientState == csReady) return true;
  return osci->FOsciWriteDownFlag;
}

std::optional<std::int64_t> TConfigService::OsciWaitBeforeMove() {
  if (!FOsciActive || !FOsciClient || FOsciClient->ClientState == csReady) return std::nullopt;
  const bool waiting = FOsciClient->FStatusInfo.compare(0, WaitingForTrigger.size(), WaitingForTrigger) == 0;
  const bool first = FWaitOsciCounter <= ConfigOsciArmWaits;
  if (waiting || !first) {
    FWaitOsciCounter = ConfigOsciMoveGone;
    // The drive fills the pretrigger before it looks for the trigger's edge: a rise that
    // passed the level sooner would never be recorded.
    if (waiting && first && FOsciStarted)
      return static_cast<std::int64_t>(
                 std::ceil(FNumberOfSamples * TunePretriggerPercent / 100.0 * FSampleTime * 1000)) +
             ConfigOsciPretriggerMargin;
    return std::nullopt;
  }
  ++FWaitOsciCounter;
  return ConfigOsciArmPause;
}

void TConfigService::OsciNotifyActFunct() {
  if (FOsciClient && FOsciClient->ClientState == csReady) EvalOsci();
}

void TConfigService::EvalOsci() {
  TOsciClient& client = *FOsciClient;
  TOsciData data;
  data.ChannelCount = client.GetChanCount();
  data.StartTime = client.FStartTime;
  data.NumberOfSamples = client.FGeneralSettings->FNrOfSamples;
  OsciGuarded("TConfigService.EvalOsci", [&] {
    if (client.Connected()) data.SamplePeriods = client.GetSamplePeriods();
    if (data.ChannelCount < static_cast<int>(std::size(TuneChannelUPIDs))) return;
    data.ActualPosChannel = client.GetChannel(0);
    data.DemandPosChannel = client.GetChannel(1);
    data.CurrentChannel = client.GetChannel(2);
    data.DiffPosChannel = client.GetChannel(3);
  });
  NewOsciData = data;
  Bracket(true);
}

}  // namespace vt
