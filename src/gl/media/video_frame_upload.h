#pragma once

class QVideoFrame;

namespace solvane {

// GL context current: sends a decoded video frame into a video texture, in place when the
// texture already holds a frame of its size (`allocated`). False when the frame has no image.
bool upload_video_frame(unsigned name, const QVideoFrame& frame, bool allocated);

}  // namespace solvane
