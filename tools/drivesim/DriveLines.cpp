// The drives on their lines; see DriveLines.h.
#include "DriveLines.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "FrameLog.h"

namespace drivesim {

namespace {

// On the pseudo-terminal a frame is this byte, the payload's length, the payload's sum, then the
// payload. Nothing is escaped, so 0xA5 may also occur inside a payload; only the length tells
// where a frame ends.
constexpr std::uint8_t LineFrameStart = 0xA5;
// Pieces of a split write leave this far apart: far below any inter-byte gap a client
// would take for the end of a frame, but enough for it to read them separately.
constexpr auto SplitGap = std::chrono::milliseconds(2);
// A partial request whose next byte is this late is dropped, as the program's receiver
// drops a partial answer: a stray start byte costs one request, not the next 255 bytes.
constexpr auto FrameGap = std::chrono::milliseconds(100);

// Reads errno, so call it straight after the failed call, or set errno first where the call leaves
// it alone.
[[noreturn]] void Die(const std::string& What) {
  std::fprintf(stderr, "drivesim: %s: %s\n", What.c_str(), std::strerror(errno));
  std::exit(1);
}

// The sum runs modulo 256 over the payload alone, without start byte and length: 88 89 adds up to
// 0x111 and gives 0x11.
std::uint8_t Sum(std::string_view Bytes) {
  std::uint8_t s = 0;
  for (unsigned char c : Bytes) s = static_cast<std::uint8_t>(s + c);
  return s;
}

// SumOffset 0 gives a valid frame, 1 a wrong sum: payload 01 00 becomes A5 02 01 01 00, or A5 02
// 02 01 00. The length has one byte, so a payload may have at most 255 bytes.
std::string Frame(std::string_view Payload, std::uint8_t SumOffset) {
  std::string f{static_cast<char>(LineFrameStart), static_cast<char>(Payload.size()),
                static_cast<char>(Sum(Payload) + SumOffset)};
  return f.append(Payload);
}

}  // namespace

// ---- Every line ----

TDrive::TDrive(std::string Name, const TOptions& Options, TEventLoop& Loop)
    : FName(std::move(Name)), FOptions(Options), FFaults(Options.Faults), FLoop(Loop), FModel(Options, FName) {
  if (FFaults.UnsolicitedMs > 0)
    FLoop.At(TClock::now() + std::chrono::milliseconds(FFaults.UnsolicitedMs), [this] { Unsolicited(); });
}

namespace {

}  // namespace

// SetControl turns the text into settings and one-shot flags; the rest carries out the flags. Each
// is taken with std::exchange, which resets it, so a later Set does not repeat the action. A text
// that SetControl refuses ends here with false, before any flag is looked at.
bool TDrive::Set(const std::string& NameValue, std::string& Error) {
  if (!SetControl(FFaults, FModel.State(), NameValue, Error)) return false;
  // The clock's epoch lies before any request's ready time, so the silence after a reboot ends at
  // once.
  if (std::exchange(FFaults.WakeNext, false)) FSilentUntil = {};
  FModel.TakeLogControls();
  if (std::exchange(FFaults.LogRequestsNext, false))
    LogFrame(FName, "requests " + std::to_string(FOperationRequests), "");
  if (std::exchange(FModel.State().LogCountsNext, false))
    for (const auto& [kind, count] : FCounts) LogFrame(FName, "count " + kind + ": " + std::to_string(count), "");
  // Pokes go in before the memory range is logged, so a dump asked for along with them shows the
  // new bytes.
  for (const auto& [address, bytes] : std::exchange(FModel.State().Pokes, {})) FModel.Poke(address, bytes);
  if (const auto range = std::exchange(FModel.State().LogMemoryNext, std::nullopt)) {
    char what[24];
    std::snprintf(what, sizeof what, "memory %08X", range->Address);
    LogFrame(FName, what, FModel.Memory(*range));
  }
  if (std::exchange(FModel.State().SafetyDumpNext, false)) FModel.DumpSafety();
  if (std::exchange(FModel.State().MeasurementDumpNext, false)) LogFrame(FName, FModel.DumpMeasurement(), "");
  if (std::exchange(FModel.State().RebootNow, false)) {
    FModel.Reboot();
    LogFrame(FName, "reboot", "");
  }
  if (std::exchange(FModel.State().CurvesDumpNext, false))
    for (const std::string& line : FModel.DumpCurves()) LogFrame(FName, line, "");
  if (std::exchange(FModel.State().MotorMemory.DumpNext, false))
    for (const std::string& line : FModel.State().MotorMemory.Dump()) LogFrame(FName, line, "");
  if (std::exchange(FModel.State().TableDumpNext, false))
    for (const std::string& line : FModel.DumpCommandTable()) LogFrame(FName, line, "");
  if (std::exchange(FModel.State().Logs.DumpNext, false))
    for (const auto& [name, bytes] : FModel.DumpLogs()) LogFrame(FName, name, bytes);
  if (std::exchange(FModel.State().LogValuesNext, false)) {
    FModel.RefreshMotion();
    FModel.Parameters().ForEachValue([this](std::uint16_t UPID, const std::string& Stored, const std::string& Working) {
      char name[16];
      std::snprintf(name, sizeof name, "value %04X", UPID);
      LogFrame(FName, std::string(name) + " stored", Stored);
      LogFrame(FName, std::string(name) + " working", Working);
    });
  }
  return true;
}

namespace {

// The Ethernet scan's datagrams: 05, the group's two bytes, the kind.
bool IsScanRequest(std::string_view Payload, std::uint8_t Kind) {
  // The size is compared first, so the bytes are only indexed in a request of the full length.
  return Payload.size() == ScanRequestSize && static_cast<std::uint8_t>(Payload[0]) == ScanCommand &&
         static_cast<std::uint8_t>(Payload[3]) == Kind;
}

}  // namespace

// The order of the stages matters: the request is counted, then silence and reboots are checked,
// then the faults that keep it from the drive, and only then does the model see it. A request that
// gets no answer has therefore still been counted.
void TDrive::Request(std::string_view Payload, TClock::time_point ReadyAt) {
  LogFrame(FName, "in", Payload);
  // The code below reads the command from Payload[0]. An empty payload, as a zero length frame
  // brings, is logged but neither counted nor answered.
  if (Payload.empty()) return;
  // Parameter telegrams count by their mode: a list read apart from a single one.
  const bool byMode = Payload.size() > 1 && (Payload[0] == '\x88' || Payload[0] == '\x89');
  char kind[8];
  std::snprintf(kind, sizeof kind, byMode ? "%02X %02X" : "%02X", static_cast<std::uint8_t>(Payload[0]),
                byMode ? static_cast<std::uint8_t>(Payload[1]) : 0);
  ++FCounts[kind];
  TFaults& f = FFaults;
  ++FRequests;
  // A status poll is no request of an operation: fault-at and its count pass it by.
  const bool poll = static_cast<std::uint8_t>(Payload[0]) == StatusCommand;
  if (!poll) ++FOperationRequests;
  // The time compared is when the request is complete on the line, not when this code runs, so one
  // that ends after the silence is served.
  if (ReadyAt < FSilentUntil) return LogFrame(FName, "silent (rebooting)", Payload);
  // Tested for equality, so it strikes at one request number only; later requests have higher
  // numbers. The request that triggers the reboot gets no answer.
  if (f.RebootAfter > 0 && FRequests == f.RebootAfter) {
    FModel.Reboot();
    FSilentUntil = ReadyAt + std::chrono::milliseconds(f.RebootForMs);
    return LogFrame(FName, "reboot", Payload);
  }
  // NextFault stands last, so it is not asked when one of the other two conditions already
  // silences the request.
  if (f.Silent || Every(f.SilentEvery, FRequests) || NextFault(f.SilentNext)) return LogFrame(FName, "silent", Payload);
  // FaultAt counts down over the requests that get this far: set to 3, it goes to 2, then 1, and
  // the third request plays the fault. Polls leave it alone.
  if (!poll && f.FaultAt > 0 && --f.FaultAt == 0) {
    FFaultNow = std::exchange(f.FaultKind, {});
    LogFrame(FName, "fault " + FFaultNow, Payload);
    // A fault played here is finished. "drop", "short" and "damage" stay in FFaultNow until the
    // model has answered.
    if (FaultBeforeTheDrive(Payload, ReadyAt)) return FFaultNow.clear();
  }
  if (IsScanRequest(Payload, ScanKindScan)) {
    // Scan answers go straight to Reply: they get the common delay, but none of the faults that
    // Answer plays.
    if (auto answer = FModel.ScanAnswer(Payload, f.AnotherInstance)) Reply(std::move(*answer), ReadyAt);
    return;
  }
  if (IsScanRequest(Payload, ScanKindBlink)) LogFrame(FName, "blink", Payload);
  // With "drop" the model has already carried out the request and only its answer is lost, unlike
  // "silent", where the model never sees it.
  auto answer = FModel.Answer(Payload);
  const std::string fault = std::exchange(FFaultNow, {});
  if (!answer || fault == "drop") return;
  // The frame is built later from the shortened payload, so its length and sum are right and only
  // the content lacks its last byte.
  if (fault == "short") answer->pop_back();
  // Send uses this up on the next numbered reply. If Answer sends a busy reply first, that one is
  // damaged and not the final answer.
  FDamageNext = fault == "damage";
  Answer(std::move(*answer), ReadyAt + std::chrono::milliseconds(std::exchange(FModel.State().AnswerDelayNextMs, 0)));
}

// The faults of fault-at that keep the request from the drive; true when it played one.
bool TDrive::FaultBeforeTheDrive(std::string_view Payload, TClock::time_point ReadyAt) {
  // The answer is the request's command byte and a status. It goes through Reply, so the faults in
  // Answer do not alter it.
  if (FFaultNow == "refuse" || FFaultNow == "ee") {
    Reply(std::string{Payload[0], static_cast<char>(FFaultNow == "ee" ? StatusChecksumError : StatusError)}, ReadyAt);
  } else if (FFaultNow == "silent") {
    FSilentUntil = ReadyAt + std::chrono::milliseconds(FFaults.FaultSilentMs);
  } else if (FFaultNow == "lost") {
    // Unlike "silent", this has no end time: the drive stays mute until the Silent setting is
    // cleared.
    FFaults.Silent = true;
  } else if (FFaultNow == "reboot") {
    FModel.Reboot();
    FSilentUntil = ReadyAt + std::chrono::milliseconds(FFaults.RebootForMs);
  } else {
    return false;
  }
  return true;
}

// Later steps override earlier ones: a set ErrorStatus also replaces the status of a checksum
// error, and the other-instance answer replaces the whole text. The command is saved first, so a
// changed command byte does not carry over into the busy reply.
void TDrive::Answer(std::string Answer, TClock::time_point ReadyAt) {
  TFaults& f = FFaults;
  const char command = Answer[0];
  if (NextFault(f.ChecksumErrorNext)) Answer = {command, static_cast<char>(StatusChecksumError)};
  if (NextFault(f.WrongCommandNext)) Answer[0] = static_cast<char>(command + 1);
  if (f.ErrorStatus >= 0) Answer[1] = static_cast<char>(f.ErrorStatus);
  if (f.AnotherInstance && command == '\x01') Answer = {command, static_cast<char>(StatusAnotherInstance)};
  if (NextFault(f.LateNext)) ReadyAt += std::chrono::milliseconds(f.LateMs);
  // A busy drive replies twice: at once with the busy status, then with the real answer. With
  // BusyForMs 500 and DelayMs 20 they are due 20 ms and 520 ms after ReadyAt. The seconds byte is
  // left out when BusySeconds is negative.
  if (NextFault(f.BusyNext)) {
    std::string busy{command, static_cast<char>(StatusBusy)};
    if (f.BusySeconds >= 0) busy += static_cast<char>(f.BusySeconds);
    Reply(busy, ReadyAt);
    ReadyAt += std::chrono::milliseconds(f.BusyForMs);
  }
  // A drive that answers twice sends the copy right behind the answer.
  Reply(std::move(Answer), ReadyAt, NextFault(f.DuplicateNext) ? 2 : 1);
}

// Such a request never reaches the model and does not move the request counters. Without a payload
// there is no command byte to send back, so nothing is answered.
void TDrive::ChecksumError(std::string_view Payload, TClock::time_point ReadyAt) {
  LogFrame(FName, "in (checksum error)", Payload);
  if (Payload.empty() || ReadyAt < FSilentUntil || FFaults.Silent) return;
  Reply(std::string{Payload[0], static_cast<char>(StatusChecksumError)}, ReadyAt);
}

// A drive serves one request after the other: an answer never overtakes an earlier one,
// even when the delay was shortened in between.
void TDrive::Reply(std::string Answer, TClock::time_point ReadyAt, int Copies) {
  // If the delay drops from 200 ms to 0, a request ready at 50 ms is still due at 200 ms, behind
  // the one from 0 ms. The number from FAnswers, which starts at 1 and also counts busy and error
  // replies, drives the faults that strike every so many answers.
  FLastDue = std::max(FLastDue, ReadyAt + std::chrono::milliseconds(FFaults.DelayMs));
  Send(Answer, FLastDue, ++FAnswers, Copies);
}

void TDrive::Unsolicited() {
  // Each run schedules the next, so returning here ends the chain.
  if (FFaults.UnsolicitedMs <= 0) return;  // switched off while it ran
  const std::string frame{'\xF0', '\x00', static_cast<char>(++FUnsolicited)};
  // The counter byte moves on even while the drive is silent, so the gap shows in the next frame.
  // Answer number 0 keeps the answer faults off this frame.
  if (TClock::now() >= FSilentUntil && !FFaults.Silent) Send(frame, TClock::now(), 0, 1);
  FLoop.At(TClock::now() + std::chrono::milliseconds(FFaults.UnsolicitedMs), [this] { Unsolicited(); });
}

// ---- Pseudo-terminal ----

TPtyDrive::TPtyDrive(std::string Name, const TOptions& Options, TEventLoop& Loop)
    : TDrive(std::move(Name), Options, Loop) {
  // Non-blocking, so a full terminal buffer cannot hold up the event loop.
  FMaster = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (FMaster < 0 || grantpt(FMaster) < 0 || unlockpt(FMaster) < 0) Die("posix_openpt");
  // ptsname returns a static buffer that a later call overwrites, so the path is copied.
  FSlavePath = ptsname(FMaster);
  // The drive keeps its own descriptor on the client's side, so the terminal and its raw mode last
  // while clients come and go, and reading the master does not fail when none is connected.
  FSlave = open(FSlavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (FSlave < 0) Die(FSlavePath);
  termios t{};
  tcgetattr(FSlave, &t);
  cfmakeraw(&t);  // no echo, no CR/LF change: the client may open it as it is
  tcsetattr(FSlave, TCSANOW, &t);
  FLoop.Watch(FMaster, [this] { Read(); });
}

TPtyDrive::~TPtyDrive() {
  close(FSlave);
  close(FMaster);
}

TClock::duration TPtyDrive::ByteTime() const {
  if (FOptions.Baud == 0) return TClock::duration::zero();
  // Ten bits a byte, with start and stop bit: 9600 baud gives 1,041,666 ns. Baud 0 means the line
  // takes no time.
  return std::chrono::duration_cast<TClock::duration>(std::chrono::nanoseconds(10'000'000'000LL / FOptions.Baud));
}

void TPtyDrive::Read() {
  char buffer[4096];
  const ssize_t n = read(FMaster, buffer, sizeof buffer);
  if (n <= 0) return;
  const TClock::time_point now = TClock::now();
  // Checked before the new bytes are appended, so they start a fresh frame instead of filling up
  // the stale one.
  if (!FInput.empty() && now - FLastInput > FrameGap) {
    LogFrame(FName, "in (partial frame dropped)", FInput);
    FInput.clear();
  }
  FLastInput = now;
  // The bytes took their time on the line: a request is whole when its last byte is in.
  FLineInFree = std::max(FLineInFree, now) + n * ByteTime();
  FInput.append(buffer, n);
  TakeFrames(FLineInFree);
}

// Takes every complete frame out of FInput and leaves an incomplete one for the next Read. A5 02
// 11 88 needs one more byte; once 89 arrives, the sum 0x11 matches and 88 89 goes to Request.
void TPtyDrive::TakeFrames(TClock::time_point ReadyAt) {
  for (;;) {
    const auto start = FInput.find(static_cast<char>(LineFrameStart));
    // Without a start byte nothing here can become a frame, so all of it goes; otherwise just the
    // bytes before the start byte do.
    if (start == std::string::npos) return FInput.clear();
    FInput.erase(0, start);
    if (FInput.size() < 3) return;
    const std::size_t length = static_cast<std::uint8_t>(FInput[1]);
    if (FInput.size() < 3 + length) return;
    const std::string payload = FInput.substr(3, length);
    const bool good = Sum(payload) == static_cast<std::uint8_t>(FInput[2]);
    // Removed whole even when the sum is wrong, so the search goes on behind this frame and not
    // inside its payload.
    FInput.erase(0, 3 + length);
    if (good)
      Request(payload, ReadyAt);
    else
      ChecksumError(payload, ReadyAt);
  }
}

void TPtyDrive::Send(const std::string& Payload, TClock::time_point Due, int AnswerNumber, int Copies) {
  const TFaults& f = FFaults;
  const bool answer = AnswerNumber > 0;
  if (answer && Every(f.StrayStartEvery, AnswerNumber)) {
    LogFrame(FName, "out (stray start byte)", std::string(1, static_cast<char>(LineFrameStart)));
    Write(std::string(1, static_cast<char>(LineFrameStart)), Due);
  }
  if (answer && Every(f.ZeroFrameEvery, AnswerNumber)) {
    LogFrame(FName, "out (zero length frame)", "");
    Write(Frame("", 0), Due);
  }
  // An unsolicited frame leaves FDamageNext set, so the damage waits for an answer.
  const bool badSum = answer && (Every(f.BadSumEvery, AnswerNumber) || std::exchange(FDamageNext, false));
  std::string frames;
  for (int i = 0; i < Copies; ++i) {
    frames += Frame(Payload, badSum ? 1 : 0);
    LogFrame(FName, badSum ? "out (wrong sum)" : answer ? "out" : "out (unsolicited)", Payload);
  }
  // Three header bytes, one payload byte and a rest need at least five bytes; shorter output goes
  // in one piece. Copies are already joined here, so a second one travels in the last piece.
  if (!f.SplitWrites || frames.size() < 5) return Write(frames, Due);
  // The header, one payload byte, the rest.
  Write(frames.substr(0, 3), Due);
  Write(frames.substr(3, 1), Due + SplitGap);
  Write(frames.substr(4), Due + 2 * SplitGap);
}

void TPtyDrive::Write(std::string Bytes, TClock::time_point Due) {
  // Output queues behind what is still on the line, so pieces neither overlap nor overtake each
  // other. The bytes are written together when the last would have arrived: 20 bytes at 9600 baud,
  // about 20.8 ms after the start.
  const TClock::time_point start = std::max(Due, FLineOutFree);
  FLineOutFree = start + static_cast<long>(Bytes.size()) * ByteTime();
  FLoop.At(FLineOutFree, [this, bytes = std::move(Bytes)] {
    // Nobody reading: the bytes are lost, as on a line without a listener.
    [[maybe_unused]] auto n = write(FMaster, bytes.data(), bytes.size());
  });
}

// ---- UDP ----

TUdpDrive::TUdpDrive(std::string Name, const TOptions& Options, TEventLoop& Loop, bool Ipv6,
                     const std::string& Address, std::uint16_t Port)
    : TDrive(std::move(Name), Options, Loop), FIpv6(Ipv6), FAddress(Address) {
  FSocket = socket(Ipv6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (FSocket < 0) Die("socket");
  sockaddr_storage address{};
  socklen_t size;
  if (Ipv6) {
    auto& a = reinterpret_cast<sockaddr_in6&>(address);
    a.sin6_family = AF_INET6;
    // IPv6 binds to the loopback address whatever Address says; Address then only appears in
    // Describe.
    a.sin6_addr = in6addr_loopback;
    a.sin6_port = htons(Port);
    size = sizeof a;
  } else {
    auto& a = reinterpret_cast<sockaddr_in&>(address);
    a.sin_family = AF_INET;
    if (inet_pton(AF_INET, Address.c_str(), &a.sin_addr) != 1) {
      // inet_pton reports a malformed address by returning 0 without setting errno, so Die needs
      // it set here.
      errno = EINVAL;
      Die(Address);
    }
    a.sin_port = htons(Port);
    size = sizeof a;
  }
  if (bind(FSocket, reinterpret_cast<sockaddr*>(&address), size) < 0) Die("bind");
  // getsockname expects the buffer's capacity in size and overwrites it with the length used.
  // Reading the port back matters for port 0, where the system picks one.
  size = sizeof address;
  getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &size);
  FPort = ntohs(Ipv6 ? reinterpret_cast<sockaddr_in6&>(address).sin6_port
                     : reinterpret_cast<sockaddr_in&>(address).sin_port);
  FLoop.Watch(FSocket, [this] { Read(); });
}

TUdpDrive::~TUdpDrive() { close(FSocket); }

std::string TUdpDrive::Describe() const {
  return (FIpv6 ? "udp6 " : "udp4 ") + FAddress + " " + std::to_string(FPort);
}

void TUdpDrive::Read() {
  char buffer[65536];
  sockaddr_storage from{};
  socklen_t size = sizeof from;
  const ssize_t n = recvfrom(FSocket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
  // A length of 0 is a valid empty datagram, not an error: its sender still becomes the peer,
  // though Request does not answer it.
  if (n < 0) return;
  // The raw address of the latest sender; answers and unsolicited datagrams go there.
  FPeer.assign(reinterpret_cast<const char*>(&from), size);
  Request(std::string_view(buffer, n), TClock::now());
}

void TUdpDrive::Send(const std::string& Payload, TClock::time_point Due, int AnswerNumber, int Copies) {
  if (FPeer.empty()) return;  // nobody asked yet
  // A datagram has no frame sum: its damage shows as another command byte.
  const bool damaged = AnswerNumber > 0 && std::exchange(FDamageNext, false);
  std::string sent = Payload;
  if (damaged) sent[0] = static_cast<char>(sent[0] + 1);
  for (int i = 0; i < Copies; ++i)
    LogFrame(FName, damaged ? "out (damaged)" : AnswerNumber > 0 ? "out" : "out (unsolicited)", sent);
  // The peer is captured now, so a datagram from another client before Due does not redirect this
  // answer. The payload is captured too, as the caller's string is gone by then.
  FLoop.At(Due, [this, Payload = std::move(sent), Copies, peer = FPeer] {
    // All copies share this one buffer description. The const_casts only satisfy the C structures;
    // sending does not write to the data.
    iovec data{const_cast<char*>(Payload.data()), Payload.size()};
    std::vector<mmsghdr> messages(Copies);
    for (mmsghdr& m : messages) {
      m.msg_hdr.msg_name = const_cast<char*>(peer.data());
      m.msg_hdr.msg_namelen = static_cast<socklen_t>(peer.size());
      m.msg_hdr.msg_iov = &data;
      m.msg_hdr.msg_iovlen = 1;
    }
    // In one call: the copies leave back to back.
    sendmmsg(FSocket, messages.data(), static_cast<unsigned>(Copies), 0);
  });
}

}  // namespace drivesim
