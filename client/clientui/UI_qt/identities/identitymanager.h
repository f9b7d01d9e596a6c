#pragma once
// The user's identities: the store in the secrets file (static operations
// every part of the interface uses, each falling back to the default
// identity for a null or unknown name) and the identities dialog that edits
// a copy of the whole store and writes it back at OK.

#include <QDialog>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QListWidgetItem;
class QSettings;

namespace Ui {
class IdentityManager;
}

class IdentityManager : public QDialog {
    Q_OBJECT

public:
    // One identity as the store holds it.
    struct Record {
        QString name;
        QString identity;
        QString nickname;
        QString phoneticNickname;
        bool operator==(const Record& o) const = default;
    };
    // The whole store as the dialog reads it: the stored default name (empty
    // when none is stored) and the records in order, nicknames stripped.
    struct Store {
        QString defaultName;
        QList<Record> records;
    };

    // Item data of a list entry, from Qt::UserRole on. AddedKeyRole: for an
    // entry added in the dialog (never stored), the name no bookmark or tab
    // can hold under which its changes are kept; its stored name may be a
    // name a stored identity had before a rename in the same session.
    enum Role { IdentityRole = 0x0100, NicknameRole, StoredNameRole, PhoneticNicknameRole, AddedKeyRole };

    // The nickname of an identity whose stored one is empty.
    static QString fallbackNickname();
    // The translated word "Default": the default name when none is stored.
    static QString defaultWord();

    // ---- the store
    static QStringList getIdentityList();
    static QString getDefaultIdentityName();
    static QString getIdentity(const QString& name);
    static QString getNickname(const QString& name);
    static QString getPhoneticNickname(const QString& name);
    static void setIdentity(const QString& name, const QString& identity);
    // Whether the record `name` finds (by the lookup and its fallback to the
    // default identity) holds the same key as `identity`: an improved
    // identity keeps its key and unique identifier, so this tells whether it
    // may be stored under that name.
    static bool recordHoldsKeyOf(const QString& name, const QString& identity);
    // Stores an improved identity into the record `name` finds when that
    // holds its key, else into the record that does (renamed since); false
    // when no record holds it.
    static bool storeImprovedIdentity(const QString& name, const QString& identity);
    static void setNickname(const QString& nickname, const QString& name);
    static void setPhoneticNickname(const QString& phoneticNickname, const QString& name);
    static QString getIdentityValue(const QString& key, const QString& name);
    static void setIdentityValue(const QString& key, const QString& value, const QString& name);
    // A new identity from the library; null when it refused.
    static QString createIdentity();
    // The first-start record "Default"; only into an empty store.
    static void createDefaultIdentity(const QString& nickname);
    static Store readStore();
    // Rewrites the store; *defaultName becomes the first entry's name when
    // no entry bears it.
    static void writeStore(const QList<Record>& records, QString* defaultName);

    // The name as the "id" key keeps it: UTF-8 percent-encoded, unreserved
    // characters kept, upper-case hexadecimal.
    static QByteArray encodeName(const QString& name);
    static QString decodeName(const QString& stored);
    // `base`, or base_1, base_2, ... : the first that no name in `names`
    // bears, ignoring case. Counting the names that begin with `base` and
    // appending that count gives a name already taken (a list holding only
    // base_1 gets base_1 again), and a name is the key every bookmark and
    // server tab finds its identity by, so two entries of one name would
    // make one of them unreachable. Letter case is ignored as the dialog's
    // own duplicate check ignores it.
    static QString uniqueName(const QString& base, const QStringList& names);

    // ---- the dialog
    // Opens the one dialog (made on first use) and returns it.
    static IdentityManager* showIdentityManager(QWidget* parent);
    static IdentityManager* instance() { return m_instance; }

    // Whether a server tab of the window is connected with that identity
    // name. The default asks the window's server tabs.
    using InUseCheck = std::function<bool(QWidget* window, const QString& storedName)>;
    static void setInUseCheckForTesting(InUseCheck check);

    explicit IdentityManager(QWidget* parent);
    ~IdentityManager() override;

    bool isModified() const { return m_modified; }
    QString editedDefaultIdentity() const { return m_defaultIdentity; }

public slots:
    void accept() override;
    void reject() override;

private slots:
    void on_idAddButton_clicked();
    void on_idRemoveButton_clicked();
    void on_idSelectDefaultButton_clicked();
    void onResetSelection();
    void on_identitiesListWidget_currentItemChanged(QListWidgetItem* current, QListWidgetItem* previous);
    void on_identityLineEdit_textEdited(const QString& text);
    void on_nicknameLineEdit_textChanged(const QString& text);
    void on_phoneticNicknameLineEdit_textChanged(const QString& text);
    void on_identitiesListWidget_itemDoubleClicked(QListWidgetItem* item);
    void on_idImportButton_clicked();
    void on_idExportButton_clicked();
    void on_improvedIdentityQualityButton_clicked();
    void onImprovedIdentityAvailable(const QString& name, const QString& identity, bool* handled);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static QSettings* secrets();
    // The stand-in kept one identity per loose key of group "Identities";
    // they become records the first time the store is read.
    static void adoptLooseKeys(QSettings* s);
    static bool isLooseKey(const QString& key);
    // A file cut short loses the array's count, written after its records;
    // the records still there are counted again.
    static void restoreLostCount(QSettings* s);

    void addEntry(const QString& name, const QString& identity, const QString& nickname, bool makeCurrent);
    // The key of an entry's changes: its stored name, or for an entry added
    // in the dialog its own key.
    static QString changeKey(const QListWidgetItem* item);
    static bool isAdded(const QListWidgetItem* item);
    void showEntry(QListWidgetItem* item);
    void storeFieldsInto(QListWidgetItem* item);
    void setDefaultEntry(QListWidgetItem* item);
    void checkModified();
    bool nameAcceptable() const;
    bool nicknameAcceptable() const;
    void updateButtons();
    QStringList entryNames(const QListWidgetItem* except = nullptr) const;
    QString startFolder() const;
    bool identityInUse(const QString& storedName) const;
    // A store write while the dialog is open reaches its entries of that name.
    void onStoredIdentityChanged(const QString& storedName, const QString& identity);
    // Tells the bookmarks (and through them the server tabs) which stored
    // names went and which now have another name, once the store is written.
    void reportNamesToBookmarks() const;

    Ui::IdentityManager* m_ui;
    QWidget* m_pMainWindow = nullptr;
    bool m_modified = false;
    bool m_loading = false;
    bool m_toolTipShown = false;
    QString m_defaultIdentity;
    QListWidgetItem* m_pendingItem = nullptr;
    QMap<QString, QString> m_changedIdentities;
    QStringList m_deletedIdentities;

    static IdentityManager* m_instance;
};
