// The login settings of ViewConfig.ini's section "LoginConfig" written back at exit: the
// login dialog's last choices (port, address, user, the object inspector's box and the
// IPv6 addresses typed), and the login time-out in force. The section is rewritten only
// when one of them differs from its entry. GUI thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/TextConversion.h"

namespace vt {

class TProgramRegistry;

struct TLoginChoices {
  std::int32_t DevMACID = 0;
  AnsiString PortName;  // empty: the dialog chose none (offline), the entry stays
  WideString UserName;
  // The first dotted number in the most significant byte; none when the dialog's address
  // is incomplete, and the entry stays.
  std::optional<std::uint32_t> IPAddress;
  bool ShowObjectInspector = true;
  std::int32_t LoginTimeout = 0;
  std::vector<WideString> IPv6History;  // in the dialog's order
};

// Adds what "LoginConfig" of Tree misses, and when Choices differ from it sets its
// entries to them and writes Tree to FileName through a temporary
// file that takes the old one's place only when complete. Raises when the write fails.
void WriteLoginSettings(TProgramRegistry& Tree, const TLoginChoices& Choices, const WideString& FileName);

}  // namespace vt
