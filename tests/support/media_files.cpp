/*
 * Produces small media files: still images through Qt or, for TGA, byte by byte, and GIFs and
 * videos by running sox and ffmpeg as child processes. write_gif saves its frames as PNGs with
 * write_solid_image, has them encoded at a fixed rate and then patches the wanted delays into the
 * finished file. Intermediate files sit beside the target under a longer name and are removed
 * after the encoder succeeds.
 */
#include "support/media_files.h"

#include <QImage>
#include <QProcess>
#include <QStringList>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace solvane::test {

namespace {

// Blocks until the program ends, for at most 60 seconds. One that cannot start, runs out of time,
// crashes or exits non-zero raises an exception carrying its output; the merged channels put its
// error messages in there too.
void run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        throw std::runtime_error(program.toStdString() +
                                 " failed: " + process.readAll().toStdString());
}

QString text(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// The mask drops the alpha byte, which rgb() sets to 0xFF, and the zero padding keeps six digits:
// pure blue gives 0x0000ff.
QString hex(QColor colour) {
    return QString("0x%1").arg(colour.rgb() & 0xFFFFFF, 6, 16, QChar('0'));
}

// Every graphic control block of a GIF, in frame order: 0x21 0xF9 0x04, flags, delay (LE).
void set_gif_delays(const std::filesystem::path& file, const std::vector<int>& delays_cs) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::size_t frame = 0;
    for (std::size_t i = 0; i + 5 < bytes.size() && frame < delays_cs.size(); ++i) {
        if (bytes[i] == '\x21' && bytes[i + 1] == '\xF9' && bytes[i + 2] == '\x04') {
            // Low byte first: a delay of 300 is 0x012C, stored as 2C 01.
            bytes[i + 4] = static_cast<char>(delays_cs[frame] & 0xFF);
            bytes[i + 5] = static_cast<char>((delays_cs[frame] >> 8) & 0xFF);
            ++frame;
            // The whole block is 8 bytes long: these 7 and the loop's own step land just behind
            // it, so its contents are not searched for another match.
            i += 7;
        }
    }
    // The loop stops at the last delay, so a mismatch here means fewer blocks than delays. It
    // throws before the file is rewritten.
    if (frame != delays_cs.size())
        throw std::runtime_error("GIF has " + std::to_string(frame) + " frame delays, not " +
                                 std::to_string(delays_cs.size()));
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Qt reads TGA but cannot write it: an uncompressed 24-bit one by hand.
void write_tga(const std::filesystem::path& file, QColor colour, int size) {
    std::string bytes(18, '\0');
    bytes[2] = 2;  // uncompressed true colour
    // Width and height are 16-bit, low byte first: 300 becomes 44 and 1.
    bytes[12] = static_cast<char>(size & 0xFF);
    bytes[13] = static_cast<char>(size >> 8);
    bytes[14] = static_cast<char>(size & 0xFF);
    bytes[15] = static_cast<char>(size >> 8);
    bytes[16] = 24;
    // TGA stores a pixel as blue, green, red. All pixels are equal, so row order does not matter.
    for (int i = 0; i < size * size; ++i) {
        bytes.push_back(static_cast<char>(colour.blue()));
        bytes.push_back(static_cast<char>(colour.green()));
        bytes.push_back(static_cast<char>(colour.red()));
    }
    // The version 2 footer, without which readers take the file for something else.
    bytes.append(8, '\0');
    // The eight zero bytes before this are two empty offsets (no extension or developer area);
    // with the signature and its closing zero the footer is 26 bytes.
    bytes.append("TRUEVISION-XFILE.");
    bytes.push_back('\0');
    std::ofstream(file, std::ios::binary) << bytes;
}

}  // namespace

void write_solid_image(const std::filesystem::path& file, QColor colour, int size) {
    std::filesystem::create_directories(file.parent_path());
    if (file.extension() == ".tga") {
        write_tga(file, colour, size);
        return;
    }
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(colour);
    // The null format lets Qt choose by the extension; quality 100 keeps lossy formats close to
    // the colour.
    if (!image.save(text(file), nullptr, 100))
        throw std::runtime_error("cannot write " + file.string());
}

// Colours and delays are matched by index. The gifflags turn off the encoder's cropping and
// transparency between frames, so each frame is stored whole.
void write_gif(const std::filesystem::path& file, const std::vector<QColor>& colours,
               const std::vector<int>& delays_cs) {
    std::filesystem::create_directories(file.parent_path());
    const std::filesystem::path frames = file.string() + ".frames";
    std::filesystem::create_directories(frames);
    for (std::size_t i = 0; i < colours.size(); ++i)
        write_solid_image(frames / ("f" + std::to_string(i) + ".png"), colours[i]);
    // A palette made from every frame keeps each solid frame exactly its colour.
    run("ffmpeg",
        {"-v", "error", "-y", "-framerate", "10", "-i", text(frames / "f%d.png"), "-filter_complex",
         "split[a][b];[a]palettegen=reserve_transparent=0:stats_mode=full[p];"
         "[b][p]paletteuse=dither=none",
         "-gifflags", "-offsetting-transdiff", "-loop", "0", text(file)});
    std::filesystem::remove_all(frames);
    // Until here each frame has the delay of the fixed 10 frames per second, which is 10
    // hundredths.
    set_gif_delays(file, delays_cs);
}

// The tone is made first, as long as the video, and then joined to a generated 25 frames per
// second colour source: one second gives 25 frames.
void write_video(const std::filesystem::path& file, QColor colour, int width, int height,
                 double seconds) {
    std::filesystem::create_directories(file.parent_path());
    const std::filesystem::path tone = file.string() + ".tone.wav";
    run("sox", {"-n", "-r", "44100", "-c", "2", text(tone), "synth", QString::number(seconds),
                "sine", "440"});
    const std::string extension = file.extension().string();
    // An extension other than .mp4 or .webm gets MJPEG and PCM. The .mp4 case needs an even width
    // and height, since yuv420p halves the colour planes both ways and libx264 refuses odd sizes.
    QStringList codecs;
    if (extension == ".mp4")
        codecs = {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"};
    else if (extension == ".webm")
        codecs = {"-c:v", "libvpx", "-b:v", "200k", "-c:a", "libvorbis"};
    else
        codecs = {"-c:v", "mjpeg", "-q:v", "2", "-pix_fmt", "yuvj420p", "-c:a", "pcm_s16le"};
    run("ffmpeg", QStringList{"-v", "error", "-y", "-f", "lavfi", "-i",
                              QString("color=c=%1:s=%2x%3:r=25:d=%4")
                                  .arg(hex(colour))
                                  .arg(width)
                                  .arg(height)
                                  .arg(seconds),
                              "-i", text(tone)}
                      << codecs << "-shortest" << text(file));
    std::filesystem::remove(tone);
}

// The limit is inclusive and alpha is ignored: with tolerance 24, a channel of 224 matches 200 but
// 225 does not.
bool near_colour(QColor actual, QColor expected, int tolerance) {
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

}  // namespace solvane::test
