// What the update windows get of the program: the folders, the view settings they read
// and change, and the update task's copy of one motor file.
#pragma once

namespace vt {

class TMainForm;
struct TDataFolders;

// After the update task exists; the main form outlives every update window.
void InstallUpdateHost(TMainForm& Main, const TDataFolders& Folders);

}  // namespace vt
