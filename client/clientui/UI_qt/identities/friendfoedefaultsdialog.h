#pragma once
// The defaults a client gets when it becomes a friend, a blocked or a
// neutral contact: which of its messages, pokes, avatar, away messages and
// whispers are ignored, and how its name is shown. Edits the group
// "FriendFoeDefaults" only; existing contacts keep their settings. One
// dialog at a time.

#include <QDialog>
#include <QList>

#include "ui_friendfoedefaultsdialog.h"

class QAbstractButton;
class QButtonGroup;

class FriendFoeDefaultsDialog : public QDialog, public Ui::FriendFoeDefaultsDialog {
    Q_OBJECT
public:
    // Creates the dialog over `parent` unless one is open, shows and raises it.
    static FriendFoeDefaultsDialog* showDialog(QWidget* parent);
    static FriendFoeDefaultsDialog* instance() { return s_instance; }
    ~FriendFoeDefaultsDialog() override;

    // The flag key or mode a widget's object name carries between the
    // status prefix and `suffix`; empty when the suffix does not follow.
    static QString keyFromObjectName(const QString& objectName, const QString& prefix, const QString& suffix);
    void save();

private slots:
    void on_buttonBox_clicked(QAbstractButton* button);

private:
    explicit FriendFoeDefaultsDialog(QWidget* parent);
    static int columnOf(const QString& prefix);
    void loadCheckBoxes(const QString& prefix, bool defaultValue);
    void saveCheckBoxes(const QString& prefix);
    void setDisplayMode(const QString& prefix, const QString& mode);
    QString getDisplayMode(const QString& prefix) const;

    QList<QButtonGroup*> m_checkBoxGroups;
    QList<QButtonGroup*> m_radioGroups;
    static inline FriendFoeDefaultsDialog* s_instance = nullptr;
};
