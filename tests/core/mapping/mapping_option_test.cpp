/*
 * Checks the reading of a mapping written as text: a column name, then options separated by
 * colons. The name is looked up among the nodes, which resolve_column shows on its own.
 * parse_mapping_option starts from the mapping that the column's values suggest and lets each
 * option replace one part of it. A mistake throws an Error that quotes the text.
 */
#include "core/mapping/mapping_option.h"

#include <gtest/gtest.h>

#include "core/base/error.h"
#include "mapping_test_scene.h"

namespace solvane {
namespace {

using test::num;
using test::scene_with;
using test::txt;

// Five glyphs with two extra columns: "bytes" holds positive numbers from 7 to 3500000, so a log
// scale is possible, and "kind" holds text with "file" three times. The World row at row 0 gets
// neither, hence the 1 + i.
NodeList folder_tree() {
    NodeList nodes = scene_with("bytes", {num(10), num(2000), num(3.5e6), num(7), num(80)});
    const char* kinds[] = {"file", "dir", "file", "file", "link"};
    for (std::size_t i = 0; i < 5; ++i) nodes[1 + i]->extras.set("kind", kinds[i]);
    return nodes;
}

TEST(ParseMappingOption, ColumnsResolveToFieldsDerivedColumnsAndExtras) {
    const NodeList nodes = folder_tree();
    EXPECT_EQ(resolve_column(nodes, "scale_x"), field_column("scale_x"));
    EXPECT_EQ(resolve_column(nodes, "depth"), derived_column(DerivedColumn::Depth));
    EXPECT_EQ(resolve_column(nodes, "kind"), extra_column("kind"));
    // An unknown name is an empty result here, not an error; parse_mapping_option is the one that
    // throws for it.
    EXPECT_EQ(resolve_column(nodes, "colour"), std::nullopt);
}

TEST(ParseMappingOption, OptionsOverTheSuggestedMapping) {
    const NodeList nodes = folder_tree();
    MappingSettings kind = parse_mapping_option(nodes, MapTarget::Colour, "kind");
    EXPECT_EQ(kind.kind, ScaleKind::Categorical);
    EXPECT_EQ(kind.palette, Palette::OkabeIto);

    // Split at the colons this gives the column "bytes", the transform "log" and the range
    // "0.5..4", whose two ends become size_min and size_max.
    MappingSettings bytes = parse_mapping_option(nodes, MapTarget::Size, "bytes:log:size=0.5..4");
    EXPECT_EQ(bytes.column, extra_column("bytes"));
    EXPECT_EQ(bytes.target, MapTarget::Size);
    EXPECT_EQ(bytes.transform, ScaleTransform::Log);
    EXPECT_EQ(bytes.size_min, 0.5);
    EXPECT_EQ(bytes.size_max, 4.0);

    // Bare words name a transform or a palette, while key=value pairs set numbers; 1e6 shows that
    // exponents are read.
    MappingSettings limits = parse_mapping_option(nodes, MapTarget::Colour,
                                                  "bytes:quantile:magma:min=5:max=1e6:centre=100");
    EXPECT_EQ(limits.transform, ScaleTransform::Quantile);
    EXPECT_EQ(limits.palette, Palette::Magma);
    EXPECT_EQ(limits.lower, 5.0);
    EXPECT_EQ(limits.upper, 1e6);
    EXPECT_EQ(limits.centre, 100.0);

    // Only the count is given, so the categorical kind comes from the suggestion for a text
    // column.
    MappingSettings top = parse_mapping_option(nodes, MapTarget::Shape, "kind:top=2");
    EXPECT_EQ(top.kind, ScaleKind::Categorical);
    EXPECT_EQ(top.top_categories, 2u);

    // Whole numbers with few values suggest categories; "numeric" asks for a colour map.
    MappingSettings geometry = parse_mapping_option(nodes, MapTarget::Colour, "geometry:numeric");
    EXPECT_EQ(geometry.kind, ScaleKind::Numeric);
    EXPECT_EQ(geometry.palette, Palette::Viridis);
}

TEST(ParseMappingOption, MistakesAreRefusedQuotingTheText) {
    const NodeList nodes = folder_tree();
    // Each message ends with the whole option text, and where a single piece is at fault it is
    // quoted first. "size" is refused as a column although it is also an option key, and a count
    // of 0 is refused like a word would be.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"size", "No column \"size\" to map in \"size\"."},
        {"bytes:cubic", "Unknown mapping option \"cubic\" in \"bytes:cubic\"."},
        {"bytes:low=3", "Unknown mapping option \"low\" in \"bytes:low=3\"."},
        {"bytes:min=big", "\"big\" is not a number in \"bytes:min=big\"."},
        {"bytes:size=1-3", "A size range is written MIN..MAX in \"bytes:size=1-3\"."},
        {"kind:top=0", "\"0\" is not a count in \"kind:top=0\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            (void)parse_mapping_option(nodes, MapTarget::Colour, c.text);
            // Reached only when nothing was thrown. It records the failure without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << "parsed";
        } catch (const Error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

}  // namespace
}  // namespace solvane
