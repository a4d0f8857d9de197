#pragma once
// The main of every benchmark program. The benchmarks are registered from main, after the
// options are read, never during static start-up: what they need (a demo company, a
// running program) is made when they first run, once everything it uses exists.
//
//   --smoke   every benchmark once, on the smallest data and load: a check that each one
//             runs (the tests run each program so), not a measurement.
// Every other option is Google Benchmark's (--benchmark_filter=..., --benchmark_repetitions=...).

namespace orv::bench {

bool Smoke();
// The full figure, or the small one of a smoke run.
int Sized(int full, int smoke);

// Defined by each benchmark program: registers its benchmarks.
void RegisterBenchmarks();

}  // namespace orv::bench
