// Shared test helpers: exact exception texts, and bytes from a list and shown as
// hexadecimal pairs.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "platform/Exceptions.h"
#include "runtime/coding/Conversions.h"

// A byte string from a list of bytes (frames, blocks).
inline std::string Bytes(std::initializer_list<int> List) {
  std::string bytes;
  for (int b : List) bytes += static_cast<char>(b);
  return bytes;
}

// Bytes as upper-case hexadecimal pairs between blanks ("42 02 34"): a failed comparison
// shows where frames differ.
inline std::string SpacedHex(std::string_view Bytes) {
  std::string text = vt::StrToBuf(Bytes);
  if (!text.empty()) text.pop_back();
  return text;
}

// Runs stmt, expects a vt::Exception (or subclass) with exactly the message msg.
#define EXPECT_THROW_MSG(stmt, msg)                                  \
  do {                                                               \
    try {                                                            \
      stmt;                                                          \
      ADD_FAILURE() << "no exception from: " #stmt;                  \
    } catch (const vt::Exception& e) {                               \
      EXPECT_EQ(e.Message(), std::string(msg)) << "from: " #stmt;   \
    }                                                                \
  } while (0)
