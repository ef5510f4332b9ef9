// The command table on the PC: up to 255 numbered entries, each one motion command of
// the catalogue (or the custom command with raw ids), a name and the entry the drive
// runs next; the multi-selection of the table window with its copy, cut and paste; and
// the table's dictionary layout of configurations and transfer scripts. Every change
// runs inside one update bracket of the table's provider, so that the windows refresh
// once at its end. The command table service of a device is this table with its
// transfers (CommandTableService.h). GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controlpanel/MotionCommand.h"
#include "runtime/tasks/Services.h"
#include "sl/values/Dictionary.h"
#include "sl/values/Record.h"

namespace vt {

class TCommandTable;
class TDeviceUnit;
class TMotionCmdCatalogue;
class TParameterService;
class TUnitService;
class TVariableService;
struct TUnitInfo;

class TCommandTableEntry {
 public:
  explicit TCommandTableEntry(TCommandTable* ATable) : FCommandTable(ATable) {}

  TCommandTable* FCommandTable;
  bool FCmdExistingOnPC = false;
  bool FSelected = false;
  AnsiString FCmdName;
  const TMotionCmd* FMotionCmd = nullptr;
  std::int32_t FCustomMotionCmdMasterID = 0;
  std::int32_t FCustomMotionCmdSubID = 0;
  std::vector<TMotionCmdParValue> FMotionCmdParValueList;
  std::int32_t FNextSeqCmdID = -1;

  // ---- Texts of the table window and its printout (CommandTableDescriptions.cpp) ----
  // Value I in its parameter's display mode; "" when the entry has no value I.
  AnsiString GetParValueString(int I) const;
  // The caption (the short one with Short, where there is one), ": " and what value I
  // means; Warning is set where the text points to a problem and left alone otherwise.
  // Nothing without value I. Permission is the user level's read mask.
  void GetCmdParDesc(int I, bool Short, std::uint8_t Permission, AnsiString& Desc, bool& Warning) const;
  // Eight hex digits and "h" for the mode "HEX" (any case), else signed decimal.
  static AnsiString GetRawDataValueStr(std::int64_t Value, const AnsiString& Mode);

  // The form value I takes from the drive object its master parameter names: a number
  // in the object's unit or display mode, a boolean, one of the object's choices, or
  // the raw value when the object is none of these, unknown or not readable.
  struct TScaledForm {
    enum TKind : std::uint8_t { sfRaw, sfNumber, sfBool, sfChoice };
    TKind Kind = sfRaw;
    std::int64_t Value = 0;  // as the object reads it: masked, or its low 32 bits unsigned
    AnsiString Text;         // Value in the object's form, with the unit caption after it
    // sfNumber: how a typed number is read back.
    TParType Type = SInt32;
    TDispMode Mode = DEC;
    const TDeviceUnit* Unit = nullptr;  // SCALED with a unit
    double Factor = 1.0;
    // sfChoice: the readable choices in order; a bit selection compares bit 0 only.
    struct TChoice {
      std::int64_t Value;
      AnsiString Caption;
    };
    std::vector<TChoice> Choices;
    bool Bit = false;
  };
  TScaledForm GetScaledForm(int I, std::uint8_t Permission) const;

 private:
  AnsiString UPIDDesc(const TMotionCmdPar& Par, std::int32_t UPID, std::uint8_t Permission, bool& Warning) const;
  // A value scaled like the drive object its master parameter names.
  AnsiString ScaledDesc(int I, std::uint8_t Permission, bool& Warning) const;
};

enum TMultiSelectionPurpose : std::uint8_t { mspCopySelection, mspCutSelection };

class TCommandTable {
 public:
  static constexpr int MaxEntries = 255;
  static constexpr int ParBytes = 32;
  static constexpr std::int32_t EntryVersionID = 0xA701;

  TCommandTable();
  virtual ~TCommandTable();
  TCommandTable(const TCommandTable&) = delete;
  TCommandTable& operator=(const TCommandTable&) = delete;

  // Sets the catalogue and the size (255 for a negative one, at most 255, logged) and
  // creates the missing entries; the custom command is looked up here.
  void InitCommandTableArray(const TMotionCmdCatalogue* Catalogue, std::int32_t NumOfEntries);
  int GetMaxNumOfEntries() const { return FNumOfEntries; }
  // Entry N (1 to the table size); raises outside.
  TCommandTableEntry& GetCommandTableEntry(int N) const;
  bool GetCmdsExistingOnPC() const;
  // The first command table command with both ids in category order; else the custom one.
  const TMotionCmd* GetCTMotionCmdWithID(std::int32_t MasterID, std::int32_t SubID) const;
  const TMotionCmd* CustomMotionCmd() const { return FCustomMotionCmd; }
  const TMotionCmdCatalogue* Catalogue() const { return FCatalogue; }

  void InitMotionCmdParListForNewCmd(const TMotionCmd* Cmd, std::vector<TMotionCmdParValue>& Values) const;
  void InitDefaultMotionCmd(const TMotionCmd*& Cmd, std::vector<TMotionCmdParValue>& Values) const;
  void CopyMotionCommandInfoFromTableEntry(const TCommandTableEntry& Entry, const TMotionCmd*& Cmd,
                                           std::vector<TMotionCmdParValue>& Values) const;

  void SetTableEntryData(int N, const AnsiString& Name, const TMotionCmd* Cmd,
                         const std::vector<TMotionCmdParValue>& Values, std::int32_t NextSeqCmdID);
  void SetCustomCmdTableEntryData(int N, const AnsiString& Name, std::int32_t MasterID, std::int32_t SubID,
                                  const std::vector<TMotionCmdParValue>& Values, std::int32_t NextSeqCmdID);
  void DeleteTableEntry(int N);
  void CopyTableEntry(int Source, int Target);

  // ---- Multi-selection: Begin, Add for each row, then one of the three ends ----
  void BeginMultiSelection();
  void AddToMultiSelection(int N);
  void EndMultiSelectionForDeletion();
  void EndMultiSelectionForCopy() { EndMultiSelectionFor(mspCopySelection); }
  void EndMultiSelectionForCut() { EndMultiSelectionFor(mspCutSelection); }
  void ClearMultiSelection();
  // Moves the selection so that its first entry lands on Target; chains inside it move
  // along. Beyond the table's end it is refused with a message, nothing changed.
  void PasteMultiSelection(int Target);
  bool MultiSelectionValid() const { return FMultiSelectionValid; }
  int MultiSelectionNoOfEntries() const { return FMultiSelectionNoOfEntries; }
  TMultiSelectionPurpose MultiSelectionPurpose() const { return FMultiSelectionPurpose; }

  // Adds "CommandTableArray" (raises when Dict has it already).
  void SaveTableToDict(TSLDictionary& Dict) const;
  // Replaces the entries the dictionary's records name; bad records are reported and
  // stay undefined. The bracket is closed also when a record raises.
  void LoadTableFromDict(const TSLDictionary& Dict);

  // The 32 parameter bytes: each value at its byte offset less the two header bytes.
  static std::string ParameterImage(const std::vector<TMotionCmdParValue>& Values);
  // The values of Cmd read from an image by type at the same places.
  static std::vector<TMotionCmdParValue> ValuesFromImage(const TMotionCmd& Cmd, const std::string& Image);

  // The device objects the entries' texts name; none for a table without a device.
  struct TDrive {
    const TUnitService* Units = nullptr;
    const TParameterService* Parameters = nullptr;
    const TVariableService* Variables = nullptr;
    bool SaveFlag = false;
  };
  virtual TDrive Drive() const { return {}; }
  // The extra factor of a unit's raw values on the drive (UnitUPIDFactor): the gear ratio
  // for gear values only, never the gear switch; 1 without the drive's parameters.
  double GetUPIDFactor(const TUnitInfo& Info, bool Gear, std::int32_t UnitID) const;

  bool Modified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }
  std::int32_t FSelectedTableEntry = 1;
  TServiceProvider& Provider() { return FServiceProvider; }

 protected:
  // The device's modified flag goes along with the table's.
  virtual void MarkDeviceModified() = 0;
  // A parameter's default value text as raw value in the unit of its UUID.
  virtual std::int64_t DefaultRawValue(const TMotionCmdPar& Par) const = 0;
  // Tells of a record LoadTableFromDict refused: a box, at once.
  virtual void TellRefused(const std::string& Text);
  void BeginUpdate() { FServiceProvider.BeginUpdate(); }
  void EndOfUpdate() { FServiceProvider.EndOfUpdate(); }

 private:
  struct TBracket;
  void MarkModified();
  void EndMultiSelectionFor(TMultiSelectionPurpose Purpose);
  void StoreCommand(TCommandTableEntry& Entry, const TMotionCmd* Cmd);
  void LoadRecord(int N, const TSLNamedCollection& Record);
  TRef<TSLRecord> EntryRecord(const TCommandTableEntry& Entry) const;

  bool FModified = false;
  bool FMultiSelectionValid = false;
  TMultiSelectionPurpose FMultiSelectionPurpose = mspCopySelection;
  int FMultiSelectionNoOfEntries = 0;
  int FNumOfEntries = MaxEntries;
  std::vector<std::unique_ptr<TCommandTableEntry>> FCommandTableArray;
  const TMotionCmdCatalogue* FCatalogue = nullptr;
  const TMotionCmd* FCustomMotionCmd = nullptr;
  TServiceProvider FServiceProvider;
};

}  // namespace vt
