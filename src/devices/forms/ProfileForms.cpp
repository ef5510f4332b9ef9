// The profile service's windows; see ProfileForms.h.
#include "devices/forms/ProfileForms.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "devices/DeviceLimits.h"
#include "devices/DeviceManager.h"
#include "devices/forms/MainImage.h"
#include "devices/objects/DataObjectTypes.h"
#include "devices/services/ProfileService.h"
#include "runtime/tasks/Services.h"
#include "ui/forms/ResultButton.h"

namespace vt {

namespace {

// A caption above Content in a panel of its own.
QWidget* CaptionedPanel(const char* Name, const char* Caption, QWidget* Content) {
  // Created without a parent: the splitter that receives the panel becomes its owner, just as the
  // layout below makes the panel the owner of Content.
  auto* panel = new QWidget;
  panel->setObjectName(Name);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new QLabel(Caption, panel));
  layout->addWidget(Content);
  return panel;
}

}  // namespace

// ---- The profile manager view ----

std::unique_ptr<TApplicationView> TProfileManagerFormFactory::CreateApplicationView(QWidget* ACommander,
                                                                                   TFormList& AFormList) {
  return MakePanelView<TProfileManagerMainForm>(this, ACommander, AFormList);
}

// The tool bar is created as a child of MainPanel, so MainPanel must be declared before ToolBar in
// the class: members are initialised in declaration order, not in the order written here.
TProfileManagerMainForm::TProfileManagerMainForm()
    : MainPanel(new QWidget(this)), ToolBar(new QToolBar(MainPanel)) {
  setObjectName("ProfileManagerMainForm");
  setWindowTitle("Profile Manager");
  MainPanel->setObjectName("MainPanel");
  (new QVBoxLayout(this))->addWidget(MainPanel);
  auto* title = new QLabel("Profile Manager", MainPanel);
  title->setObjectName("TitleLabel");
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  ToolBar->setObjectName("ToolBar");
  LoadFromFile = NewAction("LoadFromFile", "Load", "Load Profiles from File");
  SaveToFile = NewAction("SaveToFile", "Save", "Save Profiles into File");
  UploadFromController = NewAction("UploadFromController", "Upload", "Upload Profiles from Controller");
  DownloadToController = NewAction("DownloadToController", "Download", "Download Profile to Controller");
  AddNewProfile = NewAction("AddNewProfile", "Add", "Add new Profile");
  RemoveProfile = NewAction("RemoveProfile", "Remove", "Remove Profiles");
  EditProfile = NewAction("EditProfile", "Edit", "Edit Profile");
  JoinProfiles = NewAction("JoinProfiles", "Join", "Join Profiles");
  connect(AddNewProfile, &QAction::triggered, this, [this] { AddNewProfileExecute(); });
  connect(JoinProfiles, &QAction::triggered, this, [] { ShowMessage(u"JoinProfilesExe"); });

  ListView = NewReportList(nullptr, "ListView", {"Name", "Dimensions", "Wizard", "Start", "End", "Length"});
  ListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* popup = new QMenu(this);
  popup->setObjectName("PopupMenu");
  // The menu entries trigger the tool bar's actions instead of having handlers of their own, so
  // whatever is connected to an action serves both.
  popup->addAction("Add", AddNewProfile, &QAction::trigger);
  popup->addAction("Remove", RemoveProfile, &QAction::trigger);
  popup->addAction("Edit", EditProfile, &QAction::trigger);
  connect(ListView, &QWidget::customContextMenuRequested, this,
          [this, popup](const QPoint& At) { popup->popup(ListView->viewport()->mapToGlobal(At)); });
  // Like ListView, this list is created without a parent and gets one when CaptionedPanel puts it
  // into its layout.
  DownloadListView = NewReportList(nullptr, "DownloadListView", {"Profile ID", "Name"});

  auto* splitter = new QSplitter(MainPanel);
  splitter->addWidget(CaptionedPanel("SourcePanel", "Source Profiles:", ListView));
  splitter->addWidget(CaptionedPanel("DownloadPanel", "Download List:", DownloadListView));
  auto* layout = new QVBoxLayout(MainPanel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(title);
  layout->addWidget(ToolBar);
  // The stretch of 1 gives the splitter all the height that the title and the tool bar leave over.
  layout->addWidget(splitter, 1);
}

TProfileManagerMainForm::~TProfileManagerMainForm() = default;

QAction* TProfileManagerMainForm::NewAction(const char* Name, const char* Caption, const char* Hint) {
  QAction* action = ToolBar->addAction(Caption);
  action->setObjectName(Name);
  action->setToolTip(Hint);
  return action;
}

// The service client lives from vaCreate to vaDestroy and is connected at most between vaShow and
// vaHide. Show and hide use it without a null test, so vaCreate has to come first.
void TProfileManagerMainForm::ApplicationExecute(TAppViewAction Action) {
  switch (Action) {
    case vaCreate:
      FServiceClient = std::make_unique<TServiceClient>();
      // Both callbacks capture this, which holds because the form owns the client and frees it at
      // vaDestroy or with itself.
      FServiceClient->OnUpdate = [this](TServiceClient*) { ServiceClientUpdate(); };
      FServiceClient->OnExecute = [this](TServiceClient* Client) { ServiceClientExecute(Client); };
      FPendingRequest = rqNone;
      break;
    case vaShow:
      // FService becomes null when the view has no model or the model's data is not a profile
      // service. The view then shows an empty list and does not connect, so Add does nothing.
      FService = AppView->Model() ? dynamic_cast<TProfileService*>(AppView->Model()->Data().As<TDeviceService>())
                                  : nullptr;
      ShowContainerImages();
      if (FService) FServiceClient->Connect(&FService->Provider());
      // Called directly so that the list is right as soon as the view appears; without a service
      // this call clears the rows of an earlier one.
      ServiceClientUpdate();
      break;
    case vaHide:
      // The client may be unconnected here, since showing the view without a profile service skips
      // Connect.
      if (FServiceClient->GetConnected()) FServiceClient->Disconnect();
      FService = nullptr;
      // A request still waiting when the view is hidden is forgotten. Left set, it would make
      // AddNewProfileExecute refuse each later click.
      FPendingRequest = rqNone;
      break;
    case vaDestroy:
      FServiceClient.reset();
      break;
    case vaInit:
    case vaDone:
      break;
  }
}

// The drive-object images sit behind the main window's, where the container manager
// counts them from.
void TProfileManagerMainForm::ShowContainerImages() {
  // Without the container manager there are no indexes to look up, and both actions keep their
  // text without an icon.
  if (!ObjCntManager) return;
  UploadFromController->setIcon(MainImage(ObjCntManager->GetIndexOfImage(0)));
  DownloadToController->setIcon(MainImage(ObjCntManager->GetIndexOfImage(1)));
}

void TProfileManagerMainForm::AddNewProfileExecute() {
  // One request at a time: further clicks are ignored until ServiceClientExecute has taken the
  // pending one. The null test covers the time before vaCreate and after vaDestroy.
  if (!FServiceClient || !FServiceClient->GetConnected() || FPendingRequest != rqNone) return;
  // Noted before Request, so that ServiceClientExecute finds it however soon it is called.
  FPendingRequest = rqAddNewProfile;
  FServiceClient->Request();
}

// The service asks for the profile once this step has ended; its provider's update
// after the profile is added rebuilds the list.
void TProfileManagerMainForm::ServiceClientExecute(TServiceClient* Client) {
  // The request is copied and cleared before the work starts, so a new one can be accepted from
  // then on.
  const TRequest request = FPendingRequest;
  FPendingRequest = rqNone;
  if (request == rqAddNewProfile && FService) FService->CreateNew();
  // Runs even when there was nothing to do, for example after a hide has cleared the request, so
  // that the client gives back what Request obtained.
  Client->Release();
}

void TProfileManagerMainForm::ServiceClientUpdate() {
  // Each update rebuilds the list from nothing, in the service's order, so the user's selection is
  // lost. Clearing before the null test leaves the list empty when there is no service.
  ListView->clear();
  if (!FService) return;
  for (std::int32_t i = 0; i < FService->GetNumberOfProfiles(); ++i) {
    const TProfile* profile = FService->GetProfileAtIndex(i);
    auto* row = new QTreeWidgetItem(ListView, {AnsiToQString(profile->Name()), QString::number(i + 1)});
    row->setIcon(0, MainImage(profile->Model()->ImageIndex()));
  }
}

// ---- The "New Profile" dialog ----

TProfileTypeSelectForm::TProfileTypeSelectForm(QWidget* Parent)
    : QDialog(Parent), NameEdit(new QLineEdit(this)), XAxisBox(new QComboBox(this)), YAxisBox(new QComboBox(this)) {
  setObjectName("ProfileTypeSelectForm");
  setWindowTitle("New Profile");
  NameEdit->setObjectName("NameEdit");
  XAxisBox->setObjectName("XAxisBox");
  XAxisBox->addItem("Time");
  YAxisBox->setObjectName("YAxisBox");
  YAxisBox->addItem("Position");
  auto* picture = new QLabel(this);
  picture->setObjectName("Picture");
  // Before the device manager exists MainImage returns a null pixmap, and the label simply stays
  // empty.
  picture->setPixmap(MainImage(NewProfileImage));
  auto* fields = new QFormLayout;
  fields->addRow("Name:", NameEdit);
  fields->addRow("X-Axis:", XAxisBox);
  fields->addRow("Y-Axis:", YAxisBox);
  auto* body = new QHBoxLayout;
  body->addWidget(picture, 0, Qt::AlignTop);
  body->addLayout(fields, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  QPushButton* ok = ResultButton(this, "OKBtn", "OK", mrOk);
  // As the default button, OK is also pressed by Enter in the name field.
  ok->setDefault(true);
  buttons->addWidget(ok);
  buttons->addWidget(ResultButton(this, "CancelBtn", "Cancel", mrCancel));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Define Name and Type of new profile:", this));
  layout->addLayout(body);
  layout->addLayout(buttons);
}

AnsiString TProfileTypeSelectForm::GetProfileName() const { return QStringToAnsi(NameEdit->text()); }

void TProfileTypeSelectForm::showEvent(QShowEvent* Event) {
  // Set at show rather than in the constructor, so a name typed earlier does not come back when
  // the dialog is shown again.
  NameEdit->setText("NewProfile");
  QDialog::showEvent(Event);
}

// Without a parent: Qt centres the dialog on the screen.
void InstallNewProfileDialog() {
  SetNewProfileHandler([](AnsiString& Name) {
    TProfileTypeSelectForm dialog;
    const auto result = static_cast<TModalResult>(dialog.exec());
    // The caller's Name changes only on OK; after Cancel it keeps its value, and the result tells
    // the two apart. The dialog is closed by now but still exists, so its field can be read.
    if (result == mrOk) Name = dialog.GetProfileName();
    return result;
  });
}

// ---- The profile edit view ----

std::unique_ptr<TApplicationView> TProfileEditFormFactory::CreateApplicationView(QWidget* ACommander,
                                                                                TFormList& AFormList) {
  return MakePanelView<TProfileEditForm>(this, ACommander, AFormList);
}

TProfileEditForm::TProfileEditForm() : MainPanel(new QTabWidget(this)) {
  setObjectName("ProfileEditForm");
  MainPanel->setObjectName("MainPanel");
  // MainPanel is used here through a cast to the tab widget, which is valid because the
  // initialiser above has just created it as one.
  auto* pages = static_cast<QTabWidget*>(MainPanel);
  for (const char* page : {"Settings", "Setpoint List", "Diagrams"}) pages->addTab(new QWidget(pages), page);
  (new QVBoxLayout(this))->addWidget(MainPanel);
}

TProfileEditForm::~TProfileEditForm() = default;

void TProfileEditForm::ApplicationExecute(TAppViewAction Action) {
  // The client exists from vaCreate to vaDestroy; the other actions change nothing in this view.
  if (Action == vaCreate) FServiceClient = std::make_unique<TServiceClient>();
  if (Action == vaDestroy) FServiceClient.reset();
}

}  // namespace vt
