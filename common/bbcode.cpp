#include "common/bbcode.h"

#include <boost/regex.hpp>

#include "common/stringhelp.h"

namespace {

const boost::regex& basicExpression() {
    static const boost::regex re(
        R"((?:\[B\](.*?)\[/B\])|(?:\[I\](.*?)\[/I\])|(?:\[U\](.*?)\[/U\])|(?:\[URL\](.*?)\[/URL\])|(?:\[URL=([^\]]*)\](.*?)\[/URL\])|(?:\[COLOR=([^\]]*)\](.*?)\[/COLOR\]))",
        boost::regex::perl | boost::regex::icase | boost::regex::mod_s);
    return re;
}
const char* const kBasicFormat =
    R"((?1<b>\1</b>)(?2<i>\2</i>)(?3<u>\3</u>)(?4<a href="\4">\4</a>)(?5<a href="\5">\6</a>)(?7<font color="\7">\8</font>))";

const boost::regex& layoutExpression() {
    static const boost::regex re(
        R"((?:\[SIZE=([^\]]*)\](.*?)\[/SIZE\])|(?:\[LEFT\](.*?)\[/LEFT\])|(?:\[RIGHT\](.*?)\[/RIGHT\])|(?:\[CENTER\](.*?)\[/CENTER\]))",
        boost::regex::perl | boost::regex::icase | boost::regex::mod_s);
    return re;
}
const char* const kLayoutFormat =
    R"((?1<span style=" font-size\:\1pt;">\2</span>)(?3<div align="left">\3</div>)(?4<div align="right">\4</div>)(?5<div align="center">\5</div>))";

// Nested tags are converted one layer per pass until nothing changes.
std::string replaceUntilStable(const std::string& text, const boost::regex& re, const char* format) {
    std::string current = text;
    for (;;) {
        std::string next = boost::regex_replace(current, re, format, boost::format_all);
        if (next == current) return next;
        current.swap(next);
    }
}

struct ListTag {
    size_t length = 0;
    std::string open, close;
};

// Opening tag at pos (which holds "[LIST" in any case)? Fills tag when it is one.
bool listOpeningAt(const std::string& text, size_t pos, ListTag& tag) {
    const size_t after = pos + 5;
    if (after < text.size() && text[after] == ']') {
        tag = {6, "<ul>", "</ul>"};
        return true;
    }
    if (after + 2 < text.size() && text[after] == '=' && text[after + 2] == ']') {
        const char t = text[after + 1];
        if (t == '1' || t == 'A' || t == 'a' || t == 'I' || t == 'i') {
            tag = {8, std::string("<ol type=") + t + ">", "</ol>"};
            return true;
        }
    }
    return false;
}

}  // namespace

std::string convertBBCodeBasic(const std::string& text) { return replaceUntilStable(text, basicExpression(), kBasicFormat); }

std::string convertBBCodeLists(const std::string& input) {
    static const std::string kOpen = "[LIST";
    static const std::string kClose = "[/LIST]";
    std::string text = input;
    size_t search = 0;
    for (;;) {
        const std::string upper = toUpperCopy(text);
        if (search + 5 > text.size()) return text;
        const size_t start = upper.find(kOpen, search);
        if (start == std::string::npos) return text;
        ListTag tag;
        if (!listOpeningAt(text, start, tag)) {
            search = start + 1;
            continue;
        }
        const size_t contentStart = start + tag.length;
        size_t end = upper.find(kClose, contentStart);
        if (end == std::string::npos) return text;
        // Each nested opening tag before the current end claims one more closing tag.
        for (size_t k = upper.find(kOpen, contentStart); k != std::string::npos && k < end;
             k = upper.find(kOpen, k + 1)) {
            ListTag nested;
            if (!listOpeningAt(text, k, nested)) continue;
            const size_t further = upper.find(kClose, end + kClose.size());
            if (further != std::string::npos) end = further;
        }
        std::string content = text.substr(contentStart, end - contentStart);
        if (content.find("[*]") != std::string::npos)
            content = replaceAll("[*]", "<li>", content);
        else if (content.find("<li>") == std::string::npos)
            content.insert(0, "<li>");
        text = text.substr(0, start) + tag.open + content + tag.close + text.substr(end + kClose.size());
        search = 0;
    }
}

std::string convertBBCodeExtended(const std::string& text) {
    std::string result = convertBBCodeBasic(text);
    result = replaceUntilStable(result, layoutExpression(), kLayoutFormat);
    return convertBBCodeLists(result);
}
