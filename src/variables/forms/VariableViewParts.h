// What the section list and the variable list share: their status bar, tool buttons,
// actions and the commander's object-inspector entry of their context menus.
//
// Threads: the GUI thread only.
#pragma once

#include <QString>
#include <QStyle>

#include <memory>

#include "devices/forms/ApplicationView.h"

#include "platform/TextConversion.h"
#include "runtime/forms/Captions.h"

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QToolBar;
class QVBoxLayout;
class QWidget;

namespace vt {

class TDevice;
class TImageList;

// The bar "StatusBar" with the panels "Variables" (150 wide) and an empty right-aligned
// one (150), put into Panels.
QStatusBar* NewVariableStatusBar(QWidget* Parent, QLabel* Panels[2]);
// The right panel says so while the device's parameter service reads the drive's
// parameters, else is empty.
void ShowParameterReading(QLabel* Panel, const TDevice* Device);
// The text of KeyWord in the program's information language; empty without one.
WideString LanguageText(std::u16string_view KeyWord);
// The caption of KeyWord from the translation table, else Own; the hint without "&".
void Caption(QAction* Action, std::u16string_view KeyWord, const char* Own);

QAction* NewViewAction(QWidget* Owner, const char* Name, const QString& Caption, const QString& Hint = {});
// A 34 x 32 tool button of the bar for Action; the result is the bar's entry, which
// hides and shows the button.
QAction* AddToolButton(QToolBar* Bar, const char* Name, QAction* Action, QStyle::StandardPixmap Icon);
// The commander's "ObjectInspectorAct" appended to Menu each time it opens, when the
// view's commander has one.
void OfferObjectInspector(QMenu* Menu, const TApplicationView* const& View);

// The body of a view's form: the panel "MainPanel" filling Form, whose layout is
// returned, and on it "ToolPanel" holding the tool bar BarName, put into ToolBar.
QVBoxLayout* NewViewPanels(QWidget* Form, QWidget*& MainPanel, QWidget*& ToolPanel, QToolBar*& ToolBar,
                           const char* BarName);

// The commander's tree images; none without a device manager.
const TImageList* CommanderImages();

// The view of a variable form: it lends MainPanel and StatusBar, hears the view's
// actions in ApplicationExecute, knows the commander's tree images and joins AFormList.
template <class TForm>
std::unique_ptr<TApplicationView> MakeVariableView(TApplicationViewFactory* AOwner, QWidget* ACommander,
                                                   TFormList& AFormList, TForm*& Form) {
  auto form = std::make_unique<TForm>();
  auto view = std::make_unique<TApplicationView>(AOwner);
  view->SetPanel(form->MainPanel);
  view->SetStatusBar(form->StatusBar);
  Form = form.get();
  view->OnExecute = [f = Form](TAppViewAction Action) { f->ApplicationExecute(Action); };
  view->CommanderParent = ACommander;
  Form->AppView = view.get();
  Form->LocalImageList = CommanderImages();
  AFormList.push_back(std::move(form));
  return view;
}

AnsiString FromText(const QString& Text);

}  // namespace vt
