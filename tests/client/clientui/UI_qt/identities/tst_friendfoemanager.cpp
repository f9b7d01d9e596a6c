// The contacts window, its tree view and the defaults dialog on the real
// contact list and settings database of a configuration folder of its own:
// sorting and re-sorting, status changes with their defaults, last-seen
// rows, in-place names, drops of client records (hostile ones too), drags
// out, deletion with and without the question, and the defaults dialog's
// reading and writing.
#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QLabel>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QHelpEvent>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

#include <sys/stat.h>

#include <functional>
#include <utility>

#include "foundation/abstracttreemodel.h"
#include "foundation/mimeclientitem.h"
#include "foundation/seams.h"
#include "foundation/settings/settingstestsupport.h"
#include "identities/friendfoedefaultsdialog.h"
#include "identities/friendfoelist.h"
#include "identities/friendfoelist_seams.h"
#include "identities/friendfoemanager.h"
#include "identities/friendfoetreeitem.h"
#include "identities/fifowatch.h"
#include "identities/friendfoetreeview.h"

namespace {
const QString kDefaults = QStringLiteral("FriendFoeDefaults");

// Answers questions from a queue and records them.
class QueuedPrompts : public PromptSeam {
public:
    mutable QList<int> answers;
    mutable QStringList asked;
    mutable QList<int> icons;
    // Run while a question is open, as events of the question's own loop.
    mutable std::function<void()> whileAsking;
    int askButtons(QWidget*, const Message& m, int, int, bool) const override {
        asked << m.text;
        icons << m.icon;
        if (whileAsking) std::exchange(whileAsking, {})();
        return answers.isEmpty() ? int(NoButton) : answers.takeFirst();
    }
    void showToolTip(const QPoint&, const QString& text, QWidget*) const override { tips << text; }
    mutable QStringList tips;
};

// A drop as a view gets it.
bool dropOn(FriendFoeTreeView* view, const QMimeData* data) {
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &drop);
    return drop.isAccepted();
}

// Shows a tool tip's text as the tool tip's label does (rich text detected
// from the text itself) and paints it.
void paintAsToolTip(const QString& text) {
    QLabel label;
    label.setText(text);
    label.adjustSize();
    (void)label.grab();
}

QMimeData* clientsData(const char* format, const QList<ClientMimeItem>& items) {
    auto* d = new QMimeData;
    d->setData(QLatin1String(format), ClientMimeItem::encode(items));
    return d;
}
}  // namespace

class TstFriendFoeManager : public QObject {
    Q_OBJECT
    QTemporaryDir m_config;
    QueuedPrompts m_prompts;
    FriendFoeManager* m_window = nullptr;
    FriendFoeListData* list() { return FriendFoeList::instance(); }

    QStringList topNames() const {
        QStringList names;
        AbstractTreeModel* m = m_window->model();
        for (int r = 0; r < m->rowCount(); ++r) names << m->index(r, 0).data().toString();
        return names;
    }
    FriendFoeListItem* contact(const QString& uid) { return list()->getFriendFoe(uid); }

private slots:
    void initTestCase() {
        QVERIFY(m_config.isValid());
        useConfigFolder(m_config.path());
        foundationseams::setPrompts(&m_prompts);
    }
    void init() {
        list()->addFriendFoe(QStringLiteral("carol"), QStringLiteral("c"), 0);
        list()->addFriendFoe(QStringLiteral("Alice"), QStringLiteral("a"), 0);
        list()->addFriendFoe(QStringLiteral("Zed"), QStringLiteral("z"), 1);
        list()->addFriendFoe(QStringLiteral("Ned"), QStringLiteral("n"), 2);
        m_window = new FriendFoeManager;
        new QAbstractItemModelTester(m_window->model(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                     m_window);
        m_window->show();
    }
    void cleanup() {
        delete m_window;  // null when a test deleted it itself
        m_window = nullptr;
        for (FriendFoeListItem* c : list()->getFriendFoes()) list()->removeFriendFoe(c);
        if (SettingsDatabase::instance()->exists(kDefaults, QString())) SettingsDatabase::instance()->remove(kDefaults, QString());
        m_prompts.answers.clear();
        m_prompts.asked.clear();
        if (FriendFoeDefaultsDialog::instance()) delete FriendFoeDefaultsDialog::instance();
    }
    void cleanupTestCase() {
        foundationseams::setPrompts(nullptr);
        SingletonBase::destroyAll();
    }

    // The real tool tip, as Qt asks for it once the pointer rests on a
    // contact: it is shown and still there well after Qt's hide delay
    // (300 ms), which a tip hidden again by the base class would not be.
    void toolTipStaysOnTheContact() {
        foundationseams::setPrompts(nullptr);
        const auto restore = qScopeGuard([this] { foundationseams::setPrompts(&m_prompts); });
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
        FriendFoeTreeView* tree = m_window->treeView;
        const QModelIndex alice = m_window->model()->index(0, 0);
        QCOMPARE(alice.data().toString(), QStringLiteral("Alice"));
        const QPoint at = tree->visualRect(alice).center();
        QHelpEvent help(QEvent::ToolTip, at, tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree->viewport(), &help);
        QVERIFY(help.isAccepted());
        QTRY_VERIFY(QToolTip::isVisible());
        const QString text = QToolTip::text();
        QCOMPARE(text, FriendFoeTreeItemDelegate::toolTipText(alice));
        QTest::qWait(1000);
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), text);
        QToolTip::hideText();
    }

    void sortsByStatusThenName() {
        QCOMPARE(topNames(), (QStringList{"Alice", "carol", "Zed", "Ned"}));
        list()->addFriendFoe(QStringLiteral("bob"), QStringLiteral("b"), 0);
        QCOMPARE(topNames(), (QStringList{"Alice", "bob", "carol", "Zed", "Ned"}));
        // A new contact becomes current and fills the editor.
        QCOMPARE(m_window->nicknameLineEdit->text(), QStringLiteral("bob"));
    }

    void renameMovesRowAndKeepsSelection() {
        m_window->selectFriendFoe(QStringLiteral("a"));
        contact(QStringLiteral("a"))->setNickname(QStringLiteral("zoe"));
        QTRY_COMPARE(topNames(), (QStringList{"carol", "zoe", "Zed", "Ned"}));
        QCOMPARE(m_window->treeView->currentIndex().row(), 1);
        QCOMPARE(m_window->nicknameLineEdit->text(), QStringLiteral("zoe"));
    }

    void renameFromTheMiddleRowMovesIt() {
        // The renamed contact's own row, still at its old place, sits
        // between rows that sort after its new name; the search for its new
        // place must not take that row for one that sorts before it.
        list()->addFriendFoe(QStringLiteral("bob"), QStringLiteral("b"), 0);
        list()->addFriendFoe(QStringLiteral("dave"), QStringLiteral("d"), 0);
        QCOMPARE(topNames(), (QStringList{"Alice", "bob", "carol", "dave", "Zed", "Ned"}));
        contact(QStringLiteral("d"))->setNickname(QStringLiteral("Aaron"));
        QTRY_COMPARE(topNames(), (QStringList{"Aaron", "Alice", "bob", "carol", "Zed", "Ned"}));
        QCOMPARE(m_window->treeView->currentIndex().row(), 0);
        contact(QStringLiteral("b"))->setNickname(QStringLiteral("Ab"));
        QTRY_COMPARE(topNames(), (QStringList{"Aaron", "Ab", "Alice", "carol", "Zed", "Ned"}));
    }

    void statusChangeAppliesDefaults_data() {
        QTest::addColumn<bool>("storedDefaults");
        QTest::newRow("nothing stored") << false;
        QTest::newRow("foe record") << true;
    }
    void statusChangeAppliesDefaults() {
        QFETCH(bool, storedDefaults);
        if (storedDefaults)
            SettingsDatabase::instance()->setValue(kDefaults, QStringLiteral("foe"), QStringLiteral("IgnorePokes=false"));
        m_window->selectFriendFoe(QStringLiteral("n"));
        m_window->foeRadioButton->click();
        FriendFoeListItem* c = contact(QStringLiteral("n"));
        QCOMPARE(c->status(), 1);
        QCOMPARE(c->ignorePokes(), !storedDefaults);
        QVERIFY(c->autoMute() && c->ignoreAvatar());
        QVERIFY(!c->whisperAllow());
        QCOMPARE(c->nickShowType(), 0);
        QTRY_COMPARE(topNames(), (QStringList{"Alice", "carol", "Ned", "Zed"}));
        QVERIFY(m_window->denyWhisperRadioButton->isChecked());
        QVERIFY(m_window->bothRadioButton->isChecked());
        // The same status again changes nothing; Apply Defaults forces it.
        c->setProperty(FriendFoeListItem::AutoMute, false);
        m_window->foeRadioButton->click();
        QVERIFY(!c->autoMute());
        m_window->selectFriendFoe(QStringLiteral("n"));
        m_window->contextMenu()->actions().at(5)->trigger();
        QVERIFY(c->autoMute());
    }

    void nicknameField() {
        m_window->selectFriendFoe(QStringLiteral("c"));
        m_window->nicknameLineEdit->setText(QStringLiteral("   "));
        m_window->nicknameApplyButton->click();
        QCOMPARE(contact(QStringLiteral("c"))->nickname(), QStringLiteral("carol"));
        QCOMPARE(m_window->nicknameLineEdit->styleSheet(), QStringLiteral("background:red;"));
        m_window->nicknameLineEdit->setText(QStringLiteral(" carl "));
        m_window->nicknameApplyButton->click();
        QCOMPARE(contact(QStringLiteral("c"))->nickname(), QStringLiteral(" carl "));
        QVERIFY(m_window->nicknameLineEdit->styleSheet().isEmpty());
    }

    // A window deleted while it is shown and its nickname field has the
    // focus: the field loses the focus only in the widget's own teardown,
    // after the manager's part is gone, and that editingFinished must run
    // no slot of the half-destroyed manager (no rename, no sanitizer report).
    // Run on a window made active through the platform, as under a real X server.
    void deletedWhileTheNicknameFieldHasTheFocus() {
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window, 10000));
        m_window->selectFriendFoe(QStringLiteral("a"));
        QLineEdit* field = m_window->nicknameLineEdit;
        field->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(field->hasFocus(), 10000);
        QTest::keyClicks(field, QStringLiteral(" Two"));
        QSignalSpy finished(field, &QLineEdit::editingFinished);
        delete m_window;
        m_window = nullptr;
        // The field did finish its edit in the teardown; the by-name slot
        // stays safe because Qt sends it to the manager's own metacall only
        // while the manager is whole. A pointer-to-member connection would not be.
        QVERIFY(finished.count() > 0);
        QCOMPARE(contact(QStringLiteral("a"))->nickname(), QStringLiteral("Alice"));
    }

    void inPlaceEdit_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("taken");
        QTest::newRow("30 characters") << QString(30, QLatin1Char('x')) << true;
        QTest::newRow("31 characters") << QString(31, QLatin1Char('x')) << false;
        QTest::newRow("spaces only") << QStringLiteral("   ") << false;
    }
    void inPlaceEdit() {
        QFETCH(QString, text);
        const QModelIndex i = m_window->model()->index(0, 0);
        QTEST(m_window->model()->setData(i, text), "taken");
        QVERIFY(!m_window->model()->flags(m_window->model()->index(0, 1)).testFlag(Qt::ItemIsEditable));
        // The delegate's editor refuses more than 30 characters as well.
        QStyleOptionViewItem option;
        QWidget* editor = m_window->treeView->itemDelegate()->createEditor(m_window->treeView, option, i);
        auto* line = qobject_cast<QLineEdit*>(editor);
        QVERIFY(line && line->validator());
        int pos = 0;
        QString probe = QString(31, QLatin1Char('y'));
        QVERIFY(line->validator()->validate(probe, pos) != QValidator::Acceptable);
        delete editor;
    }

    void lastSeenRows() {
        FriendFoeListItem* c = contact(QStringLiteral("a"));
        for (anyID id : {1, 2, 3})
            c->setSeen(QStringLiteral("srv"), id, QStringLiteral("S<b>"), QStringLiteral("h"), QStringLiteral("n%1").arg(id));
        const QModelIndex row = m_window->indexOfFriendFoe(c);
        AbstractTreeModel* m = m_window->model();
        QCOMPARE(m->rowCount(row), 3);
        QCOMPARE(m->index(1, 0, row).data().toString(), QStringLiteral("Online:"));
        QCOMPARE(m->index(1, 1, row).data().toString(), QStringLiteral("n2 on S<b> (h)"));
        QCOMPARE(row.siblingAtColumn(1).data().toString(), QStringLiteral("Now"));
        // The tool tip shows the server's texts as text.
        const QString tip = FriendFoeTreeItemDelegate::toolTipText(m->index(1, 0, row));
        QVERIFY2(tip.contains(QStringLiteral("S&lt;b&gt;")) && !tip.contains(QStringLiteral("<b>")), qPrintable(tip));
        c->getSeenItem(QStringLiteral("srv"), 2)->decreaseTracCount();
        QCOMPARE(m->rowCount(row), 2);
        QCOMPARE(m->index(1, 1, row).data().toString(), QStringLiteral("n3 on S<b> (h)"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A server's name reaches the seen entries as the server sends it; its
    // markup is text in the rows and the tool tips, and an image in it is
    // never loaded (a FIFO as its file would stop the window).
    void hostileServerNames_data() {
        QTest::addColumn<QString>("serverName");
        QTest::newRow("html") << QStringLiteral("S<b>bold</b><a href='x'>link</a>");
        QTest::newRow("image of a fifo") << QStringLiteral("<img src=\"%1\">");
        QTest::newRow("direction override") << QStringLiteral("\u202Eevil");
    }
    void hostileServerNames() {
        QFETCH(QString, serverName);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString fifo = dir.filePath(QStringLiteral("fifo"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        if (serverName.contains(QLatin1String("%1"))) {
            serverName = serverName.arg(fifo);
            // The watch sees a label that does load the image.
            FifoWatch control(fifo);
            paintAsToolTip(serverName);
            QVERIFY(control.stop());
        }
        FifoWatch watch(fifo);
        FriendFoeListItem* c = contact(QStringLiteral("a"));
        c->setSeen(QStringLiteral("srv"), 4, serverName, QStringLiteral("h"), QStringLiteral("n"));
        const QModelIndex row = m_window->indexOfFriendFoe(c);
        AbstractTreeModel* m = m_window->model();
        QCOMPARE(m->rowCount(row), 1);
        // An override in the name ends with the name.
        const QString shownName = serverName.contains(QChar(0x202E)) ? serverName + QChar(0x202C) : serverName;
        QCOMPARE(m->index(0, 1, row).data().toString(), QStringLiteral("n on ") + shownName + QStringLiteral(" (h)"));
        m_window->treeView->expandAll();
        (void)m_window->grab();
        QStringList tips{FriendFoeTreeItemDelegate::toolTipText(m->index(0, 0, row))};
        // Gone again: the contact's own row names the last server.
        c->getSeenItem(QStringLiteral("srv"), 4)->decreaseTracCount();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(c->lastSeenServerName(), serverName);
        QVERIFY2(c->getLastSeenText().endsWith(QStringLiteral(" on ") + shownName + QStringLiteral(" (h)")),
                 qPrintable(c->getLastSeenText()));
        tips << FriendFoeTreeItemDelegate::toolTipText(m_window->indexOfFriendFoe(c));
        for (const QString& tip : tips) {
            QVERIFY2(!tip.contains(QLatin1String("<b>")) && !tip.contains(QLatin1String("<img")) &&
                         !tip.contains(QLatin1String("<a ")),
                     qPrintable(tip));
            QVERIFY2(tip.contains(QStringLiteral("&lt;")) || tip.contains(QStringLiteral("\u202Eevil\u202C")),
                     qPrintable(tip));
            paintAsToolTip(tip);
        }
        (void)m_window->grab();
        QVERIFY(!watch.stop());
    }

    void dropsAddFriends() {
        list()->getFriendFoe(QStringLiteral("z"));
        std::unique_ptr<QMimeData> data(clientsData(clientmime::kTreeItemClient, {}));
        // The channel tree's own format: three clients, one known already.
        std::unique_ptr<QMimeData> clients(clientsData(
            clientmime::kClientUidList,
            {{1, QStringLiteral("Pia"), QStringLiteral("p")}, {2, QStringLiteral("Zed2"), QStringLiteral("z")},
             {3, QStringLiteral("Quin"), QStringLiteral("q")}}));
        QVERIFY(isClientMimeData(clients.get()));
        QCOMPARE(decodeClientMimeData(clients.get()).size(), 3);
        const bool taken = dropOn(m_window->treeView, clients.get());
        QVERIFY(contact(QStringLiteral("p")));
        QVERIFY(taken);
        QCOMPARE(contact(QStringLiteral("p"))->status(), 0);
        QCOMPARE(contact(QStringLiteral("q"))->status(), 0);
        QCOMPARE(contact(QStringLiteral("z"))->status(), 1);
        QCOMPARE(contact(QStringLiteral("z"))->nickname(), QStringLiteral("Zed"));
        // A dragged contact dropped back adds nothing and is still taken.
        std::unique_ptr<QMimeData> back(new QMimeData);
        back->setData(QLatin1String(clientmime::kContactItem),
                      FriendFoeTreeView::contactRecord(QStringLiteral("Pia"), QStringLiteral("p")));
        const int before = int(list()->getFriendFoes().size());
        QVERIFY(dropOn(m_window->treeView, back.get()));
        QCOMPARE(int(list()->getFriendFoes().size()), before);
        // Plain text is left to the base view.
        std::unique_ptr<QMimeData> text(new QMimeData);
        text->setText(QStringLiteral("hello"));
        dropOn(m_window->treeView, text.get());
        QCOMPARE(int(list()->getFriendFoes().size()), before);
    }

    void hostileDrops_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("added");
        QByteArray good = ClientMimeItem::encode({{1, QStringLiteral("Ok"), QStringLiteral("ok")}});
        QTest::newRow("truncated") << good.left(good.size() - 3) << 0;
        QByteArray huge;
        {
            QDataStream s(&huge, QIODevice::WriteOnly);
            s.setVersion(ClientMimeItem::kStreamVersion);
            s << qint64(1) << quint32(0xFFFFFFFE);
        }
        QTest::newRow("length 0xFFFFFFFE") << huge << 0;
        QList<ClientMimeItem> many;
        for (int i = 0; i < 100000; ++i) many.append({i, QStringLiteral("n"), QString()});
        many.append({0, QStringLiteral("Last"), QStringLiteral("last")});
        QTest::newRow("100,000 records") << ClientMimeItem::encode(many) << 1;
        QTest::newRow("empty") << QByteArray() << 0;
    }
    void hostileDrops() {
        QFETCH(QByteArray, bytes);
        for (const char* format : {clientmime::kContactItem, clientmime::kClientUidList}) {
            const int before = int(list()->getFriendFoes().size());
            QMimeData data;
            data.setData(QLatin1String(format), bytes);
            dropOn(m_window->treeView, &data);
            QTEST(int(list()->getFriendFoes().size()) - before, "added");
            list()->removeFriendFoe(QStringLiteral("last"));
        }
    }

    void dragOutRecordIsExact() {
        // 0 as qint64, then the two strings as UTF-16 with a 32-bit length.
        const QByteArray expected = QByteArray::fromHex("0000000000000000" "00000004" "00420066" "00000002" "0078");
        QCOMPARE(FriendFoeTreeView::contactRecord(QStringLiteral("Bf"), QStringLiteral("x")), expected);
    }

    void deleteKeys() {
        m_window->selectFriendFoe(QStringLiteral("z"));
        m_prompts.answers = {PromptSeam::Cancel};
        QTest::keyClick(m_window->treeView, Qt::Key_Delete);
        QVERIFY(contact(QStringLiteral("z")));
        QCOMPARE(m_prompts.asked.size(), 1);
        QCOMPARE(m_prompts.icons.last(), int(PromptSeam::Question));
        m_prompts.answers = {PromptSeam::NoButton};
        QTest::keyClick(m_window->treeView, Qt::Key_Delete);
        QVERIFY(contact(QStringLiteral("z")));
        m_prompts.answers = {PromptSeam::Ok};
        QTest::keyClick(m_window->treeView, Qt::Key_Delete);
        QVERIFY(!contact(QStringLiteral("z")));
        m_window->selectFriendFoe(QStringLiteral("n"));
        QTest::keyClick(m_window->treeView, Qt::Key_Delete, Qt::ShiftModifier);
        QVERIFY(!contact(QStringLiteral("n")));
        QCOMPARE(m_prompts.asked.size(), 3);
        // A last-seen row deletes its contact.
        FriendFoeListItem* c = contact(QStringLiteral("a"));
        c->setSeen(QStringLiteral("s"), 1, QStringLiteral("S"), QString(), QStringLiteral("n"));
        m_window->treeView->setCurrentIndex(m_window->model()->index(0, 0, m_window->indexOfFriendFoe(c)));
        QTest::keyClick(m_window->treeView, Qt::Key_Delete, Qt::ShiftModifier);
        QVERIFY(!contact(QStringLiteral("a")));
        QCOMPARE(topNames(), QStringList{QStringLiteral("carol")});
        // Later changes still re-sort.
        list()->addFriendFoe(QStringLiteral("Bea"), QStringLiteral("b"), 0);
        contact(QStringLiteral("b"))->setNickname(QStringLiteral("Dee"));
        QTRY_COMPARE(topNames(), (QStringList{"carol", "Dee"}));
    }

    // The window goes (the program quits) while the delete question is open:
    // the key press must not reach the freed view afterwards.
    void windowGoneDuringDeleteQuestion() {
        m_window->selectFriendFoe(QStringLiteral("z"));
        FriendFoeTreeView* tree = m_window->treeView;
        m_prompts.whileAsking = [this] {
            delete m_window;
            m_window = nullptr;
        };
        m_prompts.answers = {PromptSeam::Ok};
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QCoreApplication::sendEvent(tree, &press);
        QVERIFY(m_window == nullptr);
        QVERIFY(contact(QStringLiteral("z")));  // the answer went nowhere
    }

    void copyUid() {
        m_window->selectFriendFoe(QStringLiteral("c"));
        m_window->contextMenu()->actions().at(6)->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("c"));
    }

    void contactsSeamKeepsOneWindow() {
        FriendFoeContactsSeam seam;
        QPointer<QWidget> first = seam.showContactManager(nullptr, QStringLiteral("z"));
        auto* window = qobject_cast<FriendFoeManager*>(first.data());
        QVERIFY(window && window->isVisible());
        auto currentUid = [&] {
            const QModelIndex i = window->treeView->currentIndex();
            return i.isValid() ? window->model()->index(i.row(), 0).data().toString() : QString();
        };
        QCOMPARE(currentUid(), QStringLiteral("Zed"));
        QCOMPARE(seam.showContactManager(window, QStringLiteral("n")), first.data());
        QCOMPARE(currentUid(), QStringLiteral("Ned"));
        // Closing deletes it; the owner learns of it through destroyed().
        window->close();
        QTRY_VERIFY(first.isNull());
    }

    // ---- defaults dialog

    void defaultsDialogShowsDefaults() {
        FriendFoeDefaultsDialog* d = FriendFoeDefaultsDialog::showDialog(m_window);
        QCOMPARE(FriendFoeDefaultsDialog::showDialog(m_window), d);
        for (QCheckBox* b : d->findChildren<QCheckBox*>())
            QCOMPARE(b->isChecked(), b->objectName().startsWith(QLatin1String("foe")));
        QVERIFY(d->friendBothRadioButton->isChecked());
        QVERIFY(d->foeBothRadioButton->isChecked());
        QVERIFY(d->otherOnlyConnectedRadioButton->isChecked());
    }

    void defaultsDialogSaves() {
        SettingsDatabase* db = SettingsDatabase::instance();
        db->setValue(kDefaults, QStringLiteral("friend"), QStringLiteral("Future=1\nAutoMute=true"));
        FriendFoeDefaultsDialog* d = FriendFoeDefaultsDialog::showDialog(m_window);
        QVERIFY(d->friendAutoMuteCheckBox->isChecked());
        d->friendIgnorePokesCheckBox->setChecked(true);
        d->friendOnlyCustomRadioButton->setChecked(true);
        d->buttonBox->button(QDialogButtonBox::Apply)->click();
        QPointer<FriendFoeDefaultsDialog> alive(d);
        d->otherAutoMuteCheckBox->setChecked(true);
        d->buttonBox->button(QDialogButtonBox::Cancel)->click();
        QTRY_VERIFY(alive.isNull());
        const QString record = db->getValue(kDefaults, QStringLiteral("friend")).toString();
        QVERIFY2(record.startsWith(QStringLiteral("Future=1\nAutoMute=true\n")), qPrintable(record));
        QVERIFY(record.contains(QStringLiteral("IgnorePokes=true")));
        QCOMPARE(db->getValue(kDefaults, QStringLiteral("DisplayNicknameFriend")).toString(), QStringLiteral("OnlyCustom"));
        QVERIFY(db->getValue(kDefaults, QStringLiteral("other")).toString().contains(QStringLiteral("AutoMute=false")));
        // Existing contacts keep theirs; the next one gets the new values.
        QVERIFY(!contact(QStringLiteral("a"))->ignorePokes());
        list()->addFriendFoe(QStringLiteral("New"), QStringLiteral("new"), 0);
        QVERIFY(contact(QStringLiteral("new"))->ignorePokes());
        QCOMPARE(contact(QStringLiteral("new"))->nickShowType(), 1);
    }

    void keyFromObjectName() {
        QCOMPARE(FriendFoeDefaultsDialog::keyFromObjectName(QStringLiteral("foeIgnorePokesCheckBox"), QStringLiteral("foe"),
                                                            QStringLiteral("CheckBox")),
                 QStringLiteral("IgnorePokes"));
        QCOMPARE(FriendFoeDefaultsDialog::keyFromObjectName(QStringLiteral("foeIgnorePokes"), QStringLiteral("foe"),
                                                            QStringLiteral("CheckBox")),
                 QString());
    }
};

QTEST_MAIN(TstFriendFoeManager)
#include "tst_friendfoemanager.moc"
