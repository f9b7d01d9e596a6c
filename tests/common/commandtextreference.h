// The escaping rule written out one character at a time, as the reference
// the fast escaping paths are compared with.
#pragma once

#include <string>

namespace commandtextreference {

inline std::string referenceEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '/': out += "\\/"; break;
            case ' ': out += "\\s"; break;
            case '|': out += "\\p"; break;
            case '\a': out += "\\a"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\v': out += "\\v"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace commandtextreference
