/*
 * Writes the scene as a 3D file or the view as a PNG. Each menu command asks for a path and passes
 * it to a path method, which does the work, turns exceptions into a status message and returns
 * whether a file was written. For a scene, the GUI thread gathers model and textures, then a
 * worker writes them; for an image, the GUI thread draws and a worker encodes. While a worker
 * runs, wait_with_progress keeps the window alive, and the two sides talk through a pair of
 * atomics: the fraction done and the cancel flag.
 */
#include "gl/window/export_commands.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QMenu>
#include <QProgressDialog>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <string>

#include "core/base/ascii_case.h"
#include "core/base/error.h"
#include "core/export/scene_export.h"
#include "core/files/media_folder.h"
#include "gl/common/command_context.h"
#include "gl/common/qt_paths.h"
#include "gl/common/save_file.h"
#include "gl/document/scene_document.h"
#include "gl/view/viewport.h"
#include "gl/window/image_export_dialog.h"

namespace solvane {

namespace {

// Work shorter than this shows no progress dialog.
constexpr auto PROGRESS_DELAY = std::chrono::milliseconds(300);
// The range of the bars; a fraction of 0.5 becomes lround(0.5 * 999) = 500.
constexpr int PROGRESS_STEPS = 1000;
// Images with more pixels than this show their progress while their tiles are drawn.
constexpr double IMAGE_PROGRESS_PIXELS = 4096.0 * 4096.0;

QString file_name(const std::filesystem::path& path) {
    return QString::fromStdString(path.filename().string());
}

// The worker's result, waited for with the window painting meanwhile; after PROGRESS_DELAY a
// modal progress dialog shows the fraction the worker last told, and its Cancel (when
// `cancellable`) raises the flag the worker polls.
template <typename Result>
Result wait_with_progress(std::future<Result>& pending, const std::atomic<double>& done,
                          std::atomic<bool>& cancel, const QString& label, bool cancellable,
                          QWidget* parent) {
    // This first wait handles no events, so quick work finishes without a dialog flashing up.
    if (pending.wait_for(PROGRESS_DELAY) != std::future_status::ready) {
        // An empty button text makes Qt leave out the Cancel button.
        QProgressDialog progress(label, cancellable ? QString("Cancel") : QString(), 0,
                                 PROGRESS_STEPS, parent);
        progress.setWindowTitle("Solvane");
        progress.setWindowModality(Qt::WindowModal);
        // The delay has already been waited out above, so Qt's own delay is switched off.
        progress.setMinimumDuration(0);
        progress.show();
        // The short wait doubles as the pause between repaints, and it ends at once when the
        // worker finishes.
        while (pending.wait_for(std::chrono::milliseconds(15)) != std::future_status::ready) {
            // The value stops at 999 of 1000 even when the worker tells 1.0, because a
            // QProgressDialog resets and hides itself on reaching its maximum.
            progress.setValue(static_cast<int>(std::lround(done.load() * (PROGRESS_STEPS - 1))));
            QCoreApplication::processEvents();
            // The loop goes on after a cancel: the worker decides when it stops, and its result
            // still has to be collected.
            if (progress.wasCanceled()) cancel = true;
        }
    }
    // An exception thrown in the worker is rethrown here, on the GUI thread, and so reaches the
    // catch of the calling path method.
    return pending.get();
}

// The image texture of a media file: PNG and JPEG as they are, anything Qt reads as PNG.
TextureImage texture_image(const std::filesystem::path& file) {
    const std::string extension = lower_extension(file);
    if (extension == ".png" || extension == ".jpg" || extension == ".jpeg")
        return TextureImage{.file = file};
    QImage image(to_qstring(file));
    if (image.isNull()) return TextureImage{.file = file};  // the writer names the bad file
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The length is given explicitly because PNG data contains zero bytes, at which a plain C
    // string would end.
    return TextureImage{.bytes = std::string(bytes.constData(), bytes.size())};
}

}  // namespace

ExportInputs export_inputs(const Viewport& view) {
    ExportInputs inputs;
    inputs.show_hidden = view.settings().show_hidden;
    inputs.draw_limit = view.draw_limit();
    for (const auto& [id, mesh] : view.assets().meshes()) inputs.meshes.emplace(id, mesh);
    if (const auto& folder = view.media().folder()) {
        // The plan links the folder's files to texture ids; only ids the view holds are taken, so
        // the export uses the images that the view has.
        for (const MediaFolderPlan::Entry& entry : plan_media_folder(*folder).images)
            if (view.media().has(entry.texture_id))
                inputs.textures.emplace(entry.texture_id, texture_image(entry.path));
    }
    return inputs;
}

ExportCommands::ExportCommands(SceneDocument& document, Viewport* viewport,
                               const CommandContext& context, QObject* parent)
    : QObject(parent), document_(document), viewport_(viewport), context_(context) {}

void ExportCommands::build_menu(QMenu* file) {
    context_.add_action(
        file, "Export Sc&ene…", [this] { _export_scene(); }, QString(),
        "Write every drawn glyph, link, grid, plot and surface as a 3D file for Blender, a web "
        "page or a slide (.glb, .gltf, .obj, .stl, .ply)");
    context_.add_action(
        file, "Export &Image…", [this] { _export_image(); }, QString(),
        "Save the current view as a PNG of any size up to 16,384 px a side, with a chosen "
        "resolution, background, grid and text size");
}

// ---------------------------------------------------------------------------------------------
// Scene
// ---------------------------------------------------------------------------------------------

void ExportCommands::_export_scene() {
    // A scene without a file starts in the home folder; one opened from "run.csv" is offered as
    // "run.glb" beside it.
    QString start = QDir::home().filePath("scene.glb");
    if (const auto& current = document_.file().path) {
        // A copy, since replace_extension changes the path it is called on and the document's own
        // path must stay.
        std::filesystem::path glb = *current;
        start = to_qstring(glb.replace_extension(".glb"));
    }
    const QString path = QFileDialog::getSaveFileName(
        context_.dialog_parent(), "Export Scene", start,
        "glTF Binary (*.glb);;glTF (*.gltf);;Wavefront OBJ (*.obj);;STL (*.stl);;"
        "Stanford PLY (*.ply)");
    if (!path.isEmpty()) (void)_export_scene_path(path);
}

bool ExportCommands::_export_scene_path(const QString& path_text) {
    const std::filesystem::path path = to_path(path_text);
    try {
        // Checked before the scene is read, so a wrong extension costs no work; the throw ends in
        // the catch below as a status message.
        if (!scene_format_for(path)) {
            throw Error("Cannot export to '" + path_to_utf8(path) + "': the name must end in " +
                        std::string(SCENE_EXPORT_EXTENSIONS) + ".");
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Override cursors stack, so each set needs exactly one restore. The destructor provides
        // it on every way out, including the early returns and exceptions.
        struct Restore {
            ~Restore() { QApplication::restoreOverrideCursor(); }
        } restore;
        // The scene is read here, on its own thread; only the writing goes to the worker.
        ExportInputs inputs = export_inputs(*viewport_);
        const std::optional<ExportModel> model = collect_export_model(*document_.scene(), inputs);
        if (!model) return false;
        std::atomic<double> done{0.0};
        std::atomic<bool> cancel{false};
        // The worker refers to locals of this method. They outlive it because wait_with_progress
        // collects the result first, and because the future, declared after them, is destroyed
        // before them and waits for the worker.
        auto pending = std::async(std::launch::async, [&] {
            return write_export(*model, path, inputs.textures, [&](double fraction) {
                done = fraction;
                // Returning false asks the writer to stop; it then reports Cancelled as its
                // outcome.
                return !cancel.load();
            });
        });
        const ExportOutcome outcome =
            wait_with_progress(pending, done, cancel, "Exporting " + file_name(path) + "…", true,
                               context_.dialog_parent());
        if (outcome == ExportOutcome::Cancelled) {
            context_.show("Export cancelled; nothing was written.");
            return false;
        }
        context_.show(QString("Exported %1 object(s) to %2")
                          .arg(model->instances.size())
                          .arg(file_name(path)));
        return true;
    } catch (const std::exception& e) {
        context_.show("Export error: " + QString::fromUtf8(e.what()));
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Image
// ---------------------------------------------------------------------------------------------

ImageRequest ExportCommands::default_image_request() const {
    // Falls back to 1 when the ratio is not positive, which would otherwise give an image without
    // size.
    const qreal dpr = viewport_->devicePixelRatioF() > 0 ? viewport_->devicePixelRatioF() : 1.0;
    ImageRequest request;
    // Widget sizes are in logical pixels: a view 800 wide at a ratio of 1.5 gives 1200. The lower
    // bound keeps a view of zero width at 1 pixel.
    request.width =
        std::clamp(static_cast<int>(std::lround(viewport_->width() * dpr)), 1, MAX_IMAGE_SIDE);
    request.height =
        std::clamp(static_cast<int>(std::lround(viewport_->height() * dpr)), 1, MAX_IMAGE_SIDE);
    // Scaling the text by the same ratio keeps its size relative to the image as it is on screen.
    request.text_scale = dpr;
    // The request has one switch for both, so either of them being visible turns it on.
    request.grid_and_axes = viewport_->settings().show_grid || viewport_->settings().show_axes;
    return request;
}

void ExportCommands::_export_image() {
    ImageExportDialog dialog(default_image_request(), viewport_->height(),
                             context_.dialog_parent());
    if (dialog.exec() != QDialog::Accepted) return;
    QString start = QDir::home().filePath("scene.png");
    if (const auto& current = document_.file().path) {
        std::filesystem::path png = *current;
        start = to_qstring(png.replace_extension(".png"));
    }
    const QString path = QFileDialog::getSaveFileName(context_.dialog_parent(), "Export Image",
                                                      start, "PNG Files (*.png)");
    if (!path.isEmpty()) (void)_export_image_path(path, dialog.request());
}

bool ExportCommands::_export_image_path(const QString& path_text, const ImageRequest& request) {
    const std::filesystem::path path = to_path(path_text);
    try {
        // The result of this call is not used: a refused request has to arrive as an exception,
        // and the catch below shows it.
        check_image_request(request);
        std::optional<QImage> image;
        // Exactly 4096 × 4096 is still drawn without a dialog; 4097 × 4096 gets one.
        if (double(request.width) * request.height > IMAGE_PROGRESS_PIXELS) {
            QProgressDialog progress("Drawing " + file_name(path) + "…", "Cancel", 0,
                                     PROGRESS_STEPS, context_.dialog_parent());
            progress.setWindowTitle("Solvane");
            progress.setWindowModality(Qt::WindowModal);
            progress.setMinimumDuration(0);
            progress.show();
            // Lets the dialog paint itself before the drawing takes over this thread.
            QCoreApplication::processEvents();
            // Drawing stays on the GUI thread, so this callback is what keeps the window painting
            // and lets a click on Cancel through. Returning false ends the drawing, and no image
            // comes back.
            image = viewport_->render_image(request, [&](double done) {
                progress.setValue(static_cast<int>(std::lround(done * (PROGRESS_STEPS - 1))));
                QCoreApplication::processEvents();
                return !progress.wasCanceled();
            });
        } else {
            image = viewport_->render_image(request);
        }
        if (!image) {
            context_.show("Image export cancelled; nothing was written.");
            return false;
        }
        // Encoding a large PNG takes seconds: the window keeps painting meanwhile.
        std::atomic<double> done{0.0};
        // Required by wait_with_progress but not read by this worker: once the encoding has begun
        // it runs to its end. `done` likewise stays at 0, so the bar stands still.
        std::atomic<bool> cancel{false};
        auto pending = std::async(std::launch::async, [&] {
            save_image_file(*image, path);
            return true;
        });
        (void)wait_with_progress(pending, done, cancel, "Writing " + file_name(path) + "…", false,
                                 context_.dialog_parent());
        context_.show(QString("Exported a %1 × %2 image to %3")
                          .arg(request.width)
                          .arg(request.height)
                          .arg(file_name(path)));
        return true;
    } catch (const std::exception& e) {
        context_.show("Image export error: " + QString::fromUtf8(e.what()));
        return false;
    }
}

}  // namespace solvane
