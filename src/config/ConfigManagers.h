// The process-wide managers of the configuration service page and of the safety service.
// The safety manager keeps the view factory that every safety service's tree node is
// shown with; the window layer registers it (the logic knows no windows). GUI thread only.
#pragma once

#include <memory>

namespace vt {

class TApplicationViewFactory;

class TSafetyManager {
 public:
  // None until the window layer registers one; the manager does not own it.
  void RegisterViewFactory(TApplicationViewFactory* Factory) { FModelView = Factory; }
  TApplicationViewFactory* ModelView() const { return FModelView; }

 private:
  TApplicationViewFactory* FModelView = nullptr;
};

class TConfigManager {};

// Made by the start-up, live until the process ends.
extern std::unique_ptr<TSafetyManager> SafetyManager;
extern std::unique_ptr<TConfigManager> ConfigManager;

}  // namespace vt
