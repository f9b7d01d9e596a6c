#include "shell/startupmainwindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

#include "foundation/configlocation.h"
#include "foundation/uilog.h"
#include "shell/serverstatuswidget.h"

#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_callbacks.h>

namespace {
// How often the connection status is looked at (no event bridge here).
constexpr int kPollMs = 250;
// The nickname used when a link names none.
const char* const kDefaultNickname = "VocameshUser";
}  // namespace

// The window's one connection as the status bar sees it.
class StartupMainWindow::Tabs : public ServerStatusSource {
public:
    using ServerStatusSource::ServerStatusSource;
    bool hasCurrentTab() const override { return handler != 0; }
    uint64 currentHandlerId() const override { return handler; }
    int currentStatus() const override { return status; }
    anyID ownClientId() const override { return clientId; }
    QString ownNickname() const override { return nickname; }
    QString identityName() const override { return {}; }

    uint64 handler = 0;
    int status = STATUS_DISCONNECTED;
    anyID clientId = 0;
    QString nickname;
    void changed(int newStatus) {
        status = newStatus;
        emit serverStatusChanged(handler, newStatus);
    }
};

StartupMainWindow::StartupMainWindow(QWidget* parent) : QMainWindow(parent), m_tabs(new Tabs(this)) {
    setWindowTitle(QCoreApplication::applicationName());
    resize(900, 600);

    EventCallbackTable events = {};
    ExtraEventCallbackTable extra = {};
    const QString logFolder = ConfigLocation::configPath() + QStringLiteral("logs");
    QDir().mkpath(logFolder);
    const QByteArray folder = QFile::encodeName(logFolder);
    const QByteArray resources = QFile::encodeName(ConfigLocation::applicationDirPath());
    m_libraryStarted = vmxclient_initClientLib(&events, &extra, LogType_FILE | LogType_CONSOLE, folder.constData(),
                                               resources.constData()) == 0;

    m_text = new QLabel(tr("No server connection."), this);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setTextFormat(Qt::PlainText);
    setCentralWidget(m_text);
    m_status = new ServerStatusWidget(m_tabs, statusBar());
    statusBar()->addPermanentWidget(m_status);

    m_poll = new QTimer(this);
    m_poll->setInterval(kPollMs);
    connect(m_poll, &QTimer::timeout, this, &StartupMainWindow::pollStatus);
    show();
}

StartupMainWindow::~StartupMainWindow() {
    m_poll->stop();
    if (m_tabs->handler) {
        vmxclient_stopConnection(m_tabs->handler, "");
        vmxclient_destroyServerConnectionHandler(m_tabs->handler);
    }
    if (m_libraryStarted) vmxclient_destroyClientLib();
}

void StartupMainWindow::connectWithInfo(const ConnectInfo& info, bool) {
    if (!m_libraryStarted) return;
    if (m_tabs->handler) {
        vmxclient_stopConnection(m_tabs->handler, "");
        vmxclient_destroyServerConnectionHandler(m_tabs->handler);
        m_tabs->handler = 0;
    }
    uint64 handler = 0;
    if (vmxclient_spawnNewServerConnectionHandler(0, &handler) != 0) return;
    char* identity = nullptr;
    if (vmxclient_createIdentity(&identity) != 0) {
        vmxclient_destroyServerConnectionHandler(handler);
        return;
    }
    m_tabs->handler = handler;
    m_tabs->nickname = info.nickname.isEmpty() ? QString::fromLatin1(kDefaultNickname) : info.nickname;
    const QByteArray address = info.address.toUtf8();
    const QByteArray nickname = m_tabs->nickname.toUtf8();
    const QByteArray password = info.serverPassword.toUtf8();
    const QByteArray channelPassword = info.defaultChannelPassword.toUtf8();
    const unsigned int error = vmxclient_startConnection(handler, identity, address.constData(), info.port,
                                                        nickname.constData(), nullptr, 0, channelPassword.constData(),
                                                        password.constData(), "");
    vmxclient_freeMemory(identity);
    if (error != 0) {
        uilog::error(QStringLiteral("Failed to start connection: %1").arg(error));
        return;
    }
    m_text->setText(tr("Connecting to %1:%2").arg(info.address).arg(info.port));
    m_tabs->changed(STATUS_CONNECTING);
    m_poll->start();
}

void StartupMainWindow::connectToBookmark(const QString&) {
    // Bookmarks come with their own subsystem: nothing matches yet.
}

void StartupMainWindow::bringToTop() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    activateWindow();
}

void StartupMainWindow::quit() { QCoreApplication::quit(); }

void StartupMainWindow::pollStatus() {
    if (!m_tabs->handler) return;
    int status = STATUS_DISCONNECTED;
    if (vmxclient_getConnectionStatus(m_tabs->handler, &status) != 0) status = STATUS_DISCONNECTED;
    anyID clientId = 0;
    if (status >= STATUS_CONNECTED && vmxclient_getClientID(m_tabs->handler, &clientId) == 0) m_tabs->clientId = clientId;
    if (status == m_tabs->status) return;
    if (status == STATUS_CONNECTION_ESTABLISHED) m_text->setText(tr("Connected"));
    if (status == STATUS_DISCONNECTED) m_text->setText(tr("Disconnected"));
    m_tabs->changed(status);
}
