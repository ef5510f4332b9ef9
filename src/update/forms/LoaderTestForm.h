// The loader test window: a developer's window that connects a loader client to a named
// device's loader service and writes an Intel-HEX file into the drive's flash through the
// plug-in "WriteFlash", one record per step of the service, once the whole file was read
// without a fault: a damaged record ends the job before any is sent. The commander's "Loader Test"
// (Tools, developers only) shows it.
//
// Threads: the GUI thread only.
#pragma once

#include <QWidget>

#include <memory>

#include "update/IntelHexReader.h"
#include "update/LoaderService.h"

class QLineEdit;
class QPushButton;

namespace vt {

class TLoaderTestForm : public QWidget {
 public:
  TLoaderTestForm();

  // Connects to the loader service of the device named in Edit1; the device manager's
  // lookup raises for an absent device or service.
  void BtConnectClick();
  void BtBrowseClick();
  // Raises "file with name '%s' doesn't exist"; beeps while a job runs.
  void BtLoadClick();

  TLoaderClient* Client() const { return LoaderClient.get(); }

  QLineEdit* Edit1;
  QPushButton* BtConnect;
  QLineEdit* EdFileName;
  QPushButton* BtBrowse;
  QPushButton* BtLoad;

 private:
  void HexLoadCallback(TLoaderClient* Sender);
  // Reads a share of the file's records ahead, in the steps before the first record is
  // sent; a damaged record ends the job there.
  void CheckAhead(TLoaderClient* Sender);
  // The callback's last word on the job: the file is closed and the line logged.
  void EndJob(TLoaderClient* Sender, const char* LogLine);

  std::unique_ptr<TLoaderClient> LoaderClient;  // made on the first connect
  bool PluginSelected = false;
  bool LastBlockSent = false;  // the end of the file was reached and its last block flushed
  bool Checked = false;        // Check read the whole file up to its end record
  std::int32_t Counter = 0;
  TIntelHexReader F;
  TIntelHexReader Check;  // the same file, read through first: a damaged file sends nothing
};

// The one window, made on first use.
TLoaderTestForm& LoaderTestForm();
void FreeLoaderTestForm();

}  // namespace vt
