// "Plugins" with the real plug-in host and real plug-in files copied into a
// temporary program folder: the rows and their colours (a quiet start
// failure black, a loud one and every failed file red), the "Plugins"
// settings keys and the host reading them back, the one-second block after
// a double-click, configuring on the UI thread and on a thread of its own
// (native handle, no parent widget), the refusals while such a thread runs
// and the library kept at quit, Reload and Reload All, a switch-off from
// elsewhere, files that are no plug-in, and a screenshot.
#include <QAbstractItemModelTester>
#include <QColor>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMutex>
#include <QMutexLocker>
#include <QPushButton>
#include <QSignalSpy>
#include <QWaitCondition>
#include <QtTest>

#include <dlfcn.h>

#include <functional>

#include "toolwindowstestsupport.h"
#include "foundation/seams.h"
#include "pluginsupport.h"
#include "pluginsupporttesting.h"
#include "toolwindows/pluginconfigurethread.h"
#include "toolwindows/plugindialog.h"
#include "toolwindows/toolwindowsseams.h"

namespace {

// What the test plug-ins' configure entry saw, and a gate that holds it.
struct ConfigureCall {
    QString tag;
    // Both pointers are kept as plain values to compare with the dialog's; nothing here follows
    // them, so they may outlive what they point to.
    void* handle = nullptr;
    void* parent = nullptr;
    // Compared with the test's own thread, this tells settings run on the UI thread from settings
    // run on a thread of their own.
    QThread* thread = nullptr;
};

// Guards the list of calls and the held flag, which the UI thread and a configure thread both use.
// The mutex is not recursive, so code that holds it must not call configureCalls() or
// holdConfigure().
QMutex s_pdlgConfigureLock;
QWaitCondition s_pdlgConfigureOpened;
QList<ConfigureCall> s_pdlgConfigureCalls;
bool s_pdlgConfigureHeld = false;
// Run inside the configure entry, on its thread: what happens while a
// plug-in's settings are open.
std::function<void()> s_pdlgDuringConfigure;

// Hands out a copy made under the lock, so a test can go on reading it while a configure thread
// appends another call.
QList<ConfigureCall> configureCalls() {
    QMutexLocker locker(&s_pdlgConfigureLock);
    return s_pdlgConfigureCalls;
}

// Shuts or opens the gate in vmxtest_configure. The flag changes under the same lock the waiting
// side holds when it tests it, so an opening cannot slip in between that test and the sleep and
// get lost.
void holdConfigure(bool hold) {
    QMutexLocker locker(&s_pdlgConfigureLock);
    s_pdlgConfigureHeld = hold;
    if (!hold) s_pdlgConfigureOpened.wakeAll();
}

}  // namespace

// C linkage keeps the name unmangled and default visibility keeps it exportable, since the
// plug-ins are separate libraries that have to find this function by its plain name.
extern "C" __attribute__((visibility("default"))) void vmxtest_configure(const char* tag, void* handle, void* parent) {
    {
        // The lock lives only in this block. The hook below therefore runs without it and may use
        // configureCalls() or holdConfigure() itself.
        QMutexLocker locker(&s_pdlgConfigureLock);
        // Recorded before the wait, so a test can see that the entry was reached while it is still
        // held. The wait gives the mutex up while it sleeps, and the loop tests the flag again
        // after each wake-up.
        s_pdlgConfigureCalls.append({QString::fromUtf8(tag), handle, parent, QThread::currentThread()});
        while (s_pdlgConfigureHeld) s_pdlgConfigureOpened.wait(&s_pdlgConfigureLock);
    }
    // Runs on whichever thread called the entry and is read without the lock, so a test sets it
    // before starting the settings and clears it once they have returned.
    if (s_pdlgDuringConfigure) s_pdlgDuringConfigure();
}

namespace {

// Stands in for the message boxes for as long as it lives. The destructor clears the seam whoever
// is registered by then, so an old recorder has to be gone before the next one is made; cleanup()
// sees to that.
class RecordingWarnings : public PromptSeam {
public:
    RecordingWarnings() { foundationseams::setPrompts(this); }
    ~RecordingWarnings() override { foundationseams::setPrompts(nullptr); }
    // Answers at once with -1 instead of opening a box. Each entry holds the title first and the
    // text second, the order warningTexts() and the checks on first() and last() count on.
    int showMessage(QWidget*, const Message& message) const override {
        shown << QStringList{message.title, message.text};
        // Called after the message is recorded, so the text is kept even when the hook deletes the
        // dialog that asked for the box.
        if (onBox) onBox();
        return -1;
    }
    mutable QList<QStringList> shown;
    // Runs while the box is "open" (the main window closed meanwhile).
    std::function<void()> onBox;
};

// The host's notices reach the dialog the way the main window passes them.
class ForwardingUiServices : public pstest::RecordingUiServices {
public:
    // The base class records the notice first, then the seam carries it to the open dialog.
    // Without this second step a plug-in switched off by the host would leave its row checked.
    void pluginActivationChanged(PluginInfo* plugin, bool activated) override {
        pstest::RecordingUiServices::pluginActivationChanged(plugin, activated);
        m_tools.notifyPluginStateChanged(plugin, activated);
    }

private:
    ToolWindowsProgramSeam m_tools;
};

const QColor kRed(Qt::red);

// Without VMX_BINARY_DIR the pictures go below the current folder. mkpath makes the missing
// folders and is content when they exist already.
QString screenshotPath(const QString& name) {
    const QString dir = qEnvironmentVariable("VMX_BINARY_DIR", QDir::currentPath()) + "/screenshots";
    QDir().mkpath(dir);
    return dir + "/" + name;
}

// Tells whether a library is loaded in this process without loading it: with RTLD_NOLOAD, dlopen
// gives a handle only for a library that is already there.
bool libraryMapped(const QString& path) {
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    // A successful probe counts as one more user of the library. Without giving it back, the probe
    // itself would keep the library mapped and spoil the later checks that it is gone.
    dlclose(handle);
    return true;
}

}  // namespace

// Each test gets its own program folder and an empty journal from init(). The folder has to be
// filled before the host is loaded, as the scan finds only what is there by then; files added
// later need a reload to show up.
class TestPluginDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<ToolWindowsFolders> m_folders;
    std::unique_ptr<RecordingWarnings> m_warnings;
    // Set as the host's services for the whole run and unset in cleanupTestCase(), so the host
    // never holds a pointer to it once this object is gone.
    ForwardingUiServices m_services;
    // Becomes null by itself when the dialog is deleted, by a test or by closing. The tests use
    // that to see that it is gone, and cleanup() to avoid deleting it twice.
    QPointer<PluginDialog> m_dialog;

    // No separator is put in between, so this counts on programDir() ending with a slash.
    QString pluginsDir() const { return m_folders->programDir() + QStringLiteral("plugins/"); }

    // With asName, one build is put in place of another: "loud" as "gamma" gives a gamma.so whose
    // next start fails, while the host and the dialog still know it as gamma.
    void addPlugin(const QString& builtName, const QString& asName = QString()) {
        const QString target = pluginsDir() + (asName.isEmpty() ? builtName : asName) + QStringLiteral(".so");
        // A new file, never one rewritten in place: a loaded copy stays intact.
        QFile::remove(target);
        // QFile::copy refuses a target that exists, so the removal above is also what lets a file
        // be replaced.
        QVERIFY(QFile::copy(QStringLiteral(VMX_PLUGINDIALOG_PLUGINS "/") + builtName + QStringLiteral(".so"), target));
    }

    // The file is closed, and so fully written, when f goes out of scope at the end; a scan
    // started afterwards sees all the bytes.
    void writeFile(const QString& name, const QByteArray& bytes) {
        QFile f(pluginsDir() + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // The standard folder: three working plug-ins, two start failures and
    // three files that are no usable plug-in.
    void fillFolder() {
        // Seven files are copied and broken.so is written, which makes the eight rows the tests
        // count: alpha, beta, gamma, quiet and loud as plug-ins, api18, nodesc and broken as
        // failed files.
        for (const char* name : {"alpha", "beta", "gamma", "quiet", "loud", "api18", "nodesc"}) {
            addPlugin(QString::fromLatin1(name));
        }
        // Not a shared object at all.
        writeFile(QStringLiteral("broken.so"), QByteArray("\x7f" "ELF but not really", 20));
    }

    // Loads the host only when there is none, so a test that has loaded it itself keeps that one.
    // The dialog is expected to list what the host found, so the host comes first.
    PluginDialog* openDialog() {
        if (g_pluginSupport == nullptr) PluginSupport::loadAllPlugins();
        m_dialog = PluginDialog::showPluginDialog(nullptr);
        return m_dialog;
    }

    // Null when no row has exactly this text, and also when several have. Reload All builds the
    // rows anew, so tests fetch the row again after it instead of keeping the pointer.
    QListWidgetItem* row(const QString& text) const {
        const QList<QListWidgetItem*> items = m_dialog->pluginsListWidget->findItems(text, Qt::MatchExactly);
        return items.size() == 1 ? items.first() : nullptr;
    }

    // Asks the current host on each call, so it still works after the host was unloaded and loaded
    // again. The id is the file name without its ending, also the key in the settings; a host must
    // exist.
    PluginInfo* plugin(const QString& id) const { return g_pluginSupport->findPluginByPluginID(id); }

    QStringList warningTexts() const {
        QStringList texts;
        for (const QStringList& w : m_warnings->shown) texts << w.value(1);
        return texts;
    }

private slots:
    void initTestCase() { setPluginUiServices(&m_services); }
    void cleanupTestCase() { setPluginUiServices(nullptr); }

    void init() {
        // Comes first because pluginsDir() reads it.
        m_folders = std::make_unique<ToolWindowsFolders>();
        m_warnings = std::make_unique<RecordingWarnings>();
        QDir().mkpath(pluginsDir());
        pstest::clearJournal();
        // Has to come before the locker below: it takes the same mutex, and a second lock on one
        // thread would never return.
        holdConfigure(false);
        QMutexLocker locker(&s_pdlgConfigureLock);
        s_pdlgConfigureCalls.clear();
    }

    void cleanup() {
        // A test that failed halfway may have left the gate shut. Opening it lets a held configure
        // thread finish; otherwise the wait on the next line could only time out.
        holdConfigure(false);
        QTRY_VERIFY(!PluginConfigureThread::anyRunning());
        // The dialog goes before the host whose plug-ins it lists, and the temporary folder goes
        // last, since the loaded libraries lie in it. A dialog that a test has already closed is
        // null here and is skipped.
        if (m_dialog) delete m_dialog.data();
        QVERIFY(PluginDialog::instance() == nullptr);
        PluginSupport::unloadAllPlugins();
        m_warnings.reset();
        m_folders.reset();
    }

    // ---- the rows

    void rows_data() {
        QTest::addColumn<QString>("text");
        // A failed file never became a plug-in of the host, so its row shows the file name and
        // cannot be checked. A plug-in that only failed to start is not failed in this sense: its
        // row has its name and can be checked to try again.
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("checkable");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("red");
        QTest::addColumn<QString>("apiVersion");
        QTest::addColumn<QString>("failureText");
        const QString noExport = "Required plugin function name(), version(), apiVersion(), author() or description() not found.";
        QTest::newRow("working") << "Test plugin alpha" << false << true << true << false << "19" << QString();
        QTest::newRow("quiet start failure is not red") << "Test plugin quiet" << false << true << false << false << "19" << QString();
        QTest::newRow("loud start failure is red") << "Test plugin loud" << false << true << false << true << "19" << QString();
        QTest::newRow("other interface version") << "api18.so" << true << false << false << true << "18" << "Api version is not compatible";
        QTest::newRow("export missing") << "nodesc.so" << true << false << false << true << "0" << noExport;
        QTest::newRow("not a shared object") << "broken.so" << true << false << false << true << "0" << "Failed to open plugin.";
    }

    void rows() {
        QFETCH(QString, text);
        QFETCH(bool, failed);
        QFETCH(bool, checkable);
        QFETCH(bool, checked);
        QFETCH(bool, red);
        QFETCH(QString, apiVersion);
        QFETCH(QString, failureText);
        fillFolder();
        openDialog();
        QListWidget* list = m_dialog->pluginsListWidget;
        // Host plug-ins first, in the host's order, then the failed files.
        QCOMPARE(list->count(), 8);
        // With the standard folder the host has five plug-ins, so rows 0 to 4 are compared with
        // its list and rows 5 to 7 must carry the failed mark.
        for (int i = 0; i < g_pluginSupport->plugins().size(); ++i) {
            QCOMPARE(list->item(i)->text(), g_pluginSupport->plugins().at(i)->m_name);
        }
        for (int i = g_pluginSupport->plugins().size(); i < list->count(); ++i) {
            QVERIFY(list->item(i)->data(PluginDialog::FailedRole).toBool());
        }
        QCOMPARE(m_dialog->requiredAPIVersionLineEdit->text(), QStringLiteral("19"));

        QListWidgetItem* item = row(text);
        QVERIFY(item != nullptr);
        QCOMPARE(item->data(PluginDialog::FailedRole).toBool(), failed);
        QCOMPARE(bool(item->flags() & Qt::ItemIsUserCheckable), checkable);
        QCOMPARE(item->checkState() == Qt::Checked, checked);
        // An item whose colour was never set has a brush of style NoBrush, and the colour of such
        // a brush says nothing. Both are tested so that only a red that is really painted counts.
        QCOMPARE(item->foreground().color() == kRed && item->foreground().style() != Qt::NoBrush, red);
        QCOMPARE(item->data(PluginDialog::ApiVersionRole).toString(), apiVersion);
        QCOMPARE(item->data(PluginDialog::FailureTextRole).toString(), failureText);

        // Making the row current is what fills the fields on the right, which the next checks
        // read.
        list->setCurrentItem(item);
        QCOMPARE(m_dialog->pluginNameLineEdit->text(), text);
        QCOMPARE(m_dialog->pluginAPIVersionLineEdit->text(), apiVersion);
        if (failed) {
            QVERIFY(m_dialog->pluginDescTextEdit->toHtml().contains("color:#ff0000"));
            QCOMPARE(m_dialog->pluginDescTextEdit->toPlainText(), "Plugin failed to load:\n" + failureText);
        } else {
            QCOMPARE(m_dialog->pluginDescTextEdit->toPlainText(), QStringLiteral("Journals its calls"));
            QCOMPARE(m_dialog->pluginVersionLineEdit->text(), QStringLiteral("1.0"));
            QCOMPARE(m_dialog->pluginAuthorLineEdit->text(), QStringLiteral("Tests"));
        }
        // A failed row neither checks nor configures anything.
        if (failed) {
            const int plugins = g_pluginSupport->plugins().size();
            // The slots are called directly, so they must turn a failed row away themselves and
            // not rely on the list withholding the signal. There is no plug-in behind such a row
            // to look up.
            m_dialog->on_pluginsListWidget_itemDoubleClicked(item);
            m_dialog->onItemChanged(item);
            QCOMPARE(g_pluginSupport->plugins().size(), plugins);
            QVERIFY(configureCalls().isEmpty());
        }
        QVERIFY(m_warnings->shown.isEmpty());
    }

    // Belongs to startFailureColours() further down; Qt Test pairs the two by name, so the test
    // standing between them does not matter.
    void startFailureColours_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("warned");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("quiet -2: black, no box") << "quiet" << false << QColor(Qt::black);
        QTest::newRow("loud 1: red, box") << "loud" << true << kRed;
    }

    // A description naming a local image shows a placeholder: the file is
    // never read.
    void descriptionReadsNoLocalFile() {
        fillFolder();
        openDialog();
        const QString path = m_folders->programDir() + QStringLiteral("seven.png");
        // Seven by seven so that the size alone tells the real picture from the one by one
        // placeholder.
        QImage seven(7, 7, QImage::Format_ARGB32);
        seven.fill(Qt::red);
        QVERIFY(seven.save(path, "PNG"));
        QListWidget* list = m_dialog->pluginsListWidget;
        list->item(0)->setData(PluginDialog::DescriptionRole, QStringLiteral("<p>x<img src=\"%1\"></p>").arg(path));
        // Row 0 is already current and its description was changed behind the view's back. Going
        // to row 1 and back makes the dialog show row 0 again with the new text.
        list->setCurrentRow(1);
        list->setCurrentRow(0);
        const QVariant resource =
            m_dialog->pluginDescTextEdit->document()->resource(QTextDocument::ImageResource, QUrl(path));
        // The document may hold a resource as raw bytes or as a ready image, so both forms are
        // turned into an image before the size is compared.
        const QImage shown = resource.typeId() == QMetaType::QByteArray ? QImage::fromData(resource.toByteArray())
                                                                          : resource.value<QImage>();
        QCOMPARE(shown.size(), QSize(1, 1));
    }

    // Where rows() looks at the state after the scan, which shows no box even for the loud
    // plug-in, this one checks the row as a user would. Only then does a loud failure bring up a
    // warning.
    void startFailureColours() {
        QFETCH(QString, id);
        QFETCH(bool, warned);
        QFETCH(QColor, colour);
        fillFolder();
        openDialog();
        QSignalSpy changed(m_dialog.data(), &PluginDialog::pluginChanged);
        QListWidgetItem* item = row("Test plugin " + id);
        m_dialog->pluginsListWidget->setCurrentItem(item);
        // The dialog reacts within this call: it tries the start, fails and takes the check mark
        // back, so the next line already finds the row unchecked.
        item->setCheckState(Qt::Checked);
        QCOMPARE(item->checkState(), Qt::Unchecked);
        QCOMPARE(item->foreground().color(), colour);
        QCOMPARE(item->foreground().style(), Qt::SolidPattern);
        QVERIFY(!item->data(PluginDialog::UsableRole).toBool());
        QVERIFY(!m_dialog->pluginConfigureButton->isEnabled());
        QCOMPARE(warningTexts(), warned ? QStringList{"Failed to initialize plugin."} : QStringList());
        if (warned) QCOMPARE(m_warnings->shown.first().first(), QStringLiteral("Warning"));
        // A switch-on that failed changed nothing, so it is not announced. A failed reload is
        // different: there the plug-in was on before, and reloadThatFailsToStart() expects the
        // signal.
        QCOMPARE(changed.count(), 0);
        QVERIFY(!plugin(id)->m_activated);
        // Once at the scan, once for the switch-on.
        QCOMPARE(pstest::journalOf(id).count("init"), 2);
    }

    // ---- "Plugins" settings

    void settingsKeys() {
        fillFolder();
        openDialog();
        QSignalSpy changed(m_dialog.data(), &PluginDialog::pluginChanged);
        row("Test plugin gamma")->setCheckState(Qt::Unchecked);
        QVERIFY(!plugin("gamma")->m_activated);
        QCOMPARE(pstest::journalOf("gamma").count("shutdown"), 1);
        QCOMPARE(changed.count(), 1);

        SettingsDatabase* settings = SettingsDatabase::instance();
        QStringList keys = settings->getKeys(QStringLiteral("Plugins"));
        keys.sort();
        // Every plug-in row, no failed file.
        QCOMPARE(keys, QStringList({"alpha", "beta", "gamma", "loud", "quiet"}));
        QCOMPARE(settings->getValue(QStringLiteral("Plugins"), QStringLiteral("gamma")).toString(), QStringLiteral("false"));
        QCOMPARE(settings->getValue(QStringLiteral("Plugins"), QStringLiteral("alpha")).toString(), QStringLiteral("true"));
        // False although nobody unchecked it: it failed to start, and the state stored is whether
        // the plug-in is on.
        QCOMPARE(settings->getValue(QStringLiteral("Plugins"), QStringLiteral("loud")).toString(), QStringLiteral("false"));
        const QMap<QString, bool> states = PluginDialog::readPluginStates();
        QCOMPARE(states, PluginSupport::readPluginStates());
        // The fallback is the opposite of the expected value here and on the next line, so a
        // missing key fails the test instead of passing by default.
        QCOMPARE(states.value("gamma", true), false);
        QCOMPARE(states.value("beta", false), true);

        // The host's next scan follows the stored choice.
        delete m_dialog.data();
        PluginSupport::unloadAllPlugins();
        PluginSupport::loadAllPlugins();
        QVERIFY(!plugin("gamma")->m_activated);
        QVERIFY(plugin("beta")->m_activated);

        openDialog();
        QCOMPARE(row("Test plugin gamma")->checkState(), Qt::Unchecked);
        row("Test plugin gamma")->setCheckState(Qt::Checked);
        QVERIFY(plugin("gamma")->m_activated);
        QCOMPARE(settings->getValue(QStringLiteral("Plugins"), QStringLiteral("gamma")).toString(), QStringLiteral("true"));
    }

    // ---- configuring

    void configureOnUiThreadAndTheBlock() {
        fillFolder();
        openDialog();
        // beta's settings run inside the call on the UI thread, so the count can be checked right
        // after it. alpha's run on a thread of their own and gamma offers none.
        QListWidgetItem* beta = row("Test plugin beta");
        m_dialog->pluginsListWidget->setCurrentItem(beta);
        QVERIFY(m_dialog->pluginConfigureButton->isEnabled());
        m_dialog->on_pluginsListWidget_itemDoubleClicked(beta);
        QCOMPARE(configureCalls().size(), 1);
        const ConfigureCall call = configureCalls().first();
        QCOMPARE(call.tag, QStringLiteral("beta"));
        QCOMPARE(call.thread, QThread::currentThread());
        // The cast goes through QWidget first because a class with several bases can have another
        // address as a whole object than as a widget, and a void pointer would no longer tell them
        // apart.
        QCOMPARE(call.parent, static_cast<void*>(static_cast<QWidget*>(m_dialog.data())));
        QCOMPARE(call.handle, reinterpret_cast<void*>(m_dialog->winId()));

        // The toggle that came with the double-click is undone, once.
        QVERIFY(m_dialog->isBlockedAfterConfigure());
        beta->setCheckState(Qt::Unchecked);
        QCOMPARE(beta->checkState(), Qt::Checked);
        QVERIFY(plugin("beta")->m_activated);
        QVERIFY(!m_dialog->isBlockedAfterConfigure());
        // The same change as before now goes through, because the undone toggle has used up the
        // block.
        beta->setCheckState(Qt::Unchecked);
        QVERIFY(!plugin("beta")->m_activated);

        // Unchecked: a double-click switches it on instead of configuring.
        m_dialog->on_pluginsListWidget_itemDoubleClicked(beta);
        QVERIFY(plugin("beta")->m_activated);
        QCOMPARE(configureCalls().size(), 1);

        // Untouched, the block ends by itself.
        m_dialog->on_pluginsListWidget_itemDoubleClicked(beta);
        QCOMPARE(configureCalls().size(), 2);
        QVERIFY(m_dialog->isBlockedAfterConfigure());
        // The wait is far longer than the block of one second, so that a slow machine does not
        // fail the test.
        QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->isBlockedAfterConfigure(), 10000);
        beta->setCheckState(Qt::Unchecked);
        QVERIFY(!plugin("beta")->m_activated);
    }

    void switchedOffWhileItsSettingsRunOnTheUiThread() {
        fillFolder();
        openDialog();
        QListWidgetItem* beta = row("Test plugin beta");
        m_dialog->pluginsListWidget->setCurrentItem(beta);
        // Settings that run a dialog of their own run an event loop, in which
        // a hotkey can switch the plug-in off: its code must still be there
        // when the entry returns.
        s_pdlgDuringConfigure = [this] { plugin("beta")->deactivate(); };
        m_dialog->pluginConfigureButton->click();
        // Cleared at once, since the hook is a global that outlives this test and would otherwise
        // switch beta off in later ones.
        s_pdlgDuringConfigure = nullptr;
        QCOMPARE(configureCalls().size(), 1);
        QCOMPARE(pstest::journalOf("beta").count("configured"), 1);
        QVERIFY(!plugin("beta")->m_activated);
        QCOMPARE(beta->checkState(), Qt::Unchecked);
        // Freeing the library was only put off until the entry returned; it must not stay loaded
        // for good.
        QVERIFY(!libraryMapped(plugin("beta")->m_filePath));
    }

    void settingsOnlyWhenOfferedAndOn() {
        fillFolder();
        openDialog();
        QListWidget* list = m_dialog->pluginsListWidget;
        list->setCurrentItem(row("Test plugin gamma"));
        QVERIFY(!m_dialog->pluginConfigureButton->isEnabled());
        // Called past the disabled button, so the slot has to refuse by itself. The same is tried
        // below with alpha, which offers settings but is switched off.
        m_dialog->onContextSettings();
        list->setCurrentItem(row("Test plugin alpha"));
        QVERIFY(m_dialog->pluginConfigureButton->isEnabled());
        row("Test plugin alpha")->setCheckState(Qt::Unchecked);
        QVERIFY(!m_dialog->pluginConfigureButton->isEnabled());
        m_dialog->onContextSettings();
        QVERIFY(configureCalls().isEmpty());
        // A thread that had only just been started might not have recorded its call yet, so the
        // empty list alone would not prove that nothing was begun.
        QVERIFY(!PluginConfigureThread::anyRunning());

        // The context menu of the current row: Reload when on, Settings
        // when on and offered; none for a failed file.
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog));
        auto* menu = m_dialog->findChild<QMenu*>();
        QVERIFY(menu != nullptr);
        QCOMPARE(menu->actions(), QList<QAction*>({m_dialog->reloadAction(), m_dialog->settingsAction()}));
        auto contextMenuAt = [&](const QString& text) {
            QListWidgetItem* item = row(text);
            list->setCurrentItem(item);
            // Scrolled into view first, so that the point handed over lies inside the visible
            // list.
            list->scrollToItem(item);
            m_dialog->onListContextMenu(list->visualItemRect(item).center());
        };
        struct Expect {
            const char* text;
            bool shown, reload, settings;
        };
        // alpha was unchecked above, so neither of its actions is on although it has settings. For
        // api18.so no menu comes up, and its last two values are not looked at.
        const Expect table[] = {{"Test plugin beta", true, true, true},
                                {"Test plugin gamma", true, true, false},
                                {"Test plugin alpha", true, false, false},
                                {"api18.so", false, false, false}};
        for (const Expect& e : table) {
            // Hidden before each row, or a menu left open by the row before would pass for this
            // row's. That matters most for api18.so, where none may appear.
            menu->hide();
            contextMenuAt(QString::fromLatin1(e.text));
            QVERIFY2(menu->isVisible() == e.shown, e.text);
            if (!e.shown) continue;
            QVERIFY2(m_dialog->reloadAction()->isEnabled() == e.reload, e.text);
            QVERIFY2(m_dialog->settingsAction()->isEnabled() == e.settings, e.text);
        }
        menu->hide();
    }

    void formAndSeam() {
        fillFolder();
        PluginSupport::loadAllPlugins();
        ToolWindowsProgramSeam tools;
        // Owns the dialog as its child, so a check that fails early still takes the dialog down
        // when this goes out of scope, and m_dialog turns null.
        QWidget parent;
        QDialog* shown = tools.showPluginDialog(&parent);
        m_dialog = PluginDialog::instance();
        QCOMPARE(shown, static_cast<QDialog*>(m_dialog.data()));
        QCOMPARE(m_dialog->parentWidget(), &parent);
        // Asking again with another parent gives the dialog that is already open instead of a
        // second one.
        QCOMPARE(tools.showPluginDialog(nullptr), shown);
        QCOMPARE(m_dialog->objectName(), QStringLiteral("PluginDialog"));
        QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Plugins"));
        QVERIFY(m_dialog->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(m_dialog->windowFlags() & Qt::WindowSystemMenuHint);
        QVERIFY(!(m_dialog->windowFlags() & Qt::WindowContextHelpButtonHint));
        QCOMPARE(m_dialog->pluginsListWidget->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(m_dialog->pluginsListWidget->maximumWidth() <= 180);
        QVERIFY(m_dialog->metaObject()->indexOfSignal("pluginChanged()") >= 0);
        QVERIFY(m_dialog->label_8->text().contains(QLatin1String(PluginDialog::kAddonsUrl)));
        // The first row is current and shown.
        QCOMPARE(m_dialog->pluginsListWidget->currentRow(), 0);
        QCOMPARE(m_dialog->pluginNameLineEdit->text(), QStringLiteral("Test plugin alpha"));
        QVERIFY(m_dialog->pluginConfigureButton->isEnabled());
        // Closing deletes it and the next one is new.
        m_dialog->close();
        QTRY_VERIFY(m_dialog.isNull());
        QVERIFY(PluginDialog::instance() == nullptr);
    }

    void configureThreadAndItsLibrary() {
        fillFolder();
        openDialog();
        QListWidgetItem* alpha = row("Test plugin alpha");
        m_dialog->pluginsListWidget->setCurrentItem(alpha);
        // Copied now, because the plug-in's record is gone once the host is unloaded and the path
        // is still needed after that.
        const QString path = plugin("alpha")->m_filePath;
        const void* handle = reinterpret_cast<void*>(m_dialog->winId());
        // Shut before the click, so the thread stays inside the plug-in's entry during everything
        // that follows until the gate is opened again.
        holdConfigure(true);
        m_dialog->pluginConfigureButton->click();
        // The thread starts in its own time, so the call is waited for; with beta it could be
        // checked at once.
        QTRY_COMPARE(configureCalls().size(), 1);
        const ConfigureCall call = configureCalls().first();
        QVERIFY(call.thread != QThread::currentThread());
        QVERIFY(call.parent == nullptr);
        QCOMPARE(call.handle, handle);
        QVERIFY(PluginConfigureThread::isRunningFor(path));

        // While it runs nothing frees the library it runs in.
        QSignalSpy changed(m_dialog.data(), &PluginDialog::pluginChanged);
        alpha->setCheckState(Qt::Unchecked);
        QCOMPARE(alpha->checkState(), Qt::Checked);
        QVERIFY(plugin("alpha")->m_activated);
        m_dialog->onContextReload();
        m_dialog->on_pluginsReloadAllButton_clicked();
        // One refusal each for the switch-off, Reload and Reload All.
        QCOMPARE(m_warnings->shown.size(), 3);
        for (const QStringList& w : m_warnings->shown) {
            QCOMPARE(w.first(), QStringLiteral("Warning"));
            QCOMPARE(w.last(), QStringLiteral("The plugin's settings are still open. Close them first."));
        }
        QCOMPARE(changed.count(), 0);
        QCOMPARE(pstest::journalOf("alpha").count("shutdown"), 0);
        // The same item still stands in row 0, so Reload All was refused before it touched the
        // list.
        QCOMPARE(m_dialog->pluginsListWidget->item(0), alpha);

        // Another plug-in may still be switched off.
        row("Test plugin gamma")->setCheckState(Qt::Unchecked);
        QVERIFY(!plugin("gamma")->m_activated);

        // The dialog and then the host go (as at quit): the library stays.
        m_dialog->close();
        QTRY_VERIFY(m_dialog.isNull());
        PluginSupport::unloadAllPlugins();
        QVERIFY(libraryMapped(path));
        QVERIFY(PluginConfigureThread::isRunningFor(path));

        holdConfigure(false);
        QTRY_VERIFY(!PluginConfigureThread::isRunningFor(path));
        QVERIFY(pstest::journalOf("alpha").contains("configured"));
        // Checked without waiting, so the thread must have let go of the library by the time
        // isRunningFor() turns false. With the host gone, the thread was its last user.
        QVERIFY(!libraryMapped(path));
    }

    // ---- reloading

    void reloadThatFailsToStart() {
        fillFolder();
        openDialog();
        QListWidgetItem* gamma = row("Test plugin gamma");
        m_dialog->pluginsListWidget->setCurrentItem(gamma);
        QSignalSpy changed(m_dialog.data(), &PluginDialog::pluginChanged);
        m_dialog->onContextReload();
        // The dialog's own switch-off and -on do not come back as check changes.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(gamma->checkState(), Qt::Checked);
        // One switch-off and one start, no second attempt.
        QCOMPARE(pstest::journalOf("gamma").count("shutdown"), 1);
        QCOMPARE(pstest::journalOf("gamma").count("init"), 2);
        QVERIFY(m_warnings->shown.isEmpty());

        // The next start of the same file fails loudly.
        addPlugin(QStringLiteral("loud"), QStringLiteral("gamma"));
        m_dialog->onContextReload();
        // A reload that fails is announced too, because the plug-in was on before and is off now.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(gamma->checkState(), Qt::Unchecked);
        QCOMPARE(gamma->foreground().color(), kRed);
        QVERIFY(!gamma->data(PluginDialog::UsableRole).toBool());
        QVERIFY(!m_dialog->pluginConfigureButton->isEnabled());
        QCOMPARE(warningTexts(), QStringList{"Failed to reload plugin."});

        // Nothing to reload on an unchecked row.
        m_dialog->onContextReload();
        QCOMPARE(changed.count(), 2);
    }

    // The main window closes (a quit by signal) while a warning box is open,
    // and the dialog goes with it.
    void dialogGoneDuringItsLoops_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("failed switch-on") << "check";
        QTest::newRow("failed reload") << "reload";
    }
    void dialogGoneDuringItsLoops() {
        QFETCH(QString, action);
        fillFolder();
        openDialog();
        // Deletes the dialog outright instead of closing it, so it is gone when the box returns
        // into its own code. After a warning the dialog therefore has to find out whether it still
        // exists before it touches a member or a row.
        const auto closeDialog = [this] { delete m_dialog.data(); };
        if (action == QLatin1String("check")) {
            QListWidgetItem* loud = row("Test plugin loud");
            m_dialog->pluginsListWidget->setCurrentItem(loud);
            m_warnings->onBox = closeDialog;
            loud->setCheckState(Qt::Checked);
            // Can still be read because the texts lie in the recorder, not in the dialog.
            QCOMPARE(warningTexts(), QStringList{"Failed to initialize plugin."});
        } else {
            QListWidgetItem* gamma = row("Test plugin gamma");
            m_dialog->pluginsListWidget->setCurrentItem(gamma);
            addPlugin(QStringLiteral("loud"), QStringLiteral("gamma"));
            m_warnings->onBox = closeDialog;
            m_dialog->onContextReload();
            QCOMPARE(warningTexts(), QStringList{"Failed to reload plugin."});
        }
        m_warnings->onBox = nullptr;
        QVERIFY(m_dialog.isNull());
        QVERIFY(PluginDialog::instance() == nullptr);
    }

    void reloadAllRescans() {
        fillFolder();
        openDialog();
        // Watches the list's model while it is rebuilt and turns a broken rule, such as a row
        // change without its signals, into a test failure.
        QAbstractItemModelTester tester(m_dialog->pluginsListWidget->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy changed(m_dialog.data(), &PluginDialog::pluginChanged);
        QVERIFY(row("Test plugin late") == nullptr);
        addPlugin(QStringLiteral("late"));
        m_dialog->pluginsReloadAllButton->click();
        // The whole rescan is announced once, not once for each plug-in.
        QCOMPARE(changed.count(), 1);
        // The eight rows of the standard folder and the new one.
        QCOMPARE(m_dialog->pluginsListWidget->count(), 9);
        QVERIFY(row("Test plugin late") != nullptr);
        QCOMPARE(row("Test plugin late")->checkState(), Qt::Checked);
        QCOMPARE(m_dialog->pluginsListWidget->currentRow(), 0);
        // The rebuilt rows still switch plug-ins.
        row("Test plugin late")->setCheckState(Qt::Unchecked);
        QVERIFY(!plugin("late")->m_activated);
        QCOMPARE(changed.count(), 2);
    }

    void reloadAllOfAnEmptiedFolderLeavesNoDetails() {
        fillFolder();
        openDialog();
        // alpha, row 0, is on and offers its settings.
        QCOMPARE(m_dialog->pluginNameLineEdit->text(), QStringLiteral("Test plugin alpha"));
        QVERIFY(m_dialog->pluginConfigureButton->isEnabled());
        // Only the names disappear from the folder; the host still has the libraries loaded until
        // the reload below lets them go.
        for (const QString& file : QDir(pluginsDir()).entryList(QDir::Files)) QVERIFY(QFile::remove(pluginsDir() + file));
        m_dialog->pluginsReloadAllButton->click();
        QCOMPARE(m_dialog->pluginsListWidget->count(), 0);
        // Nothing is left of a plug-in that is gone.
        for (QLineEdit* field : {m_dialog->pluginNameLineEdit, m_dialog->pluginVersionLineEdit,
                                 m_dialog->pluginAuthorLineEdit, m_dialog->pluginKeywordLineEdit,
                                 m_dialog->pluginAPIVersionLineEdit}) {
            QVERIFY2(field->text().isEmpty(), qPrintable(field->objectName() + QLatin1String(": ") + field->text()));
        }
        QVERIFY(m_dialog->pluginDescTextEdit->toPlainText().isEmpty());
        QVERIFY(!m_dialog->pluginConfigureButton->isEnabled());
        // This field tells what the host demands and not what a row says, so it stays filled with
        // no plug-in left.
        QCOMPARE(m_dialog->requiredAPIVersionLineEdit->text(), QStringLiteral("19"));
    }

    // ---- the host's notices

    void switchedOffElsewhere() {
        fillFolder();
        openDialog();
        QListWidgetItem* gamma = row("Test plugin gamma");
        // Switched off at the host, past the dialog. The notice travels through m_services and the
        // seam to the dialog, which unchecks the row and stores the choice.
        plugin("gamma")->deactivate();
        QCOMPARE(gamma->checkState(), Qt::Unchecked);
        QCOMPARE(SettingsDatabase::instance()->getValue(QStringLiteral("Plugins"), QStringLiteral("gamma")).toString(),
                 QStringLiteral("false"));
        // The dialog's own switch-on does not come back to it twice.
        gamma->setCheckState(Qt::Checked);
        QVERIFY(plugin("gamma")->m_activated);
        // One start at the scan and one for this switch-on. A third would mean that the dialog had
        // taken the host's notice for a new check by the user.
        QCOMPARE(pstest::journalOf("gamma").count("init"), 2);
    }

    void emptyFolderAndNoHost() {
        // The folder is still empty here, so the host is loaded but has nothing to list.
        openDialog();
        QCOMPARE(m_dialog->pluginsListWidget->count(), 0);
        QVERIFY(m_dialog->pluginNameLineEdit->text().isEmpty());
        QVERIFY(m_dialog->pluginDescTextEdit->toPlainText().isEmpty());
        QVERIFY(!m_dialog->pluginConfigureButton->isEnabled());
        delete m_dialog.data();

        PluginSupport::unloadAllPlugins();
        fillFolder();
        // Not through openDialog(), which would load a host again. Although the folder is now
        // full, the dialog must open without a host and stay empty.
        m_dialog = PluginDialog::showPluginDialog(nullptr);
        QCOMPARE(m_dialog->pluginsListWidget->count(), 0);
        // Shown again: the same one dialog.
        QCOMPARE(PluginDialog::showPluginDialog(nullptr), m_dialog.data());
    }

    // ---- for review

    void screenshot() {
        fillFolder();
        openDialog();
        // The colour is looked for on broken.so further down, a different row, so that its text is
        // not drawn in the colours of the selection.
        m_dialog->pluginsListWidget->setCurrentItem(row("api18.so"));
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog));
        const QImage image = m_dialog->grab().toImage();
        QVERIFY(image.save(screenshotPath("plugins.png")));
        // The failed row's text is drawn red.
        const QRect rect = m_dialog->pluginsListWidget->visualItemRect(row("broken.so"));
        // The row's rectangle is relative to the list's viewport, while the picture shows the
        // whole dialog.
        const QPoint origin = m_dialog->pluginsListWidget->viewport()->mapTo(m_dialog.data(), rect.topLeft());
        // The picture is in device pixels and the rectangle in logical ones: at a ratio of 2, the
        // point 10,20 is read at pixel 20,40.
        const qreal scale = image.devicePixelRatio();
        bool red = false;
        for (int y = origin.y(); y < origin.y() + rect.height() && !red; ++y) {
            for (int x = origin.x(); x < origin.x() + rect.width() && !red; ++x) {
                const QColor c = image.pixelColor(int(x * scale), int(y * scale));
                // The limits leave room for smoothed letter edges but not for pale mixtures: pure
                // red passes, while red half blended with white has green and blue near 128 and
                // does not.
                red = c.red() > 180 && c.green() < 90 && c.blue() < 90;
            }
        }
        QVERIFY(red);
    }
};

// Makes the application object the widgets need and runs the private slots in the order they are
// declared, with init() and cleanup() around each test and each data row.
QTEST_MAIN(TestPluginDialog)
#include "tst_plugindialog.moc"
