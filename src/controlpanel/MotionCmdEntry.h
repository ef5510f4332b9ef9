// What the motion command panel needs to show and take the values of a command: the
// ranges of the parameter types, the hexadecimal and decimal entries, the physical
// ("scaled") text of a value and its entry with an optional unit, and the increments of
// the panel's relative-move buttons. Every refusal raises an Exception carrying the
// message the panel shows. GUI thread only.
#pragma once

#include <array>
#include <cstdint>

#include "controlpanel/MotionCommand.h"
#include "parameters/units/UnitSystems.h"

namespace vt {

class TControlPanelService;
class TParameterService;
class TUnitService;

// Raises "Value out of Range (… integer range)!" for a value outside the type's range;
// a float is not checked.
void CheckIntRange(TParType Type, std::int64_t Value);
// Leading blanks and one trailing "h" or "H" dropped, read as hexadecimal of the type,
// range-checked; a blank entry raises "Invalid in Hex Value!".
std::int64_t HexEntryValue(TParType Type, const AnsiString& Text);
// Read as a signed decimal and range-checked; raises the number reader's error.
std::int64_t DecEntryValue(TParType Type, const AnsiString& Text);

// A physical entry split into its number (with an exponent) and the unit typed after it.
struct TScaledEntry {
  AnsiString Number, Unit;
};
TScaledEntry SplitScaledEntry(const AnsiString& Text);

// The physical side of a device's command values: its units in the current unit system
// and the drive's factors. The services must outlive it.
class TMotionCmdUnits {
 public:
  TMotionCmdUnits(const TUnitService& Units, TParameterService* Parameters, const TControlPanelService& Service);
  TUnitSystem System() const;
  // The drive's factor of the unit UUID as a value of the gear flag shows it.
  double Factor(bool Gear, std::int32_t UUID) const;
  // The raw value as a number and the unit's caption; a float by its bit pattern.
  AnsiString ScaledText(const TMotionCmdPar& Par, std::int64_t Raw) const;
  // The raw value of a physical entry and, in Shown, its text as the list will show it.
  std::int64_t ScaledEntryValue(TParType Type, std::int32_t UUID, bool Gear, const AnsiString& Text,
                                AnsiString& Shown) const;

 private:
  const TUnitService& FUnits;
  TParameterService* const FParameters;
  const TControlPanelService& FService;
};

// The four parameters of the increment buttons' relative move (position, velocity,
// acceleration, deceleration), each rounded half to even: 1 mm or 10 mm (Large), or in
// the rotary unit system 10° or 360°, in the Direction's sense (+1 or -1).
std::array<std::int64_t, 4> IncrementMovePars(int Direction, bool Large, bool Rotary, double Factor);

}  // namespace vt
