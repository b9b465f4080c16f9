#pragma once

#include <QImage>
#include <filesystem>

namespace solvane {

// The image encoded as `format` (e.g. "PNG"; `quality` as QImage::save takes it) and written
// through a temporary file beside `target` that replaces it only once every byte is on disk, so
// that a full disk or a failed encoder leaves the previous file as it was and no temporary
// behind. Fails with an Error naming the file and the reason.
void save_image_file(const QImage& image, const std::filesystem::path& target,
                     const char* format = "PNG", int quality = -1);

}  // namespace solvane
