#pragma once
// Answers the modal dialogs a test's code opens: each answer waits until a
// modal widget is active, then acts on it; answers run in order.
#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include <functional>

class ModalAnswerer : public QObject {
public:
    using Answer = std::function<void(QWidget* modal)>;

    ModalAnswerer() {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
        m_timer.start();
    }

    void add(Answer answer) { m_answers.append(std::move(answer)); }

    // Types `text` into an input dialog and presses OK.
    void enterText(const QString& text) {
        add([this, text](QWidget* modal) {
            auto* dialog = qobject_cast<QInputDialog*>(modal);
            if (!dialog) return fail(modal);
            dialog->setTextValue(text);
            dialog->accept();
        });
    }
    void cancelInput() {
        add([this](QWidget* modal) {
            auto* dialog = qobject_cast<QDialog*>(modal);
            if (!dialog) return fail(modal);
            dialog->reject();
        });
    }
    // Clicks the message box button with this text (without '&').
    void clickButton(const QString& text) {
        add([this, text](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box) return fail(modal);
            m_seen.append(box->windowTitle() + QStringLiteral(" | ") + box->text());
            for (QAbstractButton* button : box->buttons()) {
                if (button->text().remove(QLatin1Char('&')) == text) {
                    button->click();
                    return;
                }
            }
            fail(modal);
        });
    }

    int pending() const { return m_answers.size(); }
    // Titles and texts of the message boxes answered.
    const QStringList& seenBoxes() const { return m_seen; }
    // A modal widget that did not fit the expected answer.
    const QStringList& mismatches() const { return m_mismatches; }

private:
    void poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || m_answers.isEmpty() || modal == m_lastHandled) return;
        // Wait until the dialog runs its own loop.
        if (!modal->isVisible()) return;
        m_lastHandled = modal;
        Answer answer = m_answers.takeFirst();
        answer(modal);
    }
    void fail(QWidget* modal) {
        m_mismatches.append(QString::fromLatin1(modal->metaObject()->className()));
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    }

    QTimer m_timer;
    QList<Answer> m_answers;
    QPointer<QWidget> m_lastHandled;
    QStringList m_seen;
    QStringList m_mismatches;
};
