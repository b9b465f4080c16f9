/*
 * Turns the process arguments into either an answer printed on the spot or a set of start-up
 * options handed on. run_command_line drives it: user_arguments drops the executable's name,
 * parse_command_line fills a ParsedCommandLine, and the action in that result decides what is
 * printed or started. Parsing has two stages: a loop that reads each argument and checks its own
 * value, then checks on combinations, which need the complete set. The small readers at the top
 * return nullopt for text they refuse, and the parser words the error. Nothing is printed while
 * parsing, so the parser can be called without side effects.
 */
#include "app/cli.h"

#include <charconv>
#include <cmath>
#include <iostream>
#include <string_view>

#include "app/application.h"
#include "app/environment_report.h"
#include "core/base/version.h"
#include "core/export/scene_export.h"

namespace solvane {

namespace {

// Differs from the 1 that the environment report returns when it finds no usable context, so a
// script can tell a mistyped command from a failed check.
constexpr int EXIT_USAGE = 2;
// Limits each side on its own, not the pixel count: 16384x16384 is accepted and 16385x1 is not.
// The --size error message is built from the same constant.
constexpr int MAX_IMAGE_SIDE = 16384;

// Accepts the text only as a whole. from_chars stops at the first character it cannot use, so
// comparing its end pointer with the end of the text is what refuses "12a". It skips no spaces and
// takes no plus sign, so " 5" and "+5" fail too, as do empty text and numbers too large for an
// int.
std::optional<int> positive_int(std::string_view text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value <= 0) return std::nullopt;
    return value;
}

// "1280x800" -> {1280, 800}; sides from 1 to MAX_IMAGE_SIDE.
std::optional<std::pair<int, int>> image_size(std::string_view text) {
    // Splits at the first lower-case x. For "1280x800x2" the height text becomes "800x2", which
    // positive_int refuses, so a second separator needs no check here; "1280X800" has no separator
    // at all.
    const std::size_t cross = text.find('x');
    if (cross == std::string_view::npos) return std::nullopt;
    const auto width = positive_int(text.substr(0, cross));
    const auto height = positive_int(text.substr(cross + 1));
    // The tests for missing values must stay in front, since the comparisons behind them
    // dereference both optionals.
    if (!width || !height || *width > MAX_IMAGE_SIDE || *height > MAX_IMAGE_SIDE)
        return std::nullopt;
    return std::pair{*width, *height};
}

// Works like positive_int for fractions and exponents: "1.5" and "1e3" pass. The isfinite test is
// needed because from_chars also reads "inf" and "nan" as valid numbers, and infinity would pass
// the test against zero.
std::optional<double> positive_number(std::string_view text) {
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        value <= 0.0)
        return std::nullopt;
    return value;
}

// "AZ,EL,DIST" or "AZ,EL,DIST,TX,TY,TZ": finite numbers, the distance above 0.
std::optional<std::vector<double>> camera_numbers(std::string_view text) {
    std::vector<double> numbers;
    std::size_t start = 0;
    // Takes one part per round. For "30,20,5" the parts start at 0, 3 and 6; the last search finds
    // no comma, and substr cuts the oversized count down to the rest of the text.
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string_view part = text.substr(start, comma - start);
        double value = 0.0;
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (part.empty() || ec != std::errc() || end != part.data() + part.size() ||
            !std::isfinite(value))
            return std::nullopt;
        numbers.push_back(value);
        if (comma == std::string_view::npos) break;
        // After a trailing comma, start equals the text's length, which substr still allows. The
        // next part is then empty and refused, so "30,20,5," is an error rather than three
        // numbers.
        start = comma + 1;
    }
    // The count is tested first, so numbers[2], the distance, exists when it is read. Azimuth,
    // elevation and target may be zero or negative.
    if ((numbers.size() != 3 && numbers.size() != 6) || !(numbers[2] > 0.0)) return std::nullopt;
    return numbers;
}

// The mapping options, in target order (colour, size, shape).
constexpr std::array<std::string_view, 3> MAP_OPTIONS = {"--map-color", "--map-size",
                                                         "--map-shape"};

// The index returned is also the slot in CliOptions::maps, so the order of MAP_OPTIONS must not
// change on its own. A name matches only when it ends the argument or is followed by '=', which
// keeps "--map-sizes" from being taken for "--map-size".
std::optional<std::size_t> map_option(std::string_view arg) {
    for (std::size_t target = 0; target < MAP_OPTIONS.size(); ++target) {
        const std::string_view name = MAP_OPTIONS[target];
        if (arg == name ||
            (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '='))
            return target;
    }
    return std::nullopt;
}

// Starts from a fresh result, so options gathered before the error are dropped and the caller gets
// defaults beside the message. The message carries neither the program's name nor a line end;
// run_command_line adds both.
ParsedCommandLine usage_error(std::string message) {
    ParsedCommandLine parsed;
    parsed.action = ParsedCommandLine::Action::UsageError;
    parsed.error = std::move(message);
    return parsed;
}

}  // namespace

// Written by hand, not derived from the parser: a new option has to be added here, in help_text
// and in parse_command_line. It ends in a newline because an error line or the longer help follows
// it directly.
std::string usage_text() {
    return "usage: solvane [-h] [--version] [--demo] [--check] [--screenshot PATH]\n"
           "               [--size WIDTHxHEIGHT] [--camera AZ,EL,DIST[,TX,TY,TZ]] [--view N]\n"
           "               [--no-grid] [--transparent] [--scale-text F] [--dpi N]\n"
           "               [--export PATH] [--record OUT.mp4|OUT.webm] [--orbit DEG,SECONDS]\n"
           "               [--fps N] [--map-color SPEC] [--map-size SPEC] [--map-shape SPEC]\n"
           "               [csv]\n";
}

// Begins with usage_text, so the synopsis exists once. Defaults quoted here, such as 1280x800,
// repeat values set in CliOptions and have to be changed together with them.
std::string help_text() {
    return usage_text() +
           "\n"
           "Solvane - 3D node-graph visualizer for Ortavo/Hollin-style CSV scenes.\n"
           "\n"
           "positional arguments:\n"
           "  csv                  node CSV to open on launch\n"
           "\n"
           "options:\n"
           "  -h, --help           show this help message and exit\n"
           "  --version            show program's version number and exit\n"
           "  --demo               launch with a small built-in scene instead of an empty window\n"
           "  --check              print an environment/OpenGL report and exit (no window)\n"
           "  --screenshot PATH    render the start scene (csv or --demo) to a PNG file and exit\n"
           "  --size WIDTHxHEIGHT  size of the --screenshot image (default 1280x800)\n"
           "                       or of the --record video\n"
           "  --record PATH        record the start scene's channel animation (with its audio) "
           "and/or\n"
           "                       --orbit to an .mp4 or .webm video and exit (needs ffmpeg)\n"
           "  --orbit DEG,SECONDS  turn the camera DEG degrees over SECONDS while recording\n"
           "  --fps N              frame rate of the --record video (default: the channels' "
           "rate)\n"
           "  --camera AZ,EL,DIST[,TX,TY,TZ]\n"
           "                       look from this azimuth, elevation (degrees) and distance,\n"
           "                       at this target (default: the scene's centre)\n"
           "  --view N             look through the scene's saved view N (1 is Main)\n"
           "  --no-grid            leave the reference grid and the axes out\n"
           "  --transparent        draw on a transparent background\n"
           "  --scale-text F       labels F times their size in the window (default: scaled\n"
           "                       with the image against 1280x800, never below 1)\n"
           "  --dpi N              resolution written into the PNG (default 96)\n"
           "  --export PATH        write the start scene as 3D (.glb .gltf .obj .stl .ply)\n"
           "                       and exit\n"
           "  --map-color SPEC     colour the nodes by a column: COLUMN[:OPTION]..., options\n"
           "                       linear|log|sqrt|quantile, numeric|categorical, a palette\n"
           "                       (viridis, cividis, magma, greys, blue_white_red, okabe_ito),\n"
           "                       min=V, max=V, centre=V, top=N\n"
           "  --map-size SPEC      size the nodes by a column (also size=MIN..MAX)\n"
           "  --map-shape SPEC     shape the nodes by a column's categories\n"
           "\n"
           "environment:\n"
           "  SOLVANE_GL_DEBUG     when not empty, check for OpenGL errors after each drawing "
           "pass\n";
}

// Reads the arguments from left to right and returns at the first error, so only one problem is
// reported per run. A repeated --size, --fps or --view replaces the earlier value, while a second
// positional argument is refused.
ParsedCommandLine parse_command_line(const std::vector<std::string>& args) {
    ParsedCommandLine parsed;
    CliOptions& options = parsed.options;
    // Kept as text until the loop is over, so a bad size does not get in the way of help: "--size
    // 5 --help" shows the help, while "--size 5" alone is an error.
    std::optional<std::string> size_text;
    bool help = false;
    bool version = false;
    bool options_ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" and an empty argument count as positional because of the length test. Once
        // "--" has been seen everything is positional, which lets a CSV whose name starts with a
        // dash be opened.
        const bool is_option = !options_ended && arg.size() > 1 && arg[0] == '-';
        if (!is_option) {
            if (options.csv) return usage_error("unrecognized arguments: " + arg);
            options.csv = arg;
            continue;
        }
        // --name=value or --name value for the two options that take one.
        auto value_of = [&](std::string_view name) -> std::optional<std::string> {
            // The '=' right after the name is required, and what follows may be empty: "--fps="
            // yields an empty string, not nullopt. Each caller has to refuse that itself or
            // through its number reader.
            if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=')
                return arg.substr(name.size() + 1);
            // Takes the next argument whatever it looks like, so "--record --demo" records to a
            // file named "--demo". Advancing i here keeps the loop from reading the value again as
            // an argument of its own; arg still refers to the option, because it was bound before
            // the step.
            if (arg == name && i + 1 < args.size()) return args[++i];
            return std::nullopt;
        };
        if (arg == "--") {
            options_ended = true;
        } else if (arg == "-h" || arg == "--help") {
            help = true;
        } else if (arg == "--version") {
            version = true;
        } else if (arg == "--demo") {
            options.demo = true;
        } else if (arg == "--check") {
            options.check = true;
        } else if (arg == "--screenshot" || arg.starts_with("--screenshot=")) {
            options.screenshot = value_of("--screenshot");
            // The missing value and the empty one share a message, since "--screenshot=" names no
            // file to write.
            if (!options.screenshot || options.screenshot->empty())
                return usage_error("argument --screenshot: expected one argument");
        } else if (const std::optional<std::size_t> target = map_option(arg)) {
            // MAP_OPTIONS supplies the name for both the value lookup and the message. The SPEC
            // itself is not examined here, as its columns can only be checked against a loaded
            // scene.
            const std::string name(MAP_OPTIONS[*target]);
            options.maps[*target] = value_of(name);
            if (!options.maps[*target] || options.maps[*target]->empty())
                return usage_error("argument " + name + ": expected one argument");
        } else if (arg == "--record" || arg.starts_with("--record=")) {
            options.record = value_of("--record");
            if (!options.record || options.record->empty())
                return usage_error("argument --record: expected one argument");
        } else if (arg == "--orbit" || arg.starts_with("--orbit=")) {
            const std::optional<std::string> text = value_of("--orbit");
            if (!text) return usage_error("argument --orbit: expected one argument");
            options.orbit = parse_orbit(*text);
            if (!options.orbit)
                return usage_error(
                    "argument --orbit: expected DEG,SECONDS with seconds from "
                    "above 0 to 3600, got '" +
                    *text + "'");
        } else if (arg == "--fps" || arg.starts_with("--fps=")) {
            const std::optional<std::string> text = value_of("--fps");
            if (!text) return usage_error("argument --fps: expected one argument");
            const std::optional<int> fps = positive_int(*text);
            // Testing fps for a value first keeps the comparison from reading an empty optional.
            // Only whole rates are accepted, although the option is stored as a double.
            if (!fps || *fps > 240)
                return usage_error("argument --fps: expected a whole number from 1 to 240, got '" +
                                   *text + "'");
            options.fps = *fps;
        } else if (arg == "--size" || arg.starts_with("--size=")) {
            size_text = value_of("--size");
            if (!size_text) return usage_error("argument --size: expected one argument");
        } else if (arg == "--camera" || arg.starts_with("--camera=")) {
            const auto text = value_of("--camera");
            if (!text) return usage_error("argument --camera: expected one argument");
            const auto numbers = camera_numbers(*text);
            if (!numbers) {
                return usage_error(
                    "argument --camera: expected AZ,EL,DIST or AZ,EL,DIST,TX,TY,TZ numbers with "
                    "a distance above 0, got '" +
                    *text + "'");
            }
            // The first three numbers are always present once camera_numbers succeeds. A target is
            // set only from the six-number form; otherwise it is left unset, which is how the
            // default target is asked for.
            options.camera = std::array{(*numbers)[0], (*numbers)[1], (*numbers)[2]};
            if (numbers->size() == 6)
                options.camera_target = std::array{(*numbers)[3], (*numbers)[4], (*numbers)[5]};
        } else if (arg == "--view" || arg.starts_with("--view=")) {
            const auto text = value_of("--view");
            if (!text) return usage_error("argument --view: expected one argument");
            options.view = positive_int(*text);
            if (!options.view)
                return usage_error("argument --view: expected a view number from 1, got '" + *text +
                                   "'");
        } else if (arg == "--no-grid") {
            options.no_grid = true;
        } else if (arg == "--transparent") {
            options.transparent = true;
        } else if (arg == "--scale-text" || arg.starts_with("--scale-text=")) {
            const auto text = value_of("--scale-text");
            if (!text) return usage_error("argument --scale-text: expected one argument");
            options.scale_text = positive_number(*text);
            if (!options.scale_text)
                return usage_error("argument --scale-text: expected a number above 0, got '" +
                                   *text + "'");
        } else if (arg == "--dpi" || arg.starts_with("--dpi=")) {
            const auto text = value_of("--dpi");
            if (!text) return usage_error("argument --dpi: expected one argument");
            options.dpi = positive_number(*text);
            if (!options.dpi)
                return usage_error("argument --dpi: expected a number above 0, got '" + *text +
                                   "'");
        } else if (arg == "--export" || arg.starts_with("--export=")) {
            options.export_scene = value_of("--export");
            if (!options.export_scene || options.export_scene->empty())
                return usage_error("argument --export: expected one argument");
            // The format is checked by file ending while parsing, so an unsupported one is
            // reported before a scene is loaded.
            if (!scene_format_for(*options.export_scene)) {
                return usage_error("argument --export: expected a file ending in " +
                                   std::string(SCENE_EXPORT_EXTENSIONS) + ", got '" +
                                   *options.export_scene + "'");
            }
        } else {
            return usage_error("unrecognized arguments: " + arg);
        }
    }
    // Help and version answer even beside otherwise wrong arguments, as they come first.
    if (help) parsed.action = ParsedCommandLine::Action::Help;
    // Help wins when both are given. Returning right after this skips the combination checks
    // below, so "--help --orbit 360,10" shows help though --record is absent.
    if (version && !help) parsed.action = ParsedCommandLine::Action::Version;
    if (help || version) return parsed;
    if (size_text) {
        const auto size = image_size(*size_text);
        if (!size) {
            return usage_error("argument --size: expected WIDTHxHEIGHT with sides from 1 to " +
                               std::to_string(MAX_IMAGE_SIDE) + ", got '" + *size_text + "'");
        }
        if (!options.screenshot && !options.record)
            return usage_error("argument --size: needs --screenshot");
        // Reached only with a valid size. Without --size both fields keep their defaults of 1280
        // and 800.
        options.width = size->first;
        options.height = size->second;
    }
    // These checks wait until the loop has finished because options may come in any order:
    // "--orbit 360,10 --record a.mp4" is as good as the reverse.
    if (options.orbit && !options.record) return usage_error("argument --orbit: needs --record");
    if (options.fps && !options.record) return usage_error("argument --fps: needs --record");
    if (options.record && options.screenshot)
        return usage_error("argument --record: not allowed with --screenshot");
    // The image switches mean nothing without an image to draw.
    if (!options.screenshot) {
        // Pairs each switch with its name so one loop can report the first one given, in table
        // order rather than command-line order. The camera target needs no entry, as it is set
        // only together with the camera. With --record alone these switches are refused as well.
        const std::pair<bool, const char*> image_only[] = {
            {options.camera.has_value(), "--camera"},
            {options.view.has_value(), "--view"},
            {options.no_grid, "--no-grid"},
            {options.transparent, "--transparent"},
            {options.scale_text.has_value(), "--scale-text"},
            {options.dpi.has_value(), "--dpi"}};
        for (const auto& [given, name] : image_only)
            if (given) return usage_error("argument " + std::string(name) + ": needs --screenshot");
    }
    // Both choose the viewpoint, so neither could be given precedence without ignoring the other.
    if (options.camera && options.view)
        return usage_error("argument --view: not allowed with argument --camera");
    if (options.export_scene && options.screenshot)
        return usage_error("argument --export: not allowed with argument --screenshot");
    // An empty window has nothing to write, so --export requires a CSV path or the built-in scene.
    if (options.export_scene && !options.csv && !options.demo)
        return usage_error("argument --export: needs a scene to export (csv or --demo)");
    return parsed;
}

// Starts at 1 to skip the executable's name. Removing the "-psn_" argument here matters because
// the parser would refuse it as unrecognized, and the application could not start from the Finder.
std::vector<std::string> user_arguments(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!arg.starts_with("-psn_")) args.emplace_back(arg);
    }
    return args;
}

// Help and version go to standard output and return 0. Errors go to standard error with the usage
// in front, which keeps redirected output free of them.
int run_command_line(int argc, char** argv) {
    const ParsedCommandLine parsed = parse_command_line(user_arguments(argc, argv));
    switch (parsed.action) {
        case ParsedCommandLine::Action::Help:
            std::cout << help_text();
            return 0;
        case ParsedCommandLine::Action::Version:
            std::cout << PRODUCT_NAME << ' ' << PRODUCT_VERSION << '\n';
            return 0;
        case ParsedCommandLine::Action::UsageError:
            std::cerr << usage_text() << "solvane: error: " << parsed.error << '\n';
            return EXIT_USAGE;
        case ParsedCommandLine::Action::Run:
            break;
    }
    // Comes before the application start, so --check wins over --demo, a CSV or --screenshot given
    // beside it. Both calls receive the original argc and argv, not the filtered list, and their
    // return value becomes the exit code.
    if (parsed.options.check) return run_environment_report(std::cout, argc, argv);
    return run_application(argc, argv, parsed.options);
}

}  // namespace solvane
