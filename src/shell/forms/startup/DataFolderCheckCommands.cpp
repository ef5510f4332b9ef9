// The main form's data-folder checks, which Ctrl on "Create Offline..." reaches (with the
// digit key 1 held: the duplicate parameter-tree check); see MainForm.h.
#include <QDateTime>

#include "platform/Dialogs.h"
#include "platform/OpenDocument.h"
#include "platform/PathResolver.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/files/ProgramFolders.h"
#include "shell/forms/startup/MainForm.h"
#include "shell/startup/DataFolderChecks.h"

namespace vt {

void TMainForm::CheckForMissingFiles() {
  try {
    const TMissingFilesReport report = vt::CheckForMissingFiles(QDateTime::currentDateTime());
    const WideString file = ExecuteSaveDialog(u"Missing files(*.txt)|*.txt", u"txt");
    if (file.empty()) return;
    SaveMissingFilesReport(report, file);
    OpenDocument(ResolvePath(file));
  } catch (const std::exception& e) {
    LogError(std::string("TMainForm.CheckForMissingFiles: ") + e.what());
    ShowMessage(u"The missing-files report could not be made: " + Utf8ToWide(e.what()));
  }
}

void TMainForm::CheckForIn2files() {
  const WideString folder = WorkDir + u"Firmware";
  ShowMessage(folder);
  WideString message;
  for (const AnsiString& name : DoubleIn2Files(ResolvePath(folder))) message += u" " + AnsiToWide(name) + u"/";
  if (!message.empty()) ShowMessage(message);
}

}  // namespace vt
