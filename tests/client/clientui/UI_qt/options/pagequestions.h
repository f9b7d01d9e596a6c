/*
 * Replaces the current DialogPrompts with one that takes its answers from queues, and gathers log
 * output in a second, independent class. A test queues answers, runs the page code, then checks
 * what was asked and in which order. Each kind of prompt has its own queue, while asked holds them
 * all in one sequence. An empty queue behaves like a user who cancels. Both classes install
 * themselves on construction and must live for as long as the code under test can prompt or log.
 */
#pragma once
// Shared pieces of the Chat, Downloads, Security and cache clearing tests:
// the page questions answered from queues and recorded, and a line catcher
// over the interface log and Qt's own messages (to prove a secret never
// reaches either).

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFont>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QStringList>

#include <functional>

#include "foundation/uilog.h"
#include "widgets/dialogprompts.h"

class PageQuestions : public DialogPrompts {
public:
    struct TextAnswer {
        QString text;
        // True by default, so a test queues an accepted text by giving the text alone.
        bool ok = true;
    };
    struct FontAnswer {
        QFont font;
        bool ok = true;
    };

    PageQuestions() { DialogPrompts::setCurrent(this); }
    ~PageQuestions() override {
        // A newer one may have been installed meanwhile.
        if (&DialogPrompts::current() == this) DialogPrompts::setCurrent(nullptr);
    }
    PageQuestions(const PageQuestions&) = delete;
    PageQuestions& operator=(const PageQuestions&) = delete;

    QString getText(QWidget*, const QString& title, const QString& label, QLineEdit::EchoMode echo, const QString&,
                    bool* ok) const override {
        asked << QStringLiteral("text|%1|%2").arg(title, label);
        echoModes << echo;
        // With nothing queued the prompt counts as cancelled. A queued answer with ok false also
        // returns a null string, so its text never reaches the caller.
        const TextAnswer answer = textAnswers.isEmpty() ? TextAnswer{QString(), false} : textAnswers.takeFirst();
        if (ok) *ok = answer.ok;
        return answer.ok ? answer.text : QString();
    }
    QMessageBox::StandardButton question(QWidget*, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) const override {
        asked << QStringLiteral("question|%1|%2").arg(title, text);
        // Recorded beside the text so a test can check which buttons were offered and which was
        // the default; the answer itself does not depend on either.
        questionButtons << buttons;
        questionDefaults << defaultButton;
        return questionAnswers.isEmpty() ? QMessageBox::NoButton : questionAnswers.takeFirst();
    }
    void warning(QWidget*, const QString& title, const QString& text) const override {
        asked << QStringLiteral("warning|%1|%2").arg(title, text);
    }
    void information(QWidget*, const QString& title, const QString& text) const override {
        asked << QStringLiteral("information|%1|%2").arg(title, text);
        // Runs after the notice was recorded, so the callback already finds it in asked.
        if (onInformation) onInformation();
    }
    void critical(QWidget*, const QString& title, const QString& text) const override {
        asked << QStringLiteral("critical|%1|%2").arg(title, text);
    }
    QFont getFont(bool* ok, const QFont& initial, QWidget*, const QString&) const override {
        asked << QStringLiteral("font");
        // Keeps the font the page proposed, which is also what comes back when the prompt is
        // cancelled.
        fontsOffered << initial;
        const FontAnswer answer = fontAnswers.isEmpty() ? FontAnswer{initial, false} : fontAnswers.takeFirst();
        if (ok) *ok = answer.ok;
        return answer.ok ? answer.font : initial;
    }
    int exec(QDialog* dialog) const override {
        asked << QStringLiteral("exec|%1").arg(dialog ? dialog->objectName() : QString());
        // The queued function takes the place of the dialog's own event loop: it gets the dialog,
        // may fill it in, and its return value is the result. It leaves the queue before it runs,
        // so a dialog opened from inside it takes the next entry.
        if (!execAnswers.isEmpty()) return execAnswers.takeFirst()(dialog);
        return QDialog::Rejected;
    }

    // Fills the change-password dialog as a user would and presses OK if
    // it lets itself be pressed (else the user can only cancel).
    static std::function<int(QDialog*)> typePasswords(const QString& current, const QString& fresh,
                                                      const QString& again) {
        // Captures copies, since the function runs later, when exec takes it from the queue.
        return [current, fresh, again](QDialog* dialog) {
            auto* currentEdit = dialog->findChild<QLineEdit*>(QStringLiteral("currentPasswordLineEdit"));
            auto* newEdit = dialog->findChild<QLineEdit*>(QStringLiteral("newPasswordLineEdit"));
            auto* checkEdit = dialog->findChild<QLineEdit*>(QStringLiteral("checkPasswordLineEdit"));
            auto* box = dialog->findChild<QDialogButtonBox*>();
            if (!currentEdit || !newEdit || !checkEdit || !box) return int(QDialog::Rejected);
            // Secrets are typed into masked fields only.
            if (newEdit->echoMode() != QLineEdit::Password || checkEdit->echoMode() != QLineEdit::Password ||
                currentEdit->echoMode() != QLineEdit::Password)
                return int(QDialog::Rejected);
            // A null string leaves the field alone, for a dialog that asks for no current
            // password; an empty but non-null string is still typed in.
            if (!current.isNull()) currentEdit->setText(current);
            newEdit->setText(fresh);
            checkEdit->setText(again);
            QPushButton* ok = box->button(QDialogButtonBox::Ok);
            // Looked at after the texts are set, because typing may be what enables the button.
            // The button is not clicked: the answer is only the returned code.
            if (!ok || !ok->isEnabled()) return int(QDialog::Rejected);
            return int(QDialog::Accepted);
        };
    }
    // Whether the dialog showed its current-password field.
    static std::function<int(QDialog*)> recordCurrentFieldShown(bool* shown, std::function<int(QDialog*)> then) {
        return [shown, then](QDialog* dialog) {
            // A missing field counts as not shown. The test uses isHidden because the dialog
            // itself is never shown here, and isVisible would then be false for every field in it.
            auto* currentEdit = dialog->findChild<QLineEdit*>(QStringLiteral("currentPasswordLineEdit"));
            *shown = currentEdit && !currentEdit->isHidden();
            // The recording only looks; the wrapped function decides the result, so it must not be
            // empty. The bool behind shown has to outlive the queued entry.
            return then(dialog);
        };
    }

    // Drops the records and also any answers still queued, but leaves onInformation in place.
    void clear() {
        asked.clear();
        echoModes.clear();
        textAnswers.clear();
        questionAnswers.clear();
        fontAnswers.clear();
        execAnswers.clear();
        fontsOffered.clear();
        questionButtons.clear();
        questionDefaults.clear();
    }

    // The records and queues are mutable because the prompt overrides are const and still have to
    // note the question and take an answer.
    mutable QStringList asked;
    mutable QList<QLineEdit::EchoMode> echoModes;
    mutable QList<TextAnswer> textAnswers;
    mutable QList<QMessageBox::StandardButton> questionAnswers;
    mutable QList<FontAnswer> fontAnswers;
    mutable QList<std::function<int(QDialog*)>> execAnswers;
    mutable QList<QFont> fontsOffered;
    mutable QList<QMessageBox::StandardButtons> questionButtons;
    mutable QList<QMessageBox::StandardButton> questionDefaults;
    std::function<void()> onInformation;
};

// Every interface log line and Qt message while it lives.
class LineCatcher {
public:
    LineCatcher() {
        // Set before the handler goes in, since the static handler finds its object only through
        // this pointer. There is one pointer, so catchers must not overlap: the end of one would
        // stop the other from catching.
        s_current = this;
        uilog::setObserverForTesting(
            [this](int, const QString& text, const QString& channel) { lines << channel + QLatin1Char('|') + text; });
        m_previous = qInstallMessageHandler(&LineCatcher::handle);
    }
    ~LineCatcher() {
        // The earlier handler goes back before the pointer is cleared, so later Qt messages take
        // their usual way.
        qInstallMessageHandler(m_previous);
        uilog::setObserverForTesting({});
        s_current = nullptr;
    }
    LineCatcher(const LineCatcher&) = delete;
    LineCatcher& operator=(const LineCatcher&) = delete;

    // Searches the stored line with its prefix, so part may also match the channel name or "qt|".
    bool anyContains(const QString& part) const {
        for (const QString& line : lines)
            if (line.contains(part)) return true;
        return false;
    }

    QStringList lines;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (s_current) s_current->lines << QStringLiteral("qt|") + message;
        // Passes the message on as well, so catching it does not keep it from the handler that was
        // there before.
        if (s_current && s_current->m_previous) s_current->m_previous(type, context, message);
    }
    static inline LineCatcher* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
};
