// The talk client; see TalkClient.h.
#include "comm/client/TalkClient.h"

#include <algorithm>
#include <map>

#include "comm/CommLimits.h"
#include "comm/client/TalkActor.h"
#include "comm/server/TalkMessages.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "runtime/coding/Conversions.h"
#include "runtime/messages/MessageCoding.h"
#include "runtime/objects/ProcessGlobal.h"

namespace vt {

namespace {

// Encodes the records of talk actors as entries of a request message and decodes the reply entries
// back into them. A record's header names its pattern by id and its service by serial, and both
// are looked up again at each use, so a record may outlive its service. Pattern kinds have to be
// registered before their records can pass in either direction. Listeners take frames from a
// service directly, without passing through the client.
TMxGlobal<TTalkClient> GTalkClient;

// Never freed: a service freed at exit, after the statics, still leaves the list.
std::map<std::uint64_t, TTalkServiceInterface*>& TalkServices() {
  static auto* services = new std::map<std::uint64_t, TTalkServiceInterface*>;
  return *services;
}

std::uint64_t NewSerial() {
  static std::uint64_t last = 0;
  // Counting starts at 1, which leaves 0 free to mean "no service" in a record header. Nothing
  // locks the counter, so services must be made on one thread.
  return ++last;
}

TServiceRecordHeader ReadHeader(const TTalkActor& Actor) {
  TServiceRecordHeader h;
  Actor.GetData(sizeof h, &h);
  return h;
}

}  // namespace

TTalkServiceInterface::TTalkServiceInterface() : FSerial(NewSerial()) { TalkServices().emplace(FSerial, this); }

// Delegation draws a fresh serial and lists the copy separately. With a copied FSerial, the copy's
// destructor would erase the original's entry.
TTalkServiceInterface::TTalkServiceInterface(const TTalkServiceInterface&) : TTalkServiceInterface() {}

TTalkServiceInterface::~TTalkServiceInterface() { TalkServices().erase(FSerial); }

TTalkServiceInterface* TTalkServiceInterface::WithSerial(std::uint64_t Serial) {
  const auto found = TalkServices().find(Serial);
  return found == TalkServices().end() ? nullptr : found->second;
}

TTalkClient::TTalkClient() = default;

TTalkClient::~TTalkClient() = default;

void TTalkClient::RegisterTalkPattern(TTalkPatternClass* APattern) {
  if (IsPatternRegistered(APattern))
    throw Exception(Format("%s.RegisterTalkPattern: %s is already registerd", ClassName(), APattern->ClassName()));
  // An id is one byte and 0 means unregistered, so the limit keeps the cast below from wrapping.
  if (PatternList.size() >= MaxTalkPatterns)
    throw Exception(Format("%s.RegisterTalkPattern: pattern list is full", ClassName()));
  PatternList.push_back(APattern);
  // The size after the push is the id: the first kind gets 1, the third gets 3. Reordering or
  // removing entries would invalidate ids already written into records.
  APattern->SetPatternId(static_cast<std::uint8_t>(PatternList.size()));
}

TTalkPatternClass* TTalkClient::GetTalkPattern(int APatternId) const {
  // With three kinds listed, ids 1 to 3 pass and id 3 reads index 2; the 0 of an unregistered kind
  // is refused.
  if (APatternId < 1 || APatternId > static_cast<int>(PatternList.size()))
    throw Exception(Format("%s.GetTalkPattern: no pattern with id %d", ClassName(), APatternId));
  return PatternList[APatternId - 1];
}

bool TTalkClient::IsPatternRegistered(const TTalkPatternClass* APattern) const {
  return std::find(PatternList.begin(), PatternList.end(), APattern) != PatternList.end();
}

std::unique_ptr<TTalkActor> TTalkClient::GetActor() {
  if (ActorList.empty()) return std::make_unique<TTalkActorImplementation>(this);
  std::unique_ptr<TTalkActor> actor = std::move(ActorList.back());
  ActorList.pop_back();
  return actor;
}

void TTalkClient::PutActor(std::unique_ptr<TTalkActor>& Actor) {
  // Both this check and Clear come before the move, so a throw leaves the actor with the caller.
  // The cast of an empty pointer gives null, so that is refused too.
  if (!dynamic_cast<TTalkActorImplementation*>(Actor.get())) throw Exception("wrong actor class type");
  Actor->Clear();
  ActorList.push_back(std::move(Actor));
}

void TTalkClient::PutRequestData(TTalkActor& Actor, TMessageWriter& Writer) {
  const TServiceRecordHeader h = ReadHeader(Actor);
  // Looked up first: a record of a kind that is not registered writes nothing.
  const TTalkPatternClass* pattern = GetTalkPattern(h.TalkPat);
  if (!h.TalkSrv) throw Exception(Format("%s.PutRequestData: record without talk service", ClassName()));
  const TTalkServiceInterface* service = TTalkServiceInterface::WithSerial(h.TalkSrv);
  if (!service) throw Exception(Format("%s.PutRequestData: the record's talk service went", ClassName()));
  Writer.PutCommand(IntToHexText(h.TalkPat));
  MsgPutInt(service->PortHandle(), Writer);
  std::string frame;
  // A raw record starts with an empty frame, because its pattern supplies the command byte itself.
  if (h.TalkIdt != RawFrameTalkId) frame += static_cast<char>(h.TalkIdt);
  pattern->SetRequestFrameData(Actor, frame);
  MsgPutStr(frame, Writer);
}

void TTalkClient::GetResponseData(TMessageReader& Reader, TTalkActor& Actor) {
  TServiceRecordHeader h = ReadHeader(Actor);
  const AnsiString command = Reader.GetCommand();
  if (command.empty()) return;
  // An entry is matched to the record by pattern id alone, so the caller must step through the
  // records in the order of the entries.
  if (Hex32ToInt(command) != h.TalkPat) throw Exception("TServicePattern.GetResponseData: wrong pattern id");
  const auto status = static_cast<std::uint8_t>(MsgGetInt(Reader));
  const bool framed = ReplyCarriesFrame(status);
  // The frame is read even if the service is gone, so that the reader stands at the next entry
  // afterwards.
  const std::string frame = framed ? MsgGetStr(Reader) : std::string();
  if (framed && TTalkServiceInterface::WithSerial(h.TalkSrv))
    return GetTalkPattern(h.TalkPat)->GetResponseFrameData(frame, Actor);
  // No frame, or none that can be read: the data part keeps what it was put with.
  h.TalkRes = framed ? StatusNoLink : status;
  // h is a copy, so the new status has to be written back; the size confines the write to the
  // header.
  Actor.SetData(sizeof h, &h);
}

TTalkClient* TalkClient() { return GTalkClient.Get(); }

void CreateTalkClient() { GTalkClient.Create("CreateTalkClient: talk client already exists"); }

void FreeTalkClient() { GTalkClient.Free(); }

// ---- Listeners ----

TTalkListener::~TTalkListener() {
  // RemoveListener may throw, and an exception leaving a destructor would end the program.
  try {
    Disconnect();
  } catch (...) {
  }
}

void TTalkListener::Connect(TTalkServiceInterface* ATalkService) {
  Disconnect();
  // Joined before the pointer is set: if this throws, a later Disconnect does not try to leave a
  // service that never took the listener.
  ATalkService->AddListener(this);
  FTalkService = ATalkService;
}

void TTalkListener::Disconnect() {
  if (!FTalkService) return;
  TTalkServiceInterface* service = FTalkService;
  // Cleared before the call, so a repeated Disconnect does nothing even if RemoveListener throws.
  FTalkService = nullptr;
  service->RemoveListener(this);
}

void TTalkListener::DoMessage(const std::string& Frame) {
  if (OnMessage) OnMessage(Frame, Info);
}

}  // namespace vt
