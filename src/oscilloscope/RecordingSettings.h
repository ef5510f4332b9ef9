// What a recording samples: the settings of one channel (which drive variable, its
// scaling, its math function), of one trigger (variable, event, level) and the general
// settings (timing, samples, pretrigger, delay, trigger condition, acquisition mode and
// the lists of channel and trigger settings). Each reads itself from an SL dictionary,
// writes itself into one and copies itself from another. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vt {

class TSLNamedCollection;

class TChannelSettings {
 public:
  explicit TChannelSettings(const TSLNamedCollection* Dict = nullptr);
  void SaveToDict(TSLNamedCollection& Dict) const;
  // Every field but the channel number; WithMath false leaves the four math fields.
  void Assign(const TChannelSettings& Source, bool WithMath);

  bool FChannelOn = false;
  bool FMathChannelOn = false;
  bool FEnabled = false;  // the channel exists on the connected drive
  std::string FDirName;
  std::string FDirCaption;
  std::string FVarName;
  std::uint8_t FVarSourceType = 0;
  std::string FVarCaption;
  std::int32_t FVarUPID = -1;
  std::int32_t FVarMasterUPID = 0;
  std::uint32_t FVarRamAddr = 0;
  double FVarScale = 1.0;  // the variable's scale times its unit's factor
  double FVarOffset = 0.0;
  std::string FVarUnit;
  std::int32_t FVarType = 1;
  std::int32_t FBitValue = 0;  // the bit address of a Bool16
  std::int32_t FVarSize = 0;
  std::string FVarDisplayModeStr;
  std::int32_t FMathFunction = 0;
  std::int32_t FMathChannel1 = 0;
  std::int32_t FMathChannel2 = 0;
  std::int32_t FChannelNr = 0;

 private:
  template <class Self, class Visitor>
  static void StoredFields(Self& S, const Visitor& V);
};

class TTriggerSettings {
 public:
  explicit TTriggerSettings(const TSLNamedCollection* Dict = nullptr);
  void SaveToDict(TSLNamedCollection& Dict) const;
  // Every field but the dialog's change flag and counter.
  void Assign(const TTriggerSettings& Source);
  // The name of the trigger event for the variable's type, empty when it has none.
  std::string GetTrigEventStr() const;

  bool FTriggerOn = false;
  std::string FDirName;
  std::string FDirCaption;
  std::string FVarName;
  std::string FVarCaption;
  std::uint8_t FVarSourceType = 0;
  std::int32_t FVarUPID = -1;
  std::int32_t FVarMasterUPID = 0;
  std::uint32_t FVarAddress = 0;
  double FVarScale = 0.0;
  double FVarOffset = 0.0;
  std::string FVarUnit;
  std::int32_t FVarType = 0;
  double FVarValue = 0.0;  // the level in physical units
  std::int32_t FBitValue = 0;
  std::int32_t FVarSize = 0;
  std::int32_t FTrigEvent = 0;
  double FUnitFactor = 0.0;
  bool FChangeFlag = false;
  std::int32_t FChangeCounter = 0;

 private:
  template <class Self, class Visitor>
  static void StoredFields(Self& S, const Visitor& V);
};

enum TAcqMode : std::int32_t { amSingleShot = 0, amContinuous = 1 };
enum TTrigCond : std::int32_t { tcNone = 0, tcTrigA = 1, tcTrigB = 2, tcTrigAAndB = 3, tcTrigAOrB = 4 };

class TGeneralSettings {
 public:
  // Without a dictionary: the defaults with 8 channel and 2 trigger settings. A value
  // of the wrong class is shown in a box and the defaults come back (the settings read
  // into the lists so far stay).
  explicit TGeneralSettings(const TSLNamedCollection* Dict = nullptr);
  // The settings of a file that is taken whole or not at all: a value of the wrong class
  // or range raises.
  static TGeneralSettings ReadWhole(const TSLNamedCollection& Dict);
  void SaveDataToDict(TSLNamedCollection& Dict) const;
  void SetDefaults();
  void AddChannelSettings(std::unique_ptr<TChannelSettings> ChanSet);
  void AddTriggerSettings(std::unique_ptr<TTriggerSettings> TrigSet);
  int GetChanSetCount() const { return static_cast<int>(ChanSetLst.size()); }
  int GetTrigSetCount() const { return static_cast<int>(TrigSetLst.size()); }
  // The list's index error for an index out of range.
  TChannelSettings& GetChannelSettings(int Index) const;
  TTriggerSettings& GetTriggerSettings(int Index) const;
  // Channel Index takes New's fields but the channel number and the math fields.
  void SetChannelSettings(int Index, const TChannelSettings& NewChannelSettings);
  // The timing and every channel and trigger both lists hold; the lists keep their length.
  void SetProperties(const TGeneralSettings& GenSet);

  // SetDefaults gives the rest theirs.
  std::string FName;
  std::int32_t FVersion = 0;
  std::int32_t FMaxBuffSize = 0;  // the drive's sample buffer in bytes
  double FRecordingTime = 0.0;    // seconds
  std::string FRecTimeDispUnit;
  std::int32_t FAcqMode = amSingleShot;
  bool FShowResult = false;
  std::int32_t FNrOfSamples = 0;
  double FIncrTime = 0.0;  // the drive's sampling increment in seconds
  std::int32_t FNrOfIncr = 0;
  bool FPretrigger = false;
  std::int32_t FPretValue = 0;  // percent of the samples
  bool FDelay = false;
  double FDelValue = 0.0;  // seconds
  std::string FDelTimeDispUnit;
  std::int32_t FTrigCond = tcNone;
  std::string FAdvRecTimeUnit;
  std::vector<std::unique_ptr<TChannelSettings>> ChanSetLst;
  std::vector<std::unique_ptr<TTriggerSettings>> TrigSetLst;

 private:
  struct TEmptyLists {};
  explicit TGeneralSettings(TEmptyLists) { SetDefaults(); }
  void ReadFromDict(const TSLNamedCollection& Dict);
};

}  // namespace vt
