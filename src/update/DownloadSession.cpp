// A window's downloads off the GUI thread; see DownloadSession.h.
#include "update/DownloadSession.h"

#include <QEventLoop>
#include <QObject>

#include <atomic>
#include <chrono>
#include <utility>

#include "runtime/tasks/Threads.h"

namespace vt {

struct TDownloadSession::TShared {
  std::atomic<bool> Cancel{false};
  bool Alive = true;  // the GUI thread's only
};

namespace {

// Progress is posted at most this often, so that a fast transfer does not flood the queue.
constexpr std::chrono::milliseconds ProgressPostInterval{50};

// Runs one transfer and hands its end to Done, on its own thread. It ends with the
// transfer: the cancel flag, which the session sets, is the way to end it early.
class TDownloadWorker : public TOurThread {
 public:
  TDownloadWorker(TDownloadURL Job, std::function<void(const TDownloadOutcome&, bool Accepted)> Done)
      : FJob(std::move(Job)), FDone(std::move(Done)) {
    SetThreadName("Download");
    Start();
  }
  ~TDownloadWorker() override { ShutdownThread(); }

 protected:
  void Execute() override {
    TDownloadOutcome outcome;
    try {
      FJob.ExecuteTarget();
    } catch (const EDownloadCancelled& e) {
      outcome = {TDownloadEnd::Cancelled, e.what()};
    } catch (const EDownloadRefused& e) {
      outcome = {TDownloadEnd::Refused, e.what()};
    } catch (const std::exception& e) {
      outcome = {TDownloadEnd::Failed, e.what()};
    }
    FDone(outcome, FJob.FLastAccept);
  }

 private:
  TDownloadURL FJob;
  std::function<void(const TDownloadOutcome&, bool)> FDone;
};

}  // namespace

TDownloadSession::TDownloadSession() : FShared(std::make_shared<TShared>()) {}

TDownloadSession::~TDownloadSession() {
  FShared->Cancel = true;
  FShared->Alive = false;
}

void TDownloadSession::Cancel() { FShared->Cancel = true; }

bool TDownloadSession::CancelRequested() const { return FShared->Cancel; }

void TDownloadSession::Restart() { FShared->Cancel = false; }

TDownloadOutcome TDownloadSession::Run(const std::string& URL, const std::string& Filename, const TDownloadKind& Kind) {
  if (FRunning) throw Exception("Another download is still running");
  const std::shared_ptr<TShared> shared = FShared;  // outlives the session, which may go meanwhile
  FRunning = true;
  TDownloadURL job = Client;
  job.URL = URL;
  job.Filename = Filename;
  job.MaxBytes = Kind.MaxBytes;
  job.What = Kind.What;
  job.CancelFlag = &shared->Cancel;
  // The queued calls go to this object: destroyed, it takes the ones still queued along.
  QObject context;
  QEventLoop loop;
  job.OnDownloadProgress = [&context, progress = OnProgress, last = std::chrono::steady_clock::time_point()](
                               std::uint64_t Bytes, std::uint64_t Total, TURLDownloadStatus Status,
                               const std::string&, bool&) mutable {
    const auto now = std::chrono::steady_clock::now();
    if (!progress || Status != dsDownloadingData || now - last < ProgressPostInterval) return;
    last = now;
    QMetaObject::invokeMethod(&context, [progress, Bytes, Total] { progress(Bytes, Total); }, Qt::QueuedConnection);
  };
  TDownloadOutcome outcome{TDownloadEnd::Cancelled, "Download cancelled"};
  bool finished = false, accepted = true;
  {
    TDownloadWorker worker(std::move(job), [&](const TDownloadOutcome& End, bool Accepted) {
      QMetaObject::invokeMethod(&context, [&, End, Accepted] {
        outcome = End;
        accepted = Accepted;
        finished = true;
        loop.quit();
      }, Qt::QueuedConnection);
    });
    loop.exec();
    // The loop also ends when the application quits: the transfer then goes too.
    if (!finished) shared->Cancel = true;
  }
  if (!shared->Alive) return outcome;
  FRunning = false;
  Client.FLastAccept = accepted;
  return outcome;
}

}  // namespace vt
