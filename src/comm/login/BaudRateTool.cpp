// The login dialog's baud-rate tool; see BaudRateTool.h.
#include "comm/login/BaudRateTool.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "comm/SharedLinkState.h"
#include "comm/login/LoginShell.h"
#include "comm/ports/CommDriver.h"
#include "comm/ports/CommPortManager.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/NumberText.h"
#include "runtime/coding/Conversions.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/tasks/QtSchedulerBridge.h"

namespace vt {

namespace {

// Bit n of a drive's rate mask offers Rates[n].
constexpr std::uint32_t Rates[16] = {300,   600,   1200,  1800,  2400,   4800,   7200,   9600,
                                     14400, 19200, 38400, 57600, 115200, 230400, 460800, 921600};

// The payload of both requests starts with 0F; the set request follows it with 02 and the two code
// bytes, where the query has 00.
constexpr std::uint8_t BaudRateCommand = 0x0F;
constexpr std::uint8_t SetRateSubCommand = 0x02;

// The answer's sum byte, command byte and status byte come before its data.
constexpr std::size_t AnswerStatusAt = 2;
constexpr std::size_t QueryAnswerSize = 5;  // sum, command, status, mask low, mask high

std::string HexByte(std::uint8_t Byte) { return Format("%.2X", Byte); }

}  // namespace

// The length byte counts the payload without the sum byte, so start, length and sum add three
// bytes. With A5 02 0F 0F 00, RecLength becomes 2, the frame completes at the fifth byte, and the
// three bytes 0F 0F 00 are returned.
std::optional<std::string> TBaudAnswerCollector::Add(std::uint8_t Byte) {
  std::lock_guard lock(FLock);
  // Whatever came before a start byte (the end of an earlier frame, line noise) would
  // shift every field.
  if (RecCounter == 0 && Byte != RsFrameStart) return std::nullopt;
  ++RecCounter;
  if (RecCounter == 2)
    RecLength = Byte;
  else if (RecCounter > 2)
    RSBuffer += static_cast<char>(Byte);
  if (RecLength == 0 || RecCounter < RecLength + RsFrameHeaderSize) return std::nullopt;
  RecCounter = 0;
  // Empties RSBuffer while handing its text out, or the next frame would be appended to this one.
  return std::exchange(RSBuffer, {});
}

void TBaudAnswerCollector::Reset() {
  std::lock_guard lock(FLock);
  RecCounter = 0;
  RSBuffer.clear();
}

TBaudRateTool::TBaudRateTool(TLoginShell& Shell, TRatesEvent OnRates) : FShell(Shell), FOnRates(std::move(OnRates)) {}

// The trigger captures this and uses FCollector, which is destroyed before FCommDriver, so the
// port has to be closed while all members still exist.
TBaudRateTool::~TBaudRateTool() {
  if (FCommDriver) FCommDriver->Close();
}

AnsiString TBaudRateTool::QueryFrame() { return "A5 02 0F 0F 00"; }

// The sum covers the payload only and wraps at 256. For 57600 the code is 0x0800, so the sum is 0F
// + 02 + 00 + 08 = 19 and the frame reads "A5 04 19 0F 02 00 08", low code byte first.
AnsiString TBaudRateTool::SetFrame(std::uint16_t Code) {
  const std::uint8_t low = Code & 0xFF;
  const std::uint8_t high = Code >> 8;
  const auto sum = static_cast<std::uint8_t>(BaudRateCommand + SetRateSubCommand + low + high);
  return "A5 04 " + HexByte(sum) + " 0F 02 " + HexByte(low) + " " + HexByte(high);
}

// Each rate's code has exactly one bit set, so 0 is free to mean "no such rate". 9600 is at index
// 7 and gives 0x0080.
std::uint16_t TBaudRateTool::RateCode(std::uint32_t Baud) {
  const auto* at = std::find(std::begin(Rates), std::end(Rates), Baud);
  return at == std::end(Rates) ? 0 : static_cast<std::uint16_t>(1u << (at - std::begin(Rates)));
}

// Mask 0x0880 has bits 7 and 11 set and gives "9600" and "57600".
std::vector<AnsiString> TBaudRateTool::RatesOfMask(std::uint16_t Mask) {
  std::vector<AnsiString> rates;
  for (int bit = 0; bit < 16; ++bit)
    if (Mask >> bit & 1) rates.push_back(std::to_string(Rates[bit]));
  return rates;
}

bool TBaudRateTool::IsOpen() const { return FCommDriver && FCommDriver->IsOpen(); }

void TBaudRateTool::GetBaudrate(const AnsiString& PortName) {
  FShell.SendBaudRate();
  if (!FCommDriver) {
    if (!CommPortManager()) throw Exception("Internal Error: CommPortManager not assigned");
    FCommDriver = CommPortManager()->CreateCommDriver();
  }
  FCommDriver->Close();
  FCommDriver->SetPortIdent(PortName);
  FCommDriver->SetBaudRate(BaudToolLineRate);
  FCommDriver->SetDataBits(8);
  FCommDriver->SetStopBits(0);
  FCommDriver->SetParity(cpNone);
  // A failed open does not end the request: the steps below still run, and Send drops the query
  // because the port is not open.
  try {
    FCommDriver->Open();
  } catch (const Exception& E) {
    LogError(Format("%s: %s", "TBaudRateTool.GetBaudrate", E.Message()));
  }
  // Before anything is sent: the answer's first byte is its start.
  FCollector.Reset();
  // Counted up before the query goes out, so that its answer carries the new number and rates
  // still waiting in FCalls from an earlier query are dropped.
  ++FQueryNumber;
  SetTrigger(akQuery);
  FCommDriver->WaitForCharCount(RxBuffer.data(), 1);
  Send(QueryFrame());
}

void TBaudRateTool::SetBaudrate(const AnsiString& RateText) {
  const auto baud = TryStrToInt64(RateText);
  // The range test comes before the cast, which would otherwise cut 4294976896 down to the valid
  // rate 9600.
  const std::uint16_t code = baud && *baud > 0 && *baud <= UINT32_MAX ? RateCode(static_cast<std::uint32_t>(*baud)) : 0;
  if (!code) return;
  // The handler and FBaudrateSet must be in place before the frame is sent, because SetAnswer
  // reads FBaudrateSet on the receive thread as soon as the drive replies.
  if (FCommDriver) SetTrigger(akSet);
  FBaudrateSet = static_cast<std::uint32_t>(*baud);
  FShell.SetLastBaudrate(FBaudrateSet);
  Send(SetFrame(code));
}

void TBaudRateTool::CloseCommDriver() {
  if (!IsOpen()) return;
  FCommDriver->Close();
  Delay(BaudToolClosePause);
}

void TBaudRateTool::SetTrigger(TAnswerKind Kind) {
  FCommDriver->SetOnTrigger([this, Kind](TCommDriver*) {
    // Takes the byte out before re-arming the driver, which may then overwrite RxBuffer[0]. A
    // completed answer is a separate string, so its handler is not affected by the next byte.
    const auto answer = FCollector.Add(RxBuffer[0]);
    FCommDriver->WaitForCharCount(RxBuffer.data(), 1);
    if (answer) Kind == akQuery ? QueryAnswer(*answer) : SetAnswer(*answer);
  });
}

void TBaudRateTool::Send(const AnsiString& HexFrame) {
  if (!IsOpen()) return;
  const std::string frame = BufToStr(HexFrame);
  FCommDriver->SendBuffer(frame.data(), static_cast<int>(frame.size()));
}

void TBaudRateTool::QueryAnswer(const std::string& Answer) {
  const auto status = Answer.size() > AnswerStatusAt ? static_cast<std::uint8_t>(Answer[AnswerStatusAt]) : 0xFF;
  // A success without the two mask bytes offers nothing (its command byte is no mask).
  std::vector<AnsiString> rates;
  if (status < StatusErrorFrom && Answer.size() >= QueryAnswerSize) {
    // The mask is the last two bytes, low before high: 80 08 at the end gives 0x0880.
    const auto high = static_cast<std::uint8_t>(Answer[Answer.size() - 1]);
    const auto low = static_cast<std::uint8_t>(Answer[Answer.size() - 2]);
    rates = RatesOfMask(static_cast<std::uint16_t>(high << 8 | low));
  }
  // Also posted when rates is empty, so FOnRates hears of an error answer too. The number is
  // compared on the GUI thread, where a newer query may have started meanwhile.
  FCalls.Post([this, query = FQueryNumber.load(), rates = std::move(rates)] {
    if (query == FQueryNumber) FOnRates(rates);
  });
}

void TBaudRateTool::SetAnswer(const std::string& Answer) {
  // The last byte of the answer decides: only a zero there makes the requested rate the pending
  // one.
  if (!Answer.empty() && Answer.back() == '\0') GlobalBaudrate = FBaudrateSet.load();
}

}  // namespace vt
