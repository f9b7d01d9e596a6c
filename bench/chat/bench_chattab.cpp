// The chat tab's cost against bare Qt text classes, printed as
// "ratio <name> <value>" (time / baseline):
// - 10,000 chat lines through ChatTab::appendMessage (BBCode, emoticons,
//   markers, the reader's position) and then painted into a QImage, against
//   the same texts appended to a bare QTextDocument with the same block
//   limit and painted alike, and against the tab's own finished paragraphs
//   appended alike;
// - one line appended to a tab that holds its 1,000-line limit, against a
//   bare QTextEdit at the same limit (fed plain text, and fed the tab's own
//   finished paragraphs).
// - one line of 5,000 nested "[b]" tags from a hostile sender, against a
//   line of the same 5,000 tag pairs one after another (the tab bounds the
//   nesting it hands to Qt, whose style resolution grows with its square).
// Every baseline is laid out at the tab's width while lines arrive: a
// widget that was never shown lays its document out at no width at all,
// which is several times cheaper than any view a user sees.

#include <QApplication>
#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>

#include <cstdio>
#include <functional>
#include <memory>

#include "../benchratio.h"
#include "chattab.h"
#include "chattabfixture.h"

namespace {

constexpr int kLines = 10000;
constexpr int kLimit = 1000;
constexpr int kWidth = 600;
constexpr int kHeight = 400;

chattest::Environment* g_env = nullptr;
ChatSettings g_settings;

QString message(int i) {
    return QStringLiteral("line %1 with [b]bold[/b], [color=#c00000]colour[/color] and a smile :) &amp; more text").arg(i);
}
const QString kSender = QStringLiteral("<a href=\"client://9/otherUID~Friend\">Friend</a>");

// The width the tab lays its lines out at (its viewport's).
qreal g_tabTextWidth = kWidth;

void paintInto(QTextDocument* doc) {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    doc->drawContents(&painter, QRectF(0, 0, kWidth, kHeight));
}

// A bare edit as big as the tab, its document laid out at the tab's width.
std::unique_ptr<QTextEdit> bareEdit() {
    auto edit = std::make_unique<QTextEdit>();
    edit->resize(kWidth, kHeight);
    edit->document()->setTextWidth(g_tabTextWidth);
    edit->document()->setMaximumBlockCount(kLimit);
    return edit;
}

void BM_ChatTabLines(benchmark::State& state) {
    for (auto _ : state) {
        ChatTab tab(chattest::specifier(TextMessageTarget_CHANNEL, 5), &g_settings, nullptr);
        tab.resize(kWidth, kHeight);
        for (int i = 0; i < kLines; ++i) tab.appendMessage(message(i), 17, kSender, QStringLiteral("Friend"));
        paintInto(tab.document());
        benchmark::DoNotOptimize(tab.document()->blockCount());
    }
}

// The tab's own finished paragraph of message(i).
QString g_renderedLine;
QString renderedLine(int i) {
    QString line = g_renderedLine;
    return line.replace(QStringLiteral("line 1 "), QStringLiteral("line %1 ").arg(i));
}

// A bare document as a view holds it: laid out at the tab's width as lines
// arrive (a document nobody asked for its layout lays out nothing until it
// is painted).
void appendToBareDocument(const std::function<QString(int)>& html) {
    QTextDocument doc;
    doc.setTextWidth(g_tabTextWidth);
    doc.setMaximumBlockCount(kLimit);
    doc.documentLayout();
    QTextCursor cursor(&doc);
    for (int i = 0; i < kLines; ++i) {
        if (i > 0) cursor.insertBlock();
        cursor.insertHtml(html(i));
    }
    paintInto(&doc);
    benchmark::DoNotOptimize(doc.blockCount());
}

void BM_BareDocumentLines(benchmark::State& state) {
    for (auto _ : state) appendToBareDocument([](int i) { return QStringLiteral("&lt;12:34:56&gt; Friend: ") + message(i); });
}

// The same with the tab's finished paragraphs (time stamp, sender link,
// marker and emoticon images, classes): what Qt's rich text costs without
// the tab's work.
void BM_BareDocumentHtmlLines(benchmark::State& state) {
    for (auto _ : state) appendToBareDocument(renderedLine);
}

std::unique_ptr<ChatTab> g_fullTab;
std::unique_ptr<QTextEdit> g_bareEdit;

void BM_ChatTabAppendAtLimit(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) g_fullTab->appendMessage(message(++i), 17, kSender, QStringLiteral("Friend"));
}

void BM_BareEditAppendAtLimit(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) g_bareEdit->append(QStringLiteral("&lt;12:34:56&gt; Friend: ") + message(++i));
}

// The bare edit fed the tab's own finished paragraphs: what Qt's HTML costs
// without the tab's work.
std::unique_ptr<QTextEdit> g_bareHtmlEdit;

void BM_BareEditAppendHtmlAtLimit(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) g_bareHtmlEdit->append(renderedLine(++i));
}

constexpr int kTagPairs = 5000;
std::unique_ptr<ChatTab> g_hostileTab;

void appendToHostileTab(benchmark::State& state, const QString& line) {
    for (auto _ : state) g_hostileTab->appendMessage(line, 17, kSender, QStringLiteral("Friend"));
}
void BM_ChatTabNestedLine(benchmark::State& state) {
    appendToHostileTab(state, QStringLiteral("[b]").repeated(kTagPairs) + QStringLiteral("deep") +
                                  QStringLiteral("[/b]").repeated(kTagPairs));
}
void BM_ChatTabSiblingLine(benchmark::State& state) {
    appendToHostileTab(state, QStringLiteral("[b]x[/b]").repeated(kTagPairs));
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    chattest::Environment env;
    env.install();
    g_env = &env;
    g_settings.m_maxLines = kLimit;
    // Logging is a file write per line: measured apart from rendering.
    g_settings.m_logChannelChats = false;
    g_settings.m_reloadChannelChats = false;

    g_fullTab = std::make_unique<ChatTab>(chattest::specifier(TextMessageTarget_CHANNEL, 5), &g_settings, nullptr);
    g_fullTab->resize(kWidth, kHeight);
    for (int i = 0; i < kLimit; ++i) g_fullTab->appendMessage(message(i), 17, kSender, QStringLiteral("Friend"));
    g_tabTextWidth = g_fullTab->document()->textWidth();
    g_bareEdit = bareEdit();
    for (int i = 0; i < kLimit; ++i) g_bareEdit->append(message(i));

    {
        ChatSettings logging = g_settings;
        logging.m_logChannelChats = true;
        ChatTab scratch(chattest::specifier(TextMessageTarget_CHANNEL, 5), &logging, nullptr);
        scratch.appendMessage(message(1), 17, kSender, QStringLiteral("Friend"));
        g_renderedLine = chattest::lastLine(env.chatsFolder() + QStringLiteral("/channel.html"));
        scratch.closeLogFiles();
    }
    g_bareHtmlEdit = bareEdit();
    g_bareHtmlEdit->document()->setDefaultStyleSheet(g_fullTab->document()->defaultStyleSheet());
    for (int i = 0; i < kLimit; ++i) g_bareHtmlEdit->append(renderedLine(i));
    benchmark::RegisterBenchmark("bare_textedit_append_html_at_limit", BM_BareEditAppendHtmlAtLimit)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("chattab_10000_lines_painted", BM_ChatTabLines)->Unit(benchmark::kMillisecond)->Iterations(2);
    benchmark::RegisterBenchmark("bare_document_10000_html_lines_painted", BM_BareDocumentHtmlLines)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
    benchmark::RegisterBenchmark("bare_document_10000_lines_painted", BM_BareDocumentLines)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
    benchmark::RegisterBenchmark("chattab_append_at_limit", BM_ChatTabAppendAtLimit)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("bare_textedit_append_at_limit", BM_BareEditAppendAtLimit)->Unit(benchmark::kMicrosecond);
    g_hostileTab = std::make_unique<ChatTab>(chattest::specifier(TextMessageTarget_CHANNEL, 5), &g_settings, nullptr);
    g_hostileTab->resize(kWidth, kHeight);
    benchmark::RegisterBenchmark("chattab_nested_line", BM_ChatTabNestedLine)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("chattab_sibling_line", BM_ChatTabSiblingLine)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    SecondsRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ratio = [&](const char* name, const char* mine, const char* base) {
        const double b = reporter.times[base];
        if (b > 0) std::printf("ratio %s %.2f\n", name, reporter.times[mine] / b);
    };
    ratio("chattab_10000_lines_painted_vs_bare_qtextdocument", "chattab_10000_lines_painted/iterations:2",
          "bare_document_10000_lines_painted/iterations:2");
    ratio("chattab_10000_lines_painted_vs_bare_qtextdocument_same_html", "chattab_10000_lines_painted/iterations:2",
          "bare_document_10000_html_lines_painted/iterations:2");
    ratio("chattab_append_at_1000_line_limit_vs_bare_qtextedit", "chattab_append_at_limit", "bare_textedit_append_at_limit");
    ratio("chattab_append_at_1000_line_limit_vs_bare_qtextedit_same_html", "chattab_append_at_limit",
          "bare_textedit_append_html_at_limit");
    ratio("chattab_5000_nested_tags_vs_5000_sibling_tags", "chattab_nested_line", "chattab_sibling_line");
    g_hostileTab.reset();
    g_fullTab.reset();
    g_bareHtmlEdit.reset();
    g_bareEdit.reset();
    return 0;
}
