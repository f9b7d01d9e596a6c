/*
 * Works out where a triggered hotkey action runs, and holds the lookups for profile, server tab
 * and channel switching. processAction walks the host's views, has routeHotkeyAction judge the
 * action for each view that holds it, and runs it on the current tab or on that view. m_consumed
 * outlives the call: once a route consumes the pass, later actions are dropped until a call with
 * firstOfPass set. The remaining functions work from their arguments alone.
 */
#include "shell/hotkeydispatch.h"

#include "foundation/uilog.h"

#include <QHash>

namespace {

// Action type codes of the hotkey action table.
enum HotkeyActionType : int {
    kNone = 0,
    kConnect = 16,
    kDisconnect = 32,
    kSwitchChannel = 336,
    kSelectServerTab = 352,
    kSounds = 368,
    kPushToTalk = 320,
    kWhisper = 384,
    kTalkPower = 432,
    kMasterVolume = 480,
    kPlugins = 496,
    kReloadSkin = 528,
    kSound3D = 592,
};

// By default the route ends the walk, so the action runs once however many views hold a copy.
HotkeyRoute current(bool endsWalk = true) {
    HotkeyRoute route;
    route.where = HotkeyRoute::Where::CurrentTab;
    route.consumesPass = true;
    route.endsWalk = endsWalk;
    return route;
}

}  // namespace

QStringList splitHotkeyProfiles(const QString& profile) {
    // The separator is a backslash followed by a comma; a comma alone stays part of a name, so
    // "a\,b,c" gives "a" and "b,c".
    return profile.split(QStringLiteral("\\,"), Qt::KeepEmptyParts, Qt::CaseSensitive);
}

HotkeyRoute routeHotkeyAction(const HotkeyActionFields& action, const QString& ownerCaptureProfile,
                              int ownerTransmitMode) {
    HotkeyRoute route;
    const int type = action.type;
    if (type == kNone) {
        route.noneAction = true;
        route.endsWalk = true;
        return route;
    }
    // An empty "Profile" lists no profile even though splitting it keeps one
    // empty part.
    const QStringList profiles = action.profile.isEmpty() ? QStringList() : splitHotkeyProfiles(action.profile);

    // Automatic push-to-talk stays out of the way of tabs that send anyway.
    if (type == kPushToTalk && action.autoFlag && !profiles.isEmpty() &&
        (ownerTransmitMode == 0 || ownerTransmitMode == 1))
        return route;
    // The block modes are picked out before the general whisper rule, so they need no matching
    // capture profile.
    if (type == kWhisper &&
        (action.mode == QLatin1String("ActivateBlock") || action.mode == QLatin1String("DeactivateBlock") ||
         action.mode == QLatin1String("ToggleBlock")))
        return current();
    // The view's capture profile decides here and the target field is not consulted. The pass is
    // not consumed, so several views can run the same action: with "A\,B", both a view capturing
    // with "A" and one capturing with "B" match.
    if (type == kPushToTalk || type == kWhisper) {
        if (!ownerCaptureProfile.isEmpty() &&
            (profiles.contains(ownerCaptureProfile) || profiles.contains(QStringLiteral("All"))))
            route.where = HotkeyRoute::Where::Owner;
        return route;
    }
    if (type == kConnect) {
        if (action.mode == QLatin1String("Server (current tab)")) return current();
        // Consumes the pass without asking for the walk to end: later actions of the pass are
        // dropped, while the target test below still picks the tab.
        route.consumesPass = true;
    } else if (type == kDisconnect || type == kReloadSkin || type == kPlugins || type == kSound3D ||
               type == kTalkPower) {
        return current();
    } else if (type == kMasterVolume ||
               (type == kSounds && action.mode != QLatin1String("Activate"))) {
        // One slider and one sound mute serve the whole window: every tab
        // holds its own copy of the hotkey, and running each copy would step
        // the volume once per tab and toggle the mute back and forth.
        return current();
    } else if (type == kSelectServerTab) {
        route.consumesPass = true;
    } else if (type == kSwitchChannel && action.mode == QLatin1String("Last Visited Channel")) {
        return current();
    }
    if (action.target == QLatin1String("Current")) return current();
    route.where = HotkeyRoute::Where::Owner;
    return route;
}

void HotkeyDispatcher::processAction(const void* action, std::uint64_t serial, bool firstOfPass) {
    if (firstOfPass) m_consumed = false;
    // The flag is tested only before the loop. A route that consumes the pass therefore does not
    // keep this same action from the views that follow; only endsWalk does that.
    if (m_consumed || m_host.destroying()) return;
    const int count = m_host.viewCount();
    for (int view = 0; view < count; ++view) {
        // Identity first: an action no view holds any more is never read.
        if (!m_host.viewHoldsAction(view, action, serial)) continue;
        const HotkeyActionFields fields = m_host.actionFields(action);
        const HotkeyRoute route = routeHotkeyAction(fields, m_host.captureProfile(view), m_host.transmitMode(view));
        if (route.noneAction) uilog::warning(QStringLiteral("Using None hotkey action"));
        if (route.consumesPass) m_consumed = true;
        if (route.where == HotkeyRoute::Where::CurrentTab)
            m_host.runOnCurrentTab(action);
        else if (route.where == HotkeyRoute::Where::Owner)
            m_host.runOnView(action, view);
        if (route.endsWalk) return;
    }
}

// No value means leave the profile alone, while an empty string is itself a result. Toggle with p
// "A" and k "B" gives "A"; with k already "A" it gives q, or the empty string if q is "A" as well.
std::optional<QString> profileSwitch(const QString& mode, const QString& p, const QString& k, const QString& q) {
    if (mode == QLatin1String("Activate")) {
        if (p != k) return p;
    } else if (mode == QLatin1String("Deactivate")) {
        if (p == k) return QString();
    } else if (mode == QLatin1String("Toggle")) {
        if (k != p) return p;
        if (q != p) return q;
        return QString();
    }
    return std::nullopt;
}

// Wraps at the end: with three tabs, 1 leads to 2 and 2 leads to 0.
int nextServerTab(int current, int count) { return current + 1 >= count ? 0 : current + 1; }

// Wraps at the start: with three tabs, 0 leads to 2, and so does a negative index.
int previousServerTab(int current, int count) { return current <= 0 ? count - 1 : current - 1; }

// Steps through the listed views only, and -1 means stay. With views 1, 4 and 6, a current 4 gives
// 6, while 6 or an unlisted 3 gives 1; a list holding just the current view gives -1.
int strictServerTab(const QList<int>& bookmarkViews, int currentView) {
    if (bookmarkViews.isEmpty()) return -1;
    const int at = bookmarkViews.indexOf(currentView);
    const int next = (at < 0 || at + 1 >= bookmarkViews.size()) ? bookmarkViews.first() : bookmarkViews.at(at + 1);
    return next == currentView ? -1 : next;
}

// Returns 0 when there is nothing to switch to. For channels 10, 20, 30 and own channel 20, going
// forwards gives 30 if it is eligible; from 30 no entry follows, so the first one, 10, is taken.
// Backwards reads the list from its end, so 10 leads to 30.
std::uint64_t channelSwitchTarget(const QList<std::uint64_t>& channels, std::uint64_t ownChannel, bool backwards,
                                  const std::function<bool(std::uint64_t)>& eligible) {
    std::uint64_t target = 0;
    bool foundOwn = false;
    const int n = channels.size();
    for (int step = 0; step < n; ++step) {
        const std::uint64_t entry = channels.at(backwards ? n - 1 - step : step);
        if (step == 0) target = entry;  // the wrap-around fallback
        if (entry == ownChannel) {
            // Entries met before the own channel are passed over without asking eligible.
            foundOwn = true;
        } else if (foundOwn && eligible(entry)) {
            target = entry;
            break;
        }
    }
    return target == ownChannel ? 0 : target;
}

QList<std::uint64_t> channelSwitchList(const QList<QPair<std::uint64_t, std::uint64_t>>& tree,
                                       std::uint64_t ownChannel, const QString& scope) {
    QHash<std::uint64_t, std::uint64_t> parentOf;
    for (const auto& [id, parent] : tree) parentOf.insert(id, parent);
    // An own channel absent from the tree gives an empty list, for which channelSwitchTarget
    // returns 0.
    if (!parentOf.contains(ownChannel)) return {};
    // Depth below the server; a broken parent chain ends at the first
    // unknown id rather than looping.
    const auto ancestorsOf = [&](std::uint64_t id) {
        // Runs from the direct parent upwards, without the channel itself: if 3 lies in 2 and 2 in
        // 1, the chain of 3 is 2, 1, and its last entry is the top channel.
        QList<std::uint64_t> chain;
        for (std::uint64_t at = parentOf.value(id); at != 0 && parentOf.contains(at) && !chain.contains(at);
             at = parentOf.value(at))
            chain.append(at);
        return chain;
    };
    QList<std::uint64_t> list;
    if (scope == QLatin1String("Channel")) {
        for (const auto& entry : tree) list.append(entry.first);
    } else if (scope == QLatin1String("Channel Family")) {
        const QList<std::uint64_t> up = ancestorsOf(ownChannel);
        // A channel with no ancestors is the top of its own family.
        const std::uint64_t top = up.isEmpty() ? ownChannel : up.last();
        for (const auto& entry : tree)
            if (entry.first == top || ancestorsOf(entry.first).contains(top)) list.append(entry.first);
    } else if (scope == QLatin1String("Channel Level")) {
        // The level means the same parent, not merely the same depth; the own channel is included,
        // as channelSwitchTarget needs it to find its place.
        const std::uint64_t parent = parentOf.value(ownChannel);
        for (const auto& entry : tree)
            if (entry.second == parent) list.append(entry.first);
    }
    return list;
}

// Splits at "/" and reads "\/" as a slash within a name: "a\/b/c" gives "a/b" and "c". Other
// backslashes are kept. An empty flag gives one empty name, and a trailing "/" adds one.
QStringList splitChannelPath(const QString& flag) {
    QStringList names;
    QString name;
    for (int i = 0; i < flag.size(); ++i) {
        const QChar c = flag.at(i);
        if (c == QLatin1Char('\\') && i + 1 < flag.size() && flag.at(i + 1) == QLatin1Char('/')) {
            name += QLatin1Char('/');
            ++i;
        } else if (c == QLatin1Char('/')) {
            names.append(name);
            name.clear();
        } else {
            name += c;
        }
    }
    names.append(name);
    return names;
}

// Empty parts are kept, so "a;;b" gives three commands with an empty one between. No-break spaces
// inside a command become plain spaces.
QStringList pluginHotkeyCommands(const QString& pluginCommand) {
    QStringList commands;
    for (const QString& part : pluginCommand.split(QLatin1Char(';'), Qt::KeepEmptyParts))
        commands.append(part.trimmed().replace(QChar(0x00A0), QLatin1Char(' ')));
    return commands;
}
