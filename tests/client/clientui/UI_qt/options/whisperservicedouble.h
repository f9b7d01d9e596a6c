#pragma once
// A received-whispers service as the whisper lists subsystem will be: its
// four values read from table "WhisperReceive" with their defaults and
// limits, the allow mode set by the mode setter (which tells its listeners
// of a real change) and written only by saveSettings.

#include <QMap>

#include "foundation/settings/settingsdatabase.h"
#include "shell/seams/mainwindowseams.h"

class WhisperServiceDouble : public WhisperSeam {
public:
    WhisperServiceDouble() {
        SettingsDatabase* db = SettingsDatabase::instance();
        bool ok = false;
        mode = db->getValue(kTable, "AllowWhisperMode", 0).toString().toInt(&ok);
        if (!ok) mode = 0;
        notify = db->getValue(kTable, "PlayNotifySound", true).toBool();
        history = db->getValue(kTable, "AutoShowHistory", true).toBool();
        delay = qMax(1, db->getValue(kTable, "RemoveHistoryClientDelay", 5).toInt());
    }
    int allowWhisperMode() const override { return mode; }
    void setAllowWhisperMode(int m) override {
        ++modeSets;
        if (m == mode) return;
        const int old = mode;
        mode = m;
        for (const auto& o : observers) o(m, old);
    }
    int addModeChangedObserver(std::function<void(int, int)> o) override {
        observers.insert(++nextId, std::move(o));
        return nextId;
    }
    void removeModeChangedObserver(int id) override { observers.remove(id); }
    bool playNotifySound() const override { return notify; }
    void setPlayNotifySound(bool on) override { notify = on; }
    bool autoShowHistory() const override { return history; }
    void setAutoShowHistory(bool on) override { history = on; }
    int removeHistoryClientDelay() const override { return delay; }
    void setRemoveHistoryClientDelay(int m) override { delay = m; }
    void saveSettings() override {
        ++saves;
        SettingsDatabase* db = SettingsDatabase::instance();
        db->setValue(kTable, "AllowWhisperMode", mode);
        db->setValue(kTable, "PlayNotifySound", notify);
        db->setValue(kTable, "AutoShowHistory", history);
        db->setValue(kTable, "RemoveHistoryClientDelay", delay);
    }
    void showWhisperDialog() override { ++dialogs; }

    // Another window switches the mode (the main window's deny-all switch).
    void changeModeElsewhere(int m) { setAllowWhisperMode(m); }

    static inline const QString kTable = QStringLiteral("WhisperReceive");
    int mode = 0;
    bool notify = true;
    bool history = true;
    int delay = 5;
    int modeSets = 0;
    int saves = 0;
    int dialogs = 0;
    int nextId = 0;
    QMap<int, std::function<void(int, int)>> observers;
};
