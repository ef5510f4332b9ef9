// A window's downloads off the GUI thread: the transfer runs on a worker thread while the
// handler that asked for it waits in a local event loop, as the wait for tar does, so
// that the windows answer and the drives keep being polled (the main scheduler steps in
// nested loops too). Progress and the end come back as queued calls. Cancel, from any
// handler, ends the transfer within the download layer's poll interval, and every later
// one at once, until Restart: a cancel that comes between two downloads of one piece of
// work is not lost. A session that goes away cancels its transfer, and its late end
// touches nothing of it.
//
// Threads: the GUI thread; the worker only runs the transfer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/UrlDownload.h"
#include "update/UpdateLimits.h"

namespace vt {

enum class TDownloadEnd { Done, Failed, Refused, Cancelled };

struct TDownloadOutcome {
  TDownloadEnd End = TDownloadEnd::Done;
  std::string Error;  // the failure's or the limit's text
};

class TDownloadSession {
 public:
  TDownloadSession();
  ~TDownloadSession();
  TDownloadSession(const TDownloadSession&) = delete;
  TDownloadSession& operator=(const TDownloadSession&) = delete;

  // Fetches URL into Filename with Client's settings, limited as Kind says, and returns
  // when it has ended; the GUI thread's events are served meanwhile. Raises when a
  // download of the session is still running.
  TDownloadOutcome Run(const std::string& URL, const std::string& Filename, const TDownloadKind& Kind);
  void Cancel();
  bool CancelRequested() const;
  // Clears a cancel, before a new piece of work.
  void Restart();
  bool Running() const { return FRunning; }

  // The settings every download takes (certificates, the server's name in messages),
  // and the last certificate verdict.
  TDownloadURL Client;
  // Bytes so far and the total (0 while unknown), on the GUI thread.
  std::function<void(std::uint64_t Bytes, std::uint64_t Total)> OnProgress;

 private:
  struct TShared;
  std::shared_ptr<TShared> FShared;
  bool FRunning = false;
};

}  // namespace vt
