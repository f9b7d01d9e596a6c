// The server page: from "serverinfo.tpl" or the built-in layout.
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>

#include "foundation/bbcodetext.h"
#include "foundation/clienthelpers.h"
#include "infoframe.h"
#include "serverview.h"
#include "serverviewsupport.h"
#include "foundation/textformat.h"

namespace {

// The port users leave out of an address.
constexpr quint16 kUnshownServerPort = 9987;
// The refresh link waits at most this many seconds.
constexpr int kMaxRefreshDelay = 5;

// Both texts go in as they are, so a caller escapes anything that came from the server first.
QString row(const QString& label, const QString& value) {
    return QStringLiteral("<tr><td><b>") + label + QStringLiteral("</b></td><td>") + value +
           QStringLiteral("</td></tr>");
}

}  // namespace

// Tries the user's template first and falls back to the table built below. Both paths end the same
// way: set the page, restore the scroll position, start the refresh timer. Strings are read
// without an error code, so only the numeric reads can stop the built-in page.
void InfoFrame::showServerInfo(uint64 scHandlerID, int refreshDelay) {
    // Must run before m_itemType changes, because the test asks which page is on screen now.
    // Coming from a channel or client page, or during a preview, the scroll bar belongs to other
    // text and the value saved for the server page is kept.
    if (m_itemType == 0 && !m_previewActive) m_savedScrollValue = verticalScrollBar()->value();
    // Only the upper end is limited: 30 becomes 5, 3 stays 3, and zero or less passes through and
    // gives an active refresh link.
    const int delay = qMin(refreshDelay, kMaxRefreshDelay);
    m_itemType = 0;
    m_itemID = m_scHandlerID;
    // A preview keeps its text and the timer is left alone, but the server is already recorded as
    // the current item.
    if (m_previewActive) return;

    QString page;
    if (showServerInfoFromTemplate(scHandlerID, page, delay)) {
        // The page is set before scrolling, since the scroll range depends on the new document.
        setPageHtml(newlinesToBr(page));
        restoreScrollPosition();
        // Seconds to milliseconds: a delay of 3 gives 3000, and -2 gives 2000 because the sign is
        // dropped.
        m_refreshIntervalMs = qAbs(delay) * 1000;
        m_refreshTimer.start(m_refreshIntervalMs, this);
        return;
    }

    const QString name = markTextDirection(getServerVariableAsQString(scHandlerID, virtualserver_name));
    const QString version = versionWithBuildDate(getServerVariableAsQString(scHandlerID, virtualserver_version));
    const QString platform = getServerVariableAsQString(scHandlerID, virtualserver_platform);
    QString address;
    quint16 port = 0;
    // InfoFramePanel creates the frame with a null view and attaches one later, so a page can be
    // built before there is an address.
    if (m_serverView != nullptr) {
        address = m_serverView->connectInfo().address;
        port = m_serverView->connectInfo().port;
    }
    // Port 9987 gives an empty text and the address stands alone; port 9988 is appended as
    // ":9988".
    const QString portText = port == kUnshownServerPort ? QString() : QString::number(port);

    // The counts and slots are unsigned 32-bit values of the server: read
    // through the signed int getter, a value from 2^31 on showed negative
    // (and reserved slots that many were not shown at all). The 64-bit read
    // keeps them.
    uint64 clients = 0, queries = 0, channels = 0, maxClients = 0, reserved = 0;
    uint64 uptime = 0, connections = 0, queryConnections = 0;
    unsigned int error = 0;
    // The first error sticks: later calls skip their read and leave their value at 0, so one check
    // after the last read covers them all.
    const auto readU64 = [&](int property, uint64* out) {
        if (error == 0) error = vmxclient_getServerVariableAsUInt64(scHandlerID, property, out);
    };
    readU64(virtualserver_clientsonline, &clients);
    readU64(virtualserver_queryclientsonline, &queries);
    readU64(virtualserver_channelsonline, &channels);
    readU64(virtualserver_maxclients, &maxClients);
    readU64(virtualserver_uptime, &uptime);
    readU64(virtualserver_client_connections, &connections);
    readU64(virtualserver_query_client_connections, &queryConnections);
    readU64(virtualserver_reserved_slots, &reserved);
    // A failed read leaves the old page in place and starts no timer here, rather than showing
    // zeros as counts. Being disconnected is expected and not logged.
    if (error != 0) {
        if (error != ERROR_not_connected)
            svlog::error(m_scHandlerID, QStringLiteral("Error retrieving server info: %1").arg(error));
        return;
    }

    page = QStringLiteral("<style type=\"text/css\">td {padding-right:1em;}</style>");
    page += QStringLiteral("<table cellspacing=\"0\" cellpadding=\"0\">");
    page += row(tr("Name:"), escapeHtml(name, true));
    page += row(tr("Address:"),
                escapeHtml(portText.isEmpty() ? address : address + QLatin1Char(':') + portText));
    // The two-argument arg() fills both places in one pass. With chained calls, a "%2" inside the
    // server's version text would be replaced by the platform.
    page += row(tr("Version:"), tr("%1 on %2").arg(escapeHtml(version), escapeHtml(platform)));
    page += row(tr("License:"), getLicenseName(scHandlerID));
    page += row(tr("Uptime:"), formatTimeSpan(uptime, true, false));
    page += row(tr("Current Channels:"), QString::number(channels));
    page += QStringLiteral("<tr title=\"") + tr("Total Client Connections: %1").arg(connections) +
            QStringLiteral("\"><td><b>") + tr("Current Clients:") + QStringLiteral("</b></td><td>") +
            tr("%1 / %2").arg(clients).arg(maxClients);
    // Continues the open cell: 12 clients, 32 slots and 2 reserved read "12 / 32 (-2 reserved)".
    // The cell and row are closed after this, whether or not anything is reserved.
    if (reserved > 0)
        page += QStringLiteral(" (<span style=\"color:red\">") + tr("-%1 reserved").arg(reserved) +
                QStringLiteral("</span>)");
    page += QStringLiteral("</td></tr>");
    page += QStringLiteral("<tr title=\"") + tr("Total ServerQuery Connections: %1").arg(queryConnections) +
            QStringLiteral("\"><td><b>") + tr("Current Queries:") + QStringLiteral("</b></td><td>") +
            tr("%1 / %2").arg(queries).arg(maxClients) + QStringLiteral("</td></tr>");
    page += buildPluginInfoRows(0, 0);
    page += QStringLiteral("</table>");
    page += QStringLiteral("<p><img src=\"iconpath:16x16_check_update.png\" height=\"12\" width=\"12\" alt=\"\">&nbsp;");
    // While a delay of 1 to 5 seconds runs, the link is gray and carries the underscored address,
    // which keeps it distinct from the active one.
    if (delay < 1)
        page += QStringLiteral("<a href=\"%1\">").arg(QStringLiteral("UpdateServerInfo"));
    else
        page += QStringLiteral("<a style=\"color:gray;text-decoration:underline;\" href=\"%1\">")
                    .arg(QStringLiteral("_UpdateServerInfo_"));
    page += tr("Refresh") + QStringLiteral("</a></p>");
    setPageHtml(newlinesToBr(page));
    restoreScrollPosition();
    m_refreshIntervalMs = qAbs(delay) * 1000;
    m_refreshTimer.start(m_refreshIntervalMs, this);
}

// Returns false, with out untouched, when there is no usable template, and the caller then builds
// its own layout. Numeric reads carry no error code here, so unlike the built-in page this one is
// not abandoned when a read fails.
bool InfoFrame::showServerInfoFromTemplate(uint64 scHandlerID, QString& out, int delay) {
    // The file name goes through tr(), so a translation can name a template of its own.
    const QString path = getTemplatePath(tr("serverinfo.tpl"));
    if (path.isEmpty() || !QFileInfo::exists(path)) return false;

    InfoTemplate::Values v;
    // Escaped once here, because both the long and the short version below are made from this
    // text.
    const QString version = escapeHtml(getServerVariableAsQString(scHandlerID, virtualserver_version));
    v.insert(QStringLiteral("SERVER_NAME"),
             escapeHtml(markTextDirection(getServerVariableAsQString(scHandlerID, virtualserver_name)), true));
    v.insert(QStringLiteral("SERVER_VERSION"), versionWithBuildDate(version));
    v.insert(QStringLiteral("SERVER_VERSION_SHORT"), firstWord(version));
    v.insert(QStringLiteral("SERVER_PLATFORM"), escapeHtml(getServerVariableAsQString(scHandlerID, virtualserver_platform)));
    v.insert(QStringLiteral("SERVER_ICON"), getItemIconPath(0, 0));
    // Unsigned 32-bit counts: the 64-bit read keeps those from 2^31 on
    // from showing negative.
    v.insert(QStringLiteral("SERVER_CLIENTS_ONLINE"),
             QString::number(getServerVariableAsUInt64(scHandlerID, virtualserver_clientsonline)));
    v.insert(QStringLiteral("SERVER_QUERYCLIENTS_ONLINE"),
             QString::number(getServerVariableAsUInt64(scHandlerID, virtualserver_queryclientsonline)));
    v.insert(QStringLiteral("SERVER_CHANNELS_ONLINE"),
             QString::number(getServerVariableAsUInt64(scHandlerID, virtualserver_channelsonline)));
    v.insert(QStringLiteral("SERVER_UPTIME"),
             formatTimeSpan(getServerVariableAsUInt64(scHandlerID, virtualserver_uptime), true, false));
    v.insert(QStringLiteral("SERVER_CLIENT_CONNECTIONS"),
             QString::number(getServerVariableAsUInt64(scHandlerID, virtualserver_client_connections)));
    v.insert(QStringLiteral("SERVER_QUERY_CLIENT_CONNECTIONS"),
             QString::number(getServerVariableAsUInt64(scHandlerID, virtualserver_query_client_connections)));
    QString address;
    quint16 port = 0;
    if (m_serverView != nullptr) {
        address = m_serverView->connectInfo().address;
        port = m_serverView->connectInfo().port;
    }
    // The address can come from a server link someone else wrote (a web
    // page, a chat message): unescaped, its markup would run inside the
    // info page, so it is escaped like every other text of the page.
    v.insert(QStringLiteral("SERVER_ADDRESS"), escapeHtml(address));
    // A template sees "0" for port 9987 and the plain number for others, such as "9988".
    v.insert(QStringLiteral("SERVER_PORT"), port == kUnshownServerPort ? QStringLiteral("0") : QString::number(port));
    v.insert(QStringLiteral("SERVER_LICENSE"), getLicenseName(scHandlerID));
    v.insert(QStringLiteral("PLUGIN_INFO_DATA"), buildPluginInfoRows(0, 0));
    v.insert(QStringLiteral("SERVER_MAXCLIENTS"),
             QString::number(getServerVariableAsUInt64(scHandlerID, virtualserver_maxclients)));
    const quint64 reserved = getServerVariableAsUInt64(scHandlerID, virtualserver_reserved_slots);
    // Exactly one of the two keys is set, so a template can tell the cases apart by which one is
    // present. The refresh keys below work the same way.
    if (reserved == 0)
        v.insert(QStringLiteral("SERVER_NO_RESERVED_SLOTS"), QStringLiteral(" "));
    else
        v.insert(QStringLiteral("SERVER_RESERVED_SLOTS"), QString::number(reserved));
    if (delay > 0)
        v.insert(QStringLiteral("SERVER_REFRESH_INACTIVE"), QStringLiteral("_UpdateServerInfo_"));
    else
        v.insert(QStringLiteral("SERVER_REFRESH_ACTIVE"), QStringLiteral("UpdateServerInfo"));

    QFile file;
    // The file may exist and still fail to open. Since out is appended to only after this point,
    // the caller's page is still empty then.
    if (!openTemplate(path, file)) return false;
    out += InfoTemplate::expand(file, v, false);
    return true;
}
