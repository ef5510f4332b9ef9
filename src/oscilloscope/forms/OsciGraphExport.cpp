// The graph window's recording taken out and brought in: the export to a CSV file (or
// of the drive's configuration) and the import of a recording file; see OsciGraphView.h.
#include "oscilloscope/forms/OsciGraphView.h"

#include "devices/DeviceManager.h"
#include "oscilloscope/OscilloscopeService.h"
#include "oscilloscope/Recording.h"
#include "oscilloscope/forms/ExportInfoWindow.h"
#include "platform/Dialogs.h"
#include "platform/OpenDialog.h"
#include "platform/PathResolver.h"
#include "runtime/objects/LookAgain.h"
#include "sl/storage/StorageManager.h"

namespace vt {

// ---- Export and import ----

void TOsciGraphView::ExportActExecute() {
  if (!FOsciClient) return;
  TExportInfoWindow& question = ExportInfoWindow();
  question.FormShow(LocalToolBarImageList);
  const TLookAgain recording(FOsciClient, FDevice);
  const std::optional<int> answer = recording.Run([&] { return question.exec(); });
  if (!answer) return;
  switch (*answer) {
    case mrYes: {
      const std::optional<std::u16string> name =
          recording.Run([] { return ExecuteSaveDialog(u"Osci data files(*.csv)|*.csv", u".csv"); });
      if (!name || name->empty()) return;
      FOsciClient->ExportDataToCSVFile(WideToPath(*name));
      break;
    }
    // The commander exports the drive's configuration at its next update.
    case mrOk: FDevice->SaveRequest = true; break;
    default: break;
  }
}

void TOsciGraphView::ImportActExecute() {
  OsciGuarded("ImportActExecute", [this] {
    if (!FOsciClient) return;
    const std::optional<std::u16string> name =
        TLookAgain(FOsciClient).Run([] { return ExecuteOpenDialog(u"Osci data files(*.vxo)|*.vxo"); });
    if (!name || name->empty()) return;
    const TRef<TSLStorageObject> file(TheStorageManager().GetObject(WideToAnsi(*name)));
    FOsciClient->ImportDataFromFile(file.get());
  });
  OsciGuarded("ImportActExecute", [this] { UpdateDisplayInfo(); });
}

}  // namespace vt
