#include "bridgetestserver.h"

#include <QCoreApplication>
#include <QTest>

#include <mutex>

namespace bridgetest {

namespace {

std::mutex& hookMutex()
{
    static std::mutex m;
    return m;
}

TransferStatusHook& transferHook()
{
    static TransferStatusHook hook;
    return hook;
}

TransferStatusDetailHook& detailHook()
{
    static TransferStatusDetailHook hook;
    return hook;
}

void onTransferStatus(anyID transferID, unsigned int status, const char* message, uint64 remoteSize,
                      uint64 scHandlerID)
{
    std::lock_guard<std::mutex> lock(hookMutex());
    if (transferHook()) transferHook()(transferID, status, scHandlerID);
    if (detailHook()) detailHook()(transferID, status, QString::fromUtf8(message ? message : ""), remoteSize, scHandlerID);
}

}  // namespace

void setTransferStatusDetailHook(TransferStatusDetailHook hook)
{
    std::lock_guard<std::mutex> lock(hookMutex());
    detailHook() = std::move(hook);
}

void setTransferStatusHook(TransferStatusHook hook)
{
    std::lock_guard<std::mutex> lock(hookMutex());
    transferHook() = std::move(hook);
}

void createBridge(const QString& logFolder)
{
    qRegisterMetaType<uint64>("uint64");
    qRegisterMetaType<anyID>("anyID");
    EvtConverter::create(nullptr, &onTransferStatus, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         logFolder);
}

ConnectedHandler::ConnectedHandler() = default;

ConnectedHandler::~ConnectedHandler()
{
    if (m_id != 0) {
        vmxclient_stopConnection(m_id, "");
        EvtConverter::destroyServerConnectionHandler(m_id);
    }
    if (m_server) m_server->stop();
}

bool ConnectedHandler::start(const std::function<void(JumpPad*)>& wire)
{
    vmx::loopback::ServerConfig config;
    config.puzzleLevel = 20;
    config.runTimeMs = 240000;
    vmx::loopback::ChannelSpec def;
    def.cid = 1;
    def.name = "Default Channel";
    def.isDefault = true;
    vmx::loopback::ChannelSpec named;
    named.cid = kNamedChannel;
    named.name = kChannelName.toStdString();
    named.order = 1;
    config.channels = {def, named};
    config.otherClients = {{kFakeClient, kNamedChannel, kFakeNickname.toStdString()}};
    if (m_configure) m_configure(config);
    m_server = std::make_unique<vmx::loopback::LoopbackServer>(config);
    m_server->start();

    m_id = EvtConverter::spawnServerConnectionHandler();
    if (m_id == 0) return false;
    QObject::connect(pad(), &JumpPad::onConnectStatusChange, QCoreApplication::instance(),
                     [this](int status, uint) { m_statuses.append(status); }, Qt::QueuedConnection);
    if (wire) wire(pad());
    char* identity = nullptr;
    if (vmxclient_createIdentity(&identity) != 0) return false;
    const unsigned int started = vmxclient_startConnection(m_id, identity, "127.0.0.1", m_server->port(),
                                                           "Bridge Tester", nullptr, 0, "", "", "hw");
    vmxclient_freeMemory(identity);
    if (started != 0) return false;
    return QTest::qWaitFor([this] { return m_statuses.contains(4); }, 60000);
}

bool ConnectedHandler::addQueryClient()
{
    // What a server sends when a query login becomes visible.
    const std::string enter =
        "notifycliententerview cfid=0 ctid=" + std::to_string(kNamedChannel) +
        " reasonid=0 clid=" + std::to_string(kQueryClient) +
        " client_unique_identifier=queryUid+\\/= client_nickname=" + QString(kQueryNickname).replace(' ', "\\s").toStdString() +
        " client_type=1 client_talk_power=" + std::to_string(kQueryTalkPower);
    if (!m_server->sendCommand(enter)) return false;
    return QTest::qWaitFor(
        [this] {
            int type = -1;
            return vmxclient_getClientVariableAsInt(m_id, kQueryClient, client_type, &type) == 0 && type == 1;
        },
        30000);
}

}  // namespace bridgetest
