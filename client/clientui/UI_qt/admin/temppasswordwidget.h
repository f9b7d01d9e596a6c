#pragma once
// Temporary server passwords of one connection: TempPasswordWidget lists
// them (one window per connection), deletes the selected ones, copies one or
// builds an invitation with it; TempPasswordAddDialog asks the server for a
// new one, checking the target channel's password with the server first.

#include <QAbstractTableModel>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <vmxclient/vmxclient_types.h>

#include "widgets/improvedwidget.h"

class QMenu;
class QSortFilterProxyModel;
class ServerView;
class TreeItem;
struct ECBData;

namespace Ui {
class TempPasswordWidget;
class TempPasswordAddDialog;
}

struct TempPasswordEntry {
    QString nickname;
    QString uniqueIdentifier;
    QString description;
    QString password;
    QString channelPassword;
    uint64 start = 0;
    uint64 end = 0;
    uint64 channelID = 0;
};

class TempPasswordModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { PasswordColumn, CreatorColumn, ChannelColumn, ChannelPasswordColumn, CreatedColumn,
                  ExpiresColumn, DescriptionColumn, ColumnCount };
    static constexpr int SortRole = Qt::UserRole + 1;
    static constexpr int UniqueIdentifierRole = Qt::UserRole + 2;

    TempPasswordModel(ServerView* view, QObject* parent);
    ~TempPasswordModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void clear();
    // Takes ownership.
    void addEntry(TempPasswordEntry* entry);
    void removeByPassword(const QString& password);
    const TempPasswordEntry* entryAt(int row) const;

    // "Created"/"Expires": the low 32 bits as seconds since 1970, local time.
    static QString timeText(uint64 seconds);

private:
    QPointer<ServerView> m_serverView;
    QStringList m_headers;
    QList<TempPasswordEntry*> m_entries;
};

class TempPasswordWidget : public ImprovedWidget {
    Q_OBJECT
public:
    explicit TempPasswordWidget(ServerView* view);
    ~TempPasswordWidget() override;

    static TempPasswordWidget* showTempPasswords(ServerView* view);
    static TempPasswordWidget* instance(uint64 scHandlerID) { return m_dialogs.value(scHandlerID); }

    Ui::TempPasswordWidget* form() const { return m_ui; }
    TempPasswordModel* model() const { return m_model; }
    QSortFilterProxyModel* proxyModel() const { return m_proxyModel; }
    // The context menu as it would be shown for a request at pos (tests).
    QMenu* prepareContextMenu(const QPoint& pos);

public slots:
    void onServerTemporaryPasswordList(const QString& nickname, const QString& uniqueIdentifier,
                                       const QString& description, const QString& password, uint64 start,
                                       uint64 end, uint64 channelID, const QString& channelPassword);
    void on_passwordAddButton_clicked();
    void on_passwordRemoveButton_clicked();
    void on_reloadButton_clicked();
    void onSetWindowTitle(uint64 scHandlerID, const QString& name);
    void onContextMenu(const QPoint& pos);
    void onCopyPassword();
    void on_createInvitationButton_clicked();

private:
    void onPasswordListResult(const ECBData& data);
    void onPasswordDeleteResult(const ECBData& data, const QString& password);
    const TempPasswordEntry* currentEntry() const;

    Ui::TempPasswordWidget* m_ui = nullptr;
    QPointer<ServerView> m_serverView;
    uint64 m_scHandlerID = 0;
    QMenu* m_contextMenu = nullptr;
    QList<QAction*> m_itemActions;  // shown only over a row
    bool m_columnsSized = false;
    TempPasswordModel* m_model = nullptr;
    QSortFilterProxyModel* m_proxyModel = nullptr;

    static QHash<uint64, TempPasswordWidget*> m_dialogs;
};

class TempPasswordAddDialog : public QDialog {
    Q_OBJECT
public:
    TempPasswordAddDialog(ServerView* view, QWidget* parent);
    ~TempPasswordAddDialog() override;

    Ui::TempPasswordAddDialog* form() const { return m_ui; }
    bool channelHasPassword() const { return m_channelHasPassword; }
    // Lifetime in seconds of value in unit (0 days, 1 hours, 2 minutes).
    static int lifetimeSeconds(int value, int unit);

public slots:
    void accept() override;
    void onPasswordTextEdited(const QString& text);
    void onChannelPasswordTextEdited(const QString& text);
    void onChannelChanged(int index);

private:
    void fillChannels(const TreeItem* item, const QString& prefix);
    void onVerifyChannelPasswordResult(const ECBData& data);
    void addPassword();

    Ui::TempPasswordAddDialog* m_ui = nullptr;
    QPointer<ServerView> m_serverView;
    uint64 m_scHandlerID = 0;
    bool m_channelHasPassword = false;
};
