// Messages, the message pool, the dispatcher and message queues; see Messages.h.
#include "runtime/messages/Messages.h"

#include <algorithm>

#include "platform/Exceptions.h"
#include "runtime/objects/ProcessGlobal.h"

namespace vt {

namespace {

// The nodes this thread hands messages to now, innermost last.
thread_local std::vector<TMxMessageNode*> GDelivering;

TMxGlobal<TMxMessagePool> GMessagePool;
TMxGlobal<TMxMessageDispatcher> GDispatcher;

using TTaskLock = std::lock_guard<TMxTaskLock>;

}  // namespace

// ---- Messages and their pool ----

TMxMessage* TMxMessage::Create() {
  TMxMessagePool* pool = GMessagePool.Get();
  if (!pool) throw Exception("TMxMessage.Create: no message pool");
  return pool->GetMessage();
}

void TMxMessage::Free(TMxMessage* Msg) {
  // Ownership ends here: with a pool the object lives on for its next taker, without one it is
  // deleted.
  if (!Msg) return;
  if (TMxMessagePool* pool = GMessagePool.Get())
    pool->PutMessage(Msg);
  else
    delete Msg;
}

void TMxMessage::SetReceiver(std::uint16_t Ident, std::uint8_t Domain, std::uint8_t AInfo) {
  Receiver = {Ident, Domain};
  Info = AInfo;
  // TMxQueue::SendMessage reads this flag: a request makes the queue expect a reply, a reply does
  // not.
  FReply = false;
}

void TMxMessage::SetReceiverFromSender(const TMxMessage* Msg) {
  // Has to run before the request is freed, since PutMessage wipes its sender and info.
  Receiver = Msg->Sender;
  Info = Msg->Info;
  FReply = true;
}

void TMxMessage::Clear() { FBuffer.Clear(); }

void TMxMessage::AddByte(std::uint8_t B) { FBuffer.AddByte(B); }

void TMxMessage::Append(std::string_view Bytes) { FBuffer.Append(Bytes); }

AnsiString TMxMessage::GetText() const {
  std::lock_guard lock(ProtectStruct);
  return FBuffer.Text();
}

void TMxMessage::SetText(std::string_view Value) {
  std::lock_guard lock(ProtectStruct);
  FBuffer.Clear();
  FBuffer.Append(Value);
}

TMxMessage* TMxMessagePool::GetMessage() {
  TMxMessage* m = FreeMessages.Get();
  // A recycled message still carries the mark that PutMessage gave it; left set, the first queue
  // would refuse it.
  m->FLinked = false;
  return m;
}

void TMxMessagePool::PutMessage(TMxMessage* Msg) {
  // Catches a second Free as well as the Free of a message still in a queue, either of which would
  // break the list it is linked in.
  if (Msg->FLinked) throw Exception("TMxMessagePool.PutMessage: Message is in use");
  Msg->Clear();
  Msg->Sender = Msg->Receiver = {};
  Msg->Info = 0;
  Msg->FReply = false;
  // Marked before it enters the free list: from then on another thread may take it, and a later
  // write could mark a message already in use.
  Msg->FLinked = true;
  FreeMessages.Put(Msg);
}

void MxCreateMessagePool() { GMessagePool.Create("MxCreateMessagePool: pool already exists"); }

void MxFreeMessagePool() { GMessagePool.Free(); }

TMxMessagePool* MxMessagePool() { return GMessagePool.Get(); }

// ---- Nodes and the dispatcher ----

TMxMessageNode::~TMxMessageNode() {
  // Waits for deliveries on other threads, so OnMsgEvent is not destroyed while one of them runs
  // it.
  if (FDispatcher) FDispatcher->LogOffNode(this);
}

void TMxMessageNode::LogOn(TMxMessageDispatcher* ADispatcher, std::uint8_t Domain) {
  if (FDispatcher) throw Exception(std::string(ClassName()) + ".LogOn: node is already logged on");
  ADispatcher->LogOnNode(this, Domain);
  // Set after the log-on succeeded, so a domain conflict leaves the node logged off and its
  // destructor has nothing to undo.
  FDispatcher = ADispatcher;
}

void TMxMessageNode::LogOff() {
  if (!FDispatcher) throw Exception(std::string(ClassName()) + ".LogOff: node is not logged on");
  FDispatcher->LogOffNode(this);
  FDispatcher = nullptr;
}

void TMxMessageNode::MessageEvent(TMxMessage* Msg) {
  Msg->Receiver.Domain = 0;
  if (!OnMsgEvent) {
    TMxMessage::Free(Msg);  // nobody would ever take it
    throw Exception("TMxMessageNode: OnMsgEvent not assigned");
  }
  // From here the message belongs to the handler, which has to queue, send or free it.
  OnMsgEvent(Msg);
}

void TMxMessageNode::SendMessage(TMxMessage* Msg) {
  if (!FDispatcher) {
    TMxMessage::Free(Msg);  // a sent message is the sender's no more, whatever happens
    throw Exception(std::string(ClassName()) + ".SendMessage: node is not logged on");
  }
  // A domain node has no ident of its own and leaves the field as it is; replies reach it by
  // domain, which Receiver looks at first.
  if (FDomain == 0) Msg->Sender.Ident = FIdent;
  Msg->Sender.Domain = FDomain;
  FDispatcher->SendMessage(Msg);
}

TMxMessageNode* TMxMessageDispatcher::Receiver(const TMxMessage& Msg) const {
  TMxMessageNode* node = nullptr;
  if (Msg.Receiver.Domain != 0)
    node = DomainTable[Msg.Receiver.Domain];
  else if (Msg.Receiver.Ident < NodeList.size())
    node = NodeList[Msg.Receiver.Ident];
  // Counted under the same lock as the lookup. Otherwise a log-off could finish between the two
  // and the node be freed before its handler is called.
  if (node) ++node->FDeliveries;
  return node;
}

void TMxMessageDispatcher::SendMessage(TMxMessage* Msg) {
  TMxMessageNode* node;
  {
    std::lock_guard lock(ProtectTables);
    node = Receiver(*Msg);
  }
  if (!node) {
    // Read before Free, which clears the address of a pooled message.
    const bool domain = Msg->Receiver.Domain != 0;
    TMxMessage::Free(Msg);
    throw Exception(domain ? "Message receiver domain doesn't exist" : "Message receiver node doesn't exist");
  }
  GDelivering.push_back(node);
  try {
    node->MessageEvent(Msg);
  } catch (...) {
    // A handler that throws must give up its count too, or a later log-off of the node from
    // another thread would wait forever.
    DeliveryEnded();
    throw;
  }
  DeliveryEnded();
}

void TMxMessageDispatcher::DeliveryEnded() {
  // Deliveries nest when a handler sends, and end in reverse order, so the last entry is the one
  // ending now.
  TMxMessageNode* node = GDelivering.back();
  GDelivering.pop_back();
  if (!node) return;  // its own handler logged it off: it may be gone
  std::lock_guard lock(ProtectTables);
  --node->FDeliveries;
  if (FLogOffsWaiting > 0) FDeliveryEnded.notify_all();
}

// This thread's own deliveries to the node, which the log-off is part of, are not
// awaited: they end without the node.
void TMxMessageDispatcher::AwaitDeliveries(std::unique_lock<TMxBriefLock>& Lock, TMxMessageNode* Node) {
  // If a node's handler sends to its own node and the inner handler logs it off, own is 2. With
  // one more delivery on another thread FDeliveries is 3, and the wait ends when it falls to 2.
  const auto own = static_cast<int>(std::count(GDelivering.begin(), GDelivering.end(), Node));
  ++FLogOffsWaiting;
  FDeliveryEnded.wait(Lock, [&] { return Node->FDeliveries == own; });
  --FLogOffsWaiting;
  // The deliveries still open on this thread find a null entry below and no longer count down, so
  // the count is settled here; a node logged on again starts from 0.
  Node->FDeliveries = 0;
  std::replace(GDelivering.begin(), GDelivering.end(), Node, static_cast<TMxMessageNode*>(nullptr));
}

void TMxMessageDispatcher::LogOnNode(TMxMessageNode* Node, std::uint8_t Domain) {
  // Domain nodes live in their own table and are not part of FNodeCount, which the search for gaps
  // relies on.
  if (Domain != 0) {
    RegisterDomain(Domain, Node);
    Node->FIdent = 0;
    Node->FDomain = Domain;
    return;
  }
  std::lock_guard lock(ProtectTables);
  std::size_t ident = 0;
  // Fewer nodes than entries means there is a gap, so the loop is sure to stop inside the list.
  // With entries A, null, C the count is 2 of 3 and the new node gets ident 1.
  if (FNodeCount < static_cast<int>(NodeList.size())) {
    while (NodeList[ident]) ++ident;
    NodeList[ident] = Node;
  } else {
    ident = NodeList.size();
    NodeList.push_back(Node);
  }
  ++FNodeCount;
  Node->FIdent = static_cast<std::uint16_t>(ident);
  Node->FDomain = 0;
}

void TMxMessageDispatcher::LogOffNode(TMxMessageNode* Node) {
  // Two steps in fixed order: the node leaves its table first, so no new delivery can find it, and
  // then the running ones are awaited. The other way round, a new one could start after the wait.
  if (Node->FDomain != 0) {
    UnregisterDomain(Node->FDomain, Node);
  } else {
    std::lock_guard lock(ProtectTables);
    // A node that was never logged on has ident 0 as well, so the entry itself has to match.
    if (Node->FIdent >= NodeList.size() || NodeList[Node->FIdent] != Node)
      throw Exception("MessageDispatcher: node log off failed");
    NodeList[Node->FIdent] = nullptr;
    --FNodeCount;
  }
  std::unique_lock lock(ProtectTables);
  AwaitDeliveries(lock, Node);
  Node->FIdent = 0;
  Node->FDomain = 0;
}

void TMxMessageDispatcher::RegisterDomain(std::uint8_t Domain, TMxMessageNode* DomainNode) {
  std::lock_guard lock(ProtectTables);
  if (DomainTable[Domain]) throw Exception("RegisterDomain: domain ID conflict");
  DomainTable[Domain] = DomainNode;
}

void TMxMessageDispatcher::UnregisterDomain(std::uint8_t Domain, TMxMessageNode* DomainNode) {
  std::lock_guard lock(ProtectTables);
  if (DomainTable[Domain] != DomainNode) throw Exception("UnregisterDomain: domain not registered");
  DomainTable[Domain] = nullptr;
}

int TMxMessageDispatcher::NodeCount() const {
  std::lock_guard lock(ProtectTables);
  return FNodeCount;
}

void MxCreateMessageDispatcher() {
  GDispatcher.Create("MxCreateMessageDispatcher: dispatcher already exists");
}

void MxFreeMessageDispatcher() { GDispatcher.Free(); }

TMxMessageDispatcher* MxMessageDispatcher() { return GDispatcher.Get(); }

// ---- Queues ----

TMxQueue::~TMxQueue() {
  // The node goes first: once its deliveries on other threads have ended, no handler of it can put
  // a message in behind the loop that empties the queue.
  MessageNode.reset();
  while (TMxMessage* m = GetMessage()) TMxMessage::Free(m);
  Reset();
}

void TMxQueue::PutMessage(TMxMessage* Msg) {
  TTaskLock lock(MxTaskLock());
  if (Msg->FLinked) throw Exception("PutMessage Error");
  Msg->FLinked = true;
  Msg->Next = nullptr;
  if (Tail)
    Tail->Next = Msg;
  else
    Head = Msg;
  Tail = Msg;
  ++FMessageCount;
  FReplyDue = false;
  // The message stays in the list; the resumed task is told of success but not handed the message.
  if (TMxTask* oldest = OldestWaiting()) ResumeTask(oldest, eiSuccess);
}

TMxMessage* TMxQueue::GetMessage() {
  TTaskLock lock(MxTaskLock());
  TMxMessage* m = Head;
  if (!m) return nullptr;
  Head = m->Next;
  // PutMessage tells an empty queue by its null Tail; a stale one would link the next message
  // behind one already taken out.
  if (!Head) Tail = nullptr;
  m->Next = nullptr;
  m->FLinked = false;
  --FMessageCount;
  return m;
}

void TMxQueue::LogOn(std::uint8_t Domain) {
  // The handler keeps a bare pointer to the queue, which holds because the queue owns the node and
  // removes it before going.
  LogOn(Domain, [this](TMxMessage* Msg) { PutMessage(Msg); });
}

void TMxQueue::LogOn(std::uint8_t Domain, TMxMessageEvent HandOn) {
  if (MessageNode) throw Exception("TMxQueue.LogOn: Queue is already logged on");
  TMxMessageDispatcher* dispatcher = GDispatcher.Get();
  if (!dispatcher) throw Exception("TMxQueue.LogOn: no message dispatcher");
  auto node = std::make_unique<TMxMessageNode>();
  // Assigned before the log-on, because a message may arrive as soon as the node is in the table.
  node->OnMsgEvent = std::move(HandOn);
  node->LogOn(dispatcher, Domain);
  // Kept only now: if the log-on raises, the local node is destroyed and the queue still counts as
  // logged off.
  MessageNode = std::move(node);
}

void TMxQueue::LogOff() {
  if (!MessageNode) throw Exception("TMxQueue.LogOff: Queue is not logged on");
  // The node's destructor does the log-off; afterwards the queue may log on again, possibly under
  // another ident.
  MessageNode.reset();
}

void TMxQueue::SendMessage(TMxMessage* Msg) {
  if (!MessageNode) {
    TMxMessage::Free(Msg);  // as the dispatcher does with one it cannot deliver
    throw Exception("TMxQueue.SendMessage: Queue is not logged on");
  }
  // Before the send: the reply may be put in before it returns.
  if (!Msg->IsReply()) FReplyDue = true;
  MessageNode->SendMessage(Msg);
}

std::uint16_t TMxQueue::GetQueueIdent() const {
  if (!MessageNode) throw Exception("TMxQueue.QueueId: Queue is not logged on");
  // This is 0 for a queue logged on by domain, and also for the first node in the list.
  return MessageNode->Ident();
}

int TMxQueue::MessageCount() const {
  TTaskLock lock(MxTaskLock());
  return FMessageCount;
}

}  // namespace vt
