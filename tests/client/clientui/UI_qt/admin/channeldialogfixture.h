#pragma once
// The channel dialog on a real server view logged in to the loopback server:
// the own client's rights come from a table the test sets (the permissions
// seam's double), questions from the prompt table, icons from an icon-seam
// double, the colour dialog and the beep from an admin host double.

#include <QHash>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "admin/adminhost.h"
#include "admin/admindialogs.h"
#include "admin/createchanneldialog.h"
#include "channelrightsnames.h"
#include "foundation/configlocation.h"
#include "foundation/uilog.h"
#include "liveviewfixture.h"
#include "treeitem.h"
#include "treemodel.h"
#include "treeview.h"

namespace channeldialog {

// Every permission name the dialog asks for, with an id for the lists.
inline const QStringList& permissionCatalogue()
{
    static const QStringList names = [] {
        QStringList list;
        for (const std::string& name : channelrights::names()) list << QString::fromStdString(name);
        return list;
    }();
    return names;
}
inline unsigned int permissionId(const QString& name)
{
    return static_cast<unsigned int>(permissionCatalogue().indexOf(name) + 1);
}

// Every right of the catalogue granted; the two numeric limits at 10 and a
// large delete delay.
inline QHash<QString, int> allRights()
{
    QHash<QString, int> rights;
    for (const QString& name : permissionCatalogue())
        if (name.startsWith(QLatin1String("b_"))) rights.insert(name, 1);
    rights.insert("i_channel_create_modify_with_codec_maxquality", 10);
    rights.insert("i_channel_create_modify_temp_delete_delay", 100000);
    rights.remove("b_channel_create_modify_with_force_password");
    return rights;
}

class RightsTable : public SvPermissionsManager {
public:
    using SvPermissionsManager::SvPermissionsManager;
    QHash<QString, int> rights;
    int getNeededPermission(const QString& name, bool* known = nullptr) const override
    {
        if (known != nullptr) *known = rights.contains(name);
        return rights.value(name, 0);
    }
    bool permissionIDByName(const QString& name, unsigned int* id) const override
    {
        const unsigned int found = permissionId(name);
        if (found == 0) return false;
        *id = found;
        return true;
    }
    QString getPermissionName(unsigned int id) const override
    {
        if (id == 0 || id > static_cast<unsigned int>(permissionCatalogue().size()))
            return SvPermissionsManager::getPermissionName(id);
        return permissionCatalogue().at(static_cast<int>(id) - 1);
    }
    bool hasNeededPermissions() const override { return true; }
};

// The permission editor's seam: one rights table per connection, readable
// names for the tool tips.
class RightsSeam : public SvPermissions {
public:
    QHash<QString, int> initial = allRights();
    QPointer<RightsTable> last;
    SvPermissionsManager* makeManager(uint64, QObject* parent) override
    {
        auto* table = new RightsTable(parent);
        table->rights = initial;
        last = table;
        return table;
    }
    QString translatePermission(const QString& name) const override { return QStringLiteral("Power <") + name + ">"; }
};

// The icon browser answers with `pick` (0: cancelled); icons above 999 have
// a file of their own.
class IconSeam : public SvFileTransfer {
public:
    quint32 pick = 0;
    int browserOpened = 0;
    QString iconFile;
    QString getIconPath(uint64, quint32 iconID, uint64, int, uint64) const override
    {
        return iconID == 0 ? QString() : iconFile;
    }
    void pickIcon(QWidget*, QWidget*, quint32, std::function<void(quint32)> chosen,
                  std::function<void()> cancelled) override
    {
        ++browserOpened;
        if (pick != 0)
            chosen(pick);
        else
            cancelled();
    }
};

class HostDouble : public AdminHost {
public:
    HostDouble() { AdminHost::setCurrent(this); }
    ~HostDouble() override { AdminHost::setCurrent(nullptr); }
    QColor chooseColor(const QColor&, QWidget*) override { return answer; }
    void beep() override { ++beeps; }
    QColor answer;
    int beeps = 0;
};

// Log lines of the interface, kept while the capture lives.
class LogCapture {
public:
    struct Line {
        int level;
        QString text;
    };
    LogCapture()
    {
        uilog::setObserverForTesting([this](int level, const QString& text, const QString&) {
            lines.append({level, text});
        });
    }
    ~LogCapture() { uilog::setObserverForTesting({}); }
    bool has(int level, const QString& text) const
    {
        for (const Line& line : lines)
            if (line.level == level && (line.text == text || uilog::isAssertionLineOf(line.text, text))) return true;
        return false;
    }
    QList<Line> lines;
};

// What the dialog's one signal carried.
struct Entered {
    uint64 channelID = 0;
    QString name, topic, description;
    bool passwordChanged = false;
    QString password;
    bool permanent = false, semiPermanent = false, isDefault = false;
    uint64 order = 0;
    bool orderLast = false;
    int codec = 0, quality = 0;
    bool maxUnlimited = false;
    int maxClients = 0;
    bool familyInherited = false, familyUnlimited = false;
    int familyMax = 0;
    int talkPower = 0;
    QString phonetic;
    QHash<QString, int> permissions;
    bool unencrypted = false;
    int deleteDelay = 0;
};

// Records every emission of the dialog's signal. The view no longer
// receives it, so nothing reaches the server and the fixture's channels
// stay as configured.
inline std::shared_ptr<QList<Entered>> record(SvChannelDialog* dialog)
{
    auto out = std::make_shared<QList<Entered>>();
    QObject::disconnect(dialog, &SvChannelDialog::createOrEditChannelDataEntered, nullptr, nullptr);
    QObject::connect(dialog, &SvChannelDialog::createOrEditChannelDataEntered, dialog,
                     [out](uint64 id, QString name, QString topic, QString description, bool pwChanged, QString pw,
                           bool permanent, bool semi, bool isDefault, uint64 order, bool last, int codec,
                           int quality, bool maxUnlimited, int maxClients, bool famInherited, bool famUnlimited,
                           int famMax, int talk, QString phonetic, QHash<QString, int> perms, bool unencrypted,
                           int delay) {
                         out->append({id, name, topic, description, pwChanged, pw, permanent, semi, isDefault,
                                      order, last, codec, quality, maxUnlimited, maxClients, famInherited,
                                      famUnlimited, famMax, talk, phonetic, perms, unencrypted, delay});
                     });
    return out;
}

// One connected view for a whole test class, with the doubles above at its
// seams and the real channel dialogs behind the view's admin seam.
class Fixture {
public:
    QTemporaryDir configFolder;
    std::unique_ptr<liveview::LiveView> live;
    std::shared_ptr<RightsSeam> rights = std::make_shared<RightsSeam>();
    std::shared_ptr<IconSeam> icons = std::make_shared<IconSeam>();
    std::shared_ptr<AdminDialogs> dialogs = std::make_shared<AdminDialogs>();
    // Set before connecting to give the tab a real info frame.
    std::shared_ptr<SvServerTabs> serverTabs;

    // Channels beside the live view's own (1 default, 2 with child 3, 4):
    // extra ones in `channels`, added before connecting.
    bool connect(const std::vector<vmx::loopback::ChannelSpec>& extra = {})
    {
        // A settings file of this run's own: the don't-ask-again answers
        // are stored there.
        ConfigLocation::Inputs in;
        const QString folder = configFolder.path() + QLatin1Char('/');
        in.environmentValue = [folder] { return folder; };
        ConfigLocation::setInputsForTesting(in);
        live = std::make_unique<liveview::LiveView>();
        for (const auto& spec : extra) live->config.channels.push_back(spec);
        live->config.extraServerProperties.push_back({"virtualserver_default_temp_channel_delete_delay", "30"});
        ServerViewSeams& s = ServerViewSeams::current();
        s.permissions = rights;
        s.fileTransfer = icons;
        s.adminDialogs = dialogs;
        if (serverTabs) s.serverTabs = serverTabs;
        return live->connect();
    }
    ServerView* view() const { return live->view; }
    uint64 handler() const { return live->handler(); }
    RightsTable* table() const { return static_cast<RightsTable*>(view()->permissionsManager()); }
    // Sets the own rights and tells the view they changed.
    void setRights(const QHash<QString, int>& values)
    {
        table()->rights = values;
        emit view()->clientNeededPermissionsChanged();
    }
    TreeItem* channel(uint64 id) const { return view()->treeModel()->getChannelItem(id); }

    // The dialogs as the view opens them.
    CreateChannelDialog* openCreate()
    {
        view()->onCreateChannelRequest();
        return CreateChannelDialog::getOpenDialog(handler(), 0);
    }
    CreateChannelDialog* openSubChannel(uint64 parent)
    {
        selectChannel(parent);
        view()->onCreateSubChannelRequest();
        return CreateChannelDialog::getOpenDialog(handler(), parent);
    }
    CreateChannelDialog* openSpacer()
    {
        view()->onCreateSpacer();
        return CreateChannelDialog::getOpenDialog(handler(), 0);
    }
    CreateChannelDialog* openEdit(uint64 channelID)
    {
        // The loopback server sends descriptions with the channel list, so
        // the view need not ask for them first.
        if (TreeItem* item = channel(channelID)) item->setDescriptionState(0);
        view()->onEditChannelRequest(channel(channelID));
        return CreateChannelDialog::getOpenDialog(handler(), channelID);
    }
    void selectChannel(uint64 id)
    {
        view()->treeView()->setCurrentIndex(view()->treeModel()->indexOf(channel(id)));
    }
    // Closes every channel dialog of the view.
    void closeDialogs()
    {
        for (CreateChannelDialog* d : view()->findChildren<CreateChannelDialog*>()) delete d;
    }
};

}  // namespace channeldialog
