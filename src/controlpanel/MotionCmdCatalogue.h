// The motion command catalogue of one device: the commands of the drive's motion command
// lists ("MCData\MotionCmdList.csv" and the files the module names), their categories
// for the control panel and for the command table, the description languages and the
// custom command. Read once when the control panel service starts; read-only afterwards.
// GUI thread only: the reader's message boxes are modal.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "controlpanel/MotionCommand.h"

namespace vt {

// One category: its name and the commands listed under it (not owned).
struct TMotionCmdCategory {
  AnsiString Name;
  std::vector<TMotionCmd*> Commands;
};

class TMotionCmdCatalogue {
 public:
  explicit TMotionCmdCatalogue(TUPIDNamer Namer = {});
  TMotionCmdCatalogue(const TMotionCmdCatalogue&) = delete;
  TMotionCmdCatalogue& operator=(const TMotionCmdCatalogue&) = delete;

  // Reads the files in order, adds the custom command and drops empty categories.
  // Each file reports its own errors in a message box and keeps what it read.
  void InitCmdList(const std::vector<WideString>& FileNames);
  // One file into the lists; never raises.
  void AddCmdsToList(const WideString& FileName);

  int GetNoOfCPCategories() const { return static_cast<int>(FCPCategoryList.size()); }
  int GetNoOfCTCategories() const { return static_cast<int>(FCTCategoryList.size()); }
  // None / empty when the index is not below the count.
  const std::vector<TMotionCmd*>* GetMotionCmdListOfCPCategory(int Index) const;
  const std::vector<TMotionCmd*>* GetMotionCmdListOfCTCategory(int Index) const;
  AnsiString GetCPCategoryCaption(int Index) const;
  AnsiString GetCTCategoryCaption(int Index) const;
  // The first catalogue command with both ids; never the custom command.
  TMotionCmd* GetMotionCmdWithID(std::int32_t MasterID, std::int32_t SubID) const;
  // The header with open toggle bits: "0A1xh" (version 7), "0A0100xxh" (version 8), else "".
  AnsiString GetHeaderValStr(const TMotionCmd& Cmd) const;

  const std::vector<std::unique_ptr<TMotionCmd>>& MotionCmdList() const { return FMotionCmdList; }
  const std::vector<TDescriptionLanguage>& LanguageList() const { return FLanguageList; }
  const TMotionCmd* CustomMotionCmd() const { return FCustomMotionCmd.get(); }

  std::int32_t ActualVersion = 0;
  // Header layout in bits, set by each file of version 7 or 8.
  std::int32_t FMotCmdHeaderSize = 0, FMotCmdMasterIDOffset = 0, FMotCmdMasterIDSize = 0, FMotCmdSubIDOffset = 0,
               FMotCmdSubIDSize = 0, FMotCmdToggleOffset = 0, FMotCmdToggleSize = 0;

 private:
  // The version cell of line 2: sets the layout, gives the header line's number; raises
  // "Incompatible File Format Version" for another version.
  int ReadVersion(const AnsiString& Text);
  void InitCategoryLists(const AnsiString& HeaderLine);
  void InitLanguageList(const AnsiString& HeaderLine);
  void AddCommandLine(const AnsiString& Line);
  void ReadLines(const WideString& FileName);
  void AddCustomCommand();
  void RemoveEmptyCategories();

  TUPIDNamer FNamer;
  std::vector<std::unique_ptr<TMotionCmd>> FMotionCmdList;
  std::vector<TDescriptionLanguage> FLanguageList;
  std::vector<TMotionCmdCategory> FCPCategoryList;
  std::vector<TMotionCmdCategory> FCTCategoryList;
  std::unique_ptr<TMotionCmd> FCustomMotionCmd;
};

}  // namespace vt
