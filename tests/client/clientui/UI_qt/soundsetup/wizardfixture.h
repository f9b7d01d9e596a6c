#pragma once
// The setup wizard in the program's own window: the real main window with
// the program's seams (event bridge, server tabs, the wizard behind the
// window's seam, the sound tests' hotkey sets in the key bindings) and
// recording doubles for the later subsystems the wizard calls (identities,
// sound packs, the public server list, the update check, the desktop's link
// opener, the bookmarks menu, questions).

#include <QDataStream>
#include <QFile>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QUrl>

#include <cmath>
#include <functional>
#include <memory>

#include "bridgeevtconverterseam.h"
#include "seams/serverviewseams.h"
#include "seams/svmainwindowadapter.h"
#include "servertabs/serverviewmanager.h"
#include "shell/linkopener.h"
#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/vmxapplication.h"
#include "soundsetup/setupwizard.h"
#include "soundsetup/soundtesthotkeys.h"
#include "../servertabs/livetabs.h"
#include "widgets/dialogprompts.h"

namespace wizardfixture {

class RecordingIdentities : public IdentitySeam {
public:
    QStringList identities;
    QString nickname = QStringLiteral("Stored Nick");
    QStringList created;
    QList<QPair<QString, QString>> nicknamesSet;  // nickname, identity
    QStringList getIdentityList() const override { return identities; }
    void createDefaultIdentity(const QString& name) override {
        created << name;
        identities << QStringLiteral("Default");
    }
    QString getNickname(const QString&) const override { return nickname; }
    void setNickname(const QString& name, const QString& identity) override {
        nicknamesSet.append({name, identity});
        nickname = name;
    }
};

class RecordingPacks : public NotificationsSeam {
public:
    QString current = QStringLiteral("default");
    QHash<QString, QString> names;
    QStringList changes;
    QString currentSoundPack() const override { return current; }
    QStringList soundPacks() const override { return names.keys(); }
    QString soundPackName(const QString& folder) const override { return names.value(folder); }
    bool changeSoundPack(const QString& folder) override {
        changes << folder;
        if (!names.contains(folder)) return false;
        current = folder;
        return true;
    }
};

// The update check ends when the test says so.
class HeldUpdater : public UpdaterSeam {
public:
    std::function<void()> pending;
    int checks = 0;
    void checkForUpdate(QWidget*, bool, bool, std::function<void()> done) override {
        ++checks;
        pending = std::move(done);
    }
};

class CountingBookmarks : public BookmarksSeam {
public:
    int menuRebuilds = 0;
    int managerRequests = 0;
    void rebuildMenu() override { ++menuRebuilds; }
    QWidget* createBookmarksManager() override {
        ++managerRequests;
        return nullptr;
    }
};

// Questions answered from a queue (Yes when it is empty) and recorded.
class QueuedPrompts : public DialogPrompts {
public:
    struct Asked {
        QString title;
        QString text;
        QMessageBox::StandardButton defaultButton;
    };
    mutable QList<Asked> asked;
    mutable QList<QMessageBox::StandardButton> answers;
    QMessageBox::StandardButton question(QWidget*, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons,
                                         QMessageBox::StandardButton defaultButton) const override {
        asked.append({title, text, defaultButton});
        return answers.isEmpty() ? QMessageBox::Yes : answers.takeFirst();
    }
};

// One identity for every tab the window opens, set once the window has
// started the library.
class FixedIdentities : public SvIdentities {
public:
    QString identity;
    QString getIdentity(const QString&) override { return identity; }
    void setIdentity(const QString&, const QString&) override {}
};

using livetabs::newIdentity;

struct Doubles {
    std::shared_ptr<RecordingIdentities> identities = std::make_shared<RecordingIdentities>();
    std::shared_ptr<RecordingPacks> packs = std::make_shared<RecordingPacks>();
    std::shared_ptr<HeldUpdater> updater = std::make_shared<HeldUpdater>();
    std::shared_ptr<CountingBookmarks> bookmarks = std::make_shared<CountingBookmarks>();
    QueuedPrompts prompts;
    int serverListOpened = 0;
    QList<QUrl> opened;  // links handed to the desktop
};

// The seams as the program installs them, the doubles in the later
// subsystems' places; then the window. Null when a step failed.
// `extra` puts further services in; `factory` builds the window (the
// program's own by default).
inline MainWindow* start(Doubles& doubles, const std::function<void(MainWindowSeams&)>& extra = {},
                         VMXApplication::MainWindowFactory factory = {}) {
    MainWindowSeams::current() = MainWindowSeams();
    MainWindowSeams& seams = MainWindowSeams::current();
    seams.evtConverter = std::make_shared<BridgeEvtConverterSeam>();
    seams.warningBox = [](QWidget*, const QString&) {};
    seams.makeServerViewManager = [](QWidget* window) -> ServerViewManager* {
        if (auto* mainWindow = qobject_cast<MainWindow*>(window))
            ServerViewSeams::current().mainWindow = std::make_shared<MainWindowServerViewAdapter>(mainWindow);
        return new servertabs::ServerViewManager(window, nullptr);
    };
    seams.makeSetupWizard = [](QWidget* window, bool firstStart) -> QDialog* {
        return new SetupWizard(window, firstStart);
    };
    servertabs::ServerViewManager::setExtraHotkeySets(&soundtesthotkeys::active);
    seams.identities = doubles.identities;
    seams.notifications = doubles.packs;
    seams.updater = doubles.updater;
    seams.bookmarks = doubles.bookmarks;
    Doubles* d = &doubles;
    seams.showWebServerList = [d](QWidget*) { ++d->serverListOpened; };
    LinkOpener::setDesktopOpener([d](const QUrl& url) {
        d->opened << url;
        return true;
    });
    DialogPrompts::setCurrent(&doubles.prompts);
    if (extra) extra(seams);

    VMXApplication* app = VMXApplication::instance();
    app->setSingleInstanceEnabled(false);
    if (!factory) factory = [](QWidget* parent) -> MainWindowHost* { return new MainWindow(parent); };
    app->setMainWindowFactory(std::move(factory));
    app->init({QStringLiteral("vmxclient")});
    return app->mainWindow() ? qobject_cast<MainWindow*>(app->mainWindow()->widget()) : nullptr;
}

// A mono 16-bit WAV at 48 kHz: silence with loud bursts of a tone.
inline bool writeBurstWav(const QString& path, int bursts, int burstMs, int gapMs) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const int rate = 48000;
    QList<qint16> samples;
    for (int b = 0; b < bursts; ++b) {
        for (int i = 0; i < rate * gapMs / 1000; ++i) samples << 0;
        for (int i = 0; i < rate * burstMs / 1000; ++i)
            samples << static_cast<qint16>(12000.0 * std::sin(2.0 * M_PI * 440.0 * i / rate));
    }
    for (int i = 0; i < rate * gapMs / 1000; ++i) samples << 0;
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 bytes = static_cast<quint32>(samples.size()) * 2;
    out.writeRawData("RIFF", 4);
    out << quint32(36 + bytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << bytes;
    for (qint16 s : samples) out << s;
    return file.write(data) == data.size();
}

}  // namespace wizardfixture
