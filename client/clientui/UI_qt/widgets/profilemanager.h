#pragma once
// The list of stored profiles of one kind ("Capture", "Playback" or
// "Hotkeys") that an options page shows beside its form. The sound setup
// builds the full list with adding, renaming and deleting; until then this
// one lists the stored profiles (the default in bold), follows a change of
// selection and asks about unapplied changes of the page first. The
// signals of adding, renaming and deleting exist so the page can be wired
// and tested now. UI thread.

#include <QListWidget>
#include <QString>
#include <QStringList>

class ProfileManager : public QListWidget {
    Q_OBJECT

public:
    explicit ProfileManager(QWidget* parent = nullptr);

    // Default first; empty when none is stored.
    static QStringList getProfileNames(const QString& kind);
    static QString getDefaultProfile(const QString& kind);
    // The stored names as read: sorted without regard to letter case, the
    // default first; the recorded default alone when none is stored, and
    // empty when the default is not among them.
    static QStringList storedProfileNames(const QString& kind);

    // The selected profile; while `applyForm` runs, the one selected before.
    QString currentProfile() const { return m_current; }
    // Selected by the program: no question and no `restoreForm`.
    bool setCurrentProfile(const QString& name);
    void setFormChanged(bool changed) { m_formChanged = changed; }
    bool isFormChanged() const { return m_formChanged; }
    // An empty list: the stored profiles of the kind.
    void setProfileKind(const QString& kind, const QStringList& names = QStringList());
    QString profileKind() const { return m_kind; }

signals:
    void createProfileWithDefaultSettings(const QString& name);
    void applyForm();
    void restoreForm();
    void itemRenamed(const QString& oldName, const QString& newName);
    void deleteProfile(const QString& name);

private slots:
    void onCurrentItemChanged(QListWidgetItem* current, QListWidgetItem* previous);

private:
    // A selection made by the page, not the user: no question, no signal.
    void selectSilently(int row);

    QString m_kind;
    QString m_current;
    bool m_formChanged = false;
    bool m_reverting = false;
};
