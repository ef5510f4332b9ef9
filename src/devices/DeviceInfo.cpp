// What views show of a device beside its services: the caption of its tree node, its
// info list of short notices, and its help documents; see Device.h.
#include <algorithm>
#include <array>
#include <utility>

#include "devices/Device.h"
#include "devices/DeviceLimits.h"
#include "devices/HelpFiles.h"
#include "devices/SiblingServices.h"
#include "runtime/coding/Conversions.h"
#include "runtime/settings/ApplicationState.h"
#include "sl/text/FileStreams.h"

namespace vt {

namespace {

// The text doubles as the key of the entry: UpdateInfoListWindow adds and removes the notice by
// it, and InfoListChangeDue looks it up the same way.
const AnsiString OsciNewDataNotice = "An Oscilloscope has new data.";

// The last two groups of an IPv6 address with the colon between them; the whole text
// with exactly one colon, empty without any.
AnsiString ShortIPv6(const AnsiString& Address) {
  const auto last = Address.rfind(':');
  if (last == AnsiString::npos) return {};
  // A colon at position 0 has to be caught here: last - 1 would wrap round to npos, and the second
  // search would find the same colon again.
  if (last == 0) return Address;
  const auto secondLast = Address.rfind(':', last - 1);
  // For "fe80::1a2b:3c4d" the second colon from the end stands before "1a2b", so "1a2b:3c4d" is
  // left.
  return secondLast == AnsiString::npos ? Address : Address.substr(secondLast + 1);
}

}  // namespace

// ---- Captions ----

AnsiString TDevice::GetModelCaption() const {
  const AnsiString user = " (" + WideToAnsi(GetStrVar(u"UserName")) + ")";
  switch (FDeviceType) {
    case dtOnline:
    case dtConnectionLost:
      if (InterfaceType == ifRS232)
        return FCaption + ", ID " + std::to_string(DeviceMACID) + " on " + ShortPortName() + user;
      if (InterfaceType == ifEthernet && EthVersion == 6)
        return FCaption + ", IPv6:" + ShortIPv6(WideToAnsi(DeviceIPv6)) + user;
      // The IPv6 test has to come first, since this one accepts Ethernet of whatever version.
      if (InterfaceType == ifEthernet)
        return FCaption + ", IP: " + IPAddrToString(static_cast<std::uint32_t>(DeviceIP)) + user;
      return {};
    case dtOffline: {
      const auto* module = Sibling<TTestFileSource>("ModuleService");
      // Without a module service the file name stays empty, and the caption then ends after the
      // user, with no trailing blank.
      const AnsiString file = module ? ExtractFileNamePart(module->TestFileName(), fnpName) : AnsiString();
      return FCaption + " offline" + user + (file.empty() ? "" : " " + file);
    }
    default:
      return {};
  }
}

AnsiString TDevice::ShortPortName() const {
  const AnsiString port = WideToAnsi(GetStrVar(u"PortName"));
  // Cuts a path down to its last part: "/dev/ttyUSB0" gives "ttyUSB0", while "COM3" has no
  // separator and stays whole.
  const auto slash = port.find_last_of("/\\");
  return slash == AnsiString::npos ? port : port.substr(slash + 1);
}

AnsiString TDevice::GetPortText() const {
  const AnsiString port = WideToAnsi(GetStrVar(u"PortName"));
  if (port == "ETH") return port + " " + IntToIPStr(static_cast<std::uint32_t>(DeviceIP));
  if (port == "ETH_v6") return port + " " + WideToAnsi(DeviceIPv6);
  return port;
}

AnsiString TDevice::GetDeviceLabel() const {
  // A name without "X" and digits has no number of its own.
  AnsiString number = "0";
  if (const auto x = FName.find('X'); x != AnsiString::npos) {
    std::size_t end = x + 1;
    while (end < FName.size() && FName[end] >= '0' && FName[end] <= '9') ++end;
    // Going through a number drops leading zeros, and the cut at 18 digits keeps std::stoll within
    // 64 bits. An "X" with no digit after it leaves the "0".
    if (end > x + 1) number = std::to_string(std::stoll(FName.substr(x + 1, std::min<std::size_t>(end - x - 1, 18))));
  }
  // Pads to at least three digits, so "X12" gives "012"; longer numbers keep their length.
  if (number.size() < 3) number.insert(0, 3 - number.size(), '0');
  AnsiString port = "offline";
  if (FDeviceType == dtOnline || FDeviceType == dtConnectionLost) {
    port = GetPortText();
    if (port.starts_with("ETH")) port.erase(port.find(' '), 1);
    // Several drives share one CAN port: the MAC id tells them apart.
    if (port == "CAN") port += std::to_string(DeviceMACID);
  }
  return number + FCaption + " " + port;
}

AnsiString TDevice::GetDevicePath() const {
  if (!ModuleFlag) return GetModelCaption();
  // The group node the device hangs below: its caption grows as axes join it.
  const TModelItem* group = FModel->Parent() ? FModel->Parent() : FModulItem;
  if (ServiceExists("ParameterService")) return group->Caption() + "\\" + GetModelCaption();
  return {};
}

// ---- Info list ----

void TDevice::AddtoInfoList(const TInfoObject& Info) {
  const auto same = [&](const TInfoObject& o) { return SameTextAnsi(o.InfoText, Info.InfoText); };
  // Only the text decides on a duplicate: the entry already there keeps its source, and the
  // revision stands still, so repeating a notice causes no redraw.
  if (std::any_of(FInfoList.begin(), FInfoList.end(), same)) return;
  FInfoList.push_back(Info);
  ++FInfoRevision;
}

void TDevice::DelfromInfoList(const AnsiString& InfoText) {
  const auto it = std::find_if(FInfoList.begin(), FInfoList.end(),
                               [&](const TInfoObject& o) { return SameTextAnsi(o.InfoText, InfoText); });
  if (it == FInfoList.end()) return;
  // Removing one entry is enough, because AddtoInfoList admits a text only once.
  FInfoList.erase(it);
  ++FInfoRevision;
}

void TDevice::ShowNotice(const AnsiString& Text, const AnsiString& Source) { AddtoInfoList({Text, Source, "Info"}); }

void TDevice::UpdateInfoListWindow(int Skipped) {
  // Taken before the oscilloscope notice is handled below. If that notice is the first entry, the
  // flag lags by one call; InfoListChangeDue sees the mismatch and reports another update as due.
  const bool visible = !FInfoList.empty();
  if (visible != FInfWinVisible) ++FInfoRevision;
  FInfWinVisible = visible;
  if (FUpdateWizardInfoFlag) {
    // Calls the caller left out count towards the delay as if they had been made; negative values
    // are ignored.
    FInfoWindowCounter += std::max(Skipped, 0);
    // With a delay of 10 and a counter at 0, eleven calls only count and the twelfth runs the
    // check. InfoListIdleUpdates relies on this arithmetic, so change both together.
    if (FInfoWindowCounter <= MotorWizardCheckDelay) {
      ++FInfoWindowCounter;
    } else {
      FInfoWindowCounter = 0;
      FUpdateWizardInfoFlag = false;
      CheckMotorWizard();
    }
  }
  if (OsciDataFlag)
    ShowNotice(OsciNewDataNotice, "Oscilloscope");
  else
    DelfromInfoList(OsciNewDataNotice);
  // The windows are redrawn only when there is something new to show.
  if (FInfoRevision == std::exchange(FInfoRevisionShown, FInfoRevision)) return;
  // The exchange above has already marked the revision as shown, so the change is used up even
  // when no handler is set.
  if (ApplicationState().OnUpdateInfoWindows) ApplicationState().OnUpdateInfoWindows();
}

bool TDevice::InfoListUpdateDue() const { return FUpdateWizardInfoFlag || InfoListChangeDue(); }

int TDevice::InfoListIdleUpdates() const {
  if (!FUpdateWizardInfoFlag || InfoListChangeDue()) return 0;
  // The number of coming updates that would only advance the counter: 11 for a delay of 10 and a
  // counter at 0. Passing that number as Skipped makes the next update run the check at once.
  return std::max(MotorWizardCheckDelay + 1 - FInfoWindowCounter, 0);
}

bool TDevice::InfoListChangeDue() const {
  const auto noticed = [](const TInfoObject& o) { return SameTextAnsi(o.InfoText, OsciNewDataNotice); };
  // Equality means a mismatch here: an empty list with the window flag set, or entries with the
  // flag clear. The last test finds an oscilloscope flag that the list does not reflect yet.
  return FInfoRevision != FInfoRevisionShown || FInfoList.empty() == FInfWinVisible ||
         OsciDataFlag != std::any_of(FInfoList.begin(), FInfoList.end(), noticed);
}

// Whether the motor was defined by the motor wizard, by plug and play or not at all.
void TDevice::CheckMotorWizard() {
  const auto* parameters = Sibling<TParameterValues>("ParameterService");
  if (!parameters) return;
  static const AnsiString pnpOnly = "The MotorWizard was not used, the Motor is only defined by PnP.";
  static const AnsiString noMotor =
      "No motor is defined, use the MotorWizard to define a motor, or connect a PnP motor.";
  constexpr std::uint16_t wizardUsed = 6253, motorName = 6220;
  // A device without the wizard parameter is treated like one where it is 1: neither notice
  // applies.
  if (!parameters->ParameterExists(wizardUsed) || parameters->GetIntValue(wizardUsed) == 1) {
    DelfromInfoList(pnpOnly);
    DelfromInfoList(noMotor);
  } else if (parameters->ParameterExists(motorName) && parameters->GetTextValue(motorName).empty()) {
    DelfromInfoList(pnpOnly);
    ShowNotice(noMotor, "Motor Wizard");
  } else {
    // Also reached when the motor name parameter does not exist. Each branch removes the notice it
    // does not show, so the two never stand in the list together.
    DelfromInfoList(noMotor);
    ShowNotice(pnpOnly, "Motor Wizard");
  }
}

// ---- Help documents ----

void TDevice::SetHTMLHelp(const AnsiString& HelpFile) {
  const THelpArea* area = FindHelpArea(HelpFile);
  if (!area) return;
  std::vector<AnsiString>& list = area->Instance == 0   ? FHTMLHelpMC
                                  : area->Instance == 1 ? FHTMLHelpIntf
                                                        : FHTMLHelpAppl;
  const AnsiString number = HelpArticleNumber(HelpFile, *area);
  // An entry is added even when it is empty, because GetHTMLHelp picks the language by position.
  for (const auto& folders : area->Folders) list.push_back(FindHelpFile(number, folders));
}

AnsiString TDevice::GetHTMLHelp(std::int32_t Instance, const AnsiString& Language) const {
  const std::array<const std::vector<AnsiString>*, 3> lists = {&FHTMLHelpMC, &FHTMLHelpIntf, &FHTMLHelpAppl};
  if (Instance < 0 || Instance > 2) return {};
  const std::vector<AnsiString>& list = *lists[Instance];
  // The first entry decides whether there is help at all: if it is empty, the other languages are
  // not tried.
  if (list.empty() || list[0].empty()) return {};
  const int language = Language == "Deutsch" ? 1 : Language == "French" ? 2 : Language == "Italiano" ? 3 : 0;
  // Falls back to the first entry when the language has none: "Italiano" is position 3, so a list
  // of two entries yields entry 0.
  if (language != 0 && language < static_cast<int>(list.size()) && !list[language].empty()) return list[language];
  return list[0];
}

}  // namespace vt
