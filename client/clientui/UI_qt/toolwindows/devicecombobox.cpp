#include "toolwindows/devicecombobox.h"

#include <QFont>
#include <QIcon>
#include <QMetaType>
#include <QPen>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

#include "foundation/iconmanager.h"

namespace {
// Room of the drawing, in pixels: the icon's inset, the step from the icon
// to the name, the arrow's share at the right, and what the name leaves
// free beside the tag for icon, arrow and gaps.
constexpr int kIconInset = 5;
constexpr int kIconSize = 16;
constexpr int kTextInset = 20;
constexpr int kTagRightInset = 16;
constexpr int kNameReserve = 44;
}  // namespace

DeviceComboBox::DeviceComboBox(QWidget* parent) : QComboBox(parent) {}

void DeviceComboBox::paintEvent(QPaintEvent* event) {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QVariant fontData = itemData(currentIndex(), Qt::FontRole);
    const bool marked = fontData.typeId() == QMetaType::QFont && fontData.value<QFont>().strikeOut();
    if (isEditable() || !marked) {
        QComboBox::paintEvent(event);
        return;
    }

    QStylePainter painter(this);
    QFont font = fontData.value<QFont>();
    font.setStrikeOut(false);
    painter.setFont(font);
    painter.setPen(Qt::red);
    // Frame and arrow only: the label is drawn below.
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);

    QRect area = option.rect.adjusted(kIconInset, 0, 0, 0);
    const QPixmap warning = IconManager::getIcon(QStringLiteral("16x16_warning.png")).pixmap(kIconSize, kIconSize);
    if (!warning.isNull()) painter.drawItemPixmap(area, Qt::AlignLeft | Qt::AlignVCenter, warning);

    area.adjust(kTextInset, 0, 0, 0);
    const QString tag = QObject::tr("(invalid)");
    const QFontMetrics metrics = painter.fontMetrics();
    const int nameWidth = area.width() - metrics.horizontalAdvance(tag) - kNameReserve;
    const QString name = metrics.elidedText(currentText(), Qt::ElideRight, std::max(0, nameWidth));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, name);

    area.adjust(0, 0, -kTagRightInset, 0);
    painter.setPen(QPen());
    painter.drawText(area, Qt::AlignRight | Qt::AlignVCenter, tag);
}
