// File storage; see FileStorage.h.
#include "sl/storage/FileStorage.h"

#include "platform/Format.h"
#include "platform/PathResolver.h"
#include "sl/storage/StorageNames.h"
#include "sl/text/Decoder.h"
#include "sl/text/Encoder.h"

namespace vt {

namespace {

// Reads one SL object from a text file into memory and writes it back, enciphered if asked. The
// plug-in's lookups go through the storage manager's FindFile and then Init, which prepares the
// stream and storage ID and reads at once; creation goes through InitNew, which leaves the data
// empty until SetData. Both ways pass through Setup, which has to run before Read or Write because
// these use the stream it makes. Crypt mode is on only during an sfEASCII transfer and is switched
// off on success and failure alike.
AnsiString FolderPart(const AnsiString& Name) {
  AnsiString head, tail;
  SplitName(Name, CountDirectories(Name), head, tail);
  return head;
}

}  // namespace

void TSLFileStorageObject::Setup(const AnsiString& Name, TStreamAccess AAccess, bool Debug) {
  // A non-null CharStream marks an object as set up, so a second Init or InitNew raises before any
  // field changes.
  if (CharStream) throw Exception(Format("%s error: file storage object already initialized", ClassName()));
  FName = Name;
  Access = AAccess;
  FDebug = Debug;
  CharStream = MakeRef<TSLCryptFile>();
  CharStream->AssignFile(AnsiToWide(Name));
  // A name already in the ID table gets its existing ID back, and the null passed here is then
  // ignored: the entry keeps its Data until Read replaces it.
  FStorageID = StorageIDManager().CreateStorageID(Name, nullptr);
  CharStream->FStorageID = FStorageID;
}

void TSLFileStorageObject::Init(const AnsiString& Name, TStreamAccess AAccess, bool Debug) {
  Setup(Name, AAccess, Debug);
  Read();
}

void TSLFileStorageObject::InitNew(const AnsiString& Name) { Setup(Name, saWrite, false); }

void TSLFileStorageObject::Read() {
  if (Access == saWrite)
    throw Exception(Format("%s.Read: storage object '%s' was opened as write only", ClassName(), AnsiToUtf8(FName)));
  try {
    CharStream->Reset(Access);
    // The format is detected on the raw stream; deciphering starts only after that and before the
    // decoder reads through the lookahead stream.
    const TStorageFormat format = GetStoredFormat(*CharStream);
    if (format == sfEASCII) {
      CharStream->SetCrypt(true);
      CharStream->InitDecryptor();
    }
    auto reader = MakeRef<TSLLookaheadStream>(CharStream.get());
    FData = TRef<TSLObject>(StorageManager->StreamDecoder()->ReadStoredObject(reader.get(), FDebug, format));
  } catch (...) {
    CharStream->SetCrypt(false);
    CharStream->Close();
    throw;
  }
  // Reached only after a successful decode. The table holds a bare pointer, while FData holds the
  // reference.
  StorageIDManager().GetIDInfo(FStorageID).Data = FData.get();
  FFormat = sfASCII;
  CharStream->SetCrypt(false);
  CharStream->Close();
}

void TSLFileStorageObject::Write() {
  if (Access == saRead)
    throw Exception(Format("%s.Write: storage object '%s' was opened as read only", ClassName(), AnsiToUtf8(FName)));
  TSLCryptFile& stream = *CharStream;
  try {
    WriteFileReplacing(stream, AnsiToWide(FName), [&] {
      if (FFormat == sfEASCII) {
        stream.SetCrypt(true);
        stream.InitEncrypter();
      }
      StorageManager->StreamEncoder()->WriteObject(&stream, FData.get());
    });
  } catch (...) {
    stream.SetCrypt(false);
    throw;
  }
  stream.SetCrypt(false);
}

bool TFileStoragePlugin::ObjectExists(const AnsiString& Name) {
  AnsiString complete;
  return StorageManager->FindFile(Name, complete);
}

TSLStorageObject* TFileStoragePlugin::GetObject(const AnsiString& Name, TStreamAccess Access, bool Debug) {
  AnsiString complete;
  if (!StorageManager->FindFile(Name, complete))
    throw Exception(Format("%s error: no object named %s found", ClassName(), AnsiToUtf8(Name)));
  auto* object = new TSLFileStorageObject(true);
  // The complete path, not the name asked for, becomes FName and the key of the storage ID.
  object->Init(complete, Access, Debug);
  return object;
}

bool TFileStoragePlugin::CanCreate(const AnsiString& Name) { return IsStorageFolder(FolderPart(Name)); }

TSLStorageObject* TFileStoragePlugin::CreateObject(const AnsiString& Name) {
  if (!IsStorageFile(Name) && !CanCreate(Name))
    throw Exception(Format("%s.CreateObject: Could not create object with name %s", ClassName(), AnsiToUtf8(Name)));
  auto* object = new TSLFileStorageObject(true);
  object->InitNew(Name);
  return object;
}

}  // namespace vt
