#pragma once
// The small popup format bar of the chat input: bold, italic, underline and
// text colour.

#include <QWidget>

#include <memory>

class ChatLineEdit;
class QToolButton;
namespace Ui {
class TextOptionDisplay;
}

class TextOptionDisplay : public QWidget {
public:
    TextOptionDisplay(ChatLineEdit* input, QWidget* parent);
    ~TextOptionDisplay() override;

    // The form's buttons (the form stays inside this file pair, so users of
    // the bar need no generated header).
    QToolButton* toolButtonBold = nullptr;
    QToolButton* toolButtonItalic = nullptr;
    QToolButton* toolButtonUnderLine = nullptr;
    QToolButton* toolButtonFColor = nullptr;

private:
    std::unique_ptr<Ui::TextOptionDisplay> m_ui;
};
