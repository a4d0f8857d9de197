// The main of the benchmarks that need a Qt application object (sockets, event loops).
#include <benchmark/benchmark.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
    // The event loop the server program runs on (Qt's own), so that a bare server measured
    // here beside the program is not held back by a loop the program does not use.
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
