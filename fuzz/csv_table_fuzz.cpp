// The typed table reader under tag, channel and ratings files; the first column is forced to text
// so both the inferred and the declared kinds are reached.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/error.h"
#include "core/files/csv_reader.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace solvane;
    const auto path = fuzz::write_input("table.csv", std::span(data, size));
    constexpr std::array<std::string_view, 1> text_columns = {"title"};
    SOLVANE_FUZZ_READER({
        const CsvTable table = read_csv_table(path, text_columns);
        // Every cell of every column must be reachable through the accessors.
        for (const CsvColumn& column : table.columns)
            for (std::size_t row = 0; row < table.row_count(); ++row) (void)column.value(row);
    });
    return 0;
}
