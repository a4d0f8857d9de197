#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#if defined(ORVANDEL_BENCH_WIDGETS)
#include <QApplication>
#include <QWidget>
#elif defined(ORVANDEL_BENCH_QT)
#include <QCoreApplication>
#endif

namespace orv::bench {

namespace {
bool smoke = false;
}

bool Smoke() { return smoke; }

int Sized(int full, int small) { return smoke ? small : full; }

}  // namespace orv::bench

int main(int argc, char** argv) {
    std::vector<char*> args;
    static char oneIteration[] = "--benchmark_min_time=0";  // a first iteration always runs
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0) {
            orv::bench::smoke = true;
            args.push_back(oneIteration);
        } else {
            args.push_back(argv[i]);
        }
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
#if defined(ORVANDEL_BENCH_WIDGETS)
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(count, args.data());
    {
        // Qt's first window pays for the fonts and the platform once, before any measurement.
        QWidget first;
        first.show();
        first.repaint();
    }
#elif defined(ORVANDEL_BENCH_QT)
    // The event loop the server program runs on (Qt's own), so that a server measured here
    // is not held back by a loop the program does not use.
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(count, args.data());
#endif
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    orv::bench::RegisterBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
