// The description window against the tab's real info frame: the BBCode
// buttons, Cancel and Apply, the preview and the way back from it, and a
// channel the server deletes while the window is open.
#include <QDir>
#include <QPushButton>
#include <QTextCursor>
#include <QToolButton>
#include <QtTest>

#include "admin/channeldescriptionedittearoffwidget.h"
#include "admin/channeledithelpers.h"
#include "channeldialogfixture.h"
#include "infoframepanel.h"
#include "serverview/seams/svservertabs.h"

using namespace channeldialog;

namespace {

class FrameTabs : public SvServerTabs {
public:
    SvInfoFrame* makeInfoFrame(uint64 scHandlerID, QWidget* parent) override
    {
        return InfoFramePanel::create(scHandlerID, parent);
    }
};

QPushButton* button(QDialogButtonBox* box, const QString& text)
{
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text) return qobject_cast<QPushButton*>(b);
    return nullptr;
}

}  // namespace

class TestChannelDescriptionWindow : public QObject {
    Q_OBJECT
private:
    Fixture f;
    HostDouble host;
    CreateChannelDialog* dialog = nullptr;
    ChannelDescriptionEditTearOffWidget* window = nullptr;
    // The dialog's editor, wherever it is lent to.
    QPointer<ChannelDescTextEdit> lent;
    ChannelDescTextEdit* editor() const { return lent.data(); }
    // The dialog of channel `id`, its editor torn off into the window.
    bool tearOff(uint64 id)
    {
        f.selectChannel(id);
        dialog = f.openEdit(id);
        if (dialog == nullptr) return false;
        lent = dialog->findChild<ChannelDescTextEdit*>("descriptionTextEdit");
        dialog->show();
        editor()->setPlainText("hello");
        dialog->findChild<QToolButton*>("descEditButton")->click();
        window = ChannelDescriptionEditTearOffWidget::findTearOffWidget(f.handler(), id);
        return window != nullptr;
    }

private slots:
    void initTestCase()
    {
        liveview::Process::get();
        f.serverTabs = std::make_shared<FrameTabs>();
        QVERIFY(f.connect());
        QVERIFY(qobject_cast<InfoFramePanel*>(f.view()->infoFrame()) != nullptr);
    }
    void cleanup()
    {
        f.closeDialogs();
        QTest::qWait(50);  // windows deleted later go now
        dialog = nullptr;
        window = nullptr;
    }

    void tornOffAndHatched()
    {
        QVERIFY(tearOff(liveview::kOther));
        QVERIFY(dialog->isHidden());
        QVERIFY(window->isVisible());
        QCOMPARE(window->textEdit(), editor());
        QVERIFY(window->isAncestorOf(editor()));
        // A picture for review under <build>/screenshots.
        const QString folder = qEnvironmentVariable("VMX_BINARY_DIR", QDir::tempPath()) + "/screenshots";
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(window->grab().save(folder + "/channel-description.png"));
        // The empty place in the dialog is hatched: a sparse dot pattern,
        // so within each 8 x 8 cell a few pixels differ from the rest.
        QWidget* place = dialog->findChild<QWidget*>("descWidget");
        const QImage image = place->grab().toImage();
        QVERIFY(image.width() >= 16 && image.height() >= 16);
        const QRgb ground = image.pixel(0, 0);
        for (int cell = 0; cell < 2; ++cell) {
            int dots = 0;
            for (int y = 0; y < 8; ++y)
                for (int x = 8 * cell; x < 8 * cell + 8; ++x)
                    if (image.pixel(x, y) != ground) ++dots;
            QVERIFY2(dots > 0 && dots < 32, qPrintable(QString::number(dots)));
        }
        // The dialog's button closes the window and takes the editor back.
        dialog->findChild<QToolButton*>("descEditButton")->click();
        QTRY_VERIFY(dialog->findChild<QWidget*>("descWidget")->isAncestorOf(editor()));
        QVERIFY(!dialog->isHidden());
    }

    void tagButtons()
    {
        QVERIFY(tearOff(liveview::kOther));
        ChannelDescTextEdit* edit = editor();
        edit->selectAll();
        window->findChild<QToolButton*>("boldButton")->click();
        QCOMPARE(edit->toPlainText(), QStringLiteral("[B]hello[/B]"));
        QCOMPARE(edit->textCursor().position(), 8);
        edit->clear();
        window->findChild<QToolButton*>("italicButton")->click();
        QCOMPARE(edit->toPlainText(), QStringLiteral("[I][/I]"));
        QCOMPARE(edit->textCursor().position(), 3);
        edit->setPlainText("x");
        edit->selectAll();
        host.answer = QColor(255, 0, 0);
        window->findChild<QToolButton*>("colorButton")->click();
        QCOMPARE(edit->toPlainText(), QStringLiteral("[COLOR=#ff0000]x[/COLOR]"));
        // A cancelled colour dialog changes nothing.
        host.answer = QColor();
        window->findChild<QToolButton*>("colorButton")->click();
        QCOMPARE(edit->toPlainText(), QStringLiteral("[COLOR=#ff0000]x[/COLOR]"));
    }

    void cancelRestoresApplyKeeps()
    {
        QVERIFY(tearOff(liveview::kOther));
        editor()->setPlainText("changed");
        auto* box = window->findChild<QDialogButtonBox*>("buttonBox");
        box->button(QDialogButtonBox::Cancel)->click();
        QTRY_VERIFY(dialog->findChild<QWidget*>("descWidget")->isAncestorOf(editor()));
        QCOMPARE(editor()->toPlainText(), QStringLiteral("hello"));
        QVERIFY(!dialog->isHidden());
        QTRY_VERIFY(ChannelDescriptionEditTearOffWidget::findTearOffWidget(f.handler(), liveview::kOther) == nullptr);

        dialog->findChild<QToolButton*>("descEditButton")->click();
        window = ChannelDescriptionEditTearOffWidget::findTearOffWidget(f.handler(), liveview::kOther);
        QVERIFY(window != nullptr);
        editor()->setPlainText("kept");
        window->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Apply)->click();
        QTRY_VERIFY(dialog->findChild<QWidget*>("descWidget")->isAncestorOf(editor()));
        QCOMPARE(editor()->toPlainText(), QStringLiteral("kept"));
    }

    void previewInInfoFrame()
    {
        QVERIFY(tearOff(liveview::kOther));
        SvInfoFrame* frame = f.view()->infoFrame();
        editor()->setPlainText("Preview text");
        QPushButton* preview = button(window->findChild<QDialogButtonBox*>("buttonBox"), "&Preview");
        QVERIFY(preview != nullptr);
        preview->click();
        QVERIFY(frame->isInPreview());
        // A second preview while one runs is refused with a warning only.
        {
            LogCapture log;
            window->onPreview();
            QVERIFY(log.has(2, "Preview blocked - infoframe already in preview"));
        }
        // The info frame's own preview buttons take the user back to editing.
        emit f.view()->previewWidgetButtonClicked(QDialogButtonBox::RejectRole);
        QVERIFY(!frame->isInPreview());
        QVERIFY(window->isVisible());
        QVERIFY(window->isAncestorOf(editor()));
        // Closing the window ends a running preview too.
        preview->click();
        QVERIFY(frame->isInPreview());
        window->close();
        QVERIFY(!frame->isInPreview());
        QTRY_VERIFY(dialog->findChild<QWidget*>("descWidget")->isAncestorOf(editor()));
    }

    // The channel the preview shows is deleted by the server while the
    // window is open: no preview, a warning, no stale pointer followed.
    void previewedChannelDeleted()
    {
        QVERIFY(f.live->server->scriptAs(0, "channelcreate channel_name=Doomed cpid=0 channel_flag_permanent=1"));
        uint64 doomed = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (TreeItem* c : f.view()->getServerItem()->children())
                    if (c->getType() == Channel && c->getName() == "Doomed") doomed = c->getID();
                return doomed != 0;
            }(),
            20000);
        // The window belongs to another channel's dialog; it previews the
        // item selected when it was made.
        f.selectChannel(doomed);
        dialog = f.openEdit(liveview::kOther);
        QVERIFY(dialog != nullptr);
        dialog->findChild<QToolButton*>("descEditButton")->click();
        window = ChannelDescriptionEditTearOffWidget::findTearOffWidget(f.handler(), liveview::kOther);
        QVERIFY(window != nullptr);
        QVERIFY(f.live->server->scriptAs(0, "channeldelete cid=" + std::to_string(doomed) + " force=1"));
        QTRY_VERIFY_WITH_TIMEOUT(f.channel(doomed) == nullptr, 20000);
        LogCapture log;
        button(window->findChild<QDialogButtonBox*>("buttonBox"), "&Preview")->click();
        QVERIFY(log.has(2, "Preview blocked - item gone"));
        QVERIFY(!f.view()->infoFrame()->isInPreview());
    }

    // Nothing selected when the window is made: a broken invariant logged
    // at ERROR (never the process-ending level), and no preview.
    void nothingSelected()
    {
        f.view()->treeView()->clearSelection();
        f.view()->treeView()->setCurrentIndex(QModelIndex());
        LogCapture log;
        dialog = f.openEdit(liveview::kOther);
        QVERIFY(dialog != nullptr);
        dialog->findChild<QToolButton*>("descEditButton")->click();
        window = ChannelDescriptionEditTearOffWidget::findTearOffWidget(f.handler(), liveview::kOther);
        QVERIFY(window != nullptr);
        QVERIFY(log.has(1, "m_previewTreeItem"));
        window->onPreview();
        QVERIFY(log.has(2, "Preview blocked - item gone"));
        for (const LogCapture::Line& line : log.lines) QVERIFY(line.level != 0);
    }

    // The dialog goes (its tab closes it) while its editor is lent: the
    // window goes with it and the editor is not left behind in it.
    void dialogDeletedWhileTornOff()
    {
        QVERIFY(tearOff(liveview::kOther));
        QPointer<ChannelDescriptionEditTearOffWidget> shown(window);
        delete dialog;
        dialog = nullptr;
        QVERIFY(shown.isNull());
        QVERIFY(lent.isNull());
        QVERIFY(ChannelDescriptionEditTearOffWidget::findTearOffWidget(f.handler(), liveview::kOther) == nullptr);
        QVERIFY(!f.view()->infoFrame()->isInPreview());
    }

    // An edit dialog and a dialog creating a sub-channel of the same
    // channel share one window.
    void oneWindowPerChannel()
    {
        auto* a = ChannelDescriptionEditTearOffWidget::getTearOffWidget(f.view(), liveview::kParent, nullptr);
        auto* b = ChannelDescriptionEditTearOffWidget::getTearOffWidget(f.view(), liveview::kParent, nullptr);
        QCOMPARE(a, b);
        delete a;
        QVERIFY(ChannelDescriptionEditTearOffWidget::findTearOffWidget(f.handler(), liveview::kParent) == nullptr);
    }
};

QTEST_MAIN(TestChannelDescriptionWindow)
#include "tst_channeldescriptionwindow.moc"
