// The 3D sound editor's scene with 1,000 client items (icon and name label
// each, labels clear of each other) painted into an image, against a bare
// scene of 1,000 ellipses of the same size.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsEllipseItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>

#include "../benchratio.h"
#include "audio/customgraphicsitem.h"
#include "audio/sound3Dwidget.h"
#include "foundation/configlocation.h"
#include "foundation/settings/settingsdatabase.h"

namespace {

// Both scenes lay their 1,000 items out on this grid. The 110 by 48 spacing around items 20 wide
// and high is what leaves room for the labels.
constexpr int kColumns = 20;
constexpr int kRows = 50;
constexpr int kDx = 110;
constexpr int kDy = 48;
// Comes to 2220 by 2420. The last item sits at (2090, 2352), so its 20 by 20 body still ends
// inside.
const QSize kScene(kColumns * kDx + 20, kRows * kDy + 20);

// The image is as large as the scene rectangle set by both callers, so render draws at a scale of
// one. It is allocated once; clearing it and opening the painter are timed, equally for both
// scenes.
void paintScene(QGraphicsScene* scene, benchmark::State& state) {
    QImage image(kScene, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        // The painter ends with each iteration, so the image has no active painter when it is
        // filled again.
        QPainter painter(&image);
        scene->render(&painter);
    }
}

// Builds the widget and its items before paintScene starts the timed loop, so only drawing is
// measured. The scene belongs to the widget's view, and the widget stays alive until painting is
// over.
void BM_EditorItems(benchmark::State& state) {
    Sound3DWidget widget(0, QStringLiteral("Bench"));
    QGraphicsScene* scene = widget.m_pGraphicsView->scene();
    scene->setSceneRect(QRectF(QPointF(0, 0), QSizeF(kScene)));
    for (int i = 0; i < kColumns * kRows; ++i) {
        // Item ids start at 1 and reach 1000.
        auto* item = new CustomGraphicsItem(0, 0, 0, 20, 20, anyID(i + 1), QStringLiteral("User %1").arg(i), &widget,
                                            false);
        scene->addItem(item);
        // The remainder gives the column and the integer quotient the row: item 45 lands in column
        // 5, row 2, at (550, 96).
        item->setPos((i % kColumns) * kDx, (i / kColumns) * kDy);
    }
    paintScene(scene, state);
}

void BM_BareEllipses(benchmark::State& state) {
    QGraphicsScene scene;
    scene.setSceneRect(QRectF(QPointF(0, 0), QSizeF(kScene)));
    for (int i = 0; i < kColumns * kRows; ++i) {
        auto* item = scene.addEllipse(0, 0, 20, 20);
        // Same grid formula as for the editor items, so both scenes spread their content over the
        // same area.
        item->setPos((i % kColumns) * kDx, (i / kColumns) * kDy);
    }
    paintScene(&scene, state);
}

}  // namespace

int main(int argc, char** argv) {
    // A platform already set in the environment is kept; offscreen is only the fallback. Either
    // way the choice must be settled before QApplication is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir config;
    ConfigLocation::Inputs in;
    const QString path = config.path() + QLatin1Char('/');
    in.environmentValue = [path] { return path; };
    // Redirects the configuration to the temporary directory before the database is first opened,
    // and thus before any editor widget is created.
    ConfigLocation::setInputsForTesting(in);
    if (!SettingsDatabase::instance()) return 1;
    benchmark::RegisterBenchmark("sound3d_editor_paint_1000_items", BM_EditorItems)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("bare_scene_paint_1000_ellipses", BM_BareEllipses)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    SecondsRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double base = reporter.times["bare_scene_paint_1000_ellipses"];
    if (base > 0)
        std::printf("ratio sound3d_editor_paint_vs_bare_ellipses %.2f\n",
                    reporter.times["sound3d_editor_paint_1000_items"] / base);
    // Closes the database while its temporary directory still exists; config is removed on return.
    SettingsDatabase::destroy();
    return 0;
}
