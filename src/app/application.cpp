/*
 * Takes the program from its command-line options to an exit code: it builds the application and
 * window, loads a start file, applies the map options, then either does one headless job or enters
 * the event loop. Files the system asks to open arrive as events and wait in a queue until the
 * application knows its window. The order in run_application matters, because the GL format
 * precedes the application object and the map options follow the load. Failures caught here are
 * printed to stderr, and in a headless run they also end it with a nonzero code.
 */
#include "app/application.h"

#include <QFileOpenEvent>
#include <QStatusBar>
#include <QSurfaceFormat>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <iostream>

#include "app/environment_report.h"
#include "app/map_options.h"
#include "core/base/error.h"
#include "core/base/path_text.h"
#include "core/base/version.h"
#include "core/export/scene_export.h"
#include "core/files/regular_file.h"
#include "core/records/demo_scene.h"
#include "gl/common/save_file.h"
#include "gl/document/scene_document.h"
#include "gl/playback/channel_playback.h"
#include "gl/view/viewport.h"
#include "gl/window/export_commands.h"
#include "gl/window/file_commands.h"
#include "gl/window/help_commands.h"
#include "gl/window/main_window.h"
#include "gl/window/video_recorder.h"

namespace solvane {

namespace {

constexpr int EXIT_FAILURE_CODE = 1;
// Also returned when the path exists but is a folder or not a regular file.
constexpr int EXIT_NO_SUCH_FILE = 2;
// The --size default, which labels keep their window size at.
constexpr double DEFAULT_IMAGE_WIDTH = 1280.0;
constexpr double DEFAULT_IMAGE_HEIGHT = 800.0;

std::filesystem::path expand_home(const std::string& path) {
    // With HOME=/home/u, "~/a.csv" drops two characters and becomes /home/u/a.csv. A form such as
    // "~bob/a.csv" is left as it stands, and so is every path when HOME is unset or empty.
    if (path == "~" || path.starts_with("~/")) {
        const QByteArray home = qgetenv("HOME");
        if (!home.isEmpty())
            return std::filesystem::path(home.toStdString()) / path.substr(path.size() > 1 ? 2 : 1);
    }
    return path;
}

// The start file: the csv argument, or the demo written now. Empty when there is none.
std::optional<std::filesystem::path> start_file(const CliOptions& options) {
    if (options.demo) {
        if (options.csv) std::cerr << "--demo overrides the CSV argument\n";
        return write_demo_scene();
    }
    if (options.csv) return expand_home(*options.csv);
    return std::nullopt;
}

// The image the command line asks for: its camera (set on the view as the window's camera
// would be, so that the same numbers give the same picture) or saved view, and its switches.
ImageRequest screenshot_request(Viewport& view, const CliOptions& options) {
    // Saved views are numbered from one on the command line and from zero in the viewport: with
    // three views, 3 selects index 2 and 4 throws.
    if (options.view) {
        const auto count = static_cast<int>(view.camera_names().size());
        if (*options.view > count) {
            throw Error("--view " + std::to_string(*options.view) + ": the scene has " +
                        std::to_string(count) + " saved view(s)");
        }
        view.select_camera(*options.view - 1);
    }
    // Set after the saved view, so an explicit camera comes last when both are given. A target
    // without a camera is not used here.
    if (options.camera) {
        std::optional<Point3> target;
        if (options.camera_target)
            target = Point3{(*options.camera_target)[0], (*options.camera_target)[1],
                            (*options.camera_target)[2]};
        view.set_camera((*options.camera)[0], (*options.camera)[1], (*options.camera)[2], target);
    }
    ImageRequest request;
    request.width = options.width;
    request.height = options.height;
    request.transparent = options.transparent;
    request.grid_and_axes = !options.no_grid;
    // Unless given, text grows with the tighter dimension and never shrinks: 2560x1600 gives 2,
    // 2560x800 gives 1, and 640x400 would give 0.5 but is held at 1.
    request.text_scale = options.scale_text.value_or(std::max(
        1.0, std::min(options.width / DEFAULT_IMAGE_WIDTH, options.height / DEFAULT_IMAGE_HEIGHT)));
    request.dpi = options.dpi;
    return request;
}

int render_screenshot(MainWindow& window, const CliOptions& options) {
    try {
        Viewport& view = *window.viewport();
        // The request is built inside the try, so a view number out of range ends in the same
        // message and exit code as a failed render or save.
        const std::optional<QImage> image = view.render_image(screenshot_request(view, options));
        if (!image) throw Error("the image was not drawn");
        save_image_file(*image, path_from_utf8(*options.screenshot));
    } catch (const std::exception& e) {
        std::cerr << "solvane: " << e.what() << '\n';
        return EXIT_FAILURE_CODE;
    }
    return 0;
}

int export_scene_file(MainWindow& window, const CliOptions& options) {
    try {
        const ExportInputs inputs = export_inputs(*window.viewport());
        (void)export_scene(*window.document().scene(), path_from_utf8(*options.export_scene),
                           inputs);
    } catch (const std::exception& e) {
        std::cerr << "solvane: " << e.what() << '\n';
        return EXIT_FAILURE_CODE;
    }
    return 0;
}

int record_headless(MainWindow& window, const CliOptions& options) {
    try {
        (void)record_video(window.document(), *window.viewport(), *window.units().playback,
                           RecordOptions{.target = expand_home(*options.record),
                                         .width = options.width,
                                         .height = options.height,
                                         .fps = options.fps,
                                         .orbit = options.orbit});
    } catch (const std::exception& e) {
        std::cerr << "solvane: " << e.what() << '\n';
        return EXIT_FAILURE_CODE;
    }
    return 0;
}

}  // namespace

// QApplication keeps the reference to argc, so argc and argv must outlive this object.
SolvaneApplication::SolvaneApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(PRODUCT_NAME);
    setOrganizationName(PRODUCT_NAME);
    setApplicationVersion(PRODUCT_VERSION);
}

void SolvaneApplication::set_window(MainWindow* window) {
    window_ = window;
    // The window is stored before the queue drains, and each path leaves the queue before it
    // loads, so an event arriving during a load goes straight to the window and no path is taken
    // twice.
    while (!queue_.empty()) {
        const QString path = queue_.front();
        queue_.pop_front();
        (void)window_->units().files->_load_csv_path(path);
    }
}

bool SolvaneApplication::event(QEvent* event) {
    if (event->type() == QEvent::FileOpen) {
        auto* open = static_cast<QFileOpenEvent*>(event);
        QString path = open->file();
        // A URL that is not a local file gives an empty path too, and the event then falls through
        // to QApplication.
        if (path.isEmpty()) path = open->url().toLocalFile();
        if (!path.isEmpty()) {
            if (window_) {
                (void)window_->units().files->_load_csv_path(path);
            } else {
                queue_.push_back(path);
            }
            // The event counts as handled even if the load fails or is still waiting in the queue.
            return true;
        }
    }
    return QApplication::event(event);
}

// The default format reaches only contexts created after this call, so it must run before any
// window exists.
void use_fixed_function_gl_format() {
    QSurfaceFormat format;
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(24);
    QSurfaceFormat::setDefaultFormat(format);
}

int run_application(int argc, char** argv, const CliOptions& options) {
    // Tested before QApplication is constructed, because Qt aborts the process when it cannot
    // start a platform plugin, and this message would never appear.
    if (!display_reachable()) {
        std::cerr << "solvane: no display to show the window on (DISPLAY is not set); "
                     "run it under xvfb-run, as scripts/run does\n";
        return EXIT_FAILURE_CODE;
    }
    use_fixed_function_gl_format();
    SolvaneApplication app(argc, argv);
    const bool headless = options.screenshot || options.record || options.export_scene;
    // In a headless run the window stays hidden, so a question about unsaved changes would have
    // nobody to answer it.
    MainWindow window(WindowSettings{.ask_before_discarding = !headless});
    // A screenshot or a recording renders off screen and an export draws nothing: the window is
    // never shown.
    if (!headless) window.show();
    app.set_window(&window);
    window.units().help->set_environment([] {
        EnvironmentLines lines;
        for (const auto& [label, value] : version_lines())
            lines.emplace_back(QString::fromStdString(label), QString::fromStdString(value));
        return lines;
    });

    std::optional<std::filesystem::path> file;
    try {
        file = start_file(options);
    } catch (const std::exception& e) {
        std::cerr << "solvane: " << e.what() << '\n';
        return EXIT_FAILURE_CODE;
    }
    if (file) {
        std::error_code ec;
        // The error_code overloads return false instead of throwing, so a path that cannot be
        // examined falls through to the next check. Folders come first because they also exist and
        // would pass the second test.
        if (std::filesystem::is_directory(*file, ec)) {
            std::cerr << "solvane: " << file->string() << " is a folder, not a node CSV file\n";
            return EXIT_NO_SUCH_FILE;
        }
        if (!std::filesystem::exists(*file, ec)) {
            std::cerr << "solvane: no such file: " << file->string() << '\n';
            return EXIT_NO_SUCH_FILE;
        }
        // A pipe, a device or a socket is named for what it is, and never opened.
        try {
            check_regular_file(*file);
        } catch (const FileRefused& refused) {
            std::cerr << "solvane: " << file->string() << ": " << refused.reason() << '\n';
            return EXIT_NO_SUCH_FILE;
        }
        // Links and ".." are resolved where possible; if that fails, the path is only made
        // absolute.
        const std::filesystem::path resolved = std::filesystem::canonical(*file, ec);
        const bool loaded = window.units().files->_load_csv_path(
            QString::fromStdString((ec ? std::filesystem::absolute(*file) : resolved).string()));
        // The status bar may cut a long reason off; the console keeps it whole.
        if (!loaded) {
            std::cerr << "solvane: " << window.statusBar()->currentMessage().toStdString() << '\n';
            // A windowed run carries on with the window open, while a headless one stops here
            // rather than report success for a scene that did not load.
            if (headless) return EXIT_FAILURE_CODE;
        }
    }
    try {
        apply_map_options(window, options);
    } catch (const std::exception& e) {
        std::cerr << "solvane: " << e.what() << '\n';
        if (headless) return EXIT_FAILURE_CODE;
    }
    // One job runs per process: a screenshot wins over a recording, and a recording over an
    // export.
    if (options.screenshot) return render_screenshot(window, options);
    if (options.record) return record_headless(window, options);
    if (options.export_scene) return export_scene_file(window, options);
    return app.exec();
}

}  // namespace solvane
