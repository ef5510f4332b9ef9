// The talk service; see TalkService.h.
#include "comm/client/TalkService.h"

#include <algorithm>
#include <cctype>

#include "comm/CommLimits.h"
#include "comm/SharedLinkState.h"
#include "comm/client/TelegramPatterns.h"
#include "comm/login/WorkspaceLoginPrompt.h"
#include "comm/server/TalkMessages.h"
#include "comm/server/TalkServer.h"
#include "devices/Device.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "runtime/coding/Conversions.h"
#include "runtime/coding/MD5Digests.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/objects/AskOutsideStep.h"
#include "runtime/settings/Translations.h"

namespace vt {

namespace {

// The info byte of each request: the talk server answers with the same one, so that the
// receive step knows what a reply answers.
enum TRequestInfo : std::uint8_t {
  infoOpen = 1,
  infoClose = 2,
  infoLogin = 3,
  infoLogout = 4,
  // SendOpen hands this value over as the last parameter of the open request. Handle passes frames
  // that come back under it to the listeners, not to the work task.
  infoUnsolicited = 5,  // frames the drive sends unasked
  infoPassword = 6,
  infoReleaseInfo = 7,
};

// The firmware release text: 32 bytes at this drive address.
constexpr std::uint32_t ReleaseInfoAddress = 0xA2001F48;
constexpr std::uint8_t ReleaseInfoSize = 0x20;
// The password answer is cut to this length, so an entered password of 17 or more characters can't
// match.
constexpr std::size_t PasswordSize = 16;
// The password parameters (CommLimits.h) are read with get parameter, mode 0.
constexpr std::uint8_t GetParameterCommand = 0x88;
// Devices of this profile admit only the users DEVELOPER and SERVICE.
constexpr const char* ServiceOnlyProfile = "ZIZADUVUREZEDAVE";
// Error compares WorkErrMsg with this text to tell a wrong password from other failures, so each
// place that reports one must assign this constant unchanged.
constexpr const char* WrongPassword = "Wrong password!";
constexpr const char* WrongUserName = "Wrong user name!";

// LoginReply asks this for the version in a login answer. LoginWithFixedData sets 0x20, which is
// not in the list, and doesn't come through here.
bool KnownProtocol(std::uint8_t Version) { return Version == 0x80 || Version == 0x90 || Version == 0xA0; }

// The bytes up to the first 0x00 of Size bytes from the third byte of an answer.
AnsiString AnswerText(const std::string& Frame, std::size_t Size) {
  // The size test comes first because substr raises when its start lies beyond the end, as it
  // would for a frame of 0 or 1 bytes. A frame shorter than Size + 2 gives what it has.
  const std::string text = Frame.size() > 2 ? Frame.substr(2, Size) : std::string();
  // Without a 0x00, find gives npos and the whole text is kept.
  return text.substr(0, text.find('\0'));
}

}  // namespace

TTalkService::TTalkService(TDevice* AOwner, TSLDictionary* AProfDict)
    : TDeviceService(AOwner, AProfDict), RxTask("TalkService.RxTask"), WorkTask("TalkService.WorkTask") {
  // The queue is logged on before the tasks start, as the receive task waits on it and the
  // requests are sent through it.
  RxQueue.LogOn(0);
  RxTask.OnExecute = [this](TMxTask* Sender) { Receive(Sender); };
  RxTask.Start();
  WorkTask.OnExecute = [this](TMxTask* Sender) { Work(Sender); };
  WorkTask.Start();
}

TTalkService::~TTalkService() {
  // The list is looked at afresh on each pass, since Disconnect may take the listener out itself.
  // The erase below makes every pass shorten the list, so the loop ends even when Disconnect
  // raises.
  while (!ListenerList.empty()) {
    TTalkListener* listener = ListenerList.back();
    try {
      listener->Disconnect();
    } catch (...) {
    }
    // A listener that was connected elsewhere meanwhile is left, but not kept here.
    std::erase(ListenerList, listener);
  }
}

// ---- Device service operations ----

void TTalkService::Initialize() {
  // SendOpen and LoginWithFixedData work with the copies taken here, so a change at the device
  // counts only after the next Initialize. User name and password are instead read from the device
  // whenever they are checked.
  FPortName = WideToAnsi(FOwner->GetStrVar(u"PortName"));
  FDeviceMACID = FOwner->DeviceMACID;
  FDeviceIP = FOwner->DeviceIP;
  FDeviceIPv6 = WideToAnsi(FOwner->DeviceIPv6);
  FEthVersion = FOwner->EthVersion;
  FDevicePort = FOwner->DevicePort;
  FLoginData = WideToAnsi(FOwner->GetStrVar(u"LoginData"));
  // The cap is applied by ReadLoginAnswer, to the buffer size the drive reports.
  FManualMaxBufferSize = static_cast<std::uint8_t>(ManualBufferSize());
}

void TTalkService::StartUp(bool& Wait) {
  // Wait keeps the caller's value here, as it does for a device that isn't online.
  if (FServiceStatus != dsStopped) return;
  if (OnlineDevice()) {
    SetServiceStatus(dsStarting);
    Wait = true;
    // The state is what decides the next step; the signal only ends the wait. It must therefore be
    // set before the signal, or the work task could find wsReady and wait again.
    WorkState = wsOpenDevice;
  } else {
    SetServiceStatus(dsStarted);
    WorkState = wsReady;
  }
  WorkSignal.SetReady(true);
}

void TTalkService::ShutDown(bool& Wait) {
  // While starting, stopping or stopped there is nothing this call may interrupt, so it leaves the
  // work state alone.
  if (FServiceStatus != dsStarted && FServiceStatus != dsError) {
    Wait = false;
    return;
  }
  SetServiceStatus(dsStopping);
  Wait = true;
  // Logout decides from PortOpenSuccess and the device type whether a log-out, only a close or no
  // telegram at all is needed.
  WorkState = wsLogout;
  WorkSignal.SetReady(true);
}

void TTalkService::ChangeToOffline(bool& Wait) {
  if (FServiceStatus != dsStarted && FServiceStatus != dsError) return;
  // Only a logged-in drive gives work to wait for. The service status isn't changed here; the last
  // step sets it to started, also when it was in error before.
  Wait = FDeviceOnline;
  if (!FDeviceOnline) return;
  WorkState = wsChangeToOfflineDevice;
  WorkSignal.SetReady(true);
}

void TTalkService::Kill() { throw Exception("kill not implemented"); }

std::uint32_t TTalkService::CloseSerialPort(std::uint32_t ABaudRate) {
  return TalkServer() ? TalkServer()->ClosePortWithBaudrate(FPortName, ABaudRate) : 0;
}

void TTalkService::ReopenSerialPort() {
  if (TalkServer()) TalkServer()->ReopenPort(FPortName);
}

void TTalkService::DoGetStrVar(const AnsiString& VarName, AnsiString& Value, bool& Found) {
  // Names must match exactly, letter case included. For any other name Value and Found stay as
  // they were.
  if (VarName == "FlashBaseAddr")
    Value = std::to_string(FFlashBaseAddr);
  else if (VarName == "TalkVersion")
    Value = std::to_string(FProtocolVersion);
  else if (VarName == "MaxBufferSize")
    Value = std::to_string(FMaxBufferSize);
  else if (VarName == "DeviceType")
    Value = std::to_string(FDeviceType);
  else
    return;
  Found = true;
}

// ---- Named patterns and listeners ----

void TTalkService::CheckNewService(const AnsiString& AName, const TTalkPatternClass& APattern) const {
  // Without a talk client no pattern counts as registered, so this raises too.
  if (!TalkClient() || !TalkClient()->IsPatternRegistered(&APattern))
    throw Exception(Format("%s.AddService: pattern %s is not registered", ClassName(), APattern.ClassName()));
  // AddService relies on this check: emplace would keep the old entry for a name already there,
  // and the new object would be destroyed while its pointer is returned.
  if (ServiceList.count(UpperCaseAnsi(AName)))
    throw Exception(Format("%s.AddService: service %s already exists", ClassName(), AName));
}

TTalkPattern* TTalkService::GetService(const AnsiString& AName) const {
  const auto it = ServiceList.find(UpperCaseAnsi(AName));
  return it == ServiceList.end() ? nullptr : it->second.get();
}

void TTalkService::AddListener(TTalkListener* Listener) {
  // A listener entered twice would get each matching frame twice from Unsolicited.
  if (std::find(ListenerList.begin(), ListenerList.end(), Listener) != ListenerList.end())
    throw Exception("TTalkService.AddListener: listener already in list");
  ListenerList.push_back(Listener);
}

void TTalkService::RemoveListener(TTalkListener* Listener) {
  const auto it = std::find(ListenerList.begin(), ListenerList.end(), Listener);
  if (it == ListenerList.end()) throw Exception("TTalkService.AddListener: listener isn't in list");
  // The others keep their order, which is the order in which they are told of a frame.
  ListenerList.erase(it);
}

// ---- The work task ----

bool TTalkService::OnlineDevice() const { return FOwner->DeviceType() == dtOnline; }

AnsiString TTalkService::UserName() const { return WideToAnsi(FOwner->GetStrVar(u"UserName")); }

// A step that fails (a request that cannot be sent, login data that are no number) ends
// in the error state rather than ending the task, which would leave the device starting;
// a failure of the error state itself is only logged.
void TTalkService::Work(TMxTask* Sender) {
  // Kept from before the step, because Error moves WorkState on before it shows its box. Asking
  // WorkState afterwards would take a failing box for a failure of the next state and report an
  // error again.
  const TWorkState state = WorkState;
  try {
    WorkStep(Sender);
  } catch (...) {
    if (state == wsError) return LogError(CurrentExceptionText());
    WorkErrMsg = CurrentExceptionText();
    WorkState = wsError;
  }
}

void TTalkService::WaitForSignal(TMxTask* Sender) {
  // The signal is still set from the last wake-up; without the reset the wait would end at once.
  WorkSignal.SetReady(false);
  Sender->WaitFor(&WorkSignal, MxNoTimeout);
}

void TTalkService::Request(TMxTask* Sender, TWorkState Next, void (TTalkService::*Send)()) {
  // Cleared before sending, so that the outcome of the previous request can't pass for the outcome
  // of this one.
  WorkResult = wrWait;
  (this->*Send)();
  // Reached only when the request went out. If sending raises, Work enters the error state instead
  // and nothing waits for a reply that won't come.
  WorkState = Next;
  WaitForSignal(Sender);
}

bool TTalkService::Waiting(TMxTask* Sender) {
  // A wake-up need not bring an outcome: Handle also sets the signal for a late reply it didn't
  // evaluate, such as an open reply during wsWaitForLogin. The result is then still wrWait and the
  // step waits again.
  if (WorkResult != wrWait) return false;
  WaitForSignal(Sender);
  return true;
}

bool TTalkService::Succeeded() {
  // Ask only after Waiting has returned false, as wrWait would count as a failure here. WorkErrMsg
  // must already hold the text that Error will show.
  if (WorkResult == wrSuccess) return true;
  WorkState = wsError;
  return false;
}

void TTalkService::Online(TDeviceServiceStatus Status, TWorkState Next) {
  SetServiceStatus(Status);
  WorkState = Next;
}

// One step per wake-up; a step that moves on without a request runs the next at once.
void TTalkService::WorkStep(TMxTask* Sender) {
  // A normal start runs open, login, release text, user query and user check, then the password
  // for USER and SERVICE, and ends in wsReady with the status started. Any failure on the way goes
  // through wsError.
  switch (WorkState) {
    case wsReady:
      return WaitForSignal(Sender);
    case wsOpenDevice:
      // Stays false until the open reply reports success, so that a failed open makes Error go to
      // wsReady rather than close a link that was never there.
      PortOpenSuccess = false;
      return Request(Sender, wsWaitForOpen, &TTalkService::SendOpen);
    case wsWaitForOpen:
      if (Waiting(Sender) || !Succeeded()) return;
      PortOpenSuccess = true;
      WorkState = wsLoginDevice;
      return;
    case wsLoginDevice:
      // Fixed login data end the start here: release text, user query and password steps are left
      // out.
      if (!FLoginData.empty()) return LoginWithFixedData();
      return Request(Sender, wsWaitForLogin, &TTalkService::SendLogin);
    case wsWaitForLogin:
      if (Waiting(Sender)) return;
      // LoginReply sets no text for this outcome, so it is made here, before Succeeded leads to
      // the error state that shows it.
      if (WorkResult == wrUnknownProtocol)
        WorkErrMsg = Format("0x%.2x: Unknown talk protocol version!", FProtocolVersion);
      if (Succeeded()) WorkState = wsReadReleaseInfo;
      return;
    case wsReadReleaseInfo:
      return Request(Sender, wsWaitForReleaseInfo, &TTalkService::SendReleaseInfo);
    case wsWaitForReleaseInfo:
      if (Waiting(Sender) || !Succeeded()) return;
      return AskUser(Sender);
    case wsAskUser:
      // Another wake-up changes nothing; the job started by AskUser moves the state on.
      return WaitForSignal(Sender);
    case wsCheckUser:
      return CheckUser();
    case wsReadPassword:
      return Request(Sender, wsWaitForPassword, &TTalkService::SendPassword);
    case wsWaitForPassword:
      if (Waiting(Sender) || !Succeeded()) return;
      return PasswordChecked();
    case wsError:
      return Error();
    case wsCloseDevice:
      // A device that is no longer online gets no close request; the service just becomes stopped.
      if (!OnlineDevice()) return Online(dsStopped, wsReady);
      return Request(Sender, wsWaitForClose, &TTalkService::SendClose);
    case wsWaitForClose:
      // A failed close enters the error state once. SendClose has already cleared PortOpenSuccess,
      // so Error goes on to wsReady and not back to wsCloseDevice.
      if (Waiting(Sender) || !Succeeded()) return;
      return Online(dsStopped, wsReady);
    case wsLogout:
      return Logout(Sender);
    case wsWaitForLogout:
      // The outcome of the log-out isn't asked for: the link is closed even if the drive refused
      // or didn't answer.
      if (Waiting(Sender)) return;
      return Request(Sender, wsWaitForClose, &TTalkService::SendClose);
    case wsChangeToOfflineDevice:
      // This is the device's setting of that name, not the method below. Without it the link is
      // closed with no log-out telegram.
      if (FOwner->SendLogout)
        return Request(Sender, wsWaitForCloseChangeToOfflineDevice, &TTalkService::SendLogout);
      return Request(Sender, wsWaitForCloseOffline, &TTalkService::SendClose);
    case wsWaitForCloseChangeToOfflineDevice:
      if (Waiting(Sender)) return;
      return Request(Sender, wsWaitForCloseOffline, &TTalkService::SendClose);
    case wsWaitForCloseOffline:
      // The service ends as started and offline whether or not the close succeeded.
      if (Waiting(Sender)) return;
      return Online(dsStarted, wsReady);
  }
}

// "LoginData": A, D, address increment and buffer size as four hexadecimal pairs, for
// drives whose login answer is known beforehand; no telegram.
void TTalkService::LoginWithFixedData() {
  // Masking with 0xFF keeps the argument of isxdigit from being negative, which it must not be for
  // characters above 0x7F.
  const bool hex = FLoginData.size() == 8 &&
                   std::all_of(FLoginData.begin(), FLoginData.end(), [](char c) { return std::isxdigit(c & 0xFF); });
  if (!hex) throw Exception(Format("Login data '%s' are not 8 hexadecimal digits!", FLoginData));
  // For example, "04020180" gives addresses of 4 bytes, data words of 2, an increment of 1 and a
  // buffer size of 0x80, that is 128.
  const auto pair = [this](int Index) { return static_cast<std::uint8_t>(HexToInt(FLoginData.substr(Index * 2, 2))); };
  FProtocolVersion = 0x20;
  FAddrFieldSize = pair(0);
  FDataFieldSize = pair(1);
  FAddrIncrement = pair(2);
  FMaxBufferSize = pair(3);
  FProcessorType = FDeviceType = FDeviceVersion = FFlashType = 0;
  FFlashBaseAddr = 0;
  FDeviceString.clear();
  // Lets ChangeToOffline close the link later, just as after a login by telegram.
  FDeviceOnline = true;
  Online(dsStarted, wsReady);
}

// The workspace's login window may ask for the user: once this step has ended, the job
// waiting meanwhile, as a window inside it would hold every other task, a log-out too. A
// log-out that came first has taken the job elsewhere.
void TTalkService::AskUser(TMxTask* Sender) {
  WorkState = wsAskUser;
  // The wait is set up before the job is handed over. The other way round, WaitForSignal could
  // reset a signal the job had already given, and the start would hang.
  WaitForSignal(Sender);
  const auto ask = [this] {
    // The job runs later, so the state is looked at again before a window opens.
    if (WorkState == wsAskUser) AskWorkspaceLogin(*FOwner);
    return true;
  };
  AskOutsideStep(this, ask, [this](bool) {
    if (WorkState != wsAskUser) return;
    WorkState = wsCheckUser;
    WorkSignal.SetReady(true);
  });
}

void TTalkService::CheckUser() {
  // The user name counts in any letter case; the names below must therefore be written in
  // capitals.
  const AnsiString user = UpperCaseAnsi(UserName());
  if (UpperCaseAnsi(FOwner->ProfileName()) == ServiceOnlyProfile && user != "DEVELOPER" && user != "SERVICE") {
    WorkErrMsg = WrongUserName;
    WorkState = wsError;
  } else if (user == "DEVELOPER") {
    // This password is checked against a stored digest, without asking the drive.
    const bool match = CompareMD5(MD5Value(WideToAnsi(FOwner->GetStrVar(u"Password"))), pswDeveloper);
    if (match) return Online(dsStarted, wsReady);
    WorkErrMsg = WrongPassword;
    WorkState = wsError;
  } else if (user == "GUEST" || user.empty()) {
    // These users need no password, so the start is complete.
    Online(dsStarted, wsReady);
  } else if (user == "USER" || user == "SERVICE") {
    // Their passwords are parameters of the drive. SendPassword picks the one for the user, and
    // PasswordChecked compares it with the entered one.
    WorkState = wsReadPassword;
  } else {
    // No password parameter to ask the drive for.
    WorkErrMsg = WrongUserName;
    WorkState = wsError;
  }
}

void TTalkService::PasswordChecked() {
  if (FPassword == WideToAnsi(FOwner->GetStrVar(u"Password"))) return Online(dsStarted, wsReady);
  WorkErrMsg = WrongPassword;
  WorkState = wsError;
}

void TTalkService::Logout(TMxTask* Sender) {
  const TDeviceType type = FOwner->DeviceType();
  // A link that was never opened, or that SendClose has already given up, needs no request.
  if (!PortOpenSuccess || (type != dtOnline && type != dtConnectionLost)) return Online(dsStopped, wsReady);
  // With the connection lost, a log-out telegram would find no drive; only the talk server's link
  // is closed.
  if (type == dtConnectionLost) return Request(Sender, wsWaitForClose, &TTalkService::SendClose);
  if (UserName() == "DEVELOPER") LogInfo("Logout Device");
  Request(Sender, wsWaitForLogout, &TTalkService::SendLogout);
}

// A wrong password leaves the link open and logged in; any other failure closes it.
void TTalkService::Error() {
  SetServiceStatus(dsError);
  LogError(WorkErrMsg);
  // Chosen before the box and the early return below, so that it holds on each path. After a
  // failed login the link is open, so it is closed and the status goes on from error to stopped.
  // After a wrong password the status stays error, and ShutDown can still log out.
  WorkState = PortOpenSuccess && WorkErrMsg != WrongPassword ? wsCloseDevice : wsReady;
  // A value of 1 holds back one box only; the next error shows again. The log entry is written in
  // either case.
  if (FOwner->MessageOff == 1) {
    FOwner->MessageOff = 0;
    return;
  }
  // The box shows once the step has ended; it tells why the login failed also when the
  // drive went meanwhile.
  MessageDlg(AnsiToWide(WorkErrMsg), mtError, MsgDlgButton(mbOK));
}

// ---- Requests ----

void TTalkService::SendOpen() {
  MessageWriter.CreateMessage();
  // Taken now so that the handler below can free the message if filling it raises.
  TMxMessage* message = MessageWriter.GetItem();
  try {
    MessageWriter.PutCommand("OpenDevice");
    MessageWriter.PutParameter(FPortName);
    MsgPutInt(FDeviceMACID, MessageWriter);
    MsgPutInt(static_cast<std::int32_t>(FEthVersion), MessageWriter);
    // The talk server gets the address as text for version 6 and as a number otherwise, in the
    // same place of the parameter order.
    if (FEthVersion == 6)
      MessageWriter.PutParameter(FDeviceIPv6);
    else
      MsgPutInt(FDeviceIP, MessageWriter);
    MsgPutInt(static_cast<std::int32_t>(FDevicePort), MessageWriter);
    MsgPutInt(infoUnsolicited, MessageWriter);
  } catch (...) {
    TMxMessage::Free(message);  // an empty port name or address
    throw;
  }
  message->SetReceiver(TalkServerCommandIdent, TalkServerDomain, infoOpen);
  RxQueue.SendMessage(message);
}

// Once sent, the link is not ours any more: a close that fails is not tried again.
void TTalkService::SendClose() {
  PortOpenSuccess = false;
  FDeviceOnline = false;
  MessageWriter.CreateMessage();
  MessageWriter.PutCommand("CloseDevice");
  // The handle comes from OpenReply and addresses the login and every later request as well.
  MsgPutInt(FPortIdent, MessageWriter);
  MsgPutInt(static_cast<std::int32_t>(FEthVersion), MessageWriter);
  MessageWriter.GetItem()->SetReceiver(TalkServerCommandIdent, TalkServerDomain, infoClose);
  RxQueue.SendMessage(MessageWriter.GetItem());
}

void TTalkService::SendLogin() { SendFrame(std::string(1, static_cast<char>(LoginCommand)), infoLogin); }

void TTalkService::SendLogout() { SendFrame("\x02", infoLogout); }

void TTalkService::SendReleaseInfo() {
  // The width comes from the login answer, so this request can't be sent before the login.
  if (FAddrFieldSize != 3 && FAddrFieldSize != 4)
    throw Exception(Format("Release text: the drive's address field size %d is not supported!", FAddrFieldSize));
  std::string frame = "\x30";
  // With 4-byte addresses the frame has 1 + 4 + 1 = 6 bytes, with 3-byte addresses 5. The cast
  // makes the address negative but keeps its bits.
  FrmPutInt(static_cast<std::int32_t>(ReleaseInfoAddress), FAddrFieldSize, frame);
  frame += static_cast<char>(ReleaseInfoSize);
  SendFrame(frame, infoReleaseInfo);
}

void TTalkService::SendPassword() {
  // The braces list single characters, so the 0x00 becomes part of the frame; a text literal would
  // end at it.
  std::string frame{static_cast<char>(GetParameterCommand), 0x00};
  // CheckUser lets only USER and SERVICE get here, so whoever isn't USER is SERVICE. The frame has
  // 1 + 1 + 2 = 4 bytes.
  FrmPutInt(UpperCaseAnsi(UserName()) == "USER" ? UserPasswordUPID : ServicePasswordUPID, 2, frame);
  SendFrame(frame, infoPassword);
}

// A frame of its own: the command "FF", so that no pattern is involved.
void TTalkService::SendFrame(const std::string& Frame, std::uint8_t Info) {
  MessageWriter.CreateMessage();
  MessageWriter.PutCommand(IntToHexText(RawFrameTalkId));
  MsgPutInt(FPortIdent, MessageWriter);
  MsgPutStr(Frame, MessageWriter);
  // The reply brings Info back, and Handle uses it to choose the method that reads the answer.
  MessageWriter.GetItem()->SetReceiver(TalkServerIdent, TalkServerDomain, Info);
  RxQueue.SendMessage(MessageWriter.GetItem());
}

// ---- The receive task ----

// The first step only starts the wait; each later one takes one reply. A reply that
// cannot be read is logged, never ends the task.
void TTalkService::Receive(TMxTask* Sender) {
  // GetMessage may give none; the step then just waits again.
  if (RxWaiting)
    if (TMxMessage* reply = RxQueue.GetMessage()) {
      try {
        Handle(reply);
      } catch (...) {
        LogInfo(CurrentExceptionText() + " - TalkService.RxTask");
      }
      // Frees the reply that Handle gave to the reader, also when handling it raised. Nothing may
      // keep a pointer into the message beyond this.
      MessageReader.DestroyMessage();
    }
  RxWaiting = true;
  Sender->WaitFor(&RxQueue, MxNoTimeout);
}

void TTalkService::Handle(TMxMessage* Reply) {
  MessageReader.SetItem(Reply);
  switch (Reply->Info) {
    case infoUnsolicited:
      // Returns without the signal: the work task has no part in frames the drive sends unasked.
      return Unsolicited(Reply->GetText());
    case infoOpen:
      // A reply that comes when the state has moved on is dropped, so it can't set the outcome of
      // another request.
      if (WorkState == wsWaitForOpen) OpenReply();
      break;
    case infoClose:
      if (WorkState == wsWaitForClose || WorkState == wsWaitForCloseOffline) CloseReply();
      break;
    case infoLogin:
      if (WorkState == wsWaitForLogin) LoginReply();
      break;
    case infoLogout:
      if (WorkState == wsWaitForLogout || WorkState == wsWaitForCloseChangeToOfflineDevice) LogoutReply();
      break;
    case infoPassword:
      PasswordReply();
      break;
    case infoReleaseInfo:
      ReleaseInfoReply();
      break;
    default:
      return;
  }
  // Set even if the reply was dropped above; Waiting then finds no outcome and waits again.
  WorkSignal.SetReady(true);
}

bool TTalkService::CommandSucceeded() {
  // The reader goes through the message in order, so the command must be read before the first
  // parameter.
  MessageReader.GetCommand();
  if (MessageReader.GetParameter() == "OK") return true;
  WorkErrMsg = MessageReader.GetParameter();
  WorkResult = wrError;
  return false;
}

void TTalkService::OpenReply() {
  if (!CommandSucceeded()) return;
  FPortIdent = static_cast<std::int32_t>(std::stol(MessageReader.GetParameter()));
  WorkResult = wrSuccess;
}

void TTalkService::CloseReply() {
  if (CommandSucceeded()) WorkResult = wrSuccess;
}

std::uint8_t TTalkService::ReadStatus(std::string& Frame) {
  MessageReader.GetCommand();
  const auto status = static_cast<std::uint8_t>(MsgGetInt(MessageReader));
  // For a status without a frame, Frame stays as the caller passed it, which is empty in all
  // callers here.
  if (ReplyCarriesFrame(status)) Frame = MsgGetStr(MessageReader);
  return status;
}

void TTalkService::LoginReply() {
  std::string frame;
  const std::uint8_t status = ReadStatus(frame);
  if (status != 0) return Failed(status, false);
  ReadLoginAnswer(frame);
  // The values are taken over even for an unknown version, as the error text names it: 0x70 gives
  // "0x70: Unknown talk protocol version!". Error then closes the open link, and SendClose clears
  // FDeviceOnline.
  WorkResult = KnownProtocol(FProtocolVersion) ? wrSuccess : wrUnknownProtocol;
}

void TTalkService::ReadLoginAnswer(const std::string& Frame) {
  // The namespace is needed, as this method hides the free function of the same name.
  const TLoginAnswer a = vt::ReadLoginAnswer(Frame);
  FProtocolVersion = a.ProtocolVersion;
  // Runs at every login answer, so an override must expect the names of an earlier login in
  // ServiceList, for which AddService raises. It also still sees the previous field sizes and
  // buffer size, since they are set only below.
  Init(FProtocolVersion);
  FAddrFieldSize = a.AddrFieldSize;
  FDataFieldSize = a.DataFieldSize;
  FAddrIncrement = a.AddrIncrement;
  // The smaller one counts: a drive that reports 200 with a cap of 128 gives 128, while the
  // default cap of 255 changes nothing.
  FMaxBufferSize = std::min(a.MaxBufferSize, FManualMaxBufferSize);
  FProcessorType = a.ProcessorType;
  FDeviceType = a.DeviceType;
  FDeviceVersion = a.DeviceVersion;
  FFlashType = a.FlashType;
  FFlashBaseAddr = a.FlashBaseAddr;
  FDeviceString = a.DeviceString.Str();
  FCommandSetVersion = a.CommandSetVersion;
  FDeviceOnline = true;
}

void TTalkService::LogoutReply() {
  std::string frame;
  // No error text is set, because the states that wait for this reply go on to close the link
  // whatever the outcome.
  WorkResult = ReadStatus(frame) == 0 ? wrSuccess : wrError;
}

void TTalkService::PasswordReply() {
  std::string frame;
  const std::uint8_t status = ReadStatus(frame);
  // True lets Failed read an unknown parameter as firmware that doesn't fit, rather than as a
  // plain device error.
  if (status != 0) return Failed(status, true);
  FPassword = AnswerText(frame, PasswordSize);
  WorkResult = wrSuccess;
}

// Blanks and erased flash (0xFF) fill the text to its 32 bytes.
void TTalkService::ReleaseInfoReply() {
  std::string frame;
  const std::uint8_t status = ReadStatus(frame);
  if (status != 0) return Failed(status, false);
  FReleaseInfo = AnswerText(frame, ReleaseInfoSize);
  // "V1.2" followed by blanks has its last other character at index 3, so erasing starts at 4. If
  // the text is all filler, npos + 1 is 0 and everything goes.
  FReleaseInfo.erase(FReleaseInfo.find_last_not_of(" \xFF") + 1);
  WorkResult = wrSuccess;
}

void TTalkService::Unsolicited(const std::string& Frame) {
  if (Frame.empty()) return;
  // The cast matters for commands from 0x80 on, which would be negative in a signed char and never
  // equal a TalkId.
  const auto command = static_cast<std::uint8_t>(Frame[0]);
  // A copy: a listener may leave while it is told.
  const std::vector<TTalkListener*> listeners = ListenerList;
  for (TTalkListener* listener : listeners)
    if (listener->TalkId == command) listener->DoMessage(Frame);
}

void TTalkService::Failed(std::uint8_t Status, bool PasswordAnswer) {
  if (Status == StatusNoAnswer)
    WorkErrMsg = WideToAnsi(GetInfoSysText(FPortName == "ETH" ? u"DeviceTimeOutStrETH" : u"DeviceTimeOutStrRS"));
  else if (Status == DriveStatusAnotherInstance)
    WorkErrMsg = "Login aborted! Another instance is already logged into this drive!";
  else if (Status == DriveStatusUnknownParameter && PasswordAnswer)
    WorkErrMsg = IncompatibleFirmwareText();
  else
    WorkErrMsg = Format("Device error: %.2x!\r", Status);
  // Set along with the text above; Succeeded turns it into the error state, where Error shows that
  // text.
  WorkResult = wrError;
  LogInfo("Error in TalkService.Work");
}

AnsiString TTalkService::IncompatibleFirmwareText() const {
  // The message names the release text too. It is already known, since the start reads it before
  // it asks for the password.
  const AnsiString product = ProductInfos().Get("ProgramName") + " " + ProductInfos().Get("ProgramVersionCaption");
  return WideToAnsi(GetInfoSysTextFmt(
      u"IncompatibleFirmware",
      {AnsiToUtf8(product), AnsiToUtf8(FReleaseInfo), AnsiToUtf8(CompanyInfos().Get("HomePage"))},
      u"Press the reset button, then reinstall the firmware"));
}

}  // namespace vt
