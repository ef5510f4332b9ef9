// Command-line parsing; see CommandLine.h.
#include "runtime/settings/CommandLine.h"

#include "platform/Dialogs.h"
#include "platform/Format.h"
#include "sl/values/Scalars.h"

namespace vt {

namespace {

// Sorts program arguments into a dictionary of options and an array of the rest, both held in
// function-local statics. Reading replaces both containers and then adds the arguments one by one,
// so pointers taken from the accessors before a new read or a clear must not be kept.
TRef<TSLDictionary>& DictRef() {
  static TRef<TSLDictionary> dict;
  return dict;
}

TRef<TSLArray>& ArrayRef() {
  static TRef<TSLArray> array;
  return array;
}

void AddArgument(const WideString& Arg) {
  if (Arg.empty() || Arg[0] != u'-') {
    ArrayRef()->AddObject(MakeRef<TSLString>(Arg).get());
    return;
  }
  // Only the first colon splits: "-Port:COM:3" gives the name "Port" and the value "COM:3", and
  // "-x" gives "x" with an empty value.
  const std::size_t colon = Arg.find(u':');
  const WideString name = Arg.substr(1, colon == WideString::npos ? WideString::npos : colon - 1);
  const WideString value = colon == WideString::npos ? WideString() : Arg.substr(colon + 1);
  if (DictRef()->NameExists(name))
    throw Exception(Format("Error: Command Line Parameter Duplication of '-%s'", name));
  DictRef()->AddObject(name, MakeRef<TSLString>(value).get());
}

}  // namespace

TSLDictionary* ProgParamDict() { return DictRef().get(); }
TSLArray* ProgParamArray() { return ArrayRef().get(); }

void ReadProgramParameters(const std::vector<std::string>& Args) {
  DictRef() = MakeRef<TSLDictionary>();
  ArrayRef() = MakeRef<TSLArray>();
  for (const std::string& arg : Args) {
    // Caught per argument, so a repeated option does not stop the ones after it.
    try {
      AddArgument(Utf8ToWide(arg));
    } catch (const Exception& e) {
      ShowMessage(Utf8ToWide(e.Message()));
    }
  }
}

void ClearProgramParameters() {
  DictRef().reset();
  ArrayRef().reset();
}

void ReadProgramParameters(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  ReadProgramParameters(args);
}

}  // namespace vt
