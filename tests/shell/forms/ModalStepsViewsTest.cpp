// The modal steps of the drive's views (recordings and their graphs, logs, variables,
// tuning), each with the drive or the object going while it is open (see ModalStepSweep.h).
#include <QAction>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "ModalStepSweep.h"
#include "oscilloscope/OscilloscopeService.h"
#include "oscilloscope/Recording.h"
#include "oscilloscope/forms/OsciItemsView.h"

using namespace vt;
using namespace vt::test;

namespace {

// The commander's page of the drive's entry; the page's form once it shows.
template <class T>
T* EntryPage(const char* Device, const std::string& Entry) {
  if (!ChooseDevice(Device)) return nullptr;
  TTreeAppForm* commander = TheCommander();
  if (T* form = ShownIn<T>(commander)) return form;
  commander->EntryManager()->SetPathStr("Project:\\\\" + DeviceManager()->GetDevice(Device)->GetDevicePath() + "\\" +
                                        Entry);
  return nullptr;
}

// Triggers the action from the event loop once it is enabled.
bool TriggerWhenEnabled(QAction* Action) {
  if (!Action->isEnabled()) return false;
  QTimer::singleShot(0, Action, &QAction::trigger);
  return true;
}

// ---- The recordings ----

TOsciService* Recordings(const char* Device) {
  return DeviceManager()->GetDevice(Device)->Sibling<TOsciService>("OsciService");
}

// The recordings list with the first Count recordings selected (copies of the first made
// up to that many); none until it shows them.
TOsciItemsViewForm* RecordingsSelected(const char* Device, int Count) {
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

// Opens the list's command on its first Count recordings.
std::function<bool(const char*)> RecordingsCommand(QAction* TOsciItemsViewForm::* Command, int Count) {
  return [Command, Count](const char* Device) {
    TOsciItemsViewForm* form = RecordingsSelected(Device, Count);
    return form && TriggerWhenEnabled(form->*Command);
  };
}

// Another window removes the first recording of the list.
void RemoveFirstRecording(const char* Device) {
  TOsciService* service = Recordings(Device);
  TUpdateBracket<TServiceProvider> bracket(&service->Provider());
  service->RemoveClientAt(0);
}

TEST(ModalStepsViews, Recordings) {
  ExpectChildPasses([] {
    return SweepModalSteps({
        {.Name = "Recordings: Add", .Open = RecordingsCommand(&TOsciItemsViewForm::AddItemAct, 1)},
        {.Name = "Recordings: Properties",
         .Open = RecordingsCommand(&TOsciItemsViewForm::EditPropertiesAct, 1),
         .Remove = RemoveFirstRecording},
        {.Name = "Recordings: Compare",
         .Open = RecordingsCommand(&TOsciItemsViewForm::PlotCompare, 2),
         .Remove = RemoveFirstRecording},
    });
  });
}

}  // namespace
