// The rise and fall move a configuration starts with, for the tests of the move and of its
// recording.
#pragma once

#include "config/MoveProfiles.h"

inline vt::TMoveParameter DefaultMove() {
  vt::TMoveParameter move;
  vt::InitMovePar(move);
  return move;
}
