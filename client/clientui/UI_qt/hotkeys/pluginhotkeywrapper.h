#pragma once
// Receives one finished key recording that a plug-in asked for, stores it as
// the keyword's hotkey in the default hotkey profile, makes it effective and
// tells the plug-in. Deletes itself after the one result, or when the
// recorder it follows goes without giving one. UI thread.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class PluginHotkeyWrapper : public QObject {
    Q_OBJECT

public:
    // Makes a stored hotkey profile effective: every server tab reloads it
    // and the key bindings are rebuilt, and an open Hotkeys page shows it
    // again. Empty until the server tabs are there.
    using ProfileStoredHandler = std::function<void(const QString& profile)>;
    static void setProfileStoredHandler(ProfileStoredHandler handler);

    // `pluginId` is the id the plug-in registered itself under.
    PluginHotkeyWrapper(const QString& pluginId, const QString& keyword, bool keyDown);

    // A recorder closed without a result leaves nothing to wait for.
    void followRecorder(QObject* recorder);
    // Who tells the plug-in the recorded key text; empty: the wrapper calls
    // the plug-in's export itself.
    void setRecordedCallback(std::function<void(const QString& key)> recorded) { m_recorded = std::move(recorded); }

public slots:
    void onHotkeyDoneRecording(const QStringList& keys, const QStringList& keyNames, const QString& text,
                               const QString& devicePath);

private:
    QString m_pluginId;
    QString m_keyword;
    bool m_keyDown;
    std::function<void(const QString& key)> m_recorded;
};
