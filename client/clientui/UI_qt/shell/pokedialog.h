#pragma once
// "You Have Been Poked": one dialog per server connection; later pokes of
// the same server are appended and the dialog grows with them up to ten,
// then scrolls. Client names in the lines are "client://" links that open
// the client's context menu in the server tab; other links go through the
// link opener.
#include <QDialog>
#include <QHash>
#include <QUrl>

#include <functional>

#include <vmxclient/vmxclient_types.h>

#include "shell/messagedialogform.h"

class PokeDialog : public QDialog, public Ui::MsgDialog {
    Q_OBJECT

public:
    // Pokes up to this many make the dialog taller; later ones scroll.
    static constexpr int kGrowingPokes = 10;

    static PokeDialog* getPokeDialog(uint64 serverConnectionHandlerID, QWidget* parent);
    PokeDialog(uint64 serverConnectionHandlerID, QWidget* parent);
    ~PokeDialog() override;

    void addPoke(const QString& html, anyID clientID, const QString& pokerName);

    int pokeCount() const { return m_pokeCount; }
    QString serverName() const { return m_serverName; }

    // The server tabs' cached server name of a connection (empty: unknown).
    using ServerNameLookup = std::function<QString(uint64 serverConnectionHandlerID)>;
    static void setServerNameLookup(ServerNameLookup lookup);

signals:
    void fireContextMenu(uint64 clientID, QWidget* dialog, bool fromPoke, const QString& name, const QString& uid);

public slots:
    void onCustomContextMenuRequested(const QPoint& position);
    void onLinkHovered(const QString& link);
    void onAnchorClicked(const QUrl& link);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    uint64 m_scHandlerID;
    QHash<anyID, QString> m_pokerNames;
    QString m_hoveredLink;
    int m_pokeCount = 0;
    QString m_serverName;
};
