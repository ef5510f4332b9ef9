// The rows of a motor wizard sheet's form; see SheetRows.h.
#include "motorwizard/forms/SheetRows.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

#include "runtime/settings/Translations.h"
#include "ui/forms/NamedControl.h"

namespace vt {

namespace {

// The field that a caption, text or helper placed outside a form goes with (a label's
// buddy would take an "&" of its caption for a shortcut).
constexpr char GoesWith[] = "GoesWith";

}  // namespace

// The cast is unchecked, so Sheet must carry a QFormLayout as its top layout.
QFormLayout* SheetForm(QWidget* Sheet) { return static_cast<QFormLayout*>(Sheet->layout()); }

// Control must be the object name of a widget somewhere below Sheet, as the lookup's result is
// used at once.
QWidget* FieldOf(QWidget* Sheet, const char* Control) {
  QWidget* field = Sheet->findChild<QWidget*>(Control);
  // A parent laid out as a form, be it the sheet or a panel from FormPanel, means the control is
  // the field itself; otherwise the parent is the edit's row with its unit.
  return qobject_cast<QFormLayout*>(field->parentWidget()->layout()) ? field : field->parentWidget();
}

bool OffersInput(const QWidget* Sheet) {
  const QList<QWidget*> controls = Sheet->findChildren<QWidget*>();
  return std::any_of(controls.begin(), controls.end(), [Sheet](const QWidget* w) {
    // Visibility is judged relative to the sheet, so the answer holds even while the sheet itself
    // is not on screen.
    return w->isVisibleTo(Sheet) &&
           (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
            qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
            qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
            qobject_cast<const QTextEdit*>(w));
  });
}

QWidget* FieldOf(QWidget* Control) {
  QWidget* row = Control->parentWidget();
  return qobject_cast<QHBoxLayout*>(row->layout()) ? row : Control;
}

// The caption is found by its original name and then renamed, so a second call for the same
// Control finds it only if Name kept that original.
QLabel* RowLabel(QWidget* Sheet, const char* Control, const char* Name) {
  auto* label = Sheet->findChild<QLabel*>(QString(Control) + "Label");
  label->setObjectName(Name);
  // An invalid QVariant removes the dynamic property from the label.
  label->setProperty("WizardName", QVariant());
  return label;
}

QLabel* AddText(QWidget* Sheet, const char* Name, int Row) {
  auto* label = Named(new QLabel(Sheet), Name);
  label->setWordWrap(true);
  SheetForm(Sheet)->insertRow(Row, label);
  return label;
}

// Field's row must have a caption: a full-width row such as AddText's has no label item to read.
// From and To may be the same form.
void MoveRow(QFormLayout* From, QFormLayout* To, QWidget* Field) {
  const QFormLayout::TakeRowResult row = From->takeRow(Field);
  To->addRow(row.labelItem->widget(), row.fieldItem->widget());
  // takeRow hands the layout items to the caller; deleting them leaves the widgets alive in their
  // new row.
  delete row.labelItem;
  delete row.fieldItem;
}

// Each named row goes to the end in turn, so unnamed rows stay above in their old order: A, B, C,
// D with {C, A} becomes B, D, C, A.
void OrderRows(QWidget* Sheet, std::initializer_list<const char*> Controls) {
  for (const char* control : Controls) MoveRow(SheetForm(Sheet), SheetForm(Sheet), FieldOf(Sheet, control));
}

QWidget* FormPanel(QWidget* Sheet, QWidget* Parent, const char* Name, std::initializer_list<const char*> Controls) {
  auto* panel = Named(new QWidget(Parent), Name);
  auto* form = new QFormLayout(panel);
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  // addRow reparents the widgets to the panel; with a Parent outside Sheet, lookups by name
  // through Sheet no longer find them.
  for (const char* control : Controls) MoveRow(SheetForm(Sheet), form, FieldOf(Sheet, control));
  return panel;
}

QWidget* RowPanel(QWidget* Sheet, const char* Name, std::initializer_list<const char*> Controls) {
  QWidget* panel = FormPanel(Sheet, Sheet, Name, Controls);
  panel->layout()->setContentsMargins(0, 0, 0, 0);
  SheetForm(Sheet)->addRow(panel);
  return panel;
}

QWidget* TakeField(QWidget* Sheet, const char* Control, QWidget* Parent) {
  QWidget* field = FieldOf(Sheet, Control);
  const QFormLayout::TakeRowResult row = SheetForm(Sheet)->takeRow(field);
  delete row.labelItem->widget();
  delete row.labelItem;
  delete row.fieldItem;
  if (Parent) field->setParent(Parent);
  return field;
}

void ShowRow(QWidget* Sheet, const char* Control, bool Visible) { ShowWithCaption(FieldOf(Sheet, Control), Visible); }

void ShowWithCaption(QWidget* Field, bool Visible) {
  QWidget* parent = Field->parentWidget();
  // A field taken out by TakeField without a new parent still has the sheet's form as its parent's
  // layout but no row there, hence the index test.
  if (auto* form = qobject_cast<QFormLayout*>(parent->layout()); form && form->indexOf(Field) >= 0)
    return form->setRowVisible(Field, Visible);
  Field->setVisible(Visible);
  // Only siblings of the field are searched, so a companion must share its parent to follow it.
  for (QWidget* companion : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (companion->property(GoesWith).value<QObject*>() == Field) companion->setVisible(Visible);
}

void TieToField(QWidget* Companion, QWidget* Field) {
  Companion->setProperty(GoesWith, QVariant::fromValue<QObject*>(Field));
}

void ShowRows(QWidget* Sheet, std::initializer_list<const char*> Controls, bool Visible) {
  for (const char* control : Controls) ShowRow(Sheet, control, Visible);
}


QString KeyText(std::u16string_view KeyWord) { return ToQString(GetInfoSysText(KeyWord)); }

QString KeyCaption(std::u16string_view KeyWord) { return KeyText(KeyWord) + ":"; }

// 210 at 1.25 gives 262.5 and so 263.
int AnchorPlace(int Position, double Factor) { return static_cast<int>(std::ceil(Position * Factor)); }

void PlaceAtAnchor(QWidget* Control, const QWidget* Anchor, double FLeft, double FTop) {
  if (Control && Anchor) Control->move(AnchorPlace(Anchor->x(), FLeft), AnchorPlace(Anchor->y(), FTop));
}

}  // namespace vt
