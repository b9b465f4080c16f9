// Textures: the frame cost of textured glyphs against the same scene untextured, loading a
// media folder, and sending one decoded video frame to GL. Needs a display.

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <QImage>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_view.h"
#include "core/base/random.h"
#include "core/spatial/scene.h"
#include "gl/media/texture_upload.h"
#include "gl/media/video_frame_upload.h"

namespace solvane::bench {
namespace {

constexpr int TEXTURED_NODES = 10000;
constexpr int SCENE_TEXTURES = 20;

// A folder of `count` images of `size` pixels, noisy enough that decoding does real work; made
// once per process.
std::filesystem::path image_folder(int count, int size) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("solvane-bench-media-" + std::to_string(count) + "-" + std::to_string(size));
    if (std::filesystem::exists(folder / "done")) return folder;
    std::filesystem::create_directories(folder);
    Random random(count * 7919 + size);
    for (int i = 0; i < count; ++i) {
        QImage image(size, size, QImage::Format_RGB32);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                image.setPixel(x, y,
                               qRgb((x + i * 13) % 256, (y * 2) % 256,
                                    static_cast<int>(random.uniform_int(0, 63)) + 96));
        // Half PNG, half JPEG, as photo folders mix them.
        const std::string name = std::to_string(1000 + i) + (i % 2 == 0 ? ".png" : ".jpg");
        image.save(QString::fromStdString((folder / name).string()));
    }
    std::filesystem::create_directories(folder / "done");
    return folder;
}

// The shared 10k scene, every glyph wearing one of the folder's textures or none.
void load_textured_scene(BenchViewport& view, bool textured) {
    view.load(TEXTURED_NODES);
    int i = 0;
    for (const NodePtr& node : view.scene().nodes())
        node->texture_id = textured ? i++ % SCENE_TEXTURES + 1 : 0;
    view.document.assets().set_texture_folder(image_folder(SCENE_TEXTURES, 256));
    view.invalidate();
    view.frame();  // uploads
}

void frame_10k(benchmark::State& state, bool textured) {
    BenchViewport view;
    load_textured_scene(view, textured);
    for (auto _ : state) {
        state.PauseTiming();
        view.touch();  // every frame follows a change: drawn node by node
        state.ResumeTiming();
        view.frame();
    }
    state.counters["drawn"] = static_cast<double>(view.frame_stats().last_drawn);
}

void BM_frame_textured_10k(benchmark::State& state) {
    frame_10k(state, true);
}
BENCHMARK(BM_frame_textured_10k)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_frame_untextured_10k(benchmark::State& state) {
    frame_10k(state, false);
}
BENCHMARK(BM_frame_untextured_10k)->Unit(benchmark::kMillisecond)->UseRealTime();

void replay_10k(benchmark::State& state, bool textured) {
    BenchViewport view;
    load_textured_scene(view, textured);
    view.frame();  // compiles the retained list
    for (auto _ : state) view.frame();
}

void BM_frame_replay_textured_10k(benchmark::State& state) {
    replay_10k(state, true);
}
BENCHMARK(BM_frame_replay_textured_10k)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_frame_replay_untextured_10k(benchmark::State& state) {
    replay_10k(state, false);
}
BENCHMARK(BM_frame_replay_untextured_10k)->Unit(benchmark::kMillisecond)->UseRealTime();

// Decoding and uploading a folder of 100 images of 512 × 512, up to the frame that shows them.
void BM_load_texture_folder_100(benchmark::State& state) {
    const std::filesystem::path folder = image_folder(100, 512);
    BenchViewport view;
    view.load(1000);
    for (auto _ : state) {
        view.document.assets().set_texture_folder(folder);
        benchmark::DoNotOptimize(view.media().count());
        view.frame();
    }
    state.counters["textures"] = view.media().count();
}
BENCHMARK(BM_load_texture_folder_100)->Unit(benchmark::kMillisecond)->UseRealTime();

// One decoded 640 × 360 frame, as GStreamer hands them over (planar YUV 4:2:0), into its texture.
void BM_video_upload_640x360(benchmark::State& state) {
    BenchViewport view;
    view.makeCurrent();
    QVideoFrame frame(QVideoFrameFormat(QSize(640, 360), QVideoFrameFormat::Format_YUV420P));
    frame.map(QVideoFrame::WriteOnly);
    for (int plane = 0; plane < frame.planeCount(); ++plane)
        std::memset(frame.bits(plane), 100 + 40 * plane,
                    static_cast<std::size_t>(frame.mappedBytes(plane)));
    frame.unmap();
    const unsigned texture = create_texture(TextureStyle::Video);
    bool allocated = upload_video_frame(texture, frame, false);
    for (auto _ : state) {
        allocated = upload_video_frame(texture, frame, allocated);
        glFinish();
    }
    glDeleteTextures(1, &texture);
    view.doneCurrent();
}
BENCHMARK(BM_video_upload_640x360)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace solvane::bench
