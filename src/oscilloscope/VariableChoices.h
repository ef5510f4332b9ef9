// What the settings dialog offers of a drive's variables: the sections a user may read,
// indented by depth; the variable types a channel or a trigger can record at a scope
// version; the trigger events of a type; and a variable's scaling as the recording keeps
// it. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vt {

class TDirItem;
class TVarItem;
class TVariableService;

// Variable type codes the dialog tells apart.
enum TVarTypeCode : std::int32_t {
  vtcSInt16 = 1, vtcUInt16 = 2, vtcSInt32 = 3, vtcUInt32 = 4, vtcBool16 = 7, vtcBool = 10, vtcSInt8 = 11,
  vtcUInt8 = 12, vtcUInt16Enum = 13, vtcUInt8Enum = 15, vtcFloat = 17, vtcSInt64 = 20, vtcUInt64 = 21,
  vtcDouble = 22
};

bool ChannelTypeAllowed(std::int32_t Type);
bool TriggerTypeAllowed(std::int32_t Type, std::int32_t ProtVersion);
bool IsFloatType(std::int32_t Type);
bool IsBitType(std::int32_t Type);

struct TTrigEvent {
  std::int32_t Value;  // the code sent to the drive
  const char* Caption;
};
// The events a trigger on a variable of Type offers at the version, in table order; none
// for a type without events.
std::vector<TTrigEvent> TriggerEventsFor(std::int32_t Type, std::int32_t ProtVersion);
// The four events compared with the sample before, shown with the sample period.
bool IsDifferenceEvent(std::int32_t Value);

struct TSectionEntry {
  std::string Text;  // the caption, 3 blanks a level deep
  TDirItem* Dir;
};
// Top sections the user reads that hold variables, their subsections below them; a
// nested section without variables but with subsections is a heading, readable or not.
std::vector<TSectionEntry> SectionEntries(const TVariableService& Service);
// The variables of Dir the user reads and Allowed takes, sorted by caption.
std::vector<TVarItem*> VariableEntries(const TDirItem& Dir, std::uint8_t ReadMask,
                                       bool (*Allowed)(std::int32_t, std::int32_t), std::int32_t ProtVersion);

struct TVarScaling {
  double Factor;  // the unit's extra factor on this drive
  double Scale;   // the variable's scale times the factor
  double Offset;
  std::string Unit;  // at most kVarUnitLength characters
};
TVarScaling ScalingOf(const TVarItem& Var);

}  // namespace vt
