#include "identitymanager.h"

#include <QCloseEvent>
#include <QRegularExpression>

#include <cctype>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <vmxclient/vmxclient.h>

#include "bookmarks/areyousuredialog.h"
#include "bookmarks/bookmarks.h"
#include "foundation/bbcodetext.h"
#include "foundation/filehelpers.h"
#include "foundation/iconmanager.h"
#include "foundation/passwordconfigfile.h"
#include "foundation/seams.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/uilog.h"
#include "identities/identitymanager_exportfile.h"
#include "identities/identityqualitywidget.h"
#include "serverview/serverview.h"
#include "shell/mainwindow.h"
#include "shell/seams/serverviewmanager.h"
#include "tree/namevalidator.h"
#include "ui_identitymanager.h"

IdentityManager* IdentityManager::m_instance = nullptr;

namespace {

const QString kArray = QStringLiteral("Identities");
const QString kSelected = QStringLiteral("Identities/SelectedIdentity");
const QString kId = QStringLiteral("id");
const QString kIdentity = QStringLiteral("identity");
const QString kNickname = QStringLiteral("nickname");
const QString kPhonetic = QStringLiteral("phoneticNickname");
// The field rules of the name and the nicknames.
constexpr int kNameMax = 30;
constexpr int kNicknameMin = 3;

// The records are the user's keys to every server: a write that did not
// reach the file (a folder in its place, no permission, a full disk) must
// not pass unnoticed, or the next start finds the identities gone.
void reportUnsaved(const QSettings* s) {
    if (s->status() == QSettings::NoError) return;
    uilog::error(QStringLiteral("The identities could not be saved to the secrets file %1").arg(s->fileName()));
}

// The unique identifier the library derives from an identity's key; empty
// when it refuses the string. An improved identity keeps it.
QString uniqueIdentifierOf(const QString& identity) {
    QString uid;
    char* made = nullptr;
    const QByteArray bytes = identity.toUtf8();
    if (!identity.isEmpty() && vmxclient_identityStringToUniqueIdentifier(bytes.constData(), &made) == 0 &&
        made != nullptr) {
        uid = QString::fromUtf8(made);
        vmxclient_freeMemory(made);
    }
    return uid;
}

IdentityManager::InUseCheck& inUseCheck() {
    static IdentityManager::InUseCheck check;
    return check;
}

}  // namespace

QString IdentityManager::fallbackNickname() { return QStringLiteral("VocameshUser"); }

QString IdentityManager::defaultWord() { return tr("Default"); }

QSettings* IdentityManager::secrets() {
    QSettings* s = PasswordConfigFile::settings();
    if (s != nullptr) {
        restoreLostCount(s);
        adoptLooseKeys(s);
    }
    return s;
}

void IdentityManager::restoreLostCount(QSettings* s) {
    // The count is the last line of the group. A secrets file cut short
    // there (a crash, a full disk, a copy broken off) kept every record but
    // read as holding none, and the next connection then made a new default
    // identity over the first of them.
    int found = 0;
    s->beginGroup(kArray);
    if (!s->contains(QStringLiteral("size"))) {
        const QStringList entries = s->childGroups();
        while (entries.contains(QString::number(found + 1))) ++found;
    }
    s->endGroup();
    if (found == 0) return;
    s->setValue(kArray + QStringLiteral("/size"), found);
    s->sync();
    uilog::warning(QStringLiteral("The identities of the secrets file had lost their count; %1 found again").arg(found));
}

bool IdentityManager::isLooseKey(const QString& key) {
    return key != QLatin1String("size") && key != QLatin1String("SelectedIdentity");
}

void IdentityManager::adoptLooseKeys(QSettings* s) {
    s->beginGroup(kArray);
    QStringList loose = s->childKeys();
    loose.erase(std::remove_if(loose.begin(), loose.end(), [](const QString& k) { return !isLooseKey(k); }),
                loose.end());
    QList<QPair<QString, QString>> adopted;
    for (const QString& key : loose) adopted.append({key, s->value(key).toString()});
    s->endGroup();
    if (adopted.isEmpty()) return;

    // The records already in the array stay first; a loose key whose name a
    // record bears is dropped, the record wins.
    QList<Record> records;
    const int n = s->beginReadArray(kArray);
    for (int i = 0; i < n; ++i) {
        s->setArrayIndex(i);
        records.append({decodeName(s->value(kId).toString()), s->value(kIdentity).toString(),
                        s->value(kNickname).toString(), s->value(kPhonetic).toString()});
    }
    s->endArray();
    QString selected = s->value(kSelected).toString();
    for (const auto& [name, identity] : adopted) {
        const bool known = std::any_of(records.cbegin(), records.cend(), [&](const Record& r) { return r.name == name; });
        if (!known && !identity.isEmpty()) records.append({name, identity, fallbackNickname(), QString()});
    }
    if (selected.isEmpty()) selected = defaultWord();

    // One whole write: the array as it now stands, without the loose keys.
    s->remove(kArray);
    s->beginWriteArray(kArray, int(records.size()));
    for (int i = 0; i < records.size(); ++i) {
        s->setArrayIndex(i);
        s->setValue(kId, encodeName(records[i].name));
        s->setValue(kIdentity, records[i].identity);
        s->setValue(kNickname, records[i].nickname);
        if (!records[i].phoneticNickname.isEmpty()) s->setValue(kPhonetic, records[i].phoneticNickname);
    }
    s->endArray();
    if (!records.isEmpty()) s->setValue(kSelected, selected);
    s->sync();
    uilog::info(QStringLiteral("Identities of an older configuration were taken over"));
}

QByteArray IdentityManager::encodeName(const QString& name) { return identityexport::encodeName(name); }

QString IdentityManager::decodeName(const QString& stored) { return identityexport::decodeName(stored); }

QString IdentityManager::uniqueName(const QString& base, const QStringList& names) {
    auto taken = [&](const QString& candidate) { return names.contains(candidate, Qt::CaseInsensitive); };
    if (!taken(base)) return base;
    for (int n = 1;; ++n) {
        const QString candidate = base + QLatin1Char('_') + QString::number(n);
        if (!taken(candidate)) return candidate;
    }
}

QStringList IdentityManager::getIdentityList() {
    QStringList names;
    QSettings* s = secrets();
    if (s == nullptr) return names;
    const int n = s->beginReadArray(kArray);
    for (int i = 0; i < n; ++i) {
        s->setArrayIndex(i);
        names.append(decodeName(s->value(kId).toString()));
    }
    s->endArray();
    return names;
}

QString IdentityManager::getDefaultIdentityName() {
    QSettings* s = secrets();
    if (s == nullptr || !s->contains(kSelected)) return defaultWord();
    return s->value(kSelected).toString();
}

QString IdentityManager::getIdentityValue(const QString& key, const QString& name) {
    QString wanted = name;
    if (wanted.isNull() || !getIdentityList().contains(wanted, Qt::CaseSensitive)) wanted = getDefaultIdentityName();
    QSettings* s = secrets();
    if (s == nullptr) return QLatin1String("");
    QString value = QLatin1String("");
    const int n = s->beginReadArray(kArray);
    for (int i = 0; i < n; ++i) {
        s->setArrayIndex(i);
        if (decodeName(s->value(kId).toString()) == wanted) {
            value = s->value(key).toString();
            if (value.isNull()) value = QLatin1String("");
            break;
        }
    }
    s->endArray();
    return value;
}

void IdentityManager::setIdentityValue(const QString& key, const QString& value, const QString& name) {
    QString wanted = name;
    if (wanted.isNull() || !getIdentityList().contains(wanted, Qt::CaseSensitive)) wanted = getDefaultIdentityName();
    QSettings* s = secrets();
    if (s == nullptr) return;
    bool written = false;
    const int n = s->beginReadArray(kArray);
    for (int i = 0; i < n && !written; ++i) {
        s->setArrayIndex(i);
        if (decodeName(s->value(kId).toString()) == wanted) {
            s->setValue(key, value);
            written = true;
        }
    }
    s->endArray();
    if (!written) return;
    s->sync();
    reportUnsaved(s);
    if (key == kIdentity && m_instance != nullptr) m_instance->onStoredIdentityChanged(wanted, value);
}

QString IdentityManager::getIdentity(const QString& name) { return getIdentityValue(kIdentity, name); }

bool IdentityManager::recordHoldsKeyOf(const QString& name, const QString& identity) {
    const QString mine = uniqueIdentifierOf(identity);
    return !mine.isEmpty() && uniqueIdentifierOf(getIdentity(name)) == mine;
}

bool IdentityManager::storeImprovedIdentity(const QString& name, const QString& identity) {
    const QString mine = uniqueIdentifierOf(identity);
    if (mine.isEmpty()) return false;
    if (uniqueIdentifierOf(getIdentity(name)) == mine) {
        setIdentity(name, identity);
        return true;
    }
    for (const QString& other : getIdentityList()) {
        if (uniqueIdentifierOf(getIdentity(other)) != mine) continue;
        setIdentity(other, identity);
        return true;
    }
    return false;
}

QString IdentityManager::getNickname(const QString& name) { return getIdentityValue(kNickname, name); }
QString IdentityManager::getPhoneticNickname(const QString& name) { return getIdentityValue(kPhonetic, name); }
void IdentityManager::setIdentity(const QString& name, const QString& identity) {
    setIdentityValue(kIdentity, identity, name);
}
void IdentityManager::setNickname(const QString& nickname, const QString& name) {
    setIdentityValue(kNickname, nickname, name);
}
void IdentityManager::setPhoneticNickname(const QString& phoneticNickname, const QString& name) {
    setIdentityValue(kPhonetic, phoneticNickname, name);
}

QString IdentityManager::createIdentity() {
    char* made = nullptr;
    const unsigned int error = vmxclient_createIdentity(&made);
    if (error != 0 || made == nullptr) {
        uilog::write(LogLevel_ERROR, QStringLiteral("Error creating identity"), QStringLiteral("ClientUI"));
        return QString();
    }
    const QString identity = QString::fromUtf8(made);
    vmxclient_freeMemory(made);
    return identity;
}

void IdentityManager::createDefaultIdentity(const QString& nickname) {
    if (!getIdentityList().isEmpty()) {
        // Writing entry 1 now would cut the array to one record and lose
        // every identity after the first.
        uilog::assertion(QStringLiteral("getIdentityList().isEmpty()"));
        return;
    }
    QSettings* s = secrets();
    if (s == nullptr) return;
    QString identity = createIdentity();
    if (identity.isNull()) identity = QLatin1String("");
    s->beginWriteArray(kArray, 1);
    s->setArrayIndex(0);
    s->setValue(kId, defaultWord());
    s->setValue(kIdentity, identity);
    s->setValue(kNickname, nickname.isEmpty() ? fallbackNickname() : stripBBCode(nickname));
    s->endArray();
    s->setValue(kSelected, defaultWord());
    s->sync();
    reportUnsaved(s);
}

IdentityManager::Store IdentityManager::readStore() {
    Store store;
    QSettings* s = secrets();
    if (s == nullptr) return store;
    store.defaultName = s->value(kSelected).toString();
    const int n = s->beginReadArray(kArray);
    for (int i = 0; i < n; ++i) {
        s->setArrayIndex(i);
        Record r;
        r.identity = s->value(kIdentity).toString();
        r.name = decodeName(s->value(kId).toString());
        r.nickname = stripBBCode(s->value(kNickname).toString());
        if (r.nickname.isEmpty()) r.nickname = fallbackNickname();
        r.phoneticNickname = stripBBCode(s->value(kPhonetic).toString());
        store.records.append(r);
    }
    s->endArray();
    return store;
}

void IdentityManager::writeStore(const QList<Record>& records, QString* defaultName) {
    QSettings* s = secrets();
    if (s == nullptr) return;
    s->remove(kArray);
    if (!records.isEmpty()) {
        s->beginWriteArray(kArray, int(records.size()));
        for (int i = 0; i < records.size(); ++i) {
            s->setArrayIndex(i);
            s->setValue(kId, encodeName(records[i].name));
            s->setValue(kIdentity, records[i].identity);
            s->setValue(kNickname, stripBBCode(records[i].nickname));
            s->setValue(kPhonetic, stripBBCode(records[i].phoneticNickname));
        }
        s->endArray();
        const bool known = defaultName != nullptr && !defaultName->isEmpty() &&
                           std::any_of(records.cbegin(), records.cend(),
                                       [&](const Record& r) { return r.name == *defaultName; });
        QString chosen = known ? *defaultName : records.first().name;
        if (defaultName != nullptr) *defaultName = chosen;
        s->setValue(kSelected, chosen);
    }
    s->sync();
    reportUnsaved(s);
}

void IdentityManager::setInUseCheckForTesting(InUseCheck check) { inUseCheck() = std::move(check); }

// ---- the dialog

IdentityManager* IdentityManager::showIdentityManager(QWidget* parent) {
    if (m_instance == nullptr) new IdentityManager(parent);
    m_instance->showNormal();
    m_instance->raise();
    m_instance->activateWindow();
    return m_instance;
}

IdentityManager::IdentityManager(QWidget* parent)
    : QDialog(parent, Qt::WindowSystemMenuHint), m_ui(new Ui::IdentityManager) {
    if (m_instance != nullptr) uilog::assertion(QStringLiteral("!m_instance"));
    m_instance = this;
    setAttribute(Qt::WA_DeleteOnClose);
    m_ui->setupUi(this);
    IconManager* icons = IconManager::instance();
    setWindowIcon(icons->getIcon(QStringLiteral("16x16_identity_manager.png")));
    m_ui->idAddButton->setIcon(icons->getIcon(QStringLiteral("24x24_identity_add.png")));
    m_ui->idRemoveButton->setIcon(icons->getIcon(QStringLiteral("24x24_identity_remove.png")));
    m_ui->idSelectDefaultButton->setIcon(icons->getIcon(QStringLiteral("24x24_identity_default.png")));
    m_ui->idImportButton->setIcon(icons->getIcon(QStringLiteral("24x24_identity_import.png")));
    m_ui->idExportButton->setIcon(icons->getIcon(QStringLiteral("24x24_identity_export.png")));
    m_pMainWindow = qobject_cast<MainWindow*>(parent);
    if (m_pMainWindow == nullptr) uilog::assertion(QStringLiteral("m_pMainWindow"));
    m_ui->identitiesListWidget->installEventFilter(this);
    // Installed before any entry is shown: every check of the fields asks
    // them.
    m_ui->identityLineEdit->setValidator(new NameValidator(1, kNameMax, this));
    m_ui->nicknameLineEdit->setValidator(new NameValidator(kNicknameMin, kNameMax, this));
    m_ui->phoneticNicknameLineEdit->setValidator(new NameValidator(0, kNameMax, this));

    m_loading = true;
    const Store store = readStore();
    m_defaultIdentity = store.defaultName;
    for (const Record& r : store.records) {
        auto* item = new QListWidgetItem(r.name, m_ui->identitiesListWidget);
        item->setData(IdentityRole, r.identity);
        item->setData(NicknameRole, r.nickname);
        item->setData(StoredNameRole, r.name);
        item->setData(PhoneticNicknameRole, r.phoneticNickname);
        QFont f = item->font();
        f.setWeight(r.name == m_defaultIdentity ? QFont::Bold : QFont::Normal);
        item->setFont(f);
    }
    bool focusNickname = false;
    if (store.records.isEmpty()) {
        auto* item = new QListWidgetItem(defaultWord(), m_ui->identitiesListWidget);
        const QString identity = createIdentity();
        item->setData(IdentityRole, identity.isNull() ? QLatin1String("") : identity);
        item->setData(NicknameRole, fallbackNickname());
        QFont f = item->font();
        f.setWeight(QFont::Bold);
        item->setFont(f);
        m_defaultIdentity = defaultWord();
        focusNickname = true;
    }
    m_loading = false;
    if (m_ui->identitiesListWidget->count() > 0) m_ui->identitiesListWidget->setCurrentRow(0);
    m_ui->nickTooShortLabel->hide();
    if (focusNickname) m_ui->nicknameLineEdit->setFocus();
    setWindowModified(false);
}

IdentityManager::~IdentityManager() {
    if (m_toolTipShown) foundationseams::prompts().showToolTip(QPoint(), QString(), nullptr);
    delete m_ui;
    if (m_instance == this) m_instance = nullptr;
}

bool IdentityManager::nameAcceptable() const {
    QString t = m_ui->identityLineEdit->text();
    int pos = 0;
    return m_ui->identityLineEdit->validator()->validate(t, pos) == QValidator::Acceptable;
}

bool IdentityManager::nicknameAcceptable() const {
    QString t = m_ui->nicknameLineEdit->text();
    int pos = 0;
    return m_ui->nicknameLineEdit->validator()->validate(t, pos) == QValidator::Acceptable;
}

void IdentityManager::updateButtons() {
    const bool ok = nameAcceptable() && nicknameAcceptable();
    if (QPushButton* b = m_ui->buttonBox->button(QDialogButtonBox::Ok)) b->setEnabled(ok);
    m_ui->idAddButton->setEnabled(ok);
    m_ui->idSelectDefaultButton->setEnabled(ok);
}

QStringList IdentityManager::entryNames(const QListWidgetItem* except) const {
    QStringList names;
    for (int i = 0; i < m_ui->identitiesListWidget->count(); ++i) {
        const QListWidgetItem* item = m_ui->identitiesListWidget->item(i);
        if (item != except) names.append(item->text());
    }
    return names;
}

void IdentityManager::storeFieldsInto(QListWidgetItem* item) {
    if (item == nullptr) return;
    item->setData(NicknameRole, m_ui->nicknameLineEdit->text());
    item->setData(PhoneticNicknameRole, m_ui->phoneticNicknameLineEdit->text());
}

void IdentityManager::showEntry(QListWidgetItem* item) {
    // Restored, not cleared, at the end: the removal loop shows the next
    // entry between two deletions, and a cleared flag let the following
    // deletion judge the nickname just shown. A short one (an imported
    // identity may have one) then made the entry being deleted the one to
    // return to, and the reset 100 ms later selected a freed item.
    const QScopedValueRollback<bool> loading(m_loading, true);
    m_ui->identityLineEdit->setText(item->text());
    m_ui->nicknameLineEdit->setText(item->data(NicknameRole).toString());
    m_ui->phoneticNicknameLineEdit->setText(item->data(PhoneticNicknameRole).toString());
    const QByteArray identity = item->data(IdentityRole).toString().toUtf8();
    char* uid = nullptr;
    const unsigned int error = vmxclient_identityStringToUniqueIdentifier(identity.constData(), &uid);
    if (error != 0 || uid == nullptr) {
        uilog::error(QStringLiteral("Error converting identity to uid: ") + QString::number(error));
        m_ui->uidLineEdit->setText(tr("Failed"));
    } else {
        m_ui->uidLineEdit->setText(QString::fromUtf8(uid));
        vmxclient_freeMemory(uid);
    }
    unsigned int level = 0;
    if (vmxclient_getIdentitySecurityLevel(identity.constData(), &level) != 0) {
        uilog::error(QStringLiteral("Failed to get identity quality level"));
        m_ui->idQualityLevelLabel->setText(QString());
    } else {
        m_ui->idQualityLevelLabel->setText(QString::number(level));
    }
}

void IdentityManager::on_identitiesListWidget_currentItemChanged(QListWidgetItem* current, QListWidgetItem* previous) {
    if (m_pendingItem != nullptr) return;
    if (previous != nullptr && !m_loading) {
        if (!nicknameAcceptable()) {
            m_pendingItem = previous;
            QTimer::singleShot(100, this, &IdentityManager::onResetSelection);
            return;
        }
        storeFieldsInto(previous);
    }
    if (current == nullptr) return;
    showEntry(current);
}

void IdentityManager::onResetSelection() {
    if (m_pendingItem == nullptr) return;
    QListWidgetItem* item = m_pendingItem;
    // Only an entry the list still holds (compared as a pointer, never read).
    bool held = false;
    for (int i = 0; i < m_ui->identitiesListWidget->count() && !held; ++i)
        held = m_ui->identitiesListWidget->item(i) == item;
    if (!held) {
        m_pendingItem = nullptr;
        return;
    }
    m_ui->identitiesListWidget->setCurrentItem(item);
    m_ui->nicknameLineEdit->setFocus();
    m_pendingItem = nullptr;
}

void IdentityManager::on_identityLineEdit_textEdited(const QString& text) {
    QListWidgetItem* item = m_ui->identitiesListWidget->currentItem();
    if (item == nullptr) return;
    updateButtons();
    const QPoint at = m_ui->identityLineEdit->mapToGlobal(QPoint(0, 0));
    const QString stored = item->data(StoredNameRole).toString();
    if (!nameAcceptable()) {
        foundationseams::prompts().showToolTip(at, tr("Identity is empty"), m_ui->identityLineEdit);
        m_toolTipShown = true;
        // The stored name back. The unsaved entry of an empty store has
        // none: it keeps the name it shows. Emptied, it was written as an
        // identity without a name once another entry was imported and OK
        // pressed.
        if (!stored.isNull()) item->setText(stored);
        m_changedIdentities.insert(changeKey(item), item->text());
        // The default follows the name its entry shows again. Left on the
        // refused rename's text, it named no entry at OK, and the store
        // made the first entry the default: another identity than the one
        // the user had, when the default is not in the first row.
        if (item->font().bold()) m_defaultIdentity = item->text();
        return;
    }
    if (entryNames(item).contains(text, Qt::CaseInsensitive)) {
        foundationseams::prompts().showToolTip(at, tr("Duplicate entry"), m_ui->identityLineEdit);
        m_toolTipShown = true;
        return;
    }
    m_changedIdentities.insert(changeKey(item), text);
    if (m_toolTipShown) {
        foundationseams::prompts().showToolTip(QPoint(), QString(), nullptr);
        m_toolTipShown = false;
    }
    // Renaming the default identity renames the default too. A default name
    // left on the old text names no entry at OK, and the store then makes
    // its first entry the default: renaming a default that is not in the
    // first row would hand the default to another identity. The bold entry
    // is the default (its text may be empty after a refused edit).
    if (item->font().bold()) m_defaultIdentity = text;
    item->setText(text);
    checkModified();
}

void IdentityManager::on_nicknameLineEdit_textChanged(const QString& text) {
    m_ui->nickTooShortLabel->setVisible(!nicknameAcceptable());
    updateButtons();
    checkModified();
    QListWidgetItem* item = m_ui->identitiesListWidget->currentItem();
    if (item != nullptr && !m_loading && nicknameAcceptable() && text != item->data(NicknameRole).toString())
        m_changedIdentities.insert(changeKey(item), m_ui->identityLineEdit->text());
}

void IdentityManager::on_phoneticNicknameLineEdit_textChanged(const QString& text) {
    checkModified();
    QListWidgetItem* item = m_ui->identitiesListWidget->currentItem();
    if (item != nullptr && !m_loading && text != item->data(PhoneticNicknameRole).toString())
        m_changedIdentities.insert(changeKey(item), m_ui->identityLineEdit->text());
}

void IdentityManager::addEntry(const QString& name, const QString& identity, const QString& nickname,
                               bool makeCurrent) {
    auto* item = new QListWidgetItem(name, m_ui->identitiesListWidget);
    item->setData(IdentityRole, identity);
    item->setData(NicknameRole, nickname);
    item->setData(StoredNameRole, name);
    // Its changes are kept apart from those of a stored identity that bore
    // this name before a rename: under the name, adding (or importing)
    // "Work" after renaming Work to Office took the Office rename's place,
    // so the old Work bookmarks stayed on the new identity, and removing
    // the new entry again sent them to the default.
    item->setData(AddedKeyRole, QStringLiteral("identity added %1").arg(QUuid::createUuid().toString()));
    QFont f = item->font();
    f.setWeight(QFont::Normal);
    item->setFont(f);
    m_changedIdentities.insert(changeKey(item), name);
    // The list allows several selected entries; a plain setCurrentItem would
    // add the new one to the selection and a following Remove would take the
    // entries selected before it as well.
    if (makeCurrent) m_ui->identitiesListWidget->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
    m_ui->nicknameLineEdit->setFocus();
    checkModified();
}

QString IdentityManager::changeKey(const QListWidgetItem* item) {
    return isAdded(item) ? item->data(AddedKeyRole).toString() : item->data(StoredNameRole).toString();
}

bool IdentityManager::isAdded(const QListWidgetItem* item) { return item->data(AddedKeyRole).isValid(); }

void IdentityManager::on_idAddButton_clicked() {
    QString nickname = getNickname(QString());
    if (nickname.isEmpty()) nickname = fallbackNickname();
    const QString identity = createIdentity();
    addEntry(uniqueName(tr("New identity"), entryNames()), identity, nickname, true);
}

bool IdentityManager::identityInUse(const QString& storedName) const {
    if (inUseCheck()) return inUseCheck()(m_pMainWindow, storedName);
    auto* window = qobject_cast<MainWindow*>(m_pMainWindow);
    if (window == nullptr || window->serverViewManager() == nullptr) return false;
    for (ServerViewBase* base : window->serverViewManager()->serverViews()) {
        auto* view = qobject_cast<ServerView*>(base);
        if (view == nullptr || view->getConnectStatus() == ServerViewBase::Disconnected) continue;
        if (*view->getConnectInfoField() == storedName) return true;
    }
    return false;
}

void IdentityManager::on_idRemoveButton_clicked() {
    QList<QListWidgetItem*> selected = m_ui->identitiesListWidget->selectedItems();
    if (selected.isEmpty()) return;
    std::sort(selected.begin(), selected.end(), [this](QListWidgetItem* a, QListWidgetItem* b) {
        return m_ui->identitiesListWidget->row(a) < m_ui->identitiesListWidget->row(b);
    });
    const int n = int(selected.size());
    for (QListWidgetItem* item : selected) {
        // An entry added in the dialog was never stored: no tab can use it.
        if (isAdded(item) || !identityInUse(item->data(StoredNameRole).toString())) continue;
        PromptSeam::Message m;
        m.icon = PromptSeam::Question;
        m.title = tr("Information");
        m.text = n == 1 ? tr("You cannot remove an identity which is connected to a server.")
                        : tr("One or more identities your about to remove is connected to a server.");
        foundationseams::prompts().askButtons(nullptr, m, PromptSeam::Ok, PromptSeam::Ok, false);
        return;
    }
    PromptSeam::Message q;
    q.icon = PromptSeam::Question;
    q.title = tr("Confirmation");
    q.text = tr("Do you really want to delete the selected identitie(s)?", nullptr, n);
    if (foundationseams::prompts().askButtons(this, q, PromptSeam::Yes | PromptSeam::No, PromptSeam::No, true) !=
        PromptSeam::Yes)
        return;
    bool defaultRemoved = false;
    // The items go away one by one; the selection changes meanwhile must
    // not read the fields into an item being deleted.
    m_loading = true;
    for (QListWidgetItem* item : selected) {
        if (item->font().bold()) defaultRemoved = true;
        const QString stored = item->data(StoredNameRole).toString();
        // An entry added in the dialog was never stored: nothing refers to
        // it, and its stored name may be a renamed identity's old one.
        if (isAdded(item))
            m_changedIdentities.remove(changeKey(item));
        else if (!stored.isNull())
            m_deletedIdentities.append(stored);
        if (m_pendingItem == item) m_pendingItem = nullptr;
        delete item;
    }
    m_loading = false;
    if (QListWidgetItem* current = m_ui->identitiesListWidget->currentItem()) showEntry(current);
    if (defaultRemoved && m_ui->identitiesListWidget->count() > 0) setDefaultEntry(m_ui->identitiesListWidget->item(0));
    checkModified();
}

void IdentityManager::setDefaultEntry(QListWidgetItem* item) {
    for (int i = 0; i < m_ui->identitiesListWidget->count(); ++i) {
        QListWidgetItem* other = m_ui->identitiesListWidget->item(i);
        QFont f = other->font();
        f.setWeight(QFont::Normal);
        other->setFont(f);
    }
    if (item == nullptr) return;
    m_defaultIdentity = item->text();
    QFont f = item->font();
    f.setWeight(QFont::Bold);
    item->setFont(f);
}

void IdentityManager::on_idSelectDefaultButton_clicked() {
    QListWidgetItem* item = m_ui->identitiesListWidget->currentItem();
    if (item == nullptr) return;
    setDefaultEntry(item);
    checkModified();
}

void IdentityManager::on_identitiesListWidget_itemDoubleClicked(QListWidgetItem* item) {
    if (item == nullptr) return;
    setDefaultEntry(item);
    checkModified();
}

QString IdentityManager::startFolder() const {
    QString folder = SettingsDatabase::instance()->getValue(QStringLiteral("Misc"), QStringLiteral("LastExportProfileDir")).toString();
    if (!checkDirectory(folder, true, false))
        uilog::warning(QStringLiteral("Failed to find last profile dir"));
    return folder;
}

void IdentityManager::on_idImportButton_clicked() {
    const QString file = foundationseams::prompts().openFileName(this, tr("Import Identity"), startFolder(),
                                                                 tr("Ini files (*.ini);;All files (*.*)"));
    if (file.isEmpty()) return;
    SettingsDatabase::instance()->setValue(QStringLiteral("Misc"), QStringLiteral("LastExportProfileDir"),
                                           QFileInfo(file).absolutePath());
    identityexport::Contents c;
    const identityexport::ReadResult read = identityexport::readFile(file, &c);
    if (read != identityexport::ReadResult::Ok) {
        uilog::warning(QStringLiteral("Imported identity is invalid"));
        showMessageBox(this, tr("Failed to import identity."), 2);
        return;
    }
    const QByteArray identity = c.identity.toUtf8();
    char* uid = nullptr;
    const unsigned int error = vmxclient_identityStringToUniqueIdentifier(identity.constData(), &uid);
    if (error == 0x207) {
        uilog::warning(QStringLiteral("Imported identity is invalid"));
        showMessageBox(this, tr("Failed to import identity."), 2);
        return;
    }
    if (error != 0 || uid == nullptr) {
        uilog::error(QStringLiteral("Failed to load identity, unknown error: ") + QString::number(error));
        return;
    }
    vmxclient_freeMemory(uid);
    // The file comes from anywhere: its name and nickname are held to the
    // rules of the fields they land in.
    identityexport::applyFieldRules(&c, tr("New identity"), fallbackNickname());
    addEntry(uniqueName(c.name, entryNames()), c.identity, c.nickname, true);
}

void IdentityManager::on_idExportButton_clicked() {
    const QString text = tr(
        "<p><strong>DO NOT SEND THIS FILE TO ANYBODY!</strong><br>It contains all information needed to take over all "
        "your permissions on all Vocamesh 3 servers.<br>Neither Vocamesh employees nor support staff will ever ask "
        "you for this file.</p><p>Do you want to proceed?</p>");
    if (AreYouSureDialog::ask(tr("Warning"), text, QStringLiteral("ExportIdentity"), this, false, false) != 1) return;
    QString file = foundationseams::prompts().saveFileName(this, tr("Export Identity"), startFolder(),
                                                           tr("Ini files (*.ini)"));
    if (file.isEmpty()) return;
    if (!file.endsWith(QLatin1String(".ini"))) file += QLatin1String(".ini");
    SettingsDatabase::instance()->setValue(QStringLiteral("Misc"), QStringLiteral("LastExportProfileDir"),
                                           QFileInfo(file).absolutePath());
    QListWidgetItem* item = m_ui->identitiesListWidget->currentItem();
    if (item == nullptr) return;
    // What the fields show is what the user exports.
    identityexport::Contents c;
    c.name = item->text();
    c.identity = item->data(IdentityRole).toString();
    c.nickname = m_ui->nicknameLineEdit->text();
    if (!identityexport::writeFile(file, c)) {
        uilog::warning(QStringLiteral("The identity could not be exported"));
        showMessageBox(this, tr("Failed to export identity."), 2);
    }
}

void IdentityManager::on_improvedIdentityQualityButton_clicked() {
    QListWidgetItem* item = m_ui->identitiesListWidget->currentItem();
    if (item == nullptr) return;
    IdentityQualityWidget* w = IdentityQualityWidget::showIdentityQualityWidget(
        item->text(), item->data(IdentityRole).toString(), 0xFFFFFFFFu);
    if (w != nullptr)
        connect(w, &IdentityQualityWidget::identityAvailable, this, &IdentityManager::onImprovedIdentityAvailable);
}

void IdentityManager::onImprovedIdentityAvailable(const QString& name, const QString& identity, bool* handled) {
    QListWidgetItem* current = m_ui->identitiesListWidget->currentItem();
    // The entry the search was started for: by the name it had then, as
    // long as it still holds that key; renamed since, by its key alone.
    // Matched by name only, a rename while the search ran lost the result,
    // and another entry given that name meanwhile had its own key replaced
    // by one of another identity (its unique identifier, and with it every
    // permission bound to it, gone).
    const QString uid = uniqueIdentifierOf(identity);
    QList<QListWidgetItem*> takers, named;
    for (int i = 0; i < m_ui->identitiesListWidget->count(); ++i) {
        QListWidgetItem* item = m_ui->identitiesListWidget->item(i);
        if (uid.isEmpty() || uniqueIdentifierOf(item->data(IdentityRole).toString()) != uid) continue;
        takers.append(item);
        if (item->text() == name) named.append(item);
    }
    if (!named.isEmpty()) takers = named;
    for (QListWidgetItem* item : std::as_const(takers)) {
        item->setData(IdentityRole, identity);
        if (item == current) {
            const QString nick = m_ui->nicknameLineEdit->text(), phonetic = m_ui->phoneticNicknameLineEdit->text();
            showEntry(item);
            // The fields being edited stay as the user left them: they reach
            // the entry only when another entry is chosen or at OK, so
            // showing the entry's values again would throw those edits away.
            m_loading = true;
            m_ui->nicknameLineEdit->setText(nick);
            m_ui->phoneticNicknameLineEdit->setText(phonetic);
            m_loading = false;
        }
    }
    if (handled != nullptr) *handled = true;
    checkModified();
}

void IdentityManager::onStoredIdentityChanged(const QString& storedName, const QString& identity) {
    for (int i = 0; i < m_ui->identitiesListWidget->count(); ++i) {
        QListWidgetItem* item = m_ui->identitiesListWidget->item(i);
        if (isAdded(item) || item->data(StoredNameRole).toString() != storedName) continue;
        item->setData(IdentityRole, identity);
        if (item == m_ui->identitiesListWidget->currentItem()) {
            const QString nick = m_ui->nicknameLineEdit->text(), phonetic = m_ui->phoneticNicknameLineEdit->text();
            showEntry(item);
            m_loading = true;
            m_ui->nicknameLineEdit->setText(nick);
            m_ui->phoneticNicknameLineEdit->setText(phonetic);
            m_loading = false;
        }
    }
    checkModified();
}

void IdentityManager::checkModified() {
    if (m_loading) return;
    const Store store = readStore();
    QListWidget* list = m_ui->identitiesListWidget;
    QListWidgetItem* current = list->currentItem();
    // The current entry's fields count as its values.
    auto nicknameOf = [&](QListWidgetItem* item) {
        return item == current ? m_ui->nicknameLineEdit->text() : item->data(NicknameRole).toString();
    };
    auto phoneticOf = [&](QListWidgetItem* item) {
        return item == current ? m_ui->phoneticNicknameLineEdit->text()
                               : item->data(PhoneticNicknameRole).toString();
    };
    bool modified = store.defaultName != m_defaultIdentity || store.records.size() != list->count();
    for (const Record& r : store.records) {
        if (modified) break;
        QListWidgetItem* match = nullptr;
        for (int i = 0; i < list->count() && match == nullptr; ++i)
            if (list->item(i)->data(IdentityRole).toString() == r.identity) match = list->item(i);
        modified = match == nullptr || nicknameOf(match) != r.nickname || match->text() != r.name ||
                   phoneticOf(match) != r.phoneticNickname;
    }
    m_modified = modified;
    setWindowModified(modified);
}

void IdentityManager::accept() {
    storeFieldsInto(m_ui->identitiesListWidget->currentItem());
    QList<Record> records;
    for (int i = 0; i < m_ui->identitiesListWidget->count(); ++i) {
        const QListWidgetItem* item = m_ui->identitiesListWidget->item(i);
        records.append({item->text(), item->data(IdentityRole).toString(), item->data(NicknameRole).toString(),
                        item->data(PhoneticNicknameRole).toString()});
    }
    writeStore(records, &m_defaultIdentity);
    reportNamesToBookmarks();
    m_modified = false;
    QDialog::accept();
}

void IdentityManager::reportNamesToBookmarks() const {
    // Each report moves every bookmark (and server tab) of one name to
    // another, so one report can take in what an earlier one just moved.
    // Told in a plain row, renaming Home to Office and Work to Home moved
    // the Work bookmarks on to Office with the Home ones, swapping two names
    // left every bookmark on one identity, and the bookmarks of a removed
    // identity followed a rename of the name the default took: servers were
    // then joined with another identity than the one the bookmark had. A
    // report goes out only once no later one starts from its target; where
    // the names form a ring, one name is first moved aside to a name no
    // identity can bear.
    struct Move {
        QString from;
        QString to;
        bool removal;
    };
    const QString fallback = getDefaultIdentityName();
    QList<Move> moves;
    QStringList sources;
    auto add = [&](const QString& from, const QString& to, bool removal) {
        if (from.isEmpty() || sources.contains(from)) return;
        sources.append(from);
        moves.append({from, to, removal});
    };
    for (const QString& name : std::as_const(m_deletedIdentities)) add(name, fallback, true);
    for (auto it = m_changedIdentities.cbegin(); it != m_changedIdentities.cend(); ++it)
        add(it.key(), it.value(), false);

    Bookmarks* bookmarks = Bookmarks::instance();
    auto report = [&](const Move& m) {
        if (m.removal)
            bookmarks->deleteIdentity(m.from);
        else
            bookmarks->changeIdentity(m.from, m.to);
    };
    // A move onto its own name (a changed nickname) takes in nothing that
    // matters.
    auto blocks = [&](const Move& waiting, const Move& other) {
        return &waiting != &other && other.from != other.to && other.from == waiting.to;
    };
    while (!moves.isEmpty()) {
        qsizetype ready = -1;
        for (qsizetype i = 0; i < moves.size() && ready < 0; ++i) {
            const Move& m = moves.at(i);
            if (m.from == m.to ||
                std::none_of(moves.cbegin(), moves.cend(), [&](const Move& other) { return blocks(m, other); }))
                ready = i;
        }
        if (ready >= 0) {
            report(moves.takeAt(ready));
            continue;
        }
        // A ring: every name waits on another. A name that a waiting report
        // moves onto is moved aside, a rename's where there is one (the
        // removals all go to the default); the report waiting on it is then
        // free.
        auto awaited = [&](const Move& m) {
            return std::any_of(moves.cbegin(), moves.cend(), [&](const Move& other) { return blocks(other, m); });
        };
        auto it = std::find_if(moves.begin(), moves.end(), [&](const Move& m) { return !m.removal && awaited(m); });
        if (it == moves.end()) it = std::find_if(moves.begin(), moves.end(), awaited);
        if (it == moves.end()) break;  // cannot happen: something waits on something
        const QString aside = QStringLiteral("identity being renamed %1").arg(QUuid::createUuid().toString());
        bookmarks->changeIdentity(it->from, aside);
        it->from = aside;
    }
}

void IdentityManager::reject() {
    // The state checked as the user changed things: an untouched store
    // (also the unsaved "Default" offered for an empty one) closes at once.
    if (m_modified) {
        PromptSeam::Message q;
        q.icon = PromptSeam::Question;
        q.title = tr("Confirmation");
        q.text = tr("<p>Identities have been changed.</p><p>Do you want to <strong>Save</strong>, "
                    "<strong>Discard</strong> your changes<br>or <strong>Abort</strong> closing this window?</p>");
        const int answer = foundationseams::prompts().askButtons(
            this, q, PromptSeam::Save | PromptSeam::Discard | PromptSeam::Abort, PromptSeam::Discard, true);
        if (answer == PromptSeam::Save) {
            accept();
            return;
        }
        if (answer != PromptSeam::Discard) return;
    }
    m_modified = false;
    QDialog::reject();
}

bool IdentityManager::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_ui->identitiesListWidget && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
            on_idRemoveButton_clicked();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
