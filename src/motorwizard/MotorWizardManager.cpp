// The motor wizard engine's manager: registries, Init and its steps, look-ups,
// navigation and the change list; see MotorWizardManager.h. The file search lives in
// DefinitionLocation.cpp, the rules in ChangeRules.cpp, the write in WizardFinish.cpp
// and the module file in ModuleDefinitionFile.cpp.
#include "motorwizard/MotorWizardManager.h"

#include <algorithm>
#include <exception>

#include "devices/Device.h"
#include "devices/services/ModuleService.h"
#include "devices/services/StatusService.h"
#include "motorwizard/DefinitionFiles.h"
#include "motorwizard/MotorWizardLimits.h"
#include "motorwizard/WizardCalculators.h"
#include "motorwizard/WizardFinish.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "platform/Dialogs.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/files/ProgramFolders.h"
#include "runtime/tasks/Services.h"
#include "variables/VariableItem.h"
#include "variables/VariableService.h"

namespace vt {

// CreateMotWizManager returns a manager without storing it here, so this stays null until a caller
// assigns it.
std::unique_ptr<TMotWizManager> MotWizardManager;

namespace {

// Shared by the whole process and filled by the manager's constructor. Before the first manager
// exists, AcceptedDefinitionFileVersions returns a set with no version in it.
std::bitset<256> GAcceptedVersions;

constexpr const char* ProcedureNames[] = {
    "CalculateMotorProperty", "CalculateStrokeRange",      "CalculateCableResistance",
    "CalculateFFValues",      "CalculateFFRotValues",      "CalculateControlParameters",
    "ChangeExtSensorType",    "SetDistanceA",              "SetDistanceB",
    "EC_ChangeMotorCountDirection", "SetExtSensor_Resolution2", "SetFBOnX3PeriodLength",
    "LR_UpdatePageVisibility", "Module_BuildActuatorName"};

// A linear search that ignores case and returns the first match, or null. The pointer is borrowed:
// the list keeps the ownership.
template <class List>
auto FindNamed(const List& Items, const AnsiString& AName) -> decltype(Items.front().get()) {
  for (const auto& item : Items)
    if (SameTextAnsi(item->FName, AName)) return item.get();
  return nullptr;
}

// Homing modes of the drive whose new actuator homes with mode 17.
bool HomesWithMode17(std::int64_t Mode) {
  // Only the lowest byte counts. A mode of 336 (0x150) is judged as 80 and therefore belongs to
  // the range 80 to 91.
  const std::int64_t low = Mode & 0xFF;
  return low == 40 || low == 66 || low == 67 || (low >= 80 && low <= 91) || low == 97;
}

}  // namespace

// Accepts file versions 25 to 42 and 70. The procedure names are entered with empty functions
// before the calculators are created and bound.
TMotWizManager::TMotWizManager() {
  GAcceptedVersions.reset();
  for (int version = 25; version <= 42; ++version) GAcceptedVersions.set(version);
  GAcceptedVersions.set(70);
  for (const char* name : ProcedureNames) ProcedureList.emplace_back(name, TProcedure());
  FCalculators = std::make_unique<TWizardCalculators>(*this);
  FCalculators->Bind();
}

// The client's callback captures this object, so the connection is cut before the members go.
TMotWizManager::~TMotWizManager() {
  if (FVariableClient) FVariableClient->Disconnect();
}

const std::bitset<256>& AcceptedDefinitionFileVersions() { return GAcceptedVersions; }

void TMotWizManager::RegisterWizValClass(const AnsiString& AName, TWizValClass AClass) {
  WizValClassList.emplace_back(AName, AClass);
}

void TMotWizManager::RegisterWizParClass(const AnsiString& AName, TWizParClass AClass) {
  WizParClassList.emplace_back(AName, AClass);
}

// Entries are searched in the order of registration, so the first class registered under a word
// wins over later ones. The word's case does not matter.
const TWizItemClassInfo* TMotWizManager::Find(const TClassList& List, const AnsiString& AName) {
  for (const auto& [word, c] : List)
    if (SameTextAnsi(word, AName)) return c;
  return nullptr;
}

TWizValClass TMotWizManager::GetWizValClass(const AnsiString& AName) const { return Find(WizValClassList, AName); }
TWizParClass TMotWizManager::GetWizParClass(const AnsiString& AName) const { return Find(WizParClassList, AName); }

// Folders, when set, replaces all three default folders together.
TWizardFolders TMotWizManager::CurrentFolders() const {
  if (Folders) return *Folders;
  return {AppDataDirLocal + u"Motors_7/", WorkDir, AppDataDirLocal + u"Motors/"};
}

// ---- Init ----

bool TMotWizManager::Init(TDevice* ADevice, bool AChangeActuator) {
  // The manager can be initialised more than once, so the module mode of an earlier run is cleared
  // before anything else.
  FModuleWizard = false;
  TakeServices(ADevice);
  FChangeActuator = AChangeActuator;
  if (!FParameterService) {
    LogError("motor wizard: the device has no parameter service");
    return false;
  }
  // No path at all ends Init. An empty path means going on without loading: the steps below then
  // work on the items that are already there.
  const std::optional<WideString> path = LocateDefinitionFile();
  if (!path) return false;
  if (!path->empty()) {
    // Each step needs the one before: BuildItems reads the loaded dictionary, BuildPages looks up
    // parameters by name to decide what is shown, and PrimeParameters gives the items their
    // starting values.
    LoadDefinitionFile(*path);
    BuildItems();
    BuildPages();
    PrimeParameters();
  }
  // The composed slider and the homing mode need the primed values of their parameters, and both
  // must be settled before the rules work with them.
  ComposeSlider();
  HomingModeOfNewActuator();
  RunAllRules();
  if (!FDevice) return false;  // gone while a box of the rules was open
  if (const AnsiString refusal = EmptyActuatorChoice(); !refusal.empty()) {
    MessageDlg(AnsiToWide(refusal), mtError, MsgDlgButton(mbOK));
    FChangeActuator = false;
    return false;
  }
  // Without a change of actuator the user may finish from any page. With a new one,
  // GetFinishEnable first waits until the last page has been reached.
  FLastPageVisited = !FChangeActuator;
  FChangeActuator = false;
  return true;
}

namespace {

// A choice the file makes with no item left for the user to pick; a slider that the user
// describes himself (bits 16 to 31 all set) needs none.
bool OffersNothing(const TWizParEnum& Choice, bool Slider) {
  if (Slider && Choice.FRuleValue >= 0xFFFF0000LL && Choice.FRuleValue <= 0xFFFFFFFFLL) return false;
  // An enumeration with no items at all also counts as offering nothing.
  for (int item = 0; item < Choice.GetENumDefCount(); ++item)
    if (!Choice.GetHide(item)) return false;
  return true;
}

}  // namespace

// Returns the text of the refusal, or an empty string when the wizard may start. Only pages that
// are shown are looked at, and a parameter that is missing or not enumerated gives no reason to
// refuse.
AnsiString TMotWizManager::EmptyActuatorChoice() const {
  // The linear and the series A actuator pages: a file that does not suit the drive would
  // show them with empty lists that no choice can fill.
  constexpr int ActuatorPageIDs[] = {0, 18};
  const std::pair<const char*, const char*> choices[] = {{"StatorSubType", "stator"}, {"Slider", "slider"}};
  for (int i = 0; i < GetPageCount(); ++i) {
    if (std::find(std::begin(ActuatorPageIDs), std::end(ActuatorPageIDs), GetPageID(i)) == std::end(ActuatorPageIDs))
      continue;
    for (const auto& [name, caption] : choices) {
      const auto* choice = dynamic_cast<const TWizParEnum*>(GetWizParWithName(name));
      if (choice && OffersNothing(*choice, name == std::string_view("Slider")))
        return "The actuator definition file " +
               WideToAnsi(DefinitionFileName(FLoadedFile) + (FModuleWizard ? FMDFFileExt : FADFFileExt)) +
               " offers no " + caption + " for this drive: the motor wizard cannot be started.";
    }
  }
  return {};
}

TParameterService* TMotWizManager::ParameterService() const { return FParameterService; }
TUnitService* TMotWizManager::UnitService() const { return FUnitService; }
TStatusService* TMotWizManager::StatusService() const { return FStatusService; }

// An empty text means that the drive can be used. The type is compared with the one TakeServices
// noted, which detects a device object that is still there but has changed its state.
AnsiString TMotWizManager::DriveUnavailable() const {
  if (!FDevice || !FParameterService) return "The drive of the motor wizard was logged out.";
  if (FDevice->DeviceType() != FDeviceType) return "The drive of the motor wizard is not online any more.";
  return {};
}

// ADevice must not be null. Services may be missing: Init insists only on the parameter service,
// and the other users test their pointers.
void TMotWizManager::TakeServices(TDevice* ADevice) {
  FDevice = ADevice;
  FDeviceType = ADevice->DeviceType();
  FParameterService = ADevice->Sibling<TParameterService>("ParameterService");
  FUnitService = ADevice->Sibling<TUnitService>("UnitService");
  FStatusService = ADevice->Sibling<TStatusService>("StatusService");
  FVariableService = ADevice->Sibling<TVariableService>("VariableService");
  FModuleService = ADevice->Sibling<TModuleService>("ModuleService");
  if (FModuleService) {
    // The module service gives the extensions without a dot; it is added here because file names
    // and dialog filters are put together with it.
    FADFFileExt = u"." + FModuleService->ADFFileExt();
    FMDFFileExt = u"." + FModuleService->MDFFileExt();
  }
}

// The lists of plain pointers are emptied together with the lists that own the items, so none of
// them keeps a pointer into the old file.
void TMotWizManager::LoadDefinitionFile(const WideString& Path) {
  FPageIndex = 0;
  ActualWizardPageList.clear();
  ChangedWizParList.clear();
  ModifiedWizParList.clear();
  ModifiedWizValList.clear();
  WizValList.clear();
  WizParList.clear();
  ExtWizParList.clear();
  // If the file search has already read this very path, its dictionary is taken over instead of
  // reading the file again. The cache is dropped afterwards, so a later load takes nothing
  // outdated from it.
  InADFDict = Path == FCheckedPath && FCheckedDict ? FCheckedDict : ReadDefinitionFile(Path);
  FCheckedDict = {};
  FCheckedPath.clear();
  // The indexes must be empty before BuildItems fills them: emplace keeps an existing key, so an
  // old entry would hide the new item of the same name.
  FParIndex.clear();
  FValIndex.clear();
  FLoadedFile = Path;
  (FModuleWizard ? FMDFName : FADFName) = WideToAnsi(DefinitionFileName(Path));
}

// A missing key gives an empty reference and no error; the loops over these arrays test for it. A
// definition must be loaded.
TRef<TSLArray> TMotWizManager::DefinitionArray(const char16_t* Key) const {
  const TSLDictionary& dict = *InADFDict;
  return dict.NameExists(Key) ? TRef<TSLArray>(CheckedCast<TSLArray>(dict.GetObjWithName(Key))) : TRef<TSLArray>();
}

// Turns the file's entries into items by the class registered for their "Type" word. An entry of
// unknown type is logged and left out, so one odd entry does not stop the file from loading.
void TMotWizManager::BuildItems() {
  InWizValArray = DefinitionArray(u"WizardValues");
  InWizParArray = DefinitionArray(u"MCParameters");
  InExtWizParArray = FModuleWizard ? DefinitionArray(u"ExtendedMCParameters") : TRef<TSLArray>();
  for (int i = 0; InWizValArray && i < InWizValArray->Count(); ++i) {
    const auto& entry = *CheckedCast<TSLDictionary>(InWizValArray->GetObjAtIndex(i));
    const AnsiString type = WideToAnsi(entry.GetStrWithName(u"Type"));
    const TWizValClass c = GetWizValClass(type);
    if (!c || !c->MakeValue) {
      LogWarning("motor wizard: value of unknown type '" + type + "' skipped");
      continue;
    }
    std::unique_ptr<TWizardValue> value(c->MakeValue());
    value->CreateWithDict(entry);
    // The upper-case key makes look-ups independent of case. When a name occurs twice, both items
    // are kept but the index leads to the first.
    FValIndex.emplace(UpperCaseAnsi(value->FName), value.get());
    WizValList.push_back(std::move(value));
  }
  const auto buildParameters = [&](const TSLArray* Array, std::vector<std::unique_ptr<TWizardParameter>>& List) {
    for (int i = 0; Array && i < Array->Count(); ++i) {
      const auto& entry = *CheckedCast<TSLDictionary>(Array->GetObjAtIndex(i));
      const AnsiString type = WideToAnsi(entry.GetStrWithName(u"Type"));
      const TWizParClass c = GetWizParClass(type);
      if (!c || !c->MakeParameter) {
        LogWarning("motor wizard: parameter of unknown type '" + type + "' skipped");
        continue;
      }
      std::unique_ptr<TWizardParameter> parameter(c->MakeParameter());
      // The owner is set before the entry is read, so that the item can already reach the manager
      // while it builds itself.
      parameter->FOwner = this;
      parameter->CreateWithDict(entry, FParameterService);
      List.push_back(std::move(parameter));
    }
  };
  buildParameters(InWizParArray.get(), WizParList);
  buildParameters(InExtWizParArray.get(), ExtWizParList);
  // The index covers the file's normal parameters only. GetExtWizParWithName searches the extended
  // ones separately, so an equal name in both lists causes no conflict.
  for (const auto& par : WizParList) FParIndex.emplace(UpperCaseAnsi(par->FName), par.get());
}

AnsiString TMotWizManager::UserName() const {
  return FDevice ? UpperCaseAnsi(WideToAnsi(FDevice->GetStrVar(u"UserName"))) : AnsiString();
}

bool TMotWizManager::DriveHasParameter(std::int32_t UPID) const {
  return FParameterService && FParameterService->FindParameter(UPID);
}

// Decides by user level and drive parameters which pages are shown, in the file's order. Without
// "WizardPages" the method leaves the shown list as LoadDefinitionFile emptied it.
void TMotWizManager::BuildPages() {
  const TSLDictionary& dict = *InADFDict;
  if (!dict.NameExists(u"WizardPages")) return;
  if (CompleteWizardPageList.empty()) InitPages();
  // The page objects survive from one file to the next, so visibility and position are reset
  // before the new file sets them.
  for (auto& page : CompleteWizardPageList) {
    page->FVisible = false;
    page->FFilePos = -1;
  }
  const auto& pages = *CheckedCast<TSLArray>(dict.GetObjWithName(u"WizardPages"));
  const AnsiString user = UserName();
  const bool service = user == "SERVICE" || user == "DEVELOPER";
  for (int i = 0; i < pages.Count(); ++i) {
    const auto& entry = *CheckedCast<TSLDictionary>(pages.GetObjAtIndex(i));
    const std::int64_t id = entry.GetIntWithName(u"PageID");
    if (id < 0 || id >= WizardPageCount) {
      LogWarning("motor wizard: page id " + std::to_string(id) + " skipped");
      continue;
    }
    TWizardPage& page = *CompleteWizardPageList[static_cast<std::size_t>(id)];
    const std::int64_t level = entry.NameExists(u"PageVL") ? entry.GetIntWithName(u"PageVL") : 0;
    // Level 0 is for everyone, level 1 for SERVICE and DEVELOPER, level 2 for DEVELOPER alone; a
    // page with another level stays hidden.
    page.FVisible = level == 0 || (level == 1 && service) || (level == 2 && user == "DEVELOPER");
    if (entry.NameExists(u"VisibleIfParsExisting")) {
      const auto& names = *CheckedCast<TSLArray>(entry.GetObjWithName(u"VisibleIfParsExisting"));
      for (int n = 0; n < names.Count(); ++n) {
        const TWizardParameter* par =
            GetWizParWithName(WideToAnsi(CheckedCast<TSLString>(names.GetObjAtIndex(n))->StringValue()));
        // One parameter that the drive lacks hides the page. A name that the wizard itself does
        // not know is passed over and hides nothing.
        if (par && !DriveHasParameter(par->FTreeUPID)) {
          page.FVisible = false;
          break;
        }
      }
    }
    if (!page.FVisible) continue;
    page.FInfoArray = TRef<TSLArray>(CheckedCast<TSLArray>(entry.GetObjWithName(u"PageInfo")));
    // Hidden pages take no position. If the file lists pages 4, 7 and 2 and page 7 is hidden, page
    // 4 gets position 0 and page 2 gets position 1.
    page.FPagePos = page.FFilePos = static_cast<std::int32_t>(ActualWizardPageList.size());
    ActualWizardPageList.push_back(&page);
  }
}

// Gives each item its starting value, from the drive where the parameter exists and otherwise from
// the file's default. Items the drive lacks are marked, and BuildChangesList leaves them out.
void TMotWizManager::PrimeParameters() {
  TPrimeContext context;
  context.NewActuator = FChangeActuator;
  if (TParameter* run = FParameterService->FindParameter(WizardRunUPID)) {
    context.Has6253 = true;
    context.Value6253 = run->GetIntValue();
  }
  const auto prime = [&](TWizardParameter& Par, bool Extended) {
    TParameter* node = FParameterService->FindParameter(Par.FTreeUPID);
    Par.FFoundInTree = node != nullptr;
    // With a new actuator the extended parameters start at the module file's defaults even if the
    // drive has values for them.
    if (!node || (Extended && context.NewActuator))
      Par.SetToDefault();
    else
      Par.Prime(*node, context);
  };
  for (auto& par : WizParList) prime(*par, false);
  for (auto& par : ExtWizParList) prime(*par, true);
}

// Builds the slider's number from its two halves: the sub ID in bits 16 to 31, the main ID below.
// Main 5 and sub 2 give 5 + 2 * 65536 = 131077. A sub ID of 65535 leads into the range from
// 0xFFFF0000 on, which OffersNothing treats as a slider described by the user.
void TMotWizManager::ComposeSlider() {
  TWizardParameter* slider = GetWizParWithName("Slider");
  if (!slider || slider->FTreeUPID != SliderUPID) return;
  auto* whole = dynamic_cast<TWizParEnum*>(slider);
  auto* main = dynamic_cast<TWizParEnum*>(GetWizParWithName("Slider_MainID"));
  auto* sub = dynamic_cast<TWizParEnum*>(GetWizParWithName("Slider_SubID"));
  if (!whole || !main || !sub) {
    LogError("motor wizard: \"Slider\" on 6254 needs the enumerated \"Slider_MainID\" and \"Slider_SubID\"");
    return;
  }
  whole->FRuleValue = main->FRuleValue + sub->FRuleValue * 65536;
  whole->FTreeValue = main->FTreeValue + sub->FTreeValue * 65536;
  // The old value is set alike, so the composition itself does not look like a change made by the
  // user.
  whole->FOldRuleValue = whole->FRuleValue;
}

// Applies only to a change of actuator. The mode is read from the drive parameter itself and not
// from "Home_Mode", whose value may already be primed.
void TMotWizManager::HomingModeOfNewActuator() {
  auto* home = dynamic_cast<TWizParEnum*>(GetWizParWithName("Home_Mode"));
  if (!home || !FChangeActuator) return;
  TParameter* mode = FParameterService->FindParameter(HomingModeUPID);
  if (!mode || !HomesWithMode17(mode->GetIntValue())) return;
  home->FTreeValue = home->FRuleValue = home->FOldRuleValue = 17;
}

void TMotWizManager::RunAllRules() {
  // Once the drive went while a box of the rules was open, no rule runs on.
  for (std::size_t i = 0; i < WizParList.size() && FDevice; ++i) {
    // The name is copied because a rule may open a message box, and the text for a failure is
    // built from it afterwards.
    const AnsiString name = WizParList[i]->FName;
    // Each parameter has its own handler, so a failing rule is reported and the remaining
    // parameters still get their turn, unless ToldOnDrive returns false.
    try {
      ParameterChange(name);
    } catch (const std::exception& e) {
      const AnsiString text = "Error in the rules of the wizard parameter '" + name + "': " + e.what();
      LogError(text);
      if (!ToldOnDrive(AnsiToWide(text))) return;
    }
  }
}

// ---- Look-ups ----

TWizardParameter* TMotWizManager::GetWizParWithName(const AnsiString& AName) const {
  const auto it = FParIndex.find(UpperCaseAnsi(AName));
  return it == FParIndex.end() ? nullptr : it->second;
}

TWizardValue* TMotWizManager::GetWizValWithName(const AnsiString& AName) const {
  const auto it = FValIndex.find(UpperCaseAnsi(AName));
  return it == FValIndex.end() ? nullptr : it->second;
}
TWizardParameter* TMotWizManager::GetExtWizParWithName(const AnsiString& AName) const {
  return FindNamed(ExtWizParList, AName);
}

// Several items may use the same drive parameter. The search runs backwards, so the last one in
// the file wins.
TWizardParameter* TMotWizManager::GetWizParWithUPID(std::int32_t UPID) const {
  for (auto it = WizParList.rbegin(); it != WizParList.rend(); ++it)
    if ((*it)->FTreeUPID == UPID) return it->get();
  return nullptr;
}

// A file without "AB_Regular" counts as regular. If the value exists, it must be an integer equal
// to 1; another type gives false.
bool TMotWizManager::ABRegular() const {
  const TWizardValue* value = GetWizValWithName("AB_Regular");
  if (!value) return true;
  const auto* integer = dynamic_cast<const TWizValInteger*>(value);
  return integer && integer->FValue == 1;
}

// ---- Pages and navigation ----

void TMotWizManager::InitPages() {
  // A page's index in the complete list is its page ID, since BuildPages uses the file's ID as an
  // index and GetPageID returns the index. The order of WizardPageKinds() must therefore stay in
  // step with the files.
  FPageIndex = 0;
  CompleteWizardPageList.clear();
  for (const TWizardPageKind& kind : WizardPageKinds()) {
    auto page = std::make_unique<TWizardPage>();
    page->FPageCaptionKeyWord = kind.KeyWord;
    page->FSheetName = kind.Sheet;
    CompleteWizardPageList.push_back(std::move(page));
  }
}

// Rebuilds the shown list from the visibility flags. Sorting by FFilePos restores the file's
// order, because the complete list is ordered by page ID.
void TMotWizManager::RebuildShownPages() {
  ActualWizardPageList.clear();
  for (const auto& page : CompleteWizardPageList)
    if (page->FVisible) ActualWizardPageList.push_back(page.get());
  std::ranges::sort(ActualWizardPageList, {}, &TWizardPage::FFilePos);
  for (std::size_t i = 0; i < ActualWizardPageList.size(); ++i)
    ActualWizardPageList[i]->FPagePos = static_cast<std::int32_t>(i);
  // The current page may have dropped off the end: with three pages and index 2, leaving one out
  // moves the index to 1. An empty list gives 0.
  if (FPageIndex >= GetPageCount()) FPageIndex = std::max(0, GetPageCount() - 1);
}

// The last remaining page cannot be left out; the caller sees this by the false. Index refers to
// the shown pages, and later indexes move down by one.
bool TMotWizManager::LeaveOutPage(int Index) {
  if (GetPageCount() <= 1) return false;
  GetWizardPage(Index)->FVisible = false;
  RebuildShownPages();
  return true;
}

int TMotWizManager::GetPageID(int PageIndex) const {
  const TWizardPage* page = GetWizardPage(PageIndex);
  for (std::size_t id = 0; id < CompleteWizardPageList.size(); ++id)
    if (CompleteWizardPageList[id].get() == page) return static_cast<int>(id);
  return -1;
}

// Stops at the last page without asking the page's own check. GetNextEnable is what tells whether
// the step is allowed.
void TMotWizManager::SelectNextPage() {
  if (FPageIndex < GetPageCount() - 1) ++FPageIndex;
}

void TMotWizManager::SelectPreviousPage() {
  if (FPageIndex > 0) --FPageIndex;
}

namespace {

// A page without a check lets the user pass.
bool PagePasses(const TWizardPage& Page) { return !Page.FinishCheck || Page.FinishCheck(); }

}  // namespace

bool TMotWizManager::GetNextEnable() {
  return FPageIndex < GetPageCount() - 1 && PagePasses(*GetWizardPage(FPageIndex));
}

bool TMotWizManager::GetFinishEnable() {
  // Asking has a side effect: being on the last page is remembered, so that finishing stays
  // possible after going back. With five pages this happens at index 4. Init sets the flag anew.
  if (GetPageCount() == FPageIndex + 1) FLastPageVisited = true;
  if (!FLastPageVisited) return false;
  // One flagged item anywhere blocks the finish, even if its page is not the current one.
  for (const auto& par : WizParList)
    if (par->FErrorFlag) return false;
  for (const auto& value : WizValList)
    if (value->FErrorFlag) return false;
  // The current page's check; the others were passed on the way with Next.
  return GetPageCount() == 0 || FPageIndex >= GetPageCount() || PagePasses(*GetWizardPage(FPageIndex));
}

// Needs a privileged user, a module service that names a file extension, and a drive with the
// parameter for the module file's name.
bool TMotWizManager::IsMDFEnabled() const {
  const AnsiString user = UserName();
  return (user == "SERVICE" || user == "DEVELOPER") && FModuleService && !FModuleService->MDFFileExt().empty() &&
         DriveHasParameter(ModuleFileUPID);
}

// ---- The change list ----

void TMotWizManager::BuildChangesList() {
  // The list is rebuilt from nothing and holds borrowed pointers, so it describes the moment of
  // the call and must be built again after further changes.
  ChangedWizParList.clear();
  const auto add = [&](const std::vector<std::unique_ptr<TWizardParameter>>& List) {
    for (const auto& par : List)
      if (par->FFoundInTree && par->FTreeUPID != WizardRunUPID && par->TreeDiffersFromRule(UnitService()))
        ChangedWizParList.push_back(par.get());
  };
  add(WizParList);
  add(ExtWizParList);
}

// ---- Calculators the window calls itself ----

void TMotWizManager::CalculateTorqueSensor() {
  FCalculators->Run("CalculateTorqueSensor", [this] { FCalculators->Loads.CalculateTorqueSensor(); });
}

void TMotWizManager::SetPSULevels() {
  FCalculators->Run("SetPSULevels", [this] { FCalculators->Loads.SetPSULevels(); });
}

void TMotWizManager::GM_CalculateMotorProperty() {
  FCalculators->Run("GM_CalculateMotorProperty", [this] { FCalculators->Rotary.GM_CalculateMotorProperty(); });
}

// ---- Drive variables ----

void TMotWizManager::ReadVar(std::int32_t UPID1, std::int32_t UPID2) {
  // Reads up to two drive variables in the background of the service queue. The numbers are kept
  // in members because the callback reads them when it is executed.
  if (!FVariableService) return;
  FUPID1 = UPID1;
  FUPID2 = UPID2;
  // An earlier request is cut off before its client is replaced, so only the latest pair is waited
  // for.
  if (FVariableClient) FVariableClient->Disconnect();
  FVariableClient = std::make_unique<TServiceClient>();
  FVariableClient->OnExecute = [this](TServiceClient* Client) {
    // The values land in the variable objects, where the window reads them.
    try {
      TVarItem* items[] = {FVariableService->FindVarWithDeviceUPID(FUPID1),
                           FVariableService->FindVarWithDeviceUPID(FUPID2)};
      // A variable that the drive does not know is skipped; if both are unknown, no request is
      // prepared at all.
      if (items[0] || items[1]) {
        FVariableService->PrepareValueRequest();
        for (TVarItem* item : items)
          if (item) item->RequestRead();
        FVariableService->ExecuteValueRequest();
      }
    } catch (const std::exception& e) {
      LogError(AnsiString("motor wizard: drive variables not read: ") + e.what());
    }
    // The release stands behind the handler so that it is reached after a failed read too;
    // otherwise the client would keep the service.
    Client->Release();
  };
  // The callback is set before the client is connected and requests its turn, so it is in place
  // whenever the service comes to this client.
  FVariableClient->Connect(&FVariableService->Provider());
  FVariableClient->Request();
}

// ---- Start-up ----

std::unique_ptr<TMotWizManager> CreateMotWizManager() {
  // The classes must be registered before Init, because BuildItems skips entries whose type word
  // it cannot find. "INTEGER" exists for values only; a parameter entry with that word would be
  // skipped, and AddExtWizPar offers integer drive parameters as "DOUBLE".
  auto manager = std::make_unique<TMotWizManager>();
  manager->RegisterWizValClass("DOUBLE", WizItemClassOf<TWizValDouble>("TWizValDouble"));
  manager->RegisterWizValClass("STRING", WizItemClassOf<TWizValString>("TWizValString"));
  manager->RegisterWizValClass("INTEGER", WizItemClassOf<TWizValInteger>("TWizValInteger"));
  manager->RegisterWizParClass("DOUBLE", WizItemClassOf<TWizParDouble>("TWizParDouble"));
  manager->RegisterWizParClass("STRING", WizItemClassOf<TWizParString>("TWizParString"));
  manager->RegisterWizParClass("ENUM", WizItemClassOf<TWizParEnum>("TWizParEnum"));
  manager->RegisterWizParClass("BOOLEAN", WizItemClassOf<TWizParBoolean>("TWizParBoolean"));
  manager->RegisterWizParClass("FloatIEEE754", WizItemClassOf<TWizParFloat>("TWizParFloat"));
  return manager;
}

}  // namespace vt
