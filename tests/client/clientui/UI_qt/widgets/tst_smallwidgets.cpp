// Small widgets: the decibel scale, its colours and hints, the value label
// that fits its widest text, the integer slider, the input prompt and the
// tool bar's stored visibility.

#include "foundation/settings/settingsdatabase.h"
#include "widgets/dbslider.h"
#include "widgets/improvedinputdialog.h"
#include "widgets/improvedslider.h"
#include "widgets/improvedtoolbar.h"
#include "widgets/initialgeometry.h"
#include "widgets/widgetseams.h"
#include "widgettestenv.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMoveEvent>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <limits>

// QTest runs the private slots as tests and feeds a slot from the one of the same name ending in
// _data. The tests build their own widgets and share the settings directory, so a stored setting
// can carry over from one test to the next.
class TestSmallWidgets : public QObject {
    Q_OBJECT

private:
    // Kept as a member because the settings set up in initTestCase have to stay on disk until the
    // last test has finished.
    QTemporaryDir m_config;

private slots:
    void initTestCase() { widgettest::setUpEnvironment(m_config); }

    // The scale is uneven: a step above zero is half a decibel, a step below zero a whole one, so
    // 12 reads "+6.0 dB" and -3 reads "-3.0 dB". Zero and below are green, 1 to 12 amber and 13
    // upwards red; the rows 12 and 13 sit on both sides of that last switch.
    void valueText_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour");
        QTest::newRow("0") << 0 << QStringLiteral("+0.0 dB") << QStringLiteral("green");
        QTest::newRow("12") << 12 << QStringLiteral("+6.0 dB") << QStringLiteral("#db6b00");
        QTest::newRow("13") << 13 << QStringLiteral("+6.5 dB") << QStringLiteral("red");
        QTest::newRow("25") << 25 << QStringLiteral("+12.5 dB") << QStringLiteral("red");
        QTest::newRow("1") << 1 << QStringLiteral("+0.5 dB") << QStringLiteral("#db6b00");
        QTest::newRow("-3") << -3 << QStringLiteral("-3.0 dB") << QStringLiteral("green");
        QTest::newRow("-40") << -40 << QStringLiteral("-40.0 dB") << QStringLiteral("green");
    }
    void valueText() {
        QFETCH(int, value);
        QFETCH(QString, text);
        QFETCH(QString, colour);
        DBSlider slider;
        QSignalSpy hint(&slider, &DBSlider::hintChanged);
        QSignalSpy changed(&slider, &DBSlider::valueChanged);
        // A slider signals only real changes and starts at 0, so setting 0 directly would emit
        // nothing. The detour over another value gives two changes in every row: 0, 1, 0 for the
        // value 0, and 0, 2, 1 for the value 1.
        slider.slider()->setValue(value == 1 ? 2 : 1);
        slider.slider()->setValue(value);
        QCOMPARE(slider.valueText(value), text);
        QCOMPARE(slider.valueLabel()->text(), QStringLiteral("<font color=%1>%2</font>").arg(colour, text));
        // The hint is sent for each change of the value, even when both values lie in the same
        // range.
        QCOMPARE(hint.count(), 2);
        QCOMPARE(slider.toolTip(), hint.last().at(0).toString());
        QCOMPARE(slider.valueLabel()->toolTip(), slider.toolTip());
        // The signal carries decibels, not the slider's position: position 13 is reported as 6.5.
        QCOMPARE(changed.last().at(0).toFloat(), DBSlider::decibelOf(value));
    }

    // Decibels that fall between two steps are not kept: 3.2 dB is 6.4 half steps, lands on
    // position 6 and reads back as 3.0. The positions run from -40 to 40, which is -40.0 to +20.0
    // dB.
    void setDecibel_data() {
        QTest::addColumn<float>("decibel");
        QTest::addColumn<int>("value");
        QTest::addColumn<float>("readBack");
        QTest::newRow("3.2") << 3.2f << 6 << 3.0f;
        QTest::newRow("-2.5") << -2.5f << -2 << -2.0f;
        QTest::newRow("-50 clamps") << -50.0f << -40 << -40.0f;
        QTest::newRow("30 clamps") << 30.0f << 40 << 20.0f;
        // Stored contact volumes can be any float.
        QTest::newRow("beyond the int range clamps to the top") << 1.0e10f << 40 << 20.0f;
        // 1.5e9 still fits an int, but doubled into half steps it is 3.0e9, above the maximum of
        // 2147483647. Clamping therefore has to come before the conversion, as converting a float
        // outside the int range is undefined.
        QTest::newRow("twice beyond the int range clamps to the top") << 1.5e9f << 40 << 20.0f;
        QTest::newRow("far below clamps to the bottom") << -1.0e10f << -40 << -40.0f;
        // Not-a-number compares false with both bounds, so a clamp made of comparisons alone would
        // let it through; the slider has to stay at its starting 0.
        QTest::newRow("not a number leaves the slider") << std::numeric_limits<float>::quiet_NaN() << 0 << 0.0f;
    }
    void setDecibel() {
        QFETCH(float, decibel);
        QFETCH(int, value);
        QFETCH(float, readBack);
        DBSlider slider;
        slider.setDecibel(decibel);
        QCOMPARE(slider.slider()->value(), value);
        QCOMPARE(slider.decibel(), readBack);
    }

    // 1.0 and 1.5 dB are the positions 2 and 3, two changes within the positive range: two signals
    // with the same text. Going to -1.0 dB then switches to the other text.
    void hintsByRange() {
        DBSlider slider;
        QSignalSpy hint(&slider, &DBSlider::hintChanged);
        slider.setDecibel(1.0f);
        slider.setDecibel(1.5f);
        QCOMPARE(hint.count(), 2);
        QCOMPARE(hint.at(0).at(0).toString(), hint.at(1).at(0).toString());
        QVERIFY(hint.at(0).at(0).toString().startsWith(QStringLiteral("Values greater than zero")));
        slider.setDecibel(-1.0f);
        QVERIFY(hint.last().at(0).toString().startsWith(QStringLiteral("Zero and all negative")));
    }

    void valueLabelFitsTheWidestText() {
        DBSlider slider;
        slider.setLabels(QStringLiteral("-40"), QStringLiteral("+20"), QStringLiteral("Voice Volume Adjustment"));
        // The smallest width the widget asks for is the tightest case for the label, more so with
        // the long caption set above.
        slider.resize(slider.minimumSizeHint().width(), slider.sizeHint().height());
        slider.setDecibel(-40.0f);
        slider.show();
        QVERIFY(QTest::qWaitForWindowExposed(&slider));
        QLabel* label = slider.valueLabel();
        const QFontMetrics metrics(label->font());
        QVERIFY(label->width() >= metrics.horizontalAdvance(QStringLiteral("-40.0 dB")));

        // Painted right-aligned: the text never reaches the label's left edge.
        QImage image(label->size(), QImage::Format_RGB32);
        // A white ground lets the loop below tell text by its darkness. The value -40 is drawn in
        // green, whose grey value is 64, well under the threshold of 200, while faint smoothing at
        // the edges of the letters is left out.
        image.fill(Qt::white);
        label->render(&image);
        // Starts one past the last column, which stands for "no dark pixel found"; the first check
        // after the loop relies on it, since an empty label would otherwise pass as not cut.
        int leftmost = image.width();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 200)
                    leftmost = qMin(leftmost, x);
        QVERIFY(leftmost < image.width());  // something was drawn
        QVERIFY2(leftmost > 0, "the value text is cut at the left");
    }

    // The label follows the inner slider, and one change gives one signal. The focus proxy hands
    // keyboard focus given to the whole widget on to the inner slider.
    void integerSlider() {
        ImprovedSlider slider;
        QSignalSpy changed(&slider, &ImprovedSlider::valueChanged);
        slider.slider()->setValue(42);
        QCOMPARE(slider.valueLabel()->text(), QStringLiteral("42"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(slider.valueLabel()->minimumWidth(), 30);
        QCOMPARE(slider.focusProxy(), slider.slider());
    }

    void inputDialogTrims() {
        // getText blocks in its own event loop, so the typing has to be scheduled beforehand. The
        // timer of zero fires once that loop runs, when the dialog is the active modal widget.
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<ImprovedInputDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->lineEdit()->clear();
            QTest::keyClicks(dialog->lineEdit(), QStringLiteral("  abc  "));
            dialog->buttonBox()->button(QDialogButtonBox::Ok)->click();
        });
        // Starts as the opposite of the expected result, here and in the second half, so the check
        // shows that getText wrote it.
        bool ok = false;
        const QString text = ImprovedInputDialog::getText(nullptr, QStringLiteral("Poke"), QStringLiteral("Message"),
                                                          100, QString(), &ok);
        QVERIFY(ok);
        QCOMPARE(text, QStringLiteral("abc"));

        QTimer::singleShot(0, [] {
            if (auto* dialog = qobject_cast<ImprovedInputDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        ok = true;
        // Cancelling gives a null string, which is stricter than an empty one, and does not hand
        // back the prefilled "x".
        QVERIFY(ImprovedInputDialog::getText(nullptr, QString(), QString(), 10, QStringLiteral("x"), &ok).isNull());
        QVERIFY(!ok);
    }

    // The prompt opens whole: at least its layout's size and as wide as its
    // title needs, centred over its window and inside the screen.
    void inputDialogOpensWhole_data() {
        // The second row has a title far wider than its label, the third a label wider than its
        // title, so the width has to follow whichever needs more.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("label");
        QTest::newRow("kick") << QStringLiteral("Kick from Server") << QStringLiteral("Reason:");
        QTest::newRow("server password")
            << QStringLiteral("Enter the password of the server \"A Server With A Long Name\"")
            << QStringLiteral("Password:");
        QTest::newRow("long label") << QStringLiteral("Poke")
                                    << QStringLiteral("Enter a message that the client is poked with:");
    }
    void inputDialogOpensWhole() {
        QFETCH(QString, title);
        QFETCH(QString, label);
        QWidget owner;
        owner.setGeometry(100, 350, 300, 200);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        ImprovedInputDialog dialog(&owner, title, label, 100, QString());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.width() >= dialog.sizeHint().width());
        QVERIFY(dialog.height() >= dialog.sizeHint().height());
        // The title is measured in bold with 100 pixels to spare, so a dialog just as wide as the
        // plain text would not pass.
        QFont bold = dialog.font();
        bold.setBold(true);
        QVERIFY2(dialog.width() > QFontMetrics(bold).horizontalAdvance(title) + 100, qPrintable(title));
        QCOMPARE(initialgeometry::titleWidth(&dialog) <= dialog.width(), true);
        const QRect available = dialog.screen()->availableGeometry();
        QVERIFY(available.contains(dialog.frameGeometry()));
        // Spells out both rectangles for the failure message. The check below also accepts a
        // dialog that touches the left or right edge of the screen: the owner's centre is near x =
        // 250, so a dialog wider than about 500 has to be shifted to stay visible.
        const auto text = [](const QRect& r) {
            return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        };
        // Centred up to the frame, which is not known before the window
        // is made.
        QVERIFY2(qAbs(dialog.frameGeometry().center().x() - owner.frameGeometry().center().x()) <= 4 ||
                     dialog.frameGeometry().left() == available.left() ||
                     dialog.frameGeometry().right() == available.right(),
                 qPrintable(text(dialog.frameGeometry()) + QStringLiteral(" over ") + text(owner.frameGeometry())));
    }

    // Size and place of a window as it opens; the screen's available area
    // here is 0,0 800x600 with a frame of 4 pixels (24 on top).
    void initialGeometry_data() {
        // The size is the larger of hint and wanted in each direction, with the wanted part first
        // cut to the space inside the frame: 800 - 4 - 4 = 792 wide and 600 - 24 - 4 = 572 high.
        QTest::addColumn<QSize>("hint");
        QTest::addColumn<QSize>("wanted");
        QTest::addColumn<QRect>("over");
        QTest::addColumn<QPoint>("placedAt");  // (-1,-1): not placed
        QTest::addColumn<QRect>("expected");  // without the frame
        const QPoint none(-1, -1);
        // Width 266 comes from wanted and height 100 from the hint. With the frame that is
        // 274x128; around the centre (399, 299) its corner is (262, 235), and the frame's 4 and 24
        // give (266, 259).
        QTest::newRow("wanted fits, centred on the screen")
            << QSize(200, 100) << QSize(266, 91) << QRect() << none << QRect(266, 259, 266, 100);
        QTest::newRow("no wanted size: the hint") << QSize(220, 120) << QSize() << QRect() << none
                                                  << QRect(289, 249, 220, 120);
        QTest::newRow("too tall for the screen: cut to it")
            << QSize(300, 400) << QSize(750, 788) << QRect() << none << QRect(24, 24, 750, 572);
        // A window smaller than its hint would cut its contents, so 700 stays although 572 is the
        // most that fits. The top edge is kept on the screen and the bottom runs over.
        QTest::newRow("the hint wins over the screen")
            << QSize(300, 700) << QSize(750, 788) << QRect() << none << QRect(24, 24, 750, 700);
        QTest::newRow("centred over its window") << QSize(100, 50) << QSize() << QRect(100, 100, 300, 200) << none
                                                 << QRect(199, 184, 100, 50);
        // The owner's centre is at y = 403, which would put the 528 high frame at 139. The lowest
        // place that fits is 600 - 528 = 72, plus 24 for the title bar: 96.
        QTest::newRow("its window low on the screen: moved up")
            << QSize(300, 400) << QSize(750, 500) << QRect(0, 207, 800, 393) << none << QRect(24, 96, 750, 500);
        // The given place is the corner of the frame, so x becomes 500 + 4. The frame is 328 high
        // and moves up from 450 to 272, which puts the contents at 296.
        QTest::newRow("placed low: moved up") << QSize(100, 100) << QSize(200, 300) << QRect() << QPoint(500, 450)
                                              << QRect(504, 296, 200, 300);
        QTest::newRow("placed off the left: moved right") << QSize(100, 100) << QSize(200, 100) << QRect()
                                                          << QPoint(-300, 10) << QRect(4, 34, 200, 100);
    }
    void initialGeometry() {
        QFETCH(QSize, hint);
        QFETCH(QSize, wanted);
        QFETCH(QRect, over);
        QFETCH(QPoint, placedAt);
        QFETCH(QRect, expected);
        initialgeometry::Request request;
        request.hint = hint;
        request.wanted = wanted;
        request.available = QRect(0, 0, 800, 600);
        request.frame = QMargins(4, 24, 4, 4);
        request.over = over;
        // The point (-1, -1) is just the table's mark for "not placed"; the request itself has a
        // separate flag for it.
        request.placed = placedAt != QPoint(-1, -1);
        request.placedAt = placedAt;
        const QRect got = initialgeometry::compute(request);
        QCOMPARE(got, expected);
        // The window with its frame has to lie on the screen, except where the hint is higher than
        // the 572 pixels available and cannot fit.
        QVERIFY(request.available.contains(got.marginsAdded(request.frame)) || hint.height() > 572);
    }

    // Blanks do not count as text, in line with the trimming of the result: the OK button stays
    // disabled after two spaces and is enabled by the first letter.
    void okNeedsTextUnlessEmptyIsAllowed() {
        ImprovedInputDialog strict(nullptr, QString(), QString(), 50, QString());
        QPushButton* ok = strict.buttonBox()->button(QDialogButtonBox::Ok);
        QVERIFY(!ok->isEnabled());
        QTest::keyClicks(strict.lineEdit(), QStringLiteral("  "));
        QVERIFY(!ok->isEnabled());
        QTest::keyClicks(strict.lineEdit(), QStringLiteral("a"));
        QVERIFY(ok->isEnabled());

        // The last argument lets an empty text be confirmed, so OK is enabled from the start.
        ImprovedInputDialog lenient(nullptr, QString(), QString(), 50, QString(), QIcon(), true);
        QVERIFY(lenient.buttonBox()->button(QDialogButtonBox::Ok)->isEnabled());

        // With the last argument set, the dialog has a single button. The 50 handed to the
        // constructor arrives as the length limit of the line edit.
        ImprovedInputDialog single(nullptr, QString(), QString(), 50, QStringLiteral("x"), QIcon(), false, true);
        QCOMPARE(single.buttonBox()->buttons().size(), 1);
        QCOMPARE(single.lineEdit()->maxLength(), 50);
    }

    // The bar asks the shell seam for the main window and takes over its width when it is moved,
    // 640 in place of its own 100, while its position stays.
    void toolBarSpansTheMainWindow() {
        struct Shell : ShellSeam {
            QWidget* window = nullptr;
            QWidget* mainWindow() const override { return window; }
        } shell;
        QWidget mainWindow;
        mainWindow.resize(640, 480);
        shell.window = &mainWindow;
        widgetseams::setShell(&shell);
        auto* bar = new ImprovedToolBar(QStringLiteral("Toolbar"), &mainWindow);
        bar->resize(100, 30);
        bar->move(0, 20);
        // Clears what the resize and move above have posted, so that the event sent next is the
        // one being tested. It is sent by hand because Qt holds back move events of a widget that
        // is not shown.
        QCoreApplication::sendPostedEvents();
        QMoveEvent move(QPoint(0, 20), QPoint(0, 0));
        QApplication::sendEvent(bar, &move);
        QCOMPARE(bar->width(), 640);
        QCOMPARE(bar->pos(), QPoint(0, 20));
        // The shell is a local object, so the seam must let go of it before this function ends.
        widgetseams::setShell(nullptr);
    }

    void toolBarVisibilityIsStored() {
        SettingsDatabase* db = SettingsDatabase::instance();
        QWidget window;
        {
            // The first bar is destroyed at the end of this block. The second one can then learn
            // of the hidden state from the settings database alone.
            ImprovedToolBar bar(QStringLiteral("Toolbar"), &window);
            QVERIFY(bar.toggleAction()->isChecked());
            QCOMPARE(bar.toggleAction()->objectName(), QStringLiteral("Toolbar"));
            QCOMPARE(bar.contextMenu()->actions().first(), bar.toggleAction());
            QCOMPARE(db->getValue(QStringLiteral("Application"), QStringLiteral("ToolBarVisible")).toString(),
                     QStringLiteral("true"));
            bar.toggleAction()->trigger();
            QCOMPARE(db->getValue(QStringLiteral("Application"), QStringLiteral("ToolBarVisible")).toBool(), false);
        }
        ImprovedToolBar next(QStringLiteral("Toolbar"), &window);
        // Showing a window also shows its children, except those hidden explicitly, so the bar has
        // to have hidden itself by now to stay invisible.
        window.show();
        QVERIFY(!next.toggleAction()->isChecked());
        QVERIFY(!next.isVisible());
    }
};

QTEST_MAIN(TestSmallWidgets)
#include "tst_smallwidgets.moc"
