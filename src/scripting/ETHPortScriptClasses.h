// The script classes "ETHComPort" (IPv4) and "ETHComPort_v6" (IPv6): a UDP port of the
// script's own, beside the drive links. A script sends datagrams (IPv4 always to the
// drives' port 20000, IPv6 to a port it names, from a local address it names) and waits
// for the next datagram to its port (pattern B), whose payload it may then read.
#pragma once

#include <cstdint>
#include <memory>

#include "scripting/ScriptObject.h"

namespace vt {

class TMxScheduler;
class TUdpPortDriver;

// What the twins share: the driver with the thread that reads its socket, and the wait.
class TETHPortScriptObjectBase : public TScriptObject {
 public:
  ~TETHPortScriptObjectBase() override;

  // Errors of the socket become standard errors.
  void Open(TContextInterface* Ci);
  void Close();
  // timeout →
  void WaitResponse(TContextInterface* Ci);
  bool Expired() const { return WaitExp; }
  // The payload of the last datagram to the port.
  AnsiString DataStr() const;

 protected:
  explicit TETHPortScriptObjectBase(std::unique_ptr<TUdpPortDriver> Driver);
  TUdpPortDriver& Driver() const { return *FDriver; }
  // Before a send: an answer that comes before the script's wait begins ends that wait.
  void ArmForAnswer();

 private:
  void ETHPortTriggerEvent();

  // Reads the socket while the port is open; the trigger comes on the GUI thread.
  std::unique_ptr<TMxScheduler> FReceiver;
  const std::unique_ptr<TUdpPortDriver> FDriver;  // goes before its reader
  std::uint64_t FWaitOperation = 0;  // the waiter's; the trigger runs on this thread too
  bool FArmedBySend = false;         // FWaitOperation was armed by the last send
  bool WaitExp = false;
};

class TETHPortScriptObject : public TETHPortScriptObjectBase {
 public:
  TETHPortScriptObject();
  // address ignored data →: one datagram to the address (its first part in bits 31 to
  // 24), UDP port 20000; a failed send is not reported.
  void SendData(TContextInterface* Ci);
};

class TETHPortScriptObject_v6 : public TETHPortScriptObjectBase {
 public:
  TETHPortScriptObject_v6();
  // local port data destination →: one datagram from the local address; a failed send
  // is not reported.
  void SendData(TContextInterface* Ci);
  // The sender of the last datagram, as normalised IPv6 text.
  AnsiString LastResIP() const;
};

class TETHPortScriptClass : public TCheckedScriptClass<TETHPortScriptObject> {
 protected:
  const std::vector<TMethod>& Methods() const override;
};

class TETHPortScriptClass_v6 : public TCheckedScriptClass<TETHPortScriptObject_v6> {
 protected:
  const std::vector<TMethod>& Methods() const override;
};

}  // namespace vt
