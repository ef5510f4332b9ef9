// A request executor of the talk server. It takes one request message from the
// server's request queue, and for each entry obtains the device link, resynchronises it
// when the drive still owes answers of the entry's command, sends the frame, waits for
// the answer, sends again on silence, on a mismatched answer or (when the user wants it)
// on a drive checksum error, waits longer while the drive answers busy, walks the
// computer's network cards while the drive stays silent, and writes one reply entry. The
// reply goes back to the requester once every entry is done.
//
// Threads: a task of its lane's scheduler; it reaches other threads only through
// queues and the link's semaphore, and the link's routing under the link's lock.
#pragma once

#include <cstdint>
#include <string>

#include "comm/ports/CardList.h"
#include "runtime/messages/MessageCoding.h"
#include "runtime/messages/Messages.h"
#include "runtime/tasks/Tasks.h"

namespace vt {

class TTalkDevice;
class TTalkServer;

class TServerActor {
 public:
  // Takes requests from ARequestQueue (its lane's) and sends replies through
  // AReplyQueue (the server's logged-on address).
  TServerActor(TMxQueue* ARequestQueue, TMxQueue* AReplyQueue, TTalkServer* AServer, TMxScheduler* AScheduler,
               int ALane);
  ~TServerActor();
  TServerActor(const TServerActor&) = delete;
  TServerActor& operator=(const TServerActor&) = delete;

 private:
  enum TState : std::uint8_t {
    stWaitForRequest,  // 0
    stSendReply,       // 1
    stNextEntry,       // 2
    stSend,            // 3
    stEvaluate,        // 4
    stWriteEntry,      // 5
  };

  void Execute(TMxTask* Sender);
  void Step(TMxTask* Sender);
  void TakeRequest(TMxTask* Sender);
  void SendReply();
  void NextEntry(TMxTask* Sender);
  std::uint8_t ObtainLink(TMxTask* Sender);
  void ChooseCard();
  bool SendsThroughCards() const;
  // Reads this entry's card list once; false for an IPv6 link when the computer has none.
  bool ReadCards();
  void Send(TMxTask* Sender);
  // Assigns the command byte of this entry's next sends on the link.
  void AssignCommandByte();
  // The command byte of the frame this entry sends now.
  std::uint8_t SentCommand() const;
  // The drive answered the login sent to resynchronise the link.
  void EndResynchronising();
  void Evaluate(TMxTask* Sender);
  void NoAnswer();
  void Resend();
  void WriteReplyEntry(TMxTask* Sender);
  // Counts the answers still queued and tells the link those still missing.
  void ReleaseCommandByte();
  // The link was closed while this executor owned it or waited for it.
  bool LinkClosed() const;

  TState State = stWaitForRequest;
  TMxQueue* const RequestQueue;
  TMxQueue* const ReplyQueue;
  TTalkServer* const Server;
  const int Lane;
  TMessageReader MessageReader;  // the request
  TMessageWriter MessageWriter;  // the reply
  TMxQueue InputQueue;           // the answers; not logged on
  TMxTask Task;
  TTalkDevice* CurrentDevice = nullptr;
  // Whether the link routes answers of Service to InputQueue.
  bool ServiceAssigned = false;
  std::int32_t Pattern = 0;
  std::int32_t Device = 0;
  std::uint8_t Service = 0;
  std::uint8_t TalkRes = 0;
  bool FRepeatChecksum = false;
  std::string SendBuffer;
  std::string ReceiveBuffer;
  int NumberOfTries = 0;
  // The sends with the command byte now assigned and the answers to them so far (busy
  // answers not counted).
  int FSends = 0;
  int FAnswers = 0;
  // Whether the entry sends logins until the drive answers one, to resynchronise the link.
  bool FResynchronising = false;
  int NumberOfCardTries = 0;
  TNetworkCardList Cards;  // this entry's copy, once read
  bool FCardsRead = false;
  AnsiString CardName;
};

}  // namespace vt
