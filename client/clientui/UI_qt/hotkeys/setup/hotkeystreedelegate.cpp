/*
 * Draws separator rows of the action tree as bold captions and decides what a line edit may write
 * back into the model. When an edit is committed, setModelData reads the row's group, current text
 * and fallback, and checkedText picks the string that is stored. Ordinary rows, and editors that
 * are not line edits, are left to QStyledItemDelegate.
 */
#include "hotkeys/setup/hotkeystreedelegate.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>

#include "foundation/uilog.h"
#include "hotkeys/setup/hotkeytreeroles.h"

namespace {
// The view hands its editors only rows it holds (it drops an editor whose
// row went), so an invalid index here is the program's own fault.
void assertIndex(const QModelIndex& index, const std::source_location& where = std::source_location::current()) {
    // The default argument is evaluated at the call, so the line reported is the caller's and not
    // one in this helper.
    if (!index.isValid())
        uilog::criticalAssertionAt(QStringLiteral("index.isValid()"), hotkeytree::kSourceFile, where.line());
}
}  // namespace

void HotkeysTreeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (!index.data(hotkeytree::SeparatorRole).toBool()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    painter->save();
    // initStyleOption is not called on this path, so the model's own font, icon and check state
    // never reach the caption; the style sees just the view's option plus the fields set here.
    QStyleOptionViewItem opt(option);
    opt.font.setWeight(QFont::Bold);
    opt.displayAlignment = Qt::AlignLeft;
    opt.features &= ~QStyleOptionViewItem::HasDecoration;
    opt.text = index.data(Qt::DisplayRole).toString();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    painter->restore();
}

QWidget* HotkeysTreeDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const {
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void HotkeysTreeDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                               const QModelIndex& index) const {
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    if (!qobject_cast<QLineEdit*>(editor)) return;
    assertIndex(index);
    const QRect cell = option.rect;
    // QRect::right() is left + width - 1, so the editor is one pixel narrower than the cell but
    // equally high: a cell 100 wide and 20 high gets an editor of 99 by 20.
    editor->setGeometry(cell.left(), cell.top(), cell.right() - cell.left(), cell.bottom() - cell.top() + 1);
}

QString HotkeysTreeDelegate::leftWholeCharacters(const QString& text, int length) {
    if (text.size() <= length) return text;
    int cut = length;
    // The early return guarantees text.size() > length, so at(cut) is in range. With length 30 and
    // a pair in units 29 and 30, the cut moves to 29 and the whole pair is dropped.
    if (cut > 0 && text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate()) --cut;
    return text.left(cut);
}

QString HotkeysTreeDelegate::checkedText(int group, const QString& typed, const QString& current,
                                         const QString& fallback) {
    QString text = typed;
    // Too short and too long are treated differently: 2 units are replaced by the fallback, while
    // 35 are cut to the first 30.
    if (group == 416) {
        if (text.size() < kNicknameMinLength)
            text = fallback;
        else if (text.size() > kNicknameMaxLength)
            text = leftWholeCharacters(text, kNicknameMaxLength);
    } else if (group == 496) {
        if (text.isEmpty())
            text = current;
        else if (text.size() > kCommandMaxLength)
            text = leftWholeCharacters(text, kCommandMaxLength);
    }
    // Runs last, on whichever text was chosen, so the fallback and the current text lose their
    // line breaks too.
    text.remove(QLatin1Char('\n'));
    return text;
}

void HotkeysTreeDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    auto* lineEdit = qobject_cast<QLineEdit*>(editor);
    if (!lineEdit) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    assertIndex(index);
    // A row without an action code yields 0, for which checkedText applies no length rule.
    const int group = index.data(hotkeytree::ActionCodeRole).toInt();
    const QString text = checkedText(group, lineEdit->text(), index.data(Qt::DisplayRole).toString(),
                                     index.data(hotkeytree::TargetRole).toString());
    model->setData(index, text, Qt::DisplayRole);
}
