#pragma once
// Decibel slider for volume adjustments: positive slider units count half
// decibels, zero and negative ones whole decibels (-40 .. +40 units span
// -40 dB .. +20 dB). The value text is coloured by range and the widget's
// tool tip warns about clipping above 0 dB.

#include <QWidget>

class QLabel;
class QSlider;

class DBSlider : public QWidget {
    Q_OBJECT

public:
    explicit DBSlider(QWidget* parent = nullptr);

    float decibel() const;
    void setDecibel(float decibel);
    // In slider units (no conversion).
    void setMaximum(float maximum);
    void setPageStep(int step);
    void setLabels(const QString& left, const QString& right, const QString& centre);

    // Decibels of a slider value, and its text ("+12.5 dB", "-3.0 dB").
    static float decibelOf(int sliderValue);
    QString valueText(int sliderValue) const;

    QSlider* slider() const { return m_slider; }
    QLabel* valueLabel() const { return m_valueLabel; }

signals:
    void valueChanged(float decibel);
    void hintChanged(const QString& hint);

public slots:
    void onValueChanged(int value);

private:
    void fitValueLabel();
    void updateHint(const QString& valueText, float decibel);

    QSlider* m_slider = nullptr;
    QLabel* m_valueLabel = nullptr;
    QLabel* m_leftLabel = nullptr;
    QLabel* m_rightLabel = nullptr;
    QLabel* m_centreLabel = nullptr;
    QString m_unit;
};
