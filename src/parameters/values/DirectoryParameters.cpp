// Parameter folders; see DirectoryParameters.h.
#include "parameters/values/DirectoryParameters.h"

#include <utility>

#include "devices/Device.h"
#include "devices/ModelTree.h"
#include "parameters/service/ParameterService.h"
#include "parameters/values/ParameterManager.h"
#include "platform/Exceptions.h"

namespace vt {

// ---- TGenericDirParameter ----

TGenericDirParameter::TGenericDirParameter(TParameterService* AOwner, const TSLNamedCollection* ARecord)
    : TParameter(AOwner, ARecord) {
  // The node carries a pointer back to this folder while the model manager keeps the node itself,
  // so the destructor has to give it up.
  FModel = AOwner->Device()->Model()->Owner()->NewItem(TModelData(this));
  FModel->SetCaption(FCaption);
  // Without a parameter manager the node is left with no view set here.
  if (TParameterManager* manager = ParameterManager()) FModel->View = manager->ModelView();
  ChangePermission();
}

TGenericDirParameter::~TGenericDirParameter() {
  // Released also without a parent: the node must not outlive the folder it names.
  if (TModelItem* parent = FModel->Parent()) parent->RemoveChild(FModel);
  FModel->Release();
}

void TGenericDirParameter::AddChild(std::unique_ptr<TParameter> Child) {
  // Taken before the move, which leaves Child empty.
  auto* folder = dynamic_cast<TGenericDirParameter*>(Child.get());
  TParameter::AddChild(std::move(Child));
  // Other parameters have no model node, so they join the parameter tree only.
  if (!folder) return;
  folder->FModel->Hide();
  FModel->AddChild(folder->FModel);
}

void TGenericDirParameter::ChangePermission() {
  const bool developer = UpperCaseWide(FOwner->Device()->GetStrVar(u"UserName")) == u"DEVELOPER";
  FModel->UserType = developer ? TUserTypeSet{utDevelop} : TUserTypeSet{utService};
  // The user assignment replaces the whole set, so it has to come before the two Include calls.
  // User and developer bits without the service bit give {utRead1, utRead2, utUser1, utUser2,
  // utDevelop}.
  const auto rights = [](bool User, bool Service, bool Developer) {
    TUserTypeSet set;
    if (User) set = {utRead1, utRead2, utUser1, utUser2};
    if (Service) set.Include(utService);
    if (Developer) set.Include(utDevelop);
    return set;
  };
  // Read and write bits alternate, from user through service to developer: 0x07 lets the user
  // types read and write but the service type only read.
  FModel->Permission.Read = rights(CanRead(0x01), CanRead(0x04), CanRead(0x10));
  FModel->Permission.Write = rights(CanWrite(0x02), CanWrite(0x08), CanWrite(0x20));
}

void TGenericDirParameter::SetFolderImage() { SetImage(IsSafetyParameter() ? SafetyFolderImage : FolderImage); }

void TGenericDirParameter::SetImage(std::int32_t Index) { FModel->SetImageIndex(Index); }

// ---- TDirectoryParameter ----

TDirectoryParameter::TDirectoryParameter(TParameterService* AOwner, const TSLNamedCollection* ARecord)
    : TGenericDirParameter(AOwner, ARecord) {
  FPropList.FObjType = "Parameter Directory";
  AddStringProperty("Name", 1);
  SetFolderImage();
}

// ---- TCapDirParameter ----

TCapDirParameter::TCapDirParameter(TParameterService* AOwner, const TSLNamedCollection* ARecord)
    : TTextValueParameter(AOwner, ARecord, "CapDir", "CapDir Parameter") {
  SetFolderImage();
  FModel->SetFlag(mfAllowEdit, true);
}

void TCapDirParameter::GetScaledValue(TValueRec& Value, TUnitSystem System, const AnsiString& Mode) {
  // Raises on an invalid value before anything is assigned, so the caller's record then stays as
  // it was.
  Value.ValueStr = GetStrValue();
  Value.UnitStr = TUnitStr();
}

void TCapDirParameter::SetScaledValue(const AnsiString& Text, TUnitSystem System, const AnsiString& Mode) {
  // Unit system and mode play no part: the text is taken as entered.
  SetStrValue(Text);
}

AnsiString TCapDirParameter::GetStrValue() {
  if (!GetValid()) throw Exception("Parameter not valid");
  return FDataCache;
}

// Changes the pending text only; GetStrValue goes on giving the committed one until a commit.
void TCapDirParameter::SetStrValue(const AnsiString& Value) { FTempCache = Value; }

// ---- TClassDirParameter ----

TClassDirParameter::TClassDirParameter(TParameterService* AOwner, const TSLNamedCollection* ARecord)
    : TGenericDirParameter(AOwner, ARecord) {
  // A class from a record looks like an ordinary folder and keeps an empty extension; the steps
  // after this block are for one made without a record.
  if (ARecord) {
    FModel->SetImageIndex(FolderImage);
    return;
  }
  FExtension = "cfg";
  FModel->SetImageIndex(RootFolderImage);
  SetAttrFlag(AttrVisible);
}

// ---- TRootDirParameter ----

TRootDirParameter::TRootDirParameter(TParameterService* AOwner) : TGenericDirParameter(AOwner, nullptr) {
  // The root has no record to take an image or visibility from, so both are set here.
  FModel->SetImageIndex(RootFolderImage);
  SetAttrFlag(AttrVisible);
}

}  // namespace vt
