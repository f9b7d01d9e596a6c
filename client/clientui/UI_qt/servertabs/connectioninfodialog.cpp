#include "connectioninfodialog.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QSpacerItem>
#include <QTabWidget>
#include <QTimerEvent>

#include <vmxclient/vmxclient.h>

#include "bridge/errorcallbacklist.h"
#include "foundation/clienthelpers.h"
#include "foundation/iconmanager.h"
#include "foundation/textformat.h"
#include "foundation/uilog.h"
#include "infoframeservices.h"
#include "richtextservices.h"
#include "seams/svpermissions.h"
#include "serverview.h"
#include "widgets/windowcloseshortcut.h"

QHash<ConnectionInfoDialog::InstanceKey, ConnectionInfoDialog*> ConnectionInfoDialog::m_instances;

namespace {

constexpr int kRefreshMs = 1000;
constexpr int kLogError = 1;
constexpr int kLogWarning = 2;
const QString kChannel = QStringLiteral("ClientUI");
// The own client's month volumes are asked for again after this many refreshes.
constexpr int kMonthVolumeRefreshes = 10;
constexpr int kPacketTypes = 4;
// The avatar beside the statistics is shown at most this large per side.
constexpr int kMaxAvatarSide = 80;
// A quota permission counts whole MiB.
constexpr int kQuotaShift = 20;

// The number of the variant of packet type `type` (0 total, 1 speech,
// 2 keep-alive, 3 control) of a property given by its "_total" number.
int variant(int totalProperty, int type) { return type == 0 ? totalProperty : totalProperty - 4 + type; }

QString takeText(char* text, bool latin1)
{
    const QString out = latin1 ? QString::fromLatin1(text) : QString::fromUtf8(text);
    vmxclient_freeMemory(text);
    return out;
}

}  // namespace

ConnectionInfoDialog::ConnectionInfoDialog(ServerView* view, anyID clientID, const QString& name)
    : ImprovedWidget(nullptr),
      m_serverView(view),
      m_scHandlerID(view->getServerConnectionHandlerID()),
      m_clientID(clientID),
      m_clientName(name)
{
    setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_info.png")));
    nicknameLabel->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);

    connect(view, &ServerView::clientDisconnected, this, &ConnectionInfoDialog::onDisconnected);
    connect(view, &QObject::destroyed, this, &QObject::deleteLater);

    const QIcon copyIcon = IconManager::getIcon(QStringLiteral("16x16_copy.png"));
    copyServerIPButton->setIcon(copyIcon);
    copyClientIPButton->setIcon(copyIcon);

    anyID ownID = 0;
    const unsigned int error = vmxclient_getClientID(m_scHandlerID, &ownID);
    if (error != ERROR_ok) {
        uilog::write(kLogError, QStringLiteral("Error querying own client id in connection info dialog: %1").arg(error),
                     kChannel, m_scHandlerID);
        m_isOwnClient = false;
    } else {
        m_isOwnClient = ownID == m_clientID;
    }
    if (!m_isOwnClient) {
        for (QWidget* w : std::initializer_list<QWidget*>{
                 descriptionServerIPLabel, serverIPLabel, copyServerIPButton, quotaAvailableDownloadLabel,
                 quotaRemainingDownloadLabel, quotaAvailableUploadLabel, label_5, label_6, label_7,
                 quotaRemainingUploadLabel, label_9, line})
            w->hide();
    }
    updateTitle();
    new WindowCloseShortcut(this);

    for (int i = 0; i < kPacketTypes; ++i) buildPacketTypePage(i);
    byPacketTypeInformationTabWidget->setCurrentIndex(0);

    // The connection's avatar service tells when a missing avatar file has
    // arrived; without one there are no avatar files to show.
    if (QObject* avatars = RichTextServices::current().avatarManager(m_scHandlerID))
        connect(avatars, SIGNAL(avatarAvailable(uint64, uint64, short)), this,
                SLOT(onAvatarAvailable(uint64, uint64, short)));
    updateAvatar(QString());
    requestInfo();
    m_refreshTimer.start(kRefreshMs, this);
    restoreGeometry();
}

void ConnectionInfoDialog::buildPacketTypePage(int index)
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 0);
    int column = 1;
    for (const QString& header : {tr("Total"), tr("In"), tr("Out")}) {
        auto* label = new QLabel(header, page);
        QFont italic = label->font();
        italic.setItalic(true);
        label->setFont(italic);
        // Over the right-aligned values, so each header stands above its numbers.
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setObjectName(QStringLiteral("header%1_%2").arg(column).arg(index));
        grid->addWidget(label, 0, column++);
    }
    const QString captions[] = {tr("Packet loss"), tr("Packets transferred"), tr("Bytes transferred"),
                                tr("Bandwidth last second"), tr("Bandwidth last minute")};
    for (int row = 0; row < 5; ++row) grid->addWidget(new QLabel(captions[row], page), row + 1, 0);
    if (index == 0) grid->addWidget(new QLabel(tr("File transfer bandwidth"), page), 6, 0);

    struct Cell {
        QList<QLabel*>* list;
        const char* name;
        int row;
        int column;
        bool retrieving;
    };
    const Cell cells[] = {
        {&m_packetlossTotalLabels, "packetlossTotal", 1, 1, false},
        {&m_packetlossInLabels, "packetlossIn", 1, 2, false},
        {&m_packetlossOutLabels, "packetlossOut", 1, 3, true},
        {&m_packetsInLabels, "packetsIn", 2, 2, false},
        {&m_packetsOutLabels, "packetsOut", 2, 3, true},
        {&m_bytesInLabels, "bytesIn", 3, 2, false},
        {&m_bytesOutLabels, "bytesOut", 3, 3, true},
        {&m_bandwidthLastSecondInLabels, "bandwidthLastSecondIn", 4, 2, false},
        {&m_bandwidthLastSecondOutLabels, "bandwidthLastSecondOut", 4, 3, true},
        {&m_bandwidthLastMinuteInLabels, "bandwidthLastMinuteIn", 5, 2, false},
        {&m_bandwidthLastMinuteOutLabels, "bandwidthLastMinuteOut", 5, 3, true},
        {&m_filetransferBandwidthOutLabels, "filetransferBandwidthOut", 6, 3, false},
        {&m_filetransferBandwidthInLabels, "filetransferBandwidthIn", 6, 2, false},
    };
    for (const Cell& cell : cells) {
        auto* label = new QLabel(cell.retrieving ? tr("Retrieving") : QString(), page);
        // "<list>_<packet type>", so each value can be found by name.
        label->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(cell.name)).arg(index));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(label, cell.row, cell.column);
        cell.list->append(label);
    }
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 7, 0);

    auto widen = [](QLabel* label, const QString& sample) {
        label->setMinimumWidth(static_cast<int>(1.1 * QFontMetrics(label->font()).horizontalAdvance(sample)));
    };
    widen(m_packetlossTotalLabels[index], QStringLiteral("100.00 %"));
    widen(m_bandwidthLastSecondInLabels[index], QStringLiteral("1023 Bytes/s"));
    widen(m_bandwidthLastSecondOutLabels[index], QStringLiteral("1023 Bytes/s"));

    m_tabPages.append(page);
    byPacketTypeInformationTabWidget->insertTab(byPacketTypeInformationTabWidget->count() - 1, page,
                                                packetTypeName(index));
}

ConnectionInfoDialog::~ConnectionInfoDialog()
{
    if (m_scHandlerID != 0 && !m_isOwnClient) {
        const unsigned int error = vmxclient_cleanUpConnectionInfo(m_scHandlerID, m_clientID);
        if (error != ERROR_ok && error != ERROR_invalid_clientid)
            uilog::write(kLogError, QStringLiteral("Error cleaning up connection info: %1").arg(error), kChannel,
                         m_scHandlerID);
    }
    m_instances.remove(m_instanceKey);
    m_refreshTimer.stop();
}

QString ConnectionInfoDialog::packetTypeName(int index)
{
    static const QStringList names = {tr("Total"), tr("Speech"), tr("Keep Alive"), tr("Control")};
    if (index < 0 || index >= names.size()) return tr("Unknown");
    return names.at(index);
}

void ConnectionInfoDialog::showInstance(ServerView* view, anyID clientID, const QString& name)
{
    if (view == nullptr || view->getConnectStatus() == STATUS_DISCONNECTED) return;
    const InstanceKey key(view->getServerConnectionHandlerID(), clientID);
    ConnectionInfoDialog* window = m_instances.value(key);
    if (window == nullptr) {
        window = new ConnectionInfoDialog(view, clientID, name);
        window->m_instanceKey = key;
        m_instances.insert(key, window);
    }
    window->show();
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
}

void ConnectionInfoDialog::refreshInstance(uint64 scHandlerID, anyID clientID)
{
    if (ConnectionInfoDialog* window = m_instances.value(InstanceKey(scHandlerID, clientID))) window->refresh();
}

void ConnectionInfoDialog::detachServerView(uint64 scHandlerID)
{
    for (ConnectionInfoDialog* window : m_instances)
        if (window->m_instanceKey.first == scHandlerID) window->m_serverView = nullptr;
}

void ConnectionInfoDialog::updateTitle()
{
    setWindowTitle(tr("Connection Info - %1").arg(m_clientName));
    nicknameLabel->setText(m_clientName);
}

void ConnectionInfoDialog::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_refreshTimer.timerId()) {
        requestInfo();
        return;
    }
    ImprovedWidget::timerEvent(event);
}

void ConnectionInfoDialog::requestInfo()
{
    if (m_serverView == nullptr) {
        m_refreshTimer.stop();
        return;
    }
    if (m_serverView->getConnectStatus() == STATUS_DISCONNECTED) {
        m_scHandlerID = 0;
        close();
        return;
    }
    const QString returnCode = m_serverView->errorCallbackList()->add(
        [this](const ECBData& data) { onRequestFailed(data); }, false, this);
    if (vmxclient_requestConnectionInfo(m_scHandlerID, m_clientID, returnCode.toUtf8().constData()) != ERROR_ok)
        uilog::write(kLogWarning, QStringLiteral("Error requesting connection info"), kChannel, m_scHandlerID);
    // Another client's values come with the server's answer.
    if (m_isOwnClient) refresh();
}

void ConnectionInfoDialog::onRequestFailed(const ECBData& data)
{
    if (data.error != ERROR_invalid_clientid) return;
    onDisconnected(m_scHandlerID, m_clientID);
    data.errorMessage.clear();
}

void ConnectionInfoDialog::onClientVariablesAnswer(const ECBData& data)
{
    data.errorMessage.clear();
    m_monthBytesDownloaded = getClientVariableAsUInt64(m_scHandlerID, m_clientID, client_month_bytes_downloaded);
    m_monthBytesUploaded = getClientVariableAsUInt64(m_scHandlerID, m_clientID, client_month_bytes_uploaded);
    quotaDownloadedLabel->setText(formatByteSize(m_monthBytesDownloaded, true));
    quotaUploadLabel->setText(formatByteSize(m_monthBytesUploaded, true));
}

void ConnectionInfoDialog::updateQuota()
{
    SvPermissionsManager* permissions = m_serverView ? m_serverView->permissionsManager() : nullptr;
    if (permissions == nullptr) return;
    // A permission the server leaves out of the needed list reads as 0, as
    // the transfers read it: the rows show the quota the program works with.
    const int down = permissions->getNeededPermission(QStringLiteral("i_ft_quota_mb_download_per_client"));
    const int up = permissions->getNeededPermission(QStringLiteral("i_ft_quota_mb_upload_per_client"));
    auto show = [this](int quotaMiB, uint64 used, QLabel* available, QLabel* remaining) {
        if (quotaMiB < 0) {
            available->setText(tr("Unlimited"));
            remaining->setText(tr("Unlimited"));
            return;
        }
        const uint64 quota = static_cast<uint64>(quotaMiB) << kQuotaShift;
        available->setText(formatByteSize(quota, true));
        remaining->setText(used <= quota ? formatByteSize(quota - used, true) : tr("Exceeded"));
    };
    show(down, m_monthBytesDownloaded, quotaAvailableDownloadLabel, quotaRemainingDownloadLabel);
    show(up, m_monthBytesUploaded, quotaAvailableUploadLabel, quotaRemainingUploadLabel);
}

void ConnectionInfoDialog::refresh()
{
    ++m_refreshCount;
    if (!m_clientVariablesRequested) {
        if (m_serverView != nullptr) {
            const QString returnCode = m_serverView->errorCallbackList()->add(
                [this](const ECBData& data) { onClientVariablesAnswer(data); }, true, this);
            if (vmxclient_requestClientVariables(m_scHandlerID, m_clientID, returnCode.toUtf8().constData()) ==
                ERROR_ok)
                m_clientVariablesRequested = true;
        }
    } else if (m_isOwnClient) {
        updateQuota();
        if (m_refreshCount >= kMonthVolumeRefreshes) {
            m_refreshCount = 0;
            m_clientVariablesRequested = false;
        }
    }

    const QString nickname = getClientVariableAsQString(m_scHandlerID, m_clientID, client_nickname);
    if (!nickname.isEmpty() && nickname != m_clientName) {
        m_clientName = markTextDirection(nickname, 0);
        updateTitle();
    }

    if (!readConnectionValues()) return;

    const QString flag = getClientVariableAsQString(m_scHandlerID, m_clientID, client_flag_avatar);
    if (flag != m_avatarFlag) updateAvatar(flag);
}

bool ConnectionInfoDialog::readConnectionValues()
{
    const uint64 h = m_scHandlerID;
    const anyID c = m_clientID;
    auto stop = [h](unsigned int error) {
        uilog::write(kLogWarning, QStringLiteral("Error querying connection info: %1").arg(error), kChannel, h);
        return false;
    };
    const QString retrieving = tr("Retrieving");
    uint64 value = 0;
    double real = 0;
    char* text = nullptr;
    unsigned int error = ERROR_ok;

    if ((error = vmxclient_getConnectionVariableAsUInt64(h, c, connection_connected_time, &value)) != ERROR_ok)
        return stop(error);
    connectedTimeLabel->setText(formatTimeSpan(value / 1000));

    error = vmxclient_getConnectionVariableAsUInt64(h, c, connection_idle_time, &value);
    if (error == ERROR_currently_not_possible)
        idleTimeLabel->setText(retrieving);
    else if (error != ERROR_ok)
        return stop(error);
    else
        idleTimeLabel->setText(formatTimeSpan(value / 1000));

    error = vmxclient_getConnectionVariableAsUInt64(h, c, connection_ping, &value);
    if (error == ERROR_currently_not_possible) {
        pingLabel->setText(tr("Calculating"));
    } else if (error != ERROR_ok) {
        return stop(error);
    } else {
        if ((error = vmxclient_getConnectionVariableAsDouble(h, c, connection_ping_deviation, &real)) != ERROR_ok)
            return stop(error);
        pingLabel->setText(tr("%1 ms %2 %3").arg(value).arg(QChar(0x00B1)).arg(real, 0, 'f', 1));
    }

    if (m_isOwnClient) {
        if ((error = vmxclient_getConnectionVariableAsString(h, c, connection_server_ip, &text)) != ERROR_ok)
            return stop(error);
        const QString ip = takeText(text, true);
        if ((error = vmxclient_getConnectionVariableAsUInt64(h, c, connection_server_port, &value)) != ERROR_ok)
            return stop(error);
        serverIPLabel->setText(ip + QLatin1Char(':') + QString::number(value));
    }

    error = vmxclient_getConnectionVariableAsString(h, c, connection_client_ip, &text);
    if (error == ERROR_currently_not_possible) {
        clientIPLabel->setText(m_isOwnClient ? retrieving : tr("Hidden"));
        copyClientIPButton->setEnabled(false);
    } else if (error != ERROR_ok) {
        return stop(error);
    } else {
        const QString ip = takeText(text, false);
        if ((error = vmxclient_getConnectionVariableAsUInt64(h, c, connection_client_port, &value)) != ERROR_ok)
            return stop(error);
        // Both filled in one pass: the server's address text may hold "%1"
        // or "%2" itself (an IPv6 zone index), which a second pass would
        // take for the port's place.
        clientIPLabel->setText(QStringLiteral("%1:%2").arg(ip, QString::number(value)));
        copyClientIPButton->setEnabled(true);
    }

    const QString lossText = tr("%1 %");
    const QString rateText = tr("%1/s");
    for (int i = 0; i < kPacketTypes; ++i) {
        struct Loss {
            int property;
            QList<QLabel*>* labels;
            bool retrieveOnMissing;
        };
        const Loss losses[] = {{connection_packetloss_total, &m_packetlossTotalLabels, true},
                               {connection_server2client_packetloss_total, &m_packetlossInLabels, false},
                               {connection_client2server_packetloss_total, &m_packetlossOutLabels, true}};
        for (const Loss& loss : losses) {
            error = vmxclient_getConnectionVariableAsDouble(h, c, variant(loss.property, i), &real);
            if (error == ERROR_currently_not_possible && loss.retrieveOnMissing) {
                loss.labels->at(i)->setText(retrieving);
                continue;
            }
            if (error != ERROR_ok) return stop(error);
            loss.labels->at(i)->setText(lossText.arg(real * 100.0, 0, 'f', 2));
        }
        struct Count {
            int property;
            QList<QLabel*>* labels;
            bool binary;
            bool rate;
        };
        const Count counts[] = {
            {connection_packets_received_total, &m_packetsInLabels, false, false},
            {connection_packets_sent_total, &m_packetsOutLabels, false, false},
            {connection_bytes_received_total, &m_bytesInLabels, true, false},
            {connection_bytes_sent_total, &m_bytesOutLabels, true, false},
            {connection_bandwidth_received_last_second_total, &m_bandwidthLastSecondInLabels, true, true},
            {connection_bandwidth_sent_last_second_total, &m_bandwidthLastSecondOutLabels, true, true},
            {connection_bandwidth_received_last_minute_total, &m_bandwidthLastMinuteInLabels, true, true},
            {connection_bandwidth_sent_last_minute_total, &m_bandwidthLastMinuteOutLabels, true, true},
        };
        for (const Count& count : counts) {
            if ((error = vmxclient_getConnectionVariableAsUInt64(h, c, variant(count.property, i), &value)) !=
                ERROR_ok)
                return stop(error);
            const QString shown = formatByteSize(value, count.binary);
            count.labels->at(i)->setText(count.rate ? rateText.arg(shown) : shown);
        }
        if (i == 0) {
            const Count transfers[] = {
                {connection_filetransfer_bandwidth_received, &m_filetransferBandwidthInLabels, true, true},
                {connection_filetransfer_bandwidth_sent, &m_filetransferBandwidthOutLabels, true, true}};
            for (const Count& count : transfers) {
                if ((error = vmxclient_getConnectionVariableAsUInt64(h, c, count.property, &value)) != ERROR_ok)
                    return stop(error);
                count.labels->at(i)->setText(rateText.arg(formatByteSize(value, true)));
            }
        } else {
            m_filetransferBandwidthInLabels[i]->hide();
            m_filetransferBandwidthOutLabels[i]->hide();
        }
    }
    return true;
}

void ConnectionInfoDialog::updateAvatar(const QString& avatarFlag)
{
    char* uid = nullptr;
    if (vmxclient_getClientVariableAsString(m_scHandlerID, m_clientID, client_unique_identifier, &uid) != ERROR_ok)
        return;
    const QString uniqueID = takeText(uid, true);
    InfoContact contact;
    if (InfoFrameServices::current().contact(uniqueID, &contact) && contact.ignoreAvatar) {
        avatarWidget->setVisible(false);
        return;
    }
    const QString flag =
        avatarFlag.isEmpty() ? getClientVariableAsQString(m_scHandlerID, m_clientID, client_flag_avatar) : avatarFlag;
    bool shown = false;
    if (!flag.isEmpty()) {
        // The service starts the download of a missing file and answers
        // empty until it is there (avatarAvailable then comes).
        const QString path = InfoFrameServices::current().avatarPath(m_scHandlerID, m_clientID, flag);
        // Only a regular file is read: a FIFO at the path would block here.
        QPixmap pixmap;
        if (!path.isEmpty() && QFileInfo(path).isFile()) pixmap.load(path);
        if (!pixmap.isNull()) {
            if (pixmap.width() > kMaxAvatarSide || pixmap.height() > kMaxAvatarSide)
                pixmap = pixmap.scaled(kMaxAvatarSide, kMaxAvatarSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            avatarLabel->setPixmap(pixmap);
            shown = true;
        }
    }
    avatarWidget->setVisible(shown);
    m_avatarFlag = flag;
}

void ConnectionInfoDialog::onDisconnected(uint64 scHandlerID, anyID clientID)
{
    if (clientID == 0 && scHandlerID == m_scHandlerID) {
        m_scHandlerID = 0;
        close();
        return;
    }
    if (clientID != m_clientID) return;
    m_refreshTimer.stop();
    for (QLabel* label : findChildren<QLabel*>()) label->setEnabled(false);
}

void ConnectionInfoDialog::onAvatarAvailable(uint64 scHandlerID, uint64 id, short kind)
{
    if (scHandlerID == m_scHandlerID && kind == 2 && static_cast<anyID>(id & 0xFFFF) == m_clientID)
        updateAvatar(QString());
}

void ConnectionInfoDialog::on_copyServerIPButton_clicked() { QApplication::clipboard()->setText(serverIPLabel->text()); }

void ConnectionInfoDialog::on_copyClientIPButton_clicked()
{
    const QString text = clientIPLabel->text();
    const QStringList parts = text.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    QApplication::clipboard()->setText(parts.size() == 2 ? parts.first() : text);
}
