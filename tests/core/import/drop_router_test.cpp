#include "core/import/drop_router.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "support/hostile_files.h"
#include "support/temp_dir.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using ::testing::ElementsAre;

// Holds the six columns a node table needs, plus one row. The sniffing tests below show that
// losing translate_z alone is enough for a table to be refused. TAG_HEADER stands for a CSV that
// belongs to a scene but holds no nodes.
const std::string NODE_HEADER =
    "id,type,parent_id,translate_x,translate_y,translate_z\r\n1,5,0,0,0,0\r\n";
const std::string TAG_HEADER = "id,text,link\r\n1,hello,\r\n";

// ---------------------------------------------------------------------------------------------
// Archives built for the tests
// ---------------------------------------------------------------------------------------------

struct ZipItem {
    std::string name;
    std::string contents;
    // For a Symlink, contents is the link's target; for a Folder it is not used. File is the
    // default, so most items need only a name and contents.
    enum class Kind { File, Folder, Symlink } kind = Kind::File;
};

// Writes the items in the order given. The ASSERT macros return from this helper only, so after a
// failure here the calling test is marked as failed but keeps running.
void make_zip(const fs::path& path, const std::vector<ZipItem>& items) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(archive, nullptr);
    for (const ZipItem& item : items) {
        if (item.kind == ZipItem::Kind::Folder) {
            ASSERT_GE(zip_dir_add(archive, item.name.c_str(), ZIP_FL_ENC_UTF_8), 0);
            continue;
        }
        // The source refers to the item's bytes without copying them, and libzip reads them only
        // in zip_close. The items must therefore stay alive and unchanged until then, which the
        // caller's vector ensures.
        zip_source_t* source =
            zip_source_buffer(archive, item.contents.data(), item.contents.size(), 0);
        const zip_int64_t index =
            zip_file_add(archive, item.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << item.name;
        if (item.kind == ZipItem::Kind::Symlink) {
            constexpr zip_uint32_t link_mode = 0120777;
            // The Unix mode sits in the upper 16 bits of the external attributes, hence the shift,
            // and the entry must be marked as made on Unix for a reader to take those bits as a
            // mode.
            ASSERT_EQ(zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX,
                                                       link_mode << 16),
                      0);
        }
    }
    // The archive is written to disk here. A successful close frees the handle, but the text after
    // << is evaluated only on failure, when the handle is still valid.
    ASSERT_EQ(zip_close(archive), 0) << zip_strerror(archive);
}

// Writes a file at a relative path, creating its folders.
fs::path put(const TempDir& dir, std::string_view relative, std::string_view contents) {
    // Folders that already exist are no error, so several files can be put into the same one.
    fs::create_directories((dir / relative).parent_path());
    return dir.write(relative, contents);
}

// Replaces what the file held. Binary mode and the explicit length keep zero bytes and line
// endings as they are, which the offsets inside an archive depend on.
void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// An archive of empty stored entries, laid out byte by byte: libzip takes many seconds to write
// twenty thousand entries, and will not write an archive without any.
void make_empty_entries_zip(const fs::path& path, const std::vector<std::string>& names) {
    // Local headers and the central directory grow side by side in two strings, because each
    // central record needs the offset of its local header. They are joined at the end, followed by
    // the closing record. With no names that record is the whole file, 22 bytes.
    std::string local, central;
    // Writes the low byte first, as the zip format requires: 20,001 is 0x4E21 and goes out as 21
    // 4E. Higher bits are dropped, so names and entry counts must stay below 65,536.
    const auto u16 = [](std::string& out, std::size_t v) {
        out += static_cast<char>(v & 0xff);
        out += static_cast<char>((v >> 8) & 0xff);
    };
    const auto u32 = [&](std::string& out, std::size_t v) {
        u16(out, v & 0xffff);
        u16(out, (v >> 16) & 0xffff);
    };
    for (const std::string& name : names) {
        // Taken before the header is appended, so it is where this entry's local header starts: 0
        // for the first entry, and the combined length of the earlier headers and names for the
        // next.
        const std::size_t offset = local.size();
        // Low byte first, this gives the bytes PK\x03\x04, the mark patch_declared_size searches
        // for.
        u32(local, 0x04034b50);
        u16(local, 20);                             // version needed
        for (int i = 0; i < 4; ++i) u16(local, 0);  // flags, method, time, date
        // Zero is the right checksum as well as the right size for an entry without data, so the
        // entries extract without complaint.
        for (int i = 0; i < 3; ++i) u32(local, 0);  // crc, sizes
        u16(local, name.size());
        u16(local, 0);
        local += name;
        u32(central, 0x02014b50);
        u16(central, 20);
        u16(central, 20);
        for (int i = 0; i < 4; ++i) u16(central, 0);
        for (int i = 0; i < 3; ++i) u32(central, 0);
        u16(central, name.size());
        for (int i = 0; i < 4; ++i) u16(central, 0);  // extra, comment, disk, internal attributes
        u32(central, 0);                              // external attributes
        u32(central, offset);
        central += name;
    }
    std::string end;
    u32(end, 0x06054b50);
    u16(end, 0);
    u16(end, 0);
    // The count appears twice, for this disk and for the whole archive. The two are equal because
    // the archive is in one piece.
    u16(end, names.size());
    u16(end, names.size());
    u32(end, central.size());
    // The central directory comes straight after the local headers, so their total length is also
    // its offset.
    u32(end, local.size());
    u16(end, 0);
    write_file(path, local + central + end);
}

// Overwrites the uncompressed size every header of a one-entry archive declares.
void patch_declared_size(const fs::path& path, std::uint32_t size) {
    std::string bytes = read_file(path);
    // Writes four bytes, lowest first: 1000 is 0x3E8 and becomes E8 03 00 00.
    const auto store = [&](std::size_t offset) {
        for (int b = 0; b < 4; ++b) bytes[offset + b] = static_cast<char>((size >> (8 * b)) & 0xff);
    };
    // Each search stops at the first match, so only the first entry would be patched in a longer
    // archive.
    const std::size_t local = bytes.find("PK\x03\x04");
    const std::size_t central = bytes.find("PK\x01\x02");
    ASSERT_NE(local, std::string::npos);
    ASSERT_NE(central, std::string::npos);
    // The uncompressed size lies 22 bytes into a local header and 24 into a central one. Both are
    // changed so that they agree, whichever one a reader goes by. The data itself keeps its true
    // length.
    store(local + 22);
    store(central + 24);
    write_file(path, bytes);
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(entry.path(), folder).generic_string());
    // Directory iteration has no fixed order, so the names are sorted to make them comparable.
    // Folders are listed along with files.
    std::sort(names.begin(), names.end());
    return names;
}

std::string extract_error(const fs::path& zip_path) {
    try {
        (void)extract_zip(zip_path);
    } catch (const Error& error) {
        return error.what();
    }
    // No expected message equals this text, so an archive that extracts when it should be refused
    // shows up as a plain mismatch.
    return "(extracted)";
}

DropPlan drop(std::initializer_list<fs::path> paths, bool merge = false) {
    const std::vector<fs::path> list(paths);
    return resolve_drop(list, merge);
}

// ---------------------------------------------------------------------------------------------
// Header sniffing and folder scans
// ---------------------------------------------------------------------------------------------

TEST(LooksLikeNodeCsv, GoesByHeaderContent) {
    struct Case {
        const char* file;
        std::string contents;
        bool expected;
    };
    // The extension must be csv in any letter case, and then the first line alone decides. A byte
    // order mark, quotes and spaces around names are ignored, column order is free, and np_node_id
    // can stand in for id. The binary case passes its length because the text starts with a zero
    // byte, which would otherwise end it at once.
    const Case cases[] = {
        {"export.csv", NODE_HEADER, true},
        {"UPPER.CSV", NODE_HEADER, true},
        {"header_only.csv", "id,type,parent_id,translate_x,translate_y,translate_z", true},
        {"hollin.csv", "type,parent_id,np_node_id,translate_x,translate_y,translate_z\n", true},
        {"bom_quotes_spaces.csv",
         "\xEF\xBB\xBF\"id\" , type,\"parent_id\",translate_x ,translate_y,\" translate_z\"\n",
         true},
        {"extra_columns.csv",
         "geometry,id,type,parent_id,color_r,translate_x,translate_y,"
         "translate_z,\"a,b\"\n",
         true},
        {"missing_translate_z.csv", "id,type,parent_id,translate_x,translate_y\n", false},
        {"hl_tag.csv", TAG_HEADER, false},
        {"columns_in_second_row.csv", "\nid,type,parent_id,translate_x,translate_y,translate_z\n",
         false},
        {"empty.csv", "", false},
        {"binary.csv", std::string("\0\xff\xfe,id\x80\n", 9), false},
        {"node.txt", NODE_HEADER, false},
    };
    TempDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(looks_like_node_csv(put(folder, c.file, c.contents)), c.expected);
    }
    // A missing file and a folder with a csv name give false rather than an exception.
    EXPECT_FALSE(looks_like_node_csv(folder.path() / "missing.csv"));
    fs::create_directory(folder.path() / "folder.csv");
    EXPECT_FALSE(looks_like_node_csv(folder.path() / "folder.csv"));
}

TEST(FindNodeCsvs, PlainNodeFilesFirstThenNewestStamp) {
    struct Case {
        const char* name;
        std::vector<const char*> node_files;
        std::vector<const char*> expected;
    };
    // Names rank in three groups: hl_node and np_node first, even when np_node carries a stamp;
    // then other stamped names, the latest first; then the rest by lower-case name. So
    // 20250301120000 comes before 20250101120000, and both come before zeta_node.csv.
    const Case cases[] = {
        {"hl_node wins",
         {"scene_node20250101120000.csv", "hl_node.csv", "scene_node20250301120000.csv"},
         {"hl_node.csv", "scene_node20250301120000.csv", "scene_node20250101120000.csv"}},
        {"newest stamp first",
         {"scene_node20250101120000.csv", "scene_node20250301120000.csv"},
         {"scene_node20250301120000.csv", "scene_node20250101120000.csv"}},
        {"stamped np_node ranks with the plain names",
         {"a_node.csv", "NP_NODE20240101000000.csv", "export.csv"},
         {"NP_NODE20240101000000.csv", "a_node.csv", "export.csv"}},
        {"unstamped names in lower-case order after stamped ones",
         {"zeta_node.csv", "Alpha_node.csv", "b_node20200101000000.csv"},
         {"b_node20200101000000.csv", "Alpha_node.csv", "zeta_node.csv"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        for (const char* file : c.node_files) put(folder, file, NODE_HEADER);
        // Neither of these may appear in the result: the first is refused by its header, the
        // second because the scan does not enter subfolders.
        put(folder, "hl_tag.csv", TAG_HEADER);
        put(folder, "sub/deeper_node.csv", NODE_HEADER);
        std::vector<std::string> found;
        for (const fs::path& path : find_node_csvs(folder.path()))
            found.push_back(path.filename().string());
        EXPECT_EQ(found, std::vector<std::string>(c.expected.begin(), c.expected.end()));
    }
    EXPECT_TRUE(find_node_csvs("/no/such/folder").empty());
}

TEST(FolderScans, MediaAndPdbsDirectlyInTheFolder) {
    TempDir folder;
    put(folder, "notes.txt", "x");
    put(folder, "sub/photo.png", "x");
    put(folder, "sub/inner.pdb", "x");
    // Checked while the only picture and PDB are in a subfolder, before matching files are added
    // to the folder itself. Done later, these checks could not show that subfolders are left out.
    EXPECT_FALSE(folder_has_media(folder.path()));
    EXPECT_TRUE(find_pdbs(folder.path()).empty());
    put(folder, "clip.WEBM", "x");
    put(folder, "b.PDB", "x");
    put(folder, "a.pdb", "x");
    EXPECT_TRUE(folder_has_media(folder.path()));
    // The result is sorted by name, not by creation: b.PDB was written first but comes second.
    EXPECT_THAT(find_pdbs(folder.path()),
                ElementsAre(folder.path() / "a.pdb", folder.path() / "b.PDB"));
    EXPECT_FALSE(folder_has_media("/no/such/folder"));
}

TEST(CanAccept, LooksOnlyAtNamesAndFolders) {
    TempDir folder;
    struct Case {
        std::vector<fs::path> paths;
        bool expected;
    };
    // One acceptable path is enough, and it need not exist: none of the named files is ever
    // created. Only the folder is real, since a folder can't be told by its name.
    const Case cases[] = {
        {{"a.txt", "b.doc"}, false}, {{}, false},       {{"a.txt", "missing.ZIP"}, true},
        {{"x.pdb"}, true},           {{"x.csv"}, true}, {{"x.GLB"}, true},
        {{"x.jfif"}, true},          {{"x.m4v"}, true}, {{folder.path()}, true},
    };
    for (const Case& c : cases) {
        // back() must not be called on the empty list, which is one of the cases.
        SCOPED_TRACE(c.paths.empty() ? "none" : c.paths.back().string());
        EXPECT_EQ(can_accept(c.paths), c.expected);
    }
}

// ---------------------------------------------------------------------------------------------
// Zip extraction
// ---------------------------------------------------------------------------------------------

TEST(ExtractZip, ExtractsBesideTheZipUnderAFreeName) {
    TempDir folder;
    const fs::path zip_path = folder.path() / "scene.zip";
    // The last entry uses backslashes, which have to become folder separators, so that a.png lands
    // in data/media and not in one file with a long name.
    make_zip(zip_path, {{"data/", "", ZipItem::Kind::Folder},
                        {"data/hl_node.csv", NODE_HEADER},
                        {"data\\media\\a.png", "png"}});
    // Takes the archive's own stem, so extraction has to move on to scene_2 and the second run to
    // scene_3. An existing folder is never merged into.
    fs::create_directory(folder.path() / "scene");
    const ZipExtraction first = extract_zip(zip_path);
    EXPECT_EQ(first.folder, folder.path() / "scene_2");
    EXPECT_FALSE(first.temporary);
    EXPECT_THAT(names_in(first.folder),
                ElementsAre("data", "data/hl_node.csv", "data/media", "data/media/a.png"));
    EXPECT_EQ(read_file(first.folder / "data/hl_node.csv"), NODE_HEADER);
    EXPECT_EQ(extract_zip(zip_path).folder, folder.path() / "scene_3");
}

// A file named like the archive's stem takes the name as a folder would.
TEST(ExtractZip, AFileWithTheStemNameIsSkippedLikeAFolder) {
    TempDir folder;
    const fs::path zip_path = folder.path() / "scene.zip";
    make_zip(zip_path, {{"hl_node.csv", NODE_HEADER}});
    folder.write("scene", "not a folder");
    const ZipExtraction first = extract_zip(zip_path);
    EXPECT_EQ(first.folder, folder.path() / "scene_2");
    EXPECT_FALSE(first.temporary);
    EXPECT_EQ(read_file(first.folder / "hl_node.csv"), NODE_HEADER);
    // The numbered names are tested in the same way as the plain one: scene and scene_3 are files
    // and scene_2 is the first extraction, so scene_4 is the first free name.
    folder.write("scene_3", "not a folder either");
    EXPECT_EQ(extract_zip(zip_path).folder, folder.path() / "scene_4");
}

TEST(ExtractZip, SkipsSymbolicLinkEntries) {
    TempDir folder;
    const fs::path zip_path = folder.path() / "links.zip";
    // "up/escaped.csv" would land beside the archive's folder if the link "up" were created.
    make_zip(zip_path, {{"passwd", "/etc/passwd", ZipItem::Kind::Symlink},
                        {"up", "..", ZipItem::Kind::Symlink},
                        {"up/escaped.csv", "x"},
                        {"hl_node.csv", NODE_HEADER}});
    const ZipExtraction result = extract_zip(zip_path);
    // The two links are missing, and "up" is there only as a real folder, made to hold
    // escaped.csv.
    EXPECT_THAT(names_in(result.folder), ElementsAre("hl_node.csv", "up", "up/escaped.csv"));
    EXPECT_FALSE(fs::is_symlink(result.folder / "up"));
    EXPECT_FALSE(fs::exists(folder.path() / "escaped.csv"));
}

TEST(ExtractZip, RefusesUnsafeArchivesAndLeavesNothingBehind) {
    // 4 MiB of zeros deflate to a few kilobytes. With a declared size of 1000 the archive looks
    // small, so the excess can be noticed only by counting bytes as they are unpacked.
    std::string zeros(4 << 20, '\0');
    struct Case {
        const char* name;
        std::vector<ZipItem> items;
        std::optional<std::uint32_t> declared_size;  // patched into the headers
        std::string message;
    };
    // The first case puts a good entry ahead of the bad one, so leaving nothing behind is a real
    // demand. Messages quote the entry name as stored, backslashes included. 0xC0000000 is
    // 3,221,225,472 bytes, over the 2 GiB limit although the entry holds three.
    const Case cases[] = {
        {"parent path",
         {{"ok.csv", "a"}, {"../x.csv", "a"}},
         {},
         "evil.zip: archive contains a parent-directory path: ../x.csv"},
        {"parent path with backslashes",
         {{"a\\..\\..\\x.csv", "a"}},
         {},
         "evil.zip: archive contains a parent-directory path: a\\..\\..\\x.csv"},
        {"drive letter",
         {{"C:/x.csv", "a"}},
         {},
         "evil.zip: archive contains an absolute path: C:/x.csv"},
        {"absolute path",
         {{"/tmp/x.csv", "a"}},
         {},
         "evil.zip: archive contains an absolute path: /tmp/x.csv"},
        {"only folders", {{"a/", "", ZipItem::Kind::Folder}}, {}, "evil.zip: archive is empty"},
        {"declares 3 GiB",
         {{"big.csv", "abc"}},
         0xC0000000u,
         "evil.zip: archive expands to more than 2 GiB"},
        {"bomb that declares 1000 bytes",
         {{"bomb.csv", zeros}},
         1000u,
         "evil.zip: archive entry holds more data than it declares: bomb.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        const fs::path zip_path = folder.path() / "evil.zip";
        make_zip(zip_path, c.items);
        // Must follow make_zip, because libzip records the true size when it writes the archive.
        if (c.declared_size) patch_declared_size(zip_path, *c.declared_size);
        EXPECT_EQ(extract_error(zip_path), c.message);
        EXPECT_THAT(names_in(folder.path()), ElementsAre("evil.zip"));
        // Looks one level above the test folder, which the listing of the folder itself does not
        // cover.
        EXPECT_FALSE(fs::exists(folder.path().parent_path() / "x.csv"));
    }
}

TEST(ExtractZip, RefusesEmptyCorruptAndOverfullArchives) {
    TempDir folder;
    const fs::path empty = folder.path() / "empty.zip";
    make_empty_entries_zip(empty, {});
    EXPECT_EQ(extract_error(empty), "empty.zip: archive is empty");

    const fs::path garbage = put(folder, "garbage.zip", std::string(5000, '\x42'));
    EXPECT_EQ(extract_error(garbage),
              "garbage.zip: not a readable zip archive (Not a zip archive)");

    // Cutting the file in half loses the closing record at its end, without which the entries
    // can't be located. Only the start of the message is compared, since the reason in parentheses
    // comes from libzip.
    const fs::path truncated = folder.path() / "truncated.zip";
    make_zip(truncated, {{"hl_node.csv", NODE_HEADER}});
    std::string bytes = read_file(truncated);
    write_file(truncated, bytes.substr(0, bytes.size() / 2));
    EXPECT_THAT(extract_error(truncated),
                ::testing::StartsWith("truncated.zip: not a readable zip archive"));

    const fs::path crowded = folder.path() / "crowded.zip";
    // One more than the limit, 20,001 names, all directly at the top level so that each makes
    // exactly one file.
    std::vector<std::string> names(MAX_ZIP_ENTRIES + 1);
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = std::to_string(i) + ".txt";
    make_empty_entries_zip(crowded, names);
    EXPECT_EQ(extract_error(crowded), "crowded.zip: archive has 20001 entries (limit 20000)");
    // The same layout within the limit is a sound archive.
    names.resize(MAX_ZIP_ENTRIES);
    make_empty_entries_zip(crowded, names);
    const ZipExtraction full = extract_zip(crowded);
    // The limit itself is allowed. A plain, non-recursive count is enough because the names
    // contain no folders.
    EXPECT_EQ(std::distance(fs::directory_iterator(full.folder), fs::directory_iterator()),
              static_cast<std::ptrdiff_t>(MAX_ZIP_ENTRIES));
    // Removed so that the final listing shows whether the refused archives left anything; only the
    // four zip files may remain.
    fs::remove_all(full.folder);

    EXPECT_THAT(names_in(folder.path()),
                ElementsAre("crowded.zip", "empty.zip", "garbage.zip", "truncated.zip"));
}

// Takes away the right to create entries in a folder, from root too (through the immutable
// attribute, where the file system has one), until destroyed.
class ReadOnlyFolder {
  public:
    // Permissions come first, and the folder is then probed, because root can create entries
    // whatever the permissions say. Only if the probe still succeeds is the immutable attribute
    // tried, and immutable_ records whether it was set and so has to be undone.
    explicit ReadOnlyFolder(fs::path folder) : folder_(std::move(folder)) {
        fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
        if (writable())
            immutable_ =
                std::system(("chattr +i '" + folder_.string() + "' 2>/dev/null").c_str()) == 0;
    }
    // The attribute has to go first, since an immutable folder refuses a change of permissions.
    // After that the owner gets full rights back, without which the folder could not be emptied
    // and deleted.
    ~ReadOnlyFolder() {
        if (immutable_) (void)std::system(("chattr -i '" + folder_.string() + "'").c_str());
        fs::permissions(folder_, fs::perms::owner_all);
    }
    // A copy would restore the folder when destroyed, while the first object still counts on it
    // being read-only.
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // Tries it out instead of reading permission bits, which say nothing about root. The error
    // code turns a refusal into false, and the probe folder is removed again so that it doesn't
    // appear in listings. An existing "probe" entry would also give false.
    [[nodiscard]] bool writable() const {
        std::error_code ec;
        const bool made = fs::create_directory(folder_ / "probe", ec);
        if (made) fs::remove(folder_ / "probe", ec);
        return made;
    }

  private:
    fs::path folder_;
    bool immutable_ = false;
};

TEST(ExtractZip, FallsBackToATemporaryFolderWhenTheZipFolderIsReadOnly) {
    TempDir folder;
    const fs::path zip_path = folder.path() / "scene.zip";
    make_zip(zip_path, {{"hl_node.csv", NODE_HEADER}});
    // Made after the archive, which could not be written otherwise. It is also declared after the
    // TempDir and so is destroyed before it, giving the rights back in time for the clean-up.
    const ReadOnlyFolder read_only(folder.path());
    // Happens where permissions don't bind the user and the attribute can't be set either, for
    // example as root on a file system without it.
    if (read_only.writable()) GTEST_SKIP() << "cannot make a folder read-only here";

    const ZipExtraction result = extract_zip(zip_path);
    EXPECT_TRUE(result.temporary);
    EXPECT_EQ(result.folder.parent_path(), fs::temp_directory_path());
    EXPECT_TRUE(result.folder.filename().string().starts_with("solvane_drop_"));
    EXPECT_THAT(names_in(result.folder), ElementsAre("hl_node.csv"));
    // This folder lies outside the TempDir, so nothing else in the test would remove it.
    fs::remove_all(result.folder);

    // Extracts a second time, into another temporary folder. Its name isn't known beforehand, so
    // the expected action is built from temp_dirs, after making sure there is one entry to read.
    const DropPlan plan = drop({zip_path});
    ASSERT_EQ(plan.temp_dirs.size(), 1u);
    EXPECT_THAT(plan.actions,
                ElementsAre(DropAction{"open_csv", plan.temp_dirs[0] / "hl_node.csv"}));
    EXPECT_THAT(plan.notes, ElementsAre("extracted scene.zip to a temporary folder",
                                        "saves from this scene would go to temp — use Save As"));
    for (const fs::path& temp : plan.temp_dirs) fs::remove_all(temp);
}

// ---------------------------------------------------------------------------------------------
// Resolving drops
// ---------------------------------------------------------------------------------------------

TEST(ResolveDrop, FoldersOpenTheirBestNodeCsv) {
    TempDir folder;
    const fs::path scenes = folder.path() / "scenes";
    put(folder, "scenes/hl_node.csv", NODE_HEADER);
    put(folder, "scenes/scene_node20250101120000.csv", NODE_HEADER);
    put(folder, "scenes/scene_node20250301120000.csv", NODE_HEADER);
    put(folder, "scenes/hl_tag.csv", TAG_HEADER);
    const DropPlan plan = drop({scenes});
    EXPECT_THAT(plan.actions, ElementsAre(DropAction{"open_csv", scenes / "hl_node.csv"}));
    // The count is 3 although the folder holds four CSV files: hl_tag.csv has no node header. The
    // note appears only when there was a choice to make, as the single file below shows.
    EXPECT_THAT(plan.notes, ElementsAre("scenes/ has 3 node CSVs — opened hl_node.csv"));
    EXPECT_TRUE(plan.errors.empty());

    put(folder, "single/export.csv", NODE_HEADER);
    // The trailing slash leaves the path without a file name, and the folder must still resolve to
    // the same action path.
    const DropPlan single = drop({folder.path() / "single/"});
    EXPECT_THAT(single.actions,
                ElementsAre(DropAction{"open_csv", folder.path() / "single/export.csv"}));
    EXPECT_TRUE(single.notes.empty());

    // A folder wrapped in single subfolders opens at its content.
    put(folder, "outer/middle/inner/pics/a.png", "x");
    put(folder, "outer/middle/inner/pics/b.png", "x");
    const DropPlan textures = drop({folder.path() / "outer"});
    // The action names the folder that holds the pictures, three levels down, not the one that was
    // dropped.
    EXPECT_THAT(textures.actions,
                ElementsAre(DropAction{"textures", folder.path() / "outer/middle/inner/pics"}));

    fs::create_directory(folder.path() / "void");
    EXPECT_THAT(drop({folder.path() / "void"}).errors,
                ElementsAre("void: no node CSV or media files inside"));
}

TEST(ResolveDrop, DescendsAtMostEightSingleSubfolders) {
    TempDir folder;
    std::string eight = "deep8", nine = "deep9";
    for (int level = 1; level <= 9; ++level) {
        // At level 9 only the second path grows, so the files end up eight and nine folders below
        // the ones dropped.
        if (level <= 8) eight += "/d" + std::to_string(level);
        nine += "/d" + std::to_string(level);
    }
    const fs::path found = put(folder, eight + "/hl_node.csv", NODE_HEADER);
    put(folder, nine + "/hl_node.csv", NODE_HEADER);
    EXPECT_THAT(drop({folder / "deep8"}).actions, ElementsAre(DropAction{"open_csv", found}));
    // The message names the dropped folder, not the one where the search stopped.
    EXPECT_THAT(drop({folder / "deep9"}).errors,
                ElementsAre("deep9: no node CSV or media files inside"));
}

TEST(ResolveDrop, CsvFilesOpenThemselvesOrTheirScene) {
    TempDir folder;
    const fs::path node = put(folder, "hl_node.csv", NODE_HEADER);
    const fs::path tag = put(folder, "hl_tag.csv", TAG_HEADER);
    const DropPlan companion = drop({tag});
    EXPECT_THAT(companion.actions, ElementsAre(DropAction{"open_csv", node}));
    EXPECT_THAT(companion.notes,
                ElementsAre("hl_tag.csv is a companion file — opened hl_node.csv"));

    // The same file written in two ways gives one action, so paths have to be brought to a common
    // form before they are compared.
    const DropPlan twice = drop({node, folder.path() / "." / "hl_node.csv"});
    EXPECT_THAT(twice.actions, ElementsAre(DropAction{"open_csv", node}));

    // Needs a folder of its own: beside hl_node.csv, the table would be taken for a companion file
    // and open the scene.
    TempDir lonely;
    const fs::path table = put(lonely, "ratings.csv", "name,score\n");
    EXPECT_THAT(drop({table}).errors, ElementsAre("ratings.csv: not a node CSV"));
    EXPECT_THAT(drop({lonely.path() / "gone.csv"}).errors, ElementsAre("gone.csv: not found"));
}

TEST(ResolveDrop, OrdersActionsAndMerges) {
    TempDir folder;
    const fs::path a = put(folder, "a/a_node.csv", NODE_HEADER);
    const fs::path b = put(folder, "b/b_node.csv", NODE_HEADER);
    const fs::path mesh = put(folder, "teapot.OBJ", "v 0 0 0");
    const fs::path pdb = put(folder, "x.pdb", "");
    const fs::path image = put(folder, "pics/a.png", "x");

    // The drop order is mixed on purpose. Node CSVs come first in the plan, then textures, then
    // meshes; the first CSV opens and the next is merged into it, because opening both would leave
    // only one. The picture stands for its whole folder.
    const DropPlan opened = drop({mesh, image, pdb, a, b});
    EXPECT_THAT(opened.actions, ElementsAre(DropAction{"open_csv", a}, DropAction{"merge_csv", b},
                                            DropAction{"textures", folder.path() / "pics"},
                                            DropAction{"mesh", mesh}));
    EXPECT_THAT(opened.notes, ElementsAre("loaded textures from pics/",
                                          "ignored 1 PDB file(s) — a node CSV was dropped too"));

    // With merging asked for, even the first CSV joins the current scene instead of replacing it.
    EXPECT_THAT(drop({a, mesh}, true).actions,
                ElementsAre(DropAction{"merge_csv", a}, DropAction{"mesh", mesh}));

    const fs::path second = put(folder, "y.pdb", "");
    // Without a node CSV the first PDB is opened and the second only mentioned in the note. The
    // mesh dropped twice is loaded once.
    const DropPlan pdbs = drop({pdb, second, mesh, mesh});
    EXPECT_THAT(pdbs.actions, ElementsAre(DropAction{"pdb", pdb}, DropAction{"mesh", mesh}));
    EXPECT_THAT(pdbs.notes, ElementsAre("opened x.pdb — one PDB at a time"));
}

TEST(ResolveDrop, ImagesOfOneFolderGiveOneTexturesAction) {
    TempDir folder;
    const fs::path first = put(folder, "media/a.png", "x");
    const fs::path second = put(folder, "media/b.JPG", "x");
    const DropPlan plan = drop({first, second});
    EXPECT_THAT(plan.actions, ElementsAre(DropAction{"textures", folder.path() / "media"}));
    // Only the action is reduced to one per folder; there is still a note for each picture.
    EXPECT_THAT(plan.notes,
                ElementsAre("loaded textures from media/", "loaded textures from media/"));
}

TEST(ResolveDrop, ListsUnsupportedFiles) {
    TempDir folder;
    std::vector<fs::path> paths;
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"})
        paths.push_back(put(folder, name, "x"));
    const DropPlan plan = resolve_drop(paths);
    EXPECT_TRUE(plan.is_empty());
    // All unsupported files share one message. It names the first three and counts the others,
    // here 5 - 3 = 2; with two files the count is left out.
    EXPECT_THAT(plan.errors, ElementsAre("unsupported: a.txt, b.txt, c.txt (+2 more)"));
    paths.resize(2);
    EXPECT_THAT(resolve_drop(paths).errors, ElementsAre("unsupported: a.txt, b.txt"));
}

TEST(ResolveDrop, ZipsOpenWhatTheyHold) {
    struct Case {
        const char* name;
        std::vector<ZipItem> items;
        std::vector<std::string> kinds;
        const char* inside;  // the action's path within the extraction folder
        std::vector<std::string> notes;
        std::vector<std::string> errors;
    };
    // In the protein case a.pdb is chosen although b.pdb comes first in the archive. A refused
    // archive gives its extraction message as the drop's error, with no action and no note.
    const Case cases[] = {
        {"nested single folders",
         {{"top/inner/hl_node.csv", NODE_HEADER}, {"top/inner/hl_tag.csv", TAG_HEADER}},
         {"open_csv"},
         "top/inner/hl_node.csv",
         {"extracted data.zip to data/"},
         {}},
        {"a protein",
         {{"b.pdb", "x"}, {"a.pdb", "x"}},
         {"pdb"},
         "a.pdb",
         {"extracted data.zip — imported a.pdb"},
         {}},
        {"pictures",
         {{"a.png", "x"}},
         {"textures"},
         "",
         {"extracted data.zip — no node CSV, loaded as textures"},
         {}},
        {"nothing usable", {{"readme.txt", "x"}}, {}, "", {}, {"data.zip: no node CSV inside"}},
        {"unsafe",
         {{"../x.csv", NODE_HEADER}},
         {},
         "",
         {},
         {"data.zip: archive contains a parent-directory path: ../x.csv"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps the name "data" free, so no extraction ends up in
        // data_2.
        TempDir folder;
        const fs::path zip_path = folder.path() / "data.zip";
        make_zip(zip_path, c.items);
        const DropPlan plan = drop({zip_path});
        // Stops the test on a mismatch, because actions[0] is read next and must exist.
        ASSERT_EQ(plan.actions.size(), c.kinds.size());
        if (!c.kinds.empty()) {
            EXPECT_EQ(plan.actions[0].kind, c.kinds[0]);
            const fs::path extracted = folder.path() / "data";
            // An empty inside means the extraction folder itself. Joining an empty string would
            // add a trailing slash, and the resulting path would not compare equal.
            EXPECT_EQ(plan.actions[0].path, *c.inside ? extracted / c.inside : extracted);
        }
        EXPECT_EQ(plan.notes, c.notes);
        EXPECT_EQ(plan.errors, c.errors);
        // The archives are extracted beside the zip here, so there is no temporary folder to
        // report.
        EXPECT_TRUE(plan.temp_dirs.empty());
    }
}

// Dropped pipes and devices are never opened blocking: a zip is refused by what it is, and a CSV
// that is none is no scene.
TEST(ExtractZip, APipeOrADeviceIsRefusedWithWhatItIs) {
    TempDir folder;
    const fs::path pipe = test::make_fifo(folder.path() / "pipe.zip");
    const fs::path zero = test::link_to_zero(folder.path() / "zero.zip");
    EXPECT_EQ(extract_error(pipe), "pipe.zip: it is a named pipe, not a file");
    EXPECT_EQ(extract_error(zero), "zero.zip: it is a character device, not a file");
    EXPECT_FALSE(looks_like_node_csv(test::make_fifo(folder.path() / "pipe_node.csv")));
    EXPECT_FALSE(looks_like_node_csv(test::link_to_zero(folder.path() / "zero_node.csv")));
}

}  // namespace
}  // namespace solvane
