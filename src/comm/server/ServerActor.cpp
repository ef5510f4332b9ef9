// A request executor of the talk server; see ServerActor.h.
#include "comm/server/ServerActor.h"

#include <algorithm>

#include "comm/CommLimits.h"
#include "comm/SharedLinkState.h"
#include "comm/ports/UdpDriver.h"
#include "comm/server/TalkDevices.h"
#include "comm/server/TalkMessages.h"
#include "comm/server/TalkServer.h"
#include "runtime/coding/Conversions.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/objects/ProcessGlobal.h"

namespace vt {

namespace {

// A busy answer announces the drive's answer; it settles no send.
bool IsBusy(const std::string& Answer) {
  return Answer.size() > 1 && static_cast<std::uint8_t>(Answer[1]) == DriveStatusBusy;
}

// Every drive answers a login, and only in its turn: after the answers to the requests
// before it.
const std::string ResynchronisingLogin(1, static_cast<char>(LoginCommand));

}  // namespace

TServerActor::TServerActor(TMxQueue* ARequestQueue, TMxQueue* AReplyQueue, TTalkServer* AServer,
                           TMxScheduler* AScheduler, int ALane)
    : RequestQueue(ARequestQueue),
      ReplyQueue(AReplyQueue),
      Server(AServer),
      Lane(ALane),
      Task(AScheduler, "ServerActor.Create") {
  Task.OnExecute = [this](TMxTask* Sender) { Execute(Sender); };
  Task.Start();
}

// The server has stopped its scheduler first, so no step runs here. A request still in
// hand (a drive that never answered) and its unsent reply go back to the pool.
TServerActor::~TServerActor() {
  if (State == stWaitForRequest) return;
  MessageReader.DestroyMessage();
  TMxMessage::Free(MessageWriter.GetItem());
}

// A step runs once a wait is over, and goes on through the states that need no wait (a
// request's states from an answer to the next send, or from the reply to the next
// request), up to ServerStatesPerStep: each step costs the scheduler's pick under the
// task lock, and the lane's other executors get their turn after it.
void TServerActor::Execute(TMxTask* Sender) {
  // Nothing more is sent while the program ends; the executor idles without spinning.
  if (MainFormExitRequest) return Sender->Sleep(ExitIdleSleep);
  for (int i = 0; i < ServerStatesPerStep && Sender->IsReady(); ++i) {
    try {
      Step(Sender);
    } catch (...) {
      // An executor that ended here would keep its link for good: the entry fails instead.
      LogInfo(CurrentExceptionText() + " - ServerActor.Create");
      if (State == stSend || State == stEvaluate || State == stNextEntry) {
        TalkRes = StatusExecutorNoLink;
        State = stWriteEntry;
      }
    }
  }
}

void TServerActor::Step(TMxTask* Sender) {
  switch (State) {
    case stWaitForRequest:
      return TakeRequest(Sender);
    case stSendReply:
      return SendReply();
    case stNextEntry:
      return NextEntry(Sender);
    case stSend:
      return Send(Sender);
    case stEvaluate:
      return Evaluate(Sender);
    case stWriteEntry:
      return WriteReplyEntry(Sender);
  }
}

// The lane's executors share its queue; each message wakes the one that waited longest.
void TServerActor::TakeRequest(TMxTask* Sender) {
  TMxMessage* request = RequestQueue->GetMessage();
  if (!request) return Sender->WaitFor(RequestQueue, MxNoTimeout);
  MessageReader.SetItem(request);
  MessageWriter.CreateMessage();
  MessageWriter.GetItem()->SetReceiverFromSender(request);
  State = stNextEntry;
  Server->ExecutorBusy(Lane);
}

void TServerActor::SendReply() {
  MessageReader.DestroyMessage();
  State = stWaitForRequest;
  Server->ExecutorIdle(Lane);
  try {
    ReplyQueue->SendMessage(MessageWriter.GetItem());
  } catch (...) {
    // The requester went away; the dispatcher has dropped the reply.
    LogInfo(CurrentExceptionText() + " - ServerActor.Create");
  }
}

void TServerActor::NextEntry(TMxTask* Sender) {
  const AnsiString command = MessageReader.GetCommand();
  Pattern = command.empty() ? 0 : static_cast<std::int32_t>(Hex32ToInt(command));
  if (Pattern == 0) {
    State = stSendReply;
    return;
  }
  Device = MsgGetInt(MessageReader);
  SendBuffer = MsgGetStr(MessageReader);
  Service = SendBuffer.empty() ? 0 : static_cast<std::uint8_t>(SendBuffer[0]);
  ReceiveBuffer.clear();
  TalkRes = ObtainLink(Sender);
  State = TalkRes == 0 ? stSend : stWriteEntry;
  if (TalkRes == 0) ChooseCard();
}

// The wait for the link's semaphore is recorded here; the next step runs once this
// executor owns the link.
std::uint8_t TServerActor::ObtainLink(TMxTask* Sender) {
  if (CurrentDevice) return StatusExecutorNoLink;
  TTalkDevice* link = Server->LinkWithHandle(Device);
  if (!link) return StatusNoLink;
  CurrentDevice = link;
  FRepeatChecksum = RepeatChecksum();
  link->ObtainDevice(Sender, MxNoTimeout);
  return 0;
}

// Serial and IPv4 links send the same way through every card: without cards they send
// as with one. An IPv6 link cannot send without a card. Reading the system's list costs
// far more than a request, so a link that sends through no named card reads it only
// when its walk goes beyond the first card.
void TServerActor::ChooseCard() {
  NumberOfTries = 0;
  NumberOfCardTries = 0;
  CardName.clear();
  Cards.clear();
  FCardsRead = false;
  const int last = CurrentDevice->LastSuccessETHCard();
  if (last == 0 && !SendsThroughCards()) return;
  if (!ReadCards()) {
    TalkRes = StatusUdpSendFailed;
    State = stWriteEntry;
    return;
  }
  NumberOfCardTries = last < static_cast<int>(Cards.size()) ? last : 0;
  CardName = Cards[NumberOfCardTries].IPv6;
}

bool TServerActor::SendsThroughCards() const {
  const TPortDriver* port = CurrentDevice->PortDriver();
  return port && port->PortType() == "ETH_v6";
}

bool TServerActor::ReadCards() {
  if (FCardsRead) return true;
  FCardsRead = true;
  Cards = FillIpList();
  if (!Cards.empty()) return true;
  if (SendsThroughCards()) return false;
  Cards.emplace_back();
  return true;
}

bool TServerActor::LinkClosed() const { return CurrentDevice && Server->IsClosed(CurrentDevice); }

void TServerActor::Send(TMxTask* Sender) {
  if (LinkClosed()) {
    TalkRes = StatusNoLink;
    State = stWriteEntry;
    return;
  }
  ++NumberOfTries;
  // The command byte stays with this entry from its first send to its end, so that every
  // answer to one of its sends is counted here.
  if (!ServiceAssigned) AssignCommandByte();
  TalkRes = CurrentDevice->Output(Sender, FResynchronising ? ResynchronisingLogin : SendBuffer, CardName);
  if (TalkRes != 0) {
    State = stWriteEntry;
    return;
  }
  ++FSends;
  Sender->WaitFor(&InputQueue, Service == LoginCommand ? loginTimeout.load() : shortTimeout.load());
  State = stEvaluate;
}

// While the drive may still owe answers to earlier sends of the entry's command, the
// entry first sends a login, whose answer leaves the drive after them; its own request
// would take such an answer for its own. (A login answer says the same whatever login it
// answers: a login entry goes out at once.)
void TServerActor::AssignCommandByte() {
  CurrentDevice->Settle();
  FResynchronising = CurrentDevice->Owes(Service);
  CurrentDevice->AssignCurrentService(&InputQueue, SentCommand());
  ServiceAssigned = true;
}

std::uint8_t TServerActor::SentCommand() const { return FResynchronising ? LoginCommand : Service; }

// The link is in step again: the entry's own request gets all its tries.
void TServerActor::EndResynchronising() {
  ReleaseCommandByte();
  FResynchronising = false;
  NumberOfTries = 0;
  ReceiveBuffer.clear();
  TalkRes = 0;
  State = stSend;
}

void TServerActor::Evaluate(TMxTask* Sender) {
  if (LinkClosed()) {
    TalkRes = StatusNoLink;
    State = stWriteEntry;
    return;
  }
  if (TMxMessage* answer = InputQueue.GetMessage()) {
    ReceiveBuffer = answer->GetText();
    TMxMessage::Free(answer);
    if (!IsBusy(ReceiveBuffer)) ++FAnswers;
    CurrentDevice->SetLastSuccessETHCard(NumberOfCardTries);
  } else {
    ReceiveBuffer.clear();
    CurrentDevice->SetLastSuccessETHCard(0);
  }
  if (ReceiveBuffer.empty()) return NoAnswer();
  const bool tryLeft = NumberOfTries < CurrentDevice->NumberOfTries();
  if (static_cast<std::uint8_t>(ReceiveBuffer[0]) != SentCommand()) {
    // Left over from an earlier send. After the last try it is no answer either.
    if (tryLeft) return Resend();
    TalkRes = StatusNoAnswer;
    State = stWriteEntry;
    return;
  }
  TalkRes = ReceiveBuffer.size() > 1 ? static_cast<std::uint8_t>(ReceiveBuffer[1]) : 0;
  if (TalkRes == DriveStatusBusy) {
    // The link and the command byte stay: the real answer follows on the same queue. A
    // drive that names less than the time-out (0 seconds) still gets the time-out.
    const std::int64_t wait =
        ReceiveBuffer.size() > 2
            ? std::max<std::int64_t>(static_cast<std::uint8_t>(ReceiveBuffer[2]) * 1000LL, shortTimeout.load())
            : extendedTimeout.load();
    return Sender->WaitFor(&InputQueue, wait);
  }
  if (TalkRes == DriveStatusChecksumError && FRepeatChecksum && tryLeft) return Resend();
  if (FResynchronising) return EndResynchronising();
  State = stWriteEntry;
}

// N sends through each card, from the starting one to the last.
void TServerActor::NoAnswer() {
  TalkRes = StatusNoAnswer;
  if (NumberOfTries < CurrentDevice->NumberOfTries()) return Resend();
  if (ReadCards() && NumberOfCardTries < static_cast<int>(Cards.size()) - 1) {
    NumberOfTries = 0;
    CardName = Cards[++NumberOfCardTries].IPv6;
    return Resend();
  }
  State = stWriteEntry;
}

void TServerActor::Resend() { State = stSend; }

void TServerActor::WriteReplyEntry(TMxTask* Sender) {
  MessageWriter.PutCommand(IntToHexText(Pattern));
  MsgPutInt(TalkRes, MessageWriter);
  if (ReplyCarriesFrame(TalkRes)) MsgPutStr(ReceiveBuffer, MessageWriter);
  ReleaseCommandByte();
  if (CurrentDevice) Server->ReleaseLink(CurrentDevice, Sender);
  CurrentDevice = nullptr;
  State = stNextEntry;
}

// Answers that came after the one taken (a drive that answers twice, or the answer to
// an earlier send after a resend's) are counted. Unless one send got one answer, more
// may come: the answers are not told apart, and one that came may be a second answer
// while one to another send is still on its way.
void TServerActor::ReleaseCommandByte() {
  if (!ServiceAssigned) return;
  while (TMxMessage* late = InputQueue.GetMessage()) {
    if (!IsBusy(late->GetText())) ++FAnswers;
    TMxMessage::Free(late);
  }
  if (FSends > 1 || FAnswers != FSends) CurrentDevice->OweAnswers();
  CurrentDevice->ReleaseCurrentService(&InputQueue);
  ServiceAssigned = false;
  FSends = FAnswers = 0;
}

}  // namespace vt
