// The debug manager; see DebugLog.h.
#include "runtime/diagnostics/DebugLog.h"

#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <shared_mutex>
#include <sstream>
#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/Format.h"
#include "runtime/coding/Conversions.h"
#include "runtime/objects/ProcessGlobal.h"

namespace vt {

namespace fs = std::filesystem;

namespace {

// Takes diagnostic lines from the logging threads down two paths. DebugMessage first stores a line
// in one of three lists used in turn, whatever the filter says, then queues it for the debug
// window if debugging is on and the filter allows its id. Finished lists go to a writer thread,
// which puts them in front of the current log file's text, while queued window lines are handed
// over by a flush posted to the memo's thread. Lists, file and memo have separate locks, so a
// logging thread waits for neither file work nor the window.
const auto ProgramStart = std::chrono::steady_clock::now();

int NextListId(int Id) { return Id % 3 + 1; }
// Going back one in a ring of three is going forward two: 1 gives 3, 2 gives 1, 3 gives 2.
int PrevListId(int Id) { return (Id + 1) % 3 + 1; }

}  // namespace

TFilterAction TDebugFilter::Execute(std::uint16_t ACode) const {
  // Both sides are masked, so a mask of 0 matches every id, while 0xFFFF asks for the exact id.
  return (ACode & FMask) == (FCode & FMask) ? FAction : faNone;
}

TDebugFilterList::TDebugFilterList()
    : FItems{{"allow all debug messages", 0x0000, 0x0000, faAllow},
             {"allow status request", 0x0103, 0xFFFF, faDeny},
             {"allow status response", 0x0203, 0xFFFF, faDeny}} {}

TFilterAction TDebugFilterList::Filter(std::uint16_t ACode) const {
  if (MainFormExitRequest) return faNone;
  std::lock_guard lock(FLock);
  // Later entries win: with the starting list, 0x0203 meets its faDeny entry before the search
  // gets to the allow-all entry at the front. An entry with action faNone is passed over.
  for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
    if (const TFilterAction a = it->Execute(ACode); a != faNone) return a;
  return faNone;
}

void TDebugFilterList::DenyAllowStatusFilter() {
  std::lock_guard lock(FLock);
  if (FItems.size() < 3) return;
  // Both status entries take the opposite of entry 1, so requests and responses agree afterwards
  // even if they differed before. The entries are found by position, not by code.
  const TFilterAction a = FItems[1].FAction == faAllow ? faDeny : faAllow;
  FItems[1].FAction = a;
  FItems[2].FAction = a;
}

std::vector<TDebugFilter> TDebugFilterList::Items() const {
  std::lock_guard lock(FLock);
  return FItems;
}

void TDebugFilterList::SetItems(std::vector<TDebugFilter> Items) {
  std::lock_guard lock(FLock);
  FItems = std::move(Items);
}

TDebugManager::TDebugManager(const fs::path& AppDataDir, TDebugLimits Limits)
    : FLimits(Limits), FLink(std::make_shared<TLink>()) {
  FLink->Manager = this;
  if (!AppDataDir.empty()) FillFileArray(AppDataDir / "Communication");
  if (FFileArray.empty()) return;
  FFileName = OldestFile(FFileArray, DebugLogFileCount - 1);
}

TDebugManager::~TDebugManager() {
  {
    // The exclusive lock waits for handler calls in progress, and later ones find no manager. This
    // comes before the writer is destroyed so that no handler can hand it new work.
    std::unique_lock lock(FLink->Lock);
    FLink->Manager = nullptr;
  }
  FWriter.reset();  // writes what was handed over
  SetDebugMemo(nullptr);
}

void TDebugManager::FillFileArray(const fs::path& Folder) {
  std::error_code ec;
  fs::create_directories(Folder, ec);
  for (int i = 0; i < DebugLogFileCount; ++i) {
    // Names run downwards: with ten files, entry 0 is DbWinLog_10.txt and the last is
    // DbWinLog_01.txt. As OldestFile prefers the later of equal times, files created within the
    // same second are used from 01 upwards.
    FFileArray.push_back(Folder / Format("DbWinLog_%.2d.txt", DebugLogFileCount - i));
    if (!fs::exists(FFileArray.back(), ec)) std::ofstream(FFileArray.back(), std::ios::binary);
  }
}

fs::path TDebugManager::OldestFile(const std::vector<fs::path>& Files, int Count) {
  using Seconds = std::chrono::time_point<fs::file_time_type::clock, std::chrono::seconds>;
  fs::path result;
  Seconds oldest = Seconds::max();
  for (int i = 0; i <= Count && i < static_cast<int>(Files.size()); ++i) {
    std::error_code ec;
    const auto t = fs::last_write_time(Files[i], ec);
    // A file whose time cannot be read counts as the oldest possible and is therefore chosen ahead
    // of files with a real time.
    const Seconds s = ec ? Seconds::min() : std::chrono::floor<std::chrono::seconds>(t);
    if (s <= oldest) {
      oldest = s;
      result = Files[i];
    }
  }
  return result;
}

void TDebugManager::LogInfo(std::string_view Msg) { DebugMessage(0, 0, "***INFO: " + AnsiString(Msg)); }
void TDebugManager::LogWarning(std::string_view Msg) { DebugMessage(0, 1, "***WARNING: " + AnsiString(Msg)); }
void TDebugManager::LogError(std::string_view Msg) { DebugMessage(0, 2, "***ERROR: " + AnsiString(Msg)); }

void TDebugManager::Assign(int Group, TSetDebugHandler PSetDebugHandler) {
  if (Group < 1 || Group > DebugGroupCount) return;
  bool enabled;
  {
    std::lock_guard lock(FNodeLock);
    // Adding the node and reading the flag under one lock leaves no gap against Enable: either
    // this call sees the group enabled, or Enable finds the new node in the list.
    FList.push_back({Group, PSetDebugHandler});
    enabled = FEnabled[Group - 1];
  }
  // Handlers are handed out without the lock: a sender may log from inside its setter.
  if (enabled && PSetDebugHandler) PSetDebugHandler(GroupMessage(Group));
}

void TDebugManager::Enable(int Group) {
  if (Group < 1 || Group > DebugGroupCount) return;
  std::vector<TSetDebugHandler> senders;
  {
    std::lock_guard lock(FNodeLock);
    FEnabled[Group - 1] = true;
    for (const TNode& n : FList)
      if (n.Group == Group && n.SetDebugHandler) senders.push_back(n.SetDebugHandler);
  }
  for (auto& s : senders) s(GroupMessage(Group));
}

void TDebugManager::Disable(int Group) {
  if (Group < 1 || Group > DebugGroupCount) return;
  std::vector<TSetDebugHandler> senders;
  {
    std::lock_guard lock(FNodeLock);
    FEnabled[Group - 1] = false;
    for (const TNode& n : FList)
      if (n.Group == Group && n.SetDebugHandler) senders.push_back(n.SetDebugHandler);
  }
  for (auto& s : senders) s(TDebugHandler());
}

TDebugHandler TDebugManager::GroupMessage(int Group) {
  // The handler shares ownership of the link and not of the manager, so it may outlive the
  // manager. The shared lock is held through the call, which keeps the destructor waiting until
  // the line is done.
  return [link = FLink, Group](std::uint16_t DbgId, const AnsiString& DbgMsg) {
    std::shared_lock lock(link->Lock);
    if (!link->Manager) return;
    try {
      link->Manager->DebugMessage(Group, DbgId, DbgMsg);
    } catch (...) {
    }
  };
}

void TDebugManager::DebugMessage(int Group, std::uint16_t DbgId, std::string_view DbgMsg) {
  try {
    // FLock ends with the try block, so filtering and queueing for the window run without it. A
    // storing failure is counted and the line can still be shown.
    std::lock_guard lock(FLock);
    Store(DbgMsg);
  } catch (...) {
    ++FExceptionCounter;
  }
  if (!FDebugingEnabled || FFilters.Filter(DbgId) != faAllow) return;
  PostToMemo(Format("[%.4x] %s", DbgId, DbgMsg));
}

void TDebugManager::Store(std::string_view Msg) {
  if (FDebugSaveDataBool) {
    // Tested before the line is added: with a limit of 2, the third line rotates and becomes the
    // first of the new period.
    if (FLineCounter >= FLimits.LinesPerPeriod) {
      FLineCounter = 0;
      Rotate();
    }
    ++FLineCounter;
  } else if (static_cast<int>(List(FListID).Size()) > FLimits.ListSwitchLines) {
    // Saving off: memory holds at most the full list and the one now filling.
    const int next = NextListId(FListID);
    // In a ring of three, the list after next is also the previous one. When list 1 is full, 3 and
    // 2 are emptied, 2 receives, and 1 stays readable.
    ClearList(NextListId(next));
    ClearList(next);
    FListID = next;
  }
  List(FListID).Add(Msg);
}

void TDebugManager::TLineList::Add(std::string_view Line) {
  FText.append(Line);
  FEnds.push_back(FText.size());
}

void TDebugManager::TLineList::Clear() {
  FText.clear();
  FEnds.clear();
}

std::string_view TDebugManager::TLineList::Line(std::size_t Index) const {
  const std::size_t begin = Index == 0 ? 0 : FEnds[Index - 1];
  return std::string_view(FText).substr(begin, FEnds[Index] - begin);
}

void TDebugManager::ClearList(int Id) {
  TSharedLines& list = FLists[Id - 1];
  // The writer reads its lists without FLock, so a list it holds is replaced here and not emptied;
  // the writer's shared pointer keeps the old one alive.
  if (list->AtWriter > 0)
    list = std::make_shared<TLineList>();
  else
    list->Clear();
}

// At the end of a period: the next list receives; the period before the one just
// finished goes into the file above its older lines. The finished period stays in
// memory until the next rotation, so the file holds whole periods, newest first.
void TDebugManager::Rotate() {
  // With list 2 receiving, list 3 is emptied and takes over, list 1 goes to the writer and list 2
  // waits for the next rotation. At the first rotation the list handed over may be empty.
  const int before = PrevListId(FListID);
  const int next = NextListId(FListID);
  ClearList(next);
  FListID = next;
  PostFileWork(FLists[before - 1], nullptr, true);
}

void TDebugManager::SaveDebugLastPart() {
  {
    std::lock_guard lock(FLock);
    const int receiving = FListID;
    const int before = PrevListId(receiving);
    const int next = NextListId(receiving);
    ClearList(next);
    FListID = next;
    // On their way to the file: a later rotation must not write them again.
    PostFileWork(FLists[receiving - 1], FLists[before - 1], false);
    // The posted work has raised AtWriter, so these calls put new lists in place and the writer
    // keeps the full ones.
    ClearList(receiving);
    ClearList(before);
  }
  // Must stay outside the block above: each job takes FLock at its end, so waiting with the lock
  // held would never finish.
  WaitForLogFiles();
}

void TDebugManager::WaitForLogFiles() {
  TJobThread* writer = nullptr;
  {
    std::lock_guard lock(FLock);
    writer = FWriter.get();
  }
  if (writer) writer->Drain();
}

void TDebugManager::PostFileWork(TSharedLines First, TSharedLines Second, bool Rotation) {
  // A rotation is posted even without lines, because its job also checks whether the file is full.
  if (FFileArray.empty() || (NoLines(First.get(), Second.get()) && !Rotation)) return;
  // The thread starts with the first work for the files: most runs save no lines.
  if (!FWriter) FWriter = std::make_unique<TJobThread>("DebugLogWriter");
  // Counted under the caller's FLock before the job can run, and counted down by the job under the
  // same lock, so ClearList never empties a list still being read.
  for (const TSharedLines& list : {First, Second})
    if (list) ++list->AtWriter;
  FWriter->Post([this, First = std::move(First), Second = std::move(Second), Rotation] {
    {
      // The inner block gives up FFileLock before FLock is taken, so the job never holds both.
      // Catching here makes sure the counts below are lowered after a failed write as well.
      std::lock_guard lock(FFileLock);
      try {
        if (Rotation) MoveOnWhenFull();
        WriteBeforeFile(First.get(), Second.get());
      } catch (...) {
        ++FExceptionCounter;
      }
    }
    std::lock_guard lock(FLock);
    for (const TSharedLines& list : {First, Second})
      if (list) --list->AtWriter;
  });
}

// A full file is left as it is; the least recently written one is emptied and used.
void TDebugManager::MoveOnWhenFull() {
  std::error_code ec;
  const auto size = fs::file_size(FFileName, ec);
  // Size is tested before writing, so a file at or just under the limit still takes a whole period
  // and can end above it. If the size cannot be read, the current file stays in use.
  if (ec || static_cast<std::int64_t>(size) <= FLimits.FileSizeLimit) return;
  FFileName = OldestFile(FFileArray, DebugLogFileCount - 1);
  std::ofstream(FFileName, std::ios::binary | std::ios::trunc);
}

bool TDebugManager::NoLines(const TLineList* First, const TLineList* Second) {
  const auto empty = [](const TLineList* List) { return !List || List->Empty(); };
  return empty(First) && empty(Second);
}

// First (newest first), then Second, then the file's old content; written through a
// temporary file so that a failure leaves the old file as it was. On the writer's thread.
// The old content follows in blocks: held whole, a file near its size limit took the
// writer's memory up by several times that limit for good.
void TDebugManager::WriteBeforeFile(const TLineList* First, const TLineList* Second) {
  // Leaving early also keeps the file's write time unchanged, by which OldestFile chooses.
  if (NoLines(First, Second)) return;
  TAtomicFile file(FFileName);
  for (const TLineList* list : {First, Second})
    for (std::size_t i = list ? list->Size() : 0; i-- > 0;) file.WriteLine(list->Line(i));
  std::ifstream old(FFileName, std::ios::binary);
  std::string block(kAtomicFileBufferSize, '\0');
  // The last, shorter block makes read fail but leaves its length in gcount; without the second
  // test the end of the old text would be lost.
  while (old.read(block.data(), static_cast<std::streamsize>(block.size())) || old.gcount() > 0)
    file.Write(std::string_view(block.data(), static_cast<std::size_t>(old.gcount())));
  file.Commit();
}

TDebugLineBuffer::~TDebugLineBuffer() {
  TDebugManager* manager = DebugManager();
  // Detaches only if this buffer is still the registered memo; a window that has already replaced
  // it stays connected.
  if (manager && manager->DebugMemo() == this) manager->SetDebugMemo(nullptr);
}

void TDebugLineBuffer::DeleteOldestLines(int Count) {
  FLines.erase(FLines.begin(), FLines.begin() + std::min<std::ptrdiff_t>(Count, std::ssize(FLines)));
}

void TDebugManager::SetDebugMemo(TDebugMemo* Memo) {
  std::lock_guard lock(FMemoLock);
  FDebugMemo = Memo;
  // A flush posted earlier goes with its context, so the flag must be lowered too, or PostToMemo
  // would go on waiting for a flush that never comes.
  FFlushPosted = false;
  // Deleting the old context drops a flush still on its way.
  FMemoContext.reset(Memo ? new QObject : nullptr);
  if (!Memo)
    FPendingLines.clear();
  else if (!FPendingLines.empty())
    PostFlush();
}

void TDebugManager::PostFlush() {
  FFlushPosted = true;
  QMetaObject::invokeMethod(FMemoContext.get(), [this] { FlushDebugMemo(); }, Qt::QueuedConnection);
}

TDebugMemo* TDebugManager::DebugMemo() const {
  std::lock_guard lock(FMemoLock);
  return FDebugMemo;
}

void TDebugManager::PostToMemo(AnsiString Line) {
  std::lock_guard lock(FMemoLock);
  if (!FDebugMemo) return;
  FPendingLines.push_back(std::move(Line));
  // One posted flush serves all lines that gather before it runs, so a burst of 100 lines need not
  // put 100 events in the queue.
  if (!FFlushPosted) PostFlush();
}

void TDebugManager::FlushDebugMemo() {
  std::vector<AnsiString> lines;
  TDebugMemo* memo;
  {
    std::lock_guard lock(FMemoLock);
    // Lines and flag change under one lock, so a line arriving while the memo is being filled
    // posts a new flush. The memo is called without the lock and does not hold up logging threads.
    lines.swap(FPendingLines);
    FFlushPosted = false;
    memo = FDebugMemo;
  }
  if (!memo) return;
  for (const auto& line : lines) {
    if (memo->LineCount() > DebugMemoMaxLines) memo->DeleteOldestLines(DebugMemoTrimLines);
    memo->AppendLine(line);
  }
}

fs::path TDebugManager::FileName() const {
  // The writer holds this lock for a whole write, so the call can wait for file work.
  std::lock_guard lock(FFileLock);
  return FFileName;
}

int TDebugManager::ListID() const {
  std::lock_guard lock(FLock);
  return FListID;
}

std::vector<AnsiString> TDebugManager::DebugInfoList(int Id) const {
  std::lock_guard lock(FLock);
  // An Id outside 1 to 3 raises std::out_of_range; 0 wraps round to a huge index and is caught as
  // well.
  const TLineList& list = *FLists.at(static_cast<std::size_t>(Id - 1));
  std::vector<AnsiString> lines;
  lines.reserve(list.Size());
  for (std::size_t i = list.Size(); i-- > 0;) lines.emplace_back(list.Line(i));
  return lines;
}

int TDebugManager::LineCounter() const {
  std::lock_guard lock(FLock);
  return FLineCounter;
}

int TDebugManager::ExceptionCounter() const { return FExceptionCounter; }

namespace {

std::shared_mutex GManagerLock;  // shared while a line is written, exclusive to replace
TDebugManager* GManager = nullptr;

template <class F>
void WithManager(F&& f) {
  // Held until f returns, so InstallDebugManager cannot replace and destroy the manager in the
  // middle of a call.
  std::shared_lock lock(GManagerLock);
  if (GManager) f(*GManager);
}

}  // namespace

TDebugManager* DebugManager() {
  std::shared_lock lock(GManagerLock);
  return GManager;
}

void InstallDebugManager(std::unique_ptr<TDebugManager> Manager) {
  std::unique_ptr<TDebugManager> old;
  {
    std::unique_lock lock(GManagerLock);
    // The old manager is destroyed only after the lock is released, since its destructor waits for
    // file work and would otherwise block every log call. A null Manager leaves none installed.
    old.reset(GManager);
    GManager = Manager.release();
  }
}

void LogInfo(std::string_view Msg) {
  WithManager([&](TDebugManager& m) { m.LogInfo(Msg); });
}
void LogWarning(std::string_view Msg) {
  WithManager([&](TDebugManager& m) { m.LogWarning(Msg); });
}
void LogError(std::string_view Msg) {
  WithManager([&](TDebugManager& m) { m.LogError(Msg); });
}

AnsiString CurrentExceptionText() {
  try {
    // Rethrows the exception being handled to learn its type; with none being handled, this ends
    // the program through std::terminate.
    throw;
  } catch (const std::exception& e) {
    return Utf8ToAnsi(e.what());
  } catch (...) {
    return "unknown exception";
  }
}

AnsiString MillisecondsFromStart() {
  const std::chrono::duration<double> s = std::chrono::steady_clock::now() - ProgramStart;
  return Format("%10.3f", s.count());
}

// Every frame on a traced link passes here: written through a pointer, not appended.
AnsiString StrToHexStr(std::string_view S) {
  // Filled with blanks beforehand, so the loop writes two digits and steps over the third place:
  // bytes 00 AB give "00 AB ".
  AnsiString out(S.size() * 3, ' ');
  char* p = out.data();
  for (const unsigned char c : S) {
    p[0] = UpperHexDigits[c >> 4];
    p[1] = UpperHexDigits[c & 0x0F];
    p += 3;
  }
  return out;
}

}  // namespace vt
