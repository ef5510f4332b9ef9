// The variable views' shared parts; see VariableViewParts.h.
#include "variables/forms/VariableViewParts.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/forms/ApplicationView.h"
#include "parameters/service/ParameterService.h"
#include "parameters/values/ParameterManager.h"
#include "runtime/settings/ApplicationState.h"
#include "runtime/settings/Translations.h"
#include "ui/forms/NamedControl.h"

namespace vt {

namespace {

// Builds the widgets the section list and the variable list have in common, and keeps their texts
// current. Widgets and actions get a parent when they are made, so Qt frees them with the form,
// and the functions return plain pointers the caller must not delete. Translated texts run from
// the language manager through LanguageText to Caption, which falls back to the caller's own
// wording.
constexpr int StatusPanelWidth = 150;
constexpr int ToolButtonWidth = 34;
constexpr int ToolButtonHeight = 32;

}  // namespace

AnsiString FromText(const QString& Text) { return QStringToAnsi(Text); }

QVBoxLayout* NewViewPanels(QWidget* Form, QWidget*& MainPanel, QWidget*& ToolPanel, QToolBar*& ToolBar,
                           const char* BarName) {
  auto* layout = new QVBoxLayout(Form);
  MainPanel = Named(new QWidget(Form), "MainPanel");
  layout->addWidget(MainPanel);
  auto* panelLayout = new QVBoxLayout(MainPanel);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  panelLayout->setSpacing(0);
  ToolPanel = Named(new QWidget(MainPanel), "ToolPanel");
  auto* toolLayout = new QVBoxLayout(ToolPanel);
  toolLayout->setContentsMargins(0, 0, 0, 0);
  ToolBar = Named(new QToolBar(ToolPanel), BarName);
  // One pixel taller than the 32 of the buttons AddToolButton makes, so the bar is fixed at 33.
  ToolBar->setFixedHeight(ToolButtonHeight + 1);
  toolLayout->addWidget(ToolBar);
  panelLayout->addWidget(ToolPanel);
  return panelLayout;
}

const TImageList* CommanderImages() {
  TDeviceManager* devices = DeviceManager();
  return devices ? devices->ModelManager().ImageList() : nullptr;
}

QStatusBar* NewVariableStatusBar(QWidget* Parent, QLabel* Panels[2]) {
  auto* bar = Named(new QStatusBar(Parent), "StatusBar");
  for (int i = 0; i < 2; ++i) {
    Panels[i] = Named(new QLabel(bar), i == 0 ? "StatusPanel0" : "StatusPanel1");
    Panels[i]->setMinimumWidth(StatusPanelWidth);
    // The index doubles as the stretch factor: panel 0 gets 0 and stays near its minimum width,
    // panel 1 gets 1 and takes the spare width of the bar.
    bar->addWidget(Panels[i], i);
  }
  Panels[0]->setText("Variables");
  Panels[1]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return bar;
}

void ShowParameterReading(QLabel* Panel, const TDevice* Device) {
  const auto* parameters = Device ? Device->Sibling<TParameterService>("ParameterService") : nullptr;
  const QString text = parameters && parameters->ReadFlag ? ParametersBeingReadText : "";
  // Setting the text only on a change lets a caller refresh the panel often without needless
  // repaints.
  if (Panel->text() != text) Panel->setText(text);
}

WideString LanguageText(std::u16string_view KeyWord) {
  return LanguageManager ? LanguageManager->Get(KeyWord, AnsiToWide(ApplicationState().InfoSysLang)) : WideString();
}

void Caption(QAction* Action, std::u16string_view KeyWord, const char* Own) {
  const WideString text = LanguageText(KeyWord);
  const QString caption = text.empty() ? QString(Own) : ToQString(text);
  // An unchanged caption returns before the tool tip is touched, so a hint given to NewViewAction
  // survives. A changed one replaces both: "&Open" becomes the text and "Open" the hint.
  if (Action->text() == caption) return;
  Action->setText(caption);
  Action->setToolTip(QString(caption).remove('&'));
}

QAction* NewViewAction(QWidget* Owner, const char* Name, const QString& Caption, const QString& Hint) {
  auto* action = Named(new QAction(Caption, Owner), Name);
  action->setToolTip(Hint.isEmpty() ? QString(Caption).remove('&') : Hint);
  return action;
}

QAction* AddToolButton(QToolBar* Bar, const char* Name, QAction* Action, QStyle::StandardPixmap Icon) {
  auto* button = Named(new QToolButton(Bar), Name);
  // The icon goes on the action, not the button, so wherever else the action appears it shows
  // there too. An icon set earlier is kept, and Icon is only the fallback.
  if (Action->icon().isNull()) Action->setIcon(Bar->style()->standardIcon(Icon));
  button->setDefaultAction(Action);
  button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  button->setFixedSize(ToolButtonWidth, ToolButtonHeight);
  return Bar->addWidget(button);
}

void OfferObjectInspector(QMenu* Menu, const TApplicationView* const& View) {
  // View is captured as a reference to the caller's pointer, because MakeVariableView fills a
  // form's AppView only after the form is constructed. The pointer variable must therefore outlive
  // the menu. Menu is also the connection's context, which ends the connection with it.
  QObject::connect(Menu, &QMenu::aboutToShow, Menu, [Menu, &View] {
    QAction* inspector = View && View->CommanderParent
                             ? View->CommanderParent->findChild<QAction*>("ObjectInspectorAct")
                             : nullptr;
    if (inspector && !Menu->actions().contains(inspector)) Menu->addAction(inspector);
  });
}

}  // namespace vt
