#pragma once
// The emoticon definitions file of an icon pack ("emoticons/emoticons.txt"):
// an INI file whose keys are image file names and whose values are the codes
// typed in chat. The keys come back in the settings reader's order (sorted),
// which is the order the popup shows them and the chat tries their codes.

#include <QString>
#include <QStringList>

struct EmoticonDefinitions {
    // Index-aligned: image file i stands for code i, in the keys' order.
    QStringList imageFiles;
    QStringList codes;

    // A missing or unreadable file gives no definitions.
    static EmoticonDefinitions read(const QString& path);
};
