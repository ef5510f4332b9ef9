// A factory of small views for the view tests: each form has a content panel and a status
// bar, its view logs every action as "<view number>:<action>" and keeps a context that
// counts how often its entry was shown.
#pragma once

#include <QStatusBar>
#include <QVBoxLayout>
#include <QWidget>

#include <string>
#include <vector>

#include "devices/forms/ApplicationView.h"

struct TCountContext : vt::TViewContext {
  int Shown = 0;
};

inline const char* ActionName(vt::TAppViewAction Action) {
  static const char* const names[] = {"vaInit", "vaShow", "vaHide", "vaDone", "vaCreate", "vaDestroy"};
  return names[Action];
}

class TRecordingFactory : public vt::TApplicationViewFactory {
 public:
  // Views are numbered from First on, so that two factories' logs tell them apart.
  explicit TRecordingFactory(int First = 1) : Made(First - 1) {}

  std::vector<std::string> Log;  // "<view number>:<action>"
  int Made;

  std::vector<std::string> TakeLog() { return std::exchange(Log, {}); }

 protected:
  std::unique_ptr<vt::TApplicationView> CreateApplicationView(QWidget* ACommander, vt::TFormList& AFormList) override {
    auto form = std::make_unique<QWidget>();
    form->setObjectName("RecordingForm" + QString::number(++Made));
    auto* layout = new QVBoxLayout(form.get());
    auto* panel = new QWidget(form.get());
    panel->setObjectName("MainPanel");
    layout->addWidget(panel);
    auto* status = new QStatusBar(form.get());
    status->setObjectName("StatusBar");
    layout->addWidget(status);
    auto view = std::make_unique<vt::TApplicationView>(this);
    view->SetPanel(panel);
    view->SetStatusBar(status);
    vt::TApplicationView* v = view.get();
    v->OnExecute = [this, v, n = std::to_string(Made)](vt::TAppViewAction Action) {
      Log.push_back(n + ":" + ActionName(Action));
      if (Action != vt::vaShow) return;
      if (!v->ViewCtx) v->ViewCtx = new TCountContext;
      ++static_cast<TCountContext*>(v->ViewCtx)->Shown;
    };
    view->CommanderParent = ACommander;
    AFormList.push_back(std::move(form));
    return view;
  }
};
