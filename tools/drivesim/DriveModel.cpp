// The drive's side of the telegrams; see DriveModel.h.
#include "DriveModel.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include "CorrectionTables.h"
#include "CommandTableMemory.h"
#include "CurveMemory.h"
#include "FrameLog.h"
#include "ProcessImage.h"

namespace drivesim {

// The fields of a request after its command byte; a field beyond the end marks the
// request short.
class TDriveModel::TFields {
 public:
  // A and D are the sizes in bytes of an address and a data word, as the login answer announces
  // them. The view points into the request, so the request must outlive this object.
  TFields(std::string_view Fields, int A, int D) : FRest(Fields), FA(A), FD(D) {}
  std::uint32_t Int(int Size) {
    // A field that does not fit gives 0, sets Short and drops what is left. With 3 bytes left,
    // Int(4) gives 0, and a following Byte() gives 0 too instead of picking up one of the 3 bytes.
    if (FRest.size() < static_cast<std::size_t>(Size)) {
      Short = true;
      FRest = {};
      return 0;
    }
    const std::uint32_t v = GetLittleEndian(FRest, Size);
    FRest.remove_prefix(Size);
    return v;
  }
  std::uint32_t Byte() { return Int(1); }
  std::uint32_t Word16() { return Int(2); }
  std::uint32_t Addr() { return Int(FA); }
  std::uint32_t Data() { return Int(FD); }
  // Takes what is left without setting Short: an empty rest counts as a block of no bytes, not as
  // a request cut off.
  std::string_view Rest() { return std::exchange(FRest, {}); }
  bool Short = false;

 private:
  std::string_view FRest;
  const int FA, FD;
};

std::string Reply(char Command, std::uint8_t Status, std::string_view Data) {
  std::string a{Command, static_cast<char>(Status)};
  return a.append(Data);
}

namespace {

// 89 08 <instance>: the instance's parameters back to their defaults.
constexpr char InstanceDefaults = 0x08;
constexpr std::uint8_t SafetyInstance = 4;

// The answer of the sub-command kinds: a length byte and that many bytes.
std::string Counted(char Command, std::string_view Data) {
  // The length goes out as one byte, so Data may hold at most 255 bytes. "Tree2" under 88 becomes
  // 88, StatusOk, 05 and the five letters.
  return Reply(Command, StatusOk, std::string(1, static_cast<char>(Data.size())).append(Data));
}

}  // namespace

// The parts below reach the model's memory through callbacks that capture this, so the model must
// stay at its address for as long as they live. The body fills the flash first and then loads the
// RAM from it, as Reboot does later.
TDriveModel::TDriveModel(const TOptions& Options, std::string LogName)
    : FLogin(Options.Login),
      FBaudMask(Options.BaudMask),
      FLogName(std::move(LogName)),
      FReleaseText(Options.ReleaseText),
      FMacId(Options.MacId),
      FGroup(Options.Group),
      FNodes(SampleFirmware(Options.Release)),
      FState(Options.State),
      FParameters(Options),
      FScope(Options, FParameters,
             {[this](std::uint64_t Byte, std::string_view Bytes) {
                // The scope counts in bytes here, not in drive addresses, so this goes into the
                // map directly and not through ByteOffset.
                for (std::size_t i = 0; i < Bytes.size(); ++i) FRam.Bytes[Byte + i] = Bytes[i];
              },
              [this](std::uint32_t Address, std::size_t Count) { return Read(Address, Count); },
              [this](std::uint64_t Byte) {
                // The reverse of ByteOffset: a byte position divided by the bytes per address.
                // With 4-byte words and an address step of 2, byte 0x20 is address 0x10.
                return static_cast<std::uint32_t>(Byte / (FLogin.DataFieldSize / FLogin.AddrIncrement));
              }}),
      FLogs({[this](std::uint32_t Address, std::string_view Bytes) { Write(Address, Bytes); },
             [this](std::uint32_t Address, std::size_t Count) { return Read(Address, Count); },
             [this] { return FParameters.Clock().Milliseconds(); },
             [this](std::size_t Bytes) {
               return static_cast<std::uint32_t>(Bytes / (FLogin.DataFieldSize / FLogin.AddrIncrement));
             }}),
      FMeasurement(FState, FParameters,
                   [this](std::uint32_t Address, std::string_view Bytes) { Write(Address, Bytes); }) {
  // Reads the curve block anew at each call, so a curve the client has just written counts before
  // it is saved.
  FParameters.SetCurveSource([this](int ID) { return TimeCurve(Read(CurveBlockAddress, CurveBlockSize), ID); });
  FParameters.SetTableSource([this](int Entry) {
    // Entries count from 1: entry 1 starts at byte 0, entry 3 at twice the entry size. Entry 0 or
    // one beyond the table would make substr throw.
    return Read(CommandTableAddress, CommandTableSize)
        .substr(static_cast<std::size_t>(Entry - 1) * CommandTableEntrySize, CommandTableEntrySize);
  });
  // Keeps a changed table outside the RAM, where LoadCorrectionTables finds it again after a
  // reboot.
  FMeasurement.OnRomTable = [this](std::uint32_t Address, const std::string& Bytes) { FRomTables[Address] = Bytes; };
  // The program nodes of the sample go before the extra nodes are added, so a program node given
  // in the options stays.
  if (!Options.ProgramNode)
    std::erase_if(FNodes, [](const TInfoNode& Node) { return Node.FileType == FileTypeProgram; });
  FNodes.insert(FNodes.end(), Options.ExtraNodes.begin(), Options.ExtraNodes.end());
  // Bytes given on the command line lie over the sample table.
  Write(FFlash, CommandTableAddress, CommandTableImage(SampleCommandTable()));
  for (const auto& [address, bytes] : Options.FlashBytes) Write(FFlash, address, bytes);
  LoadReleaseText();
  LoadInfoNodes();
  Write(FFlash, CurveBlockAddress, CurveBlock(SampleCurves()));
  LoadCurves();
  FRomTables[RelTableRomAddress] = TableBytes(SampleReluctance());
  FRomTables[FrictTableRomAddress] = TableBytes(SampleFriction());
  LoadCorrectionTables();
  LoadCommandTable();
  // Decides for the model's lifetime: LoadProcessCurve returns at once for other releases, here
  // and at each reboot.
  FProcessCurve = Options.Release == TRelease::ProcMon;
  LoadProcessCurve();
  // Entries given on the command line are in the logs from the start.
  TakeLogControls();
  // Other protocol versions leave FSafety empty. Code that uses it has to test it first, and
  // Answer refuses 99 and 9A without it.
  if (FLogin.ProtocolVersion == 0x70 || FLogin.ProtocolVersion == 0x90) FSafety.emplace(Options, FLogName, FState);
}

void TDriveModel::DumpSafety() const {
  if (FSafety) FSafety->Dump();
}

// Loses what was written to the RAM but not saved. The RAM must be cleared before the loads: they
// copy over just the bytes the flash holds, and old bytes would show through the gaps. The flash
// and FRomTables are kept, since the loads draw on them.
void TDriveModel::Reboot() {
  FRam.Bytes.clear();
  FLogs.Clear();
  LoadReleaseText();
  LoadInfoNodes();
  LoadCurves();
  LoadCommandTable();
  LoadProcessCurve();
  LoadCorrectionTables();
  FParameters.Reboot();
  FScope.Reboot();
}

void TDriveModel::LoadCorrectionTables() {
  for (const auto& [rom, ram] : {std::pair{RelTableRomAddress, RelTableRamAddress},
                                 std::pair{FrictTableRomAddress, FrictTableRamAddress}}) {
    // The constructor has to fill FRomTables for both addresses first; for a missing one,
    // operator[] would quietly insert an empty table.
    const std::string& table = FRomTables[rom];
    const auto write = [this](std::uint32_t Address, std::string_view Bytes) { Write(Address, Bytes); };
    // The same bytes go to both addresses, so the client finds equal tables there until one of
    // them is written.
    PlaceTable(write, rom, table);
    PlaceTable(write, ram, table);
  }
}

// Address is a drive address, Count a number of bytes. Bytes that From has never had written are
// skipped, and To keeps its own there; a caller that wants an exact image must empty the range in
// To first.
void TDriveModel::CopyBytes(const TMemory& From, TMemory& To, std::uint32_t Address, std::size_t Count) {
  const std::uint64_t first = ByteOffset(Address);
  for (const auto& [at, byte] : From.Bytes)
    if (at >= first && at < first + Count) To.Bytes[at] = byte;
}

void TDriveModel::LoadCurves() { CopyBytes(FFlash, FRam, CurveBlockAddress, CurveBlockSize); }

void TDriveModel::SaveCurves() { SaveToFlash(CurveBlockAddress, CurveBlockSize); }

void TDriveModel::LoadCommandTable() { CopyBytes(FFlash, FRam, CommandTableAddress, CommandTableSize); }

// A save the faults let follow a reboot copies the flash's old block back onto itself,
// as a drive that lost its RAM between the block writes and the save.
void TDriveModel::SaveBlock(std::uint8_t Command, std::uint8_t Sub) {
  const bool curves = Command == 0x90 && Sub == CurveSaveSubCommand;
  // Other sub-commands save nothing, yet OtherAnswer still reports them as done.
  if (!curves && !(Command == 0x94 && Sub == CommandTableSaveSubCommand)) return;
  if (NextFault(FState.RebootBeforeSaveNext)) {
    Reboot();
    LogFrame(FLogName, "reboot", "");
  }
  if (curves)
    SaveCurves();
  else
    SaveToFlash(CommandTableAddress, CommandTableSize);
}

void TDriveModel::SaveToFlash(std::uint32_t Address, std::size_t Count) {
  const std::uint64_t first = ByteOffset(Address);
  // Without the erase, flash bytes for which the RAM holds nothing would survive the save, because
  // CopyBytes skips them.
  Erase(first, first + Count);
  CopyBytes(FRam, FFlash, Address, Count);
}

std::vector<std::string> TDriveModel::DumpCurves() const {
  std::vector<std::string> lines;
  // Lists the RAM first and the flash second, so that a test can tell a written curve from a saved
  // one. A store without curves gives a line of its own, such as "curve flash none".
  for (const auto& [name, store] : {std::pair<const char*, const TMemory*>{"ram", &FRam}, {"flash", &FFlash}}) {
    const std::vector<std::string> curves = DecodeCurveBlock(Read(*store, CurveBlockAddress, CurveBlockSize));
    if (curves.empty()) lines.push_back(std::string("curve ") + name + " none");
    for (const std::string& curve : curves) lines.push_back(std::string("curve ") + name + " " + curve);
  }
  return lines;
}

std::vector<std::string> TDriveModel::DumpCommandTable() const {
  std::vector<std::string> lines;
  // Works like DumpCurves, with the prefix "table".
  for (const auto& [name, store] : {std::pair<const char*, const TMemory*>{"ram", &FRam}, {"flash", &FFlash}}) {
    const std::vector<std::string> entries = DecodeCommandTable(Read(*store, CommandTableAddress, CommandTableSize));
    if (entries.empty()) lines.push_back(std::string("table ") + name + " none");
    for (const std::string& entry : entries) lines.push_back(std::string("table ") + name + " " + entry);
  }
  return lines;
}

void TDriveModel::LoadProcessCurve() {
  if (!FProcessCurve) return;
  Write(ShortCurveAddress, ProcessCurveBlock(ShortCurveSize));
  Write(LongCurveAddress, ProcessCurveBlock(LongCurveSize));
}

void TDriveModel::LoadInfoNodes() {
  // Reboot comes here again; without the clear the nodes would be listed twice.
  FPlacedNodes.clear();
  std::uint32_t address = InfoNodeAddress;
  for (const TInfoNode& node : FNodes) {
    const std::string bytes = NodeBytes(node);
    Write(address, bytes);
    // The size is kept in bytes, without the padding to a whole word. FindNodeAnswer and
    // FailsNodeRead work from this list, not from the memory.
    FPlacedNodes.push_back({address, static_cast<std::uint8_t>(node.FileType), bytes.size()});
    // The next node starts on a whole word. With 4-byte words and an address step of 2, a node of
    // 10 bytes takes (10 + 3) / 4 = 3 words, and the address moves on by 6.
    const std::size_t words = (bytes.size() + FLogin.DataFieldSize - 1) / FLogin.DataFieldSize;
    address += static_cast<std::uint32_t>(words * FLogin.AddrIncrement);
  }
}

// The text, blanks to 24 bytes, then erased flash: the client drops both.
void TDriveModel::LoadReleaseText() {
  std::string text = FReleaseText.substr(0, ReleaseTextSize);
  // A text of 4 bytes gets 20 blanks; one of 24 bytes or more gets none and goes straight to the
  // 0xFF filling.
  if (text.size() < 24) text.resize(24, ' ');
  text.resize(ReleaseTextSize, '\xFF');
  Write(ReleaseTextAddress, text);
}

std::uint64_t TDriveModel::ByteOffset(std::uint32_t Address) const {
  // Unless addresses have 4 bytes, the top byte is ignored: 0x01000010 means 0x000010.
  const std::uint64_t masked = FLogin.AddrFieldSize == 4 ? Address : Address & 0xFFFFFF;
  // Turns addresses into bytes, in 64 bits so that a high address does not overflow. With 4-byte
  // words and an address step of 2, address 0x10 is byte 0x20. The step must not be 0 nor larger
  // than the word, or different addresses would fall on byte 0.
  return masked * (FLogin.DataFieldSize / FLogin.AddrIncrement);
}

std::string TDriveModel::Read(const TMemory& Store, std::uint32_t Address, std::size_t Count) const {
  const std::uint64_t at = ByteOffset(Address);
  // Gives exactly Count bytes: those not in the sparse map read as the store's erased value.
  std::string bytes(Count, Store.Erased);
  for (std::size_t i = 0; i < Count; ++i)
    if (const auto it = Store.Bytes.find(at + i); it != Store.Bytes.end()) bytes[i] = it->second;
  return bytes;
}

void TDriveModel::Write(TMemory& Store, std::uint32_t Address, std::string_view Bytes) {
  const std::uint64_t at = ByteOffset(Address);
  // Replaces what is there, in the flash too: the simulation does not ask for an erase before a
  // flash write.
  for (std::size_t i = 0; i < Bytes.size(); ++i) Store.Bytes[at + i] = Bytes[i];
}

std::string TDriveModel::Memory(const TMemoryRange& Range) const {
  return Read(Range.Flash ? FFlash : FRam, Range.Address, Range.Count);
}

// From and To are byte offsets, not drive addresses, and To is excluded. Removing the entries is
// enough, as Read fills gaps with the erased value.
void TDriveModel::Erase(std::uint64_t From, std::uint64_t To) {
  std::erase_if(FFlash.Bytes, [&](const auto& Byte) { return Byte.first >= From && Byte.first < To; });
}

bool TDriveModel::FailsBlock(std::uint32_t Address) { return FailsNow(FState.FailingBlocks, Address); }

// Takes a whole request and gives the whole answer; nullopt means that the drive stays silent.
// Cases that return at once see to their own length checks, while those that break have read
// through fields and go through the test for a short request at the end.
std::optional<std::string> TDriveModel::Answer(std::string_view Request) {
  if (Request.empty()) return std::nullopt;
  const char command = Request[0];
  // These two calls come before the dispatch, so they also happen for requests that end in an
  // error or in silence.
  FParameters.TakeChanges(FState);
  FMeasurement.Tick();
  TFields fields(Request.substr(1), FLogin.AddrFieldSize, FLogin.DataFieldSize);
  if (command == '\x30' && HoldsMotorRead(fields)) return std::nullopt;
  std::string answer;
  switch (static_cast<std::uint8_t>(command)) {
    case 0x01:
      return LoginAnswer();
    case 0x04:
      // The logs' answer lacks the command byte, so it is put in front here.
      return std::string(1, command) + FLogs.Answer(Request.substr(1), FState.Logs, FLogin.AddrFieldSize);
    case 0x08:
      return ClockAnswer(Request.substr(1));
    case 0x0F:
      return BaudRate(Request.substr(1));
    case 0x10:
    case 0x11:
    case 0x13:
    case 0x30:
    case 0x31:
    case 0x34:
    case 0x35:
      answer = MemoryAnswer(command, fields);
      break;
    case 0x88:
      // 88 10 asks for an instance's name; other 88 requests read parameters.
      if (Request.size() > 1 && Request[1] == 0x10) {
        answer = InstanceAnswer(command, fields);
        break;
      }
      return CutShort(FParameters.Get(Request.substr(1), FState));
    case 0x89:
      // The cast matters where char is signed: a sub-command of 0x80 or more would otherwise be
      // negative and be taken for a parameter write.
      if (Request.size() > 1 && static_cast<std::uint8_t>(Request[1]) > 0x03) {
        if (Request.size() == 3 && Request[1] == InstanceDefaults) {
          const auto instance = static_cast<std::uint8_t>(Request[2]);
          // The fault is checked before DefaultInstance, so a refused request leaves the
          // parameters as they were.
          if (FailsNow(FState.FailingDefaults, instance)) return Reply(command, StatusError);
          DefaultInstance(instance);
        }
        answer = InstanceAnswer(command, fields);
        break;
      }
      answer = FParameters.Set(Request.substr(1), FState);
      // The parameter number is in bytes 2 and 3, low byte first: 34 12 is 0x1234. Written is
      // called after Set, whatever status Set gave.
      if (Request.size() >= 4) FMeasurement.Written(static_cast<std::uint16_t>(GetLittleEndian(Request.substr(2), 2)));
      return answer;
    case 0x84:
    case 0x85:
    case 0x86:
      return FScope.Answer(Request, FState);
    case 0x99:
    case 0x9A:
      if (FSafety) return FSafety->Answer(command, Request.substr(1));
      return Reply(command, StatusError);
    default:
      answer = OtherAnswer(command, fields);
      break;
  }
  // The handlers read their fields as they go, so whether the request was short is known only now;
  // their answer is then replaced by the error.
  return fields.Short ? Reply(command, StatusError) : answer;
}

std::string TDriveModel::CutShort(std::string Answer) {
  // Command and status stay: only an answer with data is cut.
  if (Answer.size() > 2 && FState.ShortNext > 0) {
    // Counts the answers still to be cut. With 2, the next two parameter answers that carry data
    // lose their last byte; answers without data do not use up the count.
    --FState.ShortNext;
    Answer.pop_back();
  }
  return Answer;
}

// The order and widths here are the wire layout. The sizes announced are the ones Answer later
// uses to split requests, so both come from FLogin.
std::string TDriveModel::LoginAnswer() const {
  const TLoginFields& l = FLogin;
  std::string a = Reply('\x01', StatusOk);
  for (std::uint8_t b : {l.ProtocolVersion, l.AddrFieldSize, l.DataFieldSize, l.AddrIncrement, l.MaxBufferSize})
    a += static_cast<char>(b);
  for (std::uint16_t w : {l.ProcessorType, l.DeviceType, l.DeviceVersion, l.FlashType}) PutLittleEndian(a, w, 2);
  PutLittleEndian(a, l.FlashBaseAddr, l.AddrFieldSize);
  std::string text = l.DeviceString;
  // Cut or padded to 16 bytes; a name of 16 or more goes out without a closing zero.
  text.resize(16, '\0');
  a += text;
  // A field the client skips: 4 bytes for protocol versions 3x, else the data size.
  a.append((l.ProtocolVersion >> 4) == 3 ? 4 : l.DataFieldSize, '\0');
  // A negative version leaves the byte out, and the answer ends before it.
  if (l.CommandSetVersion >= 0) a += static_cast<char>(l.CommandSetVersion);
  return a;
}

// Takes the fields by value: reading the address and size here leaves the caller's copy at its
// start for MemoryAnswer.
bool TDriveModel::HoldsMotorRead(TFields F) const {
  if (!FState.MotorMemory.Silent) return false;
  const std::uint32_t address = F.Addr();
  return FState.MotorMemory.Read(FLogin.ProtocolVersion, address, F.Byte()).has_value();
}

// Words, masked words, blocks and strings of the RAM.
std::string TDriveModel::MemoryAnswer(char Command, TFields& F) {
  const std::uint32_t address = F.Addr();
  const int d = FLogin.DataFieldSize;
  switch (static_cast<std::uint8_t>(Command)) {
    case 0x10:
      return Reply(Command, StatusOk, Read(address, d));
    case 0x11: {
      std::string word;
      PutLittleEndian(word, F.Data(), d);
      Write(address, word);
      return Reply(Command, StatusOk);
    }
    case 0x13: {
      // The mask comes first in the request, then the data. With 2-byte words, an old value of
      // 0x1234, mask 0x00FF and data 0xABCD give 0x12CD: set mask bits take the new data, the
      // others keep the old.
      const std::uint32_t mask = F.Data(), data = F.Data();
      const std::uint32_t old = GetLittleEndian(Read(address, d), d);
      std::string word;
      PutLittleEndian(word, (old & ~mask) | (data & mask), d);
      Write(address, word);
      return Reply(Command, StatusOk);
    }
    case 0x30: {
      const std::uint32_t size = F.Byte();
      // The answer holds command and status besides the data.
      if (size + 2 > FLogin.MaxBufferSize || FailsNodeRead(address) || FailsBlock(address))
        return Reply(Command, StatusError);
      // The logs can write to the RAM through their callback, so they get their turn before the
      // memory is read.
      FLogs.BeforeRead(address, FState.Logs);
      // Where the motor memory has an answer, it goes before the RAM at the same address.
      if (const auto motor = FState.MotorMemory.Read(FLogin.ProtocolVersion, address, size))
        return Reply(Command, StatusOk, *motor);
      return Reply(Command, StatusOk, Read(address, size));
    }
    case 0x31:
      if (FailsBlock(address)) return Reply(Command, StatusError);
      // Bytes that the motor memory takes do not reach the RAM.
      if (const std::string_view bytes = F.Rest(); !FState.MotorMemory.Write(FLogin.ProtocolVersion, address, bytes))
        Write(address, bytes);
      return Reply(Command, StatusOk);
    default:  // 0x35: the text with its 0x00
      Write(address, F.Rest());
      return Reply(Command, StatusOk);
    case 0x34: {
      // The byte after the address is passed over; the next one limits the length. If 16 bytes are
      // asked for and the memory holds "abc" and a zero, the answer carries just "abc"; without a
      // zero it carries the 16.
      F.Byte();
      const std::string bytes = Read(address, F.Byte());
      return Reply(Command, StatusOk, bytes.substr(0, bytes.find('\0')));
    }
  }
}

void TDriveModel::DefaultInstance(std::uint8_t Instance) {
  FParameters.DefaultInstance(Instance);
  // The whole instance may have changed: the next poll says so, and the program reads
  // the parameters again.
  FState.PollUnknownNext = true;
  FState.StatusWord |= 0x0040;
  // The safety instance's defaults reach the safety module's parameters too.
  if (FSafety && Instance == SafetyInstance) FSafety->Default();
}

// 88 10 <instance>: the instance's tree name; 89 <sub-command> [<instance>]: done.
std::string TDriveModel::InstanceAnswer(char Command, TFields& F) const {
  F.Byte();
  // Compared as a char, since 0x89 as an int would not match where char is signed. The instance is
  // not read for 89, so a request without one is not short.
  if (Command == '\x89') return Counted(Command, "");
  return Counted(Command, "Tree" + std::to_string(F.Byte()));
}

std::uint16_t TDriveModel::StatusWord() const {
  constexpr std::uint16_t PnPRunningBit = 0x0100;
  // Changes the word sent, not the stored one: during plug and play 0x0041 goes out as 0x0140, and
  // 0x0041 is back once the time is over.
  const bool pnp = std::chrono::steady_clock::now() < FPnPUntil;
  // The firmware does not run while the drive boots.
  return static_cast<std::uint16_t>(pnp ? (FState.StatusWord & ~0x0001) | PnPRunningBit : FState.StatusWord);
}

std::string TDriveModel::StatusAnswer(char Command, TFields& F) const {
  // The byte is read for its presence alone: a poll without it is short and gets the error.
  F.Byte();
  std::string a;
  PutLittleEndian(a, StatusWord(), 2);
  // The low half goes first, so the four bytes are the number in little-endian order: 0x12345678
  // is sent as 78 56 34 12.
  PutLittleEndian(a, FState.SerialNumber & 0xFFFF, 2);
  PutLittleEndian(a, FState.SerialNumber >> 16, 2);
  PutLittleEndian(a, FState.PartNumber, 2);
  a += static_cast<char>(FState.SafetyByte);
  return Reply(Command, StatusOk, a);
}

std::string TDriveModel::FindNodeAnswer(char Command, TFields& F) const {
  const std::uint32_t start = F.Addr();
  const std::uint8_t type = static_cast<std::uint8_t>(F.Byte());
  const auto ofType = [&](const TPlacedNode& n) { return type == 0 || n.Type == type; };
  // The nodes were placed at rising addresses, so the first match is the nearest one from the
  // start address on. Type 0 matches every node.
  auto it = std::find_if(FPlacedNodes.begin(), FPlacedNodes.end(),
                         [&](const TPlacedNode& n) { return ofType(n) && n.Address >= start; });
  // With this fault the search starts over at the first node of the type, so a client that waits
  // for the error as the end of the list does not get it.
  if (it == FPlacedNodes.end() && FState.LoopNodes) it = std::find_if(FPlacedNodes.begin(), FPlacedNodes.end(), ofType);
  if (it == FPlacedNodes.end()) return Reply(Command, StatusError);  // no further node
  // BadNode counts from 1: with 2, the second node reports one byte more than it has; with 0, no
  // node is bad.
  const bool bad = it - FPlacedNodes.begin() + 1 == FState.BadNode;
  std::string a;
  PutLittleEndian(a, it->Address, FLogin.AddrFieldSize);
  a += static_cast<char>(it->Type);
  PutLittleEndian(a, it->Size + (bad ? 1 : 0), 2);
  return Reply(Command, StatusOk, a);
}

bool TDriveModel::FailsNodeRead(std::uint32_t Address) {
  if (!FState.FailNodeReadNext) return false;
  const std::uint32_t wordBytes = FLogin.DataFieldSize;
  const bool inNode = std::any_of(FPlacedNodes.begin(), FPlacedNodes.end(), [&](const TPlacedNode& n) {
    // Rounds up as LoadInfoNodes does, so a read in the padding of the last word still belongs to
    // the node.
    const auto words = static_cast<std::uint32_t>((n.Size + wordBytes - 1) / wordBytes);
    return Address >= n.Address && Address < n.Address + words * FLogin.AddrIncrement;
  });
  // The fault waits for a read that falls inside a node; reads elsewhere do not use it up.
  if (inNode) FState.FailNodeReadNext = false;
  return inNode;
}

namespace {

// A text in a field of Size bytes: cut there, padded with zeros.
void PutText(std::string& Out, std::string_view Text, std::size_t Size) {
  // Without a zero, find gives npos and Size is the limit. A text that fills the field has no
  // closing zero.
  Text = Text.substr(0, std::min(Text.find('\0'), Size));
  Out += Text;
  Out.append(Size - Text.size(), '\0');
}

}  // namespace

std::optional<std::string> TDriveModel::ScanAnswer(std::string_view Request, bool AnotherInstance) const {
  // The group is in bytes 1 and 2, low byte first, so the caller must pass at least 3 bytes. The
  // casts keep a byte such as 0xFF from becoming negative and spoiling the high half.
  const auto group = static_cast<std::uint16_t>(static_cast<std::uint8_t>(Request[1]) |
                                                static_cast<std::uint8_t>(Request[2]) << 8);
  // 0xFFFF speaks to every group; otherwise a drive of another group stays silent instead of
  // sending an error.
  if (group != 0xFFFF && group != FGroup) return std::nullopt;
  std::string a{static_cast<char>(ScanCommand), static_cast<char>(AnotherInstance ? StatusAnotherInstance : StatusOk),
                static_cast<char>(FLogin.ProtocolVersion)};
  PutLittleEndian(a, FGroup, 2);
  PutText(a, FParameters.WorkingValue(DriveNameUPID), 32);
  PutLittleEndian(a, FMacId, 6);
  PutText(a, FReleaseText, 32);
  PutLittleEndian(a, StatusWord(), 2);
  PutLittleEndian(a, FLogin.DeviceType, 2);
  PutText(a, FLogin.DeviceString, 16);
  return a;
}

std::string TDriveModel::OtherAnswer(char Command, TFields& F) {
  switch (static_cast<std::uint8_t>(Command)) {
    case 0x20:  // start, with or without an address; the parameters written meanwhile
                // are named by the next poll, so that the program reads them again
      FState.StatusWord |= 0x0001;
      if (FParameters.MarkWrittenChanged()) FState.StatusWord |= 0x0040;
      return Reply(Command, StatusOk);
    case 0x22:  // reset, with or without an option: the drive comes up through plug and play
      // Sets just the time until which StatusWord reports plug and play; the RAM is not reloaded
      // here, as Reboot would do.
      FPnPUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(FState.PnPMs);
      if (FState.RebootRunning) {
        FState.StatusWord |= 0x0001;  // seen once plug and play has ended
        return Reply(Command, StatusOk);
      }
      // Without RebootRunning the reset also stops the drive, unless IgnoreStop holds the running
      // bit.
      [[fallthrough]];
    case 0x21:  // stop
      if (!FState.IgnoreStop) FState.StatusWord &= ~0x0001;
      return Reply(Command, StatusOk);
    case 0x02:  // logout
    case 0x05:  // blink
      return Reply(Command, StatusOk);
    case 0x12:
    case 0x23:
    case 0x27:
    case 0x32:
    case 0x33:
    case 0x36:
    case 0x37:
      return FlashAnswer(Command, F);
    case 0x03:
      return StatusAnswer(Command, F);
    case 0x25:
      return FindNodeAnswer(Command, F);
    case 0x26:
      return FirstEmptyAnswer(Command, F);
    case 0x90:  // curves and command table saved to flash
    case 0x94:
      SaveBlock(static_cast<std::uint8_t>(Command), F.Byte());
      return Counted(Command, "");
    default:
      return Reply(Command, StatusError);
  }
}

// Words and blocks of the flash, its erases and the copy from the RAM. Flash blocks are
// stored as sent: the drive would decrypt an encrypted block (37), the simulation keeps
// its bytes so that a test can compare them.
std::string TDriveModel::FlashAnswer(char Command, TFields& F) {
  switch (static_cast<std::uint8_t>(Command)) {
    case 0x12: {  // flash word
      const std::uint32_t address = F.Addr();
      std::string word;
      PutLittleEndian(word, F.Data(), FLogin.DataFieldSize);
      Write(FFlash, address, word);
      break;
    }
    case 0x23: {  // erase the sector that holds the address
      // Rounds down to the start of the sector, in bytes. If a sector had 0x1000 bytes, offset
      // 0x2345 would erase 0x2000 up to but not including 0x3000.
      const std::uint64_t sector = ByteOffset(F.Addr()) / FlashSectorSize * FlashSectorSize;
      Erase(sector, sector + FlashSectorSize);
      break;
    }
    case 0x27:  // erase all
      FFlash.Bytes.clear();
      break;
    case 0x32:
    case 0x37: {
      const std::uint32_t address = F.Addr();
      // Blocks for the RAM and the flash share one list of failing addresses. The test comes
      // before the write, so a failed block leaves the flash unchanged.
      if (FailsBlock(address)) return Reply(Command, StatusError);
      Write(FFlash, address, F.Rest());
      break;
    }
    case 0x33: {  // RAM address, flash address, byte count
      const std::uint32_t ram = F.Addr(), flash = F.Addr(), count = F.Word16();
      // Read fills gaps in the RAM with its erased value, so the whole range in the flash is
      // overwritten, unlike with CopyBytes.
      Write(FFlash, flash, Read(ram, count));
      break;
    }
    default: {  // 0x36
      const std::uint32_t address = F.Addr(), size = F.Byte();
      if (size + 2 > FLogin.MaxBufferSize || FailsBlock(address)) return Reply(Command, StatusError);
      return Reply(Command, StatusOk, Read(FFlash, address, size));
    }
  }
  return Reply(Command, StatusOk);
}

// Past the last byte written below END, rounded up to a whole word; START when nothing
// is written from there on.
std::string TDriveModel::FirstEmptyAnswer(char Command, TFields& F) const {
  const std::uint32_t start = F.Addr(), end = F.Addr();
  const std::uint64_t from = ByteOffset(start), to = ByteOffset(end);
  std::uint64_t last = from;
  // A byte written with the erased value counts as empty, as on a real flash, where the two cannot
  // be told apart.
  for (const auto& [at, byte] : FFlash.Bytes)
    if (at >= from && at < to && byte != FFlash.Erased) last = std::max(last, at + 1);
  const std::uint64_t wordBytes = FLogin.DataFieldSize;
  // With 4-byte words and an address step of 2, start 0x100 is byte 0x200. If the last byte
  // written is 0x205, last is 0x206, which makes (6 + 3) / 4 = 2 words and the answer 0x104.
  const std::uint64_t words = (last - from + wordBytes - 1) / wordBytes;
  std::string a;
  PutLittleEndian(a, start + words * FLogin.AddrIncrement, FLogin.AddrFieldSize);
  return Reply(Command, StatusOk, a);
}

std::string TDriveModel::ClockAnswer(std::string_view Fields) const {
  if (Fields.size() != 1) return Reply('\x08', StatusError);
  if (Fields[0] == '\x00') return Reply('\x08', StatusOk, std::string(1, static_cast<char>(FState.RtcVersion)));
  if (Fields[0] != '\x01') return Reply('\x08', StatusError);
  // A time set in the state stands still, so a test gets the same answer again; without one the
  // host's clock counts. Both are sent in UTC.
  const std::time_t now = FState.RtcTime.value_or(std::time(nullptr));
  std::tm t{};
  gmtime_r(&now, &t);
  // One byte each, with months from 1 and years from 1970: 2024 is sent as 54.
  const int fields[] = {t.tm_sec, t.tm_min, t.tm_hour, 0, t.tm_mday, t.tm_mon + 1, t.tm_year + 1900 - 1970};
  std::string a;
  for (int f : fields) a += static_cast<char>(f);
  return Reply('\x08', StatusOk, a);
}

std::string TDriveModel::BaudRate(std::string_view Fields) const {
  // One bit of the mask per rate, bit 0 the slowest.
  static constexpr std::uint32_t Rates[16] = {300,   600,   1200,  1800,  2400,   4800,   7200,   9600,
                                              14400, 19200, 38400, 57600, 115200, 230400, 460800, 921600};
  const std::string error = Reply('\x0F', StatusError);
  if (Fields.size() == 1 && Fields[0] == 0x00) {
    std::string mask;
    PutLittleEndian(mask, FBaudMask, 2);
    return Reply('\x0F', StatusOk, mask);
  }
  if (Fields.size() != 3 || Fields[0] != 0x02) return error;
  // Exactly one rate, and one the drive offers.
  const std::uint32_t code = GetLittleEndian(Fields.substr(1), 2);
  // The first test refuses two or more bits but lets 0 through; the second refuses 0 and rates
  // outside the mask. So one bit is sure to be set, and the loop below ends.
  if ((code & (code - 1)) != 0 || (code & FBaudMask) == 0) return error;
  int bit = 0;
  while (!(code >> bit & 1)) ++bit;
  // Bit 12, code 0x1000, is 115200. The new rate is logged, but nothing here changes the pace of
  // the line.
  LogFrame(FLogName, "baud rate " + std::to_string(Rates[bit]), "");
  return Reply('\x0F', StatusOk);
}

}  // namespace drivesim
