// The script classes "BlockReader", "FlashBlockReader" and "BlockWriter": whole ranges of
// a drive's RAM or flash moved in telegram-sized blocks by the block transfers of the
// device's talk service. A transfer makes the script wait (pattern A) until every answer
// is in; the readers then hand out the bytes as 16-bit words (low byte first), raw bytes
// or hexadecimal text, and the writer takes hexadecimal text or raw bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "devices/services/BlockTransfer.h"
#include "scripting/ScriptObject.h"
#include "sl/SLLimits.h"
#include "sl/interpreter/NativeScriptClass.h"

namespace vt {

// Two hexadecimal digits (either case) per byte, no separators. Raises "HexToBin: length
// of String must be a multiple of 2" for an odd length and "'$xy' is not a valid integer
// value" for a pair that is not hexadecimal.
std::string HexToBin(std::string_view Text);
// Two uppercase hexadecimal digits per byte.
std::string BinToHex(std::string_view Bytes);
// The bytes as 16-bit words, low byte first; an odd last byte is left out.
std::vector<std::uint16_t> WordsOf(std::string_view Bytes);

// The words of a reader's last transfer, from its first answer; none after a failure.
// Answers shorter than asked for raise the reader's error.
std::vector<std::uint16_t> ReadWords(TBlockReader& Reader);

// What the script objects of the three classes share: the device's talk service, the
// transfer, and the script that waits for it. Once the service went with its device,
// the transfer refuses: "device is not online".
class TTalkBlockTransfer : public TScriptObject {
 public:
  std::uint8_t Result() const { return FTransfer->GetResult(); }
  std::uint32_t Size() const { return FTransfer->GetSize(); }
  // Pattern A: on the first run pops the arguments and prepares the transfer (Prepare),
  // then executes it and waits for its answers; a run after the wait does nothing.
  template <class TPrepare>
  void Run(TContextInterface* Ci, TPrepare Prepare) {
    if (GetUserValue(Ci) != 0) return;
    Prepare(Ci);
    FOperation = Waiter().Arm();
    FTransfer->Execute();
    Waiter().WaitAndGoOn(Ci, kNoTimeout);
  }
  // Executes what is prepared (the writer: with what it still holds) and waits.
  void Execute(TContextInterface* Ci) {
    Run(Ci, [](TContextInterface*) {});
  }

 protected:
  // Raises the talk service lookup's errors: an unknown device or service, another class.
  TTalkBlockTransfer(const std::string& DeviceName, std::unique_ptr<TBlockTransfer> Transfer);
  ~TTalkBlockTransfer() override;

  // A script's byte count as the transfer takes it; Method names the refusal.
  std::uint32_t ByteCount(std::int64_t Count, const char* Method) const;

  TServicePtr<TBasicTalkService> TalkService;
  const std::unique_ptr<TBlockTransfer> FTransfer;

 private:
  std::uint64_t FOperation = 0;
};

class TTalkBlockReader : public TTalkBlockTransfer {
 public:
  explicit TTalkBlockReader(const std::string& DeviceName);

  // address words → (pattern A): clears and reads 2 × words bytes.
  void ReadBlock(TContextInterface* Ci);
  // address bytes →: prepares, sends nothing.
  void Setup(TContextInterface* Ci);
  void Reset() { Reader().Reset(); }
  // → array: the words read, from the first; empty after a failed transfer.
  void PushWords(TContextInterface* Ci);
  // The next Count bytes read; fewer left raises the reader's error.
  std::string Bytes(std::int64_t Count);

 protected:
  TTalkBlockReader(const std::string& DeviceName, std::unique_ptr<TBlockReader> Reader);

 private:
  TBlockReader& Reader() const { return static_cast<TBlockReader&>(*FTransfer); }
  void Put(TContextInterface* Ci, std::uint32_t Factor, const char* Method);
};

class TTalkFlashBlockReader : public TTalkBlockReader {
 public:
  explicit TTalkFlashBlockReader(const std::string& DeviceName);
};

class TTalkBlockWriter : public TTalkBlockTransfer {
 public:
  explicit TTalkBlockWriter(const std::string& DeviceName);

  // address text flash → (pattern A): clears, prepares and appends the text's bytes,
  // then writes; a text that does not convert sends nothing.
  void WriteBlock(TContextInterface* Ci);
  // address flash →
  void Put(TContextInterface* Ci);
  void PutEnc(TContextInterface* Ci);
  void Append(std::string_view Bytes) { Writer().PutData(Bytes); }
  void Clear() { Writer().Clear(); }
  std::uint32_t NextAddress() const { return Writer().NextAddress(); }

 private:
  TBlockWriter& Writer() const { return static_cast<TBlockWriter&>(*FTransfer); }
};

// The classes over the objects: each pops the device name at creation.
template <class TObject>
class TTalkBlockScriptClass : public TNativeScriptClass<TObject> {
 protected:
  std::unique_ptr<TObject> NewObject(TContextInterface* Ci) override {
    return std::make_unique<TObject>(PopString(Ci));
  }
};

class TTalkBlkRdScriptClass : public TTalkBlockScriptClass<TTalkBlockReader> {
 protected:
  const std::vector<TMethod>& Methods() const override;
};

class TTalkFlashBlkRdScriptClass : public TTalkBlockScriptClass<TTalkBlockReader> {
 protected:
  const std::vector<TMethod>& Methods() const override;
  std::unique_ptr<TTalkBlockReader> NewObject(TContextInterface* Ci) override {
    return std::make_unique<TTalkFlashBlockReader>(PopString(Ci));
  }
};

class TTalkBlkWrScriptClass : public TTalkBlockScriptClass<TTalkBlockWriter> {
 protected:
  const std::vector<TMethod>& Methods() const override;
};

}  // namespace vt
