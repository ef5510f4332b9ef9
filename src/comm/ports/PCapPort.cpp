// The packet-capture port; see PCapPort.h.
#include "comm/ports/PCapPort.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <pcap/pcap.h>
#include <sys/socket.h>

#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/NumberText.h"
#include "runtime/coding/Conversions.h"

namespace vt {

namespace {

// Exchanges raw Ethernet frames through libpcap, with their contents as hex text. OpenPort keeps
// the capture handle and the adapter's MAC, which SendPacket puts into each frame as its source
// address. ReceivePacket stores two address filters and runs one read pass, in which libpcap calls
// back into the object and a matching frame is left in AData.
constexpr int MacSize = 6;

int HexDigit(char C) {
  const int digit = HexDigitValue(C);
  if (digit < 0) throw EConvertError(Format("'%c' is not a valid hexadecimal digit", C));
  return digit;
}

// The first byte ends up most significant: 02 00 00 00 00 01 gives 0x020000000001, the order
// IntToStrWithSize writes back.
std::uint64_t MacAt(const unsigned char* Bytes) {
  std::uint64_t mac = 0;
  for (int i = 0; i < MacSize; ++i) mac = (mac << 8) | Bytes[i];
  return mac;
}

}  // namespace

// Writes the highest byte first, padded to Size bytes: 0x1234 with Size 3 gives "001234". Bytes
// from the ninth up are written as zero, since shifting a 64-bit value by 64 or more is undefined.
AnsiString IntToStrWithSize(std::uint64_t Value, int Size) {
  AnsiString text;
  for (int i = Size - 1; i >= 0; --i) AppendHexByte(text, i < 8 ? static_cast<std::uint8_t>(Value >> (8 * i)) : 0);
  return text;
}

std::uint64_t InterfaceMACID(const AnsiString& Interface) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return 0;
  std::uint64_t mac = 0;
  for (const ifaddrs* a = list; a; a = a->ifa_next) {
    // An interface is listed once per address family, and ifa_addr may be null; only the AF_PACKET
    // entry carries the hardware address.
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET || Interface != a->ifa_name) continue;
    const auto* link = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
    if (link->sll_halen == MacSize) mac = MacAt(link->sll_addr);
  }
  freeifaddrs(list);
  return mac;
}

AnsiString GetAdapterNames() {
  char error[PCAP_ERRBUF_SIZE] = {};
  pcap_if_t* list = nullptr;
  if (pcap_findalldevs(&list, error) != 0) throw Exception(error);
  AnsiString names;
  for (const pcap_if_t* device = list; device; device = device->next) {
    if (!names.empty()) names += AdapterNameSeparator;
    names += device->name;
  }
  pcap_freealldevs(list);
  return names;
}

TPCapPort::TPCapPort() {
  // APCap is read at each call, so sending after ClosePort returns false.
  FSend = [this](const std::uint8_t* Data, int Size) {
    return APCap && pcap_sendpacket(APCap, Data, Size) == 0;
  };
}

TPCapPort::~TPCapPort() { ClosePort(); }

bool TPCapPort::OpenPort(const AnsiString& Device, int SnapLen, AnsiString& ErrStr, std::uint64_t& FMACID) {
  ClosePort();
  char error[PCAP_ERRBUF_SIZE] = {};
  pcap_t* handle = pcap_create(Device.c_str(), error);
  if (!handle) {
    ErrStr = error;
    return false;
  }
  // libpcap accepts these options only between pcap_create and pcap_activate.
  pcap_set_snaplen(handle, SnapLen);
  pcap_set_promisc(handle, 1);
  pcap_set_immediate_mode(handle, 1);
  // Reads never wait: a script or dialog on the GUI thread asks again when it wants.
  if (pcap_activate(handle) < 0 || pcap_setnonblock(handle, 1, error) != 0) {
    // A failed activation leaves its text in the handle, not in error, so it must be copied before
    // pcap_close.
    ErrStr = error[0] ? AnsiString(error) : AnsiString(pcap_geterr(handle));
    pcap_close(handle);
    return false;
  }
  APCap = handle;
  AMACID = InterfaceMACID(Device);
  if (AMACID == 0) {
    ErrStr = "Failed to get adaptor MAC";
    return false;
  }
  FMACID = AMACID;
  return true;
}

void TPCapPort::ClosePort() {
  if (APCap) pcap_close(APCap);
  APCap = nullptr;
}

bool TPCapPort::SendPacket(std::uint64_t MACID_Destination, std::string_view InputStr) {
  const AnsiString text = IntToStrWithSize(MACID_Destination, MacSize) + IntToStrWithSize(AMACID, MacSize) +
                          AnsiString(InputStr);
  // Two digits make a byte: the addresses take 24 digits, so a four-digit InputStr gives 14 bytes.
  const int n = static_cast<int>(text.size() / 2);
  if (n > PCapPortBufferSize) return false;
  for (int i = 0; i < n; ++i)
    PortBuffer[i] = static_cast<std::uint8_t>(HexDigit(text[2 * i]) * 16 + HexDigit(text[2 * i + 1]));
  return FSend(PortBuffer, n);
}

bool TPCapPort::ReceivePacket(std::uint64_t FDestMACID, std::uint64_t FSourceMACID) {
  AReceived = false;
  ADestMACIDFilter = FDestMACID;
  ASourceMACIDFilter = FSourceMACID;
  pcap_stat statistics{};
  if (!APCap || pcap_stats(APCap, &statistics) != 0 || statistics.ps_recv == 0) return false;
  ReadPass(APCap);
  // True says only that a pass ran; AReceived tells whether a frame matched.
  return true;
}

void TPCapPort::ReadPass(pcap_t* Handle) {
  // The C callback has no object, so this travels as the user pointer.
  pcap_dispatch(Handle, -1, &TPCapPort::Handler, reinterpret_cast<unsigned char*>(this));
}

void TPCapPort::Handler(unsigned char* User, const pcap_pkthdr* Header, const unsigned char* Bytes) {
  reinterpret_cast<TPCapPort*>(User)->TakeFrame(Bytes, Header->caplen);
}

void TPCapPort::TakeFrame(const unsigned char* Bytes, unsigned Length) {
  if (Length < 2 * MacSize) return;
  if (MacAt(Bytes) != ADestMACIDFilter || MacAt(Bytes + MacSize) != ASourceMACIDFilter) return;
  AReceived = true;
  // Each match replaces the one before, so the last matching frame of a pass remains.
  AData.clear();
  for (unsigned i = 0; i < Length; ++i) AData += IntToStrWithSize(Bytes[i], 1);
}

}  // namespace vt
