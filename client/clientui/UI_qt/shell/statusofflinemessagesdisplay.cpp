#include "shell/statusofflinemessagesdisplay.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

#include "foundation/guardedmodal.h"
#include "foundation/uilog.h"
#include "shell/serverstatussource.h"
#include "shell/statusdisplay.h"

#include <vmxclient/vmxclient.h>

StatusOfflineMessagesDisplay::StatusOfflineMessagesDisplay(QWidget* parent, int size) : QWidget(parent) {
    setObjectName(QStringLiteral("StatusOfflineCounterDisplay"));
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("StatusOfflineCounterDisplayLabel"));
    m_label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_label->setPixmap(statusIndicatorPixmap(QStringLiteral("16x16_offline_messages.png"), size));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_label);
    m_showTimer.setSingleShot(true);
    m_showTimer.setInterval(StatusDisplay::kShowDelayMs);
    connect(&m_showTimer, &QTimer::timeout, this, &StatusOfflineMessagesDisplay::showLogDisplay);
    m_showAction = new QAction(tr("Show Offline Messages"), this);
    connect(m_showAction, &QAction::triggered, this, &StatusOfflineMessagesDisplay::onShow);
}

void StatusOfflineMessagesDisplay::setUnreadCount(int count) {
    setToolTip(tr("<p style='white-space:nowrap'>You have <strong>%n</strong> unread offlinemessage(s)</p>", nullptr, count));
}

void StatusOfflineMessagesDisplay::updateFromServerView(const ServerStatusSource* tabs) {
    if (!tabs || !tabs->hasCurrentTab() || tabs->currentStatus() < STATUS_CONNECTION_ESTABLISHED) {
        hide();
        return;
    }
    const anyID own = tabs->ownClientId();
    if (own == 0) return;
    int count = 0;
    const unsigned int error = vmxclient_getClientVariableAsInt(tabs->currentHandlerId(), own, client_unread_messages, &count);
    if (error == 0) {
        if (count > 0) {
            show();
            setUnreadCount(count);
        } else {
            hide();
        }
        return;
    }
    if (error != 0x0702)
        uilog::write(LogLevel_ERROR, QStringLiteral("Error getting unread offline messages: %1").arg(error), QString());
    hide();
}

void StatusOfflineMessagesDisplay::onShow() {
    if (!m_showTimer.isActive()) m_showTimer.start();
}

void StatusOfflineMessagesDisplay::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::RightButton) {
        event->ignore();
        return;
    }
    // On the heap, watched: the window may be deleted while the menu runs
    // (a lost connection, a closed tab or the quit closing it), taking the
    // menu along.
    GuardedModal<QMenu> menu(this);
    menu->addAction(m_showAction);
    menu.exec(event->globalPosition().toPoint());
    event->accept();
}

void StatusOfflineMessagesDisplay::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    onShow();
    event->accept();
}
