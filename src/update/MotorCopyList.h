// The copy jobs of a motor-data update: which files of the unpacked package (below the
// work folder's "trunk/Motors/<family>/") go into the motor data folder "<family>/", the
// readable names they get there from the package's "Art_Description.csv", and the chain
// that copies them one after the other through the update task, never blocking the
// window. Older versions in the motor folder go only once the new file has arrived.
//
// Threads: the GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/TextConversion.h"

namespace vt {

// Motor names by article number, "/" already replaced by "_".
using TArtNameList = std::map<AnsiString, AnsiString>;
// The first name of each article number in FileName; none when the file is missing.
TArtNameList FillArtNameList(const WideString& FileName);

struct TMotorObject {
  AnsiString FFileName;
  WideString FSourcePath;  // the file's folder in the package, ending with "/"
  std::int32_t FSourceDate = 0;
  AnsiString FStarFileName;  // base name + "*" + extension: every version of the file
  WideString FDestPath;      // the target folder, ending with "/"
  std::vector<WideString> FOlderFiles;  // older versions in the target folder, deleted after the copy
};

// The file's "/Version" is a format version the motor wizard reads ("$" and four hex
// digits, or decimal; "%" starts a comment). A value that is no number raises.
bool TestVersion(const WideString& Folder, const AnsiString& FileName);

// One file as a copy job: none when its name carries no date "20yymmdd" after its last
// "_", when its folder is no package motor folder, or when the target folder holds a
// newer version. A date text of eight characters that is no number raises.
std::optional<TMotorObject> AddToCopyList(const WideString& Folder, const AnsiString& FileName);

// Every file below Trunk + Relative whose version test passes. OnError(file, message)
// hears of each file whose test or job raised; the walk goes on.
void CopyAllNewFiles(const WideString& Trunk, const WideString& Relative, std::vector<TMotorObject>& Jobs,
                     const std::function<void(const AnsiString&, const std::string&)>& OnError);

// The target's name: the motor name of the file's article number inserted before its
// last four characters. A motor name with a path separator is not inserted (Refused).
AnsiString TargetFileName(const AnsiString& FileName, const TArtNameList& ArtNames, bool* Refused = nullptr);

// Copies the jobs one after the other: each step hands one file to Copy and goes on when
// its callback comes; a missing source fails at once. Progress(index) follows each
// step; Finished(failed, refused names) ends the chain. A callback that comes after the
// chain was dropped does nothing.
class TMotorCopyChain : public std::enable_shared_from_this<TMotorCopyChain> {
 public:
  using TCopy = std::function<void(const AnsiString& Source, const WideString& Target, std::function<void(bool)>)>;
  TMotorCopyChain(std::vector<TMotorObject> Jobs, TArtNameList ArtNames, TCopy Copy);

  std::function<void(int Index)> Progress;
  std::function<void(const std::vector<AnsiString>& Failed, const std::vector<AnsiString>& Refused)> Finished;

  void CopyListWork();
  std::size_t Count() const { return FJobs.size(); }

 private:
  void Arrived(std::size_t Job, const WideString& Target, bool Ok);

  std::vector<TMotorObject> FJobs;
  TArtNameList FArtNames;
  TCopy FCopy;
  std::size_t FCopyIndex = 0;
  std::vector<AnsiString> FFailed, FRefused;
};

// The source as a file URL, as the update task fetches it.
AnsiString FileUrl(const WideString& Path);

}  // namespace vt
