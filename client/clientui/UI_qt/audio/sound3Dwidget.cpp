/*
 * Lets the user place a channel's clients, groups and channel commander around the listener for 3D
 * sound. A placed thing is a graphics item with a tree row and a combo box entry and, except for
 * test users, a Sound3DEntry in the 3D manager's store, keyed by server identifier and channel.
 * The adding functions find or make both sides. A drag comes back through onPosUpdate, which turns
 * pixels into a sound position, writes it to the entry and passes it to the sound library at once,
 * before it is applied. Placing needs the scene's rectangle, so showEvent sets that before it
 * fills the window. Closing goes through closeEvent, which saves, restores or keeps the edits.
 */
#include "audio/sound3Dwidget.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidgetItem>

#include <algorithm>
#include <cmath>

#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_sound.h>

#include "audio/customgraphicsitem.h"
#include "audio/sound3dmanager.h"
#include "foundation/bbcodetext.h"
#include "foundation/clienthelpers.h"
#include "foundation/iconmanager.h"
#include "foundation/seams.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/textformat.h"
#include "foundation/uilog.h"
#include "serverview/seams/svpermissions.h"
#include "serverview/serverview.h"
#include "shell/messagedialog.h"
#include "tree/treeitem.h"
#include "tree/treemodel.h"
#include "widgets/improvedwidget.h"
#include "widgets/initialgeometry.h"
#include "widgets/widgetseams.h"
#include "widgets/windowcloseshortcut.h"

namespace {

// The one error on which addClientItem gives up on a client without writing a log line.
constexpr unsigned kInvalidClientId = 0x0200;
constexpr const char* kAssertionSource = "client/clientui/UI_qt/tools/sound3Dwidget";
// Data roles on column 0 of the tree's rows. Each row carries its item under kItemRole; the others
// depend on the row's kind. A role that was not set reads as 0 or false, and deleteItem tells the
// kinds apart by that.
constexpr int kItemRole = Qt::UserRole;
constexpr int kClientIdRole = Qt::UserRole + 1;
constexpr int kGroupIdRole = Qt::UserRole + 2;
constexpr int kUidRole = Qt::UserRole + 3;
constexpr int kServerGroupRole = Qt::UserRole + 4;
constexpr int kCommanderRole = Qt::UserRole + 5;

void logInfo(const QString& text) { vmxclient_logMessage(text.toUtf8().constData(), 4, "", 0); }

// Callers need to test only the error: a success that comes without a text is turned into error 1.
// An empty string together with error 0 is a real, empty value.
QString clientString(uint64 h, anyID client, size_t property, unsigned* error)
{
    char* text = nullptr;
    *error = vmxclient_getClientVariableAsString(h, client, property, &text);
    if (*error != 0 || !text) {
        if (*error == 0) *error = 1;
        return {};
    }
    // The copy has to come before the free, as the buffer belongs to the library and is gone
    // afterwards.
    const QString out = QString::fromUtf8(text);
    vmxclient_freeMemory(text);
    return out;
}

// The tab of a connection, wherever it is shown.
ServerView* findView(uint64 scHandlerID)
{
    // Searches every widget of the program, so the result does not depend on which tab is current.
    // Null when no tab has this connection.
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* view = qobject_cast<ServerView*>(widget))
            if (view->getServerConnectionHandlerID() == scHandlerID) return view;
    return nullptr;
}

// The last step before a position goes to the sound library: with 3D sound off it is replaced by a
// default Vector3D, while the item and its entry keep the real one. A second pass changes nothing,
// so a caller may hand over a position that has been through here already.
Vector3D effective(const Vector3D& position)
{
    return Sound3DManager::instance()->is3DSoundEnabled() ? position : Vector3D{};
}

}  // namespace

// Wires the window and sets its starting state; the scene's rectangle, the stored commander and
// the groups follow in showEvent. The parts from setupUi must exist before anything is connected,
// and the tab must be found before the channel can be read from it.
Sound3DWidget::Sound3DWidget(uint64 scHandlerID, const QString& channelPathName, QWidget* parent)
    : SvSound3DWidget(parent, Qt::Window | Qt::WindowSystemMenuHint), m_channelPathName(channelPathName)
{
    setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_3d_sound.png")));
    updateTitle();
    new WindowCloseShortcut(this);
    // The form allows any size; a view this small still leaves the items a
    // range to move in (positions are computed relative to it).
    m_pGraphicsView->setMinimumSize(kMinimumViewSize, kMinimumViewSize);

    char* uid = nullptr;
    // The identifier is the outer key of the position store. Every lookup this window makes uses
    // it together with m_channelID.
    if (vmxclient_getServerVariableAsString(scHandlerID, virtualserver_unique_identifier, &uid) == 0 && uid) {
        m_serverUniqueID = QString::fromUtf8(uid);
        vmxclient_freeMemory(uid);
    } else {
        logInfo(QStringLiteral("Error querying virtualserver UID in Sound3DWidget"));
    }
    m_serverConnectionHandlerID = scHandlerID;
    m_testUserCount = 0;

    // The tab is looked up only while the program has its main window, as
    // every tab belongs to it.
    if (widgetseams::shell().mainWindow() == nullptr)
        assertion("main", __LINE__);
    else if (!(m_view = findView(scHandlerID)))
        assertion("srvView", __LINE__);
    // Without a tab the window still opens, but it then follows neither the connection nor its
    // group changes, and the channel is not read here.
    if (m_view) {
        ServerView* view = m_view;
        connect(view, &ServerView::clientChannelCommanderChanged, this,
                &Sound3DWidget::onClientChannelCommanderChanged);
        connect(view, &ServerView::serverGroupsChanged, this, &Sound3DWidget::onServerGroupsChanged);
        connect(view, &ServerView::channelGroupChanged, this, &Sound3DWidget::onChannelGroupChanged);
        m_channelID = view->getCurrentChannelID();
        // An editor left open after its tab closed would place clients of a
        // connection that is gone.
        connect(view, &QObject::destroyed, this, [this] {
            // Set before close(), because closeEvent runs inside that call and reads the flag to
            // skip its question.
            m_viewGone = true;
            close();
        });
        // Without its connection the window would go on placing clients who
        // are no longer there.
        connect(view, &ServerView::connectionLost, this, &Sound3DWidget::onConnectionLost);
    }

    connect(m_pAddButton, &QPushButton::clicked, this, &Sound3DWidget::onAddTestUser);
    connect(m_pCenterButton, &QPushButton::clicked, this, &Sound3DWidget::onCenterUser);
    connect(centerSelectedButton, &QPushButton::clicked, this, &Sound3DWidget::onCenterSelectedUser);
    connect(m_pArrangeCircle, &QPushButton::clicked, this, &Sound3DWidget::onCenterAroundMe);
    connect(clientsComboBox, &QComboBox::currentIndexChanged, this, &Sound3DWidget::onCurrentIndexChanged);
    connect(m_pStartRotate, &QPushButton::clicked, this, &Sound3DWidget::onStartRotate);
    connect(m_pStopRotate, &QPushButton::clicked, this, &Sound3DWidget::onStopRotate);
    connect(m_pBoundaries, &QCheckBox::stateChanged, this, &Sound3DWidget::onToggleBoundaries);
    connect(m_pPlaySound, &QCheckBox::stateChanged, this, &Sound3DWidget::onToggleSound);
    connect(m_pRotateAmount, &QComboBox::currentIndexChanged, this, &Sound3DWidget::onRotateAmountChanged);
    // Connected to clicked, not to stateChanged: setChecked does not emit clicked. The constructor
    // and onConfigUpdated can therefore show the setting in the box without toggling 3D sound
    // again.
    connect(enable3dCheckbox, &QCheckBox::clicked, this, &Sound3DWidget::onToggle3DSound);
    connect(collisionCheckBox, &QCheckBox::stateChanged, this, &Sound3DWidget::onSolveCollisions);
    connect(clientsTreeWidget, &QTreeWidget::itemClicked, this, &Sound3DWidget::onItemClicked);
    connect(clientsTreeWidget, &QTreeWidget::customContextMenuRequested, this,
            &Sound3DWidget::onTreeWidgetContextMenuRequested);
    connect(addChannelCommanderButton, &QPushButton::clicked, this, &Sound3DWidget::onAddChannelCommander);
    connect(buttonBox->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, &Sound3DWidget::onApply);
    // The box's reject button takes the same way as the window's own close button, so closeEvent
    // asks about unapplied edits in both cases.
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QWidget::close);
    // The manager first: its own configUpdated slot must run before this
    // window's, which reads the manager's copy of the setting. Made after
    // this connection, a click on "Enable 3D sound" put the box back to the
    // old state while 3D sound had changed.
    Sound3DManager::instance();
    if (SettingsDatabase* db = SettingsDatabase::instance())
        connect(db, &SettingsDatabase::configUpdated, this, &Sound3DWidget::onConfigUpdated);

    buttonBox->button(QDialogButtonBox::Apply)->setEnabled(false);
    enable3dCheckbox->setChecked(Sound3DManager::instance()->is3DSoundEnabled());

    posXLabel->hide();
    posYLabel->hide();
    posZLabel->hide();
    // With the keyboard focus in the tree, key presses go there and not to the window; eventFilter
    // picks the Delete key out of them.
    clientsTreeWidget->installEventFilter(this);
    // The view also changes size while the window keeps its own, when the
    // side panel grows (the test mode's controls are wider than the rest).
    m_pGraphicsView->installEventFilter(this);
    testmodeGroupBox->setChecked(false);
    sound3DTestWidget->hide();
    connect(testmodeGroupBox, &QGroupBox::toggled, this, &Sound3DWidget::onToggledTestMode);
    buttonBox->button(QDialogButtonBox::Apply)->setEnabled(false);
    // Edits an earlier editor of this server could not ask about are still
    // in the store: this window holds them, unapplied.
    if (Sound3DManager::hasUnapplied(m_serverUniqueID)) buttonBox->button(QDialogButtonBox::Apply)->setEnabled(true);

    // The form's size, kept inside the screen; then the place the user left
    // (a second connection's editor beside the first, nothing with
    // "-nogeometry"), else over the main window; wholly on the screen.
    initialgeometry::apply(this, kFormSize);
    restoreGeometry();
    initialgeometry::apply(this, size());
}

Sound3DWidget::~Sound3DWidget()
{
    // The items go first, so that nothing they emit while leaving the scene
    // reaches a half-destroyed window.
    for (CustomGraphicsItem* item : items()) {
        disconnect(item, nullptr, this, nullptr);
        // The item's way back to the window is cut along with its signals, before clear() destroys
        // it.
        item->m_widget = nullptr;
        if (item->m_label) disconnect(item->m_label, nullptr, this, nullptr);
    }
    // clear() deletes the items the scene holds, so no pointer taken from items() may be used
    // after this.
    if (QGraphicsScene* scene = m_pGraphicsView->scene()) scene->clear();
    // The geometry is saved by the window base.
    emit widgetClose();
}

ServerView* Sound3DWidget::serverView() const { return m_view; }

void Sound3DWidget::assertion(const char* what, int line) const
{
    // Reachable (an editor outliving its tab): logged, the caller stops;
    // under the editor's own source name, the one every copy of the program
    // writes, as the 3D manager does for the same window.
    uilog::assertionAt(QString::fromLatin1(what), kAssertionSource, static_cast<unsigned>(line));
}

void Sound3DWidget::wiringAssertion(const char* what, int line) const
{
    // The window's own wiring (its view's scene, the item every list entry
    // carries): nothing a server, a file or the user does reaches it, so it
    // ends the program as a broken invariant does.
    uilog::criticalAssertionAt(QString::fromLatin1(what), kAssertionSource, static_cast<unsigned>(line));
}

void Sound3DWidget::updateTitle() { setWindowTitle(tr("[3D Sound] %1").arg(m_channelPathName)); }

// Only ever switches the flag on: false leaves Apply as it is, so a position update that is not a
// drag cannot wipe out the mark of an earlier edit. The callers in onPosUpdate pass their dragging
// argument straight through.
void Sound3DWidget::markModified(bool modified)
{
    QPushButton* apply = buttonBox->button(QDialogButtonBox::Apply);
    if (modified && !apply->isEnabled()) apply->setEnabled(true);
}

// There is no separate modified flag. Whatever enables or disables Apply also decides whether
// closing asks a question, so the button must not be switched for looks alone.
bool Sound3DWidget::isModified() const { return buttonBox->button(QDialogButtonBox::Apply)->isEnabled(); }

// True means the window may close. Apply saves the store; Discard, and an editor without edits, go
// through discardChanges; Cancel or any other answer returns false and leaves everything as it is.
bool Sound3DWidget::maybeApply()
{
    if (isModified()) {
        PromptSeam::Message message;
        message.title = tr("Unsaved Changes");
        message.text = tr("The settings have been modified.\nDo you want to apply your changes?");
        message.icon = PromptSeam::Question;
        // The question can run an event loop, and in it a lost connection may close this window,
        // which deletes itself. After a false for that reason no member may be touched; closeEvent
        // then uses only its event.
        const QPointer<Sound3DWidget> self(this);
        const int pressed = foundationseams::prompts().askButtons(
            this, message, PromptSeam::Apply | PromptSeam::Discard | PromptSeam::Cancel, PromptSeam::Apply, false);
        if (!self) return false;
        if (pressed == PromptSeam::Apply) {
            Sound3DManager::savePositions(m_serverUniqueID);
            // The destructor emits this once more when the closed window is deleted, so a receiver
            // has to bear the repeat.
            emit widgetClose();
            return true;
        }
        if (pressed != PromptSeam::Discard) return false;
    }
    discardChanges();
    return true;
}

// Drags have already reached both the store and the sound library, so undoing takes two steps: the
// store is loaded again, then each client now in the channel gets its position from it. The other
// order would send the edited positions once more.
void Sound3DWidget::discardChanges()
{
    Sound3DManager::loadPositions(m_serverUniqueID);
    anyID* clients = nullptr;
    if (vmxclient_getChannelClientList(m_serverConnectionHandlerID, m_channelID, &clients) == 0 && clients) {
        // The library ends the list with a client id of 0.
        for (anyID* c = clients; *c; ++c)
            Sound3DManager::instance()->updateClientPosition(m_serverConnectionHandlerID, *c);
        vmxclient_freeMemory(clients);
    }
    emit widgetClose();
}

void Sound3DWidget::onConnectionLost()
{
    // closeEvent reads this during close(), so it has to be set first; it makes the window close
    // without a question.
    m_connectionLost = true;
    close();
}

bool Sound3DWidget::isOptionChecked() const { return collisionCheckBox->isChecked(); }

void Sound3DWidget::setOptionCheckState(Qt::CheckState state)
{
    // Without the blocker, stateChanged would run onSolveCollisions, which clears the selection
    // and sets every label anew.
    const QSignalBlocker blocker(collisionCheckBox);
    collisionCheckBox->setCheckState(state);
}

// Whole pixels, fractions cut off. Without a scene the default QSize is -1 by -1, which halfSizes
// and centerItems both turn down.
QSize Sound3DWidget::sceneSize() const
{
    QGraphicsScene* scene = m_pGraphicsView->scene();
    if (!scene) {
        wiringAssertion("m_pGraphicsView->scene()", __LINE__);
        return QSize();
    }
    const QRectF r = scene->sceneRect();
    return QSize(static_cast<int>(r.width()), static_cast<int>(r.height()));
}

// The cached top left corner of the own item in scene pixels, not its centre. The functions that
// move the own item here keep it current; showEvent fills in the middle until the item has been
// placed.
QPoint Sound3DWidget::ownPosition() const
{
    if (!m_pGraphicsView->scene()) wiringAssertion("m_pGraphicsView->scene()", __LINE__);
    return m_myPosition;
}

// The window's items without their labels. A scene lists hidden items too, so a known entry that
// is not shown is still found by the adding functions and not added a second time.
QList<CustomGraphicsItem*> Sound3DWidget::items() const
{
    QList<CustomGraphicsItem*> out;
    QGraphicsScene* scene = m_pGraphicsView->scene();
    if (!scene) return out;
    for (QGraphicsItem* graphicsItem : scene->items()) {
        // Labels are children of their items; the scene lists them beside their parents.
        if (graphicsItem->parentItem()) continue;
        if (auto* item = dynamic_cast<CustomGraphicsItem*>(graphicsItem)) out.append(item);
    }
    return out;
}

// Half the distance an item's top left corner can travel on each axis. With items of 20 pixels, a
// scene 420 wide gives (420 - 20) / 2 = 200. False means that nothing can be placed yet, and the
// callers then leave the item where it is.
bool Sound3DWidget::halfSizes(int* hw, int* hh) const
{
    const QSize size = sceneSize();
    *hw = static_cast<int>((size.width() - CustomGraphicsItem::kItemSize) * 0.5);
    *hh = static_cast<int>((size.height() - CustomGraphicsItem::kItemSize) * 0.5);
    // A scene no larger than an item has no range: x = (px - hw) * 10 / hw
    // would divide by zero.
    return *hw >= 1 && *hh >= 1;
}

void Sound3DWidget::updateSceneRect()
{
    // The scene starts at 0, 0, so item coordinates count from its top left corner. eventFilter
    // compares against the same width and height less kSceneMargin; the two have to change
    // together.
    m_pGraphicsView->scene()->setSceneRect(0, 0, m_pGraphicsView->width() - kSceneMargin,
                                           m_pGraphicsView->height() - kSceneMargin);
}

// Maps x and z from -10 to 10 onto the range of the item's corner; onPosUpdate is the way back.
// With half sizes 200 and 150, x = 5 and z = 5 give 200 * 5 / 10 + 200 = 300 and 150 - 150 * 5 /
// 10 = 75. z is subtracted because it grows forward while pixels grow downward. The vector's y has
// no place in the picture.
void Sound3DWidget::placeFromPosition(CustomGraphicsItem* item)
{
    int hw = 0, hh = 0;
    if (!halfSizes(&hw, &hh)) return;
    const float fw = static_cast<float>(hw);
    const float fh = static_cast<float>(hh);
    // Raised for just the setPos call, so a placement by the window can be told from other moves
    // while it happens.
    item->m_placing = true;
    item->setPos(fw * item->m_pos.x / 10.0f + fw, fh - fh * item->m_pos.z / 10.0f);
    item->m_placing = false;
    if (item->m_isMe) {
        m_myPosition = item->pos().toPoint();
        m_ownPlaced = true;
    }
}

void Sound3DWidget::connectItem(CustomGraphicsItem* item)
{
    connect(item, &CustomGraphicsItem::signalPropertyHasChanged, this, &Sound3DWidget::onPropertyHasChanged);
    // onPosUpdate has two overloads, so the one that takes the dragging flag must be named.
    connect(item, &CustomGraphicsItem::signalPosUpdate, this,
            qOverload<CustomGraphicsItem*, bool>(&Sound3DWidget::onPosUpdate));
}

// Gives the item its entry in both lists. The combo box and the tree hold the item as a plain
// QObject pointer that does not keep it alive, so deleteItem has to take it out of both before the
// item goes.
void Sound3DWidget::appendRows(CustomGraphicsItem* item, QTreeWidgetItem* row)
{
    // itemOf unpacks exactly this type, and findData finds the item only when it is asked with a
    // QVariant built the same way.
    const QVariant data = QVariant::fromValue<QObject*>(item);
    // The first entry becomes the current one, and its item selected.
    clientsComboBox->addItem(item->m_name, data);
    row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    row->setText(0, item->m_name);
    row->setData(0, kItemRole, data);
    clientsTreeWidget->addTopLevelItem(row);
}

// The way back from list data to the item. The argument what names the caller's expression in the
// report. A missing object is reported twice, first as the object and then under that name; an
// object of another class only under the name.
CustomGraphicsItem* Sound3DWidget::itemOf(const QVariant& data, const char* what) const
{
    QObject* object = data.value<QObject*>();
    if (!object) {
        wiringAssertion("object", __LINE__);
        wiringAssertion(what, __LINE__);
        return nullptr;
    }
    auto* item = qobject_cast<CustomGraphicsItem*>(object);
    if (!item) wiringAssertion(what, __LINE__);
    return item;
}

// A copy of the list, but the entries in it are the store's own. constFind and value leave the
// store as it is, where operator[] would add an empty server or channel just by looking.
QList<Sound3DEntry*> Sound3DWidget::channelList() const
{
    const auto server = Sound3DManager::positions().constFind(m_serverUniqueID);
    if (server == Sound3DManager::positions().cend()) return {};
    return server->value(m_channelID);
}

// The order matters: commander and group items carry their label text as m_uid, so they must be
// sorted out before the client lookup. A test user has an empty identifier and no entry, hence
// null.
Sound3DEntry* Sound3DWidget::entryOf(const CustomGraphicsItem* item) const
{
    if (item->m_isCommanderEntry)
        return Sound3DManager::findEntry(m_serverUniqueID, m_channelID, Sound3DEntry::ChannelCommander, QString());
    if (item->m_groupId != 0)
        return Sound3DManager::findEntryById(m_serverUniqueID, m_channelID,
                                             item->m_isServerGroup ? Sound3DEntry::ServerGroup
                                                                   : Sound3DEntry::ChannelGroup,
                                             item->m_groupId);
    if (item->m_uid.isEmpty()) return nullptr;
    return Sound3DManager::findEntry(m_serverUniqueID, m_channelID, Sound3DEntry::Client, item->m_uid);
}

// ---- entries

void Sound3DWidget::addClient(int x, int y, anyID clientID, bool own, const QString& name, const QString& uid)
{
    addClientItem(x, y, clientID, own, name, uid);
}

// Serves three kinds of call. With a client id, name, identifier and groups are read from the
// connection. With id 0 and a name, a stored entry is shown without its client, hidden and
// unchecked. With id 0 and neither name nor identifier, a test user is made. An item that already
// exists is returned instead of a second one. Null comes back only when the server groups cannot
// be read, before anything has been made.
CustomGraphicsItem* Sound3DWidget::addClientItem(double x, double y, anyID clientID, bool isMe, const QString& name,
                                                 const QString& uid)
{
    // Showing a client is no edit. If anything below enables Apply, the end of this function takes
    // that back, unless there were edits before.
    const bool wasModified = isModified();
    QString shownName = name.isEmpty() ? QStringLiteral("TestUser%1").arg(m_testUserCount) : name;
    QString clientUid = uid;
    bool commander = false;
    uint64 channelGroup = 0;
    QList<uint64> serverGroups;
    const uint64 h = m_serverConnectionHandlerID;
    if (clientID != 0) {
        unsigned error = 0;
        // A failed read of the name or the identifier is logged and the value passed in stays in
        // use; only the server groups below are required.
        const QString nickname = clientString(h, clientID, client_nickname, &error);
        if (error == 0)
            shownName = nickname;
        else
            logInfo(QStringLiteral("Error getting client nickname in 3D Sound Setup (addclient)"));
        const QString readUid = clientString(h, clientID, client_unique_identifier, &error);
        if (error == 0)
            clientUid = readUid;
        else
            logInfo(QStringLiteral("Error getting client uid in 3D Sound Setup (addclient)"));
        commander = Sound3DManager::isChannelCommander(h, clientID);
        // The channel group id is an unsigned 32-bit value of the server:
        // read as a signed int, an id from 2^31 on widened to a number no
        // group has, and the group's position never applied.
        channelGroup = getClientVariableAsUInt64(h, clientID, client_channel_group_id);
        char* groups = nullptr;
        error = vmxclient_getClientVariableAsString(h, clientID, client_servergroups, &groups);
        if (error != 0 || !groups) {
            if (error != kInvalidClientId)
                logInfo(QStringLiteral("Failed to query client server groups: %1").arg(error));
            return nullptr;
        }
        // "6,8" becomes the ids 6 and 8. Skipping empty parts matters for a client without groups:
        // an empty text would otherwise give one part that reads as group 0.
        for (const QString& part : QString::fromUtf8(groups).split(QLatin1Char(','), Qt::SkipEmptyParts))
            serverGroups.append(part.toULongLong(nullptr, 10));
        vmxclient_freeMemory(groups);
    }

    // Test users are no clients: an empty identifier would find the
    // channel's first client entry (and reset that client's groups and
    // commander flag below), and an entry of their own would be stored with
    // the layout. They keep their position in their item alone.
    const bool testUser = clientID == 0 && clientUid.isEmpty();
    Sound3DEntry* entry =
        testUser ? nullptr
                 : Sound3DManager::findEntry(m_serverUniqueID, m_channelID, Sound3DEntry::Client, clientUid);

    // Only client items: a group or commander item carries its label text
    // as its identifier, so a stored group entry shown here matched the
    // group's item, relabelled it "name (0)" and got a client entry named
    // after the group, which Apply stored.
    CustomGraphicsItem* item = nullptr;
    for (CustomGraphicsItem* existing : items()) {
        if (existing->m_groupId != 0 || existing->m_isCommanderEntry) continue;
        // Both have to match, so two clients that share an identifier but not a name get an item
        // each. The name is marked first, as it is compared with the marked form in m_name. Test
        // users all have an empty identifier and differ by the number in their name alone.
        if (existing->m_uid == clientUid && existing->m_name == markTextDirection(shownName)) {
            item = existing;
            break;
        }
    }
    const bool made = item == nullptr;
    if (!made) {
        // A known entry's item meets its client; a second known entry of
        // the same client (client id 0 again) has nothing to give it.
        if (item->m_clientId == 0 && clientID != 0) {
            item->m_clientId = clientID;
            item->m_isChannelCommander = commander;
            item->m_channelGroupID = channelGroup;
            item->m_serverGroups = serverGroups;
            if (item->m_label) item->m_label->setPlainText(QStringLiteral("%1 (%2)").arg(shownName, QString::number(clientID)));
        }
    } else {
        item = new CustomGraphicsItem(h, x, y, CustomGraphicsItem::kItemSize, CustomGraphicsItem::kItemSize, clientID,
                                      shownName, this, isMe);
        connectItem(item);
        item->m_uid = clientUid;
        item->m_isChannelCommander = commander;
        item->m_channelGroupID = channelGroup;
        item->m_serverGroups = serverGroups;
        auto* row = new QTreeWidgetItem;
        appendRows(item, row);
        row->setData(0, kClientIdRole, static_cast<unsigned>(clientID));
        row->setData(0, kUidRole, clientUid);
        // Id 0 with a name is a stored entry without its client: it starts unchecked and hidden
        // until the user checks its row. A test user also has id 0 but came without a name, so it
        // is shown.
        const bool known = clientID == 0 && !name.isEmpty();
        row->setCheckState(0, known ? Qt::Unchecked : Qt::Checked);
        if (known) item->hide();
    }

    if (testUser) {
        if (made) item->m_pos = Vector3D{};
    } else {
        if (!entry) {
            // The store holds plain pointers and owns this entry from the append on; within this
            // window deleteItem is what frees one again. operator[] makes the server and the
            // channel where they are still missing.
            entry = new Sound3DEntry(clientID, Sound3DEntry::Client, shownName, clientUid, Vector3D{}, commander);
            entry->m_channelGroupId = channelGroup;
            entry->m_serverGroups = serverGroups;
            Sound3DManager::positions()[m_serverUniqueID][m_channelID].append(entry);
        } else if (clientID != 0) {
            // Only what was read of the client: a stored entry shown without
            // its client (id 0) read nothing, and its empty values cleared a
            // present client's groups and commander flag, so moving a group
            // item no longer moved its members.
            entry->m_channelGroupId = channelGroup;
            entry->m_serverGroups = serverGroups;
            entry->m_isChannelCommander = commander;
        }
        item->m_pos = entry->m_pos;
        // Called after the entry has received the groups and the flag just read, so that the
        // source is not worked out from older ones.
        Sound3DManager::instance()->resolvePositionSource(h, entry);
    }

    // Only a new item is placed and has its position sent; one that was found keeps its place on
    // the screen.
    if (made) {
        m_pGraphicsView->scene()->addItem(item);
        placeFromPosition(item);
        // The item is drawn at its own stored place, but the client is heard from the entry that
        // ranks highest: the commander's for a channel commander, then the first of its server
        // groups that has an entry, then its channel group, then its own. A client in groups 6 and
        // 8 with an entry only for 8 is heard from 8's place. The own client, being the listener,
        // is never moved by a group.
        Vector3D position = item->m_pos;
        if (!isMe) {
            Sound3DEntry* commanderEntry =
                Sound3DManager::findEntry(m_serverUniqueID, m_channelID, Sound3DEntry::ChannelCommander, QString());
            Sound3DEntry* placing = nullptr;
            if (commander && commanderEntry) {
                placing = commanderEntry;
            } else {
                for (uint64 group : serverGroups) {
                    placing = Sound3DManager::findServerGroupEntry(m_serverUniqueID, m_channelID,
                                                                   Sound3DEntry::ServerGroup, {group});
                    if (placing) break;
                }
                if (!placing)
                    placing = Sound3DManager::findEntryById(m_serverUniqueID, m_channelID, Sound3DEntry::ChannelGroup,
                                                            channelGroup);
            }
            if (placing) position = placing->m_pos;
        }
        position = effective(position);
        // Test users and stored entries shown without their client have id 0, so there is nobody
        // to place.
        if (clientID != 0) {
            if (isMe)
                Sound3DManager::setListenerPosition(h, position);
            else
                Sound3DManager::setClientPosition(h, clientID, position);
        }
    }
    if (!wasModified) buttonBox->button(QDialogButtonBox::Apply)->setEnabled(false);
    return item;
}

// With create false it only shows a commander entry that is already stored and returns null when
// there is none; with create true it makes the entry as well. The window keeps one such item, so a
// repeated call returns the existing one.
CustomGraphicsItem* Sound3DWidget::addChannelCommander(double x, double y, bool create)
{
    bool modified = isModified();
    const QString text = tr("Channel Commander");
    Sound3DEntry* entry =
        Sound3DManager::findEntry(m_serverUniqueID, m_channelID, Sound3DEntry::ChannelCommander, QString());
    CustomGraphicsItem* item = nullptr;
    for (CustomGraphicsItem* existing : items())
        if (existing->m_isCommanderEntry) item = existing;
    if (!create && !entry) return nullptr;
    const bool made = item == nullptr;
    if (made) {
        item = new CustomGraphicsItem(m_serverConnectionHandlerID, x, y, CustomGraphicsItem::kItemSize,
                                      CustomGraphicsItem::kItemSize, true, text, this);
        connectItem(item);
        item->m_uid = text;
        auto* row = new QTreeWidgetItem;
        appendRows(item, row);
        row->setData(0, kCommanderRole, true);
        row->setCheckState(0, Qt::Checked);
        modified = true;
    }
    const bool existed = entry != nullptr;
    if (!entry) {
        entry = new Sound3DEntry(0, Sound3DEntry::ChannelCommander, text, text, Vector3D{}, false);
        Sound3DManager::positions()[m_serverUniqueID][m_channelID].append(entry);
    }
    item->m_pos = entry->m_pos;
    // The clients' sources are worked out again once the commander's entry is in the store, as it
    // may now be the one that places them.
    refreshPositionSources(m_serverConnectionHandlerID, m_channelID);
    if (made) {
        m_pGraphicsView->scene()->addItem(item);
        placeFromPosition(item);
    }
    // Showing a stored entry leaves Apply alone. A new entry made together with its item enables
    // it, since modified was set to true above.
    if (!existed) buttonBox->button(QDialogButtonBox::Apply)->setEnabled(modified);
    return item;
}

// Works as addChannelCommander does, but keyed by the group's id and kind. With create false a
// group without a stored entry gets neither item nor entry.
CustomGraphicsItem* Sound3DWidget::addGroup(double x, double y, bool isServerGroup, const QString& text,
                                            uint64 groupID, bool create)
{
    bool modified = isModified();
    const int type = isServerGroup ? Sound3DEntry::ServerGroup : Sound3DEntry::ChannelGroup;
    Sound3DEntry* entry = Sound3DManager::findEntryById(m_serverUniqueID, m_channelID, type, groupID);
    CustomGraphicsItem* item = nullptr;
    for (CustomGraphicsItem* existing : items()) {
        // Server and channel groups number their ids separately, so 8 can be one of each. The kind
        // has to match as well as the id.
        const bool existingIsServerGroup = existing->m_isServerGroup && existing->m_groupId != 0;
        if (existing->m_groupId != 0 && existing->m_groupId == groupID && existingIsServerGroup == isServerGroup)
            item = existing;
    }
    if (!create && !entry) return nullptr;
    const bool made = item == nullptr;
    if (made) {
        item = new CustomGraphicsItem(m_serverConnectionHandlerID, x, y, CustomGraphicsItem::kItemSize,
                                      CustomGraphicsItem::kItemSize, isServerGroup, groupID, text, this);
        connectItem(item);
        item->m_uid = text;
        auto* row = new QTreeWidgetItem;
        appendRows(item, row);
        row->setData(0, kGroupIdRole, QVariant::fromValue<quint64>(groupID));
        row->setData(0, kServerGroupRole, isServerGroup);
        row->setData(0, kUidRole, text);
        row->setCheckState(0, Qt::Checked);
        modified = true;
    }
    const bool existed = entry != nullptr;
    if (!entry) {
        entry = new Sound3DEntry(groupID, type, text, text, Vector3D{}, false);
        Sound3DManager::positions()[m_serverUniqueID][m_channelID].append(entry);
    }
    item->m_pos = entry->m_pos;
    refreshPositionSources(m_serverConnectionHandlerID, m_channelID);
    if (made) {
        m_pGraphicsView->scene()->addItem(item);
        placeFromPosition(item);
    }
    if (!existed) buttonBox->button(QDialogButtonBox::Apply)->setEnabled(modified);
    return item;
}

void Sound3DWidget::fillServerGroupMenu() { fillGroupMenu(addServerGroupButton, true); }

void Sound3DWidget::fillChannelGroupMenu() { fillGroupMenu(addChannelGroupButton, false); }

// Fills the button's menu with the groups in order of id and, on the way, gives every listed group
// that has a stored entry its item. Without a tab or its permissions manager the list is empty and
// the button gets no menu.
void Sound3DWidget::fillGroupMenu(QPushButton* button, bool serverGroups)
{
    auto* menu = new QMenu(this);
    QList<SvGroup> groups;
    if (m_view && m_view->permissionsManager())
        groups = serverGroups ? m_view->permissionsManager()->getServerGroups()
                              : m_view->permissionsManager()->getChannelGroups();
    std::sort(groups.begin(), groups.end(), [](const SvGroup& a, const SvGroup& b) { return a.id < b.id; });
    if (!groups.isEmpty()) button->setMenu(menu);
    QMenu* current = menu;
    QAction* firstOfLevel = nullptr;
    int inLevel = 0;
    int added = 0;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const SvGroup& group = groups.at(i);
        if (group.type != 1) continue;
        // Name and id together, such as "Guest (8)". The same text becomes the item's label, and
        // the entry's name if the user picks the group.
        const QString text =
            markTextDirection(unescapeHtml(group.name)) + QStringLiteral(" (%1)").arg(group.id);
        auto* action = new QAction(text, this);
        action->setData(QVariant::fromValue<quint64>(group.id));
        current->addAction(action);
        if (!firstOfLevel) firstOfLevel = action;
        ++inLevel;
        ++added;
        // With create false this returns at once for a group without a stored entry, so opening
        // the editor adds nothing to the store.
        addGroup(0, 0, serverGroups, text, group.id, false);
        const qsizetype remaining = groups.size() - i - 1;
        if (inLevel == kGroupsPerMenu && added < remaining) {
            QMenu* more = new QMenu(tr("More..."), this);
            // Put before the level's first action, so the way to the further groups stands at the
            // top of the full menu.
            current->insertMenu(firstOfLevel, more);
            current = more;
            firstOfLevel = nullptr;
            inLevel = 0;
        }
    }
    // One connection on the top menu is enough, since QMenu also reports actions triggered in its
    // submenus.
    if (serverGroups)
        connect(menu, &QMenu::triggered, this, &Sound3DWidget::onAddServerGroupAction);
    else
        connect(menu, &QMenu::triggered, this, &Sound3DWidget::onAddChannelGroupAction);
}

// Works out anew, for every client entry of the channel, which entry places it. Needed after a
// group or commander entry is added or removed. Only client entries take their place from another
// entry, so the rest are passed over.
void Sound3DWidget::refreshPositionSources(uint64 scHandlerID, uint64 channelID)
{
    const QString server = Sound3DManager::serverUniqueIdentifier(scHandlerID);
    const auto it = Sound3DManager::positions().constFind(server);
    if (it == Sound3DManager::positions().cend() || !it->contains(channelID)) return;
    const QList<Sound3DEntry*> list = it->value(channelID);
    for (Sound3DEntry* entry : list)
        if (entry->m_type == Sound3DEntry::Client) Sound3DManager::instance()->resolvePositionSource(scHandlerID, entry);
}

// The order is the point here. The entry leaves the store first, then the clients' sources are
// worked out without it, and only then are the clients it had placed sent to their fallback. The
// lists let go of the item before it is taken apart. The own item cannot be deleted.
void Sound3DWidget::deleteItem(CustomGraphicsItem* item)
{
    if (!item || item->m_isMe) return;
    Sound3DEntry* entry = entryOf(item);
    // A copy, because the entry is freed before the positions are applied. An empty value means
    // the item had no entry and there is nothing to apply.
    std::optional<Sound3DEntry> removed;
    if (entry) {
        removed.emplace(*entry);
        Sound3DManager::positions()[m_serverUniqueID][m_channelID].removeOne(entry);
        delete entry;
        buttonBox->button(QDialogButtonBox::Apply)->setEnabled(true);
    }
    // Has to come before applyEntryPosition, whose fallback reads the sources worked out here; old
    // ones would still name the removed entry.
    if (item->m_isCommanderEntry || item->m_groupId != 0)
        refreshPositionSources(m_serverConnectionHandlerID, m_channelID);
    if (removed) {
        if (item->m_isCommanderEntry)
            applyEntryPosition(CommanderRemoved, removed->m_pos, QString(), {});
        else if (item->m_groupId != 0)
            applyEntryPosition(item->m_isServerGroup ? ServerGroupRemoved : ChannelGroupRemoved, removed->m_pos,
                               QString(), {item->m_groupId});
    }
    const int comboIndex = clientsComboBox->findData(QVariant::fromValue<QObject*>(item));
    // If this was the current entry, the combo box moves to another one and onCurrentIndexChanged
    // selects that item. It runs within this call, while the deleted item still exists.
    if (comboIndex >= 0) clientsComboBox->removeItem(comboIndex);
    for (int i = 0; i < clientsTreeWidget->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = clientsTreeWidget->topLevelItem(i);
        const anyID rowClient = static_cast<anyID>(row->data(0, kClientIdRole).toUInt());
        const uint64 rowGroup = row->data(0, kGroupIdRole).toULongLong();
        const bool rowCommander = row->data(0, kCommanderRole).toBool();
        // Which rule applies depends on what the row carries: a group id, the commander mark, a
        // client id, or none of them, as for a test user, which is known by its name.
        bool match = false;
        if (rowClient == 0 && rowGroup == 0 && !rowCommander)
            match = row->text(0) == item->m_name && item->m_uid.isEmpty() && item->m_clientId == 0 &&
                    item->m_groupId == 0 && !item->m_isCommanderEntry;
        else if (rowGroup != 0)
            match = item->m_groupId == rowGroup && item->m_isServerGroup == row->data(0, kServerGroupRole).toBool();
        else if (rowCommander)
            match = item->m_isCommanderEntry;
        else
            match = item->m_clientId == rowClient && item->m_uid == row->data(0, kUidRole).toString();
        // A known entry's row keeps its uid and no client id, so the rules
        // above never match it: the row would stay in the list holding the
        // freed item, and a click on it would use that item.
        if (!match && rowClient == 0 && rowGroup == 0 && !rowCommander)
            match = row->data(0, kItemRole).value<QObject*>() == item;
        if (match) {
            // takeTopLevelItem hands the row over to the caller, so it must be deleted here. An
            // item has one row, and after the removal the indexes no longer fit the loop.
            delete clientsTreeWidget->takeTopLevelItem(i);
            break;
        }
    }
    disconnect(item, nullptr, this, nullptr);
    // removeItem gives the ownership back from the scene. The item itself is destroyed later by
    // the event loop, so code still on the stack that holds the pointer is not left with a freed
    // object.
    if (QGraphicsScene* scene = item->scene()) scene->removeItem(item);
    item->m_widget = nullptr;
    item->deleteLater();
}

// Items that are not in the combo box are ignored. Unlike a click on the row, this leaves the
// entry's m_visible as it is, because setCheckState does not emit itemClicked.
void Sound3DWidget::hideItem(CustomGraphicsItem* item)
{
    if (!item || clientsComboBox->findData(QVariant::fromValue<QObject*>(item)) < 0) return;
    item->hide();
    for (int i = 0; i < clientsTreeWidget->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = clientsTreeWidget->topLevelItem(i);
        if (row->text(0) == item->m_name) row->setCheckState(0, Qt::Unchecked);
    }
}

// ---- selection and lists

void Sound3DWidget::selectItem(CustomGraphicsItem* item)
{
    // Clears the rest first, so exactly one item stays selected. The slots for centring the
    // selection, rotation, boundaries and sound all go by the scene's selection.
    for (QGraphicsItem* other : m_pGraphicsView->scene()->selectedItems()) other->setSelected(false);
    item->setSelected(true);
    if (item->m_label) {
        item->m_label->setHighlight(2);
        item->m_label->setSelected(true);
    }
}

void Sound3DWidget::onCurrentIndexChanged(int index)
{
    // The combo box reports -1 when it has become empty.
    if (index < 0) return;
    if (CustomGraphicsItem* item = itemOf(clientsComboBox->itemData(index), "item")) selectItem(item);
}

// Runs for a click anywhere in the row, with the check state as it stands after the click, so a
// click on the name just sets the same visibility again and selects the item. The own item can be
// neither hidden nor chosen here.
void Sound3DWidget::onItemClicked(QTreeWidgetItem* row, int column)
{
    if (!row) return;
    CustomGraphicsItem* item = itemOf(row->data(0, kItemRole), "cgi");
    if (!item || item->m_isMe) return;
    const Qt::CheckState state = row->checkState(column);
    if (state == Qt::PartiallyChecked) return;
    const bool shown = state == Qt::Checked;
    item->setVisible(shown);
    // A test user has no entry: looked up by its empty identifier, the
    // channel's first client entry was found, and unchecking the test user
    // kept that client's position from being saved.
    if (!item->m_isCommanderEntry && item->m_groupId == 0 && !item->m_uid.isEmpty()) {
        if (Sound3DEntry* entry =
                Sound3DManager::findEntry(m_serverUniqueID, m_channelID, Sound3DEntry::Client, item->m_uid))
            entry->m_visible = shown;
    }
    const int comboIndex = clientsComboBox->findText(item->m_name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (comboIndex >= 0) clientsComboBox->setCurrentIndex(comboIndex);
    // Not left to the combo box: it emits nothing when the entry is already current, and the item
    // would then stay unselected.
    selectItem(item);
}

void Sound3DWidget::onTreeWidgetContextMenuRequested(const QPoint& point)
{
    // Opened without an event loop of its own: a lost connection closes the
    // editor, which deletes itself, and the loop would return into it. The
    // menu belongs to the window and goes with it.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (QTreeWidgetItem* row = clientsTreeWidget->itemAt(point)) {
        CustomGraphicsItem* item = itemOf(row->data(0, kItemRole), "cgitem");
        if (item && !item->m_isMe) menu->addAction(tr("Delete Item"), this, &Sound3DWidget::onDeleteItem);
    }
    menu->addAction(tr("Show all known entries"), this, &Sound3DWidget::onShowAllKnownClients);
    menu->popup(clientsTreeWidget->viewport()->mapToGlobal(point));
}

// Serves both the context menu and the Delete key, so it goes by the tree's current row.
void Sound3DWidget::onDeleteItem()
{
    QTreeWidgetItem* row = clientsTreeWidget->currentItem();
    if (!row) return;
    CustomGraphicsItem* item = itemOf(row->data(0, kItemRole), "cgitem");
    if (item && !item->m_isMe) deleteItem(item);
}

// The Delete key is used up here. A resize is only watched and passed on, so the view still
// handles it itself.
bool Sound3DWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == clientsTreeWidget && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        onDeleteItem();
        return true;
    }
    // Before the window is visible there is nothing to fit, as showEvent sets the rectangle. The
    // size is compared first because fitSceneToView stops every moving item, which a resize
    // without a change should not do.
    if (watched == m_pGraphicsView && event->type() == QEvent::Resize && isVisible()) {
        const QSize fitted(m_pGraphicsView->width() - kSceneMargin, m_pGraphicsView->height() - kSceneMargin);
        if (sceneSize() != fitted) fitSceneToView();
    }
    return SvSound3DWidget::eventFilter(watched, event);
}

void Sound3DWidget::onShowAllKnownClients()
{
    // Every entry as an item of its own kind. Shown as clients, group and
    // commander entries (whose identifier is their text) found no client
    // entry and got one named after the group or the commander, which Apply
    // stored; a stored group or commander entry is shown by its own item.
    struct Known {
        int type;
        uint64 id;
        QString name;
        QString uid;
    };
    // The values are copied out first, because the adding functions may append to the very list
    // being shown. Entries that already have a matching item are found again, so a second call
    // does not double them.
    QList<Known> known;
    for (const Sound3DEntry* entry : channelList())
        known.append({entry->m_type, entry->m_id, entry->m_name, entry->m_uid});
    for (const Known& entry : std::as_const(known)) {
        switch (entry.type) {
        case Sound3DEntry::Client:
            addClientItem(0, 0, 0, false, entry.name, entry.uid);
            break;
        case Sound3DEntry::ServerGroup:
        case Sound3DEntry::ChannelGroup:
            // On an item, group id 0 means that it is no group, so an entry with that id could not
            // be told from a client.
            if (entry.id != 0)
                addGroup(0, 0, entry.type == Sound3DEntry::ServerGroup, entry.name, entry.id, false);
            break;
        case Sound3DEntry::ChannelCommander:
            addChannelCommander(0, 0, false);
            break;
        default:
            break;
        }
    }
}

// ---- following the connection

void Sound3DWidget::onUserJoinedChannel(TreeItem* item)
{
    if (!item || item->getType() != Client || item->isQueryClient()) return;
    // Name and identifier can stay empty, since addClientItem reads both from the connection when
    // the id is not 0.
    addClientItem(0, 0, static_cast<anyID>(item->getID()), false, QString(), QString());
}

void Sound3DWidget::onChangedChannel(uint64, uint64, uint64 newChannelID)
{
    // Set before the clients are added: addClientItem looks up and stores its entries under this
    // channel.
    m_channelID = newChannelID;
    // The editor's own tab: the current tab may be another connection.
    if (!m_view) {
        assertion("srvView", __LINE__);
        return;
    }
    const QList<anyID> clients = m_view->treeModel()->getAllClientsOfChannel(newChannelID);
    for (anyID client : clients) addClientItem(0, 0, client, false, QString(), QString());
}

void Sound3DWidget::onChangedToChannelPathName(const QString& path)
{
    m_channelPathName = path;
    updateTitle();
}

void Sound3DWidget::onClientMoved(uint64, anyID clientID, uint64 channelID, int visibility, const QString&)
{
    // If onUserJoinedChannel reports the same client too, addClientItem finds the item already
    // there.
    if (channelID == m_channelID && (visibility == 0 || visibility == 1))
        addClientItem(0, 0, clientID, false, QString(), QString());
}

// ---- labels

void Sound3DWidget::onUnsolvedCollisions()
{
    // Many labels may report at once. The first report clears the box, so the later ones return
    // here and only one dialog appears.
    if (collisionCheckBox->checkState() == Qt::Unchecked) return;
    // This also runs onSolveCollisions through stateChanged, which switches the labels' solving
    // off.
    collisionCheckBox->setCheckState(Qt::Unchecked);
    auto* dialog = new MsgDialog(this, tr("Cannot disband the overlapping text automatically!"), MsgDialog::Plain);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void Sound3DWidget::onSolveCollisions()
{
    for (QGraphicsItem* item : m_pGraphicsView->scene()->selectedItems()) item->setSelected(false);
    // The third state counts as on. Setting it runs this slot once more from inside the call; both
    // runs give the labels the same value.
    if (collisionCheckBox->checkState() == Qt::PartiallyChecked) collisionCheckBox->setCheckState(Qt::Checked);
    const bool on = collisionCheckBox->isChecked();
    for (QGraphicsItem* graphicsItem : m_pGraphicsView->scene()->items()) {
        // The opposite test to the one in items(): only children can be labels.
        if (!graphicsItem->parentItem()) continue;
        if (auto* label = dynamic_cast<CustomGraphicsTextItem*>(graphicsItem)) label->setSolveCollisions(on);
    }
}

void Sound3DWidget::onConfigUpdated()
{
    enable3dCheckbox->setChecked(Sound3DManager::instance()->is3DSoundEnabled());
}

void Sound3DWidget::onToggle3DSound()
{
    // The box's new state is not handed over. The manager flips its own setting, and
    // onConfigUpdated then sets the box from it.
    Sound3DManager::instance()->toggle3DSound();
    Sound3DManager::instance()->updateCurrentServer();
}

// ---- placement

void Sound3DWidget::onPosUpdate(CustomGraphicsItem* item) { onPosUpdate(item, false); }

// Turns an item's pixel position into a sound position, writes it to the entry the item stands for
// and sends it to the clients that entry places. A group or commander item moves its members
// through applyEntryPosition; a client that such an entry places keeps being heard from there, and
// only its own stored position changes.
void Sound3DWidget::onPosUpdate(CustomGraphicsItem* item, bool dragging)
{
    int hw = 0, hh = 0;
    if (!item || !halfSizes(&hw, &hh)) return;
    // The way from the item to the scene's middle, seen from the item. With half sizes 200 and
    // 150, an item at 300, 75 gives -100, 75, and so x = -(-100 * 10 / 200) = 5 and z = 75 * 10 /
    // 150 = 5, the values placeFromPosition starts from. The height is always 1.
    const QPointF d = item->mapFromScene(QPointF(hw, hh));
    const double dx = d.x();
    const double dy = d.y();
    item->m_pos = Vector3D{static_cast<float>(-(dx * 10 / hw)), 1.0f, static_cast<float>(dy * 10 / hh)};
    Vector3D position = item->m_pos;
    const QString& server = m_serverUniqueID;

    if (item->m_isCommanderEntry) {
        if (Sound3DEntry* commander =
                Sound3DManager::findEntry(server, m_channelID, Sound3DEntry::ChannelCommander, QString())) {
            commander->m_pos = position;
            applyEntryPosition(CommanderMoved, position, QString(), {});
            markModified(dragging);
            return;
        }
    } else if (item->m_groupId != 0) {
        Sound3DEntry* serverGroup =
            item->m_isServerGroup
                ? Sound3DManager::findEntryById(server, m_channelID, Sound3DEntry::ServerGroup, item->m_groupId)
                : nullptr;
        Sound3DEntry* channelGroup =
            Sound3DManager::findEntryById(server, m_channelID, Sound3DEntry::ChannelGroup, item->m_groupId);
        if (serverGroup) {
            serverGroup->m_pos = position;
            applyEntryPosition(ServerGroupMoved, position, QString(), {item->m_groupId});
            markModified(dragging);
            return;
        }
        if (channelGroup) {
            channelGroup->m_pos = position;
            applyEntryPosition(ChannelGroupMoved, position, QString(), {item->m_groupId});
            markModified(dragging);
            return;
        }
    } else if (item->m_clientId != 0 && !item->m_uid.isEmpty()) {
        Sound3DEntry* commander =
            Sound3DManager::findEntry(server, m_channelID, Sound3DEntry::ChannelCommander, QString());
        Sound3DEntry* serverGroup =
            Sound3DManager::findServerGroupEntry(server, m_channelID, Sound3DEntry::ServerGroup, item->m_serverGroups);
        Sound3DEntry* channelGroup =
            Sound3DManager::findEntryById(server, m_channelID, Sound3DEntry::ChannelGroup, item->m_channelGroupID);
        Sound3DEntry* own = Sound3DManager::findEntry(server, m_channelID, Sound3DEntry::Client, item->m_uid);
        // A channel commander is heard from the commander's place while that entry exists. The
        // drag is only noted in its own entry, for the time when the commander entry no longer
        // applies; nothing is sent.
        if (commander && item->m_isChannelCommander && !item->m_isMe) {
            if (own) own->m_pos = item->m_pos;
            markModified(dragging);
            return;
        }
        if ((serverGroup || channelGroup) && item->m_channelGroupID != 0 && !item->m_serverGroups.isEmpty() &&
            !item->m_isMe) {
            // A client placed by a group is sent the group's position again, not the dragged one;
            // a server group goes before the channel group. The dragged position is kept in the
            // client's own entry as its fallback.
            applyEntryPosition(OneClient, serverGroup ? serverGroup->m_pos : channelGroup->m_pos, item->m_uid, {});
            if (own) own->m_pos = item->m_pos;
            markModified(dragging);
            return;
        }
        if (own) own->m_pos = position;
    }

    position = effective(position);
    if (!item->m_isMe) {
        Sound3DManager::setClientPosition(m_serverConnectionHandlerID, item->m_clientId, position);
        // A sound the item is playing has a position of its own in the library and has to be moved
        // along with it. A handle of 0 means nothing is playing.
        if (!item->m_silent && item->m_waveHandle != 0) {
            const VmxVector v{position.x, position.y, position.z};
            vmxclient_set3DWaveAttributes(m_serverConnectionHandlerID, item->m_waveHandle, &v);
        }
    } else {
        // Leads back to the item's corner: with hw = 200 and dx = -100 it is 300.
        m_myPosition = QPoint(hw - static_cast<int>(dx), hh - static_cast<int>(dy));
        m_ownPlaced = true;
        Sound3DManager::setListenerPosition(m_serverConnectionHandlerID, position);
    }
    markModified(dragging);
}

// Sends positions to the channel's client entries after one entry has moved, gone or changed its
// members. The Moved modes and OneClient send the position given here; the Removed modes work out
// each client's fallback instead, so the removed entry must be out of the store and the sources
// refreshed before the call. Of the ids only the first is used.
void Sound3DWidget::applyEntryPosition(int mode, Vector3D position, const QString& uid, const QList<uint64>& ids)
{
    position = effective(position);
    const QList<Sound3DEntry*> list = channelList();
    if (list.isEmpty()) return;
    if (mode == OneClient && uid.isEmpty()) return;
    if ((mode == ServerGroupMoved || mode == ChannelGroupMoved || mode == ServerGroupRemoved ||
         mode == ChannelGroupRemoved) &&
        ids.isEmpty())
        return;
    // Relies on these two being the first and the last mode of the enum; a new mode has to go
    // between them.
    if (mode < CommanderMoved || mode > ChannelGroupRemoved) return;
    const uint64 id = ids.isEmpty() ? 0 : ids.first();
    const QString& server = m_serverUniqueID;
    // Where a client belongs once an entry is gone: the place of the group its source names, if
    // that group still has an entry, otherwise its own. m_source serves as the entry type of that
    // lookup.
    const auto fallback = [&](const Sound3DEntry* e) {
        Vector3D p = e->m_pos;
        if (e->m_sourceGroupId != 0)
            if (const Sound3DEntry* placing =
                    Sound3DManager::findEntryById(server, m_channelID, e->m_source, e->m_sourceGroupId))
                p = placing->m_pos;
        return effective(p);
    };
    const uint64 h = m_serverConnectionHandlerID;
    for (const Sound3DEntry* e : list) {
        if (e->m_type != Sound3DEntry::Client) continue;
        const anyID client = static_cast<anyID>(e->m_id);
        switch (mode) {
        case CommanderMoved:
            if (e->m_isChannelCommander) Sound3DManager::setClientPosition(h, client, position);
            break;
        case OneClient:
            if (e->m_uid == uid) {
                Sound3DManager::setClientPosition(h, client, position);
                // The identifier names one client entry, so the rest of the list need not be
                // searched.
                return;
            }
            break;
        case ServerGroupMoved:
            // Membership alone is not enough. A client in groups 6 and 8 whose source is 6 stays
            // where it is when 8 is dragged.
            if (e->m_serverGroups.contains(id) && e->m_sourceGroupId == id)
                Sound3DManager::setClientPosition(h, client, position);
            break;
        case ChannelGroupMoved:
            if (e->m_channelGroupId != id) break;
            // A server group with an entry ranks above the channel group, so its members do not
            // follow the channel group's item.
            if (Sound3DManager::findServerGroupEntry(server, m_channelID, Sound3DEntry::ServerGroup, e->m_serverGroups))
                break;
            if (e->m_sourceGroupId == id) Sound3DManager::setClientPosition(h, client, position);
            break;
        case CommanderRemoved:
            if (e->m_isChannelCommander) Sound3DManager::setClientPosition(h, client, fallback(e));
            break;
        case ServerGroupRemoved:
            if (e->m_serverGroups.contains(id)) Sound3DManager::setClientPosition(h, client, fallback(e));
            break;
        case ChannelGroupRemoved:
            if (e->m_channelGroupId == id) Sound3DManager::setClientPosition(h, client, fallback(e));
            break;
        default:
            break;
        }
    }
}

void Sound3DWidget::onClientChannelCommanderChanged(uint64 scHandlerID, anyID clientID, bool isChannelCommander)
{
    for (CustomGraphicsItem* item : items()) {
        // Test users and stored entries shown without their client all have id 0, so a change
        // reported for 0 would hit every one of them.
        if (item->m_clientId != clientID || clientID == 0) continue;
        item->m_isChannelCommander = isChannelCommander;
        Sound3DEntry* entry =
            Sound3DManager::findEntry(m_serverUniqueID, m_channelID, Sound3DEntry::Client, item->m_uid);
        if (entry) Sound3DManager::instance()->resolvePositionSource(scHandlerID, entry);
        Sound3DEntry* commander =
            Sound3DManager::findEntry(m_serverUniqueID, m_channelID, Sound3DEntry::ChannelCommander, QString());
        if (!entry) continue;
        // With no commander entry the role changes nothing about the place, so the client is sent
        // its own position.
        if (!commander) {
            applyEntryPosition(OneClient, entry->m_pos, item->m_uid, {});
            continue;
        }
        // Must be set before applyEntryPosition runs, because CommanderMoved reaches only entries
        // that carry this flag, and this client has to be among them.
        entry->m_isChannelCommander = isChannelCommander;
        if (isChannelCommander)
            applyEntryPosition(CommanderMoved, commander->m_pos, QString(), {});
        else
            applyEntryPosition(OneClient, entry->m_pos, item->m_uid, {});
    }
}

void Sound3DWidget::onServerGroupsChanged(uint64 scHandlerID, uint64 serverGroupID, anyID clientID)
{
    for (CustomGraphicsItem* item : items()) {
        if (item->m_clientId != clientID || clientID == 0) continue;
        // The signal names only the one group that changed, so the whole list is read anew.
        item->m_serverGroups = Sound3DManager::queryClientServerGroups(scHandlerID, clientID);
        Sound3DEntry* groupEntry = Sound3DManager::findServerGroupEntry(m_serverUniqueID, m_channelID,
                                                                        Sound3DEntry::ServerGroup, item->m_serverGroups);
        if (Sound3DEntry* own =
                Sound3DManager::findEntry(m_serverUniqueID, m_channelID, Sound3DEntry::Client, item->m_uid))
            Sound3DManager::instance()->resolvePositionSource(scHandlerID, own);
        if (groupEntry) applyEntryPosition(ServerGroupMoved, groupEntry->m_pos, QString(), {serverGroupID});
    }
}

void Sound3DWidget::onChannelGroupChanged(uint64 scHandlerID, uint64 channelGroupID, uint64 channelID,
                                          anyID clientID)
{
    for (CustomGraphicsItem* item : items()) {
        if (item->m_clientId != clientID || clientID == 0) continue;
        // Unsigned 32 bits, read whole (see addClientItem).
        item->m_channelGroupID = getClientVariableAsUInt64(scHandlerID, clientID, client_channel_group_id);
        if (Sound3DEntry* own =
                Sound3DManager::findEntry(m_serverUniqueID, m_channelID, Sound3DEntry::Client, item->m_uid))
            Sound3DManager::instance()->resolvePositionSource(scHandlerID, own);
        if (Sound3DEntry* groupEntry = Sound3DManager::findEntryById(m_serverUniqueID, channelID,
                                                                     Sound3DEntry::ChannelGroup, item->m_channelGroupID))
            applyEntryPosition(ChannelGroupMoved, groupEntry->m_pos, QString(), {channelGroupID});
    }
}

// ---- arranging and test mode

void Sound3DWidget::onAddTestUser()
{
    // Raised before the item is made, so the first is TestUser1. The new number is also what keeps
    // addClientItem from finding the previous test user.
    ++m_testUserCount;
    onAddUser();
}

void Sound3DWidget::onAddUser()
{
    // Works out the new item's sound position from its place in the scene. Passing false keeps
    // Apply as it was, as adding a test user is nothing to save.
    if (CustomGraphicsItem* item = addClientItem(0, 0, 0, false, QString(), QString())) onPosUpdate(item, false);
}

// Puts the items' middles on the scene's middle and sends the resulting position. The 10 is half
// of an item 20 pixels wide.
void Sound3DWidget::centerItems(const QList<CustomGraphicsItem*>& scope)
{
    const QSize size = sceneSize();
    const int cw = static_cast<int>(size.width() * 0.5);
    const int ch = static_cast<int>(size.height() * 0.5);
    // A scene under 2 px (before the first layout) would divide by zero below
    // and hand the library infinite positions, which it refuses.
    if (cw < 1 || ch < 1) return;
    for (CustomGraphicsItem* item : scope) {
        item->m_placing = true;
        item->setPos(cw - 10, ch - 10);
        item->m_placing = false;
        const double px = item->pos().x();
        const double py = item->pos().y();
        // Worked out from where the item really is after setPos. In a scene 420 wide cw is 210 and
        // the item stands at 200, so x is (200 + 10 - 210) * 10 / 210 = 0; z comes out as 0 the
        // same way.
        const Vector3D centred{static_cast<float>((px + 10 - cw) * 10 / cw), 1.0f,
                               static_cast<float>((ch - py - 10) * 10 / ch)};
        const Vector3D position = effective(centred);
        if (!item->m_isMe) {
            Sound3DManager::setClientPosition(m_serverConnectionHandlerID, item->m_clientId, position);
            if (!item->m_silent && item->m_waveHandle != 0) {
                const VmxVector v{position.x, position.y, position.z};
                vmxclient_set3DWaveAttributes(m_serverConnectionHandlerID, item->m_waveHandle, &v);
            }
        } else {
            m_myPosition = QPoint(cw - 10, ch - 10);
            m_ownPlaced = true;
            Sound3DManager::setListenerPosition(m_serverConnectionHandlerID, position);
        }
    }
}

void Sound3DWidget::onCenterUser()
{
    centerItems(items());
    buttonBox->button(QDialogButtonBox::Apply)->setEnabled(true);
}

void Sound3DWidget::onCenterSelectedUser()
{
    QList<CustomGraphicsItem*> scope;
    for (CustomGraphicsItem* item : items())
        if (item->isSelected()) scope.append(item);
    centerItems(scope);
    buttonBox->button(QDialogButtonBox::Apply)->setEnabled(true);
}

// Spreads the other items on a circle in pixels around the own item, one angle step apart and
// starting at 1 degree plus the step. With a step of 30 and a radius of 100, the first stands at
// 31 degrees, about 86 right and 52 down, the next at 61; the thirteenth, at 391, covers the
// first. Downward pixels make the order clockwise.
void Sound3DWidget::onCenterAroundMe()
{
    const float step = static_cast<float>(m_pClientCircleWidth->value());
    const int radius = m_pArrangeCircleRadius->value();
    float angle = 1.0f;
    const QPoint me = m_myPosition;
    for (CustomGraphicsItem* item : items()) {
        if (item->m_isMe) continue;
        angle = angle + step;
        const double a = angle * 3.141592653589793 / 180.0;
        item->m_placing = true;
        item->setPos(std::cos(a) * radius + me.x(), std::sin(a) * radius + me.y());
        item->m_placing = false;
    }
    buttonBox->button(QDialogButtonBox::Apply)->setEnabled(true);
}

// Entry 0 of the amount box means the selected items, any other entry means all of them.
QList<CustomGraphicsItem*> Sound3DWidget::rotationScope() const
{
    QList<CustomGraphicsItem*> scope;
    const bool selectedOnly = m_pRotateAmount->currentIndex() == 0;
    for (CustomGraphicsItem* item : items())
        if (!selectedOnly || item->isSelected()) scope.append(item);
    return scope;
}

void Sound3DWidget::onStartRotate()
{
    // The own item stays put, since others may circle around it. The combo boxes hand over their
    // bare indexes, so the order of their entries is part of what moveTo understands and must not
    // change alone.
    for (CustomGraphicsItem* item : rotationScope())
        if (!item->m_isMe)
            item->moveTo(m_pDirectionCombo->currentIndex(), m_pRotateRadius->value(), m_pPlaySound->isChecked(),
                         m_pRotateAroundWhom->currentIndex());
}

void Sound3DWidget::onStopRotate()
{
    for (CustomGraphicsItem* item : rotationScope()) item->stopMoving();
}

void Sound3DWidget::onToggleBoundaries(int state)
{
    // The box works the other way round: checking it turns the selected items' boundaries off.
    for (CustomGraphicsItem* item : items())
        if (item->isSelected()) item->setBoundaries(state == Qt::Unchecked);
}

void Sound3DWidget::onToggleSound(int state)
{
    // Turned round as well: a checked box means the item is not silent.
    for (CustomGraphicsItem* item : items())
        if (item->isSelected()) item->setSilent(state == Qt::Unchecked);
}

void Sound3DWidget::onRotateAmountChanged(int index)
{
    // Entry 0 rotates only the selection, so these controls go off until onPropertyHasChanged
    // reports an item other than the own one and enables them again.
    const bool on = index >= 1;
    m_pStartRotate->setEnabled(on);
    m_pStopRotate->setEnabled(on);
    m_pBoundaries->setEnabled(on);
}

void Sound3DWidget::onPropertyHasChanged(CustomGraphicsItem* item, bool changed, bool)
{
    if (!changed || !item || !item->m_label) return;
    m_pCenterButton->setEnabled(!item->isMoving());
    const bool other = !item->m_isMe;
    m_pBoundaries->setEnabled(other);
    m_pStopRotate->setEnabled(other);
    m_pStartRotate->setEnabled(other);
    m_pPlaySound->setEnabled(other);
    // Choosing its entry selects the item, as a choice in the list does.
    const int index = clientsComboBox->findText(item->m_name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Selecting the item may report a change and lead back here. The combo box emits nothing when
    // the index is already current, which ends the round.
    if (index >= 0) clientsComboBox->setCurrentIndex(index);
}

void Sound3DWidget::onToggledTestMode(bool) {}

void Sound3DWidget::onAddChannelCommander() { addChannelCommander(0, 0, true); }

void Sound3DWidget::onAddServerGroupAction(QAction* action)
{
    // The menu action brings the label as its text and the group's id as its data. With create
    // true the group gets an entry even if it had none.
    if (action) addGroup(0, 0, true, action->text(), action->data().toULongLong(), true);
}

void Sound3DWidget::onAddChannelGroupAction(QAction* action)
{
    if (action) addGroup(0, 0, false, action->text(), action->data().toULongLong(), true);
}

void Sound3DWidget::onApply()
{
    Sound3DManager::savePositions(m_serverUniqueID);
    // Also clears the modified state, so closing after this asks nothing.
    buttonBox->button(QDialogButtonBox::Apply)->setEnabled(false);
}

// ---- window

void Sound3DWidget::showEvent(QShowEvent* event)
{
    // Has to come first: without a rectangle halfSizes refuses, and placeFromPosition would leave
    // the items where they were made.
    updateSceneRect();
    if (!m_ownPlaced) {
        // Until the own item is placed, "All Around Me" and "Rotate Around
        // Me" circle the scene's middle.
        const QSize size = sceneSize();
        // The corner of an item 20 pixels wide that stands in the middle: 420 * 0.5 - 10 = 200.
        m_myPosition = QPoint(static_cast<int>(size.width() * 0.5) - 10, static_cast<int>(size.height() * 0.5) - 10);
    }
    // Loaded only when the store holds nothing for this server. Loading regardless would overwrite
    // edits that an earlier editor left there unapplied.
    if (Sound3DManager::positions()[m_serverUniqueID].isEmpty()) Sound3DManager::loadPositions(m_serverUniqueID);
    // A window can be shown more than once. This call and the two fills look for existing items
    // first, so what is already there is not added again.
    addChannelCommander(0, 0, false);
    fillServerGroupMenu();
    fillChannelGroupMenu();
    SvSound3DWidget::showEvent(event);
}

void Sound3DWidget::resizeEvent(QResizeEvent* event)
{
    fitSceneToView();
    SvSound3DWidget::resizeEvent(event);
}

// Keeps each item at the same share of the scene. At a width of 420, an item at 50 percent goes to
// (420 - 20) / 100 * 50 = 200. Moving items are stopped first, as their place is set anew here.
void Sound3DWidget::fitSceneToView()
{
    updateSceneRect();
    const QSize size = sceneSize();
    for (CustomGraphicsItem* item : items()) {
        item->stopMoving();
        const int px = static_cast<int>(static_cast<float>(size.width() - 20) / 100.0f * item->m_percentX);
        const int py = static_cast<int>(static_cast<float>(size.height() - 20) / 100.0f * item->m_percentY);
        item->setPos(px, py);
        // The own item's cached corner has to follow, or arranging around it would use the place
        // it had in the old size.
        if (item->m_isMe) m_myPosition = QPoint(px, py);
    }
}

// Three ways out. While the program quits, the window closes without a question and without
// touching the store. When the tab or the connection is gone it also closes without asking, but
// keeps unapplied edits. In all other cases maybeApply decides, and its false keeps the window
// open.
void Sound3DWidget::closeEvent(QCloseEvent* event)
{
    // hasInstance comes first, so that closing a window during shutdown does not make a new
    // manager just to ask it.
    const bool quitting = Sound3DManager::hasInstance() && Sound3DManager::instance()->m_quitting;
    if (!quitting) {
        if (m_connectionLost || m_viewGone) {
            // Closed without the user's word: unapplied edits would be lost
            // without a question, so they stay in the store for this
            // server's next editor to apply or discard.
            if (isModified()) {
                Sound3DManager::keepUnapplied(m_serverUniqueID);
                emit widgetClose();
            } else if (m_connectionLost) {
                discardChanges();
            }
        } else if (!maybeApply()) {
            event->ignore();
            return;
        }
    }
    // The accepted close also deletes the window, as WA_DeleteOnClose is set in the constructor.
    event->accept();
}
