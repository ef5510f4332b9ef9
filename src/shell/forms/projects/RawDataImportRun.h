// "Import Raw Data" of a long file between other events: the file is read a block at a
// time, then checked whole, then its curve blocks are read a slice of lines at a time,
// while the window "Import Raw Data" shows how far; only then is the whole file taken (as ImportRawDataLines takes it),
// so that Cancel, a refused block or the drive logged out meanwhile leaves the drive's parameters, curves and command
// table as they were.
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
class TTextLinesReader;

class TRawDataImportRun : public QObject {
 public:
  // Done hears the end once: the reason the file was refused, empty when it was taken or
  // the user cancelled. The run may be deleted from there (deleteLater).
  using TDone = std::function<void(const AnsiString& Error)>;
  // Raises, nothing started, when the device cannot take raw data or the file cannot be
  // opened; else the window opens over Parent. A file unreadable later or no whole
  // raw-data file ends the run with its reason.
  TRawDataImportRun(TDevice* Device, const WideString& FileName, QWidget* Parent, TDone Done);
  ~TRawDataImportRun() override;

  QProgressDialog* Progress() const { return FProgress; }

 private:
  void Step();
  // One block of the file; once it is whole, its lines are checked and the curve blocks
  // follow.
  void ReadSlice();
  // The curve blocks of one slice of lines; true once every line is taken.
  bool TakeSlice();
  void End(const AnsiString& Error);

  TFreedPtr<TDevice> FDevice;
  std::unique_ptr<TTextLinesReader> FFile;  // none once read
  std::vector<AnsiString> FLines;
  std::size_t FNext = 0;
  std::unique_ptr<TCurveBlockStream> FCurves;
  bool FWaiting = false;  // for the parameter service, busy with work of its own
  QProgressDialog* FProgress;
  TDone FDone;
};

}  // namespace vt
