// The raw Ethernet port's frame filter over captured frames of any length and content.
// The input's first 12 bytes are the destination and source filters, the rest a list of
// frames (a length byte, then that many bytes); the frames go through a savefile in
// memory, so the library reads them as it reads an adapter. The port must take exactly
// the last frame whose first 12 bytes are the filters, whole, as upper-case text.
#include <pcap/pcap.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "FuzzEntries.h"
#include "comm/ports/PCapPort.h"

namespace vt {

namespace {

constexpr std::size_t FilterSize = 12;

std::uint64_t MACAt(const std::string& Bytes, std::size_t At) {
  std::uint64_t mac = 0;
  for (std::size_t i = At; i < At + 6; ++i) mac = (mac << 8) | static_cast<std::uint8_t>(Bytes[i]);
  return mac;
}

std::vector<std::string> Frames(const std::string& List) {
  std::vector<std::string> frames;
  for (std::size_t at = 0; at < List.size();) {
    const std::size_t n = static_cast<std::uint8_t>(List[at++]);
    frames.push_back(List.substr(at, n));
    at += n;
  }
  return frames;
}

// A savefile of the frames, as the library writes one.
std::string Savefile(const std::vector<std::string>& Frames) {
  char* data = nullptr;
  std::size_t size = 0;
  FILE* file = open_memstream(&data, &size);
  pcap_t* dead = pcap_open_dead(DLT_EN10MB, 65535);
  pcap_dumper_t* dumper = pcap_dump_fopen(dead, file);
  for (const std::string& f : Frames) {
    pcap_pkthdr header{};
    header.caplen = header.len = static_cast<bpf_u_int32>(f.size());
    pcap_dump(reinterpret_cast<unsigned char*>(dumper), &header, reinterpret_cast<const unsigned char*>(f.data()));
  }
  pcap_dump_close(dumper);  // closes the stream
  pcap_close(dead);
  std::string bytes(data, size);
  std::free(data);
  return bytes;
}

}  // namespace

int FuzzPCapFrames(const std::uint8_t* Data, std::size_t Size) {
  if (Size < FilterSize) return 0;
  const std::string input(reinterpret_cast<const char*>(Data), Size);
  const std::vector<std::string> frames = Frames(input.substr(FilterSize));
  std::string saved = Savefile(frames);
  FILE* file = fmemopen(saved.data(), saved.size(), "rb");
  char error[PCAP_ERRBUF_SIZE] = {};
  pcap_t* handle = pcap_fopen_offline(file, error);
  if (!handle) throw std::logic_error(std::string("savefile not read: ") + error);
  TPCapPort port;
  port.ReceivePacket(MACAt(input, 0), MACAt(input, 6));
  port.ReadPass(handle);
  pcap_close(handle);  // closes the stream
  const std::string filters = input.substr(0, FilterSize);
  std::string expected;
  bool matched = false;
  for (const std::string& f : frames)
    if (f.size() >= FilterSize && f.compare(0, FilterSize, filters) == 0) {
      matched = true;
      expected.clear();
      for (const char c : f) expected += IntToStrWithSize(static_cast<std::uint8_t>(c), 1);
    }
  if (port.Received() != matched || (matched && port.Data() != expected))
    throw std::logic_error("the filter took another frame: " + port.Data());
  return 0;
}

}  // namespace vt
