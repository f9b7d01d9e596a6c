#pragma once
// The action tree's delegate: separator rows drawn as bold captions, and
// the texts typed into the editable rows (nickname, plug-in command)
// checked before they are stored.

#include <QStyledItemDelegate>

class HotkeysTreeDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // Nickname bounds of "Change Nickname", and the longest plug-in command.
    static constexpr int kNicknameMinLength = 3;
    static constexpr int kNicknameMaxLength = 30;
    static constexpr int kCommandMaxLength = 1024;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    // What an edit of a row of `group` stores, given the typed text, the
    // row's current text and its fallback (role 37).
    static QString checkedText(int group, const QString& typed, const QString& current, const QString& fallback);
    // The first `length` UTF-16 units of `text`, one fewer when the cut
    // would fall inside a surrogate pair.
    static QString leftWholeCharacters(const QString& text, int length);
};
