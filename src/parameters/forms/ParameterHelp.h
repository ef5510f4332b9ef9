// The object inspector showing a parameter node: its properties with the help the node
// names (its keyword, tree, device and own property list).
//
// Threads: the GUI thread only.
#pragma once

namespace vt {

class TParameter;
class TPropertyInspector;

// Shows AParameter's own property list in Inspector, with "More..." leading to its help.
void InspectParameter(TPropertyInspector& Inspector, TParameter* AParameter);

}  // namespace vt
