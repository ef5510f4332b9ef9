// TOsciService: the device service "OsciService", one per device: the drive's
// oscilloscope descriptor, the list of recordings with their tree nodes below the
// service's, and the client protocol through which one recording at a time becomes the
// current client. So far an offline device's service starts with the default
// descriptor and the recordings of "Configurations\VXC\Default.vxc2"; recording on a drive
// comes with the recording sequence.
//
// Threads: the GUI thread only (the worker task "OscilloscopeService" runs on the main
// scheduler).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "devices/DeviceService.h"
#include "runtime/Services.h"
#include "runtime/Tasks.h"
#include "sl/values/Dictionary.h"

namespace vt {

class TOsciClient;
class TOsciDataInterface;
class TModuleService;
class TParameterService;
class TVariableService;

// The drive's oscilloscope (get 21h and the address field size).
struct TOsciDescription {
  std::int32_t AddrRes = 0;   // bytes of a buffer address
  double IncrTime = 0;        // seconds
  std::int32_t MaxBufSize = 0;  // bytes of the sample buffer
  std::int32_t ChanCount = 0;
  std::int32_t TrigChanCount = 0;
};

enum TOsciChangeInfo : std::uint8_t { osiAdded, osiRemoved, osiChanged };

// The descriptor of an offline device, which has no drive to ask.
TOsciDescription OfflineOsciDescription();

class TOsciService : public TDeviceService {
 public:
  enum TWorkState : std::uint8_t { wsReady };

  TOsciService(TDevice* AOwner, TSLDictionary* AProfDict);
  ~TOsciService() override;

  const char* ClassName() const override { return "TOsciService"; }

  // Waits for the talk, status, module, variable, parameter and unit services; a module
  // that switches the service off disables it. "OsciInfo" adjusts the program's default
  // settings; an offline device then starts with the default descriptor and recordings.
  void StartUp(bool& Wait) override;
  void ShutDown(bool& Wait) override;
  void Kill() override { SetServiceStatus(dsStopped); }

  // ---- The client protocol (each refusal is shown as the "Error code" box) ----
  void ClientConnect(TOsciClient* Client);
  void ClientDisconnect(TOsciClient* Client);
  void ClientRequest(TOsciClient* Client);
  void ClientRelease(TOsciClient* Client);
  TOsciClient* CurrentClient() const { return FCurrentClient; }

  // ---- The recordings ----
  // A recording of a unique name from Dict (a recording file's or configuration item's
  // data; defaults for what it lacks); none when it fails.
  TOsciClient* AddClient(std::string ClientName, const TSLNamedCollection* Dict, bool Import);
  // The "Oscilloscope" items of the data folder's "Default.vxc2"; without the file an
  // empty list gets one recording "Default". False when the file is missing or unread.
  bool AddClientWithCheckForDefault();
  TOsciClient* DuplicateClient(TOsciClient* Client);
  void RemoveClientAt(int Index);
  void SetClientName(std::string Name, int Index);
  void SetClientComment(const std::string& Comment, int Index);
  int GetClientsCount() const { return static_cast<int>(ClientList.size()); }
  int GetClientIndex(const std::string& Name) const;  // -1 when absent
  TOsciClient* GetClient(int Index) const;            // none outside the list
  void ProviderUpdateDone();
  // The recording dictionary of a configuration item: texts, settings, this drive's
  // descriptor and the decoded samples of the channels that are on.
  TRef<TSLDictionary> ClientDictionary(const TOsciClient& Client) const;

  // ---- The descriptor ----
  double GetIncrTime() const { return FOsciDescr.IncrTime; }
  std::int32_t GetAddrRes() const { return FOsciDescr.AddrRes; }
  std::int32_t GetTotBufSize() const { return FOsciDescr.MaxBufSize; }
  std::int32_t GetNumOfChan() const { return FOsciDescr.ChanCount; }
  std::int32_t GetNumOfTrigChan() const { return FOsciDescr.TrigChanCount; }

  TOsciDataInterface& DataInterface() { return *FDataInterface; }
  TVariableService* VariableService() const { return FVariableService; }
  TParameterService* ParameterService() const { return FParameterService; }
  TModuleService* ModuleService() const { return FModuleService; }
  TSLDictionary* SettingsDict() const { return FSettingsDict.get(); }
  TServiceProvider& Provider() { return FServiceProvider; }
  std::uint8_t ChangeInfo() const { return FOsciChangeInfoSet; }

  bool FirstFlag = false;

 private:
  struct TClientEntry {
    std::string Name;
    TOsciClient* Client;
    TModelItem* Model = nullptr;  // the node of a recording the service made
  };

  bool SiblingsStarted() const;
  void StartOffline();
  // The recording's settings from Dict, each missing one the defaults.
  void ReadClientSettings(TOsciClient& Client, const TSLNamedCollection* Dict);
  // Named, connected, timed and in the tree: the end of every way a recording is made.
  TOsciClient* Adopt(std::unique_ptr<TOsciClient> Client, bool Import);
  // Its node below the service's, and the list's news.
  void Publish(TOsciClient* Client);
  // Frees a half-made recording (nothing for none).
  void ForgetClient(TOsciClient* Client);
  void AddDefaultFileItems(const TSLNamedCollection& File);
  void Execute(TMxTask* Sender);
  void Wake() { WorkSignal.SetReady(true); }
  std::vector<std::string> ClientNames() const;
  void Changed(TOsciChangeInfo Info) { FOsciChangeInfoSet |= 1u << Info; }

  TDeviceService* FTalkService = nullptr;
  TDeviceService* FStatusService = nullptr;
  TVariableService* FVariableService = nullptr;
  TModuleService* FModuleService = nullptr;
  TDeviceService* FUnitService = nullptr;
  TParameterService* FParameterService = nullptr;
  std::unique_ptr<TOsciDataInterface> FDataInterface;
  bool FDataInterfaceRegistered = false;
  std::uint8_t FOsciChangeInfoSet = 0;
  std::vector<TClientEntry> ClientList;
  // The recordings the service made; other owners' recordings may connect too.
  std::vector<std::unique_ptr<TOsciClient>> FOwnedClients;
  TOsciClient* FCurrentClient = nullptr;
  TWorkState WorkState = wsReady;
  TRef<TSLDictionary> FSettingsDict;
  TOsciDescription FOsciDescr;
  TServiceProvider FServiceProvider;
  TMxSignal WorkSignal;
  // Last: the task goes first.
  TMxTask WorkTask;
};

// The names' rules of the recordings list.
// S without its " (n)" number (digits in brackets at its very end), else S without
// trailing blanks.
std::string SearchBaseName(const std::string& S);
// Name made unique against Names: its base when free, else base " (2)", " (3)", ...;
// "Untitled" for an empty name.
void ReadjustSettingsName(std::string& Name, const std::vector<std::string>& Names);
// The unsigned little-endian value of Len bytes at the 1-based Pos, as a signed 32-bit
// number; Pos moves past them.
std::int32_t StrToVal(const std::string& S, std::int32_t& Pos, std::int32_t Len);

}  // namespace vt
