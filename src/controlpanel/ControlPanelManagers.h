// The process-wide managers of the control panel and of the command table. The control
// panel's view factory and conversions, and the command table's view factory, join with
// their windows. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "controlpanel/MotionCommand.h"
#include "sl/values/Dictionary.h"

namespace vt {

class TApplicationViewFactory;

// The conversions of motion command values and the names of the drive's main states.
class TControlPanelManager {
 public:
  // The view every control panel service's node is shown with: none until the window
  // layer registers one; the manager does not own it.
  void RegisterViewFactory(TApplicationViewFactory* Factory) { FModelView = Factory; }
  TApplicationViewFactory* ModelView() const { return FModelView; }
  // The main state (bits 8 to 23 of the state word) by name; unnamed ones in decimal.
  AnsiString GetOpStateString(std::int32_t StateWord) const;
  // Two upper-case hex digits per byte of the type (the value cut to them) and "h".
  AnsiString GetHexString(TParType Type, std::int64_t Value) const;
  // A signed decimal integer whatever the type; raises the number reader's error.
  std::int64_t DecStrToInt64(TParType Type, const AnsiString& Text) const;
  // "$" hex text, sign-extended for the signed types; 0 for a float.
  std::int64_t HexStrToInt64(TParType Type, const AnsiString& Text) const;
  // ALength bytes, each value little-endian at its offset from the first value's.
  std::string CreateMotionCmdParRawDataStr(const std::vector<TMotionCmdParValue>& Values, int ALength) const;
  // Little-endian values whose lowest byte lies at Pos (from 1); bytes past the end are 0.
  std::int64_t RawDataStrToSInt16Val(const std::string& Raw, int Pos) const;
  std::int64_t RawDataStrToUInt16Val(const std::string& Raw, int Pos) const;
  std::int64_t RawDataStrToSInt32Val(const std::string& Raw, int Pos) const;
  std::int64_t RawDataStrToUInt32Val(const std::string& Raw, int Pos) const;

 private:
  TApplicationViewFactory* FModelView = nullptr;
};

class TCommandTableManager {
 public:
  // Builds the record definition of one table entry.
  TCommandTableManager();
  // The view every command table service's node is shown with: none until the window
  // layer registers one; the manager does not own it.
  void RegisterViewFactory(TApplicationViewFactory* Factory) { FModelView = Factory; }
  TApplicationViewFactory* ModelView() const { return FModelView; }
  // The names of a table entry in order with their defaults ("MotionCmdParArray" empty).
  TSLDictionary* GetTableEntryRecDef() const { return FTableEntryRecDef.get(); }

 private:
  TRef<TSLDictionary> FTableEntryRecDef;
  TApplicationViewFactory* FModelView = nullptr;
};

// Made by the start-up, live until the process ends.
extern std::unique_ptr<TControlPanelManager> ControlPanelManager;
extern std::unique_ptr<TCommandTableManager> CommandTableManager;

}  // namespace vt
