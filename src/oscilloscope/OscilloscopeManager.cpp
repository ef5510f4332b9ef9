// The oscilloscope manager; see OscilloscopeManager.h.
#include "oscilloscope/OscilloscopeManager.h"

#include "oscilloscope/DisplaySettings.h"
#include "oscilloscope/PrintSettings.h"
#include "oscilloscope/RecordingSettings.h"
#include "platform/Exceptions.h"
#include "sl/storage/StorageManager.h"

namespace vt {

// Holds one dictionary of default settings for the whole program and hands it out either as the
// live object, which edits reach directly, or as an independent copy. Initialize may fill it from
// a stored dictionary. Without that, ActiveSettings builds the defaults and keeps them, while
// ActiveSettingsCopy builds fresh ones and keeps nothing.
std::unique_ptr<TOsciManager> OsciManager;

void TOsciManager::Initialize(const TSLDictionary* Dict) {
  // Cleared before the early return, so a dictionary without defaults also resets the flag, while
  // FActiveSettings keeps what it held.
  FDefaultSettingsModifiedByUser = false;
  const TSLObject* defaults = Dict ? Dict->FindObject(u"DefaultSettings") : nullptr;
  if (!defaults) return;
  TRef<TSLObject> copy(defaults->CopyObject());
  FActiveSettings = TRef<TSLDictionary>(CheckedCast<TSLDictionary>(copy.get()));
}

TSLDictionary& TOsciManager::ActiveSettings() {
  // The defaults are stored, so later calls return the same dictionary and edits made through the
  // reference last until Initialize replaces it.
  if (!FActiveSettings) FActiveSettings = DefaultSettings();
  return *FActiveSettings;
}

// Through the text form: a dictionary's copy shares its inner dictionaries, which a
// service's read-back of its drive writes into.
TRef<TSLDictionary> TOsciManager::ActiveSettingsCopy() const {
  if (!FActiveSettings) return DefaultSettings();
  TStorageManager& storage = TheStorageManager();
  const TRef<TSLObject> copy(storage.DecodeStringToObject(storage.EncodeObjectToString(FActiveSettings.get())));
  return TRef<TSLDictionary>(CheckedCast<TSLDictionary>(copy.get()));
}

TRef<TSLDictionary> TOsciManager::DefaultSettings() {
  const TRef<TSLDictionary> settings = MakeRef<TSLDictionary>();
  const TRef<TSLDictionary> general = MakeRef<TSLDictionary>(), display = MakeRef<TSLDictionary>(),
                            print = MakeRef<TSLDictionary>();
  TGeneralSettings().SaveDataToDict(*general);
  TDisplaySettings().SaveDataToDict(*display);
  TPrintSettings(nullptr, nullptr, nullptr).SaveDataToDict(*print);
  settings->SetObjWithName(u"GeneralSettings", general.get());
  settings->SetObjWithName(u"DisplaySettings", display.get());
  settings->SetObjWithName(u"PrintSettings", print.get());
  return settings;
}

}  // namespace vt
