/*
 * Reads C++ sources as text, with regular expressions and brace counting, to find virtuals that
 * stay at a do-nothing default. Text is first stripped of comments and literal contents, then cut
 * into classes, and those into members. virtualsOf() does this for one header; unfilledDefaults()
 * does it for the whole tree, builds a table of derived classes and walks down from each interface
 * to collect the names declared below it. Classes are matched by unqualified name, and only the
 * compiled patterns are kept between calls.
 */
#include "seamdefaults.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace seamdefaults {

namespace {

// A file that cannot be opened gives an empty string, in which no class is found.
std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Comments go; string and character literals become empty so that braces
// inside them do not count.
std::string stripComments(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n') ++i;
            // The inner loop stops on the newline and the for loop then steps past it, so it is
            // written back here.
            out += '\n';
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            i += 2;
            while (i + 1 < text.size() && !(text[i] == '*' && text[i + 1] == '/')) ++i;
            ++i;
            out += ' ';
        } else if (c == '"' || c == '\'') {
            out += c;
            ++i;
            while (i < text.size() && text[i] != c) {
                // The character after a backslash is skipped too, so an escaped quote does not end
                // the literal.
                if (text[i] == '\\') ++i;
                ++i;
            }
            out += c;
        } else {
            out += c;
        }
    }
    return out;
}

// `open` must be the index of a '{', which brings the depth to 1. For "{a{}}" and 0 the result is
// 4; unbalanced text gives npos.
size_t matchingBrace(const std::string& text, size_t open) {
    int depth = 0;
    for (size_t i = open; i < text.size(); ++i) {
        if (text[i] == '{') ++depth;
        if (text[i] == '}' && --depth == 0) return i;
    }
    return std::string::npos;
}

std::string squeeze(const std::string& text) {
    std::string out;
    // The cast is needed because isspace() is undefined for negative values other than EOF, and
    // non-ASCII bytes are negative where char is signed.
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) out += c;
    return out;
}

// Squeezing frees the patterns from layout: `return -1;` becomes `return-1;` and matches the
// first, `found = false;` becomes `found=false;` and matches the second. The first pattern is
// optional as a whole, so an empty body matches as well.
bool isDoNothingBody(const std::string& body) {
    static const std::regex constant(
        R"(^(return(\{\}|-?[0-9]+|true|false|nullptr|QString\(\)|QStringList\(\)|QIcon\(\)|QByteArray\(\));)?$)");
    static const std::regex outLiteral(R"(^([A-Za-z_]\w*=(-?[0-9]+|true|false|nullptr|\{\});)+$)");
    const std::string s = squeeze(body);
    return std::regex_match(s, constant) || std::regex_match(s, outLiteral);
}

struct ClassBody {
    std::string name;
    std::vector<std::string> bases;
    std::string body;  // between the braces
};

std::vector<ClassBody> classesIn(const std::string& rawText) {
    const std::string text = stripComments(rawText);
    static const std::regex head(R"(\b(class|struct)\s+(\w+)\s*(final\s*)?(:\s*([^{;()]*))?\{)");
    std::vector<ClassBody> out;
    // The search resumes just after a head's opening brace, so a nested class also gets an entry
    // of its own.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), head); it != std::sregex_iterator(); ++it) {
        const auto& m = *it;
        const size_t open = static_cast<size_t>(m.position(0) + m.length(0) - 1);
        const size_t close = matchingBrace(text, open);
        if (close == std::string::npos) continue;
        ClassBody c;
        c.name = m[2].str();
        static const std::regex base(R"((public|protected|private)?\s*(virtual\s+)?([\w:]+)\s*(<[^>]*>)?)");
        const std::string baseList = m[5].str();
        for (auto b = std::sregex_iterator(baseList.begin(), baseList.end(), base); b != std::sregex_iterator(); ++b) {
            std::string name = (*b)[3].str();
            // `virtual public Base` first yields `public` as a name; skipping it lets the next
            // match give `Base`.
            if (name.empty() || name == "public" || name == "protected" || name == "private") continue;
            // `ns::Base` is cut to `Base`, because ClassBody::name holds no qualifier and the two
            // are compared later.
            const size_t colon = name.rfind("::");
            if (colon != std::string::npos) name = name.substr(colon + 2);
            c.bases.push_back(name);
        }
        c.body = text.substr(open + 1, close - open - 1);
        out.push_back(c);
    }
    return out;
}

// The members of a class body at its own level: each declaration with its
// inline body, if any.
struct Member {
    std::string declaration;
    std::string body;
    bool hasBody = false;
};

// Gathers text until a ';' or a '{' ends the declaration. The ';' after a nested type's closing
// brace adds a member with a blank declaration, for which memberName() returns an empty name.
// Access labels are cut out because isType() looks only at the start of a declaration.
std::vector<Member> membersOf(const std::string& body) {
    std::vector<Member> out;
    std::string current;
    static const std::regex label(R"(\b(public|protected|private|signals|slots|Q_SLOTS|Q_SIGNALS)\s*:(?!:))");
    for (size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c == ';') {
            out.push_back({std::regex_replace(current, label, " "), {}, false});
            current.clear();
        } else if (c == '{') {
            const size_t close = matchingBrace(body, i);
            if (close == std::string::npos) break;
            out.push_back({std::regex_replace(current, label, " "), body.substr(i + 1, close - i - 1), true});
            current.clear();
            // Jumping to the closing brace keeps the statements inside the body from being read as
            // members.
            i = close;
        } else {
            current += c;
        }
    }
    return out;
}

// Takes the word before the first parenthesis: `virtual void out(bool& found)` gives `out`. A
// destructor keeps its '~', by which virtualsOf() leaves it out.
std::string memberName(const std::string& declaration) {
    static const std::regex name(R"((~?\w+)\s*\()");
    std::smatch m;
    if (!std::regex_search(declaration, m, name)) return {};
    return m[1].str();
}

bool isType(const std::string& declaration) {
    static const std::regex type(R"(^\s*(class|struct|enum|union)\b)");
    return std::regex_search(declaration, type);
}

}  // namespace

std::map<std::string, std::vector<Virtual>> virtualsOf(const std::string& headerText) {
    std::map<std::string, std::vector<Virtual>> out;
    for (const ClassBody& c : classesIn(headerText)) {
        // This creates the entry even when the class turns out to have no virtuals, so its list
        // can be empty.
        std::vector<Virtual>& list = out[c.name];
        for (const Member& m : membersOf(c.body)) {
            if (isType(m.declaration)) continue;
            static const std::regex isVirtual(R"(\bvirtual\b)");
            if (!std::regex_search(m.declaration, isVirtual)) continue;
            const std::string name = memberName(m.declaration);
            if (name.empty() || name[0] == '~') continue;
            list.push_back({name, m.hasBody && isDoNothingBody(m.body)});
        }
    }
    return out;
}

std::vector<std::string> seamHeaders(const fs::path& root) {
    std::vector<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".h") continue;
        const std::string relative = fs::relative(entry.path(), root).generic_string();
        const std::string name = entry.path().filename().string();
        // The added slash lets a folder directly below the root match: `seams/a.h` is searched as
        // `/seams/a.h`.
        if (name.find("seam") != std::string::npos || ("/" + relative).find("/seams/") != std::string::npos)
            out.push_back(relative);
    }
    // Directory iteration has no specified order; sorting makes the result repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

std::set<std::string> unfilledDefaults(const fs::path& root, const std::vector<std::string>& headers) {
    // Every class of the program with its bases and overrides; stand-ins
    // (named so) are not real classes.
    struct Known {
        std::vector<std::string> bases;
        std::set<std::string> overrides;
    };
    // A multimap, so that classes sharing a name in different files each keep their bases and
    // overrides.
    std::multimap<std::string, Known> classes;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        const std::string ext = entry.path().extension().string();
        if (ext != ".h" && ext != ".cpp") continue;
        for (const ClassBody& c : classesIn(readFile(entry.path()))) {
            if (c.bases.empty() || c.name.find("StandIn") != std::string::npos) continue;
            Known k;
            k.bases = c.bases;
            for (const Member& m : membersOf(c.body)) {
                static const std::regex isStatic(R"(\bstatic\b)");
                if (isType(m.declaration) || std::regex_search(m.declaration, isStatic)) continue;
                const std::string name = memberName(m.declaration);
                if (!name.empty()) k.overrides.insert(name);
            }
            classes.emplace(c.name, k);
        }
    }
    // The names some real class below `iface` overrides.
    const auto filledBelow = [&](const std::string& iface) {
        std::set<std::string> filled;
        std::set<std::string> seen;
        std::vector<std::string> pending{iface};
        while (!pending.empty()) {
            const std::string base = pending.back();
            pending.pop_back();
            for (const auto& [name, k] : classes) {
                bool derives = false;
                for (const std::string& b : k.bases) derives = derives || b == base;
                if (!derives) continue;
                filled.insert(k.overrides.begin(), k.overrides.end());
                // A class reached by several paths is queued once, which also ends the walk if
                // names form a cycle.
                if (seen.insert(name).second) pending.push_back(name);
            }
        }
        return filled;
    };
    std::set<std::string> out;
    for (const std::string& header : headers) {
        for (const auto& [iface, virtuals] : virtualsOf(readFile(root / header))) {
            const std::set<std::string> filled = filledBelow(iface);
            for (const Virtual& v : virtuals)
                if (v.doNothing && !filled.count(v.name)) out.insert(iface + "::" + v.name);
        }
    }
    return out;
}

}  // namespace seamdefaults
