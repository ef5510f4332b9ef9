// The setpoint wizards' CalcSetpoints of 16,001 points (a 16 s curve at one point per
// millisecond) into a fresh curve of a device's units, as a user's new curve is, beside
// a plain loop over the same formula that rounds each position into a
// std::vector<int32_t> of micrometres, for each wizard that computes its curve (goal:
// within 3x); and, for comparison, into the curve that holds the last fill's setpoints.
// Processor time, which the load of a shared machine distorts far less than wall time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchDevices.h"
#include "BenchSummary.h"
#include "curves/Curve.h"
#include "curves/CurveManager.h"
#include "curves/SetpointFormulas.h"
#include "curves/SetpointWizards.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "platform/Dialogs.h"
#include "platform/TextConversion.h"

using namespace vt;

namespace {

constexpr std::int32_t Points = 16001;
constexpr double PositionStep = 1e-6;  // the position unit's raw step, in metres

// The units the wizards type their values in, as a drive's description gives them (the
// same in every system).
const char* const Description =
    "[D /Units [A"
    " [D /UUID 2 /UnitName 'Time' /SICaption 's' /SIOffset 0.0 /SIScale 0.001 /MetricCaption 's' /MetricOffset 0.0 "
    "/MetricScale 0.001 /ImperialCaption 's' /ImperialOffset 0.0 /ImperialScale 0.001]"
    " [D /UUID 4 /UnitName 'Number' /SICaption '' /SIOffset 0.0 /SIScale 1.0 /MetricCaption '' /MetricOffset 0.0 "
    "/MetricScale 1.0 /ImperialCaption '' /ImperialOffset 0.0 /ImperialScale 1.0]"
    " [D /UUID 5 /UnitName 'Position' /SICaption 'm' /SIOffset 0.0 /SIScale 1.0E-6 /MetricCaption 'm' /MetricOffset "
    "0.0 /MetricScale 1.0E-6 /ImperialCaption 'm' /ImperialOffset 0.0 /ImperialScale 1.0E-6]"
    " [D /UUID 6 /UnitName 'Velocity' /SICaption 'm/s' /SIOffset 0.0 /SIScale 1.0E-6 /MetricCaption 'm/s' "
    "/MetricOffset 0.0 /MetricScale 1.0E-6 /ImperialCaption 'm/s' /ImperialOffset 0.0 /ImperialScale 1.0E-6]"
    " [D /UUID 7 /UnitName 'Acceleration' /SICaption 'm/s2' /SIOffset 0.0 /SIScale 1.0E-6 /MetricCaption 'm/s2' "
    "/MetricOffset 0.0 /MetricScale 1.0E-6 /ImperialCaption 'm/s2' /ImperialOffset 0.0 /ImperialScale 1.0E-6]"
    " [D /UUID 27 /UnitName 'Master increments' /SICaption 'inc' /SIOffset 0.0 /SIScale 1.0 /MetricCaption 'inc' "
    "/MetricOffset 0.0 /MetricScale 1.0 /ImperialCaption 'inc' /ImperialOffset 0.0 /ImperialScale 1.0]"
    " ] /ParameterArray [A [R [D:Directory /UPID 65600 /Level 1 /Caption 'Folder' /Permission 255 /AddrUsage 0"
    " /UseVFlag ''] [A 65600 1 'Folder' 255 0 '']] ] ]";

// What a wizard is asked, and the same motion as a plain function of the fraction of the
// curve (0 to 1) for the peer loop.
struct TCase {
  const char* Wizard;
  std::vector<AnsiString> Texts;  // SI
  std::function<std::function<double(double)>()> Plain;
};

const std::vector<TCase>& Cases() {
  static const std::vector<TCase> cases = {
      {"SinPosTime", {"16", "0", "0.1"}, [] { return [](double f) { return HalfCosine(0, 0.1, f); }; }},
      {"VAPosTime", {"0", "0.5", "0.05", "1", "1"},
       [] {
         const TPToPProfile p(0, 0.5, 0.05, 1, 1);
         return [p](double f) { return p.At(f * p.Duration); };
       }},
      {"MinJerkPosTime", {"16", "0", "0.1"},
       [] {
         const TMinJerkProfile p{0, 0.1, 16};
         return [p](double f) { return p.At(f * p.Length); };
       }},
      {"LimitJerkPosTime", {"0", "0.7", "0.05", "1", "1", "10"},
       [] {
         const TLimitJerkProfile p(0, 0.7, 0.05, 1, 1, 10);
         return [p](double f) { return p.At(f * p.t7); };
       }},
      {"SinPosInc", {"1000", "16000", "0", "0.1"}, [] { return [](double f) { return HalfCosine(0, 0.1, f); }; }},
      {"MinJerkPosInc", {"1000", "16000", "0", "0.1"},
       [] {
         const TMinJerkProfile p{0, 0.1, 16000};
         return [p](double f) { return p.At(f * p.Length); };
       }},
      {"VALengthPosInc", {"1000", "0", "0.1", "4000", "8000", "4000"},
       [] {
         const TVALengthProfile p(0, 0.1, 4000, 8000, 4000);
         return [p](double f) { return p.At(f * p.Length); };
       }},
      {"ConvSyncPosInc", {"1000", "0.01", "0", "0.14", "0.02", "0.02"},
       [] {
         // The wizard's cam length: 4000 + 10000 + 4000 increments.
         return [p = TConvSyncProfile(1000, 0.01, 0, 0.14, 0.02, 0.02, 18000)](double f) mutable {
           return p.At(f * 18000);
         };
       }},
  };
  return cases;
}

// A device whose unit service holds the units, the curve manager of the bundled wizard
// definitions, and a curve of the device.
struct TRig : TBenchDevice {
  TRig() : TBenchDevice("curve_wizards", "Units.IN2", Description) {
    SetMessageDlgHandler([](const std::u16string& Text, TMsgDlgType, TMsgDlgButtons) -> TModalResult {
      std::fprintf(stderr, "%s\n", WideToUtf8(Text).c_str());
      std::exit(1);
    });
    Units = AddService<TUnitService>("UnitService");
    AddService<TParameterService>("ParameterService")->LoadTree("Units", Read("Units.IN2"));
    Units->SetUnitSystem(usSI);
    const std::string curves = std::string(VT_DATA_DIR) + "/Archives/CurveCreator/";
    CurveManager = CreateCurveManager(curves + "CurveTypes.stx", curves + "CurveInfo.stx");
    Curve = std::make_unique<TCurve>();
    Curve->SetCurveSrv(Units);
    Curve->SetYDimUUID(5);
  }
  ~TRig() {
    Curve.reset();
    CurveManager.reset();
    FreeDevices();
    SetMessageDlgHandler(nullptr);
  }

  TUnitService* Units = nullptr;
  std::unique_ptr<TCurve> Curve;
};

TRig* GRig = nullptr;

// Fresh, each fill is a new curve's, with no setpoints and no room for them: letting go
// of the last fill's setpoints is the old curve's cost and not timed. Else the curve
// is filled again.
void RunWizard(benchmark::State& State, bool Fresh) {
  const TCase& c = Cases()[static_cast<std::size_t>(State.range(0))];
  TCurveWizard& wizard = *TheCurveManager().GetWizardWithName(c.Wizard);
  wizard.SetUPIDFactors(nullptr);
  if (!wizard.DataCheck(c.Texts, *GRig->Units, Points)) State.SkipWithError("the values were refused");
  for (auto _ : State) {
    if (Fresh) {
      State.PauseTiming();
      GRig->Curve->ClearDataArray();
      State.ResumeTiming();
    }
    wizard.CalcSetpoints(Points, *GRig->Curve);
  }
  State.SetLabel(c.Wizard);
}

void BM_Wizard(benchmark::State& State) { RunWizard(State, true); }
void BM_WizardRefill(benchmark::State& State) { RunWizard(State, false); }

void BM_PlainLoop(benchmark::State& State) {
  const TCase& c = Cases()[static_cast<std::size_t>(State.range(0))];
  std::vector<std::int32_t> raw;
  for (auto _ : State) {
    const std::function<double(double)> position = c.Plain();
    raw.clear();
    raw.reserve(Points);
    for (std::int32_t i = 0; i < Points; ++i)
      raw.push_back(static_cast<std::int32_t>(std::nearbyint(position(i / double(Points - 1)) / PositionStep)));
    benchmark::DoNotOptimize(raw.data());
  }
  State.SetLabel(c.Wizard);
}

void AllCases(benchmark::internal::Benchmark* B) {
  for (std::size_t i = 0; i < Cases().size(); ++i) B->Arg(static_cast<int>(i));
}
BENCHMARK(BM_Wizard)->Apply(AllCases)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WizardRefill)->Apply(AllCases)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLoop)->Apply(AllCases)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  InitializeRounds(&argc, argv);
  TMeanTimes times;
  RunWithRig(GRig, times);
  std::printf("\n");
  for (std::size_t i = 0; i < Cases().size(); ++i) {
    const std::string arg = "/" + std::to_string(i);
    const double fresh = times.CpuSeconds["BM_Wizard" + arg];
    const double refill = times.CpuSeconds["BM_WizardRefill" + arg];
    const double plain = times.CpuSeconds["BM_PlainLoop" + arg];
    if (const TRatio ratio = times.Ratio("BM_Wizard" + arg, "BM_PlainLoop" + arg, CpuTime))
      PrintRatioLine(ratio, AtMost(3), "%-18s %d setpoints, fresh curve %8.1f us   plain loop %8.1f us   %.2fx",
                     Cases()[i].Wizard, Points, fresh * 1e6, plain * 1e6, ratio.Value);
    if (const TRatio ratio = times.Ratio("BM_WizardRefill" + arg, "BM_PlainLoop" + arg, CpuTime))
      PrintRatioLine(ratio, std::nullopt, "%-18s %d setpoints, refilled    %8.1f us   plain loop %8.1f us   %.2fx",
                     Cases()[i].Wizard, Points, refill * 1e6, plain * 1e6, ratio.Value);
  }
  benchmark::Shutdown();
  return 0;
}
