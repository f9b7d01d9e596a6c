#include "shell/statuscharcountdisplay.h"

#include <QHBoxLayout>
#include <QLabel>

StatusCharCountDisplay::StatusCharCountDisplay(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("StatusCharCountDisplay"));
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("StatusCharCountDisplayLabel"));
    m_label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_label);
}
