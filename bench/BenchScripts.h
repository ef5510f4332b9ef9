// Transfers through the bundled SL scripts, as the services run them: a data folder with
// copies of the scripts, short builders of SL values, and a drive logged in with the
// script classes that runs a script to its end.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>

#include <benchmark/benchmark.h>

#include "BenchDevices.h"
#include "BlockLineLimit.h"
#include "comm/client/TalkInterface.h"
#include "scripting/ScriptClassTable.h"
#include "scripting/ScriptTask.h"
#include "scripting/ScriptTaskManager.h"

// A fresh folder named for Bench that holds the Scripts of the bundled archive folder Archive.
inline std::string ScriptFolder(const char* Bench, const char* Archive, std::initializer_list<const char*> Scripts) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / (std::string("vt_bench_") + Bench + "_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  for (const char* name : Scripts)
    std::filesystem::copy_file(std::filesystem::path(VT_DATA_DIR) / "Archives" / Archive / name, folder / name,
                               std::filesystem::copy_options::overwrite_existing);
  return folder.string();
}

inline vt::TRef<vt::TSLObject> Int(std::int64_t Value) { return vt::MakeRef<vt::TSLLongint>(Value); }

inline vt::TRef<vt::TSLDictionary> Dict(
    std::initializer_list<std::pair<const char16_t*, vt::TRef<vt::TSLObject>>> Items) {
  auto dict = vt::MakeRef<vt::TSLDictionary>();
  for (const auto& [key, value] : Items) dict->AddObject(key, value.get());
  return dict;
}

// One pass of a transfer's blocks over the line: Size bytes in blocks of at most
// BlockSize, the data in the requests (a write) or in the answers (a read).
struct TLinePass {
  std::uint32_t Size;
  int BlockSize;
  bool DataInRequest;
};

// The data bytes per second that a line at Baud allows a transfer of Bytes that makes
// the passes Passes: each one's frames in turn.
inline double TransferLineLimit(std::uint32_t Baud, std::uint32_t Bytes, std::initializer_list<TLinePass> Passes) {
  double seconds = 0;
  for (const TLinePass& p : Passes) seconds += p.Size / BlockLineLimit(Baud, p.Size, p.BlockSize, p.DataInRequest);
  return Bytes / seconds;
}

// Runs Transfer (true when it went through) for the benchmark's iterations: Figure's rate
// counts Bytes for each one that went through.
template <class F>
void MeasureTransfer(benchmark::State& State, TTransferFigure& Figure, std::int64_t Bytes, F&& Transfer) {
  std::int64_t bytes = 0, failed = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : State) {
    const bool done = Transfer();
    bytes += done ? Bytes : 0;
    failed += !done;
  }
  Figure.BytesPerSecond =
      static_cast<double>(bytes) / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  State.SetBytesProcessed(bytes);
  State.counters["failed"] = static_cast<double>(failed);
  State.counters["line_limit_bytes_per_s"] = Figure.LineLimit;
}

// "BOX1" logged in to the paced drive as GUEST, with the script classes and the scripts
// of Folder, which goes with it.
struct TScriptBenchDrive : TBenchDrive {
  TScriptBenchDrive(const std::string& Folder, std::uint32_t Baud) : TBenchDrive(Folder, Baud, u"GUEST") {
    using namespace vt;
    InstallScriptTaskManager(std::make_unique<TScriptTaskManager>());
    StorageManager->AnnounceScriptTaskFactory(std::make_unique<TScriptTaskFactory>());
    RegisterScriptClasses(*StorageManager);
    if (!TalkInterfaceFactory()) InitTalkInterfaceServer();
    Talk = Device->Sibling<TBasicTalkService>("TalkService");
  }
  ~TScriptBenchDrive() {
    FreeDevices();
    vt::InstallScriptTaskManager(nullptr);
    std::filesystem::remove_all(DataFolder);
  }

  // Runs Script with Parameters to its end; whether it succeeded, and the result it
  // left into Result when asked.
  bool Run(const char* Script, std::initializer_list<vt::TSLObject*> Parameters,
           vt::TRef<vt::TSLObject>* Result = nullptr) {
    std::unique_ptr<vt::TScriptTaskInterface> task(vt::StorageManager->CreateScriptTask());
    bool finished = false;
    task->OnFinished = [&](vt::TScriptTaskInterface*) { finished = true; };
    task->LoadScript((DataFolder / Script).string());
    for (vt::TSLObject* parameter : Parameters) task->PushParameter(parameter);
    task->Start();
    while (!finished) Loop->StepOrWait();
    if (task->Result != 0) {
      std::fprintf(stderr, "%s: %s\n", Script, task->GetErrorMsg().c_str());
      return false;
    }
    if (Result) *Result = vt::TRef<vt::TSLObject>(task->PopResult());
    return true;
  }

  vt::TBasicTalkService* Talk = nullptr;
};
