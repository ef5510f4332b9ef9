// The download's limits against a local server on 127.0.0.1 that misbehaves: a server
// that accepts and never answers, or stops half-way, is given up after the stall time
// (one that trickles is not); a body larger than the cap is refused, announced or not;
// redirects are counted and never lead to another scheme; a cancel ends the download
// also before the first byte.
#include "platform/UrlDownload.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "LocalHttpServer.h"
#include "TempFolder.h"

using namespace vt;
using namespace vt::test;

namespace {

namespace fs = std::filesystem;

class UrlDownloadLimits : public ::testing::Test {
 protected:
  void SetUp() override { setenv("VT_DOWNLOAD_STALL_MS", "300", 1); }
  void TearDown() override { unsetenv("VT_DOWNLOAD_STALL_MS"); }
  // The message the download ended with; empty when it arrived.
  std::string Fetch(std::uint64_t MaxBytes = 1 << 20) {
    TDownloadURL download;
    download.URL = Server.URL() + "/file";
    download.Filename = Target().string();
    download.MaxBytes = MaxBytes;
    download.What = "The package";
    download.CancelFlag = &Cancel;
    try {
      download.ExecuteTarget();
    } catch (const Exception& e) {
      EXPECT_FALSE(fs::exists(Target())) << e.what();
      EXPECT_FALSE(fs::exists(Target().string() + ".part")) << e.what();
      return e.what();
    }
    return {};
  }
  fs::path Target() const { return Folder.Path() / "file"; }

  TempFolder Folder;
  TLocalHttpServer Server;
  std::atomic<bool> Cancel{false};
};

TEST_F(UrlDownloadLimits, EachLimitEndsTheDownloadWithItsOwnMessage) {
  const std::string stalled = "The server 127.0.0.1 does not answer: nothing arrived for 300 ms";
  const struct {
    const char* name;
    std::function<void(TLocalHttpServer&)> serve;
    std::string message;
    int requests = 0;  // the requests the server saw, when it counts
  } cases[] = {
      {"silent", [](TLocalHttpServer& S) { S.SetSilent(); }, stalled},
      {"stops half-way", [](TLocalHttpServer& S) { S.SetBody("half", true); }, stalled},
      // A byte every 50 ms keeps it alive however long it takes.
      {"trickles", [](TLocalHttpServer& S) { S.SetTrickle(std::string(12, 't'), std::chrono::milliseconds(50)); }, ""},
      {"announces too much", [](TLocalHttpServer& S) { S.SetFlood(2 << 20, true); }, "The package is larger than 1 MB"},
      {"sends too much", [](TLocalHttpServer& S) { S.SetFlood(2 << 20, false); }, "The package is larger than 1 MB"},
      {"exactly the cap", [](TLocalHttpServer& S) { S.SetFlood(1 << 20, false); }, ""},
      {"redirects for ever", [this](TLocalHttpServer& S) { S.SetRedirect(Server.URL() + "/again"); },
       "The server 127.0.0.1 redirects more than 5 times", 6},
      {"redirects to a file", [](TLocalHttpServer& S) { S.SetRedirect("file:///etc/hostname"); },
       "The server 127.0.0.1 redirects to file:///etc/hostname, which is not http or https"},
  };
  for (const auto& c : cases) {
    c.serve(Server);
    const int before = Server.Connections();
    EXPECT_EQ(Fetch(), c.message) << c.name;
    if (c.requests) {
      EXPECT_EQ(Server.Connections() - before, c.requests) << c.name;
    }
    EXPECT_EQ(fs::exists(Target()), c.message.empty()) << c.name;
    fs::remove(Target());
  }
}

TEST_F(UrlDownloadLimits, ACancelEndsADownloadBeforeItsFirstByte) {
  unsetenv("VT_DOWNLOAD_STALL_MS");  // the default: only the cancel can end it
  Server.SetSilent();
  std::thread canceller([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Cancel = true;
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Fetch(), "Download cancelled");
  canceller.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1) + std::chrono::milliseconds(300));
}

}  // namespace
