// The drive data object's name, flags and tree entry, on an object of a kind of its own
// in a model tree without views.
#include <gtest/gtest.h>

#include <memory>

#include "RuntimeTestUtil.h"
#include "devices/ModelTree.h"
#include "devices/objects/DataObject.h"
#include "devices/objects/DataObjectTypes.h"
#include "sl/values/Dictionary.h"
#include "ui/ImageList.h"

using namespace vt;

namespace {

// Checks how a data object's name and its modified and changed flags affect each other and the
// caption and image of its tree item. TBlockObject is the least that can be instantiated: it makes
// its own item in the given model and saves nothing. The fixture builds the model and the count
// manager before the object and frees them in reverse.
class TBlockObject final : public TVxDataObject {
 public:
  explicit TBlockObject(TModelManager& Model) : TVxDataObject(7, 3) {
    SetModel(Model.NewItem(TModelData(this)));
    ShowImage(false);
  }
  const char* ClassName() const { return "TBlockObject"; }
  AnsiString GetObjectType() const override { return "BlockObject"; }
  void SaveInfoToDict(TSLDictionary&) const override {}
  void SaveDataToDict(TSLDictionary&) const override {}
};

class DataObject : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    Model = std::make_unique<TModelManager>(std::make_unique<TImageList>());
    ObjCntManager = std::make_unique<TObjCntManager>(100);
    Object = std::make_unique<TBlockObject>(*Model);
  }
  void TearDown() override {
    Object.reset();
    ObjCntManager.reset();
    Model.reset();
    RuntimeTest::TearDown();
  }
  std::unique_ptr<TModelManager> Model;
  std::unique_ptr<TBlockObject> Object;
};

TEST_F(DataObject, NameBecomesTheCaptionAndMarksTheObjectOnlyWhenItDiffers) {
  EXPECT_EQ(Object->Model()->ImageIndex(), 103);  // images behind the main window's
  // A new object's name is already empty, so this call sets neither flag.
  Object->SetName("");
  EXPECT_FALSE(Object->Modified());
  EXPECT_FALSE(Object->Changed());
  Object->SetName("Cam");
  EXPECT_EQ(Object->Model()->Caption(), "Cam");
  EXPECT_TRUE(Object->Modified());
  EXPECT_TRUE(Object->Changed());
  // The image follows the modified flag: 107 while it is set, 103 again once it is cleared, as the
  // next test shows.
  EXPECT_EQ(Object->Model()->ImageIndex(), 107);
  // Cleared so that the check below sees only what the repeated name does.
  Object->SetChanged(false);
  Object->SetName("Cam");
  EXPECT_FALSE(Object->Changed());
  Object->SetName("cam");  // exact comparison
  EXPECT_TRUE(Object->Changed());
  EXPECT_EQ(Object->Model()->Caption(), "cam");
}

TEST_F(DataObject, ClearingTheModifiedFlagCountsAsAChangeOnlyWhenItWasSet) {
  Object->SetModified(true);
  Object->SetModified(true);
  EXPECT_TRUE(Object->Changed());
  Object->SetModified(false);
  EXPECT_FALSE(Object->Modified());
  EXPECT_TRUE(Object->Changed());
  EXPECT_EQ(Object->Model()->ImageIndex(), 103);
  // With both flags clear, clearing the modified flag once more must not set the changed flag.
  Object->SetChanged(false);
  Object->SetModified(false);
  EXPECT_FALSE(Object->Changed());
}

}  // namespace
