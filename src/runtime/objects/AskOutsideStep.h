// A question that a service's job needs on its way: a job runs inside a step of the main
// scheduler, and a question shown there would hold the scheduler, and with it a log-out,
// for as long as it is open. So it is shown from the event loop once the step has ended,
// the job waiting meanwhile; its answer goes on with the job only while the service is
// still there: once the service went, the job has ended with it. Without an event loop
// running (a headless run that steps the scheduler itself, where nothing else runs
// meanwhile) it is asked at once.
//
// Threads: the GUI thread only.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Dialogs.h"
#include "runtime/objects/LookAgain.h"

namespace vt {

// Runs Ask, then Then with its result, each only while Service is still there.
template <class TService, class TAsk, class TThen>
void AskOutsideStep(TService* Service, TAsk Ask, TThen Then) {
  auto held = std::make_shared<TLookAgain<TService>>(Service);
  auto asked = [held, Ask = std::move(Ask), Then = std::move(Then)]() mutable {
    if (!held->Held()) return;
    if (auto answer = held->Run(Ask)) Then(*answer);
  };
  OutsideThisStep(std::move(asked));
}

// Shows Texts in boxes that only tell, as AskOutsideStep asks, each once the box before it
// was closed: none once the service went, nor stacked on one another; nothing of the job
// waits for them.
template <class TService>
void TellOutsideStep(TService* Service, std::vector<std::u16string> Texts) {
  if (Texts.empty()) return;
  std::u16string first = std::move(Texts.front());
  Texts.erase(Texts.begin());
  const auto tell = [Text = std::move(first)] {
    ShowMessage(Text);
    return true;
  };
  AskOutsideStep(Service, tell, [Service, Rest = std::move(Texts)](bool) { TellOutsideStep(Service, Rest); });
}

// Shows Text so.
template <class TService>
void TellOutsideStep(TService* Service, std::u16string Text) {
  TellOutsideStep(Service, std::vector<std::u16string>{std::move(Text)});
}

}  // namespace vt
