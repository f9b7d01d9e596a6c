// The real prompt seam's boxes: the icon each message asks for, in the
// notice and in the question with standard buttons.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "foundation/seams.h"

namespace {

// Presses `button` in the first message box that shows, noting its icon.
void answerNextBox(QMessageBox::StandardButton button, QMessageBox::Icon* seen) {
    // Call this before the call that opens the box: that call blocks in its own event loop, and
    // the timer fires inside it. The timer has no parent and deletes itself once a box is found.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, button, seen] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible()) continue;
            *seen = box->icon();
            // The icon is read before the click, while the box is still open. `button` has to be
            // one the box offers, or nothing closes it.
            if (QAbstractButton* b = box->button(button)) b->click();
            timer->deleteLater();
            return;
        }
    });
    // An interval of 0 fires on every pass of the event loop, so the search repeats until a box is
    // visible.
    timer->start(0);
}

}  // namespace

class TestPromptSeam : public QObject {
    Q_OBJECT

private slots:
    void icons_data() {
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("shown");
        QTest::newRow("none") << int(PromptSeam::NoIcon) << int(QMessageBox::NoIcon);
        QTest::newRow("information") << int(PromptSeam::Information) << int(QMessageBox::Information);
        QTest::newRow("warning") << int(PromptSeam::Warning) << int(QMessageBox::Warning);
        QTest::newRow("question") << int(PromptSeam::Question) << int(QMessageBox::Question);
    }
    void icons() {
        QFETCH(int, icon);
        QFETCH(int, shown);
        const PromptSeam prompts;
        PromptSeam::Message message;
        message.icon = PromptSeam::Icon(icon);
        message.title = QStringLiteral("Title");
        message.text = QStringLiteral("Text");

        // No row expects Critical, so a box that was never seen can't pass as a match.
        QMessageBox::Icon seen = QMessageBox::Critical;
        answerNextBox(QMessageBox::Ok, &seen);
        QCOMPARE(prompts.showMessage(nullptr, message), -1);
        QCOMPARE(int(seen), shown);

        seen = QMessageBox::Critical;
        answerNextBox(QMessageBox::Cancel, &seen);
        // Ok is the default here and Cancel is pressed, so the result has to come from the press
        // and not from the default.
        QCOMPARE(prompts.askButtons(nullptr, message, PromptSeam::Ok | PromptSeam::Cancel, PromptSeam::Ok, false),
                 int(PromptSeam::Cancel));
        QCOMPARE(int(seen), shown);
    }
};

QTEST_MAIN(TestPromptSeam)
#include "tst_promptseam.moc"
