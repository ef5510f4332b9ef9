// What the section list and the variable list share: their status bar, tool buttons,
// actions and the commander's object-inspector entry of their context menus.
//
// Threads: the GUI thread only.
#pragma once

#include <QString>
#include <QStyle>

#include "platform/TextConversion.h"

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QToolBar;
class QWidget;

namespace vt {

class TApplicationView;
class TDevice;

// The bar "StatusBar" with the panels "Variables" (150 wide) and an empty right-aligned
// one (150), put into Panels.
QStatusBar* NewVariableStatusBar(QWidget* Parent, QLabel* Panels[2]);
// The right panel says so while the device's parameter service reads the drive's
// parameters, else is empty.
void ShowParameterReading(QLabel* Panel, const TDevice* Device);
QAction* NewViewAction(QWidget* Owner, const char* Name, const QString& Caption, const QString& Hint = {});
// A 34 x 32 tool button of the bar for Action; the result is the bar's entry, which
// hides and shows the button.
QAction* AddToolButton(QToolBar* Bar, const char* Name, QAction* Action, QStyle::StandardPixmap Icon);
// The bar "ToolBar…" of a view, 32 pixels high, hints shown.
QToolBar* NewViewToolBar(QWidget* Parent, const char* Name);
// The commander's "ObjectInspectorAct" appended to Menu each time it opens, when the
// view's commander has one.
void OfferObjectInspector(QMenu* Menu, const TApplicationView* const& View);

QString ToText(const AnsiString& Text);
AnsiString FromText(const QString& Text);

}  // namespace vt
