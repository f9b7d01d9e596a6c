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
#include <QVariant>

#include <functional>

class QMessageBox;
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
    // Information and Question: a "Do not show again" check box. The key
    // is then the question's key in the settings group "Ask": without
    // rememberAnswer a ticked box turns the question off (false), with it
    // the answer given is kept there and given from then on.
    bool offerDoNotShowAgain = false;
    bool rememberAnswer = false;
    // showQuestion: the box's window flags; none leaves a message box's own.
    Qt::WindowFlags windowFlags;
    // showQuestion: given, it is set to the box shown, so that the caller can
    // bring the open box up again (it stays null where no box is shown).
    QPointer<QWidget>* shownBox = nullptr;
    // showQuestion: given, makes the box (a message box class of the
    // asking subsystem, with standard buttons) in place of the prompts' own;
    // its Yes button answers 0, No 1.
    std::function<QMessageBox*(QWidget* parent)> makeBox;

    // How the question looks. A message box shows the kind's icon; a plain
    // dialog shows the text and the buttons only; the message dialog is the
    // program's own non-blocking box for server texts (show() only).
    enum Look { MessageBox = 0, PlainDialog = 1, MessageDialog = 2 };
    Look look = MessageBox;
    // Message boxes: the icon when it is not the kind's own.
    enum BoxIcon { KindIcon = 0, NoIcon, QuestionIcon, WarningIcon, CriticalIcon, InformationIcon };
    BoxIcon boxIcon = KindIcon;
    // ask(): window-modal questions block only their own window.
    Qt::WindowModality modality = Qt::ApplicationModal;
    // TextInput: OK alone, no Cancel.
    bool okOnly = false;
    // The message dialog: its text area opens links (through the program's
    // link opener, never by itself).
    bool openExternalLinks = false;
    // The message dialog's sound-device variant: OK resets the named
    // profiles (empty: none) to the default device, "Setup" opens the
    // options at them.
    bool withSoundSetup = false;
    QString playbackProfile;
    QString captureProfile;
    // The message dialog: the text as plain text for assistive tools.
    QString accessibleText;
    // The message dialog: nothing is shown while another one is open.
    bool onlyWhenNoMessageOpen = false;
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

    // The password of a channel, not modal: one question per parent and
    // channel; asking again while it is open raises it and gives null.
    // Otherwise the question shown is returned (null when it was answered
    // before this returns), and `entered` runs with the password, the
    // channel and `data` once the user confirmed. `request` is the text of
    // the question where it is a plain text prompt.
    using PasswordEntered = std::function<void(const QString& password, quint64 channelID, const QVariant& data)>;
    virtual QWidget* askChannelPassword(QWidget* parent, const SvPromptRequest& request, quint64 channelID,
                                        const QString& channelName, const QVariant& data, PasswordEntered entered);
    // The notice that the server forced push-to-talk on: one window per
    // connection, an open one takes the new text; none is opened once the
    // user chose "Do not show again" ("Ask"/"ForcePTT").
    virtual void showPushToTalkWarning(QWidget* parent, quint64 scHandlerID, const QString& text);
};
