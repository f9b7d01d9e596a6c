#pragma once
// Pieces the settings conversion steps share.

#include <QString>
#include <QVariant>

class QSettings;

namespace convertersupport {

// Value text of old settings: a string list joined with line feeds, a byte
// array as lower-case hexadecimal, a bit array as '1'/'0', else its text.
QString valueText(const QVariant& value);

// A 1-based position as three digits with leading zeros ("001").
QString orderNumber(int position);

// Builds the hotkey profile records of group "Profiles"/"Hotkeys" of an old
// hotkey file into the table "Hotkeys". With `joinProfileLists` an action's
// "Profile" list is joined with "\," (else it is written as plain text).
void convertHotkeyProfiles(QSettings& file, bool joinProfileLists);

}  // namespace convertersupport
