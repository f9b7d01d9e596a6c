// The info frame's pages against the real library and the loopback server:
// the built-in pages as exact HTML, the template pages, the countdown, the
// client page's groups and avatar, description images that name paths
// outside the cache, and the rendering of a page.
#include <map>
#include <stdexcept>

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

#include "shell/linkopener.h"
#include "channelfilestore.h"
#include "httpimageserver.h"
#include "liveviewfixture.h"

#include "foundation/bbcodetext.h"
#include "foundation/configlocation.h"
#include "foundation/filehelpers.h"
#include "foundation/remoteimagefetcher.h"
#include "imagecachefile.h"
#include "imagelink.h"
#include "infoframe.h"
#include "infoframepanel.h"
#include "infoframeservices.h"
#include "foundation/infolimits.h"
#include "pluginsupport.h"
#include "foundation/textformat.h"
#include "foundation/uilog.h"
#include "treeitem.h"
#include "treemodel.h"

using namespace liveview;

namespace {

// Makes the view under test build the real info frame: makeInfoFrame returns an InfoFramePanel for
// the asked connection and parent. start() installs this class as the server tabs seam, then finds
// the finished frame among the view's children.
class FrameTabs : public SvServerTabs {
public:
    SvInfoFrame* makeInfoFrame(uint64 scHandlerID, QWidget* parent) override {
        return InfoFramePanel::create(scHandlerID, parent);
    }
};

// Groups, contacts and avatars as a test sets them; every web image asked
// for is recorded.
class FakeServices : public InfoFrameServices {
public:
    // Keyed by group id. The connection handler is ignored in the lookups, so the same groups
    // answer for whichever connection asks. A test can fill the maps after start(), as long as it
    // does so before it shows the page.
    QMap<uint64, InfoGroup> serverGroups;
    QMap<uint64, InfoGroup> channelGroups;
    QMap<QString, InfoContact> contacts;
    QString avatar;
    // One entry per request in the order asked, repeats included. Its size therefore also serves
    // as a count of page builds for a page with one web image, which
    // fetcherRedrawsOnlyTheShownPage relies on.
    QList<QUrl> webImages;
    // Maps the address as text to a local file. An address that is not in the map yields a null
    // string, which stands for "no copy yet"; a test that wants the picture shown must insert the
    // path before the page is built.
    QMap<QString, QString> webCache;
    QList<QUrl> opened;
    // The clock in milliseconds as the frame sees it. It stands still until a test moves it, so
    // the ten-second rules for broken images are crossed by adding 10001 here and firing the timer
    // by hand, not by waiting.
    qint64 now = 1000000;

    // Whether the permission service exists, and whether it has a manager
    // for the connection.
    bool permissions = true;
    bool manager = true;

    bool permissionsPresent() const override { return permissions; }
    bool hasPermissionsManager(uint64) const override { return manager; }
    // On an unknown id the answer is false and *g is left as the caller had it. The other two
    // lookups below, serverGroup and contact, keep the same rule.
    bool channelGroup(uint64, uint64 id, InfoGroup* g) const override {
        if (!channelGroups.contains(id)) return false;
        *g = channelGroups.value(id);
        return true;
    }
    bool serverGroup(uint64, uint64 id, InfoGroup* g) const override {
        if (!serverGroups.contains(id)) return false;
        *g = serverGroups.value(id);
        return true;
    }
    bool contact(const QString& uid, InfoContact* c) const override {
        if (!contacts.contains(uid)) return false;
        *c = contacts.value(uid);
        return true;
    }
    QString avatarPath(uint64, anyID, const QString&) override { return avatar; }
    // Records first, then looks in webCache, so a request that is answered from the cache counts
    // as well. Nothing is fetched here, and the connection and channel are not looked at.
    QString requestWebImage(const QUrl& url, uint64, uint64) override {
        webImages.append(url);
        return webCache.value(url.toString());
    }
    qint64 monotonicMs() const override { return now; }
    void openLink(const QUrl& url) override { opened.append(url); }
};

// The program folder (styles, graphics) and the configuration folder (the
// server caches) of the run.
struct Folders {
    QTemporaryDir app;
    QTemporaryDir config;
    // Points the folder lookups of ConfigLocation at the two temporary folders. The lambdas
    // capture the path strings by value because they are called long after this constructor has
    // returned. Both paths end in a slash, which the plain folder names of QTemporaryDir do not
    // have.
    Folders() {
        ConfigLocation::Inputs in;
        const QString appPath = app.path() + "/";
        const QString configPath = config.path() + "/";
        in.environmentValue = [configPath] { return configPath; };
        in.arguments = [] { return QStringList(); };
        in.recordFolder = [configPath](ConfigLocation::RecordScope) { return configPath; };
        in.applicationDir = [appPath] { return appPath; };
        in.homeConfigPath = [configPath] { return configPath; };
        ConfigLocation::setInputsForTesting(in);
        // The folders must exist before writeTemplate runs: opening a file for writing creates the
        // file but not the folder it lies in.
        QDir().mkpath(app.path() + "/styles/default");
        QDir().mkpath(app.path() + "/gfx/default");
    }
    // Truncates, so a later call for the same name replaces the whole template. A failed QVERIFY
    // leaves just this helper: the test is marked as failed, yet the caller goes on with its next
    // line.
    void writeTemplate(const QString& name, const QString& text) const {
        QFile f(app.path() + "/styles/default/" + name);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }
    void removeTemplates() const {
        // The result of the removal is ignored because a missing file is the normal case.
        // QFile::remove does not take away a folder, so a test that puts a folder under one of
        // these names has to remove it itself.
        for (const char* n : {"serverinfo.tpl", "channelinfo.tpl", "clientinfo.tpl"})
            QFile::remove(app.path() + "/styles/default/" + n);
    }
};

Folders& folders() {
    // Built at the first call and shared by all tests of the run. Files left in the cache or the
    // styles folder are therefore still there for the next test, which is why init() removes the
    // templates and several tests delete the cached picture first.
    static Folders f;
    return f;
}

// The expected HTML of one table row. Label and value go in as they are, so a caller writes them
// already escaped, for instance with &nbsp; for the spaces in a name.
QString row(const QString& label, const QString& value) {
    return "<tr><td><b>" + label + "</b></td><td>" + value + "</td></tr>";
}

// Ids of the channels that tests add. The numbers are also written out as text elsewhere: 5 in the
// command sent by countdown(), 20 in kPicLink and picFile(). A change here has to be made there
// too.
constexpr uint64 kTemp = 5, kCodecBase = 20;

// The one status that deliver() turns into transferCompleted. Whatever else the library reports
// goes out as transferFailed.
constexpr unsigned int kTransferComplete = 0x0811;

// The main window's part in the transfers that are not its own: the
// library's final status of one becomes transferCompleted or
// transferFailed, on the UI thread.
class TransferEnds : public QObject {
    Q_OBJECT

public:
    // The status is noted before a signal goes out, so a slot run by that signal, and a test
    // waiting for its effect, already find it in the list. Failures are noted as well, which lets
    // failedTransferBrokenThenAskedAgain check that no success was among them.
    void deliver(anyID transferID, unsigned int status) {
        statuses.append(status);
        if (status == kTransferComplete) {
            emit transferCompleted(transferID);
            return;
        }
        // Passed by reference so that a directly connected slot can set it. The answer is not used
        // here.
        bool handled = false;
        emit transferFailed(transferID, handled);
    }
    QList<unsigned int> statuses;

signals:
    void transferCompleted(anyID transferID);
    void transferFailed(anyID transferID, bool& handled);
};

}  // namespace

// Each test, and each data row of it, runs between init() and cleanup() and starts its own server
// and view. What outlives a test is the pair of folders and the process-wide library. Data that a
// page reads comes from three places: the server's configuration, the fake services and the
// templates in the program folder.
class TstInfoFramePages : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<LiveView> live;
    std::shared_ptr<FakeServices> services;
    std::shared_ptr<vmx::loopback::ChannelFileStore> files;
    // The library's transfer hook holds a bare pointer to this object, so it may be destroyed only
    // after the hook has been cleared; cleanup() keeps that order.
    std::unique_ptr<TransferEnds> ends;
    // Found as a child of the view, not owned here. It is valid from a successful start() until
    // cleanup() resets live.
    InfoFrame* frame = nullptr;

    // Set when the last start found the server's port taken.
    bool portTaken = false;
    // Starts a fresh view on a loopback server and sets frame. False means that the port was taken
    // (portTaken is then true), that the connection failed, or that the view has no frame bound to
    // it. The configure callback runs before the connection, so it can still change channels, port
    // and properties.
    bool start(const std::function<void(ServerConfig&)>& configure = {}) {
        live = std::make_unique<LiveView>();
        // Has to be in place before connect(), since the frame is looked up right afterwards among
        // the children of the view that was built with this seam.
        ServerViewSeams::current().serverTabs = std::make_shared<FrameTabs>();
        // The values behind the server page's expected rows, for example 3 clients of 32 and 93784
        // seconds of uptime. The tests' callbacks walk this list and replace the value of a
        // matching key; they do not add keys. A property that such a loop should change must
        // therefore be listed here.
        live->config.extraServerProperties = {
            {"virtualserver_unique_identifier", kServerUid.toStdString()},
            {"virtualserver_platform", "Linux"},
            {"virtualserver_clientsonline", "3"},
            {"virtualserver_queryclientsonline", "1"},
            {"virtualserver_channelsonline", "4"},
            {"virtualserver_maxclients", "32"},
            {"virtualserver_reserved_slots", "0"},
            {"virtualserver_uptime", "93784"},
            {"virtualserver_client_connections", "77"},
            {"virtualserver_query_client_connections", "5"},
        };
        // Runs after the defaults are set, so a test's values win over them.
        if (configure) configure(live->config);
        // A loopback server that cannot bind its port (a fixed one that
        // another program on this machine holds) throws: that is a failed
        // start, which a test on a fixed port skips.
        portTaken = false;
        try {
            // A connection that merely fails returns false with portTaken still false. Callers can
            // thus tell a real failure from a port that is in use.
            if (!live->connect()) return false;
        } catch (const std::runtime_error&) {
            portTaken = true;
            return false;
        }
        frame = live->view->findChild<InfoFrame*>();
        return frame != nullptr && frame->serverView() == live->view;
    }
    void setServerProperty(const std::string& key, const std::string& value) {
        for (auto& p : live->config.extraServerProperties)
            if (p.first == key) p.second = value;
    }
    // Channel 20 links "/pic.png" of the server's file store; the frame
    // follows the test's transfer ends. *pic: the path of the cached copy.
    bool startWithStore(QString* pic);
    // Both lookups give a null pointer while the tree has no such item. After a scripted join the
    // client turns up some time later, so tests wait on client(id) != nullptr before they pass the
    // result to the frame.
    TreeItem* channel(uint64 id) const { return live->view->treeModel()->getChannelItem(id); }
    TreeItem* client(anyID id) const { return live->view->treeModel()->getClientItem(id); }
    // Shows the page of kind `shown` (0 server, 1 channel, 2 client) for one
    // number that a client also carries: the server page keeps the handler
    // id, the other pages kOther. *same: that number.
    bool showPageOfSharedNumber(int shown, anyID* same) {
        *same = shown == 0 ? static_cast<anyID>(live->handler()) : static_cast<anyID>(kOther);
        const anyID id = *same;
        // The client is joined just when nobody carries the number yet: the handler id used for
        // the server page may already be the id of a connected client. With kOther the same number
        // is a channel id and a client id at once, which is the clash the callers want to test.
        if (client(id) == nullptr) {
            if (!live->server->scriptJoin({id, kOther, "Same Number"})) return false;
            if (!QTest::qWaitFor([&] { return client(id) != nullptr; }, kLiveWaitMs)) return false;
        }
        if (shown == 0)
            frame->showServerInfo(live->handler(), 0);
        else if (shown == 1)
            frame->showChannelInfo(live->handler(), channel(kOther));
        else
            frame->showClientInfo(live->handler(), client(id));
        // Confirms that the frame kept this number and this kind. Without the check, a later "not
        // redrawn" could pass simply because the wrong page was showing.
        return frame->itemID() == uint64(id) && frame->itemType() == shown;
    }

private slots:
    void initTestCase() {
        // The folder inputs are set before Process::get() is called, so whatever reads the folders
        // from there on gets the temporary ones.
        folders();
        Process::get();
    }
    void init() {
        services = std::make_shared<FakeServices>();
        // Installed before a test calls start(), so the frame finds these services from its first
        // page on. A test may install others in their place, as webImagesThroughLocalHttp does, if
        // it does so before its own start().
        InfoFrameServices::install(services);
        // The template folder is shared by the whole run. A template left by the test before would
        // replace the built-in page in this one.
        folders().removeTemplates();
        files = std::make_shared<vmx::loopback::ChannelFileStore>();
        ends = std::make_unique<TransferEnds>();
        // The library may call the hook on a thread of its own. The queued call moves the status
        // to the thread that e lives in, where deliver() can emit signals to the frame. The
        // captured pointer is not owned by the hook.
        bridgetest::setTransferStatusHook([e = ends.get()](anyID id, unsigned int status, uint64) {
            QMetaObject::invokeMethod(e, [e, id, status] { e->deliver(id, status); }, Qt::QueuedConnection);
        });
    }
    void cleanup() {
        // The view goes first, while the services, the hook and the transfer signals it may still
        // use while closing down are in place. The remaining steps take those away.
        live.reset();
        frame = nullptr;
        InfoFrameServices::install(nullptr);
        // No library thread calls the hook once it is reset.
        bridgetest::setTransferStatusHook({});
        // Destroyed after the hook is cleared. Queued calls that were already posted to the object
        // are dropped by Qt when it is destroyed, so a late status does no harm.
        ends.reset();
        files.reset();
        // Not all tests create the fetcher, hence the check for null.
        if (RemoteImageFetcher::m_instance != nullptr) RemoteImageFetcher::destroyInstance();
    }

    void serverPage_data();
    void serverPage();
    void serverTemplate_data();
    void serverTemplate();
    void serverPagesKeepWideCounts_data();
    void serverPagesKeepWideCounts();
    void unreadableTemplateWarnsAndBuildsThePage_data();
    void unreadableTemplateWarnsAndBuildsThePage();
    void refreshLinks();
    void channelEstimate_data();
    void channelEstimate();
    void channelRows();
    void channelPagePluginRows();
    void countdown();
    void channelPageFollowsClientsLeaving();
    void channelTemplateAndImageSizes();
    void channelTemplateOrderKeepsAWideChannelID();
    void clientPage();
    void inheritedChannelNameIsText();
    void clientTemplateGroups_data();
    void clientTemplateGroups();
    void clientTemplateKeepsWideIds();
    void clientPageShowsLateTalkRequest();
    void clientAvatarSizes();
    void iconArrivalRedrawsOnlyAClientPage_data();
    void iconArrivalRedrawsOnlyAClientPage();
    void clientPagePermissionsAssertion_data();
    void clientPagePermissionsAssertion();
    void hostileImageLinks_data();
    void hostileImageLinks();
    void onlyWebImagesReachFetcher();
    void linksOpenOnlyWebAndServer();
    void renderedPage_data();
    void renderedPage();
    void imageDownloadRequested();
    void cachedImageCheckedAndBroken();
    void fileInfoAnswers_data();
    void fileInfoAnswers();
    void cacheFileAcrossConnections_data();
    void cacheFileAcrossConnections();
    void imageDownloadedAndShown();
    void emptyCachedCopyFetchedAgain();
    void changedFileFetchedAgain_data();
    void changedFileFetchedAgain();
    void failedTransferBrokenThenAskedAgain();
    void oversizedDownloadHalted();
    void webImagesThroughLocalHttp();
    void fetchedWebImageShownWithoutRedraw_data();
    void fetchedWebImageShownWithoutRedraw();
    void fetcherRedrawsOnlyTheShownPage_data();
    void fetcherRedrawsOnlyTheShownPage();
    void pluginInfoUpdateRedrawsTheShownPage_data();
    void pluginInfoUpdateRedrawsTheShownPage();
    void arrivedImageRedrawsTheShownPage_data();
    void arrivedImageRedrawsTheShownPage();
};

// Expected behaviour of the delay argument: 7 gives an inactive link at first and a timer of 5000
// ms, not 7000; -3 gives an active link and 3000 ms; 0 gives an active link and an interval of 0.
// The second row also turns on the reserved slots.
void TstInfoFramePages::serverPage_data() {
    QTest::addColumn<int>("delay");
    QTest::addColumn<int>("reserved");
    QTest::addColumn<bool>("active");
    QTest::addColumn<int>("timerMs");
    QTest::newRow("delay 7, reserved 0") << 7 << 0 << false << 5000;
    QTest::newRow("delay -3, reserved 2") << -3 << 2 << true << 3000;
    QTest::newRow("delay 0") << 0 << 0 << true << 0;
}

void TstInfoFramePages::serverPage() {
    QFETCH(int, delay);
    QFETCH(int, reserved);
    QFETCH(bool, active);
    QFETCH(int, timerMs);
    QVERIFY(start([&](ServerConfig& c) {
        for (auto& p : c.extraServerProperties)
            if (p.first == "virtualserver_reserved_slots") p.second = std::to_string(reserved);
    }));
    frame->showServerInfo(live->handler(), delay);
    const QString port = QString::number(live->server->port());
    // The page is compared as a whole, so the order of rows, the attributes and the spacing are
    // all fixed by this text. Any change to the built-in server page needs the same change here.
    QString html = "<style type=\"text/css\">td {padding-right:1em;}</style><table cellspacing=\"0\" cellpadding=\"0\">";
    html += row("Name:", "Loopback&nbsp;Server");
    html += row("Address:", "127.0.0.1:" + port);
    // Version and uptime pass through versionWithBuildDate and formatTimeSpan, the shared
    // formatting helpers. The test checks that the page uses them with these arguments, not what
    // their text looks like.
    html += row("Version:", versionWithBuildDate("3.0.0 [Build: 1500000000]") + " on Linux");
    html += row("License:", "Unknown");
    html += row("Uptime:", formatTimeSpan(93784, true, false));
    html += row("Current Channels:", "4");
    html += "<tr title=\"Total Client Connections: 77\"><td><b>Current Clients:</b></td><td>3 / 32";
    // With 2 reserved slots the cell reads "3 / 32 (-2 reserved)": the maximum stays 32 and the
    // reserved slots are named beside it. With 0 the bracket is left out.
    if (reserved > 0) html += " (<span style=\"color:red\">-2 reserved</span>)";
    html += "</td></tr>";
    html += "<tr title=\"Total ServerQuery Connections: 5\"><td><b>Current Queries:</b></td><td>1 / 32</td></tr>";
    html += "</table><p><img src=\"iconpath:16x16_check_update.png\" height=\"12\" width=\"12\" alt=\"\">&nbsp;";
    // The two states of the link differ in the address as well as in the colour. The address with
    // underscores is the one that onLinkClicked ignores; refreshLinks() checks that.
    html += active ? "<a href=\"UpdateServerInfo\">"
                   : "<a style=\"color:gray;text-decoration:underline;\" href=\"_UpdateServerInfo_\">";
    html += "Refresh</a></p>";
    QCOMPARE(frame->lastHtml(), html);
    QCOMPARE(frame->itemType(), 0);
    QCOMPARE(frame->itemID(), live->handler());
    QVERIFY(frame->isRefreshTimerActive());
    QCOMPARE(frame->refreshIntervalMs(), timerMs);
    // The timer's tick makes the link active and stops itself.
    frame->fireRefreshTimerForTesting();
    // Holds for all rows: the one that began with the inactive link has it active now, and the
    // others keep it.
    QVERIFY(frame->lastHtml().contains("<a href=\"UpdateServerInfo\">"));
    QVERIFY(!frame->isRefreshTimerActive());
}

// Port 9987 is expected to come out as 0, while 9988 is printed as it is. The texts here leave out
// the space before "free"; the comparison at the end of the test puts it in.
void TstInfoFramePages::serverTemplate_data() {
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("reserved");
    QTest::addColumn<QString>("html");
    QTest::newRow("9987, no reserved") << 9987 << 0 << "127.0.0.1|0|free|[UpdateServerInfoA]";
    QTest::newRow("9988, 2 reserved") << 9988 << 2 << "127.0.0.1|9988|2 reserved|[UpdateServerInfoA]";
}

void TstInfoFramePages::serverTemplate() {
    QFETCH(int, port);
    QFETCH(int, reserved);
    QFETCH(QString, html);
    folders().writeTemplate("serverinfo.tpl",
                            "<!-- a comment\n%%SERVER_NAME%%never\n-->\n"
                            "%%SERVER_ADDRESS%%|%%SERVER_PORT%%|\n"
                            "%%?SERVER_NO_RESERVED_SLOTS%%free\n%%?SERVER_RESERVED_SLOTS%% reserved\n"
                            "|[%%?SERVER_REFRESH_ACTIVE%%A]\n[%%?SERVER_REFRESH_INACTIVE%%I]\n");
    // These rows need a fixed port because the number itself is under test. The result is kept in
    // a variable so that a taken port can skip the row instead of failing it.
    const bool ok = start([&](ServerConfig& c) {
        c.port = static_cast<uint16_t>(port);
        for (auto& p : c.extraServerProperties)
            if (p.first == "virtualserver_reserved_slots") p.second = std::to_string(reserved);
    });
    // Skips for a taken port alone. Any other failed start reaches the check below and fails.
    if (!ok && portTaken) QSKIP("the fixed port is taken on this machine");
    QVERIFY(ok);
    frame->showServerInfo(live->handler(), 0);
    // The free-slot key is a single space.
    QCOMPARE(frame->lastHtml(), QString(html).replace("|free", reserved == 0 ? "| free" : "|free"));
}

// The counts and slots are unsigned 32-bit values of the server: from 2^31
// on, both the built-in page and a template still show the numbers sent.
void TstInfoFramePages::serverPagesKeepWideCounts_data() {
    // The values are at or above 2^31. Read as signed 32-bit numbers, 4294967295 would show as -1
    // and 3000000000 as -1294967296. The minus in "-2147483650 reserved" is the one the page
    // always writes before the reserved slots, not the result of an overflow, which would give
    // -2147483646 here.
    QTest::addColumn<bool>("useTemplate");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("page") << false
                          << QStringList{"<b>Current Channels:</b></td><td>4294967295</td>",
                                         "<b>Current Clients:</b></td><td>3000000000 / 3000000001 "
                                         "(<span style=\"color:red\">-2147483650 reserved</span>)",
                                         "<b>Current Queries:</b></td><td>2147483648 / 3000000001</td>"};
    QTest::newRow("template") << true << QStringList{"3000000000|2147483648|4294967295|3000000001|2147483650|"};
}

void TstInfoFramePages::serverPagesKeepWideCounts() {
    QFETCH(bool, useTemplate);
    QFETCH(QStringList, expected);
    if (useTemplate)
        folders().writeTemplate("serverinfo.tpl",
                                "%%SERVER_CLIENTS_ONLINE%%|%%SERVER_QUERYCLIENTS_ONLINE%%|%%SERVER_CHANNELS_ONLINE%%|"
                                "%%SERVER_MAXCLIENTS%%|%%SERVER_RESERVED_SLOTS%%|\n");
    QVERIFY(start([](ServerConfig& c) {
        // Replaces the five counts and leaves the other properties as start() set them.
        const std::map<std::string, std::string> wide = {{"virtualserver_clientsonline", "3000000000"},
                                                         {"virtualserver_queryclientsonline", "2147483648"},
                                                         {"virtualserver_channelsonline", "4294967295"},
                                                         {"virtualserver_maxclients", "3000000001"},
                                                         {"virtualserver_reserved_slots", "2147483650"}};
        for (auto& p : c.extraServerProperties)
            if (const auto it = wide.find(p.first); it != wide.end()) p.second = it->second;
    }));
    frame->showServerInfo(live->handler(), 0);
    const QString out = frame->lastHtml();
    // Looks for the parts with the counts instead of comparing whole pages, so one loop serves the
    // built-in page and the template. A failure prints the complete page.
    for (const QString& part : expected) QVERIFY2(out.contains(part), qPrintable(out));
}

// A template path that exists but is no readable file (here a folder) is
// reported and the built-in page is shown, on each of the three pages.
void TstInfoFramePages::unreadableTemplateWarnsAndBuildsThePage_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("builtInRow");
    QTest::newRow("server") << 0 << "serverinfo.tpl" << "<b>Name:</b>";
    QTest::newRow("channel") << 1 << "channelinfo.tpl" << "<b>Channel:</b>";
    QTest::newRow("client") << 2 << "clientinfo.tpl" << "<b>Name:</b>";
}

void TstInfoFramePages::unreadableTemplateWarnsAndBuildsThePage() {
    QFETCH(int, page);
    QFETCH(QString, file);
    QFETCH(QString, builtInRow);
    // A folder named like the template file: the path exists, but opening it for reading as a file
    // fails.
    const QString folder = folders().app.path() + "/styles/default/" + file;
    QVERIFY(QDir().mkpath(folder));
    QStringList warnings;
    // Set before start() so that no warning is missed. The lambda refers to the local list, so the
    // observer has to be taken away again before the function can return.
    uilog::setObserverForTesting([&warnings](int level, const QString& text, const QString& channel) {
        if (level == LogLevel_WARNING && channel == QLatin1String("ClientUI")) warnings << text;
    });
    // The result is held back and checked after the observer and the folder are gone. A QVERIFY
    // here would return at once and leave both behind for the next test.
    const bool ok = start();
    if (ok && page == 0) frame->showServerInfo(live->handler(), 0);
    if (ok && page == 1) frame->showChannelInfo(live->handler(), channel(kOther));
    if (ok && page == 2) frame->showClientInfo(live->handler(), client(kStranger));
    uilog::setObserverForTesting({});
    // init() removes templates with QFile::remove, which does not work on a folder. Left in place,
    // it would make later tests warn, and keep them from writing their own template.
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(ok);
    // The same wording, "channel info template", is expected for all three pages, not just for the
    // channel's.
    QVERIFY2(warnings.contains(QStringLiteral("Failed to open channel info template for reading")),
             qPrintable(warnings.join('\n')));
    QVERIFY2(frame->lastHtml().contains(builtInRow), qPrintable(frame->lastHtml()));
}

void TstInfoFramePages::refreshLinks() {
    QVERIFY(start());
    // The connection itself may already have asked for the server's variables, so the test
    // compares against the count so far and not against zero.
    const int before = static_cast<int>(live->commands("servergetvariables").size());
    // The inactive form of the refresh link. A click on it must neither open anything nor send a
    // command to the server.
    frame->onLinkClicked(QUrl("_UpdateServerInfo_"));
    QVERIFY(services->opened.isEmpty());
    QCOMPARE(static_cast<int>(live->commands("servergetvariables").size()), before);
    // A preview keeps the page; the frame's item still follows the request.
    frame->showChannelInfo(live->handler(), channel(kDefault));
    frame->setChannelDescriptionPreview(channel(kDefault), "preview [b]text[/b]");
    const QString shown = frame->lastHtml();
    QVERIFY(shown.contains("preview <b>text</b>") || shown.contains("preview"));
    // While the preview is on, the request changes what the frame counts as its item but not the
    // HTML: itemType() is 0 although the channel preview is still displayed.
    frame->showServerInfo(live->handler(), 0);
    QCOMPARE(frame->itemType(), 0);
    QCOMPARE(frame->lastHtml(), shown);
    // A null item ends the preview. The item type stays with the request made during the preview,
    // so the frame does not fall back to the channel.
    frame->setChannelDescriptionPreview(nullptr, QString());
    QCOMPARE(frame->itemType(), 0);
    QVERIFY(!frame->previewActive());
}

// One codec per row, at the lowest, a middle and the highest of the qualities used here. The
// estimate is an exact text with two decimals, so a change in how it is calculated or rounded
// shows up as a failure.
void TstInfoFramePages::channelEstimate_data() {
    QTest::addColumn<int>("codec");
    QTest::addColumn<int>("quality");
    QTest::addColumn<QString>("codecName");
    QTest::addColumn<int>("shownQuality");
    QTest::addColumn<QString>("estimate");
    QTest::newRow("speex nb 0") << 0 << 0 << "Speex Narrowband" << 0 << "2.49 KiB/s";
    QTest::newRow("opus voice 6") << 4 << 6 << "Opus Voice" << 6 << "5.71 KiB/s";
    QTest::newRow("celt 10") << 3 << 10 << "CELT Mono" << 10 << "13.92 KiB/s";
    QTest::newRow("opus music 10") << 5 << 10 << "Opus Music" << 10 << "11.87 KiB/s";
}

void TstInfoFramePages::channelEstimate() {
    QFETCH(int, codec);
    QFETCH(int, quality);
    QFETCH(QString, codecName);
    QFETCH(int, shownQuality);
    QFETCH(QString, estimate);
    QVERIFY(start([&](ServerConfig& c) {
        ChannelSpec spec{kCodecBase, 0, "Codec"};
        spec.codec = codec;
        spec.codecQuality = quality;
        // The order is the id of the channel directly above, so this one is placed below kOther.
        // The other tests that add channels do the same.
        spec.order = kOther;
        c.channels.push_back(spec);
    }));
    frame->showChannelInfo(live->handler(), channel(kCodecBase));
    QVERIFY2(frame->lastHtml().contains(row("Codec:", codecName)), qPrintable(frame->lastHtml()));
    QVERIFY2(frame->lastHtml().contains(
                 row("Codec Quality:", QString::number(shownQuality) + " (estimated bitrate: " + estimate + ")")),
             qPrintable(frame->lastHtml()));
}

void TstInfoFramePages::channelRows() {
    QVERIFY(start([](ServerConfig& c) {
        // The name has two spaces and angle brackets. It must come out as
        // "Big&nbsp;&nbsp;&lt;Room&gt;": spaces kept, brackets shown as text.
        ChannelSpec spec{kCodecBase, 0, "Big  <Room>"};
        spec.order = kOther;
        spec.codec = 4;
        spec.codecQuality = 6;
        spec.unencryptedVoice = true;
        spec.neededTalkPower = 0;
        // Chosen so that fields compete: a limit of 8 beside the unlimited flag, and a family
        // limit flagged both unlimited and inherited. "Unlimited" is expected to win both times.
        // The empty topic must not produce a row.
        spec.properties = {{"channel_topic", ""},
                           {"channel_maxclients", "8"},
                           {"channel_flag_maxclients_unlimited", "1"},
                           {"channel_flag_maxfamilyclients_unlimited", "1"},
                           {"channel_flag_maxfamilyclients_inherited", "1"},
                           {"channel_description", "Line  one\n  two [HR] [b]bold[/b]"}};
        c.channels.push_back(spec);
    }));
    TreeItem* item = channel(kCodecBase);
    QVERIFY(item);
    frame->showChannelInfo(live->handler(), item);
    const QString html = frame->lastHtml();
    // The codec row follows the name row directly, which also proves that nothing stands between
    // them for the empty topic.
    QVERIFY2(html.startsWith("<style type=\"text/css\">td {padding-right:1em;}</style><table cellspacing=\"0\" "
                             "cellpadding=\"0\">" + row("Channel:", "Big&nbsp;&nbsp;&lt;Room&gt;") + row("Codec:", "Opus Voice")),
             qPrintable(html));
    QVERIFY(!html.contains("Topic:"));
    QVERIFY(html.contains(row("Max Clients:", "Unlimited")));
    QVERIFY(html.contains(row("Max Family Clients:", "Unlimited")));
    // A needed talk power of 0 means no requirement, and the row is left out.
    QVERIFY(!html.contains("Required Talk Power:"));
    QVERIFY(html.contains(row("Voice Data Encryption:", "Disabled")));
    // Traces the description: the two spaces become two &nbsp;, the line break becomes <br>, [HR]
    // becomes <hr> with the single spaces around it kept as &nbsp;, and [b] becomes <b>.
    QVERIFY2(html.contains("<p style=\"margin-top:12px\"><b>Description</b></p><p>Line&nbsp;&nbsp;one<br>"
                           "&nbsp;&nbsp;two&nbsp;<hr>&nbsp;<b>bold</b></p>"),
             qPrintable(html));
    QVERIFY(!frame->isCountdownTimerActive());
}

// A real plug-in with an info section: its title and line are BBCode and
// reach the channel page as the host builds them.
void TstInfoFramePages::channelPagePluginRows() {
    QVERIFY(start([](ServerConfig& c) {
        ChannelSpec spec{kCodecBase, 0, "Room"};
        spec.order = kOther;
        c.channels.push_back(spec);
    }));
    auto* host = new PluginSupport;
    {
        // The write lock covers just the exchange of the global pointer. Its block ends before the
        // plug-in is loaded, so the lock is not held during that call.
        QWriteLocker locker(&g_pluginLock);
        g_pluginSupport = host;
    }
    // The path of the plug-in comes from the build as a macro. The count and the active flag are
    // checked next, so a plug-in that did not load is reported as such and not as a missing row.
    host->loadPlugin(QStringLiteral("a.so"), QStringLiteral(VMX_TEST_INFO_PLUGIN), Activate);
    QCOMPARE(host->plugins().size(), 1);
    QVERIFY(host->plugins().first()->m_activated);
    frame->showChannelInfo(live->handler(), channel(kCodecBase));
    const QString html = frame->lastHtml();
    // Unloaded before the HTML is checked, because a failing check returns at once. The page text
    // was copied beforehand, so it can still be examined.
    PluginSupport::unloadAllPlugins();
    // The plug-in's title and data are both escaped, then their BBCode
    // turned into HTML.
    QVERIFY2(html.contains(QStringLiteral("<tr><td><b><b>A</b>:</b></td><td><b>item</b> %1/1</td></tr>").arg(kCodecBase)),
             qPrintable(html));
}

void TstInfoFramePages::countdown() {
    QVERIFY(start([](ServerConfig& c) {
        // A temporary channel with a delete delay of 300 seconds that is reported as empty for
        // 120, so about 180 seconds should remain when the page is built.
        ChannelSpec temp{kTemp, 0, "Temp"};
        temp.order = kOther;
        temp.permanent = false;
        temp.properties = {{"channel_delete_delay", "300"}, {"es", "120"}};
        c.channels.push_back(temp);
    }));
    TreeItem* item = channel(kTemp);
    QVERIFY(item);
    // The server tells how long the channel has been empty when it is
    // subscribed.
    QVERIFY(live->server->sendCommand("notifychannelsubscribed cid=5 es=120"));
    // Polls until the library can answer for the channel. The notification arrives asynchronously,
    // and without the value the page would have no countdown to show.
    QVERIFY(QTest::qWaitFor([&] {
        int e = 0;
        return vmxclient_getChannelEmptySecs(live->handler(), kTemp, &e) == 0;
    }, 10000));
    frame->showChannelInfo(live->handler(), item);
    // Starts at -1 so that a value the call did not write cannot pass for a real one. The expected
    // text is worked out from the library's own count, for example 300 - 120 = 180 seconds,
    // because time has gone by since the server sent its 120.
    int empty = -1;
    QCOMPARE(vmxclient_getChannelEmptySecs(live->handler(), kTemp, &empty), 0u);
    QVERIFY2(frame->lastHtml().contains("<p style=\"margin-top:4px;color:darkRed\">Channel will be deleted in " +
                                        formatTimeSpan(300 - empty, false, true) + ".</p>"),
             qPrintable(frame->lastHtml()));
    QVERIFY(frame->isCountdownTimerActive());
    // A second later the tick builds the page again with one second less.
    QVERIFY(QTest::qWaitFor([&] {
        // Waits for the library's count to move on, which makes sure that the next build has a
        // different number to show. The tick is then fired by hand instead of waiting for the
        // frame's timer.
        int now = 0;
        return vmxclient_getChannelEmptySecs(live->handler(), kTemp, &now) == 0 && now > empty;
    }, 5000));
    frame->fireCountdownTimerForTesting();
    int later = -1;
    QCOMPARE(vmxclient_getChannelEmptySecs(live->handler(), kTemp, &later), 0u);
    QVERIFY(frame->lastHtml().contains("deleted in " + formatTimeSpan(300 - later, false, true) + "."));
    // The tick must leave the timer running, or the countdown would stop after one step.
    QVERIFY(frame->isCountdownTimerActive());
    // A permanent channel shows none.
    frame->showChannelInfo(live->handler(), channel(kDefault));
    QVERIFY(!frame->lastHtml().contains("deleted in"));
}

// The shown channel's page follows its clients both ways: one coming in
// and one leaving (off the server or into another channel) build it anew
// with the count of now.
void TstInfoFramePages::channelPageFollowsClientsLeaving() {
    QVERIFY(start());
    constexpr anyID kVisitor = 40, kWalker = 41;
    frame->showChannelInfo(live->handler(), channel(kDefault));
    // Reads the page again at each call. QTRY_VERIFY2 repeats its condition until it holds, so the
    // count follows later builds of the page.
    const auto count = [&](int n) { return frame->lastHtml().contains(row("Current Clients:", QString::number(n))); };
    // One client before anybody joins: the test's own. The steps below take the count from 1 to 3,
    // then to 2 when the visitor leaves the server and to 1 when the walker changes channel.
    QVERIFY2(count(1), qPrintable(frame->lastHtml()));
    QVERIFY(live->server->scriptJoin({kVisitor, kDefault, "Visitor"}));
    QVERIFY(live->server->scriptJoin({kWalker, kDefault, "Walker"}));
    QTRY_VERIFY2(count(3), qPrintable(frame->lastHtml()));
    QVERIFY(live->server->scriptLeave(kVisitor, 8, "bye"));
    QTRY_VERIFY2(count(2), qPrintable(frame->lastHtml()));
    // The move is sent as the walker's own command, so the client changes channel and stays on the
    // server. That is a different path from the leave above.
    QVERIFY(live->server->scriptAs(kWalker, "clientmove clid=" + std::to_string(kWalker) + " cid=" + std::to_string(kOther)));
    QTRY_VERIFY2(count(1), qPrintable(frame->lastHtml()));
}

void TstInfoFramePages::channelTemplateAndImageSizes() {
    QTemporaryDir web;
    // At 400 x 200 this one is wider than the template's limit of 100, so it must be scaled to 100
    // x 50. The other picture, 50 x 20, is below the limit and must keep its size.
    QImage big(400, 200, QImage::Format_ARGB32);
    big.fill(Qt::green);
    QVERIFY(big.save(web.filePath("big.png"), "PNG"));
    QImage small(50, 20, QImage::Format_ARGB32);
    small.fill(Qt::blue);
    QVERIFY(small.save(web.filePath("small.png"), "PNG"));
    services->webCache.insert("http://example.com/big.png", web.filePath("big.png"));
    services->webCache.insert("https://example.com/small.png", web.filePath("small.png"));
    // The width limit is a setting inside the comment block and does not appear in the output. The
    // line with the delete delay drops out because the channel is not temporary. The remaining
    // lines are joined without breaks.
    folders().writeTemplate("channelinfo.tpl",
                            "<!--\n%%IMAGES_MAX_WIDTH%%100\n-->\n%%CHANNEL_NAME%%|%%CHANNEL_CODEC%%|"
                            "%%CHANNEL_FLAG_MAXCLIENTS%%/%%CHANNEL_MAXCLIENTS%%|%%CHANNEL_VOICE_DATA_ENCRYPTED%%"
                            "%%CHANNEL_VOICE_DATA_ENCRYPTED_FLAG%%\n%%?TEMP_CHANNEL_DELETE_DELAY%%never\n"
                            "[%%CHANNEL_DESCRIPTION%%]\n");
    QVERIFY(start([](ServerConfig& c) {
        ChannelSpec spec{kCodecBase, 0, "Img"};
        spec.order = kOther;
        spec.codec = 0;
        spec.properties = {{"channel_maxclients", "8"}, {"channel_flag_maxclients_unlimited", "1"},
                           {"channel_description", "[img]http://example.com/big.png[/img]"}};
        c.channels.push_back(spec);
        ChannelSpec second{kCodecBase + 1, 0, "Small"};
        second.order = kCodecBase;
        second.properties = {{"channel_description", "[img]https://example.com/small.png[/img]"}};
        c.channels.push_back(second);
    }));
    frame->showChannelInfo(live->handler(), channel(kCodecBase));
    const QString bigFile = web.filePath("big.png");
    // There is no space between the closing quote of src and width; the text is compared exactly
    // as the page writes it.
    QCOMPARE(frame->lastHtml(), "Img|Speex Narrowband|Unlimited/8|Unencrypted0[<img src=\"" + bigFile +
                                    "\"width=\"100\" height=\"50\">]");
    // The drawn size, not the maxima: an animation played at the maxima
    // (100 x 200 here) would be stretched out of its aspect ratio.
    QCOMPARE(lastInfoImageSize, (QPair<int, int>(100, 50)));
    frame->showChannelInfo(live->handler(), channel(kCodecBase + 1));
    QVERIFY2(frame->lastHtml().contains(web.filePath("small.png") + "\"width=\"50\" height=\"20\""),
             qPrintable(frame->lastHtml()));
    // 0 x 0 stands for a picture that was not scaled. It also shows that the 100 x 50 of the page
    // before does not linger.
    QCOMPARE(lastInfoImageSize, (QPair<int, int>(0, 0)));
}

// The order names the channel above by its id, which is 64 bits wide like
// every channel id: a large one is shown as the server sent it.
void TstInfoFramePages::channelTemplateOrderKeepsAWideChannelID() {
    // Larger than 2^32: cut to 32 bits it would read 705032704. The channel appears once as the
    // channel above another and once as the shown channel, so both template keys are tested with
    // it.
    constexpr uint64 kWide = 5000000000ULL;
    folders().writeTemplate("channelinfo.tpl", "%%CHANNEL_ORDER%%|%%CHANNEL_ID%%\n");
    QVERIFY(start([](ServerConfig& c) {
        ChannelSpec wide{kWide, 0, "Wide"};
        wide.order = kOther;
        c.channels.push_back(wide);
        ChannelSpec below{kCodecBase, 0, "Below"};
        below.order = kWide;
        c.channels.push_back(below);
    }));
    QVERIFY(channel(kWide) != nullptr && channel(kCodecBase) != nullptr);
    frame->showChannelInfo(live->handler(), channel(kCodecBase));
    QCOMPARE(frame->lastHtml(), QStringLiteral("5000000000|%1").arg(kCodecBase));
    frame->showChannelInfo(live->handler(), channel(kWide));
    QCOMPARE(frame->lastHtml(), QStringLiteral("%1|5000000000").arg(kOther));
}

void TstInfoFramePages::clientPage() {
    QVERIFY(start());
    // The third value is the sort id. It is chosen against the order of the group ids, so a page
    // that sorted by id, or kept the order of "6,8,", would fail.
    services->serverGroups = {{6, {"Six", 0, 20}}, {8, {"Eight & Co", 0, 10}}};
    services->channelGroups = {{5, {"Guest", 0, 0}}};
    QVERIFY(live->server->scriptJoin({31, kOther, "Vis <itor>"},
                                     {{"client_servergroups", "6,8,"},
                                      {"client_channel_group_id", "5"},
                                      {"client_platform", "Linux"},
                                      {"client_version", "3.1"},
                                      {"client_talk_request", "1600000000"},
                                      {"client_talk_request_msg", "<b>please</b>"},
                                      {"client_away", "1"},
                                      {"client_away_message", "out  now"},
                                      {"client_country", "DE"}}));
    QVERIFY(QTest::qWaitFor([&] { return client(31) != nullptr; }, 10000));
    // Contacts are looked up by the client's unique identifier, which is known only once the
    // client has joined. The contact therefore goes in after the wait and before the page is
    // built.
    const QString uid = live->clientUid(31);
    services->contacts.insert(uid, InfoContact{"Pal", false, true, true, 2.5f});
    frame->showClientInfo(live->handler(), client(31));
    const QString html = frame->lastHtml();
    // The second alternative accepts the flag with any title, so the check does not depend on the
    // name given for the country.
    QVERIFY2(html.contains(row("Name:", "Vis&nbsp;&lt;itor&gt;&nbsp;&nbsp;&nbsp;<img title=\"Germany\" "
                                        "src=\"countries:de.png\">")) ||
                 html.contains("Vis&nbsp;&lt;itor&gt;&nbsp;&nbsp;&nbsp;<img title=\""),
             qPrintable(html));
    QVERIFY(html.contains(row("Custom nickname:", "Pal")));
    // Sorted by sort id: 8 (10) before 6 (20).
    const qsizetype eight = html.indexOf("Eight&nbsp;&amp;&nbsp;Co");
    const qsizetype six = html.indexOf("Six</td>");
    // indexOf gives -1 for a missing text. The two conditions together therefore demand that both
    // groups are present and in the right order.
    QVERIFY2(eight > 0 && six > eight, qPrintable(html));
    // Only the first group's row carries the label. Further groups follow in rows whose label cell
    // is a single &nbsp;.
    QVERIFY(html.contains("<tr><td><b>Server Group(s):</b></td><td><img src=\""));
    QVERIFY(html.contains("<tr><td><b>&nbsp;</b></td><td><img src=\""));
    QVERIFY(html.contains("&nbsp;&nbsp;Guest</td></tr>"));
    QVERIFY(html.contains("<tr style=\"color:red;\"><td><b>Volume modifier:</b></td><td>2.5</td></tr>"));
    // The page and the test both format the time as local time, so the check holds in any time
    // zone.
    QVERIFY(html.contains("Talk Power Request:</b></td><td style=\"padding-top:12px;\">" +
                          QDateTime::fromSecsSinceEpoch(1600000000).toString("hh:mm:ss")));
    // The request's message comes from another client. Its markup must be shown as text and not
    // take effect in the page.
    QVERIFY(html.contains("<td><b>Reason for Talk Power:</b></td><td>&lt;b&gt;please&lt;/b&gt;</td>"));
    // Away with the message ignored by the contact.
    QVERIFY2(html.contains("Away <b>&lt;away message ignored&gt;</b>"), qPrintable(html));
    // A connection time the library does not know (0) shows no row, not
    // a date in 1970.
    uint64 lastConnected = 1;
    QCOMPARE(vmxclient_getClientVariableAsUInt64(live->handler(), 31, client_lastconnected, &lastConnected), 0u);
    // Whether the library knows a connection time is not fixed here, so the row has to be present
    // exactly when the value is not 0.
    QCOMPARE(html.contains("Online since:"), lastConnected != 0);
    QVERIFY(!html.contains("1970"));
}

// The channel a channel group is inherited from is named as text: the
// server's name of it goes into the page's HTML escaped, so markup in it
// (a bold tag here, an image or a link elsewhere) shows as what it says.
void TstInfoFramePages::inheritedChannelNameIsText() {
    QVERIFY(start([](ServerConfig& c) {
        // The markup is in the channel's name itself, and the client joined below inherits its
        // channel group from this channel, 60.
        ChannelSpec top{60, 0, "<b>Top</b>"};
        top.order = kOther;
        c.channels.push_back(top);
    }));
    services->channelGroups = {{5, {"Guest", 0, 0}}};
    QVERIFY(live->server->scriptJoin({32, kOther, "Heir"}, {{"client_channel_group_id", "5"},
                                                           {"client_channel_group_inherited_channel_id", "60"}}));
    QVERIFY(QTest::qWaitFor([&] { return client(32) != nullptr; }, 10000));
    frame->showClientInfo(live->handler(), client(32));
    const QString html = frame->lastHtml();
    QVERIFY2(html.contains("[Inherited from: &lt;b&gt;Top&lt;/b&gt;]"), qPrintable(html));
    // The escaped form alone would not prove enough: the name must not appear raw anywhere else on
    // the page either.
    QVERIFY(!html.contains("<b>Top</b>"));
}

void TstInfoFramePages::clientTemplateGroups_data() {
    QTest::addColumn<QString>("max");
    QTest::addColumn<QString>("html");
    QTest::newRow("all three") << "" << "<i>A,</i><i>B,</i><i>C</i>";
    QTest::newRow("max 2") << "%%CLIENT_SERVER_SHOW_MAX_GROUPS%%2" << "<i>A,</i><i>B</i>";
    QTest::newRow("max 1") << "%%CLIENT_SERVER_SHOW_MAX_GROUPS%%1" << "<i>A</i>";
}

void TstInfoFramePages::clientTemplateGroups() {
    QFETCH(QString, max);
    QFETCH(QString, html);
    // The key with the exclamation mark is defined in the comment block as a comma and is put in
    // for all groups except the last one shown. With a limit of 2 the output is "A," and "B": B
    // counts as the last then and has no comma. The second line holds a group key too, so it is
    // repeated for each group.
    folders().writeTemplate("clientinfo.tpl", "<!--\n%%!CLIENT_SERVER_GROUP_LAST%%,\n" + max +
                                                  "\n-->\n<i>%%CLIENT_SERVER_GROUP_NAME%%%%!CLIENT_SERVER_GROUP_LAST%%</i>\n"
                                                  "|%%CLIENT_NAME%%%%CLIENT_SERVER_GROUP_ICON%%|\n");
    QVERIFY(start());
    services->serverGroups = {{1, {"A", 0, 1}}, {2, {"B", 0, 2}}, {3, {"C", 0, 3}}};
    // Listed as 3,1,2 while the sort ids give 1,2,3, so the order A, B, C comes from sorting. With
    // a limit, the groups cut off are the last ones after sorting.
    QVERIFY(live->server->scriptJoin({32, kOther, "Tmpl"}, {{"client_servergroups", "3,1,2"}}));
    QVERIFY(QTest::qWaitFor([&] { return client(32) != nullptr; }, 10000));
    frame->showClientInfo(live->handler(), client(32));
    const QString out = frame->lastHtml();
    QVERIFY2(out.startsWith(html), qPrintable(out));
    // The name line is repeated per group with the indexed name left as
    // written; each group icon is an image tag.
    const QString dummy = QDir::fromNativeSeparators(QFileInfo(out.section("<img src=\"", 1, 1).section('"', 0, 0)).filePath());
    QVERIFY2(out.contains("|Tmpl<img src=\"" + dummy + "\">|"), qPrintable(out));
    QVERIFY(dummy.endsWith("/icons/dummy.png"));
    // With one group shown there is no repeated line.
    QCOMPARE(out.contains("|%%CLIENT_NAME_1%%<img src=\""), !max.endsWith("%%1"));
}

// The server's database id and channel group id are unsigned 32-bit
// values: from 2^31 on they must still read as the numbers they are, not
// as negative ones (the id shown, the channel group found).
void TstInfoFramePages::clientTemplateKeepsWideIds() {
    folders().writeTemplate("clientinfo.tpl", "%%CLIENT_DATABASE_ID%%|%%CLIENT_CHANNEL_GROUP_NAME%%|\n");
    QVERIFY(start());
    // The map is keyed by the full number. A group id that went through a signed 32-bit value
    // would be negative, miss this entry and leave the name empty.
    services->channelGroups = {{3000000005ull, {"Wide", 0, 0}}};
    QVERIFY(live->server->scriptJoin({33, kOther, "Wide"}, {{"client_database_id", "3000000000"},
                                                           {"client_channel_group_id", "3000000005"}}));
    QVERIFY(QTest::qWaitFor([&] { return client(33) != nullptr; }, 10000));
    frame->showClientInfo(live->handler(), client(33));
    const QString out = frame->lastHtml();
    QVERIFY2(out.startsWith(QStringLiteral("3000000000|Wide|")), qPrintable(out));
}

// A talk request's time is 64-bit seconds: one from 2^31 on (here in 2100)
// is still a request, shown with its time.
void TstInfoFramePages::clientPageShowsLateTalkRequest() {
    QVERIFY(start());
    // As a signed 32-bit value this time would be -192522496, and a test for "greater than 0"
    // would then find no request at all.
    QVERIFY(live->server->scriptJoin({34, kOther, "Late"}, {{"client_talk_request", "4102444800"}}));
    QVERIFY(QTest::qWaitFor([&] { return client(34) != nullptr; }, 10000));
    frame->showClientInfo(live->handler(), client(34));
    const QString html = frame->lastHtml();
    QVERIFY2(html.contains("Talk Power Request:</b></td><td style=\"padding-top:12px;\">" +
                           QDateTime::fromSecsSinceEpoch(4102444800).toString("hh:mm:ss")),
             qPrintable(html));
}

void TstInfoFramePages::clientPagePermissionsAssertion_data() {
    // The assertion is expected in one situation: the permission service is there but has no
    // manager for the connection. A missing service is normal and must stay quiet, on the built-in
    // page and with a template.
    QTest::addColumn<bool>("permissions");
    QTest::addColumn<bool>("manager");
    QTest::addColumn<bool>("useTemplate");
    QTest::addColumn<bool>("asserted");
    // Without the permission service there is simply nothing of it to show.
    QTest::newRow("no service, page") << false << false << false << false;
    QTest::newRow("no service, template") << false << false << true << false;
    QTest::newRow("service with manager") << true << true << false << false;
    QTest::newRow("service without manager, page") << true << false << false << true;
    QTest::newRow("service without manager, template") << true << false << true << true;
}

void TstInfoFramePages::clientPagePermissionsAssertion() {
    QFETCH(bool, permissions);
    QFETCH(bool, manager);
    QFETCH(bool, useTemplate);
    QFETCH(bool, asserted);
    if (useTemplate) folders().writeTemplate("clientinfo.tpl", "%%CLIENT_NAME%%\n");
    services->permissions = permissions;
    services->manager = manager;
    QStringList assertions;
    // Collects assertion lines of any level and channel. It is set before start(), so assertions
    // raised while connecting count as well.
    uilog::setObserverForTesting([&assertions](int, const QString& text, const QString&) {
        if (text.startsWith(QLatin1String("Assertion \""))) assertions << text;
    });
    QVERIFY(start());
    QVERIFY(live->server->scriptJoin({34, kOther, "Perm"}, {{"client_servergroups", "6"}}));
    QVERIFY(QTest::qWaitFor([&] { return client(34) != nullptr; }, 10000));
    frame->showClientInfo(live->handler(), client(34));
    // Removed before the checks, since the lambda refers to the local list and a failing check
    // leaves the function.
    uilog::setObserverForTesting({});
    // The page has to appear in all rows: the assertion is reported, but it does not stop the
    // build.
    QVERIFY(frame->lastHtml().contains(QStringLiteral("Perm")));
    QCOMPARE(!assertions.isEmpty(), asserted);
    // Beyond its mere presence, the line must name the condition "pm" and the info frame's source
    // file, so an assertion from somewhere else does not pass.
    if (asserted)
        QVERIFY2(uilog::isAssertionLineOf(assertions.first(), QStringLiteral("pm"),
                                          QStringLiteral("client/clientui/UI_qt/infoframe")),
                 qPrintable(assertions.first()));
}

void TstInfoFramePages::clientAvatarSizes() {
    QTemporaryDir dir;
    const QString avatar = folders().config.path() + "/cache/avatar_x.png";
    // QImage::save does not create missing folders.
    QDir().mkpath(folders().config.path() + "/cache");
    QImage image(600, 300, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(avatar, "PNG"));
    services->avatar = avatar;
    QVERIFY(start());
    QVERIFY(live->server->scriptJoin({33, kOther, "Face"}, {{"client_flag_avatar", "abc"}}));
    QVERIFY(QTest::qWaitFor([&] { return client(33) != nullptr; }, 10000));
    frame->showClientInfo(live->handler(), client(33));
    // For a picture of 600 x 300 the built-in page is expected to limit each side to 300 on its
    // own: the width drops to 300 and the height stays at 300. With a template the ratio is kept,
    // which gives 300 x 150 below.
    QVERIFY2(frame->lastHtml().endsWith("<img src=\"" + avatar + "\" align=\"left\" width=\"300\" height=\"300\">"),
             qPrintable(frame->lastHtml()));
    folders().writeTemplate("clientinfo.tpl", "%%CLIENT_NAME%%\n");
    // Cleared so that the value compared at the end must come from the build with the template.
    lastInfoAvatarSize = {0, 0};
    frame->showClientInfo(live->handler(), client(33));
    QCOMPARE(frame->lastHtml(), "Face<img src=\"" + avatar + "\" align=\"left\" width=\"300\" height=\"150\">");
    QCOMPARE(lastInfoAvatarSize, (QPair<int, int>(300, 150)));
}

void TstInfoFramePages::hostileImageLinks_data() {
    QTest::addColumn<QString>("body");
    // The bodies are written with HTML entities and are turned back by unescapeHtml before they go
    // into the description. The channel thus holds the plain characters, such as the ampersand
    // between the link's parameters or a quote in the file name.
    QTest::newRow("dotdot name") << "..?channel=1&amp;path=/";
    QTest::newRow("climbing folder") << "x.png?channel=1&amp;path=/../../../../sentinel";
    QTest::newRow("absolute-looking folder") << "x.png?channel=1&amp;path=//tmp";
    QTest::newRow("backslash name") << "..\\..\\sentinel.png?channel=1&amp;path=/";
    QTest::newRow("slash in name") << "../../sentinel.png?channel=1&amp;path=/";
    QTest::newRow("quote in name") << "a&quot; onload=&quot;x.png?channel=1&amp;path=/";
    QTest::newRow("unparsable") << "x.png";
}

void TstInfoFramePages::hostileImageLinks() {
    QFETCH(QString, body);
    // A file just inside the configuration folder, above the cache. A link that got out of its
    // channel's cache folder could reach it, so its content is compared at the end.
    const QString sentinel = folders().config.path() + "/sentinel.png";
    QFile s(sentinel);
    QVERIFY(s.open(QIODevice::WriteOnly | QIODevice::Truncate));
    s.write("keep");
    s.close();
    QVERIFY(start([&](ServerConfig& c) {
        ChannelSpec spec{kCodecBase, 0, "Images"};
        spec.order = kOther;
        spec.properties = {{"channel_description", unescapeHtml("before [IMG]vmximage://" + body + "[/IMG] after").toStdString()}};
        c.channels.push_back(spec);
    }));
    frame->showChannelInfo(live->handler(), channel(kCodecBase));
    // The checks that follow are for commands that must not come. Without the pause they could
    // pass just because a command was still on its way.
    QTest::qWait(300);
    QVERIFY(live->commands("ftinitdownload").isEmpty());
    QVERIFY(live->commands("ftgetfileinfo").isEmpty());
    // The link must vanish and leave the text around it. The alternatives differ only in how the
    // two remaining spaces are written.
    QVERIFY2(frame->lastHtml().contains("<p>before  after</p>") || frame->lastHtml().contains("before &nbsp;after") ||
                 frame->lastHtml().contains("before&nbsp;&nbsp;after"),
             qPrintable(frame->lastHtml()));
    QVERIFY(!frame->lastHtml().contains("<img"));
    // Opened again after the page was shown: the file must still exist and hold the same bytes, so
    // it was neither overwritten nor deleted.
    QVERIFY(s.open(QIODevice::ReadOnly));
    QCOMPARE(s.readAll(), QByteArray("keep"));
}

void TstInfoFramePages::onlyWebImagesReachFetcher() {
    QVERIFY(start([](ServerConfig& c) {
        ChannelSpec spec{kCodecBase, 0, "Web"};
        spec.order = kOther;
        // Two proper web addresses followed by forms that must be dropped: a local file, inline
        // data, another protocol, an address without a host and a bare path.
        spec.properties = {{"channel_description",
                            "[img]http://example.com/a.png[/img][img]https://example.com/b.png[/img]"
                            "[img]file:///etc/passwd[/img][img]data:image/png;base64,AAAA[/img]"
                            "[img]ftp://example.com/c.png[/img][img]http:///nohost.png[/img][img]/dev/zero[/img]"}};
        c.channels.push_back(spec);
    }));
    frame->showChannelInfo(live->handler(), channel(kCodecBase));
    // Compares the complete list, so it fails for an extra request as well as for a missing one,
    // and the order must be that of the description.
    QCOMPARE(services->webImages,
             (QList<QUrl>{QUrl("http://example.com/a.png"), QUrl("https://example.com/b.png")}));
    // The frame itself loads nothing it was not allowed to.
    // A refused or missing source is one transparent pixel: neither the
    // file nor Qt's broken-file placeholder is drawn.
    for (const char* refused : {"file:///etc/passwd", "/dev/zero", "/etc/passwd",
                                "iconpath:no_such_icon.png"}) {
        // Asks the document the way its layout does when it meets an image source, without going
        // through a page. This covers sources that reach the document by another route than the
        // description.
        const QVariant r = frame->document()->resource(QTextDocument::ImageResource, QUrl(refused));
        // The type is checked first because value<QImage>() on another type would quietly give a
        // null image.
        QVERIFY2(r.metaType() == QMetaType::fromType<QImage>(), refused);
        const QImage image = r.value<QImage>();
        QCOMPARE(image.size(), QSize(1, 1));
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    }
}

void TstInfoFramePages::linksOpenOnlyWebAndServer() {
    QVERIFY(start());
    // Links leave through the program's one link opener.
    QList<QUrl> opened;
    // Replaces the opening of a browser by a note in the list, so the test starts no other
    // program. Returning true reports the link as opened.
    LinkOpener::setDesktopOpener([&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    LinkOpener::setServerLinkHandler([&](const QString& link) { opened.append(QUrl(link)); });
    // Declines whatever the opener asks about, so a link that would need the user's consent stays
    // unopened and does not block the test.
    LinkOpener::setPrompt([](const QUrl&) { return false; });
    // A channel link opens a menu of the tab (closed here as soon as it
    // shows); it opens nothing outside.
    QStringList menu;
    QTimer poll;
    poll.setInterval(20);
    // The menu opens during one of the clicks below, before the test can act on it again. The
    // timer looks for it every 20 ms, notes its entries and closes it. It is started before the
    // clicks for that reason, and it stops itself first so that the menu is read just once.
    connect(&poll, &QTimer::timeout, this, [&] {
        QMenu* open = live->view->openContextMenu();
        if (open == nullptr || !open->isVisible()) return;
        poll.stop();
        for (QAction* a : open->actions())
            if (!a->isSeparator()) menu << a->text();
        emit live->view->closeContextMenu();
    });
    poll.start();
    for (const char* u : {"http://example.com/", "https://example.com/x", "vmxserver://host", "file:///etc/passwd",
                          "javascript:alert(1)", "http:///nohost", "channelid://1"})
        frame->onLinkClicked(QUrl(u));
    // The handlers refer to the local list, so they are removed before the comparison, which
    // returns at once if it fails.
    LinkOpener::resetToDefaults();
    // Three of the seven clicked addresses are expected, in the order clicked. The local file, the
    // script, the address without a host and the channel link must not be among them.
    QCOMPARE(opened, (QList<QUrl>{QUrl("http://example.com/"), QUrl("https://example.com/x"),
                                  QUrl("vmxserver://host")}));
    // (The link's id comes from the anchor under the pointer; a QUrl alone
    // reads the number as an address, so the menu here is the server's.)
    QVERIFY(!menu.isEmpty());
}

void TstInfoFramePages::renderedPage_data() {
    QTest::addColumn<int>("page");
    QTest::newRow("server") << 0;
    QTest::newRow("channel") << 1;
    QTest::newRow("client") << 2;
}

void TstInfoFramePages::renderedPage() {
    QFETCH(int, page);
    QVERIFY(start([](ServerConfig& c) {
        ChannelSpec spec{kCodecBase, 0, "Rendered"};
        spec.order = kOther;
        spec.properties = {{"channel_description", "A description that is long enough to wrap at least once in a "
                                                    "narrow frame, and then [b]ends here[/b]."}};
        c.channels.push_back(spec);
    }));
    // Narrow enough for the long description to wrap. The later check for a scroll range of 0
    // proves that the text wraps instead of running out to the right.
    frame->resize(260, 400);
    if (page == 0) {
        frame->showServerInfo(live->handler(), 0);
    } else if (page == 1) {
        frame->showChannelInfo(live->handler(), channel(kCodecBase));
    } else {
        QVERIFY(live->server->scriptJoin({34, kOther, "Away Person"}, {{"client_away", "1"},
                                                                       {"client_away_message", "back soon"}}));
        QVERIFY(QTest::qWaitFor([&] { return client(34) != nullptr; }, 10000));
        frame->showClientInfo(live->handler(), client(34));
    }
    QVERIFY(!frame->lastHtml().isEmpty());
    QImage image(frame->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    // Painting makes the frame lay out its document, so the scroll bars and the document's size
    // are read after it.
    frame->render(&image);
    QCOMPARE(frame->horizontalScrollBar()->maximum(), 0);
    // The last block is laid out and painted: some pixel in its rectangle
    // differs from the background.
    QTextDocument* doc = frame->document();
    // The document may end in empty blocks, which leave no ink. The loop walks back to the last
    // block that has visible text.
    QTextBlock lastText = doc->lastBlock();
    while (lastText.isValid() && lastText.text().trimmed().isEmpty()) lastText = lastText.previous();
    QVERIFY(lastText.isValid());
    QTextCursor cursor(lastText);
    // cursorRect is given in coordinates of the visible part. Adding the scroll position turns it
    // into a position in the whole document, which is what the sheet below is painted in.
    const QRect caret = frame->cursorRect(cursor);
    const int top = caret.top() + frame->verticalScrollBar()->value();
    // As large as the document, not the frame: a last line below the frame's 400 pixels would
    // otherwise be cut off and seem to be missing.
    QImage sheet(doc->size().toSize(), QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    doc->drawContents(&painter);
    painter.end();
    bool inked = false;
    // Searches just the rows of the text line and ends at the first pixel that is not white. The
    // start is kept at 0 or above and the end inside the sheet, so no pixel outside the image is
    // read.
    for (int y = qMax(0, top); y < top + caret.height() && y < sheet.height() && !inked; ++y)
        for (int x = 0; x < sheet.width() && !inked; ++x) inked = sheet.pixel(x, y) != qRgb(255, 255, 255);
    QVERIFY(inked);
    QDir().mkpath(QString(qgetenv("VMX_BINARY_DIR")) + "/screenshots");
    // A picture for people to look at. The result of saving is not checked, so a folder that
    // cannot be written does not fail the test.
    image.save(QString(qgetenv("VMX_BINARY_DIR")) + "/screenshots/infoframe-" + QTest::currentDataTag() + ".png");
}

namespace {
// The link names the file by channel id and folder. The 20 has to stay equal to kCodecBase, since
// the tests store the picture under that channel and look for the copy in its cache folder.
const QString kPicLink = "[IMG]vmximage://pic.png?channel=20&path=/[/IMG]";

void addPictureChannel(ServerConfig& c) {
    ChannelSpec spec{kCodecBase, 0, "Pictures"};
    spec.order = kOther;
    spec.properties = {{"channel_description", ("see " + kPicLink).toStdString()}};
    c.channels.push_back(spec);
}

// The server's cache folder is named after the identifier it sends.
QString channelsRoot(uint64 h) { return QDir::fromNativeSeparators(serverCachePath(h, "channels")); }
QString picFile(uint64 h) { return channelsRoot(h) + "/20/pic.png"; }

// Creates the folder first, as saving an image does not. The copy is a valid picture, so a refusal
// by the frame can only come from the checks under test.
void writePicture(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QImage image(10, 10, QImage::Format_ARGB32);
    image.fill(Qt::yellow);
    QVERIFY(image.save(path, "PNG"));
}
}  // namespace

void TstInfoFramePages::imageDownloadRequested() {
    QVERIFY(start(addPictureChannel));
    // The cache folder is shared by the run, so a copy from an earlier test may be there. With a
    // copy the frame would check it against the server instead of downloading.
    QFile::remove(picFile(live->handler()));
    frame->showChannelInfo(live->handler(), channel(kCodecBase));
    QVERIFY2(frame->lastHtml().contains("200x200_loading_image.png"), qPrintable(frame->lastHtml()));
    const auto download = live->waitCommand("ftinitdownload");
    QVERIFY(download.has_value());
    QCOMPARE(frame->runningImageDownloads(), 1);
    // While it runs the link shows nothing and nothing more is asked.
    frame->showChannelInfo(live->handler(), channel(kCodecBase));
    // The loading picture belongs to the build that started the download. A build made during the
    // transfer leaves the link out.
    QVERIFY(!frame->lastHtml().contains("<img"));
    QTest::qWait(200);
    QCOMPARE(live->commands("ftinitdownload").size(), 1);
}

void TstInfoFramePages::cachedImageCheckedAndBroken() {
    QVERIFY(start(addPictureChannel));
    const QString pic = picFile(live->handler());
    // Written before the page is shown, so the frame finds a copy and asks the server about it
    // with ftgetfileinfo instead of fetching it.
    writePicture(pic);
    // Arranged before the page is shown, because the request goes out while the page is being
    // built. The server then reports the file as gone.
    live->server->failNext("ftgetfileinfo", 0x0803, "file not found");
    frame->showChannelInfo(live->handler(), channel(kCodecBase));
    QVERIFY2(live->waitCommand("ftgetfileinfo").has_value(), qPrintable(frame->lastHtml()));
    // The answer is awaited: the link shows nothing meanwhile.
    QVERIFY(!frame->lastHtml().contains("<img"));
    QVERIFY(QTest::qWaitFor([&] { return frame->isImageBroken(pic); }, 10000));
    // A copy whose original no longer exists on the server is deleted along with being marked as
    // broken.
    QVERIFY(!QFileInfo::exists(pic));
    // The page came back by itself with the broken placeholder; no error
    // line for a missing file.
    QVERIFY(QTest::qWaitFor([&] { return frame->lastHtml().contains("100x100_broken_image.png"); }, 5000));
    for (const SvChat::Line& l : live->seams.chat->linesOf(live->handler()))
        QVERIFY2(!l.text.contains("file not found"), qPrintable(l.text));
    QVERIFY(frame->isBrokenImageTimerActive());
    // Ten seconds later the mark is gone and the next build fetches again.
    services->now += 10001;
    frame->fireBrokenImageTimerForTesting();
    QVERIFY(!frame->isImageBroken(pic));
    QVERIFY(!frame->isBrokenImageTimerActive());
    frame->showChannelInfo(live->handler(), channel(kCodecBase));
    // The local copy was deleted, so this build asks for a download and not for the file's
    // details.
    QVERIFY(live->waitCommand("ftinitdownload").has_value());
}

// The copy is kept if the size matches and the stamp is either new to the cache or unchanged. One
// difference, in size or in stamp, is enough to drop it.
void TstInfoFramePages::fileInfoAnswers_data() {
    QTest::addColumn<bool>("sameSize");
    QTest::addColumn<bool>("knownStamp");
    QTest::addColumn<bool>("stampChanged");
    QTest::addColumn<bool>("kept");
    QTest::newRow("same size, first stamp") << true << false << false << true;
    QTest::newRow("same size and stamp") << true << true << false << true;
    QTest::newRow("size changed") << false << false << false << false;
    QTest::newRow("stamp changed") << true << true << true << false;
}

void TstInfoFramePages::fileInfoAnswers() {
    QFETCH(bool, sameSize);
    QFETCH(bool, knownStamp);
    QFETCH(bool, stampChanged);
    QFETCH(bool, kept);
    QVERIFY(start(addPictureChannel));
    const QString pic = picFile(live->handler());
    writePicture(pic);
    if (knownStamp) {
        // Records the copy with stamp 1000. In the other case the file is removed, so that a
        // record from an earlier test does not count as a known stamp.
        QVERIFY(ImageCacheFile::write(channelsRoot(live->handler()) + "/cache.dat", {{pic, 1000}}));
    } else {
        QFile::remove(channelsRoot(live->handler()) + "/cache.dat");
    }
    // The cache file is read when the connection is made.
    frame->onServerViewConnected(live->handler());
    QSignalSpy available(frame, &InfoFrame::channelImageAvailable);
    frame->showChannelInfo(live->handler(), channel(kCodecBase));
    QVERIFY(live->waitCommand("ftgetfileinfo").has_value());
    // One byte more than the local copy is enough to count as a different file.
    const uint64 size = static_cast<uint64>(QFileInfo(pic).size()) + (sameSize ? 0 : 1);
    // Hands the frame an answer directly, with the values of the row. It is taken up because the
    // page shown above has a request open for this very path.
    frame->checkImageFileInfo(kCodecBase, "/pic.png", size, stampChanged ? 2000 : 1000);
    QCOMPARE(QFileInfo::exists(pic), kept);
    // The stamp from the answer is remembered in all cases: learned when none was known, and
    // replaced even when the copy itself was dropped.
    QCOMPARE(frame->imageCache().value(pic), qint64(stampChanged ? 2000 : 1000));
    // Announced once, whether the copy was kept or not: the page must be built again either way,
    // to show the picture or to fetch it anew.
    QCOMPARE(available.size(), 1);
    // Within ten seconds the copy is shown without asking again.
    if (kept) {
        QVERIFY(QTest::qWaitFor([&] { return frame->lastHtml().contains("<img src=\"" + pic + "\">"); }, 5000));
        // Still the one request from before, although the page has been built again since.
        QCOMPARE(live->commands("ftgetfileinfo").size(), 1);
    }
    // An answer nobody asked for changes nothing.
    frame->checkImageFileInfo(kCodecBase, "/other.png", 1, 1);
    QCOMPARE(available.size(), 1);
}

void TstInfoFramePages::cacheFileAcrossConnections_data() {
    QTest::addColumn<QByteArray>("fixture");
    QTest::addColumn<int>("entries");
    QTest::newRow("one entry") << ImageCacheFile::serialize(QList<QPair<QString, qint64>>{{"/x/a.png", 5}}) << 1;
    // A file that breaks off in the middle of an entry is expected to give no entries at all.
    QTest::newRow("truncated") << ImageCacheFile::serialize(QList<QPair<QString, qint64>>{{"/x/a.png", 5}}).chopped(3)
                               << 0;
    QTest::newRow("over-count") << QByteArray::fromHex("00000003" "00000004" "002f0061" "0000000000000001") << 0;
}

void TstInfoFramePages::cacheFileAcrossConnections() {
    QFETCH(QByteArray, fixture);
    QFETCH(int, entries);
    QVERIFY(start());
    const QString cacheFile = channelsRoot(live->handler()) + "/cache.dat";
    // Nothing was cached yet at the connection.
    QCOMPARE(frame->imageCacheFilePath(), cacheFile);
    QVERIFY(frame->imageCache().isEmpty());
    QFile f(cacheFile);
    // The connection has already read the cache file by now, so the fixture takes effect with the
    // explicit call to onServerViewConnected below.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(fixture);
    f.close();
    frame->onServerViewConnected(live->handler());
    QCOMPARE(frame->imageCacheFilePath(), cacheFile);
    QCOMPARE(int(frame->imageCache().size()), entries);
    if (entries == 1) QCOMPARE(frame->imageCache().value("/x/a.png"), qint64(5));
    live->view->onDisconnectRequest(false);
    // The path is emptied when the connection ends. The test waits for that before it reads the
    // file, which the frame writes back at that point.
    QVERIFY(QTest::qWaitFor([&] { return frame->imageCacheFilePath().isEmpty(); }, 20000));
    QVERIFY(frame->imageCache().isEmpty());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    // A file that could be read comes back byte for byte. For the other two fixtures the cache was
    // empty, so the damaged file is replaced by that of an empty cache.
    QCOMPARE(written.toHex(), entries == 1 ? fixture.toHex() : QByteArray("00000000"));
}

bool TstInfoFramePages::startWithStore(QString* pic) {
    if (!start([this](ServerConfig& c) {
            addPictureChannel(c);
            // Gives the server the test's file store, so transfers carry real bytes. The test can
            // fill the store or change its knobs before this as well as later.
            c.fileStore = files;
        }))
        return false;
    *pic = picFile(live->handler());
    // Connects the frame to the signals of ends. Without this a download would run, but the frame
    // would not learn that it is over.
    return frame->followTransfers(ends.get());
}

namespace {
// A file that cannot be opened gives an empty array, so comparing with a picture's bytes fails for
// a missing file too.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The length is passed explicitly because a PNG contains zero bytes, at which a conversion from a
// plain C string would stop.
std::string bytes(const QByteArray& b) { return std::string(b.constData(), static_cast<size_t>(b.size())); }
}  // namespace

// The whole way: the frame asks the real library, the loopback server's
// store sends the real bytes through the transfer port, the transfer's end
// comes back through the transfer signals and the page shows the picture.
void TstInfoFramePages::imageDownloadedAndShown() {
    const QByteArray picture = HttpImageServer::png(10, 10, Qt::yellow);
    files->put(kCodecBase, "/pic.png", bytes(picture), 1000);
    QString pic;
    QVERIFY(startWithStore(&pic));
    QFile::remove(pic);
    frame->showChannelInfo(live->handler(), channel(kCodecBase));
    QVERIFY(frame->lastHtml().contains("200x200_loading_image.png"));
    QVERIFY(frame->isTransferWatchActive());
    // No further call to showChannelInfo is made: the end of the transfer alone has to bring the
    // finished picture onto the page.
    QVERIFY2(QTest::qWaitFor([&] { return frame->lastHtml().contains("<img src=\"" + pic + "\">"); }, 30000),
             qPrintable(frame->lastHtml()));
    // Exactly one status arrives and it is the success. A second one, or a failure before it,
    // would change the list.
    QCOMPARE(ends->statuses, QList<unsigned int>{kTransferComplete});
    QCOMPARE(readAll(pic), picture);
    QCOMPARE(live->commands("ftinitdownload").size(), 1);
    QCOMPARE(frame->runningImageDownloads(), 0);
    QVERIFY(!frame->isTransferWatchActive());
    QVERIFY(!frame->isImageBroken(pic));
    // Loads the picture through the document as the page does. This is the counterpart to the
    // refused sources in onlyWebImagesReachFetcher, which give a single transparent pixel.
    const QImage shown = frame->document()->resource(QTextDocument::ImageResource, QUrl(pic)).value<QImage>();
    QCOMPARE(shown.size(), QSize(10, 10));
    QCOMPARE(shown.pixelColor(5, 5), QColor(Qt::yellow));
}

// An empty cached copy (a download cut off before its first byte) is
// fetched again at once and shown when it is there, not checked against the
// server as if it were still on disk.
void TstInfoFramePages::emptyCachedCopyFetchedAgain() {
    const QByteArray picture = HttpImageServer::png(10, 10, Qt::yellow);
    files->put(kCodecBase, "/pic.png", bytes(picture), 1000);
    QString pic;
    QVERIFY(startWithStore(&pic));
    QDir().mkpath(QFileInfo(pic).path());
    QFile empty(pic);
    // Opening for writing and closing at once leaves a file of 0 bytes.
    QVERIFY(empty.open(QIODevice::WriteOnly | QIODevice::Truncate));
    empty.close();
    frame->showChannelInfo(live->handler(), channel(kCodecBase));
    // The loading picture shows which way the frame took. For a copy that is being checked the
    // link would show nothing at this point.
    QVERIFY2(frame->lastHtml().contains("200x200_loading_image.png"), qPrintable(frame->lastHtml()));
    QVERIFY2(QTest::qWaitFor([&] { return frame->lastHtml().contains("<img src=\"" + pic + "\">"); }, 30000),
             qPrintable(frame->lastHtml()));
    QCOMPARE(readAll(pic), picture);
    QCOMPARE(live->commands("ftinitdownload").size(), 1);
}

void TstInfoFramePages::changedFileFetchedAgain_data() {
    QTest::addColumn<bool>("newSize");
    QTest::addColumn<qint64>("serverTime");
    QTest::newRow("size differs") << true << qint64(1000);
    QTest::newRow("time differs") << false << qint64(2000);
}

void TstInfoFramePages::changedFileFetchedAgain() {
    QFETCH(bool, newSize);
    QFETCH(qint64, serverTime);
    // The local copy is always this picture. In the row for the size the server holds another one;
    // in the row for the time it holds the same bytes, so the stamp alone makes the difference.
    const QByteArray old = HttpImageServer::png(10, 10, Qt::yellow);
    const QByteArray current = newSize ? HttpImageServer::png(30, 20, Qt::red) : old;
    // Guards the test's own data: if the two pictures happened to have the same number of bytes,
    // the row for the size would test nothing.
    QVERIFY(current.size() != old.size() || !newSize);
    files->put(kCodecBase, "/pic.png", bytes(current), static_cast<uint64_t>(serverTime));
    QString pic;
    QVERIFY(startWithStore(&pic));
    QDir().mkpath(QFileInfo(pic).path());
    QFile local(pic);
    QVERIFY(local.open(QIODevice::WriteOnly | QIODevice::Truncate));
    local.write(old);
    local.close();
    // Tells the frame that the copy carries stamp 1000. Together with the call below, which reads
    // the file, it gives the server's 2000 something to differ from.
    QVERIFY(ImageCacheFile::write(channelsRoot(live->handler()) + "/cache.dat", {{pic, 1000}}));
    frame->onServerViewConnected(live->handler());
    frame->showChannelInfo(live->handler(), channel(kCodecBase));
    QVERIFY(live->waitCommand("ftgetfileinfo").has_value());
    // The server's size or time differs from the copy: fetched again and
    // shown once it is there.
    QVERIFY(live->waitCommand("ftinitdownload").has_value());
    QVERIFY2(QTest::qWaitFor([&] { return frame->lastHtml().contains("<img src=\"" + pic + "\">"); }, 30000),
             qPrintable(frame->lastHtml()));
    QCOMPARE(readAll(pic), current);
    // The server's time replaces the recorded one after the new download, so the next check does
    // not find a difference again.
    QCOMPARE(frame->imageCache().value(pic), serverTime);
    QCOMPARE(live->commands("ftinitdownload").size(), 1);
}

void TstInfoFramePages::failedTransferBrokenThenAskedAgain() {
    const QByteArray picture = HttpImageServer::png(10, 10, Qt::yellow);
    files->put(kCodecBase, "/pic.png", bytes(picture), 1000);
    vmx::loopback::FileTransferKnobs cut;
    // The connection breaks off after 5 bytes, far short of a PNG, and it ends with a reset
    // instead of an orderly close.
    cut.closeAfterBytes = 5;
    cut.resetInsteadOfClose = true;
    files->setKnobs(cut);
    QString pic;
    QVERIFY(startWithStore(&pic));
    QFile::remove(pic);
    frame->showChannelInfo(live->handler(), channel(kCodecBase));
    QVERIFY(QTest::qWaitFor([&] { return frame->isImageBroken(pic); }, 30000));
    QVERIFY(!ends->statuses.isEmpty());
    // At least one status came in and none of them was the success, so the mark comes from the
    // failed transfer.
    QVERIFY(!ends->statuses.contains(kTransferComplete));
    QVERIFY2(QTest::qWaitFor([&] { return frame->lastHtml().contains("100x100_broken_image.png"); }, 10000),
             qPrintable(frame->lastHtml()));
    QVERIFY(frame->isBrokenImageTimerActive());
    // Within ten seconds nothing is asked again.
    frame->showChannelInfo(live->handler(), channel(kCodecBase));
    // Gives an unwanted second request time to reach the server before the count is taken.
    QTest::qWait(200);
    QCOMPARE(live->commands("ftinitdownload").size(), 1);
    // A tick that comes too early changes nothing: the services' clock has not moved, so the mark
    // is kept.
    frame->fireBrokenImageTimerForTesting();
    QVERIFY(frame->isImageBroken(pic));
    // Ten seconds on: asked again, and this time it arrives.
    files->setKnobs({});
    services->now += 10001;
    frame->fireBrokenImageTimerForTesting();
    QVERIFY(!frame->isImageBroken(pic));
    frame->showChannelInfo(live->handler(), channel(kCodecBase));
    // The 2 asks for the second command of that name, as the first one belongs to the transfer
    // that was cut off.
    QVERIFY(live->waitCommand("ftinitdownload", 2).has_value());
    QVERIFY2(QTest::qWaitFor([&] { return frame->lastHtml().contains("<img src=\"" + pic + "\">"); }, 30000),
             qPrintable(frame->lastHtml()));
    QCOMPARE(readAll(pic), picture);
}

// A server announcing a file past the limit: the download is halted while
// it runs, not checked once it is complete.
void TstInfoFramePages::oversizedDownloadHalted() {
    // One byte above the limit, the smallest size that must be refused.
    const std::string huge(static_cast<size_t>(infolimits::kMaxImageBytes) + 1, 'x');
    files->put(kCodecBase, "/pic.png", huge, 1000);
    vmx::loopback::FileTransferKnobs slow;
    // Slows the sending to 512 KiB per second, so the transfer is still running when the frame
    // stops it. Without this the file might already be complete by then.
    slow.throttleBytesPerSecond = 512 * 1024;
    files->setKnobs(slow);
    QString pic;
    QVERIFY(startWithStore(&pic));
    QFile::remove(pic);
    frame->showChannelInfo(live->handler(), channel(kCodecBase));
    const auto stop = live->waitCommand("ftstop");
    QVERIFY(stop.has_value());
    // The stop also asks for the partial file to be deleted. The wait further down checks that
    // neither the picture nor its ".vmxpart" file is left.
    QCOMPARE(stop->get("delete"), std::optional<std::string>("1"));
    QVERIFY(QTest::qWaitFor([&] { return frame->isImageBroken(pic); }, 30000));
    QVERIFY2(QTest::qWaitFor([&] { return frame->lastHtml().contains("100x100_broken_image.png"); }, 10000),
             qPrintable(frame->lastHtml()));
    QVERIFY(QTest::qWaitFor([&] { return !QFileInfo::exists(pic) && !QFileInfo::exists(pic + ".vmxpart"); }, 20000));
    const auto downloads = files->downloads();
    QCOMPARE(downloads.size(), size_t(1));
    QVERIFY(downloads.front().stopped);
    // Fewer bytes were sent than the file has, which proves that the transfer ended early.
    QVERIFY(files->endpoint().record(downloads.front().key).bytesSent < huge.size());
    QVERIFY(!frame->isTransferWatchActive());
}

namespace {
// The real web-image fetcher behind the frame's seam. `pageBuilds` counts
// the requests of a page being built (they name its channel); the
// document's own requests for a source name none.
class RealFetcherServices : public FakeServices {
public:
    int pageBuilds = 0;
    QString requestWebImage(const QUrl& url, uint64 h, uint64 c) override {
        webImages.append(url);
        // A channel id of 0 means that the document asks for a source by itself, so it does not
        // count as a build of the page.
        if (c != 0) ++pageBuilds;
        // Calls the base class by name, past the fake answer of FakeServices, so the request goes
        // on to the real fetcher.
        return InfoFrameServices::requestWebImage(url, h, c);
    }
};
}  // namespace

// Only web addresses with a host reach the real fetcher, and only they
// make a request; the frame itself fetches nothing.
void TstInfoFramePages::webImagesThroughLocalHttp() {
    HttpImageServer web;
    web.addRoute("/a.png", {HttpImageServer::png(6, 4, Qt::green)});
    const QString page = web.url("/a.png");
    const QString port = QString::number(QUrl(page).port());
    auto real = std::make_shared<RealFetcherServices>();
    InfoFrameServices::install(real);
    // Created before start(), so the fetcher exists when the frame is made. cleanup() destroys it
    // again.
    RemoteImageFetcher::createInstance(nullptr);
    QVERIFY(start([&](ServerConfig& c) {
        ChannelSpec spec{kCodecBase, 0, "Web"};
        spec.order = kOther;
        // The refused addresses name the same host and port as the good one where they have a
        // host. Had one of them been requested over HTTP, the local server would have counted it.
        const QString d = "[img]" + page + "[/img][img]ftp://127.0.0.1:" + port + "/c.png[/img]"
                          "[img]//127.0.0.1:" + port + "/d.png[/img][img]127.0.0.1:" + port + "/e.png[/img]"
                          "[img]file://127.0.0.1:" + port + "/f.png[/img][img]http:///g.png[/img]";
        spec.properties = {{"channel_description", d.toStdString()}};
        c.channels.push_back(spec);
    }));
    frame->showChannelInfo(live->handler(), channel(kCodecBase));
    QCOMPARE(real->webImages, QList<QUrl>{QUrl(page)});
    const QString cached = RemoteImageFetcher::localPathForUrl(QUrl(page));
    // Waits for the size and not for the file's existence, so a file that is still being written
    // does not count as finished.
    QVERIFY(QTest::qWaitFor([&] { return QImage(cached).size() == QSize(6, 4); }, 20000));
    QCOMPARE(web.requests("/a.png"), 1);
    // Once cached, the page shows the copy; drawing it asks the web
    // server nothing more.
    frame->showChannelInfo(live->handler(), channel(kCodecBase));
    QVERIFY2(frame->lastHtml().contains("<img src=\"" + cached + "\""), qPrintable(frame->lastHtml()));
    QImage image(frame->size(), QImage::Format_ARGB32);
    frame->render(&image);
    // Asking the document for the web address itself gives the one-pixel picture. The page refers
    // to the cached file, so drawing needs no web address.
    const QImage direct = frame->document()->resource(QTextDocument::ImageResource, QUrl(page)).value<QImage>();
    QCOMPARE(direct.size(), QSize(1, 1));
    // Leaves time for a stray request to arrive before the counts are compared.
    QTest::qWait(300);
    QCOMPARE(web.requests("/a.png"), 1);
    for (const char* other : {"/c.png", "/d.png", "/e.png", "/f.png", "/g.png"}) QCOMPARE(web.requests(other), 0);
}

void TstInfoFramePages::fetchedWebImageShownWithoutRedraw_data() {
    QTest::addColumn<bool>("otherChannelAsks");
    QTest::addColumn<int>("builds");
    // Built once, then once more when the image is in.
    QTest::newRow("the page that started the fetch") << false << 2;
    // The second channel asks while the first one's fetch runs; the frame
    // then shows the second, which is told with its own channel.
    QTest::newRow("another channel asked meanwhile") << true << 3;
}

// A web image of a description shows as soon as it is fetched: no other
// redraw trigger, one web request, each waiting page told once, no loop.
void TstInfoFramePages::fetchedWebImageShownWithoutRedraw() {
    QFETCH(bool, otherChannelAsks);
    QFETCH(int, builds);
    HttpImageServer web;
    web.addRoute("/arrives.png", {HttpImageServer::png(8, 6, Qt::magenta)});
    const QString page = web.url("/arrives.png");
    const QString cached = RemoteImageFetcher::localPathForUrl(QUrl(page));
    // A copy left from an earlier run would be shown at the first build, and there would be no
    // fetch to observe.
    RemoteImageFetcher::removeCachedFile(cached);
    auto real = std::make_shared<RealFetcherServices>();
    InfoFrameServices::install(real);
    RemoteImageFetcher::createInstance(nullptr);
    // Records connection, channel and kind of each announcement, in that order; the loop below
    // reads them by position.
    QSignalSpy announced(RemoteImageFetcher::m_instance, &RemoteImageFetcher::imageAvailable);
    QVERIFY(start([&](ServerConfig& c) {
        const std::string description = ("see [img]" + page + "[/img]").toStdString();
        ChannelSpec first{kCodecBase, 0, "First"};
        first.order = kOther;
        first.properties = {{"channel_description", description}};
        c.channels.push_back(first);
        ChannelSpec second{kCodecBase + 1, 0, "Second"};
        second.order = kCodecBase;
        second.properties = {{"channel_description", description}};
        c.channels.push_back(second);
    }));
    const uint64 shown = otherChannelAsks ? kCodecBase + 1 : kCodecBase;
    frame->showChannelInfo(live->handler(), channel(kCodecBase));
    // The second channel has the same address in its description. It joins the fetch that is
    // already running, so the web server still sees a single request.
    if (otherChannelAsks) frame->showChannelInfo(live->handler(), channel(shown));
    QVERIFY(!frame->lastHtml().contains(cached));
    QVERIFY2(QTest::qWaitFor([&] { return frame->lastHtml().contains("<img src=\"" + cached + "\""); }, 20000),
             qPrintable(frame->lastHtml()));
    QCOMPARE(frame->itemID(), shown);
    QCOMPARE(web.requests("/arrives.png"), 1);
    // In the second row the three builds are the first channel, the second channel and the second
    // channel again once the picture is there. The first channel is told as well, but it is not on
    // show and causes no build.
    QCOMPARE(real->pageBuilds, builds);
    // Told once per channel that asked, and only once the file is stored.
    QList<uint64> told;
    for (const QList<QVariant>& signal : std::as_const(announced)) {
        QCOMPARE(signal.at(0).value<quint64>(), live->handler());
        QCOMPARE(signal.at(2).value<short>(), short(1));
        told.append(signal.at(1).value<quint64>());
    }
    // The order in which the waiting channels are told does not matter, so the ids are sorted
    // before the comparison.
    std::sort(told.begin(), told.end());
    QCOMPARE(told, otherChannelAsks ? (QList<uint64>{kCodecBase, kCodecBase + 1}) : QList<uint64>{kCodecBase});
    QCOMPARE(QImage(cached).size(), QSize(8, 6));
    // The rebuilt page holds the copy: nothing is asked or drawn again.
    const QString html = frame->lastHtml();
    // A page that asked again after each announcement would go round in circles. After the pause
    // the number of builds, announcements and requests must be the same as before.
    QTest::qWait(300);
    QCOMPARE(real->pageBuilds, builds);
    QCOMPARE(announced.size(), told.size());
    QCOMPARE(frame->lastHtml(), html);
    QCOMPARE(web.requests("/arrives.png"), 1);
}

void TstInfoFramePages::fetcherRedrawsOnlyTheShownPage_data() {
    QTest::addColumn<bool>("ownConnection");
    QTest::addColumn<uint64>("channelID");
    QTest::addColumn<short>("kind");
    QTest::addColumn<bool>("redrawn");
    // The first row matches in connection, channel and kind. The others change one of these at a
    // time, so each condition is tested alone.
    QTest::newRow("the shown channel") << true << kCodecBase << short(1) << true;
    QTest::newRow("another channel") << true << kCodecBase + 1 << short(1) << false;
    QTest::newRow("another connection") << false << kCodecBase << short(1) << false;
    QTest::newRow("no channel") << true << uint64(0) << short(1) << false;
    QTest::newRow("a client of that number") << true << kCodecBase << short(2) << false;
}

// The fetcher's announcement redraws the page only when this frame shows
// that very channel of that connection.
void TstInfoFramePages::fetcherRedrawsOnlyTheShownPage() {
    QFETCH(bool, ownConnection);
    QFETCH(uint64, channelID);
    QFETCH(short, kind);
    QFETCH(bool, redrawn);
    RemoteImageFetcher::createInstance(nullptr);
    QVERIFY(start([](ServerConfig& c) {
        ChannelSpec spec{kCodecBase, 0, "Shown"};
        spec.order = kOther;
        spec.properties = {{"channel_description", "[img]http://example.com/later.png[/img]"}};
        c.channels.push_back(spec);
        ChannelSpec other{kCodecBase + 1, 0, "Elsewhere"};
        other.order = kCodecBase;
        c.channels.push_back(other);
    }));
    frame->showChannelInfo(live->handler(), channel(kCodecBase));
    // The page has one web image, so the recorded requests count its builds: 1 now, 2 if the
    // announcement makes the frame build the page again.
    QCOMPARE(services->webImages.size(), 1);
    const uint64 handler = ownConnection ? live->handler() : live->handler() + 1;
    // Emitted directly with the values of the row; nothing is fetched in this test.
    emit RemoteImageFetcher::m_instance->imageAvailable(handler, channelID, kind);
    QCOMPARE(services->webImages.size(), redrawn ? 2 : 1);
    QCOMPARE(frame->itemID(), kCodecBase);
}

// An icon that arrives is drawn again only on the client page it is for.
// The tree asks with client ids and the group editors with group ids, in
// the field where the server page keeps the handler id and a channel page
// the channel id: an equal number must not turn another page into a
// client page.
void TstInfoFramePages::iconArrivalRedrawsOnlyAClientPage_data() {
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("arrivalType");
    QTest::addColumn<bool>("otherServer");
    QTest::newRow("channel page, a client's icon") << 1 << 2 << false;
    QTest::newRow("channel page, a group editor's icon") << 1 << -1 << false;
    QTest::newRow("server page, a client's icon") << 0 << 2 << false;
    QTest::newRow("client page, its own icon") << 2 << 2 << false;
    QTest::newRow("client page, another server's icon") << 2 << 2 << true;
}

void TstInfoFramePages::iconArrivalRedrawsOnlyAClientPage() {
    QFETCH(int, shown);
    QFETCH(int, arrivalType);
    QFETCH(bool, otherServer);
    QVERIFY(start());
    // A client whose id is the number the shown page keeps.
    anyID same = 0;
    QVERIFY(showPageOfSharedNumber(shown, &same));
    const QString before = frame->lastHtml();
    // Empties the remembered HTML while the page stays. From here on a text that is not empty
    // proves that the page was built again, even if the result is the same as before.
    frame->forgetLastHtmlForTesting();
    const QString serverUid = live->view->getServerUniqueIdentifier();
    // An empty identifier would make the case for this server meaningless, so it is ruled out
    // first.
    QVERIFY(!serverUid.isEmpty());
    frame->onIconAvailable(otherServer ? QStringLiteral("another/server=") : serverUid, 77, same, arrivalType,
                           QString());
    // Drawn again exactly for the client page of this server.
    const bool redrawn = shown == 2 && !otherServer;
    // Compared right after the call, without waiting, so a redraw has to happen within it.
    QCOMPARE(frame->lastHtml().isEmpty(), !redrawn);
    if (redrawn) QCOMPARE(frame->lastHtml(), before);
    QCOMPARE(frame->itemType(), shown);
    QCOMPARE(frame->itemID(), uint64(same));
}

// A plug-in asks for the page of an item (0 server, 1 channel, 2 client):
// only the page that shows exactly that item is built again.
void TstInfoFramePages::pluginInfoUpdateRedrawsTheShownPage_data() {
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("asked");
    // All nine pairs of shown and asked kind. The number is the same in each pair, so only the
    // kind can tell the pages apart, and just the three equal pairs lead to a new build.
    for (int shown = 0; shown <= 2; ++shown)
        for (int asked = 0; asked <= 2; ++asked)
            QTest::addRow("page %d, asked %d", shown, asked) << shown << asked;
}

void TstInfoFramePages::pluginInfoUpdateRedrawsTheShownPage() {
    QFETCH(int, shown);
    QFETCH(int, asked);
    QVERIFY(start());
    anyID same = 0;
    QVERIFY(showPageOfSharedNumber(shown, &same));
    frame->forgetLastHtmlForTesting();
    live->view->requestPluginInfoUpdate(asked, same);
    QCOMPARE(frame->lastHtml().isEmpty(), shown != asked);
    QCOMPARE(frame->itemType(), shown);
}

// An avatar or a channel image that arrives after its page was built: the
// page that shows that very item is built again, through the view.
void TstInfoFramePages::arrivedImageRedrawsTheShownPage_data() {
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("avatar");
    QTest::addColumn<bool>("ownConnection");
    QTest::newRow("client page, its avatar") << 2 << true << true;
    QTest::newRow("client page, another connection's avatar") << 2 << true << false;
    QTest::newRow("channel page, an avatar of that number") << 1 << true << true;
    QTest::newRow("channel page, its image") << 1 << false << true;
    QTest::newRow("client page, a channel image of that number") << 2 << false << true;
}

void TstInfoFramePages::arrivedImageRedrawsTheShownPage() {
    QFETCH(int, shown);
    QFETCH(bool, avatar);
    QFETCH(bool, ownConnection);
    QVERIFY(start());
    anyID same = 0;
    QVERIFY(showPageOfSharedNumber(shown, &same));
    QVERIFY(!frame->lastHtml().isEmpty());
    // The view asks for the client's variables the first time (and builds
    // nothing then), so it builds the client page at once when asked again.
    live->view->onClientInfoUpdateRequest(same);
    QCOMPARE(frame->itemType(), shown);
    // Comes after the request above, since that one may build the page. What is found afterwards
    // can then only stem from the arrival.
    frame->forgetLastHtmlForTesting();
    const uint64 handler = ownConnection ? live->handler() : live->handler() + 1;
    // An avatar reaches the view's slot from the connection's avatar
    // manager (the program wires it); a channel image from the frame.
    if (avatar)
        live->view->onImageAvailable(handler, same, 2);
    else
        emit frame->channelImageAvailable(handler, same, 1);
    // An avatar concerns the client page and a channel image the channel page, and both need the
    // right connection. The number is the same in all rows, so it must not be enough on its own.
    const bool redrawn = ownConnection && (avatar ? shown == 2 : shown == 1);
    QCOMPARE(frame->lastHtml().isEmpty(), !redrawn);
    QCOMPARE(frame->itemType(), shown);
}

// The frame is a widget, so the run needs the full application object that this macro creates. The
// included moc output below covers both classes of this source that carry Q_OBJECT.
QTEST_MAIN(TstInfoFramePages)
#include "tst_infoframe_pages.moc"
