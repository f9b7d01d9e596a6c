// OK of the hotkey dialog: the recorded keys, the direction and the chosen
// row become the records of one hotkey, or of a press/release pair for the
// actions that only make sense while a key is held; and the reverse, the
// row that stands for an edited hotkey's action.

#include <QStandardItemModel>
#include <QUuid>

#include "foundation/uilog.h"
#include "hotkeys/event.h"
#include "hotkeys/hotkeycatalogue.h"
#include "hotkeys/hotkeyset.h"
#include "input/inputdevicemanager.h"
#include "hotkeys/setup/hotkeydialog.h"
#include "hotkeys/setup/hotkeyenvironment.h"
#include "hotkeys/setup/hotkeyfeedback.h"
#include "hotkeys/setup/hotkeyssetup.h"
#include "hotkeys/setup/hotkeytreeroles.h"
#include "shell/action.h"

using namespace hotkeytree;

namespace {

const QString kProfileSeparator = QStringLiteral("\\,");

void assertionFailed(const char* what, const std::source_location& where = std::source_location::current()) {
    uilog::assertion(QLatin1String(what), where);
}

QString newIdentifier() {
    return QUuid::createUuid().toString();
}

QString text(const Action& action, const char* name) {
    return action.getValue(QString::fromLatin1(name)).toString();
}

bool isPairedMode(const QString& mode) {
    static const QStringList paired = {QStringLiteral("Activate"),      QStringLiteral("Deactivate"),
                                       QStringLiteral("ActivateReply"), QStringLiteral("DeactivateReply"),
                                       QStringLiteral("ActivatePushToWhisper"),
                                       QStringLiteral("ActivateReplyPushToWhisper")};
    return paired.contains(mode);
}

// A profile row's role 35 as a list: one name, every capture profile, "All".
QStringList profileListOf(const QVariant& value) {
    if (!value.isValid()) return {};
    if (value.typeId() == QMetaType::QStringList) return value.toStringList();
    const QString single = value.toString();
    return single.isEmpty() ? QStringList() : QStringList{single};
}

bool profileRule1(QStandardItem* row, const QStringList& profiles) {
    if (row->data(AllProfilesMarkerRole).toString().isEmpty())
        return profileListOf(row->data(ProfileRole)) == profiles;
    return profiles.size() >= 2;
}

}  // namespace

void HotkeyDialog::fillAction(Action& action, const QModelIndex& index, const QString& mode) const {
    const int code = index.data(ActionCodeRole).toInt();
    action.setValue(QStringLiteral("Description"), actionDisplayName(code, mode));
    action.setValue(QStringLiteral("Mode"), mode);
    const bool editable = index.flags() & Qt::ItemIsEditable;
    const QString shown = index.data(Qt::DisplayRole).toString();
    auto setWhenNotEmpty = [&action](const char* name, const QString& value) {
        if (!value.isEmpty()) action.setValue(QString::fromLatin1(name), value);
    };
    const QStringList profiles = profileListOf(index.data(ProfileRole));
    switch (code) {
    case 16:
        action.setValue(QStringLiteral("Flag"), index.data(FlagRole).toString());
        setWhenNotEmpty("Uuid", index.data(UuidRole).toString());
        break;
    case 48: case 272: case 288: case 304: case 320:
        if (!profiles.isEmpty()) action.setValue(QStringLiteral("Profile"), profiles.join(kProfileSeparator));
        if (code == 320) action.setValue(QStringLiteral("Auto"), true);
        break;
    case 80: {
        QString message = index.data(AwayMessagePlaceholderRole).toString();
        if (editable && shown != message) message = shown;
        setWhenNotEmpty("AwayMessage", message);
        break;
    }
    case 336: case 352: case 368: case 464: {
        const QString rowMode = index.data(ModeRole).toString();
        if (rowMode == QLatin1String("Strict Channel") || rowMode == QLatin1String("Strict Server"))
            action.setValue(QStringLiteral("Flag"), index.data(FlagRole).toString());
        setWhenNotEmpty("Target", index.data(TargetRole).toString());
        setWhenNotEmpty("Uuid", index.data(UuidRole).toString());
        setWhenNotEmpty("Soundpack", index.data(SoundPackRole).toString());
        break;
    }
    case 384: {
        if (profiles.size() >= 2)
            action.setValue(QStringLiteral("Profile"), QStringLiteral("All"));
        else if (!profiles.isEmpty())
            action.setValue(QStringLiteral("Profile"), profiles.join(kProfileSeparator));
        if (index.data(UuidRole).isValid()) action.setValue(QStringLiteral("Uuid"), index.data(UuidRole).toString());
        action.setValue(QStringLiteral("Target"), currentHotkeyProfile());
        const QString rowMode = index.data(ModeRole).toString();
        if (rowMode == QLatin1String("ActivatePushToWhisper") || rowMode == QLatin1String("ActivateReplyPushToWhisper"))
            action.setValue(QStringLiteral("Auto"), true);
        break;
    }
    case 416: case 576: {
        QString edited;
        if (editable) {
            const QString fallback = index.data(TargetRole).toString();
            edited = shown != fallback ? shown : QString();
            if (edited.size() < 3) edited = fallback;
        }
        edited.remove(QLatin1Char('\n'));
        setWhenNotEmpty("Target", edited);
        if (code == 576) action.setValue(QStringLiteral("Auto"), true);
        break;
    }
    case 496: {
        QString command = index.data(PluginCommandRole).toString();
        if (editable && shown != command) command = shown;
        setWhenNotEmpty("Plugin", index.data(PluginIdRole).toString());
        setWhenNotEmpty("PluginCommand", command);
        setWhenNotEmpty("PluginDescription", index.data(AllProfilesMarkerRole).toString());
        break;
    }
    default:
        break;
    }
}

void HotkeyDialog::accept() {
    const QModelIndex index = actionTreeView->currentIndex();
    if (!index.isValid() || index.data(ActionCodeRole).toInt() == 0) return;
    if (!m_event || !m_action) {
        assertionFailed("m_event && m_action");
        return;
    }
    if (m_event->getValue(QStringLiteral("EventIdentifier")).toString().isEmpty())
        m_event->setValue(QStringLiteral("EventIdentifier"), newIdentifier());
    const QString givenId = m_event->getValue(QStringLiteral("EventIdentifier")).toString();
    // Without the page there is no partner to look up or remove: the
    // hotkey goes to the default profile's check alone.
    if (!hotkeyenv::mainWindow()) assertionFailed("mainWindow");
    HotkeysSetup* page = hotkeyenv::hotkeysSetup();
    if (!page) assertionFailed("hotkeySetup");

    const int code = index.data(ActionCodeRole).toInt();
    const QString mode = index.data(ModeRole).toString();
    const bool fixed = index.data(FixedDirectionRole).toBool();
    const bool discard = discardCheckBox->isChecked();
    const QString direction = keyUpRadioButton->isChecked() ? QStringLiteral("Up") : QStringLiteral("Down");

    QList<Entry> entries{{direction, mode}};
    if (fixed && isPairedMode(mode))
        entries.append({HotkeyCatalogue::oppositeMode(direction), HotkeyCatalogue::oppositeMode(mode)});

    QString pendingPartner;
    if (m_editing && !m_partnerEventId.isEmpty()) {
        pendingPartner = m_partnerEventId;
        if (!m_excludedEventIds.contains(m_partnerEventId)) m_excludedEventIds.append(m_partnerEventId);
    }

    // Every hotkey is built and tested before anything is handed over or
    // removed: a refusal of one half must not leave the other half alone
    // (a push-to-talk press without its release keeps talking).
    QList<Event> events;
    QList<Action> actions;
    for (int i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries.at(i);
        Event event(1);
        event.setValue(QStringLiteral("Type"), 1);
        event.setValue(QStringLiteral("EventIdentifier"),
                       m_editing && entries.size() == 1 ? givenId : newIdentifier());
        event.setValue(QStringLiteral("Mode"), entry.direction);
        for (int n = 0; n < m_keyIdentifiers.size() && n < m_keyNames.size(); ++n) {
            event.setValue(QStringLiteral("KeyIdentifier%1").arg(n + 1), m_keyIdentifiers.at(n));
            event.setValue(QStringLiteral("Key%1").arg(n + 1), m_keyNames.at(n));
        }
        Action action(code);
        action.setValue(QStringLiteral("Discard"), discard);
        if (!m_devicePath.isEmpty()) {
            action.setValue(QStringLiteral("DeviceUID"), InputDeviceManager::deviceUidFromPath(m_devicePath));
            const InputDeviceInfo device = InputDeviceManager::instance()->getDeviceInfo(m_devicePath);
            const QString product = device.productName.isEmpty() ? QStringLiteral("Compatible HID Device")
                                                                 : device.productName;
            action.setValue(QStringLiteral("DeviceName"),
                            QStringLiteral("(%1 #%2)").arg(product, QString::number(int(device.collection))));
        }
        fillAction(action, index, entry.mode);

        // The edited hotkey and its old partner are about to be replaced:
        // they are no duplicates of the new ones.
        QStringList skip;
        if (!m_partnerEventId.isEmpty()) skip.append(m_partnerEventId);
        if (m_editing) skip.append(givenId);
        if (HotkeySet::hotkeyExists(currentHotkeyProfile(), event, action, skip)) {
            HotkeyFeedback::current().beep();
            const QRect box = horizontalLayout->geometry();
            HotkeyFeedback::current().showToolTip(mapToGlobal(QPoint(box.x(), box.y() - 20 - m_okButton->height())),
                                                  tr("A hotkey with this configuration already exists."), this);
            return;
        }
        events.append(event);
        actions.append(action);
    }

    // The first hotkey stays in the given records (the caller holds them);
    // when adding they keep the state last built, as the caller drops them.
    *m_event = events.first();
    *m_action = actions.first();
    if (!pendingPartner.isEmpty() && page) page->removeHotkey(pendingPartner);
    // Partner first, as the page expects.
    for (int i = entries.size() - 1; i >= 0; --i) {
        if (m_editing && i == 0) continue;
        emit addHotkey(new Event(events.at(i)), new Action(actions.at(i)));
    }

    m_okButton->setEnabled(false);
    hotkeyPushButton->setText(noHotkeyText());
    if (!keepOpenCheckBox->isChecked()) QDialog::accept();
}

QStandardItem* HotkeyDialog::matchItem(QStandardItem* row, QStandardItem* best, const Action& action) {
    const int type = action.getType();
    if (type == 0 || !row) return best;
    const QString mode = text(action, "Mode");
    if (mode != row->data(ModeRole).toString()) return best;
    const QString listId = type == 384 ? text(action, "Uuid") : QString();
    const QString flag = !listId.isEmpty() ? hotkeyenv::whisperListName(QUuid::fromString(listId)) : text(action, "Flag");
    if (flag != row->data(FlagRole).toString()) return best;
    // Two lists may carry the same name (a rename does not refuse one):
    // the name alone would preselect the other list, and OK would then
    // silently point the hotkey at it. A list row must have the list's id.
    if (!listId.isEmpty() && row->data(UuidRole).isValid() &&
        QUuid::fromString(row->data(UuidRole).toString()) != QUuid::fromString(listId))
        return best;

    const int rowCode = row->data(ActionCodeRole).toInt();
    const QStringList profiles = HotkeySet::profileList(text(action, "Profile"));
    switch (type) {
    case 16:
        return row->data(UuidRole).toString() == text(action, "Uuid") ? row : best;
    case 32: case 64: case 80: case 256: case 432: case 448: case 480: case 512: case 528: case 544: case 560:
    case 592:
        return rowCode == type ? row : best;
    case 48:
        if (!profiles.isEmpty() && rowCode == 48) {
            if (row->data(ProfileRole).toString() == profiles.first()) return row;
            return profileRule1(row, profiles) ? row : best;
        }
        return rowCode == 48 ? row : best;
    case 272: case 288: case 304: case 320: case 384: {
        static const QStringList plain = {QStringLiteral("ActivateBlock"), QStringLiteral("DeactivateBlock"),
                                          QStringLiteral("ToggleBlock"), QStringLiteral("ActivateReply"),
                                          QStringLiteral("DeactivateReply")};
        if (plain.contains(mode)) return rowCode == type ? row : best;
        if (profiles.isEmpty() || rowCode != type) return best;
        if (type == 320) return profileRule1(row, profiles) ? row : best;
        if (row->data(ProfileRole).toString() == profiles.first()) return row;
        if (row->data(ProfileRole).toString().isEmpty() && profiles.first() == QLatin1String("All")) return row;
        return best;
    }
    case 336: case 352: case 416: case 464: case 576:
        if (row->data(TargetRole).toString() == text(action, "Target")) return row;
        if (!text(action, "Uuid").isEmpty() && row->data(UuidRole).toString() == text(action, "Uuid")) return row;
        return best;
    case 368:
        return rowCode == type && row->data(SoundPackRole).toString() == text(action, "Soundpack") ? row : best;
    case 496:
        if (mode == QLatin1String("Hotkey")) {
            return row->data(PluginIdRole).toString() == text(action, "Plugin") &&
                           row->data(PluginCommandRole).toString() == text(action, "PluginCommand") &&
                           row->data(AllProfilesMarkerRole).toString() == text(action, "PluginDescription")
                       ? row
                       : best;
        }
        if (!text(action, "Plugin").isEmpty() && text(action, "Plugin") == row->data(PluginIdRole).toString())
            return row;
        if (!text(action, "PluginCommand").isEmpty() && text(action, "PluginCommand") == row->text()) return row;
        return best;
    default:
        return best;
    }
}
