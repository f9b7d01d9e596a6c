/*
 * Hands out device combo boxes from an installed factory, falling back to a plain one when the
 * factory is empty or returns null.
 */
#include "soundsetup/soundsetupseams.h"

#include <QComboBox>

namespace soundsetupseams {

namespace {
DeviceComboBoxFactory& factory() {
    static DeviceComboBoxFactory f;
    return f;
}
}  // namespace

void setDeviceComboBoxFactory(DeviceComboBoxFactory f) { factory() = std::move(f); }

QComboBox* makeDeviceComboBox(QWidget* parent) {
    if (factory()) {
        if (QComboBox* box = factory()(parent)) return box;
    }
    return new QComboBox(parent);
}

}  // namespace soundsetupseams
