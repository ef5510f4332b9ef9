/*
 * Works out what a user can pick for a channel or trigger: sections, variables, trigger events and
 * the scaling of the chosen variable. SectionEntries flattens the service's directory tree into
 * captions with their TDirItem, and VariableEntries then lists the variables of one such directory
 * that pass the read mask and a type test such as TriggerTypeAllowed. TriggerEventsFor filters the
 * fixed event tables by type and scope version. The results hold plain pointers into the service's
 * tree and own nothing there.
 */
#include "oscilloscope/VariableChoices.h"

#include <algorithm>

#include "oscilloscope/OscilloscopeLimits.h"
#include "parameters/units/DeviceUnit.h"
#include "variables/VariableItem.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

// Events for numeric (and float) variables, by the versions that offer them.
struct TEventRow {
  TTrigEvent Event;
  bool (*Numeric)(std::int32_t);
  bool (*Float)(std::int32_t);
};

bool Always(std::int32_t) { return true; }
// Two separate ranges: versions between ScopeVersionEventsLast and ScopeVersionLastNarrow, both
// exclusive, get false.
bool From53Or35To47(std::int32_t V) {
  return V >= ScopeVersionLastNarrow || (V >= ScopeVersionEventsFirst && V <= ScopeVersionEventsLast);
}
bool From53(std::int32_t V) { return V >= ScopeVersionLastNarrow; }
bool From54Or36(std::int32_t V) { return V >= ScopeVersionWideEvent || V == ScopeVersionWideEvent24; }
bool From54(std::int32_t V) { return V >= ScopeVersionWideEvent; }

// The row order is the order of the returned list. The low values combine as bits: 17 is 16 | 1
// (either edge), 12 is 8 | 4 (greater or equal), 10 is 8 | 2 (greater or less, so not equal).
// Values from 256 up do not fit in one byte, and their rows all carry a version test.
constexpr TEventRow NumericEvents[] = {
    {{16, "Rising edge"}, Always, Always},
    {{1, "Falling edge"}, Always, Always},
    {{17, "Any edge"}, Always, Always},
    {{8, "Greater than"}, Always, Always},
    {{2, "Less than"}, Always, Always},
    {{12, "Greater or equal"}, Always, Always},
    {{6, "Less or equal"}, Always, Always},
    {{4, "Equal"}, Always, Always},
    {{10, "Not Equal"}, From53Or35To47, From53},
    {{11, "Change"}, From53Or35To47, Always},
    {{4096, "Difference greater or equal"}, From54Or36, From54},
    {{256, "Difference less or equal"}, From54Or36, From54},
    {{8192, "ABS difference greater or equal"}, From54, From54},
    {{512, "ABS difference less or equal"}, From54, From54},
    {{1024, "Masked Bits = False"}, From54, From54},
    {{2048, "Masked Bits = True"}, From54, From54},
};

constexpr TTrigEvent BitEvents[] = {
    {16, "Rising edge"}, {1, "Falling edge"}, {17, "Any edge"}, {64, "True"}, {32, "False"}};

bool IsNumericType(std::int32_t Type) {
  switch (Type) {
    case vtcSInt16: case vtcUInt16: case vtcSInt32: case vtcUInt32: case vtcSInt8: case vtcUInt8:
    case vtcUInt16Enum: case vtcUInt8Enum: case vtcSInt64: case vtcUInt64: return true;
    default: return false;
  }
}

// One shared bit is enough; a Mask of 0 makes nothing readable.
bool Readable(std::uint8_t Permission, std::uint8_t Mask) { return (Permission & Mask) != 0; }

// Appends depth first, so each section is directly followed by its own subsections, indented three
// spaces per level.
void AddSubsections(const TDirItem& Dir, int Depth, std::uint8_t Mask, std::vector<TSectionEntry>& Entries) {
  const std::string indent(static_cast<std::size_t>(3 * Depth), ' ');
  for (int i = 0; i < Dir.GetDirCount(); ++i) {
    TDirItem* sub = Dir.GetDirItem(i);
    const bool hasVars = sub->GetCount() > 0;
    if (hasVars && Readable(sub->FPermission, Mask)) Entries.push_back({indent + sub->FCaption, sub});
    if (sub->GetDirCount() == 0) continue;
    // A section without variables is listed as a heading for what lies below it, whatever its
    // permission. One with variables that may not be read is left out, yet its subsections are
    // still visited.
    if (!hasVars) Entries.push_back({indent + sub->FCaption, sub});
    AddSubsections(*sub, Depth + 1, Mask, Entries);
  }
}

}  // namespace

bool ChannelTypeAllowed(std::int32_t Type) {
  return IsNumericType(Type) || IsBitType(Type) || IsFloatType(Type);
}

bool TriggerTypeAllowed(std::int32_t Type, std::int32_t ProtVersion) {
  // The 64-bit integers have to be tested before the last line, because IsNumericType accepts them
  // too and would let them through for every version.
  if (Type == vtcSInt64 || Type == vtcUInt64 || Type == vtcDouble) return ProtVersion >= ScopeVersion40;
  if (Type == vtcFloat) return ProtVersion >= ScopeVersionFloatLevel;
  return IsNumericType(Type) || IsBitType(Type);
}

bool IsFloatType(std::int32_t Type) { return Type == vtcFloat || Type == vtcDouble; }
bool IsBitType(std::int32_t Type) { return Type == vtcBool16 || Type == vtcBool; }

// An empty list means that the type has no trigger events in this version. Bit types return before
// any version test.
std::vector<TTrigEvent> TriggerEventsFor(std::int32_t Type, std::int32_t ProtVersion) {
  if (IsBitType(Type)) return {std::begin(BitEvents), std::end(BitEvents)};
  const bool isFloat = IsFloatType(Type);
  if (isFloat && ProtVersion < ScopeVersionFloatLevel) return {};
  if (!isFloat && !IsNumericType(Type)) return {};
  std::vector<TTrigEvent> events;
  for (const TEventRow& row : NumericEvents)
    if ((isFloat ? row.Float : row.Numeric)(ProtVersion)) events.push_back(row.Event);
  return events;
}

// These are the values of the four difference rows in NumericEvents; a row added there has to be
// added here.
bool IsDifferenceEvent(std::int32_t Value) { return Value == 256 || Value == 512 || Value == 4096 || Value == 8192; }

std::vector<TSectionEntry> SectionEntries(const TVariableService& Service) {
  const std::uint8_t mask = Service.GetPermissionRead();
  std::vector<TSectionEntry> entries;
  for (int i = 0; i < Service.DirCount(); ++i) {
    TDirItem* dir = Service.GetDirItem(i);
    const bool readable = Readable(dir->FPermission, mask);
    if (readable && dir->GetCount() > 0) entries.push_back({dir->FCaption, dir});
    if (dir->GetDirCount() == 0) continue;
    // Unlike in AddSubsections, a top-level heading without variables has to be readable to be
    // listed.
    if (readable && dir->GetCount() == 0) entries.push_back({dir->FCaption, dir});
    AddSubsections(*dir, 1, mask, entries);
  }
  return entries;
}

std::vector<TVarItem*> VariableEntries(const TDirItem& Dir, std::uint8_t ReadMask,
                                       bool (*Allowed)(std::int32_t, std::int32_t), std::int32_t ProtVersion) {
  std::vector<TVarItem*> vars;
  for (int i = 0; i < Dir.GetCount(); ++i) {
    TVarItem* var = Dir.GetVarItem(i);
    if (Readable(var->FPermission, ReadMask) && Allowed(var->GetVarType(), ProtVersion)) vars.push_back(var);
  }
  // Variables with equal captions keep their order in the directory.
  std::stable_sort(vars.begin(), vars.end(),
                   [](const TVarItem* a, const TVarItem* b) { return a->FCaption < b->FCaption; });
  return vars;
}

TVarScaling ScalingOf(const TVarItem& Var) {
  const TDeviceUnit* unit = Var.GetDevUnit();
  const TDeviceUnit& used = unit ? *unit : TDeviceUnit::Neutral();
  const double factor = Var.GetUPIDFactor(used.GetUnitInfo(Var.CurrentUnitSystem()), Var.FUUID);
  std::string text = Var.GetUnitStr();
  if (text.size() > kVarUnitLength) text.resize(kVarUnitLength);
  // The factor goes into the scale but not into the offset: with a factor of 0.1 and a scale of 2
  // the scale returned is 0.2, while the offset stays as the variable gives it.
  return {factor, Var.GetScale() * factor, Var.GetOffset(), text};
}

}  // namespace vt
