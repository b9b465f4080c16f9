#include "gl/common/save_file.h"

#include <QBuffer>
#include <QByteArray>
#include <string_view>

#include "core/base/error.h"
#include "core/base/path_text.h"
#include "core/files/csv_writer.h"

namespace solvane {

void save_image_file(const QImage& image, const std::filesystem::path& target, const char* format,
                     int quality) {
    // Encoded in memory first: Qt's own save file does not notice a flush that fails at commit,
    // and the core's atomic writer checks every write, the sync and the close.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) ||
        !image.save(&buffer, format, quality))
        throw Error("Cannot write '" + path_to_utf8(target) + "': the image could not be encoded");
    write_file_atomically(
        target, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace solvane
