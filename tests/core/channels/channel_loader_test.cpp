/*
 * Exercises the loading side of channels against real files in a temporary folder: finding the
 * map, tracks and audio manifest beside a scene file, parsing the two CSV tables, and exporting
 * the part of both that belongs to chosen channels. Each test writes its input through the
 * fixture, calls the loader and compares the whole result, or the whole error text where input
 * must be refused. Most tests loop over a table of cases that share one folder, so a case has to
 * overwrite or delete what the one before it left there.
 */
#include "core/channels/channel_loader.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/base/error.h"
#include "support/file_size_limit.h"
#include "support/hostile_files.h"
#include "support/temp_dir.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;

class ChannelLoader : public ::testing::Test {
  protected:
    fs::path write(const fs::path& relative, const std::string& contents) const {
        return temp_.write(relative, contents);
    }
    static std::string read(const fs::path& path) { return test::read_file(path); }
    // Turns the outcome of a call into text, so that one EXPECT_EQ checks both that it threw and
    // what it said. A call that returns normally yields "no error", which then shows up in the
    // failed comparison. Exceptions that are not an Error pass through to the test framework.
    template <class F>
    static std::string error_of(F&& call) {
        try {
            call();
        } catch (const Error& error) {
            return error.what();
        }
        return "no error";
    }

    test::TempDir temp_;
    // Refers to the path held by temp_, so temp_ must stay declared above it: members are
    // initialised in the order of their declaration.
    const fs::path& dir_ = temp_.path();
};

TEST_F(ChannelLoader, DiscoveryNeedsExactlyOneFileOfEachKind) {
    struct Case {
        const char* name;
        std::vector<std::string> files;
        // An empty value means that discovery must report no file of that kind.
        std::optional<std::string> map, tracks;
    };
    // The map and the tracks are judged apart: two maps cancel each other, yet the lone tracks
    // file beside them is still found. Both endings, _ch-track.csv and _ch-tracks.csv, count as
    // tracks.
    const Case cases[] = {
        {"one of each", {"hl_ch-map.csv", "hl_ch-tracks.csv"}, "hl_ch-map.csv", "hl_ch-tracks.csv"},
        {"two maps, even one matching the scene",
         {"scene_ch-map.csv", "other_ch-map.csv", "x_ch-track.csv"},
         std::nullopt,
         "x_ch-track.csv"},
        {"extension is case-sensitive",
         {"a_ch-map.CSV", "a_ch-tracks.csv.bak"},
         std::nullopt,
         std::nullopt},
        {"files in subfolders do not count",
         {"sub/a_ch-map.csv", "a_ch-track.csv"},
         std::nullopt,
         "a_ch-track.csv"},
        {"none", {"notes.txt"}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the folder itself with everything in it, so that files of the previous case
        // cannot turn a single match into an ambiguous one. The write below brings the folder
        // back.
        fs::remove_all(dir_);
        const fs::path scene = write("scene_node.csv", "id\n1\n");
        // The contents are no valid table, which shows that discovery goes by file name alone.
        for (const std::string& file : c.files) write(file, "x\n");
        const ChannelFiles found = find_channel_files(scene);
        EXPECT_EQ(found.map, c.map ? std::optional(dir_ / *c.map) : std::nullopt);
        EXPECT_EQ(found.tracks, c.tracks ? std::optional(dir_ / *c.tracks) : std::nullopt);
    }
    // The last case left no map behind, so this folder is the sole candidate by name.
    fs::create_directories(dir_ / "folder_ch-map.csv");  // a folder is not a channel map
    EXPECT_EQ(find_channel_files(dir_ / "scene_node.csv").map, std::nullopt);
}

// A relative name is resolved against the scene's folder, and an absolute one is taken as it is.
// An empty manifest or a name without a file behind it gives no audio rather than an error.
TEST_F(ChannelLoader, AudioManifestNamesALocalFile) {
    const fs::path scene = write("scene_node.csv", "id\n1\n");
    const fs::path song = write("sound/song.wav", "RIFF");
    const fs::path absolute = write("elsewhere/abs.wav", "RIFF");
    struct Case {
        const char* name;
        std::string manifest;
        std::optional<fs::path> expected;
    };
    const Case cases[] = {
        {"relative path, white space trimmed", "  sound/song.wav \r\n", song},
        {"absolute path", absolute.string(), absolute},
        {"empty manifest", " \n", std::nullopt},
        {"missing file", "sound/none.wav", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rewrites the same manifest for each case, so exactly one is present during the loop.
        write("track_hl_audio.txt", c.manifest);
        EXPECT_EQ(find_audio_file(scene), c.expected);
    }
    // The first manifest still names the missing sound/none.wav from the last case. Although only
    // this second one leads to an existing file, the pair counts as ambiguous and neither is used.
    write("second_hl_audio.txt", "sound/song.wav");
    EXPECT_EQ(find_audio_file(scene), std::nullopt);  // ambiguous
    fs::remove(dir_ / "second_hl_audio.txt");
    fs::remove(dir_ / "track_hl_audio.txt");
    EXPECT_EQ(find_audio_file(scene), std::nullopt);
}

// Unlike a missing local file, which just gives no audio, these manifests must raise an error that
// starts with the manifest's name. None of the files they name is created by the test.
TEST_F(ChannelLoader, AudioManifestRefusesRemoteAndGarbage) {
    const fs::path scene = write("scene_node.csv", "id\n1\n");
    const std::string manifest = "a_hl_audio.txt";
    struct Case {
        const char* name;
        std::string contents;
        std::string message;
    };
    // The garbage case passes its length, 11, because the text holds a zero byte: 8 characters of
    // song.wav plus 3 control bytes. Without the length the string would end at the zero byte and
    // look like a plain file name.
    const Case cases[] = {
        {"web URL", "https://example.com/song.mp3",
         manifest +
             " names \"https://example.com/song.mp3\"; only audio files on this computer can be "
             "played"},
        {"file URL", "file:///tmp/song.wav",
         manifest +
             " names \"file:///tmp/song.wav\"; only audio files on this computer can be played"},
        {"network share", "//host/share/song.wav",
         manifest +
             " names \"//host/share/song.wav\"; only audio files on this computer can be played"},
        {"windows share", "\\\\host\\share\\song.wav",
         manifest +
             " names \"\\\\host\\share\\song.wav\"; only audio files on this computer can be "
             "played"},
        {"binary garbage", std::string("song.wav\0\x01\x02", 11),
         manifest + " does not hold a file path (it contains control characters)"},
        {"too long", std::string(100000, 'a'),
         manifest + " is 100000 bytes long; an audio manifest holds one file path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write("a_hl_audio.txt", c.contents);
        EXPECT_EQ(error_of([&] { (void)find_audio_file(scene); }), c.message);
    }
}

TEST_F(ChannelLoader, ChannelMapKeepsChannelOrderAndSkipsBadRows) {
    // Columns are found by their header names, not by position, and the extra note column is
    // ignored. Rows d to g each lack one usable value and are dropped without an error; the rows
    // around them survive.
    const fs::path path = write("hl_ch-map.csv",
                                "note,attribute,track_id,channel_id\r\n"
                                "a,scale_z,1,2\r\n"
                                "b,color_index,2,1\r\n"
                                "c,translate_z,3,2\r\n"
                                "d,scale_x,4,\r\n"      // no channel
                                "e,scale_y,1.5,1\r\n"   // fractional track
                                "f,rotate_x,x,1\r\n"    // text track
                                "g,,5,1\r\n"            // no attribute
                                "h,colour_r,6,3\r\n");  // kept: binds nothing later
    // Channels stand in the order of their first row: 2, 1, 3. Row c joins channel 2 although a
    // row of channel 1 lies between, and the tracks of a channel keep the row order.
    const ChannelMap expected = {
        {2, {{1, "scale_z"}, {3, "translate_z"}}},
        {1, {{2, "color_index"}}},
        {3, {{6, "colour_r"}}},
    };
    EXPECT_EQ(load_ch_map(path), expected);

    // Without an attribute column no row can be complete, so the map comes back empty instead of
    // failing.
    const fs::path no_attribute = write("b_ch-map.csv", "channel_id,track_id\n1,1\n");
    EXPECT_TRUE(load_ch_map(no_attribute).empty());
}

TEST_F(ChannelLoader, TracksAreSortedById) {
    // Only a lower-case "ch" followed by digits makes a track column. So CH3, ch and chx are left
    // out along with frame and time, and their values of 9 must not turn up in the table.
    const fs::path path = write("hl_ch-tracks.csv",
                                "frame,ch10,time,ch2,CH3,ch,chx,ch07,ch7\n"
                                "0,1.5,0.0,20,9,9,9,70,71\n"
                                "1,,0.1,21,9,9,9,72,73\n"
                                "2,3.5,0.2,22,9,9,9,74,75\n");
    const TrackTable tracks = load_ch_tracks(path);
    EXPECT_EQ(tracks.frames, 3u);
    ASSERT_EQ(tracks.tracks, 4u);  // ch2, ch07, ch7, ch10
    // Maps a track id to its column in the sorted table. The columns ch07 and ch7 share the id 7
    // and both stay in the table, in file order, at 1 and 2; the lookup points at 2.
    const std::map<std::int64_t, std::size_t> columns = {{2, 0}, {7, 2}, {10, 3}};
    EXPECT_EQ(tracks.columns, columns);  // of two columns for track 7, the last wins
    // The arguments are the frame, then the sorted column, so at(0, 0) reads ch2 although ch10
    // comes first in the file.
    EXPECT_EQ(tracks.at(0, 0), 20.0);
    EXPECT_EQ(tracks.at(2, 1), 74.0);
    EXPECT_EQ(tracks.at(2, 2), 75.0);
    EXPECT_EQ(tracks.at(0, 3), 1.5);
    EXPECT_TRUE(std::isnan(tracks.at(1, 3)));  // an empty cell

    // A header without rows is a valid table of zero frames, not an error.
    const fs::path no_rows = write("empty_ch-tracks.csv", "frame,ch1\n");
    EXPECT_EQ(load_ch_tracks(no_rows).frames, 0u);
}

// A row with too few cells is filled up with NaN, so the frames after it keep their place. Rows
// with too many cells are an error instead, as BadTracksTablesNameTheLine checks.
TEST_F(ChannelLoader, ShortRowsReadTheirMissingCellsAsGaps) {
    const double gap = std::nan("");
    struct Case {
        const char* name;
        std::string contents;
        std::vector<double> values;  // frames x (ch1, ch2)
    };
    // In the first case the blank line makes no frame, and the row "1,2" holds frame 1 and ch1 =
    // 2, leaving ch2 a gap. In the second the file ends after "2,", which still counts as a third
    // frame with both tracks missing.
    const Case cases[] = {
        {"row too short", "frame,ch1,ch2\r\n0,1,2\r\n\r\n1,2\r\n2,3,4\r\n", {1, 2, 2, gap, 3, 4}},
        {"truncated file", "frame,ch1,ch2\r\n0,1,2\r\n1,2,3\r\n2,", {1, 2, 2, 3, gap, gap}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TrackTable tracks = load_ch_tracks(write("t_ch-tracks.csv", c.contents));
        // Must stop the test on a mismatch, because the loop below indexes both lists up to the
        // expected size.
        ASSERT_EQ(tracks.frames * tracks.tracks, c.values.size());
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            SCOPED_TRACE(i);
            // NaN compares unequal even to itself, so gaps need their own check.
            if (std::isnan(c.values[i]))
                EXPECT_TRUE(std::isnan(tracks.values[i]));
            else
                EXPECT_EQ(tracks.values[i], c.values[i]);
        }
    }
}

TEST_F(ChannelLoader, BadTracksTablesNameTheLine) {
    struct Case {
        const char* name;
        std::string contents;
        std::string message;
    };
    const Case cases[] = {
        {"text in a track", "frame,ch1\n0,1\n1,2\n2,loud\n",
         "t_ch-tracks.csv line 4, column ch1: \"loud\" is not a number"},
        {"row too long", "frame,ch1\r\n0,1\r\n1,2,3\r\n",
         "t_ch-tracks.csv line 3: the row has 3 cells but the header has 2"},
        {"track number beyond 64 bits", "ch99999999999999999999\n1\n",
         "t_ch-tracks.csv: the track number of column ch99999999999999999999 is too large"},
        {"binary garbage", std::string("\x89PNG\r\n\x1a\n\0\0\x01,\xff", 13),
         "t_ch-tracks.csv line 3: the row has 2 cells but the header has 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = write("t_ch-tracks.csv", c.contents);
        EXPECT_EQ(error_of([&] { (void)load_ch_tracks(path); }), c.message);
    }
    const fs::path missing = dir_ / "missing_ch-tracks.csv";
    // Looks only for the file name, leaving the rest of the message open.
    EXPECT_NE(error_of([&] { (void)load_ch_tracks(missing); }).find("missing_ch-tracks.csv"),
              std::string::npos);
}

// Exports one channel, compares both files byte for byte, then loads them again. The map keeps the
// header and the rows of the chosen channels; the tracks file keeps the tracks those rows use plus
// the columns that are no tracks, here frame and time.
TEST_F(ChannelLoader, SubsetKeepsTheChannelsRowsAndTheirTracks) {
    const fs::path map = write("hl_ch-map.csv",
                               "channel_id,track_id,attribute,label\r\n"
                               "5,2,scale_z,\"big, red\"\r\n"
                               "4,1,color_r,x\r\n"
                               "5,9,hide,y\r\n"
                               "6,3,hide,z\r\n");
    const fs::path tracks = write("hl_ch-tracks.csv",
                                  "frame,ch1,ch2,time,ch3,ch9\r\n"
                                  "0,1,2,0.5,3,1\r\n"
                                  "1,1,,1.0,3,2\r\n"
                                  "2,1,2.25,1.5,3,3\r\n");
    const fs::path out_map = dir_ / "out" / "sel_ch-map.csv";
    const fs::path out_tracks = dir_ / "out" / "sel_ch-tracks.csv";
    fs::create_directories(out_map.parent_path());

    const ChannelSubsetCounts counts = export_channel_subset(map, tracks, {5}, out_map, out_tracks);
    // One channel and two tracks, 2 and 9.
    EXPECT_EQ(counts, (ChannelSubsetCounts{1, 2}));
    EXPECT_EQ(read(out_map),
              "channel_id,track_id,attribute,label\r\n"
              "5,2,scale_z,\"big, red\"\r\n"
              "5,9,hide,y\r\n");
    // Columns keep their file order while ch1 and ch3 disappear. ch2 contains the fraction 2.25,
    // so its whole number 2 comes out as 2.0, while ch9 holds whole numbers only and stays 1, 2,
    // 3. The empty cell remains empty.
    EXPECT_EQ(read(out_tracks),
              "frame,ch2,time,ch9\r\n"
              "0,2.0,0.5,1\r\n"
              "1,,1.0,2\r\n"
              "2,2.25,1.5,3\r\n");
    // The subset reads back like the original.
    EXPECT_EQ(load_ch_map(out_map), (ChannelMap{{5, {{2, "scale_z"}, {9, "hide"}}}}));
    // Table columns are numbered afresh in the subset: track 9 is now at 1.
    EXPECT_EQ(load_ch_tracks(out_tracks).columns,
              (std::map<std::int64_t, std::size_t>{{2, 0}, {9, 1}}));

    // Channel 4 uses track 1 and channel 6 uses track 3, hence two of each. The outputs of the
    // first export are replaced.
    EXPECT_EQ(export_channel_subset(map, tracks, {4, 6}, out_map, out_tracks),
              (ChannelSubsetCounts{2, 2}));
}

// Either file of the pair failing part-way keeps its previous version.
TEST_F(ChannelLoader, SubsetThatRunsOutOfSpaceKeepsThePreviousFiles) {
    std::string map_text = "channel_id,track_id,attribute\r\n";
    std::string tracks_text = "frame";
    // All 40 tracks are bound to channel 5, so exporting that channel keeps every column and both
    // outputs are as large as they can be.
    for (int track = 1; track <= 40; ++track) {
        map_text += "5," + std::to_string(track) + ",scale_z\r\n";
        tracks_text += ",ch" + std::to_string(track);
    }
    tracks_text += "\r\n";
    // Each of the 200 rows has 40 cells of ",0.25", 200 characters, so the table passes 40,000
    // bytes and cannot fit under the 4096-byte limit of the tracks case.
    for (int frame = 0; frame < 200; ++frame) {
        tracks_text += std::to_string(frame);
        for (int track = 1; track <= 40; ++track) tracks_text += ",0.25";
        tracks_text += "\r\n";
    }
    const fs::path map = write("hl_ch-map.csv", map_text);
    const fs::path tracks = write("hl_ch-tracks.csv", tracks_text);
    // The short old texts are the previous versions that a failed export has to leave in place.
    const fs::path out_map = write("out/sel_ch-map.csv", "old map\r\n");
    const fs::path out_tracks = write("out/sel_ch-tracks.csv", "old tracks\r\n");
    struct Case {
        const char* name;
        const fs::path& failing;
        rlim_t limit;
    };
    // The map (about 800 bytes) is written first: a limit above it fails the tracks alone.
    const Case cases[] = {{"map", out_map, 256}, {"tracks", out_tracks, 4096}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::expect_failed_write_keeps_file(c.failing, c.limit, [&] {
            (void)export_channel_subset(map, tracks, {5}, out_map, out_tracks);
        });
    }
}

// A subset without a single track gives zero counts and creates neither file. That covers an id
// that is not in the map, a channel whose only row has an empty track_id, and an empty set of ids.
TEST_F(ChannelLoader, EmptySubsetWritesNothing) {
    const fs::path map = write("hl_ch-map.csv", "channel_id,track_id,attribute\n5,,hide\n");
    const fs::path tracks = write("hl_ch-tracks.csv", "ch1\n1\n");
    const fs::path out_map = dir_ / "sub_ch-map.csv";
    const fs::path out_tracks = dir_ / "sub_ch-tracks.csv";
    struct Case {
        const char* name;
        std::set<std::int64_t> ids;
    };
    const Case cases[] = {{"no row kept", {7}}, {"rows without a track", {5}}, {"no ids", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(export_channel_subset(map, tracks, c.ids, out_map, out_tracks),
                  ChannelSubsetCounts{});
        EXPECT_FALSE(fs::exists(out_map));
        EXPECT_FALSE(fs::exists(out_tracks));
    }
}

// The manifest must name a file the player can read to its end: anything else would hang it, feed
// it for ever, or play the scene's own text.
TEST_F(ChannelLoader, AudioManifestRefusesWhatIsNoRegularFile) {
    const fs::path scene = write("scene_node.csv", "id\n1\n");
    fs::create_directories(dir_ / "sound");
    // With no writer at the other end, an ordinary open of this pipe for reading would block the
    // test.
    test::make_fifo(dir_ / "pipe.wav");
    const std::string manifest = "a_hl_audio.txt";
    struct Case {
        const char* named;
        std::string message;
    };
    // The first three are refused by the kind of thing they are. scene_node.csv is a regular file,
    // so it needs a check of its own against the scene being loaded.
    const Case cases[] = {
        {"sound",
         manifest + " names '" + (dir_ / "sound").string() + "': it is a folder, not a file"},
        {"pipe.wav", manifest + " names '" + (dir_ / "pipe.wav").string() +
                         "': it is a named pipe, not a file"},
        {"/dev/zero", manifest + " names '/dev/zero': it is a character device, not a file"},
        {"scene_node.csv", manifest + " names the node file scene_node.csv, not an audio file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        write(manifest, c.named);
        EXPECT_EQ(error_of([&] { (void)find_audio_file(scene); }), c.message);
    }
}

TEST_F(ChannelLoader, ChannelFilesPastTheirBudgetAreRefusedWithTheirSize) {
    // The sizes are 2 GiB and 100 MiB by shifting, against limits of 1 GiB and 64 MiB. Sparse
    // files report that size without filling the disk, and the refusal must rest on the size
    // alone, before the contents are read.
    const fs::path tracks =
        test::sparse_file(dir_ / "hl_ch-track.csv", std::uint64_t{2} << 30, "ch01\n");
    const fs::path map =
        test::sparse_file(dir_ / "hl_ch-map.csv", std::uint64_t{100} << 20, "channel_id\n");
    EXPECT_EQ(error_of([&] { (void)load_ch_tracks(tracks); }),
              "Cannot read '" + tracks.string() +
                  "': it is 2 GiB, more than the 1 GiB a tracks table may hold");
    EXPECT_EQ(error_of([&] { (void)load_ch_map(map); }),
              "Cannot read '" + map.string() +
                  "': it is 100 MiB, more than the 64 MiB a channel map may hold");
    // A pipe has no meaningful size to hold against the limit, so its type has to be checked too.
    const fs::path pipe = test::make_fifo(dir_ / "pipe_ch-track.csv");
    EXPECT_EQ(error_of([&] { (void)load_ch_tracks(pipe); }),
              "Cannot read '" + pipe.string() + "': it is a named pipe, not a file");
}

}  // namespace
}  // namespace solvane
