// The oscilloscope service's computed channels: sums, differences and products of two
// channels of a recording, and ghosts of another recording's channel; and the trigger
// time that synchronises this drive with one that triggered. See OscilloscopeService.h.
#include <algorithm>
#include <cmath>
#include <exception>

#include "devices/DeviceManager.h"
#include "oscilloscope/OscilloscopeLimits.h"
#include "oscilloscope/OscilloscopeService.h"
#include "oscilloscope/Recording.h"
#include "oscilloscope/ScopeTelegrams.h"
#include "parameters/service/ParameterService.h"
#include "parameters/values/Parameter.h"
#include "platform/Exceptions.h"
#include "runtime/coding/Rounding.h"
#include "runtime/diagnostics/DebugLog.h"

namespace vt {

namespace {

enum TMathFunction : std::int32_t { mfAddition, mfSubtraction, mfProduct, mfGhost };

// A channel of Client, raising for an index outside its channels or its settings.
TChanData& ChannelAt(const TOsciClient& Client, std::int32_t Index) {
  if (Index < 0 || Index >= Client.GetChanCount() || Index >= Client.FGeneralSettings->GetChanSetCount())
    throw Exception("TOsciService.WorkwithMathChannel: operand channel out of range");
  return *Client.ChannelLst[static_cast<std::size_t>(Index)];
}

// The raw sample of a computed value over the channel's scale, kept to 32 bits; 0 where
// the scale leaves no finite number.
std::int64_t RawOf(double Value, double Scale) {
  const double raw = Scale == 0.0 ? 0.0 : Value / Scale;
  if (!std::isfinite(raw)) return 0;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(RoundToInteger(raw)));
}

// T takes what it shows, and the times of its samples, from the source channel C. The
// slot's earlier variable may have left an offset (its samples now decode without one)
// and another start: a channel not sampled in this recording starts at 0, not at the
// pretrigger.
void TakeLook(TChanData& T, const TChanData& C) {
  T.FVarScale = C.FVarScale;
  T.FVarOffset = 0;
  T.FVarType = C.FVarType;
  T.FVarUnit = C.FVarUnit.substr(0, kVarUnitLength);
  T.FVarDisplayModeStr = C.FVarDisplayModeStr;
  T.FStartTime = C.FStartTime;
  T.FTimePerIndex = C.FTimePerIndex;
}

// The active settings describe the channel as the computation left the edited ones:
// the graph, its print, the statistics and the CSV header read them.
void TakeComputedLook(TChannelSettings& Active, const TChannelSettings& Edited) {
  Active.FVarCaption = Edited.FVarCaption;
  Active.FDirCaption = Edited.FDirCaption;
  Active.FVarScale = Edited.FVarScale;
  Active.FVarType = Edited.FVarType;
  Active.FVarUnit = Edited.FVarUnit;
  Active.FVarDisplayModeStr = Edited.FVarDisplayModeStr;
}

}  // namespace

void TOsciService::WorkwithMathChannel(TOsciClient& OsciClient, TChannelSettings& M, std::int32_t Index) {
  OsciGuarded("TOsciService.WorkwithMathChannel", [&] {
    TChanData& t = ChannelAt(OsciClient, Index);
    if (M.FMathFunction == mfGhost) return Ghost(t, M);
    // The operands count the channels without the computed one.
    const auto operand = [&](std::int32_t K) { return K < Index ? K : K + 1; };
    const std::int32_t a = operand(M.FMathChannel1), b = operand(M.FMathChannel2);
    const TChanData& A = ChannelAt(OsciClient, a);
    const TChanData& B = ChannelAt(OsciClient, b);
    const TChannelSettings& SA = OsciClient.FGeneralSettings->GetChannelSettings(a);
    const TChannelSettings& SB = OsciClient.FGeneralSettings->GetChannelSettings(b);
    M.FVarScale = 1;
    if (M.FMathFunction < mfAddition || M.FMathFunction > mfProduct) return;
    const std::int32_t n = std::min(A.GetNumberOfValues(), B.GetNumberOfValues());
    TakeLook(t, A);
    M.FVarType = A.FVarType;
    M.FDirCaption.clear();
    M.FVarDisplayModeStr = SA.FVarDisplayModeStr;
    if (M.FMathFunction == mfProduct) {
      t.FVarScale = A.FVarScale * B.FVarScale * 10000;
      t.FVarUnit.clear();
      M.FVarCaption = SA.FVarCaption + " * " + SB.FVarCaption;
      M.FVarScale = A.FVarScale * B.FVarScale;
      M.FVarUnit.clear();
    } else {
      M.FVarCaption = SA.FVarCaption + (M.FMathFunction == mfAddition ? " + " : " - ") + SB.FVarCaption;
      M.FVarScale = A.FVarScale;
      M.FVarUnit = A.FVarUnit;
    }
    t.SetNumberOfValues(std::max(n, 1));
    for (std::int32_t j = 0; j < n; ++j) {
      const double x = A.GetData(j), y = B.GetData(j);
      const double value = M.FMathFunction == mfProduct ? x * y : M.FMathFunction == mfAddition ? x + y : x - y;
      t.SetData(j, RawOf(value, t.FVarScale));
    }
  });
}

void TOsciService::Ghost(TChanData& T, TChannelSettings& M) {
  const TOsciClient* g = GetClient(M.FMathChannel1);
  if (!g) throw Exception("TOsciService.WorkwithMathChannel: ghost recording out of range");
  const TChanData& c = ChannelAt(*g, M.FMathChannel2);
  const TChannelSettings& sc = g->FGeneralSettings->GetChannelSettings(M.FMathChannel2);
  M.FVarScale = 1;
  TakeLook(T, c);
  M.FVarCaption = g->FName + " " + sc.FVarCaption;
  M.FVarScale = c.FVarScale;
  M.FVarType = c.FVarType;
  M.FVarUnit = c.FVarUnit;
  M.FVarDisplayModeStr = c.FVarDisplayModeStr;
  M.FDirCaption.clear();
  const std::int32_t n = c.GetNumberOfValues();
  T.SetNumberOfValues(std::max(n, 1));
  for (std::int32_t j = 0; j < n; ++j) T.SetData(j, RawOf(c.GetData(j), T.FVarScale));
}

void TOsciService::RecalcMathChannels(TOsciClient& OsciClient) {
  OsciGuarded("TOsciService.RecalcMathChannels", [&] {
    const int channels =
        std::min({GetNumOfChan(), OsciClient.GetChanCount(), OsciClient.FGeneralSettings->GetChanSetCount(),
                  OsciClient.FActGeneralSettings->GetChanSetCount()});
    for (int i = 0; i < channels; ++i) {
      TChannelSettings& edited = OsciClient.FGeneralSettings->GetChannelSettings(i);
      if (!edited.FMathChannelOn) continue;
      edited.FEnabled = true;
      TChannelSettings& active = OsciClient.FActGeneralSettings->GetChannelSettings(i);
      active.FMathChannelOn = edited.FMathChannelOn;
      active.FChannelOn = edited.FChannelOn;
      active.FMathFunction = edited.FMathFunction;
      active.FMathChannel1 = edited.FMathChannel1;
      active.FMathChannel2 = edited.FMathChannel2;
      active.FEnabled = edited.FEnabled;
      OsciClient.ChannelLst[static_cast<std::size_t>(i)]->FChannelOn = edited.FChannelOn;
      OsciClient.FValidData = OsciClient.FDataChanged = true;
      WorkwithMathChannel(OsciClient, edited, i);
      TakeComputedLook(active, edited);
    }
  });
}

void TOsciService::ComputeMathChannels(TOsciClient& OsciClient) {
  const TGeneralSettings& active = *OsciClient.FActGeneralSettings;
  for (int j = 0; j < active.GetChanSetCount(); ++j)
    if (active.GetChannelSettings(j).FMathChannelOn)
      WorkwithMathChannel(OsciClient, OsciClient.FActGeneralSettings->GetChannelSettings(j), j);
}

// ---- The synchronised trigger ----

namespace {

// The device UPIDs of the drive's time offset (low and high half) and its time stamp
// factor in millionths.
constexpr std::int32_t OffsetLowUPID = 2060, OffsetHighUPID = 2061, FactorUPID = 2062;
constexpr double FactorUnit = 1000000.0;
constexpr double DefaultFactor = 11.111111;

std::optional<std::int64_t> DriveParameter(const TParameterService* Parameters, std::int32_t UPID) {
  TParameter* parameter = Parameters ? Parameters->FindParameterWithDeviceUPID(UPID) : nullptr;
  if (!parameter) return std::nullopt;
  return parameter->GetIntValue();
}

}  // namespace

std::optional<std::string> SyncTriggerPayload(std::uint32_t GlobalLow, std::int32_t GlobalHigh,
                                              const TParameterService* Parameters) {
  try {
    const std::int64_t g = (static_cast<std::int64_t>(GlobalHigh) << 32) + static_cast<std::int64_t>(GlobalLow);
    const std::int64_t o = (DriveParameter(Parameters, OffsetHighUPID).value_or(0) << 32) +
                           DriveParameter(Parameters, OffsetLowUPID).value_or(0);
    const std::optional<std::int64_t> factor = DriveParameter(Parameters, FactorUPID);
    const double f = factor ? static_cast<double>(*factor) / FactorUnit : DefaultFactor;
    const double ticks = static_cast<double>(g - o) / f;
    if (!std::isfinite(ticks)) return std::nullopt;
    return TriggerTimePayload(RoundToInteger(ticks));
  } catch (const std::exception& e) {
    LogError(std::string("TOsciService.SendSyncTrigerTime: ") + e.what());
    return std::nullopt;
  }
}

std::optional<std::string> TOsciService::SendSyncTrigerTime() const {
  const TDeviceManager* manager = DeviceManager();
  if (!manager) return std::nullopt;
  return SyncTriggerPayload(manager->GlobalSyncTrigTimeLow(),
                            static_cast<std::int32_t>(manager->GlobalSyncTrigTimeHigh()), FParameterService);
}

}  // namespace vt
