/*
 * Records video by piping raw frames into an ffmpeg child process. The constructor checks the
 * settings, creates a temporary file beside the target and starts ffmpeg on it; write_frame feeds
 * the pipe, and finish closes it, waits for ffmpeg and renames the result into place. Finishing,
 * cancelling and failing all end in discard, which sets done_; from then on write_frame throws,
 * while finish and cancel do nothing. What ffmpeg prints to stderr goes to a nameless log file,
 * whose tail explains a failure.
 */
#include "core/export/video_encoder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/ascii_case.h"
#include "core/base/error.h"

extern char** environ;

namespace solvane {

namespace {

// Enough of ffmpeg's messages to say why it stopped.
constexpr std::size_t STDERR_TAIL_BYTES = 600;
constexpr int MAX_SIDE = 16384;

// std::to_string gives six decimals, so 29.97 arrives as "29.970000" and leaves as "29.97".
// Stripping stops at the point, so 30 becomes "30." and then "30", keeping its own zero.
std::string decimal(double value) {
    std::string text = std::to_string(value);
    while (text.ends_with('0')) text.pop_back();
    if (text.ends_with('.')) text.pop_back();
    return text;
}

std::vector<std::string> ffmpeg_arguments(const std::filesystem::path& program,
                                          const VideoSettings& s, VideoContainer container,
                                          const std::filesystem::path& output) {
    // ffmpeg applies options to the input or output that follows them, so the raw frame layout has
    // to come before `-i pipe:0`. `-y` is needed because the output file already exists, made by
    // mkstemp.
    std::vector<std::string> args = {program.string(),
                                     "-hide_banner",
                                     "-nostdin",
                                     "-loglevel",
                                     "error",
                                     "-y",
                                     "-f",
                                     "rawvideo",
                                     "-pix_fmt",
                                     s.pixels == FramePixels::Rgba ? "rgba" : "rgb24",
                                     "-video_size",
                                     std::to_string(s.width) + "x" + std::to_string(s.height),
                                     "-framerate",
                                     decimal(s.fps),
                                     "-i",
                                     "pipe:0"};
    // The second input, hence the index 1 in the `1:a:0` mapping below.
    if (s.audio) args.insert(args.end(), {"-i", s.audio->string()});
    std::string filters = s.bottom_up ? "vflip," : "";
    // Rounds each side up to an even number, 641 to 642, because yuv420p stores colour at half the
    // width and height.
    filters += "pad=ceil(iw/2)*2:ceil(ih/2)*2";
    args.insert(args.end(), {"-vf", filters, "-map", "0:v:0"});
    if (s.audio) args.insert(args.end(), {"-map", "1:a:0", "-shortest"});
    if (container == VideoContainer::Mp4) {
        args.insert(args.end(), {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt",
                                 "yuv420p", "-movflags", "+faststart"});
        if (s.audio) args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k"});
        // The container is named outright, since the temporary file's name ends in ".part-" and
        // random letters, from which ffmpeg could not tell it.
        args.insert(args.end(), {"-f", "mp4"});
    } else {
        // For VP9, a bit rate of 0 makes `-crf` a pure quality target instead of a cap on quality
        // within a bit rate.
        args.insert(args.end(), {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8",
                                 "-row-mt", "1", "-crf", "30", "-b:v", "0", "-pix_fmt", "yuv420p"});
        if (s.audio) args.insert(args.end(), {"-c:a", "libopus", "-b:a", "128k"});
        args.insert(args.end(), {"-f", "webm"});
    }
    args.push_back(output.string());
    return args;
}

// Writes everything, however the pipe splits it. SIGPIPE is held back meanwhile, so that an
// encoder that has stopped makes the write fail with EPIPE instead of killing the application.
bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
    sigset_t pipe_signal, previous;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    // Changes the mask of the calling thread only; the old mask is put back before returning.
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
    bool ok = true;
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            ok = false;
            break;
        }
        // A pipe may accept only part of a frame, so the rest is offered again from where it
        // stopped.
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    if (!ok && errno == EPIPE) {
        const timespec now{};
        // Takes the pending SIGPIPE without waiting. Left pending, it would be delivered as soon
        // as the old mask is restored.
        while (sigtimedwait(&pipe_signal, nullptr, &now) == SIGPIPE) {
        }
    }
    const int saved = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = saved;
    return ok;
}

}  // namespace

std::optional<VideoContainer> video_container_for(const std::filesystem::path& path) {
    const std::string extension = lower_extension(path);
    if (extension == ".mp4") return VideoContainer::Mp4;
    if (extension == ".webm") return VideoContainer::Webm;
    return std::nullopt;
}

// Searches the PATH folders in order and returns the first regular file that may be executed. An
// empty entry means the current folder, as in a shell.
std::optional<std::filesystem::path> find_on_path(std::string_view program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    const std::string folders = path;
    std::size_t start = 0;
    // `<=` lets a trailing empty entry count: for "/bin:" the last round starts at 5, the string's
    // size, and looks in ".".
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = folders.substr(start, end - start);
        const std::filesystem::path candidate =
            std::filesystem::path(folder.empty() ? "." : folder) / program;
        struct stat info {};
        // The regular-file test matters because folders usually carry execute permission too.
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

VideoEncoder::VideoEncoder(const std::filesystem::path& target, const VideoSettings& settings)
    : target_(target) {
    const std::string cannot = "Cannot record '" + target.string() + "': ";
    const auto container = video_container_for(target);
    if (!container)
        throw Error(cannot + "the format of '" + target.extension().string() +
                    "' is not known; use .mp4 or .webm");
    if (settings.width <= 0 || settings.height <= 0 || settings.width > MAX_SIDE ||
        settings.height > MAX_SIDE)
        throw Error(cannot + "a frame of " + std::to_string(settings.width) + " x " +
                    std::to_string(settings.height) + " pixels is not possible (1 to " +
                    std::to_string(MAX_SIDE) + " a side)");
    // Phrased as a negated range so that NaN, for which every comparison is false, is refused as
    // well.
    if (!(settings.fps > 0.0 && settings.fps <= 1000.0))
        throw Error(cannot + "a rate of " + decimal(settings.fps) +
                    " frames a second is not possible");
    if (settings.audio && !std::filesystem::is_regular_file(*settings.audio))
        throw Error(cannot + "the audio file '" + settings.audio->string() + "' does not exist");
    const auto ffmpeg = find_on_path("ffmpeg");
    if (!ffmpeg) throw Error("ffmpeg was not found on PATH: install ffmpeg to record video");
    // The exact size write_frame demands: 1920 x 1080 in RGBA is 8294400 bytes.
    frame_bytes_ = static_cast<std::size_t>(settings.width) *
                   static_cast<std::size_t>(settings.height) *
                   (settings.pixels == FramePixels::Rgba ? 4 : 3);

    // Made here, so that a folder that cannot be written is told before ffmpeg starts.
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    // In the target's own folder, so that the final rename stays within one file system and can
    // replace the target in one step.
    std::string temp = (folder / ("." + target.filename().string() + ".part-XXXXXX")).string();
    const int made = ::mkstemp(temp.data());
    if (made < 0) throw Error("Cannot write '" + target.string() + "': " + std::strerror(errno));
    ::close(made);
    // Set only once the file exists; from here on discard deletes it.
    temp_ = temp;

    std::string log = (std::filesystem::temp_directory_path() / "solvane-ffmpeg-XXXXXX").string();
    log_ = ::mkostemp(log.data(), O_CLOEXEC);
    // The unlinked file lives on while a descriptor is open, so it needs no later cleanup by name.
    if (log_ >= 0) ::unlink(log.c_str());
    int fds[2] = {-1, -1};
    // Close-on-exec keeps the pipe's write end out of the child. If ffmpeg held a copy, it would
    // never see the end of its input and finish would wait forever.
    if (log_ < 0 || ::pipe2(fds, O_CLOEXEC) != 0) {
        // Saved first, because the calls in discard may change errno.
        const int error = errno;
        // Called by hand, since a destructor does not run for an object whose constructor throws.
        discard();
        throw Error(cannot + "ffmpeg could not be started: " + std::strerror(error));
    }
    pipe_ = fds[1];

    const std::vector<std::string> args = ffmpeg_arguments(*ffmpeg, settings, *container, temp_);
    std::vector<char*> argv;
    // These pointers borrow from args, which must stay unchanged until the spawn.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicates on the standard descriptors do not inherit close-on-exec, so ffmpeg keeps
    // just these.
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, log_, STDERR_FILENO);
    const int spawned =
        posix_spawn(&pid_, ffmpeg->c_str(), &actions, nullptr, argv.data(), environ);
    // The parent then closes its copy of the read end; while that stayed open, writing to a
    // stopped ffmpeg would block on a full pipe instead of failing with EPIPE.
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (spawned != 0) {
        pid_ = -1;
        discard();
        throw Error(cannot + "ffmpeg could not be started: " + std::strerror(spawned));
    }
}

VideoEncoder::~VideoEncoder() {
    cancel();
}

void VideoEncoder::write_frame(std::span<const std::uint8_t> pixels) {
    if (done_) throw Error("Cannot record '" + target_.string() + "': the video is already ended");
    // The raw stream has no frame markers: a frame of the wrong size would shift every later one.
    if (pixels.size() != frame_bytes_)
        throw Error("Cannot record '" + target_.string() + "': a frame of " +
                    std::to_string(pixels.size()) + " bytes where " + std::to_string(frame_bytes_) +
                    " are needed");
    if (!write_all(pipe_, pixels.data(), pixels.size())) {
        // Closed first, so that an encoder still running ends instead of waiting for more.
        ::close(pipe_);
        pipe_ = -1;
        stop_child(false);
        fail_stopped();
    }
    ++frames_;
}

void VideoEncoder::finish() {
    if (done_) return;
    ::close(pipe_);
    pipe_ = -1;
    // Closing the pipe was the end of input; ffmpeg is now left to write out what it still holds,
    // and this blocks until it exits.
    stop_child(false);
    const bool ok = WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
    if (!ok) fail_stopped();
    // mkstemp made the file for its owner only; give it the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(temp_.c_str(), 0666 & ~mask);
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        discard();
        throw Error("Cannot write '" + target_.string() + "': " + std::strerror(error));
    }
    // The file now bears the target's name, so discard has nothing left to unlink.
    temp_.clear();
    discard();
}

void VideoEncoder::cancel() noexcept {
    if (done_) return;
    // The output is thrown away, so ffmpeg is killed, and waited for before its file is removed.
    stop_child(true);
    discard();
}

// Always throws. stop_child must have run, since status_ is read here.
void VideoEncoder::fail_stopped() {
    std::string reason = WIFEXITED(status_)     ? "status " + std::to_string(WEXITSTATUS(status_))
                         : WIFSIGNALED(status_) ? "signal " + std::to_string(WTERMSIG(status_))
                                                : "an unknown status";
    // Read before discard closes the log.
    const std::string tail = stderr_tail();
    discard();
    throw Error("Cannot record '" + target_.string() + "': ffmpeg stopped with " + reason +
                (tail.empty() ? "" : ": " + tail));
}

std::string VideoEncoder::stderr_tail() const {
    if (log_ < 0) return {};
    struct stat info {};
    if (::fstat(log_, &info) != 0 || info.st_size <= 0) return {};
    const auto size = static_cast<std::size_t>(info.st_size);
    const std::size_t length = std::min(size, STDERR_TAIL_BYTES);
    std::string text(length, '\0');
    // Reads at a given offset, because the child shares the descriptor's position and left it at
    // the end. A log of 1000 bytes is read from 400.
    const ssize_t got = ::pread(log_, text.data(), length, static_cast<off_t>(size - length));
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    // Whole lines only, on one line.
    if (length < size) {
        // The cut usually falls inside a line, so the text up to the first line break goes;
        // without a break it is all kept.
        const std::size_t first = text.find('\n');
        if (first != std::string::npos) text.erase(0, first + 1);
    }
    std::string out;
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            // A run of line breaks gives one separator: "a\r\n\nb\n" becomes "a; b; ", and the
            // trim below leaves "a; b".
            if (!out.empty() && !out.ends_with("; ")) out += "; ";
        } else {
            out.push_back(c);
        }
    }
    while (out.ends_with("; ") || out.ends_with(' '))
        out.erase(out.size() - (out.ends_with("; ") ? 2 : 1));
    return out;
}

void VideoEncoder::stop_child(bool kill_it) noexcept {
    // Makes repeated calls harmless, and keeps -1 from reaching kill, where it would address every
    // process that may be signalled.
    if (pid_ <= 0) return;
    if (kill_it) ::kill(pid_, SIGKILL);
    // Collects the exit status, without which the ended child would stay behind as a zombie; a
    // wait broken by a signal is resumed.
    while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

// Releases whatever is still held, so it also suits a half-built object and can be called twice.
void VideoEncoder::discard() noexcept {
    if (pipe_ >= 0) ::close(pipe_);
    if (log_ >= 0) ::close(log_);
    pipe_ = log_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    done_ = true;
}

}  // namespace solvane
