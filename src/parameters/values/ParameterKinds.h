// The kinds of node the parameter windows tell apart, across the widths of the radio and
// enumeration classes: radio directories and their options, enumeration directories, and
// the options of a choice directory by the value it holds.
//
// Threads: the GUI thread only.
#pragma once

#include <cstdint>

namespace vt {

class TParameter;

bool IsRadioDir(const TParameter* Node);
bool IsRadioChild(const TParameter* Node);
bool IsEnumDir(const TParameter* Node);
// A radio or an enumeration directory.
inline bool IsChoiceDir(const TParameter* Node) { return IsRadioDir(Node) || IsEnumDir(Node); }

// Which option of a choice directory.
enum class TChoiceOption : std::uint8_t {
  Selected,     // of the committed value (raises while the directory is not valid)
  NewSelected,  // of the new value
  SelectedRAM,  // of the RAM value
  Default,      // of the default value
};
// The option, none when no option has that value or Dir is no choice directory.
TParameter* ChoiceOption(TParameter* Dir, TChoiceOption Which);
// The directory's default value; 0 for a node that is no choice directory.
std::int64_t ChoiceDefaultValue(const TParameter* Dir);

}  // namespace vt
