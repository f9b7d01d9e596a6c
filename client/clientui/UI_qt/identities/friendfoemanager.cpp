/*
 * Runs the contact window: a tree ordered by status and name, and an editor for the current
 * contact. The rows point to the contacts and hold no copies, so an edit goes to the contact,
 * whose signals then make the window's slots refresh, add, move or remove rows. m_updating is
 * raised while the window fills the editor or makes a change in several steps, which keeps the
 * signals this causes from refilling the editor or writing values back. A row that has to change
 * place is moved later, through a queued signal. The list is saved when the window is destroyed.
 */
#include "friendfoemanager.h"

#include <QActionGroup>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpressionValidator>

#include "foundation/abstracttreemodel.h"
#include "foundation/bbcodetext.h"
#include "foundation/iconmanager.h"
#include "foundation/mimeclientitem.h"
#include "foundation/seams.h"
#include "foundation/textformat.h"
#include "friendfoedefaultsdialog.h"
#include "friendfoetreeitem.h"
#include "friendfoetreeview.h"
#include "widgets/windowcloseshortcut.h"

// ---- tree nodes

QVariant FriendFoeTreeItem::data(int column, int role) const {
    // A freshly inserted row has no contact until init() has run, and views may ask for its data
    // in between; it then shows as empty.
    if (column < 0 || column > 1 || !m_contact) return {};
    if (role == Qt::DecorationRole) return decoration(column, role);
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    if (m_type == ContactRow)
        return column == 0 ? markTextDirection(m_contact->nickname()) : m_contact->getLastSeenText();
    if (m_type == SeenRow) {
        if (column == 0) return QCoreApplication::translate("FriendFoeTreeItem", "Online:");
        return m_seen ? m_seen->displayText() : QString();
    }
    return {};
}

// Stores a name typed into the tree. Only the name cell of a contact row can be changed. The row
// is not moved here: the contact's nickNameChanged signal leads to that.
bool FriendFoeTreeItem::setData(int column, const QVariant& value) {
    if (m_type != ContactRow || column != 0 || !m_contact) return false;
    const QString text = value.toString();
    // A name of blanks alone is refused, but blanks around a name are kept, since trimming serves
    // the test only. The length is measured before line breaks are removed.
    if (text.trimmed().isEmpty() || text.size() > kNameLength) return false;
    m_contact->setNickname(QString(text).remove(QLatin1Char('\n')));
    return true;
}

Qt::ItemFlags FriendFoeTreeItem::flags(int column) const {
    // Editing and dragging start from the name cell of a contact only; seen rows and the second
    // column can just be selected.
    if (m_type == ContactRow && column == 0)
        return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

// ---- delegate

namespace {
const QRegularExpression& nameExpression() {
    // arg() fills the lowest-numbered marker it finds, so the lone %2 takes the length. The dot
    // matches no line break, and at least one character is required.
    static const QRegularExpression e(QStringLiteral(".{1,%2}").arg(FriendFoeTreeItem::kNameLength));
    return e;
}
FriendFoeTreeItem* nodeAt(const QModelIndex& index) {
    auto* m = qobject_cast<const AbstractTreeModel*>(index.model());
    // An invalid index has no model, and the cast then gives null, so both cases end here. Callers
    // have to expect null.
    if (!index.isValid() || !m) return nullptr;
    return dynamic_cast<FriendFoeTreeItem*>(m->getItem(index));
}
}  // namespace

// Draws the name of a contact in bold, green for a friend and red for a foe; neutral contacts keep
// the normal text colour. Other cells go to the base class, merely without the focus frame.
void FriendFoeTreeItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    opt.state &= ~QStyle::State_HasFocus;
    FriendFoeTreeItem* node = nodeAt(index);
    if (index.column() == 0 && node && node->type() == FriendFoeTreeItem::ContactRow && node->contact()) {
        initStyleOption(&opt, index);
        opt.font.setWeight(QFont::Bold);
        const int status = node->contact()->status();
        if (status == FriendFoeListItem::Friend || status == FriendFoeListItem::Foe) {
            const QColor colour = status == FriendFoeListItem::Friend ? QColor(Qt::darkGreen) : QColor(Qt::red);
            // The colour is set for each group, or it would be lost when the window is inactive or
            // the view disabled.
            for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
                opt.palette.setColor(g, QPalette::Text, colour);
        }
        // The full option is prepared already; paint it as it stands.
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        return;
    }
    QStyledItemDelegate::paint(painter, opt, index);
}

// Measures contact names in the same bold font that paint() uses; with the normal weight the
// column would come out too narrow and names would be cut. The conditions for a bold cell must
// stay the same in both methods.
QSize FriendFoeTreeItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    FriendFoeTreeItem* node = nodeAt(index);
    if (index.column() != 0 || !node || node->type() != FriendFoeTreeItem::ContactRow || !node->contact())
        return QStyledItemDelegate::sizeHint(option, index);
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    opt.font.setWeight(QFont::Bold);
    // The metrics were made for the normal font and do not follow a change of opt.font, so they
    // are built anew.
    opt.fontMetrics = QFontMetrics(opt.font);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    return style->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), widget);
}

QWidget* FriendFoeTreeItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                                 const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // Limits the input in the tree to what setData() accepts in length. The line edit is the
    // validator's parent and deletes it.
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setValidator(new QRegularExpressionValidator(nameExpression(), line));
    return editor;
}

// Builds the tip from the custom name in bold and a detail: a seen row shows its own entry, a
// contact row the contact's last-seen text. The column plays no part. An empty result means that
// there is no contact and no tip.
QString FriendFoeTreeItemDelegate::toolTipText(const QModelIndex& index) {
    FriendFoeTreeItem* node = nodeAt(index);
    if (!node || !node->contact()) return {};
    QString name = escapeHtml(node->contact()->nickname(), true);
    // Must follow the escaping: "a-b" becomes "a&minus;b", and escaping afterwards would turn the
    // ampersand itself into text.
    name.replace(QLatin1Char('-'), QStringLiteral("&minus;"));
    // The detail holds the server's nickname and server name: escaped like
    // the custom name, or a server could put markup into the tool tip.
    QString detail = node->type() == FriendFoeTreeItem::SeenRow && node->seenItem() ? node->seenItem()->displayText()
                                                                                   : node->contact()->getLastSeenText();
    detail = escapeHtml(closeDirectionOverrides(detail));
    detail.replace(QLatin1Char('-'), QStringLiteral("&minus;"));
    return QStringLiteral("<p style='white-space:pre'><strong>") + markTextDirection(closeDirectionOverrides(name), 2) +
           QStringLiteral("</strong> ") + detail + QStringLiteral("</p>");
}

bool FriendFoeTreeItemDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                          const QStyleOptionViewItem& /*option*/, const QModelIndex& index) {
    const QString text = toolTipText(index);
    if (text.isEmpty() || !event || !view) return false;
    foundationseams::prompts().showToolTip(view->mapToGlobal(event->pos()), text, view);
    // The tip shown is the answer. Handing the event on to the base class
    // (as the window's description has it) is a fault: the base looks for
    // the model's tool-tip text, finds none and hides the tip a third of a
    // second later, so the tip vanished under a pointer resting on a contact.
    return true;
}

// ---- the window

FriendFoeManager::FriendFoeManager(QWidget* parent) : ImprovedWidget(parent) {
    // The generated setupUi() also connects slots by name, as in on_friendRadioButton_clicked.
    // Renaming such a slot or its widget breaks the connection without a compile error; only the
    // connections that do not fit the name pattern are made by hand below.
    setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_edit_friend_foe_status.png")));
    nicknameApplyButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_play.png")));
    nicknameLineEdit->setMaxLength(FriendFoeTreeItem::kNameLength);
    phoneticNicknameLineEdit->setMaxLength(FriendFoeTreeItem::kNameLength);
    treeView->setItemDelegate(new FriendFoeTreeItemDelegate(treeView));
    m_model = new AbstractTreeModel({tr("Name"), tr("Last Seen")}, new FriendFoeTreeItem, true, new FriendFoeTreeItem, this);
    treeView->setModel(m_model);
    FriendFoeListData* list = FriendFoeList::instance();
    // The order of the list does not matter here, as each row is put at its sorted place. The
    // friendFoeAdded signal is connected only after this loop, and its slot would also make each
    // new row current.
    for (FriendFoeListItem* c : list->getFriendFoes()) addFriendFoeRow(c, true);
    treeView->setAcceptDrops(true);
    treeView->viewport()->setAcceptDrops(true);
    connect(list, &FriendFoeListData::friendFoeAdded, this, &FriendFoeManager::onFriendFoeAdded);
    connect(list, &FriendFoeListData::friendFoeRemoved, this, &FriendFoeManager::onFriendFoeRemoved);
    // Has to come after setModel(), which gives the view a new selection model; a connection to
    // the earlier one would never fire for these rows.
    connect(treeView->selectionModel(), &QItemSelectionModel::currentChanged, this, &FriendFoeManager::onCurrentChanged);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &FriendFoeManager::onDataChanged);
    connect(nicknameApplyButton, &QToolButton::clicked, this, &FriendFoeManager::on_nicknameLineEdit_editingFinished);
    // Queued, so that the row is removed and rebuilt only once control is back in the event loop.
    // A direct call would delete the node while setData() or applyStatus() further up the stack is
    // still working with it.
    connect(this, &FriendFoeManager::moveNode, this, &FriendFoeManager::onMoveNode, Qt::QueuedConnection);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QWidget::close);
    treeView->fitColumnToContents(0);
    new WindowCloseShortcut(this);

    m_menu = new QMenu(this);
    auto* group = new QActionGroup(m_menu);
    group->setExclusive(true);
    // The three status entries form an exclusive group, so one tick at most is shown. They share
    // their slots with the radio buttons.
    auto status = [&](const QString& text, void (FriendFoeManager::*slot)()) {
        QAction* a = m_menu->addAction(text, this, slot);
        a->setCheckable(true);
        group->addAction(a);
    };
    // These three must stay the first entries and in this order, because onContextMenuRequested()
    // uses the status, 0 to 2, as an index into the menu's actions.
    status(tr("Friend"), &FriendFoeManager::on_friendRadioButton_clicked);
    status(tr("Blocked"), &FriendFoeManager::on_foeRadioButton_clicked);
    status(tr("Neutral"), &FriendFoeManager::on_neutralRadioButton_clicked);
    m_menu->addSeparator();
    m_menu->addAction(tr("Remove"), this, &FriendFoeManager::onContextRemove);
    m_menu->addAction(tr("Apply Defaults"), this, &FriendFoeManager::onContextApplyDefault);
    m_menu->addAction(tr("Copy Unique ID to Clipboard"), this, &FriendFoeManager::onContextCopyUIDsToClipboard);
    treeView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(treeView, &QWidget::customContextMenuRequested, this, &FriendFoeManager::onContextMenuRequested);
    restoreGeometry();
}

FriendFoeManager::~FriendFoeManager() {
    // The edit slots here change contacts in memory and do not call save(). Closing the window
    // deletes it, through WA_DeleteOnClose, and so leads here. The test avoids using the list when
    // its instance is already gone.
    if (FriendFoeList::hasInstance()) FriendFoeList::instance()->save();
    saveGeometry();
}

FriendFoeTreeItem* FriendFoeManager::nodeOf(const QModelIndex& index) const {
    if (!index.isValid()) return nullptr;
    return dynamic_cast<FriendFoeTreeItem*>(m_model->getItem(index));
}

// The node the editor and menu slots act on. A seen row carries its contact too, so with a child
// row current the edits go to the contact above it. Null when nothing is current.
FriendFoeTreeItem* FriendFoeManager::currentNode() const {
    FriendFoeTreeItem* node = nodeOf(treeView->currentIndex());
    return node && node->contact() ? node : nullptr;
}

// Scans the top-level rows and compares pointers only, without reading from the contact passed in.
// A queued move can therefore ask for a contact that has left the list and gets an invalid index.
QModelIndex FriendFoeManager::indexOfFriendFoe(FriendFoeListItem* contact) const {
    for (int r = 0; r < m_model->rowCount(); ++r) {
        const QModelIndex i = m_model->index(r, 0);
        FriendFoeTreeItem* node = nodeOf(i);
        if (node && node->contact() == contact) return i;
    }
    return {};
}

// Returns the row before which the contact belongs, or the row count to append it. Order is by
// status number first, then by name without regard to case. The result counts all rows, the
// contact's own included: with five rows and ownRow 1, a contact that stays put gets 2, and one
// that now sorts last gets 5.
int FriendFoeManager::sortedRow(FriendFoeListItem* contact, int ownRow) const {
    // The rows are kept in order, so the first row that sorts after the
    // contact is found by halving; over ordered rows that is the row a scan
    // from the top finds. The scan is a fault at the window's size: the
    // window is built row by row, so 10,000 contacts cost some 50 million
    // name comparisons and the opening window froze the program for them
    // (bench_contacts measures it). A renamed or re-rated
    // contact's own row still stands at its old place, out of order: the
    // halving runs over the other rows only, or it could land on that row
    // and take the rows after it for rows before the new place.
    const int total = m_model->rowCount();
    const bool skip = ownRow >= 0 && ownRow < total;
    // Maps a position among the other rows to a model row. With ownRow 2 of five rows, positions
    // 0, 1, 2, 3 mean rows 0, 1, 3, 4.
    auto rowAt = [&](int i) { return skip && i >= ownRow ? i + 1 : i; };
    auto after = [&](int i) {
        FriendFoeTreeItem* node = nodeOf(m_model->index(rowAt(i), 0));
        const FriendFoeListItem* other = node ? node->contact() : nullptr;
        if (!other) return false;
        if (other->status() != contact->status()) return other->status() > contact->status();
        // An equal name does not count as after, so a contact lands below those with the same
        // status and name.
        return other->nickname().compare(contact->nickname(), Qt::CaseInsensitive) > 0;
    };
    int low = 0, high = skip ? total - 1 : total;
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (after(mid)) high = mid;
        else low = mid + 1;
    }
    return low == (skip ? total - 1 : total) ? total : rowAt(low);
}

// Adds a contact's row and one child for each seen item, and returns an invalid index if the
// insertion fails. connectSignals must be true just once per contact: a second round of
// connections would run each slot twice for one signal.
QModelIndex FriendFoeManager::addFriendFoeRow(FriendFoeListItem* contact, bool connectSignals) {
    const int row = sortedRow(contact);
    if (!m_model->insertRows(row, 1)) return {};
    const QModelIndex index = m_model->index(row, 0);
    nodeOf(index)->init(FriendFoeTreeItem::ContactRow, contact, nullptr);
    const QList<FriendFoeListSeenItem*> seen = contact->getSeenItems();
    if (!seen.isEmpty() && m_model->insertRows(0, int(seen.size()), index)) {
        for (int i = 0; i < seen.size(); ++i)
            nodeOf(m_model->index(i, 0, index))->init(FriendFoeTreeItem::SeenRow, contact, seen[i]);
    }
    if (connectSignals) {
        connect(contact, &FriendFoeListItem::nickNameChanged, this, &FriendFoeManager::onNickNameChanged);
        connect(contact, &FriendFoeListItem::lastSeenChanged, this, &FriendFoeManager::onLastSeenChanged);
        connect(contact, &FriendFoeListItem::lastSeenItemAdded, this, &FriendFoeManager::onLastSeenItemAdded);
        connect(contact, &FriendFoeListItem::lastSeenItemChanged, this, &FriendFoeManager::onLastSeenItemChanged);
        connect(contact, &FriendFoeListItem::lastSeenItemRemoved, this, &FriendFoeManager::onLastSeenItemRemoved);
        connect(contact, &FriendFoeListItem::propertyChanged, this, &FriendFoeManager::onPropertyChanged);
    }
    // The views learned of the row while its node was still blank, so they are told to read both
    // columns again.
    emit m_model->dataChanged(index, m_model->index(row, 1));
    return index;
}

void FriendFoeManager::selectFriendFoe(const QString& uid) {
    if (uid.isEmpty()) return;
    for (int r = 0; r < m_model->rowCount(); ++r) {
        FriendFoeTreeItem* node = nodeOf(m_model->index(r, 0));
        if (node && node->contact() && node->contact()->ids().contains(uid)) {
            treeView->setCurrentIndex(m_model->index(r, 0));
            return;
        }
    }
}

// Makes the tool box as wide as its widest page, so that it need not change width between pages.
// Each page is made current before it is measured; repainting is off meanwhile, and the first page
// is current at the end.
void FriendFoeManager::adjustToolBoxSize() {
    setUpdatesEnabled(false);
    int widest = 0;
    for (int i = 0; i < toolBox->count(); ++i) {
        toolBox->setCurrentIndex(i);
        widest = qMax(widest, toolBox->widget(i)->sizeHint().width());
    }
    toolBox->setMinimumSize(widest, 0);
    toolBox->setCurrentIndex(0);
    setUpdatesEnabled(true);
}

void FriendFoeManager::fillFlags(FriendFoeListItem* c) {
    QRadioButton* modes[] = {bothRadioButton, onlyCustomRadioButton, onlyConnectedRadioButton};
    const int mode = c->nickShowType();
    // The mode is the index into the table: 0 both, 1 only custom, 2 only connected. For any other
    // value no button may stay checked.
    if (mode >= 0 && mode <= 2) modes[mode]->setChecked(true);
    else
        for (QRadioButton* b : modes) {
            // An auto-exclusive group does not let its checked button be unchecked, so exclusivity
            // is lifted for the moment of clearing.
            b->setAutoExclusive(false);
            b->setChecked(false);
            b->setAutoExclusive(true);
        }
    autoMuteCheckBox->setChecked(c->autoMute());
    ignorePublicMessagesCheckBox->setChecked(c->ignorePublicMessages());
    ignorePrivateMessagesCheckBox->setChecked(c->ignorePrivateMessages());
    ignorePokesCheckBox->setChecked(c->ignorePokes());
    ignoreAvatarCheckBox->setChecked(c->ignoreAvatar());
    ignoreAwayMessageCheckBox->setChecked(c->ignoreAwayMessage());
    (c->whisperAllow() ? allowWhisperRadioButton : denyWhisperRadioButton)->setChecked(true);
}

// Copies the contact into the editor; callers raise m_updating around it. An empty name is marked
// red, just as the name field marks an empty input.
void FriendFoeManager::fillEditor(FriendFoeListItem* c) {
    nicknameLineEdit->setText(c->nickname());
    nicknameLineEdit->setStyleSheet(c->nickname().isEmpty() ? QStringLiteral("background:red;") : QString());
    const int s = c->status();
    (s == 0 ? friendRadioButton : s == 1 ? foeRadioButton : neutralRadioButton)->setChecked(true);
    fillFlags(c);
    phoneticNicknameLineEdit->setText(c->phoneticNickname());
}

// Sets the status and then overwrites the contact's flags, name mode and whisper setting with the
// defaults of that status; settings made by hand are lost. With force the defaults are applied
// even if the status stays the same, which "Apply Defaults" needs.
void FriendFoeManager::applyStatus(FriendFoeTreeItem* node, int status, bool force) {
    if (!node || !node->contact()) return;
    FriendFoeListItem* c = node->contact();
    // Without this, clicking the button that is already checked would throw away flags set by
    // hand.
    if (!force && c->status() == status) return;
    m_updating = true;
    c->setProperty(FriendFoeListItem::Status, status);
    const FriendFoeStatusDefaults d = FriendFoeStatusDefaults::read(status);
    c->setProperty(FriendFoeListItem::AutoMute, d.autoMute);
    c->setProperty(FriendFoeListItem::IgnorePublicMessages, d.ignorePublicMessages);
    c->setProperty(FriendFoeListItem::IgnorePrivateMessages, d.ignorePrivateMessages);
    c->setProperty(FriendFoeListItem::IgnorePokes, d.ignorePokes);
    c->setProperty(FriendFoeListItem::IgnoreAvatar, d.ignoreAvatar);
    c->setProperty(FriendFoeListItem::IgnoreAwayMessage, d.ignoreAwayMessage);
    c->setProperty(FriendFoeListItem::NickShowType, d.nickShowType());
    // The sense is reversed between the two: a default that ignores whispers becomes WhisperAllow
    // false.
    c->setProperty(FriendFoeListItem::WhisperAllow, !d.ignoreWhisper);
    // Lowered for the signal, so that onDataChanged() can refill the editor if this is the current
    // cell, now that all values are in place.
    m_updating = false;
    const QModelIndex i = indexOfFriendFoe(c);
    if (i.isValid()) emit m_model->dataChanged(i, i);
    m_updating = true;
    fillFlags(c);
    m_updating = false;
}

void FriendFoeManager::onFriendFoeAdded(FriendFoeListItem* contact) {
    const QModelIndex i = addFriendFoeRow(contact, true);
    if (i.isValid()) treeView->setCurrentIndex(i);
}

void FriendFoeManager::onFriendFoeRemoved(FriendFoeListItem* contact) {
    const QModelIndex i = indexOfFriendFoe(contact);
    // Ends all signals from this contact to the window, so none can arrive after its row is gone.
    disconnect(contact, nullptr, this, nullptr);
    if (i.isValid()) m_model->removeRows(i.row(), 1);
}

// Also serves status changes, as both affect the order. The search leaves out the contact's own
// row, since that one stands at its old place.
void FriendFoeManager::onNickNameChanged(FriendFoeListItem* contact) {
    const QModelIndex i = indexOfFriendFoe(contact);
    if (!i.isValid()) return;
    const int p = sortedRow(contact, i.row());
    // A result equal to the own row or the one below it means no move: in row 3, inserting before
    // row 4 changes nothing. Then a repaint is enough.
    if (p != i.row() && p != i.row() + 1) emit moveNode(contact);
    else emit m_model->dataChanged(i, i);
}

void FriendFoeManager::onLastSeenChanged(FriendFoeListItem* contact) {
    const QModelIndex i = indexOfFriendFoe(contact);
    if (i.isValid()) emit m_model->dataChanged(i.siblingAtColumn(1), i.siblingAtColumn(1));
}

void FriendFoeManager::onLastSeenItemAdded(FriendFoeListItem* contact, FriendFoeListSeenItem* item) {
    const QModelIndex i = indexOfFriendFoe(contact);
    if (!i.isValid()) return;
    // New items go to the end of the children, without sorting.
    const int row = m_model->rowCount(i);
    if (!m_model->insertRows(row, 1, i)) return;
    nodeOf(m_model->index(row, 0, i))->init(FriendFoeTreeItem::SeenRow, contact, item);
    emit m_model->dataChanged(m_model->index(row, 0, i), m_model->index(row, 1, i));
}

void FriendFoeManager::onLastSeenItemChanged(FriendFoeListItem* contact, FriendFoeListSeenItem* item) {
    const QModelIndex i = indexOfFriendFoe(contact);
    for (int r = 0; i.isValid() && r < m_model->rowCount(i); ++r) {
        FriendFoeTreeItem* node = nodeOf(m_model->index(r, 0, i));
        // Only the second column is refreshed; the first one shows a fixed label for seen rows.
        if (node && node->seenItem() == item) emit m_model->dataChanged(m_model->index(r, 1, i), m_model->index(r, 1, i));
    }
}

void FriendFoeManager::onLastSeenItemRemoved(FriendFoeListItem* contact, FriendFoeListSeenItem* item) {
    const QModelIndex i = indexOfFriendFoe(contact);
    for (int r = 0; i.isValid() && r < m_model->rowCount(i); ++r) {
        FriendFoeTreeItem* node = nodeOf(m_model->index(r, 0, i));
        if (node && node->type() == FriendFoeTreeItem::SeenRow && node->seenItem() == item) {
            m_model->removeRows(r, 1, i);
            return;
        }
    }
}

void FriendFoeManager::onPropertyChanged(FriendFoeListItem::Property property, FriendFoeListItem* contact) {
    // The editor is refilled from the current row, whichever contact has changed. While m_updating
    // is raised this does nothing, so applyStatus() does not cause a refill for each property it
    // sets.
    onCurrentChanged(treeView->currentIndex(), QModelIndex());
    if (property == FriendFoeListItem::Status) onNickNameChanged(contact);
}

// Moves a row by removing it and adding it anew, with its children. The old row is gone when the
// new place is searched, so no own row has to be skipped. The contact's connections outlive the
// row and are not made again.
void FriendFoeManager::onMoveNode(FriendFoeListItem* contact) {
    const QModelIndex i = indexOfFriendFoe(contact);
    if (!i.isValid()) return;
    const QModelIndex current = treeView->currentIndex();
    const bool onRow = current.isValid() && current.row() == i.row() && !current.parent().isValid();
    const bool onChild = current.isValid() && current.parent().isValid() && current.parent().row() == i.row();
    // Read before the removal, since a plain model index is not valid after the rows have changed.
    // The children are rebuilt, so the position is what leads back to the same child.
    const int childRow = current.row(), childColumn = current.column();
    // Removing the current row makes the view choose another one; the flag keeps the editor from
    // showing that neighbour in between.
    if (onRow || onChild) m_updating = true;
    m_model->removeRows(i.row(), 1);
    const QModelIndex added = addFriendFoeRow(contact, false);
    if (onRow || onChild) {
        treeView->setCurrentIndex(onRow ? added : m_model->index(childRow, childColumn, added));
        m_updating = false;
        // The rename may have come from elsewhere (the tree, a chat tab):
        // the editor shows the contact as it is now.
        onCurrentChanged(treeView->currentIndex(), QModelIndex());
    }
}

// Fills the editor from the new current row. An invalid index, as in an emptied tree, leaves the
// editor as it was.
void FriendFoeManager::onCurrentChanged(const QModelIndex& current, const QModelIndex&) {
    if (m_updating || !current.isValid()) return;
    FriendFoeTreeItem* node = nodeOf(current);
    if (!node || !node->contact()) return;
    m_updating = true;
    fillEditor(node->contact());
    m_updating = false;
}

void FriendFoeManager::on_defaultsButton_clicked() { FriendFoeDefaultsDialog::showDialog(this); }

void FriendFoeManager::on_nicknameLineEdit_editingFinished() {
    if (m_updating) return;
    if (nicknameLineEdit->text().trimmed().isEmpty()) {
        // An empty name is not stored: the contact keeps its old one, and the field stays red
        // until a name is entered or the editor is refilled.
        nicknameLineEdit->setStyleSheet(QStringLiteral("background:red;"));
        return;
    }
    nicknameLineEdit->setStyleSheet(QString());
    FriendFoeTreeItem* node = currentNode();
    if (!node) return;
    // Keeps the repaint caused by the new name from refilling the editor during the call. If the
    // name changes the row's place, the queued move runs after the flag is lowered and refreshes
    // the editor then.
    m_updating = true;
    node->contact()->setNickname(nicknameLineEdit->text().remove(QLatin1Char('\n')));
    m_updating = false;
}

// The way from the check boxes, mode and whisper buttons and the phonetic name to the contact.
// Nothing happens while the editor is being filled or when no contact is current.
void FriendFoeManager::setCurrentProperty(FriendFoeListItem::Property property, const QVariant& value) {
    if (m_updating) return;
    if (FriendFoeTreeItem* node = currentNode()) node->contact()->setProperty(property, value);
}

void FriendFoeManager::on_autoMuteCheckBox_clicked() {
    setCurrentProperty(FriendFoeListItem::AutoMute, autoMuteCheckBox->isChecked());
}
void FriendFoeManager::on_ignorePublicMessagesCheckBox_clicked() {
    setCurrentProperty(FriendFoeListItem::IgnorePublicMessages, ignorePublicMessagesCheckBox->isChecked());
}
void FriendFoeManager::on_ignorePrivateMessagesCheckBox_clicked() {
    setCurrentProperty(FriendFoeListItem::IgnorePrivateMessages, ignorePrivateMessagesCheckBox->isChecked());
}
void FriendFoeManager::on_ignorePokesCheckBox_clicked() {
    setCurrentProperty(FriendFoeListItem::IgnorePokes, ignorePokesCheckBox->isChecked());
}
void FriendFoeManager::on_ignoreAvatarCheckBox_clicked() {
    setCurrentProperty(FriendFoeListItem::IgnoreAvatar, ignoreAvatarCheckBox->isChecked());
}
void FriendFoeManager::on_ignoreAwayMessageCheckBox_clicked() {
    setCurrentProperty(FriendFoeListItem::IgnoreAwayMessage, ignoreAwayMessageCheckBox->isChecked());
}

void FriendFoeManager::changeStatus(int status) {
    if (m_updating) return;
    applyStatus(currentNode(), status, false);
}
void FriendFoeManager::on_friendRadioButton_clicked() { changeStatus(FriendFoeListItem::Friend); }
void FriendFoeManager::on_foeRadioButton_clicked() { changeStatus(FriendFoeListItem::Foe); }
void FriendFoeManager::on_neutralRadioButton_clicked() { changeStatus(FriendFoeListItem::Neutral); }

// Shared by the three mode buttons: it reads which one is checked, so it does not matter which was
// clicked.
void FriendFoeManager::on_bothRadioButton_clicked() {
    setCurrentProperty(FriendFoeListItem::NickShowType, bothRadioButton->isChecked() ? FriendFoeListItem::Both
                                                        : onlyCustomRadioButton->isChecked() ? FriendFoeListItem::OnlyCustom
                                                                                             : FriendFoeListItem::OnlyConnected);
}
void FriendFoeManager::on_onlyCustomRadioButton_clicked() { on_bothRadioButton_clicked(); }
void FriendFoeManager::on_onlyConnectedRadioButton_clicked() { on_bothRadioButton_clicked(); }
void FriendFoeManager::on_allowWhisperRadioButton_clicked() { setCurrentProperty(FriendFoeListItem::WhisperAllow, true); }
void FriendFoeManager::on_denyWhisperRadioButton_clicked() { setCurrentProperty(FriendFoeListItem::WhisperAllow, false); }

void FriendFoeManager::on_phoneticNicknameLineEdit_editingFinished() {
    setCurrentProperty(FriendFoeListItem::PhoneticNickname, phoneticNicknameLineEdit->text().remove(QLatin1Char('\n')));
}

void FriendFoeManager::on_treeView_expanded(const QModelIndex&) { treeView->fitColumnToContents(0); }

// Refills the editor only if the change begins exactly at the current cell, column included. A
// last-seen update, sent for column 1, leaves the editor alone while the name cell is current.
void FriendFoeManager::onDataChanged(const QModelIndex& first, const QModelIndex&) {
    if (first == treeView->currentIndex()) onCurrentChanged(first, QModelIndex());
}

void FriendFoeManager::onContextMenuRequested(const QPoint& pos) {
    FriendFoeTreeItem* node = nodeOf(treeView->indexAt(pos));
    if (!node || !node->contact()) return;
    const int status = node->contact()->status();
    const QList<QAction*> actions = m_menu->actions();
    // Ticks the entry of the contact under the pointer. setChecked() does not trigger the action,
    // so opening the menu changes no status.
    if (status >= 0 && status < 3) actions[status]->setChecked(true);
    m_menu->popup(treeView->viewport()->mapToGlobal(pos));
}

void FriendFoeManager::onContextRemove() {
    // Only the list is told; the row is taken out by onFriendFoeRemoved() when the list reports
    // the removal.
    if (FriendFoeTreeItem* node = currentNode()) FriendFoeList::instance()->removeFriendFoe(node->contact());
}

void FriendFoeManager::onContextApplyDefault() {
    if (FriendFoeTreeItem* node = currentNode()) applyStatus(node, node->contact()->status(), true);
}

void FriendFoeManager::onContextCopyUIDsToClipboard() {
    FriendFoeTreeItem* node = currentNode();
    // Copies just the first ID if there are several. Without one the clipboard keeps its content.
    if (node && !node->contact()->ids().isEmpty()) QGuiApplication::clipboard()->setText(node->contact()->ids().first());
}

// A dragged client brings the window to the front, but the window itself does not accept it; the
// tree view has drops enabled for itself. Other drags get the base class's treatment.
void FriendFoeManager::dragEnterEvent(QDragEnterEvent* event) {
    if (isClientMimeData(event->mimeData())) {
        raise();
        event->ignore();
        return;
    }
    ImprovedWidget::dragEnterEvent(event);
}
