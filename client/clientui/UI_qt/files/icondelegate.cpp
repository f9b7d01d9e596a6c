#include "icondelegate.h"

#include <QIcon>
#include <QListView>
#include <QStyle>

IconDelegate::IconDelegate(QListView* view) : QStyledItemDelegate(view) {
    if (view) {
        m_gridWidth = view->gridSize().width();
        m_gridHeight = view->gridSize().height();
    }
}

QSize IconDelegate::measure(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (m_gridWidth > 0 && size.width() >= m_gridWidth) size.setWidth(m_gridWidth - 10);
    if (m_gridHeight > 0 && size.height() >= m_gridHeight) size.setHeight(m_gridHeight - 10);
    return size;
}

QSize IconDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Text and icon in one pass over the item's data: the icon view asks
    // for the size of every item each time it lays itself out.
    QModelRoleData roles[] = {QModelRoleData(Qt::DisplayRole), QModelRoleData(Qt::DecorationRole)};
    index.multiData(roles);
    const QVariant& decoration = roles[1].data();
    // The browser's items set a text and an icon and nothing else that
    // sizes them (no font, size hint or other picture of their own); an
    // item with a decoration other than an icon is measured every time.
    if (decoration.isValid() && decoration.metaType() != QMetaType::fromType<QIcon>()) return measure(option, index);
    const OptionKey optionKey{option.widget ? option.widget->style() : nullptr,
                              option.font,
                              option.decorationSize,
                              option.rect.size(),
                              static_cast<int>(option.decorationPosition),
                              static_cast<int>(option.displayAlignment),
                              static_cast<int>(option.features)};
    if (!(optionKey == m_optionKey)) {
        m_sizes.clear();
        m_optionKey = optionKey;
    }
    ItemKey key{roles[0].data().toString(), decoration.isValid() ? decoration.value<QIcon>().cacheKey() : 0};
    const auto found = m_sizes.constFind(key);
    if (found != m_sizes.constEnd()) return *found;
    if (m_sizes.size() >= kMaxRememberedSizes) m_sizes.clear();
    const QSize size = measure(option, index);
    m_sizes.insert(std::move(key), size);
    return size;
}
