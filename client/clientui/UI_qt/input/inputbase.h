#pragma once
// What the key bindings manager needs of an input backend: the keys that are
// down now. Called from the manager's polling thread.

#include <QList>

struct PressedKey;

class InputBase {
public:
    virtual ~InputBase() = default;
    // Newly allocated records, one per key held; the caller deletes them.
    virtual QList<PressedKey*> getPressedKeys() = 0;
    // Blocks until input may have changed since the last getPressedKeys()
    // (or interruptWait() was called meanwhile) and answers true. A backend
    // without an event source of its own answers false at once; the caller
    // then polls.
    virtual bool waitForInput() { return false; }
    // Ends a waitForInput() under way, or the next one, at once; any thread.
    virtual void interruptWait() {}
};
