// The main state machine's Ethernet scan: the choice of the interface, the scan request
// on it (repeated once when nobody answers), the answers taken while the machine waits
// for them, the scan list and what its buttons ask for (blink, scan again, log in to the
// drives one after the other, install), and the blink of the login dialog. GUI thread only.
#include <QPlainTextEdit>
#include <QTimer>

#include <chrono>
#include <thread>

#include "comm/forms/AdapterForm.h"
#include "comm/forms/DeviceLoginDialog.h"
#include "comm/forms/ETHLoginForm.h"
#include "comm/ports/CardList.h"
#include "devices/DeviceManager.h"
#include "platform/Dialogs.h"
#include "platform/Format.h"
#include "runtime/coding/Conversions.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/settings/ApplicationState.h"
#include "runtime/settings/SettingsTree.h"
#include "runtime/settings/Translations.h"
#include "shell/ShellLimits.h"
#include "shell/devices/ScanServer.h"
#include "shell/forms/commander/CommanderWindow.h"
#include "shell/forms/startup/MainForm.h"
#include "shell/startup/InstallValues.h"
#include "sl/values/Dictionary.h"
#include "sl/values/Scalars.h"

namespace vt {

namespace {

// Runs the Ethernet scan as steps of the main state machine: a step does its work, names its
// successor in MainState and, where time must pass, calls WaitForSignal. The path leads from the
// adapter choice through stSendBroadcast and stWaitETHScanDevice to stETHScanLogin, whose dialog
// result starts blinking, another scan, an install or logins. Answers come in through UDPRead and
// are filed in ScanLists, which the later steps read through Current(). For logins,
// NoLoggedETHDevIndex walks that list: stETHScanOpenDevice starts one drive and
// stETHScanWaitDevice moves on once it has started.
const char* const ScanProfile = "VorlixOnline";

void AddScanLine(TScanForm* Form, const AnsiString& Line) {
  if (Form) Form->Memo->appendPlainText(QString::fromStdString(Line));
}

}  // namespace

// The scan form and the login form are filled inside the maker of the adapter form, so an existing
// adapter form tells that the other two exist as well. Making it anywhere else would break that.
bool TMainForm::MakeScanWindows() {
  return MadeOnFirstUse(AdapterForm, [this] {
    ScanForm = std::make_unique<TScanForm>();
    ETHLoginForm = std::make_unique<TETHLoginForm>();
    ETHLoginForm->FInstallAvailable = true;  // through a commander's "Install Firmware"
    return std::make_unique<TAdapterForm>(*ViewConfigRegistry, Settings.LastIPVersion);
  }) != nullptr;
}

// ---- Requests ----

void TMainForm::BlinkETH(std::uint32_t Address) {
  // In any other state the request is dropped without a message, so a blink does not mix with a
  // scan or a login under way.
  if (MainState != stReady && MainState != stGetComBaudrate) return;
  ScanServer(4).Send(IntToIPStr(Address), ScanPort, BlinkRequest());
}

void TMainForm::BlinkETHv6(const WideString& Address) {
  if (MainState != stReady && MainState != stGetComBaudrate) return;
  ScanServer(6).Send(WideToAnsi(Address), ScanPort, BlinkRequest());
}

// Makes the server of the wanted version on first use and activates it whenever it is found
// inactive, so a caller can send on the result at once. Any version other than 6 gives the IPv4
// server.
TScanServer& TMainForm::ScanServer(int IpVersion) {
  std::unique_ptr<TScanServer>& server = IpVersion == 6 ? FIDUdpServer_v6 : FIDUdpServer;
  if (!server)
    server = std::make_unique<TScanServer>(IpVersion == 6 ? TIPVersion::IPv6 : TIPVersion::IPv4,
                                           [this](const TDatagram& Datagram) { UDPRead(Datagram); });
  if (!server->Active()) server->Activate();
  return *server;
}

void TMainForm::StopScanServers() {
  if (FIDUdpServer) {
    FIDUdpServer->Deactivate();
    // This blocks the calling thread between deactivating the server and destroying it.
    std::this_thread::sleep_for(std::chrono::milliseconds(ScanServerStopWaitMs));
    FIDUdpServer.reset();
  }
  // Its listener would otherwise deliver into a main form that is going.
  FIDUdpServer_v6.reset();
}

// ---- Answers ----

void TMainForm::UDPRead(const TDatagram& Datagram) {
  // The lists take answers only while the machine waits for them: a late one would change them
  // under the login step that already works from them.
  if (MainState != stWaitETHScanDevice) return;
  const std::string sender = Datagram.PeerIP();
  switch (ScanLists.TakeReply(sender, Datagram.Data)) {
    case TScanReply::TooShort:
      LogInfo(Format("Device with IP: %s: answer of %d bytes ignored", sender.c_str(), int(Datagram.Data.size())));
      return;
    case TScanReply::UnknownProtocol:
      LogInfo("Device with IP: " + sender + ": unknown protocol version!");
      return;
    // A repeated answer is written like a first one, so the memo can name the same address more
    // than once.
    case TScanReply::Listed:
    case TScanReply::Repeated:
      AddScanLine(ScanForm.get(), "Device with IP: " + sender + " found!");
      return;
  }
}

// ---- States ----

void TMainForm::ETHScanForDevicesStep() {
  // SendBroadcastStep counts up from here, and ETHScanLoginStep repeats an empty scan only at a
  // count of 1, so a reset grants one repeat.
  ScanCounter = 0;
  if (!MakeScanWindows()) {  // without windows nobody can choose
    MainState = stReady;
    return;
  }
  AdapterForm->UpdateAdapterList();
  if (AdapterForm->GetInterfaceCount() < 1) {
    MessageDlg(u"No network interface found!", mtError, MsgDlgButton(mbOK));
    MainState = stReady;
    return;
  }
  ScanForm->Memo->clear();
  AddScanLine(ScanForm.get(), "Scanning for connected devices! Please wait!");
  AddScanLine(ScanForm.get(), "");
  if (AdapterForm->exec() != QDialog::Accepted) {
    MainState = stReady;
    return;
  }
  // Kept for the whole scan: the repeat and "scan again" go straight to stSendBroadcast and do not
  // pass this dialog.
  FScanIpVersion = AdapterForm->IPv6Chosen() ? 6 : 4;
  MainState = stSendBroadcast;
  ScanForm->show();
}

void TMainForm::SendBroadcastStep(TMxTask* Task) {
  ++ScanCounter;
  ScanLists.StartRequest();
  FillLoggedETHDevices();
  // Both servers are opened although the request goes out on one of them: SendScanRequest uses the
  // two pointers directly and relies on their being set.
  ScanServer(4);
  ScanServer(6);
  // Without a chosen adapter nothing is sent, yet the wait below still runs.
  if (const TAdapterInfo* adapter = AdapterForm->ChosenAdapter()) {
    FAdapterInfo = *adapter;
    SendScanRequest(ScanRequest(AdapterForm->AllGroupsChosen(), AdapterForm->GroupNumber()));
  }
  // From here UDPRead accepts answers, until WaitETHScanDeviceStep moves the state on.
  MainState = stWaitETHScanDevice;
  WaitForSignal(Task, ScanAnswerWindowMs);
}

// Tells the scan lists which addresses already belong to online devices. Offline devices and those
// on other ports are passed over.
void TMainForm::FillLoggedETHDevices() {
  TDeviceManager& manager = *DeviceManager();
  for (int i = 0; i < manager.GetDeviceCount(); ++i) {
    const TDevice& device = *manager.GetDeviceAtIndex(i);
    if (device.DeviceType() != dtOnline) continue;
    const WideString port = device.GetStrVar(u"PortName");
    // DeviceIP is held signed; the cast gives back the same 32 bits, so -1 becomes 0xFFFFFFFF.
    if (port == u"ETH") ScanLists.AddLogged(AdjustIntToIPStr(static_cast<std::uint32_t>(device.DeviceIP)));
    if (port == u"ETH_v6") ScanLists.AddLogged(ZidirirIPv6(WideToAnsi(device.DeviceIPv6)));
  }
}

void TMainForm::SendScanRequest(const std::string& Request) {
  if (FScanIpVersion == 6) {
    // The link-local address of the adapter's interface; an interface without one is
    // not asked.
    for (const TNetworkCard& card : FillIpList()) {
      // The IPv4 address is the link between the chosen adapter and the card list, even for an
      // IPv6 scan.
      if (card.IPv4 != FAdapterInfo.IpAddress || card.IPv6.empty()) continue;
      FIDUdpServer_v6->Activate(card.IPv6, ScanClientPortMin, ScanClientPortMax);
      const auto zone = card.IPv6.find('%');
      // The zone ties the multicast to one interface: with a card address of fe80::1%12 the text
      // "%12" is appended to the multicast address. An address without '%' appends nothing.
      FIDUdpServer_v6->Send(ScanMulticastAddress + (zone == std::string::npos ? "" : card.IPv6.substr(zone)),
                            ScanPort, Request);
      return;
    }
    return;
  }
  FIDUdpServer->Send(FAdapterInfo.BroadcastIP, ScanPort, Request);
}

void TMainForm::WaitETHScanDeviceStep() {
  ScanForm->close();
  MainState = stETHScanLogin;
}

void TMainForm::ETHScanLoginStep(TMxTask* Task) {
  // The flag is read and cleared in one go. After a blink the dialog keeps the list it showed;
  // after a scan, or a blink with no drive ticked, it is filled anew.
  if (!std::exchange(BlinkingFlag, false)) {
    auto* config = dynamic_cast<TSLNamedCollection*>(ViewConfigRegistry->RegData()->FindObjectAnsi("LoginConfig"));
    ETHLoginForm->Initialize(ScanLists.Current(), config);
  }
  ETHLoginForm->hide();
  if (ScanLists.NothingFound()) {
    // An empty first scan has the count 1 and is sent again after a pause; the second empty one
    // has the count 2 and reaches the message below.
    if (ScanCounter == 1) {
      MainState = stSendBroadcast;
      WaitForSignal(Task, ScanRepeatPauseMs);
      return;
    }
    return AskFromEventLoop([] { MessageDlg(GetInfoSysText(u"NoDeviceScanningETH"), mtWarning, MsgDlgButton(mbOK)); });
  }
  ETHLoginForm->FScanAgain = false;
  AskFromEventLoop([this] { ScanListResult(ETHLoginForm->exec()); });
}

// Turns the dialog's result into the next state. A result not listed here, such as a closed
// dialog, returns the machine to ready.
void TMainForm::ScanListResult(int Result) {
  switch (Result) {
    case elrBlink:
      MainState = stBlinking;
      // Shown without blocking, so the list stays visible while the machine blinks;
      // ETHScanLoginStep hides it before running it as a dialog again.
      ETHLoginForm->show();
      return;
    case elrScanAgain:
      // The count starts afresh, so this scan too is repeated once when nobody answers.
      ScanCounter = 0;
      for (int i = 0; i < ETHLoginForm->GetNumOfLines(); ++i)
        ETHLoginForm->SetLineVisibility(i, false, QColor(0, 0, 0));
      MainState = stSendBroadcast;
      ETHLoginForm->show();
      return;
    case elrInstall: return ChooseInstallDrive();
    case elrLoginSelected: return LoginScannedDrives(true);
    case elrLoginAll: return LoginScannedDrives(false);
    default: MainState = stReady;
  }
}

// Ready is the outcome unless a ticked drive in the lsReady state is found. With several of them,
// the values of the last one in list order stand.
void TMainForm::ChooseInstallDrive() {
  MainState = stReady;
  for (const auto& [key, device] : ScanLists.Current()) {
    if (!device->Checked || device->LoginState != lsReady) continue;
    FIpVersion = AdapterForm->IPv6Chosen() ? 6 : 4;
    FIpv6String = device->IPAddress_v6;
    FIpv4 = device->IPAddress;
    StoreInstallSetting(InstallSection(), "InstPortName",
                        MakeRef<TSLString>(FIpVersion == 6 ? u"ETH_v6" : u"ETH").get());
    MainState = stInstall;
  }
}

void TMainForm::LoginScannedDrives(bool OnlyTicked) {
  const TETHDeviceList drives = ScanLists.Current();
  if (drives.empty()) {
    MainState = stReady;
    return;
  }
  // The list is a copy but its entries point to the drives themselves, so ETHScanOpenDeviceStep
  // sees these marks when it fetches the list again.
  for (const auto& [key, device] : drives)
    device->LoginReq = (device->Checked || !OnlyTicked) && device->LoginState == lsReady;
  NoLoggedETHDevIndex = 0;
  MainState = stETHScanOpenDevice;
}

void TMainForm::BlinkingStep(TMxTask* Task) {
  BlinkingFlag = false;
  for (const auto& [key, device] : ScanLists.Current()) {
    if (!device->Checked) continue;
    // One ticked drive is enough to make ETHScanLoginStep keep the dialog as it is.
    BlinkingFlag = true;
    if (device->IPVersion == 6)
      ScanServer(6).Send(device->IPAddress_v6, ScanPort, BlinkRequest());
    else
      ScanServer(4).Send(IntToIPStr(device->IPAddress), ScanPort, BlinkRequest());
  }
  MainState = stETHScanLogin;
  WaitForSignal(Task, ScanBlinkPauseMs);
}

void TMainForm::ETHScanOpenDeviceStep() {
  // Cleared for each drive, so that an abort meant for one login does not carry over to the next.
  FLoginAbortRequest = ApplicationState().LoginAbortRequest = false;
  const TETHDeviceList drives = ScanLists.Current();
  if (NoLoggedETHDevIndex >= drives.size()) {
    MainState = stReady;
    return;
  }
  const TETHDeviceInfo& drive = *drives[NoLoggedETHDevIndex].second;
  if (!drive.LoginReq) {
    // One drive is handled per step: an unwanted one just advances the index and the machine comes
    // back here.
    MainState = NextScannedDrive();
    return;
  }
  ChooseDeviceName();
  // The dialog gets the user name as it was entered, while the device below gets it in upper case.
  if (TDeviceLoginDialog* dialog = LoginDialog()) dialog->SetUserNameFromScan(AnsiToWide(drive.UserID));
  TDevice* device = NewDevice(FDeviceName, ScanProfile);
  device->SetStrVar(u"PortName", drive.IPVersion == 6 ? u"ETH_v6" : u"ETH");
  device->SetStrVar(u"DeviceType", u"Online");
  device->SetStrVar(u"DefaultCommander", WideString());
  device->SetStrVar(u"UserName", AnsiToWide(UpperCaseAnsi(drive.UserID)));
  device->SetStrVar(u"Password", AnsiToWide(drive.Password));
  device->InterfaceType = ifEthernet;
  device->DeviceIP = static_cast<std::int32_t>(drive.IPAddress);
  device->DeviceIPv6 = AnsiToWide(drive.IPAddress_v6);
  device->EthVersion = static_cast<std::uint32_t>(drive.IPVersion);
  device->DevicePort = ScanPort;
  StartDevice(device);
  MainState = stETHScanWaitDevice;
  PostInfoMessage();
}

// Advances the index as a side effect, so it must run once per drive. With three drives, going
// from index 2 to 3 ends the series in stReady.
TMainState TMainForm::NextScannedDrive() {
  ++NoLoggedETHDevIndex;
  return NoLoggedETHDevIndex < ScanLists.ActNoLoggedETHDevices.size() ? stETHScanOpenDevice : stReady;
}

// Waits for the device that ETHScanOpenDeviceStep started. A failed login ends the whole series:
// the drives after it are not tried.
void TMainForm::ETHScanWaitDeviceStep(TMxTask* Task) {
  TDevice* device = CurrentDevice;
  if (!device) {
    MainState = stReady;
    return;
  }
  switch (device->State()) {
    case dstStarted: return FileStartedDevice(device, NextScannedDrive());
    case dstError:
      OpenBrackets();
      ReportFailure();
      MainState = stReady;
      return;
    default:
      WaitForSignal(Task, MxLongestWait);
  }
}

void TMainForm::InstallStep() {
  // Set before the check below, so that returning without a commander leaves the machine ready.
  MainState = stReady;
  // The install script runs on a commander's command: the first one there is.
  const std::vector<TTreeAppForm*> commanders = Commanders();
  if (commanders.empty()) return LogWarning(Format("%s: no commander to install the firmware from", ClassName()));
  // Out of the machine's step: the command shows its dialogs.
  QTimer::singleShot(0, commanders.front(), [commander = commanders.front(), version = FIpVersion, ipv4 = FIpv4,
                                             ipv6 = AnsiToWide(FIpv6String)] {
    commander->InstallOverScan(version, ipv4, ipv6);
  });
}

}  // namespace vt
