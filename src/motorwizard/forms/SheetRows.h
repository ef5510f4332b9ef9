// The rows of a motor wizard sheet's form: each bound control sits in a row with its
// caption (an edit with its unit). The page kinds lay these rows out anew, name their
// captions, add texts of their own, gather rows into panels and show or hide rows.
#pragma once

#include <QString>

#include <initializer_list>
#include <string_view>

class QFormLayout;
class QLabel;
class QWidget;

namespace vt {

QFormLayout* SheetForm(QWidget* Sheet);
// The field of a bound control's row: the control, or an edit's row with its unit.
QWidget* FieldOf(QWidget* Sheet, const char* Control);
// The field a bound control shows in wherever the page placed it: an edit's row with its
// unit, any other control itself.
QWidget* FieldOf(QWidget* Control);
// A bound control's caption, named as the page names it: the page sets its text.
QLabel* RowLabel(QWidget* Sheet, const char* Control, const char* Name);
// A text of the page's own in a row of the whole width at Row (-1: at the end).
QLabel* AddText(QWidget* Sheet, const char* Name, int Row = -1);
// Moves the row of Field, its caption with it, to the end of To.
void MoveRow(QFormLayout* From, QFormLayout* To, QWidget* Field);
// Puts the rows of Controls at the end of the sheet's form, in this order.
void OrderRows(QWidget* Sheet, std::initializer_list<const char*> Controls);
// Moves the rows of Controls into a panel at the end of the sheet, which then shows or
// hides them together.
QWidget* RowPanel(QWidget* Sheet, const char* Name, std::initializer_list<const char*> Controls);
// A panel under Parent with the rows of Controls, taken from the sheet's form, for the page to place.
QWidget* FormPanel(QWidget* Sheet, QWidget* Parent, const char* Name, std::initializer_list<const char*> Controls);
// Takes a bound control's row out of the sheet's form: its caption goes; the field (the
// control, or an edit with its unit) stays for the page's own layout, under Parent where given.
QWidget* TakeField(QWidget* Sheet, const char* Control, QWidget* Parent = nullptr);
// The row of Control (its caption, field and unit) shown or hidden.
void ShowRow(QWidget* Sheet, const char* Control, bool Visible);
// A field shown or hidden with what names it: its row in a form; placed otherwise, with
// the widgets beside it tied to it.
void ShowWithCaption(QWidget* Field, bool Visible);
// Ties a caption, text or helper placed outside a form to the field it goes with.
void TieToField(QWidget* Companion, QWidget* Field);
void ShowRows(QWidget* Sheet, std::initializer_list<const char*> Controls, bool Visible);
// The sheet shows something to set, choose or read through: an edit, a choice, a button,
// a list or a text area, not captions and pictures alone.
bool OffersInput(const QWidget* Sheet);

// The text of a keyword in the program's language, and as a caption (followed by ":").
QString KeyText(std::u16string_view KeyWord);
QString KeyCaption(std::u16string_view KeyWord);
// A place from an anchor's: its position times Factor, rounded up.
int AnchorPlace(int Position, double Factor);
// Moves Control to the anchor's position scaled by FLeft and FTop; nothing when either is missing.
void PlaceAtAnchor(QWidget* Control, const QWidget* Anchor, double FLeft, double FTop);

}  // namespace vt
