// What the update windows need of the program around them: the view settings they read
// and change, the motor data folder, the repository list's folder and the update task's
// copy of one file. The shell fills it at start-up, as the update windows sit below it;
// tests fill it with their own.
//
// Threads: the GUI thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/TextConversion.h"

namespace vt {

struct TUpdateHost {
  WideString MotorFilesFolder;  // M: the motor data folder, ending with "/"
  WideString RepositoryFolder;  // the data folder's "RepoData/"
  WideString UserTempFolder;    // the per-user data folder's "Temp/": news pictures
  WideString FirmwareFolder;    // the data folder's "Firmware/": older releases go to "OlderReleases/"
  AnsiString ProgramVersion;    // "major.minor", the older-release matrix's column of this program
  // The view settings, owned by the shell; a window that finds one missing leaves it be.
  std::int32_t* LocalUpdate = nullptr;  // "LocalUpdate": 1 takes packages from LocalUpdatePath
  AnsiString* LocalUpdatePath = nullptr;
  const std::int32_t* ADPUpdateDate = nullptr;
  std::int32_t* AutoCheckForSoftwareUpdates = nullptr;
  const AnsiString* ServerKey = nullptr;
  // Set while the motor-data update window is open.
  bool UpdateRunningFlag = false;
  // Set by the download progress window; the update task cancels and clears it.
  bool DownloadAbortRequest = false;
  // Copies Source (a URL) to Target; CallBack(true) once it arrived, (false) when it
  // gave up. No callback when the copy could not start.
  std::function<void(const AnsiString& Source, const WideString& Target, std::function<void(bool)> CallBack)>
      CopyMotorFileToTarget;
  // Ticks the commanders' "Local" and "Server" entries after the source changed.
  std::function<void()> CheckUpdateOption;
  // A certificate file trusted besides the system's, for repositories of one's own.
  std::string CAFile;
  // The maker's professional-network page and video channel that the news window offers;
  // none when empty.
  std::string NetworkPage, VideoPage;
};

TUpdateHost& UpdateHost();

}  // namespace vt
