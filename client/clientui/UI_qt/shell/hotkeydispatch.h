#pragma once
// Where a global hotkey's action runs. The hotkey thread emits every
// matching action of one pass; the window walks its server views and lets
// each view that holds the action decide, by the rules below, whether it
// runs there, on the current tab, or nowhere, and whether the rest of the
// pass is dropped (actions that concern the program as a whole run once per
// pass, however many tabs bind the key).
//
// A view holds an action only by identity: the pointer and the action's
// serial must both match what the view's hotkey set holds now. A reloaded
// hotkey profile frees its actions, and a new action may get the freed
// address; the serial is never reused, so a late event of the old action is
// dropped instead of running another one.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

// The fields of an action the routing reads.
struct HotkeyActionFields {
    int type = 0;
    QString mode;
    QString target;
    bool autoFlag = false;
    QString profile;  // capture profiles separated by backslash-comma
};

struct HotkeyRoute {
    enum class Where { Nowhere, Owner, CurrentTab };
    Where where = Where::Nowhere;
    bool consumesPass = false;  // later actions of this pass are dropped
    bool endsWalk = false;      // no further view is looked at
    bool noneAction = false;    // type 0: logged as a warning
};

// The routing of one action found in one view's hotkey set (the owner).
HotkeyRoute routeHotkeyAction(const HotkeyActionFields& action, const QString& ownerCaptureProfile,
                              int ownerTransmitMode);

// "Profile" of push-to-talk and whisper: names separated by the two
// characters backslash and comma, empty parts kept.
QStringList splitHotkeyProfiles(const QString& profile);

// What the window provides to the dispatch. Views are numbered in the
// order of the window's view registry.
class HotkeyDispatchHost {
public:
    virtual ~HotkeyDispatchHost() = default;
    virtual int viewCount() const = 0;
    virtual bool viewHoldsAction(int view, const void* action, std::uint64_t serial) const = 0;
    // Only called for an action some view holds.
    virtual HotkeyActionFields actionFields(const void* action) const = 0;
    virtual QString captureProfile(int view) const = 0;
    virtual int transmitMode(int view) const = 0;
    virtual void runOnView(const void* action, int view) = 0;
    virtual void runOnCurrentTab(const void* action) = 0;
    virtual bool destroying() const = 0;
};

class HotkeyDispatcher {
public:
    explicit HotkeyDispatcher(HotkeyDispatchHost& host) : m_host(host), m_consumed(m_ownFlag) {}
    // With the pass's consumed flag kept by the caller (the window keeps it
    // from one delivery to the next).
    HotkeyDispatcher(HotkeyDispatchHost& host, bool& consumedFlag) : m_host(host), m_consumed(consumedFlag) {}

    // One action of the hotkey thread's pass.
    void processAction(const void* action, std::uint64_t serial, bool firstOfPass);

    bool passConsumed() const { return m_consumed; }

private:
    HotkeyDispatchHost& m_host;
    bool m_ownFlag = false;
    bool& m_consumed;
};

// ---- small rules of the per-type handling

// Capture and playback profile switch for the modes "Activate",
// "Deactivate" and "Toggle": the new profile name, or nothing when the
// current one stays. P is the action's profile, K the current, Q the
// previous one.
std::optional<QString> profileSwitch(const QString& mode, const QString& p, const QString& k, const QString& q);

// "Next Server" / "Previous Server" on a tab bar of n tabs at index i.
int nextServerTab(int current, int count);
int previousServerTab(int current, int count);
// "Strict Server": the registry indexes of the views of one bookmark; the
// view to select next (-1 for none, or when it is the current one).
int strictServerTab(const QList<int>& bookmarkViews, int currentView);

// Relative channel switching: walk `channels` (forwards, or backwards for
// the "Previous" modes) from the own channel; the first eligible channel
// after it, wrapping to the first entry of the walk. 0 when nothing moves.
std::uint64_t channelSwitchTarget(const QList<std::uint64_t>& channels, std::uint64_t ownChannel, bool backwards,
                                  const std::function<bool(std::uint64_t)>& eligible);

// The channels a relative switch walks, from the tree in pre-order as
// (id, parent id) pairs, parent 0 being the server. scope "Channel": every
// channel; "Channel Family": the own channel's top-level ancestor and all
// below it; "Channel Level": the own channel and its siblings. Empty when
// the own channel is not in the tree.
QList<std::uint64_t> channelSwitchList(const QList<QPair<std::uint64_t, std::uint64_t>>& tree,
                                       std::uint64_t ownChannel, const QString& scope);

// "Strict Channel" path: names split at every "/" not after a backslash,
// "\/" turned into "/".
QStringList splitChannelPath(const QString& flag);

// "Run Plugin Command": the commands to hand to the plug-in host in order.
QStringList pluginHotkeyCommands(const QString& pluginCommand);

// "Disconnect from Current Server" / "All Servers": whether a view closes
// after its disconnection, given the number of tabs at that moment.
inline bool closeAfterDisconnect(int tabCount) { return tabCount > 1; }
