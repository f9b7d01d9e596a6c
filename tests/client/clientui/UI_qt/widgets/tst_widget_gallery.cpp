// Runs the widget gallery on this test's X server: its layout checks pass
// and it leaves a screenshot.

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTest>

// Runs the gallery as a child process and judges it from outside: first by how it exits, then by
// the picture it leaves behind.
class TestWidgetGallery : public QObject {
    Q_OBJECT

private slots:
    void galleryLayoutHolds() {
        const QString program = qEnvironmentVariable("VMX_WIDGET_GALLERY");
        // An unset variable gives a skip, not a failure.
        if (program.isEmpty())
            QSKIP("VMX_WIDGET_GALLERY is not set");
        QProcess gallery;
        gallery.setProcessChannelMode(QProcess::ForwardedChannels);
        gallery.start(program, {});
        QVERIFY(gallery.waitForStarted());
        // Exit status and code mean something only after the process has ended, so this wait of up
        // to two minutes comes first.
        QVERIFY(gallery.waitForFinished(120000));
        QCOMPARE(gallery.exitStatus(), QProcess::NormalExit);
        QCOMPARE(gallery.exitCode(), 0);
        // The child inherits the environment and builds its path from the same variable, so both
        // sides must keep the same folder and file name.
        const QString shot = qEnvironmentVariable("VMX_BINARY_DIR") + QStringLiteral("/screenshots/widget-gallery.png");
        QVERIFY(QFileInfo::exists(shot));
        // A file can exist and still be no picture; QImage is null when decoding fails.
        QVERIFY(!QImage(shot).isNull());
    }
};

QTEST_GUILESS_MAIN(TestWidgetGallery)
#include "tst_widget_gallery.moc"
