#include "common/bbcode.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <set>
#include <string_view>
#include <vector>

#include "common/stringhelp.h"

// The conversions are defined as "replace every match of the tag expression,
// left to right, and repeat until the text no longer changes". Done literally
// with a regular expression, every unclosed tag rescans the rest of the text
// and every nesting level costs one more pass over all of it, so a long
// hostile description takes seconds. The code below computes the same result
// with a hand-written pass that finds closing tags through a cache and only
// revisits the part of the text that the previous pass changed.
//
// Why skipping is safe: a replacement only writes HTML, which holds no "[",
// so no new tag can appear and a tag whose closing tag was missing once stays
// unmatched. Hence in the next pass nothing can match before the first
// replacement of this pass, nor after its last one.

namespace {

constexpr size_t npos = std::string::npos;

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c; }

// Literal at pos, letters compared in any case (the literals are upper case).
bool literalAt(const std::string& text, size_t pos, std::string_view literal) {
    if (pos > text.size() || text.size() - pos < literal.size()) return false;
    for (size_t i = 0; i < literal.size(); ++i)
        if (upperAscii(text[pos + i]) != literal[i]) return false;
    return true;
}

// A stretch of text known to hold no start of one closing tag.
struct FreeSpan {
    size_t begin, end;
};

// First position at or after a query where a literal starts. Remembers its
// last answer, so queries that move forward (the usual case within one pass)
// scan each byte about once, and jumps over stretches known not to hold it.
class LiteralFinder {
public:
    LiteralFinder(const std::string& text, std::string_view literal, const std::vector<FreeSpan>* skip = nullptr)
        : m_text(text), m_literal(literal), m_skip(skip) {}

    size_t find(size_t from) {
        if (m_known && from >= m_from && (m_found == npos || from <= m_found)) return m_found;
        // Searching up to the start of the remembered range is enough: past it
        // the remembered answer holds.
        const bool reuse = m_known && from < m_from;
        const size_t limit = reuse ? m_from : m_text.size();
        size_t found = search(from, limit);
        if (found == npos && reuse) found = m_found;
        m_known = true;
        m_from = from;
        m_found = found;
        return found;
    }

private:
    size_t search(size_t from, size_t limit) const {
        size_t span = 0;
        if (m_skip != nullptr) {
            // First span that ends after from (spans are sorted and disjoint).
            size_t lo = 0, hi = m_skip->size();
            while (lo < hi) {
                const size_t mid = (lo + hi) / 2;
                if ((*m_skip)[mid].end <= from) lo = mid + 1; else hi = mid;
            }
            span = lo;
        }
        while (from < limit) {
            size_t stop = limit;
            if (m_skip != nullptr && span < m_skip->size()) {
                const FreeSpan& s = (*m_skip)[span];
                if (s.begin <= from) {
                    from = s.end;
                    ++span;
                    continue;
                }
                if (s.begin < stop) stop = s.begin;
            }
            const size_t at = searchPlain(from, stop);
            if (at != npos) return at;
            from = stop;
        }
        return npos;
    }

    size_t searchPlain(size_t from, size_t limit) const {
        const char* data = m_text.data();
        const char first = m_literal[0];
        while (from < limit) {
            const void* hit = std::memchr(data + from, first, limit - from);
            if (hit == nullptr) return npos;
            const size_t at = static_cast<size_t>(static_cast<const char*>(hit) - data);
            if (literalAt(m_text, at, m_literal)) return at;
            from = at + 1;
        }
        return npos;
    }

    const std::string& m_text;
    std::string_view m_literal;
    const std::vector<FreeSpan>* m_skip;
    bool m_known = false;
    size_t m_from = 0;
    size_t m_found = npos;
};

// One alternative of a tag expression and the HTML its format writes.
struct TagKind {
    enum Shape { Plain, Valued, ContentTwice };
    std::string_view open;  // "[B]"; for valued tags up to the "=" ("[URL=")
    Shape shape;
    size_t closer;          // index into the grammar's closing tags
    std::string_view before, middle, after;
};

// A tag expression: its alternatives in the order they are tried.
struct Grammar {
    std::vector<std::string_view> closers;
    std::vector<TagKind> kinds;
};

const Grammar& basicGrammar() {
    // [B]X[/B] | [I]X[/I] | [U]X[/U] | [URL]X[/URL] | [URL=V]X[/URL] | [COLOR=V]X[/COLOR]
    static const Grammar g{
        {"[/B]", "[/I]", "[/U]", "[/URL]", "[/COLOR]"},
        {
            {"[B]", TagKind::Plain, 0, "<b>", "", "</b>"},
            {"[I]", TagKind::Plain, 1, "<i>", "", "</i>"},
            {"[U]", TagKind::Plain, 2, "<u>", "", "</u>"},
            {"[URL]", TagKind::ContentTwice, 3, "<a href=\"", "\">", "</a>"},
            {"[URL=", TagKind::Valued, 3, "<a href=\"", "\">", "</a>"},
            {"[COLOR=", TagKind::Valued, 4, "<font color=\"", "\">", "</font>"},
        }};
    return g;
}

const Grammar& layoutGrammar() {
    // [SIZE=V]X[/SIZE] | [LEFT]X[/LEFT] | [RIGHT]X[/RIGHT] | [CENTER]X[/CENTER]
    static const Grammar g{
        {"[/SIZE]", "[/LEFT]", "[/RIGHT]", "[/CENTER]"},
        {
            {"[SIZE=", TagKind::Valued, 0, "<span style=\" font-size:", "pt;\">", "</span>"},
            {"[LEFT]", TagKind::Plain, 1, "<div align=\"left\">", "", "</div>"},
            {"[RIGHT]", TagKind::Plain, 2, "<div align=\"right\">", "", "</div>"},
            {"[CENTER]", TagKind::Plain, 3, "<div align=\"center\">", "", "</div>"},
        }};
    return g;
}

struct PassResult {
    bool changed = false;
    size_t firstStart = 0;  // where the first replacement begins in the output
    size_t lastEnd = 0;     // where the last replacement ends in the output
    // Per closing tag: the replacements of its kind in the output. The content
    // ran up to the first closing tag, so a replacement holds none of it, and
    // the next pass need not look there again.
    std::vector<std::vector<FreeSpan>> freeOfCloser;
};

// One left-to-right replacement pass over in, written to out. Matches start
// only in [scanFrom, scanTo); the caller knows none can start elsewhere.
PassResult replacePass(const Grammar& g, const std::string& in, std::string& out, size_t scanFrom, size_t scanTo,
                       const std::vector<std::vector<FreeSpan>>& freeOfCloser) {
    std::vector<LiteralFinder> closers;
    closers.reserve(g.closers.size());
    for (size_t i = 0; i < g.closers.size(); ++i)
        closers.emplace_back(in, g.closers[i], freeOfCloser.empty() ? nullptr : &freeOfCloser[i]);
    LiteralFinder valueEnd(in, "]");

    PassResult r;
    r.freeOfCloser.resize(g.closers.size());
    out.clear();
    size_t copied = 0;
    size_t pos = scanFrom;
    while (pos < scanTo) {
        const void* hit = std::memchr(in.data() + pos, '[', scanTo - pos);
        if (hit == nullptr) break;
        pos = static_cast<size_t>(static_cast<const char*>(hit) - in.data());
        bool matched = false;
        for (const TagKind& kind : g.kinds) {
            if (!literalAt(in, pos, kind.open)) continue;
            const size_t valueStart = pos + kind.open.size();
            size_t contentStart = valueStart;
            if (kind.shape == TagKind::Valued) {
                const size_t bracket = valueEnd.find(valueStart);
                if (bracket == npos) continue;
                contentStart = bracket + 1;
            }
            const size_t close = closers[kind.closer].find(contentStart);
            if (close == npos) continue;

            out.append(in, copied, pos - copied);
            const size_t replacementStart = out.size();
            if (!r.changed) r.firstStart = replacementStart;
            const std::string_view content(in.data() + contentStart, close - contentStart);
            out.append(kind.before);
            if (kind.shape == TagKind::Valued) {
                out.append(in, valueStart, contentStart - 1 - valueStart);
                out.append(kind.middle);
            } else if (kind.shape == TagKind::ContentTwice) {
                out.append(content);
                out.append(kind.middle);
            }
            out.append(content);
            out.append(kind.after);
            r.freeOfCloser[kind.closer].push_back({replacementStart, out.size()});
            r.lastEnd = out.size();
            r.changed = true;
            pos = close + g.closers[kind.closer].size();
            copied = pos;
            matched = true;
            break;
        }
        if (!matched) ++pos;
    }
    out.append(in, copied, npos);
    return r;
}

// Nested tags are converted one layer per pass until nothing changes.
std::string replaceUntilStable(const std::string& text, const Grammar& g) {
    const size_t limit = text.size() * kBBCodeGrowthFactor + kBBCodeGrowthAllowance;
    std::string current = text;
    std::string next;
    size_t scanFrom = 0;
    size_t scanTo = current.size();
    std::vector<std::vector<FreeSpan>> freeOfCloser;
    for (;;) {
        PassResult r = replacePass(g, current, next, scanFrom, scanTo, freeOfCloser);
        if (!r.changed) return current;
        if (next.size() > limit) return text;
        current.swap(next);
        scanFrom = r.firstStart;
        scanTo = r.lastEnd;
        freeOfCloser.swap(r.freeOfCloser);
    }
}

// Length of the list opening tag at pos (which holds "[LIST" in any case):
// 6 for "[LIST]", 8 for "[LIST=t]" with t one of 1, A, a, I, i; 0 for none.
size_t listOpeningLength(const std::string& text, size_t pos) {
    const size_t after = pos + 5;
    if (after < text.size() && text[after] == ']') return 6;
    if (after + 2 < text.size() && text[after] == '=' && text[after + 2] == ']') {
        const char t = text[after + 1];
        if (t == '1' || t == 'A' || t == 'a' || t == 'I' || t == 'i') return 8;
    }
    return 0;
}

}  // namespace

std::string convertBBCodeBasic(const std::string& text) { return replaceUntilStable(text, basicGrammar()); }

// The list conversion is defined on a text that changes after every list:
// take the first valid opening tag, find its closing tag (one more for each
// valid opening tag met on the way), rewrite the content, splice, search
// again from the start. Done literally, every list costs a walk over all the
// tags nested in it and a copy of the text, which is quadratic for deeply
// nested input. The same result is computed here on the original text:
// - The rewrite only puts HTML in the place of tags, and HTML holds neither
//   "[" nor "]", so no tag of the original is changed, joined or made valid or
//   invalid by it, and the tags can be found once up front.
// - Each rewritten list's opening tag was the first valid one left, so the
//   opening tags are taken strictly in text order.
// - The walk for one list ends at the j-th remaining closing tag after the
//   content start for the smallest j at which no more than j valid opening
//   tags lie between the content start and that closing tag (or at the last
//   closing tag). With F(i) = (valid opening tags left before closing tag i)
//   minus (closing tags left before i), that is the first remaining i at or
//   after the first candidate with F(i) <= a bound known from the content
//   start, which a segment tree over F answers in logarithmic time.
namespace {

// Minimum over closing tags of F, with range additions and "first index at
// or after a start whose value is at most a bound".
class MinTree {
public:
    static constexpr long long kRemoved = std::numeric_limits<long long>::max() / 4;

    explicit MinTree(const std::vector<long long>& values) : m_size(values.size()) {
        m_min.assign(4 * std::max<size_t>(m_size, 1), kRemoved);
        m_add.assign(m_min.size(), 0);
        if (m_size > 0) build(1, 0, m_size - 1, values);
    }
    void add(size_t from, size_t to, long long delta) {  // [from, to)
        if (from < to) add(1, 0, m_size - 1, from, to - 1, delta);
    }
    void remove(size_t i) { add(i, i + 1, kRemoved); }
    // First index >= from with value <= bound, or npos.
    size_t firstAtMost(size_t from, long long bound) {
        if (m_size == 0 || from >= m_size) return npos;
        return first(1, 0, m_size - 1, from, bound);
    }

private:
    void build(size_t node, size_t lo, size_t hi, const std::vector<long long>& values) {
        if (lo == hi) {
            m_min[node] = values[lo];
            return;
        }
        const size_t mid = (lo + hi) / 2;
        build(2 * node, lo, mid, values);
        build(2 * node + 1, mid + 1, hi, values);
        m_min[node] = std::min(m_min[2 * node], m_min[2 * node + 1]);
    }
    void push(size_t node) {
        if (m_add[node] == 0) return;
        for (size_t child : {2 * node, 2 * node + 1}) {
            m_min[child] += m_add[node];
            m_add[child] += m_add[node];
        }
        m_add[node] = 0;
    }
    void add(size_t node, size_t lo, size_t hi, size_t from, size_t to, long long delta) {
        if (to < lo || hi < from) return;
        if (from <= lo && hi <= to) {
            m_min[node] += delta;
            m_add[node] += delta;
            return;
        }
        push(node);
        const size_t mid = (lo + hi) / 2;
        add(2 * node, lo, mid, from, to, delta);
        add(2 * node + 1, mid + 1, hi, from, to, delta);
        m_min[node] = std::min(m_min[2 * node], m_min[2 * node + 1]);
    }
    size_t first(size_t node, size_t lo, size_t hi, size_t from, long long bound) {
        if (hi < from || m_min[node] > bound) return npos;
        if (lo == hi) return lo;
        push(node);
        const size_t mid = (lo + hi) / 2;
        const size_t left = first(2 * node, lo, mid, from, bound);
        return left != npos ? left : first(2 * node + 1, mid + 1, hi, from, bound);
    }

    size_t m_size;
    std::vector<long long> m_min, m_add;
};

// Count of set positions below an index.
class CountTree {
public:
    explicit CountTree(size_t size) : m_tree(size + 1, 0) {}
    void add(size_t i, int delta) {
        for (++i; i < m_tree.size(); i += i & (~i + 1)) m_tree[i] += delta;
    }
    long long below(size_t i) const {  // sum over [0, i)
        long long sum = 0;
        for (; i > 0; i -= i & (~i + 1)) sum += m_tree[i];
        return sum;
    }

private:
    std::vector<long long> m_tree;
};

std::vector<size_t> occurrences(const std::string& text, std::string_view literal) {
    std::vector<size_t> out;
    for (size_t at = text.find(literal); at != npos; at = text.find(literal, at + literal.size())) out.push_back(at);
    return out;
}

struct Splice {
    size_t at, length;
    std::string html;
};

}  // namespace

std::string convertBBCodeLists(const std::string& input) {
    const std::string upper = toUpperCopy(input);
    // Valid opening tags in text order, with their lengths.
    std::vector<size_t> openers;
    std::vector<size_t> openerLength;
    for (size_t at : occurrences(upper, "[LIST")) {
        if (const size_t length = listOpeningLength(input, at)) {
            openers.push_back(at);
            openerLength.push_back(length);
        }
    }
    if (openers.empty()) return input;
    const std::vector<size_t> closers = occurrences(upper, "[/LIST]");
    std::set<size_t> liveClosers;  // indices into closers
    for (size_t i = 0; i < closers.size(); ++i) liveClosers.insert(i);
    std::set<size_t> stars;  // "[*]" not yet rewritten
    for (size_t at : occurrences(input, "[*]")) stars.insert(at);
    std::set<size_t> items;  // "<li>" in the text as it is now, by original position
    for (size_t at : occurrences(input, "<li>")) items.insert(at);

    // Opening tags not yet taken that lie before a position.
    CountTree openersLeft(openers.size());
    for (size_t i = 0; i < openers.size(); ++i) openersLeft.add(i, 1);
    const auto openersBefore = [&](size_t pos) {
        return openersLeft.below(static_cast<size_t>(std::lower_bound(openers.begin(), openers.end(), pos) - openers.begin()));
    };
    std::vector<long long> f(closers.size());
    for (size_t i = 0; i < closers.size(); ++i) f[i] = openersBefore(closers[i]) - static_cast<long long>(i);
    MinTree tree(f);
    CountTree closersLeft(closers.size());
    for (size_t i = 0; i < closers.size(); ++i) closersLeft.add(i, 1);

    std::vector<Splice> splices;
    for (size_t n = 0; n < openers.size(); ++n) {
        const size_t start = openers[n];
        const size_t contentStart = start + openerLength[n];
        const size_t firstCloser = static_cast<size_t>(std::lower_bound(closers.begin(), closers.end(), contentStart) - closers.begin());
        const auto candidate = liveClosers.lower_bound(firstCloser);
        if (candidate == liveClosers.end()) break;
        const long long bound = openersBefore(contentStart) - closersLeft.below(*candidate);
        size_t endIndex = tree.firstAtMost(*candidate, bound);
        if (endIndex == npos) endIndex = *liveClosers.rbegin();
        const size_t end = closers[endIndex];

        const bool ordered = openerLength[n] == 8;
        std::string open = ordered ? std::string("<ol type=") + input[start + 6] + ">" : std::string("<ul>");
        const auto firstStar = stars.lower_bound(contentStart);
        if (firstStar != stars.end() && *firstStar < end) {
            for (auto it = firstStar; it != stars.end() && *it < end;) {
                splices.push_back({*it, 3, "<li>"});
                items.insert(*it);
                it = stars.erase(it);
            }
        } else {
            const auto item = items.lower_bound(contentStart);
            if (item == items.end() || *item >= end) {
                open += "<li>";
                items.insert(start);
            }
        }
        splices.push_back({start, openerLength[n], std::move(open)});
        splices.push_back({end, 7, ordered ? "</ol>" : "</ul>"});

        // This opening tag is gone: F drops by one for every closing tag after it.
        openersLeft.add(n, -1);
        tree.add(static_cast<size_t>(std::upper_bound(closers.begin(), closers.end(), start) - closers.begin()),
                 closers.size(), -1);
        // So is the closing tag: F rises by one for every closing tag after it.
        liveClosers.erase(endIndex);
        closersLeft.add(endIndex, -1);
        tree.remove(endIndex);
        tree.add(endIndex + 1, closers.size(), 1);
    }
    if (splices.empty()) return input;
    std::sort(splices.begin(), splices.end(), [](const Splice& a, const Splice& b) { return a.at < b.at; });
    std::string out;
    out.reserve(input.size() + splices.size() * 8);
    size_t copied = 0;
    for (const Splice& sp : splices) {
        out.append(input, copied, sp.at - copied);
        out += sp.html;
        copied = sp.at + sp.length;
    }
    out.append(input, copied, npos);
    return out;
}

std::string convertBBCodeExtended(const std::string& text) {
    std::string result = convertBBCodeBasic(text);
    result = replaceUntilStable(result, layoutGrammar());
    return convertBBCodeLists(result);
}
