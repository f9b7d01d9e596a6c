#pragma once
// The small popup format bar of the chat input: bold, italic, underline and
// text colour.

#include <QWidget>

#include "ui_textoptiondisplay.h"

class ChatLineEdit;

class TextOptionDisplay : public QWidget, public Ui::TextOptionDisplay {
public:
    TextOptionDisplay(ChatLineEdit* input, QWidget* parent);
};
