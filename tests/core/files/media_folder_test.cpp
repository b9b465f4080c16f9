/*
 * Fills small temporary folders and checks how their files are split into images and videos,
 * ordered and numbered. The extension alone decides the kind, so the contents, a single "x", play
 * no part. Images are numbered first and videos carry on the same sequence. Both lists are ordered
 * by code point, so capitals come before small letters.
 */
#include "core/files/media_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace solvane {
namespace {

// Joins id and file name, as in "4:Intro.WEBM", so one comparison checks selection, order and
// numbering together.
std::vector<std::string> names(const std::vector<MediaFolderPlan::Entry>& entries) {
    std::vector<std::string> out;
    for (const auto& entry : entries)
        out.push_back(std::to_string(entry.texture_id) + ":" + entry.path.filename().string());
    return out;
}

TEST(MediaImageIndex, CountsImageFilesInCodePointOrder) {
    test::TempDir dir;
    for (const char* name : {"b.PNG", "a.jpg", "Z.webp", "notes.txt", "c.gif", "sub/d.png"})
        dir.write(name, "x");
    std::filesystem::create_directories(dir / "e.png");  // a folder, not an image file
    struct Case {
        const char* name;
        int expected;
    };
    // Positions start at 1, and 0 means the name is not an image in the folder, be it another kind
    // of file, a directory or absent.
    for (const Case& c : {Case{"Z.webp", 1}, Case{"a.jpg", 2}, Case{"b.PNG", 3}, Case{"c.gif", 4},
                          Case{"notes.txt", 0}, Case{"e.png", 0}, Case{"missing.png", 0}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(media_image_index(dir.path(), c.name), c.expected);
    }
    // A folder that does not exist gives 0 too, rather than an error.
    EXPECT_EQ(media_image_index(dir / "no-such-folder", "a.jpg"), 0);
}

TEST(MediaFolderPlan, NumbersImagesThenVideosAfterEveryImagePosition) {
    test::TempDir dir;
    // An unreadable image keeps its place: the plan numbers files, not what later decodes.
    for (const char* name : {"b.png", "a.jpg", "c.txt", "clip.mp4", "Intro.WEBM", "broken.tif"})
        dir.write(name, "x");
    const MediaFolderPlan plan = plan_media_folder(dir.path());
    EXPECT_EQ(names(plan.images), (std::vector<std::string>{"1:a.jpg", "2:b.png", "3:broken.tif"}));
    // Three images take 1 to 3, so the first video gets 4; 'I' (0x49) sorts before 'c' (0x63).
    EXPECT_EQ(names(plan.videos), (std::vector<std::string>{"4:Intro.WEBM", "5:clip.mp4"}));
    EXPECT_TRUE(plan_media_folder(dir / "missing").images.empty());
}

TEST(MediaFolderPlan, SortsByCodePointsNotByNumberOrLocale) {
    test::TempDir dir;
    for (const char* name : {"2.png", "10.png", "é.png", "z.png", "Á.png", "_.png"})
        dir.write(name, "x");
    std::vector<std::string> order;
    for (const auto& path : list_media_files(dir.path(), MediaKind::Image))
        order.push_back(path.filename().string());
    // '1' < '2' < 'Z'-range < '_' < 'z' < U+00C1 < U+00E9.
    EXPECT_EQ(order,
              (std::vector<std::string>{"10.png", "2.png", "_.png", "z.png", "Á.png", "é.png"}));
}

TEST(MediaFile, KindsFollowTheExtensionInAnyCase) {
    struct Case {
        const char* name;
        bool image;
        bool video;
    };
    // The bare name "png" has no dot, so it has no extension and is neither kind.
    for (const Case& c :
         {Case{"a.JPEG", true, false}, Case{"a.Gif", true, false}, Case{"a.jfif", true, false},
          Case{"a.MKV", false, true}, Case{"a.m4v", false, true}, Case{"a.txt", false, false},
          Case{"png", false, false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_media_file(c.name, MediaKind::Image), c.image);
        EXPECT_EQ(is_media_file(c.name, MediaKind::Video), c.video);
    }
}

}  // namespace
}  // namespace solvane
