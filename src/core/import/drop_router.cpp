/*
 * Turns a set of dropped paths into a plan of actions, notes and errors. resolve_drop sends each
 * path to a route by its type and extension; the routes unpack archives, look through folders and
 * collect candidates in a Gathered, and resolve_drop then removes repeats and decides what opens,
 * merges or is left out. Node CSVs are recognised by their header rather than by name, and their
 * names only decide which comes first. Archives are checked as a whole before a folder is made for
 * them, and each entry is checked again as it is written.
 */
#include "core/import/drop_router.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <tuple>
#include <utility>

#include "core/base/ascii_case.h"
#include "core/base/error.h"
#include "core/base/path_text.h"
#include "core/files/media_folder.h"
#include "core/files/regular_file.h"

namespace solvane {

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------------------------
// Names and extensions
// ---------------------------------------------------------------------------------------------

template <std::size_t N>
bool has_extension(const fs::path& path, const std::array<std::string_view, N>& set) {
    // The path's extension is lowered and the set is not, so entries in the set must be lower
    // case.
    const std::string ext = lower_extension(path);
    return std::find(set.begin(), set.end(), ext) != set.end();
}

bool has_media_extension(const fs::path& path) {
    return has_extension(path, IMAGE_EXTS) || is_media_file(path, MediaKind::Video);
}

// The last component of a path as the user would name it ("scenes/" is "scenes").
std::string last_component(const fs::path& path) {
    std::error_code ec;
    // Making the path absolute gives `.` a name: in `/home/data` it normalises to `/home/data/`,
    // which has no file name, so the parent step below yields `data`.
    fs::path full = fs::absolute(path, ec);
    if (ec) full = path;
    full = full.lexically_normal();
    if (!full.has_filename()) full = full.parent_path();
    return path_to_utf8(full.filename());
}

fs::path folder_of(const fs::path& file) {
    // A bare file name has an empty parent, which could not be listed; `.` stands for the same
    // folder.
    const fs::path parent = file.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

// Regular files directly in `folder`, in path order; none when it cannot be listed.
std::vector<fs::path> regular_files(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        // Type errors get their own code, so one unreadable entry is skipped without ending the
        // listing.
        std::error_code type_ec;
        if (it->is_regular_file(type_ec)) files.push_back(it->path());
    }
    // A directory is listed in no particular order. Sorting makes the choice of the first match,
    // such as the PDB that route_zip takes, the same on every run.
    std::sort(files.begin(), files.end());
    return files;
}

// ---------------------------------------------------------------------------------------------
// Header sniffing
// ---------------------------------------------------------------------------------------------

std::string_view trim(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// The column names of the first CSV row. A long tracks table is never read past its header,
// and a header is never read past a bound, so a huge file without line ends costs little.
std::vector<std::string> read_header_names(const fs::path& path) try {
    constexpr std::size_t chunk = 4096;
    constexpr std::size_t max_header_bytes = 1 << 20;
    const RegularFile in(path);

    std::vector<std::string> names;
    // The parser's state lives outside the chunk loop, so a field or a pair of quotes may straddle
    // two chunks. The bound is checked before each read: at full chunks of 4096 bytes, that is 256
    // reads.
    std::string field;
    bool in_quotes = false;
    bool pending_quote = false;  // a quote inside a quoted field: an escape or its end
    bool at_start = true;
    std::string buffer(chunk, '\0');
    std::size_t consumed = 0;
    bool row_done = false;
    while (!row_done && consumed < max_header_bytes) {
        const std::size_t got = in.read_at(buffer.data(), chunk, consumed);
        if (got == 0) break;
        std::string_view bytes(buffer.data(), got);
        // A byte order mark left in place would become part of the first column's name, and that
        // name would match no required column.
        if (at_start && bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
        at_start = false;
        // Counts the bytes read, mark included, because it is also the file offset of the next
        // read.
        consumed += got;
        for (const char c : bytes) {
            // For `"a""b",` the quote after a is held back, the next one turns the pair into a
            // single quote in the field, and the one after b is held again. The comma then shows
            // that the field has ended and is handled below as a separator, giving `a"b`.
            if (pending_quote) {
                pending_quote = false;
                if (c == '"') {
                    field += '"';
                    continue;
                }
                in_quotes = false;
            }
            if (in_quotes) {
                if (c == '"') {
                    pending_quote = true;
                } else {
                    field += c;
                }
            } else if (c == '"') {
                in_quotes = true;
            } else if (c == ',') {
                names.emplace_back(trim(field));
                // Either character ends the row, so CRLF stops at the CR. Inside quotes a line
                // break is part of the field and does not get here.
                field.clear();
            } else if (c == '\n' || c == '\r') {
                row_done = true;
                break;
            } else {
                field += c;
            }
        }
    }
    // The last field has no comma after it and is still in `field`: for `a,b` the loop stores a,
    // and b is added here. A blank first line yields no names at all, so the file does not pass as
    // a node CSV.
    if (names.empty() && trim(field).empty()) return {};
    names.emplace_back(trim(field));
    return names;
} catch (const Error&) {
    return {};  // a pipe, a device or an unreadable file is no node CSV
}

template <std::size_t N>
bool names_all(const std::vector<std::string>& header, const std::array<std::string_view, N>& set) {
    // Order and extra columns do not matter, but each name must match exactly, letter case
    // included.
    return std::all_of(set.begin(), set.end(), [&](std::string_view name) {
        return std::find(header.begin(), header.end(), name) != header.end();
    });
}

// The node CSV test for a path already known to be a regular file: a folder listing knows the
// types of its entries, so a scan of a large folder saves one file-system query per file.
bool regular_file_is_node_csv(const fs::path& path) {
    // The extension test comes first, so that scanning a folder opens only its CSV files.
    if (lower_extension(path) != ".csv") return false;
    const std::vector<std::string> header = read_header_names(path);
    return !header.empty() &&
           (names_all(header, NODE_CSV_REQUIRED) || names_all(header, NODE_CSV_HOLLIN));
}

// ---------------------------------------------------------------------------------------------
// Ordering node CSVs
// ---------------------------------------------------------------------------------------------

constexpr std::size_t STAMP_DIGITS = 14;

std::optional<std::string> save_stamp_of(const std::string& stem) {
    // Something must remain in front of the digits: a stem of exactly 14 digits is a plain name,
    // not a stamp. `np_node00000000000042` has the stamp `00000000000042`.
    if (stem.size() <= STAMP_DIGITS) return std::nullopt;
    const std::string stamp = stem.substr(stem.size() - STAMP_DIGITS);
    const bool digits = std::all_of(stamp.begin(), stamp.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
    return digits ? std::optional(stamp) : std::nullopt;
}

int name_rank(const fs::path& path) {
    std::string stem = ascii_lower(path_to_utf8(path.stem()));
    // The stamp is cut off before the name is compared, so each save of `hl_node` ranks 0 like the
    // unstamped file. Other stems ending in `node` rank 1 and the rest 2. save_stamp_of has
    // ensured that the stem is longer than what is removed.
    if (save_stamp_of(stem)) stem.resize(stem.size() - STAMP_DIGITS);
    if (stem == "hl_node" || stem == "np_node") return 0;
    return stem.ends_with("node") ? 1 : 2;
}

// Stamped files first, newest first (digits inverted so an ascending sort puts it ahead).
std::pair<int, std::string> stamp_key(const fs::path& path) {
    const std::string stem = path_to_utf8(path.stem());
    if (auto stamp = save_stamp_of(stem)) {
        // `00000000000042` becomes `99999999999957`, and a larger stamp gives a smaller key.
        // Comparing as text works because all stamps have the same length.
        for (char& c : *stamp) c = static_cast<char>('9' - (c - '0'));
        return {0, *stamp};
    }
    return {1, ascii_lower(stem)};
}

// ---------------------------------------------------------------------------------------------
// Zip archives
// ---------------------------------------------------------------------------------------------

struct ZipCloser {
    // Discarding closes the archive without trying to write anything back, which suits one opened
    // read-only.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

struct ZipFileCloser {
    // An open entry depends on its archive, so it has to be closed first; write_entry does this by
    // holding it as a local while extract_zip holds the archive.
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipFileCloser>;

struct ZipEntry {
    // Entries are opened by index, not by name, so two entries with the same name stay distinct.
    // The later one overwrites the earlier on disk.
    zip_uint64_t index = 0;
    std::string stored_name;
    fs::path relative;  // checked: relative, without ".." components
    std::uint64_t declared_size = 0;
};

// Puts the archive's name in front of each message. route_zip relies on this and passes an Error
// on as it is, while it adds the name itself to other exceptions.
[[noreturn]] void fail_zip(const fs::path& zip_path, const std::string& what) {
    throw Error(last_component(zip_path) + ": " + what);
}

bool is_symlink_entry(zip_t* archive, zip_uint64_t index) {
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    // The upper 16 bits hold the Unix file mode when the archive was made on Unix: a mode of
    // 0120777 masks to 0120000, a link. An entry whose attributes cannot be read counts as no link
    // and is written as an ordinary file.
    if (zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes) != 0) return false;
    constexpr zip_uint32_t type_mask = 0170000;
    constexpr zip_uint32_t symlink_type = 0120000;
    return opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & type_mask) == symlink_type;
}

ZipPtr open_zip(const fs::path& zip_path) {
    // The library would open a pipe by name and wait on it: it gets the checked descriptor.
    RegularFile file = [&] {
        try {
            return RegularFile(zip_path);
        } catch (const FileRefused& refused) {
            fail_zip(zip_path, refused.reason());
        }
    }();
    int code = 0;
    // The descriptor changes hands only on success. After a failure `file` still owns it, so
    // releasing it before the check would leak it.
    zip_t* archive = zip_fdopen(file.descriptor(), ZIP_RDONLY, &code);
    if (archive != nullptr) (void)file.release();  // the archive closes it
    if (archive == nullptr) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        // The text belongs to the error object and is copied before zip_error_fini frees it.
        const std::string reason = zip_error_strerror(&error);
        zip_error_fini(&error);
        fail_zip(zip_path, "not a readable zip archive (" + reason + ")");
    }
    return ZipPtr(archive);
}

// Checks every entry before anything is written. Folder entries and symbolic links are left out
// of the result: folders are made as needed and links are never created.
std::vector<ZipEntry> validate_entries(const fs::path& zip_path, zip_t* archive) {
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0) fail_zip(zip_path, "not a readable zip archive");
    // The count is tested before the loop, so an oversized archive is refused without its entries
    // being looked at.
    if (static_cast<std::uint64_t>(count) > MAX_ZIP_ENTRIES)
        fail_zip(zip_path, "archive has " + std::to_string(count) + " entries (limit 20000)");

    std::vector<ZipEntry> entries;
    std::uint64_t total = 0;
    for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(count); ++index) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, index, ZIP_FL_ENC_GUESS, &stat) != 0 || stat.name == nullptr)
            fail_zip(zip_path, "not a readable zip archive");
        const std::string stored_name = stat.name;
        std::string name = stored_name;
        // Backslashes count as separators on all platforms. Otherwise `..\x` would be one odd file
        // name on Unix and get past the parent-folder test below.
        std::replace(name.begin(), name.end(), '\\', '/');
        // Folder entries leave before the size checks, as they carry no data to count.
        if (name.empty() || name.ends_with('/')) continue;

        const fs::path relative = path_from_utf8(name);
        // A colon in the first component catches drive names such as `C:x` where the platform's
        // paths know no drives. A colon further down, as in `a/b:c`, is let through.
        const std::string first_component = name.substr(0, name.find('/'));
        if (name.starts_with('/') || relative.is_absolute() || relative.has_root_name() ||
            first_component.find(':') != std::string::npos)
            fail_zip(zip_path, "archive contains an absolute path: " + stored_name);
        // Whole components are compared, so a name like `a..b` stays allowed.
        for (const fs::path& component : relative)
            if (component == "..")
                fail_zip(zip_path, "archive contains a parent-directory path: " + stored_name);

        if ((stat.valid & ZIP_STAT_SIZE) == 0)
            fail_zip(zip_path, "archive entry has no size: " + stored_name);
        // The entry's size is also tested by itself, because a huge value could wrap the sum round
        // to a small one. Links add to the total too, as they are only skipped afterwards.
        total += stat.size;
        if (stat.size > MAX_ZIP_BYTES || total > MAX_ZIP_BYTES)
            fail_zip(zip_path, "archive expands to more than 2 GiB");
        if (is_symlink_entry(archive, index)) continue;
        entries.push_back({index, stored_name, relative, stat.size});
    }
    // An archive of nothing but folders and links ends here too.
    if (entries.empty()) fail_zip(zip_path, "archive is empty");
    return entries;
}

bool lies_inside(const fs::path& path, const fs::path& folder) {
    // Purely a comparison of path text. Unlike a plain prefix test it respects component borders,
    // and the folder itself does not count as inside.
    const fs::path relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

// The extraction folder beside the zip, or nothing when that folder is not writable.
std::optional<fs::path> create_folder_beside(const fs::path& zip_path) {
    const fs::path parent = folder_of(zip_path);
    const std::string stem = path_to_utf8(zip_path.stem());
    constexpr int max_suffix = 10000;
    for (int suffix = 1; suffix <= max_suffix; ++suffix) {
        const fs::path candidate =
            parent / path_from_utf8(suffix == 1 ? stem : stem + "_" + std::to_string(suffix));
        std::error_code ec;
        // create_directory returns true only when it made the folder, so an existing one is never
        // filled or later removed. For `scene.zip` the names tried are `scene`, `scene_2`,
        // `scene_3` and so on. An error with nothing of that name present means the parent cannot
        // be written to, and further suffixes would not help.
        if (fs::create_directory(candidate, ec)) return candidate;
        // A file of that name takes the name like a folder would: try the next suffix.
        std::error_code exists_ec;
        if (ec && !fs::exists(candidate, exists_ec)) return std::nullopt;
    }
    return std::nullopt;
}

fs::path create_temporary_folder(const fs::path& zip_path) {
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    if (ec) fail_zip(zip_path, "no temporary folder is available: " + ec.message());
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = base / ("solvane_drop_" + std::to_string(random()));
        // A false result without an error means the name is taken, so another number is tried. A
        // real error would repeat itself and ends the loop.
        if (fs::create_directory(candidate, ec)) return candidate;
        if (ec) break;
    }
    fail_zip(zip_path, "could not create a temporary folder in " + path_to_utf8(base));
}

// Writes one entry, counting the bytes that really come out of the archive: a declared size is
// only a claim, and a bomb can state a small one.
std::uint64_t write_entry(const fs::path& zip_path, zip_t* archive, const ZipEntry& entry,
                          const fs::path& destination, std::uint64_t written_so_far) {
    const fs::path target = (destination / entry.relative).lexically_normal();
    if (!lies_inside(target, destination))
        fail_zip(zip_path, "archive contains a path outside its folder: " + entry.stored_name);

    std::error_code ec;
    // Folders are made before the check below because fs::canonical needs a path that exists.
    fs::create_directories(target.parent_path(), ec);
    if (ec) fail_zip(zip_path, "could not create a folder for " + entry.stored_name);
    // A folder on the way that is really a link would let the write land elsewhere.
    std::error_code parent_ec, destination_ec, target_ec;
    const fs::path real_parent = fs::canonical(target.parent_path(), parent_ec);
    const fs::path real_destination = fs::canonical(destination, destination_ec);
    // Opening the target for writing would follow a link there, so the target is tested as well as
    // its parent.
    const bool target_is_link = fs::is_symlink(fs::symlink_status(target, target_ec));
    if (parent_ec || destination_ec || target_is_link ||
        (real_parent != real_destination && !lies_inside(real_parent, real_destination)))
        fail_zip(zip_path,
                 "archive entry would be written outside its folder: " + entry.stored_name);

    ZipFilePtr source(zip_fopen_index(archive, entry.index, 0));
    if (!source) fail_zip(zip_path, "archive entry is corrupt: " + entry.stored_name);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) fail_zip(zip_path, "could not write " + entry.stored_name);

    std::vector<char> buffer(1 << 16);
    std::uint64_t written = 0;
    for (;;) {
        // Zero is the end of the entry and a negative count an error; a checksum mismatch also
        // shows up here, once the data has been read.
        const zip_int64_t got = zip_fread(source.get(), buffer.data(), buffer.size());
        if (got < 0)
            fail_zip(zip_path, "archive entry is corrupt: " + entry.stored_name + " (" +
                                   zip_file_strerror(source.get()) + ")");
        if (got == 0) break;
        // Both limits are tested before the block is written. If an entry declares 100 bytes and
        // the first read returns 65536, none of them reach the disk. Fewer bytes than declared are
        // accepted.
        written += static_cast<std::uint64_t>(got);
        if (written > entry.declared_size)
            fail_zip(zip_path,
                     "archive entry holds more data than it declares: " + entry.stored_name);
        if (written_so_far + written > MAX_ZIP_BYTES)
            fail_zip(zip_path, "archive expands to more than 2 GiB");
        out.write(buffer.data(), got);
        if (!out) fail_zip(zip_path, "could not write " + entry.stored_name);
    }
    // Buffered data may fail to reach the disk only now, so the stream is tested once more after
    // closing.
    out.close();
    if (!out) fail_zip(zip_path, "could not write " + entry.stored_name);
    return written;
}

// ---------------------------------------------------------------------------------------------
// Routing
// ---------------------------------------------------------------------------------------------

// What the dropped paths yield, before repeats are removed.
struct Gathered {
    // The lists keep the order of the drop, which matters because the first node CSV is the one to
    // be opened.
    std::vector<fs::path> node_csvs;
    std::vector<fs::path> pdbs;
    std::vector<fs::path> texture_folders;
    std::vector<fs::path> meshes;
    std::vector<std::string> unsupported;
};

void route_zip(const fs::path& zip_path, const std::string& name, DropPlan& plan,
               Gathered& gathered) {
    ZipExtraction extraction;
    try {
        extraction = extract_zip(zip_path);
    } catch (const Error& error) {
        plan.errors.emplace_back(error.what());
        return;
    } catch (const std::exception& error) {  // out of memory, a file system gone away
        plan.errors.push_back(name + ": " + error.what());
        return;
    }
    // The folder is recorded before its contents are judged, so the plan lists it even when
    // nothing usable is found inside.
    if (extraction.temporary) plan.temp_dirs.push_back(extraction.folder);
    const fs::path folder = effective_folder(extraction.folder);

    // A node CSV wins over a PDB and a PDB over media. find_node_csvs puts its best candidate in
    // front, so one archive contributes at most one scene.
    if (const auto csvs = find_node_csvs(folder); !csvs.empty()) {
        gathered.node_csvs.push_back(csvs.front());
        if (extraction.temporary) {
            plan.notes.push_back("extracted " + name + " to a temporary folder");
            plan.notes.emplace_back("saves from this scene would go to temp — use Save As");
        } else {
            plan.notes.push_back("extracted " + name + " to " + last_component(extraction.folder) +
                                 "/");
        }
    } else if (const auto pdbs = find_pdbs(folder); !pdbs.empty()) {
        gathered.pdbs.push_back(pdbs.front());
        plan.notes.push_back("extracted " + name + " — imported " +
                             path_to_utf8(pdbs.front().filename()));
    } else if (folder_has_media(folder)) {
        gathered.texture_folders.push_back(folder);
        plan.notes.push_back("extracted " + name + " — no node CSV, loaded as textures");
    } else {
        plan.errors.push_back(name + ": no node CSV inside");
    }
}

void route_folder(const fs::path& dropped, const std::string& name, DropPlan& plan,
                  Gathered& gathered) {
    const fs::path folder = effective_folder(dropped);
    if (const auto csvs = find_node_csvs(folder); !csvs.empty()) {
        gathered.node_csvs.push_back(csvs.front());
        // The other candidates are not merged; the note tells the user that a choice was made.
        if (csvs.size() > 1)
            plan.notes.push_back(last_component(folder) + "/ has " + std::to_string(csvs.size()) +
                                 " node CSVs — opened " + path_to_utf8(csvs.front().filename()));
    } else if (folder_has_media(folder)) {
        gathered.texture_folders.push_back(folder);
    } else {
        plan.errors.push_back(name + ": no node CSV or media files inside");
    }
}

void route_csv(const fs::path& file, const std::string& name, DropPlan& plan, Gathered& gathered) {
    if (looks_like_node_csv(file)) {
        gathered.node_csvs.push_back(file);
    } else if (const auto csvs = find_node_csvs(folder_of(file)); !csvs.empty()) {
        // The best node CSV of the same folder stands in for the companion. Dropping both can
        // gather one path twice, which without_repeats later reduces to one.
        gathered.node_csvs.push_back(csvs.front());
        plan.notes.push_back(name + " is a companion file — opened " +
                             path_to_utf8(csvs.front().filename()));
    } else {
        plan.errors.push_back(name + ": not a node CSV");
    }
}

std::string identity_of(const fs::path& path) {
    std::error_code ec;
    // Links and `..` are resolved, so that two spellings of one file compare equal. When that
    // fails, the normalised absolute path has to do.
    fs::path resolved = fs::weakly_canonical(path, ec);
    if (ec) resolved = fs::absolute(path, ec).lexically_normal();
#ifdef _WIN32
    // File names ignore case on Windows, so the key does as well.
    return ascii_lower(path_to_utf8(resolved));
#else
    return path_to_utf8(resolved);
#endif
}

std::vector<fs::path> without_repeats(const std::vector<fs::path>& paths) {
    std::vector<fs::path> kept;
    std::vector<std::string> seen;
    for (const fs::path& path : paths) {
        std::string identity = identity_of(path);
        // The first spelling of a path is kept, and the order of the rest is unchanged.
        if (std::find(seen.begin(), seen.end(), identity) != seen.end()) continue;
        seen.push_back(std::move(identity));
        kept.push_back(path);
    }
    return kept;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Public interface
// ---------------------------------------------------------------------------------------------

bool looks_like_node_csv(const fs::path& path) {
    std::error_code ec;
    // A FIFO would block the read.
    return fs::is_regular_file(path, ec) && regular_file_is_node_csv(path);
}

std::vector<fs::path> find_node_csvs(const fs::path& folder) {
    std::vector<fs::path> csvs;
    for (fs::path& file : regular_files(folder))
        if (regular_file_is_node_csv(file)) csvs.push_back(std::move(file));
    std::stable_sort(csvs.begin(), csvs.end(), [](const fs::path& a, const fs::path& b) {
        // Rank decides first and the stamp second: a stamped `np_node` precedes an unstamped
        // `hl_node`, and both precede `my_node`, whatever its stamp. Ties keep the path order of
        // the listing.
        return std::tuple(name_rank(a), stamp_key(a)) < std::tuple(name_rank(b), stamp_key(b));
    });
    return csvs;
}

bool folder_has_media(const fs::path& folder) {
    const auto files = regular_files(folder);
    return std::any_of(files.begin(), files.end(), has_media_extension);
}

std::vector<fs::path> find_pdbs(const fs::path& folder) {
    std::vector<fs::path> pdbs;
    for (fs::path& file : regular_files(folder))
        if (has_extension(file, PDB_EXTS)) pdbs.push_back(std::move(file));
    return pdbs;
}

fs::path effective_folder(const fs::path& folder) {
    // Bounds the descent, which links pointing back up could otherwise keep going.
    constexpr int max_depth = 8;
    fs::path current = folder;
    for (int depth = 0; depth < max_depth; ++depth) {
        std::error_code ec;
        fs::directory_iterator it(current, ec);
        std::optional<fs::path> only_folder;
        bool other_entries = false;
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            std::error_code type_ec;
            // Steps down while a folder holds a single subfolder and no files, as when an archive
            // `scene.zip` wraps its contents in `scene/`. A second subfolder fails this test and
            // lands in the branch below, ending the search. Entries that are neither folders nor
            // regular files are ignored.
            if (it->is_directory(type_ec) && !only_folder) {
                only_folder = it->path();
            } else if (it->is_directory(type_ec) || it->is_regular_file(type_ec)) {
                other_entries = true;
                break;
            }
        }
        // On a listing error the deepest folder reached so far is the answer, at worst the one
        // passed in.
        if (ec || other_entries || !only_folder) break;
        current = *only_folder;
    }
    return current;
}

ZipExtraction extract_zip(const fs::path& zip_path) {
    const ZipPtr archive = open_zip(zip_path);
    // Validation precedes the creation of any folder, so a refused archive leaves nothing on disk.
    const std::vector<ZipEntry> entries = validate_entries(zip_path, archive.get());

    ZipExtraction result;
    if (auto beside = create_folder_beside(zip_path)) {
        result.folder = std::move(*beside);
    } else {
        result.folder = create_temporary_folder(zip_path);
        result.temporary = true;
    }
    // A failed extraction leaves no half-filled folder behind: it was created just now.
    try {
        // Each call gets the total of the entries before it, so the size limit covers the archive
        // as a whole.
        std::uint64_t written = 0;
        for (const ZipEntry& entry : entries)
            written += write_entry(zip_path, archive.get(), entry, result.folder, written);
    } catch (...) {
        // The error code overload keeps a failed clean-up from replacing the exception that is
        // being passed on.
        std::error_code ec;
        fs::remove_all(result.folder, ec);
        throw;
    }
    return result;
}

bool can_accept(std::span<const fs::path> paths) {
    // One acceptable path is enough. Only types and extensions are looked at and no file is
    // opened, so a CSV accepted here can still be reported as an error by resolve_drop.
    return std::any_of(paths.begin(), paths.end(), [](const fs::path& path) {
        std::error_code ec;
        return fs::is_directory(path, ec) || has_extension(path, ZIP_EXTS) ||
               has_extension(path, PDB_EXTS) || lower_extension(path) == ".csv" ||
               has_extension(path, MESH_EXTS) || has_media_extension(path);
    });
}

DropPlan resolve_drop(std::span<const fs::path> paths, bool merge) {
    DropPlan plan;
    Gathered gathered;
    for (const fs::path& path : paths) {
        const std::string name = last_component(path);
        std::error_code ec;
        // The status is that of a link's target, so a dangling link counts as not found. A folder
        // named `x.zip` is not a regular file and goes on to route_folder.
        const fs::file_status status = fs::status(path, ec);
        if (ec || !fs::exists(status)) {
            plan.errors.push_back(name + ": not found");
        } else if (fs::is_regular_file(status) && has_extension(path, ZIP_EXTS)) {
            route_zip(path, name, plan, gathered);
        } else if (fs::is_directory(status)) {
            route_folder(path, name, plan, gathered);
        } else if (lower_extension(path) == ".csv") {
            route_csv(path, name, plan, gathered);
        } else if (has_extension(path, PDB_EXTS)) {
            gathered.pdbs.push_back(path);
        } else if (has_extension(path, MESH_EXTS)) {
            gathered.meshes.push_back(path);
        } else if (has_media_extension(path)) {
            // A dropped image or video stands for its whole folder, so several from one folder
            // give a single texture entry.
            const fs::path folder = folder_of(path);
            auto& folders = gathered.texture_folders;
            if (std::find(folders.begin(), folders.end(), folder) == folders.end())
                folders.push_back(folder);
            plan.notes.push_back("loaded textures from " + last_component(folder) + "/");
        } else {
            gathered.unsupported.push_back(name);
        }
    }

    // Repeats have to go before the actions are numbered, or a scene gathered twice would be
    // opened and then merged into itself.
    const auto node_csvs = without_repeats(gathered.node_csvs);
    for (std::size_t i = 0; i < node_csvs.size(); ++i) {
        // Three node CSVs give one open and two merges, or three merges when `merge` is set.
        const bool open = i == 0 && !merge;
        plan.actions.push_back(
            {std::string(open ? ACTION_OPEN_CSV : ACTION_MERGE_CSV), node_csvs[i]});
    }
    if (!gathered.pdbs.empty()) {
        // A PDB is used only when no node CSV was found, and then only the first. This looks at
        // the whole drop, so the order in which the paths came does not matter.
        if (!node_csvs.empty()) {
            plan.notes.push_back("ignored " + std::to_string(gathered.pdbs.size()) +
                                 " PDB file(s) — a node CSV was dropped too");
        } else {
            plan.actions.push_back({std::string(ACTION_PDB), gathered.pdbs.front()});
            if (gathered.pdbs.size() > 1)
                plan.notes.push_back("opened " + path_to_utf8(gathered.pdbs.front().filename()) +
                                     " — one PDB at a time");
        }
    }
    for (const fs::path& folder : without_repeats(gathered.texture_folders))
        plan.actions.push_back({std::string(ACTION_TEXTURES), folder});
    for (const fs::path& mesh : without_repeats(gathered.meshes))
        plan.actions.push_back({std::string(ACTION_MESH), mesh});

    if (const auto& names = gathered.unsupported; !names.empty()) {
        std::string listed;
        // At most three names are spelled out: five unsupported files read `a, b, c (+2 more)`, in
        // one error rather than five.
        for (std::size_t i = 0; i < std::min<std::size_t>(names.size(), 3); ++i)
            listed += (i == 0 ? "" : ", ") + names[i];
        if (names.size() > 3) listed += " (+" + std::to_string(names.size() - 3) + " more)";
        plan.errors.push_back("unsupported: " + listed);
    }
    return plan;
}

}  // namespace solvane
