/*
 * Builds key records from a list of identifier strings each time it is polled. setDown replaces
 * the whole list and getPressedKeys reads it, both under one mutex, so a test can change the keys
 * while another thread polls.
 */
#pragma once
// An input backend that reports whatever keys the test says are down.

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include "input/inputbase.h"
#include "input/pressedkey.h"

class ScriptedInput : public InputBase {
public:
    // "Keyboard65" style identifiers; device keys as "GAMEPAD#3#ID#0".
    void setDown(const QStringList& ids) {
        QMutexLocker locker(&m_mutex);
        m_down = ids;
    }
    // The records are new on each call and no pointer to them is kept here, so the caller has to
    // delete them.
    QList<PressedKey*> getPressedKeys() override {
        QMutexLocker locker(&m_mutex);
        QList<PressedKey*> out;
        for (const QString& id : m_down) {
            auto* p = new PressedKey;
            if (id.startsWith("Keyboard")) {
                p->deviceType = p->deviceName = "Keyboard";
                p->keyCode = id.mid(8);
            } else if (id.startsWith("Mouse")) {
                p->deviceType = p->deviceName = "Mouse";
                p->keyCode = id.mid(5);
            } else {
                // "GAMEPAD#3#ID#0" gives type GAMEPAD, key code 3, instance ID, collection 0, path
                // "path-ID" and name "Pad #0". Parts left out become empty text, or collection 0.
                const QStringList parts = id.split('#');
                p->deviceType = parts.value(0);
                p->keyCode = parts.value(1);
                p->device.instanceText = parts.value(2);
                p->device.collection = static_cast<std::int16_t>(parts.value(3).toInt());
                p->device.devicePath = "path-" + parts.value(2);
                p->deviceName = "Pad #" + parts.value(3);
            }
            p->keyName = "name-" + id;
            out.append(p);
        }
        return out;
    }

private:
    QMutex m_mutex;
    QStringList m_down;
};
