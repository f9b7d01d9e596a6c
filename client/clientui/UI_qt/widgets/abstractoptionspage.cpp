#include "widgets/abstractoptionspage.h"

AbstractOptionsPage::AbstractOptionsPage(const QString& title, const QIcon& icon, QWidget* parent)
    : QWidget(parent), m_title(title), m_icon(icon) {}

void AbstractOptionsPage::setChanged(bool isChanged) {
    m_changed = isChanged;
    emit changed(isChanged);
}
