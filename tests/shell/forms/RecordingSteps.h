// The drive's recordings as the modal-step sweeps bring them up: the first recording's
// graph, its start with a fault of the drive, another window's removal of it.
#pragma once

#include <QAction>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <string>

#include "ModalStepSweep.h"
#include "devices/services/ModuleService.h"
#include "devices/services/StatusService.h"
#include "oscilloscope/OscilloscopeService.h"
#include "oscilloscope/Recording.h"
#include "oscilloscope/forms/OsciGraphView.h"
#include "oscilloscope/forms/OsciItemsView.h"
#include "oscilloscope/forms/OsciSetView.h"
#include "sl/storage/StorageManager.h"
#include "sl/values/Dictionary.h"

namespace vt::test {

inline TOsciService* Recordings(const char* Device) {
  return DeviceManager()->GetDevice(Device)->Sibling<TOsciService>("OsciService");
}

// Another window removes the first recording of the list.
inline void RemoveFirstRecording(const char* Device) {
  TOsciService* service = Recordings(Device);
  TUpdateBracket<TServiceProvider> bracket(&service->Provider());
  service->RemoveClientAt(0);
}

// Stops the drive; true once it stands.
inline bool Stands(const char* Device) {
  auto* status = StartedService<TStatusService>(Device, "StatusService");
  if (!status) return false;
  if (!status->GetRunning()) return true;
  status->StopDevice();
  return false;
}

// The recordings list with the first Count recordings selected (copies of the first made
// up to that many); none until it shows them.
inline TOsciItemsViewForm* RecordingsSelected(const char* Device, int Count) {
  auto* form = EntryPage<TOsciItemsViewForm>(Device, "Oscilloscopes");
  TOsciService* service = Recordings(Device);
  if (!form || !service || service->GetClientsCount() == 0) return nullptr;
  if (service->GetClientsCount() < Count) {
    TUpdateBracket<TServiceProvider> bracket(&service->Provider());
    service->DuplicateClient(service->GetClient(0));
    return nullptr;
  }
  if (form->ListView->topLevelItemCount() < Count) return nullptr;
  form->ListView->clearSelection();
  for (int i = 0; i < Count; ++i) form->ListView->topLevelItem(i)->setSelected(true);
  form->ListView->setCurrentItem(form->ListView->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
  form->UpdateActions();
  return form;
}

// A configuration of the drive saved once into File (its first recording changed by
// Change before), then loaded as another drive type's into the standing drive: the
// recording it brings asks whether to fit its samples.
inline bool LoadAsAnotherDrives(const char* Device, const std::filesystem::path& File,
                                const std::function<void(TOsciClient&)>& Change = nullptr) {
  TModuleService* module = IdleModule(Device);
  if (!module || !Stands(Device)) return false;
  if (Change) Change(*Recordings(Device)->GetClient(0));
  if (!SavedOnce(*module, File)) return false;
  const TRef<TSLStorageObject> file(TheStorageManager().GetObject(File.string()));
  auto* configuration = CheckedCast<TSLDictionary>(file->GetData());
  CheckedCast<TSLDictionary>(configuration->GetObjWithName(u"Info"))->SetStrWithName(u"DeviceType", u"ZX900 Other");
  module->SetDataDict(configuration);
  module->LoadDict();
  return true;
}

// The graph of the first recording, once the commander shows it.
inline TOsciGraphView* RecordingGraph(const char* Device) {
  TOsciService* service = Recordings(Device);
  if (!service || service->GetClientsCount() == 0) return nullptr;
  return EntryPage<TOsciGraphView>(Device, "Oscilloscopes\\" + service->GetClient(0)->FName);
}

// The first recording's graph once the recording holds data (recorded first).
inline TOsciGraphView* RecordedGraph(const char* Device) {
  TOsciGraphView* graph = RecordingGraph(Device);
  if (!graph) return nullptr;
  const TOsciClient* recording = Recordings(Device)->GetClient(0);
  if (recording->FValidData) return graph;
  if (recording->ClientState == csReady) LaterWhenEnabled(graph->StartStopAct);
  return nullptr;
}

// Opens the graph's command on the first recording, once it is recorded.
inline std::function<bool(const char*)> GraphCommand(QAction* TOsciGraphView::* Command) {
  return [Command](const char* Device) {
    TOsciGraphView* graph = RecordedGraph(Device);
    return graph && LaterWhenEnabled(graph->*Command);
  };
}

// The first recording's graph once it can start a recording.
inline TOsciGraphView* StartableGraph(const char* Device) {
  TOsciGraphView* graph = RecordingGraph(Device);
  if (!graph) return nullptr;
  graph->StartStopActUpdate();
  const bool ready = graph->StartStopAct->isEnabled() && Recordings(Device)->GetClient(0)->ClientState == csReady;
  return ready ? graph : nullptr;
}

// The graph's Start once the first recording's channel 0 is set up by Change: its
// questions before the start are the step.
inline std::function<bool(const char*)> StartWith(std::function<void(TChannelSettings&)> Change) {
  return [Change = std::move(Change)](const char* Device) {
    TOsciGraphView* graph = StartableGraph(Device);
    if (!graph) return false;
    Change(Recordings(Device)->GetClient(0)->FGeneralSettings->GetChannelSettings(0));
    return LaterWhenEnabled(graph->StartStopAct);
  };
}

// The settings dialog the graph's command on the first recording opens, then In inside
// its own loop once it shows.
inline std::function<bool(const char*)> InSettings(QAction* TOsciGraphView::* Command,
                                                   std::function<void(TOsciSetView&)> In) {
  return [Command, In = std::move(In)](const char* Device) {
    TOsciGraphView* graph = RecordingGraph(Device);
    if (!graph || !LaterWhenEnabled(graph->*Command)) return false;
    QTimer::singleShot(0, [In] {
      if (auto* settings = ShownModal<TOsciSetView>()) In(*settings);
    });
    return true;
  };
}

// The graph's Start with the drive's fault (a drivesim setting) set just before: the
// service's job says so. Started at once, the questions on the way are answered.
inline std::function<bool(const char*)> StartWithFault(std::string Fault) {
  return [Fault = std::move(Fault)](const char* Device) {
    TOsciGraphView* graph = StartableGraph(Device);
    if (!graph) return false;
    TModalStepSweep::TheDrive()->Set(Fault);
    graph->StartStopAct->trigger();
    return true;
  };
}

}  // namespace vt::test
