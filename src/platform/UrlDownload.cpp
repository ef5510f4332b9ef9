// The URL download action over libcurl; see UrlDownload.h.
//
// The transfer runs through a multi handle polled in short slices, so that the cancel
// flag and the stall clock are looked at also while the server sends nothing at all.
#include "platform/UrlDownload.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>

#include "platform/AtomicFile.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"
#include "platform/TextConversion.h"

namespace vt {

namespace {

// Downloads one URL into a file that is committed only after the transfer succeeded and its length
// was checked. ExecuteTarget sets the options and lets Perform drive libcurl, which calls
// WriteData, HeaderData and Progress from inside its own calls. These share one TTransfer, where
// they note the bytes received, the time of the last sign of life and the reason for stopping.
// When Perform returns, ExecuteTarget records the certificate verdict and then turns those notes
// and libcurl's result into an exception: EDownloadRefused for a limit, EDownloadCancelled for a
// cancel, Exception for other failures.
enum class TLimit { None, Stall, Size };

// Lives on the stack of one ExecuteTarget call and reaches the callbacks as their user pointer.
// Action and File are borrowed and must be set before the transfer starts.
struct TTransfer {
  TDownloadURL* Action = nullptr;
  TAtomicFile* File = nullptr;
  std::uint64_t Received = 0;
  // Runs from construction on, so connecting and waiting for the first header count as silence
  // too.
  std::chrono::steady_clock::time_point LastByte = std::chrono::steady_clock::now();
  TLimit Limit = TLimit::None;
  bool Cancelled = false;
  std::string Location;  // of the last redirect
  std::string WriteError;

  // Latches the flag: once seen raised, it counts as a cancel even if it is lowered again.
  bool CancelRequested() {
    if (Action->CancelFlag && Action->CancelFlag->load()) Cancelled = true;
    return Cancelled;
  }
};

// No exception may cross libcurl: a failed write ends the transfer with its reason kept.
std::size_t WriteData(char* Data, std::size_t Size, std::size_t Count, void* User) {
  auto* transfer = static_cast<TTransfer*>(User);
  transfer->LastByte = std::chrono::steady_clock::now();
  transfer->Received += Size * Count;
  // A body without a length (or with a false one) is counted as it comes.
  if (transfer->Received > transfer->Action->MaxBytes) {
    // Returning fewer bytes than were offered makes libcurl stop with a plain write error; Limit
    // keeps the real reason for LimitText. With MaxBytes 1000 and 900 received, a chunk of 200
    // stops here, while one of 100 still passes.
    transfer->Limit = TLimit::Size;
    return 0;
  }
  try {
    transfer->File->Write(std::string_view(Data, Size * Count));
    return Size * Count;
  } catch (const std::exception& e) {
    transfer->WriteError = e.what();
    return 0;
  }
}

std::size_t HeaderData(char* Data, std::size_t Size, std::size_t Count, void* User) {
  auto* transfer = static_cast<TTransfer*>(User);
  transfer->LastByte = std::chrono::steady_clock::now();
  std::string line(Data, Size * Count);
  // Header names come in any case. "LOCATION:" has nine characters, so the value is looked for
  // from index 9.
  if (line.size() > 9 && UpperCaseAnsi(line.substr(0, 9)) == "LOCATION:") {
    const std::size_t start = line.find_first_not_of(" \t", 9);
    const std::size_t end = line.find_last_not_of(" \t\r\n");
    transfer->Location =
        start == std::string::npos || end < start ? std::string() : line.substr(start, end - start + 1);
  }
  return Size * Count;
}

int Progress(void* User, curl_off_t Total, curl_off_t Now, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<TTransfer*>(User);
  // Stays quiet until body bytes arrive. Total is 0 while the length is unknown.
  if (transfer->Action->OnDownloadProgress && Now > 0)
    transfer->Action->OnDownloadProgress(static_cast<std::uint64_t>(Now), static_cast<std::uint64_t>(Total),
                                         dsDownloadingData, "Downloading", transfer->Cancelled);
  // Asked after the handler ran, so a cancel made there counts at once; a nonzero result makes
  // libcurl abort.
  return transfer->CancelRequested() ? 1 : 0;
}

void Notify(TDownloadURL& Action, TURLDownloadStatus Status, const char* Text, bool& Cancel) {
  if (Action.OnDownloadProgress) Action.OnDownloadProgress(0, 0, Status, Text, Cancel);
}

// Empty when the URL cannot be parsed or lacks the part. The text belongs to libcurl and is copied
// before curl_free.
std::string UrlPart(const std::string& URL, CURLUPart Part) {
  std::unique_ptr<CURLU, void (*)(CURLU*)> url(curl_url(), &curl_url_cleanup);
  char* text = nullptr;
  if (curl_url_set(url.get(), CURLUPART_URL, URL.c_str(), 0) != CURLUE_OK ||
      curl_url_get(url.get(), Part, &text, 0) != CURLUE_OK)
    return {};
  std::string part = text;
  curl_free(text);
  return part;
}

std::string DurationText(std::chrono::milliseconds Time) {
  const auto ms = Time.count();
  return ms % 1000 == 0 ? IntToStr(ms / 1000) + " s" : IntToStr(ms) + " ms";
}

// Takes the largest unit that divides evenly, so that no limit is shown rounded: 2097152 is "2
// MB", 10240 is "10 KB", 1536 stays "1536 bytes".
std::string SizeText(std::uint64_t Bytes) {
  if (Bytes >= (1u << 20) && Bytes % (1u << 20) == 0) return IntToStr(static_cast<std::int64_t>(Bytes >> 20)) + " MB";
  if (Bytes >= 1024 && Bytes % 1024 == 0) return IntToStr(static_cast<std::int64_t>(Bytes >> 10)) + " KB";
  return IntToStr(static_cast<std::int64_t>(Bytes)) + " bytes";
}

// Redirects may go to https, and to the scheme the download started with, but never
// from https down to http.
std::string RedirectSchemes(const std::string& Scheme) { return Scheme == "http" ? "http,https" : "https"; }

// The text of a limit that ended the transfer, empty when none did.
std::string LimitText(const TDownloadURL& Action, CURLcode Result, const TTransfer& Transfer) {
  const std::string server = Action.ServerName + " " + UrlPart(Action.URL, CURLUPART_HOST);
  // Tested through Limit, since Perform ends a stalled transfer itself and has no libcurl code for
  // it.
  if (Transfer.Limit == TLimit::Stall)
    return server + " does not answer: nothing arrived for " + DurationText(DownloadStallTime());
  // Two ways lead here: WriteData counted too many bytes, or libcurl refused the stated length.
  if (Transfer.Limit == TLimit::Size || Result == CURLE_FILESIZE_EXCEEDED)
    return Action.What + " is larger than " + SizeText(Action.MaxBytes);
  // SetOptions sets no limit on the whole transfer, only on connecting, so a timeout means the
  // connection.
  if (Result == CURLE_OPERATION_TIMEDOUT)
    return server + " cannot be reached: no connection within " + DurationText(DownloadConnectTimeout);
  if (Result == CURLE_TOO_MANY_REDIRECTS)
    return server + " redirects more than " + IntToStr(DownloadMaxRedirects) + " times";
  // The same code comes for a bad scheme in the first URL; only a Location seen earlier shows that
  // a redirect led there.
  if (Result == CURLE_UNSUPPORTED_PROTOCOL && !Transfer.Location.empty())
    return server + " redirects to " + Transfer.Location + ", which is not " +
           (RedirectSchemes(UrlPart(Action.URL, CURLUPART_SCHEME)) == "https" ? "https" : "http or https");
  return {};
}

// libcurl copies the option strings, so schemes may end with this function, but it keeps the
// addresses of Transfer and Error, which must stay in place while the transfer runs.
void SetOptions(CURL* Curl, TDownloadURL& Action, TTransfer& Transfer, char* Error) {
  curl_easy_setopt(Curl, CURLOPT_URL, Action.URL.c_str());
  curl_easy_setopt(Curl, CURLOPT_ERRORBUFFER, Error);
  curl_easy_setopt(Curl, CURLOPT_NOSIGNAL, 1L);
  // Without this, the error page of a 404 would be stored as the downloaded file.
  curl_easy_setopt(Curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(Curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
  curl_easy_setopt(Curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(Curl, CURLOPT_MAXREDIRS, DownloadMaxRedirects);
  const std::string schemes = RedirectSchemes(UrlPart(Action.URL, CURLUPART_SCHEME));
  curl_easy_setopt(Curl, CURLOPT_REDIR_PROTOCOLS_STR, schemes.c_str());
  curl_easy_setopt(Curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(Curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(Curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(DownloadConnectTimeout.count()));
  curl_easy_setopt(Curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(Action.MaxBytes));
  curl_easy_setopt(Curl, CURLOPT_WRITEFUNCTION, &WriteData);
  curl_easy_setopt(Curl, CURLOPT_WRITEDATA, &Transfer);
  curl_easy_setopt(Curl, CURLOPT_HEADERFUNCTION, &HeaderData);
  curl_easy_setopt(Curl, CURLOPT_HEADERDATA, &Transfer);
  // libcurl calls Progress only with this set to 0.
  curl_easy_setopt(Curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(Curl, CURLOPT_XFERINFOFUNCTION, &Progress);
  curl_easy_setopt(Curl, CURLOPT_XFERINFODATA, &Transfer);
  if (!Action.CAFile.empty()) curl_easy_setopt(Curl, CURLOPT_CAINFO, Action.CAFile.c_str());
}

// Drives the transfer in slices until it ends, is cancelled or stalls.
CURLcode Perform(CURL* Curl, TTransfer& Transfer) {
  std::unique_ptr<CURLM, CURLMcode (*)(CURLM*)> multi(curl_multi_init(), &curl_multi_cleanup);
  curl_multi_add_handle(multi.get(), Curl);
  const auto stall = DownloadStallTime();
  // Stands when the loop is left without a result from libcurl: on a cancel, a stall or a failure
  // of the multi handle.
  CURLcode result = CURLE_ABORTED_BY_CALLBACK;
  for (int running = 1; running;) {
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) break;
    if (!running) {
      int left = 0;
      // With one transfer in the multi handle, its closing message is the only source of CURLE_OK.
      if (const CURLMsg* msg = curl_multi_info_read(multi.get(), &left); msg && msg->msg == CURLMSG_DONE)
        result = msg->data.result;
      break;
    }
    if (Transfer.CancelRequested()) break;
    if (std::chrono::steady_clock::now() - Transfer.LastByte >= stall) {
      Transfer.Limit = TLimit::Stall;
      break;
    }
    // Returns early when the connection has something to do, so the interval delays only the
    // checks above, not the data.
    curl_multi_poll(multi.get(), nullptr, 0, static_cast<int>(DownloadPollInterval.count()), nullptr);
  }
  // Detached before the multi handle is cleaned up; the caller still queries Curl for its
  // certificate and length.
  curl_multi_remove_handle(multi.get(), Curl);
  return result;
}

}  // namespace

// Read anew at each call. The variable counts in milliseconds, and zero, a negative value or a
// text that is no number gives the default.
std::chrono::milliseconds DownloadStallTime() {
  if (const char* text = std::getenv("VT_DOWNLOAD_STALL_MS"))
    if (const auto ms = TryStrToInt64(text); ms && *ms > 0) return std::chrono::milliseconds(*ms);
  return DownloadDefaultStallTime;
}

// Without a TLS handshake, as with http or file, FLastAccept keeps the true that ExecuteTarget
// set.
void TDownloadURL::RecordCertificateVerdict(void* Curl, int Result) {
  if (Result == CURLE_PEER_FAILED_VERIFICATION) {
    FLastAccept = false;
    return;
  }
  // Only a finished TLS handshake checked a certificate.
  curl_off_t handshake = 0;
  long verify = 1;
  if (curl_easy_getinfo(Curl, CURLINFO_APPCONNECT_TIME_T, &handshake) != CURLE_OK || handshake <= 0) return;
  if (curl_easy_getinfo(Curl, CURLINFO_SSL_VERIFYRESULT, &verify) == CURLE_OK) FLastAccept = verify == 0;
}

void TDownloadURL::CheckLength(void* Curl, std::uint64_t Received) const {
  curl_off_t stated = -1;
  if (curl_easy_getinfo(Curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &stated) != CURLE_OK) stated = -1;
  // A size named by the caller goes before the one the server states. With neither, whole is 0 and
  // the next test cannot fail; with 1000 named and 800 received, it throws.
  const std::uint64_t whole =
      ExpectedBytes > 0 ? ExpectedBytes : static_cast<std::uint64_t>(std::max<curl_off_t>(stated, 0));
  if (Received < whole)
    throw Exception(What + " arrived incomplete: " + IntToStr(static_cast<std::int64_t>(Received)) + " of the " +
                    IntToStr(static_cast<std::int64_t>(whole)) + " bytes");
  if (ExpectedBytes > 0 && Received > ExpectedBytes)
    throw Exception(What + " is larger than the " + IntToStr(static_cast<std::int64_t>(ExpectedBytes)) +
                    " bytes named");
  if (stated < 0 && ExpectedBytes == 0 && NeedsKnownLength) {
    std::string what = What;
    // The name now stands inside a sentence. The cast is needed because tolower is undefined for
    // negative char values.
    if (!what.empty()) what[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(what[0])));
    throw EDownloadRefused(ServerName + " " + UrlPart(URL, CURLUPART_HOST) + " sent " + what +
                           " without stating its length, and no size is named for it: it cannot be told whole");
  }
}

void TDownloadURL::ExecuteTarget() {
  static std::once_flag init;
  // Downloads may start on several threads at once; call_once lets one of them initialise libcurl
  // while the others wait.
  std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  FLastAccept = true;
  TAtomicFile file{std::filesystem::path(Filename)};
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), &curl_easy_cleanup);
  TTransfer transfer;
  transfer.Action = this;
  transfer.File = &file;
  char error[CURL_ERROR_SIZE] = "";
  SetOptions(curl.get(), *this, transfer, error);
  Notify(*this, dsBeginDownloadData, "Begin", transfer.Cancelled);
  // A cancel raised before or during the "Begin" notice ends the download before any connection is
  // made.
  const CURLcode result = transfer.CancelRequested() ? CURLE_ABORTED_BY_CALLBACK : Perform(curl.get(), transfer);
  // Comes before the throws below, so the verdict is recorded for failed downloads too.
  RecordCertificateVerdict(curl.get(), result);
  // A body cut short of its stated length: said as such, not as the transfer's error.
  if (result == CURLE_OK || result == CURLE_PARTIAL_FILE) CheckLength(curl.get(), transfer.Received);
  if (result != CURLE_OK) {
    // A limit goes before a cancel, and both before a write error. libcurl's own text comes last,
    // as it would only name the abort these caused.
    if (const std::string limit = LimitText(*this, result, transfer); !limit.empty())
      throw EDownloadRefused(limit);
    if (transfer.Cancelled) throw EDownloadCancelled();
    if (!transfer.WriteError.empty()) throw Exception(transfer.WriteError);
    throw Exception("Download of " + URL + " failed: " + (*error ? error : curl_easy_strerror(result)));
  }
  // Reached only with CURLE_OK and a length that passed. A cancel seen after the last byte no
  // longer stops the commit.
  file.Commit();
  Notify(*this, dsEndDownloadData, "End", transfer.Cancelled);
}

}  // namespace vt
