// Archives, the archive plug-in and the archive manager; see Archive.h.
#include "sl/storage/Archive.h"

#include <array>
#include <filesystem>

#include "platform/Format.h"
#include "platform/PathResolver.h"
#include "sl/storage/StorageNames.h"
#include "sl/text/Decoder.h"
#include "sl/text/Encoder.h"
#include "sl/text/StringStream.h"

namespace fs = std::filesystem;

namespace vt {

namespace {

fs::path Resolved(const AnsiString& Name) { return ResolvePath(AnsiToWide(Name)); }

// The name with its extension (after the last point of the last part) cut off.
AnsiString WithoutExtension(const AnsiString& Name) {
  // Example: "data\x.sla" gives "data\x", while "a.b\c" comes back whole because its last point,
  // at 1, lies before the separator at 3.
  const std::size_t dot = Name.find_last_of('.');
  const std::size_t separator = Name.find_last_of("\\/");
  if (dot == AnsiString::npos || (separator != AnsiString::npos && dot < separator)) return Name;
  return Name.substr(0, dot);
}

[[noreturn]] void InvalidHeader() {
  throw Exception(Format("%s.ReadHeader: Invalid file header in archive", "TSLArchiveEntry"));
}

}  // namespace

// TSLArchiveEntry

TSLArchiveEntry::TSLArchiveEntry(bool AutoRelease, TSLArchive* AOwner, const AnsiString& Name)
    : TSLObject(AutoRelease), Owner(AOwner) {
  // Refused before anything is written: a longer name would corrupt the whole archive.
  if (Name.size() > kMaxArchiveEntryName)
    throw Exception(Format("%s.Create: the entry name is %u characters long; an archive holds names of up to %u",
                           ClassName(), Name.size(), kMaxArchiveEntryName));
  // GetName reads the name from here. FData stays null, FFormat plain and Lazy false, so a new
  // entry is encoded at the next write and never looked for in the old file.
  StreamHeader.Filename = Name;
  StreamHeader.FilenameLength = static_cast<std::uint16_t>(Name.size());
}

TSLArchiveEntry::TSLArchiveEntry(bool AutoRelease, TSLArchive* AOwner, TSLCryptFile* Stream)
    : TSLObject(AutoRelease), Owner(AOwner), InStream(Stream) {
  // This comes first: it sets Position and Size, on which the format check and the final seek
  // rely.
  ReadHeader(Stream);
  FFormat = StoredFormat(GetStreamFormat);  // a damaged header is refused when the entry is read
  Lazy = true;
  // Entry "foo" of "data\x.sla" is registered as "data\x\foo", the same path WriteLink builds.
  FStorageID = StorageIDManager().CreateStorageID(WithoutExtension(Owner->InStreamName()) + '\\' + GetName(), nullptr);
  // The format check has moved the stream, so it is set to the next header: with the data at 27
  // and a size of 100, to 127. For size 0 the check's own seek to Position already left it there.
  if (StreamHeader.Size > 0) Stream->Seek(Position + static_cast<std::int32_t>(StreamHeader.Size));
}

void TSLArchiveEntry::ReadHeader(TSLCryptFile* Stream) {
  // Every length is checked against what the file holds, so a damaged archive is
  // refused instead of being read past its end or walked in circles.
  const std::int64_t fileSize = Stream->GetFilesize();
  const std::int64_t start = Stream->StreamPos();
  // The fixed part takes 8 + 2 + 8 + 2 + 2 = 22 bytes, so a shorter rest can't be a header.
  if (fileSize - start < kArchiveHeaderSize) InvalidHeader();
  TStreamHeader& h = StreamHeader;
  h.Signature = Stream->ReadLongint();
  h.VersionNeeded = Stream->ReadWord();
  h.Size = Stream->ReadLongint();
  h.FilenameLength = Stream->ReadWord();
  h.ExtraFieldLength = Stream->ReadWord();
  if (h.Signature != kArchiveSignature || h.VersionNeeded != kArchiveVersion) InvalidHeader();
  // Checked before the strings are read, since both lengths come straight from the file.
  if (start + kArchiveHeaderSize + h.FilenameLength + h.ExtraFieldLength > fileSize) InvalidHeader();
  h.Filename = Stream->ReadStringWithLength(h.FilenameLength);
  h.ExtraField = Stream->ReadStringWithLength(h.ExtraFieldLength);
  Position = Stream->StreamPos();
  // Compared with what is left of the file instead of adding Size to Position, so a huge stored
  // size can't overflow. With 200 bytes and the data at 27, 173 is accepted and 174 refused.
  if (h.Size < 0 || h.Size > fileSize - Position) InvalidHeader();
}

TSLObject* TSLArchiveEntry::GetData() {
  // If decoding throws, Lazy stays true: the next call tries again, and a write still copies the
  // stored bytes.
  if (Lazy) ReadData();
  return FData.get();
}

void TSLArchiveEntry::SetFormat(TStorageFormat AFormat) {
  // An unread entry is copied as stored when the archive is written: to be written in
  // another format it must be read first.
  if (Lazy && AFormat != FFormat) ReadData();
  // Assigned after the read, because ReadData sets FFormat to the format found in the file.
  FFormat = AFormat;
}

void TSLArchiveEntry::SetData(TSLObject* Data) {
  FData = TRef<TSLObject>(Data);
  // The stored bytes no longer count, even when Data is null: later reads and writes use FData
  // alone.
  Lazy = false;
}

// "%SLE" at the start of the entry's own bytes; an entry too short for it is plain.
TStorageFormat TSLArchiveEntry::StoredFormat(TStorageFormat (*Tell)(TSLCharStream&)) {
  // All entries read from the file share one stream, so its place has to be set before each use.
  InStream->Seek(Position);
  // Tell isn't called on a shorter entry, as it would read into the header of the next one.
  return StreamHeader.Size >= kCryptHeaderSize ? Tell(*InStream) : sfASCII;
}

AnsiString TSLArchiveEntry::StoredData() {
  InStream->Seek(Position);
  return InStream->ReadStringWithLength(static_cast<int>(StreamHeader.Size));
}

// The entry's text alone is decoded, so that a text left open ends with its entry
// instead of running on into the next one. Debug positions count from its start.
void TSLArchiveEntry::ReadData() {
  TSLCryptFile& stream = *InStream;
  // No seek stands between this call and InitDecryptor below, so decryption goes on from where the
  // call leaves the stream. Keep that order.
  const TStorageFormat format = StoredFormat(GetStoredFormat);
  AnsiString text;
  if (format == sfASCII) {
    text = StoredData();
  } else {
    // Without this check the length passed to the read below would be negative.
    if (StreamHeader.Size < kCryptPreambleSize) throw Exception("wrong crypt header in stream");
    try {
      stream.SetCrypt(true);
      stream.InitDecryptor();
      text = stream.ReadStringWithLength(static_cast<int>(StreamHeader.Size) - kCryptPreambleSize);
    } catch (...) {
      // The stream is shared: left in crypt mode, it would garble the next plain entry read from
      // it.
      stream.SetCrypt(false);
      throw;
    }
    stream.SetCrypt(false);
  }
  auto source = MakeRef<TSLStringStream>();
  source->SetBuffer(std::move(text));
  source->FStorageID = FStorageID;
  auto reader = MakeRef<TSLLookaheadStream>(source.get());
  FData = TRef<TSLObject>(StorageManager->StreamDecoder()->ReadStoredObject(reader.get(), Owner->Debug(), format));
  FFormat = format;
  // Cleared last, so that an entry counts as read only once its object exists.
  Lazy = false;
}

void TSLArchiveEntry::Write(TSLCryptFile* Stream) {
  OutStream = Stream;
  // Kept for UpdateHeader, which returns here to fill in the size.
  const int start = Stream->StreamPos();
  WriteHeader();
  // Position isn't touched yet: until the new file has replaced the old one, unread entries must
  // still be found at their old place.
  WrittenPosition = Stream->StreamPos();
  if (Lazy && !FIsLink)
    CopyRawData();
  else
    WriteData();
  UpdateHeader(start, WrittenPosition);
  OutStream = nullptr;
}

void TSLArchiveEntry::CopyRawData() {
  // Encrypted data is copied in its encrypted form, since neither stream is in crypt mode here.
  const AnsiString data = StoredData();
  OutStream->WriteBlock(data.data(), data.size());
}

void TSLArchiveEntry::Rebind(TSLCryptFile* Stream) {
  InStream = TRef<TSLCryptFile>(Stream);
  // Valid only after a Write to the same file, which recorded where the copied bytes went.
  Position = WrittenPosition;
}

void TSLArchiveEntry::WriteHeader() {
  OutStream->WriteLongint(kArchiveSignature);
  OutStream->WriteWord(kArchiveVersion);
  OutStream->WriteLongint(0);  // the size follows once the data is written
  // The cast loses nothing: the constructor limits new names to 65535 characters, and names read
  // from a file had a 16-bit length.
  OutStream->WriteWord(static_cast<std::uint16_t>(GetName().size()));
  // With no extra field, the data begins right after the name, at start + 22 + name length.
  OutStream->WriteWord(0);
  OutStream->WriteString(GetName());
}

void TSLArchiveEntry::WriteData() {
  try {
    if (FFormat == sfEASCII) {
      // Header and name are already out in plain form; only the data is encrypted. The mode must
      // be off again before UpdateHeader writes the size.
      OutStream->SetCrypt(true);
      OutStream->InitEncrypter();
    }
    if (FIsLink)
      WriteLink();
    else
      StorageManager->StreamEncoder()->WriteObject(OutStream, FData.get());
  } catch (...) {
    OutStream->SetCrypt(false);
    throw;
  }
  OutStream->SetCrypt(false);
}

void TSLArchiveEntry::WriteLink() {
  auto source = MakeRef<TSLCharFile>();
  // For entry "foo" of "data\x.sla" this opens "data\x\foo".
  source->AssignFile(AnsiToWide(WithoutExtension(Owner->InStreamName()) + '\\' + GetName()));
  source->Reset(saRead);
  std::array<char, 32> piece{};
  while (!source->Eof()) {
    std::size_t n = 0;
    while (n < piece.size() && !source->Eof()) piece[n++] = source->Read();
    // Only the n characters just read are written: a file of 70 goes out as 32, 32 and 6.
    OutStream->WriteBlock(piece.data(), n);
  }
  source->Close();
}

void TSLArchiveEntry::UpdateHeader(int StartPosition, int DataPosition) {
  const int end = OutStream->StreamPos();
  // The size field follows the 8-byte signature and the 2-byte version.
  OutStream->Seek(StartPosition + 10);
  OutStream->WriteLongint(end - DataPosition);
  // Back to the end, or the next entry would overwrite this one.
  OutStream->Seek(end);
}

// TSLArchive

TSLArchive::TSLArchive(bool AutoRelease, const AnsiString& FileName, TStreamAccess Access, bool Debug)
    : TSLObject(AutoRelease),
      FInStreamName(FileName),
      Entries(MakeRef<TSLDictionary>()),
      FAccess(Access),
      FDebug(Debug) {
  if (FileName.empty()) throw Exception("Tried to open archive with empty filename");
  OpenArchive();
}

TSLArchive::~TSLArchive() {
  try {
    // ArchiveDestroy throws for an archive it doesn't know, and an exception leaving a destructor
    // would end the program.
    if (OnDestroy) OnDestroy(this);
  } catch (const Exception&) {
    // Not listed: nothing to take off the list.
  }
}

void TSLArchive::OpenArchive() {
  if (!IsStorageFile(FInStreamName)) return;  // a new archive, written at its first Write
  ArchiveFileExists = true;
  FInStream = MakeRef<TSLCryptFile>();
  FInStream->AssignFile(AnsiToWide(FInStreamName));
  try {
    FInStream->Reset(saRead);
    ReadEntries();
  } catch (...) {
    CloseArchive();
    throw;
  }
}

void TSLArchive::ReadEntries() {
  // Each entry's constructor leaves the stream at the following header, so the loop ends exactly
  // at the end of the file. Stray bytes after the last entry are refused as an invalid header.
  while (!FInStream->Eof()) {
    auto entry = TRef<TSLArchiveEntry>(new TSLArchiveEntry(false, this, FInStream.get()));
    AddEntry(entry.get());
  }
}

void TSLArchive::CloseArchive() {
  if (!FInStream) return;
  // Closed explicitly, because the entries hold references to the stream too and dropping this one
  // wouldn't release it.
  FInStream->Close();
  FInStream.reset();
}

TSLArchiveEntry* TSLArchive::EntryAtIndex(int Index) const {
  // The cast holds because AddEntry is the only way into Entries.
  return static_cast<TSLArchiveEntry*>(Entries->GetObjAtIndex(Index));
}

TSLArchiveEntry* TSLArchive::EntryWithName(const AnsiString& Name) const {
  return static_cast<TSLArchiveEntry*>(Entries->GetObjWithName(AnsiToWide(Name)));
}

void TSLArchive::AddEntry(TSLArchiveEntry* Entry) { Entries->AddObject(AnsiToWide(Entry->GetName()), Entry); }

void TSLArchive::WriteEntries(TSLCryptFile* Out) {
  for (int i = 0; i < GetCount(); ++i) EntryAtIndex(i)->Write(Out);
}

void TSLArchive::Write() {
  if (FInStreamName.empty()) throw Exception("Tried to open archive with empty filename");
  AnsiString temporary = WithoutExtension(FInStreamName) + ".tmp";
  if (temporary == FInStreamName) temporary += ".tmp";  // an archive named ".tmp" is no temporary file
  auto out = MakeRef<TSLCryptFile>();
  out->AssignFile(AnsiToWide(temporary));
  std::error_code ec;
  try {
    out->Rewrite();
    WriteEntries(out.get());
    // Flushed before the old archive is replaced.
    out->Sync();
    out->Close();
  } catch (...) {
    out->Close();
    // The error code overload keeps a failed removal from throwing and hiding the first error.
    fs::remove(Resolved(temporary), ec);
    throw;
  }
  // The archive stays open on the old file until the new one has taken its place: when
  // that fails, it reads on as before.
  std::string reason;
  if (!PutFileInPlace(AnsiToWide(temporary), AnsiToWide(FInStreamName), &reason)) {
    fs::remove(Resolved(temporary), ec);
    throw Exception(Format("%s.Write: error while writing into archive;could not replace file '%s' with '%s': %s",
                           ClassName(), AnsiToUtf8(FInStreamName), AnsiToUtf8(temporary), reason));
  }
  ArchiveFileExists = true;
  // Only now can the old stream go: WriteEntries copied the unread entries from it. A new archive
  // has none, and the call does nothing.
  CloseArchive();
  Reopen();
}

void TSLArchive::Reopen() {
  FInStream = MakeRef<TSLCryptFile>();
  FInStream->AssignFile(AnsiToWide(FInStreamName));
  FInStream->Reset(saRead);
  // Entries already decoded live in FData and don't need the stream any more.
  for (int i = 0; i < GetCount(); ++i)
    if (EntryAtIndex(i)->IsLazy()) EntryAtIndex(i)->Rebind(FInStream.get());
}

// TSLArchiveStorageObject

void TSLArchiveStorageObject::Init(const AnsiString& Name, const AnsiString& AArchiveName, const AnsiString& AFileName,
                                   TStreamAccess AAccess, bool Debug) {
  if (Initialized) throw Exception(Format("%s error: archive storage object already initialized", ClassName()));
  // The reference held here keeps the archive listed, so other objects on the same file get the
  // same one.
  Archive = TRef<TSLArchive>(ArchiveManager().GetArchive(AArchiveName, AAccess, Debug));
  // A missing entry is added in memory only; the file gets it at the next Write.
  if (!Archive->NameExists(AFileName)) Archive->AddEntry(MakeRef<TSLArchiveEntry>(Archive.get(), AFileName).get());
  FName = Name;
  ArchiveName = AArchiveName;
  FileName = AFileName;
  Access = saReadWrite;  // whatever was asked
  Initialized = true;
}

void TSLArchiveStorageObject::CheckInitialized(const char* Operation) const {
  if (!Initialized) throw Exception(Format("%s.%s: object not initialized", ClassName(), Operation));
}

TSLArchiveEntry* TSLArchiveStorageObject::Entry() const {
  CheckInitialized("Entry");
  // Looked up at each call, so that all objects for one entry name work on the same entry and see
  // each other's changes.
  return Archive->EntryWithName(FileName);
}

TStorageFormat TSLArchiveStorageObject::GetFormat() const { return Entry()->GetFormat(); }
void TSLArchiveStorageObject::SetFormat(TStorageFormat AFormat) { Entry()->SetFormat(AFormat); }
TSLObject* TSLArchiveStorageObject::GetData() { return Entry()->GetData(); }
void TSLArchiveStorageObject::SetData(TSLObject* Data) { Entry()->SetData(Data); }

void TSLArchiveStorageObject::Read() {
  CheckInitialized("Read");
  Archive->EntryWithName(FileName);
}

void TSLArchiveStorageObject::Write() {
  CheckInitialized("Write");
  Archive->Write();
}

// TArchiveStoragePlugin

bool TArchiveStoragePlugin::Find(const AnsiString& Name, AnsiString& ArchiveFile, AnsiString& EntryName) {
  for (const AnsiString& path : {StorageManager->ProgramFolder() + Name, Name}) {
    // For "a\b\c" this tries "a\b" with entry "c", then "a" with entry "b\c". A name without
    // folders matches nothing.
    for (int level = CountDirectories(path); level >= 1; --level) {
      AnsiString head, tail;
      SplitName(path, level, head, tail);
      for (const char* extension : {".sla", ".cln"}) {
        const AnsiString file = head + extension;
        if (!IsStorageFile(file)) continue;
        // Opened outside the manager, just to read the headers, and let go at the end of the pass.
        // A damaged archive makes the whole search throw.
        auto archive = TRef<TSLArchive>(new TSLArchive(false, file, saRead, false));
        if (archive->NameExists(tail)) {
          ArchiveFile = file;
          EntryName = tail;
          return true;
        }
      }
    }
  }
  return false;
}

bool TArchiveStoragePlugin::FindDir(const AnsiString& Name, AnsiString& ArchiveFile, AnsiString& EntryName) {
  if (Find(Name, ArchiveFile, EntryName)) return true;
  // Starts one level up, so that at least one folder is left to become the archive. If "a" exists
  // but "a\b" doesn't, "a\b\c" gives "a\b.sla" with entry "c".
  for (int level = CountDirectories(Name) - 1; level >= 0; --level) {
    AnsiString head, tail;
    SplitName(Name, level, head, tail);
    if (!IsStorageFolder(head)) continue;
    SplitName(Name, level + 1, head, tail);
    ArchiveFile = head + ".sla";
    EntryName = tail;
    return true;
  }
  return false;
}

bool TArchiveStoragePlugin::ObjectExists(const AnsiString& Name) {
  AnsiString archive, entry;
  return Find(Name, archive, entry);
}

TSLStorageObject* TArchiveStoragePlugin::GetObject(const AnsiString& Name, TStreamAccess Access, bool Debug) {
  AnsiString archive, entry;
  if (!Find(Name, archive, entry)) throw Exception(Format("object '%s' not found", AnsiToUtf8(Name)));
  // Autoreleased: a caller that keeps the object must retain it, and nothing leaks if Init throws.
  auto* object = new TSLArchiveStorageObject(true);
  object->Init(Name, archive, entry, Access, Debug);
  return object;
}

bool TArchiveStoragePlugin::CanCreate(const AnsiString& Name) {
  AnsiString archive, entry;
  return FindDir(Name, archive, entry);
}

TSLStorageObject* TArchiveStoragePlugin::CreateObject(const AnsiString& Name) {
  AnsiString archive, entry;
  if (Find(Name, archive, entry)) {
    auto* object = new TSLArchiveStorageObject(true);
    object->Init(Name, archive, entry, saWrite, false);  // the entry keeps its data
    return object;
  }
  if (!FindDir(Name, archive, entry)) throw Exception(Format("object '%s' can not be created", AnsiToUtf8(Name)));
  auto* object = new TSLArchiveStorageObject(true);
  object->Init(Name, archive, entry, saWrite, false);
  // Data before format: an unread entry of that name in an archive already open stops being lazy
  // here, so SetFormat doesn't decode what is being discarded.
  object->SetData(nullptr);
  object->SetFormat(sfASCII);
  return object;
}

// TArchiveManager

namespace {

WideString ArchiveKey(const AnsiString& Name) {
  std::error_code ec;
  // Makes different spellings of a path share one key: "x.sla" and "y\..\x.sla" are the same
  // archive.
  return PathToWide(fs::absolute(Resolved(Name), ec).lexically_normal());
}

}  // namespace

TSLArchive* TArchiveManager::GetArchive(const AnsiString& Name, TStreamAccess Access, bool Debug) {
  const WideString key = ArchiveKey(Name);
  // The first caller's Access and Debug stay in force; those passed now are ignored.
  if (auto it = Archives.find(key); it != Archives.end()) return it->second;
  // Opened before it is pooled: an archive that fails to open leaves nothing behind.
  auto archive = TRef<TSLArchive>(new TSLArchive(false, Name, Access, Debug));
  archive->OnDestroy = [this](TSLArchive* a) { ArchiveDestroy(a); };
  // A plain pointer, not a reference: being listed doesn't keep an archive alive, and OnDestroy
  // takes it off the list.
  Archives.emplace(key, archive.get());
  // The local reference ends with this function; this one lasts until the autorelease, which gives
  // the caller time to retain the archive.
  archive->RetainAndAutoRelease();
  return archive.get();
}

void TArchiveManager::ArchiveDestroy(TSLArchive* Archive) {
  // Searched by pointer, as the archive doesn't know its key.
  for (auto it = Archives.begin(); it != Archives.end(); ++it) {
    if (it->second == Archive) {
      Archives.erase(it);
      return;
    }
  }
  throw Exception(Format("%s.ArchiveDestroy: archive not found", ClassName()));
}

bool TArchiveManager::IsListed(const AnsiString& Name) const { return Archives.count(ArchiveKey(Name)) > 0; }

TArchiveManager& ArchiveManager() {
  static TArchiveManager manager;
  return manager;
}

}  // namespace vt
