#pragma once
// The emoticon definitions file of an icon pack ("emoticons/emoticons.txt"):
// an INI file whose keys are image file names and whose values are the codes
// typed in chat. The settings reader returns its keys sorted; the file's own
// order matters (the popup shows the first emoticons, the chat tries codes
// in this order), so the keys come back as the file lists them.

#include <QString>
#include <QStringList>

struct EmoticonDefinitions {
    // Index-aligned: image file i stands for code i, in file order.
    QStringList imageFiles;
    QStringList codes;

    // A missing or unreadable file gives no definitions.
    static EmoticonDefinitions read(const QString& path);
};
