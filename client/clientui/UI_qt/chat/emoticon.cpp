#include "emoticon.h"

#include <QIcon>

#include "foundation/iconmanager.h"

Emoticon::Emoticon(const QString& fileName, const QString& code, QWidget* parent)
    : QToolButton(parent), m_code(code) {
    // Emoticons always come from the default pack, whatever pack is active.
    IconManager::instance();
    setIcon(QIcon(IconManager::defaultIconFolder() + QStringLiteral("emoticons/") + fileName));
    setIconSize(QSize(16, 16));
    setAutoRaise(true);
    setObjectName(QStringLiteral("EmoticonButton"));
    connect(this, &QToolButton::clicked, this, &Emoticon::onClicked);
}

void Emoticon::onClicked() { emit emoticonClicked(m_code); }
