#pragma once
// The stored away and ban presets as the away dialog reads and rewrites
// them (the options dialog keeps them). The default holds none and stores
// nothing; the options subsystem installs the real store, tests a double.

#include <QList>
#include <QString>

class AwayPresetStore {
public:
    struct Preset {
        QString name;
        QString message;
        int type = 0;  // 0 away, anything else ban
        int index = -1;
        int time = 0;
    };

    virtual ~AwayPresetStore() = default;
    virtual QList<Preset> loadPresets() const { return {}; }
    // Rewrites the whole table.
    virtual void savePresets(const QList<Preset>&) const {}

    // The name a new preset gets: an empty one becomes "New Preset", a
    // taken one gets the first free number from 1 appended.
    static QString uniqueName(const QString& name, const QList<Preset>& presets);

    static const AwayPresetStore& current();
    static void setCurrent(const AwayPresetStore* store);
};
