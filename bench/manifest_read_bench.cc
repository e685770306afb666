// The manifest reader's throughput on a manifest text held in memory.
//
//   manifest_read_bench [benchmark flags] MANIFEST
//
// MANIFEST is read into memory once; each iteration reads it whole with
// read_manifest, in the pieces an HTTP body arrives in.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tree/manifest_reader.h"

namespace {

std::string manifest_bytes;

void read_whole_manifest(benchmark::State& state) {
  std::size_t entries = 0;
  for (auto _ : state) {
    tessel::MemorySource source(manifest_bytes, 16384);
    auto manifest = tessel::read_manifest(source);
    if (!manifest) {
      state.SkipWithError(manifest.error().diagnostic().c_str());
      return;
    }
    entries = manifest->size();
    benchmark::DoNotOptimize(manifest);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * manifest_bytes.size()));
  state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(read_whole_manifest)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: manifest_read_bench [benchmark flags] MANIFEST\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  manifest_bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (!file.good() && !file.eof()) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
