// Limits and tunables of the application shell.
#pragma once

#include <cstddef>
#include <cstdint>

#include "comm/CommLimits.h"
#include "parameters/ParameterLimits.h"
#include "update/UpdateLimits.h"

namespace vt {

// The task "AutoReleaseTask" empties the autorelease pool one period after an entry lands
// in the empty pool, at this priority.
inline constexpr std::int64_t AutoReleasePeriodMs = 1000;
inline constexpr int AutoReleasePriority = 3;
// Serial links run at this rate unless the command line or the settings name another.
inline constexpr std::uint32_t DefaultSerialBaudRate = DriveDefaultBaud;
// The numbered images of the tree and its views are drawn this large once; the views
// scale them to their icon size.
inline constexpr int TreeImageRenderSize = 32;
// The least login time-out the view settings may give (the link's default stands when they give none).
inline constexpr std::int32_t MinLoginTimeout = 1;
// The most tries per drive request the view settings may give.
inline constexpr std::int32_t MaxNumberOfTriesSetting = 100;

// The update task looks for a downloaded file once per period; a motor data file that has
// not appeared after this many looks is reported as missing.
inline constexpr std::int64_t UpdateFilePollMs = 1000;
inline constexpr int MotorFileChecks = 20;
// The update task's downloads: a few lines of text, pictures of a news page, the setup and
// one motor definition file.
inline constexpr TDownloadKind ReleaseInfoDownload{"The release information", std::uint64_t{1} << 20};
inline constexpr TDownloadKind NewsDownload{"The news page", std::uint64_t{1} << 20};
inline constexpr TDownloadKind NewsPictureDownload{"The news picture", std::uint64_t{8} << 20};
// A setup file cut short would be opened for install: its length must be known.
inline constexpr TDownloadKind SetupDownload{"The setup file", std::uint64_t{1} << 30, true};
inline constexpr TDownloadKind MotorFileDownload{"The motor file", std::uint64_t{16} << 20};
// Lines of a release information file read as tags, at most.
inline constexpr int MaxReleaseInfoTagLines = 1000;

// The exit code of a run without windows whose script could not run or failed.
inline constexpr int FailedScriptExitCode = 255;
// The configuration format version an offline login opens.
inline constexpr std::int64_t ConfigurationFormatVersion = 3;
// The newest firmware script version each create-offline path reads: the installed
// script, and one the user picks for an older release.
inline constexpr std::int64_t FirmwareScriptVersion = 5;
inline constexpr std::int64_t OldReleaseScriptVersion = 4;
// After a failed login whose firmware was just installed the login dialog opens again
// after this many turns of the main state machine, each waiting at most the pause.
inline constexpr std::int32_t ReloginTurns = 5000;
inline constexpr std::int64_t ReloginTurnPauseMs = 1000;
// A failed login waits this long per turn while a relogin is pending.
inline constexpr std::int64_t ReloginPollMs = 200;

// The commander window's sizes at 96 dpi: the tool bar's row, the tree panel's width at
// its design, the splitter's least width and the information strip's height.
inline constexpr int CommanderToolBarHeight = 40;
inline constexpr int CommanderTreeWidth = 212;
inline constexpr int CommanderSplitterMinimum = 31;
inline constexpr int CommanderInfoHeight = 112;
inline constexpr int CommanderBottomHeight = 19;
inline constexpr int CommanderMinimumWidth = 755;
inline constexpr int CommanderNormalWidth = 1024, CommanderNormalHeight = 720;
inline constexpr int DeviceSelectorWidth = 205;
inline constexpr int OptionWindowWidth = 460;
// The option window's range of the batched-read size (the manual buffer size's is the link's).
inline constexpr std::int32_t MinMultiReadSize = 64, MaxMultiReadSize = 250;
// Folder levels searched below a document or firmware folder: far more than the data's
// trees have, and an end to a link that points back up.
inline constexpr int MaxDocumentFolderDepth = 16;

// The Ethernet scan: drives listen on this UDP port; its requests' command byte and kinds,
// the group number that asks every group.
inline constexpr std::uint16_t ScanPort = 20000;
inline constexpr std::uint8_t ScanCommand = 0x05;
inline constexpr std::uint8_t ScanKindScan = 0x00, ScanKindBlink = 0x01;
inline constexpr int AllScanGroups = 0xFFFF;
// Answers count this long after a request; with none, the request is repeated once after
// the pause.
inline constexpr std::int64_t ScanAnswerWindowMs = 250;
inline constexpr std::int64_t ScanRepeatPauseMs = 1000;
// After a blink the scan list comes back after this pause.
inline constexpr std::int64_t ScanBlinkPauseMs = 250;
// The IPv6 scan server binds to the first free port of this range.
inline constexpr std::uint16_t ScanClientPortMin = 1, ScanClientPortMax = 30000;
// At exit a stopped scan server is given this long before it goes.
inline constexpr std::int64_t ScanServerStopWaitMs = 300;
// The IPv6 all-nodes address the scan asks on its link.
inline constexpr char ScanMulticastAddress[] = "FF02::1";

// A project export gives each drive's module service this long to save its configuration
// (an online drive reads its unread variables first) before it ends without a file.
inline constexpr std::int64_t ProjectSaveTimeoutMs = 300000;

// The reboot button is updated this often while the drive passes plug and play; its image
// swaps every 82nd update, about twice a second.
inline constexpr int RebootBlinkUpdateMs = 6;

// The interface switch waits this long after the log-out before the install script
// starts, and this long after the script before the drive logs in again (it reboots);
// other tasks run meanwhile. A log-out that has not ended after the last time-out ends
// the switch.
inline constexpr std::int64_t SwitchIntfInstallPauseMs = 1000;
inline constexpr std::int64_t SwitchIntfLoginPauseMs = 10000;
inline constexpr std::int64_t SwitchIntfLogoutTimeoutMs = 60000;
// While the drive may not log out yet (it is still reading) the switch looks again this often.
inline constexpr std::int64_t SwitchIntfLogoutPollMs = 100;

// "Import Raw Data" reads a file's curve blocks this many lines per event: some 10 ms of
// work, so a file of a hundred long curves keeps the window answering.
inline constexpr std::size_t RawDataImportSliceLines = 20000;
// ... and reads the file before this many bytes per event: some 10 ms of work too.
inline constexpr std::int64_t RawDataImportSliceBytes = 1 << 20;

}  // namespace vt
