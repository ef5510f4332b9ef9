// The drive's safety module, reached on protocols 70h and 90h through two telegrams:
// 9A <byte> (02 system init, 00 system state) and 99 <frame>, a request frame A4
// <counter> <length> <body> <XOR of all before>. It answers A4 <counter> <length>
// <status> <data> <XOR>: status 60h for success (70h for a report segment that more
// segments follow), 80h with the error code as data for a failure.
//
// It keeps a parameter image (the sample firmware's safety parameters, SafetyParameters
// in DriveImage.h) and a user with a password. A session logs in (01), sends an image
// (02, its CRC checked) that stays pending until validated, verifies groups of it (05:
// membership mask and the CRC of the members' values and the mask), reads the report
// that lists the image in segments (06 then 16, counters checked) and validates (07:
// the report's CRC, date and time kept, the module's state byte 3); 04 reads the image
// (the pending one while there is one) with its CRC, every byte inverted; 0A changes
// the password; 0C logs out and drops what the session did not validate, as a system
// init does. The state byte the status answer carries is the module's: 2 parameters not
// validated, 3 validated.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Options.h"

namespace drivesim {

class TSafetyModule {
 public:
  // State: the drive's, whose safety byte is the module's state and whose controls play
  // the module's faults; a drive that reports no state starts not validated.
  TSafetyModule(const TOptions& Options, std::string LogName, TDriveState& State);

  // The answer to 99 or 9A with the request's fields; none when the module stays silent.
  std::optional<std::string> Answer(char Command, std::string_view Fields);
  // The safety parameters were set to their defaults (set parameter 89 08 04): the image
  // holds the defaults, not validated.
  void Default();
  // The log gets the module's state, user, password, validation date and image.
  void Dump() const;

 private:
  struct TResult {
    std::uint8_t Status;
    std::string Data;
  };
  // A failed answer: status 80h and the error code.
  static TResult Fail(std::uint8_t Code);
  TResult Request(std::uint8_t Counter, std::string_view Body);
  TResult Login(std::string_view Fields);
  TResult SendParameters(std::string_view Fields);
  TResult ReadParameters();
  TResult VerifyGroup(std::string_view Fields);
  TResult Report(bool First, std::uint8_t Counter);
  TResult Validate(std::string_view Fields);
  TResult ChangePassword(std::string_view Fields);
  // Ends the session: logged out, nothing verified, no report, the pending image gone.
  void EndSession();
  const std::string& Image() const { return FPending ? *FPending : FImage; }
  // The image's bytes of each id, in the module's image order.
  std::vector<std::pair<std::int32_t, std::string>> Values(const std::string& Image) const;
  std::string ReportText() const;
  static std::string Frame(std::uint8_t Counter, const TResult& Result);

  const std::string FLogName;
  TDriveState& FState;
  std::vector<std::pair<std::int32_t, std::size_t>> FLayout;  // id and size, in image order
  std::string FDefaultImage;
  std::string FImage;                   // the validated (stored) image
  std::optional<std::string> FPending;  // sent in this session, not yet validated
  std::string FUser;
  std::string FPassword;
  std::string FValidated;  // "YYYY-MM-DD HH:MM:SS" of the last validate, empty before
  bool FLoggedIn = false;
  std::vector<std::int32_t> FVerified;  // ids of the groups verified in this session
  std::string FReport;                  // the report being read, split into its segments
  std::vector<std::string> FSegments;
  std::size_t FNextSegment = 0;
  bool FReportRead = false;
};

}  // namespace drivesim
