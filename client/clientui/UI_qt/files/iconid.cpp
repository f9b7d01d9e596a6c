/*
 * Extracts an icon's number from its file name by plain string searches; a failure is logged and
 * leaves both outputs untouched, and either output pointer may be null.
 */
#include "iconid.h"

#include <vmxclient/vmxclient_types.h>

#include "foundation/uilog.h"

namespace iconid {

bool parseIconId(const QString& fileName, QString* idText, quint32* id) {
    const int underscore = fileName.lastIndexOf(QLatin1Char('_'));
    if (underscore < 0) {
        uilog::write(LogLevel_ERROR, QStringLiteral("No CRC found in downloaded icon file"), QString());
        return false;
    }
    QString text = fileName.mid(underscore + 1);
    const int dot = text.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) text = text.left(dot);
    bool ok = false;
    const quint32 value = text.toUInt(&ok, 10);
    if (!ok) {
        uilog::write(LogLevel_WARNING, QStringLiteral("Failed to extract CRC from icon filename: ") + fileName,
                     QString());
        return false;
    }
    // Printed anew from the number, so leading zeros go: icon_007.png gives the text 7.
    if (idText) *idText = QString::number(value);
    if (id) *id = value;
    return true;
}

}  // namespace iconid
