/*
 * Decides which rows of the source tree the view gets, and clears outdated bold fonts in the
 * source model. A row has to pass the advanced check first and then the text check, which looks at
 * the row itself, its ancestors and finally its descendants. Separately, each dataChanged of the
 * source model reaches onDataChanged, which remembers one source row as the end of the bold chain.
 */
#include "hotkeys/setup/hotkeystreeproxymodel.h"

#include <QFont>

#include "foundation/uilog.h"
#include "hotkeys/setup/hotkeytreeroles.h"

namespace {
// `setFilterFixedString` keeps the text as an escaped expression (every
// character but letters, digits and "_" behind a backslash, NUL as "\0").
QString unescapedPattern(const QString& pattern) {
    QString text;
    text.reserve(pattern.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        // A backslash is dropped and the character after it kept, so "a\.b" becomes "a.b". Digits
        // are not escaped by themselves, which makes "\0" unambiguous as NUL; a lone backslash at
        // the end stays.
        if (pattern.at(i) == QLatin1Char('\\') && i + 1 < pattern.size()) {
            ++i;
            text.append(pattern.at(i) == QLatin1Char('0') ? QChar(0) : pattern.at(i));
        } else {
            text.append(pattern.at(i));
        }
    }
    return text;
}
}  // namespace

HotkeysTreeProxyModel::HotkeysTreeProxyModel(QObject* parent) : QSortFilterProxyModel(parent) {
    setFilterCaseSensitivity(Qt::CaseInsensitive);
    setFilterKeyColumn(0);
}

void HotkeysTreeProxyModel::setSourceModel(QAbstractItemModel* model) {
    // Connected before the base class makes its own connections, so onDataChanged runs ahead of
    // the proxy's handling of the same signal.
    if (model) connect(model, &QAbstractItemModel::dataChanged, this, &HotkeysTreeProxyModel::onDataChanged);
    QSortFilterProxyModel::setSourceModel(model);
}

void HotkeysTreeProxyModel::setShowAdvanced(bool show) {
    m_showAdvanced = show;
    invalidateFilter();
}

bool HotkeysTreeProxyModel::matches(const QModelIndex& index) const {
    return filterRegularExpression().match(index.data(Qt::DisplayRole).toString()).hasMatch();
}

bool HotkeysTreeProxyModel::anyDescendantMatches(const QModelIndex& index) const {
    const QAbstractItemModel* model = sourceModel();
    const int rows = model->rowCount(index);
    // Depth first, ending at the first hit; a row without children gives false.
    for (int row = 0; row < rows; ++row) {
        const QModelIndex child = model->index(row, 0, index);
        if (matches(child) || anyDescendantMatches(child)) return true;
    }
    return false;
}

bool HotkeysTreeProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    const QModelIndex ind = sourceModel()->index(sourceRow, 0, sourceParent);
    if (!ind.isValid()) {
        // The proxy asks only for rows the source model reported.
        uilog::criticalAssertionAt(QStringLiteral("ind.isValid()"), hotkeytree::kSourceFile, __LINE__);
        return false;
    }
    // Comes before the text check, so a matching text cannot bring back a hidden advanced row. Its
    // children disappear with it, because the proxy shows nothing below a rejected row.
    if (!m_showAdvanced && ind.data(hotkeytree::AdvancedRole).toBool()) return false;

    // The dialog sets a fixed string, which the expression holds escaped:
    // the bare text is tested on the row itself.
    const QString pattern = filterRegularExpression().pattern();
    if (pattern.isEmpty()) return true;
    const QString text = ind.data(Qt::DisplayRole).toString();
    if (text.contains(unescapedPattern(pattern), Qt::CaseInsensitive)) return true;

    // With "Audio" > "Mute" > "Toggle" and the filter "mute", "Toggle" stays because of its
    // ancestor, and "Audio" because of its descendant in the call below.
    for (QModelIndex up = ind.parent(); up.isValid(); up = up.parent())
        if (matches(up)) return true;
    return anyDescendantMatches(ind);
}

void HotkeysTreeProxyModel::onDataChanged(const QModelIndex& topLeft, const QModelIndex&) {
    // A change on the remembered chain needs no reset. This also ends the nested calls when
    // setData below emits dataChanged for a row it has just reset.
    for (QModelIndex up = m_boldIndex; up.isValid(); up = up.parent())
        if (up == topLeft) return;

    QAbstractItemModel* model = sourceModel();
    for (QModelIndex up = m_boldIndex; up.isValid(); up = up.parent()) {
        QFont font = up.data(Qt::FontRole).value<QFont>();
        // The walk up ends at the first row that is not bold, so ancestors above such a row keep
        // their font.
        if (font.weight() <= QFont::Normal) break;
        font.setWeight(QFont::Normal);
        model->setData(up, font, Qt::FontRole);
    }
    // Must stay after the loop: the nested calls recognise the rows being reset by the old chain.
    m_boldIndex = topLeft;
}
