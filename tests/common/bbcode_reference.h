/*
 * Turns BBCode into HTML in three steps: basic tags, layout tags, then lists. The first two each
 * pair an expression with a format string whose group numbers must match, and a shared loop
 * reapplies the pair. Lists are scanned by hand, outermost first, extending a list's end for
 * nested openings. Only the compiled expressions are kept between calls.
 */
#pragma once
// The BBCode conversions in their literal form: the tag expressions applied
// with Boost.Regex pass after pass until the text no longer changes, and the
// list conversion searching a fresh upper-case copy from the start after
// every change. Far too slow for hostile input, but plainly right; the fast
// conversions are checked against it.
#include <boost/regex.hpp>

#include <string>

#include "common/stringhelp.h"

namespace bbcode_reference {

inline const boost::regex& basicExpression() {
    static const boost::regex re(
        R"((?:\[B\](.*?)\[/B\])|(?:\[I\](.*?)\[/I\])|(?:\[U\](.*?)\[/U\])|(?:\[URL\](.*?)\[/URL\])|(?:\[URL=([^\]]*)\](.*?)\[/URL\])|(?:\[COLOR=([^\]]*)\](.*?)\[/COLOR\]))",
        boost::regex::perl | boost::regex::icase | boost::regex::mod_s);
    return re;
}
inline const char* basicFormat() {
    // Groups 1 to 4 are the contents of B, I, U and plain URL, 5 and 6 the value and content of
    // URL=, 7 and 8 those of COLOR=. A group added to the expression shifts the later numbers.
    return R"((?1<b>\1</b>)(?2<i>\2</i>)(?3<u>\3</u>)(?4<a href="\4">\4</a>)(?5<a href="\5">\6</a>)(?7<font color="\7">\8</font>))";
}

inline const boost::regex& layoutExpression() {
    static const boost::regex re(
        R"((?:\[SIZE=([^\]]*)\](.*?)\[/SIZE\])|(?:\[LEFT\](.*?)\[/LEFT\])|(?:\[RIGHT\](.*?)\[/RIGHT\])|(?:\[CENTER\](.*?)\[/CENTER\]))",
        boost::regex::perl | boost::regex::icase | boost::regex::mod_s);
    return re;
}
inline const char* layoutFormat() {
    // The colon after font-size is escaped because a bare one would begin the else part of the
    // conditional.
    return R"((?1<span style=" font-size\:\1pt;">\2</span>)(?3<div align="left">\3</div>)(?4<div align="right">\4</div>)(?5<div align="center">\5</div>))";
}

inline std::string replaceUntilStable(const std::string& text, const boost::regex& re, const char* format) {
    std::string current = text;
    for (;;) {
        // format_all enables the (?N...) conditionals. In [b]a[b]b[/b]c[/b] the first pass pairs
        // the outer opening with the inner closing, and the second pass pairs what remains.
        std::string next = boost::regex_replace(current, re, format, boost::format_all);
        if (next == current) return next;
        current.swap(next);
    }
}

// pos must point at a "[LIST" in any case. The outputs are written only when true is returned, and
// the type letter keeps its case because it is read from the original text.
inline bool listOpeningAt(const std::string& text, size_t pos, size_t& length, std::string& open, std::string& close) {
    const size_t after = pos + 5;
    if (after < text.size() && text[after] == ']') {
        length = 6;
        open = "<ul>";
        close = "</ul>";
        return true;
    }
    if (after + 2 < text.size() && text[after] == '=' && text[after + 2] == ']') {
        const char t = text[after + 1];
        if (t == '1' || t == 'A' || t == 'a' || t == 'I' || t == 'i') {
            length = 8;
            open = std::string("<ol type=") + t + ">";
            close = "</ol>";
            return true;
        }
    }
    return false;
}

inline std::string lists(const std::string& input) {
    std::string text = input;
    size_t search = 0;
    for (;;) {
        const std::string upper = toUpperCopy(text);
        if (search + 5 > text.size()) return text;
        const size_t start = upper.find("[LIST", search);
        if (start == std::string::npos) return text;
        size_t length = 0;
        std::string open, close;
        if (!listOpeningAt(text, start, length, open, close)) {
            search = start + 1;
            continue;
        }
        const size_t contentStart = start + length;
        size_t end = upper.find("[/LIST]", contentStart);
        // A later opening could not find a closing tag either, so the whole scan ends here.
        if (end == std::string::npos) return text;
        for (size_t k = upper.find("[LIST", contentStart); k != std::string::npos && k < end;
             k = upper.find("[LIST", k + 1)) {
            size_t l2 = 0;
            std::string o2, c2;
            // Each valid nested opening pushes the end one closing tag further while one exists;
            // an invalid one such as [LIST=q] claims none.
            if (!listOpeningAt(text, k, l2, o2, c2)) continue;
            const size_t further = upper.find("[/LIST]", end + 7);
            if (further != std::string::npos) end = further;
        }
        std::string content = text.substr(contentStart, end - contentStart);
        // This also converts the items of nested lists: in [LIST]a[LIST][*]b[/LIST][/LIST] the
        // outer list gets no marker of its own, and the inner one later finds its marker already
        // in place.
        if (content.find("[*]") != std::string::npos)
            content = replaceAll("[*]", "<li>", content);
        else if (content.find("<li>") == std::string::npos)
            content.insert(0, "<li>");
        text = text.substr(0, start) + open + content + close + text.substr(end + 7);
        search = 0;
    }
}

// Growth is unbounded: each [URL] level writes its content twice, so callers must keep link
// nesting shallow.
inline std::string basic(const std::string& text) { return replaceUntilStable(text, basicExpression(), basicFormat()); }
inline std::string layout(const std::string& text) { return replaceUntilStable(text, layoutExpression(), layoutFormat()); }
inline std::string extended(const std::string& text) { return lists(layout(basic(text))); }

}  // namespace bbcode_reference
