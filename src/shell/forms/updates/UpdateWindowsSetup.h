// What the update windows get of the program: the folders, the view settings they read
// and change, and the update task's copy of one motor file; and what the update task gets
// of them: the update offer, the download's progress and the news window.
#pragma once

#include "platform/TextConversion.h"

namespace vt {

class TMainForm;
class TNewsFormV2;
class TSoftwareUploadForm;
class TSWUploadProgressForm;
struct TDataFolders;
struct TReleaseInfo;

// After the update task exists; the main form outlives every update window.
void InstallUpdateHost(TMainForm& Main, const TDataFolders& Folders);
// The update task's windows. The offer of a newer release with its notes: true when the
// user wants it downloaded.
bool OfferNewerRelease(const TReleaseInfo& Server);
// The setup download's progress window at Percent; -1 hides it.
void ShowSetupProgress(int Percent);
// The news window with the news file's items.
void ShowNews(const WideString& NewsFile);
// The one news window, offer and progress window each.
TNewsFormV2& NewsFormV2();
TSoftwareUploadForm& SoftwareUploadForm();
TSWUploadProgressForm& SWUploadProgressForm();
// The main state machine and the update task are idle and no update window works.
bool ReadyForCheckingForUpdates(const TMainForm& Main);
// The checks the view settings ask for when the first commander opens: the program's
// release, or else the news.
void StartUpdateChecksAtStart(TMainForm& Main);

}  // namespace vt
