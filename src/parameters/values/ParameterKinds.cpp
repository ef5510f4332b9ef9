// Kinds of parameter node across the choice widths; see ParameterKinds.h.
#include "parameters/values/ParameterKinds.h"

#include "parameters/values/EnumParameters.h"
#include "parameters/values/RadioParameters.h"

namespace vt {

namespace {

// Calls F with Node as the choice directory class it is; false when it is none of them.
template <class F>
bool WithChoiceDir(const TParameter* Node, F&& Fn) {
  auto* node = const_cast<TParameter*>(Node);
  if (auto* d = dynamic_cast<TRadioDir8Parameter*>(node)) return Fn(*d), true;
  if (auto* d = dynamic_cast<TRadioDir16Parameter*>(node)) return Fn(*d), true;
  if (auto* d = dynamic_cast<TRadioDir32Parameter*>(node)) return Fn(*d), true;
  if (auto* d = dynamic_cast<TRadioDirBitParameter*>(node)) return Fn(*d), true;
  if (auto* d = dynamic_cast<TEnumDir8Parameter*>(node)) return Fn(*d), true;
  if (auto* d = dynamic_cast<TEnumDir16Parameter*>(node)) return Fn(*d), true;
  if (auto* d = dynamic_cast<TEnumDir32Parameter*>(node)) return Fn(*d), true;
  return false;
}

}  // namespace

// The virtual tests first: the class tests below are what a list of many rows spends
// its time on.
bool IsRadioDir(const TParameter* Node) {
  if (!Node->IsDirectory()) return false;
  return dynamic_cast<const TRadioDir8Parameter*>(Node) || dynamic_cast<const TRadioDir16Parameter*>(Node) ||
         dynamic_cast<const TRadioDir32Parameter*>(Node) || dynamic_cast<const TRadioDirBitParameter*>(Node);
}

bool IsRadioChild(const TParameter* Node) {
  if (!Node->IsChild() || !Node->IsBoolean()) return false;
  return dynamic_cast<const TRadioChild8Parameter*>(Node) || dynamic_cast<const TRadioChild16Parameter*>(Node) ||
         dynamic_cast<const TRadioChild32Parameter*>(Node) || dynamic_cast<const TRadioChildBitParameter*>(Node);
}

bool IsEnumDir(const TParameter* Node) {
  if (!Node->Child() || Node->IsDirectory()) return false;
  return dynamic_cast<const TEnumDir8Parameter*>(Node) || dynamic_cast<const TEnumDir16Parameter*>(Node) ||
         dynamic_cast<const TEnumDir32Parameter*>(Node);
}

TParameter* ChoiceOption(TParameter* Dir, TChoiceOption Which) {
  TParameter* option = nullptr;
  WithChoiceDir(Dir, [&](auto& D) {
    switch (Which) {
      case TChoiceOption::Selected: option = D.GetSelectedChild(); break;
      case TChoiceOption::NewSelected: option = D.GetNewSelectedChild(); break;
      case TChoiceOption::SelectedRAM: option = D.GetSelectedRAMChild(); break;
      case TChoiceOption::Default: option = D.GetDefaultChild(); break;
    }
  });
  return option;
}

std::int64_t ChoiceDefaultValue(const TParameter* Dir) {
  std::int64_t value = 0;
  WithChoiceDir(Dir, [&](auto& D) { value = static_cast<std::int64_t>(D.DefaultValue()); });
  return value;
}

}  // namespace vt
