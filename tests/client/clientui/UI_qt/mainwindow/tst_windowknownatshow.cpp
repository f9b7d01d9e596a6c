// The main window the application's factory builds is known to the
// application from before it first shows: at its first show event the
// application, the widget kit's shell and the window's own lookup all
// answer it. A window built outside the factory is not taken for it.

#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/vmxapplication.h"
#include "widgets/widgetseams.h"

namespace {

// What each lookup answered at the first show event of a main window.
class FirstShowProbe : public QObject {
public:
    bool seen = false;
    QWidget* application = nullptr;
    QWidget* shell = nullptr;
    QWidget* running = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!seen && event->type() == QEvent::Show && qobject_cast<MainWindow*>(watched) != nullptr) {
            seen = true;
            VMXApplication* app = VMXApplication::instance();
            application = app != nullptr && app->mainWindow() != nullptr ? app->mainWindow()->widget() : nullptr;
            shell = widgetseams::shell().mainWindow();
            running = MainWindow::running();
        }
        return false;
    }
};

}  // namespace

class WindowKnownAtShowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(m_config.isValid());
        qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
    }

    void knownAtItsFirstShow() {
        MainWindowSeams::current() = MainWindowSeams();
        MainWindowSeams::current().warningBox = [](QWidget*, const QString&) {};
        VMXApplication* app = VMXApplication::instance();
        QVERIFY(app != nullptr);
        app->setSingleInstanceEnabled(false);
        QPointer<MainWindow> built;
        app->setMainWindowFactory([&built](QWidget* parent) -> MainWindowHost* {
            built = new MainWindow(parent);
            return built.data();
        });
        FirstShowProbe probe;
        app->installEventFilter(&probe);
        app->init({QStringLiteral("vmxclient")});
        app->removeEventFilter(&probe);
        QVERIFY(built);
        QVERIFY(probe.seen);
        QCOMPARE(probe.application, static_cast<QWidget*>(built.data()));
        QCOMPARE(probe.shell, static_cast<QWidget*>(built.data()));
        QCOMPARE(probe.running, static_cast<QWidget*>(built.data()));

        delete built.data();
        QVERIFY(app->mainWindow() == nullptr);

        // A window built outside the factory is not taken for the program's.
        auto* other = new MainWindow;
        QVERIFY(app->mainWindow() == nullptr);
        QVERIFY(MainWindow::running() == nullptr);
        delete other;
    }

private:
    QTemporaryDir m_config;
};

int main(int argc, char** argv) {
    VMXApplication app(argc, argv);
    WindowKnownAtShowTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_windowknownatshow.moc"
