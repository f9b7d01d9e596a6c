// Line edits: the search field's placeholder look, Escape and Return by
// type, search signals, the close button, dropped clients and channels.

#include "foundation/mimeclientitem.h"
#include "foundation/seams.h"
#include "widgets/defaultchannellineedit.h"
#include "widgets/dragdropesclineedit.h"
#include "widgets/esclineedit.h"
#include "widgets/widgetseams.h"
#include "widgettestenv.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

// The seam's methods take it by pointer, and ChannelTreeDouble is the one that reads its fields.
class TreeItem {
public:
    int type;
    quint64 id;
};

// Stands for the channel tree's view class: drags from it are tree drags.
class TreeView : public QTreeView {
    Q_OBJECT
};

namespace {

// A flat model whose indexes carry the address of their TreeItem. The list belongs to the test and
// must outlive the model.
class ItemModel : public QAbstractListModel {
public:
    QList<TreeItem>* items;
    explicit ItemModel(QList<TreeItem>* items) : items(items) {}
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(items->size()); }
    QVariant data(const QModelIndex&, int) const override { return {}; }
    // Overridden because the list model's own index() stores no pointer, and the drop code needs
    // one to find the item.
    QModelIndex index(int row, int column, const QModelIndex& parent) const override {
        if (parent.isValid() || row < 0 || row >= items->size() || column != 0)
            return {};
        // The address points into the list itself, so it holds only while the list is neither
        // resized nor detached.
        return createIndex(row, column, &(*items)[row]);
    }
};

class ChannelTreeDouble : public ChannelTreeSeam {
public:
    int itemType(const TreeItem* item) const override { return item->type; }
    quint64 itemId(const TreeItem* item) const override { return item->id; }
    // Valid only for pointers that ItemModel::index put into an index; those started out as
    // TreeItem pointers.
    const TreeItem* itemFromIndexPointer(const void* p) const override { return static_cast<const TreeItem*>(p); }
    QString currentViewChannelPath(quint64 id) const override {
        // Only channel 7 has a path; any other id gives an empty string.
        return id == 7 ? QStringLiteral("Top/Sub") : QString();
    }
};

class ShellDouble : public ShellSeam {
public:
    QWidget* window = nullptr;
    QWidget* mainWindow() const override { return window; }
};

// Makes the protected handlers public, so that a test can pass in hand-built events without
// running a real drag.
class DropProbe : public DragDropEscLineEdit {
public:
    using DragDropEscLineEdit::DragDropEscLineEdit;
    using DragDropEscLineEdit::dragEnterEvent;
    using DragDropEscLineEdit::dropEvent;
};

// The look of the placeholder needs both signs, italic font and dark grey text; either one alone
// does not count.
bool isItalicGrey(const QLineEdit& edit) {
    return edit.font().italic() && edit.palette().color(QPalette::Active, QPalette::Text) == QColor(Qt::darkGray);
}

}  // namespace

class TestLineEdits : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_config;

    // A window with the edit under test and a second field that can take the focus from it. Both
    // are children of the window and go with it. The constructor does not wait for activation, so
    // each test does that first.
    struct Form {
        QWidget window;
        EscLineEdit* edit;
        QLineEdit* other;
        explicit Form(int type) {
            auto* layout = new QVBoxLayout(&window);
            edit = new EscLineEdit(&window, type);
            other = new QLineEdit(&window);
            layout->addWidget(edit);
            layout->addWidget(other);
            // The window gives its first field the focus otherwise.
            other->setFocus();
            window.show();
            QApplication::setActiveWindow(&window);
        }
    };

private slots:
    void initTestCase() { widgettest::setUpEnvironment(m_config); }

    void searchFieldPlaceholder() {
        Form f(EscLineEdit::SearchField);
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        // The placeholder is the field's real text, not QLineEdit's placeholderText, so text()
        // returns it while the field is empty and without focus.
        QCOMPARE(f.edit->text(), QStringLiteral("Search..."));
        QVERIFY(isItalicGrey(*f.edit));
        QVERIFY(f.edit->iconLabel());
        QVERIFY(!f.edit->button()->isVisible());

        f.edit->setFocus();
        QTRY_VERIFY(f.edit->hasFocus());
        // Taking the focus removes the placeholder, so that typing starts in an empty field with
        // the normal font.
        QCOMPARE(f.edit->text(), QString());
        QVERIFY(!f.edit->font().italic());

        f.other->setFocus();
        QTRY_VERIFY(f.other->hasFocus());
        QCOMPARE(f.edit->text(), QStringLiteral("Search..."));
        QVERIFY(isItalicGrey(*f.edit));
        QVERIFY(f.edit->iconLabel()->isVisible());

        f.edit->setFocus();
        QTRY_VERIFY(f.edit->hasFocus());
        QTest::keyClicks(f.edit, QStringLiteral("bob"));
        f.other->setFocus();
        QTRY_VERIFY(f.other->hasFocus());
        // Text the user typed survives the loss of focus and keeps the normal look; the icon
        // belongs to the placeholder state only.
        QCOMPARE(f.edit->text(), QStringLiteral("bob"));
        QVERIFY(!f.edit->font().italic());
        QCOMPARE(f.edit->palette().color(QPalette::Active, QPalette::Text), QColor(Qt::black));
        QVERIFY(!f.edit->iconLabel()->isVisible());
    }

    // The field recognises its placeholder by the text. Typing the very same words therefore looks
    // like the placeholder, and the next focus removes them.
    void typedPlaceholderTextIsLostOnFocus() {
        Form f(EscLineEdit::SearchField);
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        f.edit->setFocus();
        QTRY_VERIFY(f.edit->hasFocus());
        QTest::keyClicks(f.edit, QStringLiteral("Search..."));
        f.other->setFocus();
        QTRY_VERIFY(f.other->hasFocus());
        f.edit->setFocus();
        QTRY_VERIFY(f.edit->hasFocus());
        QCOMPARE(f.edit->text(), QString());
    }

    void escape_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("clears");
        QTest::newRow("plain") << int(EscLineEdit::Plain) << false;
        QTest::newRow("search") << int(EscLineEdit::SearchField) << true;
        QTest::newRow("closable") << int(EscLineEdit::ClosableEntry) << true;
    }
    void escape() {
        QFETCH(int, type);
        QFETCH(bool, clears);
        Form f(type);
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        f.edit->setFocus();
        QTRY_VERIFY(f.edit->hasFocus());
        QTest::keyClicks(f.edit, QStringLiteral("abc"));
        // The spies start after the typing, so the searches reported for "abc" are not in the
        // counts.
        QSignalSpy escape(f.edit, &EscLineEdit::escapePressed);
        QSignalSpy search(f.edit, &EscLineEdit::doSearch);
        QTest::keyClick(f.edit, Qt::Key_Escape);
        // Every type reports Escape exactly once; what differs is whether the field also clears
        // itself.
        QCOMPARE(escape.count(), 1);
        if (clears) {
            // Clearing reports one search for the empty string, which lets a listener lift its
            // filter, and then the field gives up the focus.
            QCOMPARE(search.count(), 1);
            QCOMPARE(search.at(0).at(0).toString(), QString());
            QVERIFY(!f.edit->hasFocus());
            // An unfocused empty search field shows its placeholder again.
            if (type == EscLineEdit::SearchField)
                QCOMPARE(f.edit->text(), QStringLiteral("Search..."));
            else
                QCOMPARE(f.edit->text(), QString());
        } else {
            // The plain type leaves text and focus alone, so clearing is up to whoever receives
            // escapePressed.
            QCOMPARE(search.count(), 0);
            QCOMPARE(f.edit->text(), QStringLiteral("abc"));
            QVERIFY(f.edit->hasFocus());
        }
    }

    void returnKey_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("returnSignals");
        QTest::addColumn<int>("editingFinished");
        // Plain and search fields report Return but not editingFinished, so a slot on
        // editingFinished does not run for this key.
        QTest::newRow("plain") << int(EscLineEdit::Plain) << 1 << 0;
        QTest::newRow("search") << int(EscLineEdit::SearchField) << 1 << 0;
        // The closable entry also lets the base line edit handle the key,
        // which reports Return itself as well.
        QTest::newRow("closable") << int(EscLineEdit::ClosableEntry) << 2 << 1;
    }
    void returnKey() {
        QFETCH(int, type);
        QFETCH(int, returnSignals);
        QFETCH(int, editingFinished);
        Form f(type);
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        f.edit->setFocus();
        QTRY_VERIFY(f.edit->hasFocus());
        QTest::keyClicks(f.edit, QStringLiteral("x"));
        QSignalSpy returned(f.edit, &QLineEdit::returnPressed);
        QSignalSpy finished(f.edit, &QLineEdit::editingFinished);
        QTest::keyClick(f.edit, Qt::Key_Return);
        // Counted while the field still has the focus, since QLineEdit also emits editingFinished
        // when the focus leaves.
        QCOMPARE(returned.count(), returnSignals);
        QCOMPARE(finished.count(), editingFinished);
    }

    void searchFollowsUserEditsOnly() {
        EscLineEdit edit(nullptr, EscLineEdit::SearchField);
        QSignalSpy search(&edit, &EscLineEdit::doSearch);
        // Text set from code starts no search, and neither does the clear() below: the total of 2
        // comes from the two key presses alone.
        edit.setText(QStringLiteral("from code"));
        QCOMPARE(search.count(), 0);
        edit.clear();
        QTest::keyClicks(&edit, QStringLiteral("ab"));
        QCOMPARE(search.count(), 2);
        // Each key reports the whole text so far, so the second signal carries "ab" and not "b".
        QCOMPARE(search.at(1).at(0).toString(), QStringLiteral("ab"));
    }

    void hoverSignals() {
        EscLineEdit edit;
        QSignalSpy enter(&edit, &EscLineEdit::doEnter);
        QSignalSpy leave(&edit, &EscLineEdit::doLeave);
        // Enter and leave are sent by hand, which makes the test independent of where the real
        // pointer is.
        QEnterEvent in(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QApplication::sendEvent(&edit, &in);
        QEvent out(QEvent::Leave);
        QApplication::sendEvent(&edit, &out);
        QCOMPARE(enter.count(), 1);
        // The signal passes the edit itself, so one slot can serve several fields.
        QCOMPARE(enter.at(0).at(0).value<EscLineEdit*>(), &edit);
        QCOMPARE(leave.count(), 1);
    }

    void closableEntry() {
        QWidget window;
        auto* edit = new EscLineEdit(&window, EscLineEdit::ClosableEntry);
        // There is no layout here, so the edit gets its size by hand; the button's position is
        // checked against it below.
        edit->resize(200, edit->sizeHint().height());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The button stays hidden even in a visible window until setCloseButtonVisible asks for
        // it.
        QVERIFY(!edit->button()->isVisible());
        edit->setCloseButtonVisible(true);
        QVERIFY(edit->button()->isVisible());
        QVERIFY(edit->rect().contains(edit->button()->geometry()));
        QSignalSpy close(edit, &EscLineEdit::doClose);
        QTest::mouseClick(edit->button(), Qt::LeftButton);
        QCOMPARE(close.count(), 1);
        QCOMPARE(close.at(0).at(0).value<EscLineEdit*>(), edit);
        // Unlike a search field, the closable entry has neither icon nor placeholder, so its text
        // is empty without focus too.
        QVERIFY(!edit->iconLabel());
        QCOMPARE(edit->text(), QString());
    }

    void droppedContactGivesItsIdentifier() {
        DropProbe edit(nullptr, EscLineEdit::SearchField);
        QSignalSpy added(&edit, &DragDropEscLineEdit::addDroppedClient);
        ClientMimeItem contact;
        contact.name = QStringLiteral("Alice");
        contact.uniqueIdentifier = QStringLiteral("uid-alice=");
        QMimeData data;
        data.setData(QString::fromLatin1(clientmime::kContactItem), ClientMimeItem::encode({contact}));
        // The source offers copy and move. The field has to settle on copy, so that the source
        // does not take the drop for a move.
        QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        edit.dragEnterEvent(&enter);
        QVERIFY(enter.isAccepted());
        QCOMPARE(enter.dropAction(), Qt::CopyAction);
        QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        edit.dropEvent(&drop);
        QCOMPARE(added.count(), 1);
        // The signal carries the unique identifier, not the name "Alice".
        QCOMPARE(added.at(0).at(0).toString(), QStringLiteral("uid-alice="));

        QMimeData text;
        text.setText(QStringLiteral("not a client"));
        QDragEnterEvent other(QPoint(1, 1), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        edit.dragEnterEvent(&other);
        QVERIFY(!other.isAccepted());
        QDropEvent none(QPointF(1, 1), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        // Accepted beforehand, so that the check below shows dropEvent withdrawing the acceptance
        // itself and not just leaving a default untouched.
        none.accept();
        edit.dropEvent(&none);
        QVERIFY(!none.isAccepted());
        QCOMPARE(added.count(), 1);
    }

    void droppedChannelGivesItsPath() {
        ChannelTreeDouble tree;
        ShellDouble shell;
        foundationseams::setChannelTree(&tree);
        widgetseams::setShell(&shell);
        // Row 0 is a channel with id 7, the one the tree double knows a path for; row 1 is an item
        // of another type.
        QList<TreeItem> items{{ChannelTreeSeam::ChannelItem, 7}, {2, 9}};
        ItemModel model(&items);
        TreeView view;
        view.setModel(&model);
        QMimeData data;
        data.setData(QString::fromLatin1(clientmime::kTreeItem), "x");

        DefaultChannelLineEdit edit;
        QSignalSpy dropped(&edit, &DefaultChannelLineEdit::channelPathDropped);

        // The dragged item is taken from the source view's current index; the data "x" only
        // supplies the format.
        view.setCurrentIndex(model.index(1, 0, {}));
        QCOMPARE(DefaultChannelLineEdit::droppedChannel(&data, &view), nullptr);  // a client
        view.setCurrentIndex(model.index(0, 0, {}));
        const TreeItem* channel = DefaultChannelLineEdit::droppedChannel(&data, &view);
        QCOMPARE(channel, &items[0]);
        // Same model, same current item, but a plain QTreeView: the class of the source view
        // decides.
        QTreeView plainView;
        plainView.setModel(&model);
        plainView.setCurrentIndex(model.index(0, 0, {}));
        QCOMPARE(DefaultChannelLineEdit::droppedChannel(&data, &plainView), nullptr);
        QMimeData text;
        text.setText(QStringLiteral("x"));
        QCOMPARE(DefaultChannelLineEdit::droppedChannel(&text, &view), nullptr);

        // The path is asked for only with a main window present; without one the drop is silently
        // ignored.
        edit.dropChannel(channel);
        QCOMPARE(dropped.count(), 0);  // no main window
        QWidget mainWindow;
        shell.window = &mainWindow;
        edit.dropChannel(channel);
        QCOMPARE(dropped.count(), 1);
        QCOMPARE(dropped.at(0).at(0).toString(), QStringLiteral("Top/Sub"));
        // The path goes out through the signal alone; the field does not write it into itself.
        QCOMPARE(edit.text(), QString());

        // Both doubles are locals of this test, so the seams must let go of them before it
        // returns.
        foundationseams::setChannelTree(nullptr);
        widgetseams::setShell(nullptr);
    }
};

QTEST_MAIN(TestLineEdits)
#include "tst_lineedits.moc"
