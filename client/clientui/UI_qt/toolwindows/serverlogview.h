#pragma once
// The log of the virtual server one server tab is connected to, fetched in
// pages of 100 lines, newest first, and shown as tab-aligned lines that the
// user filters by level, by an include text and by exclude terms and colours
// by keyword rules. One window per connection.

#include <QBitArray>
#include <QButtonGroup>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPalette>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <deque>

#include <vmxclient/vmxclient.h>

#include "toolwindows/serverlogentry.h"
#include "widgets/improvedwidget.h"

class ServerView;
class ServerLogViewHighlightDialog;
class ServerLogViewFilterDialog;
struct ECBData;

namespace Ui {
class ServerLogView;
}

class ServerLogView : public ImprovedWidget {
    Q_OBJECT

public:
    // Lines per request.
    static constexpr int kPageLines = 100;
    // Servers before this build have no log command.
    static constexpr quint64 kMinimumServerBuild = 1316695880ull;
    // The request buttons stay blocked this long after a request was sent.
    static constexpr int kUnblockMs = 1000;
    // Delay between the last event and the rebuild, so a page is drawn once.
    static constexpr int kRebuildDelayMs = 10;

    // Raises the view's window when there is one and returns null; else
    // makes, shows and returns a new one (the caller connects the main
    // window's log and name signals to it once).
    static ServerLogView* showServerLogView(ServerView* serverView);
    static ServerLogView* instance(uint64 serverConnectionHandlerID) { return m_instances.value(serverConnectionHandlerID); }

    // view: the connection's tab, or none (nothing can be requested then).
    ServerLogView(uint64 serverConnectionHandlerID, const QString& serverName, ServerView* view = nullptr);
    ~ServerLogView() override;

    // Single-shot timers (the 10 ms rebuild, the 1 s unblock). Tests put a
    // recorder here; empty puts QTimer back.
    using TimerStarter = std::function<void(int ms, QObject* context, std::function<void()> fire)>;
    static void setTimerForTesting(TimerStarter starter);

    // For tests and the window's own use.
    Ui::ServerLogView* form() const { return m_ui; }
    const std::deque<std::unique_ptr<ServerLogEntry>>& entries() const { return m_entries; }
    uint64 lastPosition() const { return m_lastPos; }
    QBitArray levelBits() const { return m_levels; }
    const QMap<QString, QPair<QColor, QColor>>& highlightRules() const { return m_highlights; }
    const QStringList& excludeTerms() const { return m_excludeTerms; }
    ServerLogViewHighlightDialog* highlightDialog() const { return m_highlightDialog; }
    ServerLogViewFilterDialog* filterDialog() const { return m_filterDialog; }
    // The text of a column of an entry as the view writes it.
    QString timeText(const ServerLogEntry& entry) const;

public slots:
    void onServerLogMessage(uint64 serverConnectionHandlerID, const QString& line);
    void onServerLogMessageFinished(uint64 serverConnectionHandlerID, uint64 lastPos);
    void onServerNameChanged(uint64 serverConnectionHandlerID, const QString& name);
    void onConnected(uint64 serverConnectionHandlerID);
    void on_reloadButton_clicked();
    void on_olderButton_clicked();
    void onDisplayLogMessages();
    void onLogLevelButtonClicked(int id);
    void on_searchLineEdit_textChanged(const QString& text);
    void onSearchNext();
    void onSearchPrevious();
    void on_highlightingButton_clicked();
    void on_filterButton_clicked();
    void onUTCLocalTimeChanged();
    void onHighlightDialogAccepted();
    void onFilterDialogAccepted();
    void onUnblockRequestButtons();

private:
    void setTitle(const QString& serverName);
    void requestServerLog(bool older);
    void onServerLogRequestError(const ECBData& data, uint64 serverConnectionHandlerID);
    void clearLog();
    void loadHighlights();
    void loadExcludeFilter();
    void search(bool backwards);
    void later(int ms, std::function<void()> fire);
    void setArrowCursor();
    void setRedLabel(const QString& text);
    int verticalScroll() const;
    void setVerticalScroll(int value);

    Ui::ServerLogView* m_ui;
    const uint64 m_scHandlerID;
    QPointer<ServerView> m_serverView;
    uint64 m_lastPos = 0;
    std::deque<std::unique_ptr<ServerLogEntry>> m_entries;  // oldest first
    QStringList m_pendingContinuations;
    QButtonGroup m_levelGroup;
    QBitArray m_levels;
    ServerLogViewHighlightDialog* m_highlightDialog = nullptr;
    ServerLogViewFilterDialog* m_filterDialog = nullptr;
    QStringList m_excludeTerms;
    QMap<QString, QPair<QColor, QColor>> m_highlights;  // keyword -> foreground, background
    QPalette m_normalPalette;
    QPalette m_notFoundPalette;
    bool m_older = false;

    static QHash<uint64, ServerLogView*> m_instances;
};
