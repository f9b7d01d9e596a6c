#pragma once
// The public server list: a sortable table of servers and a filter panel
// (name, country / region / city, user and slot counts, password and
// channel creation). Asks the service through its own wrapper, shows every
// answer and error, and connects to, bookmarks or copies a listed server.
// One window at most; it deletes itself when closed and keeps its list and
// filter across restarts.

#include "toolwindows/webserverlistwrapper.h"

#include "widgets/improvedwidget.h"

#include <QAction>
#include <QButtonGroup>
#include <QDateTime>
#include <QHash>
#include <QModelIndex>
#include <QPointer>
#include <QStandardItemModel>
#include <QStringList>

#include <functional>

class MainWindow;
class QComboBox;

namespace Ui {
class WebServerList;
}

class WebServerList : public ImprovedWidget {
    Q_OBJECT

public:
    static void showWebServerList(MainWindow* mainWindow);
    static WebServerList* instance() { return s_instance; }
    ~WebServerList() override;

    // Tests: the service address for windows made from now on, and "now".
    static void setServiceForTesting(const QString& host, quint16 port);
    static void setClockForTesting(std::function<QDateTime()> now);
    static QString cacheFilePath();

    Ui::WebServerList* form() const { return m_ui.get(); }
    QStandardItemModel* model() const { return m_model; }
    QDateTime lastUpdate() const { return m_lastUpdate; }

public slots:
    void onReceiveError(QString text);
    void onReceiveOutOfSyncError(QString text);
    void onReceiveInvalidLocationError(int which);
    void onReceiveServer(QString name, ushort maxClients, ushort currentClients, bool hasPassword,
                         bool canCreateChannels, QString country, QString region, QString city, QString address,
                         ushort port);
    void onReceiveServerDone();
    void onReceiveRegionsForCountry(int countryId, StringIntMap regions);
    void onReceiveCitiesForRegion(int regionId, StringIntMap cities);
    void onReload();
    void onInvalidateFilter();
    void on_nameFilterLineEdit_textChanged(const QString& text);
    void on_serverListTableView_doubleClicked(const QModelIndex& index);
    void on_countryComboBox_currentIndexChanged(int index);
    void on_regionComboBox_currentIndexChanged(int index);
    void on_cityComboBox_currentIndexChanged(int index);
    void onTableContextMenuRequested(const QPoint& pos);
    void onTableHeaderContextMenuRequested(const QPoint& pos);
    void onContextConnect();
    void onContextBookmark();
    void onContextCopyServerAddress();

protected:
    void showEvent(QShowEvent* event) override;

private:
    explicit WebServerList(MainWindow* mainWindow);
    static QDateTime now();
    void clearTable();
    void updateInfoLabel();
    void fitColumns();
    // The server of a row, as the row showed it.
    struct ListedServer {
        bool valid = false;
        QString name;
        QString address;
        quint16 port = 0;
    };
    ListedServer serverAt(const QModelIndex& index) const;
    void connectTo(const ListedServer& server);
    // Flag icon and bookmark colour of a row, derived from its data.
    void decorateRow(const QList<QStandardItem*>& row);
    void loadSettings();
    void saveSettings();
    bool loadListCache();
    void saveListCache();
    void setDefaultFilter();
    static QList<QPair<QString, qint32>> comboBoxItems(const QComboBox* box);
    static void fillComboBox(QComboBox* box, const QList<QPair<QString, qint32>>& items);
    static int currentId(const QComboBox* box);

    static WebServerList* s_instance;
    std::unique_ptr<Ui::WebServerList> m_ui;
    QPointer<MainWindow> m_mainWindow;
    QStandardItemModel* m_model = nullptr;
    WebServerListWrapper* m_wrapper = nullptr;
    bool m_clearOnNextResult = false;
    bool m_loading = false;
    bool m_columnsResized = false;
    int m_pendingCountryId = -1;
    int m_pendingRegionId = -1;
    QDateTime m_lastUpdate;
    QAction* m_connectAction = nullptr;
    QAction* m_bookmarkAction = nullptr;
    QAction* m_copyAction = nullptr;
    // What the context menu was opened on. Kept by value: answers that
    // arrive while the menu is open clear and re-sort the table, and a row
    // number then names another server (or none).
    ListedServer m_contextServer;
    QHash<QString, QString> m_countryCodes;
    QButtonGroup* m_passwordGroup = nullptr;
    QButtonGroup* m_createChannelsGroup = nullptr;
    QStringList m_headerLabels;
    bool m_firstShow = true;
};
