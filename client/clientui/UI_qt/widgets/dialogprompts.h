#pragma once
// Every modal question the connection dialogs ask: text input, a question
// box, a warning, and running one of our own dialogs modally. The default
// shows the real thing; tests install a double that answers from a table.
// The real dialogs live on the heap while they run: a parent deleted
// meanwhile (its window closed by a lost connection, its tab closed, the
// program quitting) takes the dialog along, and the prompt gives no answer
// (NoButton, a cancel). The caller checks that it still exists itself.

#include <QFont>
#include <QLineEdit>
#include <QMessageBox>
#include <QString>

class QDialog;
class QWidget;

class DialogPrompts {
public:
    // How a question box looks and what it blocks. Application-modal is the
    // default; a window-modal box blocks only the window of its parent, so
    // the user can still read other windows (a server's chat) before
    // answering.
    struct QuestionStyle {
        QMessageBox::Icon icon = QMessageBox::Question;
        Qt::WindowModality modality = Qt::ApplicationModal;
    };

    virtual ~DialogPrompts() = default;

    // A text input dialog with the system-menu hint alone; `ok` tells
    // whether the user confirmed.
    virtual QString getText(QWidget* parent, const QString& title, const QString& label, QLineEdit::EchoMode echo,
                            const QString& initial, bool* ok) const;
    // A question box; the button pressed (NoButton when closed).
    virtual QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton) const;
    // A question box with the given icon and modality. Prompts that answer
    // from a table need not tell the styles apart: by default this asks
    // question(); the shown prompts honour the style.
    virtual QMessageBox::StandardButton ask(QWidget* parent, const QString& title, const QString& text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton,
                                            const QuestionStyle& style) const;
    virtual void warning(QWidget* parent, const QString& title, const QString& text) const;
    // Notices with one OK button.
    virtual void information(QWidget* parent, const QString& title, const QString& text) const;
    virtual void critical(QWidget* parent, const QString& title, const QString& text) const;
    // A font dialog starting at `initial`; `ok` tells whether the user
    // confirmed (the initial font comes back when not).
    virtual QFont getFont(bool* ok, const QFont& initial, QWidget* parent, const QString& title) const;
    // Runs `dialog` modally and gives its result. The dialog may be deleted
    // while it runs (with its parent); the caller checks with a QPointer.
    virtual int exec(QDialog* dialog) const;

    // The installed prompts; installing null puts the default back. The
    // caller keeps ownership.
    static const DialogPrompts& current();
    static void setCurrent(const DialogPrompts* prompts);
};
