/*
 * Starts ffprobe and ffmpeg as separate processes and turns what they print or write into values a
 * test can compare. probe_video asks ffprobe three separate questions through run_for_output,
 * while decode_frames lets ffmpeg write numbered PNG files and loads them back. A tool that fails
 * gives empty results, not an exception.
 */
#pragma once
// What ffprobe and ffmpeg read back from a recorded video.

#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <string>
#include <vector>

namespace solvane::test {

struct VideoProbe {
    int frames = -1;         // video frames decoded
    double duration = -1.0;  // the container's length in seconds
    bool has_audio = false;
    int width = 0, height = 0;
};

inline QString run_for_output(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    // Failing to start, running past two minutes and a nonzero exit code all give an empty string,
    // the same as a program that printed nothing.
    if (!process.waitForFinished(120000) || process.exitCode() != 0) return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

inline VideoProbe probe_video(const std::filesystem::path& file) {
    const QString name = QString::fromStdString(file.string());
    VideoProbe probe;
    const QStringList video =
        run_for_output("ffprobe",
                       {"-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                        "stream=nb_read_frames,width,height", "-of", "default=nw=1", name})
            .split('\n');
    // The lines are matched by name, so their order does not matter; without a video stream no
    // line matches and the defaults stay.
    for (const QString& line : video) {
        if (line.startsWith("nb_read_frames=")) probe.frames = line.mid(15).toInt();
        if (line.startsWith("width=")) probe.width = line.mid(6).toInt();
        if (line.startsWith("height=")) probe.height = line.mid(7).toInt();
    }
    probe.duration = run_for_output("ffprobe", {"-v", "error", "-show_entries", "format=duration",
                                                "-of", "csv=p=0", name})
                         .toDouble();
    // ffprobe prints a line for each audio stream, so any text means there is sound; a failed run
    // reads as no sound.
    probe.has_audio =
        !run_for_output("ffprobe", {"-v", "error", "-select_streams", "a", "-show_entries",
                                    "stream=codec_type", "-of", "csv=p=0", name})
             .isEmpty();
    return probe;
}

// Every frame of the video decoded to an image, in order.
inline std::vector<QImage> decode_frames(const std::filesystem::path& file,
                                         const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    QProcess process;
    process.start("ffmpeg", {"-v", "error", "-i", QString::fromStdString(file.string()),
                             QString::fromStdString((folder / "frame%04d.png").string())});
    std::vector<QImage> frames;
    if (!process.waitForFinished(120000) || process.exitCode() != 0) return frames;
    // ffmpeg numbers from 1 and the first missing number ends the list: 7 is padded to
    // frame0007.png. The folder should hold no frames from a longer earlier run, as they would be
    // read too.
    for (int i = 1;; ++i) {
        const std::filesystem::path png =
            folder /
            ("frame" + std::string(4 - std::to_string(i).size(), '0') + std::to_string(i) + ".png");
        if (!std::filesystem::exists(png)) break;
        frames.emplace_back(QString::fromStdString(png.string()));
    }
    return frames;
}

}  // namespace solvane::test
