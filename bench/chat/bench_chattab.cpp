// The chat tab's cost against bare Qt text classes, printed as
// "ratio <name> <value>" (time / baseline):
// - 10,000 chat lines through ChatTab::appendMessage (BBCode, emoticons,
//   markers, the reader's position) and then painted into a QImage, against
//   the same texts appended to a bare QTextDocument with the same block
//   limit and painted alike;
// - one line appended to a tab that holds its 1,000-line limit, against a
//   bare QTextEdit at the same limit.

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>

#include <cstdio>
#include <memory>

#include "../benchratio.h"
#include "chattab.h"
#include "chattabfixture.h"

namespace {

constexpr int kLines = 10000;
constexpr int kLimit = 1000;

chattest::Environment* g_env = nullptr;
ChatSettings g_settings;

QString message(int i) {
    return QStringLiteral("line %1 with [b]bold[/b], [color=#c00000]colour[/color] and a smile :) &amp; more text").arg(i);
}
const QString kSender = QStringLiteral("<a href=\"client://9/otherUID~Friend\">Friend</a>");

void paintInto(QTextDocument* doc) {
    QImage image(600, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    doc->setTextWidth(600);
    doc->drawContents(&painter, QRectF(0, 0, 600, 400));
}

void BM_ChatTabLines(benchmark::State& state) {
    for (auto _ : state) {
        ChatTab tab(chattest::specifier(TextMessageTarget_CHANNEL, 5), &g_settings, nullptr);
        tab.resize(600, 400);
        for (int i = 0; i < kLines; ++i) tab.appendMessage(message(i), 17, kSender, QStringLiteral("Friend"));
        paintInto(tab.document());
        benchmark::DoNotOptimize(tab.document()->blockCount());
    }
}

void BM_BareDocumentLines(benchmark::State& state) {
    for (auto _ : state) {
        QTextDocument doc;
        doc.setMaximumBlockCount(kLimit);
        QTextCursor cursor(&doc);
        for (int i = 0; i < kLines; ++i) {
            if (i > 0) cursor.insertBlock();
            cursor.insertHtml(QStringLiteral("&lt;12:34:56&gt; Friend: ") + message(i));
        }
        paintInto(&doc);
        benchmark::DoNotOptimize(doc.blockCount());
    }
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
QString g_renderedLine;

void BM_BareEditAppendHtmlAtLimit(benchmark::State& state) {
    for (auto _ : state) g_bareHtmlEdit->append(g_renderedLine);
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
    g_fullTab->resize(600, 400);
    for (int i = 0; i < kLimit; ++i) g_fullTab->appendMessage(message(i), 17, kSender, QStringLiteral("Friend"));
    g_bareEdit = std::make_unique<QTextEdit>();
    g_bareEdit->resize(600, 400);
    g_bareEdit->document()->setMaximumBlockCount(kLimit);
    for (int i = 0; i < kLimit; ++i) g_bareEdit->append(message(i));

    {
        ChatSettings logging = g_settings;
        logging.m_logChannelChats = true;
        ChatTab scratch(chattest::specifier(TextMessageTarget_CHANNEL, 5), &logging, nullptr);
        scratch.appendMessage(message(1), 17, kSender, QStringLiteral("Friend"));
        g_renderedLine = chattest::lastLine(env.chatsFolder() + QStringLiteral("/channel.html"));
        scratch.closeLogFiles();
    }
    g_bareHtmlEdit = std::make_unique<QTextEdit>();
    g_bareHtmlEdit->resize(600, 400);
    g_bareHtmlEdit->document()->setDefaultStyleSheet(g_fullTab->document()->defaultStyleSheet());
    g_bareHtmlEdit->document()->setMaximumBlockCount(kLimit);
    for (int i = 0; i < kLimit; ++i) g_bareHtmlEdit->append(g_renderedLine);
    benchmark::RegisterBenchmark("bare_textedit_append_html_at_limit", BM_BareEditAppendHtmlAtLimit)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("chattab_10000_lines_painted", BM_ChatTabLines)->Unit(benchmark::kMillisecond)->Iterations(2);
    benchmark::RegisterBenchmark("bare_document_10000_lines_painted", BM_BareDocumentLines)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
    benchmark::RegisterBenchmark("chattab_append_at_limit", BM_ChatTabAppendAtLimit)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("bare_textedit_append_at_limit", BM_BareEditAppendAtLimit)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    SecondsRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ratio = [&](const char* name, const char* mine, const char* base) {
        const double b = reporter.times[base];
        if (b > 0) std::printf("ratio %s %.2f\n", name, reporter.times[mine] / b);
    };
    ratio("chattab_10000_lines_painted_vs_bare_qtextdocument", "chattab_10000_lines_painted/iterations:2",
          "bare_document_10000_lines_painted/iterations:2");
    ratio("chattab_append_at_1000_line_limit_vs_bare_qtextedit", "chattab_append_at_limit", "bare_textedit_append_at_limit");
    ratio("chattab_append_at_1000_line_limit_vs_bare_qtextedit_same_html", "chattab_append_at_limit",
          "bare_textedit_append_html_at_limit");
    g_fullTab.reset();
    g_bareHtmlEdit.reset();
    g_bareEdit.reset();
    return 0;
}
