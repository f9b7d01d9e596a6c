#include "hotkeys/pluginhotkeys.h"

#include <QCoreApplication>

#include "foundation/uilog.h"
#include "hotkeys/hotkeyprofilenames.h"
#include "hotkeys/hotkeyset.h"
#include "input/inputdevicemanager.h"

namespace {

constexpr int kPluginGroup = 496;

bool isHotkeyOf(const Action* a, const QString& pluginId, const QString& keyword) {
    return a->getType() == kPluginGroup && a->getValue(QStringLiteral("Mode")).toString() == QLatin1String("Hotkey") &&
           a->getValue(QStringLiteral("Plugin")).toString() == pluginId &&
           a->getValue(QStringLiteral("PluginCommand")).toString() == keyword;
}

}  // namespace

namespace PluginHotkeys {

// The profile a plug-in's recording is stored in, and the one both lookups
// read. The lookups once read the profile the Hotkeys page last showed
// ("Application"/"HotkeyProfile"): whenever that was another profile, a
// keyword just recorded was not found, the plug-in was told it had no keys
// bound, and recording the keyword again warned of an overlap with its own
// hotkey, which the recorder was not told to leave out.
QString profileName() {
    const QString name = HotkeyProfileNames::defaultProfile();
    return name.isEmpty() ? QCoreApplication::translate("PluginHotkeyWrapper", "Default") : name;
}

QString findPluginHotkeyEventId(const QString& pluginId, const QByteArray& keyword) {
    HotkeySet set;
    set.loadProfile(profileName());
    const QString word = QString::fromUtf8(keyword);
    for (const HotkeySet::Pair& p : set.groups().at(1)) {
        if (isHotkeyOf(p.second, pluginId, word)) return p.first->getValue(QStringLiteral("EventIdentifier")).toString();
    }
    return QString();
}

QStringList getPluginHotkeyTexts(const QString& pluginId, const QList<QByteArray>& keywords) {
    QStringList texts;
    QStringList words;
    for (const QByteArray& k : keywords) {
        texts.append(QString());
        words.append(QString::fromUtf8(k));
    }
    HotkeySet set;
    set.loadProfile(profileName());
    for (const HotkeySet::Pair& p : set.groups().at(1)) {
        const Action* a = p.second;
        if (a->getType() != kPluginGroup || a->getValue(QStringLiteral("Mode")).toString() != QLatin1String("Hotkey") ||
            a->getValue(QStringLiteral("Plugin")).toString() != pluginId) {
            continue;
        }
        const QString command = a->getValue(QStringLiteral("PluginCommand")).toString();
        for (int i = 0; i < words.size(); ++i) {
            if (words.at(i) != command) continue;
            for (const QString& name : p.first->getKeyList()) {
                if (!texts[i].isEmpty()) texts[i] += QStringLiteral(" + ");
                texts[i] += name;
            }
        }
    }
    return texts;
}

QString storeRecording(const QString& pluginId, const QString& pluginDescription, const QByteArray& keyword,
                       bool keyDown, const QStringList& keys, const QStringList& keyNames, const QString& devicePath) {
    const bool clearing = keys.isEmpty() || keyNames == QStringList{QStringLiteral("ESC")};
    const QString word = QString::fromUtf8(keyword);
    auto* event = new Event(1);
    event->setValue(QStringLiteral("Mode"), keyDown ? QStringLiteral("Down") : QStringLiteral("Up"));
    // At ERROR: the lists come from the input devices through the recorder.
    if (keys.size() != keyNames.size())
        uilog::assertionAt(QStringLiteral("keys.size() == keyNames.size()"), "client/clientui/UI_qt/setup/hotkeydialog",
                           __LINE__);
    for (int i = 0; i < keys.size(); ++i) {
        event->setValue(QStringLiteral("KeyIdentifier%1").arg(i + 1), keys.at(i));
        event->setValue(QStringLiteral("Key%1").arg(i + 1), keyNames.value(i));
    }
    auto* action = new Action(kPluginGroup);
    action->setValue(QStringLiteral("Mode"), QStringLiteral("Hotkey"));
    action->setValue(QStringLiteral("Description"), QStringLiteral("Plugin Hotkey"));
    action->setValue(QStringLiteral("Plugin"), pluginId);
    action->setValue(QStringLiteral("PluginDescription"), pluginDescription);
    action->setValue(QStringLiteral("PluginCommand"), word);
    if (!devicePath.isEmpty()) {
        const InputDeviceInfo device = InputDeviceManager::instance()->getDeviceInfo(devicePath);
        action->setValue(QStringLiteral("DeviceUID"), InputDeviceManager::deviceUidFromPath(devicePath));
        action->setValue(QStringLiteral("DeviceName"),
                         QStringLiteral("(%1 #%2)")
                             .arg(device.productName.isEmpty() ? QStringLiteral("Compatible HID Device") : device.productName,
                                  QString::number(device.collection)));
    }

    const QString profile = profileName();
    HotkeySet set;
    set.loadProfile(profile);
    HotkeySet::Pair found(nullptr, nullptr);
    for (const HotkeySet::Pair& p : set.groups().at(1)) {
        if (isHotkeyOf(p.second, pluginId, word)) {
            found = p;
            break;
        }
    }
    if (found.first) {
        event->setValue(QStringLiteral("EventIdentifier"), found.first->getValue(QStringLiteral("EventIdentifier")));
        // The recording takes the old entry's place; a cleared pair is
        // dropped when the profile is saved.
        *found.first = *event;
        *found.second = *action;
        if (clearing) {
            found.first->reset(0);
            found.second->reset(0);
        }
        delete event;
        delete action;
    } else if (!clearing) {
        set.add(event, action);
    } else {
        delete event;
        delete action;
    }
    set.saveProfile(profile);
    return clearing ? QString() : keyNames.join(QStringLiteral(" + "));
}

}  // namespace PluginHotkeys
