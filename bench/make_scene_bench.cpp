// The scene generator: how long a benchmark's first run waits for its 1,000,000-node scene, the
// text formatted but not stored, so that the figure is the generator's and not the disk's.
#include <benchmark/benchmark.h>

#include <ostream>
#include <streambuf>

#include "core/records/synthetic_scene.h"

namespace solvane {
namespace {

// Counts what is written and keeps none of it.
class CountingBuffer : public std::streambuf {
  public:
    [[nodiscard]] std::size_t bytes() const { return bytes_; }

  protected:
    std::streamsize xsputn(const char*, std::streamsize count) override {
        bytes_ += static_cast<std::size_t>(count);
        return count;
    }
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) ++bytes_;
        return c;
    }

  private:
    std::size_t bytes_ = 0;
};

void BM_make_scene_1M(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        CountingBuffer buffer;
        std::ostream out(&buffer);
        const SyntheticSceneCounts counts = write_synthetic_scene(out, {.nodes = 1'000'000});
        benchmark::DoNotOptimize(counts.rows);
        bytes = buffer.bytes();
    }
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
    state.SetItemsProcessed(state.iterations() * 1'000'000);
}
BENCHMARK(BM_make_scene_1M)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace solvane
