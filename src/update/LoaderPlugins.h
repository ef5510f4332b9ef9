// The loader's plug-ins: each turns a client's data into drive requests of one kind. The
// memory writers collect bytes into blocks of up to 512 bytes and write each with a block
// writer (RAM, flash or enciphered flash), the memory reader fills the client's buffers
// with a block reader, and the talk-command plug-in sends one drive command per record.
// Every plug-in works asynchronously: Data starts the requests and returns; the plug-in
// reports each finished step through the response method that Open handed over.
//
// Threads: the GUI thread only; the calls come from the loader service's task and from
// the actors' answers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devices/services/BlockTransfer.h"
#include "platform/TextConversion.h"

namespace vt {

class TBasicTalkService;
class TLoaderPlugin;
class TTalkActor;

using TLoaderPluginResponse = std::function<void(TLoaderPlugin* Sender)>;

class TLoaderPlugin {
 public:
  virtual ~TLoaderPlugin() = default;
  TLoaderPlugin(const TLoaderPlugin&) = delete;
  TLoaderPlugin& operator=(const TLoaderPlugin&) = delete;

  virtual const char* ClassName() const = 0;

  // Raises "<class>.Open: plugin state error" when open or busy; clears the flags.
  virtual void Open(TLoaderPluginResponse RespProc);
  // Ends the job; Abort false sends what is still collected. Raises "<class>.Close:
  // plugin state error" while busy.
  virtual void Close(bool Abort) = 0;
  // One piece of data. Raises "<class>.PutData: plugin state error" while busy or closed.
  virtual void Data(std::uint32_t Address, void* DataPtr, std::uint32_t Size, bool Flush) = 0;

  // Whether its requests change what the drive holds.
  virtual bool ChangesDrive() const { return true; }
  bool OpenFlag() const { return FOpenFlag; }
  bool BusyFlag() const { return FBusyFlag; }
  // Stays set until the next Open.
  bool ErrorFlag() const { return FErrorFlag; }
  const AnsiString& ErrorMsg() const { return FErrorMsg; }

 protected:
  TLoaderPlugin() = default;
  [[noreturn]] void StateError(const char* Method) const;
  void CheckDataAllowed() const;
  void Respond();

  bool FOpenFlag = false;
  bool FBusyFlag = false;
  bool FErrorFlag = false;
  AnsiString FErrorMsg;
  TLoaderPluginResponse FRespProc;
};

// Collects the pieces of consecutive addresses into blocks of MaxBlockSize bytes and
// sends each; an address jump sends the block collected so far. A full block, or one
// sent for a flush, closes the plug-in once it is done: the service opens it again for
// the next data.
class TBlockLoaderPlugin : public TLoaderPlugin {
 public:
  void Open(TLoaderPluginResponse RespProc) override;
  void Close(bool Abort) override;
  void Data(std::uint32_t Address, void* DataPtr, std::uint32_t Size, bool Flush) override;

  // 0 for a writer, 1 for a reader.
  virtual int BlockLoaderType() const = 0;

 protected:
  // The drive's bytes per data word and address units per data word.
  TBlockLoaderPlugin(std::uint32_t ADataWordSize, std::uint32_t AAddrIncrement);

  virtual void SetBlockAddr(std::uint32_t Address) = 0;
  virtual void BlockData(char* Ptr, std::uint32_t Count) = 0;
  virtual void ExecuteBlock() = 0;
  // The block's answer: done, or failed (the job ends).
  void BlockLoaderReady();
  void BlockLoaderError();

 private:
  void CopyDataToBlock();
  void SendBlock();
  bool BlockFull() const { return CurrentCount == MaxBlockSize; }

  std::uint32_t CurrentAddress = 0;
  std::uint32_t CurrentSize = 0;
  char* CurrentPointer = nullptr;
  std::uint32_t CurrentCount = 0;
  bool FlushRequest = false;
  const std::uint32_t MaxBlockSize;
  const std::uint32_t DataWordSize;
  const std::uint32_t AddrIncrement;
};

// "WriteMemory" (RAM), "WriteFlash" and "WriteFlashEnc" (flash, the data enciphered).
class TMemoryWriterPlugin : public TBlockLoaderPlugin {
 public:
  TMemoryWriterPlugin(TBasicTalkService* ATalkService, bool AFlash, bool AEncrypted = false);
  const char* ClassName() const override { return "TMemoryWriterPlugin"; }
  int BlockLoaderType() const override { return 0; }

 protected:
  void SetBlockAddr(std::uint32_t Address) override;
  void BlockData(char* Ptr, std::uint32_t Count) override;
  void ExecuteBlock() override;

 private:
  void BlockWriterResponse();

  TBasicTalkService* const FTalkService;
  TBlockWriter BlockWriter;
  const bool FFlash;
  const bool FEncrypted;
};

// "ReadMemory": each block is one read of the drive's RAM; its bytes go to the targets
// of the pieces it was built from, in order.
class TMemoryReaderPlugin : public TBlockLoaderPlugin {
 public:
  explicit TMemoryReaderPlugin(TBasicTalkService* ATalkService);
  const char* ClassName() const override { return "TMemoryReaderPlugin"; }
  int BlockLoaderType() const override { return 1; }
  bool ChangesDrive() const override { return false; }

 protected:
  void SetBlockAddr(std::uint32_t Address) override;
  void BlockData(char* Ptr, std::uint32_t Count) override;
  void ExecuteBlock() override;

 private:
  struct TTarget {
    char* Ptr;
    std::uint32_t Size;
  };
  void BlockReaderResponse();

  TBasicTalkService* const FTalkService;
  TBlockReader BlockReader;
  std::uint32_t FAddress = 0;
  std::uint32_t FSize = 0;
  std::vector<TTarget> FTargets;  // the client's buffers the block's bytes go to
};

enum TTalkCommand : std::uint8_t {
  tacStopProgram,
  tacStartProgram,
  tacEraseFlash,
  tacGetMemoryWord,
  tacSetMemoryWord,
  tacSetFlashWord,
  tacGetString,
  tacSetString,
};

// One command of the talk-command plug-in, owned by the client; Result (the drive's
// status, 0 ok), and on success Data or Text, are written back.
struct TTalkCommandRecord {
  std::uint8_t Command = tacStopProgram;  // a TTalkCommand
  std::int32_t Address = 0;
  std::int32_t Data = 0;
  AnsiString Text;
  std::uint8_t MaxSize = 0;
  std::uint8_t Result = 0;
};

// "TalkCommand": each Data call carries one TTalkCommandRecord as its DataPtr (address,
// size and flush are not used); every command ends the open state.
class TTalkCommandPlugin : public TLoaderPlugin {
 public:
  explicit TTalkCommandPlugin(TBasicTalkService* ATalkService);
  ~TTalkCommandPlugin() override;
  const char* ClassName() const override { return "TTalkCommandPlugin"; }

  void Close(bool Abort) override;
  void Data(std::uint32_t Address, void* DataPtr, std::uint32_t Size, bool Flush) override;

 private:
  // Puts the command's request; false for a command the plug-in does not know.
  bool PutCommand(const TTalkCommandRecord& Cmd);
  void TalkActorResponse(TTalkActor* A);

  TBasicTalkService* const FTalkService;
  std::unique_ptr<TTalkActor> Actor;
  TTalkCommandRecord* FCmdPtr = nullptr;
};

}  // namespace vt
