#pragma once
// A text edit where Return means "done" instead of a line break.

#include "widgets/improvedtextedit.h"

class SingleLineTextEdit : public ImprovedTextEdit {
    Q_OBJECT

public:
    explicit SingleLineTextEdit(QWidget* parent = nullptr);

signals:
    void returnPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
