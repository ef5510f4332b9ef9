// The drive data object: a block of drive data the program keeps on the PC as an info
// dictionary and a data part (curves are one kind), with a display name, the flags that
// tell whether it was changed, and its own model tree entry, whose image shows whether
// the object is modified. GUI thread only.
#pragma once

#include <cstdint>

#include "platform/TextConversion.h"

namespace vt {

class TModelItem;
class TSLDictionary;

class TVxDataObject {
 public:
  // Gives the model entry up.
  virtual ~TVxDataObject();
  TVxDataObject(const TVxDataObject&) = delete;
  TVxDataObject& operator=(const TVxDataObject&) = delete;

  // The type name of the object's class ("CurveObject").
  virtual AnsiString GetObjectType() const = 0;
  // Adds the object's type, version and name to ObjInfo; names it holds already raise.
  virtual void SaveInfoToDict(TSLDictionary& ObjInfo) const = 0;
  // Adds copies of the object's info and data to ObjData as "Info" and "Data".
  virtual void SaveDataToDict(TSLDictionary& ObjData) const = 0;

  TModelItem* Model() const { return FModel; }
  bool Modified() const { return FModified; }
  // True always marks the object changed; clearing a set flag does too, clearing a clear
  // one does not. The entry shows the image of the new state.
  void SetModified(bool Value);
  // Changed since the last transfer to or from the drive; the owner clears it.
  bool Changed() const { return FChanged; }
  void SetChanged(bool Value) { FChanged = Value; }
  const AnsiString& Name() const { return FName; }
  // Another name (exact comparison) becomes the entry's caption and marks the object
  // modified; the same name changes nothing.
  void SetName(const AnsiString& Value);
  std::int32_t Version() const { return FVersion; }
  void SetVersion(std::int32_t Value) { FVersion = Value; }

 protected:
  // The images of a modified and of a not modified object, numbered as the
  // object-container manager counts them.
  TVxDataObject(std::int32_t AModifiedIndex, std::int32_t ANoModifiedIndex)
      : ModifiedIndex(AModifiedIndex), NoModifiedIndex(ANoModifiedIndex) {}
  // The entry the descendant made with itself as its data; kept until the object goes.
  void SetModel(TModelItem* AModel) { FModel = AModel; }
  // Shows the image of the modified or the not modified object.
  void ShowImage(bool AModified);

  const std::int32_t ModifiedIndex;
  const std::int32_t NoModifiedIndex;
  std::int32_t FVersion = 0;

 private:
  TModelItem* FModel = nullptr;
  bool FModified = false;
  bool FChanged = false;
  AnsiString FName;
};

}  // namespace vt
