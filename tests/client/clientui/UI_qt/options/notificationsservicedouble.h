/*
 * Keeps each sound pack twice, as working state and as stored state, and moves data between the
 * two on load and save. Setters change the working side, loadSoundPack overwrites it from the
 * stored side, and saveSoundPack writes back. Tests fill it with addPack, hand it to the code
 * under test, and then read the public counters and lists. Setters given an unknown folder change
 * nothing.
 */
#pragma once
// A notification service as the notifications subsystem will be: packs
// with a display name, a read-only flag and a "file" of scripts; in memory
// per pack the scripts, check marks and text locations; loading a pack
// drops its unsaved changes (back to its file and its stored marks), saving
// writes the given scripts into the file unless it is read-only. Importance
// is kept in memory and stored on request. Playing is recorded.

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include "shell/seams/mainwindowseams.h"

class NotificationsServiceDouble : public NotificationsSeam {
public:
    struct Pack {
        QString name;
        bool readOnly = false;
        QHash<int, QString> file;       // scripts as the pack's file has them
        QHash<int, QString> scripts;    // in memory
        QSet<int> disabled;             // in memory
        QSet<int> storedDisabled;       // as stored
        QHash<int, int> locations;
        QHash<int, int> storedLocations;
    };
    struct Play {
        uint64 handler;
        QString pack;
        int id;
        bool force;
        QString channelName;
        QString clientName;
    };

    // The scripts go to both the file and memory, so a new pack starts as if just loaded. Add a
    // folder once only: a second call replaces the pack but lists the folder again in the order.
    void addPack(const QString& folder, const QString& name, QHash<int, QString> file = {}, bool readOnly = false) {
        Pack p;
        p.name = name;
        p.readOnly = readOnly;
        p.file = file;
        p.scripts = file;
        packs.insert(folder, p);
        order.append(folder);
    }
    bool knows(int id) const { return id > 0 && id != 0x6001 && id != 0x6002; }

    QString currentSoundPack() const override { return current; }
    QStringList soundPacks() const override { return order; }
    // An unknown folder yields a default Pack, hence an empty name, and likewise "not read-only"
    // below.
    QString soundPackName(const QString& f) const override { return packs.value(f).name; }
    bool isSoundPackReadOnly(const QString& f) const override { return packs.value(f).readOnly; }
    // Only switches; the pack's unsaved changes stay until loadSoundPack is called. Choosing the
    // current pack again still counts as a change.
    bool changeSoundPack(const QString& f) override {
        if (!packs.contains(f)) return false;
        current = f;
        ++changes;
        return true;
    }
    void loadSoundPack(const QString& f) override {
        auto it = packs.find(f);
        if (it == packs.end()) return;
        ++loads;
        it->scripts = it->file;
        it->disabled = it->storedDisabled;
        it->locations = it->storedLocations;
    }
    void saveSoundPack(const QString& f, const QHash<int, QString>& s) override {
        auto it = packs.find(f);
        if (it == packs.end()) return;
        // Noted before the read-only check, so a test sees the attempt even when the file stays as
        // it was.
        saved.append(qMakePair(f, s));
        // The given scripts are merged in: ids not in the map keep their file entry. Double quotes
        // are dropped on the way, so say "hi" is stored as say hi. The scripts in memory are not
        // touched.
        if (!it->readOnly)
            for (auto k = s.cbegin(); k != s.cend(); ++k) it->file.insert(k.key(), QString(k.value()).remove('"'));
        // Check marks and text locations are stored for a read-only pack too; only its scripts are
        // protected.
        it->storedDisabled = it->disabled;
        it->storedLocations = it->locations;
    }
    QString getSoundScript(const QString& f, int id) const override { return packs.value(f).scripts.value(id); }
    void setSoundScript(const QString& f, int id, const QString& s) override {
        // The check matters because operator[] would otherwise create an empty pack for an unknown
        // folder.
        if (packs.contains(f)) packs[f].scripts.insert(id, s);
    }
    // Reads the file side, not memory, and answers an empty string for the current pack, whose
    // scripts come from getSoundScript.
    QString readSoundScript(const QString& f, int id) const override {
        return f == current ? QString() : packs.value(f).file.value(id);
    }
    bool isEnabled(const QString& f, int id) const override {
        // Sounds are on unless listed as disabled, but an id that knows() refuses is off whatever
        // the set holds.
        return packs.contains(f) && knows(id) && !packs.value(f).disabled.contains(id);
    }
    void setEnabled(const QString& f, int id, bool on) override {
        if (!packs.contains(f)) return;
        ++enabledSets;
        if (on) packs[f].disabled.remove(id); else packs[f].disabled.insert(id);
    }
    int getSoundPackTextLocation(const QString& f, int id) const override {
        // The fallback applies only while no location was set for the id; a set value wins, even
        // 0.
        return packs.value(f).locations.value(id, (id == 0xA001 || id == 0xA007) ? 7 : 1);
    }
    void setSoundPackTextLocation(const QString& f, int id, int flags) override {
        if (packs.contains(f)) packs[f].locations.insert(id, flags);
    }
    bool isImportant(int id) const override { return important.contains(id); }
    // Raises the flag even when the id was already important, so the next save copies the set
    // again.
    void addImportant(int id) override { important.insert(id); importantChanged = true; }
    void removeImportant(int id) override { important.remove(id); importantChanged = true; }
    void saveImportantSounds() override {
        // storedImportant changes only here, which lets a test tell a change in memory from a
        // stored one.
        if (importantChanged) storedImportant = important;
        importantChanged = false;
    }
    int notifyWhichSounds() const override { return which; }
    void setNotifyWhichSounds(int m) override { which = m; }
    bool playNotification(uint64 handler, const QString& pack, int id, const QString& channelName,
                          const QString& clientName, bool force) override {
        // Recorded before the result is returned, so a play that reports failure through
        // playResult is in the list too.
        plays.append(Play{handler, pack, id, force, channelName, clientName});
        return playResult;
    }
    void onPlaybackSoundpackVolumeChanged(float db) override { volumes.append(db); }

    QHash<QString, Pack> packs;
    QStringList order;
    QString current;
    QSet<int> important, storedImportant;
    bool importantChanged = false;
    int which = 1;
    int changes = 0, loads = 0, enabledSets = 0;
    bool playResult = true;
    QList<QPair<QString, QHash<int, QString>>> saved;
    QList<Play> plays;
    QList<float> volumes;
};
