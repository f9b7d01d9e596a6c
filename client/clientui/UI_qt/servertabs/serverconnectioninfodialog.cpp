/*
 * Shows the live figures of one server connection, with one window per connection handler id kept
 * in a static registry. showInstance raises or makes a window; the constructor registers it,
 * starts the refresh timer and sends the first request. Each tick asks the library again, and when
 * the answer comes, refreshInstance finds the window by id and refresh copies the values into the
 * labels. The window stays hidden until a refresh runs to its end. A lost connection or a failure
 * reported for a request closes it, and closing deletes it and clears its registry entry.
 */
#include "serverconnectioninfodialog.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QTimerEvent>

#include <vmxclient/vmxclient.h>

#include "bridge/errorcallbacklist.h"
#include "foundation/clienthelpers.h"
#include "foundation/iconmanager.h"
#include "foundation/textformat.h"
#include "foundation/uilog.h"
#include "infoframe.h"
#include "serverview.h"
#include "widgets/windowcloseshortcut.h"

QHash<uint64, ServerConnectionInfoDialog*> ServerConnectionInfoDialog::m_instances;

namespace {
constexpr int kRefreshMs = 1000;
constexpr int kLogError = 1;
// The port the address label leaves out.
constexpr quint16 kDefaultPort = 9987;
// The window's checks name its file as the rest of the program's lines do.
constexpr char kAssertionSource[] = "client/clientui/UI_qt/serverconnectioninfodialog";
}  // namespace

ServerConnectionInfoDialog::ServerConnectionInfoDialog(ServerView* view, QWidget* parent)
    : ImprovedWidget(parent), m_serverView(view), m_scHandlerID(view->getServerConnectionHandlerID())
{
    setupUi(this);
    // Nothing keeps an owning pointer to the window, so closing must delete it; the destructor
    // then frees the registry entry and the next showInstance can build a new window.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_info.png")));
    nameLabel->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter);

    // Only showInstance builds the window, after looking the registry up.
    if (m_instances.contains(m_scHandlerID))
        uilog::criticalAssertionAt(QStringLiteral("!m_instances.contains(m_scHandlerID)"), kAssertionSource, __LINE__);
    m_instances.insert(m_scHandlerID, this);

    // The columns keep their width while the figures change.
    for (QLabel* label : {bandwidthReceivedLastSecLabel, bandwidthSentLastSecLabel})
        label->setMinimumWidth(static_cast<int>(1.1 * QFontMetrics(label->font()).horizontalAdvance(
                                                          QStringLiteral("1023 Bytes/s"))));

    const ConnectInfo& info = view->connectInfo();
    QString address = info.address;
    // The port is added only when it differs from the default: 9987 leaves the plain address, 9988
    // gives "address:9988". The IP label below carries its port in either case.
    if (info.requestedPort != kDefaultPort) address += QLatin1Char(':') + QString::number(info.requestedPort);
    addressLabel->setText(address);
    ipLabel->setText(info.resolvedAddress + QLatin1Char(':') + QString::number(info.port));

    const QIcon copyIcon = IconManager::getIcon(QStringLiteral("16x16_copy.png"));
    copyServerAddressButton->setIcon(copyIcon);
    copyServerIPButton->setIcon(copyIcon);

    new WindowCloseShortcut(this);
    restoreGeometry();

    connect(view, &ServerView::connectionLost, this, &ServerConnectionInfoDialog::onConnectionLost);

    // The timer runs before the first request, so a first request the
    // library refuses stops it as every later one would.
    m_refreshTimer.start(kRefreshMs, this);
    requestInfo();
}

ServerConnectionInfoDialog::~ServerConnectionInfoDialog()
{
    if (!m_instances.contains(m_scHandlerID))
        uilog::criticalAssertionAt(QStringLiteral("m_instances.contains(m_scHandlerID)"), kAssertionSource, __LINE__);
    m_instances.remove(m_scHandlerID);
    m_refreshTimer.stop();
}

void ServerConnectionInfoDialog::showInstance(ServerView* view)
{
    if (view == nullptr) return;
    // value() gives a null pointer for an id without an entry, so a connection with no window
    // falls through to the construction below.
    if (ServerConnectionInfoDialog* open = m_instances.value(view->getServerConnectionHandlerID())) {
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }
    new ServerConnectionInfoDialog(view);
}

void ServerConnectionInfoDialog::refreshInstance(uint64 scHandlerID)
{
    // An answer that comes after the window was deleted finds no entry and is dropped.
    if (ServerConnectionInfoDialog* open = m_instances.value(scHandlerID)) open->refresh();
}

void ServerConnectionInfoDialog::requestInfo()
{
    // The guarded pointer turns null when the view is destroyed; without the view there is no
    // callback list to register with, so the window goes too.
    if (m_serverView == nullptr) {
        close();
        return;
    }
    // A request can fail in two ways. The return code registered here leads an error reported
    // later to onRequestFailed, which closes the window; an error returned by the call itself is
    // handled below.
    const QString returnCode = m_serverView->errorCallbackList()->add(
        [this](const ECBData& data) { onRequestFailed(data); }, false, this);
    const unsigned int error =
        vmxclient_requestServerConnectionInfo(m_scHandlerID, returnCode.toUtf8().constData());
    if (error == ERROR_ok) return;
    if (error != ERROR_not_connected)
        uilog::write(kLogError, QStringLiteral("Error requesting server connection info: %1").arg(error), QString());
    // Polling ends here for either kind of error, so isRefreshing turns false. The window is not
    // closed: its labels are greyed and keep their last figures.
    m_refreshTimer.stop();
    for (QLabel* label : findChildren<QLabel*>()) label->setEnabled(false);
}

void ServerConnectionInfoDialog::onRequestFailed(const ECBData&) { close(); }

void ServerConnectionInfoDialog::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_refreshTimer.timerId()) requestInfo();
}

void ServerConnectionInfoDialog::refresh()
{
    // An answer still on its way when the connection went has nothing left
    // to show: the window closes with the connection, its labels as they are.
    // Read and reported as the other failures are, it wrote an ERROR line at
    // an ordinary disconnect whenever the refresh came first.
    int status = STATUS_DISCONNECTED;
    if (vmxclient_getConnectionStatus(m_scHandlerID, &status) != ERROR_ok || status < STATUS_CONNECTED) return;
    nameLabel->setText(getServerVariableAsQString(m_scHandlerID, virtualserver_name));
    versionLabel->setText(versionWithBuildDate(getServerVariableAsQString(m_scHandlerID, virtualserver_version)));
    platformLabel->setText(getServerVariableAsQString(m_scHandlerID, virtualserver_platform));
    licenseLabel->setText(InfoFrame::getLicenseName(m_scHandlerID));

    auto failed = [](unsigned int error) {
        // Not connected: the connection went between the check above and
        // this read, which is no failure of the window.
        if (error == ERROR_not_connected) return;
        uilog::write(kLogError, QStringLiteral("Error getting server connection data: %1").arg(error), QString());
    };
    // One buffer serves all the integer reads below. The next successful read overwrites it, so a
    // value must be formatted before another property is read.
    uint64 value = 0;
    auto read = [&](int property) {
        const unsigned int error = vmxclient_getServerConnectionVariableAsUInt64(m_scHandlerID, property, &value);
        if (error != ERROR_ok) failed(error);
        return error == ERROR_ok;
    };
    const QString perSecond = tr("%1/s");

    // The first read that fails ends the refresh: labels already set keep their new text, the
    // others their old one, and a window still hidden is not shown.
    if (!read(connection_connected_time)) return;
    uptimeLabel->setText(formatTimeSpan(value, true, false));
    // The minimum only grows, so the column does not shrink back when a later uptime text is
    // narrower.
    if (uptimeLabel->width() > uptimeLabel->minimumWidth()) uptimeLabel->setMinimumWidth(uptimeLabel->width());

    // binary is handed to formatByteSize and is false for the plain packet counts; rate puts the
    // formatted text into the translated "%1/s".
    struct Row {
        int property;
        QLabel* label;
        bool binary;
        bool rate;
    };
    const Row rows[] = {
        {connection_packets_sent_total, packetsSentTotalLabel, false, false},
        {connection_bytes_sent_total, bytesSentTotalLabel, true, false},
        {connection_packets_received_total, packetsReceivedTotalLabel, false, false},
        {connection_bytes_received_total, bytesReceivedTotalLabel, true, false},
        {connection_bandwidth_sent_last_second_total, bandwidthSentLastSecLabel, true, true},
        {connection_bandwidth_sent_last_minute_total, bandwidthSentLastMinLabel, true, true},
        {connection_bandwidth_received_last_second_total, bandwidthReceivedLastSecLabel, true, true},
        {connection_bandwidth_received_last_minute_total, bandwidthReceivedLastMinLabel, true, true},
        {connection_filetransfer_bandwidth_sent, filetransferBandwidthSent, true, true},
        {connection_filetransfer_bandwidth_received, filetransferBandwidthReceived, true, true},
    };
    for (const Row& row : rows) {
        if (!read(row.property)) return;
        const QString text = formatByteSize(value, row.binary);
        row.label->setText(row.rate ? perSecond.arg(text) : text);
    }

    if (!read(connection_ping)) return;
    pingLabel->setText(tr("%1 ms").arg(value));

    float loss = 0;
    const unsigned int lossError =
        vmxclient_getServerConnectionVariableAsFloat(m_scHandlerID, connection_packetloss_total, &loss);
    if (lossError != ERROR_ok) {
        failed(lossError);
        return;
    }
    // The loss is read as a fraction and shown as a percentage with two decimals: 0.0125 becomes
    // "1.25 %".
    packetlossLabel->setText(QString::number(static_cast<double>(loss) * 100.0, 'f', 2) + QStringLiteral(" %"));

    if (!read(connection_filetransfer_bytes_received_total)) return;
    filetransferBytesReceived->setText(formatByteSize(value, true));
    if (!read(connection_filetransfer_bytes_sent_total)) return;
    filetransferBytesSent->setText(formatByteSize(value, true));

    // Reached only when no read above has failed. A window already visible is left alone, so later
    // refreshes do not call show() again.
    if (!isVisible()) show();
}

void ServerConnectionInfoDialog::onConnectionLost(uint64 scHandlerID)
{
    if (scHandlerID == m_scHandlerID) close();
}

void ServerConnectionInfoDialog::on_copyServerAddressButton_clicked()
{
    // Copies the label as shown, so the port is included only when it is not the default one.
    QApplication::clipboard()->setText(addressLabel->text());
}

void ServerConnectionInfoDialog::on_copyServerIPButton_clicked() { QApplication::clipboard()->setText(ipLabel->text()); }
