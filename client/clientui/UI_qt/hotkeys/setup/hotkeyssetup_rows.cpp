// The rows of the Hotkeys page's table: the Hotkey cell names the keys and
// the direction, the Action cell says what the hotkey does, with a second
// line for the device or the hotkey system the keys need.

#include <QCoreApplication>
#include <QScopeGuard>
#include <QUuid>

#include "foundation/uilog.h"
#include "hotkeys/event.h"
#include "hotkeys/hotkeycatalogue.h"
#include "hotkeys/setup/hotkeyenvironment.h"
#include "hotkeys/setup/hotkeyssetup.h"
#include "input/x11keytable.h"
#include "widgets/profilemanager.h"
#include "shell/action.h"

namespace {

// A mode from this list hides a hotkey only together with the Auto flag: a hand-made hotkey with
// mode "Deactivate" keeps its row.
const QStringList& releaseModes() {
    // The release halves of the automatic pairs have no row of their own.
    // A local-mute pair's release is hidden like the others.
    static const QStringList modes = {QStringLiteral("Deactivate"), QStringLiteral("DeactivateReply"),
                                      QStringLiteral("DeactivatePushToWhisper"),
                                      QStringLiteral("DeactivateReplyPushToWhisper"),
                                      QStringLiteral("DeactivateLocalMute"), QStringLiteral("EnableLocalMute")};
    return modes;
}

QString text(const Action* action, const char* name) {
    return action->getValue(QString::fromLatin1(name)).toString();
}

// The catalogue's name serves as the translation key. Where no translation exists, translate()
// returns the name itself, so the result is still readable.
QString catalogueName(int group, const QString& mode) {
    const QString name = HotkeyCatalogue::actionDisplayName(group, mode);
    return QCoreApplication::translate(HotkeyCatalogue::kContext, name.toUtf8().constData());
}

// The default argument is evaluated at the call, so the report names the place of the broken
// condition and not this helper.
void brokenInvariant(const char* what, const std::source_location& where = std::source_location::current()) {
    uilog::assertion(QLatin1String(what), where);
}

}  // namespace

// Shows a pair in the table and makes m_hotkeys its owner. Row -1 means a new hotkey; another
// number updates that row after an edit. A hidden release half gets no cells but is still listed,
// so that apply() saves it. Null arguments are reported and nothing is taken over.
void HotkeysSetup::setHotkeyRow(Event* event, Action* action, int row) {
    if (!event || !action) {
        brokenInvariant("event && action");
        return;
    }
    // An event of type 0 is turned into type 1 and its action loses the Auto flag, so the row is
    // treated as a hand-made hotkey.
    if (event->getType() == 0) {
        event->reset(1);
        action->setValue(QStringLiteral("Auto"), false);
    }
    // After the reset: a row without identifier could never be found again.
    if (event->getValue(QStringLiteral("EventIdentifier")).toString().isEmpty())
        event->setValue(QStringLiteral("EventIdentifier"), QUuid::createUuid().toString());
    const QString deviceName = text(action, "DeviceName");
    const QString deviceUid = text(action, "DeviceUID");
    const QString mode = text(action, "Mode");
    const bool automatic = action->getValue(QStringLiteral("Auto")).toBool();
    const bool release = releaseModes().contains(mode);
    const bool hidden = automatic && release;

    QString secondLine = deviceName;
    // Without a device name the second line may say which hotkey system the key needs. The number
    // follows the eight letters of "Keyboard": "Keyboard255" gives "(Keyboard & Mouse only)",
    // "Keyboard300" gives "(Default only)" unless it is an unlisted code, and "Keyboard65" gives
    // no hint. The first keyboard key with a readable number decides.
    if (deviceName.isEmpty()) {
        for (const QString& id : Event::getKeyIdentifiers(*event)) {
            if (!id.startsWith(QLatin1String("Keyboard"))) continue;
            bool ok = false;
            const qlonglong n = id.mid(8).toLongLong(&ok);
            if (!ok) continue;
            // Keys without a table entry are stored in the unlisted form
            // and reported in both hotkey systems, so "(Default only)"
            // would turn the user away from a hotkey that works.
            if (n == 255)
                secondLine = tr("(Keyboard & Mouse only)");
            else if (n > 255 && !X11KeyTable::isUnlistedCode(n))
                secondLine = tr("(Default only)");
            break;
        }
    }

    // The row is found and filled by number: with a column sort on, the
    // table moved it to its sorted place as soon as its Hotkey cell was set,
    // and the Action cell, the second line and the font went into whatever
    // row had that number then (Remove then deleted another hotkey). Sorting
    // waits until the row is whole, as it does while the page loads.
    const bool sorting = hotkeyTableWidget->isSortingEnabled();
    hotkeyTableWidget->setSortingEnabled(false);
    // Runs on leaving the function, whichever way. Switching sorting on again may move the row, so
    // its number means nothing to the caller afterwards.
    const auto sortAgain = qScopeGuard([this, sorting] { hotkeyTableWidget->setSortingEnabled(sorting); });

    // setEventCell() replaces row with the real number, while the code below still has to know
    // whether the caller passed -1.
    const int givenRow = row;
    if (!hidden) {
        QString keys;
        QString direction;
        event->getKeysAndDirection(keys, direction);
        QString hotkeyText;
        // The direction is left out for an automatic pair, since its one row stands for both the
        // press and the release. The two-argument arg() fills both places at once, so a percent
        // sign in a key name is not taken for a placeholder.
        if (!keys.isEmpty()) hotkeyText = automatic ? keys : QStringLiteral("%1 (%2)").arg(keys, direction);
        row = setEventCell(event, row, hotkeyText);
        setActionCell(action, row, givenRow == -1, keys);
    }

    const Pair pair(event, action);
    // An edited pair is already listed and must not be added again, because clearHotkeys() would
    // delete its objects twice. For the same reason a pair passed with -1 must be new to the list.
    if (givenRow == -1 || !m_hotkeys.contains(pair)) m_hotkeys.append(pair);

    if (row != -1 || givenRow == -1) {
        // A new hidden half still has row -1 here, so there is no cell to dress.
        QTableWidgetItem* cell = row >= 0 ? hotkeyTableWidget->item(row, 1) : nullptr;
        if (cell) {
            cell->setData(HotkeyTableWidget::DeviceUidRole, deviceUid);
            // Replaces the plain device name that setActionCell() put into a new cell, so this has
            // to come after it.
            cell->setData(HotkeyTableWidget::SecondLineRole, secondLine);
            QFont font = hotkeyTableWidget->font();
            // Both looks are set explicitly: a row whose hotkey stopped being automatic goes back
            // from bold on grey to normal.
            font.setWeight(automatic ? QFont::Bold : QFont::Normal);
            cell->setFont(font);
            cell->setBackground(automatic ? QBrush(Qt::lightGray) : QBrush(Qt::transparent));
        }
    }
}

// Updates the cell if the row exists, otherwise appends a row, and returns the number really used.
// With three rows, 1 returns 1, while -1 or 7 adds a row and returns 3. Sorting must be off, or
// the returned number could already be wrong.
int HotkeysSetup::setEventCell(Event* event, int row, const QString& hotkeyText) {
    if (!event) {
        brokenInvariant("event");
        return -1;
    }
    const QString id = event->getValue(QStringLiteral("EventIdentifier")).toString();
    if (row >= 0 && row < hotkeyTableWidget->rowCount() && hotkeyTableWidget->item(row, 0)) {
        QTableWidgetItem* cell = hotkeyTableWidget->item(row, 0);
        cell->setText(hotkeyText);
        cell->setData(HotkeyTableWidget::EventIdentifierRole, id);
        return row;
    }
    row = hotkeyTableWidget->rowCount();
    hotkeyTableWidget->insertRow(row);
    auto* cell = new QTableWidgetItem(hotkeyText);
    cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    cell->setData(HotkeyTableWidget::RowNumberRole, row);
    cell->setData(HotkeyTableWidget::EventIdentifierRole, id);
    cell->setTextAlignment(Qt::AlignCenter);
    cell->setData(Qt::AccessibleTextRole, hotkeyText);
    hotkeyTableWidget->setItem(row, 0, cell);
    return row;
}

QString HotkeysSetup::shortDescription(const QString& description, const QString& fallback) const {
    return HotkeyCatalogue::shortDescription(description, fallback);
}

// The names a and b become "a","b"; an empty list gives an empty string.
QString HotkeysSetup::quoteProfileNames(const QStringList& names) {
    QStringList quoted;
    for (const QString& name : names) quoted.append(QLatin1Char('"') + name + QLatin1Char('"'));
    return quoted.join(QLatin1Char(','));
}

// Composes the action text from the action's type and mode, then writes it to column 1. The Hotkey
// cell must be set first, because the row has to exist by then.
void HotkeysSetup::setActionCell(Action* action, int row, bool isNew, const QString& keys) {
    if (!action || row == -1) {
        brokenInvariant("action && row != -1");
        return;
    }
    const QString mode = text(action, "Mode");
    const QString target = text(action, "Target");
    QString description = text(action, "Description");
    // The text is already translated after this. The catalogue lookup below returns a text it does
    // not know unchanged, so nothing is lost.
    if (description == QLatin1String("Switch to Next Channel"))
        description = tr("Switch to Next Channel (Global)");
    QString translated = QCoreApplication::translate(HotkeyCatalogue::kContext, description.toUtf8().constData());
    const QString name = translated.isEmpty() ? description : translated;
    // The separator is a backslash followed by a comma, so a bare comma stays part of a name. The
    // value a\,b gives two profiles, a,b when joined and "a","b" when quoted. Skipping empty parts
    // turns an empty value into an empty list, which the isEmpty() tests below depend on.
    QStringList profiles = text(action, "Profile").split(QStringLiteral("\\,"), Qt::SkipEmptyParts);
    const QString joined = profiles.join(QLatin1Char(','));
    const QString quoted = quoteProfileNames(profiles);
    QString shortName = shortDescription(description, name);
    if (shortName.isEmpty()) shortName = description;
    // These two are used just for the tooltip of an automatic pair: what pressing and what
    // releasing the keys does. The release text stays empty unless a case below fills it.
    QString down = translated;
    QString up;
    const bool automatic = action->getValue(QStringLiteral("Auto")).toBool();
    auto paren = [](const QString& value) { return QStringLiteral(" (%1)").arg(value); };

    QString result;
    const int type = action->getType();
    // Without keys the hotkey cannot be triggered, so this message takes precedence over whatever
    // the action says.
    if (keys.isEmpty()) {
        result = tr("Invalid or broken event");
    } else {
        switch (type) {
        case 0:
            uilog::write(2, QStringLiteral("Invalid action None"), QString());  // WARNING
            break;
        case 9:
            result = tr("Invalid or broken action");
            break;
        case 16:
            result = name + paren(text(action, "Flag"));
            break;
        case 48:
            // With profile Default, an automatic pair reads "Push-To-Talk (Default)", whereas a
            // toggle shows its own name followed by the profile.
            if (automatic && mode != QLatin1String("Toggle"))
                result = tr("Push-To-Talk (%1)").arg(joined);
            else
                result = profiles.isEmpty() ? name : name + paren(joined);
            break;
        case 64:
            result = profiles.isEmpty() ? name : name + paren(joined);
            break;
        case 272: case 288: case 304: case 320:
            if (!automatic) {
                // A toggle without a profile has nothing to act on and is reported as broken;
                // other modes without one show just the name.
                if (mode == QLatin1String("Toggle") && profiles.isEmpty())
                    result = tr("Invalid or broken action");
                else
                    result = profiles.isEmpty() ? name : name + paren(joined);
            } else {
                result = shortName + paren(quoted);
                // The tooltip texts come from group 48 here, although the action itself has a
                // different type.
                down = catalogueName(48, QStringLiteral("ActivateLocalMute"));
                up = catalogueName(48, QStringLiteral("DeactivateLocalMute"));
            }
            break;
        case 336: case 352:
            result = name;
            if (mode == QLatin1String("Strict Channel") || mode == QLatin1String("Strict Server")) {
                // Dropping the backslashes makes an escaped value readable: a\,b is shown as a,b.
                result += paren(text(action, "Flag").remove(QLatin1Char('\\')));
                if (!target.isEmpty()) result += tr(" on %1").arg(target);
            }
            break;
        case 368:
            result = name;
            if (mode == QLatin1String("Activate") && !text(action, "Soundpack").isEmpty())
                result += paren(text(action, "Soundpack"));
            break;
        case 384: {
            result = shortName;
            const QUuid uuid = QUuid::fromString(text(action, "Uuid"));
            // An empty or malformed identifier parses to a null QUuid; the row then shows the
            // short name without a list name or profiles.
            if (!uuid.isNull())
                result = shortName + QStringLiteral(" \"%1\" (%2)").arg(hotkeyenv::whisperListName(uuid), joined);
            down = catalogueName(384, mode);
            up = catalogueName(384, oppositeMode(mode));
            break;
        }
        case 416: case 464: case 576:
            result = target.isEmpty() ? name : name + paren(target);
            break;
        case 496:
            result = name;
            // The most specific detail wins: plugin and description for a plugin hotkey, otherwise
            // the plugin, otherwise the command.
            if (mode == QLatin1String("Hotkey"))
                result += QStringLiteral(" (%1, %2)").arg(text(action, "Plugin"), text(action, "PluginDescription"));
            else if (!text(action, "Plugin").isEmpty())
                result += paren(text(action, "Plugin"));
            else if (!text(action, "PluginCommand").isEmpty())
                result += paren(text(action, "PluginCommand"));
            break;
        case 32: case 80: case 256: case 432: case 448: case 480: case 512: case 528: case 544: case 560: case 592:
            result = name;
            if (type == 80 && mode == QLatin1String("Toggle With Message") && !text(action, "AwayMessage").isEmpty())
                result += paren(text(action, "AwayMessage"));
            break;
        // An unlisted type leaves the text empty, and the row is still shown so that it can be
        // removed.
        default:
            break;
        }
    }

    QTableWidgetItem* cell = hotkeyTableWidget->item(row, 1);
    if (!isNew && cell) {
        cell->setText(result);
    } else {
        cell = new QTableWidgetItem(result);
        cell->setData(HotkeyTableWidget::SecondLineRole, text(action, "DeviceName"));
        cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        cell->setData(Qt::AccessibleTextRole, result);
        const QString profileText = text(action, "Profile");
        // The whole stored value is compared, so a single capture profile or "All" gets the
        // tooltip, while a combined value such as a\,b does not match the names a and b.
        if (automatic && (profileText == QLatin1String("All") ||
                          ProfileManager::getProfileNames(QStringLiteral("Capture")).contains(profileText))) {
            // Key names come from the keyboard layout or the hardware.
            const QString k = keys.toHtmlEscaped();
            auto line = [&k](const QString& which, const QString& what) {
                return QStringLiteral("<tr><td>") + k + QStringLiteral("&nbsp;") + which +
                       QStringLiteral("&nbsp;</td><td><strong>") +
                       QString(what).replace(QLatin1Char('-'), QStringLiteral("&minus;")) +
                       QStringLiteral("</strong></td></tr>");
            };
            cell->setToolTip(QStringLiteral("<table style=\"white-space: nowrap;\">") + line(tr("(Down)"), down) +
                             line(tr("(Up)"), up) + QStringLiteral("</table>"));
        }
        // setItem() hands the cell to the table, which deletes the item that was there before.
        hotkeyTableWidget->setItem(row, 1, cell);
    }
    hotkeyTableWidget->resizeColumnToContents(0);
}
