// The one registry of what curves share across devices: the curve types, the setpoint
// wizards by name and the curve information with the current curve version, and the
// open value grids, one per curve. Filled once at start-up. GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "curves/CurveWizard.h"
#include "sl/values/Arrays.h"
#include "sl/values/Dictionary.h"

namespace vt {

class TApplicationViewFactory;
class TCurve;

// An open value grid of one curve, as the manager lists it; the grid owns itself.
class TCurveDataView {
 public:
  virtual ~TCurveDataView() = default;
  virtual const TCurve* ShownCurve() const = 0;
};

class TCurveManager {
 public:
  // Keeps the array "CurveTypeArray" of the storage object FileName. A failure is shown
  // as a message and leaves the curve types empty.
  void RegisterCurveType(const AnsiString& FileName);
  // The same from the file's dictionary, read already.
  void RegisterCurveType(const TSLDictionary& Types);
  // Keeps the dictionary of the storage object FileName as the curve information; a
  // failure is shown as a message.
  void Init(const AnsiString& FileName);
  // Appends Wizard under its name; a name taken in any letter case raises.
  void RegisterCurveWizard(std::unique_ptr<TCurveWizard> Wizard);

  // ---- Wizards ----
  int GetWizardCount() const { return static_cast<int>(CurveWizardList.size()); }
  // Raises "TCurveManager.GetWizard: Index out of bound." outside 0 .. count - 1.
  TCurveWizard* GetWizard(int Index) const;
  // Letter case ignored; nil for none.
  TCurveWizard* GetWizardWithName(const AnsiString& Name) const;
  // The first wizard of that type code; nil for none.
  TCurveWizard* GetWizardOfType(std::int32_t WizardType) const;
  // The caption of the first wizard of the type that does not take its setpoints from a
  // file, "FromFile..." when only such a wizard has it, "Unknown" when none does.
  AnsiString GetWizardCaption(std::int32_t WizardType) const;
  // The record at TypeIndex lists the wizard (exact name).
  bool WizardValidForCurve(const AnsiString& WizardName, int TypeIndex) const;

  // ---- Curve types by position in the file ----
  // Without curve types, the count is 0 and every other query raises.
  int GetCurveTypeCount() const { return CurveTypeArray ? CurveTypeArray->GetCount() : 0; }
  AnsiString GetCurveTypeCaptionAtIndex(int Index) const { return TextAt(Index, u"Caption"); }
  AnsiString GetCurveXDimCaptionAtIndex(int Index) const { return TextAt(Index, u"XDimCaption"); }
  AnsiString GetCurveYDimCaptionAtIndex(int Index) const { return TextAt(Index, u"YDimCaption"); }
  AnsiString GetCurveDefaultNameAtIndex(int Index) const { return TextAt(Index, u"DefaultCurveName"); }
  std::int32_t GetCurveXYDimCodeAtIndex(int Index) const { return IntAt(Index, u"ID"); }
  std::int32_t GetCurveXDimUUIDAtIndex(int Index) const { return IntAt(Index, u"XDimUUID"); }
  std::int32_t GetCurveYDimUUIDAtIndex(int Index) const { return IntAt(Index, u"YDimUUID"); }
  // The type code of the wizard the record names as its manual one; a name no wizard is
  // registered under raises.
  std::int32_t GetManualWizardTypeOfCurveAtIndex(int Index) const;

  // ---- Curve types by ID: of several records with the ID the last wins ----
  AnsiString GetCurveTypeCaption(std::int32_t ID) const;       // "Unknown" for none
  AnsiString GetCurveXDimCaption(std::int32_t ID) const;       // empty for none
  AnsiString GetCurveYDimCaption(std::int32_t ID) const;       // empty for none
  std::int32_t GetManualWizardTypeOfCurve(std::int32_t ID) const;  // 0 for none
  std::int32_t GetDataTypeSizeOfCurve(std::int32_t ID) const;  // 0 for none
  // The first record with the ID; -1 for none.
  int GetIndexOfCurveType(std::int32_t ID) const;

  // ---- Curve information ----
  TSLArray* GetCurveTypeArray() const { return CurveTypeArray.get(); }
  TSLDictionary* GetCurveInfo() const { return FCurveInfo.get(); }
  // "ActualVersion" of the curve information: the version stored curves must carry.
  std::int64_t GetActualVersion() const;

  // ---- Value grids ----
  // The open grid of Curve; without one, Create makes it and it joins the list.
  TCurveDataView* GetCurveDataView(const TCurve& Curve, const std::function<TCurveDataView*()>& Create);
  // A grid that closes leaves the list; one not listed is ignored.
  void RemoveCurveDataView(const TCurveDataView* View);

  // ---- The view of a curve service's entry (the curve list view) ----
  void RegisterViewFactory(TApplicationViewFactory* Factory) { FModelView = Factory; }
  TApplicationViewFactory* ModelView() const { return FModelView; }

 private:
  const TSLDictionary& TypeAt(int Index) const;
  AnsiString TextAt(int Index, const char16_t* Key) const;
  std::int32_t IntAt(int Index, const char16_t* Key) const;
  std::int32_t ManualWizardTypeOf(const TSLDictionary& Type) const;
  // Calls Take with every record of the ID, first to last.
  void ForEachTypeWithID(std::int32_t ID, const std::function<void(const TSLDictionary&)>& Take) const;

  std::vector<std::unique_ptr<TCurveWizard>> CurveWizardList;  // in registration order
  TRef<TSLArray> CurveTypeArray;
  TRef<TSLDictionary> FCurveInfo;
  std::vector<TCurveDataView*> FCurveDataViews;  // not owned
  TApplicationViewFactory* FModelView = nullptr;   // not owned
};

// Made by the start-up, lives until the process ends.
extern std::unique_ptr<TCurveManager> CurveManager;

// The process's curve manager; raises while there is none.
TCurveManager& TheCurveManager();

// The curve manager with the fourteen setpoint wizards of CurveTypesFile, the curve
// types of the same file and the curve information of CurveInfoFile.
std::unique_ptr<TCurveManager> CreateCurveManager(const AnsiString& CurveTypesFile, const AnsiString& CurveInfoFile);

}  // namespace vt
