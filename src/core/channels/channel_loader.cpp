/*
 * Finds the channel and audio files that lie beside a node file, reads the channel CSVs into
 * memory, and writes reduced copies of them. The map file becomes a list of channels with their
 * track and attribute pairs, and the tracks file becomes a row-major grid with a lookup from track
 * id to column. Both loading and exporting read ids through whole_id and track_id_of, so they
 * agree on which cells and columns count. Optional things that are missing give empty results,
 * while content that is present but unusable, such as an audio entry naming a URL, throws an Error
 * with the file name in it.
 */
#include "core/channels/channel_loader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "core/base/error.h"
#include "core/base/numeric.h"
#include "core/base/path_text.h"
#include "core/files/csv_reader.h"
#include "core/files/csv_tokenizer.h"
#include "core/files/csv_writer.h"
#include "core/files/file_budgets.h"
#include "core/files/regular_file.h"

namespace solvane {

namespace fs = std::filesystem;

namespace {

// A bare name such as "scene.csv" has an empty parent path, which a directory iterator cannot
// open, so it is turned into the current folder.
fs::path folder_of(const fs::path& node_csv) {
    fs::path folder = node_csv.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// The one regular file of the folder whose name passes `matches`; absent for none or several.
template <class Predicate>
std::optional<fs::path> single_match(const fs::path& folder, Predicate matches) {
    // An error opening or advancing through the folder ends the loop without throwing, so an
    // unreadable folder looks like one with no match.
    std::optional<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Kept apart from ec so that one entry whose type cannot be read is skipped instead of
        // ending the scan.
        std::error_code type_ec;
        if (!it->is_regular_file(type_ec) || !matches(it->path())) continue;
        // Directory order is unspecified, so taking the first of several matches could give
        // different files on different machines. A second match therefore cancels the result.
        if (found) return std::nullopt;
        found = it->path();
    }
    return found;
}

// The marker may stand anywhere in the name, but both it and the extension are compared with case,
// so "a-ch-map.csv" matches and "a-ch-map.CSV" does not.
bool is_channel_csv(const fs::path& path, std::string_view marker) {
    return path.extension() == ".csv" && path.filename().string().find(marker) != std::string::npos;
}

// A cell holding an id: a whole number that fits in 64 bits.
std::optional<std::int64_t> whole_id(const CsvColumn& column, std::size_t row) {
    // Integer columns are read directly, which keeps large ids exact instead of passing them
    // through a double. In other columns 7.0 gives 7 and 7.5 gives nothing.
    if (column.kind == CsvColumn::Kind::Integer) return column.integer(row);
    const std::optional<double> number = column.value(row).as_number();
    if (!number || !is_whole(*number)) return std::nullopt;
    return checked_int64(*number);
}

// The track id of a column named "ch" followed only by digits.
std::optional<std::int64_t> track_id_of(const CsvColumn& column, const fs::path& path) {
    const std::string_view name = column.name;
    // The length test is needed because all_of is true for an empty range, so a column named just
    // "ch" would otherwise reach the parser. "ch12" passes, while "ch-4" and "channel" are not
    // tracks.
    if (!name.starts_with("ch") || name.size() == 2) return std::nullopt;
    const std::string_view digits = name.substr(2);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const std::optional<std::int64_t> id = parse_int64(digits);
    // Only digits get this far, so a failed parse means the number does not fit in 64 bits.
    // Throwing keeps the column from being quietly taken for something other than a track.
    if (!id) {
        throw Error(path.filename().string() + ": the track number of column " + column.name +
                    " is too large");
    }
    return id;
}

std::string format_real(double value) {
    // A gap is written as an empty cell rather than as the text "nan".
    if (std::isnan(value)) return {};
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    std::array<char, 32> buffer{};
    // Without a precision, to_chars gives the shortest text that reads back as the same double,
    // and that fits easily in 32 characters. So 2.5 stays "2.5", while 3 comes out as "3" and gets
    // its ".0" below.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    std::string text(buffer.data(), result.ptr);
    // A whole value in a real column keeps its decimal point, so the column stays real.
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

std::string format_cell(const CsvColumn& column, std::size_t row) {
    switch (column.kind) {
        case CsvColumn::Kind::Integer:
            return std::to_string(column.integer(row));
        case CsvColumn::Kind::Real:
            return format_real(column.real(row));
        case CsvColumn::Kind::Text:
            return column.text(row).value_or(std::string());
    }
    return {};
}

// Writes the given columns and rows of a table as CSV with CRLF row ends.
void write_table(const fs::path& path, const std::vector<const CsvColumn*>& columns,
                 const std::vector<std::size_t>& rows) {
    std::string out;
    // The header and the data rows go through the same lambda and differ only in the function that
    // supplies the cell, so both get the same separators and cell handling.
    auto write_row = [&](auto cell_of) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c > 0) out += ',';
            append_csv_cell(out, cell_of(*columns[c]));
        }
        out += "\r\n";
    };
    write_row([](const CsvColumn& column) { return column.name; });
    for (std::size_t row : rows)
        write_row([row](const CsvColumn& column) { return format_cell(column, row); });
    // The text is complete before the file is touched, so an exception while formatting cells
    // leaves the target as it was.
    write_file_atomically(path, out);
}

std::string read_manifest(const fs::path& path) {
    const RegularFile file(path);
    // The size is tested before reading, so an oversized file is turned away without being loaded.
    if (file.size() > AUDIO_MANIFEST_BUDGET.bytes) {
        throw Error(path.filename().string() + " is " + std::to_string(file.size()) +
                    " bytes long; an audio manifest holds one file path");
    }
    std::string text = file.read_all();
    // The file may have grown since its size was taken, so the limit is applied again to what was
    // really read.
    if (text.size() > AUDIO_MANIFEST_BUDGET.bytes) text.resize(AUDIO_MANIFEST_BUDGET.bytes);
    return text;
}

// The result is a view into the argument, whose characters must outlive it. Text made only of
// white space gives an empty view.
std::string_view trim(std::string_view text) {
    constexpr std::string_view space = " \t\r\n\f\v";
    const auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

bool is_url(std::string_view text) {
    // A scheme is at least two characters, so drive letters ("C:\music") stay paths.
    const auto colon = text.find(':');
    // No slashes are required after the colon, so "ab:song.mp3" counts as a URL too. In "my song:
    // a.mp3" the space before the colon rules it out below.
    if (colon == std::string_view::npos || colon < 2) return false;
    const std::string_view scheme = text.substr(0, colon);
    return std::isalpha(static_cast<unsigned char>(scheme[0])) &&
           std::all_of(scheme.begin(), scheme.end(), [](char c) {
               // The cast matters because the character functions are undefined for negative
               // values, which bytes of non-ASCII text become where char is signed.
               return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' ||
                      c == '.';
           });
}

// Slashes and backslashes count alike and may be mixed, so both common spellings of a server share
// are recognised on any platform.
bool is_network_path(std::string_view text) {
    auto slash = [](char c) { return c == '/' || c == '\\'; };
    return text.size() >= 2 && slash(text[0]) && slash(text[1]);
}

}  // namespace

// The two searches are independent, so one file can be found while the other is absent.
ChannelFiles find_channel_files(const fs::path& node_csv) {
    const fs::path folder = folder_of(node_csv);
    return {single_match(folder, [](const fs::path& p) { return is_channel_csv(p, "ch-map"); }),
            single_match(folder, [](const fs::path& p) { return is_channel_csv(p, "ch-track"); })};
}

std::optional<fs::path> find_audio_file(const fs::path& node_csv) {
    const fs::path folder = folder_of(node_csv);
    const std::optional<fs::path> manifest = single_match(
        folder, [](const fs::path& p) { return p.filename().string().ends_with("_hl_audio.txt"); });
    if (!manifest) return std::nullopt;

    // Kept in a named variable because the trimmed view below points into it.
    const std::string contents = read_manifest(*manifest);
    const std::string_view text = trim(contents);
    if (text.empty()) return std::nullopt;
    // Trimming has already removed a final line end, so a line break found here means a second
    // line of text. The cast keeps bytes above 0x7F from turning negative and passing for control
    // characters.
    if (std::any_of(text.begin(), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
        throw Error(manifest->filename().string() +
                    " does not hold a file path (it contains control characters)");
    }
    // Tested on the text before any file lookup, so a network name is refused without the computer
    // being asked to reach it.
    if (is_url(text) || is_network_path(text)) {
        throw Error(manifest->filename().string() + " names \"" + std::string(text) +
                    "\"; only audio files on this computer can be played");
    }
    const fs::path named(text);
    // A relative name is taken from the node file's folder, not from the working directory. With
    // folder "show", "../music/a.mp3" becomes "music/a.mp3"; this is done on the text alone,
    // without following links.
    const fs::path audio = named.is_absolute() ? named : (folder / named).lexically_normal();
    std::error_code ec;
    // A named file that does not exist means no audio rather than an error, so a scene that has
    // lost its sound can still be opened.
    if (!fs::exists(audio, ec)) return std::nullopt;
    // A device would feed the player for ever and a pipe would hang it; the node file is no sound.
    try {
        check_regular_file(audio);
    } catch (const FileRefused& refused) {
        throw Error(manifest->filename().string() + " names '" + path_to_utf8(audio) +
                    "': " + refused.reason());
    }
    // Compares the files rather than their names, so a link or another spelling of the node file's
    // path is caught as well. If the comparison itself fails it yields false and the audio path is
    // returned.
    if (fs::equivalent(audio, node_csv, ec)) {
        throw Error(manifest->filename().string() + " names the node file " +
                    node_csv.filename().string() + ", not an audio file");
    }
    return audio;
}

ChannelMap load_ch_map(const fs::path& path) {
    // The attribute column is requested as text because its cells are read with text() below.
    constexpr std::array<std::string_view, 1> text_columns = {"attribute"};
    const CsvTable table = read_csv_table(path, text_columns, CHANNEL_MAP_BUDGET);
    const CsvColumn* channel = table.find("channel_id");
    const CsvColumn* track = table.find("track_id");
    const CsvColumn* attribute = table.find("attribute");
    ChannelMap map;
    if (channel == nullptr || track == nullptr || attribute == nullptr) return map;

    // Holds positions instead of pointers, since adding to the map can move its entries.
    std::unordered_map<std::int64_t, std::size_t> index_of;
    for (std::size_t row = 0; row < table.row_count(); ++row) {
        const std::optional<std::int64_t> channel_id = whole_id(*channel, row);
        const std::optional<std::int64_t> track_id = whole_id(*track, row);
        const std::optional<std::string>& name = attribute->text(row);
        if (!channel_id || !track_id || !name || name->empty()) continue;
        // Channels keep the order in which they first appear, and later rows join the existing
        // entry. Rows for channels 5, 9 and 5 give two entries, with two bindings under 5 and one
        // under 9.
        auto [it, inserted] = index_of.try_emplace(*channel_id, map.size());
        if (inserted) map.push_back({*channel_id, {}});
        map[it->second].bindings.push_back({*track_id, *name});
    }
    return map;
}

TrackTable load_ch_tracks(const fs::path& path) {
    // A short row reads its missing cells as empty, like the node reader: gaps that keep the
    // bound fields' values for that frame.
    const CsvTable table = read_csv_table(path, {}, TRACKS_FILE_BUDGET);
    struct Track {
        std::int64_t id;
        const CsvColumn* column;
    };
    std::vector<Track> found;
    for (const CsvColumn& column : table.columns) {
        const std::optional<std::int64_t> id = track_id_of(column, path);
        if (!id) continue;
        if (column.kind == CsvColumn::Kind::Text) {
            // Checking cell by cell lets the message name the exact line and column. Cells without
            // a value pass, as they are gaps and not mistakes.
            for (std::size_t row = 0; row < table.row_count(); ++row) {
                const std::optional<std::string>& cell = column.text(row);
                if (cell && !parse_real(*cell)) {
                    throw Error(path.filename().string() + " line " +
                                std::to_string(table.lines[row]) + ", column " + column.name +
                                ": \"" + *cell + "\" is not a number");
                }
            }
        }
        found.push_back({*id, &column});
    }
    // The sort must be stable: columns with the same id keep their file order, and the rule below
    // that the last one wins depends on it.
    std::stable_sort(found.begin(), found.end(),
                     [](const Track& a, const Track& b) { return a.id < b.id; });

    TrackTable tracks;
    tracks.frames = table.row_count();
    tracks.tracks = found.size();
    // Laid out row by row, so one frame's values lie side by side. With 3 tracks, row 2 of column
    // 1 is at 2 * 3 + 1 = 7. Repeated ids keep their own column here, though the lookup reaches
    // only the last.
    tracks.values.resize(tracks.frames * tracks.tracks);
    for (std::size_t c = 0; c < found.size(); ++c) {
        tracks.columns[found[c].id] = c;  // equal ids: the last column wins
        for (std::size_t row = 0; row < tracks.frames; ++row)
            tracks.values[row * tracks.tracks + c] = found[c].column->real(row);
    }
    return tracks;
}

ChannelSubsetCounts export_channel_subset(const fs::path& map_path, const fs::path& tracks_path,
                                          const std::set<std::int64_t>& channel_ids,
                                          const fs::path& out_map_path,
                                          const fs::path& out_tracks_path) {
    const CsvTable map = read_csv_table(map_path, {}, CHANNEL_MAP_BUDGET);
    const CsvColumn* channel = map.find("channel_id");
    const CsvColumn* track = map.find("track_id");
    // This return and the one after the row scan come before any writing, so zero counts mean that
    // no output file was made or changed.
    if (channel == nullptr || track == nullptr) return {};

    std::vector<std::size_t> kept_rows;
    std::set<std::int64_t> kept_channels;
    std::set<std::int64_t> kept_tracks;
    for (std::size_t row = 0; row < map.row_count(); ++row) {
        const std::optional<std::int64_t> channel_id = whole_id(*channel, row);
        if (!channel_id || !channel_ids.contains(*channel_id)) continue;
        // The row is kept even when its track id cannot be read; it then adds to the channel count
        // but selects no track.
        kept_rows.push_back(row);
        kept_channels.insert(*channel_id);
        if (const std::optional<std::int64_t> track_id = whole_id(*track, row))
            kept_tracks.insert(*track_id);
    }
    if (kept_rows.empty() || kept_tracks.empty()) return {};

    const CsvTable tracks = read_csv_table(tracks_path, {}, TRACKS_FILE_BUDGET);
    std::vector<const CsvColumn*> kept_columns;
    for (const CsvColumn& column : tracks.columns) {
        const std::optional<std::int64_t> id = track_id_of(column, tracks_path);
        // Columns that are not tracks are kept whatever the selection, so a column of frame
        // numbers, for instance, survives the export.
        if (!id || kept_tracks.contains(*id)) kept_columns.push_back(&column);
    }
    std::vector<const CsvColumn*> map_columns;
    for (const CsvColumn& column : map.columns) map_columns.push_back(&column);
    // Frames are addressed by row position, so dropping rows would shift the animation. The tracks
    // file is narrowed by column only.
    std::vector<std::size_t> all_rows(tracks.row_count());
    for (std::size_t row = 0; row < all_rows.size(); ++row) all_rows[row] = row;

    // Both source tables are already in memory, so neither write can disturb what is still to be
    // read. A failure in the second write leaves the new map without its matching tracks file.
    write_table(out_map_path, map_columns, kept_rows);
    write_table(out_tracks_path, kept_columns, all_rows);
    // The second number counts the track ids named by the kept map rows, including ids for which
    // the tracks file has no column.
    return {kept_channels.size(), kept_tracks.size()};
}

}  // namespace solvane
