/*
 * Keeps a page's name, icon and changed flag; setChanged emits even when the flag stays the same.
 */
#include "widgets/abstractoptionspage.h"

AbstractOptionsPage::AbstractOptionsPage(const QString& name, const QIcon& icon, QWidget* parent)
    : QWidget(parent), m_name(name), m_icon(icon) {}

void AbstractOptionsPage::setChanged(bool isChanged) {
    m_changed = isChanged;
    emit changed(isChanged);
}
