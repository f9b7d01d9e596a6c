#include "widgets/dbslider.h"

#include "widgets/sliderlayout.h"

#include <QLabel>
#include <QSlider>

#include <cmath>

namespace {
constexpr int kMinimumUnits = -40;
constexpr int kMaximumUnits = 40;
// Extra room of the value label beyond its widest text and margins.
constexpr int kValueLabelSlack = 5;
// Above this many decibels clipping is certain.
constexpr float kModerateClipLimit = 6.0f;
}  // namespace

DBSlider::DBSlider(QWidget* parent) : QWidget(parent), m_unit(QStringLiteral("dB")) {
    const sliderlayout::Parts parts = sliderlayout::build(this);
    m_slider = parts.slider;
    m_valueLabel = parts.valueLabel;
    m_leftLabel = parts.leftLabel;
    m_rightLabel = parts.rightLabel;
    m_centreLabel = parts.centreLabel;
    m_slider->setRange(kMinimumUnits, kMaximumUnits);

    fitValueLabel();
    updateHint(valueText(m_slider->value()), decibelOf(m_slider->value()));
    connect(m_slider, &QSlider::valueChanged, this, &DBSlider::onValueChanged);
}

float DBSlider::decibelOf(int sliderValue) {
    return sliderValue > 0 ? float(sliderValue) / 2.0f : float(sliderValue);
}

float DBSlider::decibel() const { return decibelOf(m_slider->value()); }

void DBSlider::setDecibel(float decibel) {
    // The value can come from a stored contact volume, which may be any
    // float. Truncating one beyond the int range is undefined and gives the
    // lowest int here, so a stored +1e10 dB showed -40 dB (and applied it)
    // instead of the top of the scale; a value that is no number has no
    // place on the scale at all and leaves the slider as it is. The units
    // are therefore limited to the slider's range before the truncation,
    // which for values inside the range is the same as the slider's own
    // clamping afterwards.
    if (std::isnan(decibel)) return;
    const double units = decibel > 0 ? double(decibel) * 2.0 + 0.5 : double(decibel);
    m_slider->setValue(int(qBound(double(m_slider->minimum()), units, double(m_slider->maximum()))));
}

void DBSlider::setMaximum(float maximum) { m_slider->setMaximum(int(maximum)); }

void DBSlider::setPageStep(int step) { m_slider->setPageStep(step); }

void DBSlider::setLabels(const QString& left, const QString& right, const QString& centre) {
    sliderlayout::Parts parts;
    parts.leftLabel = m_leftLabel;
    parts.rightLabel = m_rightLabel;
    parts.centreLabel = m_centreLabel;
    sliderlayout::setLabels(parts, left, right, centre);
}

QString DBSlider::valueText(int sliderValue) const {
    const float d = decibelOf(sliderValue);
    QString text = QString::number(d, 'f', 1);
    if (d >= 0)
        text.prepend(QLatin1Char('+'));
    if (!m_unit.isEmpty())
        text += QLatin1Char(' ') + m_unit;
    return text;
}

void DBSlider::fitValueLabel() {
    const QFontMetrics metrics(m_valueLabel->font());
    int widest = 0;
    for (int v = m_slider->minimum(); v <= m_slider->maximum(); ++v)
        widest = qMax(widest, metrics.horizontalAdvance(valueText(v)));
    m_valueLabel->setMinimumWidth(widest + 2 * m_valueLabel->margin() + kValueLabelSlack);
}

void DBSlider::updateHint(const QString& text, float d) {
    QString colour;
    QString hint;
    if (d <= 0) {
        colour = QStringLiteral("green");
        hint = tr("Zero and all negative values cannot cause\nclipping and distortion, and are preferred\nfor optimal "
                  "audio quality.");
    } else if (d <= kModerateClipLimit) {
        colour = QStringLiteral("#db6b00");
        hint = tr("Values greater than zero and less than\n+6 dB might cause moderate clipping and\ndistortion, but "
                  "should still be within\nacceptable bounds.");
    } else {
        colour = QStringLiteral("red");
        hint = tr("Values greater than +6 dB will cause\nclipping and distortion that will negatively\naffect your "
                  "audio quality. It is advised\nto chose lower values.");
    }
    setToolTip(hint);
    m_valueLabel->setToolTip(hint);
    emit hintChanged(hint);
    m_valueLabel->setText(QStringLiteral("<font color=%1>%2</font>").arg(colour, text));
}

void DBSlider::onValueChanged(int value) {
    updateHint(valueText(value), decibelOf(value));
    emit valueChanged(decibelOf(value));
}
