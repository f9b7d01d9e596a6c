// The identities dialog and the security level dialog on a real X server,
// saved under <build>/screenshots/ for review; the security level dialog
// opened for a server shows its warning in red.
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QtTest>

#include "identities/identitymanager.h"
#include "identities/identityqualitywidget.h"
#include "identitytestsupport.h"
#include "ui_identityqualitywidget.h"

// Both tests build a dialog, pass it to save() and check the image that comes back, then delete
// the dialog themselves. initTestCase() sets up the configuration, the library and m_folder first;
// save() builds its file path from m_folder.
class IdentityScreenshotsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void identities();
    void securityLevelWarningIsRed();

private:
    QImage save(QWidget* widget, const QString& name);

    QTemporaryDir m_dir;
    QString m_folder;
};

void IdentityScreenshotsTest::initTestCase() {
    QVERIFY(m_dir.isValid());
    identitytest::useFreshConfiguration(m_dir);
    QVERIFY(identitytest::initLibrary());
    m_folder = qEnvironmentVariable("VMX_BINARY_DIR") + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(m_folder));
}

QImage IdentityScreenshotsTest::save(QWidget* widget, const QString& name) {
    widget->show();
    // A window that is not exposed in time gives a null image, which is 0 by 0, so the callers'
    // size and isNull() checks fail.
    if (!QTest::qWaitForWindowExposed(widget)) return {};
    QCoreApplication::processEvents();
    const QPixmap shot = widget->grab();
    shot.save(m_folder + QLatin1Char('/') + name);
    return shot.toImage();
}

void IdentityScreenshotsTest::identities() {
    QString def = QStringLiteral("Work");
    IdentityManager::writeStore({{QStringLiteral("Work"), identitytest::newIdentity(), QStringLiteral("Worker"), QString()},
                                 {QStringLiteral("Home"), identitytest::newIdentity(), QStringLiteral("Homer"),
                                  QStringLiteral("ho-mer")}},
                                &def);
    IdentityManager* dialog = IdentityManager::showIdentityManager(nullptr);
    const QImage shot = save(dialog, QStringLiteral("identities.png"));
    QVERIFY(shot.width() > 200 && shot.height() > 100);
    delete dialog;
}

void IdentityScreenshotsTest::securityLevelWarningIsRed() {
    IdentityQualityWidget* w =
        IdentityQualityWidget::showIdentityQualityWidget(QStringLiteral("Work"), identitytest::newIdentity(), 10);
    const QImage shot = save(w, QStringLiteral("identity_security_level.png"));
    QVERIFY(!shot.isNull());
    QLabel* warning = w->form()->topInfoLabel;
    // mapTo() and size() give logical pixels while the grabbed image is in device pixels: at a
    // ratio of 2, a label at (10, 20) starts at (20, 40) in the image.
    const QRect area(warning->mapTo(w, QPoint(0, 0)) * shot.devicePixelRatio(), warning->size() * shot.devicePixelRatio());
    int red = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // Pure red (255, 0, 0) counts; white fails on its green value of 255 and black on its
            // red value of 0. Blended pixels at the edges of letters may miss these limits, so the
            // check below asks for a small count, not a share of the area.
            if (c.red() > 150 && c.green() < 90 && c.blue() < 90) ++red;
        }
    QVERIFY2(red > 20, qPrintable(QString::number(red)));
    delete w;
}

QTEST_MAIN(IdentityScreenshotsTest)
#include "tst_identityscreenshots.moc"
