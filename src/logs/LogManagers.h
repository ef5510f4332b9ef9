// The process-wide managers of the drive's message log and error log. Each keeps the
// view factory that its services' tree nodes are shown with; the window layer registers
// it (the logic knows no windows). GUI thread only.
#pragma once

#include <memory>

namespace vt {

class TApplicationViewFactory;

class TEventLogManager {
 public:
  // None until the window layer registers one; the manager does not own it.
  void RegisterViewFactory(TApplicationViewFactory* Factory) { FModelView = Factory; }
  TApplicationViewFactory* ModelView() const { return FModelView; }

 private:
  TApplicationViewFactory* FModelView = nullptr;
};

class TMessagesManager : public TEventLogManager {};
class TErrorsManager : public TEventLogManager {};

// Made by the start-up, live until the process ends.
extern std::unique_ptr<TMessagesManager> MessagesManager;
extern std::unique_ptr<TErrorsManager> ErrorsManager;

}  // namespace vt
