// The script class "PCapPort": raw Ethernet frames through a network adapter, beside the
// IP stack. A script lists the adapters, opens one, sends a frame to a MAC address and
// polls, without waiting, for a frame between two MAC addresses. MAC addresses are
// integers of 48 bits (the first byte the most significant), frames hexadecimal text.
#pragma once

#include <memory>

#include "comm/ports/PCapPort.h"
#include "scripting/ScriptObject.h"

namespace vt {

class TPCapPortScriptObject {
 public:
  // length adapter → error MAC success; a fresh port each time.
  void OpenPort(TContextInterface* Ci);
  void ClosePort(TContextInterface* Ci);
  // MAC data → success. Data beyond the frame buffer is a standard error, and nothing
  // is sent.
  void SendPacket(TContextInterface* Ci);
  // destination source → frame received
  void ReceivePacket(TContextInterface* Ci);
  // → name ... name count; a list that cannot be had pushes 0 and raises its text.
  static void GetAdapterList(TContextInterface* Ci);

 private:
  // The port of the last OpenPort; none before it, which raises a standard error.
  TPCapPort* Port(TContextInterface* Ci, const char* Method) const;

  std::unique_ptr<TPCapPort> FPCapPort;
};

class TPCapPortScriptClass : public TCheckedScriptClass<TPCapPortScriptObject> {
 protected:
  const std::vector<TMethod>& Methods() const override;
};

}  // namespace vt
