/*
 * Wraps a slider and its labels, made by a layout builder, into one widget. Each change of the
 * inner slider passes through one slot that rewrites the value label and then emits the value
 * again, so listeners find the label already up to date.
 */
#include "widgets/improvedslider.h"

#include "widgets/sliderlayout.h"

#include <QLabel>
#include <QSlider>

namespace {
constexpr int kValueLabelWidth = 30;
}

ImprovedSlider::ImprovedSlider(QWidget* parent) : QWidget(parent) {
    const sliderlayout::Parts parts = sliderlayout::build(this);
    m_slider = parts.slider;
    m_leftLabel = parts.leftLabel;
    m_rightLabel = parts.rightLabel;
    m_centreLabel = parts.centreLabel;
    m_valueLabel = parts.valueLabel;
    m_valueLabel->setMinimumWidth(kValueLabelWidth);
    // Focus given to the composite goes on to the inner slider, which handles the keys.
    setFocusProxy(m_slider);
    connect(m_slider, &QSlider::valueChanged, this, &ImprovedSlider::onValueChanged);
}

QString ImprovedSlider::valueText(int value) const {
    QString text = QString::number(value);
    if (!m_unit.isEmpty())
        text += QLatin1Char(' ') + m_unit;
    return text;
}

void ImprovedSlider::onValueChanged(int value) {
    m_valueLabel->setText(valueText(value));
    emit valueChanged(value);
}
