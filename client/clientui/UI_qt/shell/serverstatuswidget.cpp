/*
 * Shows the current tab's connection state as rich text beside an icon that is graded once a
 * second. The timer of PingWidget drives refresh(), which reads ping, deviation and loss from the
 * client library, repaints and emits ping(); that signal makes ServerStatusWidget rebuild its
 * label. Status and tab changes from ServerStatusSource enter through onUpdateCurrentServer(),
 * which sets the text for the state and ends in the same refresh(). Four checkable actions decide
 * what is shown and are stored together as one string of bits.
 */
#include "shell/serverstatuswidget.h"
#include "shell/statusofflinemessagesdisplay.h"

#include <QAction>
#include <QBitArray>
#include <QCursor>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolTip>

#include <cmath>

#include "foundation/bbcodetext.h"
#include "foundation/iconmanager.h"
#include "foundation/textformat.h"
#include "foundation/uilog.h"
#include "shell/serverstatussource.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/settings/settingsdatabasehelper.h"

#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_errors.h>

namespace {

const QString kGroup = QStringLiteral("Application");
const QString kKey = QStringLiteral("StatusDisplay");

// Error codes the ping widget treats as "not connected" and "not yet".
constexpr unsigned int kNotConnected = 0x0702;
constexpr unsigned int kNotPossible = 0x0704;
// Also set by updateConnectionInfo() itself when there is no source or no tab.
constexpr unsigned int kInvalidHandler = 0x0707;

// Tries the suffixes in order and takes the first file that exists. Without one it returns a null
// pixmap, which draws nothing but still fills its place in the image list.
QPixmap loadImage(const QString& baseName) {
    // The icon pack names images without extension.
    for (const char* suffix : {".png", ".svg", ""}) {
        const QString path = IconManager::iconPackPath + baseName + QLatin1String(suffix);
        if (QFileInfo(path).isFile()) return QPixmap(path);
    }
    return QPixmap();
}

}  // namespace

// One decimal for the deviation: 42 and 3.14 give "42 ms ± 3.1".
QString formatPingText(quint64 ping, double deviation) {
    return PingWidget::tr("%1 ms %2 %3").arg(ping).arg(QChar(0x00B1)).arg(deviation, 0, 'f', 1);
}

ServerStatusWidget::ServerStatusWidget(ServerStatusSource* tabs, QWidget* parent) : QWidget(parent), m_tabs(tabs) {
    setObjectName(QStringLiteral("ServerStatusWidget"));
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("ServerStatusLabel"));
    m_pingWidget = new PingWidget(this);
    connect(m_pingWidget, &PingWidget::ping, this, &ServerStatusWidget::onUpdateLabel);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_label);
    layout->addWidget(m_pingWidget);

    if (m_tabs) {
        connect(m_tabs, &ServerStatusSource::serverStatusChanged, this, &ServerStatusWidget::onServerStatusChanged);
        // The tab index is ignored; -1 makes the slot ask the source for the status of whichever
        // tab is current now.
        connect(m_tabs, &ServerStatusSource::tabsModified, this, [this] { onUpdateCurrentServer(-1); });
    }

    const QString stored = SettingsDatabase::instance()->getValue(kGroup, kKey, QString()).toString();
    const QBitArray bits = stringToBitArray(stored);
    auto makeAction = [&](const QString& text, int index, bool byDefault) {
        auto* action = new QAction(text, this);
        action->setCheckable(true);
        // A stored array that is too short leaves the remaining actions at their defaults: with
        // two bits, nickname and identity come from the settings, ping starts off and quality on.
        action->setChecked(index < bits.size() ? bits.testBit(index) : byDefault);
        // triggered() is not emitted by setChecked(), so only a choice by the user writes the
        // settings.
        connect(action, &QAction::triggered, this, &ServerStatusWidget::onContextMenuChanged);
        addAction(action);
        return action;
    };
    m_showNicknameAction = makeAction(tr("Show Nickname"), 0, true);
    m_showIdentityAction = makeAction(tr("Show Identity"), 1, false);
    m_showPingAction = makeAction(tr("Show Ping"), 2, false);
    m_showQualityAction = makeAction(tr("Show Connection Quality"), 3, true);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    m_label->setTextFormat(Qt::RichText);
    // Must come after the four actions and the ping widget are made: it leads to onUpdateLabel(),
    // which reads them all.
    onUpdateCurrentServer(-1);
    m_pingWidget->setVisible(m_showQualityAction->isChecked() || stored.size() < 4);
}

// The position in this list is the bit number in the stored setting, so the order must match the
// indexes given to makeAction in the constructor.
QList<QAction*> ServerStatusWidget::displayActions() const {
    return {m_showNicknameAction, m_showIdentityAction, m_showPingAction, m_showQualityAction};
}

void ServerStatusWidget::setOfflineMessagesDisplay(StatusOfflineMessagesDisplay* display) {
    // Held in a QPointer and not owned: it turns null by itself when the display is deleted.
    m_offlineMessagesDisplay = display;
}

void ServerStatusWidget::onServerStatusChanged(uint64 serverConnectionHandlerID, int status) {
    // Changes in background tabs are ignored, as the label speaks for the current tab only.
    if (m_tabs && serverConnectionHandlerID == m_tabs->currentHandlerId()) onUpdateCurrentServer(status);
}

void ServerStatusWidget::onUpdateCurrentServer(int status) {
    if (!m_tabs || !m_tabs->hasCurrentTab()) {
        m_label->setText(tr("Disconnected"));
    } else {
        if (status == -1) status = m_tabs->currentStatus();
        switch (status) {
        case STATUS_DISCONNECTED: m_label->setText(tr("Disconnected")); break;
        case STATUS_CONNECTING: m_label->setText(tr("Connecting")); break;
        case STATUS_CONNECTED:
            // The label shows rich text and the nickname may come from the
            // server: unescaped, a name such as "<b>x" would be read as markup.
            m_label->setText(tr("Connected as %1, receiving Channel List").arg(escapeHtml(m_tabs->ownNickname(), true)));
            break;
        // The label keeps its previous text during this state.
        case STATUS_CONNECTION_ESTABLISHING: break;
        // onUpdateLabel() asks the source again and writes only if currentStatus() is established
        // there too. If the source lags behind its own signal, the next tick catches up.
        case STATUS_CONNECTION_ESTABLISHED: onUpdateLabel(); break;
        default:
            // The status comes from the library's own connection states, which
            // no server can extend: any other value is a fault of the program.
            uilog::critical(QStringLiteral("Invalid Status in onUpdateCurrentServer %1").arg(status), QString());
            break;
        }
        if (m_offlineMessagesDisplay) m_offlineMessagesDisplay->updateFromServerView(m_tabs);
    }
    // This emits ping() and so runs onUpdateLabel() once more. That slot must not call refresh()
    // itself, or the two would recurse.
    m_pingWidget->refresh();
}

void ServerStatusWidget::onUpdateLabel() {
    // Done before the return below, so the icon can be switched on and off without a connection as
    // well.
    if (m_showQualityAction->isChecked() != m_pingWidget->isVisible())
        m_pingWidget->setVisible(m_showQualityAction->isChecked());
    // The texts of the other states belong to onUpdateCurrentServer(); without this return the
    // tick each second would overwrite them.
    if (!m_tabs || !m_tabs->hasCurrentTab() || m_tabs->currentStatus() != STATUS_CONNECTION_ESTABLISHED) return;

    const bool nickname = m_showNicknameAction->isChecked();
    const bool identity = m_showIdentityAction->isChecked();
    // With nickname "Ann" and identity "Home" the text reads "Connected as Ann, Home", with the
    // identity alone "Connected as Home", with neither just "Connected".
    QString text = (nickname || identity) ? tr("Connected as") : tr("Connected");
    if (nickname) text += QLatin1Char(' ') + escapeHtml(markTextDirection(m_tabs->ownNickname()), true);
    if (identity) {
        text += nickname ? QStringLiteral(", ") : QStringLiteral(" ");
        const QString name = m_tabs->identityName();
        // The default identity's name is escaped too: the label is rich text,
        // and a name holding "<" or "&" would otherwise be shown cut or garbled.
        text += name.isEmpty() ? m_tabs->defaultIdentityName().toHtmlEscaped() : escapeHtml(name, true);
    }
    if (m_showPingAction->isChecked()) {
        // The ping values are those of the last refresh(), which updates them before it emits
        // ping().
        if (m_pingWidget->state() == PingWidget::Valid)
            text += QStringLiteral(" (") + formatPingText(m_pingWidget->pingMs(), m_pingWidget->pingDeviation()) +
                    QLatin1Char(')');
        else
            text += QLatin1Char(' ') + tr("(calculating ping)");
    }
    m_label->setText(text);
}

void ServerStatusWidget::onContextMenuChanged() {
    QBitArray bits(4);
    const QList<QAction*> actions = displayActions();
    // All four bits are written afresh from the actions, not only the one that was clicked.
    for (int i = 0; i < actions.size(); ++i) bits.setBit(i, actions.at(i)->isChecked());
    SettingsDatabase::instance()->setValue(kGroup, kKey, bitArrayToString(bits));
    onUpdateLabel();
}

PingWidget::PingWidget(ServerStatusWidget* owner) : QWidget(owner), m_owner(owner) {
    setObjectName(QStringLiteral("ServerStatusPingWidget"));
    setFixedSize(16, 16);
    m_timer.start(kRefreshMs, this);
    // The order is the image index: 0 disconnected, 1 calculating, then grades 1 to 4 at 2 to 5.
    // The first two match the State values, and imageIndex() relies on this.
    m_pixmaps << loadImage(QStringLiteral("16x16_ping_disconnected")) << loadImage(QStringLiteral("16x16_ping_calculating"));
    for (int grade = 1; grade <= 4; ++grade) m_pixmaps << loadImage(QStringLiteral("16x16_ping_%1").arg(grade));
}

void PingWidget::setValuesForTesting(int state, quint64 ping, double deviation, double loss) {
    // These values last only until the next refresh(), which the running timer also triggers.
    m_state = state;
    m_ping = ping;
    m_pingDeviation = deviation;
    m_packetLoss = loss;
}

void PingWidget::updateConnectionInfo() {
    ServerStatusSource* tabs = m_owner->tabs();
    unsigned int code = 0;
    if (!tabs || !tabs->hasCurrentTab()) {
        code = kInvalidHandler;
    } else if (tabs->currentStatus() == STATUS_DISCONNECTED) {
        code = kNotConnected;
    } else {
        const uint64 handler = tabs->currentHandlerId();
        const anyID client = tabs->ownClientId();
        uint64 ping = 0;
        double deviation = 0, loss = 0;
        code = vmxclient_getConnectionVariableAsUInt64(handler, client, connection_ping, &ping);
        // Each query runs only if the one before succeeded, and the members are set after all
        // three, so a reading never mixes old and new values.
        if (code == 0) code = vmxclient_getConnectionVariableAsDouble(handler, client, connection_ping_deviation, &deviation);
        if (code == 0)
            code = vmxclient_getConnectionVariableAsDouble(handler, client, connection_server2client_packetloss_total, &loss);
        if (code == 0) {
            m_ping = ping;
            m_pingDeviation = deviation;
            m_packetLoss = loss;
            m_state = Valid;
            return;
        }
    }
    // These two codes are ordinary while a connection is down or still has no figures, so they are
    // not logged.
    if (code != kNotConnected && code != kNotPossible)
        uilog::write(LogLevel_WARNING, QStringLiteral("Error querying connection info: %1").arg(code), QString());
    m_ping = 0;
    m_pingDeviation = 0;
    m_packetLoss = 0;
    // Any error other than these two, including "not possible yet", shows as calculating.
    m_state = (code == kNotConnected || code == kInvalidHandler) ? Disconnected : Calculating;
}

// Multiplies three factors that each fall from 1 at zero towards a floor, so the result lies above
// 0 and at most at 1. A factor is halfway to its floor where x^e equals k: about 152 ms of ping
// gives 0.7, about 64 ms of deviation 0.7, and a loss of 0.1 gives 0.5. Ping alone cannot push the
// quality below 0.4, whereas loss has no such floor.
double PingWidget::connectionQuality() const {
    auto factor = [](double x, double floor, double k, double e) {
        return floor + (1.0 - floor) * k / (std::pow(x, e) + k);
    };
    return factor(static_cast<double>(m_ping), 0.4, 68.0, 0.84) * factor(m_pingDeviation, 0.4, 340.0, 1.4) *
           factor(m_packetLoss, 0.0, 0.1, 1.0);
}

int PingWidget::imageIndex() const {
    int index = m_state;
    if (m_state > Calculating) {
        const double q = connectionQuality();
        // A bound belongs to the better grade: 0.7 gives image 4, and exactly 0.75 gives 5.
        index = q < 0.25 ? 2 : q < 0.5 ? 3 : q < 0.75 ? 4 : 5;
    }
    return index;
}

QString PingWidget::toolTipText() const {
    const QString heading = tr("Connection Quality");
    if (m_state == Disconnected) return QStringLiteral("<p>") + heading + QStringLiteral("</p>") + tr("Disconnected");
    if (m_state == Calculating) return QStringLiteral("<p>") + heading + QStringLiteral("</p>") + tr("Calculating...");
    // Quality and loss are fractions and shown as percentages: 0.7 becomes "70%", a loss of 0.025
    // "2.5%".
    return QStringLiteral("<p>") + heading + QStringLiteral(": ") + QString::number(connectionQuality() * 100, 'f', 0) +
           QStringLiteral("%</p><table style=\"margin-top:6px\"><tr><td>") + tr("Ping") + QStringLiteral(": </td><td>") +
           QStringLiteral("%1 ms %2 %3").arg(m_ping).arg(QChar(0x00B1)).arg(m_pingDeviation, 0, 'f', 1) +
           QStringLiteral("</td></tr><tr><td>") + tr("Packet-Loss") + QStringLiteral(": </td><td>") +
           QString::number(m_packetLoss * 100, 'f', 1) + QStringLiteral("%</td></tr></table>");
}

void PingWidget::showConnectionToolTip() {
    QToolTip::showText(QCursor::pos(), toolTipText(), this);
    // Remembered so that refresh() can renew the text of the open tool tip.
    m_toolTipShown = true;
}

void PingWidget::refresh() {
    // The values come first, so the repaint, the tool tip and the receivers of ping() all see the
    // new ones.
    updateConnectionInfo();
    update();
    // Showing it again also moves the tool tip to the present cursor position.
    if (m_toolTipShown) showConnectionToolTip();
    emit ping();
}

bool PingWidget::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        showConnectionToolTip();
        event->accept();
        return true;
    }
    if (event->type() == QEvent::Leave) {
        // Without this reset the next tick would open the tool tip again after the cursor has
        // left.
        m_toolTipShown = false;
        return false;
    }
    return QWidget::event(event);
}

void PingWidget::paintEvent(QPaintEvent*) {
    if (m_pixmaps.isEmpty()) return;
    // The limit keeps the index inside the list should it ever hold fewer images than there are
    // grades.
    const int index = qMin(imageIndex(), static_cast<int>(m_pixmaps.size()) - 1);
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_pixmaps.at(index));
}

void PingWidget::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_timer.timerId())
        refresh();
    else
        QWidget::timerEvent(event);
}
