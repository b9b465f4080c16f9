#include "core/files/media_folder.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace solvane {
namespace {

TEST(MediaImageIndex, CountsImageFilesInCodePointOrder) {
    test::TempDir dir;
    for (const char* name : {"b.PNG", "a.jpg", "Z.webp", "notes.txt", "c.gif", "sub/d.png"})
        dir.write(name, "x");
    std::filesystem::create_directories(dir / "e.png");  // a folder, not an image file
    struct Case {
        const char* name;
        int expected;
    };
    for (const Case& c : {Case{"Z.webp", 1}, Case{"a.jpg", 2}, Case{"b.PNG", 3}, Case{"c.gif", 4},
                          Case{"notes.txt", 0}, Case{"e.png", 0}, Case{"missing.png", 0}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(media_image_index(dir.path(), c.name), c.expected);
    }
    EXPECT_EQ(media_image_index(dir / "no-such-folder", "a.jpg"), 0);
}

}  // namespace
}  // namespace solvane
