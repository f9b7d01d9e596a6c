#include "common/bbcode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
