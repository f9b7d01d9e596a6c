#pragma once
// What the sound setup pages take from subsystems built after them. The
// device box comes from the tool windows subsystem, which draws the current
// item with its own font and colour; until then a plain combo box stands in,
// and the marking of a missing device (struck out, red) lives in the item
// data (Qt::FontRole, Qt::ForegroundRole) where that box will find it.

#include <functional>

class QComboBox;
class QWidget;

namespace soundsetupseams {

using DeviceComboBoxFactory = std::function<QComboBox*(QWidget* parent)>;

// An empty factory puts the plain combo box back.
void setDeviceComboBoxFactory(DeviceComboBoxFactory factory);
QComboBox* makeDeviceComboBox(QWidget* parent);

}  // namespace soundsetupseams
