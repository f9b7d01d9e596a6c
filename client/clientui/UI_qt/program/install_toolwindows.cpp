// The tool windows: the updater with its server-version notice, the style
// sheet inspector, the about box, change log, news pages and server list;
// the URL catcher and its window; the storing of the hotkey push button's
// recordings, and the sound setup pages' device box; the plug-in dialog;
// the client log's buffer and window.
#include "program/install.h"

#include "hotkeys/setup/hotkeypushbutton.h"
#include "serverview/seams/serverviewseams.h"
#include "shell/seams/mainwindowseams.h"
#include "soundsetup/soundsetupseams.h"
#include "servertabs/infoframeservices.h"
#include "servertabs/richtextservices.h"
#include "toolwindows/avatarmanager.h"
#include "toolwindows/devicecombobox.h"
#include "toolwindows/hotkeyrecording.h"
#include "toolwindows/clientlogdata.h"
#include "toolwindows/toolwindowsseams.h"

namespace program {

namespace {

// The info pages' services with the avatar files added.
class AvatarInfoFrameServices : public InfoFrameServices {
public:
    explicit AvatarInfoFrameServices(std::shared_ptr<InfoFrameServices> next) : m_next(std::move(next)) {}
    bool permissionsPresent() const override { return m_next->permissionsPresent(); }
    bool hasPermissionsManager(uint64 h) const override { return m_next->hasPermissionsManager(h); }
    bool channelGroup(uint64 h, uint64 id, InfoGroup* g) const override { return m_next->channelGroup(h, id, g); }
    bool serverGroup(uint64 h, uint64 id, InfoGroup* g) const override { return m_next->serverGroup(h, id, g); }
    bool contact(const QString& uniqueID, InfoContact* entry) const override { return m_next->contact(uniqueID, entry); }
    QString avatarPath(uint64 h, anyID c, const QString& hash) override {
        AvatarManager* manager = AvatarManager::instance(h);
        return manager != nullptr ? manager->getAvatar(c, hash.toUtf8()) : QString();
    }
    QString remoteIconPath(uint64 h, quint64 icon, uint64 item, int type) override {
        return m_next->remoteIconPath(h, icon, item, type);
    }
    QString requestWebImage(const QUrl& url, uint64 h, uint64 channel) override {
        return m_next->requestWebImage(url, h, channel);
    }
    qint64 monotonicMs() const override { return m_next->monotonicMs(); }
    void openLink(const QUrl& url) override { m_next->openLink(url); }

private:
    std::shared_ptr<InfoFrameServices> m_next;
};

// The rich-text views' services with the avatar manager added (its
// avatarAboutToBeDeleted drops their copies of a replaced file).
class AvatarRichTextServices : public RichTextServices {
public:
    explicit AvatarRichTextServices(std::shared_ptr<RichTextServices> next) : m_next(std::move(next)) {}
    QObject* avatarManager(uint64 h) const override { return AvatarManager::instance(h); }
    QStatusBar* statusBar() const override { return m_next->statusBar(); }
    bool animationsPaused() const override { return m_next->animationsPaused(); }
    bool contact(const QString& uniqueID, QString* statusName, QString* customName) const override {
        return m_next->contact(uniqueID, statusName, customName);
    }
    void downloadUrl(const QString& link, bool show) override { m_next->downloadUrl(link, show); }
    QStringList fileChatLinks(const QMimeData* data) const override { return m_next->fileChatLinks(data); }

private:
    std::shared_ptr<RichTextServices> m_next;
};

}  // namespace

void installToolWindows() {
    MainWindowSeams& seams = MainWindowSeams::current();
    seams.updater = std::make_shared<UpdaterProgramSeam>();
    seams.styleSheetHelper = std::make_shared<StyleSheetHelperProgramSeam>();
    seams.toolWindows = std::make_shared<ToolWindowsProgramSeam>();
    seams.clientLog = ClientLogData::createInstance();
    ServerViewSeams::current().toolWindows = std::make_shared<ServerViewToolWindowsProgramSeam>();
    seams.avatars = std::make_shared<AvatarProgramSeam>();
    InfoFrameServices::install(std::make_shared<AvatarInfoFrameServices>(InfoFrameServices::installedServices()));
    RichTextServices::install(std::make_shared<AvatarRichTextServices>(RichTextServices::installedServices()));
    HotkeyPushButton::setRecordingHandler(&HotkeyRecording::onDoneRecording);
    soundsetupseams::setDeviceComboBoxFactory([](QWidget* parent) -> QComboBox* { return new DeviceComboBox(parent); });
}

}  // namespace program
