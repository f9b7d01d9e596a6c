#pragma once
// The shared composite of the kit's sliders: a row of three scale labels
// above the slider, the value label to the right; no margins.

#include <QString>

class QLabel;
class QSlider;
class QWidget;

namespace sliderlayout {
struct Parts {
    QSlider* slider = nullptr;
    QLabel* leftLabel = nullptr;
    QLabel* rightLabel = nullptr;
    QLabel* centreLabel = nullptr;
    QLabel* valueLabel = nullptr;
};
// Builds the parts as children of `owner` and installs the layout; the
// scale labels start hidden.
Parts build(QWidget* owner);
void setLabels(const Parts& parts, const QString& left, const QString& right, const QString& centre);
}  // namespace sliderlayout
