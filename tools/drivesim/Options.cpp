// drivesim's command line; see Options.h.
#include "Options.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <stdexcept>
#include <string_view>

namespace drivesim {

namespace {

// Turns name=value texts into settings of the simulated drives. A table maps names to setters that
// parse the value and store it through references into the options, faults or state, so a table
// must not outlive those objects. ParseOptions builds the full table and applies the arguments
// from left to right, then checks the combination; SetControl builds the smaller table of faults
// and state for a change at run time. Parsers report a bad value by std::invalid_argument, which
// Apply turns into a message: fatal through Fail at the start, handed back to the caller at run
// time.
const char* const Usage = R"(usage: drivesim [drives] [options]
Drives (each may be given several times; at least one):
  --pty[=LINK]       a drive on a new pseudo-terminal (its path is printed); with LINK
                     a symbolic link there points to it until drivesim ends
  --udp4[=[ADDR:]PORT]  a drive on UDP 127.0.0.1 or another loopback address ADDR
                     (port 0 or none: the system chooses)
  --udp6[=PORT]      a drive on UDP ::1
A UDP drive also answers the Ethernet scan (05 <group low> <group high> 00, FFFF all
groups) with its identity, for its group only, and logs a blink (05 FF FF 01) as "blink":
  --mac=N            its MAC address (default 0x0050C2000001)
  --group=N          its drive group (default 0)
Printed on stdout: "pty PATH", "udp4 ADDR PORT", "udp6 ::1 PORT" per drive, then "ready".
Login answer:
  --protocol=N --addr-size=2|3|4 --data-size=2|4 --increment=N --max-buffer=N
  --processor-type=N --device-type=N --device-version=N --flash-type=N --flash-base=N
  --device-string=TEXT --command-set=N (-1: none)
Firmware:
  --release=TEXT     the release text at A2001F48 (default "VX2 4.1.0 Sim")
  --user-password=TEXT --service-password=TEXT
                     the passwords of the users USER and SERVICE, parameters 0CC0
                     and 0CC5 (default "user", "service")
  --no-passwords     a firmware without the password parameters
  --firmware=older|current|procmon
                     the older release of the sample firmware (its servo application
                     3.1, bundled in Firmware/OlderReleases), the current one, or the
                     process-monitor application ("ApplSwProcMon1.0", tree
                     VXAPPROCMON_VX2_V1S0_0) in place of the servo application, with
                     its last press curve at 2003C000 (16000 bytes) and 88060000
                     (64000 bytes); change=UPID:VALUE sets its window results (3623,
                     3700-37F0) and curve length (3810), values=1 logs its windows
Line:
  --baud=N           pace the pseudo-terminal at N baud, 10 bits per byte, both ways
                     (a partial request frame is dropped after 100 ms without a byte)
  --spin-us=US       stay awake for the last US microseconds before each answer is due,
                     so that a paced line keeps its time as a drive's does (a process
                     woken at the time can be hundreds of microseconds late); costs
                     processor time: for benchmarks
Faults ("every N" counts requests from the Nth on, "next N" the next N requests):
  --silent-every=N --delay=MS --bad-sum-every=N --split-writes --stray-a5-every=N
  --zero-frame-every=N --unsolicited=MS --reboot-after=N --reboot-for=MS
                               (answers leave in the order of their requests: one
                               delayed answer delays those after it)
  --silent-next=N              no answer
  --busy-next=N --busy-seconds=S --busy-for=MS
                               first the busy answer <cmd> 01 S (S -1: <cmd> 01), the
                               answer MS later (default S 1, MS 500)
  --ee-next=N                  the answer <cmd> EE (the drive saw a wrong sum)
  --wrong-command-next=N       the answer with another command byte (<cmd> + 1)
  --duplicate-next=N           the answer twice
  --late-next=N --late-ms=MS   the answer MS later (default 1000), past any time-out;
                               the answers after it wait behind it
  --error-status=S             every answer carries status S, its data kept (-1: off)
  --another-instance=1         another program is logged in: a login is answered 01 B3
  --silent=1                   no answer at all until --silent=0, which also ends a
                               silent spell (fault-at's silent) or a reboot's silence
  --fault-at=K,KIND            one fault at the Kth request from now (1: the next; 0:
                               none; status polls, 03, not counted), logged "fault
                               KIND" as it plays. KIND: refuse
                               (answered 80, nothing done), damage (done, the answer
                               damaged: a wrong frame sum on a line, another command
                               byte over UDP), short (done, the answer one byte short),
                               drop (done, no answer), ee (not done, answered EE),
                               silent (not done, no answer to anything for
                               --fault-silent-ms, default 1000), lost (not done, no
                               answer until --silent=0), reboot (not done, the drive
                               reboots: the RAM from the flash, silent --reboot-for),
                               mark (done and answered; only logged)
  requests=1 (on standard input) the log gets "requests N", the requests so far but
                               the status polls
Drive state (get status 03: status word, serial number low and high, part number,
safety byte; start 20 sets bit 0 of the status word, stop 21 clears it; a reset 22
passes a plug-and-play phase, bit 8 set and bit 0 clear for its length, after which the
firmware runs as after a boot):
  --status-word=N (default 0x8009) --serial=N (0x00011234) --part-number=N (0x0C01)
  --safety-byte=N (0) --pnp-ms=N (2000)
  --reboot-running=1|0         the firmware runs after a reset's plug and play (default) or stands
Info nodes (find 25 and block reads 30; node type 0 finds any node, another only its
file type): the sample firmware's program node, its trees of levels 1 to 4, its
operating-system node, then
  --node=TYPE,SUBTYPE,SIZE[,NAME]  one more node of SIZE bytes (a tree node of type 5
                               from its complete name, else a file node named NAME)
  --no-program                 the program node is not found: the drive has no firmware to start
  --bad-node=N                 the Nth node (from 1; 0 none) is found one byte too big
  --loop-nodes=1               past the last node the search finds the first one again
  --fail-node-read=1           the next block read within a node answers 80
Parameters (get 88 modes 00 stored, 01 working, 13 changed UPIDs; set 89 modes 02 both,
00 stored, 01 working, 03 default; each on the memories the parameter has):
  --change=UPID:VALUE          the drive changes a number parameter: status word bit 6
                               is set, the next poll (88 13) names the UPID and clears it;
                               a drive variable just takes the value
  --parameter=UPID,SIZE,USAGE,NUMBER  one more parameter: a number of SIZE bytes (1-8),
                               address usage USAGE, stored and working value NUMBER
  --text-parameter=UPID,SIZE,USAGE,TEXT  one more text parameter of at most SIZE bytes
                               (both: a UPID the firmware has already, such as the
                               drive's name 1000 or the module identity 6338 to 6341,
                               gets this entry in place of its own)
  --no-parameter=UPID          a firmware without that parameter: its reads and writes
                               answer C0 as for any unknown UPID, whatever
                               the options above add
  --variables=FIRST,COUNT,SIZE COUNT drive variables of SIZE bytes (1-8) from UPID
                               FIRST on, working memory only, each holding its UPID x 3
  --fail-reads=UPID:N          the next N reads of the UPID answer 80 (0: none); a list
                               read naming it answers 80 and counts one
  --fail-writes=UPID:N         the next N writes of the UPID answer 80 and change nothing
                               (0: none)
  --fail-defaults=INSTANCE:N   the next N defaults of the instance (89 08) answer 80 and
                               default nothing (0: none)
Parameter lists (88 11 stored, 88 12 working, then UPIDs): the values back to back, C0
when one is unknown; stored lists from command set 2 on (1 on for protocol 0x5x),
working lists from 3 on for protocol 0x60 and up (2 on for 0x5x), lists of drive
variables alone from 1 on for protocol 0x60 and up, 80 else.
  --poll-c5=1                  the next poll answers C5: the drive cannot say what changed
  --short-next=N               the next N reads (88, 84) answered with data lose their last byte
  --running=1|0                the firmware runs (status word bit 0) or stands
  --ignore-stop=1|0            a stop (21) is answered, but the firmware runs on
  --motor-memory=FILE          the motor's memory: one entry of 16 hex digits per line, after
                               a line "table" the position/angle table's blocks; entry k read
                               by 30 at A600E000h + k (0040E000h on protocols 5x), written by
                               31 at A6006000h + k (00406000h), the table at 80810000h
                               (00D84000h) + 8n; motor-memory=dump (on standard input) logs
                               "motor-memory K: BYTES" per entry and "motor-memory table N: ..."
  --motor-memory-silent=1|0    the motor's entries and table are read without an answer, or again
                               with one
  --inputs=N                   the digital inputs' states (variable 6061 before forcing)
  --drive-error=SOURCE:CODE    the drive reports an error (6011, 6012; state 4); code 0 clears
  counts=1 (on standard input) the log gets one line "count CMD [MODE]: N" per kind of
                               request so far (88 and 89 by their mode byte)
  values=1 (on standard input) the log gets two lines "value UPID stored: BYTES" and
                               "value UPID working: BYTES" per parameter (UPID as 4 hex digits),
                               those of a move under way as they stand at that moment
Memories (RAM: words 10, 11, 13, blocks 30, 31, strings 34, 35; flash: word 12, blocks
32 and 37 stored as sent, read by 36, erased bytes FF, sector erase 23 of the 4096-byte
sector holding the address, erase all 27, RAM to flash 33 RAM FLASH BYTES, first empty
address 26 START END; a reboot clears the RAM, the flash stays):
  --flash=ADDR,HEX             the flash holds these bytes (hexadecimal pairs) at ADDR from
                               the start
  --fail-blocks=ADDR:N         the next N block requests (30, 31, 32, 36, 37) at ADDR
                               answer 80 (0: none)
  poke=ADDR:HEX                 (on standard input) writes the bytes into the RAM from ADDR on
  --linear-seconds=N            a correction-table measurement runs N seconds (2)
  --linear-blocks=N             and writes N data blocks into each table (32)
  measurement=1                 (on standard input) the log gets the measurement's state
  memory=ram|flash,ADDR,COUNT (on standard input) the log gets the line "memory ADDR:
                               BYTES" (ADDR as 8 hex digits) with COUNT bytes from ADDR
Clock (08 00: the version of the clock service; 08 01: seconds, minutes, hours, 0, day,
month, year - 1970 of its UTC time; anything else 80):
  --rtc-version=N              the version the drive answers (default 1)
  --rtc=YYYY-MM-DDTHH:MM:SS    the clock stands at this UTC time (default: the host's
                               clock runs)
Oscilloscope (get 84, set 85, act 86; 8 channels, 2 triggers, a 64,000-byte buffer of
one ring per channel in the RAM from 00200000h, read by blocks 30 at the addresses get
60 names; samples every period x 100 us increments of the drive clock, of the UPID's
signal or value or of the RAM at an address; status 20 with the drive time in ms into
the hour and hours; set 04 triggers at that millisecond of the drive clock):
  --scope-version=N            the version get 22 answers (default 0x40)
  --scope-channels=N           the channels the descriptor names (default 8)
  --scope=stored|waiting       before the next scope request: a recording taken 90 s ago
                               (channels 6304 and 5637, trigger on 5637), or one that waits
                               for a trigger that never comes
  --scope-error-next=S         the next set or act request is answered with status S
                               (A4 with the greatest number of samples)
  --scope-get-error-next=S     the next get request is answered with status S
  --scope-zero-increment=1     get 26 answers an increment time of 0
Event logs (04 01: service version and entry size 32; 04 02: start address and size of
the message buffer (64 entries at 00300000h), then of the error buffer (32 entries at
00301000h); 04 03: pointer to the next entry and number of entries of each; entries in
the layout of EventLogs.h, read by blocks 30):
  --msg=SOURCE,CODE[,HOURS:MS|now[,REAL|none[,UTC[,X:Y:Z]]]]  appends a message: source
                               id, code, operating time (default the drive clock's),
                               real time in seconds since 1970 (default none), UTC offset
                               in hours and up to three extra values
  --err=...                    the same for an error
  --msg-fill=N, --err-fill=N   appends N entries of source 1001h (message 1, error A8h),
                               a millisecond apart
  --msg-during-read=N, --err-during-read=N  the next block read within the buffer first
                               appends N such entries, as if logged while being read
  --log-version=N              the service version 04 01 answers (default 3)
  --log-fail=SUB               the next 04 request of that sub-request answers 80
  --log-short-next=N           the next N 04 answers lose their last byte
  logs=1 (on standard input)   the log gets both buffers as "message log pointer P count
                               N: BYTES" and "error log ..."
While it runs, each line on standard input sets faults and state: "[DRIVE] name=value
...", DRIVE the drive's number in the order given (none: every drive); it answers "ok"
or "error: ...".
Safety module (protocols 0x70 and 0x90; 99 a request frame, 9A 02 system init, 9A 00
system state; see the frames in SafetyModule.h; the status answer's safety byte is the
module's state: 2 not validated, 3 validated, 2 at start unless --safety-byte says):
  --safety-user=TEXT --safety-password=TEXT  its user (default "admin", "safety")
  --safety-segments=N          the report comes in N segments, more when it needs them (3)
  --safety-fail=CODE           the next request fails with this error code (-1: none)
  --safety-bad-check-next=N    the next N answers carry a wrong check byte
  --safety-short-next=N        the next N answers are cut to 4 bytes (a system state
                               answer to no data)
  --safety-image-bytes=N       the next image read holds N bytes, its own cut or filled
                               with zeros, in a frame that is right (-1: as it is)
  --safety-init-status=S       a system init is answered with talk status S (217: still
                               starting)
  --safety-init-delay=MS       a system init is answered MS late (-1: not at all)
  safety=1 (on standard input) the log gets the lines "safety state N", "safety user
                               NAME", "safety password TEXT", "safety validated DATE
                               TIME" (or "never") and "safety image: BYTES" (and the
                               pending image); a validate writes them too
Curves: a block of 65536 bytes at 120000h in the RAM, 16 curve offsets (4 bytes each,
from the block's start, 0: none), each curve its 70-byte info block and its setpoints;
90 0D copies it to the flash, a reboot reloads it from there; two sample curves.
  curves=1 (on standard input) the log gets "curve ram ID N 'NAME' type T points P size
                               S sum X" per curve, the same for the flash ("curve ram
                               none" for an empty block)
Command table: 255 entries of 64 bytes at 140000h in the RAM; 94 08 copies it to the
flash, a reboot reloads it from there. The motion command 05h/0 runs the entry named
by its command bytes 2 and 3, then each sequenced entry when the one before has ended.
The sample table: entry 20 moves to 30000 and is sequenced to 21, which moves back to
12500; entry 22 homes.
  table=1  (on standard input) the log gets "table ram entry N next X header HHHH name
                               'NAME' pars W0 .. W7" per defined entry, the same for the
                               flash ("table ram none" for an empty table)
  reboot=1 (on standard input) the drive reboots at once (logged as "reboot"): the RAM
                               is cleared and reloaded as at power-on
  --reboot-before-save=N       the next N curve or command table saves (90 0D, 94 08) come
                               just after a reboot (logged as "reboot"): the RAM reloaded
                               from the flash, the save copies the old block back and
                               answers 00
Other:
  --log=FILE         every frame in hexadecimal (default: stderr)
Answers: login 01, logout 02; the memories above; the clock 08; parameters 88, 89 of
the sample firmware and the passwords (unknown UPIDs C0); instance names 88 10;
instance defaults 89 08 (the safety instance 04 also the module's image); status
03, information nodes 25; the safety module 99, 9A; the curve save 90 0D; the command
table save 94 08 (255 entries of 64 bytes from 140000h to the flash); start, stop,
reset and blink acknowledged;
baud rates 0F (00 the rates offered, --baud-mask=N, bit 0 300 baud to bit 15 921600;
02 LOW HIGH sets one of them, logged as "baud rate N"); others get status 80.
)";

// Ends the process with status 2 after writing the message and the whole usage text to stderr.
// ParseOptions relies on its not returning: the code after a Fail call takes the failed condition
// as ruled out. It belongs to the start; SetControl reports through its Error string instead, so a
// wrong control text does not end a running simulation.
[[noreturn]] void Fail(const std::string& Message) {
  std::fprintf(stderr, "drivesim: %s\n%s", Message.c_str(), Usage);
  std::exit(2);
}

// The number parser behind Number and the MAC address. Base 0 takes decimal, 0x hexadecimal and,
// after a leading zero, octal, so 010 is 8, and 08 is refused because parsing stops at the 8. Max
// is inclusive. A bad text raises std::invalid_argument with the option's name.
std::uint64_t Number64(std::string_view Name, const std::string& Text, std::uint64_t Max) {
  char* end = nullptr;
  const unsigned long long v = std::strtoull(Text.c_str(), &end, 0);
  // The empty test is needed because strtoull leaves end on the terminating zero there, which
  // looks like a full parse. A number too big for 64 bits comes back as the greatest value, which
  // is above the limits used in this file, so v > Max refuses it without a look at errno.
  if (Text.empty() || *end || v > Max)
    throw std::invalid_argument("bad value for --" + std::string(Name) + ": " + Text);
  return v;
}

// Max fits 32 bits, so the narrowing loses nothing once Number64 has accepted the value. Callers
// that store 8 or 16 bits pass 0xFF or 0xFFFF for the same reason.
std::uint32_t Number(std::string_view Name, const std::string& Text, std::uint32_t Max) {
  return static_cast<std::uint32_t>(Number64(Name, Text, Max));
}

// "UPID:NUMBER", both in C notation, the number signed 64-bit.
std::pair<std::uint16_t, std::int64_t> UpidAndNumber(std::string_view Name, const std::string& Text) {
  const auto colon = Text.find(':');
  if (colon == std::string::npos) throw std::invalid_argument("bad value for --" + std::string(Name) + ": " + Text);
  const auto upid = static_cast<std::uint16_t>(Number(Name, Text.substr(0, colon), 0xFFFF));
  const std::string number = Text.substr(colon + 1);
  char* end = nullptr;
  // strtoll reports an overflow through errno and returns a limit that is also a valid value, so
  // errno is cleared first and compared afterwards. For example, 0x1000:-5 gives UPID 1000h and
  // the number -5.
  errno = 0;
  const long long v = std::strtoll(number.c_str(), &end, 0);
  if (number.empty() || *end || errno == ERANGE)
    throw std::invalid_argument("bad value for --" + std::string(Name) + ": " + Text);
  return {upid, v};
}

// "ram|flash,ADDR,COUNT", the numbers in C notation.
TMemoryRange MemoryRange(const std::string& Text) {
  const auto bad = [&] { return std::invalid_argument("bad value for memory: " + Text); };
  const auto first = Text.find(',');
  // With no first comma the search is skipped and second is npos as well, so one test covers both
  // missing commas. A third comma stays in the COUNT text, where Number refuses it.
  const auto second = first == std::string::npos ? first : Text.find(',', first + 1);
  if (second == std::string::npos) throw bad();
  const std::string kind = Text.substr(0, first);
  if (kind != "ram" && kind != "flash") throw bad();
  // The bool is true for flash. ram,0x200000,16 gives {false, 200000h, 16}: the text between the
  // commas is second - first - 1 characters long. COUNT is capped at FFFFFFh, which bounds what
  // one request can put into the log.
  return {kind == "flash", Number("memory", Text.substr(first + 1, second - first - 1), 0xFFFFFFFF),
          Number("memory", Text.substr(second + 1), 0xFFFFFF)};
}

// "ADDR:HEX": bytes for the RAM from ADDR on, two hex digits each.
std::pair<std::uint32_t, std::string> Poke(const std::string& Text) {
  const auto bad = [&] { return std::invalid_argument("bad value for --poke: " + Text); };
  const auto colon = Text.find(':');
  if (colon == std::string::npos) throw bad();
  const std::string hex = Text.substr(colon + 1);
  if (hex.empty() || hex.size() % 2 != 0) throw bad();
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const std::string pair = hex.substr(i, 2);
    // Checked before std::stoi because stoi would also take a sign or a leading blank: "+1" would
    // pass as 01h.
    if (pair.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) throw bad();
    bytes += static_cast<char>(std::stoi(pair, nullptr, 16));
  }
  return {static_cast<std::uint32_t>(Number("poke", Text.substr(0, colon), 0xFFFFFFFF)), bytes};
}

// "YYYY-MM-DDTHH:MM:SS", UTC.
std::time_t UtcTime(const std::string& Text) {
  std::tm t{};
  char end = 0;
  // The trailing %c is there to stay unmatched: a well-formed time gives exactly six conversions,
  // while any character after the seconds gives a seventh and is refused. The widths stop each
  // number after at most 4 or 2 characters.
  if (std::sscanf(Text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min,
                  &t.tm_sec, &end) != 6 ||
      t.tm_year < 1970 || t.tm_year > 1970 + 255 || t.tm_mon < 1 || t.tm_mon > 12 || t.tm_mday < 1 ||
      t.tm_mday > 31 || t.tm_hour > 23 || t.tm_min > 59 || t.tm_sec > 59)
    throw std::invalid_argument("bad value for --rtc: " + Text);
  // std::tm counts years from 1900 and months from 0, so 2024-03-05 becomes 124 and 2. The range
  // checks come before this shift and work on the numbers as typed; they keep the year from 1970
  // to 2225.
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  // timegm reads the fields as UTC; mktime would take them as local time and shift the result by
  // the host's time zone.
  return timegm(&t);
}

// FaultAt checks a kind against this list, so a new kind must be added here before it can be
// given.
constexpr const char* FaultKinds[] = {"refuse", "damage", "short", "drop", "ee", "silent", "lost", "reboot", "mark"};

// "K,KIND", or "0" for none.
void FaultAt(TFaults& F, const std::string& Text) {
  // Without a comma, substr(0, npos) takes the whole text as the count and the kind stays empty.
  // So 0 alone is valid, while 3 alone is refused, because the empty kind is not in the list. Both
  // parts are checked before F changes, so a bad text leaves the fault already set in place.
  const auto comma = Text.find(',');
  const int at = static_cast<int>(Number("fault-at", Text.substr(0, comma), 1 << 30));
  const std::string kind = comma == std::string::npos ? std::string() : Text.substr(comma + 1);
  if (at > 0 && std::find(std::begin(FaultKinds), std::end(FaultKinds), kind) == std::end(FaultKinds))
    throw std::invalid_argument("bad value for --fault-at: " + Text);
  F.FaultAt = at;
  F.FaultKind = at > 0 ? kind : std::string();
}

using TSetter = std::function<void(const std::string&)>;
using TSetters = std::map<std::string, TSetter, std::less<>>;

// Makes a setter for an int field that takes values from 0 up, counts as well as times in
// milliseconds. The limit of 2^30 keeps the value inside an int. The closure holds a reference to
// the field and the bare pointer Name, so both must live as long as the table; the callers pass
// string literals as names.
TSetter Count(int& Field, const char* Name) {
  return [&Field, Name](const std::string& v) { Field = static_cast<int>(Number(Name, v, 1 << 30)); };
}

// "KEY:N", both in C notation: the next N requests at the key (a UPID, an address) fail;
// 0 none.
template <class TKey>
TSetter Failing(std::map<TKey, int>& Counts, const char* Name) {
  // A second text for the same key replaces its count instead of adding to it, and other keys keep
  // theirs.
  return [&Counts, Name](const std::string& v) {
    const auto colon = v.find(':');
    if (colon == std::string::npos) throw std::invalid_argument("bad value for --" + std::string(Name) + ": " + v);
    // The limit comes from the map's key type: with unsigned 16-bit keys 0x10000 is refused, with
    // unsigned 32-bit keys FFFFFFFFh is still taken.
    const auto key = static_cast<TKey>(Number(Name, v.substr(0, colon), std::numeric_limits<TKey>::max()));
    const auto count = static_cast<int>(Number(Name, v.substr(colon + 1), 1 << 30));
    // A count of 0 removes the key, so this setter puts no zero count into the map. Both numbers
    // have been parsed by now; a bad one leaves the earlier count untouched.
    if (count == 0)
      Counts.erase(key);
    else
      Counts[key] = count;
  };
}

// A number or -1 (off).
TSetter CountOrOff(int& Field, const char* Name, std::uint32_t Max) {
  // -1 is compared as text because Number would refuse it: strtoull wraps it to the greatest
  // 64-bit number, far above Max. 0 is an ordinary value here and does not mean off.
  return [&Field, Name, Max](const std::string& v) {
    Field = v == "-1" ? -1 : static_cast<int>(Number(Name, v, Max));
  };
}

// Builds the table of names that work both as --name=value at the start and as name=value at run
// time. The setters hold f and s by reference, so the table must not be used after either object
// is gone. A single value is overwritten by a later text, while changes, pokes and log entries are
// appended to lists. Switches that test v != "0" are turned on by a bare name, an empty value or
// even "no", and off by the text 0 alone.
TSetters ControlSetters(TFaults& f, TDriveState& s) {
  return {
      {"status-word",
       [&](const std::string& v) { s.StatusWord = static_cast<std::uint16_t>(Number("status-word", v, 0xFFFF)); }},
      {"serial", [&](const std::string& v) { s.SerialNumber = Number("serial", v, 0xFFFFFFFF); }},
      {"part-number",
       [&](const std::string& v) { s.PartNumber = static_cast<std::uint16_t>(Number("part-number", v, 0xFFFF)); }},
      {"safety-byte",
       [&](const std::string& v) { s.SafetyByte = static_cast<std::uint8_t>(Number("safety-byte", v, 0xFF)); }},
      {"pnp-ms", Count(s.PnPMs, "pnp-ms")},
      {"reboot-running", [&](const std::string& v) { s.RebootRunning = v != "0"; }},
      {"ignore-stop", [&](const std::string& v) { s.IgnoreStop = v != "0"; }},
      {"bad-node", Count(s.BadNode, "bad-node")},
      {"loop-nodes", [&](const std::string& v) { s.LoopNodes = v != "0"; }},
      {"fail-node-read", [&](const std::string& v) { s.FailNodeReadNext = v != "0"; }},
      {"change",
       [&](const std::string& v) {
         // Changes are queued in the order given, and bit 6 is raised at once, so the status word
         // shows that something is pending: 8009h becomes 8049h. UpidAndNumber runs first, so a
         // bad text neither queues a change nor touches the bit.
         const auto [upid, value] = UpidAndNumber("change", v);
         s.ParameterChanges.emplace_back(upid, value);
         s.StatusWord |= 0x0040;
       }},
      {"fail-reads", Failing(s.FailingReads, "fail-reads")},
      {"fail-writes", Failing(s.FailingWrites, "fail-writes")},
      {"fail-defaults", Failing(s.FailingDefaults, "fail-defaults")},
      {"fail-blocks", Failing(s.FailingBlocks, "fail-blocks")},
      {"memory", [&](const std::string& v) { s.LogMemoryNext = MemoryRange(v); }},
      {"poke", [&](const std::string& v) { s.Pokes.push_back(Poke(v)); }},
      {"linear-seconds", Count(s.LinearSeconds, "linear-seconds")},
      {"linear-blocks",
       [&](const std::string& v) { s.LinearBlocks = static_cast<int>(Number("linear-blocks", v, 0xFFFF)); }},
      {"measurement", [&](const std::string& v) { s.MeasurementDumpNext = v != "0"; }},
      {"rtc-version",
       [&](const std::string& v) { s.RtcVersion = static_cast<std::uint8_t>(Number("rtc-version", v, 0xFF)); }},
      {"rtc", [&](const std::string& v) { s.RtcTime = UtcTime(v); }},
      {"poll-c5", [&](const std::string& v) { s.PollUnknownNext = v != "0"; }},
      {"safety-segments", Count(s.SafetySegments, "safety-segments")},
      {"safety-fail", CountOrOff(s.SafetyFailNext, "safety-fail", 0xFF)},
      {"safety-bad-check-next", Count(s.SafetyBadCheckNext, "safety-bad-check-next")},
      {"safety-short-next", Count(s.SafetyShortNext, "safety-short-next")},
      {"safety-image-bytes", CountOrOff(s.SafetyImageBytes, "safety-image-bytes", 0xFF)},
      {"safety-init-status",
       [&](const std::string& v) {
         s.SafetyInitStatus = static_cast<std::uint8_t>(Number("safety-init-status", v, 0xFF));
       }},
      {"safety-init-delay", CountOrOff(s.SafetyInitDelayMs, "safety-init-delay", 60000)},
      {"safety", [&](const std::string& v) { s.SafetyDumpNext = v != "0"; }},
      {"curves", [&](const std::string& v) { s.CurvesDumpNext = v != "0"; }},
      {"table", [&](const std::string& v) { s.TableDumpNext = v != "0"; }},
      {"motor-memory",
       [&](const std::string& v) {
         // The word dump is a command, so a file of that name must be given with a path, such as
         // ./dump. A file replaces the whole TMotorMemory, its flags included: DumpNext and Silent
         // return to false, so motor-memory-silent=1 has to come after motor-memory=FILE to hold.
         // LoadMotorMemory throws before the assignment, so a bad file leaves the old memory as it
         // was.
         if (v == "dump")
           s.MotorMemory.DumpNext = true;
         else
           s.MotorMemory = LoadMotorMemory(v);
       }},
      {"motor-memory-silent", [&](const std::string& v) { s.MotorMemory.Silent = v != "0"; }},
      {"reboot", [&](const std::string& v) { s.RebootNow = v != "0"; }},
      {"reboot-before-save", Count(s.RebootBeforeSaveNext, "reboot-before-save")},
      {"short-next", Count(s.ShortNext, "short-next")},
      {"scope-version",
       [&](const std::string& v) { s.ScopeVersion = static_cast<std::uint16_t>(Number("scope-version", v, 0xFFFF)); }},
      {"scope-channels",
       [&](const std::string& v) { s.ScopeChannels = static_cast<int>(Number("scope-channels", v, 16)); }},
      {"scope",
       [&](const std::string& v) {
         // Checked before it is stored, so an unknown word leaves an earlier request standing.
         if (v != "stored" && v != "waiting") throw std::invalid_argument("bad value for --scope: " + v);
         s.ScopePrepareNext = v;
       }},
      {"scope-error-next", CountOrOff(s.ScopeErrorNext, "scope-error-next", 0xFF)},
      {"scope-get-error-next", CountOrOff(s.ScopeGetErrorNext, "scope-get-error-next", 0xFF)},
      {"scope-zero-increment", [&](const std::string& v) { s.ScopeZeroIncrement = v != "0"; }},
      {"msg", [&](const std::string& v) { s.Logs.NewMessages.push_back(ParseLogEntry(v)); }},
      {"err", [&](const std::string& v) { s.Logs.NewErrors.push_back(ParseLogEntry(v)); }},
      {"msg-fill", Count(s.Logs.FillMessages, "msg-fill")},
      {"err-fill", Count(s.Logs.FillErrors, "err-fill")},
      {"msg-during-read", Count(s.Logs.MessagesDuringRead, "msg-during-read")},
      {"err-during-read", Count(s.Logs.ErrorsDuringRead, "err-during-read")},
      {"log-version",
       [&](const std::string& v) { s.Logs.Version = static_cast<std::uint8_t>(Number("log-version", v, 0xFF)); }},
      {"log-fail", CountOrOff(s.Logs.FailNext, "log-fail", 0xFF)},
      {"log-short-next", Count(s.Logs.ShortNext, "log-short-next")},
      {"logs", [&](const std::string& v) { s.Logs.DumpNext = v != "0"; }},
      {"counts", [&](const std::string& v) { s.LogCountsNext = v != "0"; }},
      {"values", [&](const std::string& v) { s.LogValuesNext = v != "0"; }},
      {"inputs", [&](const std::string& v) { s.Inputs = Number("inputs", v, 0xFFFF); }},
      {"drive-error",
       [&](const std::string& v) {
         // Uses the UPID parser for SOURCE:CODE: the source is limited to FFFFh, and the code may
         // be negative. Both are parsed before either field changes, so source and code stay a
         // pair.
         const auto [source, code] = UpidAndNumber("drive-error", v);
         s.DriveErrorSource = source;
         s.DriveErrorCode = code;
       }},
      {"running",
       [&](const std::string& v) {
         // Changes bit 0 alone and keeps the others: from 8009h, running=0 gives 8008h and
         // running=1 gives 8009h again. The operators work on int, hence the cast back to 16 bits.
         // A status-word text given later overwrites this bit along with the rest.
         s.StatusWord = static_cast<std::uint16_t>(v != "0" ? s.StatusWord | 0x0001 : s.StatusWord & ~0x0001);
       }},
      {"silent",
       [&](const std::string& v) {
         // Both flags change together: silent=1 also withdraws a wake-up still waiting, and
         // silent=0 raises WakeNext even when Silent was false already, so that it can end a
         // silence this flag did not start.
         f.Silent = v != "0";
         f.WakeNext = !f.Silent;
       }},
      {"silent-every", Count(f.SilentEvery, "silent-every")},
      {"delay", Count(f.DelayMs, "delay")},
      {"bad-sum-every", Count(f.BadSumEvery, "bad-sum-every")},
      {"split-writes", [&](const std::string& v) { f.SplitWrites = v != "0"; }},
      {"stray-a5-every", Count(f.StrayStartEvery, "stray-a5-every")},
      {"zero-frame-every", Count(f.ZeroFrameEvery, "zero-frame-every")},
      {"unsolicited", Count(f.UnsolicitedMs, "unsolicited")},
      {"reboot-after", Count(f.RebootAfter, "reboot-after")},
      {"reboot-for", Count(f.RebootForMs, "reboot-for")},
      {"silent-next", Count(f.SilentNext, "silent-next")},
      {"busy-next", Count(f.BusyNext, "busy-next")},
      {"busy-seconds", CountOrOff(f.BusySeconds, "busy-seconds", 0xFF)},
      {"busy-for", Count(f.BusyForMs, "busy-for")},
      {"ee-next", Count(f.ChecksumErrorNext, "ee-next")},
      {"wrong-command-next", Count(f.WrongCommandNext, "wrong-command-next")},
      {"duplicate-next", Count(f.DuplicateNext, "duplicate-next")},
      {"late-next", Count(f.LateNext, "late-next")},
      {"late-ms", Count(f.LateMs, "late-ms")},
      {"error-status", CountOrOff(f.ErrorStatus, "error-status", 0xFF)},
      {"another-instance", [&](const std::string& v) { f.AnotherInstance = v != "0"; }},
      {"fault-at", [&](const std::string& v) { FaultAt(f, v); }},
      {"fault-silent-ms", Count(f.FaultSilentMs, "fault-silent-ms")},
      {"requests", [&](const std::string& v) { f.LogRequestsNext = v != "0"; }},
  };
}

// Runs the setter of "name=value"; false with the reason for an unknown name.
bool Apply(const TSetters& Setters, const std::string& NameValue, std::string& Error) {
  // Splits at the first equals sign, so a value may contain more of them: log=a=b passes the value
  // a=b. Without one, find gives npos and the whole text is the name.
  const auto eq = NameValue.find('=');
  const std::string name = NameValue.substr(0, eq);
  const auto it = Setters.find(name);
  if (it == Setters.end()) {
    // At run time this is also the answer to options that the start alone knows, such as baud; the
    // message has the two dashes in both cases.
    Error = "unknown option --" + name;
    return false;
  }
  try {
    // A name without an equals sign passes an empty string: switches take it as on, number options
    // refuse it, and pty, udp4 and udp6 take it as their default.
    it->second(eq == std::string::npos ? std::string() : NameValue.substr(eq + 1));
  } catch (const std::invalid_argument& e) {
    // The handler catches std::invalid_argument alone, so a parser or setter must report a bad
    // value by this type; an exception of an unrelated type would pass through Apply to its
    // caller.
    Error = e.what();
    return false;
  }
  return true;
}

// "PORT", "ADDR" or "ADDR:PORT"; an address has a dot.
TEndpoint Udp4Endpoint(const std::string& v) {
  TEndpoint e{TLineKind::Udp4, 0, "127.0.0.1"};
  const auto colon = v.find(':');
  // The dot decides, not the colon. In ":5000" there is no dot, so the whole text goes to Number
  // as a port and is refused.
  const bool address = v.find('.') != std::string::npos;
  if (address) e.Address = v.substr(0, colon);
  const std::string port = address ? (colon == std::string::npos ? "" : v.substr(colon + 1)) : v;
  if (!port.empty()) e.Port = static_cast<std::uint16_t>(Number("udp4", port, 0xFFFF));
  return e;
}

}  // namespace

// Applies one fault or state setting, which may happen while the drive runs. The table is built
// afresh at each call around the given Faults and State, so its references cannot go stale between
// calls, and just the objects passed in can change. On a bad name or value it returns false with
// the reason in Error; on success Error is left as it was.
bool SetControl(TFaults& Faults, TDriveState& State, const std::string& NameValue, std::string& Error) {
  return Apply(ControlSetters(Faults, State), NameValue, Error);
}

// Reads the whole command line or ends the process: a wrong argument goes to Fail, and help exits
// with 0. A caller that gets a result therefore has at least one endpoint and login sizes that
// passed the checks at the end. The setters hold references into the local o and are destroyed
// with this function's scope, so none of them may be stored in the result.
TOptions ParseOptions(int argc, char** argv) {
  TOptions o;
  auto& l = o.Login;
  // u8 and its neighbour u16 make setters for fields of those widths. The limit equals what the
  // field can hold, so 0x100 for a byte field is refused rather than cut to 0.
  const auto u8 = [](std::uint8_t& Field, const char* Name) {
    return [&Field, Name](const std::string& v) { Field = static_cast<std::uint8_t>(Number(Name, v, 0xFF)); };
  };
  const auto u16 = [](std::uint16_t& Field, const char* Name) {
    return [&Field, Name](const std::string& v) { Field = static_cast<std::uint16_t>(Number(Name, v, 0xFFFF)); };
  };
  TSetters setters = ControlSetters(o.Faults, o.State);
  // merge moves over the entries whose names are new and leaves existing ones alone: a name listed
  // in both tables would keep its ControlSetters meaning, and the entry here would have no effect.
  // Names must therefore differ. Text values with a length limit, such as the 16 characters of
  // device-string or the 32 of release, are cut by substr and raise no error.
  setters.merge(TSetters{
      {"pty", [&](const std::string& v) { o.Endpoints.push_back({TLineKind::Pty, 0, "", v}); }},
      {"udp4", [&](const std::string& v) { o.Endpoints.push_back(Udp4Endpoint(v)); }},
      {"udp6",
       [&](const std::string& v) {
         // The empty text is handled apart because Number refuses it; it stands for port 0. The
         // address is fixed to ::1, and each use adds one more endpoint.
         o.Endpoints.push_back(
             {TLineKind::Udp6, static_cast<std::uint16_t>(v.empty() ? 0 : Number("udp6", v, 0xFFFF)), "::1"});
       }},
      {"baud", [&](const std::string& v) { o.Baud = Number("baud", v, 10000000); }},
      {"spin-us", [&](const std::string& v) { o.SpinUs = static_cast<int>(Number("spin-us", v, 100000)); }},
      {"protocol", u8(l.ProtocolVersion, "protocol")},
      {"addr-size", u8(l.AddrFieldSize, "addr-size")},
      {"data-size", u8(l.DataFieldSize, "data-size")},
      {"increment", u8(l.AddrIncrement, "increment")},
      {"max-buffer", u8(l.MaxBufferSize, "max-buffer")},
      {"processor-type", u16(l.ProcessorType, "processor-type")},
      {"device-type", u16(l.DeviceType, "device-type")},
      {"device-version", u16(l.DeviceVersion, "device-version")},
      {"flash-type", u16(l.FlashType, "flash-type")},
      {"flash-base", [&](const std::string& v) { l.FlashBaseAddr = Number("flash-base", v, 0xFFFFFFFF); }},
      {"device-string", [&](const std::string& v) { l.DeviceString = v.substr(0, 16); }},
      {"baud-mask",
       [&](const std::string& v) { o.BaudMask = static_cast<std::uint16_t>(Number("baud-mask", v, 0xFFFF)); }},
      {"command-set",
       [&](const std::string& v) { l.CommandSetVersion = v == "-1" ? -1 : Number("command-set", v, 0xFF); }},
      {"release", [&](const std::string& v) { o.ReleaseText = v.substr(0, 32); }},
      {"mac", [&](const std::string& v) { o.MacId = Number64("mac", v, 0xFFFFFFFFFFFF); }},
      {"group", u16(o.Group, "group")},
      {"user-password", [&](const std::string& v) { o.UserPassword = v.substr(0, 16); }},
      {"service-password", [&](const std::string& v) { o.ServicePassword = v.substr(0, 16); }},
      {"safety-user", [&](const std::string& v) { o.SafetyUser = v.substr(0, 20); }},
      {"safety-password", [&](const std::string& v) { o.SafetyPassword = v.substr(0, 24); }},
      {"no-passwords", [&](const std::string&) { o.PasswordParameters = false; }},
      {"firmware",
       [&](const std::string& v) {
         // The check comes first because the chain of conditions after it would take any other
         // word as the current release.
         if (v != "older" && v != "current" && v != "procmon")
           throw std::invalid_argument("bad value for --firmware: " + v);
         o.Release = v == "older" ? TRelease::Older : v == "procmon" ? TRelease::ProcMon : TRelease::Current;
       }},
      {"log", [&](const std::string& v) { o.LogPath = v; }},
      {"no-program", [&](const std::string&) { o.ProgramNode = false; }},
      {"node",
       [&](const std::string& v) {
         // emplace_back makes the element and ParseNode fills it in place. A false return leaves
         // that element in the list, which has no effect here because the error ends the process.
         if (!ParseNode(v, o.ExtraNodes.emplace_back())) throw std::invalid_argument("bad value for --node: " + v);
       }},
      {"parameter",
       [&](const std::string& v) {
         // The argument false selects a number parameter; --text-parameter passes true. Both kinds
         // end up in ExtraParameters in the order given.
         if (!ParseParameter(v, false, o.ExtraParameters.emplace_back()))
           throw std::invalid_argument("bad value for --parameter: " + v);
       }},
      {"no-parameter",
       [&](const std::string& v) {
         o.MissingParameters.push_back(static_cast<std::uint16_t>(Number("no-parameter", v, 0xFFFF)));
       }},
      {"flash",
       [&](const std::string& v) {
         // A missing comma gives an empty HEX part and so falls under the same check as missing
         // bytes or an odd number of digits.
         const auto comma = v.find(',');
         const std::string hex = comma == std::string::npos ? std::string() : v.substr(comma + 1);
         if (hex.empty() || hex.size() % 2 != 0) throw std::invalid_argument("bad value for --flash: " + v);
         std::string bytes;
         // The 0x prefix makes Number read the pair as hexadecimal; without it 10 would be ten and
         // 08 would be refused. 0x20000,0A10 gives the bytes 0Ah and 10h at 20000h.
         for (std::size_t i = 0; i < hex.size(); i += 2)
           bytes += static_cast<char>(Number("flash", "0x" + hex.substr(i, 2), 0xFF));
         o.FlashBytes.emplace_back(Number("flash", v.substr(0, comma), 0xFFFFFFFF), std::move(bytes));
       }},
      {"variables",
       [&](const std::string& v) {
         // There is one Variables object for the whole command line, so ParseVariables gets the
         // same one at each use, while nodes and parameters get a new element.
         if (!ParseVariables(v, o.Variables)) throw std::invalid_argument("bad value for --variables: " + v);
       }},
      {"text-parameter",
       [&](const std::string& v) {
         if (!ParseParameter(v, true, o.ExtraParameters.emplace_back()))
           throw std::invalid_argument("bad value for --text-parameter: " + v);
       }},
  });
  // Starts at 1 because argv[0] is the program. Of two texts for one single value the last wins,
  // and the order also matters where two setters touch the same field: --running=0
  // --status-word=0x8009 ends with bit 0 set.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Tested before the check for two dashes, which -h would fail. Arguments to the left have been
    // applied already, so a wrong one there ends with status 2 and help is not reached. The text
    // goes to stdout here and to stderr in Fail.
    if (arg == "--help" || arg == "-h") {
      std::fputs(Usage, stdout);
      std::exit(0);
    }
    // rfind with start position 0 can match at the beginning alone, which makes it a prefix test.
    // A value must be joined by an equals sign: in "--baud 9600" the option gets an empty value
    // and is refused before 9600 is looked at.
    if (arg.rfind("--", 0) != 0) Fail("unknown argument " + arg);
    std::string error;
    if (!Apply(setters, arg.substr(2), error)) Fail(error);
  }
  // The checks from here on wait until all arguments are in, so that related options may come in
  // any order.
  if (o.Endpoints.empty()) Fail("no drive: give --pty, --udp4 or --udp6");
  if (l.AddrFieldSize < 2 || l.AddrFieldSize > 4) Fail("--addr-size must be 2, 3 or 4");
  if (l.DataFieldSize != 2 && l.DataFieldSize != 4) Fail("--data-size must be 2 or 4");
  // The zero test must come first, as a remainder by 0 is undefined. The data size is known to be
  // 2 or 4 by now, which leaves 1, 2 and 4 as divisors: size 4 refuses 3 (4 % 3 = 1), and size 2
  // refuses 4 (2 % 4 = 2).
  if (l.AddrIncrement == 0 || l.DataFieldSize % l.AddrIncrement != 0)
    Fail("--increment must be 1, 2 or 4 and divide the data size");
  return o;
}

}  // namespace drivesim
