// The block transfer script classes; see BlockTransferScripts.h.
#include "scripting/BlockTransferScripts.h"

#include "comm/client/BasicTalkService.h"
#include "comm/client/TalkInterface.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/NumberText.h"
#include "runtime/coding/Conversions.h"
#include "scripting/ScriptingLimits.h"

namespace vt {

// Lets scripts move whole blocks of bytes through a device's block transfers. The method tables at
// the end map script names to object methods, which pop their arguments from the stack top
// downwards, check byte counts and hand the work to the transfer object. Calls that wait go
// through Run, which arms the waiter before executing, and the transfer's OnResponse completes
// that same operation. On the reading side GetData starts again from the first byte, while
// GetBinData and GetHexData take the next bytes. On the writing side data is appended to a
// prepared transfer and goes out on Execute or WriteBlock.
std::string HexToBin(std::string_view Text) {
  if (Text.size() % 2 != 0) throw Exception("HexToBin: length of String must be a multiple of 2");
  std::string bytes(Text.size() / 2, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const int high = HexDigitValue(Text[2 * i]);
    const int low = HexDigitValue(Text[2 * i + 1]);
    // One bad pair abandons the whole conversion, so a caller gets either all the bytes or none.
    if (high < 0 || low < 0)
      throw EConvertError(Format("'$%s' is not a valid integer value", std::string(Text.substr(2 * i, 2))));
    // "4F" gives 4 * 16 + 15 = 79.
    bytes[i] = static_cast<char>(high * 16 + low);
  }
  return bytes;
}

std::string BinToHex(std::string_view Bytes) {
  std::string text;
  text.reserve(Bytes.size() * 2);
  for (const unsigned char c : Bytes) AppendHexByte(text, c);
  return text;
}

std::vector<std::uint16_t> WordsOf(std::string_view Bytes) {
  std::vector<std::uint16_t> words(Bytes.size() / 2);
  // The bytes 34 12 (hexadecimal) give 0x34 | 0x12 << 8 = 0x1234. Without the unsigned casts a low
  // byte of 0x80 or more could be sign-extended and overwrite the high byte.
  for (std::size_t i = 0; i < words.size(); ++i)
    words[i] = static_cast<std::uint16_t>(static_cast<unsigned char>(Bytes[2 * i]) |
                                          static_cast<unsigned char>(Bytes[2 * i + 1]) << 8);
  return words;
}

// ---- What the three share ----

TTalkBlockTransfer::TTalkBlockTransfer(const std::string& DeviceName, std::unique_ptr<TBlockTransfer> Transfer)
    : TalkService(BasicTalkServiceOf(DeviceName)), FTransfer(std::move(Transfer)) {
  // FOperation is read when the response comes, not when the callback is set, so one callback
  // serves the operations of successive runs.
  FTransfer->OnResponse = [this](TBlockTransfer*) { Waiter().Complete(FOperation); };
}

// The transfer is destroyed only after this body, so the callback, which holds this, is taken away
// first.
TTalkBlockTransfer::~TTalkBlockTransfer() { FTransfer->OnResponse = nullptr; }

// The check is made on the 64-bit value before narrowing; a count of -1 would otherwise become
// 4294967295. Both 0 and the limit itself pass.
std::uint32_t TTalkBlockTransfer::ByteCount(std::int64_t Count, const char* Method) const {
  if (Count < 0 || Count > kMaxScriptBlockBytes)
    throw Exception(Format("%s.%s: byte count %d out of range", FTransfer->ClassName(), Method, Count));
  return static_cast<std::uint32_t>(Count);
}

// ---- Readers ----

TTalkBlockReader::TTalkBlockReader(const std::string& DeviceName)
    : TTalkBlockReader(DeviceName, std::make_unique<TBlockReader>()) {}

TTalkBlockReader::TTalkBlockReader(const std::string& DeviceName, std::unique_ptr<TBlockReader> Reader)
    : TTalkBlockTransfer(DeviceName, std::move(Reader)) {}

// Differs from the plain reader only in the transfer object it hands down; the calls are the same.
TTalkFlashBlockReader::TTalkFlashBlockReader(const std::string& DeviceName)
    : TTalkBlockReader(DeviceName, std::make_unique<TFlashBlockReader>()) {}

// Factor: bytes per counted unit (2 for words).
void TTalkBlockReader::Put(TContextInterface* Ci, std::uint32_t Factor, const char* Method) {
  // The count lies on top of the stack, the address below it.
  const std::int64_t count = PopLongint(Ci);
  const auto address = static_cast<std::uint32_t>(PopLongint(Ci));
  // A count above the limit is passed on unmultiplied, because ByteCount refuses it anyway and the
  // product could overflow. Otherwise 10 words with Factor 2 make 20 bytes.
  const std::uint32_t bytes = ByteCount(count > kMaxScriptBlockBytes ? count : count * Factor, Method);
  Reader().Put(TalkService, address, bytes);
}

void TTalkBlockReader::ReadBlock(TContextInterface* Ci) {
  // The pops belong inside the lambda: Run skips it on the run after the wait, when the arguments
  // are already gone from the stack.
  Run(Ci, [this](TContextInterface* C) { Put(C, 2, "ReadBlock"); });
}

// Factor 1, because this count is in bytes, unlike ReadBlock's count of words. A later Execute
// sends the request.
void TTalkBlockReader::Setup(TContextInterface* Ci) { Put(Ci, 1, "Setup"); }

std::vector<std::uint16_t> ReadWords(TBlockReader& Reader) {
  if (Reader.GetResult() != 0) return {};
  // Goes back to the first byte, so the words are complete even if GetBinData or GetHexData has
  // already taken some.
  Reader.Reset();
  // Rounds down to whole words: a size of 7 asks for 6 bytes and gives 3 words.
  return WordsOf(Reader.GetData(Reader.GetSize() / 2 * 2));
}

// The words are pushed in order and their number last, on top, for "carr" to build the array.
// After a failure only the 0 is pushed.
void TTalkBlockReader::PushWords(TContextInterface* Ci) {
  const std::vector<std::uint16_t> words = ReadWords(Reader());
  for (const std::uint16_t word : words) PushLongint(Ci, word);
  PushLongint(Ci, static_cast<std::int64_t>(words.size()));
  ExecuteName(Ci, "carr");
}

std::string TTalkBlockReader::Bytes(std::int64_t Count) { return Reader().GetData(ByteCount(Count, "GetData")); }

// ---- Writer ----

TTalkBlockWriter::TTalkBlockWriter(const std::string& DeviceName)
    : TTalkBlockTransfer(DeviceName, std::make_unique<TBlockWriter>()) {}

// The flash flag is on top and the address below it, so the flag needs a statement of its own to
// be popped first.
void TTalkBlockWriter::Put(TContextInterface* Ci) {
  const bool flash = PopBoolean(Ci);
  Writer().Put(TalkService, static_cast<std::uint32_t>(PopLongint(Ci)), flash);
}

void TTalkBlockWriter::PutEnc(TContextInterface* Ci) {
  Writer().PutEnc(TalkService, static_cast<std::uint32_t>(PopLongint(Ci)));
}

// The writer is prepared before the text is converted, as the script expects of a
// failed conversion: cleared and ready, nothing sent.
void TTalkBlockWriter::WriteBlock(TContextInterface* Ci) {
  Run(Ci, [this](TContextInterface* C) {
    const bool flash = PopBoolean(C);
    const std::string text = PopString(C);
    Writer().Put(TalkService, static_cast<std::uint32_t>(PopLongint(C)), flash);
    // An exception here leaves Run before it arms the waiter or calls Execute.
    Append(HexToBin(text));
  });
}

// ---- The method tables ----

namespace {

using TCi = TContextInterface;
using TReader = TTalkBlockReader;
using TWriter = TTalkBlockWriter;

// The readers' table, but for the name of id 2.
std::vector<TTalkBlkRdScriptClass::TMethod> ReaderMethods(const char* ReadName) {
  // The position in the list, counted from 0, is the id spoken of above (ReadName is 2), so
  // inserting or reordering entries would shift the ids.
  return {
      {"GetData", [](TReader& self, TCi* ci) { self.PushWords(ci); }},
      {"GetResult", [](TReader& self, TCi* ci) { PushLongint(ci, self.Result()); }},
      {ReadName, [](TReader& self, TCi* ci) { self.ReadBlock(ci); }},
      {"Reset", [](TReader& self, TCi*) { self.Reset(); }},
      {"GetBinData", [](TReader& self, TCi* ci) { PushString(ci, self.Bytes(PopLongint(ci))); }},
      {"GetHexData", [](TReader& self, TCi* ci) { PushString(ci, BinToHex(self.Bytes(PopLongint(ci)))); }},
      {"GetSize", [](TReader& self, TCi* ci) { PushLongint(ci, self.Size()); }},
      {"Setup", [](TReader& self, TCi* ci) { self.Setup(ci); }},
      {"Execute", [](TReader& self, TCi* ci) { self.Execute(ci); }},
  };
}

}  // namespace

const std::vector<TTalkBlkRdScriptClass::TMethod>& TTalkBlkRdScriptClass::Methods() const {
  static const std::vector<TMethod> methods = ReaderMethods("ReadBlock");
  return methods;
}

const std::vector<TTalkFlashBlkRdScriptClass::TMethod>& TTalkFlashBlkRdScriptClass::Methods() const {
  // The flash class reuses the reader's methods; the different transfer comes from its NewObject.
  static const std::vector<TMethod> methods = ReaderMethods("ReadFlashBlock");
  return methods;
}

const std::vector<TTalkBlkWrScriptClass::TMethod>& TTalkBlkWrScriptClass::Methods() const {
  // PutData and PutHexData both take hexadecimal text, while PutBinData appends the string's bytes
  // unconverted.
  static const std::vector<TMethod> methods = {
      {"GetResult", [](TWriter& self, TCi* ci) { PushLongint(ci, self.Result()); }},
      {"WriteBlock", [](TWriter& self, TCi* ci) { self.WriteBlock(ci); }},
      {"Clear", [](TWriter& self, TCi*) { self.Clear(); }},
      {"Put", [](TWriter& self, TCi* ci) { self.Put(ci); }},
      {"PutData", [](TWriter& self, TCi* ci) { self.Append(HexToBin(PopString(ci))); }},
      {"Execute", [](TWriter& self, TCi* ci) { self.Execute(ci); }},
      {"PutBinData", [](TWriter& self, TCi* ci) { self.Append(PopString(ci)); }},
      {"PutHexData", [](TWriter& self, TCi* ci) { self.Append(HexToBin(PopString(ci))); }},
      {"GetSize", [](TWriter& self, TCi* ci) { PushLongint(ci, self.Size()); }},
      {"GetNextAddress", [](TWriter& self, TCi* ci) { PushLongint(ci, self.NextAddress()); }},
      {"PutEnc", [](TWriter& self, TCi* ci) { self.PutEnc(ci); }},
  };
  return methods;
}

}  // namespace vt
