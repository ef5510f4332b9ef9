// "VariableService": what the parameter view asks of the drive's variables, which sit
// above the parameters: a variable a UPID-valued parameter names, and the user-defined
// sections a parameter is copied into. The variable service implements it.
//
// Threads: the GUI thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "parameters/units/UnitSystems.h"
#include "platform/TextConversion.h"

namespace vt {

class TDeviceUnit;
class TParameter;

class TParameterVariables {
 public:
  // A variable as a parameter's row names it.
  struct TNamedVariable {
    AnsiString Caption;
    std::uint16_t AddrUsage = 0;
  };
  // An integer variable's unit (neutral without one of its own) and its UPID factor in a
  // unit system; Scaled when it shows its values "SCALED".
  struct TVariableScale {
    const TDeviceUnit* Unit = nullptr;
    double Factor = 1;
    bool Scaled = false;
  };

  virtual ~TParameterVariables() = default;
  // The variable with that device UPID, when a user of Permission may read it.
  virtual std::optional<TNamedVariable> ReadableVariable(std::int32_t DeviceUPID, std::uint8_t Permission) const = 0;
  // The integer variable with that device UPID; none for any other.
  virtual std::optional<TVariableScale> IntegerVariableScale(std::int32_t DeviceUPID, TUnitSystem System) const = 0;
  // The captions of the user-defined sections, in order.
  virtual std::vector<AnsiString> UserSectionCaptions() const = 0;
  // Parameter becomes a drive variable of each user-defined section captioned Caption;
  // raises as the section does.
  virtual void CopyParameterToSections(const AnsiString& Caption, TParameter* Parameter) = 0;
  // A pass of the variables' reads runs: it takes no new variable until it has ended.
  virtual bool UpdateRunning() const = 0;
};

}  // namespace vt
