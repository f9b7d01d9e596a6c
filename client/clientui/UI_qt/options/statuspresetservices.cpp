#include "statuspresetservices.h"

#include "statusmodel.h"

QStringList StatusPresetServices::awayPresets() const { return StatusModel::getPresetNames(0); }

QString StatusPresetServices::awayPresetMessage(const QString& name) const {
    return StatusModel::readPreset(name).message;
}

QList<AwayPresetStore::Preset> StatusPresetServices::loadPresets() const {
    StatusModel model;
    model.loadPresets();
    QList<Preset> out;
    for (const StatusPreset& p : model.presets()) out.append(Preset{p.name, p.message, p.type, p.index, p.time});
    return out;
}

void StatusPresetServices::savePresets(const QList<Preset>& presets) const {
    // The away dialog hands over the whole list; names it made unique
    // itself stay as they are.
    StatusModel model;
    for (const Preset& p : presets) model.addPreset(p.name, p.message, p.type, p.index, p.time);
    model.savePresets();
}
