// A section of a drive's variables (TDirItem): its variables in display order, its
// subsections and its node in the device tree. A section from the drive's description is
// named with its UPID in decimal; each carries a permission byte that decides who sees it.
//
// Threads: the GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/TextConversion.h"

namespace vt {

class TModelItem;
class TVarItem;
class TVariableService;

class TDirItem {
 public:
  // Empty, with a tree node of the caption and the section image;
  // the node is the creator's to place.
  TDirItem(TVariableService* AOwner, const AnsiString& AName, const AnsiString& ACaption, std::uint8_t APermission,
           bool AUserDefined);
  // Frees the variables and subsections and releases the node.
  ~TDirItem();
  TDirItem(const TDirItem&) = delete;
  TDirItem& operator=(const TDirItem&) = delete;

  const char* ClassName() const { return "TDirItem"; }

  // A variable of the class registered under ATypeName (raises "%s.GetVariableClass:
  // variable class with name %s doesn't exist"), appended when AIndex is -1, else put
  // after the variable at AIndex.
  TVarItem* CreateVar(const AnsiString& AName, const AnsiString& ACaption, const AnsiString& ATypeName, int AIndex,
                      std::uint8_t ASourceType);
  // The first variable of this section (not its subsections) with that device UPID.
  TVarItem* FindVarWithDeviceUpid(std::int32_t UPID) const;
  // The first variable of this section whose name is AName.
  TVarItem* FindVar(const AnsiString& AName) const;

  int GetCount() const { return static_cast<int>(FVarList.size()); }
  // Raises the class name + ".GetVarItem: index out of bounds".
  TVarItem* GetVarItem(int Index) const;
  int GetDirCount() const { return static_cast<int>(FDirList.size()); }
  // Raises the class name + ".GetDirItem: index out of bounds".
  TDirItem* GetDirItem(int Index) const;
  // Takes ADir as the last subsection and its node below this one's; nothing for none.
  void AddDir(std::unique_ptr<TDirItem> ADir);

  TVariableService* Owner() const { return FOwner; }
  TModelItem* Model() const { return FModel; }

  bool FUserDefined;
  AnsiString FCaption;
  std::uint8_t FPermission;
  AnsiString FName;
  std::int32_t FLevel = 1;  // the nesting level the description gives
  TDirItem* FParent = nullptr;

 private:
  TVariableService* const FOwner;
  std::vector<std::unique_ptr<TVarItem>> FVarList;
  std::vector<std::unique_ptr<TDirItem>> FDirList;
  TModelItem* FModel;
};

}  // namespace vt
