// A section of a drive's variables (TDirItem): its variables in display order, its
// subsections and its node in the device tree. A section from the drive's description is
// named with its UPID in decimal; each carries a permission byte that decides who sees it.
// A section may be read whole in one list telegram (the multi-value reader's range);
// otherwise each variable puts its own requests.
//
// Threads: the GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "devices/PropertyList.h"
#include "devices/services/VariableSections.h"
#include "platform/TextConversion.h"
#include "variables/VariableItem.h"

namespace vt {

class TModelItem;
class TParameter;
class TSLNamedCollection;
class TTalkActor;
class TVariableService;

enum TDirFlag : std::uint8_t { dfParTree, dfCreated, dfDeleted, dfModified };

class TDirItem : public TVariableSection {
 public:
  using TNoticedAs = TDirItem;  // the freed notice it tells (LookAgain.h)
  // Empty, created, with a tree node of the caption and the section image and a property
  // list ("Variable Section", "Name"); the node is the creator's to place.
  TDirItem(TVariableService* AOwner, const AnsiString& AName, const AnsiString& ACaption, std::uint8_t APermission,
           bool AUserDefined);
  // Tells the watchers (TFreedNotice) while the section is still whole, then frees the
  // variables and subsections and releases the node.
  ~TDirItem() override;
  TDirItem(const TDirItem&) = delete;
  TDirItem& operator=(const TDirItem&) = delete;

  const char* ClassName() const { return "TDirItem"; }

  // ---- Variables ----
  // A variable of the class registered under ATypeName (raises "%s.GetVariableClass:
  // variable class with name %s doesn't exist"), appended when AIndex is -1, else put
  // after the variable at AIndex.
  TVarItem* CreateVar(const AnsiString& AName, const AnsiString& ACaption, const AnsiString& ATypeName, int AIndex,
                      std::uint8_t ASourceType);
  // A variable watching a parameter: integers of every width, strings, Booleans and
  // radio directories (as UInt16 or UInt32); none for any other kind. The section's own
  // permission stays as it is.
  TVarItem* CreateVarFromPar(TParameter* Parameter, std::uint8_t ASourceType);
  // A copy of AVar's class, name, configuration, help texts and scaling, not valid.
  TVarItem* CreateVarCopy(const TVarItem* AVar);
  // In this section only; none when nothing matches.
  TVarItem* FindVar(const AnsiString& AName) const;
  TVarItem* FindVarwithCaption(const AnsiString& ACaption) const;
  TVarItem* FindVarWithDeviceUpid(std::int32_t UPID) const;
  int GetCount() const override { return static_cast<int>(FVarList.size()); }
  // Raises the class name + ".GetVarItem: index out of bounds".
  TVarItem* GetVarItem(int Index) const override;
  // The caption; raises the class name + ".GetVarName: VarIndex out of bounds".
  const AnsiString& GetVarName(int Index) const;

  // ---- Subsections ----
  int GetDirCount() const { return static_cast<int>(FDirList.size()); }
  // Raises the class name + ".GetDirItem: index out of bounds".
  TDirItem* GetDirItem(int Index) const;
  // Takes ADir as the last subsection and its node below this one's; nothing for none.
  void AddDir(std::unique_ptr<TDirItem> ADir);

  // ---- Reading ----
  // Marks variables First to Last (0 and 0: all) for one list read of Mode (1 RAM, 2
  // ROM; another mode keeps the list's mode) and the section and those around it for the
  // next pass. Raises "internal error" while a pass runs.
  void RequestRead(int First, int Last, int Mode) override;
  // The list read, when one is pending.
  bool HasMultiRead() const { return !FMultString.empty(); }
  // Puts the pending list read into Actor.
  void SetData(TTalkActor& Actor, const TBasicTalkService& Talk) const;
  // Takes its answer: the covered variables get their bytes in turn; a failed answer, or
  // the variables an answer that is too short leaves without all their bytes, are not
  // valid and marked failed. The list read is done.
  void GetData(TActorCursor& Answers, const TBasicTalkService& Talk);
  // The section or one below it has requests for the next pass.
  bool FUpdateRequest = false;
  // Sets FUpdateRequest here and in every section around this one, and the service's.
  void MarkRequest();
  // A pass that broke off: its variables execute nothing any more, the list read and
  // the section's request are done with; the reads among them are marked failed.
  void ClearPass();
  // Requests that can never be sent: every one of its variables' is dropped, a read
  // marked failed.
  void DropRequests();

  // ---- Life ----
  // In an update bracket: every variable is marked deleted and leaves the list at once;
  // they are freed after the next notification.
  void Clear();
  // In an update bracket: the section and its variables are marked deleted; the service
  // frees the section after the next notification.
  void Delete();
  // After a notification: deleted variables are freed, the others lose their created,
  // modified and changed marks, as do this section and its subsections.
  void UpdateDone();
  void SetFlag(TDirFlag Flag) { FFlagSet |= static_cast<std::uint8_t>(1u << Flag); }
  void ClearFlag(TDirFlag Flag) { FFlagSet &= static_cast<std::uint8_t>(~(1u << Flag)); }
  // False for values above 7.
  bool CheckFlag(int Flag) const;
  // The record's "HelpTextDict" (language -> text) as help texts, empty ones left out.
  void SetInfoStrings(const TSLNamedCollection& Record);
  TPropertyList& PropList() { return FPropList; }

  // ---- What the multi-value reader reads ----
  TVariableReadService* Owner() const override;
  const AnsiString& Name() const override { return FName; }
  int Level() const override { return FLevel; }
  TVariableSection* Parent() const override { return FParent; }
  bool UserDefined() const override { return FUserDefined; }

  TVariableService* Service() const { return FOwner; }
  TModelItem* Model() const { return FModel; }

  bool FUserDefined;
  AnsiString FCaption;
  std::uint8_t FPermission;
  AnsiString FName;
  std::int32_t FLevel = 1;  // the nesting level the description gives
  TDirItem* FParent = nullptr;
  bool FShowDetails = false;
  std::int32_t FIntAttr = 0;
  // The pending list read: mode byte, then each variable's device UPID (low, high).
  std::string FMultString;

 private:
  // The index of the last variable the pending list read covers.
  int LastListed() const;
  TVariableService* const FOwner;
  std::vector<std::unique_ptr<TVarItem>> FVarList;
  std::vector<std::unique_ptr<TVarItem>> FDeletedVars;  // cleared, freed after the notification
  std::vector<std::unique_ptr<TDirItem>> FDirList;
  TModelItem* FModel;
  std::uint8_t FFlagSet = 0;
  TPropertyList FPropList;
};

}  // namespace vt
