// The basic permission page on a private X server, saved as
// <build>/screenshots/permissions_templates.png for review: a server group
// shown as Guest whose token box is only partly there, grey and
// undetermined in its unfolded section. The pixels are checked too: that
// box's text is grey, a determined box's text beside it dark.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include "foundation/configlocation.h"
#include "permissions/easypermissionswidget.h"
#include "permissions/permissionsmanager.h"
#include "permissions/permissiontemplates.h"

namespace {

class BuildConnection : public PermissionsManager::Connection {
public:
    quint64 serverBuild(uint64) const override { return 1500000000; }
    QString cacheFolder(const QString&) const override { return {}; }
};

QString screenshotFolder() {
    const QString folder = qEnvironmentVariable("VMX_BINARY_DIR") + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder;
}

// The darkest grey level in a part of an image.
int darkest(const QImage& image, const QRect& area) {
    int level = 255;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.rect().contains(x, y)) level = std::min(level, qGray(image.pixel(x, y)));
    return level;
}

// A check box's text in the grabbed page's coordinates (right of the box).
QRect textRect(QWidget* page, QCheckBox* box) {
    QRect r(box->mapTo(page, QPoint(0, 0)), box->size());
    return r.adjusted(box->height() + 2, 2, -1, -2);
}

}  // namespace

class TestPermTemplatesScreenshot : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void greyUndeterminedBox();

private:
    QTemporaryDir m_config;
};

void TestPermTemplatesScreenshot::initTestCase() {
    ConfigLocation::Inputs in;
    const QString path = m_config.path() + QLatin1Char('/');
    in.environmentValue = [path] { return path; };
    ConfigLocation::setInputsForTesting(in);
    QVERIFY(QGuiApplication::platformName() == QLatin1String("xcb"));
    PermissionsManager::setAdvancedPermissions(false);
}

void TestPermTemplatesScreenshot::greyUndeterminedBox() {
    QObject owner;
    PermissionsManager manager(52, &owner, std::make_shared<BuildConnection>());
    manager.onConnected();
    // Every name the server-group templates use.
    QSet<QString> names = {QStringLiteral("i_icon_id"), QStringLiteral("i_group_auto_update_type")};
    const std::unique_ptr<Template> templates[] = {std::make_unique<TemplateServerAdmin>(),
                                                   std::make_unique<TemplateNormal>(),
                                                   std::make_unique<TemplateGuest>()};
    for (const auto& t : templates) {
        for (const PermDef& d : t->m_permissions) names.insert(d.name);
        for (const auto& defs : t->m_checkBoxPermissions)
            for (const PermDef& d : defs) names.insert(d.name);
        for (const auto& table : t->m_comboBoxPermissions)
            for (const auto& defs : table)
                for (const PermDef& d : defs) names.insert(d.name);
    }
    QStringList sorted(names.begin(), names.end());
    sorted.sort();
    for (int i = 0; i < sorted.size(); ++i) manager.onPermissionList(uint(i + 1), sorted.at(i));

    QWidget tab;
    tab.setObjectName(QStringLiteral("PermServerGroupWidget"));
    uint64 group = 8;
    auto* page = new EasyPermissionsWidget(&tab);
    page->setup(true, &manager, nullptr, &group);
    tab.resize(560, 900);
    page->resize(tab.size());
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    // Guest by its auto-update value, and one of the token box's two
    // permissions: the box is undetermined and its section unfolded.
    page->onReceiveGroupPermList(group, manager.getPermissionIDByName(QStringLiteral("i_group_auto_update_type")), 15,
                                 0, 0);
    page->onReceiveGroupPermList(group, manager.getPermissionIDByName(QStringLiteral("b_virtualserver_token_list")), 1,
                                 0, 0);
    page->onReceiveGroupPermListFinished(group);
    auto* token = page->findChild<QCheckBox*>(QStringLiteral("canManageTokenCheckBox"));
    QVERIFY(token != nullptr);
    QCOMPARE(token->checkState(), Qt::PartiallyChecked);
    auto* section = page->findChild<QGroupBox*>(QStringLiteral("assignRemoveMemberGroupBox"));
    QVERIFY(section->isChecked());
    // Scrolled so the section shows.
    if (auto* scroll = page->findChild<QScrollArea*>()) scroll->ensureWidgetVisible(token);
    QTRY_VERIFY(token->isVisible());
    // A determined box in view, for the dark text.
    QCheckBox* plain = nullptr;
    for (QCheckBox* box : page->findChildren<QCheckBox*>())
        if (box != token && plain == nullptr && box->isVisible() && !box->visibleRegion().isEmpty() && !box->isTristate() && box->styleSheet().isEmpty()) plain = box;
    QVERIFY(plain != nullptr);
    QTest::qWait(200);  // let the window paint before the grab
    const QImage shot = page->grab().toImage();
    QVERIFY(shot.save(screenshotFolder() + QStringLiteral("/permissions_templates.png")));
    const int grey = darkest(shot, textRect(page, token));
    const int dark = darkest(shot, textRect(page, plain));
    QVERIFY2(grey > 80 && grey < 200, qPrintable(QString::number(grey)));
    QVERIFY2(dark < 60, qPrintable(QString::number(dark)));

    // A folded section: below its title only the background, which the
    // margin left of the section shows.
    auto* folded = page->findChild<QGroupBox*>(QStringLiteral("adminServerGroupBox"));
    QVERIFY(folded->isCheckable() && !folded->isChecked());
    const QRect box(folded->mapTo(page, QPoint(0, 0)), folded->size());
    const int background = qGray(shot.pixel(box.left() - 3, box.center().y()));
    int framePixels = 0;
    for (int y = box.top() + box.height() * 2 / 3; y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (std::abs(qGray(shot.pixel(x, y)) - background) > 8) ++framePixels;
    QVERIFY2(framePixels == 0, qPrintable(QString::number(framePixels)));
    // Every control fits the page's width.
    auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("scrollArea"));
    QVERIFY(!scroll->horizontalScrollBar()->isVisible());
}

QTEST_MAIN(TestPermTemplatesScreenshot)
#include "tst_permtemplatesscreenshot.moc"
