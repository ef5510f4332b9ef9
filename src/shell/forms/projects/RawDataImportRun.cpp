// The raw-data import in slices; see RawDataImportRun.h.
#include "shell/forms/projects/RawDataImportRun.h"

#include <QProgressDialog>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <exception>
#include <utility>

#include "curves/Curve.h"
#include "curves/CurveRawData.h"
#include "curves/CurveService.h"
#include "devices/Device.h"
#include "platform/Exceptions.h"
#include "runtime/files/TextLinesFile.h"
#include "shell/ShellLimits.h"
#include "shell/forms/commander/CommanderWindow.h"

namespace vt {

namespace {

// How long a raw data import waits before it looks again at a busy parameter service.
constexpr int RawDataServiceBusyRetryMs = 20;

// The file's progress in KB: the bar's range is an int.
int Kilobytes(std::int64_t Bytes) { return static_cast<int>(std::min<std::int64_t>(Bytes / 1024, INT_MAX)); }

// A file that cannot be read is a corrupted one to the user.
template <class F>
auto Reading(F&& Read) {
  try {
    return Read();
  } catch (const std::exception& e) {
    throw Exception(AnsiString("File corrupted! ") + e.what());
  }
}

}  // namespace

TRawDataImportRun::TRawDataImportRun(TDevice* Device, const WideString& FileName, QWidget* Parent, TDone Done)
    : FDevice(Device), FDone(std::move(Done)) {
  CheckRawDataDevice(Device);
  FFile = Reading([&] { return std::make_unique<TTextLinesReader>(FileName); });
  if (auto* curves = Device->Sibling<TCurveService>("CurveService"))
    FCurves = std::make_unique<TCurveBlockStream>(curves);
  FProgress = new QProgressDialog("Reading the raw data file...", "Cancel", 0, Kilobytes(FFile->Work()), Parent);
  FProgress->setObjectName("RawDataImportProgress");
  FProgress->setWindowTitle("Import Raw Data");
  FProgress->setAutoReset(false);
  FProgress->setAutoClose(false);
  FProgress->setMinimumDuration(0);
  // Not modal: a modal one would run events inside each of its updates.
  FProgress->setWindowModality(Qt::NonModal);
  connect(FProgress, &QProgressDialog::canceled, this, [this] { End({}); });
  FProgress->show();
  QTimer::singleShot(0, this, [this] { Step(); });
}

TRawDataImportRun::~TRawDataImportRun() { delete FProgress; }

void TRawDataImportRun::Step() {
  if (!FDone) return;
  try {
    // A drive logging out takes nothing more: its services are going.
    if (!FDevice || FDevice->State() == dstStopping) throw Exception("Error: Device not found");
    if (FFile)
      ReadSlice();
    else if (TakeSlice())
      return End({});
    // A busy service is looked at again a moment later, not at once.
    QTimer::singleShot(FWaiting ? RawDataServiceBusyRetryMs : 0, this, [this] { Step(); });
  } catch (const std::exception& e) {
    End(e.what());
  }
}

void TRawDataImportRun::ReadSlice() {
  const bool whole = Reading([this] { return FFile->ReadBlock(RawDataImportSliceBytes); });
  FProgress->setValue(Kilobytes(FFile->WorkDone()));
  if (!whole) return;
  FLines = FFile->TakeLines();
  FFile.reset();
  CheckRawDataImport(FDevice, FLines);
  FProgress->setRange(0, static_cast<int>(FLines.size()));
  FProgress->setValue(0);
}

bool TRawDataImportRun::TakeSlice() {
  const std::size_t end = std::min(FLines.size(), FNext + RawDataImportSliceLines);
  if (FCurves)
    for (; FNext < end; ++FNext) FCurves->Take(FLines[FNext]);
  FNext = end;
  FProgress->setValue(static_cast<int>(FNext));
  if (FNext < FLines.size()) return false;
  // The parameter service takes the lines only while it is ready: a read of its own (a
  // changed parameter's, a view's) is waited for.
  FWaiting = !RawDataDeviceReady(FDevice);
  if (FWaiting) return false;
  TakeRawDataLines(FDevice, FLines, FCurves ? FCurves->Finish() : TCurveBlocks());
  return true;
}

void TRawDataImportRun::End(const AnsiString& Error) {
  FProgress->hide();
  if (TDone done = std::exchange(FDone, nullptr)) done(Error);
}

}  // namespace vt
