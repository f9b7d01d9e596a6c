/*
 * Paints and edits the permission tree's cells, giving two permission rows their own handling and
 * passing the others to QStyledItemDelegate. An icon choice is asynchronous: createEditor opens
 * the picker and returns no widget, and a callback later writes the cell or drops the choice. The
 * cell, targets and number of that choice are kept in members between the two steps. Painting an
 * icon whose file is not there yet marks it pending, and onIconAvailable lifts the mark and
 * repaints. Until a permissions manager is set, no row counts as special.
 */
#include "permissionstreedelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QPointer>
#include <QRegularExpressionValidator>

#include "foundation/uilog.h"
#include "permissionsmanager.h"
#include "permissionstree.h"
#include "permissionstreeview.h"
#include "serverview/seams/serverviewseams.h"
#include "ui_permissionstree.h"

namespace {

constexpr const char* kShowNameInTree = "i_group_show_name_in_tree";
constexpr const char* kIconID = "i_icon_id";
const QString kIconManage = QStringLiteral("b_icon_manage");

// The installed icon half of the transfers seam; before anything is
// installed, the absent answers (no paths, no picker).
SvFileTransfer& icons()
{
    // Static because a reference to it is returned and must outlive the call.
    static SvFileTransfer absent;
    SvFileTransfer* installed = ServerViewSeams::current().fileTransfer.get();
    return installed != nullptr ? *installed : absent;
}
constexpr int kChoices = 3;
// The position is the stored value: 0 is None, 1 Before, 2 Behind. The texts are only marked for
// translation here; choiceText translates them, so its context must stay the same as the one given
// here.
const char* const kChoiceTexts[kChoices] = {QT_TRANSLATE_NOOP("PermissionsTreeDelegate", "None"),
                                            QT_TRANSLATE_NOOP("PermissionsTreeDelegate", "Before"),
                                            QT_TRANSLATE_NOOP("PermissionsTreeDelegate", "Behind")};

}  // namespace

// A parent that is not a PermissionsTree leaves m_tree null, which the methods check before using
// it.
PermissionsTreeDelegate::PermissionsTreeDelegate(QObject* parent)
    : QStyledItemDelegate(parent), m_tree(qobject_cast<PermissionsTree*>(parent))
{
    // The guard turns null when the delegate is destroyed, so a late notification does nothing.
    QPointer<PermissionsTreeDelegate> self(this);
    icons().onIconAvailable(this, [self](const QString& uid, quint32 icon, uint64 owner, int type, const QString& path) {
        if (self) self->onIconAvailable(uid, icon, owner, type, path);
    });
}

PermissionsTreeDelegate::~PermissionsTreeDelegate() = default;

// Keeps values within -999999999 to 999999999, which fits a 32-bit int. "0" and "-15" match; "-0",
// "007" and a ten-digit number do not.
const char* PermissionsTreeDelegate::valuePattern() { return R"((?:0{1})|(?:-?[1-9]{1}\d{0,8}))"; }

unsigned int PermissionsTreeDelegate::permissionIdOfRow(const QModelIndex& index)
{
    const QModelIndex column0 = index.sibling(index.row(), 0);
    if (!column0.isValid()) return 0;
    bool ok = false;
    const unsigned int id = column0.data(PermissionsTree::ROLE_PERMISSION_ID).toUInt(&ok);
    return ok ? id : 0;
}

// The ID behind the name is looked up at each call. It must not be 0, since permissionIdOfRow also
// answers 0 for a row without an ID and the two would then match.
bool PermissionsTreeDelegate::isSpecial(const QModelIndex& index, const char* name) const
{
    if (m_permissionsManager == nullptr || !index.parent().isValid() || index.column() == PermissionsTree::ColGrant)
        return false;
    const unsigned int id = m_permissionsManager->getPermissionIDByName(QString::fromLatin1(name));
    return id != 0 && permissionIdOfRow(index) == id;
}

// The value must lie in 0 to kChoices - 1, as it indexes the array unchecked; createEditor's loop
// and the test in paint keep to that.
QString PermissionsTreeDelegate::choiceText(int value)
{
    return QCoreApplication::translate("PermissionsTreeDelegate", kChoiceTexts[value]);
}

bool PermissionsTreeDelegate::canPickIcon() const
{
    return m_serverView != nullptr && m_permissionsManager != nullptr &&
           m_permissionsManager->getNeededPermission(kIconManage) != 0 && icons().hasIconPicker();
}

QWidget* PermissionsTreeDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                               const QModelIndex& index) const
{
    if (isSpecial(index, kIconID) && canPickIcon()) {
        // One choice at a time; the cell gets no editor of its own.
        if (m_iconIndex.isValid()) return nullptr;
        // A persistent index follows the cell when rows move and turns invalid when its row is
        // removed, so a later answer is then ignored. The choice's state is stored before
        // pickIcon, so even an answer given during that call finds it complete.
        m_iconIndex = index;
        m_iconTargets = m_tree != nullptr ? m_tree->currentTargetIDs() : QPair<uint64, uint64>();
        const quint64 choice = ++m_iconChoice;
        bool ok = false;
        // Text that is not an unsigned number makes the picker start from icon 0.
        const quint32 current = index.data().toString().toUInt(&ok);
        QPointer<PermissionsTreeDelegate> self(const_cast<PermissionsTreeDelegate*>(this));
        icons().pickIcon(
            m_serverView, parent, ok ? current : 0,
            [self, choice](quint32 icon) {
                if (self) self->onIconDoubleClicked(choice, icon);
            },
            [self, choice] {
                if (self) self->onIconCancelled(choice);
            });
        return nullptr;
    }
    if (isSpecial(index, kShowNameInTree)) {
        auto* box = new QComboBox(parent);
        // Each item carries its value as data, which setEditorData searches for and setModelData
        // writes back.
        for (int v = 0; v < kChoices; ++v) box->addItem(QIcon(), choiceText(v), v);
        return box;
    }
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        // Anchored: the whole text must match, not a part of it.
        const QRegularExpression re(QRegularExpression::anchoredPattern(QString::fromLatin1(valuePattern())));
        // The line edit is the validator's parent and deletes it along with itself.
        line->setValidator(new QRegularExpressionValidator(re, line));
    }
    return editor;
}

void PermissionsTreeDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* box = qobject_cast<QComboBox*>(editor); box != nullptr && isSpecial(index, kShowNameInTree)) {
        bool ok = false;
        const unsigned int value = index.data().toString().toUInt(&ok);
        // A cell holding "1" selects Before. An empty cell or one holding "7" gives -1 and is left
        // to the base class.
        const int found = ok ? box->findData(int(value)) : -1;
        if (found >= 0) {
            box->setCurrentIndex(found);
            return;
        }
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void PermissionsTreeDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* box = qobject_cast<QComboBox*>(editor); box != nullptr && isSpecial(index, kShowNameInTree)) {
        // Stores the item's number, not its translated text: picking Behind writes 2.
        model->setData(index, box->currentData().toInt(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

// Without a number of its own, this slot answers for the latest choice and has an effect only
// while that one is open.
void PermissionsTreeDelegate::onIconDoubleClicked(quint32 iconID) { onIconDoubleClicked(m_iconChoice, iconID); }

void PermissionsTreeDelegate::onIconCancelled() { onIconCancelled(m_iconChoice); }

void PermissionsTreeDelegate::onIconDoubleClicked(quint64 choice, quint32 iconID)
{
    // If choice 1 was cancelled and choice 2 is open, an answer for 1 fails the number test. The
    // index test stops a second answer to the same choice.
    if (choice != m_iconChoice || !m_iconIndex.isValid()) return;
    const QPair<uint64, uint64> targets = m_tree != nullptr ? m_tree->currentTargetIDs() : QPair<uint64, uint64>();
    if (targets != m_iconTargets) {
        // The tree shows another group, channel or client now: written into
        // the cell, the icon would be sent for that one. Dropped, as a values
        // dialog's result for another target is. An addition still open on
        // the cell is undone; any other editor of the tree is not this
        // choice's to end.
        const bool adding = m_tree != nullptr && m_tree->editItem() != nullptr &&
                            QPersistentModelIndex(m_tree->editItem()->index()) == m_iconIndex;
        m_iconIndex = QPersistentModelIndex();
        uilog::write(LogLevel_INFO, QStringLiteral("Group ID changed, aborting icon choice"),
                     QStringLiteral("PermissionsTree"));
        if (adding) emit closeEditor(nullptr, QAbstractItemDelegate::RevertModelCache);
        return;
    }
    auto* model = const_cast<QAbstractItemModel*>(m_iconIndex.model());
    const QModelIndex cell = m_iconIndex;
    // Cleared before setData, so code reacting to the write already sees iconChoiceOpen() as false
    // and can open a new choice.
    m_iconIndex = QPersistentModelIndex();
    // Shown, like every icon ID, as its unsigned decimal.
    model->setData(cell, QString::number(iconID), Qt::EditRole);
    // The editor is null because createEditor made none; the hint asks the view to submit what the
    // model has cached.
    emit closeEditor(nullptr, QAbstractItemDelegate::SubmitModelCache);
}

void PermissionsTreeDelegate::onIconCancelled(quint64 choice)
{
    if (choice != m_iconChoice || !m_iconIndex.isValid()) return;
    m_iconIndex = QPersistentModelIndex();
    emit closeEditor(nullptr, QAbstractItemDelegate::RevertModelCache);
}

void PermissionsTreeDelegate::onIconAvailable(const QString& serverUID, quint32 iconID, uint64 /*ownerID*/,
                                              int /*ownerType*/, const QString& /*path*/)
{
    // Icons are tracked by ID alone, so the owner and path are not needed; other servers' icons
    // and those no paint waits for are skipped.
    if (m_permissionsManager == nullptr || serverUID != m_permissionsManager->m_serverUID ||
        !m_pendingIcons.contains(iconID))
        return;
    // The next paint asks for the path again and finds the file.
    m_pendingIcons.remove(iconID);
    if (m_tree != nullptr) m_tree->form()->permissionsTreeView->viewport()->update();
}

void PermissionsTreeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    if (index.column() == PermissionsTree::ColValue && m_tree != nullptr && isSpecial(index, kIconID)) {
        bool ok = false;
        const quint32 icon = index.data().toString().toUInt(&ok);
        // A pending icon is not asked for again at each repaint; until its file arrives, the base
        // class shows the cell's plain text.
        if (ok && !m_pendingIcons.contains(icon)) {
            const uint64 target = m_tree->currentTargetID();
            const QString path = icons().getIconPath(m_permissionsManager->m_scHandlerID, icon, target,
                                                     m_tree->iconOwnerType(), target);
            if (path.isEmpty()) {
                m_pendingIcons.insert(icon);
            } else {
                QStyleOptionViewItem copy(option);
                initStyleOption(&copy, index);
                // Must follow initStyleOption, which fills the text from the model. The style then
                // draws the cell without the number, and the image goes on top.
                copy.text.clear();
                const QWidget* widget = option.widget;
                QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
                style->drawControl(QStyle::CE_ItemViewItem, &copy, painter, widget);
                QPixmap image;
                // Cached under the file path, so the disk is read only on a cache miss. A failed
                // load is not cached and is tried again at the next paint.
                if (!QPixmapCache::find(path, &image) && image.load(path)) QPixmapCache::insert(path, image);
                painter->save();
                // The image is drawn unscaled from the top left corner, so the clip cuts a larger
                // one at the cell's edge; save and restore keep the clip from affecting later
                // cells.
                painter->setClipRect(option.rect);
                painter->drawPixmap(option.rect.topLeft(), image);
                painter->restore();
                return;
            }
        }
    }
    if (index.column() == PermissionsTree::ColValue && isSpecial(index, kShowNameInTree)) {
        bool ok = false;
        const unsigned int value = index.data().toString().toUInt(&ok);
        // Only 0, 1 and 2 have a text. Other values, such as 5, are painted as they stand by the
        // base class.
        if (ok && value < unsigned(kChoices)) {
            QStyleOptionViewItem copy(option);
            initStyleOption(&copy, index);
            copy.text = choiceText(int(value));
            const QWidget* widget = option.widget;
            QStyle* style = widget != nullptr ? widget->style() : nullptr;
            if (style == nullptr) {
                uilog::assertion(QStringLiteral("option.widget->style()"));
                style = QApplication::style();
            }
            style->drawControl(QStyle::CE_ItemViewItem, &copy, painter, widget);
            return;
        }
    }
    QStyledItemDelegate::paint(painter, option, index);
}
