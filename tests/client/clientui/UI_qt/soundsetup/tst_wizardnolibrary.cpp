// The setup wizard's microphone test where no connection handler can be
// spawned (the client library is not running in this process): "Begin
// Test" starts nothing, opens no device on a handler that does not exist
// and does not stay pressed.
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "foundation/settings/settingsdatabase.h"
#include "foundation/uilog.h"
#include "shell/seams/evtconverterseam.h"
#include "soundsetup/pttorvadtestmodepage.h"
#include "soundsetup/vadcontrol.h"
#include "wizardfixture.h"

namespace {

// The window's library stays down: nothing is initialised.
class NoLibrary : public EvtConverterSeam {
public:
    // The window gets this object in place of the bridge to the client library, and the empty body
    // means its startup call has no effect.
    void create(const MainWindowLibraryCallbacks&, const QString&) override {}
    void destroy() override {}
};

}  // namespace

class TstWizardNoLibrary : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void testWithoutAHandlerLeavesTheButtonOff();

private:
    QTemporaryDir m_config;
    // Must outlive the window: the fixture hands raw pointers into this struct to the prompts, the
    // link opener and the server list seam.
    wizardfixture::Doubles m_doubles;
    QPointer<MainWindow> m_window;
};

void TstWizardNoLibrary::initTestCase() {
    QVERIFY(m_config.isValid());
    // Set ahead of the first SettingsDatabase::instance() call below, so that the settings are
    // looked up in the temporary directory and not in the user's own.
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
    SettingsDatabase* settings = SettingsDatabase::instance();
    QVERIFY(settings != nullptr);
    QVERIFY(settings->setValue("Profiles", "DefaultCaptureProfile", "Default"));
    QVERIFY(settings->setValue("Profiles", "Capture/Default", "Mode=\nDevice=\nDeviceDisplayName="));
    // The test expects the voice activation button to be checked on its page without clicking it,
    // and this stored choice is what it relies on.
    QVERIFY(settings->setValue("Profiles", "Capture/Default/PreProcessing", "vad=true"));
    // The fixture calls this lambda after filling in its own seams and before app->init(), so the
    // replacement is in place by the time the window is built.
    m_window = wizardfixture::start(m_doubles, [](MainWindowSeams& seams) {
        seams.evtConverter = std::make_shared<NoLibrary>();
    });
    QVERIFY(m_window != nullptr);
    m_window->show();
}

void TstWizardNoLibrary::cleanupTestCase() {
    if (QPointer<SetupWizard> open = SetupWizard::getSetupWizard()) {
        // The wizard has to be gone before its window is deleted. The result of the wait is
        // dropped on purpose, so a slow close does not keep the remaining steps from running.
        open->reject();
        (void)QTest::qWaitFor([&] { return open.isNull(); }, 10000);
    }
    // The current prompts object is a member of m_doubles, and the link opener holds a pointer to
    // the same struct; both are detached before the struct dies.
    DialogPrompts::setCurrent(nullptr);
    LinkOpener::resetToDefaults();
    delete m_window.data();
}

void TstWizardNoLibrary::testWithoutAHandlerLeavesTheButtonOff() {
    m_window->onSetupWizard();
    SetupWizard* wizard = SetupWizard::getSetupWizard();
    QVERIFY(wizard != nullptr);
    QVERIFY(!wizard->isFirstStart());
    wizard->next();
    auto* nickname = wizard->currentPage()->findChild<QLineEdit*>(QStringLiteral("nicknameLineEdit"));
    QVERIFY(nickname != nullptr);
    nickname->setText(QStringLiteral("Tester"));
    wizard->next();
    QCOMPARE(wizard->currentId(), int(SetupWizard::PttOrVad));
    auto* vad = wizard->currentPage()->findChild<QRadioButton*>(QStringLiteral("vadRadioButton"));
    QVERIFY(vad != nullptr && vad->isChecked());
    wizard->next();
    QCOMPARE(wizard->currentId(), int(SetupWizard::TestMode));
    auto* page = qobject_cast<PttOrVadTestModePage*>(wizard->currentPage());
    QVERIFY(page != nullptr);

    QList<QString> lines;
    // The observer holds a reference to the local list, so it is removed right after the switch,
    // before a failing check can return and leave it dangling.
    uilog::setObserverForTesting([&](int, const QString& text, const QString&) { lines.append(text); });
    QSignalSpy activated(page->vadControl(), &VADControl::vadActivated);
    page->vadControl()->setTestActive(true);
    uilog::setObserverForTesting({});
    QCOMPARE(page->testHandlerId(), uint64(0));
    QVERIFY(!page->vadControl()->isTestActive());
    // Switched on, then off again from inside the switching on.
    QCOMPARE(activated.size(), 2);
    // With exactly two signals, one of them false and the control now off, the other is the
    // switching on.
    QVERIFY(activated.contains(QVariantList{false}));
    // Nothing was tried on handler 0.
    for (const QString& line : std::as_const(lines))
        QVERIFY2(!line.startsWith(QLatin1String("Error opening playback device")) &&
                     !line.startsWith(QLatin1String("Failed to open capture device")),
                 qPrintable(line));
}

int main(int argc, char** argv) {
    // Constructed before the test object because the fixture fetches it through
    // VMXApplication::instance().
    VMXApplication app(argc, argv);
    TstWizardNoLibrary test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_wizardnolibrary.moc"
