// A raw Ethernet port through the packet-capture library: scripts send frames to a
// drive's MAC address and read the frames that come back. MAC addresses are 64-bit
// integers whose low 48 bits hold the address, its first byte in bits 47 to 40.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/TextConversion.h"

struct pcap;
struct pcap_pkthdr;

namespace vt {

// Frames a port sends at most, destination and own MAC included.
inline constexpr int PCapPortBufferSize = 1024;
// Bytes of a frame's two MAC addresses, before the caller's bytes.
inline constexpr int PCapHeaderSize = 12;
// Separates the names of GetAdapterNames.
inline constexpr char AdapterNameSeparator = '#';

class TPCapPort {
 public:
  // Hands one frame to the adapter; true when it was accepted.
  using TSendFunction = std::function<bool(const std::uint8_t* Data, int Size)>;

  TPCapPort();
  ~TPCapPort();
  TPCapPort(const TPCapPort&) = delete;
  TPCapPort& operator=(const TPCapPort&) = delete;

  // Opens the adapter live, promiscuous and in immediate mode. False with the library's
  // text in ErrStr when it cannot be opened; false with "Failed to get adaptor MAC" when
  // the adapter has no MAC address (loopback), though the port is then open. FMACID gets
  // the own address.
  bool OpenPort(const AnsiString& Device, int SnapLen, AnsiString& ErrStr, std::uint64_t& FMACID);
  void ClosePort();
  bool IsOpen() const { return APCap != nullptr; }

  // Destination, own MAC, then the caller's hexadecimal bytes (type field and data).
  // False and nothing sent beyond PCapPortBufferSize bytes; a character that is no
  // hexadecimal digit raises EConvertError.
  bool SendPacket(std::uint64_t MACID_Destination, std::string_view InputStr);
  // One non-blocking read pass once the adapter has seen a frame; false before that.
  // Received and Data tell whether a frame to FDestMACID from FSourceMACID was taken.
  bool ReceivePacket(std::uint64_t FDestMACID, std::uint64_t FSourceMACID);
  // One read pass over Handle with the port's filters; the last matching frame wins.
  void ReadPass(pcap* Handle);

  std::uint64_t DestMACIDFilter() const { return ADestMACIDFilter; }
  std::uint64_t SourceMACIDFilter() const { return ASourceMACIDFilter; }
  bool Received() const { return AReceived; }
  const AnsiString& Data() const { return AData; }

  // Replaces the adapter as the receiver of sent frames.
  void SetSendFunction(TSendFunction Send) { FSend = std::move(Send); }
  void SetOwnMACID(std::uint64_t MACID) { AMACID = MACID; }

 private:
  static void Handler(unsigned char* User, const pcap_pkthdr* Header, const unsigned char* Bytes);
  void TakeFrame(const unsigned char* Bytes, unsigned Length);

  std::uint8_t PortBuffer[PCapPortBufferSize] = {};
  pcap* APCap = nullptr;
  std::uint64_t AMACID = 0;
  std::uint64_t ADestMACIDFilter = 0;
  std::uint64_t ASourceMACIDFilter = 0;
  bool AReceived = false;
  AnsiString AData;
  TSendFunction FSend;
};

// The low Size bytes of Value as hexadecimal, two upper-case digits per byte, the most
// significant first.
AnsiString IntToStrWithSize(std::uint64_t Value, int Size);
// The six bytes of Interface's hardware address; 0 when it has none.
std::uint64_t InterfaceMACID(const AnsiString& Interface);
// The names of the adapters the library can capture on, joined by AdapterNameSeparator;
// raises the library's text when it cannot list them.
AnsiString GetAdapterNames();

}  // namespace vt
