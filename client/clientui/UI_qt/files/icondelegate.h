#pragma once
// Keeps icon-view items 10 pixels inside their grid cell, and remembers
// the size of each item: the icon view measures every item again whenever
// rows are inserted (it drops its whole layout), so a listing arriving
// entry by entry measured all its items, text shaping included, once per
// arriving answer. An item's size depends on its text and icon (the
// browser's items set nothing else that sizes them) and on the view's
// options, which are compared on every call.

#include <QFont>
#include <QHash>
#include <QSize>
#include <QString>
#include <QStyledItemDelegate>

class QListView;

class IconDelegate : public QStyledItemDelegate {
public:
    explicit IconDelegate(QListView* view);
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Sizes remembered at most; past that the memory starts afresh (a
    // window that has shown many folders holds names it no longer lists).
    static constexpr int kMaxRememberedSizes = 65536;
    int rememberedSizes() const { return static_cast<int>(m_sizes.size()); }

private:
    QSize measure(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    // What a size depends on besides the item: the view's style, font, icon
    // size, cell rectangle and item layout.
    struct OptionKey {
        const void* style = nullptr;
        QFont font;
        QSize decorationSize;
        QSize rect;
        int decorationPosition = 0;
        int displayAlignment = 0;
        int features = 0;
        bool operator==(const OptionKey&) const = default;
    };
    struct ItemKey {
        QString text;
        qint64 icon = 0;
        bool operator==(const ItemKey&) const = default;
    };
    friend size_t qHash(const ItemKey& key, size_t seed) { return qHashMulti(seed, key.text, key.icon); }

    int m_gridWidth = -1;
    int m_gridHeight = -1;
    mutable OptionKey m_optionKey;
    mutable QHash<ItemKey, QSize> m_sizes;
};
