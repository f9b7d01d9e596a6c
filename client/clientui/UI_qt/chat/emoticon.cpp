#include "emoticon.h"

#include <QIcon>

#include "foundation/iconmanager.h"

Emoticon::Emoticon(const QString& fileName, const QString& code, QWidget* parent)
    : QToolButton(parent), m_code(code) {
    // The image comes from the pack the codes were read from: always taking
    // the default pack's showed empty buttons for a pack with emoticons of
    // its own, whose image names the default pack does not have.
    setIcon(QIcon(IconManager::emoticonFolder() + fileName));
    setIconSize(QSize(16, 16));
    setAutoRaise(true);
    setObjectName(QStringLiteral("EmoticonButton"));
    connect(this, &QToolButton::clicked, this, &Emoticon::onClicked);
}

void Emoticon::onClicked() { emit emoticonClicked(m_code); }
