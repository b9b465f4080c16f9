#pragma once

#include <QImage>
#include <filesystem>
#include <functional>

class QIODevice;

namespace solvane {

// Writes `target` through a temporary file beside it that replaces the target only once every
// write and the close have succeeded, so that a full disk or a failed encoder leaves the previous
// file as it was and no temporary behind. `write` returns false when it failed. Fails with an
// Error naming the file and the reason.
void save_file_whole(const std::filesystem::path& target,
                     const std::function<bool(QIODevice& out)>& write);

// The image encoded as `format` (e.g. "PNG"), saved as above; `quality` as QImage::save takes it.
void save_image_file(const QImage& image, const std::filesystem::path& target,
                     const char* format = "PNG", int quality = -1);

}  // namespace solvane
