// The command table on the PC; see CommandTable.h.
#include "controlpanel/CommandTable.h"

#include <algorithm>
#include <stdexcept>

#include "controlpanel/ControlPanelManagers.h"
#include "controlpanel/MotionCmdCatalogue.h"
#include "platform/Dialogs.h"
#include "platform/Format.h"
#include "runtime/diagnostics/DebugLog.h"
#include "sl/values/Arrays.h"
#include "sl/values/CheckedInt.h"
#include "sl/values/Scalars.h"

namespace vt {

namespace {

// The first command byte after the two header bytes.
constexpr std::int32_t FirstParByte = 2;

void ShowError(const std::string& Text) { MessageDlg(Utf8ToWide(Text), mtError, MsgDlgButton(mbOK)); }

}  // namespace

// Opens the provider's update bracket for one operation and closes it on every path,
// also when the operation raises.
struct TCommandTable::TBracket {
  // Brackets nest: LoadTableFromDict holds one open while DeleteTableEntry opens its own for each
  // record, so every BeginUpdate needs its own EndOfUpdate.
  explicit TBracket(TCommandTable& ATable) : Table(ATable) { Table.BeginUpdate(); }
  ~TBracket() { Table.EndOfUpdate(); }
  TBracket(const TBracket&) = delete;
  TBracket& operator=(const TBracket&) = delete;
  TCommandTable& Table;
};

TCommandTable::TCommandTable() : FServiceProvider(this, "Command Table Service") {}

TCommandTable::~TCommandTable() = default;

void TCommandTable::InitCommandTableArray(const TMotionCmdCatalogue* Catalogue, std::int32_t NumOfEntries) {
  FCatalogue = Catalogue;
  // Cleared first because GetCTMotionCmdWithID falls back to this field. Without it, a catalogue
  // that has no command (-1, -1) would hand back the pointer of the catalogue before it.
  FCustomMotionCmd = nullptr;
  FCustomMotionCmd = GetCTMotionCmdWithID(-1, -1);
  if (NumOfEntries > MaxEntries)
    LogError(Format("command table: the drive names %d entries, the table holds %d", NumOfEntries, MaxEntries));
  // A negative count means the drive names none, and the table takes its full size; a count above
  // MaxEntries is cut to it.
  FNumOfEntries = NumOfEntries < 0 ? MaxEntries : std::min<std::int32_t>(NumOfEntries, MaxEntries);
  // The array only grows. After a smaller count the surplus entries stay allocated, but
  // GetCommandTableEntry refuses them because it also checks FNumOfEntries.
  while (static_cast<int>(FCommandTableArray.size()) < FNumOfEntries)
    FCommandTableArray.push_back(std::make_unique<TCommandTableEntry>(this));
}

// Entries are numbered from 1, so entry 1 lies at index 0. A number outside 1 to FNumOfEntries
// raises, and callers holding a TBracket have it closed as the exception passes.
TCommandTableEntry& TCommandTable::GetCommandTableEntry(int N) const {
  if (N < 1 || N > FNumOfEntries || N > static_cast<int>(FCommandTableArray.size()))
    throw std::out_of_range(Format("TCommandTable.GetCommandTableEntry: no entry %d", N));
  return *FCommandTableArray[N - 1];
}

bool TCommandTable::GetCmdsExistingOnPC() const {
  for (int n = 1; n <= FNumOfEntries; ++n)
    if (GetCommandTableEntry(n).FCmdExistingOnPC) return true;
  return false;
}

// The first match in category order wins. IDs the catalogue does not know, or a missing catalogue,
// give the custom command, which is itself null when the catalogue has none; callers must allow
// for null.
const TMotionCmd* TCommandTable::GetCTMotionCmdWithID(std::int32_t MasterID, std::int32_t SubID) const {
  for (int c = 0; FCatalogue && c < FCatalogue->GetNoOfCTCategories(); ++c)
    for (const TMotionCmd* cmd : *FCatalogue->GetMotionCmdListOfCTCategory(c))
      if (cmd->FMasterID == MasterID && cmd->FSubID == SubID) return cmd;
  return FCustomMotionCmd;
}

// Builds one value per parameter in the order of Cmd->FParList, and other methods rely on that
// order when they match values by index. Each value points into the command's parameter list, so
// the catalogue must outlive the values. A null Cmd leaves the list empty.
void TCommandTable::InitMotionCmdParListForNewCmd(const TMotionCmd* Cmd,
                                                  std::vector<TMotionCmdParValue>& Values) const {
  Values.clear();
  if (!Cmd) return;
  for (const auto& par : Cmd->FParList) Values.push_back({par.get(), par->FUUID >= 0 ? DefaultRawValue(*par) : 0});
}

// When the catalogue has no command (1, 0), the lookup's fallback makes the custom command the
// default.
void TCommandTable::InitDefaultMotionCmd(const TMotionCmd*& Cmd, std::vector<TMotionCmdParValue>& Values) const {
  Cmd = GetCTMotionCmdWithID(1, 0);
  InitMotionCmdParListForNewCmd(Cmd, Values);
}

void TCommandTable::CopyMotionCommandInfoFromTableEntry(const TCommandTableEntry& Entry, const TMotionCmd*& Cmd,
                                                        std::vector<TMotionCmdParValue>& Values) const {
  Cmd = Entry.FMotionCmd;
  Values = Entry.FMotionCmdParValueList;
}

void TCommandTable::MarkModified() {
  FModified = true;
  MarkDeviceModified();
}

// The entry takes Cmd; a new command gets a fresh value list and marks the table.
void TCommandTable::StoreCommand(TCommandTableEntry& Entry, const TMotionCmd* Cmd) {
  // The same command returns before the list is rebuilt, so the entry's present values survive and
  // the caller can compare them with the new ones.
  if (Entry.FMotionCmd == Cmd) return;
  Entry.FMotionCmd = Cmd;
  MarkModified();
  InitMotionCmdParListForNewCmd(Cmd, Entry.FMotionCmdParValueList);
}

void TCommandTable::SetTableEntryData(int N, const AnsiString& Name, const TMotionCmd* Cmd,
                                      const std::vector<TMotionCmdParValue>& Values, std::int32_t NextSeqCmdID) {
  TBracket bracket(*this);
  TCommandTableEntry& entry = GetCommandTableEntry(N);
  if (!entry.FCmdExistingOnPC) MarkModified();
  entry.FCmdExistingOnPC = true;
  if (entry.FCmdName != Name || entry.FNextSeqCmdID != NextSeqCmdID) MarkModified();
  entry.FCmdName = Name;
  entry.FNextSeqCmdID = NextSeqCmdID;
  // Must be taken before StoreCommand, after which the entry holds Cmd in every case. For a
  // changed command StoreCommand has already marked the table, and comparing against the fresh
  // defaults would say nothing about an edit.
  const bool sameCommand = entry.FMotionCmd == Cmd;
  StoreCommand(entry, Cmd);
  auto& own = entry.FMotionCmdParValueList;
  // Values are matched by position, up to the shorter list: surplus input is ignored, and
  // parameters without input keep what they have.
  for (std::size_t i = 0; i < Values.size() && i < own.size(); ++i) {
    if (sameCommand && own[i].FActInt64Value != Values[i].FActInt64Value) MarkModified();
    own[i].FActInt64Value = Values[i].FActInt64Value;
  }
  FMultiSelectionValid = false;
}

void TCommandTable::SetCustomCmdTableEntryData(int N, const AnsiString& Name, std::int32_t MasterID,
                                               std::int32_t SubID, const std::vector<TMotionCmdParValue>& Values,
                                               std::int32_t NextSeqCmdID) {
  TBracket bracket(*this);
  TCommandTableEntry& entry = GetCommandTableEntry(N);
  if (!entry.FCmdExistingOnPC) MarkModified();
  entry.FCmdExistingOnPC = true;
  const TMotionCmd* cmd = GetCTMotionCmdWithID(MasterID, SubID);
  // All commands unknown to the catalogue share the one custom command object, so the real IDs
  // have to be kept in the entry itself.
  if (cmd == FCustomMotionCmd) {
    const bool idsChanged = entry.FCustomMotionCmdMasterID != MasterID || entry.FCustomMotionCmdSubID != SubID;
    // Only an entry that was custom already needs the mark here. One that turns custom changes its
    // command, and StoreCommand marks that.
    if (entry.FMotionCmd == FCustomMotionCmd && idsChanged) MarkModified();
    entry.FCustomMotionCmdMasterID = MasterID;
    entry.FCustomMotionCmdSubID = SubID;
  }
  if (entry.FCmdName != Name || entry.FNextSeqCmdID != NextSeqCmdID) MarkModified();
  entry.FCmdName = Name;
  entry.FNextSeqCmdID = NextSeqCmdID;
  StoreCommand(entry, cmd);
  if (cmd) {
    // Values may follow another command's parameter layout. Packing them into bytes and reading
    // the bytes back by cmd's own parameters gives one value per parameter of cmd, in the order of
    // the entry's list.
    const auto read = ValuesFromImage(*cmd, ParameterImage(Values));
    for (std::size_t i = 0; i < read.size(); ++i) {
      auto& value = entry.FMotionCmdParValueList[i].FActInt64Value;
      if (value != read[i].FActInt64Value) FModified = true;
      value = read[i].FActInt64Value;
    }
  }
  FMultiSelectionValid = false;
}

void TCommandTable::DeleteTableEntry(int N) {
  TBracket bracket(*this);
  TCommandTableEntry& entry = GetCommandTableEntry(N);
  // Deleting an entry that is already empty does not mark the table as modified.
  if (entry.FCmdExistingOnPC) {
    entry.FCmdExistingOnPC = false;
    entry.FCmdName.clear();
    // With no command left, the next StoreCommand sees a change and builds a fresh value list, so
    // the old values still held in the entry do not come back.
    entry.FMotionCmd = nullptr;
    entry.FNextSeqCmdID = -1;
    MarkModified();
  }
  FMultiSelectionValid = false;
}

// Neither opens a bracket nor marks the table; PasteMultiSelection does both around it. The
// target's FSelected is left alone, which the paste relies on.
void TCommandTable::CopyTableEntry(int Source, int Target) {
  const TCommandTableEntry& source = GetCommandTableEntry(Source);
  TCommandTableEntry& target = GetCommandTableEntry(Target);
  if (&source == &target) return;
  target.FCmdName = source.FCmdName;
  CopyMotionCommandInfoFromTableEntry(source, target.FMotionCmd, target.FMotionCmdParValueList);
  target.FCustomMotionCmdMasterID = source.FCustomMotionCmdMasterID;
  target.FCustomMotionCmdSubID = source.FCustomMotionCmdSubID;
  target.FNextSeqCmdID = source.FNextSeqCmdID;
  target.FCmdExistingOnPC = source.FCmdExistingOnPC;
}

// Starts a selection: AddToMultiSelection follows for each entry, then one of the two
// EndMultiSelection methods. The update opened here stays open until that call closes it.
void TCommandTable::BeginMultiSelection() {
  BeginUpdate();
  FMultiSelectionValid = false;
  for (int n = 1; n <= FNumOfEntries; ++n) GetCommandTableEntry(n).FSelected = false;
}

void TCommandTable::AddToMultiSelection(int N) { GetCommandTableEntry(N).FSelected = true; }

// Closes the update that BeginMultiSelection opened, so the deletions' own brackets all lie inside
// it.
void TCommandTable::EndMultiSelectionForDeletion() {
  for (int n = 1; n <= FNumOfEntries; ++n)
    if (GetCommandTableEntry(n).FSelected) DeleteTableEntry(n);
  EndOfUpdate();
}

// The marks stay set on the entries, since PasteMultiSelection finds its sources by them; Purpose
// decides there whether the sources are deleted after copying.
void TCommandTable::EndMultiSelectionFor(TMultiSelectionPurpose Purpose) {
  FMultiSelectionValid = true;
  FMultiSelectionNoOfEntries = 0;
  for (int n = 1; n <= FNumOfEntries; ++n)
    if (GetCommandTableEntry(n).FSelected) ++FMultiSelectionNoOfEntries;
  FMultiSelectionPurpose = Purpose;
  EndOfUpdate();
}

void TCommandTable::ClearMultiSelection() {
  TBracket bracket(*this);
  FMultiSelectionValid = false;
}

// Refused before the bracket opens: its box lets a log-out free the table meanwhile.
void TCommandTable::PasteMultiSelection(int Target) {
  int first = 0, last = 0;
  for (int n = 1; n <= FNumOfEntries; ++n)
    if (GetCommandTableEntry(n).FSelected) {
      if (first == 0) first = n;
      last = n;
    }
  // All selected entries move by the same distance, so gaps between them remain. With 3 and 5
  // selected and Target 10 the shift is 7: 3 goes to 10 and 5 to 12.
  const int shift = Target - first;
  // first is 0 when nothing is selected. A shift of 0 would copy entries onto themselves, and a
  // cut would then delete them.
  if (first == 0 || shift == 0) return;
  if (last + shift > FNumOfEntries || first + shift < 1) {
    ShowError("The information cannot be pasted! (table size limit)");
    return;
  }
  TBracket bracket(*this);
  auto process = [&](int i) {
    const TCommandTableEntry& source = GetCommandTableEntry(i);
    // An unselected entry between the first and the last is passed over, and the slot it would map
    // to keeps its content.
    if (!source.FSelected) return;
    const std::int32_t next = source.FNextSeqCmdID;
    CopyTableEntry(i, i + shift);
    // A link to another selected entry follows the move: if 3 continues with 5 and the shift is 7,
    // the copy at 10 continues with 12. A link leading out of the selection stays as it was. The
    // test also holds for a cut entry already deleted, because DeleteTableEntry leaves FSelected
    // set.
    if (next >= 1 && next <= FNumOfEntries && GetCommandTableEntry(next).FSelected)
      GetCommandTableEntry(i + shift).FNextSeqCmdID = next + shift;
    if (FMultiSelectionPurpose == mspCutSelection) DeleteTableEntry(i);
  };
  // Sources are read before an overlapping target overwrites them, in either direction.
  if (shift > 0)
    for (int i = last; i >= first; --i) process(i);
  else
    for (int i = first; i <= last; ++i) process(i);
  // CopyTableEntry marks nothing, so a plain copy would otherwise leave the table unmodified.
  MarkModified();
  FMultiSelectionValid = false;
}

// Lays the values out as the command's parameter bytes, low byte first; bytes no parameter covers
// stay zero. FByteOffset counts the two header bytes, the image does not: a 16-bit 0x1234 at
// offset 4 puts 0x34 at index 2 and 0x12 at index 3.
std::string TCommandTable::ParameterImage(const std::vector<TMotionCmdParValue>& Values) {
  std::string image(ParBytes, '\0');
  for (const TMotionCmdParValue& value : Values) {
    const int size = ParTypeSize(value.FMotionCmdPar->FParType);
    const int at = value.FMotionCmdPar->FByteOffset - FirstParByte;
    // A type without a size, or a parameter reaching outside the image, is left out rather than
    // written past the end.
    if (size == 0 || at < 0 || at + size > ParBytes) continue;
    for (int i = 0; i < size; ++i) image[at + i] = static_cast<char>((value.FActInt64Value >> (8 * i)) & 0xFF);
  }
  return image;
}

std::vector<TMotionCmdParValue> TCommandTable::ValuesFromImage(const TMotionCmd& Cmd, const std::string& Image) {
  const TControlPanelManager reader;
  std::vector<TMotionCmdParValue> values;
  for (const auto& par : Cmd.FParList) {
    // The reader's positions count from 1, unlike the image's indices: a parameter at offset 2,
    // the first after the header, is read at position 1.
    const int pos = par->FByteOffset - FirstParByte + 1;
    std::int64_t value = 0;
    switch (par->FParType) {
      case SInt32: value = reader.RawDataStrToSInt32Val(Image, pos); break;
      case SInt16: value = reader.RawDataStrToSInt16Val(Image, pos); break;
      case Uint16: value = reader.RawDataStrToUInt16Val(Image, pos); break;
      case UInt32:
      // A float is carried as its raw 32-bit pattern, not as a number, so it passes through the
      // integer value unchanged.
      case FLOAT_IEEE754: value = reader.RawDataStrToUInt32Val(Image, pos); break;
    }
    values.push_back({par.get(), value});
  }
  return values;
}

TRef<TSLRecord> TCommandTable::EntryRecord(const TCommandTableEntry& Entry) const {
  auto record = MakeRef<TSLRecord>(CommandTableManager->GetTableEntryRecDef());
  record->SetBoolWithName(u"EntryDefined", Entry.FCmdExistingOnPC);
  record->SetIntWithName(u"EntryVersionID", EntryVersionID);
  // An empty entry is saved with these two fields only; LoadRecord stops at EntryDefined and asks
  // for no others.
  if (!Entry.FCmdExistingOnPC) return record;
  const bool custom = Entry.FMotionCmd == FCustomMotionCmd;
  record->SetStrWithName(u"Name", AnsiToWide(Entry.FCmdName));
  // A custom entry writes its own IDs instead of those of the shared custom command, so that
  // loading can restore them.
  record->SetIntWithName(u"MotionCmdMasterID", custom ? Entry.FCustomMotionCmdMasterID : Entry.FMotionCmd->FMasterID);
  record->SetIntWithName(u"MotionCmdSubID", custom ? Entry.FCustomMotionCmdSubID : Entry.FMotionCmd->FSubID);
  const std::string image = ParameterImage(Entry.FMotionCmdParValueList);
  auto words = MakeRef<TSLArray>();
  // Two image bytes make one word, low byte first: 0x34 and 0x12 give 4660. The casts to unsigned
  // keep bytes from 0x80 up from counting as negative.
  for (int j = 0; j < ParBytes / 2; ++j)
    words->AddObject(MakeRef<TSLLongint>(static_cast<std::uint8_t>(image[2 * j]) +
                                         256 * static_cast<std::uint8_t>(image[2 * j + 1]))
                         .get());
  record->SetObjWithName(u"MotionCmdParArray", words.get());
  record->SetIntWithName(u"NextSeqCmdID", Entry.FNextSeqCmdID);
  return record;
}

void TCommandTable::SaveTableToDict(TSLDictionary& Dict) const {
  auto array = MakeRef<TSLArray>();
  // Empty entries are written too, because loading takes the entry number from the position in the
  // array.
  for (int n = 1; n <= FNumOfEntries; ++n) array->AddObject(EntryRecord(GetCommandTableEntry(n)).get());
  Dict.AddObject(u"CommandTableArray", array.get());
}

void TCommandTable::LoadRecord(int N, const TSLNamedCollection& Record) {
  // Emptying the entry first means that an undefined or refused record leaves it empty instead of
  // keeping the old command.
  DeleteTableEntry(N);
  if (!Record.GetBoolWithName(u"EntryDefined")) return;
  const std::string prefix = Format("Entry with ID %d could not be imported! ", N);
  if (Record.GetIntWithName(u"EntryVersionID") != EntryVersionID)
    return TellRefused(prefix + "Unknown Entry Version ID!");
  const auto master = CheckedIntWithName<std::int32_t>(Record, u"MotionCmdMasterID");
  const auto sub = CheckedIntWithName<std::int32_t>(Record, u"MotionCmdSubID");
  const TMotionCmd* cmd = GetCTMotionCmdWithID(master, sub);
  // Reached only when the catalogue has no custom command either, since unknown IDs otherwise load
  // as custom.
  if (!cmd) return TellRefused(prefix + "Unknown Motion Command!");
  TCommandTableEntry& entry = GetCommandTableEntry(N);
  entry.FCmdExistingOnPC = true;
  entry.FCmdName = WideToAnsi(Record.GetStrWithName(u"Name"));
  entry.FMotionCmd = cmd;
  const bool custom = cmd == FCustomMotionCmd;
  entry.FCustomMotionCmdMasterID = custom ? master : 0;
  entry.FCustomMotionCmdSubID = custom ? sub : 0;
  // A short array leaves the rest of the image zero.
  std::string image(ParBytes, '\0');
  const auto* words = CheckedCast<TSLArray>(Record.GetObjWithName(u"MotionCmdParArray"));
  // Words beyond the image's length are ignored.
  for (int j = 0; j < words->GetCount() && j < ParBytes / 2; ++j) {
    const std::int64_t word = words->GetIntAtIndex(j);
    image[2 * j] = static_cast<char>(word & 0xFF);
    image[2 * j + 1] = static_cast<char>((word >> 8) & 0xFF);
  }
  entry.FMotionCmdParValueList = ValuesFromImage(*cmd, image);
  entry.FNextSeqCmdID = CheckedIntWithName<std::int32_t>(Record, u"NextSeqCmdID");
}

void TCommandTable::TellRefused(const std::string& Text) { ShowError(Text); }

void TCommandTable::LoadTableFromDict(const TSLDictionary& Dict) {
  TBracket bracket(*this);
  // A dictionary without the table leaves the present entries untouched.
  if (!Dict.GetNameExists(u"CommandTableArray")) return;
  const auto* records = CheckedCast<TSLArray>(Dict.GetObjWithName(u"CommandTableArray"));
  // Records beyond the table's size are dropped, and entries beyond the last record keep their
  // content.
  for (int p = 0; p < records->GetCount() && p < FNumOfEntries; ++p)
    LoadRecord(p + 1, *CheckedCast<TSLNamedCollection>(records->GetObjAtIndex(p)));
}

}  // namespace vt
