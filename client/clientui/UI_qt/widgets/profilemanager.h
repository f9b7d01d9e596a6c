#pragma once
// The stored profiles of one kind ("Capture", "Playback" or "Hotkeys") and
// the list an options page shows beside its form to add, copy, rename and
// delete them.
//
// Storage: hotkey profiles in table "Hotkeys", sound profiles in table
// "Profiles", each under kind + "/" + name; a capture profile also keeps its
// speech-processing record under "Capture/" + name + "/PreProcessing". The
// default profile of a kind is named under "Default" + kind + "Profile" of
// the same table. Names in keys hold no line feed.
//
// The list tells its page when to write the form into the profile being
// left (applyForm), when to load the current one (restoreForm), when to
// create one with built-in settings, and about renames and deletions. It
// changes the storage at once; the options dialog's Apply is not waited
// for. UI thread.

#include <QListWidget>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QListWidgetItem;
class QToolButton;

class ProfileManager : public QWidget {
    Q_OBJECT

public:
    explicit ProfileManager(QWidget* parent = nullptr);

    // ---- storage, no widget needed
    static QString profileNameToSaveFormat(const QString& name);
    // True when a default is stored; `name` gets it in save form.
    static bool readDefaultProfile(const QString& kind, QString* name = nullptr);
    static QString getDefaultProfile(const QString& kind);
    static void setDefaultProfile(const QString& kind, const QString& name);
    // The stored names sorted without regard to letter case (of names that
    // differ only in case one is listed, the default's own if it is one of
    // them), the default first. Nothing stored: the default alone (empty
    // when none is recorded either).
    static QStringList getProfileNames(const QString& kind);
    // The name, or the name with the first number appended that makes it
    // no profile name of the kind yet.
    static QString getUniqueProfileName(const QString& kind, const QString& name);
    static void sortCaseInsensitive(QStringList& list);
    // Whether a stored profile of that name would be listed again: not
    // empty, not "All", not ending with "PreProcessing" (the key of a
    // speech-processing record) and not holding kind + "/".
    static bool isListableName(const QString& kind, const QString& name);
    // The same list as getProfileNames (kept for the hotkey pages).
    static QStringList storedProfileNames(const QString& kind);

    // What a kind adds to copying and deleting its records: `copyRecord`
    // gives the value stored for a copy (the hotkeys give every copied
    // event an identifier of its own); `removeRecords` runs after the
    // profile's keys are removed. Installed by the subsystem owning the kind.
    struct KindHooks {
        std::function<QString(const QString& storedValue)> copyRecord;
        std::function<void(const QString& name)> removeRecords;
    };
    static void setKindHooks(const QString& kind, const KindHooks& hooks);

    // The name dialog for adding a profile (the bookmarks subsystem's
    // create-profile dialog in the program): false when cancelled, else the
    // name, whether to copy and the row of the profile copied.
    using CreateProfilePrompt =
        std::function<bool(QWidget* parent, const QStringList& names, QString* name, bool* copy, int* copyRow)>;
    static void setCreateProfilePrompt(CreateProfilePrompt prompt);

    // ---- the list
    // Fills the list with the kind's profiles (or the given names) and makes
    // row 0 current, which loads it into the page (restoreForm).
    void setProfiles(const QString& kind, const QStringList& names = QStringList());
    // The same without loading: the page reads the profile itself.
    void setProfileKind(const QString& kind, const QStringList& names = QStringList());
    QString profileKind() const { return m_kind; }
    QStringList profileNames() const;
    // The selected profile; while applyForm is emitted, the one being left.
    QString currentProfile() const;
    // Selects the profile of exactly that name (asking about unapplied
    // changes first, then loading it); false when there is none.
    bool setCurrentProfile(const QString& name);
    void setFormChanged(bool changed) { m_formChanged = changed; }
    bool isFormChanged() const { return m_formChanged; }
    QString profileNameAt(int row) const;
    QMessageBox::StandardButton askApplyChanges(QListWidgetItem* item);

    QListWidget* listWidget() const { return m_list; }
    QToolButton* deleteButton() const { return m_deleteButton; }
    QToolButton* addButton() const { return m_addButton; }
    // The list's rows, for the pages and their tests. A change of row made
    // here that the user refuses (Cancel) is undone before this returns.
    QListWidgetItem* item(int row) const { return m_list->item(row); }
    int count() const { return m_list->count(); }
    int currentRow() const { return m_list->currentRow(); }
    void setCurrentRow(int row);

signals:
    void createProfileWithDefaultSettings(const QString& name);
    void applyForm();
    void restoreForm();
    void itemRenamed(const QString& oldName, const QString& newName);
    void deleteProfile(const QString& name);

public slots:
    void onAddProfile();
    void onDeleteProfile();
    void onCurrentItemChanged(QListWidgetItem* current, QListWidgetItem* previous);
    void onResetPrevious();
    void onItemChanged(QListWidgetItem* item);
    void onItemSelectionChanged();

private:
    void fill(const QStringList& names);
    // Cancel: the previous item comes back shortly (the list is inside its
    // change of current item now).
    void scheduleResetPrevious();
    void updateDeleteButton();

    QListWidget* m_list = nullptr;
    QToolButton* m_deleteButton = nullptr;
    QToolButton* m_addButton = nullptr;
    QString m_kind;
    QStringList m_names;
    bool m_formChanged = false;
    bool m_applying = false;
    bool m_resetPending = false;
    // Filling without loading (setProfileKind).
    bool m_silent = false;
    QListWidgetItem* m_previousItem = nullptr;
    QListWidgetItem* m_currentItem = nullptr;
    QString m_lastSelectedName;
};
