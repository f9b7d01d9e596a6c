#pragma once
// The stored presets as the main window's status menu and the away dialog
// reach them: both read and write through StatusModel, so the stored form
// lives in one place.

#include "bookmarks/awaypresetstore.h"
#include "shell/seams/mainwindowseams.h"

class StatusPresetServices : public StatusModelSeam, public AwayPresetStore {
public:
    // StatusModelSeam: the away presets' names in load order, and one's message.
    QStringList awayPresets() const override;
    QString awayPresetMessage(const QString& name) const override;

    // AwayPresetStore
    QList<Preset> loadPresets() const override;
    void savePresets(const QList<Preset>& presets) const override;
};
