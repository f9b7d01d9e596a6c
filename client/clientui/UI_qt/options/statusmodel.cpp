/*
 * Holds status presets as an editable table of three columns and moves them between memory and the
 * settings database. m_presets has the rows in order and m_names the set of their names; a change
 * to one has to reach the other, or uniqueName() and hasPreset() answer wrongly. Edits stay in
 * memory until savePresets() rewrites the whole table. readPreset(), presetsOfType() and
 * getPresetNames() read the database, so they do not see unsaved edits.
 */
#include "statusmodel.h"

#include "foundation/settings/settingsdatabase.h"
#include "foundation/uilog.h"

namespace {
const QString kTable = QStringLiteral("Presets");

// Line feeds separate the fields of a stored preset. Left in, a message of "a", line feed,
// "Type=1" would be read back as "a", and its second line would win over the real Type line.
QString withoutLineFeeds(QString text) {
    text.remove(QLatin1Char('\n'));
    return text;
}

// The usual text-to-number reading: a text that is no number gives 0.
int toInt(const QString& text) {
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? v : 0;
}
}  // namespace

StatusModel::StatusModel(QObject* parent) : QAbstractTableModel(parent) {}

StatusModel::StatusModel(bool withNoneRow, QObject* parent, uint value)
    : QAbstractTableModel(parent), m_withNoneRow(withNoneRow), m_value(value) {}

StatusModel::~StatusModel() = default;

// Fields without a line keep the defaults of StatusPreset, so an empty record gives a preset with
// nothing but its name set.
StatusPreset StatusModel::parsePreset(const QString& name, const QString& stored) {
    StatusPreset p;
    p.name = name;
    bool haveMessage = false, haveType = false, haveIndex = false, haveTime = false;
    // Split at line feeds, empty lines skipped; the key is the text before
    // the first "=", so a message may hold "=" itself. The first line of a
    // key wins, as in every key=value record of the settings.
    qsizetype start = 0;
    const qsizetype n = stored.size();
    while (start <= n) {
        qsizetype end = stored.indexOf(QLatin1Char('\n'), start);
        if (end < 0) end = n;
        const QStringView line = QStringView(stored).mid(start, end - start);
        // Steps past the line feed, or past n on the last line, which ends the loop. For "Type=1",
        // n is 6, end becomes 6 and start 7; an empty text makes one pass and stops.
        start = end + 1;
        if (line.isEmpty()) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QStringView key = eq < 0 ? line : line.left(eq);
        // A line without "=" is a key with an empty value: "Type" alone reads as 0 and still
        // blocks a later "Type=1".
        const QStringView val = eq < 0 ? QStringView() : line.mid(eq + 1);
        if (key == QLatin1String("Message") && !haveMessage) {
            p.message = val.toString();
            haveMessage = true;
        } else if (key == QLatin1String("Type") && !haveType) {
            p.type = toInt(val.toString());
            haveType = true;
        } else if (key == QLatin1String("Index") && !haveIndex) {
            p.index = toInt(val.toString());
            haveIndex = true;
        } else if (key == QLatin1String("Time") && !haveTime) {
            p.time = toInt(val.toString());
            haveTime = true;
        }
    }
    return p;
}

// The counterpart of parsePreset(), so the key names must match there. Only the message is
// stripped, as the numbers cannot contain a line feed.
QString StatusModel::storedForm(const StatusPreset& preset) {
    return QStringLiteral("Message=") + withoutLineFeeds(preset.message) + QStringLiteral("\nType=") +
           QString::number(preset.type) + QStringLiteral("\nIndex=") + QString::number(preset.index) +
           QStringLiteral("\nTime=") + QString::number(preset.time);
}

// Tries the plain name, then appends 1, 2 and so on: with "A" and "A1" taken, "A" gives "A2". An
// empty name starts from the translated default. The result is not reserved; the caller has to
// insert it into m_names.
QString StatusModel::uniqueName(const QString& name) const {
    const QString base = name.isEmpty() ? tr("New Preset") : name;
    if (!m_names.contains(base)) return base;
    for (int n = 1;; ++n) {
        const QString candidate = base + QString::number(n);
        if (!m_names.contains(candidate)) return candidate;
    }
}

void StatusModel::rebuildNames() {
    m_names.clear();
    for (const StatusPreset& p : m_presets) m_names.insert(p.name);
}

void StatusModel::loadPresets() {
    beginResetModel();
    m_presets.clear();
    m_names.clear();
    SettingsDatabase* db = SettingsDatabase::instance();
    const QStringList keys = db->getKeys(kTable);
    for (const QString& key : keys) {
        StatusPreset p = parsePreset(key, db->getValue(kTable, key, QString()).toString());
        // Checked against the names loaded so far, which is why m_names is cleared first. An empty
        // key gets the default name here, numbered if that is taken.
        p.name = uniqueName(key);
        m_names.insert(p.name);
        m_presets.append(p);
    }
    endResetModel();
}

bool StatusModel::savePresets() {
    SettingsDatabase* db = SettingsDatabase::instance();
    db->beginTransaction();
    // Dropping a table that is not there yet is no failure.
    db->remove(kTable, QString());
    bool ok = db->createTable(kTable);
    // setAll() stands before "&& ok" so that it runs for every preset; the other way round, the
    // first failure would skip all the rest.
    for (const StatusPreset& p : m_presets) ok = db->setAll(kTable, withoutLineFeeds(p.name), storedForm(p)) && ok;
    // The commit alone does not say that every preset was stored: two names
    // that differ only by a line feed share one key, the second row is
    // refused and the commit still succeeds, so that preset would be lost
    // while the save reported success.
    const bool committed = db->commitTransaction();
    return committed && ok;
}

// The name may come out numbered, so a caller that needs the final one reads it from the returned
// row, column 1. The new row is the last one.
QModelIndex StatusModel::addPreset(const QString& name, const QString& message, int type, int index, int time) {
    const int row = int(m_presets.size());
    beginInsertRows(QModelIndex(), row, row);
    StatusPreset p;
    p.name = uniqueName(name);
    p.message = message;
    p.type = type;
    p.index = index;
    p.time = time;
    m_names.insert(p.name);
    m_presets.append(p);
    endInsertRows();
    // this-> is needed because the int parameter hides the model's index() method.
    return this->index(row, 0);
}

bool StatusModel::hasPreset(const QString& name) const {
    return m_names.contains(name);
}

bool StatusModel::updatePreset(const QString& name, const QString& message, int index, int time) {
    for (int row = 0; row < m_presets.size(); ++row) {
        if (m_presets[row].name != name) continue;
        // Index and time have no column, so they are set directly. The message goes through
        // setData(), which tells the views; the type is left alone.
        m_presets[row].index = index;
        m_presets[row].time = time;
        return setData(this->index(row, 2), message, Qt::EditRole);
    }
    return false;
}

// An unknown name is not reported: it gives a preset with that name and default fields, so
// existence has to be checked elsewhere.
StatusPreset StatusModel::readPreset(const QString& name) {
    return parsePreset(name, SettingsDatabase::instance()->getValue(kTable, name, QString()).toString());
}

QList<StatusPreset> StatusModel::presetsOfType(int type) {
    // A temporary model does the loading, so names are made unique just as in the table itself.
    // Each call reads all presets again.
    StatusModel model;
    model.loadPresets();
    QList<StatusPreset> out;
    for (const StatusPreset& p : model.m_presets)
        if (p.type == type) out.append(p);
    return out;
}

QStringList StatusModel::getPresetNames(int type) {
    QStringList names;
    for (const StatusPreset& p : presetsOfType(type)) names.append(p.name);
    return names;
}

int StatusModel::rowCount(const QModelIndex& parent) const {
    // A table: only the root has rows (the model tester asks for children
    // of a cell and expects none).
    return parent.isValid() ? 0 : int(m_presets.size());
}

int StatusModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant StatusModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    if (index.row() >= m_presets.size()) {
        uilog::assertion(QStringLiteral("index.row() < m_presets.size()"));
        return {};
    }
    const StatusPreset& p = m_presets.at(index.row());
    switch (index.column()) {
        // Only 0 reads as Away; a stored type of 5 would show as Ban.
        case 0: return p.type == 0 ? tr("Away") : tr("Ban");
        case 1: return p.name;
        case 2: return p.message;
        default: return {};
    }
}

bool StatusModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    if (value.typeId() != QMetaType::QString) uilog::assertion(QStringLiteral("value.type() == QVariant::String"));
    const QString text = value.toString();
    // Empty text is refused in every column, so a name or message cannot be blanked through an
    // editor.
    if (text.isEmpty()) return false;
    if (index.row() >= m_presets.size()) {
        uilog::assertion(QStringLiteral("index.row() < m_presets.size()"));
        return false;
    }
    StatusPreset& p = m_presets[index.row()];
    switch (index.column()) {
        // Matches the translated word that data() shows; any other text, not just the one for Ban,
        // gives type 1.
        case 0: p.type = text == tr("Away") ? 0 : 1; break;
        case 1:
            // Tested before the duplicate check: the preset's own name is in m_names and would
            // otherwise be reported as taken.
            if (text == p.name) return false;
            if (m_names.contains(text)) {
                emit invalidNameEntered(index);
                return false;
            }
            // The old name has to leave the set before p.name is overwritten, or it would stay
            // reserved.
            m_names.remove(p.name);
            p.name = text;
            m_names.insert(text);
            break;
        case 2: p.message = text; break;
        default: return false;
    }
    emit dataChanged(index, index);
    return true;
}

QVariant StatusModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::EditRole)) {
        switch (section) {
            case 0: return tr("Type");
            case 1: return tr("Preset Name");
            case 2: return tr("Message");
            default: break;
        }
    }
    // Row headers and other roles get Qt's default, which numbers the rows from 1.
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool StatusModel::removeRows(int row, int count, const QModelIndex& parent) {
    // Negative or empty ranges would make the begin/end pair lie to views.
    if (parent.isValid() || row < 0 || count <= 0 || row + count > m_presets.size()) return false;
    // The last row is inclusive: row 1 with count 2 announces 1 to 2. With three presets that just
    // fits, while row 2 with count 2 was refused above.
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    m_presets.remove(row, count);
    endRemoveRows();
    rebuildNames();
    return true;
}

// Every valid cell can be edited, the type too, which setData() takes as text.
Qt::ItemFlags StatusModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}
