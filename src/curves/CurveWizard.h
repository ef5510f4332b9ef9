// The setpoint wizard base: what every wizard reads from its definition in the wizard
// definitions file (name, caption, type code, parameters and info values), the check that
// turns the texts the user typed into SI values, the proposed number of setpoints and
// the unit factors of the drive. What a wizard computes is its class's; what it shows
// (captions, units, defaults, ranges) is data. The wizards are made once at start-up and
// shared by all devices: the sequence SetUPIDFactors, DataCheck, CalcSetpoints must not
// be interleaved with another use of the same wizard. GUI thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "curves/Curve.h"
#include "platform/TextConversion.h"

namespace vt {

class TDeviceUnit;
class TParameterService;
class TSLDictionary;
class TUnitService;
struct TUnitInfo;

// One parameter the user types in; values in SI units.
struct TWizardPar {
  AnsiString Name, Caption;
  std::int32_t ParUUID = 0;  // the unit it is typed and shown in
  double Value = 0, DefaultValue = 0, MinValue = 0, MaxValue = 0;
};

// One computed value shown read-only.
struct TInfoValue {
  AnsiString Name, Caption;
  std::int32_t ParUUID = 0;
  double Value = 0;
};

class TCurveWizard {
 public:
  // Builds the wizard from the entry named WizardName (exact; the last of several wins)
  // of the array "WizardTypeArray" of the storage object FileName. A failure to read is
  // shown as a message; the wizard then keeps what was read before it.
  TCurveWizard(const AnsiString& FileName, const AnsiString& WizardName);
  // The same from the file's dictionary, read once for all wizards; nil (a file that
  // could not be read) leaves the wizard with its name alone.
  TCurveWizard(const TSLDictionary* Definitions, const AnsiString& WizardName);
  virtual ~TCurveWizard() = default;
  TCurveWizard(const TCurveWizard&) = delete;
  TCurveWizard& operator=(const TCurveWizard&) = delete;

  // The fixed type code of the class.
  virtual std::int32_t GetWizardType() const = 0;

  // Texts: the typed values, one per parameter in order, in UnitService's current unit
  // system. Each is quantised to a raw step of its unit and checked against its range,
  // then the wizard makes its own checks and computes its info values, X length and
  // proposal (at most MaxNumOfPoints). A failure is shown in an error dialog with OK and
  // gives false; what was set before it stays.
  bool DataCheck(const std::vector<AnsiString>& FParEditList, const TUnitService& UnitService,
                 std::int32_t MaxNumOfPoints);
  // Clears Curve's setpoints and appends exactly NoOfSetPoints SI positions computed from
  // the values of the last DataCheck; the same values give the same curve every time.
  virtual void CalcSetpoints(std::int32_t NoOfSetPoints, TCurve& Curve) = 0;

  // The drive's unit factors, read before each DataCheck: the same factors the drive's
  // parameters, variables and curves are shown with (the gear by its switch, the
  // gripper's position scale). All 1 without a parameter service.
  void SetUPIDFactors(const TParameterService* Parameters);
  double GetUPIDFactor(const TUnitInfo& UnitInfo, std::int32_t UUID) const;

  // round(T / 1 ms) + 1, at least 2, at most MaxNumOfPoints; a duration that is no
  // number proposes 2.
  static std::int32_t ProposalFromDuration(double T, std::int32_t MaxNumOfPoints);

  // ---- Accessors by index; 0, empty or 0.0 while the definition was not found ----
  int GetNoOfWizardPars() const { return FWizardParameters ? static_cast<int>(FWizardParameters->size()) : 0; }
  int GetNoOfInfoValues() const { return FInfoValues ? static_cast<int>(FInfoValues->size()) : 0; }
  const TWizardPar& GetWizardPar(int Index) const { return Par(Index); }
  AnsiString GetParCaption(int Index) const { return FWizardParameters ? Par(Index).Caption : AnsiString(); }
  std::int32_t GetParUUID(int Index) const { return FWizardParameters ? Par(Index).ParUUID : 0; }
  double GetParDefaultValue(int Index) const { return FWizardParameters ? Par(Index).DefaultValue : 0.0; }
  double GetParSIValue(int Index) const { return FWizardParameters ? Par(Index).Value : 0.0; }
  AnsiString GetInfoValueCaption(int Index) const { return FInfoValues ? Info(Index).Caption : AnsiString(); }
  std::int32_t GetInfoValueUUID(int Index) const { return FInfoValues ? Info(Index).ParUUID : 0; }
  double GetInfoSIValue(int Index) const { return FInfoValues ? Info(Index).Value : 0.0; }

  std::int32_t FWizardType = 0;  // the definition's ID x 256 + 1, stored in curves
  AnsiString FWizardName;
  AnsiString FWizardCaption;
  double FXLength = 0;  // seconds, or master increments for cam curves
  std::int32_t FNoOfSetPointsProposal = 0;

 protected:
  // The class's own checks and results, after every parameter was converted: raises
  // with the message the user is shown.
  virtual void CheckValues(const TUnitService& UnitService, std::int32_t MaxNumOfPoints) = 0;

  // The parameter or info value at Index; outside the definition the list's index error.
  const TWizardPar& Par(int Index) const;
  const TInfoValue& Info(int Index) const;
  double ParValue(int Index) const { return Par(Index).Value; }
  void SetInfo(int Index, double Value);
  // The unit of UnitService's device with UUID; one it lacks is named.
  static const TDeviceUnit& UnitOf(const TUnitService& UnitService, std::int32_t UUID);
  // The X length and the proposal from the duration T.
  void SetResult(double XLength, double T, std::int32_t MaxNumOfPoints);
  // The X length and the fixed proposal of the wizards that compute no duration.
  void SetFixedResult(double XLength);
  // Curve's setpoints become Sample(i / (N - 1)) for i = 0 … N - 1.
  template <class F>
  static void FillCurve(TCurve& Curve, std::int32_t N, F&& Sample) {
    const double last = static_cast<double>(N) - 1;
    Curve.FillSI(N, [&](std::int64_t i) { return Sample(static_cast<double>(i) / last); });
  }

 private:
  void ReadDefinition(const TSLDictionary& Entry);
  void ConvertParameters(const std::vector<AnsiString>& Texts, const TUnitService& UnitService);

  std::optional<std::vector<TWizardPar>> FWizardParameters;  // absent without a definition
  std::optional<std::vector<TInfoValue>> FInfoValues;
  // Filled by SetUPIDFactors: the factors of the three scaled units with the gear in
  // them, and the gripper's position scale (1 while the gripper is off).
  double FUPIDFactor_m1 = 1, FUPIDFactor_1 = 1, FUPIDFactor_2 = 1;
  double FGrPosScale = 1;
};

}  // namespace vt
