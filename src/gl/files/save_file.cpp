#include "gl/files/save_file.h"

#include <QSaveFile>

#include "core/base/error.h"
#include "core/base/path_text.h"

namespace solvane {

void save_file_whole(const std::filesystem::path& target,
                     const std::function<bool(QIODevice& out)>& write) {
    const std::string name = path_to_utf8(target);
    QSaveFile file(QString::fromStdString(name));
    const auto fail = [&] {
        const std::string reason = file.errorString().toStdString();
        file.cancelWriting();
        throw Error("Cannot write '" + name + "'" + (reason.empty() ? "" : ": " + reason));
    };
    if (!file.open(QIODevice::WriteOnly)) fail();
    // A write that failed part-way marks the file in error and commit refuses it; a writer that
    // gave up without an error of the device's own still must not be committed.
    if (!write(file) && file.error() == QFileDevice::NoError) {
        file.cancelWriting();
        throw Error("Cannot write '" + name + "': the data could not be encoded");
    }
    if (!file.commit()) fail();
}

void save_image_file(const QImage& image, const std::filesystem::path& target, const char* format,
                     int quality) {
    if (image.isNull()) throw Error("Cannot write '" + path_to_utf8(target) + "': no image");
    save_file_whole(target, [&](QIODevice& out) { return image.save(&out, format, quality); });
}

}  // namespace solvane
