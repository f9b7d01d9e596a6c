// The program as main() composes it, for the tests that drive the whole
// window: the test's main() starts it through the program's own
// composition (every subsystem installed, then the start-up makes the
// application object and the main window) before the test functions run,
// and ends it after them. Two things differ from a user's start, as
// options of that one composition: no single-instance hand-over (tests run
// side by side) and a silenced warning box.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

#include "foundation/settings/settingsdatabase.h"
#include "program/composition.h"
#include "shell/mainwindow.h"

namespace composedprogram {

using StoredSettings = std::function<void(SettingsDatabase& settings)>;

// A configuration folder of its own (VMX_CONFIG_DIR) with what a user's
// earlier run left there, and the program started in it.
class Program {
public:
    // `settings` writes what the test needs stored before the start. The
    // plug-in association question counts as answered "Ignore" before:
    // a test's desktop has no file types, and the question's modal box
    // would hold the start-up.
    Program(int& argc, char** argv, const StoredSettings& settings = {}) {
        if (!m_config.isValid()) return;
        qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
        {
            // The settings store needs an application of its own here: the
            // program's is made by the start-up.
            int count = 1;
            char name[] = "storesettings";
            char* args[] = {name, nullptr};
            QCoreApplication before(count, args);
            SettingsDatabase* db = SettingsDatabase::instance();
            db->setValue(QStringLiteral("Ask"), QStringLiteral("NoFileAssocUtility"), true);
            if (settings) settings(*db);
            SettingsDatabase::destroy();
        }
        program::Composition::Options options;
        options.singleInstance = false;
        options.warningBox = false;
        m_program = std::make_unique<program::Composition>(options);
        m_started = m_program->start(argc, argv);
    }

    // Ends the program as main() does after its loop.
    ~Program() { m_program.reset(); }

    bool started() const { return m_started; }
    int exitCode() const { return m_program ? m_program->exitCode() : -1; }
    MainWindow* window() const { return m_program ? m_program->window() : nullptr; }
    // The event loop, as main() runs it after the start; its exit code. The
    // test functions otherwise run without it (QTest::qExec).
    int exec() { return m_program ? m_program->exec() : -1; }
    QString configPath() const { return m_config.path(); }

private:
    QTemporaryDir m_config;
    std::unique_ptr<program::Composition> m_program;
    bool m_started = false;
};

// The running program of this test process (set by the test's main()).
inline Program*& current() {
    static Program* program = nullptr;
    return program;
}

// The test's main(): starts the program, runs the test functions in it,
// ends it. A start that failed fails the run.
template <typename Test>
int run(int argc, char** argv, const StoredSettings& settings = {}) {
    Program program(argc, argv, settings);
    if (!program.started() || program.window() == nullptr) {
        qCritical("the program did not start (exit code %d)", program.exitCode());
        return 1;
    }
    current() = &program;
    int code = 0;
    {
        Test test;
        code = QTest::qExec(&test, argc, argv);
    }
    current() = nullptr;
    return code;
}

}  // namespace composedprogram
