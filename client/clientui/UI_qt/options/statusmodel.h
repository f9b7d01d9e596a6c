#pragma once
// The stored away and ban presets as a table model: the Messages page edits
// it, the away and ban dialogs add and update presets through it, the main
// window's status menu reads the away presets. The one place that fixes how
// a preset is stored: table "Presets", key = name, value = the lines
// "Message=", "Type=", "Index=" and "Time=" joined by line feeds.

#include <QAbstractTableModel>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

struct StatusPreset {
    QString name;
    QString message;
    int type = 0;    // 0 away, anything else ban (the ban dialogs use 1)
    int index = -1;  // ban: the dialog's duration unit; away: -1
    int time = 0;    // ban: the duration in that unit; away: 0
};

class StatusModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit StatusModel(QObject* parent = nullptr);
    // The away and ban dialogs' form. Every caller passes false for the
    // first-row switch and the model only keeps the number it is given.
    StatusModel(bool withNoneRow, QObject* parent, uint value);
    ~StatusModel() override;

    void loadPresets();
    bool savePresets();
    QModelIndex addPreset(const QString& name, const QString& message, int type, int index, int time);
    bool hasPreset(const QString& name) const;
    bool updatePreset(const QString& name, const QString& message, int index, int time);
    // The ban dialogs' name for updatePreset.
    bool presetIndex(const QString& name, const QString& message, int index, int time) {
        return updatePreset(name, message, index, time);
    }

    static StatusPreset readPreset(const QString& name);
    static QList<StatusPreset> presetsOfType(int type);
    // The names of the stored presets of that type, in the stored order.
    static QStringList getPresetNames(int type);
    // One stored value read into a preset of that name.
    static StatusPreset parsePreset(const QString& name, const QString& stored);
    static QString storedForm(const StatusPreset& preset);

    const QList<StatusPreset>& presets() const { return m_presets; }
    uint value() const { return m_value; }
    bool withNoneRow() const { return m_withNoneRow; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void invalidNameEntered(const QModelIndex& index);

private:
    QString uniqueName(const QString& name) const;
    void rebuildNames();

    QList<StatusPreset> m_presets;
    // The names in the list, so that making 10,000 names unique on load is
    // not a walk of the list for each.
    QSet<QString> m_names;
    bool m_withNoneRow = false;
    uint m_value = 0;
};
