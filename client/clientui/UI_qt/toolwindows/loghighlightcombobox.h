#pragma once
// The colour choosers of the highlight dialog: each item carries its colour
// as Qt::UserRole data; the closed box shows a swatch of the current colour
// before the colour's name.

#include <QComboBox>

class LogHighlightComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit LogHighlightComboBox(QWidget* parent = nullptr) : QComboBox(parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
};
