#pragma once
// The base of every options page: a widget with a display name, an icon and a
// description, a changed flag it reports, and the apply/restore pair the
// options dialog calls (apply on OK and Apply, restore to show the stored
// values again). Other windows call restore after they stored something
// the page shows.

#include <QIcon>
#include <QString>
#include <QWidget>

class AbstractOptionsPage : public QWidget {
    Q_OBJECT

public:
    AbstractOptionsPage(const QString& name, const QIcon& icon, QWidget* parent = nullptr);

    QString name() const { return m_name; }
    QIcon icon() const { return m_icon; }
    QString description() const { return m_description; }
    void setDescription(const QString& description) { m_description = description; }
    bool hasChanged() const { return m_changed; }

signals:
    void changed(bool changed);

public slots:
    virtual void apply() = 0;
    virtual void restore() = 0;
    // A capture, playback or hotkey profile was renamed while the dialog is
    // open: a page that shows what refers to profiles by name reads it again.
    // Most pages show nothing of the kind.
    virtual void reloadAfterProfileRename() {}

protected:
    // Stores the flag, then tells the dialog.
    void setChanged(bool isChanged);

private:
    QString m_name;
    QString m_description;
    QIcon m_icon;
    bool m_changed = false;
};
