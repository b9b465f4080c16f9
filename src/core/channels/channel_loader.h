#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace solvane {

// The channel companions found in a node CSV's folder. Each is absent when the folder holds none
// or several candidates of its kind.
struct ChannelFiles {
    std::optional<std::filesystem::path> map;     // name contains "ch-map", extension ".csv"
    std::optional<std::filesystem::path> tracks;  // name contains "ch-track", extension ".csv"
};

[[nodiscard]] ChannelFiles find_channel_files(const std::filesystem::path& node_csv);

// The audio file named by the folder's one "*_hl_audio.txt" manifest, resolved against the node
// CSV's folder; absent without a manifest, with an empty one, or when the file does not exist.
// Fails when the manifest cannot be read or names anything but a local regular file (a URL, a
// network share, a device, a folder, a pipe, the node file itself).
[[nodiscard]] std::optional<std::filesystem::path> find_audio_file(
    const std::filesystem::path& node_csv);

struct TrackBinding {
    std::int64_t track_id = 0;
    std::string attribute;
    friend bool operator==(const TrackBinding&, const TrackBinding&) = default;
};

struct ChannelMapEntry {
    std::int64_t channel_id = 0;
    std::vector<TrackBinding> bindings;  // file order
    friend bool operator==(const ChannelMapEntry&, const ChannelMapEntry&) = default;
};

// Channels in order of first appearance in the file.
using ChannelMap = std::vector<ChannelMapEntry>;

// Rows lacking a channel, track or attribute, or whose ids are not whole numbers, are skipped.
[[nodiscard]] ChannelMap load_ch_map(const std::filesystem::path& path);

// The tracks table: one row per frame, one column per track sorted by track id.
struct TrackTable {
    std::size_t frames = 0;
    std::size_t tracks = 0;
    std::vector<double> values;                   // row-major, frames x tracks
    std::map<std::int64_t, std::size_t> columns;  // track id -> column

    [[nodiscard]] double at(std::size_t frame, std::size_t column) const {
        return values[frame * tracks + column];
    }
};

// Columns named "ch" followed only by digits are tracks (ch07 is track 7); empty cells, and the
// cells a short row lacks, read as not-a-number. Fails naming the file and line when a row has
// more cells than the header, and the column too when a track holds text.
[[nodiscard]] TrackTable load_ch_tracks(const std::filesystem::path& path);

struct ChannelSubsetCounts {
    std::size_t channels = 0;
    std::size_t tracks = 0;
    friend bool operator==(const ChannelSubsetCounts&, const ChannelSubsetCounts&) = default;
};

// Writes the map rows of the given channels and the tracks they name (plus every non-track
// column) to the output paths, ids unchanged. Writes nothing and returns zeros when no row or no
// track is kept, so discovery beside the originals does not find an empty, ambiguous map.
[[nodiscard]] ChannelSubsetCounts export_channel_subset(
    const std::filesystem::path& map_path, const std::filesystem::path& tracks_path,
    const std::set<std::int64_t>& channel_ids, const std::filesystem::path& out_map_path,
    const std::filesystem::path& out_tracks_path);

}  // namespace solvane
