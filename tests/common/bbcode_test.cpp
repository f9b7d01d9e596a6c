#include "common/bbcode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bbcode_reference.h"

namespace {

struct Case {
    std::string in;
    std::string out;
};

TEST(BBCode, Basic) {
    const std::vector<Case> cases = {
        {"[b]bold[/B]", "<b>bold</b>"},
        {"[B][I]x[/I][/B]", "<b><i>x</i></b>"},
        {"[u]x[/u]", "<u>x</u>"},
        {"[URL]x[/URL]", "<a href=\"x\">x</a>"},
        {"[url=a]b[/url]", "<a href=\"a\">b</a>"},
        {"[COLOR=red]x[/COLOR]", "<font color=\"red\">x</font>"},
        {"[b]a[/b] and [b]b[/b]", "<b>a</b> and <b>b</b>"},
        {"[b]multi\nline[/b]", "<b>multi\nline</b>"},
        // Lazy match ends at the first closing tag; the next pass takes the rest.
        {"[b]a[b]b[/b]c[/b]", "<b>a<b>b</b>c</b>"},
        {"[b]unclosed", "[b]unclosed"},
        {"a < b & c", "a < b & c"},
        {"[url=javascript:x]y[/url]", "<a href=\"javascript:x\">y</a>"},  // inserted as written
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(convertBBCodeBasic(c.in), c.out) << c.in;
}

TEST(BBCode, LayoutAndLists) {
    const std::vector<Case> cases = {
        {"[SIZE=12]x[/SIZE]", "<span style=\" font-size:12pt;\">x</span>"},
        {"[left]l[/left][RIGHT]r[/RIGHT][center]c[/center]",
         "<div align=\"left\">l</div><div align=\"right\">r</div><div align=\"center\">c</div>"},
        {"[LIST][*]a[*]b[/LIST]", "<ul><li>a<li>b</ul>"},
        {"[LIST]a[/LIST]", "<ul><li>a</ul>"},
        {"[LIST=1][*]x[/LIST]", "<ol type=1><li>x</ol>"},
        {"[list=a][*]x[/list]", "<ol type=a><li>x</ol>"},
        {"[LIST=A][*]x[/LIST]", "<ol type=A><li>x</ol>"},
        {"[LIST=I][*]x[/LIST]", "<ol type=I><li>x</ol>"},
        {"[LIST=i][*]x[/LIST]", "<ol type=i><li>x</ol>"},
        {"[LIST=b][*]x[/LIST]", "[LIST=b][*]x[/LIST]"},
        {"[LIST=1x][*]x[/LIST]", "[LIST=1x][*]x[/LIST]"},
        {"[LIST][*]a[LIST][*]b[/LIST][/LIST]", "<ul><li>a<ul><li>b</ul></ul>"},
        {"[LIST]a[/LIST][LIST]b", "<ul><li>a</ul>[LIST]b"},
        // A nested opening tag without its own closing tag: the outer list keeps the only one.
        {"[LIST]b[LIST]c[/LIST]", "<ul><li>b[LIST]c</ul>"},
        {"[LIST][LIST=q]a[/LIST]", "<ul><li>[LIST=q]a</ul>"},
        {"[LIST]", "[LIST]"},
        {"[LIS", "[LIS"},
        {"[b][LIST][*]x[/LIST][/b]", "<b><ul><li>x</ul></b>"},
        {"plain <p> & text", "plain <p> & text"},
    };
    for (const auto& c : cases) EXPECT_EQ(convertBBCodeExtended(c.in), c.out) << c.in;
}

// Printable form of a generated text for failure messages.
std::string shown(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c == '\n') out += "\\n";
        else if (c < 0x20 || c >= 0x7f) out += "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15];
        else out += static_cast<char>(c);
    }
    return out;
}

// Texts built from tag pieces, half-tags and the bytes the tag tests look at,
// so that unclosed, crossed, nested and valued tags all come up often. The
// second set holds only what the list conversion looks at, so that lists
// nest, cross and lose their closing tags in many ways.
const std::vector<std::string>& allPieces() {
    static const std::vector<std::string> pieces = {
        "[B]", "[b]", "[/B]", "[/b]", "[I]", "[/I]", "[/i]", "[U]", "[/u]", "[URL]", "[url]", "[/URL]", "[/Url]",
        "[URL=", "[Url=", "[COLOR=", "[color=", "[/COLOR]", "[SIZE=", "[/SIZE]", "[size=", "[LEFT]", "[/left]",
        "[RIGHT]", "[/RIGHT]", "[CENTER]", "[/center]", "[LIST]", "[list]", "[LIST=1]", "[list=a]", "[LIST=I]",
        "[LIST=b]", "[LIST=", "[/LIST]", "[/list]", "[*]", "<li>", "]", "[", "[/", "=", "1", "A", "i", "x", "yz",
        " ", "\n", std::string(1, '\0'), "\xe4", "[LIS", "T]", "B]", "URL]", "LIST]",
    };
    return pieces;
}
const std::vector<std::string>& listPieces() {
    static const std::vector<std::string> pieces = {
        "[LIST]", "[list]", "[LIST=1]", "[LIST=A]", "[list=a]", "[LIST=I]", "[LIST=i]", "[LIST=b]", "[LIST=",
        "[LIST", "[/LIST]", "[/list]", "[/LIST]", "[/LIST]", "[*]", "[*]", "<li>", "x", "]", "=1]", "[/", "LIST]",
    };
    return pieces;
}

std::string generatedText(std::mt19937& rng, const std::vector<std::string>& pieces) {
    const size_t count = rng() % 32;
    std::string text;
    for (size_t i = 0; i < count; ++i) text += pieces[rng() % pieces.size()];
    return text;
}

// The fast conversions against their literal form on many generated texts.
TEST(BBCode, SameResultAsRepeatedRegexReplacement) {
    std::mt19937 rng(20261221u);
    int reported = 0;
    for (int i = 0; i < 20000 && reported < 5; ++i) {
        const std::string text = generatedText(rng, i % 2 == 0 ? allPieces() : listPieces());
        const std::string basic = bbcode_reference::basic(text);
        const std::string lists = bbcode_reference::lists(text);
        const std::string extended = bbcode_reference::lists(bbcode_reference::layout(basic));
        const bool same = convertBBCodeBasic(text) == basic && convertBBCodeLists(text) == lists &&
                          convertBBCodeExtended(text) == extended;
        EXPECT_TRUE(same) << "text: " << shown(text) << "\nbasic: " << shown(basic) << "\nfast:  "
                          << shown(convertBBCodeBasic(text)) << "\nlists: " << shown(lists) << "\nfast:  "
                          << shown(convertBBCodeLists(text)) << "\nextended: " << shown(extended)
                          << "\nfast:     " << shown(convertBBCodeExtended(text));
        if (!same) ++reported;
    }
}

std::string repeated(const std::string& piece, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// Long hostile shapes: unclosed tags, deep nesting, values without their "]".
// The literal form is affordable at this length and sets the expected text.
TEST(BBCode, HostileTextsSameAsLiteralForm) {
    const std::vector<std::string> texts = {
        repeated("[B]", 600),
        repeated("[B][I][U][URL][COLOR=x]", 90),
        repeated("[URL=", 400),
        repeated("[URL=a]", 280),
        repeated("[B]", 250) + repeated("[/B]", 250),
        repeated("[B][I]", 120) + repeated("[/B]", 120) + repeated("[/I]", 120),
        repeated("[COLOR=[B]x[/B]", 60) + "]y" + repeated("[/COLOR]", 60),
        repeated("[SIZE=1][LEFT]", 70) + repeated("[/LEFT][/SIZE]", 70),
        repeated("[LIST]", 150) + repeated("[/LIST]", 150),
        repeated("[LIST=x]", 250),
        repeated("[LIST][*]a", 100) + repeated("[/LIST]", 90),
    };
    for (const std::string& text : texts) {
        EXPECT_EQ(convertBBCodeBasic(text), bbcode_reference::basic(text)) << text.substr(0, 40);
        EXPECT_EQ(convertBBCodeExtended(text), bbcode_reference::extended(text)) << text.substr(0, 40);
    }
}

// At 64 KiB the literal form takes minutes; these results follow from the
// rules directly. (Compared as booleans: a failure would print 64 KiB.)
TEST(BBCode, LongHostileTexts) {
    const size_t depth = 65536 / 7;
    EXPECT_TRUE(convertBBCodeBasic(repeated("[B]", depth) + repeated("[/B]", depth)) ==
                repeated("<b>", depth) + repeated("</b>", depth));
    for (const char* piece : {"[B]", "[URL=", "[COLOR=x]", "[LIST=x]", "[LIST]"}) {
        const std::string text = repeated(piece, 65536 / std::string(piece).size());
        EXPECT_TRUE(convertBBCodeExtended(text) == text) << piece;
    }
    // No list holds "[*]" or "<li>" of its own, so each gets one item marker.
    const size_t lists = 65536 / 13;
    EXPECT_TRUE(convertBBCodeLists(repeated("[LIST]", lists) + repeated("[/LIST]", lists)) ==
                repeated("<ul><li>", lists) + repeated("</ul>", lists));
}

// Each level of [URL]X[/URL] writes X twice. Below the growth bound the
// result is the literal one; a few hundred bytes of deep nesting would need
// terabytes, and then the basic tags are left as written.
TEST(BBCode, NestedLinksDoublingTheText) {
    const auto nested = [](int levels) { return repeated("[URL]", levels) + "x" + repeated("[/URL]", levels); };
    for (int levels : {1, 2, 3, 7}) EXPECT_EQ(convertBBCodeBasic(nested(levels)), bbcode_reference::basic(nested(levels)));
    EXPECT_EQ(convertBBCodeBasic(nested(2)), "<a href=\"<a href=\"x\">[URL]x</a>\">x\">[URL]x</a></a>");
    const std::string deep = nested(40);
    EXPECT_EQ(convertBBCodeBasic(deep), deep);
    // Only the doubling conversion gives up; layout and lists still apply.
    EXPECT_EQ(convertBBCodeExtended("[CENTER]" + deep + "[/CENTER][LIST]a[/LIST]"),
              "<div align=\"center\">" + deep + "</div><ul><li>a</ul>");
}

}  // namespace
