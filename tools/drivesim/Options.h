// drivesim's command line: the drives to serve, the fields of their login answer, the
// firmware's info nodes, line pacing, the drive's status and the link faults to play;
// status and faults can be changed while it runs.
#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DriveImage.h"
#include "EventLogs.h"
#include "MotorMemory.h"

namespace drivesim {

enum class TLineKind { Pty, Udp4, Udp6 };

struct TEndpoint {
  TLineKind Kind = TLineKind::Pty;
  std::uint16_t Port = 0;  // UDP: 0 lets the system choose
  std::string Address;     // UDP over IPv4: a loopback address, 127.0.0.1 by default
  std::string Link{};      // pseudo-terminal: a symbolic link made to it while it runs
};

// The fields of the login answer, in their order on the wire.
struct TLoginFields {
  std::uint8_t ProtocolVersion = 0x80;
  std::uint8_t AddrFieldSize = 4;  // 3 or 4
  std::uint8_t DataFieldSize = 4;  // 2 or 4
  std::uint8_t AddrIncrement = 1;  // a word spans this many address units: 1, 2 or 4, at most D
  std::uint8_t MaxBufferSize = 255;
  std::uint16_t ProcessorType = 0x0001;
  std::uint16_t DeviceType = 0x0C01;
  std::uint16_t DeviceVersion = 0x0100;
  std::uint16_t FlashType = 0x0001;
  std::uint32_t FlashBaseAddr = 0x00100000;
  std::string DeviceString = "Vorlix Sim";
  int CommandSetVersion = 1;  // -1: the answer ends without it
};

// Every count is 0 when off; "every N" means requests (answers) N, 2N, 3N, ...; "next N"
// means the next N requests, counted down as they come.
struct TFaults {
  int SilentEvery = 0;     // no answer
  int DelayMs = 0;         // every answer this late
  int BadSumEvery = 0;     // serial: wrong frame sum
  bool SplitWrites = false;  // serial: header, one byte, the rest, each a write of its own
  int StrayStartEvery = 0;   // serial: a lone 0xA5 before the answer
  int ZeroFrameEvery = 0;    // serial: a frame of length 0 before the answer
  int UnsolicitedMs = 0;     // a frame F0 00 <counter> this often, unasked
  int RebootAfter = 0;       // after this many requests the drive reboots:
  int RebootForMs = 0;       // silent this long, RAM cleared
  int SilentNext = 0;        // no answer
  int BusyNext = 0;          // first a busy answer <command> 01 <seconds>, then the answer:
  int BusySeconds = 1;       //   the seconds named; -1: the two-byte busy answer <command> 01
  int BusyForMs = 500;       //   the answer this much later
  int ChecksumErrorNext = 0;  // the answer <command> EE: the drive saw a wrong sum
  int WrongCommandNext = 0;   // the answer with the command byte plus one
  int DuplicateNext = 0;      // the answer twice
  int LateNext = 0;           // the answer this much later than the delay says:
  int LateMs = 1000;          //   those after it wait behind it
  int ErrorStatus = -1;       // 0..255: every answer carries this status, its data kept
  bool AnotherInstance = false;  // another program is logged in: the login is answered B3
  bool Silent = false;           // no answer at all until switched off again
  bool WakeNext = false;         // switched off: a silent spell or a reboot's silence ends too
  // One fault at one request of an operation: FaultAt counts requests down to it (0:
  // none), FaultKind names it (see the usage), FaultSilentMs is how long "silent" lasts.
  int FaultAt = 0;
  std::string FaultKind;
  int FaultSilentMs = 1000;
  bool LogRequestsNext = false;  // the log gets the count of requests so far
};

// A range of one of the drive's memories, for the log.
struct TMemoryRange {
  bool Flash = false;
  std::uint32_t Address = 0;
  std::uint32_t Count = 0;
};

// What the drive reports of itself (get status) and how its chain of info nodes answers.
struct TDriveState {
  std::uint16_t StatusWord = 0x8009;        // on line, program present and running (bit 0)
  std::uint32_t SerialNumber = 0x00011234;  // answered as its low and high halves
  std::uint16_t PartNumber = 0x0C01;
  std::uint8_t SafetyByte = 0;  // the safety module's state
  int PnPMs = 2000;             // a reset's plug-and-play phase: bit 8 of the status word this long
  bool RebootRunning = true;    // past it the firmware runs, as a drive's does once it has booted
  bool IgnoreStop = false;      // a stop is answered and the firmware runs on
  int BadNode = 0;              // the Nth node of the chain (from 1) is found one byte too big
  bool LoopNodes = false;       // past the last node the search finds the first one again
  bool FailNodeReadNext = false;  // the next block read within a node answers 80
  // Values the drive itself changes (UPID, value), taken before the next request; each
  // also sets bit 6 of the status word at once.
  std::vector<std::pair<std::uint16_t, std::int64_t>> ParameterChanges;
  std::map<std::uint16_t, int> FailingReads;  // UPID: so many next reads answer 80
  std::map<std::uint16_t, int> FailingWrites;  // UPID: so many next writes answer 80, nothing taken
  std::map<std::uint8_t, int> FailingDefaults;  // instance: so many next instance defaults answer 80, nothing defaulted
  bool PollUnknownNext = false;               // the next changed-parameter poll answers C5
  int ShortNext = 0;  // so many next parameter reads answered with data lose their last byte
  bool LogCountsNext = false;  // the log gets the count of requests per command so far
  bool LogValuesNext = false;  // the log gets every parameter's stored and working value
  // Block requests (read, write, flash) at the address: so many next ones answer 80.
  std::map<std::uint32_t, int> FailingBlocks;
  std::optional<TMemoryRange> LogMemoryNext;  // the log gets these bytes
  std::vector<std::pair<std::uint32_t, std::string>> Pokes;  // bytes to write into the RAM
  // The correction tables' measurement (Measurement.h): its time, the data blocks of
  // each table, and a dump of its state in the log.
  int LinearSeconds = 2;
  int LinearBlocks = 32;
  bool MeasurementDumpNext = false;
  // The clock telegram 08: the version of the drive's clock service, and the UTC time
  // the clock stands at (none: the host's clock).
  std::uint8_t RtcVersion = 1;
  std::optional<std::time_t> RtcTime;
  // The safety module (protocols 0x70 and 0x90): its report's segments, and its faults.
  int SafetySegments = 3;
  int SafetyFailNext = -1;       // 0..255: the next request fails with this error code
  int SafetyBadCheckNext = 0;    // so many next answers carry a wrong check byte
  int SafetyImageBytes = -1;     // the next image read holds so many bytes, cut or filled with
                                 // zeros (-1: as it is)
  int SafetyShortNext = 0;       // so many next answers lose all but 4 bytes (a system
                                 // state answer its data)
  std::uint8_t SafetyInitStatus = 0;  // the talk status a system init is answered with
  int SafetyInitDelayMs = 0;          // a system init's answer this late; -1: none
  bool SafetyDumpNext = false;        // the log gets the module's state, user, password, date, image
  bool CurvesDumpNext = false;        // the log gets the curves of the RAM's and the flash's block
  bool TableDumpNext = false;         // the log gets the command table of the RAM and the flash
  TMotorMemory MotorMemory;           // the motor behind the drive (MotorMemory.h)
  bool RebootNow = false;             // the drive reboots before the next request
  int RebootBeforeSaveNext = 0;       // so many next curve or table saves come just after a reboot
  // The oscilloscope (ScopeRecorder.h): its version (get 22) and channels; a recording
  // to make before the next scope request ("stored": taken 90 s ago, "waiting": for a
  // trigger that never comes); the status of the next set or act request and of the
  // next get request (-1: none); an increment time of 0 in get 26.
  std::uint16_t ScopeVersion = 0x40;
  int ScopeChannels = 8;
  std::string ScopePrepareNext;
  int ScopeErrorNext = -1;
  int ScopeGetErrorNext = -1;
  bool ScopeZeroIncrement = false;
  // The message and error logs (EventLogs.h).
  TLogControls Logs;
  // The next answer leaves this much later than the others would let it.
  int AnswerDelayNextMs = 0;
  // The control panel side (MotionControl.h): the digital inputs' states, and an error
  // of the drive (code 0: none) with its source.
  std::int64_t Inputs = 0;
  std::int64_t DriveErrorSource = 0, DriveErrorCode = 0;
};

// Counts down a failure the controls asked for at Key (a UPID, an address); true while
// one plays.
template <class TKey>
bool FailsNow(std::map<TKey, int>& Failing, TKey Key) {
  const auto it = Failing.find(Key);
  if (it == Failing.end()) return false;
  if (--it->second == 0) Failing.erase(it);
  return true;
}

// Sets one fault or state value from "name=value" (without the leading "--"); false, with
// the reason in Error, for an unknown name or a bad value.
bool SetControl(TFaults& Faults, TDriveState& State, const std::string& NameValue, std::string& Error);

struct TOptions {
  std::vector<TEndpoint> Endpoints;
  std::uint32_t Baud = 0;  // 0: no pacing
  int SpinUs = 0;          // awake this long before each timed action (TEventLoop::SetSpin)
  // The baud rates the drive offers (serial command 0F): bit 0 300 baud ... bit 15 921600.
  std::uint16_t BaudMask = 0x1E80;  // 9600, 19200, 38400, 57600, 115200
  TLoginFields Login;
  // The firmware's release text and the passwords of the users USER and SERVICE.
  std::string ReleaseText = "VX2 4.1.0 Sim";
  // What the Ethernet scan's answer names beside the login's fields: the MAC address
  // (48 bits) and the drive group a scan may ask for.
  std::uint64_t MacId = 0x0050C2000001;
  std::uint16_t Group = 0;
  std::string UserPassword = "user";
  std::string ServicePassword = "service";
  // The safety module's user and password.
  std::string SafetyUser = "admin";
  std::string SafetyPassword = "safety";
  bool PasswordParameters = true;  // false: a firmware without them (their UPIDs are unknown)
  TRelease Release = TRelease::Current;
  // Nodes after the sample firmware's, in the order given.
  std::vector<TInfoNode> ExtraNodes;
  bool ProgramNode = true;  // the sample firmware's program node is found (none: no executable firmware)
  // Bytes the flash holds from the start (address, bytes), in the order given.
  std::vector<std::pair<std::uint32_t, std::string>> FlashBytes;
  // Parameters beside the sample firmware's (a UPID given again replaces its entry).
  std::vector<TImageParameter> ExtraParameters;
  // UPIDs the firmware lacks, whatever the entries above say.
  std::vector<std::uint16_t> MissingParameters;
  // Drive variables: values in the working memory only, read in lists (88 12).
  std::vector<TImageParameter> Variables;
  TDriveState State;
  TFaults Faults;
  std::string LogPath;  // empty: stderr
};

// Exits with a message on a bad command line, and with the usage on --help.
TOptions ParseOptions(int argc, char** argv);

// Counts a "next N" fault down; true while it plays.
inline bool NextFault(int& Count) {
  if (Count <= 0) return false;
  --Count;
  return true;
}

}  // namespace drivesim
