#pragma once
// Every question the server view puts to the user goes through here: message
// boxes, text inputs and the dialogs of the connect and identity windows.
// A question carries a stable key so tests can answer it from a table; the
// stand-in shows the real Qt box. After a blocking question returns, the
// caller checks the connection status again and finds items again by id,
// because events ran while the box was open.

#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

struct SvPromptRequest {
    enum Kind {
        Information = 0,  // one Ok button
        Warning = 1,      // one Ok button
        Question = 2,     // the buttons listed, or Yes and No
        TextInput = 3,    // a line of text, Ok and Cancel
        Error = 4,        // one Ok button
    };
    // Stable name of the question, e.g. "serverPassword"; tests key on it.
    QString key;
    Kind kind = Information;
    QString title;
    QString text;
    // Question: the button texts in order; empty means Yes, No.
    QStringList buttons;
    int defaultButton = 0;
    // TextInput
    QString initialText;
    QLineEdit::EchoMode echoMode = QLineEdit::Normal;
    // 0: no limit.
    int maxLength = 0;
    // TextInput: false keeps Ok disabled while the trimmed text is empty.
    bool allowEmpty = true;
    // The icon file name of the question's window; empty for none.
    QString icon;
    // Information and Question: a "Do not show again" check box.
    bool offerDoNotShowAgain = false;
    // showQuestion: the box's window flags; none leaves a message box's own.
    Qt::WindowFlags windowFlags;
    // showQuestion: given, it is set to the box shown, so that the caller can
    // bring the open box up again (it stays null where no box is shown).
    QPointer<QWidget>* shownBox = nullptr;
};

struct SvPromptAnswer {
    // Ok/Yes/the first button is 0, then in order; -1 cancelled or closed.
    int button = -1;
    QString text;
    // The "Do not show again" box was ticked.
    bool doNotShowAgain = false;
    bool accepted() const { return button == 0; }
};

class SvPrompts {
public:
    virtual ~SvPrompts() = default;
    // Modal: returns once the user answered.
    virtual SvPromptAnswer ask(QWidget* parent, const SvPromptRequest& request);
    // Not modal: returns at once; the box deletes itself when closed.
    virtual void show(QWidget* parent, const SvPromptRequest& request);
    // Not modal: `answered` runs with the button (-1 closed) once the user
    // answered, on the UI thread.
    virtual void showQuestion(QWidget* parent, const SvPromptRequest& request, std::function<void(int)> answered);
};
