// Off-screen images of the view larger than one framebuffer: the 100,000-node scene drawn at
// 8192 × 8192 in 4096-pixel tiles, with the PNG encoded as Export Image writes it. Needs a
// display (scripts/bench runs under Xvfb when there is none).

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <chrono>
#include <optional>

#include "bench_view.h"
#include "gl/view/image_request.h"

namespace solvane::bench {
namespace {

void BM_export_image_8k(benchmark::State& state) {
    BenchViewport view;
    view.load(100000);
    view.frame();
    const ImageRequest request{.width = 8192, .height = 8192};
    double drawn_ms = 0.0;
    std::size_t png_bytes = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const std::optional<QImage> image = view.render_image(request);
        drawn_ms +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        if (!image) {
            state.SkipWithError("the image was not drawn");
            return;
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image->save(&buffer, "PNG");
        png_bytes = static_cast<std::size_t>(bytes.size());
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["draw_ms"] = drawn_ms / static_cast<double>(state.iterations());
    state.counters["png_MB"] = static_cast<double>(png_bytes) / 1e6;
}
BENCHMARK(BM_export_image_8k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
}  // namespace solvane::bench
