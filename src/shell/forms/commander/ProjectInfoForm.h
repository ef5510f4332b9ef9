// The project's information view: what a commander window shows for the tree's root. It
// lists every device of the device manager with its drive's actual and demand positions
// where the device has a control panel, and follows each of the manager's updates while
// it is shown.
//
// Threads: the GUI thread only.
#pragma once

#include <QWidget>

#include <memory>

#include "devices/forms/ApplicationView.h"

class QTreeWidget;

namespace vt {

class TServiceClient;

// The view of the root node "Project".
class TProjectInfoFormFactory : public TApplicationViewFactory {
 protected:
  std::unique_ptr<TApplicationView> CreateApplicationView(QWidget* A_CommanderParent, TFormList& FFormList) override;
};

class TProjectInfoForm : public QWidget {
 public:
  TProjectInfoForm();
  ~TProjectInfoForm() override;

  void ApplicationExecute(TAppViewAction Action);
  // One row per device: image, model caption, and the control panel's actual and
  // demand positions.
  void UpdateView();

  QWidget* MainPanel;
  QTreeWidget* ListView;
  TApplicationView* AppView = nullptr;

 private:
  std::unique_ptr<TServiceClient> FDevManClient;
};

}  // namespace vt
