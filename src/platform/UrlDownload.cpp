// The URL download action over libcurl; see UrlDownload.h.
#include "platform/UrlDownload.h"

#include <curl/curl.h>

#include <filesystem>
#include <memory>
#include <mutex>

#include "platform/AtomicFile.h"
#include "platform/Exceptions.h"

namespace vt {

namespace {

struct TTransfer {
  TDownloadURL* Action;
  TAtomicFile* File;
  bool Cancelled = false;
  std::string WriteError;
};

// No exception may cross libcurl: a failed write ends the transfer with its reason kept.
std::size_t WriteData(char* Data, std::size_t Size, std::size_t Count, void* User) {
  auto* transfer = static_cast<TTransfer*>(User);
  try {
    transfer->File->Write(std::string_view(Data, Size * Count));
    return Size * Count;
  } catch (const std::exception& e) {
    transfer->WriteError = e.what();
    return 0;
  }
}

int Progress(void* User, curl_off_t Total, curl_off_t Now, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<TTransfer*>(User);
  if (transfer->Action->OnDownloadProgress && Now > 0)
    transfer->Action->OnDownloadProgress(static_cast<std::uint64_t>(Now), static_cast<std::uint64_t>(Total),
                                         dsDownloadingData, "Downloading", transfer->Cancelled);
  return transfer->Cancelled ? 1 : 0;
}

void Notify(TDownloadURL& Action, TURLDownloadStatus Status, const char* Text, bool& Cancel) {
  if (Action.OnDownloadProgress) Action.OnDownloadProgress(0, 0, Status, Text, Cancel);
}

}  // namespace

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

void TDownloadURL::ExecuteTarget() {
  static std::once_flag init;
  std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  FLastAccept = true;
  TAtomicFile file{std::filesystem::path(Filename)};
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), &curl_easy_cleanup);
  TTransfer transfer{this, &file, false, {}};
  char error[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(curl.get(), CURLOPT_URL, URL.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &WriteData);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, &Progress);
  curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &transfer);
  if (!CAFile.empty()) curl_easy_setopt(curl.get(), CURLOPT_CAINFO, CAFile.c_str());
  Notify(*this, dsBeginDownloadData, "Begin", transfer.Cancelled);
  const CURLcode result = transfer.Cancelled ? CURLE_ABORTED_BY_CALLBACK : curl_easy_perform(curl.get());
  RecordCertificateVerdict(curl.get(), result);
  if (result != CURLE_OK) {
    if (transfer.Cancelled) throw Exception("Download cancelled");
    if (!transfer.WriteError.empty()) throw Exception(transfer.WriteError);
    throw Exception("Download of " + URL + " failed: " + (*error ? error : curl_easy_strerror(result)));
  }
  file.Commit();
  Notify(*this, dsEndDownloadData, "End", transfer.Cancelled);
}

}  // namespace vt
