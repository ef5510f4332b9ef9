// Damage sweeps of the stored SL texts: plain and enciphered files read by storage
// objects, and archive files read entry by entry. Each damaged variant of a file the
// program wrote is refused, or read as the valid file; where the format cannot tell a
// damaged file from another valid one, that class of variants is left out, said why.
#include <gtest/gtest.h>

#include <algorithm>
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
  // The sweep of a stored file Name, read by Read.
  void Sweep(const char* What, const std::string& Name, const std::vector<TDamage>& Variants,
             const std::function<std::string()>& Read, const std::function<bool(const TDamage&)>& NoCheck = {}) {
    SweepReader(What, Variants, [&](const std::string& Text) { WriteFile(Name, Text); }, Read, NoCheck);
  }
};

TEST_F(DamageSweeps, PlainSLText) {
  const std::string valid = Written("plain.stx", sfASCII);
  // The program writes its object on one line: the line's variants, and the text cut
  // short at a sample of its bytes.
  std::vector<TDamage> variants = DamagedVariants(valid);
  for (TDamage& cut : DamagedBytes(valid, 5))
    if (IsDamage(cut, "cut at")) variants.push_back(std::move(cut));
  // Plain SL text carries no check: a character changed inside a number, a text or a
  // name gives another valid text of another value.
  Sweep("plain SL text", "plain.stx", variants, [&] { return ReadOrRefuse("plain.stx"); },
        [](const TDamage& d) { return IsDamage(d, "' to "); });
}

TEST_F(DamageSweeps, EncipheredSLText) {
  const std::string valid = Written("secret.stx", sfEASCII);
  // The enciphered text carries no check either: the cipher's state forgets a changed
  // byte within a few bytes (each step multiplies the difference by a multiple of 8), so
  // a byte changed inside a text or a number garbles only that text or number. A header
  // or a random byte changed, and a cut, must be refused.
  Sweep("enciphered SL text", "secret.stx", DamagedBytes(valid), [&] { return ReadOrRefuse("secret.stx"); },
        [](const TDamage& d) { return IsDamage(d, " changed") && DamagedByte(d) >= kCryptPreambleSize; });
}

// Where the entries of a valid archive file lie.
struct TEntrySpan {
  std::size_t Start, Name, Data, End;
  bool Enciphered;
};

std::vector<TEntrySpan> EntrySpans(const std::string& Archive) {
  const auto number = [&](std::size_t At, int Bytes) {
    std::size_t value = 0;
    for (int i = Bytes - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(Archive[At + i]);
    return value;
  };
  std::vector<TEntrySpan> spans;
  for (std::size_t at = 0; at < Archive.size();) {
    const std::size_t name = at + kArchiveHeaderSize;
    const std::size_t data = name + number(at + 18, 2) + number(at + 20, 2);
    const std::size_t end = data + number(at + 10, 8);
    spans.push_back({at, name, data, end, Archive.compare(data, kCryptHeaderSize, "%SLE") == 0});
    at = end;
  }
  return spans;
}

// What an archive file reader gives: each entry's name and data, or "" when it refuses.
std::string ArchiveRead(TStorageEnvironment& Storage, const std::string& Name) {
  try {
    auto archive = MakeRef<TSLArchive>(Storage.At(Name), saRead, false);
    std::string read;
    for (int i = 0; i < archive->GetCount(); ++i)
      read += archive->EntryAtIndex(i)->GetName() + ": " + Storage.Text(archive->EntryAtIndex(i)->GetData()) + "\n";
    return read;
  } catch (const Exception&) {
    return "";
  }
}

TEST_F(DamageSweeps, Archive) {
  for (const auto& [entry, format] : {std::pair{"a.stx", sfASCII}, {"Sub\\b.stx", sfEASCII}, {"c.stx", sfASCII}})
    Written(std::string("Lib\\") + entry, format);
  const std::string valid = ReadFile("Lib.sla");
  const std::vector<TEntrySpan> spans = EntrySpans(valid);
  ASSERT_EQ(spans.size(), 3u);
  // The archive carries no check of its own: a file cut where an entry begins is an
  // archive of fewer entries, a changed name byte another name, and a changed byte of
  // an entry's text is as the text's own format tells it (see above).
  const auto noCheck = [&](const TDamage& d) {
    const std::size_t at = DamagedByte(d);
    if (IsDamage(d, "cut at")) return std::ranges::any_of(spans, [&](const TEntrySpan& s) { return s.Start == at; });
    return std::ranges::any_of(spans, [&](const TEntrySpan& s) {
      return (at >= s.Name && at < s.Data) || (at >= s.Data + (s.Enciphered ? kCryptPreambleSize : 0) && at < s.End);
    });
  };
  Sweep("archive", "Lib.sla", DamagedBytes(valid, 3), [&] { return ArchiveRead(*this, "Lib.sla"); }, noCheck);
}

}  // namespace
}  // namespace vt::test
