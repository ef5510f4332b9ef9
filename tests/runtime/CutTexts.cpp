// Texts measured against the room they are drawn in; see CutTexts.h.
#include "CutTexts.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyleOption>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>

namespace vt {

namespace {

// What a title bar of a window manager takes besides the title: icon and three buttons.
constexpr int TitleBarControls = 130;

// Needs and Has are widths in pixels, except for a word-wrapped label, where both are heights.
struct TCut {
  QString Where;
  QString Text;
  int Needs = 0;
  int Has = 0;
};

// The object's name, or its class below the nearest named ancestor.
QString NameOf(const QObject* Object) {
  // Unnamed parents in between are skipped: an unnamed QLabel somewhere below "Panel" gives
  // "Panel/QLabel". Without a named ancestor the class name stands alone.
  if (!Object->objectName().isEmpty()) return Object->objectName();
  QString path = Object->metaObject()->className();
  for (const QObject* up = Object->parent(); up; up = up->parent())
    if (!up->objectName().isEmpty()) return up->objectName() + "/" + path;
  return path;
}

// The widest line of Text in Metrics.
int Advance(const QFontMetrics& Metrics, const QString& Text) {
  // The text is split first because horizontalAdvance measures its argument as one line and would
  // add the widths of all lines together.
  int widest = 0;
  for (const QString& line : Text.split('\n')) widest = std::max(widest, Metrics.horizontalAdvance(line));
  return widest;
}

// A button's or label's text as drawn: mnemonic marks shown as they are drawn, and a
// leader of dots, which is meant to run out at the label's end, left out.
QString Drawn(QString Text) {
  // Matches three or more dots at the end, each with optional blanks before it: "Speed . . . ."
  // becomes "Speed", while a text ending in two dots keeps them.
  static const QRegularExpression leader(R"((\s*\.){3,}\s*$)");
  // The doubled mark is parked as \x01 before the single ones are removed, otherwise it would
  // vanish with them: "&Save && Close" becomes "Save & Close".
  return Text.replace("&&", "\x01").remove('&').replace('\x01', '&').remove(leader);
}

// Find sends each visible child to the method for its widget type. That method works out the
// pixels the text needs and the room the style leaves for it, and hands both to Check or
// CheckShown; the wrapped labels and the items compare for themselves. Every finding lands in
// FCuts. The window is only borrowed and must outlive the finder.
class TCutFinder {
 public:
  explicit TCutFinder(QWidget* Window) : FWindow(Window) {}

  std::vector<TCut> Find() {
    Title();
    for (QWidget* w : FWindow->findChildren<QWidget*>()) {
      // Visibility is asked relative to the window, so a child counts even while the window itself
      // is not on screen, but a child on a hidden page does not.
      if (!w->isVisibleTo(FWindow) || w->width() <= 0) continue;
      if (auto* label = qobject_cast<QLabel*>(w)) Label(label);
      else if (auto* button = qobject_cast<QAbstractButton*>(w)) Button(button);
      else if (auto* edit = qobject_cast<QLineEdit*>(w)) Edit(edit);
      else if (auto* box = qobject_cast<QGroupBox*>(w)) GroupTitle(box);
      else if (auto* combo = qobject_cast<QComboBox*>(w)) Combo(combo);
      // A QHeaderView is also a QAbstractItemView, so it has to be tested first; the other way
      // round its sections would be walked as items.
      if (auto* header = qobject_cast<QHeaderView*>(w)) Header(header);
      else if (auto* view = qobject_cast<QAbstractItemView*>(w)) Items(view);
    }
    // The list is moved out, so a finder serves for one call of Find.
    return std::move(FCuts);
  }

 private:
  void Check(const QWidget* W, const QString& Text, int Needs, int Has) {
    // One pixel of excess is tolerated for rounding: a text of 101 px in 100 px passes, one of 102
    // px is recorded.
    if (Needs > Has + 1) FCuts.push_back({NameOf(W), Text, Needs, Has});
  }

  // The width of W left to see once its ancestors up to the window or a scrolled viewport
  // clip it.
  int ShownWidth(const QWidget* W) const {
    // The visible part is kept in W's own coordinates. offset grows to W's position in each
    // ancestor, and shifting the ancestor's rectangle back by it makes the two comparable. A label
    // 100 px wide at x = 80 in a parent 150 px wide keeps 150 - 80 = 70 px.
    QRect shown = W->rect();
    QPoint offset;
    for (const QWidget* up = W; up != FWindow && up->parentWidget(); up = up->parentWidget()) {
      const QWidget* parent = up->parentWidget();
      // What lies outside a scrolled viewport can be scrolled into sight, so the climb stops
      // before the viewport clips anything.
      if (auto* area = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
          area && area->viewport() == parent)
        break;
      offset += up->pos();
      shown &= parent->rect().translated(-offset);
      if (shown.isEmpty()) return 0;
    }
    // With less than half a line of text left in height, the widget counts as put away, not as
    // cut.
    return shown.height() < W->fontMetrics().height() / 2 ? 0 : shown.width();
  }

  // Text needing Needs px within Has px of W, and W clipped to fewer by its ancestors (a
  // widget clipped away whole is put away, as a folded column's, not cut).
  void CheckShown(const QWidget* W, const QString& Text, int Needs, int Has) {
    Check(W, Text, Needs, Has);
    // The clipping is looked at only if the text fits the widget's own room, so one widget is not
    // reported twice. A text of 60 px with 80 px of room, of which 50 px are in sight, is reported
    // as needing 60 and having 50.
    if (const int shown = ShownWidth(W); Needs <= Has && shown > 0)
      Check(W, Text + " (clipped by its window)", std::min(Needs, W->width()), shown);
  }

  void Title() {
    const QString title = FWindow->windowTitle();
    if (title.isEmpty()) return;
    // The title is measured in bold, the wider case, since the window manager's own title font is
    // not known here. A window 400 px wide leaves 400 - 130 = 270 px for it.
    QFont bold = FWindow->font();
    bold.setBold(true);
    Check(FWindow, "window title " + title, QFontMetrics(bold).horizontalAdvance(title),
          FWindow->width() - TitleBarControls);
  }

  void Label(QLabel* L) {
    if (L->text().isEmpty()) return;
    const QRect room = L->contentsRect().adjusted(L->margin(), L->margin(), -L->margin(), -L->margin());
    // A negative indent is Qt's default and means that the label chooses it; it is counted as
    // none.
    const int indent = L->indent() > 0 ? L->indent() : 0;
    const bool rich = Qt::mightBeRichText(L->text()) && L->textFormat() != Qt::PlainText;
    // A wrapped label breaks its lines to fit the width, so what can run out is the height: the
    // rows needed at the present width against the label's height.
    if (L->wordWrap()) {
      const int needs = L->heightForWidth(L->width());
      if (needs > L->height() + 1) FCuts.push_back({NameOf(L), L->text() + " (rows)", needs, L->height()});
      return;
    }
    QString text = L->text();
    int needs = 0;
    // Markup must not be measured as letters, so the text is laid out as a document in the label's
    // font. The document's own margin is set to 0 because the label's margin is already taken off
    // the room. The cast drops a fraction of a pixel, which the tolerance in Check covers.
    if (rich) {
      QTextDocument document;
      document.setDefaultFont(L->font());
      document.setDocumentMargin(0);
      document.setHtml(text);
      text = document.toPlainText();
      needs = static_cast<int>(document.idealWidth());
    } else {
      text = Drawn(text);
      needs = Advance(L->fontMetrics(), text);
    }
    CheckShown(L, text, needs + indent, room.width());
  }

  void Button(QAbstractButton* B) {
    const QString text = Drawn(B->text());
    if (text.isEmpty()) return;
    const int needs = B->fontMetrics().horizontalAdvance(text);
    QStyle* style = B->style();
    if (auto* tool = qobject_cast<QToolButton*>(B)) {
      // An icon-only tool button draws no text, so its text cannot be cut.
      if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly) return;
      // Only the style with the text beside the icon shares the width between the two; with the
      // text below, the icon takes no width from it.
      const bool beside = tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon && !tool->icon().isNull();
      const int icon = beside ? tool->iconSize().width() + 4 : 0;
      CheckShown(B, text, needs + icon, B->width() - 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, B));
      return;
    }
    if (qobject_cast<QCheckBox*>(B) || qobject_cast<QRadioButton*>(B)) {
      QStyleOptionButton option;
      option.initFrom(B);
      option.text = B->text();
      option.icon = B->icon();
      option.iconSize = B->iconSize();
      const bool check = qobject_cast<QCheckBox*>(B) != nullptr;
      // The contents rectangle starts after the check or radio mark, so the mark is not added to
      // the needs; the icon lies inside the rectangle and is.
      const QRect room = style->subElementRect(check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents,
                                               &option, B);
      const int icon = B->icon().isNull() ? 0 : B->iconSize().width() + 4;
      CheckShown(B, text, needs + icon, room.width());
      return;
    }
    QStyleOptionButton option;
    option.initFrom(B);
    option.text = B->text();
    const QRect room = style->subElementRect(QStyle::SE_PushButtonContents, &option, B);
    const int icon = B->icon().isNull() ? 0 : B->iconSize().width() + 4;
    CheckShown(B, text, needs + icon, room.width());
  }

  void Edit(QLineEdit* E) {
    // In the other echo modes the text is not drawn as it stands, so its width would say nothing;
    // it is treated as empty.
    const QString text = E->echoMode() == QLineEdit::Normal ? E->text() : QString();
    if (text.isEmpty()) return;
    QStyleOptionFrame option;
    option.initFrom(E);
    // initFrom does not fill in the frame's width, and the style needs it to inset the contents
    // rectangle.
    option.lineWidth = E->hasFrame() ? E->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, E) : 0;
    const QMargins margins = E->textMargins();
    // A line edit keeps two pixels free at each side of its text.
    const int room = E->style()->subElementRect(QStyle::SE_LineEditContents, &option, E).width() - margins.left() -
                     margins.right() - 4;
    CheckShown(E, text, E->fontMetrics().horizontalAdvance(text), room);
  }

  void Combo(QComboBox* C) {
    // The text of an editable combo box sits in a QLineEdit child, which Find meets on its own and
    // passes to Edit.
    if (C->isEditable() || C->currentText().isEmpty()) return;
    QStyleOptionComboBox option;
    option.initFrom(C);
    option.currentText = C->currentText();
    const QRect room = C->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, C);
    const int icon = C->itemIcon(C->currentIndex()).isNull() ? 0 : C->iconSize().width() + 4;
    CheckShown(C, C->currentText(), C->fontMetrics().horizontalAdvance(C->currentText()) + icon, room.width());
  }

  void GroupTitle(QGroupBox* G) {
    if (G->title().isEmpty()) return;
    // The check mark of a checkable box stands in the same row as the title, so its width and a
    // gap of 4 px are added to the needs.
    const int indicator = G->isCheckable() ? G->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, G) + 4 : 0;
    CheckShown(G, "group " + Drawn(G->title()), G->fontMetrics().horizontalAdvance(Drawn(G->title())) + indicator,
               G->width() - 16);
  }

  void Header(QHeaderView* H) {
    const int margin = H->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, H);
    for (int i = 0; i < H->count(); ++i) {
      if (H->isSectionHidden(i) || H->sectionSize(i) <= 0) continue;
      const QString text = H->model() ? H->model()->headerData(i, H->orientation()).toString() : QString();
      if (text.isEmpty()) continue;
      const int sort = H->isSortIndicatorShown() && H->sortIndicatorSection() == i ? 16 : 0;
      // In a vertical header the section size is the height of a row, so the room for the text is
      // the width of the header itself.
      const int room = H->orientation() == Qt::Horizontal ? H->sectionSize(i) : H->width();
      Check(H, "header " + text, Advance(H->fontMetrics(), text) + 2 * margin + sort, room);
    }
  }

  // The cells of the rows in sight, measured as the standard item painter lays them out.
  void Items(QAbstractItemView* V) {
    QAbstractItemModel* model = V->model();
    if (!model) return;
    const QRect sight = V->viewport()->rect();
    const int margin = V->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, V) + 1;
    const auto check = [&](const QModelIndex& Index) {
      const QRect rect = V->visualRect(Index);
      // Items that are scrolled out of sight or not laid out are skipped. One partly in sight is
      // still measured against its whole rectangle, since scrolling can reveal the rest.
      if (!rect.isValid() || !rect.intersects(sight)) return;
      const QString text = Index.data(Qt::DisplayRole).toString();
      if (text.isEmpty()) return;
      QStyleOptionViewItem option;
      option.initFrom(V);
      option.rect = rect;
      option.text = text;
      // The style divides the item's rectangle by these features. Display, decoration and check
      // mark must all be set before the text's rectangle is asked for, or the room comes out
      // wrong.
      option.features |= QStyleOptionViewItem::HasDisplay;
      if (const QVariant font = Index.data(Qt::FontRole); font.isValid()) option.font = font.value<QFont>();
      else option.font = V->font();
      // initFrom filled in the metrics of the view's font; they have to follow the font the model
      // gives for this item, such as a bold one.
      option.fontMetrics = QFontMetrics(option.font);
      option.decorationSize = V->iconSize().isValid() ? V->iconSize() : QSize(16, 16);
      // The decoration as the standard item painter sizes it: an empty icon takes no room.
      if (const QVariant icon = Index.data(Qt::DecorationRole); icon.isValid() && !icon.isNull()) {
        option.features |= QStyleOptionViewItem::HasDecoration;
        if (icon.userType() == QMetaType::QPixmap) {
          // A pixmap is drawn at its own size, not at the view's icon size. Its size is taken in
          // device-independent pixels: 32 pixels at a ratio of 2 take 16.
          option.decorationSize = icon.value<QPixmap>().deviceIndependentSize().toSize();
        } else if (icon.userType() == QMetaType::QIcon) {
          option.icon = icon.value<QIcon>();
          option.decorationSize = option.icon.actualSize(option.decorationSize);
        }
      }
      if (Index.data(Qt::CheckStateRole).isValid()) option.features |= QStyleOptionViewItem::HasCheckIndicator;
      const QRect room = V->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, V);
      if (Advance(option.fontMetrics, text) + 2 * margin > room.width() + 1)
        FCuts.push_back({NameOf(V), "item " + text, Advance(option.fontMetrics, text) + 2 * margin, room.width()});
    };
    Walk(V, model, QModelIndex(), check);
  }

  // Visits the cells row by row and goes down only into expanded branches of a tree; for other
  // views just the top level is visited. Children are looked up under column 0, where a tree view
  // expects them.
  template <class F>
  static void Walk(QAbstractItemView* V, QAbstractItemModel* Model, const QModelIndex& Parent, const F& Check) {
    auto* tree = qobject_cast<QTreeView*>(V);
    for (int row = 0; row < Model->rowCount(Parent); ++row) {
      if (tree && tree->isRowHidden(row, Parent)) continue;
      for (int column = 0; column < Model->columnCount(Parent); ++column) {
        if (tree && tree->isColumnHidden(column)) continue;
        Check(Model->index(row, column, Parent));
      }
      const QModelIndex child = Model->index(row, 0, Parent);
      if (tree && tree->isExpanded(child)) Walk(V, Model, child, Check);
    }
  }

  QWidget* FWindow;
  std::vector<TCut> FCuts;
};

}  // namespace

std::vector<std::string> CutTexts(QWidget* Window) {
  std::vector<std::string> lines;
  // Find returns the list by value, so it lives through the loop although the temporary finder is
  // gone before the first round.
  for (const TCut& cut : TCutFinder(Window).Find())
    lines.push_back(QString("%1: '%2' needs %3 px, has %4 px")
                        .arg(cut.Where, cut.Text)
                        .arg(cut.Needs)
                        .arg(cut.Has)
                        .toStdString());
  return lines;
}

// The report is empty when nothing is cut, so a test can compare it with an empty string and gets
// the findings as its message.
std::string CutTextsReport(QWidget* Window) {
  std::string report;
  for (const std::string& line : CutTexts(Window)) report += line + "\n";
  return report;
}

}  // namespace vt
