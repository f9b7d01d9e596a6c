#pragma once
// The hotkeys side of the server view's hotkey seam: each view's set is a
// real hotkey set loaded from the stored profile, and the key bindings of
// the window are rebuilt from the sets of every open tab, handed to the key
// bindings thread. UI thread.

#include <QList>
#include <QPair>

#include <functional>
#include <memory>

#include "hotkeys/hotkeyset.h"
#include "serverview/seams/svhotkeys.h"

// A tab reloads its profile whenever any tab's hotkeys may have changed
// (the tab manager reloads every tab). A reload that finds the same stored
// text keeps the records it had: actions of those records may already be
// queued to the window's dispatch, which drops an action its tab no longer
// holds, so a needless reload would lose them (one tab switching its hotkey
// profile would make the others miss the same key press).
class ServerViewHotkeySet : public SvHotkeySet {
public:
    ServerViewHotkeySet();
    ~ServerViewHotkeySet() override;

    // An empty name loads the default hotkey profile.
    void loadProfile(const QString& name) override;
    void clear() override;
    const HotkeySet& set() const { return *m_set; }
    bool holdsAction(const void* action, unsigned long long serial) const override;

private:
    std::unique_ptr<HotkeySet> m_set;
    QString m_loadedName;  // the stored profile m_set was read from
    QString m_loadedText;  // and its text then
    // What `clear` took away, kept for a reload of the same text.
    std::unique_ptr<HotkeySet> m_cleared;
    QString m_clearedName;
    QString m_clearedText;
};

class ServerViewHotkeys : public SvHotkeys {
public:
    using Bindings = QList<QPair<Event*, Action*>>;
    using Sink = std::function<void(const Bindings& pairs)>;

    // `sink` is where the bindings go (the key bindings thread).
    explicit ServerViewHotkeys(Sink sink);

    SvHotkeySet* makeHotkeySet() override;
    // The tab manager's rebuild of the bindings reaches this.
    void setKeyBindings(const QList<const SvHotkeySet*>& sets);
    void renameProfileInHotkeys(int actionType, const QString& oldName, const QString& newName) override;

    // The pairs of the sets in their order, group 0 before group 1 in each.
    static Bindings gather(const QList<const SvHotkeySet*>& sets);

private:
    Sink m_sink;
};
