// "Import Raw Data" of a long file between other events: its curve blocks are read a
// slice of lines at a time while the window "Import Raw Data" shows how far, and only
// then is the whole file taken (as ImportRawDataLines takes it), so that Cancel, a refused
// block or the drive logged out meanwhile leaves the drive's parameters, curves and
// command table as they were.
//
// Threads: the GUI thread; each slice is one event.
#pragma once

#include <QObject>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "platform/TextConversion.h"
#include "runtime/objects/FreedNotice.h"

class QProgressDialog;
class QWidget;

namespace vt {

class TCurveBlockStream;
class TDevice;

class TRawDataImportRun : public QObject {
 public:
  // Done hears the end once: the reason the file was refused, empty when it was taken or
  // the user cancelled. The run may be deleted from there (deleteLater).
  using TDone = std::function<void(const AnsiString& Error)>;
  // Raises, nothing started, when the device cannot take raw data or the lines are no
  // whole raw-data file; else the window opens over Parent.
  TRawDataImportRun(TDevice* Device, std::vector<AnsiString> Lines, QWidget* Parent, TDone Done);
  ~TRawDataImportRun() override;

  QProgressDialog* Progress() const { return FProgress; }

 private:
  void Step();
  void End(const AnsiString& Error);

  TFreedPtr<TDevice> FDevice;
  const std::vector<AnsiString> FLines;
  std::size_t FNext = 0;
  std::unique_ptr<TCurveBlockStream> FCurves;
  QProgressDialog* FProgress;
  TDone FDone;
};

}  // namespace vt
