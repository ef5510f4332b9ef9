// The windows of the profile service: the profile manager view, which lists a service's
// profiles and so far only adds new ones; the "New Profile" dialog; and the profile edit
// view, still empty. No tree node shows these views yet: their factories are here for
// the node that will.
//
// Threads: the GUI thread only.
#pragma once

#include <QDialog>
#include <QWidget>

#include <cstdint>
#include <memory>

#include "devices/forms/ApplicationView.h"

class QAction;
class QComboBox;
class QLineEdit;
class QToolBar;
class QTreeWidget;

namespace vt {

class TProfileService;
class TServiceClient;

class TProfileManagerFormFactory : public TApplicationViewFactory {
 protected:
  std::unique_ptr<TApplicationView> CreateApplicationView(QWidget* ACommander, TFormList& AFormList) override;
};

class TProfileManagerMainForm : public QWidget {
 public:
  // The request the view's client carries to the service's provider.
  enum TRequest : std::uint8_t { rqNone = 0, rqAddNewProfile = 5 };

  TProfileManagerMainForm();
  ~TProfileManagerMainForm() override;

  void ApplicationExecute(TAppViewAction Action);
  // One row per profile in list order: its node's image, its name, its number.
  void ServiceClientUpdate();
  void ServiceClientExecute(TServiceClient* Client);
  // Asks the service for a new profile unless a request is out.
  void AddNewProfileExecute();

  QWidget* MainPanel;
  QTreeWidget* ListView;
  QTreeWidget* DownloadListView;
  QToolBar* ToolBar;
  QAction* LoadFromFile;
  QAction* SaveToFile;
  QAction* UploadFromController;
  QAction* DownloadToController;
  QAction* AddNewProfile;
  QAction* RemoveProfile;
  QAction* EditProfile;
  QAction* JoinProfiles;
  TApplicationView* AppView = nullptr;

 private:
  // A tool-bar action with a short caption and its hint.
  QAction* NewAction(const char* Name, const char* Caption, const char* Hint);
  void ShowContainerImages();

  TProfileService* FService = nullptr;
  std::unique_ptr<TServiceClient> FServiceClient;
  TRequest FPendingRequest = rqNone;
};

// "New Profile": a name (preset "NewProfile") and the X and Y dimensions.
class TProfileTypeSelectForm : public QDialog {
 public:
  explicit TProfileTypeSelectForm(QWidget* Parent = nullptr);

  AnsiString GetProfileName() const;

  QLineEdit* NameEdit;
  QComboBox* XAxisBox;
  QComboBox* YAxisBox;

 protected:
  void showEvent(QShowEvent* Event) override;
};

// Makes the dialog the handler of SelectNewProfile.
void InstallNewProfileDialog();

class TProfileEditFormFactory : public TApplicationViewFactory {
 protected:
  std::unique_ptr<TApplicationView> CreateApplicationView(QWidget* ACommander, TFormList& AFormList) override;
};

// The pages "Settings", "Setpoint List" and "Diagrams", empty so far.
class TProfileEditForm : public QWidget {
 public:
  TProfileEditForm();
  ~TProfileEditForm() override;

  void ApplicationExecute(TAppViewAction Action);

  QWidget* MainPanel;
  TApplicationView* AppView = nullptr;

 private:
  std::unique_ptr<TServiceClient> FServiceClient;
};

}  // namespace vt
