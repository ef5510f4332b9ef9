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
#include "sl/storage/StorageManager.h"

namespace vt {

// ---- Export and import ----

void TOsciGraphView::ExportActExecute() {
  if (!FOsciClient) return;
  TExportInfoWindow& question = ExportInfoWindow();
  question.FormShow(LocalToolBarImageList);
  const int answer = question.exec();
  // The dialogs are modal: the recording may have gone meanwhile.
  if (!FOsciClient) return;
  switch (answer) {
    case mrYes: {
      const std::u16string name = ExecuteSaveDialog(u"Osci data files(*.csv)|*.csv", u".csv");
      if (name.empty() || !FOsciClient) return;
      FOsciClient->ExportDataToCSVFile(WideToPath(name));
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
    const std::u16string name = ExecuteOpenDialog(u"Osci data files(*.vxo)|*.vxo");
    // The dialog is modal: the recording may have gone meanwhile.
    if (name.empty() || !FOsciClient) return;
    const TRef<TSLStorageObject> file(TheStorageManager().GetObject(WideToAnsi(name)));
    FOsciClient->ImportDataFromFile(file.get());
  });
  OsciGuarded("ImportActExecute", [this] { UpdateDisplayInfo(); });
}

}  // namespace vt
