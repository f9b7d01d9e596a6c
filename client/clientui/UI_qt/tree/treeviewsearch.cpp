// Finding rows by text: type-ahead while the tree has the focus, and the
// main window's search bar.

#include <QGuiApplication>

#include "foundation/textformat.h"
#include "treeitem.h"
#include "treemodel.h"
#include "treeseams.h"
#include "treeview.h"

namespace {
constexpr int kAllTypes = TreeView::SearchServer | TreeView::SearchChannels | TreeView::SearchClients;

// A right-to-left text comes out of markTextDirection wrapped in U+200E
// U+202B ... U+202C U+200E. Compared wrapped, a part of such a name never
// matches (the searched part brings its own closing marks into the middle of
// the name), so a Hebrew or Arabic name was found only when all of it was
// typed. Both texts lose the wrapping before they are compared.
QString withoutDirectionWrap(const QString& text) {
    static const QString open = QString(QChar(0x200E)) + QChar(0x202B);
    static const QString close = QString(QChar(0x202C)) + QChar(0x200E);
    // Four characters is the least a wrapped text can have, two marks on each side. A wrapped text
    // of 9 characters keeps the 5 in the middle.
    if (text.size() >= 4 && text.startsWith(open) && text.endsWith(close)) return text.mid(2, text.size() - 4);
    return text;
}
}  // namespace

QString TreeView::rowSearchText(const QModelIndex& index) const {
    TreeItem* item = itemAt(index);
    if (!item) return {};
    // Server and channel rows are compared by the text the model displays; only clients need the
    // contact lookup below.
    if (item->getType() != Client) return model()->data(index, Qt::DisplayRole).toString();
    const TreeContacts& contacts = treeseams::contacts();
    if (FriendFoeListSeenItem* entry = item->getContactEntry()) {
        if (FriendFoeListItem* contact = contacts.contactOf(entry)) {
            const TreeContactInfo info = contacts.info(contact);
            // For these two values the contact's nickname replaces the client's own name in the
            // search, so the own name does not match then.
            if (info.nicknameShowType == 0 || info.nicknameShowType == 1) return markTextDirection(info.nickname);
        }
    }
    return markTextDirection(item->getName());
}

bool TreeView::matches(const QModelIndex& index, const QString& text, int flags) const {
    const QString row = withoutDirectionWrap(rowSearchText(index));
    // The searched text gets the same marking and unwrapping as the row, so that both sides
    // compare in the same form.
    const QString searched = withoutDirectionWrap(markTextDirection(text));
    return (flags & SearchPrefix) ? row.startsWith(searched, Qt::CaseInsensitive)
                                  : row.contains(searched, Qt::CaseInsensitive);
}

// Appends matches from top to bottom, each parent before its children; searchItem relies on this
// order for next and previous. The indexes are allocated here and the caller must delete them.
void TreeView::collectMatches(QList<QModelIndex*>& out, const QString& text, const QModelIndex& start, int flags) const {
    if (!start.isValid()) return;
    // Only a start without a parent is tested as the server, so the recursive calls, which start
    // at a child, do not add it twice.
    if (!start.parent().isValid() && (flags & SearchServer) && matches(start, text, flags)) out.append(new QModelIndex(start));
    if (!(flags & (SearchChannels | SearchClients))) return;
    const int rows = model()->rowCount(start);
    for (int r = 0; r < rows; ++r) {
        const QModelIndex child = model()->index(r, 0, start);
        TreeItem* item = itemAt(child);
        if (!item) continue;
        if (item->getType() == Channel && (flags & SearchChannels) && matches(child, text, flags))
            out.append(new QModelIndex(child));
        else if (item->getType() == Client && (flags & SearchClients) && matches(child, text, flags))
            out.append(new QModelIndex(child));
        // Descends whether or not the child matched or is expanded, so rows inside collapsed
        // channels are found too.
        if (model()->rowCount(child) > 0) collectMatches(out, text, child, flags);
    }
}

bool TreeView::searchItem(const QString& text, int flags) {
    if (!model()) return false;
    QList<QModelIndex*> list;
    collectMatches(list, text, model()->index(0, 0), flags);
    if (list.isEmpty()) return false;
    const QModelIndex current = currentIndex();
    // Stays -1 when the current row is not a match. Forward then takes match 0, and backward takes
    // the last match if wrapping is on.
    int p = -1;
    for (int i = 0; i < list.size(); ++i)
        if (*list.at(i) == current) p = i;
    const int n = static_cast<int>(list.size());
    QModelIndex target = current;
    if (flags & SearchForward) {
        // With 3 matches and the current row at position 2, the next would be 3, so the search
        // wraps to the first match, or stays on the current row without SearchWrap.
        if (p + 1 < n) target = *list.at(p + 1);
        else if (flags & SearchWrap) target = *list.first();
    } else if (flags & SearchBackward) {
        if (p > 0) target = *list.at(p - 1);
        else if (flags & SearchWrap) target = *list.last();
    }
    // The target is a copy, so the list can be freed before it is used.
    qDeleteAll(list);
    if (!target.isValid()) return false;
    // Without SearchForce, a search limited to some types leaves the selection alone while the
    // current row still matches, and still reports success.
    if ((flags & kAllTypes) == kAllTypes || (flags & SearchForce) || p == -1) setCurrentIndex(target);
    return true;
}

void TreeView::keyboardSearch(const QString& search) {
    if (m_searchBarActive) return;
    const bool shift = QGuiApplication::keyboardModifiers() == Qt::ShiftModifier;
    // Each call searches for just the text passed in, as a prefix. Naming all types makes
    // searchItem move on even when the current row matches.
    searchItem(search, SearchPrefix | kAllTypes | SearchWrap | (shift ? SearchBackward : SearchForward));
}

void TreeView::onSearchItemByName(const QString& text, QTextDocument::FindFlags flags, bool repeat, bool, bool& found) {
    int searchFlags = SearchChannels | SearchClients | SearchWrap;
    searchFlags |= (flags & QTextDocument::FindBackward) ? SearchBackward : SearchForward;
    // A repeated search must leave a row that already matches, which only SearchForce allows here
    // because server rows are not included.
    if (repeat) searchFlags |= SearchForce;
    found = searchItem(text, searchFlags);
}
