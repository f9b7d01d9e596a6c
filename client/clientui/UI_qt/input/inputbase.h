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
};
