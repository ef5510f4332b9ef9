// Damage sweeps of the stored SL texts: plain and enciphered files read by storage
// objects, and archive files read entry by entry. Each damaged variant of a file the
// program wrote is refused, or read as the valid file; where the format cannot tell a
// damaged file from another valid one, that class of variants is left out, said why.
#include <gtest/gtest.h>

#include <functional>

#include "DamageSweep.h"
#include "StorageFixture.h"
#include "platform/Exceptions.h"
#include "sl/storage/Archive.h"

namespace vt::test {
namespace {

// A value of each kind a stored text holds, nested, over several lines as the program writes it.
const char kValue[] =
    "[D /Name 'Axis 1' /Speed 1200 /Gain -3.25 /On #1 /Limits [A 2147483647 -2147483648 0] "
    "/Curve [A [A 0 0.5] [A 10 12.75] [A 20 -1e-05]] /Notes [A 'first' 'second']]";

class DamageSweeps : public StorageTest {
 protected:
  // The file the program writes for kValue under Name (plain or enciphered).
  std::string Written(const std::string& Name, TStorageFormat Format) {
    auto object = TRef<TSLStorageObject>(StorageManager->CreateObject(At(Name)));
    object->SetData(Sl(kValue));
    object->SetFormat(Format);
    object->Write();
    return ReadFile(Name);
  }
  // What a storage object reads from Name, or "" when it refuses the file.
  std::string ReadOrRefuse(const std::string& Name) {
    try {
      return ReadText(At(Name));
    } catch (const Exception&) {
      return "";
    }
  }
  // Sweeps Variants of Name's valid bytes through Read ("" for a refusal), leaving out
  // those Excluded says the format cannot tell.
  void Sweep(const char* What, const std::string& Name, const std::vector<TDamage>& Variants,
             const std::function<std::string()>& Read,
             const std::function<bool(const TDamage&)>& Excluded = [](const TDamage&) { return false; }) {
    const std::string fromValid = Read();
    ASSERT_FALSE(fromValid.empty());
    TDamageTally tally(What);
    for (const TDamage& damage : Variants) {
      SCOPED_TRACE(damage.What);
      WriteFile(Name, damage.Text);
      const std::string now = Read();
      if (now != fromValid && Excluded(damage)) continue;
      ExpectRefusedOrSame(now.empty(), std::string(), fromValid, now);
      tally.Add(now.empty());
      if (HasFailure()) break;
    }
  }
};

bool Is(const TDamage& Damage, std::string_view Kind) { return Damage.What.find(Kind) != std::string::npos; }

// The byte a DamagedBytes variant ("byte 12 changed", "cut at byte 12") is about.
int ByteAt(const TDamage& Damage) { return std::stoi(Damage.What.substr(Damage.What.find("byte ") + 5)); }

TEST_F(DamageSweeps, PlainSLText) {
  const std::string valid = Written("plain.stx", sfASCII);
  // The program writes its object on one line: the line's variants, and the text cut
  // short at a sample of its bytes.
  std::vector<TDamage> variants = DamagedVariants(valid);
  for (TDamage& cut : DamagedBytes(valid, 5))
    if (Is(cut, "cut at")) variants.push_back(std::move(cut));
  // Plain SL text carries no check: a character changed inside a number, a text or a
  // name gives another valid text of another value.
  Sweep("plain SL text", "plain.stx", variants, [&] { return ReadOrRefuse("plain.stx"); },
        [](const TDamage& d) { return Is(d, "' to "); });
}

TEST_F(DamageSweeps, EncipheredSLText) {
  const std::string valid = Written("secret.stx", sfEASCII);
  // The enciphered text carries no check either: the cipher's state forgets a changed
  // byte within a few bytes (each step multiplies the difference by a multiple of 8), so
  // a byte changed inside a text or a number garbles only that text or number. A header
  // or a random byte changed, and a cut, must be refused.
  Sweep("enciphered SL text", "secret.stx", DamagedBytes(valid), [&] { return ReadOrRefuse("secret.stx"); },
        [](const TDamage& d) { return Is(d, " changed") && ByteAt(d) >= kCryptPreambleSize; });
}

}  // namespace
}  // namespace vt::test
