// Another running copy of the program's bookmark code on a configuration
// folder that a test shares with a second copy: it loads the Bookmarks menu,
// opens the manager, makes the single-key updates a connection makes, and
// renames and saves in its manager, one command per line on standard input.
// Each command is answered with one line "ok ..." or "error ..." on standard
// output. Label renames reach the hotkeys the way the program wires them.
//
// Usage: bookmarkstore_peer <configuration folder>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QLineEdit>
#include <QMenu>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QWidget>

#include <iostream>
#include <optional>
#include <string>

#include "bookmarks.h"
#include "bookmarksmanager.h"
#include "bookmarksmenu.h"
#include "bookmarksprogramhost.h"
#include "bookmarksroles.h"
#include "foundation/passwordconfigfile.h"
#include "foundation/settings/settingsdatabase.h"

#ifdef PEER_HAVE_HOTKEYS
#include "hotkeys/hotkeyset.h"
#endif

namespace {

// Shared by "hotkey" and "hotkeyflag", so that the second reads the profile the first saved.
const QString kHotkeyProfile = QStringLiteral("Peer");

// The program's host with a main window and one server tab of its own, so
// that what a tab learns can be stored as in the program.
class PeerHost : public BookmarksProgramHost {
public:
    QWidget* mainWindow() const override { return &m_window; }
    // Handler 1 is the one tab that exists; "established" and "uid" pass that number to the
    // service.
    std::optional<ConnectInfo> serverTabConnectInfo(uint64 handlerId) const override {
        if (handlerId != 1) return std::nullopt;
        return tab;
    }
    // Filled in by the "uid" command before the service is told the server's UID.
    ConnectInfo tab;

private:
    // Mutable because the const mainWindow() hands out a non-const pointer to it.
    mutable QWidget m_window;
};

// An entry's text as shown, without its mnemonic mark.
QString shownText(const QAction* action) {
    // A doubled "&&" stands for a real ampersand, so it is parked as \x1f while the single marks
    // are removed. "&Tom && Jerry" becomes "&Tom \x1f Jerry", then "Tom \x1f Jerry", then "Tom &
    // Jerry". Removing the marks first would lose the real one too.
    QString text = action->text();
    text.replace(QStringLiteral("&&"), QStringLiteral("\x1f"));
    text.remove(QLatin1Char('&'));
    return text.replace(QStringLiteral("\x1f"), QStringLiteral("&"));
}

// Flattens a menu into one line by recursion: entries are joined by "|" and a submenu's entries
// follow its name in parentheses. A folder Work with A and B, followed by C, gives "Work(A|B)|C".
QString menuText(const QMenu* menu) {
    QStringList out;
    const Bookmarks* service = Bookmarks::instance();
    for (QAction* action : menu->actions()) {
        // Separators and the two fixed commands are left out, so that the answer lists the
        // remaining entries only.
        if (action->isSeparator() || action == service->getAddToBookmarksAction() ||
            action == service->getManageBookmarksAction())
            continue;
        if (action->menu())
            out << shownText(action) + QLatin1Char('(') + menuText(action->menu()) + QLatin1Char(')');
        else
            out << shownText(action);
    }
    return out.join(QLatin1Char('|'));
}

// Same notation as menuText(), so the two answers can be compared. The name comes from NameRole in
// column 0 and needs no mnemonic clean-up.
QString treeText(const QStandardItem* parent) {
    QStringList out;
    for (int row = 0; row < parent->rowCount(); ++row) {
        const QStandardItem* item = parent->child(row, 0);
        QString text = item->data(NameRole).toString();
        if (item->data(IsFolderRole).toBool()) text += QLatin1Char('(') + treeText(item) + QLatin1Char(')');
        out << text;
    }
    return out.join(QLatin1Char('|'));
}

class Peer {
public:
    // The answer to one command line; `done` is set by "quit".
    QString run(const QString& line, bool& done) {
        // The line is cut at single spaces into the command, one word and the remainder, so only
        // the last argument may hold spaces: "rename <id> My Home Server" gives rest "My Home
        // Server". value() yields an empty string for a word that isn't there, so a short line is
        // still handled.
        const QStringList words = line.split(QLatin1Char(' '));
        const QString command = words.value(0);
        const QString first = words.value(1);
        const QString rest = words.mid(2).join(QLatin1Char(' '));
        Bookmarks* service = Bookmarks::instance();
        if (command == QLatin1String("load")) {
            service->buildMenu();
            return QStringLiteral("ok");
        }
        if (command == QLatin1String("manager")) {
            ensureManager();
            return QStringLiteral("ok");
        }
        if (command == QLatin1String("menu")) return QStringLiteral("ok ") + menuText(service->getMenu());
        if (command == QLatin1String("tree")) {
            // The manager is not opened here, so that asking for the tree has no side effect;
            // "manager" or "rename" has to come first.
            if (!m_manager) return QStringLiteral("error no manager");
            return QStringLiteral("ok ") + treeText(m_manager->model()->invisibleRootItem()) +
                   (m_manager->hasUnsavedChanges() ? QStringLiteral(" unsaved") : QString());
        }
        if (command == QLatin1String("established")) {
            ConnectInfo info;
            info.bookmarkUuid = QUuid::fromString(first);
            service->onConnectionEstablished(1, info);
            return QStringLiteral("ok");
        }
        if (command == QLatin1String("time")) {
            // A missing or non-numeric count becomes 0 in toLongLong().
            service->addConnectedTime(QUuid::fromString(first), rest.toLongLong());
            return QStringLiteral("ok");
        }
        if (command == QLatin1String("nick")) {
            service->setNickname(first, rest);
            return QStringLiteral("ok");
        }
        if (command == QLatin1String("uid")) {
            // The tab's address and port are set before setServerUID(), because the service can
            // look the tab up through serverTabConnectInfo(1).
            m_host.tab.address = QStringLiteral("127.0.0.1");
            m_host.tab.requestedPort = static_cast<quint16>(first.toUInt());
            service->setServerUID(1, rest, QUuid());
            return QStringLiteral("ok");
        }
        if (command == QLatin1String("rename")) {
            ensureManager();
            m_manager->selectBookmark(first);
            auto* label = m_manager->findChild<QLineEdit*>(QStringLiteral("labelEdit"));
            if (!label) return QStringLiteral("error no label field");
            label->setText(rest);
            // setText() does not emit textEdited, and editingFinished normally needs Enter or a
            // loss of focus. Both are emitted by hand so that the manager sees what a user's
            // typing would cause.
            emit label->textEdited(rest);
            emit label->editingFinished();
            return m_manager->saveBookmarks() ? QStringLiteral("ok") : QStringLiteral("error not saved");
        }
#ifdef PEER_HAVE_HOTKEYS
        if (command == QLatin1String("hotkey")) {
            HotkeySet set;
            auto* event = new Event(1);
            event->setValue(QStringLiteral("KeyIdentifier1"), QStringLiteral("Keyboard65"));
            event->setValue(QStringLiteral("Mode"), QStringLiteral("Down"));
            auto* action = new Action(16);
            action->setValue(QStringLiteral("Mode"), QStringLiteral("Server (new tab)"));
            action->setValue(QStringLiteral("Uuid"), first);
            // Flag holds the text that "hotkeyflag" reports, which lets a test see whether a label
            // rename reached the hotkey.
            action->setValue(QStringLiteral("Flag"), rest);
            set.add(event, action);
            set.saveProfile(kHotkeyProfile);
            SettingsDatabase::instance()->setValue(QStringLiteral("Hotkeys"), QStringLiteral("DefaultHotkeysProfile"),
                                                   kHotkeyProfile);
            return QStringLiteral("ok");
        }
        if (command == QLatin1String("hotkeyflag")) {
            // Loaded afresh for each command, so the answer shows what is stored now, including
            // changes made since "hotkey" ran.
            HotkeySet set;
            set.loadProfile(kHotkeyProfile);
            QStringList flags;
            for (const HotkeySet::Pair& pair : set.allPairs())
                if (pair.second->getValue(QStringLiteral("Uuid")).toString() == first)
                    flags << pair.second->getValue(QStringLiteral("Flag")).toString();
            return QStringLiteral("ok ") + flags.join(QLatin1Char('|'));
        }
#endif
        // What the notifier announces when another copy wrote the table.
        if (command == QLatin1String("tablechanged")) {
            emit SettingsDatabase::instance()->tableChanged(first);
            // Slots connected through the event queue get to run before the "ok" goes out, so the
            // sender's next command meets their result.
            QCoreApplication::processEvents();
            return QStringLiteral("ok");
        }
        if (command == QLatin1String("quit")) {
            done = true;
            return QStringLiteral("ok");
        }
        // Also the answer to an empty line, and to the hotkey commands in a build without
        // PEER_HAVE_HOTKEYS.
        return QStringLiteral("error unknown command");
    }

    Peer() {
        // Registered before run() can first reach the Bookmarks service.
        BookmarksHost::setCurrent(&m_host);
#ifdef PEER_HAVE_HOTKEYS
        // As the program wires it (shell/main.cpp).
        m_host.setHotkeyRenamer(&HotkeySet::renameBookmarkInHotkeys);
#endif
    }
    ~Peer() {
        // The manager goes first, while service and host still exist. The host is then
        // unregistered before m_host is destroyed, which happens after this body. Deleting is
        // harmless if no manager was ever opened, since the pointer is null.
        delete m_manager.data();
        BookmarksHost::setCurrent(nullptr);
        delete Bookmarks::instance();
    }

private:
    void ensureManager() {
        // The QPointer is also null once a manager has been deleted, so the next call builds a new
        // one.
        if (m_manager) return;
        m_manager = new BookmarksManager;
        m_manager->show();
    }

    PeerHost m_host;
    QPointer<BookmarksManager> m_manager;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: bookmarkstore_peer <configuration folder>\n";
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    // Both variables are set before the QApplication and the settings database are created; the
    // platform plugin is chosen in the QApplication constructor, and "offscreen" needs no display.
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(folder + QLatin1Char('/')));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PasswordConfigFile::setFilePathForTesting(folder + QStringLiteral("/secrets.conf"));
    SettingsDatabase::instance();
    int code = 0;
    {
        // The inner scope ends the peer, and with it the service, before
        // SettingsDatabase::destroy() and while the application object still lives.
        Peer peer;
        std::string line;
        bool done = false;
        while (!done && std::getline(std::cin, line)) {
            const QString answer = peer.run(QString::fromStdString(line).trimmed(), done);
            // std::endl flushes, without which a test waiting on the pipe might not get its
            // answer.
            std::cout << answer.toStdString() << std::endl;
            // getline() blocks the event loop, so posted events are handled here between commands.
            QCoreApplication::processEvents();
        }
        // Input that ends without "quit" gives exit code 1, a proper end 0 and a missing argument
        // 2.
        if (!done) code = 1;
    }
    SettingsDatabase::destroy();
    return code;
}
