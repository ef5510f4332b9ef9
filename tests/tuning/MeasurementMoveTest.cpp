// The measurement move on scripted variables: the values it writes, in order, and the
// states it names, for a drive that is homed, one that must home first, and an
// emergency stop.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "tuning/MeasurementMove.h"

using namespace vt;
using TLinearizationState = TMeasurementMove::TLinearizationState;
using enum TMeasurementMove::TLinearizationState;

namespace {

// Variables whose reads answer the next scripted text of their UPID; every access is
// traced as "r UPID" or "w UPID TEXT".
class TScripted : public TMoveVariables {
 public:
  std::map<std::int32_t, std::deque<AnsiString>> Answers;
  std::map<std::int32_t, AnsiString> Values;
  std::vector<std::string> Trace;

  void Read(std::int32_t UPID) override {
    Trace.push_back("r " + std::to_string(UPID));
    auto& next = Answers[UPID];
    if (!next.empty()) Values[UPID] = next.front(), next.pop_front();
  }
  void Write(std::int32_t UPID, const AnsiString& Text) override {
    Trace.push_back("w " + std::to_string(UPID) + " " + Text);
    Values[UPID] = Text;
  }
  AnsiString ValueStr(std::int32_t UPID) const override { return Values.at(UPID); }
};

// Runs the move from State until it reaches one of Ends (a request each, then its
// update), as the wizard's task does; the 1 s wait of stMoveNotFinished is skipped.
TLinearizationState RunMove(TMeasurementMove& Move, TScripted& V, TLinearizationState State,
                        std::initializer_list<TLinearizationState> Ends) {
  for (int guard = 0; guard < 100; ++guard) {
    for (const TLinearizationState end : Ends)
      if (State == end) return State;
    if (State == stMoveNotFinished) State = stWaitForFinishMove;
    EXPECT_TRUE(Move.Begin(State));
    Move.Execute(V);
    auto next = Move.Update(V);
    while (!next && Move.StopAgain()) {
      Move.Execute(V);
      next = Move.Update(V);
    }
    EXPECT_TRUE(next.has_value());
    State = *next;
  }
  ADD_FAILURE() << "the move did not end";
  return State;
}

}  // namespace

TEST(MeasurementMove, HomedDriveStartsTheMoveWithoutHoming) {
  TScripted v;
  v.Answers[ControlWordReadUPID] = {"0006h"};
  v.Answers[ControlMaskUPID] = {"0030h"};
  // Homed; then running; then done (bit 10, not 9 or 13).
  v.Answers[StatusWordUPID] = {"0800h", "2A00h", "0C00h"};
  TMeasurementMove move;
  EXPECT_EQ(RunMove(move, v, stReadControlWord, {stMoveFinished}), stMoveFinished);
  const std::vector<std::string> expected = {
      "r 7500", "r 6001", "w 6001 $0000483F", "r 7505",
      // 0x0006 & 0xB7FE | 0x4000, then 0x000D on top.
      "w 6004 $00004006", "w 6004 $0000400F", "r 7505", "r 7505",
      // The mask as it was shown, back.
      "w 6001 0030h"};
  EXPECT_EQ(v.Trace, expected);
}

TEST(MeasurementMove, UnhomedDriveHomesUntilTheBitComes) {
  TScripted v;
  v.Answers[ControlWordReadUPID] = {"8100h"};
  v.Answers[ControlMaskUPID] = {"FFFFh"};
  v.Answers[StatusWordUPID] = {"0000h", "0000h", "0800h", "0C00h"};
  TMeasurementMove move;
  EXPECT_EQ(RunMove(move, v, stReadControlWord, {stMoveFinished}), stMoveFinished);
  const std::vector<std::string> expected = {
      "r 7500", "r 6001", "w 6001 $0000483F", "r 7505",
      // Every status read without the homed bit writes the home command again, keeping
      // the bits read at the start.
      "w 6004 $0000890D", "r 7505", "w 6004 $0000890D", "r 7505",
      // Homed: the move starts (bits 0 and 11 cleared, 14 set), enable, done.
      "w 6004 $0000C10C", "w 6004 $0000C10D", "r 7505", "w 6001 FFFFh"};
  EXPECT_EQ(v.Trace, expected);
}

TEST(MeasurementMove, EmergencyStopWritesMaskThenControl) {
  TScripted v;
  TMeasurementMove move;
  EXPECT_EQ(RunMove(move, v, stStop, {stIdle}), stIdle);
  EXPECT_TRUE(move.EmergencyStopped());
  EXPECT_EQ(v.Trace, (std::vector<std::string>{"w 6001 $0000003F", "w 6004 $0000003E"}));
  // A new move saves the stop mask as the one to restore.
  v.Trace.clear();
  v.Answers[ControlWordReadUPID] = {"003Eh"};
  v.Answers[ControlMaskUPID] = {"003Fh"};
  v.Answers[StatusWordUPID] = {"0800h", "0C00h"};
  EXPECT_EQ(RunMove(move, v, stReadControlWord, {stMoveFinished}), stMoveFinished);
  EXPECT_EQ(v.Trace.back(), "w 6001 003Fh");
}

TEST(MeasurementMove, UpdatesOutsideItsRequestsAreNotItsOwn) {
  TScripted v;
  TMeasurementMove move;
  EXPECT_FALSE(move.Update(v).has_value());  // nothing asked yet
  EXPECT_FALSE(move.Begin(stStartReadTables));
  move.Begin(stReadControlWord);
  EXPECT_FALSE(move.Update(v).has_value());  // asked, not yet executed
  EXPECT_EQ(move.PendingUPID(), ControlWordReadUPID);
  v.Values[ControlWordReadUPID] = "zz";
  move.Execute(v);
  EXPECT_THROW(move.Update(v), std::exception);  // not hexadecimal
}
