// Another program's clipboard under a real X server: a second process (this
// test binary re-run with --own-clipboard) owns the X clipboard with plain
// text, with Qt 6.4's own rich-text export, with a hand-written HTML page
// fragment of another program and with other rich formats. The chat input
// pastes it as plain text, the clipboard watcher never rewrites what the
// other program owns, and the other program exits cleanly.

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTest>
#include <QTextEdit>

#include <cstdio>
#include <unistd.h>

#include "chatlineedit.h"
#include "copyandpaste.h"

namespace {

// What each kind of other program puts on the clipboard.
const QString kPlain = QStringLiteral("another program: a\tb  c <b>not bold</b> &amp; done");
const QString kQtSource = QStringLiteral(
    "<p><b>bold</b> and <span style=\"color:#ff0000;\">red</span>&nbsp;&amp; "
    "<a href=\"mailto:me@example.org\">me@example.org</a></p><p>second</p>");
// A browser-like fragment: markers, styles, an image of a local file.
const QString kForeignHtml = QStringLiteral(
    "<html><body><!--StartFragment--><b style=\"color:red\">Hello</b>&nbsp;<img src=\"file:///etc/passwd\">"
    "<span style=\"font-weight:700\">world</span><!--EndFragment--></body></html>");
const QString kForeignHtmlText = QStringLiteral("Hello world");
const QByteArray kMarkdown = QByteArrayLiteral("**bold** and _italic_");

QMimeData* mimeDataOf(const QByteArray& kind) {
    auto* data = new QMimeData;
    if (kind == "text") {
        data->setText(kPlain);
    } else if (kind == "browser-html") {
        data->setHtml(kForeignHtml);
        data->setText(kForeignHtmlText);
    } else if (kind == "html-only") {
        data->setHtml(kForeignHtml);
    } else if (kind == "markdown-first") {
        data->setData(QStringLiteral("text/markdown"), kMarkdown);
        data->setText(QString::fromUtf8(kMarkdown));
    }
    return data;
}

// The other program: owns the clipboard until its standard input says
// "quit" or closes, then exits 0.
int ownClipboard(int argc, char** argv) {
    QApplication app(argc, argv);
    const QByteArray kind = argv[2];
    QTextEdit view;
    if (kind == "qt-export") {
        // Qt's own copy out of a rich-text view, as another Qt program makes it.
        view.setHtml(kQtSource);
        view.selectAll();
        view.copy();
    } else {
        QApplication::clipboard()->setMimeData(mimeDataOf(kind));
    }
    if (!QTest::qWaitFor([] { return QApplication::clipboard()->ownsClipboard(); }, 30000)) return 2;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&input] {
        char buffer[64];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0 || QByteArray(buffer, int(n)).contains("quit")) {
            input.setEnabled(false);
            QApplication::quit();
        }
    });
    std::puts("owned");
    std::fflush(stdout);
    return app.exec();
}

}  // namespace

class TestForeignClipboard : public QObject {
    Q_OBJECT

private slots:
    void pastedAsPlainText_data();
    void pastedAsPlainText();
};

void TestForeignClipboard::pastedAsPlainText_data() {
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<bool>("offersHtml");
    QTest::newRow("plain text") << QByteArray("text") << kPlain << false;
    QTest::newRow("Qt 6.4's own export") << QByteArray("qt-export")
                                         << QStringLiteral("bold and red & me@example.org\nsecond") << true;
    QTest::newRow("another program's HTML with its text") << QByteArray("browser-html") << kForeignHtmlText << true;
    QTest::newRow("HTML without a text form") << QByteArray("html-only") << kForeignHtmlText << true;
    QTest::newRow("markdown offered first") << QByteArray("markdown-first") << QString::fromUtf8(kMarkdown) << false;
}

void TestForeignClipboard::pastedAsPlainText() {
    QFETCH(QByteArray, kind);
    QFETCH(QString, pasted);
    QFETCH(bool, offersHtml);

    CopyAndPaste watcher;  // as the program runs it: must leave this alone
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->setText(QStringLiteral("ours first"));
    QVERIFY(clipboard->ownsClipboard());
    QSignalSpy changed(clipboard, &QClipboard::changed);

    QProcess other;
    other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--own-clipboard"), QString::fromLatin1(kind)});
    QVERIFY(other.waitForStarted(30000));
    QVERIFY(QTest::qWaitFor([&] { return other.canReadLine() || other.state() == QProcess::NotRunning; }, 60000));
    QCOMPARE(other.readLine().trimmed(), QByteArray("owned"));

    // The change reached this process (and its watcher) and we no longer
    // own the clipboard.
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (const QList<QVariant>& args : changed)
                if (args.at(0).value<QClipboard::Mode>() == QClipboard::Clipboard) return true;
            return false;
        },
        30000));
    // Our own setText above may be the change seen first: the other
    // program's ownership arrives on its own.
    QVERIFY(QTest::qWaitFor([&] { return !clipboard->ownsClipboard(); }, 30000));

    ChatLineEdit input(nullptr);
    input.show();
    input.paste();
    // The input takes the text form as it is, or the HTML's text when the
    // other program offers no text form; a markdown form is never parsed.
    QCOMPARE(input.toPlainText(), pasted);
    // Taken as plain text: no bold, no image of a local file in the input.
    QVERIFY(!input.toHtml().contains(QStringLiteral("font-weight:700")));
    QVERIFY(!input.toHtml().contains(QStringLiteral("<img")));

    // The other program's content is untouched by the watcher.
    QVERIFY(!clipboard->ownsClipboard());
    QCOMPARE(clipboard->mimeData()->hasHtml(), offersHtml);
    if (kind == "browser-html" || kind == "html-only")
        QCOMPARE(clipboard->mimeData()->html(), kForeignHtml);

    other.write("quit\n");
    other.closeWriteChannel();
    QVERIFY(other.waitForFinished(60000));
    QCOMPARE(other.exitStatus(), QProcess::NormalExit);
    QCOMPARE(other.exitCode(), 0);
}

int main(int argc, char** argv) {
    if (argc >= 3 && qstrcmp(argv[1], "--own-clipboard") == 0) return ownClipboard(argc, argv);
    QApplication app(argc, argv);
    TestForeignClipboard test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_copyandpaste_foreign.moc"
