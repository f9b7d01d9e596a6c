#pragma once
// Watches for a modal dialog or popup menu to show and then acts once,
// from inside that dialog's own event loop: deletes its parent, ends the
// connection, answers it. The tests of the prompts' lifetimes use it to
// make the world move under an open question.

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class ModalWatch : public QObject {
public:
    using Match = std::function<bool(QWidget*)>;
    using Act = std::function<void(QWidget*)>;

    // Any shown dialog or popup menu the match accepts.
    ModalWatch(Match match, Act act) : m_match(std::move(match)), m_act(std::move(act)) {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, &ModalWatch::look);
        m_timer.start();
    }
    // A dialog or menu that belongs to `owner` (a child of it, at any depth).
    static Match childOf(QWidget* owner) {
        QPointer<QWidget> guard(owner);
        return [guard](QWidget* shown) {
            for (QObject* o = shown->parent(); o != nullptr; o = o->parent())
                if (o == guard.data()) return true;
            return false;
        };
    }
    static Match titled(const QString& title) {
        return [title](QWidget* shown) { return shown->windowTitle() == title; };
    }

    bool fired() const { return m_fired; }
    // The class of what was shown when the watch acted.
    const char* shownClass() const { return m_shownClass; }

private:
    void look() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || (qobject_cast<QDialog*>(w) == nullptr && qobject_cast<QMenu*>(w) == nullptr))
                continue;
            if (!m_match(w)) continue;
            m_timer.stop();
            m_fired = true;
            m_shownClass = w->metaObject()->className();
            m_act(w);
            return;
        }
    }

    Match m_match;
    Act m_act;
    QTimer m_timer;
    bool m_fired = false;
    const char* m_shownClass = "";
};
