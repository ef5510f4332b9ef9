// The recording's files: the ".vxo" recording file, an SL dictionary of its texts,
// settings and decoded samples, and the CSV table for spreadsheets. See Recording.h.

#include "oscilloscope/OscilloscopeService.h"
#include "oscilloscope/Recording.h"
#include "oscilloscope/SettingsValues.h"
#include "platform/AtomicFile.h"
#include "platform/NumberText.h"
#include "sl/storage/StorageManager.h"
#include "sl/values/Arrays.h"
#include "sl/values/Dictionary.h"

namespace vt {

namespace {

// Turns a recording into a tree of named values in a storage object and back, and writes its
// samples as a text table. Export and import use the same entry names, so a change to one side
// needs the other. Import first copies the state it is about to change, then applies texts and
// settings, makes the settings active and only then fills the channels; an exception on the way
// puts the copy back. The three public operations run inside OsciGuarded, so their callers get a
// message box and no exception.
constexpr std::int64_t RecordingFileVersion = 1;
const char* const RecordingFileType = "Oscilloscope data file";

TRef<TSLDictionary> SettingsDict(const std::function<void(TSLNamedCollection&)>& Save) {
  const TRef<TSLDictionary> dict = MakeRef<TSLDictionary>();
  Save(*dict);
  return dict;
}

// What a recording file's import changes, kept to be put back when the import fails: a
// file is taken whole or not at all. SetProperties copies all of a settings object that
// the import changes.
class TImportRollback {
 public:
  // Built before the first value is read. It keeps a reference to the recording, so it must not
  // outlive it.
  explicit TImportRollback(TOsciClient& Client)
      : FClient(Client),
        FSamplingDate(Client.FSamplingDate),
        FComment(Client.FComment),
        FGeneral(CopyOf(*Client.FGeneralSettings)),
        FActive(CopyOf(*Client.FActGeneralSettings)),
        FValidData(Client.FValidData) {
    FDisplay.SetProperties(*Client.FDisplaySettings);
    // The samples are copied by value, because an import writes through the shared pointers and a
    // copied pointer would show the new samples.
    for (const auto& channel : Client.ChannelLst) FChannels.push_back(*channel);
  }
  // Entry k goes back to channel k, so ChannelLst must not have become shorter since the copy was
  // taken.
  void Restore() {
    FClient.FSamplingDate = FSamplingDate;
    FClient.FComment = FComment;
    FClient.FGeneralSettings->SetProperties(*FGeneral);
    FClient.FActGeneralSettings->SetProperties(*FActive);
    FClient.FDisplaySettings->SetProperties(FDisplay);
    // In place: comparisons share these channels.
    for (std::size_t k = 0; k < FChannels.size(); ++k) *FClient.ChannelLst[k] = FChannels[k];
    FClient.FValidData = FValidData;
  }

 private:
  // Lists as long as Settings' at least, so that SetProperties copies each element.
  static std::unique_ptr<TGeneralSettings> CopyOf(const TGeneralSettings& Settings) {
    auto copy = std::make_unique<TGeneralSettings>();
    while (copy->GetChanSetCount() < Settings.GetChanSetCount())
      copy->AddChannelSettings(std::make_unique<TChannelSettings>());
    while (copy->GetTrigSetCount() < Settings.GetTrigSetCount())
      copy->AddTriggerSettings(std::make_unique<TTriggerSettings>());
    copy->SetProperties(Settings);
    return copy;
  }

  TOsciClient& FClient;
  std::string FSamplingDate, FComment;
  std::unique_ptr<TGeneralSettings> FGeneral, FActive;
  TDisplaySettings FDisplay;
  std::vector<TChanData> FChannels;
  bool FValidData;
};

}  // namespace

// Takes the active settings, since those describe the samples held, and not the edited ones.
void TOsciClient::ExportDataToFile(TSLStorageObject* SLObj) const {
  OsciGuarded("TOsciClient.ExportDataToFile", [&] {
    const TRef<TSLDictionary> root = MakeRef<TSLDictionary>();
    const TRef<TSLDictionary> info = MakeRef<TSLDictionary>();
    WriteValue(*info, u"Version", RecordingFileVersion);
    WriteValue(*info, u"Type", std::string(RecordingFileType));
    root->SetObjWithName(u"Info", info.get());
    SLObj->SetData(root.get());
    WriteValue(*root, u"SamplingDate", FSamplingDate);
    WriteValue(*root, u"Comment", FComment);
    root->SetObjWithName(u"GeneralSettings",
                         SettingsDict([this](TSLNamedCollection& D) { FActGeneralSettings->SaveDataToDict(D); }).get());
    root->SetObjWithName(u"DisplaySettings",
                         SettingsDict([this](TSLNamedCollection& D) { FDisplaySettings->SaveDataToDict(D); }).get());
    const TRef<TSLArray> channels = MakeRef<TSLArray>();
    root->SetObjWithName(u"ChanDataArray", channels.get());
    for (const auto& channel : ChannelLst) {
      const TRef<TSLDictionary> entry = MakeRef<TSLDictionary>();
      channels->AddObject(entry.get());
      // A channel that is off leaves an empty dictionary, which keeps the positions: with channels
      // 0 and 2 on, entry 1 is empty and entry 2 still belongs to channel 2.
      if (channel->FChannelOn) channel->ExportData(entry.get());
    }
  });
}

void TOsciClient::ImportDataFromFile(TSLStorageObject* SLObj) {
  OsciGuarded("TOsciClient.ImportDataFromFile", [&] {
    TImportRollback rollback(*this);
    try {
      ReadRecordingFile(*SLObj);
    } catch (...) {
      // Restored before the rethrow, so the recording is whole again when OsciGuarded shows its
      // box.
      rollback.Restore();
      throw;
    }
  });
}

// A section the file lacks is skipped and the recording keeps its own values for it.
void TOsciClient::ReadRecordingFile(TSLStorageObject& SLObj) {
  const auto& root = *CheckedCast<TSLNamedCollection>(SLObj.GetData());
  ReadValue(root, u"SamplingDate", FSamplingDate);
  ReadValue(root, u"Comment", FComment);
  if (root.NameExists(u"GeneralSettings")) {
    FGeneralSettings->SetProperties(
        TGeneralSettings::ReadWhole(*CheckedCast<TSLNamedCollection>(root.GetObjWithName(u"GeneralSettings"))));
  }
  if (root.NameExists(u"DisplaySettings")) {
    const TDisplaySettings read(CheckedCast<TSLNamedCollection>(root.GetObjWithName(u"DisplaySettings")));
    FDisplaySettings->SetProperties(read);
  }
  // Has to follow the settings and precede the samples: it makes the settings just read active and
  // describes the channels that ImportData then fills.
  SaveActSetInfo();
  if (root.NameExists(u"ChanDataArray")) {
    const auto* entries = CheckedCast<TSLCollection>(root.GetObjWithName(u"ChanDataArray"));
    // The shorter side decides: a file with 4 entries read into 8 channels fills channels 0 to 3
    // and leaves the others alone.
    for (int k = 0; k < std::min(entries->GetCount(), GetChanCount()); ++k)
      ChannelLst[static_cast<std::size_t>(k)]->ImportData(CheckedCast<TSLNamedCollection>(entries->GetObjAtIndex(k)));
  }
  // Set last, so it is reached only when no step before it has thrown.
  FValidData = true;
}

std::vector<int> TOsciClient::CsvChannels() const {
  std::vector<int> channels;
  // With 4 drive channels but 8 channels and 8 settings in the recording, only 0 to 3 are looked
  // at. Unconnected, the recording's own count stands in for the drive's.
  const int count = std::min({FOsciService ? FOsciService->GetNumOfChan() : GetChanCount(), GetChanCount(),
                              FActGeneralSettings->GetChanSetCount()});
  for (int i = 0; i < count; ++i)
    if (FActGeneralSettings->GetChannelSettings(i).FChannelOn) channels.push_back(i);
  return channels;
}

void TOsciClient::ExportDataToCSVFile(const std::filesystem::path& FileName) const {
  OsciGuarded("TOsciClient.ExportDataToCSVFile", [&] {
    // The lines count only once Commit is reached; an exception before it leaves the target file
    // alone.
    TAtomicFile file(FileName);
    const std::vector<int> channels = CsvChannels();
    std::string header = "Time(s),";
    for (const int i : channels) {
      const TChannelSettings& setting = FActGeneralSettings->GetChannelSettings(i);
      header += setting.FDirCaption + " - " + setting.FVarCaption;
      // A variable "Speed" of "Motion" in rpm gives the column "Motion - Speed(rpm)"; without a
      // unit the brackets are dropped too.
      if (!setting.FVarUnit.empty()) header += "(" + setting.FVarUnit + ")";
      header += ",";
    }
    file.WriteLine(header);
    const TChanData* first = ChannelLst.empty() ? nullptr : ChannelLst.front().get();
    for (std::int32_t i = 0; first && i < FActGeneralSettings->FNrOfSamples; ++i) {
      // The time column comes from the first channel for the whole table: a start of -0.002 s and
      // a step of 0.001 s give -0.002 in row 0 and 0 in row 2.
      std::string line = FloatToStr(i * first->FTimePerIndex + first->FStartTime) + ",";
      for (const int c : channels) {
        const TChanData& channel = *ChannelLst[static_cast<std::size_t>(c)];
        // A channel with fewer values leaves its field empty, but the comma is still written, so
        // later columns stay in place.
        if (channel.GetNumberOfValues() > i) line += FloatToStr(channel.GetData(i));
        line += ",";
      }
      file.WriteLine(line);
    }
    file.Commit();
  });
}

}  // namespace vt
