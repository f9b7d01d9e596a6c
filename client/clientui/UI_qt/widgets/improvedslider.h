/*
 * Declares a widget that holds a slider with its labels and repeats the slider's value changes as
 * a signal of its own, so an owner can connect to the composite instead of the inner slider.
 */
#pragma once
// The slider composite of the decibel slider for plain integer values.

#include <QWidget>

class QLabel;
class QSlider;

class ImprovedSlider : public QWidget {
    Q_OBJECT

public:
    explicit ImprovedSlider(QWidget* parent = nullptr);

    QString valueText(int value) const;
    QSlider* slider() const { return m_slider; }
    QLabel* valueLabel() const { return m_valueLabel; }

signals:
    // Emitted after the value label has been given the new text.
    void valueChanged(int value);

public slots:
    void onValueChanged(int value);

private:
    QSlider* m_slider = nullptr;
    QLabel* m_leftLabel = nullptr;
    QLabel* m_rightLabel = nullptr;
    QLabel* m_centreLabel = nullptr;
    QLabel* m_valueLabel = nullptr;
    QString m_unit;
};
