// The command table's blocks of raw-data files: every defined entry as its 64-byte image
// in 16 words with their descriptions, written in hexadecimal or decimal and read back
// from the hexadecimal form; see CommandTableService.h.
#include <array>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>

#include "controlpanel/CommandTableService.h"
#include "controlpanel/ControlPanelManagers.h"
#include "platform/AtomicFile.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/NumberText.h"
#include "sl/values/Arrays.h"
#include "sl/values/Record.h"
#include "sl/values/Scalars.h"

namespace vt {

namespace {

constexpr const char* BlockStart = "@StartObject,CommandTableEntry";
constexpr const char* DataStart = "@Value, @Description";
constexpr const char* Reserved = ", Reserved for future use";
constexpr int ImageWords = 16, NameBytes = 16;
constexpr std::uint32_t ReservedWord = 0xFFFFFFFF;

// The 64-byte image of a defined entry as its 16 words.
std::array<std::uint32_t, ImageWords> EntryWords(const TCommandTable& Table, const TCommandTableEntry& Entry) {
  const bool custom = Entry.FMotionCmd == Table.CustomMotionCmd();
  const std::int32_t master = custom ? Entry.FCustomMotionCmdMasterID : Entry.FMotionCmd->FMasterID;
  const std::int32_t sub = custom ? Entry.FCustomMotionCmdSubID : Entry.FMotionCmd->FSubID;
  std::string name = Entry.FCmdName.substr(0, NameBytes);
  name.resize(NameBytes, '\0');
  std::string bytes;
  const auto put16 = [&bytes](std::uint32_t Value) {
    bytes += static_cast<char>(Value & 0xFF);
    bytes += static_cast<char>(Value >> 8 & 0xFF);
  };
  put16(static_cast<std::uint32_t>(TCommandTable::EntryVersionID));
  put16(static_cast<std::uint32_t>(Entry.FNextSeqCmdID) & 0xFFFF);
  put16(static_cast<std::uint32_t>((master & 0xFF) << 8 | (sub & 0x0F) << 4));
  bytes += TCommandTable::ParameterImage(Entry.FMotionCmdParValueList);
  bytes += name;
  bytes.resize(ImageWords * 4, '\xFF');
  std::array<std::uint32_t, ImageWords> words{};
  for (int k = 0; k < ImageWords; ++k)
    for (int b = 3; b >= 0; --b) words[k] = words[k] << 8 | static_cast<std::uint8_t>(bytes[4 * k + b]);
  return words;
}

// Word K's description; Hex puts the value's "h" before the descriptions that follow it
// with a blank.
AnsiString WordDescription(int K, bool Hex, const AnsiString& Command, bool NoNext) {
  const auto range = [](const char* Text, int First) { return Format("%s%d..%d", Text, First, First + 3); };
  const AnsiString h = Hex ? "h" : "";
  switch (K) {
    case 0:
      return ", LowWord = Entry Version ID (fix A701h)/ HighWord = Sequenced Entry ID" +
             AnsiString(NoNext ? "(None)" : "");
    case 1: return ", LowWord: Motion Cmd Header(" + Command + ")/ HighWord: Motion Cmd Par Byte 0..1";
    case 9: return h + ", LowWord: Motion Cmd Par Byte 30..31/ HighWord: Entry Name AnsiCharacter 0..1";
    case 13: return h + ", LowWord: Entry Name AnsiCharacter 14..15/ HighWord: Reserved for future use";
    default: break;
  }
  if (K >= 2 && K <= 8) return h + range(Hex ? ", Motion Cmd Par Byte " : ", Motion Cmd Par Byte", 4 * (K - 2) + 2);
  return h + range(", Entry Name AnsiCharacter ", 4 * (K - 10) + 2);
}

AnsiString WordValue(std::uint32_t Word, bool Hex) {
  if (!Hex) return std::to_string(Word);
  char text[12];
  std::snprintf(text, sizeof text, "%08X", Word);
  return text;
}

// "0A1" for master 0Ah, sub 1: the header's upper three hexadecimal digits.
AnsiString HeaderDigits(std::uint32_t Word1) {
  char text[8];
  std::snprintf(text, sizeof text, "%03X", (Word1 & 0xFFFF) >> 4);
  return text;
}

// A data word line: exactly eight hexadecimal digits and "h,", then its description; the
// word's high half and low half. Anything else is no data word: a damaged digit read as
// another would be downloaded as another value.
std::optional<std::pair<std::int64_t, std::int64_t>> DataWord(const AnsiString& Line) {
  if (Line.size() < 10 || Line.compare(8, 2, "h,") != 0) return std::nullopt;
  const auto word = TryParseWhole<std::uint32_t>(std::string_view(Line).substr(0, 8), 16);
  if (!word) return std::nullopt;
  return std::pair<std::int64_t, std::int64_t>(*word >> 16, *word & 0xFFFF);
}

// The lines that belong to an entry block only: outside one, its start line was lost.
bool IsEntryLine(const AnsiString& Line) {
  return Line.starts_with("@EntryName,") || Line.starts_with("@EntryID,") || Line == DataStart || DataWord(Line);
}

// The reader's working values of one block.
struct TBlock {
  std::int64_t Version = TCommandTable::EntryVersionID, Next = -1, Master = -1, Sub = -1;
  TRef<TSLArray> Pars;
  std::string Name;
  std::optional<std::int64_t> EntryID;
  int Word = 0;

  void Add(std::int64_t Low, std::int64_t High) {
    switch (Word++) {
      case 0:
        Version = Low;
        Next = High;
        return;
      case 1:
        Pars = MakeRef<TSLArray>();
        Pars->AddObject(MakeRef<TSLLongint>(High).get());
        Master = Low >> 8;
        Sub = Low >> 4 & 0x0F;
        return;
      default: break;
    }
    const int k = Word - 1;
    const auto chars = [this](std::int64_t Half) {
      Name += static_cast<char>(Half & 0xFF);
      Name += static_cast<char>(Half >> 8 & 0xFF);
    };
    if (k >= 2 && k <= 8) {
      Pars->AddObject(MakeRef<TSLLongint>(Low).get());
      Pars->AddObject(MakeRef<TSLLongint>(High).get());
    } else if (k == 9) {
      Pars->AddObject(MakeRef<TSLLongint>(Low).get());
      Name.clear();
      chars(High);
    } else if (k >= 10 && k <= 12) {
      chars(Low);
      chars(High);
    } else if (k == 13) {
      chars(Low);
    }
  }

  TRef<TSLRecord> Record() const {
    auto record = MakeRef<TSLRecord>(CommandTableManager->GetTableEntryRecDef());
    record->SetBoolWithName(u"EntryDefined", true);
    record->SetIntWithName(u"EntryVersionID", Version);
    record->SetStrWithName(u"Name", AnsiToWide(Name.substr(0, Name.find('\0'))));
    record->SetIntWithName(u"MotionCmdMasterID", Master);
    record->SetIntWithName(u"MotionCmdSubID", Sub);
    record->SetObjWithName(u"MotionCmdParArray", Pars.get());
    record->SetIntWithName(u"NextSeqCmdID", Next);
    return record;
  }
};

// Reads the entry blocks of a file's lines into the table's records, each block checked
// whole: it must name its entry, within the table and once, hold exactly the 16 words of
// the entry's image, each a whole data word, with the entry version, and reach
// "@EndObject"; an entry's line outside a block means its start line was lost. Else the
// whole file is refused, so that a file cut short or a lost or damaged line never passes
// as a smaller or another table that a download would then make the drive's.
class TEntryBlockReader {
 public:
  explicit TEntryBlockReader(int TableSize) : FRecords(static_cast<std::size_t>(TableSize)) {}

  void Take(const AnsiString& Line) {
    ++FLine;
    if (FState == Outside && IsEntryLine(Line))
      throw Exception(
          Format("The command table could not be imported! Line %d stands outside an entry block: %s", FLine, Line));
    if (!Line.empty() && Line[0] == '@') return TakeTag(Line);
    if (FState != InData) return;
    const auto word = DataWord(Line);
    if (!word) Refuse(Format("Line %d is no data word of eight hexadecimal digits and \"h,\"!", FLine));
    FBlock.Add(word->second, word->first);
  }
  // The table as LoadTableFromDict takes it: the entries the file does not define are
  // undefined; none when the file holds no entry block.
  TRef<TSLDictionary> Finish() const {
    if (FState != Outside) Refuse("The block has no end mark!");
    if (FNumber == 0) return nullptr;
    auto array = MakeRef<TSLArray>();
    for (const TRef<TSLRecord>& record : FRecords) {
      if (record) {
        array->AddObject(record.get());
        continue;
      }
      auto undefined = MakeRef<TSLRecord>(CommandTableManager->GetTableEntryRecDef());
      undefined->SetBoolWithName(u"EntryDefined", false);
      array->AddObject(undefined.get());
    }
    auto dict = MakeRef<TSLDictionary>();
    dict->AddObject(u"CommandTableArray", array.get());
    return dict;
  }

 private:
  enum { Outside, InObject, InData, AfterData } FState = Outside;

  [[noreturn]] void Refuse(const std::string& Reason) const {
    const std::string entry =
        FBlock.EntryID ? Format("Entry with ID %d", *FBlock.EntryID) : Format("Entry block %d", FNumber);
    throw Exception(entry + " could not be imported! " + Reason);
  }
  void TakeTag(const AnsiString& Line) {
    if (Line.starts_with("@StartObject,")) {
      if (FState != Outside) Refuse("The block has no end mark!");
      if (Line != BlockStart) return;
      FBlock = TBlock();
      ++FNumber;
      FState = InObject;
    } else if (Line == "@EndObject" && FState != Outside) {
      if (FState != AfterData) Refuse("The block ends before its data!");
      FState = Outside;
    } else if (Line == DataStart && FState == InObject) {
      FState = InData;
    } else if (Line == "@EndData" && FState == InData) {
      EndData();
    } else if (Line.size() >= 8 && Line.substr(1, 7) == "EntryID" && FState == InObject) {
      const auto comma = Line.find(',');
      const auto id = comma == AnsiString::npos ? std::nullopt
                                                : TryParseWhole<std::int64_t>(std::string_view(Line).substr(comma + 1));
      FBlock.EntryID = id.value_or(0);
    }
  }
  void EndData() {
    if (!FBlock.EntryID) Refuse("Missing Entry ID!");
    const std::int64_t id = *FBlock.EntryID;
    if (id < 1 || id > static_cast<std::int64_t>(FRecords.size())) Refuse("Invalid Entry ID!");
    if (FBlock.Word != ImageWords) Refuse(Format("%d data words instead of %d!", FBlock.Word, ImageWords));
    // Loading would leave such an entry undefined, and the download delete it.
    if (FBlock.Version != TCommandTable::EntryVersionID) Refuse("Unknown Entry Version ID!");
    TRef<TSLRecord>& record = FRecords[static_cast<std::size_t>(id - 1)];
    if (record) Refuse("The entry is in the file twice!");
    record = FBlock.Record();
    FState = AfterData;
  }

  std::vector<TRef<TSLRecord>> FRecords;  // by entry ID - 1; null: not in the file
  TBlock FBlock;
  int FNumber = 0;  // of the file's entry blocks, from 1
  int FLine = 0;    // of the file, from 1
};

}  // namespace

void TCommandTableService::WriteRawDataToFile(TAtomicFile& File, bool Hex) const {
  for (int n = 1; n <= GetMaxNumOfEntries(); ++n) {
    const TCommandTableEntry& entry = GetCommandTableEntry(n);
    if (!entry.FCmdExistingOnPC) continue;
    const auto words = EntryWords(*this, entry);
    const bool custom = entry.FMotionCmd == CustomMotionCmd();
    const AnsiString command =
        HeaderDigits(words[1]) + "xh=" + (custom ? AnsiString(" Unknown Command") : entry.FMotionCmd->FCaption);
    for (const AnsiString& line : {AnsiString(), AnsiString(BlockStart), "@EntryName," + entry.FCmdName,
                                   "@EntryID," + std::to_string(n), AnsiString("@StartData"), AnsiString(DataStart)})
      File.WriteLine(line);
    for (int k = 0; k < ImageWords - 2; ++k) {
      const AnsiString h = Hex && k < 2 ? "h" : "";
      File.WriteLine(WordValue(words[k], Hex) + h + WordDescription(k, Hex, command, entry.FNextSeqCmdID < 1));
    }
    for (int k = ImageWords - 2; k < ImageWords; ++k)
      File.WriteLine(WordValue(ReservedWord, Hex) + (Hex ? "h" : "") + Reserved);
    File.WriteLine("@EndData");
    File.WriteLine("@EndObject");
  }
}

TRef<TSLDictionary> TCommandTableService::ReadCTValue_PVL(const std::vector<AnsiString>& Lines) const {
  TEntryBlockReader reader(GetMaxNumOfEntries());
  for (const AnsiString& line : Lines) reader.Take(line);
  return reader.Finish();
}

void TCommandTableService::ImportRawData(const TRef<TSLDictionary>& Table) {
  if (!Table) return;
  LoadTableFromDict(*Table);
  if (Online()) Download(false, nullptr);
}

}  // namespace vt
