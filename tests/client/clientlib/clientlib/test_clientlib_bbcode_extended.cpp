// The extended BBCode converter through the public C header: the tags of the
// plain converter, then sizes, alignment and lists, with the buffer handed
// out to the caller.
#include <gtest/gtest.h>

#include <string>

#include <vmxclient/vmxclient.h>

namespace {

// The name becomes the last part of the test's name, so it must be unique in the list and consist
// of letters, digits and underscores.
struct Case {
    const char* name;
    const char* bbcode;
    const char* html;
};

class ExtendedBBCode : public ::testing::TestWithParam<Case> {};

TEST_P(ExtendedBBCode, ConvertsToTheExpectedHtml) {
    char* html = nullptr;
    ASSERT_EQ(vmxclient_bbcodeToHtmlExtended(GetParam().bbcode, &html), 0u);
    // Asserts, so that a missing buffer ends the test before it is compared and freed.
    ASSERT_NE(html, nullptr);
    EXPECT_STREQ(html, GetParam().html);
    // The buffer belongs to the caller and goes back through the library's own release call, whose
    // result is tested too.
    EXPECT_EQ(vmxclient_freeMemory(html), 0u);
}

// The size is carried over with its sign, +2 giving +2pt and 12 giving 12pt. Each [*] opens an li
// that is not closed, and tags without an end tag come out unchanged.
INSTANTIATE_TEST_SUITE_P(
    Tags, ExtendedBBCode,
    ::testing::Values(
        Case{"plain", "no tags", "no tags"},
        Case{"basic_tags_too", "[b]x[/b] [URL=a]t[/URL]", "<b>x</b> <a href=\"a\">t</a>"},
        Case{"relative_size", "[SIZE=+2]big[/SIZE]", "<span style=\" font-size:+2pt;\">big</span>"},
        Case{"absolute_size_any_case", "[size=12]x[/size]", "<span style=\" font-size:12pt;\">x</span>"},
        Case{"centre", "[CENTER]c[/CENTER]", "<div align=\"center\">c</div>"},
        Case{"left_and_right", "[LEFT]l[/LEFT][RIGHT]r[/RIGHT]",
             "<div align=\"left\">l</div><div align=\"right\">r</div>"},
        Case{"nested_layout_and_tags", "[CENTER][SIZE=-1][B]x[/B][/SIZE][/CENTER]",
             "<div align=\"center\"><span style=\" font-size:-1pt;\"><b>x</b></span></div>"},
        Case{"bullet_list", "[LIST][*]a[*]b[/LIST]", "<ul><li>a<li>b</ul>"},
        Case{"ordered_list", "[LIST=a][*]a[/LIST]", "<ol type=a><li>a</ol>"},
        Case{"unclosed_stays", "[SIZE=3]x [CENTER]y", "[SIZE=3]x [CENTER]y"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(ExtendedBBCodeArguments, RefusesNullPointersAndLeavesTheResultAlone) {
    // A marker that is never dereferenced: if the refused call wrote anything to the result, even
    // NULL, the comparison below would fail.
    char* html = reinterpret_cast<char*>(0x1);
    EXPECT_EQ(vmxclient_bbcodeToHtmlExtended(nullptr, &html), 0x0602u);
    EXPECT_EQ(html, reinterpret_cast<char*>(0x1));
    EXPECT_EQ(vmxclient_bbcodeToHtmlExtended("x", nullptr), 0x0602u);
}

// Shows the border between the converters: only the inner [B] is turned into HTML here.
TEST(ExtendedBBCodeArguments, PlainConverterLeavesLayoutTagsAlone) {
    char* html = nullptr;
    ASSERT_EQ(vmxclient_bbcodeTagsToHtml("[CENTER][B]x[/B][/CENTER]", &html), 0u);
    EXPECT_STREQ(html, "[CENTER]<b>x</b>[/CENTER]");
    vmxclient_freeMemory(html);
}

}  // namespace
