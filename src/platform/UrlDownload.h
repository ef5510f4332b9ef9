// The URL download action: fetches a URL (https, http, file) into a file inside the call,
// reporting its progress; certificates are always verified. The file appears only once
// complete, so that whoever waits for it never reads half a download.
//
// Every download is bounded: a connection must come within a time-out, a server that
// sends nothing for the stall time is given up, the body may not pass the caller's size
// cap, and redirects are few and never leave https. The call blocks: run it on a worker
// thread, never on the GUI thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Exceptions.h"

namespace vt {

// A connection to a server that does not answer at all is given up after this.
inline constexpr std::chrono::milliseconds DownloadConnectTimeout{15000};
// A server that sends no byte for this long is given up; see DownloadStallTime.
inline constexpr std::chrono::milliseconds DownloadDefaultStallTime{30000};
// Redirects followed at most.
inline constexpr long DownloadMaxRedirects = 5;
// How often a running download looks at its cancel flag and its stall clock: a cancel
// takes effect within this.
inline constexpr std::chrono::milliseconds DownloadPollInterval{100};

// The stall time: DownloadDefaultStallTime, or the milliseconds of the environment
// variable VT_DOWNLOAD_STALL_MS (tests shorten it).
std::chrono::milliseconds DownloadStallTime();

// A limit ended the download (no connection, a stalled server, too large a body, too
// many redirects or one to a scheme not allowed); the message says which.
class EDownloadRefused : public Exception {
  using Exception::Exception;
};

// The cancel flag ended the download.
class EDownloadCancelled : public Exception {
 public:
  EDownloadCancelled() : Exception("Download cancelled") {}
};

enum TURLDownloadStatus { dsBeginDownloadData, dsDownloadingData, dsEndDownloadData };

// Progress and ProgressMax in bytes (ProgressMax 0 while unknown); setting Cancel ends
// the download.
using TDownloadProgressEvent = std::function<void(std::uint64_t Progress, std::uint64_t ProgressMax,
                                                  TURLDownloadStatus Status, const std::string& StatusText,
                                                  bool& Cancel)>;

class TDownloadURL {
 public:
  std::string URL;
  std::string Filename;  // the target, replaced when the download is complete
  std::string CAFile;    // certificates of the authorities trusted besides the system's; none when empty
  // The largest body taken, and what the download is called when it is larger ("The
  // package is larger than 64 MB").
  std::uint64_t MaxBytes = 16u << 20;
  std::string What = "The file";
  // What the server is called in the messages of the limits, before its host name.
  std::string ServerName = "The server";
  // The body's size as the caller knows it, 0 when unknown: a body of another size fails.
  std::uint64_t ExpectedBytes = 0;
  // A server that closes early without stating the length looks as if it sent it all:
  // such a body is refused unless ExpectedBytes names its size.
  bool NeedsKnownLength = false;
  // Set from any thread, it ends the download within DownloadPollInterval.
  const std::atomic<bool>* CancelFlag = nullptr;
  TDownloadProgressEvent OnDownloadProgress;
  // False when the last download checked a server's certificate and refused it; true
  // otherwise, so that a server not reached is not taken for one refused.
  bool FLastAccept = true;

  // Raises EDownloadCancelled, EDownloadRefused, or an Exception with the transfer's
  // error text (an HTTP error status included, and a body shorter than stated or
  // expected: "<What> arrived incomplete: R of the N bytes"); the target is then as it was.
  void ExecuteTarget();

 private:
  void RecordCertificateVerdict(void* Curl, int Result);
  // Raises when the body is not known to be whole.
  void CheckLength(void* Curl, std::uint64_t Received) const;
};

}  // namespace vt
