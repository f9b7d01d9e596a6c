#pragma once
// What the options tests share: a settings file of their own, a program
// folder of their own (translations, styles, icon packs), prompts that
// answer from the test and keep what was asked, a page that records its
// apply and restore, and a sound-pages hook that records the dialog's
// calls.

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QLineEdit>
#include <QMessageBox>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <functional>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "foundation/configlocation.h"
#include "foundation/settings/settingsdatabase.h"
#include "options/optionssoundpages.h"
#include "widgets/abstractoptionspage.h"
#include "widgets/dialogprompts.h"

namespace opttest {

// A configuration folder and a program folder of the test's own; the
// settings database opens in the configuration folder.
class Folders {
public:
    explicit Folders(bool ownProgramFolder = true) {
        QVERIFY(m_config.isValid());
        QVERIFY(m_program.isValid());
        ConfigLocation::Inputs in;
        const QString config = m_config.path() + QLatin1Char('/');
        const QString program = m_program.path() + QLatin1Char('/');
        in.environmentValue = [config] { return config; };
        if (ownProgramFolder) in.applicationDir = [program] { return program; };
        ConfigLocation::setInputsForTesting(in);
        SettingsDatabase::destroy();
        QVERIFY(SettingsDatabase::instance() != nullptr);
    }
    ~Folders() {
        SettingsDatabase::destroy();
        ConfigLocation::resetForTesting();
    }
    QString config() const { return m_config.path() + QLatin1Char('/'); }
    QString program() const { return m_program.path() + QLatin1Char('/'); }

    // A file with the given text below the program folder (folders made).
    void programFile(const QString& relative, const QByteArray& bytes = "x") const {
        const QString path = program() + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    void configFile(const QString& relative, const QByteArray& bytes = "x") const {
        const QString path = config() + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private:
    QTemporaryDir m_config;
    QTemporaryDir m_program;
};

// Questions answered in turn (NoButton when none is left), notices kept.
class Prompts : public DialogPrompts {
public:
    Prompts() { DialogPrompts::setCurrent(this); }
    ~Prompts() override { DialogPrompts::setCurrent(nullptr); }

    QMessageBox::StandardButton question(QWidget*, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton) const override {
        questions << title + QLatin1Char('|') + text;
        questionButtons = buttons;
        return answers.isEmpty() ? QMessageBox::NoButton : answers.takeFirst();
    }
    void information(QWidget*, const QString& title, const QString& text) const override {
        notices << title + QLatin1Char('|') + text;
        if (onNotice) onNotice();
    }
    void warning(QWidget*, const QString& title, const QString& text) const override {
        notices << title + QLatin1Char('|') + text;
    }
    void critical(QWidget*, const QString& title, const QString& text) const override {
        notices << title + QLatin1Char('|') + text;
    }

    mutable QList<QMessageBox::StandardButton> answers;
    mutable QStringList questions;
    mutable QMessageBox::StandardButtons questionButtons;
    mutable QStringList notices;
    // Runs while a notice is up (the user's other windows act meanwhile).
    std::function<void()> onNotice;
};

// A page holding one text: changed while the text differs from the stored
// one.
class FakePage : public AbstractOptionsPage {
    Q_OBJECT

public:
    FakePage(const QString& title, const QString& objectName, QWidget* parent = nullptr)
        : AbstractOptionsPage(title, QIcon(), parent) {
        setObjectName(objectName);
        setDescription(title + QStringLiteral(" description"));
        field = new QLineEdit(this);
        connect(field, &QLineEdit::textChanged, this, [this] { setChanged(field->text() != stored); });
        restore();
        restored = 0;
    }
    void edit(const QString& text) { field->setText(text); }

    void apply() override {
        ++applied;
        stored = field->text();
        setChanged(false);
    }
    void restore() override {
        ++restored;
        field->setText(stored);
        setChanged(false);
    }

    QLineEdit* field = nullptr;
    QString stored = QStringLiteral("stored");
    int applied = 0;
    int restored = 0;
};

// Watches FIFOs while it lives: a reader that opened one (and would hang
// there) is let go at once by opening the write end, and is seen.
class FifoWatch {
public:
    explicit FifoWatch(const QStringList& fifos) {
        for (const QString& fifo : fifos) m_paths.push_back(QFile::encodeName(fifo).toStdString());
        m_thread = std::thread([this] {
            while (!m_quit) {
                for (const std::string& path : m_paths) {
                    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0) {
                        m_seen = true;
                        ::close(fd);
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    ~FifoWatch() {
        m_quit = true;
        m_thread.join();
    }
    bool readerSeen() const { return m_seen; }

private:
    std::vector<std::string> m_paths;
    std::atomic<bool> m_quit{false};
    std::atomic<bool> m_seen{false};
    std::thread m_thread;
};

// The sound pages' hook as the dialog calls it; with `makePages` it builds
// recording pages for the two rows.
class SoundPagesDouble : public OptionsSoundPages {
public:
    AbstractOptionsPage* createPlaybackPage(QWidget* dialog, MainWindow*) override {
        return makePages ? new FakePage(QStringLiteral("Playback"), QStringLiteral("playbackSoundSetupDialog"), dialog)
                         : nullptr;
    }
    AbstractOptionsPage* createCapturePage(QWidget* dialog, MainWindow*) override {
        return makePages ? new FakePage(QStringLiteral("Capture"), QStringLiteral("captureSoundSetupDialog"), dialog)
                         : nullptr;
    }
    bool confirmStopVoiceTest(AbstractOptionsPage* page, bool force) override {
        calls << QStringLiteral("confirm %1 %2").arg(page->objectName()).arg(force);
        return allowLeavingCapture;
    }
    void stopTestSound(AbstractOptionsPage* page) override { calls << QStringLiteral("stop ") + page->objectName(); }
    void setCurrentProfile(AbstractOptionsPage* page, const QString& profile) override {
        calls << QStringLiteral("profile %1 %2").arg(page->objectName(), profile);
    }
    bool allowLeavingCapture = true;
    bool makePages = false;
    QStringList calls;
};

}  // namespace opttest
