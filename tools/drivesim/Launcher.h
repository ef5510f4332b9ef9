// Starting drivesim from tests and benchmarks: the program runs as a child process
// with its frame log in a folder of its own in the temporary folder ($TMPDIR, else
// /tmp), takes fault settings through its standard input, and ends with the object (or
// when the parent ends).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace drivesim {

class TDriveSim {
 public:
  // Starts drivesim with Args and waits until it is ready; throws std::runtime_error
  // when it does not start.
  explicit TDriveSim(const std::vector<std::string>& Args);
  ~TDriveSim();
  TDriveSim(const TDriveSim&) = delete;
  TDriveSim& operator=(const TDriveSim&) = delete;

  // The drives in the order given: pseudo-terminal paths and UDP ports.
  const std::vector<std::string>& Ptys() const { return FPtys; }
  const std::vector<std::uint16_t>& Udp4Ports() const { return FUdp4; }
  // The loopback address of each IPv4 drive, in the order of Udp4Ports.
  const std::vector<std::string>& Udp4Addresses() const { return FUdp4Addresses; }
  const std::vector<std::uint16_t>& Udp6Ports() const { return FUdp6; }
  // The frame log so far, one entry per line; since DropLogLines, if it was called.
  std::vector<std::string> LogLines() const;
  // The lines the log gained since Offset (its bytes read before; 0 at first), which
  // moves past them: a long log is not read again for each look. Nothing from before
  // DropLogLines.
  std::vector<std::string> LogLinesFrom(std::uint64_t& Offset) const;
  // Both leave out what was logged so far: a long series of runs reads its own.
  void DropLogLines();
  // Ends it at once (SIGKILL), as a drive that loses power.
  void Kill();
  // Changes faults while it runs: "[DRIVE] name=value ..." (see drivesim --help); returns
  // once the drives play them. Throws std::runtime_error when drivesim refuses.
  void Set(const std::string& Line);
  // For a process about to end without destructors (_Exit): removes the temporary
  // folders of the drivesims it started, whose processes end with it.
  static void RemoveEveryFolder();

 private:
  void Start(const std::vector<std::string>& Args);
  void ClosePipes();
  void RemoveFolder();

  int FPid = -1;
  int FCommands = -1;  // its standard input
  int FAnswers = -1;   // its standard output
  std::string FFolder;
  std::string FLogPath;
  std::uint64_t FLogStart = 0;  // what DropLogLines left out
  std::vector<std::string> FPtys;
  std::vector<std::uint16_t> FUdp4;
  std::vector<std::string> FUdp4Addresses;
  std::vector<std::uint16_t> FUdp6;
};

}  // namespace drivesim
