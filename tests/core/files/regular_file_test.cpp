#include "core/files/regular_file.h"

#include <gtest/gtest.h>

#include <string>

#include "core/files/file_budgets.h"
#include "support/hostile_files.h"
#include "support/temp_dir.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::string refusal(const fs::path& path, std::optional<FileBudget> budget = std::nullopt) {
    try {
        (void)RegularFile(path, budget);
    } catch (const FileRefused& refused) {
        EXPECT_EQ(std::string(refused.what()),
                  "Cannot read '" + path.string() + "': " + refused.reason());
        return refused.reason();
    }
    return "(opened)";
}

TEST(RegularFile, RefusesAnythingButARegularFileWithoutWaiting) {
    TempDir dir;
    const test::BoundSocket socket(dir / "socket");
    const fs::path folder = dir / "folder";
    fs::create_directory(folder);
    fs::create_symlink(test::make_fifo(dir / "pipe"), dir / "link_to_pipe");
    struct Case {
        fs::path path;
        std::string reason;
    };
    const Case cases[] = {
        {dir / "pipe", "it is a named pipe, not a file"},
        {dir / "link_to_pipe", "it is a named pipe, not a file"},
        {"/dev/zero", "it is a character device, not a file"},
        {test::link_to_zero(dir / "zero_node.csv"), "it is a character device, not a file"},
        {folder, "it is a folder, not a file"},
        {dir / "socket", "it is a socket, not a file"},
        {dir / "missing.csv", "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        EXPECT_EQ(refusal(c.path), c.reason);
        EXPECT_THROW(check_regular_file(c.path), Error);
        EXPECT_THROW((void)read_regular_file(c.path), Error);
    }
}

TEST(RegularFile, ALinkToARegularFileReadsAsTheFile) {
    TempDir dir;
    const fs::path file = dir.write("scene.csv", "a,b\n1,2\n");
    fs::create_symlink(file, dir / "link.csv");
    const RegularFile opened(dir / "link.csv");
    EXPECT_EQ(opened.size(), 8u);
    EXPECT_EQ(opened.read_all(), "a,b\n1,2\n");
    std::string part(3, '\0');
    EXPECT_EQ(opened.read_at(part.data(), part.size(), 4), 3u);
    EXPECT_EQ(part, "1,2");
    EXPECT_EQ(opened.read_at(part.data(), part.size(), 7), 1u);
}

TEST(RegularFile, AFilePastItsBudgetIsRefusedWithItsSizeBeforeAnyRead) {
    TempDir dir;
    const fs::path tags = test::sparse_file(dir / "scene_tag.csv", std::uint64_t{5} << 30);
    EXPECT_EQ(refusal(tags, TAG_FILE_BUDGET),
              "it is 5 GiB, more than the 256 MiB a tag file may hold");
    const fs::path small = dir.write("small.csv", std::string(1024, 'x'));
    EXPECT_EQ(refusal(small, FileBudget{"a test file", 1023}),
              "it is 1 KiB, more than the 1023 bytes a test file may hold");
    EXPECT_EQ(refusal(small, FileBudget{"a test file", 1024}), "(opened)");
}

TEST(RegularFile, AFileOfUnknownSizeYieldsAtMostTheMargin) {
    // /proc files say they are empty and still hold text.
    const std::string status = read_regular_file("/proc/self/status");
    EXPECT_FALSE(status.empty());
    EXPECT_LE(status.size(), FILE_GROWTH_MARGIN);
    EXPECT_NE(status.find("Name:"), std::string::npos);
}

TEST(RegularFile, SizesReadAsAPersonWritesThem) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 bytes"},
        {1, "1 byte"},
        {1023, "1023 bytes"},
        {1024, "1 KiB"},
        {1536, "1.5 KiB"},
        {std::uint64_t{256} << 20, "256 MiB"},
        {std::uint64_t{5} << 30, "5 GiB"},
        {(std::uint64_t{3} << 30) / 2, "1.5 GiB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(byte_size_text(bytes), text) << bytes;
}

}  // namespace
}  // namespace solvane
