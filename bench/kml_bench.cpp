// The cost of one batch of the pushpin output: building the whole KML document, and replacing
// the file with it. The batch runs at most once a second, so at the pin limit it must stay well
// under that.
#include "kml/kmldocument.h"

#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace kepaprs {
namespace {

std::vector<Pushpin> MakePins(int count)
{
    std::vector<Pushpin> pins;
    pins.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        pins.push_back(Pushpin{"N" + std::to_string(i) + "CALL-9",
                               -35.5 + i * 1e-4,
                               -97.25 + i * 1e-4,
                               1000.0 + i,
                               "Speed 12.0 Kn Course 270\r\nAlt 1000 Ft\r\nPHG5360 W2, NSn <club> & \"net\"",
                               {}});
    }
    return pins;
}

std::vector<const Pushpin *> Pointers(const std::vector<Pushpin> &pins)
{
    std::vector<const Pushpin *> pointers;
    for (const Pushpin &pin : pins)
        pointers.push_back(&pin);
    return pointers;
}

void BM_KmlDocument(benchmark::State &state)
{
    const auto pins = MakePins(static_cast<int>(state.range(0)));
    const auto pointers = Pointers(pins);
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray document = KmlDocument(pointers, &pins.front());
        bytes = document.size();
        benchmark::DoNotOptimize(document.constData());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_KmlDocument)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_KmlDocumentWritten(benchmark::State &state)
{
    const auto pins = MakePins(static_cast<int>(state.range(0)));
    const auto pointers = Pointers(pins);
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("stations.kml"));
    for (auto _ : state) {
        QSaveFile file(name);
        const QByteArray document = KmlDocument(pointers, nullptr);
        if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size() || !file.commit())
            state.SkipWithError("cannot write the document");
    }
}
BENCHMARK(BM_KmlDocumentWritten)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kepaprs
