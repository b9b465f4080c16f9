// Inputs made to hurt: each ends with a clear message naming the file and the place, or with a
// scene, and within a memory bound, measured in a child process as the reader memory checks are.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "data_import/import_data.h"
#include "support/child_memory.h"
#include "support/hostile_files.h"
#include "support/temp_dir.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;

constexpr long MB = 1024L * 1024L;

struct Case {
    const char* name;
    // The extension leads the import to the reader under test, and the expected messages begin
    // with this name.
    const char* file;
    // A function and not a string, so that a text of many megabytes exists only while its own case
    // is being written.
    std::function<std::string()> contents;
    std::string message;  // empty: the import succeeds
    long allowed_bytes;   // added resident memory at most
};

// Reserves the exact final size, as some callers ask for millions of pieces: "c," ten million
// times is 20,000,000 bytes.
std::string repeated(std::string_view piece, std::size_t count) {
    std::string out;
    out.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i) out.append(piece);
    return out;
}

std::string entity_bomb(std::string_view root) {
    std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE " + std::string(root) +
                       " [\n<!ENTITY e0 \"" + std::string(64, 'x') + "\">\n";
    for (int level = 1; level <= 12; ++level)
        text += "<!ENTITY e" + std::to_string(level) + " \"" +
                repeated("&e" + std::to_string(level - 1) + ";", 16) + "\">\n";
    return text + "]>\n<" + std::string(root) + ">&e12;</" + std::string(root) + ">\n";
}

// Row 1 is the root, with an empty parent, and each later row hangs below the one before it. The
// depth thus grows with the row count, which would exhaust the stack of code that recurses once
// per level.
std::string chain_table(std::size_t rows) {
    std::string text = "id,parent\n1,\n";
    for (std::size_t i = 2; i <= rows; ++i)
        text += std::to_string(i) + "," + std::to_string(i - 1) + "\n";
    return text;
}

// Each row names the next as its parent and the last wraps around to 0: three rows give 0 under 1,
// 1 under 2 and 2 under 0. There is one cycle through all rows and no root to start from.
std::string cyclic_table(std::size_t rows) {
    std::string text = "id,parent\n";
    for (std::size_t i = 0; i < rows; ++i)
        text += std::to_string(i) + "," + std::to_string((i + 1) % rows) + "\n";
    return text;
}

TEST(HostileInput, EachEndsWithAMessageOrASceneWithinAMemoryBound) {
    const std::vector<Case> cases = {
        {"unterminated quote", "quote.csv",
         [] { return "id,parent,name\n1,,\"root\n2,1,a\n" + repeated("3,1,b\n", 100000); },
         "quote.csv line 2: a quoted field is never closed", 64 * MB},
        {"ten-million-column header", "wide.csv",
         [] { return repeated("c,", 10'000'000) + "\n1,2\n"; },
         "wide.csv line 1: more than 100000 columns", 96 * MB},
        {"XML bomb, GraphML", "bomb.graphml", [] { return entity_bomb("graphml"); },
         "bomb.graphml line 16, column 2: a document type declaration is refused (its entities "
         "could expand without bound)",
         32 * MB},
        {"XML bomb, GEXF", "bomb.gexf", [] { return entity_bomb("gexf"); },
         "bomb.gexf line 16, column 2: a document type declaration is refused (its entities "
         "could expand without bound)",
         32 * MB},
        {"JSON nested 100,000 deep", "deep.json",
         [] { return repeated("{\"children\":[", 100'000); },
         "deep.json line 1: values are nested more than 10000 levels deep", 32 * MB},
        {"Newick with unbalanced brackets", "open.nwk",
         [] { return repeated("(", 1'000'000) + "a,b);"; },
         "open.nwk line 1, column 100001: brackets are nested more than 100000 deep", 96 * MB},
        {"Newick with a bracket left open", "unclosed.nwk",
         [] { return "(" + repeated("(a,b),", 200'000) + "c;"; },
         "unclosed.nwk line 1, column 1: this '(' is never closed (1 bracket(s) open at the end "
         "of the tree)",
         512 * MB},
        {"Newick closing too much", "close.nwk",
         [] { return "(a,b)" + repeated(")", 1'000'000) + ";"; },
         "close.nwk line 1, column 6: a ')' closes no '('", 32 * MB},
        {"DOT nested 100,000 deep", "deep.gv",
         [] { return "digraph {" + repeated("{", 100'000) + "}"; },
         "deep.gv line 1: memory exhausted near '{'", 64 * MB},
        {"cyclic parent column", "cycle.csv", [] { return cyclic_table(200'000); }, "", 512 * MB},
        {"a 1,000,000-level chain", "chain.csv", [] { return chain_table(1'000'000); }, "",
         2048 * MB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        // Written before the measured run, so that making the text is not part of the import's
        // work.
        const fs::path file = dir.write(c.file, c.contents());
        ImportOptions options;
        options.input = file;
        std::string message;
        ImportResult result;
        // The child has three ways out. It returns after a good import, passes on an error that
        // has the expected message, or prints an unexpected message and exits with status 3.
        const test::ChildMemory memory = test::measure_in_child([&] {
            try {
                // A scene holds one node ahead of the imported ones, so fewer than two nodes means
                // that nothing came in.
                const ImportResult imported = import_data(options);
                // What the parent checks of a scene: written to a pipe would cost more than it
                // shows, so the child checks and reports through its exit.
                if (imported.nodes.size() < 2) throw Error("no scene");
                // The file name is compared as a string, not as a pointer. With the root at level
                // 0, the last of 1,000,000 chained rows sits at level 999,999.
                if (c.file == std::string("chain.csv") &&
                    imported.nodes.back()->branch_level != 999'999)
                    throw Error("wrong depth");
                if (c.file == std::string("cycle.csv") && imported.notes.cycles != 1)
                    throw Error("wrong cycle count");
            } catch (const Error& error) {
                // The errors thrown above for a wrong scene also land here. Their cases expect an
                // empty message, so they never match and always end in the exit below.
                if (error.what() != c.message) {
                    std::fprintf(stderr, "%s\n", error.what());
                    std::_Exit(3);
                }
                // Thrown on so that a refused import does not look like one that returned; the
                // parent checks for this difference.
                throw;
            }
        });
        // These figures are in units of 1,000,000 bytes, while the bounds in the table use 1024 *
        // 1024, so a printed value can exceed the number in the table and still be within the
        // bound.
        std::printf("[ memory ] %-34s %8.2f MB file, %8.2f MB added%s\n", c.name,
                    double(fs::file_size(file)) / 1e6, double(memory.added_bytes()) / 1e6,
                    memory.returned ? "" : " (refused)");
        // A case without a message must return and a case with one must not.
        EXPECT_EQ(memory.returned, c.message.empty());
        EXPECT_LE(memory.added_bytes(), c.allowed_bytes);
        // The message itself, from this process.
        if (!c.message.empty()) {
            try {
                (void)import_data(options);
                ADD_FAILURE() << "no error";
            } catch (const Error& error) {
                EXPECT_EQ(std::string(error.what()), c.message);
            }
        }
    }
}

// A pipe with no writer or a link to an endless device, whatever its name: the import ends at once
// with what it is, for every format.
TEST(HostileInput, APipeOrADeviceEndsAtOnceWithWhatItIs) {
    test::TempDir dir;
    struct Kind {
        std::function<fs::path(const fs::path&)> make;
        std::string reason;
    };
    const Kind kinds[] = {
        {[](const fs::path& p) { return test::make_fifo(p); }, "it is a named pipe, not a file"},
        {[](const fs::path& p) { return test::link_to_zero(p); },
         "it is a character device, not a file"},
    };
    for (const Kind& kind : kinds) {
        for (const char* name : {"edges.csv", "graph.json", "tree.nwk", "net.graphml", "g.gv"}) {
            const fs::path file = kind.make(dir / name);
            SCOPED_TRACE(file.string());
            ImportOptions options;
            options.input = file;
            try {
                (void)import_data(options);
                ADD_FAILURE() << "imported";
            } catch (const Error& error) {
                // Only the reason is looked for, which leaves the rest of the message free to
                // change.
                EXPECT_NE(std::string(error.what()).find(kind.reason), std::string::npos)
                    << error.what();
            }
            // The second kind uses the same five names again, and neither a pipe nor a link can be
            // made where a file already stands.
            fs::remove(file);
        }
    }
}

}  // namespace
}  // namespace solvane
