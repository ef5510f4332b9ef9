// See LoaderFixture.h.
#include "LoaderFixture.h"

#include "DriveValues.h"
#include "devices/DeviceManager.h"
#include "runtime/coding/Conversions.h"
#include "sl/values/Scalars.h"

using namespace vt;

// Builds the world the loader tests run in and makes the flash images and Intel-HEX texts they
// load. SetUp registers the service class under the name by which StartLoader later creates it.
// StartSim has to run before Flash, which reads through Sim without a check. HexText puts its text
// together from HexRecord's lines.
void LoaderFixture::SetUp() {
  TalkServiceFixture::SetUp();
  DeviceManager()->RegisterServiceClass("LoaderService", DeviceServiceClassOf<TLoaderService>());
}

void LoaderFixture::TearDown() {
  // The base fixture is torn down first, while drivesim still exists; Sim goes last.
  TalkServiceFixture::TearDown();
  Sim.reset();
}

void LoaderFixture::StartSim(std::vector<std::string> Options) {
  Sim = std::make_unique<drivesim::TDriveSim>(Options);
}

TLoaderService* LoaderFixture::StartLoader(const TLink& Link, bool Offline) {
  TBasicTalkService* talk = NewService(Link, "guest", "");
  if (Offline) talk->Device()->SetDeviceType(dtOffline);
  auto settings = MakeRef<TSLDictionary>();
  settings->AddObject(u"Name", new TSLString(false, u"LoaderService"));
  auto* loader = static_cast<TLoaderService*>(talk->Device()->CreateService("LoaderService", settings.get()));
  // An offline device is expected to go straight to dsStarted, an online one to pass through
  // dsStarting.
  StartUp(talk, Offline ? std::vector<TDeviceServiceStatus>{dsStarted} : std::vector{dsStarting, dsStarted});
  bool wait = false;
  for (int i = 0; i < 2; ++i) loader->StartUp(wait);
  EXPECT_EQ(loader->ServiceStatus(), dsStarted);
  return loader;
}

std::string LoaderFixture::Flash(const std::string& Drive, std::uint32_t Address, std::size_t Count) {
  return test::DriveMemory(*Sim, Drive, "flash", Address, Count);
}

std::string ImageBytes(std::size_t Size, int Seed) {
  std::string bytes(Size, '\0');
  // The term i / 256 shifts the pattern by one every 256 bytes, so equal offsets in neighbouring
  // pages differ: with Seed 5, byte 0 is 5 and byte 256 is 6.
  for (std::size_t i = 0; i < Size; ++i) bytes[i] = static_cast<char>((i * 13 + i / 256 + Seed) & 0xFF);
  return bytes;
}

std::string HexRecord(std::uint8_t Type, std::uint16_t Address, const std::string& Data) {
  // The length takes one byte, so Data may hold at most 255 bytes.
  std::string record(1, static_cast<char>(Data.size()));
  record += static_cast<char>(Address >> 8);
  record += static_cast<char>(Address & 0xFF);
  record += static_cast<char>(Type);
  record += Data;
  std::uint8_t sum = 0;
  for (char c : record) sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(c));
  // The checksum makes all bytes of the record add up to 0 modulo 256: the end record 00 00 00 01
  // gets FF.
  record += static_cast<char>(-sum);
  std::string text = ":" + StrToBuf(record);
  std::erase(text, ' ');
  return text;
}

std::string HexText(std::uint32_t Address, const std::string& Image, std::uint32_t AddressStep) {
  const std::string upper{static_cast<char>(Address >> 24), static_cast<char>((Address >> 16) & 0xFF)};
  std::string text = HexRecord(0x04, 0, upper) + "\r\n";
  // Only the lower 16 bits go into the data records, and the upper half is written once, so the
  // image's addresses have to stay within one 64 K range.
  std::uint32_t at = Address & 0xFFFF;
  for (std::size_t i = 0; i < Image.size(); i += 16, at += AddressStep)
    text += HexRecord(0x00, static_cast<std::uint16_t>(at), Image.substr(i, 16)) + "\r\n";
  return text + HexRecord(0x01, 0, "") + "\r\n";
}
