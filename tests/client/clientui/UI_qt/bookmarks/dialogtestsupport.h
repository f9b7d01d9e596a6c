/*
 * Lets connection dialogs be tested without a user or real settings, and offers helpers to inspect
 * them. A test fills the answer queues of TablePrompts and the public tables of TestSources, runs
 * the dialog against both, then reads the recorded calls. child() and tabChain() look into the
 * built widgets, and QtMessageCapture collects the Qt messages printed meanwhile. Answers are
 * consumed from the front, so they have to be queued in the order in which the dialog asks.
 */
#pragma once
// Doubles for the connection dialogs' seams: prompts answered from queues
// and recorded, and the identities, profiles and sound packs the connect
// dialog reads.

#include <QDialog>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QStringList>
#include <QWidget>

#include <functional>

#include "connectdialogsources.h"
#include "widgets/dialogprompts.h"

// Each call is recorded before its answer is taken, so an unexpected prompt shows up in the
// records even when nothing was queued. An empty queue answers as a dismissed prompt would,
// instead of blocking the test.
class TablePrompts : public DialogPrompts {
public:
    struct TextAnswer {
        QString text;
        bool ok = true;
    };

    QString getText(QWidget*, const QString& title, const QString& label, QLineEdit::EchoMode echo,
                    const QString& initial, bool* ok) const override {
        textAsked << QStringList{title, label, initial};
        echoModes << echo;
        // With nothing queued the prompt counts as cancelled: ok becomes false and the text is
        // empty.
        const TextAnswer answer = textAnswers.isEmpty() ? TextAnswer{QString(), false} : textAnswers.takeFirst();
        if (ok) *ok = answer.ok;
        // The text of a cancelled answer is dropped, so a caller that ignores ok gets an empty
        // string.
        return answer.ok ? answer.text : QString();
    }
    QMessageBox::StandardButton question(QWidget*, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons, QMessageBox::StandardButton) const override {
        questions << QStringList{title, text};
        return questionAnswers.isEmpty() ? QMessageBox::NoButton : questionAnswers.takeFirst();
    }
    // The style of each question asked with one, in the order asked.
    QMessageBox::StandardButton ask(QWidget* parent, const QString& title, const QString& text,
                                    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
                                    const QuestionStyle& style) const override {
        // Forwards to question(), so a styled question lands in both lists and uses up one answer.
        // Plain questions add no style, so the indexes of styles and questions can differ.
        styles << style;
        return question(parent, title, text, buttons, defaultButton);
    }
    void warning(QWidget*, const QString& title, const QString& text) const override {
        warnings << QStringList{title, text};
    }
    int exec(QDialog* dialog) const override {
        ++execCount;
        // The queued function stands in for the user: it is given the dialog, can operate its
        // widgets, and its return value becomes the result of exec().
        if (!execAnswers.isEmpty()) return execAnswers.takeFirst()(dialog);
        return QDialog::Rejected;
    }

    // Mutable because the prompt methods are const yet have to use up answers and add records.
    mutable QList<TextAnswer> textAnswers;
    mutable QList<QMessageBox::StandardButton> questionAnswers;
    mutable QList<QuestionStyle> styles;
    mutable QList<std::function<int(QDialog*)>> execAnswers;
    mutable QList<QStringList> textAsked;
    mutable QList<QLineEdit::EchoMode> echoModes;
    mutable QList<QStringList> questions;
    mutable QList<QStringList> warnings;
    mutable int execCount = 0;
};

// Reads its public fields at the time of each call, so a test can change them between two dialogs.
class TestSources : public ConnectDialogSources {
public:
    struct Identity {
        QString nickname;
        QString phonetic;
    };

    QStringList identityList() const override { return identityOrder; }
    QString defaultIdentityName() const override { return defaultIdentity; }
    // An unknown identity yields a default Identity, hence an empty nickname. identityOrder is
    // separate because a QHash keeps no order; a name has to be entered in both to be listed with
    // its nickname.
    QString nickname(const QString& identity) const override { return identities.value(identity).nickname; }
    QString phoneticNickname(const QString& identity) const override { return identities.value(identity).phonetic; }
    QStringList profileNames(const QString& kind) const override { return profiles.value(kind); }
    QString defaultProfile(const QString& kind) const override {
        const QStringList names = profiles.value(kind);
        // The first name listed for a kind acts as its default.
        return names.isEmpty() ? QString() : names.first();
    }
    QList<SoundPack> soundPacks() const override { return packs; }
    QString currentSoundPack() const override { return currentPack; }

    QStringList identityOrder;
    QHash<QString, Identity> identities;
    QString defaultIdentity;
    QHash<QString, QStringList> profiles;
    QList<SoundPack> packs;
    QString currentPack;
};

template <typename T>
T* child(QObject* parent, const char* name) {
    T* widget = parent->findChild<T*>(QLatin1String(name));
    // qFatal ends the test program at once, so callers can use the result without a null check.
    if (widget == nullptr) qFatal("no child %s", name);
    return widget;
}

// The object names of the next `count` widgets that Tab reaches, starting at
// `from` (included when it takes Tab focus itself).
inline QStringList tabChain(QWidget* from, int count) {
    QStringList chain;
    // The focus chain is a ring, so the walk ends on coming back to the start or on reaching the
    // window, and the list may hold fewer than `count` names. A button box with two focusable,
    // unnamed buttons appears twice under the box's name.
    QWidget* widget = from;
    while (widget != nullptr && chain.size() < count) {
        // A button box's buttons carry no name of their own: the box's.
        if (widget->focusPolicy() & Qt::TabFocus)
            chain << (widget->objectName().isEmpty() && widget->parentWidget() ? widget->parentWidget()->objectName()
                                                                                : widget->objectName());
        widget = widget->nextInFocusChain();
        if (widget == from || widget == from->window()) break;
    }
    return chain;
}

// Collects every Qt message printed while it exists (from any thread) and
// passes each on to the handler that was installed before.
class QtMessageCapture {
public:
    QtMessageCapture() {
        // Set before the handler is installed, so that the first message already finds its
        // capture; the destructor undoes the two steps in reverse. There is one s_current, so two
        // captures must not overlap.
        s_current = this;
        m_previous = qInstallMessageHandler(&QtMessageCapture::handle);
    }
    ~QtMessageCapture() {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QtMessageCapture(const QtMessageCapture&) = delete;
    QtMessageCapture& operator=(const QtMessageCapture&) = delete;

    QStringList containing(const QString& part) const {
        // Takes the lock because another thread may be adding a message while the list is read.
        QMutexLocker locker(&m_lock);
        QStringList found;
        for (const QString& message : m_messages)
            if (message.contains(part)) found << message;
        return found;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        QtMessageCapture* capture = s_current;
        if (capture == nullptr) return;
        {
            // The lock covers only the append. The earlier handler runs after it is released, so
            // it can't hold up or deadlock other users of the list.
            QMutexLocker locker(&capture->m_lock);
            capture->m_messages << message;
        }
        if (capture->m_previous) capture->m_previous(type, context, message);
    }

    // Qt's message handler is a plain function pointer without user data, so the static handle()
    // finds its object through this.
    inline static QtMessageCapture* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_lock;
    QStringList m_messages;
};
