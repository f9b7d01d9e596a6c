#include "toolwindows/serverlogviewhighlightdialog.h"

#include <QItemDelegate>
#include <QPointer>

#include "foundation/iconmanager.h"
#include "foundation/seams.h"
#include "foundation/settings/settingsdatabase.h"
#include "toolwindows/serverlogcolordelegate.h"
#include "ui_serverlogviewfilterdialog.h"
#include "ui_serverlogviewhighlightdialog.h"

namespace {

constexpr int kForegroundRole = Qt::UserRole;
constexpr int kBackgroundRole = Qt::UserRole + 1;

const QString kHighlightKey = QStringLiteral("Highlight");
const QString kExcludeKey = QStringLiteral("FilterExclude");

struct NamedColour {
    const char* name;
    Qt::GlobalColor colour;
};

// The colours both boxes offer, in this order.
const NamedColour kColours[] = {
    {QT_TRANSLATE_NOOP("ServerLogViewHighlightDialog", "Black"), Qt::black},
    {QT_TRANSLATE_NOOP("ServerLogViewHighlightDialog", "White"), Qt::white},
    {QT_TRANSLATE_NOOP("ServerLogViewHighlightDialog", "Light Gray"), Qt::lightGray},
    {QT_TRANSLATE_NOOP("ServerLogViewHighlightDialog", "Gray"), Qt::gray},
    {QT_TRANSLATE_NOOP("ServerLogViewHighlightDialog", "Dark Gray"), Qt::darkGray},
    {QT_TRANSLATE_NOOP("ServerLogViewHighlightDialog", "Red"), Qt::red},
    {QT_TRANSLATE_NOOP("ServerLogViewHighlightDialog", "Dark Red"), Qt::darkRed},
    {QT_TRANSLATE_NOOP("ServerLogViewHighlightDialog", "Green"), Qt::green},
    {QT_TRANSLATE_NOOP("ServerLogViewHighlightDialog", "Dark Green"), Qt::darkGreen},
    {QT_TRANSLATE_NOOP("ServerLogViewHighlightDialog", "Blue"), Qt::blue},
    {QT_TRANSLATE_NOOP("ServerLogViewHighlightDialog", "Dark Blue"), Qt::darkBlue},
    {QT_TRANSLATE_NOOP("ServerLogViewHighlightDialog", "Cyan"), Qt::cyan},
    {QT_TRANSLATE_NOOP("ServerLogViewHighlightDialog", "Dark Cyan"), Qt::darkCyan},
    {QT_TRANSLATE_NOOP("ServerLogViewHighlightDialog", "Magenta"), Qt::magenta},
    {QT_TRANSLATE_NOOP("ServerLogViewHighlightDialog", "Dark Magenta"), Qt::darkMagenta},
    {QT_TRANSLATE_NOOP("ServerLogViewHighlightDialog", "Yellow"), Qt::yellow},
    {QT_TRANSLATE_NOOP("ServerLogViewHighlightDialog", "Dark Yellow"), Qt::darkYellow},
};

constexpr Qt::ItemFlags kItemFlags = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;

}  // namespace

// ---------------------------------------------------------------- highlight

ServerLogViewHighlightDialog::ServerLogViewHighlightDialog(int logType, QWidget* parent)
    : QDialog(parent, Qt::WindowSystemMenuHint), LogTypeSetter(logType), m_ui(new Ui::ServerLogViewHighlightDialog)
{
    m_ui->setupUi(this);
    m_ui->foregroundColorSelectButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_textformat_foreground.png")));
    m_ui->backgroundColorSelectButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_guisetup.png")));
    m_ui->serverHighlightListWidget->setSelectionMode(QAbstractItemView::NoSelection);
    m_ui->serverHighlightListWidget->setItemDelegate(new QItemDelegate(this));
    m_ui->foregroundColorComboBox->setItemDelegate(new ServerLogColorDelegate(this));
    m_ui->backgroundColorComboBox->setItemDelegate(new ServerLogColorDelegate(this));
    m_ui->foregroundColorComboBox->setCurrentIndex(-1);
    m_ui->backgroundColorComboBox->setCurrentIndex(-1);
    m_ui->backgroundColorComboBox->addItem(tr("Transparent"), QColor(Qt::transparent));
    for (const NamedColour& c : kColours) {
        const QString name = tr(c.name);
        m_ui->foregroundColorComboBox->addItem(name, QColor(c.colour));
        m_ui->backgroundColorComboBox->addItem(name, QColor(c.colour));
    }
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &ServerLogViewHighlightDialog::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

ServerLogViewHighlightDialog::~ServerLogViewHighlightDialog() { delete m_ui; }


void ServerLogViewHighlightDialog::connectList(bool on)
{
    QListWidget* list = m_ui->serverHighlightListWidget;
    auto* fg = m_ui->foregroundColorComboBox;
    auto* bg = m_ui->backgroundColorComboBox;
    if (on) {
        connect(list, &QListWidget::currentItemChanged, this, &ServerLogViewHighlightDialog::onListItemChanged);
        connect(fg, &QComboBox::currentIndexChanged, this, &ServerLogViewHighlightDialog::foregroundColorChanged);
        connect(bg, &QComboBox::currentIndexChanged, this, &ServerLogViewHighlightDialog::backgroundColorChanged);
    } else {
        disconnect(list, &QListWidget::currentItemChanged, this, &ServerLogViewHighlightDialog::onListItemChanged);
        disconnect(fg, &QComboBox::currentIndexChanged, this, &ServerLogViewHighlightDialog::foregroundColorChanged);
        disconnect(bg, &QComboBox::currentIndexChanged, this, &ServerLogViewHighlightDialog::backgroundColorChanged);
    }
}

QListWidgetItem* ServerLogViewHighlightDialog::addRule(const QString& keyword, const QColor& foreground,
                                                       const QColor& background, bool brushes)
{
    auto* item = new QListWidgetItem(keyword, m_ui->serverHighlightListWidget);
    item->setFlags(kItemFlags);
    item->setData(kForegroundRole, foreground);
    item->setData(kBackgroundRole, background);
    if (brushes) {
        item->setForeground(QBrush(foreground));
        item->setBackground(QBrush(background));
    }
    return item;
}

void ServerLogViewHighlightDialog::reload()
{
    connectList(false);
    m_ui->serverHighlightListWidget->clear();
    const QString group = settingsGroup(logType());
    const QList<LogHighlightRule> rules =
        readHighlightRules(SettingsDatabase::instance()->getValue(group, kHighlightKey));
    // Filled with updates off: a stored value may hold thousands of rules.
    m_ui->serverHighlightListWidget->setUpdatesEnabled(false);
    for (const LogHighlightRule& rule : rules) addRule(rule.keyword, rule.foreground, rule.background, true);
    if (rules.isEmpty()) {
        for (const char* name : {"Critical", "Error", "Warning", "Info"})
            addRule(QString::fromLatin1(name), QColor(Qt::black), QColor(Qt::transparent), false);
    }
    m_ui->serverHighlightListWidget->setUpdatesEnabled(true);
    connectList(true);
    if (m_ui->serverHighlightListWidget->count() > 0) m_ui->serverHighlightListWidget->setCurrentRow(0);
}

QColor ServerLogViewHighlightDialog::currentColour(const QComboBox* box)
{
    return box->currentIndex() >= 0 ? box->currentData(Qt::UserRole).value<QColor>() : QColor();
}

void ServerLogViewHighlightDialog::storeColours(QListWidgetItem* item)
{
    const QColor fg = currentColour(m_ui->foregroundColorComboBox);
    const QColor bg = currentColour(m_ui->backgroundColorComboBox);
    item->setData(kForegroundRole, fg);
    item->setData(kBackgroundRole, bg);
    item->setForeground(QBrush(fg));
    item->setBackground(QBrush(bg));
}

void ServerLogViewHighlightDialog::selectColour(QComboBox* box, const QColor& colour)
{
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemData(i, Qt::UserRole).value<QColor>() == colour) {
            box->setCurrentIndex(i);
            return;
        }
    }
    box->addItem(tr("Custom"), colour);
    box->setCurrentIndex(box->count() - 1);
}

void ServerLogViewHighlightDialog::onListItemChanged(QListWidgetItem* current, QListWidgetItem* previous)
{
    if (previous != nullptr) storeColours(previous);
    if (current != nullptr) {
        selectColour(m_ui->foregroundColorComboBox, current->data(kForegroundRole).value<QColor>());
        selectColour(m_ui->backgroundColorComboBox, current->data(kBackgroundRole).value<QColor>());
    }
}

void ServerLogViewHighlightDialog::foregroundColorChanged(int index)
{
    if (QListWidgetItem* item = m_ui->serverHighlightListWidget->currentItem())
        item->setForeground(QBrush(m_ui->foregroundColorComboBox->itemData(index, Qt::UserRole).value<QColor>()));
}

void ServerLogViewHighlightDialog::backgroundColorChanged(int index)
{
    if (QListWidgetItem* item = m_ui->serverHighlightListWidget->currentItem())
        item->setBackground(QBrush(m_ui->backgroundColorComboBox->itemData(index, Qt::UserRole).value<QColor>()));
}

void ServerLogViewHighlightDialog::on_addButton_clicked()
{
    QListWidgetItem* item = addRule(tr("New item"), QColor(Qt::black), QColor(Qt::transparent), false);
    m_ui->serverHighlightListWidget->setCurrentItem(item);
    m_ui->serverHighlightListWidget->editItem(item);
}

void ServerLogViewHighlightDialog::on_removeButton_clicked()
{
    QListWidget* list = m_ui->serverHighlightListWidget;
    const int row = list->currentRow();
    if (row < 0) return;
    // Taken out first, so that the next current item does not store the
    // boxes' colours into the removed one.
    connectList(false);
    delete list->takeItem(row);
    connectList(true);
    if (QListWidgetItem* next = list->currentItem()) onListItemChanged(next, nullptr);
}

void ServerLogViewHighlightDialog::on_moveUpButton_clicked()
{
    QListWidget* list = m_ui->serverHighlightListWidget;
    const int row = list->currentRow();
    if (row <= 0) return;
    storeColours(list->currentItem());
    connectList(false);
    QListWidgetItem* item = list->takeItem(row);
    list->insertItem(row - 1, item);
    list->setCurrentItem(item);
    connectList(true);
}

void ServerLogViewHighlightDialog::on_moveDownButton_clicked()
{
    QListWidget* list = m_ui->serverHighlightListWidget;
    const int row = list->currentRow();
    if (row < 0 || row >= list->count() - 1) return;
    storeColours(list->currentItem());
    connectList(false);
    QListWidgetItem* item = list->takeItem(row);
    list->insertItem(row + 1, item);
    list->setCurrentItem(item);
    connectList(true);
}

QColor ServerLogViewHighlightDialog::pickColour(const QString& title)
{
    return foundationseams::prompts().chooseColor(this, QColor(Qt::black), title);
}

// The colour dialog runs its own loop: closing the server tab meanwhile
// deletes the log window and this dialog with it, and the chosen colour
// then went into the freed dialog's combo box.
void ServerLogViewHighlightDialog::on_foregroundColorSelectButton_clicked()
{
    const QPointer<ServerLogViewHighlightDialog> self(this);
    const QColor colour = pickColour(tr("Select foreground color"));
    if (!self.isNull() && colour.isValid()) selectColour(m_ui->foregroundColorComboBox, colour);
}

void ServerLogViewHighlightDialog::on_backgroundColorSelectButton_clicked()
{
    const QPointer<ServerLogViewHighlightDialog> self(this);
    const QColor colour = pickColour(tr("Select background color"));
    if (!self.isNull() && colour.isValid()) selectColour(m_ui->backgroundColorComboBox, colour);
}

void ServerLogViewHighlightDialog::accept()
{
    QListWidget* list = m_ui->serverHighlightListWidget;
    if (QListWidgetItem* item = list->currentItem()) storeColours(item);
    const QString group = settingsGroup(logType());
    SettingsDatabase* db = SettingsDatabase::instance();
    db->remove(group, kHighlightKey);
    QList<LogHighlightRule> rules;
    rules.reserve(list->count());
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        rules.append({item->text(), item->data(kForegroundRole).value<QColor>(),
                      item->data(kBackgroundRole).value<QColor>()});
    }
    if (!rules.isEmpty()) db->setValue(group, kHighlightKey, highlightSetting(rules));
    QDialog::accept();
}

// ---------------------------------------------------------------- exclude filter

ServerLogViewFilterDialog::ServerLogViewFilterDialog(int logType, QWidget* parent)
    : QDialog(parent, Qt::WindowSystemMenuHint), LogTypeSetter(logType), m_ui(new Ui::ServerLogViewFilterDialog)
{
    m_ui->setupUi(this);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &ServerLogViewFilterDialog::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

ServerLogViewFilterDialog::~ServerLogViewFilterDialog() { delete m_ui; }

void ServerLogViewFilterDialog::reload()
{
    QListWidget* list = m_ui->serverLogFilterListWidget;
    list->clear();
    const QVariant value = SettingsDatabase::instance()->getValue(settingsGroup(logType()), kExcludeKey);
    if (!value.isValid()) return;
    for (const QString& term : readExcludeTerms(value)) {
        auto* item = new QListWidgetItem(term, list);
        item->setFlags(kItemFlags);
    }
}

void ServerLogViewFilterDialog::on_addButton_clicked()
{
    QListWidget* list = m_ui->serverLogFilterListWidget;
    auto* item = new QListWidgetItem(tr("New filter"), list);
    item->setFlags(kItemFlags);
    list->setCurrentItem(item);
    list->editItem(item);
}

void ServerLogViewFilterDialog::on_removeButton_clicked()
{
    QListWidget* list = m_ui->serverLogFilterListWidget;
    if (list->currentRow() < 0) return;
    delete list->takeItem(list->currentRow());
}

void ServerLogViewFilterDialog::accept()
{
    QListWidget* list = m_ui->serverLogFilterListWidget;
    const QString group = settingsGroup(logType());
    SettingsDatabase* db = SettingsDatabase::instance();
    db->remove(group, kExcludeKey);
    QStringList terms;
    terms.reserve(list->count());
    for (int i = 0; i < list->count(); ++i) terms.append(list->item(i)->text());
    if (!terms.isEmpty()) db->setValue(group, kExcludeKey, excludeSetting(terms));
    QDialog::accept();
}
