#pragma once
// What the hotkey tests share: a settings file of their own, prompts and
// feedback that answer from the test and keep what the user would have
// seen, stored profiles written the way the page writes them, rows of the
// action tree found by their texts, the main window's library and plug-in
// seams left empty, and the test plug-in's journal.

#include <QMessageBox>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <functional>

#include <dlfcn.h>

#include "widgets/dialogprompts.h"
#include "hotkeys/event.h"
#include "hotkeys/hotkeyset.h"
#include "pluginsupport.h"
#include "serverview/seams/serverviewseams.h"
#include "hotkeys/setup/hotkeydialog.h"
#include "hotkeys/setup/hotkeyenvironment.h"
#include "hotkeys/setup/hotkeyfeedback.h"
#include "hotkeys/setup/hotkeystreeproxymodel.h"
#include "shell/action.h"
#include "shell/seams/evtconverterseam.h"
#include "shell/seams/mainwindowseams.h"
#include "foundation/settings/settingsdatabase.h"

namespace hktest {

// Questions answered in turn from `answers` (the last one repeats); modal
// runs handed to `runDialog`, which answers the dialog's result.
class Prompts : public DialogPrompts {
public:
    QMessageBox::StandardButton question(QWidget*, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) const override {
        asked.append(title + QLatin1Char('|') + text);
        if (duringQuestion) duringQuestion();
        askedButtons = buttons;
        askedDefault = defaultButton;
        if (answers.isEmpty()) return QMessageBox::NoButton;
        const QMessageBox::StandardButton answer = answers.first();
        if (answers.size() > 1) answers.removeFirst();
        return answer;
    }
    // The icon of each question asked with a style, in the order asked.
    QMessageBox::StandardButton ask(QWidget* parent, const QString& title, const QString& text,
                                    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
                                    const QuestionStyle& style) const override {
        icons.append(style.icon);
        return question(parent, title, text, buttons, defaultButton);
    }
    int exec(QDialog* dialog) const override {
        ++runs;
        return runDialog ? runDialog(dialog) : 0;
    }
    mutable QList<QMessageBox::StandardButton> answers{QMessageBox::Ok};
    mutable QStringList asked;
    mutable QList<QMessageBox::Icon> icons;
    mutable QMessageBox::StandardButtons askedButtons;
    mutable QMessageBox::StandardButton askedDefault = QMessageBox::NoButton;
    std::function<int(QDialog*)> runDialog;
    // Runs while a question is open, as the world moving under it does.
    std::function<void()> duringQuestion;
    mutable int runs = 0;
};

class Feedback : public HotkeyFeedback {
public:
    void beep() const override { ++beeps; }
    void showToolTip(const QPoint& pos, const QString& text, QWidget*) const override {
        tips.append(text);
        tipPositions.append(pos);
    }
    mutable int beeps = 0;
    mutable QStringList tips;
    mutable QList<QPoint> tipPositions;
};

inline void storeProfile(const QString& name, const QList<QPair<Event*, Action*>>& pairs) {
    HotkeySet set;
    for (const auto& p : pairs) set.add(p.first, p.second);
    set.saveProfile(name);
}

inline QList<QPair<Event*, Action*>> loadPairs(const QString& name, HotkeySet& set) {
    set.clear();
    set.loadProfile(name);
    return set.allPairs();
}

inline QPair<Event*, Action*> hotkey(const QString& eventMode, const QStringList& ids, const QStringList& names,
                                     int type, const QString& actionMode, bool automatic,
                                     const QString& profile = QStringLiteral("Default")) {
    auto* event = new Event(1);
    event->setValue("Type", 1);
    event->setValue("Mode", eventMode);
    for (int i = 0; i < ids.size(); ++i) {
        event->setValue(QStringLiteral("KeyIdentifier%1").arg(i + 1), ids.at(i));
        event->setValue(QStringLiteral("Key%1").arg(i + 1), names.at(i));
    }
    auto* action = new Action(type);
    action->setValue("Mode", actionMode);
    action->setValue("Auto", automatic);
    if (!profile.isEmpty()) action->setValue("Profile", profile);
    return {event, action};
}

// The push-to-talk pair on F1 as the dialog makes it.
inline QList<QPair<Event*, Action*>> pttPair(const QStringList& ids = {"Keyboard112"},
                                             const QStringList& names = {"F1"},
                                             const QString& profile = QStringLiteral("Default")) {
    auto down = hotkey("Down", ids, names, 320, "Activate", true, profile);
    down.second->setValue("Description", "Activate Push-to-Talk");
    auto up = hotkey("Up", ids, names, 320, "Deactivate", true, profile);
    up.second->setValue("Description", "Deactivate Push-to-Talk");
    return {down, up};
}

// The source row under the texts, from the top level down; null when absent.
inline QStandardItem* findRow(const QStandardItemModel* model, const QStringList& path) {
    QStandardItem* parent = model->invisibleRootItem();
    for (const QString& text : path) {
        QStandardItem* next = nullptr;
        for (int r = 0; r < parent->rowCount(); ++r) {
            if (parent->child(r)->text() == text) {
                next = parent->child(r);
                break;
            }
        }
        if (!next) return nullptr;
        parent = next;
    }
    return parent;
}

// The hotkey dialog worked as the user does: the keys recorded, the row
// under `path` chosen (advanced rows shown), OK. The dialog's result; 0
// when there is no such row.
inline int recordChooseAccept(HotkeyDialog* dialog, const QStringList& ids, const QStringList& names,
                              const QStringList& path) {
    dialog->onDoneRecording(ids, names, names.join(" + "), QString());
    QStandardItem* row = findRow(dialog->model(), path);
    if (!row) return 0;
    dialog->proxy()->setShowAdvanced(true);
    const QModelIndex index = dialog->proxy()->mapFromSource(row->index());
    dialog->actionTreeView->setCurrentIndex(index);
    dialog->onClicked(index);
    dialog->accept();
    return dialog->result();
}

inline QStringList childTexts(const QStandardItem* row) {
    QStringList texts;
    for (int r = 0; row && r < row->rowCount(); ++r) texts.append(row->child(r)->text());
    return texts;
}

// A settings file of its own and the profiles every case starts from.
inline void useOwnSettings(const QTemporaryDir& dir) {
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(dir.path() + QLatin1Char('/')));
}

inline void setCaptureProfiles(const QStringList& names) {
    SettingsDatabase* db = SettingsDatabase::instance();
    for (const QString& key : db->getKeys("Profiles"))
        if (key.startsWith("Capture/")) db->remove("Profiles", key);
    for (const QString& name : names) db->setValue("Profiles", "Capture/" + name, QString());
    db->setValue("Profiles", "DefaultCaptureProfile", names.value(0));
}

inline void resetHotkeyProfiles(const QStringList& names) {
    SettingsDatabase* db = SettingsDatabase::instance();
    for (const QString& key : db->getKeys("Hotkeys"))
        if (key.startsWith("Hotkeys/")) db->remove("Hotkeys", key);
    for (const QString& name : names) db->setValue("Hotkeys", HotkeySet::profileKey(name), QString());
    db->setValue("Hotkeys", "DefaultHotkeysProfile", names.value(0));
}

// Everything a case of the setup windows talks to: the settings file, the
// main window the windows look for, the prompts and the feedback.
struct Doubles {
    QTemporaryDir config;
    QWidget mainWindow;
    Prompts prompts;
    Feedback feedback;

    bool install() {
        if (!config.isValid()) return false;
        useOwnSettings(config);
        hotkeyenv::setMainWindowLocator([this] { return &mainWindow; });
        DialogPrompts::setCurrent(&prompts);
        HotkeyFeedback::setCurrent(&feedback);
        return SettingsDatabase::instance()->database().isOpen();
    }
    void uninstall() {
        HotkeyFeedback::setCurrent(nullptr);
        DialogPrompts::setCurrent(nullptr);
        hotkeyenv::setMainWindowLocator({});
        SettingsDatabase::destroy();
    }
    void reset() {
        prompts.asked.clear();
        prompts.icons.clear();
        prompts.answers = {QMessageBox::Ok};
        prompts.runDialog = {};
        prompts.runs = 0;
        feedback.beeps = 0;
        feedback.tips.clear();
    }
};

// The whisper lists and sound packs the server view's services give the
// hotkey windows, from the test's tables; `install` puts them into the
// seams, `uninstall` puts the stand-ins back.
class WhisperLists : public SvWhisper {
public:
    QList<QPair<QUuid, QString>> lists;
    QList<QPair<QUuid, QString>> whisperLists() const override { return lists; }
    QString whisperListName(const QUuid& id) const override {
        for (const auto& list : lists)
            if (list.first == id) return list.second;
        return {};
    }
};

class SoundPacks : public SvNotifications {
public:
    QList<QPair<QString, QString>> packs;  // folder, display name
    QStringList getSoundPacks() const override {
        QStringList folders;
        for (const auto& pack : packs) folders.append(pack.first);
        return folders;
    }
    QString getSoundPackName(const QString& folder) const override {
        for (const auto& pack : packs)
            if (pack.first == folder) return pack.second;
        return {};
    }
};

struct ListsAndPacks {
    std::shared_ptr<WhisperLists> whisper = std::make_shared<WhisperLists>();
    std::shared_ptr<SoundPacks> sounds = std::make_shared<SoundPacks>();
    void install() {
        ServerViewSeams::current().whisper = whisper;
        ServerViewSeams::current().notifications = sounds;
    }
    void uninstall() { ServerViewSeams::resetToStandIns(); }
};

// The main window without the library: the tests that need one bring it up
// through the live view fixture's bridge, or not at all.
class NoLibrary : public EvtConverterSeam {
public:
    void create(const MainWindowLibraryCallbacks&, const QString&) override {}
    void destroy() override {}
};

class NoPlugins : public PluginMenuSource {
public:
    bool hasHost() const override { return false; }
    QHash<QString, PluginMenuSet> menuRegistry() const override { return {}; }
    bool findPlugin(const QString&, QString*) const override { return false; }
    bool isMenuItemEnabled(const QString&, int) const override { return false; }
    void loadAllPlugins() override {}
    void unloadAllPlugins() override {}
    void rebuildPluginMenus() override {}
};

// What the test plug-in at `file` was told, one line per call, while the
// host has it loaded.
inline QString pluginJournal(const QString& file) {
    void* lib = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (!lib) return QStringLiteral("<not loaded>");
    auto read = reinterpret_cast<const char* (*)()>(dlsym(lib, "hotkeytest_journal"));
    const QString text = read ? QString::fromUtf8(read()) : QStringLiteral("<no journal>");
    dlclose(lib);
    return text;
}

inline void clearPluginJournal(const QString& file) {
    void* lib = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (!lib) return;
    if (auto clear = reinterpret_cast<void (*)()>(dlsym(lib, "hotkeytest_clearJournal"))) clear();
    dlclose(lib);
}

}  // namespace hktest
