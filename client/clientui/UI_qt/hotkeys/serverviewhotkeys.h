#pragma once
// The hotkeys side of the server view's hotkey seam: each view's set is a
// real hotkey set loaded from the stored profile, and the key bindings of
// the window are rebuilt from the sets of every open tab, handed to the key
// bindings thread. UI thread.

#include <QList>
#include <QPair>

#include <functional>

#include "hotkeys/hotkeyset.h"
#include "serverview/seams/svhotkeys.h"

class ServerViewHotkeySet : public SvHotkeySet {
public:
    // An empty name loads the default hotkey profile.
    void loadProfile(const QString& name) override;
    void clear() override;
    const HotkeySet& set() const { return m_set; }
    bool holdsAction(const void* action, unsigned long long serial) const override;

private:
    HotkeySet m_set;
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

    // The pairs of the sets in their order, group 0 before group 1 in each.
    static Bindings gather(const QList<const SvHotkeySet*>& sets);

private:
    Sink m_sink;
};
