// The serial port manager; see CommPortManager.h.
#include "comm/ports/CommPortManager.h"

#include "runtime/objects/ProcessGlobal.h"
#include "runtime/tasks/Threads.h"

namespace vt {

namespace {

// Holds the program's single serial port manager, created and freed by explicit calls, whose one
// thread manager is handed to every driver it makes.
TMxGlobal<TCommPortManager> GCommPortManager;

}  // namespace

TCommPortManager::TCommPortManager() : FThreadManager(std::make_unique<TThreadManager>("CommPortManager")) {}

// Defined here because the header only forward-declares TThreadManager, and destroying the
// unique_ptr needs the complete type.
TCommPortManager::~TCommPortManager() = default;

std::unique_ptr<TCommDriver> TCommPortManager::CreateCommDriver() {
  return std::make_unique<TCommDriver>(FThreadManager.get());
}

TCommPortManager* CommPortManager() { return GCommPortManager.Get(); }

void CreateCommPortManager() { GCommPortManager.Create("CreateCommPortManager: serial port manager already exists"); }

void FreeCommPortManager() { GCommPortManager.Free(); }

}  // namespace vt
