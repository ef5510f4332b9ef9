// A damage sweep: a valid file the program wrote, damaged one way at a time and read
// again by the reader under test. Each variant is refused with nothing changed, or gives
// exactly what the valid file gives; never another value.
//
//   const std::string valid = FileText(written);
//   TDamageTally tally("raw data");
//   for (const TDamage& damage : DamagedVariants(valid)) {
//     SCOPED_TRACE(damage.What);
//     ... write damage.Text, put the drive and the model back as before ...
//     const bool refused = !Import(file);
//     ExpectRefusedOrSame(refused, before, fromValid, TheDrivesHolding(sim));
//     tally.Add(refused);
//     if (HasFailure()) break;
//   }
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vt::test {

struct TDamage {
  std::string What;  // "line 3 removed", "line 5: '7' to 'x'", ...
  std::string Text;
};

// The lines of Text, each with its line end ("\r\n" or "\n"; none for an unended last line).
// SL text is written on one line: with LineEnd ' ' its "lines" are its blank-ended pieces.
inline std::vector<std::string> SplitLines(std::string_view Text, char LineEnd = '\n') {
  std::vector<std::string> lines;
  while (!Text.empty()) {
    const std::size_t end = Text.find(LineEnd);
    const std::size_t length = end == std::string_view::npos ? Text.size() : end + 1;
    lines.emplace_back(Text.substr(0, length));
    Text.remove_prefix(length);
  }
  return lines;
}

namespace damage_detail {

inline std::string Joined(const std::vector<std::string>& Lines, std::size_t From, std::size_t To) {
  std::string text;
  for (std::size_t i = From; i < To && i < Lines.size(); ++i) text += Lines[i];
  return text;
}

inline std::string Quoted(char C) { return C == ' ' ? "blank" : std::string("'") + C + "'"; }

// The line with its character at At changed to To.
inline void AddChanged(std::vector<TDamage>& Out, const std::vector<std::string>& Lines, std::size_t Line,
                       std::size_t At, char To) {
  std::vector<std::string> changed = Lines;
  const char from = changed[Line][At];
  changed[Line][At] = To;
  Out.push_back({"line " + std::to_string(Line + 1) + ": " + Quoted(from) + " to " + Quoted(To),
                 Joined(changed, 0, changed.size())});
}

// In the line: its first digit to a letter, to a blank and to another digit; its first
// letter to another letter (a tag's or a key's).
inline void AddCharacterChanges(std::vector<TDamage>& Out, const std::vector<std::string>& Lines, std::size_t Line) {
  const std::string& text = Lines[Line];
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) continue;
    for (char to : {'x', ' ', text[i] == '9' ? '0' : static_cast<char>(text[i] + 1)})
      AddChanged(Out, Lines, Line, i, to);
    break;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!std::isalpha(static_cast<unsigned char>(text[i]))) continue;
    AddChanged(Out, Lines, Line, i, text[i] == 'q' ? 'z' : 'q');
    break;
  }
}

}  // namespace damage_detail

// The variants of a text file: cut after each line, each line removed, each line
// doubled, and one character changed in each line (see AddCharacterChanges). Step
// samples the lines of a long file; the first Whole lines (a header) and the last line are
// always in. LineEnd: as for SplitLines.
inline std::vector<TDamage> DamagedVariants(std::string_view Text, std::size_t Step = 1, char LineEnd = '\n',
                                            std::size_t Whole = 1) {
  using namespace damage_detail;
  const std::vector<std::string> lines = SplitLines(Text, LineEnd);
  std::vector<TDamage> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i >= Whole && i % (Step ? Step : 1) != 0 && i + 1 != lines.size()) continue;
    const std::string n = std::to_string(i + 1);
    if (i + 1 != lines.size()) out.push_back({"cut after line " + n, Joined(lines, 0, i + 1)});
    out.push_back({"line " + n + " removed", Joined(lines, 0, i) + Joined(lines, i + 1, lines.size())});
    out.push_back({"line " + n + " doubled", Joined(lines, 0, i + 1) + Joined(lines, i, lines.size())});
    AddCharacterChanges(out, lines, i);
  }
  return out;
}

// The variants of a binary file: cut at each sampled byte, and each sampled byte with its
// lowest bit changed. The first and the last byte are always in.
inline std::vector<TDamage> DamagedBytes(std::string_view Bytes, std::size_t Step = 1) {
  std::vector<TDamage> out;
  for (std::size_t i = 0; i < Bytes.size(); ++i) {
    if (i % (Step ? Step : 1) != 0 && i + 1 != Bytes.size()) continue;
    const std::string at = std::to_string(i);
    out.push_back({"cut at byte " + at, std::string(Bytes.substr(0, i))});
    std::string changed(Bytes);
    changed[i] = static_cast<char>(changed[i] ^ 1);
    out.push_back({"byte " + at + " changed", std::move(changed)});
  }
  return out;
}

// The line (from 1) of a variant that changed a digit to another digit; 0 for any other
// variant. Where the format carries no check, such a change is just another value.
inline std::size_t DigitToDigitLine(const TDamage& Damage) {
  std::size_t line = 0;
  char from = 0, to = 0;
  if (std::sscanf(Damage.What.c_str(), "line %zu: '%c' to '%c'", &line, &from, &to) != 3) return 0;
  return std::isdigit(static_cast<unsigned char>(from)) && std::isdigit(static_cast<unsigned char>(to)) ? line : 0;
}

// A refused variant changed nothing; one that was read gives what the valid file gives.
template <class T>
void ExpectRefusedOrSame(bool Refused, const T& Before, const T& FromValid, const T& Now) {
  if (Refused)
    EXPECT_EQ(Now, Before) << "refused, yet something changed";
  else
    EXPECT_EQ(Now, FromValid) << "read as something else than the valid file";
}

// Prints the sweep's size when it ends, so that the size of every run is on record.
class TDamageTally {
 public:
  explicit TDamageTally(std::string Name) : FName(std::move(Name)) {}
  ~TDamageTally() {
    std::printf("damage sweep %s: %d variants, %d refused, %d read as the valid file\n", FName.c_str(),
                FRefused + FSame, FRefused, FSame);
  }
  TDamageTally(const TDamageTally&) = delete;
  TDamageTally& operator=(const TDamageTally&) = delete;
  void Add(bool Refused) { ++(Refused ? FRefused : FSame); }

 private:
  std::string FName;
  int FRefused = 0, FSame = 0;
};

// Whether the variant's description names that kind of damage ("cut at", " removed", "' to ").
inline bool IsDamage(const TDamage& Damage, std::string_view Kind) {
  return Damage.What.find(Kind) != std::string::npos;
}

// The byte a DamagedBytes variant ("byte 12 changed", "cut at byte 12") is about.
inline std::size_t DamagedByte(const TDamage& Damage) {
  return std::stoul(Damage.What.substr(Damage.What.find("byte ") + 5));
}

// A sweep of a reader that changes nothing but what it gives: Write puts a variant in
// the file's place, Read gives what the reader makes of it ("" when it refuses it). A
// variant read as something else for which NoCheck says the format cannot tell is left out.
inline void SweepReader(const std::string& Name, const std::vector<TDamage>& Variants,
                        const std::function<void(const std::string&)>& Write, const std::function<std::string()>& Read,
                        const std::function<bool(const TDamage&)>& NoCheck = {}) {
  const std::string fromValid = Read();
  ASSERT_FALSE(fromValid.empty()) << "the valid file is refused";
  TDamageTally tally(Name);
  for (const TDamage& damage : Variants) {
    SCOPED_TRACE(damage.What);
    Write(damage.Text);
    const std::string now = Read();
    if (now != fromValid && NoCheck && NoCheck(damage)) continue;
    ExpectRefusedOrSame(now.empty(), std::string(), fromValid, now);
    tally.Add(now.empty());
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace vt::test
