// The block scripts' conversions and the readers' getters under arbitrary input. The
// first byte chooses. Even: the rest is hexadecimal text for HexToBin, which gives half
// its length in bytes that BinToHex writes back as the text in upper case, or refuses an
// odd length or a pair that is not hexadecimal. Odd: a read (bit 1: D 4, else D 2; the
// second byte: words to read) whose answer frames follow, each a length byte and that
// many bytes (command, status, data); the words and the hexadecimal text the getters
// give hold no byte the answers did not carry, and nothing after a failed answer.
#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>
#include <vector>

#include "FuzzEntries.h"
#include "FuzzSupport.h"
#include "comm/client/BasicTalkService.h"
#include "comm/client/TalkActor.h"
#include "comm/client/TalkClient.h"
#include "comm/client/TelegramPatterns.h"
#include "devices/DeviceManager.h"
#include "platform/Exceptions.h"
#include "runtime/messages/Messages.h"
#include "runtime/tasks/Tasks.h"
#include "scripting/BlockTransferScripts.h"
#include "sl/values/Scalars.h"

namespace vt {

namespace {

void FuzzHexText(const std::string& Text) {
  std::string bytes;
  try {
    bytes = HexToBin(Text);
  } catch (const Exception&) {
    const bool hex = std::all_of(Text.begin(), Text.end(), [](unsigned char c) { return std::isxdigit(c); });
    Check(Text.size() % 2 != 0 || !hex, "hexadecimal text refused");
    return;
  }
  std::string upper = Text;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  Check(bytes.size() * 2 == Text.size() && BinToHex(bytes) == upper, "the text does not come back");
}

// A talk service online with the given data size, without a link.
class TFuzzTalkService final : public TBasicTalkService {
 public:
  using TBasicTalkService::TBasicTalkService;
  void GoOnline(std::uint8_t DataSize) {
    SetAddrFieldSize(3);
    SetDataFieldSize(DataSize);
    SetAddrIncrement(1);
  }
  bool DeviceOnline() const override { return true; }
  std::uint8_t MaxBufferSize() const override { return 64; }
};

// A reader whose answers are given, not fetched.
class TFuzzReader final : public TBlockReader {
 public:
  void Answer(const std::vector<std::string>& Frames) {
    Actor->Reset();
    for (int i = 0; i < Actor->Count(); ++i) {
      TGetBlockPattern::Kind.GetResponseFrameData(i < static_cast<int>(Frames.size()) ? Frames[i] : "", *Actor);
      if (i + 1 < Actor->Count()) Actor->Next();
    }
    Actor->Reset();  // as the answers arrive: read from the first
    ActorResponse(Actor.get());
  }
};

// The runtime, the talk client and one device with its talk service, for one input.
class TFuzzLink {
 public:
  TFuzzLink() {
    MxCreateMainScheduler();
    MxCreateBufferSegmentPool();
    MxCreateMessagePool();
    MxCreateMessageDispatcher();
    CreateTalkClient();
    FDevices = FuzzDeviceProfiles();
    CreateDeviceManager(FDevices.get());
    DeviceManager()->RegisterServiceClass("TalkService", DeviceServiceClassOf<TFuzzTalkService>());
    auto settings = MakeRef<TSLDictionary>();
    settings->AddObject(u"Name", new TSLString(false, u"TalkService"));
    Service = static_cast<TFuzzTalkService*>(
        DeviceManager()->CreateDevice("BOX1", "Fuzz")->CreateService("TalkService", settings.get()));
  }
  ~TFuzzLink() {
    FreeDeviceManager();
    FreeTalkClient();
    FDevices.reset();
    MxFreeMessageDispatcher();
    MxFreeMessagePool();
    MxFreeBufferSegmentPool();
    MxFreeMainScheduler();
  }
  TFuzzLink(const TFuzzLink&) = delete;
  TFuzzLink& operator=(const TFuzzLink&) = delete;

  TFuzzTalkService* Service;

 private:
  TRef<TSLDictionary> FDevices;
};

void FuzzRead(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 2) return;
  const std::uint8_t dataSize = Data[0] & 2 ? 4 : 2;
  const std::uint32_t bytes = (Data[1] % 100 + 1) * 2u * dataSize;
  std::vector<std::string> frames;
  std::size_t carried = 0;  // the data bytes the answers hold
  for (std::size_t at = 2; at < Size;) {
    const std::size_t n = std::min<std::size_t>(Data[at], Size - at - 1);
    frames.emplace_back(reinterpret_cast<const char*>(Data + at + 1), n);
    carried += n > 2 ? n - 2 : 0;
    at += n + 1;
  }
  TFuzzLink link;
  link.Service->GoOnline(dataSize);
  TFuzzReader reader;
  reader.Put(link.Service, 0x1000, bytes);
  reader.Answer(frames);
  try {
    const std::vector<std::uint16_t> words = ReadWords(reader);
    Check(reader.GetResult() == 0 ? words.size() * 2 == bytes : words.empty(), "words besides the ones read");
    Check(words.size() * 2 <= carried, "more words than the answers carried");
    reader.Reset();
    const std::string hex = BinToHex(reader.GetData(bytes));
    Check(hex.size() == bytes * 2 && HexToBin(hex).size() == bytes, "hexadecimal text of another length");
  } catch (const Exception&) {
    // Answers shorter than the read: refused, as the getters refuse them to a script.
  }
}

}  // namespace

int FuzzBlockScripts(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 1) return 0;
  if (Data[0] % 2 == 0) FuzzHexText(std::string(reinterpret_cast<const char*>(Data + 1), Size - 1));
  else FuzzRead(Data, Size);
  return 0;
}

}  // namespace vt
