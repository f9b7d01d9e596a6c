// The connection dialogs on a real X server, each saved as a PNG under
// <build>/screenshots/ for review: the connect dialog with its advanced
// part open, the away message, the master password change, the channel
// password, the profile creation and the toolbar customization beside the
// main window.

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "awaydialog.h"
#include "changemasterpassworddialog.h"
#include "connectdialog.h"
#include "createprofiledialog.h"
#include "customizetoolbar.h"
#include "passworddialog.h"
#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"
#include "foundation/settings/settingsdatabase.h"

// Drives each dialog through one path: build it, fill a few fields by object name, then hand it to
// save(), which shows the widget, waits until it is exposed and writes what it grabs.
// initTestCase() runs first and supplies what that path relies on, a settings folder of its own
// and an output folder that exists. The toolbar customization also needs a live main window and
// the shared window seams, which are replaced before the window is built and put back once it is
// gone.
class DialogScreenshotsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void screenshots();

private:
    void save(QWidget* widget, const QString& name);

    QTemporaryDir m_config;
    QString m_folder;
};

void DialogScreenshotsTest::initTestCase() {
    QVERIFY(m_config.isValid());
    // The variable is set ahead of the first instance() call here, so the settings database is
    // asked for only once the temporary folder is in place.
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
    QVERIFY(SettingsDatabase::instance() != nullptr);
    m_folder = qEnvironmentVariable("VMX_BINARY_DIR") + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(m_folder));
}

void DialogScreenshotsTest::save(QWidget* widget, const QString& name) {
    widget->show();
    // A failed check returns from save() alone; the caller goes on with its next statement.
    QVERIFY(QTest::qWaitForWindowExposed(widget));
    QCoreApplication::processEvents();
    const QPixmap shot = widget->grab();
    QVERIFY(!shot.isNull());
    QVERIFY(shot.width() > 100 && shot.height() > 50);
    QVERIFY(shot.save(m_folder + QLatin1Char('/') + name));
}

void DialogScreenshotsTest::screenshots() {
    auto* connect = new ConnectDialog(nullptr);
    connect->findChild<QLineEdit*>(QStringLiteral("ipLineEdit"))->setText(QStringLiteral("game.test:9988"));
    connect->findChild<QPushButton*>(QStringLiteral("moreButton"))->click();
    // A child counts as visible only when its window is shown too, so before save() the second
    // half of the condition holds. The check after save() is the one that tests the opened part.
    QVERIFY(connect->findChild<QWidget*>(QStringLiteral("advancedWidget"))->isVisible() ||
            !connect->isVisible());
    save(connect, QStringLiteral("connectdialog_more.png"));
    QVERIFY(connect->findChild<QWidget*>(QStringLiteral("advancedWidget"))->isVisible());
    delete connect;

    AwayDialog away(nullptr);
    away.findChild<QLineEdit*>(QStringLiteral("messageLineEdit"))->setText(QStringLiteral("Back in five minutes"));
    save(&away, QStringLiteral("awaydialog.png"));

    ChangeMasterPasswordDialog master(QStringLiteral("current"), nullptr);
    save(&master, QStringLiteral("masterpassworddialog.png"));

    QWidget view;
    QPointer<PasswordDialog> password =
        PasswordDialog::showDialog(&view, 7, QStringLiteral("A rather long channel name & more"), {});
    QVERIFY(password);
    save(password, QStringLiteral("passworddialog.png"));
    // Deleted while its view still exists; the QPointer then reads null instead of dangling.
    delete password.data();

    CreateProfileDialog profile(nullptr, {QStringLiteral("Default"), QStringLiteral("Headset")});
    profile.findChild<QLineEdit*>(QStringLiteral("profileNameLineEdit"))->setText(QStringLiteral("Studio"));
    save(&profile, QStringLiteral("createprofiledialog.png"));

    MainWindowSeams& seams = MainWindowSeams::current();
    // seams is a reference, so this assignment resets the shared object itself and drops whatever
    // was installed before.
    seams = MainWindowSeams();
    seams.warningBox = [](QWidget*, const QString&) {};
    CustomizeToolbar::installInto(seams);
    auto window = std::make_unique<MainWindow>();
    window->show();
    CustomizeToolbar::showCustomizeToolbar(window.get());
    save(CustomizeToolbar::instance(), QStringLiteral("customizetoolbar.png"));
    delete CustomizeToolbar::instance();
    // The window goes before the seams are reset, so it never runs with the defaults in place of
    // the ones it was built with.
    window.reset();
    seams = MainWindowSeams();
}

QTEST_MAIN(DialogScreenshotsTest)
#include "tst_dialogscreenshots.moc"
