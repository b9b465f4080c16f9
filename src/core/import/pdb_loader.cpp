#include "core/import/pdb_loader.h"

// gemmi is slow to compile: this is the only file that includes it.
#include <gemmi/modify.hpp>
#include <gemmi/pdb.hpp>
#include <nanoflann.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/base/error.h"
#include "core/base/path_text.h"
#include "core/files/file_budgets.h"
#include "core/files/regular_file.h"
#include "core/glyphs/recipe_limits.h"

namespace solvane {

namespace fs = std::filesystem;

namespace {

struct ElementRow {
    std::string_view symbol;
    PdbElementStyle style;
};

constexpr std::array<ElementRow, 16> ELEMENT_TABLE = {{
    {"H", {0.31, {255, 255, 255}}},
    {"C", {0.76, {144, 144, 144}}},
    {"N", {0.71, {48, 80, 248}}},
    {"O", {0.66, {255, 13, 13}}},
    {"S", {1.05, {255, 255, 48}}},
    {"P", {1.07, {255, 128, 0}}},
    {"F", {0.57, {144, 224, 80}}},
    {"CL", {1.02, {31, 240, 31}}},
    {"BR", {1.2, {166, 41, 41}}},
    {"I", {1.39, {148, 0, 148}}},
    {"FE", {1.32, {224, 102, 51}}},
    {"ZN", {1.22, {125, 128, 176}}},
    {"MG", {1.41, {138, 255, 0}}},
    {"CA", {1.76, {61, 255, 0}}},
    {"NA", {1.66, {171, 92, 242}}},
    {"K", {2.03, {143, 64, 212}}},
}};
constexpr PdbElementStyle DEFAULT_ELEMENT_STYLE{0.77, {255, 20, 147}};

constexpr Rgba ROOT_COLOR{200, 200, 200, 255};
constexpr Rgba BOND_COLOR{220, 220, 220, 255};
constexpr double BOND_THICKNESS = 0.05;
// Beyond this many candidate pairs per atom within the search radius the coordinates are
// corrupt (stacked atoms); stopping early keeps the search from going quadratic. Well above
// what 16 bonds per atom need, so evenly crowded atoms meet the bond limit first.
constexpr double MAX_CANDIDATES_PER_ATOM = 256.0;

using Position = std::array<double, 3>;

std::string trimmed_upper(std::string_view text) {
    std::string out;
    for (const char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The parser infers a symbol from the atom name when the element columns are blank; an atom it
// cannot place falls back to the first letter of its name.
std::string element_of(const gemmi::Atom& atom) {
    if (atom.element != gemmi::El::X) return trimmed_upper(atom.element.uname());
    const std::string name = trimmed_upper(atom.name);
    return name.empty() ? std::string() : name.substr(0, 1);
}

// Files in the pre-1996 layout carry a sequence number in columns 73-80, which the parser reads
// as an atom's charge and rejects ("1HPV 186" has the charge "86"). The charge is not used here,
// so a field that is no charge is blanked before the parser sees the line.
//
// The parser reads the bond distance of an SSBOND or LINK record as five fixed columns from
// column 74 once the line, with its end of line, is longer than 73 characters, without checking
// where the line ends; such a record is padded with blanks to the full record width so that read
// stays inside the line. Shorter records are left alone, as the parser reads them differently.
class LegacyColumnsStream {
  public:
    explicit LegacyColumnsStream(std::FILE* file) : file_(file) {}

    char* gets(char* line, int size) {
        char* read = std::fgets(line, size, file_);
        if (read == nullptr) return read;
        if (is_atom_record(line) && std::strlen(line) > 79 && !is_charge(line[78], line[79]))
            line[78] = line[79] = ' ';
        if (is_connection_record(line)) pad_to_record_width(line, size);
        return read;
    }
    int getc() { return std::fgetc(file_); }

  private:
    static constexpr std::size_t RECORD_WIDTH = 80;
    static constexpr std::size_t DISTANCE_COLUMN = 73;  // zero-based

    static bool is_atom_record(const char* line) {
        return std::strncmp(line, "ATOM", 4) == 0 || std::strncmp(line, "HETATM", 6) == 0;
    }
    // The parser matches record names on their first four letters in any case.
    static bool is_connection_record(const char* line) {
        const auto named = [line](const char* name) {
            for (int i = 0; i < 4; ++i)
                if (std::toupper(static_cast<unsigned char>(line[i])) != name[i]) return false;
            return true;
        };
        return named("SSBO") || named("LINK");
    }
    // The line's end ("\n", "\r\n" or none at the end of the file) stays at the end.
    static void pad_to_record_width(char* line, int size) {
        const std::size_t length = std::strlen(line);
        std::size_t content = length;
        while (content > 0 && (line[content - 1] == '\n' || line[content - 1] == '\r')) --content;
        const std::size_t ending = length - content;
        if (length <= DISTANCE_COLUMN || content >= RECORD_WIDTH ||
            RECORD_WIDTH + ending >= static_cast<std::size_t>(size))
            return;
        std::memmove(line + RECORD_WIDTH, line + content, ending + 1);
        std::memset(line + content, ' ', RECORD_WIDTH - content);
    }
    // Blank, or one digit with a sign on either side ("2+", "-1").
    static bool is_charge(char a, char b) {
        const auto digit = [](char c) { return c >= '0' && c <= '9'; };
        if (digit(b)) std::swap(a, b);
        if (!digit(a)) return true;
        return b == '+' || b == '-' || std::isspace(static_cast<unsigned char>(b)) != 0;
    }

    std::FILE* file_;
};

// The atom records of the first model: counted before parsing, since the parser holds every
// atom of a file at several times the file's size.
std::size_t count_first_model_atoms(std::string_view text) {
    std::size_t atoms = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(at, end - at);
        if (line.starts_with("ATOM") || line.starts_with("HETATM")) ++atoms;
        if (line.starts_with("ENDMDL")) break;
        at = end + 1;
    }
    return atoms;
}

gemmi::Structure read_structure(const fs::path& path, const std::string& shown) {
    // The file is read once, through the checks every reader makes, and parsed from memory.
    std::string text;
    try {
        text = read_regular_file(path, PDB_FILE_BUDGET);
    } catch (const FileRefused& refused) {
        throw Error("Cannot read PDB file '" + shown + "': " + refused.reason());
    }
    if (const std::size_t atoms = count_first_model_atoms(text); atoms > PDB_MAX_ATOMS) {
        throw Error("Too many atoms in '" + shown +
                    "': " + grouped_count(static_cast<std::int64_t>(atoms)) + ", more than the " +
                    grouped_count(static_cast<std::int64_t>(PDB_MAX_ATOMS)) +
                    " a structure may have");
    }
    if (text.empty()) text.push_back('\n');  // fmemopen takes no empty buffer
    try {
        const gemmi::fileptr_t file(::fmemopen(text.data(), text.size(), "rb"), &std::fclose);
        if (!file) throw Error(std::strerror(errno));
        return gemmi::pdb_impl::read_pdb_from_stream(LegacyColumnsStream(file.get()), shown,
                                                     gemmi::PdbReadOptions());
    } catch (const std::exception& error) {
        throw Error("Cannot read PDB file '" + shown + "': " + error.what());
    }
}

// The KD-tree's view of the atom positions.
struct AtomCloud {
    const std::vector<Position>& positions;
    [[nodiscard]] std::size_t kdtree_get_point_count() const { return positions.size(); }
    [[nodiscard]] double kdtree_get_pt(std::size_t index, std::size_t dim) const {
        return positions[index][dim];
    }
    template <class BBox>
    bool kdtree_get_bbox(BBox& /*unused*/) const {
        return false;
    }
};
using AtomTree =
    nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<double, AtomCloud>, AtomCloud,
                                        3, std::size_t>;

// Collects the partners j > i of one atom within the search radius (inclusive), and stops the
// whole search once the candidate budget is spent.
class PartnerCollector {
  public:
    PartnerCollector(std::size_t self, double squared_radius,
                     std::vector<std::pair<std::size_t, double>>& partners, std::size_t& budget)
        : self_(self), squared_radius_(squared_radius), partners_(partners), budget_(budget) {}

    [[nodiscard]] std::size_t size() const { return partners_.size(); }
    [[nodiscard]] bool full() const { return true; }
    [[nodiscard]] double worstDist() const { return squared_radius_; }
    bool addPoint(double squared_distance, std::size_t index) {
        if (index <= self_ || squared_distance > squared_radius_) return true;
        if (budget_ == 0) {
            exhausted_ = true;
            return false;
        }
        --budget_;
        partners_.emplace_back(index, squared_distance);
        return true;
    }
    [[nodiscard]] bool exhausted() const { return exhausted_; }

  private:
    std::size_t self_;
    double squared_radius_;
    std::vector<std::pair<std::size_t, double>>& partners_;
    std::size_t& budget_;
    bool exhausted_ = false;
};

[[noreturn]] void fail_too_many_bonds(const std::string& shown) {
    throw Error("Too many bonds in '" + shown +
                "': more than 16 per atom on average, the atom coordinates look corrupt");
}

[[noreturn]] void fail_stacked_atoms(const std::string& shown) {
    throw Error("Too many atoms close together in '" + shown +
                "': the atom coordinates look corrupt");
}

// Every pair i < j, in (i, j) order, that is close enough to be bonded.
std::vector<std::pair<std::size_t, std::size_t>> find_bonds(const std::vector<Position>& positions,
                                                            const std::vector<double>& radii,
                                                            const std::string& shown,
                                                            ProgressGate& progress) {
    constexpr std::size_t atoms_per_report = 8192;
    const AtomCloud cloud{positions};
    AtomTree tree(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(16));
    tree.buildIndex();

    const auto atom_count = static_cast<double>(positions.size());
    const auto max_bonds = static_cast<std::size_t>(PDB_MAX_BONDS_PER_ATOM * atom_count);
    std::size_t candidate_budget = static_cast<std::size_t>(MAX_CANDIDATES_PER_ATOM * atom_count);
    // No pair beyond the longest bond the present elements allow can be kept, so the search
    // need not look farther; a protein's longest (S-S) is 2.52.
    const double longest_bond =
        PDB_BOND_TOLERANCE * 2.0 * *std::max_element(radii.begin(), radii.end());
    const double search_radius = std::min(PDB_BOND_SEARCH_RADIUS, longest_bond);
    constexpr double min_length_sq = PDB_MIN_BOND_LENGTH * PDB_MIN_BOND_LENGTH;

    std::vector<std::pair<std::size_t, std::size_t>> bonds;
    std::vector<std::pair<std::size_t, double>> partners;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        if (i % atoms_per_report == 0)
            progress.report(0.2 +
                            0.7 * static_cast<double>(i) / static_cast<double>(positions.size()));
        partners.clear();
        PartnerCollector collector(i, search_radius * search_radius, partners, candidate_budget);
        tree.findNeighbors(collector, positions[i].data(), nanoflann::SearchParams());
        if (collector.exhausted()) fail_stacked_atoms(shown);
        std::sort(partners.begin(), partners.end());
        for (const auto& [j, distance_sq] : partners) {
            const double limit = PDB_BOND_TOLERANCE * (radii[i] + radii[j]);
            if (distance_sq < min_length_sq || distance_sq > limit * limit) continue;
            bonds.emplace_back(i, j);
            if (bonds.size() > max_bonds) fail_too_many_bonds(shown);
        }
    }
    return bonds;
}

void set_shape(Node& node, std::int64_t id, std::int64_t parent_id, std::int64_t branch_level,
               std::int64_t geometry, Rgba color) {
    node.id = id;
    node.type = NODE_TYPE_GLYPH;
    node.parent_id = parent_id;
    node.branch_level = branch_level;
    node.scale_x = node.scale_y = node.scale_z = 1.0;
    node.color_r = color.r;
    node.color_g = color.g;
    node.color_b = color.b;
    node.color_a = color.a;
    node.geometry = geometry;
}

}  // namespace

PdbElementStyle pdb_element_style(std::string_view element) {
    for (const ElementRow& row : ELEMENT_TABLE)
        if (row.symbol == element) return row.style;
    return DEFAULT_ELEMENT_STYLE;
}

PdbImportResult load_pdb_file(const fs::path& path, ProgressFn progress) {
    const std::string shown = path_to_utf8(path);
    ProgressGate gate(std::move(progress));
    gate.report(0.0);
    gemmi::Structure structure = read_structure(path, shown);
    gate.report(0.1);
    if (structure.models.empty()) throw Error("No MODEL/atoms found in '" + shown + "'");
    gemmi::Model& model = structure.models.front();
    // The parser keeps every alternate location; the first conformer gives each atom one place.
    gemmi::remove_alternative_conformations(model);

    std::vector<Position> positions;
    std::vector<PdbElementStyle> styles;
    std::vector<std::string> tags;
    std::vector<std::array<double, 2>> atom_data;  // B-factor and occupancy, as in the file
    std::set<std::string> chain_ids;
    for (const gemmi::Chain& chain : model.chains) {
        chain_ids.insert(chain.name);
        for (const gemmi::Residue& residue : chain.residues) {
            const std::string number =
                residue.seqid.num.has_value() ? std::to_string(residue.seqid.num.value) : "";
            for (const gemmi::Atom& atom : residue.atoms) {
                const Position position{atom.pos.x, atom.pos.y, atom.pos.z};
                if (!std::all_of(position.begin(), position.end(),
                                 [](double v) { return std::isfinite(v); }))
                    throw Error("Invalid atom coordinates in '" + shown + "': atom " +
                                std::to_string(atom.serial));
                positions.push_back(position);
                styles.push_back(pdb_element_style(element_of(atom)));
                tags.push_back(chain.name + ":" + residue.name + number + " " + atom.name);
                // Both are written with two decimals (F6.2); the parser's floats are not.
                atom_data.push_back(
                    {std::round(atom.b_iso * 100.0) / 100.0, std::round(atom.occ * 100.0) / 100.0});
            }
        }
    }
    if (positions.empty()) throw Error("No atoms found in '" + shown + "'");

    Position mean{};
    for (const Position& position : positions)
        for (int axis = 0; axis < 3; ++axis) mean[axis] += position[axis];
    for (double& m : mean) m /= static_cast<double>(positions.size());
    for (Position& position : positions)
        for (int axis = 0; axis < 3; ++axis) position[axis] -= mean[axis];

    std::vector<double> radii;
    radii.reserve(styles.size());
    for (const PdbElementStyle& style : styles) radii.push_back(style.covalent_radius);
    const auto bonds = find_bonds(positions, radii, shown, gate);
    gate.report(0.9);

    PdbImportResult result;
    result.atom_count = static_cast<std::int64_t>(positions.size());
    result.bond_count = static_cast<std::int64_t>(bonds.size());
    result.chain_count = static_cast<std::int64_t>(chain_ids.size());
    result.nodes = allocate_nodes(1 + positions.size() + bonds.size());

    constexpr std::int64_t root_id = 1;
    Node& root = *result.nodes[0];
    set_shape(root, root_id, 0, 0, GEO_POINT, ROOT_COLOR);
    root.hide = 1;

    constexpr std::int64_t first_atom_id = root_id + 1;
    // Kept as extra columns, so that atoms can be coloured or filtered by them.
    const ExtraKey b_factor_key("b_factor");
    const ExtraKey occupancy_key("occupancy");
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const PdbElementStyle& style = styles[i];
        Node& node = *result.nodes[1 + i];
        set_shape(node, first_atom_id + static_cast<std::int64_t>(i), root_id, 1, GEO_SPHERE,
                  {style.color.r, style.color.g, style.color.b, 255});
        node.translate_x = positions[i][0];
        node.translate_y = positions[i][1];
        node.translate_z = positions[i][2];
        node.scale_x = node.scale_y = node.scale_z = style.covalent_radius * PDB_ATOM_RADIUS_SCALE;
        node.text = std::move(tags[i]);
        node.extras.append(b_factor_key, atom_data[i][0]);
        node.extras.append(occupancy_key, atom_data[i][1]);
    }

    const ExtraKey child_id_key("child_id");
    const std::int64_t first_bond_id = first_atom_id + result.atom_count;
    for (std::size_t k = 0; k < bonds.size(); ++k) {
        const auto [i, j] = bonds[k];
        Node& link = *result.nodes[1 + positions.size() + k];
        set_shape(link, first_bond_id + static_cast<std::int64_t>(k),
                  first_atom_id + static_cast<std::int64_t>(i), 1, GEO_CYLINDER, BOND_COLOR);
        link.type = NODE_TYPE_LINK;
        link.ratio = BOND_THICKNESS;
        link.extras.append(child_id_key, first_atom_id + static_cast<std::int64_t>(j));
    }
    return result;
}

}  // namespace solvane
