#include "permissionstreedelegate.h"

#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "foundation/uilog.h"
#include "permissionsmanager.h"
#include "permissionstree.h"

namespace {

constexpr const char* kShowNameInTree = "i_group_show_name_in_tree";
constexpr int kChoices = 3;
const char* const kChoiceTexts[kChoices] = {QT_TRANSLATE_NOOP("PermissionsTreeDelegate", "None"),
                                            QT_TRANSLATE_NOOP("PermissionsTreeDelegate", "Before"),
                                            QT_TRANSLATE_NOOP("PermissionsTreeDelegate", "Behind")};

}  // namespace

PermissionsTreeDelegate::PermissionsTreeDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

PermissionsTreeDelegate::~PermissionsTreeDelegate() = default;

const char* PermissionsTreeDelegate::valuePattern() { return R"((?:0{1})|(?:-?[1-9]{1}\d{0,8}))"; }

unsigned int PermissionsTreeDelegate::permissionIdOfRow(const QModelIndex& index)
{
    const QModelIndex column0 = index.sibling(index.row(), 0);
    if (!column0.isValid()) return 0;
    bool ok = false;
    const unsigned int id = column0.data(PermissionsTree::ROLE_PERMISSION_ID).toUInt(&ok);
    return ok ? id : 0;
}

bool PermissionsTreeDelegate::isSpecial(const QModelIndex& index, const char* name) const
{
    if (m_permissionsManager == nullptr || !index.parent().isValid() || index.column() == PermissionsTree::ColGrant)
        return false;
    const unsigned int id = m_permissionsManager->getPermissionIDByName(QString::fromLatin1(name));
    return id != 0 && permissionIdOfRow(index) == id;
}

QString PermissionsTreeDelegate::choiceText(int value)
{
    return QCoreApplication::translate("PermissionsTreeDelegate", kChoiceTexts[value]);
}

QWidget* PermissionsTreeDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                               const QModelIndex& index) const
{
    if (isSpecial(index, kShowNameInTree)) {
        auto* box = new QComboBox(parent);
        for (int v = 0; v < kChoices; ++v) box->addItem(QIcon(), choiceText(v), v);
        return box;
    }
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        // Anchored: the whole text must match, not a part of it.
        const QRegularExpression re(QRegularExpression::anchoredPattern(QString::fromLatin1(valuePattern())));
        line->setValidator(new QRegularExpressionValidator(re, line));
    }
    return editor;
}

void PermissionsTreeDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* box = qobject_cast<QComboBox*>(editor); box != nullptr && isSpecial(index, kShowNameInTree)) {
        bool ok = false;
        const unsigned int value = index.data().toString().toUInt(&ok);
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
        model->setData(index, box->currentData().toInt(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

void PermissionsTreeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    if (index.column() == PermissionsTree::ColValue && isSpecial(index, kShowNameInTree)) {
        bool ok = false;
        const unsigned int value = index.data().toString().toUInt(&ok);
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
