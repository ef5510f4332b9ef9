// The update windows' view of the program; see UpdateHost.h.
#include "update/UpdateHost.h"

namespace vt {

TUpdateHost& UpdateHost() {
  static TUpdateHost host;
  return host;
}

}  // namespace vt
