// The one program-wide oscilloscope manager: the default recording settings every
// oscilloscope service starts from, kept in the per-user view settings from one run to
// the next. GUI thread only.
#pragma once

#include <memory>

#include "sl/values/Dictionary.h"

namespace vt {

class TApplicationViewFactory;

class TOsciManager {
 public:
  // Takes the default settings from Dict's "DefaultSettings" (a retained copy) and
  // clears the user's-change flag; nil or a dictionary without them changes no settings.
  void Initialize(const TSLDictionary* Dict);

  // The active default settings, made from the settings classes' defaults when none were
  // found (which is no change of the user's: nothing is written back for it).
  TSLDictionary& ActiveSettings();
  // A copy of the active default settings, the settings classes' defaults when there
  // are none: what each oscilloscope service starts from.
  TRef<TSLDictionary> ActiveSettingsCopy() const;
  // "GeneralSettings", "DisplaySettings" and "PrintSettings" as the classes make them.
  static TRef<TSLDictionary> DefaultSettings();

  TRef<TSLDictionary> FActiveSettings;  // nil until some are found
  // The user changed the defaults: the exit writes them back.
  bool FDefaultSettingsModifiedByUser = false;

  // The graph window's factory, which the recording nodes take; the windows' library
  // registers it (none without windows).
  void RegisterGraphView(TApplicationViewFactory* Factory) { FGraphView = Factory; }
  TApplicationViewFactory* GraphView() const { return FGraphView; }
  // The recordings list's factory, which each oscilloscope service's node takes.
  void RegisterItemView(TApplicationViewFactory* Factory) { FItemView = Factory; }
  TApplicationViewFactory* ItemView() const { return FItemView; }

 private:
  TApplicationViewFactory* FGraphView = nullptr;
  TApplicationViewFactory* FItemView = nullptr;
};

// Made by the start-up, lives until the process ends.
extern std::unique_ptr<TOsciManager> OsciManager;

}  // namespace vt
