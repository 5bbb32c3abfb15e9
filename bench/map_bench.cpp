// The moving map under load: a full frame with a full map of stations (with their symbols) and 75
// tracks of 1,000 points each, painted offscreen (with the background kept, with it painted again
// as while panning, zoomed out so that the world repeats in the window, and with every station's
// trail), and waypoints replaced (deleted and made again, as
// every station report does) while the map window is shown and repainting.
#include "base/clock.h"
#include "map/kepexplorer.h"
#include "map/kepexplorerwindow.h"
#include "map/maprenderer.h"
#include "stations/stationrow.h"
#include "stations/waypointroster.h"

#include <QApplication>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A full map: the program keeps at most this many stations on it.
constexpr int kStations = kepaprs::WaypointRoster::kLimit;
constexpr int kTrackPoints = 1000;
const QSize kFrame(1280, 800);
constexpr std::string_view kSymbols[] = {"/>", "/-", "/#", "/_", "\\k", "/E",
                                         "/[", "/k", "/j", "/v", "S#",  "/Q"};

struct Map {
    Map()
        : settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat),
          explorer(settings, clock)
    {
        // Europe at a regional zoom: every station and every track point is in the frame.
        explorer.view() = kepaprs::MapView(kFrame, {50, 10}, 4.5);
        std::mt19937 random(7);
        std::uniform_real_distribution<double> latitude(38, 60);
        std::uniform_real_distribution<double> longitude(-5, 25);
        std::uniform_int_distribution<int> shade(0, 255);
        for (int i = 0; i < kStations; ++i) {
            names.push_back("STN" + std::to_string(i) + "-9");
            const std::uint32_t colour = kepaprs::RGB(255, static_cast<unsigned>(shade(random)) & 0xf0, 0);
            const std::int32_t number =
                explorer.kepCreateWP(names.back(), -1, latitude(random), longitude(random), -777, colour, -1,
                                     "A station with a comment");
            // The symbols of a real feed, an overlaid one and one drawn as its character among them.
            const std::string_view symbol = kSymbols[static_cast<std::size_t>(i) % std::size(kSymbols)];
            explorer.kepSetWPSymbol(number, symbol[0], symbol[1]);
        }
        std::normal_distribution<double> step(0, 0.02);
        for (int track = 1; track <= kepaprs::MapScene::kTracks; ++track) {
            explorer.kepSetTrackColor(track, kepaprs::RGB(static_cast<unsigned>(shade(random)), 0, 200));
            double lat = latitude(random);
            double lon = longitude(random);
            for (int i = 0; i < kTrackPoints; ++i) {
                lat += step(random);
                lon += step(random);
                explorer.kepCreateTrackPoint(track, 0, lat, lon, -777, 45000 + i / 1440.0);
            }
        }
    }

    QTemporaryDir dir;
    QSettings settings;
    kepaprs::SystemClock clock;
    kepaprs::KepExplorer explorer;
    std::vector<std::string> names;
};

void BM_RenderFrame(benchmark::State &state)
{
    Map map;
    kepaprs::MapRenderer renderer(map.explorer.scene(), map.explorer.baseMap(), nullptr);
    QImage image(kFrame, QImage::Format_ARGB32_Premultiplied);
    const auto motion = state.range(0);
    if (motion == 3) // zoomed out: the window holds the world two and a half times over
        map.explorer.view() = kepaprs::MapView(kFrame, {50, 180}, 1);
    if (motion == 4) {
        // Every station moving and heard every 30 s for the last half hour: 60 points a trail.
        std::mt19937 random(5);
        std::normal_distribution<double> step(0, 0.01);
        for (int round = 0; round < 60; ++round)
            for (std::size_t i = 0; i < map.names.size(); ++i) {
                const kepaprs::MapScene::Waypoint *old =
                    map.explorer.scene().waypoint(static_cast<std::int32_t>(i + 1));
                const double lat = old->position.latitude + step(random);
                const double lon = old->position.longitude + step(random);
                const QRgb colour = old->colour;
                const kepaprs::AprsSymbol symbol = old->symbol;
                map.explorer.kepDeleteWpByName(map.names[i]);
                const std::int32_t number =
                    map.explorer.kepCreateWP(map.names[i], -1, lat, lon, -777,
                                             kepaprs::RGB(qRed(colour), qGreen(colour), qBlue(colour)), -1,
                                             "A station with a comment");
                map.explorer.kepSetWPSymbol(number, symbol.table, symbol.code);
            }
    }
    double direction = 1;
    int frame = 0;
    for (auto _ : state) {
        if (motion == 1 || motion == 3) // dragged a few pixels each frame, back and forth
            map.explorer.view().panBy(QPointF(direction * 5, 0));
        if (motion == 1 && ++frame % 200 == 0)
            direction = -direction;
        if (motion == 2) { // every frame at another zoom: the background is painted afresh
            map.explorer.view().zoomAround(QPointF(640, 400), direction * 0.01);
            direction = -direction;
        }
        QPainter painter(&image);
        renderer.paint(painter, map.explorer.view(), QPointF(640, 400));
    }
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Argument 0: the view stands still; 1: it is dragged 5 pixels a frame (the background picture is
// moved, and painted again when its margin runs out); 2: every frame zooms (all painted afresh);
// 3: zoomed out over the date line and dragged, every station and track drawn on each copy of the
// world in the window; 4: standing still, every station with a trail of 60 points.
BENCHMARK(BM_RenderFrame)
    ->ArgName("motion")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ReplaceWaypointsWhileShown(benchmark::State &state)
{
    Map map;
    kepaprs::KepExplorerWindow window(map.explorer);
    window.resize(kFrame);
    window.show();
    QApplication::processEvents();
    std::mt19937 random(11);
    std::uniform_real_distribution<double> nudge(-0.01, 0.01);
    std::size_t next = 0;
    for (auto _ : state) {
        const std::string &name = map.names[next];
        const kepaprs::MapScene::Waypoint *old =
            map.explorer.scene().waypoint(static_cast<std::int32_t>(next + 1));
        const double lat = old != nullptr ? old->position.latitude : 50;
        const double lon = old != nullptr ? old->position.longitude : 10;
        map.explorer.kepDeleteWpByName(name);
        map.explorer.kepCreateWP(name, -1, lat + nudge(random), lon + nudge(random), -777,
                                 kepaprs::RGB(0, 160, 0), -1, "moved");
        next = (next + 1) % map.names.size();
        // Lines arrive in batches; between batches the event loop runs and the window repaints.
        if (next % 100 == 0)
            QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReplaceWaypointsWhileShown)->UseRealTime()->MinTime(3);

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
