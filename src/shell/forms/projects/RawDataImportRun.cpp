// The raw-data import in slices; see RawDataImportRun.h.
#include "shell/forms/projects/RawDataImportRun.h"

#include <QProgressDialog>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <utility>

#include "curves/Curve.h"
#include "curves/CurveRawData.h"
#include "curves/CurveService.h"
#include "devices/Device.h"
#include "platform/Exceptions.h"
#include "shell/ShellLimits.h"
#include "shell/forms/commander/CommanderWindow.h"

namespace vt {

TRawDataImportRun::TRawDataImportRun(TDevice* Device, std::vector<AnsiString> Lines, QWidget* Parent, TDone Done)
    : FDevice(Device), FLines(std::move(Lines)), FDone(std::move(Done)) {
  CheckRawDataImport(Device, FLines);
  if (auto* curves = Device->Sibling<TCurveService>("CurveService"))
    FCurves = std::make_unique<TCurveBlockStream>(curves);
  FProgress = new QProgressDialog("Reading the raw data file...", "Cancel", 0, static_cast<int>(FLines.size()), Parent);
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
    const std::size_t end = std::min(FLines.size(), FNext + RawDataImportSliceLines);
    if (FCurves)
      for (; FNext < end; ++FNext) FCurves->Take(FLines[FNext]);
    FNext = end;
    FProgress->setValue(static_cast<int>(FNext));
    if (FNext < FLines.size()) {
      QTimer::singleShot(0, this, [this] { Step(); });
      return;
    }
    TakeRawDataLines(FDevice, FLines, FCurves ? FCurves->Finish() : TCurveBlocks());
    End({});
  } catch (const std::exception& e) {
    End(e.what());
  }
}

void TRawDataImportRun::End(const AnsiString& Error) {
  FProgress->hide();
  if (TDone done = std::exchange(FDone, nullptr)) done(Error);
}

}  // namespace vt
