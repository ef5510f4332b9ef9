// The oscilloscope manager; see OscilloscopeManager.h.
#include "oscilloscope/OscilloscopeManager.h"

#include "oscilloscope/DisplaySettings.h"
#include "oscilloscope/PrintSettings.h"
#include "oscilloscope/RecordingSettings.h"
#include "platform/Exceptions.h"

namespace vt {

std::unique_ptr<TOsciManager> OsciManager;

void TOsciManager::Initialize(const TSLDictionary* Dict) {
  FDefaultSettingsModifiedByUser = false;
  const TSLObject* defaults = Dict ? Dict->FindObject(u"DefaultSettings") : nullptr;
  if (!defaults) return;
  TRef<TSLObject> copy(defaults->CopyObject());
  FActiveSettings = TRef<TSLDictionary>(CheckedCast<TSLDictionary>(copy.get()));
}

TSLDictionary& TOsciManager::ActiveSettings() {
  if (!FActiveSettings) FActiveSettings = DefaultSettings();
  return *FActiveSettings;
}

TRef<TSLDictionary> TOsciManager::ActiveSettingsCopy() const {
  if (!FActiveSettings) return DefaultSettings();
  return TRef<TSLDictionary>(FActiveSettings->CopyDictionary());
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
