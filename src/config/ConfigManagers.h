// The process-wide managers of the configuration service page and of the safety service.
// The safety manager keeps the view factory that every safety service's tree node is
// shown with; the window layer registers it (the logic knows no windows). GUI thread only.
#pragma once

#include <functional>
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

class TConfigService;

// Its view factory and the leave-page dialog's hooks, set by the window layer; the
// service opens the dialog when its last page is hidden and closes it once a switch-off
// the dialog asked for has ended.
class TConfigManager {
 public:
  void RegisterViewFactory(TApplicationViewFactory* Factory) { FConfigModelView = Factory; }
  TApplicationViewFactory* ModelView() const { return FConfigModelView; }
  std::function<void(TConfigService* Service)> OnShowLeavePage, OnCloseLeavePage;
  void ShowLeavePage(TConfigService* Service) const {
    if (OnShowLeavePage) OnShowLeavePage(Service);
  }
  void CloseLeavePage(TConfigService* Service) const {
    if (OnCloseLeavePage) OnCloseLeavePage(Service);
  }

 private:
  TApplicationViewFactory* FConfigModelView = nullptr;
};

// Made by the start-up, live until the process ends.
extern std::unique_ptr<TSafetyManager> SafetyManager;
extern std::unique_ptr<TConfigManager> ConfigManager;

}  // namespace vt
