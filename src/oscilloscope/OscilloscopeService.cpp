// The oscilloscope service; see OscilloscopeService.h.
#include "oscilloscope/OscilloscopeService.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "comm/client/BasicTalkService.h"
#include "comm/client/TalkActor.h"
#include "comm/client/TalkClient.h"
#include "devices/Device.h"
#include "devices/ImportWarnings.h"
#include "devices/MasterUPIDs.h"
#include "devices/ModelTree.h"
#include "devices/services/BlockTransfer.h"
#include "devices/services/ModuleService.h"
#include "oscilloscope/ChannelData.h"
#include "oscilloscope/DisplaySettings.h"
#include "oscilloscope/OscilloscopeDataInterface.h"
#include "oscilloscope/OscilloscopeLimits.h"
#include "oscilloscope/OscilloscopeManager.h"
#include "oscilloscope/Recording.h"
#include "oscilloscope/ScopeTelegrams.h"
#include "oscilloscope/SettingsValues.h"
#include "parameters/service/ParameterService.h"
#include "parameters/values/Parameter.h"
#include "platform/TextConversion.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/files/ProgramFolders.h"
#include "sl/storage/StorageManager.h"
#include "sl/values/Arrays.h"
#include "sl/values/Scalars.h"
#include "variables/VariableItem.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

// Keeps a device's list of recordings and turns settings dictionaries into connected recordings
// with a tree node, and back again. StartUp finds the sibling services, waits until they run and
// then either starts offline or hands over to the online sequence. A new recording gets its
// settings first, then Adopt connects it and takes ownership, then Publish adds its node; a
// failure on the way drops it again. ClientList holds the connected recordings and FOwnedClients
// those the service must free, so a removal has to deal with both.
constexpr std::int32_t OsciImage = 16;
// Where new cursors stand, in pixels of the graph.
constexpr double Cursor1Start = 200, Cursor2Start = 600;
// The first characters of the drive's type parameter name the drive type.
constexpr std::size_t DriveTypeLength = 5;
const char16_t* const DefaultFileName = u"Configurations\\VXC\\Default.vxc2";
const char* const DefaultRecordingName = "Default";
const char* const ReadyText = "Ready";

// Asks for the service only when the device has it, so a missing one comes back as null and
// StartUp can report it.
TDeviceService* Sibling(TDevice* Device, const char* Name) {
  return Device->ServiceExists(Name) ? Device->GetService(Name) : nullptr;
}

// A null dictionary, an absent name and a null value all give null, so lookups can be chained on
// optional data. A value that is there must be a named collection.
const TSLNamedCollection* Entry(const TSLNamedCollection* Dict, const char16_t* Name) {
  const TSLObject* value = Dict && Dict->NameExists(Name) ? Dict->GetObjWithName(Name) : nullptr;
  return value ? CheckedCast<TSLNamedCollection>(value) : nullptr;
}

// Each entry of the settings array under ListName takes the "OsciInfo" value under the
// key Prefix + n + Suffix (n counting from 1) as its Field, when both are there.
void AdjustList(const TSLDictionary& Info, TSLNamedCollection& General, const char16_t* ListName,
                const char16_t* Prefix, std::initializer_list<std::pair<const char16_t*, const char16_t*>> Keys) {
  if (!General.NameExists(ListName)) return;
  auto* list = CheckedCast<TSLCollection>(General.GetObjWithName(ListName));
  for (int i = 0; i < list->GetCount(); ++i) {
    auto* entry = CheckedCast<TSLNamedCollection>(list->GetObjAtIndex(i));
    for (const auto& [suffix, field] : Keys) {
      // The list counts from 0 and the keys from 1: index 0 with prefix "Ch_" and suffix "_Var"
      // gives "Ch_1_Var".
      const WideString key = Prefix + AnsiToWide(std::to_string(i + 1)) + suffix;
      // Only a field the entry already has is overwritten; a key in Info does not add a new one.
      if (!Info.NameExists(key) || !entry->NameExists(field)) continue;
      PutObject(*entry, field, TRef<TSLObject>(Info.GetObjWithName(key)->CopyObject()).get());
    }
  }
}

// The drive's module tells the defaults its sampling and the variables its channels and
// triggers start on.
void AdjustDefaultSettings(const TSLDictionary& Info) {
  if (!OsciManager) return;
  // ActiveSettings returns the program's live dictionary, so the change also reaches recordings
  // that other devices make from the defaults later. FDefaultSettingsModifiedByUser stays as it
  // is, since this is no change of the user's.
  TSLObject* general = OsciManager->ActiveSettings().FindObject(u"GeneralSettings");
  if (!general) return;
  auto& settings = *CheckedCast<TSLNamedCollection>(general);
  if (Info.NameExists(u"NumberOfSampling"))
    PutObject(settings, u"NrOfSamples", TRef<TSLObject>(Info.GetObjWithName(u"NumberOfSampling")->CopyObject()).get());
  AdjustList(Info, settings, u"Channels", u"Ch_",
             {{u"_Dir", u"DirName"}, {u"_Var", u"VarName"}, {u"_On", u"ChannelOn"}});
  AdjustList(Info, settings, u"Triggers", u"Trig_", {{u"_Dir", u"DirName"}, {u"_Var", u"VarName"}});
}

// A comparison's second recording fills the channels from here on.
constexpr int ComparedChannels = 4;

}  // namespace

// In field order: addresses of 3 bytes, an increment time of 0.0003124 s, a buffer of 4096 bytes,
// 4 channels and 2 trigger channels.
TOsciDescription OfflineOsciDescription() { return {3, 0.0003124, 4096, 4, 2}; }

TOsciService::TOsciService(TDevice* AOwner, TSLDictionary* AProfDict)
    : TDeviceService(AOwner, AProfDict),
      FServiceProvider(this, "Oscilloscope Service"),
      WorkTask("OscilloscopeService") {
  FModel = AOwner->Model()->Owner()->NewItem(TModelData(static_cast<TDeviceService*>(this)));
  FModel->SetCaption(FCaption);
  FModel->SetImageIndex(OsciImage);
  if (OsciManager) FModel->View = OsciManager->ItemView();
  // The node stays hidden unless the profile says otherwise: a null profile or a missing "Visible"
  // counts as false.
  FModel->SetVisible(AProfDict && AProfDict->NameExists(u"Visible") && AProfDict->GetBoolWithName(u"Visible"));
  FOwner->Model()->AddChild(FModel);
  FDataInterface = std::make_unique<TOsciDataInterface>(this);
  FDataInterface->SetCaption("Oscilloscope");
  FDataInterface->SetImageIndex(OsciImage);
  FServiceProvider.OnUpdateDone = [this](TServiceProvider*) { ProviderUpdateDone(); };
  // Both branches give the service a dictionary of its own, so later changes to the program's
  // defaults do not reach it.
  FSettingsDict = OsciManager ? OsciManager->ActiveSettingsCopy() : TOsciManager::DefaultSettings();
  WorkTask.OnExecute = [this](TMxTask* Sender) { Execute(Sender); };
  // Started last, once the callback, the node, the data interface and the settings that a step may
  // use are in place.
  WorkTask.Start();
}

TOsciService::~TOsciService() {
  // A busy actor cannot be pooled: it is dropped, and the talk server's late reply with it.
  if (Actor) {
    Actor->OnResponse = nullptr;
    if (TalkClient() && !Actor->IsBusy()) TalkClient()->PutActor(Actor);
  }
  // A removal that fails still takes its entry out, so that the loop ends.
  while (!ClientList.empty()) {
    // RemoveClientAt returns no result, so the list's size before and after shows whether the
    // entry went.
    const std::size_t before = ClientList.size();
    RemoveClientAt(0);
    if (ClientList.size() == before) ClientList.erase(ClientList.begin());
  }
  // Frees the recordings whose list entry was dropped by the fallback above and which are
  // therefore still owned here.
  FOwnedClients.clear();
  // ShutDown may have taken the node out of the tree already, hence the check for a parent.
  if (TModelItem* parent = FModel->Parent()) parent->RemoveChild(FModel);
  FModel->Release();
}

// Dereferences all six sibling pointers unchecked, so it may run only after StartUp has found them
// and set dsStarting.
bool TOsciService::SiblingsStarted() const {
  const std::initializer_list<const TDeviceService*> siblings{FTalkService,      FStatusService,    FModuleService,
                                                               FVariableService, FParameterService, FUnitService};
  for (const TDeviceService* s : siblings)
    if (s->ServiceStatus() != dsStarted) return false;
  return true;
}

// Works in passes that return at once. The call made in dsStopped only looks up the siblings and
// sets dsStarting. Later calls change nothing until all six siblings have started; then one call
// completes the start-up offline or begins the online sequence. The caller therefore has to call
// again until the status moves on.
void TOsciService::StartUp(bool& Wait) {
  Wait = false;
  if (FServiceStatus == dsStopped) {
    FTalkService = Sibling(FOwner, "TalkService");
    FStatusService = Sibling(FOwner, "StatusService");
    // The dynamic casts give null for a service of another class, which the check below then
    // treats like a missing one.
    FVariableService = dynamic_cast<TVariableService*>(Sibling(FOwner, "VariableService"));
    FModuleService = dynamic_cast<TModuleService*>(Sibling(FOwner, "ModuleService"));
    FUnitService = Sibling(FOwner, "UnitService");
    FParameterService = dynamic_cast<TParameterService*>(Sibling(FOwner, "ParameterService"));
    if (!FTalkService || !FStatusService || !FVariableService || !FModuleService || !FUnitService ||
        !FParameterService) {
      LogError("couldn't start oscilloscope service: a required service is missing");
      return SetServiceStatus(dsError);
    }
    return SetServiceStatus(dsStarting);
  }
  if (FServiceStatus != dsStarting || !SiblingsStarted()) return;
  if (!FModuleService->IsServiceActive(FName, true)) {
    FModel->SetVisible(false);
    return SetServiceStatus(dsDisabled);
  }
  // The exchange sets the flag and returns its old value, so a start after an earlier ShutDown
  // does not register the interface a second time.
  if (!std::exchange(FDataInterfaceRegistered, true)) FModuleService->RegisterDataInterface(FDataInterface.get());
  ConnectVariableClient();
  // Has to come before StartOffline, because a recording made there from the program's defaults
  // should already carry the drive's channels and triggers.
  if (const TSLDictionary* info = FModuleService->OsciInfo()) AdjustDefaultSettings(*info);
  const std::uint8_t protocol = static_cast<TBasicTalkService*>(FTalkService)->ProtocolVersion();
  FPermitPreviewFlag = protocol >= PreviewProtocolFirst && protocol <= PreviewProtocolLast;
  if (FOwner->DeviceType() != dtOnline) return StartOffline();
  // The sequence reads back what the drive's oscilloscope holds and ends the start-up.
  Wait = true;
  StartOnline();
}

void TOsciService::StartOffline() {
  // Set before the recordings are made: ReadClientSettings may replace these fields with the
  // "OsciDescription" of a loaded recording, and a later assignment would undo that.
  FOsciDescr = OfflineOsciDescription();
  AddClientWithCheckForDefault();
  SetServiceStatus(dsStarted);
}

// With the sequence idle the service stops within this call. Otherwise the request is only noted,
// the status stays unchanged and Wait tells the caller to come back.
void TOsciService::ShutDown(bool& Wait) {
  if (FVariableClient && FVariableClient->GetConnected()) FVariableClient->Disconnect();
  if (WorkState != wsReady) {
    // The answer that is on its way stops the service.
    Wait = true;
    FShutDownRequest = true;
    return;
  }
  Wait = false;
  if (TModelItem* parent = FModel->Parent()) parent->RemoveChild(FModel);
  SetServiceStatus(dsStopped);
}

// ---- The client protocol ----

void TOsciService::ClientConnect(TOsciClient* Client) {
  // Recordings are looked up by name throughout, so a second one under the same name could not be
  // told from the first.
  if (GetClientIndex(Client->FName) >= 0) throw Exception("TOsciService.ClientConnect: already connected");
  // The entry's Model stays null until Publish sets it, which is why ClientDisconnect and
  // SetClientName test it first.
  ClientList.push_back({Client->FName, Client});
}

// Searches by pointer, not by name, and returns quietly for a recording that is not in the list,
// so a second call does nothing.
void TOsciService::ClientDisconnect(TOsciClient* Client) {
  const auto it =
      std::find_if(ClientList.begin(), ClientList.end(), [&](const TClientEntry& e) { return e.Client == Client; });
  if (it == ClientList.end()) return;
  if (FActiveClient == Client) FActiveClient = nullptr;
  if (it->Model) {
    FModel->RemoveChild(it->Model);
    it->Model->Release();
  }
  ClientList.erase(it);
}

// Wakes the worker only when the sequence is idle; in any other state the call has no effect.
void TOsciService::ClientRequest(TOsciClient*) {
  if (WorkState == wsReady) Wake();
}

// The check comes before any change, so a caller that is not the current client leaves the real
// one in place. The wake-up at the end lets the worker run again now that no recording holds the
// oscilloscope.
void TOsciService::ClientRelease(TOsciClient* Client) {
  OsciGuarded("TOsciService.ClientRelease", [&] {
    if (Client != FCurrentClient) throw Exception("TOsciService.ClientRelease: not current client");
    Client->ClrAccessSignal();
    FCurrentClient = nullptr;
    Wake();
  });
}

// ---- The recordings ----

std::vector<std::string> TOsciService::ClientNames() const {
  std::vector<std::string> names;
  for (const TClientEntry& e : ClientList) names.push_back(e.Name);
  return names;
}

// The index is valid only until the list changes, since removing an entry moves the later ones
// down.
int TOsciService::GetClientIndex(const std::string& Name) const {
  const auto it =
      std::find_if(ClientList.begin(), ClientList.end(), [&](const TClientEntry& e) { return e.Name == Name; });
  return it == ClientList.end() ? -1 : static_cast<int>(it - ClientList.begin());
}

// Accepts any index, including the -1 of GetClientIndex, so the two calls can be nested as
// PutOnChannel does.
TOsciClient* TOsciService::GetClient(int Index) const {
  return Index >= 0 && Index < GetClientsCount() ? ClientList[static_cast<std::size_t>(Index)].Client : nullptr;
}

std::vector<TRecordingTargets::TRecordingChannels> TOsciService::RecordingChannels() const {
  std::vector<TRecordingChannels> recordings;
  for (const TClientEntry& e : ClientList) {
    TRecordingChannels& recording = recordings.emplace_back(TRecordingChannels{e.Client->FName, {}});
    // Reads FGeneralSettings, the settings that PutOnChannel writes to, so a variable just put on
    // a channel shows here at once.
    const TGeneralSettings& settings = *e.Client->FGeneralSettings;
    for (int j = 0; j < settings.GetChanSetCount(); ++j)
      recording.VarCaptions.push_back(settings.GetChannelSettings(j).FVarCaption);
  }
  return recordings;
}

// Copies the variable's names, address, scaling and type into the channel's settings, so the
// channel keeps no pointer to Var. An unknown recording name is ignored. Var must have a parent,
// which supplies the directory's name and caption.
void TOsciService::PutOnChannel(const std::string& Recording, int Channel, const TVarItem& Var) {
  TOsciClient* recording = GetClient(GetClientIndex(Recording));
  if (!recording) return;
  TChannelSettings& channel = recording->FGeneralSettings->GetChannelSettings(Channel);
  channel.FChannelOn = true;
  channel.FEnabled = true;
  channel.FDirName = Var.Parent()->FName;
  channel.FDirCaption = Var.Parent()->FCaption;
  channel.FVarSourceType = Var.FVarSourceType;
  channel.FVarName = Var.GetVarName();
  channel.FVarCaption = Var.FCaption;
  channel.FVarRamAddr = Var.FAddress;
  channel.FVarUPID = Var.FDeviceUPID;
  channel.FVarScale = Var.GetScale();
  channel.FVarOffset = Var.GetOffset();
  channel.FVarUnit = Var.GetUnitStr().substr(0, kVarUnitLength);
  channel.FVarType = Var.GetVarType();
  channel.FVarSize = Var.GetDataSize();
  channel.FVarDisplayModeStr = Var.FDisplayMode;
}

// Without "GeneralSettings" in Dict the recording keeps the general settings it was created with.
// The display and print settings are made in any case, from a null entry when Dict lacks them, so
// both pointers are set afterwards.
void TOsciService::ReadClientSettings(TOsciClient& Client, const TSLNamedCollection* Dict,
                                      std::optional<bool> FitSamples) {
  if (const TSLNamedCollection* general = Entry(Dict, u"GeneralSettings")) {
    Client.FGeneralSettings = std::make_unique<TGeneralSettings>(general);
    Client.SetSamplesCorrect(this, FitSamples);
  }
  Client.FDisplaySettings = std::make_unique<TDisplaySettings>(Entry(Dict, u"DisplaySettings"));
  Client.FPrintSettings =
      std::make_unique<TPrintSettings>(Entry(Dict, u"PrintSettings"), FParameterService, FVariableService);
  if (!Dict) return;
  ReadValue(*Dict, u"SamplingDate", Client.FSamplingDate);
  ReadValue(*Dict, u"Comment", Client.FComment);
  const TSLNamedCollection* description = Entry(Dict, u"OsciDescription");
  // Only an offline device takes the descriptor from stored data, since no drive reports one. The
  // descriptor belongs to the service and not to the recording, so when several recordings are
  // loaded the last one's values hold for all of them.
  if (description && FOwner->DeviceType() == dtOffline) {
    ReadValue(*description, u"AddrRes", FOsciDescr.AddrRes);
    ReadValue(*description, u"IncrTime", FOsciDescr.IncrTime);
    ReadValue(*description, u"MaxBufSize", FOsciDescr.MaxBufSize);
    ReadValue(*description, u"ChanCount", FOsciDescr.ChanCount);
    ReadValue(*description, u"TrigChanCount", FOsciDescr.TrigChanCount);
  }
}

// Ownership passes to FOwnedClients only after the connection is confirmed. When this throws
// before that, the parameter itself still owns the recording and frees it.
TOsciClient* TOsciService::Adopt(std::unique_ptr<TOsciClient> Client, bool Import) {
  Client->Connect(this, Import);
  if (!Client->Connected()) throw Exception("TOsciService.AddClient: not connected");
  // The start time in seconds is the delay in periods times the sample time: 10 periods of 0.002 s
  // give 0.02 s.
  Client->FStartTime = Client->GetDelayPeriods() * Client->GetSampleTime();
  Client->FStatusInfo = ReadyText;
  // Taken before the move below, which leaves Client empty.
  TOsciClient* client = Client.get();
  FOwnedClients.push_back(std::move(Client));
  return client;
}

// Says yes only when both types are known with at least five characters and those five differ:
// "ABCDE-01" and "ABCDE-02" count as the same type. A missing service, a missing parameter or a
// shorter text gives false.
bool TOsciService::LoadedOfAnotherDriveType() const {
  if (!FModuleService || !FParameterService) return false;
  const std::string configured = WideToAnsi(FModuleService->ImportDeviceType());
  TParameter* type = FParameterService->FindParameterWithDeviceUPID(DeviceTypeUPID);
  const std::string drive = type ? type->GetStrValue() : std::string();
  return configured.size() >= DriveTypeLength && drive.size() >= DriveTypeLength &&
         configured.compare(0, DriveTypeLength, drive, 0, DriveTypeLength) != 0;
}

// Goes through a unique name, the settings, the connection, the samples and the tree node in that
// order. The samples have to wait for Adopt, which works out the start time the channels take.
// Exceptions end here: the caller sees only null.
TOsciClient* TOsciService::AddClient(std::string ClientName, const TSLNamedCollection* Dict, bool Import,
                                     std::optional<bool> FitSamples) {
  TOsciClient* added = nullptr;
  try {
    ReadjustSettingsName(ClientName, ClientNames());
    auto client = std::make_unique<TOsciClient>(this);
    client->FName = ClientName;
    client->FCursor1TimePosition = client->FCursor1TimePosOld = Cursor1Start;
    client->FCursor2TimePosition = client->FCursor2TimePosOld = Cursor2Start;
    ReadClientSettings(*client, Dict, FitSamples);
    added = Adopt(std::move(client), Import);
    if (Dict && Dict->NameExists(u"ChanDataArray")) {
      const auto* data = CheckedCast<TSLCollection>(Dict->GetObjWithName(u"ChanDataArray"));
      // The smaller count decides: with 8 stored channels and 4 in the recording, i runs from 0 to
      // 3 and the rest of the data is ignored.
      for (int i = 0; i < std::min(data->GetCount(), added->GetChanCount()); ++i) {
        TChanData& channel = *added->ChannelLst[static_cast<std::size_t>(i)];
        channel.FStartTime = added->FStartTime;
        channel.ImportData(CheckedCast<TSLNamedCollection>(data->GetObjAtIndex(i)));
      }
    }
    // Only an import counts as holding valid data, even if samples were read above.
    // DuplicateClient copies samples by this flag.
    added->FValidData = Import;
    Publish(added);
    return added;
  } catch (const std::exception& e) {
    LogError(std::string("TOsciService.AddClient: ") + e.what());
    // A configuration's recording that cannot be made is named in the import's warnings;
    // the configuration's other items still load.
    if (Import)
      ImportWarnings().Add(iwWarning, ClientName, 0, std::string("Oscilloscope recording not loaded: ") + e.what());
    // When the failure came before Adopt returned, added is still null and there is nothing to
    // forget.
    ForgetClient(added);
    return nullptr;
  }
}

// The recording must already be in ClientList under its FName, because the index found is used
// without a check.
void TOsciService::Publish(TOsciClient* Client) {
  const int index = GetClientIndex(Client->FName);
  TModelItem* model = FModel->Owner()->NewItem(TModelData(Client));
  model->SetCaption(Client->FName);
  model->SetImageIndex(OsciImage);
  if (OsciManager) model->View = OsciManager->GraphView();
  FModel->AddChild(model);
  ClientList[static_cast<std::size_t>(index)].Model = model;
  Changed(osiAdded);
}

// Erasing the unique_ptr frees the recording. One that the service does not own is not found and
// stays untouched.
void TOsciService::ForgetClient(TOsciClient* Client) {
  const auto it = std::find_if(FOwnedClients.begin(), FOwnedClients.end(),
                               [&](const std::unique_ptr<TOsciClient>& c) { return c.get() == Client; });
  if (it != FOwnedClients.end()) FOwnedClients.erase(it);
}

bool TOsciService::AddClientWithCheckForDefault() {
  const AnsiString fileName = WideToAnsi(AppDataDirLocal + DefaultFileName);
  if (!TheStorageManager().ObjectExists(fileName)) {
    // A list that already has recordings gets no default one. The temporary reference keeps the
    // copied settings alive until AddClient returns.
    if (ClientList.empty())
      AddClient(DefaultRecordingName, (OsciManager ? OsciManager->ActiveSettingsCopy() : FSettingsDict).get(), false);
    return false;
  }
  try {
    const TRef<TSLStorageObject> file(TheStorageManager().GetObject(fileName));
    // If this throws part-way, the recordings added so far stay in the list although the result is
    // false. A single recording that fails does not throw, since AddClient handles that itself.
    AddDefaultFileItems(*CheckedCast<TSLNamedCollection>(file->GetData()));
    return true;
  } catch (const std::exception& e) {
    LogError(std::string("TOsciService.AddClientWithCheckForDefault: ") + e.what());
    return false;
  }
}

void TOsciService::AddDefaultFileItems(const TSLNamedCollection& File) {
  const auto* items = CheckedCast<TSLCollection>(File.GetObjWithName(u"Items"));
  for (int i = 0; i < items->GetCount(); ++i) {
    const auto* item = CheckedCast<TSLNamedCollection>(items->GetObjAtIndex(i));
    const TSLNamedCollection* info = Entry(item, u"Info");
    // Items of another type, or without "Info" or "Type", are passed over and not treated as
    // errors.
    if (!info || !info->NameExists(u"Type") || info->GetStrWithName(u"Type") != u"Oscilloscope") continue;
    // An item without "Data" passes null, and its recording is then made from defaults.
    AddClient(WideToAnsi(info->GetStrWithName(u"Name")), Entry(item, u"Data"), false);
  }
}

// Fills new settings objects with the source's values, so the two recordings can be edited
// independently. The samples follow only after Adopt, and only from a source whose data are valid.
TOsciClient* TOsciService::DuplicateClient(TOsciClient* Source) {
  TOsciClient* added = nullptr;
  // Tells a finished copy from one that failed late: added is already set when ImportData or
  // Publish can still throw.
  bool done = false;
  OsciGuarded("TOsciService.DuplicateClient", [&] {
    std::string name = Source->FName + "_copy";
    // A copy of "Rec (2)" is named "Rec (2)_copy", as a number is stripped only at the very end;
    // the next copy becomes "Rec (2)_copy (2)".
    ReadjustSettingsName(name, ClientNames());
    auto client = std::make_unique<TOsciClient>(this);
    client->FName = name;
    client->FGeneralSettings = std::make_unique<TGeneralSettings>();
    client->FGeneralSettings->SetProperties(*Source->FGeneralSettings);
    client->FActGeneralSettings->SetProperties(*Source->FActGeneralSettings);
    client->FDisplaySettings = std::make_unique<TDisplaySettings>();
    client->FDisplaySettings->SetProperties(*Source->FDisplaySettings);
    client->FPrintSettings = std::make_unique<TPrintSettings>(nullptr, nullptr, nullptr);
    client->FPrintSettings->SetProperties(*Source->FPrintSettings);
    client->FSamplingDate = Source->FSamplingDate;
    client->FComment = Source->FComment;
    added = Adopt(std::move(client), false);
    if (Source->FValidData) added->ImportData(*Source);
    Publish(added);
    done = true;
  });
  if (done) return added;
  ForgetClient(added);
  return nullptr;
}

// Works on duplicates, so Plot1 and Plot2 keep their channels. The first duplicate becomes the
// result; the second only supplies channels and is removed at the end whether or not the
// comparison succeeds.
TOsciClient* TOsciService::ComparePlotClient(TOsciClient* Plot1, TOsciClient* Plot2, double DifferenceMs) {
  // FStartTime is in seconds: a difference of 250 ms becomes 0.25, and the moved channels start
  // 0.25 s earlier.
  const double difference = DifferenceMs / 1000.0;
  TOsciClient* result = DuplicateClient(Plot1);
  if (!result) return nullptr;
  TOsciClient* second = DuplicateClient(Plot2);
  bool done = false;
  OsciGuarded("TOsciService.ComparePlotClient", [&] {
    if (!second) return;
    for (int i = 0; i < ComparedChannels; ++i) {
      // Channels 0 to 3 of the second recording go to slots 4 to 7, so the result needs at least
      // eight channels; with fewer, the check below ends the comparison.
      const int slot = i + ComparedChannels;
      std::shared_ptr<TChanData> channel = second->GetChannel(i);
      if (!channel || slot >= result->GetChanCount()) throw EListError(slot);
      channel->FStartTime -= difference;
      result->SetChannel(slot, channel);
      // The active and the edited settings both take the moved channel, so that the two agree
      // about what the slot shows.
      for (auto [to, from] : {std::pair{result->FActGeneralSettings.get(), second->FActGeneralSettings.get()},
                              std::pair{result->FGeneralSettings.get(), second->FGeneralSettings.get()}}) {
        to->SetChannelSettings(slot, from->GetChannelSettings(i));
        // The moved samples are the other recording's: no computation of this one's overwrites them.
        to->GetChannelSettings(slot).FMathChannelOn = false;
      }
      result->FDisplaySettings->GetAxisDisInfoAt(slot).FVisible = true;
    }
    done = true;
  });
  // Looked up by name at this moment, because an index kept from earlier could have shifted.
  if (second) RemoveClientAt(GetClientIndex(second->FName));
  if (done) return result;
  // No half-made comparison stays in the list.
  RemoveClientAt(GetClientIndex(result->FName));
  return nullptr;
}

// Disconnects first and frees afterwards, because the list entry and the tree node refer to the
// recording until it is disconnected. A recording of another owner is not in FOwnedClients, so it
// is only disconnected.
void TOsciService::RemoveClientAt(int Index) {
  OsciGuarded("TOsciService.RemoveClientAt", [&] {
    TOsciClient* client = GetClient(Index);
    if (!client) throw EListError(Index);
    const auto owned = std::find_if(FOwnedClients.begin(), FOwnedClients.end(),
                                    [&](const std::unique_ptr<TOsciClient>& c) { return c.get() == client; });
    client->Disconnect();
    if (owned != FOwnedClients.end()) FOwnedClients.erase(owned);
    Changed(osiRemoved);
  });
}

// A name used by another recording gets "1" appended until it is free: "Rec" becomes "Rec1", then
// "Rec11". The recording's own index is excepted, so giving it the name it already has changes
// nothing.
void TOsciService::SetClientName(std::string Name, int Index) {
  OsciGuarded("TOsciService.SetClientName", [&] {
    TOsciClient* client = GetClient(Index);
    if (!client) throw EListError(Index);
    while (GetClientIndex(Name) >= 0 && GetClientIndex(Name) != Index) Name += "1";
    TClientEntry& entry = ClientList[static_cast<std::size_t>(Index)];
    // The name is held twice and both must change together: GetClientIndex searches the entries,
    // while callers such as ComparePlotClient pass it the recording's FName.
    client->FName = entry.Name = Name;
    if (entry.Model) entry.Model->SetCaption(Name);
    Changed(osiChanged);
  });
}

void TOsciService::SetClientComment(const std::string& Comment, int Index) {
  OsciGuarded("TOsciService.SetClientComment", [&] {
    TOsciClient* client = GetClient(Index);
    if (!client) throw EListError(Index);
    client->SetComment(Comment);
    Changed(osiChanged);
  });
}

// Set as the provider's OnUpdateDone in the constructor. Clearing the change bits and the data
// flags here makes the next update report only what changes from now on.
void TOsciService::ProviderUpdateDone() {
  FOsciChangeInfoSet = 0;
  for (const TClientEntry& e : ClientList) e.Client->FDataChanged = false;
}

TRef<TSLDictionary> TOsciService::ClientDictionary(const TOsciClient& Client) const {
  const TRef<TSLDictionary> dict = MakeRef<TSLDictionary>();
  WriteValue(*dict, u"SamplingDate", Client.FSamplingDate);
  WriteValue(*dict, u"Comment", Client.FComment);
  const TRef<TSLDictionary> general = MakeRef<TSLDictionary>(), display = MakeRef<TSLDictionary>(),
                            print = MakeRef<TSLDictionary>(), description = MakeRef<TSLDictionary>();
  Client.FGeneralSettings->SaveDataToDict(*general);
  // Display and print settings may be null; their entries are still written, then as empty
  // dictionaries.
  if (Client.FDisplaySettings) Client.FDisplaySettings->SaveDataToDict(*display);
  if (Client.FPrintSettings) Client.FPrintSettings->SaveDataToDict(*print);
  // The descriptor is stored with the recording so that an offline device can take it back in
  // ReadClientSettings.
  WriteValue(*description, u"AddrRes", std::int64_t{FOsciDescr.AddrRes});
  WriteValue(*description, u"IncrTime", FOsciDescr.IncrTime);
  WriteValue(*description, u"MaxBufSize", std::int64_t{FOsciDescr.MaxBufSize});
  WriteValue(*description, u"ChanCount", std::int64_t{FOsciDescr.ChanCount});
  WriteValue(*description, u"TrigChanCount", std::int64_t{FOsciDescr.TrigChanCount});
  const TRef<TSLArray> channels = MakeRef<TSLArray>();
  // Limited by the descriptor as well as by the recording: with ChanCount 4, a comparison of eight
  // channels has only its first four written.
  for (int i = 0; i < std::min(GetNumOfChan(), Client.GetChanCount()); ++i) {
    const TRef<TSLDictionary> channel = MakeRef<TSLDictionary>();
    const TChanData& data = *Client.ChannelLst[static_cast<std::size_t>(i)];
    // A channel that is off still adds an empty dictionary. AddClient matches data to channels by
    // position, so leaving it out would shift the later channels down.
    if (data.FChannelOn) data.ExportData(channel.get());
    channels->AddObject(channel.get());
  }
  for (const auto& [key, value] : {std::pair{u"GeneralSettings", general}, {u"DisplaySettings", display},
                                   {u"PrintSettings", print}, {u"OsciDescription", description}})
    dict->SetObjWithName(key, value.get());
  dict->SetObjWithName(u"ChanDataArray", channels.get());
  return dict;
}

// ---- Names ----

std::string SearchBaseName(const std::string& S) {
  std::size_t end = S.size();
  if (end >= 3 && S[end - 1] == ')') {
    // Walks left from the closing bracket over the digits. For "Rec (12)" open goes from 7 to 5,
    // the character before it is the opening bracket, and the base is "Rec " without its blank.
    std::size_t open = end - 1;
    while (open > 0 && S[open - 1] >= '0' && S[open - 1] <= '9') --open;
    // The first condition demands at least one digit, so "Rec ()" keeps its brackets.
    if (open < end - 1 && open > 0 && S[open - 1] == '(') {
      std::string base = S.substr(0, open - 1);
      while (!base.empty() && base.back() == ' ') base.pop_back();
      return base;
    }
  }
  while (end > 0 && S[end - 1] == ' ') --end;
  return S.substr(0, end);
}

void ReadjustSettingsName(std::string& Name, const std::vector<std::string>& Names) {
  // An existing number is dropped before the search: "Rec (5)" becomes "Rec" if that is free, else
  // "Rec (2)" or the next free number, even when "Rec (5)" itself is unused.
  const std::string base = Name.empty() ? "Untitled" : SearchBaseName(Name);
  auto taken = [&](const std::string& N) { return std::find(Names.begin(), Names.end(), N) != Names.end(); };
  if (!taken(base)) {
    Name = base;
    return;
  }
  // Ends for certain, because each n gives a different text and Names is finite.
  for (int n = 2;; ++n) {
    Name = base + " (" + std::to_string(n) + ")";
    if (!taken(Name)) return;
  }
}

// Lowest byte first: the bytes 34h 12h read with Pos 1 and Len 2 give 1234h, or 4660, and Pos
// becomes 3.
std::int32_t StrToVal(const std::string& S, std::int32_t& Pos, std::int32_t Len) {
  std::uint32_t value = 0;
  for (std::int32_t i = 0; i < Len; ++i) {
    const std::size_t at = static_cast<std::size_t>(Pos - 1 + i);
    // A position beyond the end of S counts as a zero byte, so short data give a value and no
    // error; a caller that must detect it has to check the length.
    const std::uint32_t byte = at < S.size() ? static_cast<unsigned char>(S[at]) : 0;
    // Bytes after the fourth do not fit the result and are dropped, though Pos still moves past
    // them.
    if (i < 4) value |= byte << (8 * i);
  }
  Pos += Len;
  // Four bytes of FFh come out as -1; with fewer than four bytes the result is never negative.
  return static_cast<std::int32_t>(value);
}

}  // namespace vt
