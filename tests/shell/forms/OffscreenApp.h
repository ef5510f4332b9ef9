// What a child process of a test needs to start the program with windows, offscreen:
// the per-user folders below Home and the one application object, the program's kind.
#pragma once

#include "runtime/forms/GuardedApplication.h"

#include <cstdlib>
#include <filesystem>

struct TOffscreenApp {
  // Platform may name the offscreen screens ("offscreen:configfile=...").
  explicit TOffscreenApp(const std::filesystem::path& Home, const char* Platform = "offscreen")
      : Env(Home, Platform), App(Argc, Argv) {}

  struct TEnvironment {
    TEnvironment(const std::filesystem::path& Home, const char* Platform) {
      ::setenv("XDG_DATA_HOME", Home.c_str(), 1);
      ::setenv("QT_QPA_PLATFORM", Platform, 1);
    }
  } Env;
  int Argc = 1;
  char Name[11] = "vorlixtalk";
  char* Argv[2] = {Name, nullptr};
  vt::TGuardedApplication App;
};
