#include "widgets/profilemanager.h"

#include <QMap>
#include <QMessageBox>

#include "foundation/settings/settingsdatabase.h"
#include "widgets/dialogprompts.h"

namespace {

// Hotkey profiles have a table of their own; sound profiles share one.
QString tableOf(const QString& kind) { return kind == QLatin1String("Hotkeys") ? kind : QStringLiteral("Profiles"); }
QString defaultKeyOf(const QString& kind) { return QStringLiteral("Default") + kind + QStringLiteral("Profile"); }

QString saveForm(QString name) {
    name.remove(QLatin1Char('\n'));
    return name;
}

}  // namespace

ProfileManager::ProfileManager(QWidget* parent) : QListWidget(parent) {
    setObjectName(QStringLiteral("profileManager"));
    connect(this, &QListWidget::currentItemChanged, this, &ProfileManager::onCurrentItemChanged);
}

QStringList ProfileManager::getProfileNames(const QString& kind) {
    QStringList names = storedProfileNames(kind);
    names.removeAll(QString());
    return names;
}

QString ProfileManager::getDefaultProfile(const QString& kind) {
    return saveForm(SettingsDatabase::instance()->getValue(tableOf(kind), defaultKeyOf(kind)).toString());
}

QStringList ProfileManager::storedProfileNames(const QString& kind) {
    const QString kTable = tableOf(kind);
    const QString kDefaultKey = defaultKeyOf(kind);
    QStringList found;
    for (const QString& key : SettingsDatabase::instance()->getKeys(kTable)) {
        if (!key.startsWith(kind) || key.endsWith(QLatin1String("PreProcessing"))) continue;
        found.append(QString(key).remove(kind + QLatin1Char('/')));
    }
    if (found.isEmpty()) return {getDefaultProfile(kind)};
    QMap<QString, QString> sorted;
    for (const QString& n : found) sorted.insert(n.toLower(), n);
    found = sorted.values();
    const QString stored = SettingsDatabase::instance()->getValue(kTable, kDefaultKey).toString();
    qsizetype at = -1;
    for (qsizetype i = 0; i < found.size(); ++i) {
        if (found.at(i) == stored) at = i;
        found[i] = saveForm(found.at(i));
    }
    if (at < 0) return {};
    found.move(at, 0);
    return found;
}

bool ProfileManager::setCurrentProfile(const QString& name) {
    for (int i = 0; i < count(); ++i) {
        if (item(i)->text() == name) {
            selectSilently(i);
            return true;
        }
    }
    return false;
}

void ProfileManager::setProfileKind(const QString& kind, const QStringList& names) {
    m_kind = kind;
    const QStringList shown = names.isEmpty() ? getProfileNames(kind) : names;
    const QString defaultName = getDefaultProfile(kind);
    m_reverting = true;
    clear();
    m_current.clear();
    for (const QString& name : shown) {
        auto* entry = new QListWidgetItem(name, this);
        entry->setFlags(entry->flags() | Qt::ItemIsEditable);
        if (name == defaultName) {
            QFont bold = entry->font();
            bold.setBold(true);
            entry->setFont(bold);
        }
    }
    m_reverting = false;
    if (count() > 0) selectSilently(0);
}

void ProfileManager::selectSilently(int row) {
    m_reverting = true;
    setCurrentRow(row);
    m_reverting = false;
    m_current = item(row)->text();
}

void ProfileManager::onCurrentItemChanged(QListWidgetItem* current, QListWidgetItem* previous) {
    if (m_reverting) return;
    const QString next = current ? current->text() : QString();
    if (next == m_current) return;
    if (m_formChanged && previous) {
        const QMessageBox::StandardButton answer = DialogPrompts::current().question(
            this, tr("Profile changed"),
            tr("The current profile has been modified.\nDo you want to apply your changes?"),
            QMessageBox::Apply | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Apply);
        if (answer == QMessageBox::Cancel || answer == QMessageBox::NoButton) {
            m_reverting = true;
            setCurrentItem(previous);
            m_reverting = false;
            return;
        }
        // The page saves under the name still current here.
        if (answer == QMessageBox::Apply) emit applyForm();
    }
    m_current = next;
    m_formChanged = false;
    emit restoreForm();
}
