// The commander's Search menu: "Find UPID" and "Find Caption" look for a parameter or a
// variable of the current device that its user may read, and select its tree entry so
// that its view shows it highlighted. The caption search walks the matches one at a
// time in the result dialog, the parameters first, and offers to go on in the variables
// (and back) when a phase has no match left; it never wraps around. The scheduler runs on
// while a dialog of the search is open: a search whose device was logged out meanwhile
// ends, and a command whose device went acts on nothing.
#include <QRadioButton>

#include <cstdio>
#include <functional>

#include "devices/Device.h"
#include "devices/EntryTree.h"
#include "devices/ModelTree.h"
#include "parameters/forms/ParameterDialogs.h"
#include "parameters/forms/SearchParForm.h"
#include "parameters/service/ParameterService.h"
#include "parameters/values/DirectoryParameters.h"
#include "parameters/values/RadioParameters.h"
#include "platform/Dialogs.h"
#include "runtime/objects/LookAgain.h"
#include "runtime/settings/ApplicationState.h"
#include "runtime/settings/Compatibility.h"
#include "shell/forms/commander/CommanderWindow.h"
#include "shell/forms/commander/SearchNextForm.h"
#include "ui/forms/NamedControl.h"
#include "variables/VariableItem.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

// Of a variable and its section, the read bits that count: a GUEST finds variables by
// caption only.
constexpr std::uint8_t VariableBitsByUPID = 0x15;
constexpr std::uint8_t VariableBitsByCaption = 0x55;
// Parameter UPIDs from here on are the program's own, never shown.
constexpr std::int32_t FirstHiddenUPID = 0xFFFF;

AnsiString UPIDText(std::int32_t UPID) {
  char text[16];
  if (UPIDsInHex())
    std::snprintf(text, sizeof text, "%04Xh", static_cast<unsigned>(UPID));
  else
    std::snprintf(text, sizeof text, "%d", static_cast<int>(UPID));
  return text;
}

// The read mask of the device's user: none for a level that is none of the four.
std::uint8_t FindMask(const TDevice& Device) {
  const AnsiString level = UpperCaseAnsi(WideToAnsi(Device.GetStrVar(u"UserName")));
  for (const char* known : {"GUEST", "USER", "SERVICE", "DEVELOPER"})
    if (level == known) return static_cast<std::uint8_t>(GetPermissionInt(level));
  return 0;
}

bool IsRadioDir(const TParameter& P, bool WithEightBit) {
  return dynamic_cast<const TRadioDir32Parameter*>(&P) || dynamic_cast<const TRadioDir16Parameter*>(&P) ||
         dynamic_cast<const TRadioDirBitParameter*>(&P) ||
         (WithEightBit && dynamic_cast<const TRadioDir8Parameter*>(&P));
}

bool IsRadioChild(const TParameter& P) {
  return dynamic_cast<const TRadioChild32Parameter*>(&P) || dynamic_cast<const TRadioChild16Parameter*>(&P) ||
         dynamic_cast<const TRadioChild8Parameter*>(&P) || dynamic_cast<const TRadioChildBitParameter*>(&P);
}

// One search in one device, with what the user may read there.
class TDeviceSearch {
 public:
  TDeviceSearch(TDevice& Device, std::function<void(const AnsiString&)> SelectPath, TSearchNextForm& Results)
      : FDevice(Device),
        FParameters(Device.Sibling<TParameterService>("ParameterService")),
        FVariables(Device.Sibling<TVariableService>("VariableService")),
        FMask(FindMask(Device)),
        FSelectPath(std::move(SelectPath)),
        FResults(Results) {}

  void ByUPID(std::int32_t UPID);
  // From the current entry's model data: after a parameter folder, or in the variables
  // after a section's first variable.
  void ByCaption(const AnsiString& Text, const TModelData& Start);

 private:
  enum class TStep { Stop, Go, Next, Previous, Same };
  // The result dialog's answer for a match; Stop once the device or the variable shown
  // (if any) went.
  TStep AskAbout(const char* Type, const AnsiString& Caption, const AnsiString& Path, const AnsiString& UPID,
                 TVarItem* Shown = nullptr) const;
  AnsiString ParameterPath(const TParameter& P, bool ByCaption) const;
  AnsiString VariablePath(const TVarItem& V) const;
  void GoToParameter(TParameter* P, bool ByCaption);
  void GoToVariable(TVarItem* V);

  // The search ends when the device went while a dialog was open, and with it the
  // parameters and variables it was at; the services are none once freed.
  TDevice& FDevice;
  TServicePtr<TParameterService> FParameters;
  TServicePtr<TVariableService> FVariables;
  std::uint8_t FMask;
  std::function<void(const AnsiString&)> FSelectPath;
  TSearchNextForm& FResults;
};

AnsiString TDeviceSearch::ParameterPath(const TParameter& P, bool ByCaption) const {
  AnsiString path = "Project:\\\\" + FDevice.GetDevicePath() + "\\Parameters";
  if (P.Parent() && !P.Parent()->GetPath().empty()) path += "\\" + P.Parent()->GetPath();
  if (IsRadioDir(P, ByCaption)) path += "\\" + P.Caption();
  return path;
}

AnsiString TDeviceSearch::VariablePath(const TVarItem& V) const {
  return "Project:\\\\" + FDevice.GetDevicePath() + "\\Variables\\" + (V.Parent() ? V.Parent()->FCaption : "");
}

void TDeviceSearch::GoToParameter(TParameter* P, bool ByCaption) {
  FParameters->FSearchedParameter = P;
  FSelectPath(ParameterPath(*P, ByCaption));
  FParameters->Provider().BeginUpdate();
  FParameters->Provider().EndOfUpdate();
}

void TDeviceSearch::GoToVariable(TVarItem* V) {
  FSelectPath(VariablePath(*V));
  FVariables->FSearchedVariable = V;
  FVariables->Provider().BeginUpdate();
  FVariables->Provider().EndOfUpdate();
}

void TDeviceSearch::ByUPID(std::int32_t UPID) {
  if (TParameter* p = FParameters ? FParameters->FindParameterWithDeviceUPID(UPID) : nullptr; p && p->CanRead(FMask)) {
    GoToParameter(p, false);
    return;
  }
  TVarItem* v = FVariables ? FVariables->FindVarWithDeviceUPID(UPID) : nullptr;
  if (v && v->CanRead(FMask & VariableBitsByUPID)) {
    GoToVariable(v);
    return;
  }
  ShowMessage(AnsiToWide("UPID: " + UPIDText(UPID) + " not found!"));
}

TDeviceSearch::TStep TDeviceSearch::AskAbout(const char* Type, const AnsiString& Caption, const AnsiString& Path,
                                             const AnsiString& UPID, TVarItem* Shown) const {
  const std::optional<int> answer =
      TLookAgain(&FDevice, Shown).Run([&] { return FResults.ShowMatch(Type, Caption, Path, UPID); });
  if (!answer) return TStep::Stop;
  switch (*answer) {
    case mrOk:
      return TStep::Go;
    case mrCancel:
      return TStep::Stop;
    case SearchFindNext:
      return TStep::Next;
    case SearchFindPrevious:
      return TStep::Previous;
    default:
      return TStep::Same;
  }
}

void TDeviceSearch::ByCaption(const AnsiString& Text, const TModelData& Start) {
  const TParameter* parameter = Start.As<TGenericDirParameter>();
  // A variable can be removed while its match is shown: the search ends with it.
  TVarItem* variable = nullptr;
  bool inVariables = false;
  if (const TDirItem* section = Start.As<TDirItem>()) {
    inVariables = true;
    variable = section->GetCount() > 0 ? section->GetVarItem(0) : nullptr;
  }
  bool forward = true;
  // A match shown but not gone to moves no view's selection later.
  const auto abandon = [this] {
    if (FParameters) FParameters->FSearchedParameter = nullptr;
  };
  const auto ask = [this, &Text, &abandon](const char* Kind, const char* Other) {
    abandon();
    const AnsiString question = AnsiString(Kind) + " with name " + Text + " not found! Search for " + Other + "?";
    return TLookAgain(&FDevice).Run([&] {
      return MessageDlg(AnsiToWide(question), mtInformation, MsgDlgButton(mbYes) | MsgDlgButton(mbNo));
    }) == mrYes;
  };
  TStep step = TStep::Same;
  for (;;) {
    if (!inVariables) {
      TParameter* p = !FParameters ? nullptr
                      : forward    ? FParameters->FindNextWithCaption(parameter, Text)
                                   : FParameters->FindPreviousWithCaption(parameter, Text);
      if (!p) {
        if (!ask("Parameter", "variables")) return;
        inVariables = true, variable = nullptr, forward = true;
        continue;
      }
      parameter = p;
      if (!p->CanRead(FMask)) continue;
      FParameters->FSearchedParameter = p;
      const std::int32_t upid = IsRadioChild(*p) && p->Parent() ? p->Parent()->UPID() : p->UPID();
      step = AskAbout("Parameter", p->Caption(), ParameterPath(*p, true), upid < FirstHiddenUPID ? UPIDText(upid) : "");
      if (step == TStep::Go) {
        GoToParameter(p, true);
        return;
      }
      if (step == TStep::Stop) return abandon();
    } else {
      TVarItem* v = !FVariables ? nullptr
                    : forward   ? FVariables->FindNextWithCaption(variable, Text)
                                : FVariables->FindPreviousWithCaption(variable, Text);
      if (!v) {
        if (!ask("Variable", "parameters")) return;
        inVariables = false, parameter = nullptr, forward = true;
        continue;
      }
      variable = v;
      if (!v->CanRead(FMask & VariableBitsByCaption)) continue;
      step = AskAbout("Variable", v->FCaption, v->Parent() ? v->Parent()->FCaption : "", UPIDText(v->DeviceUPID()), v);
      if (step == TStep::Go) {
        GoToVariable(v);
        return;
      }
      if (step == TStep::Stop) return abandon();
    }
    if (step == TStep::Next) forward = true;
    if (step == TStep::Previous) forward = false;
  }
}

}  // namespace

void TTreeAppForm::ConnectFindCommands() {
  Wire("FindAct", [this] { FindExecute(false); });
  Wire("FindCapAct", [this] { FindExecute(true); });
}

void TTreeAppForm::FindExecute(bool ByCaption) {
  TDevice* device = CurrentDevice();
  TSearchParForm* dialog = SearchParForm();
  if (!device || !dialog ||
      (!device->Sibling<TParameterService>("ParameterService") &&
       !device->Sibling<TVariableService>("VariableService")))
    return;
  (ByCaption ? dialog->CapTypeChk : dialog->UPIDTypeChk)->setChecked(true);
  if (TLookAgain(device).Run([&] { return dialog->exec(); }) != mrOk) return;
  auto* results = ChildOf<TSearchNextForm>(this);
  if (!results) results = new TSearchNextForm(this);
  TDeviceSearch search(*device, [this](const AnsiString& Path) { SelectPath(Path); }, *results);
  if (!ByCaption) {
    search.ByUPID(dialog->UPID());
    return;
  }
  const TModelData start = FCurrentEntry && FCurrentEntry->Model() ? FCurrentEntry->Model()->Data() : TModelData();
  search.ByCaption(dialog->SearchCaption(), start);
}

}  // namespace vt
