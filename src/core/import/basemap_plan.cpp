/*
 * Works out how to cut a longitude/latitude window from web-map tiles and unroll it into a flat
 * image, without fetching or drawing anything. plan_basemap fixes zoom, tile range and output size
 * for a window, which bbox_from_nodes can derive from a grid's children, and plate_carree_sampling
 * reads that plan to say which canvas pixels to copy. One URL template feeds both tile_url and
 * tile_cache_path, so a tile needs the same template for both. No state is kept between calls, and
 * refused input ends in a BasemapError.
 */
#include "core/import/basemap_plan.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "core/base/ascii_case.h"

namespace solvane {

namespace {

// Round half to even (the default rounding mode), as the plan's pixel sizes are defined.
int round_even(double v) {
    return static_cast<int>(std::nearbyint(v));
}

// The tile holding a normalised coordinate. Rounding puts the Mercator limit a hair outside the
// world (y(85.0511287798066) is about -1e-9): that is still the first tile, not tile -1.
int tile_index(double normalised, int n) {
    // The upper clamp serves the eastern edge: longitude 180 normalises to 1.0, which at n = 256
    // gives 256 and is brought back to the last tile, 255.
    return std::clamp(static_cast<int>(std::floor(normalised * n)), 0, n - 1);
}

std::size_t occurrences(std::string_view text, std::string_view what) {
    // Matches do not overlap. `what` must not be empty: the search moves on by its length and
    // would stand still.
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos;
         at = text.find(what, at + what.size()))
        ++count;
    return count;
}

// The authority of an absolute URL: from after "//" to the first '/', '?' or '#'.
std::string_view authority_of(std::string_view url) {
    const std::size_t start = url.find("://");
    if (start == std::string_view::npos) return {};
    const std::string_view rest = url.substr(start + 3);
    return rest.substr(0, rest.find_first_of("/?#"));
}

// The host of an authority without user info: a bracketed IPv6 address with its brackets, or the
// name before the port.
std::string_view host_of(std::string_view authority) {
    // Brackets are handled first because an IPv6 address has colons of its own, and cutting at the
    // first one would leave just `[`. A malformed one such as `[::1]x` comes back whole and so
    // matches no loopback name.
    if (authority.starts_with("[")) {
        const std::size_t close = authority.find(']');
        // Anything but a port after the brackets makes no IPv6 host.
        if (close == std::string_view::npos ||
            (close + 1 < authority.size() && authority[close + 1] != ':'))
            return authority;
        return authority.substr(0, close + 1);
    }
    return authority.substr(0, authority.find(':'));
}

bool is_loopback_host(std::string_view host) {
    const std::string name = ascii_lower(host);
    return name == "127.0.0.1" || name == "localhost" || name == "[::1]";
}

void replace_all(std::string& text, std::string_view what, const std::string& with) {
    // The search resumes after the inserted text, so a replacement that contained `what` would not
    // be replaced again.
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

}  // namespace

// Keys match exactly, letter case included. The reference points into the constant PROVIDERS
// table, so a plan can keep its address without owning anything.
const Provider& find_provider(std::string_view key) {
    for (const Provider& provider : PROVIDERS)
        if (provider.key == key) return provider;
    throw BasemapError("Unknown basemap provider: '" + std::string(key) + "'");
}

BBox BBox::padded(double frac) const {
    // With frac 0.05 a span of 40 degrees gains 2 on each side, while a span of 4 would gain 0.2
    // and gets 0.5 instead. The result may pass the map's limits until it is clamped.
    const double pad_lon = std::max((lon_max - lon_min) * frac, 0.5);
    const double pad_lat = std::max((lat_max - lat_min) * frac, 0.5);
    return {lon_min - pad_lon, lon_max + pad_lon, lat_min - pad_lat, lat_max + pad_lat};
}

BBox BBox::clamped() const {
    const auto lon = [](double v) { return std::clamp(v, -180.0, 180.0); };
    const auto lat = [](double v) {
        return std::clamp(v, -MERCATOR_LAT_LIMIT, MERCATOR_LAT_LIMIT);
    };
    return {lon(lon_min), lon(lon_max), lat(lat_min), lat(lat_max)};
}

void BBox::validate() const {
    for (double v : {lon_min, lon_max, lat_min, lat_max})
        if (!std::isfinite(v)) throw BasemapError("Bounding box has non-finite values.");
    // Equal edges fail as well, since plan_basemap divides by the longitude span.
    if (!(lon_max > lon_min) || !(lat_max > lat_min))
        throw BasemapError("Bounding box max must exceed min on each axis.");
    if (lon_min < -180.0 || lon_max > 180.0)
        throw BasemapError(
            "Longitude window must lie within -180..180 (antimeridian-crossing regions aren't "
            "supported yet).");
}

std::optional<BBox> bbox_from_nodes(const NodeList& nodes, std::int64_t grid_id, double pad_frac) {
    std::optional<BBox> box;
    for (const NodePtr& node : nodes) {
        if (node->parent_id != grid_id || node->id == grid_id) continue;
        const double lon = node->translate_x, lat = node->translate_y;
        if (!box) {
            box = BBox{lon, lon, lat, lat};
            continue;
        }
        box->lon_min = std::min(box->lon_min, lon);
        box->lon_max = std::max(box->lon_max, lon);
        box->lat_min = std::min(box->lat_min, lat);
        box->lat_max = std::max(box->lat_max, lat);
    }
    if (!box) return std::nullopt;
    // Padding goes first, so that the margin cannot end up past the limits: children at longitudes
    // 170 and 179.8 pad to 180.3, then clamp to 180.
    return box->padded(pad_frac).clamped();
}

double mercator_x(double lon) {
    return (lon + 180.0) / 360.0;
}

double mercator_y(double lat) {
    // The equator gives 0.5. Towards the poles the tangent grows without bound, which is why
    // plan_basemap clamps its window to MERCATOR_LAT_LIMIT first.
    const double rad = lat * std::numbers::pi / 180.0;
    return (1.0 - std::asinh(std::tan(rad)) / std::numbers::pi) / 2.0;
}

BasemapPlan plan_basemap(const BBox& bbox, std::string_view provider_key, int target_px,
                         int tile_cap) {
    const Provider& provider = find_provider(provider_key);
    // Clamping before validating keeps a window that merely overhangs the limits, while one wholly
    // outside, such as 190..200, collapses to 180..180 and fails.
    const BBox box = bbox.clamped();
    box.validate();
    // The world is 256 pixels wide at zoom 0 and doubles with each level, so 10 degrees take about
    // 910 pixels at zoom 7 and 1820 at zoom 8; a target of 1536 picks zoom 8.
    const auto width_at = [&](int z) {
        return (box.lon_max - box.lon_min) / 360.0 * std::ldexp(1.0, z) * TILE_SIZE;
    };
    const auto tiles_at = [&](int z, BasemapPlan& plan) {
        const int n = 1 << z;
        plan.zoom = z;
        plan.tx_min = tile_index(mercator_x(box.lon_min), n);
        plan.tx_max = tile_index(mercator_x(box.lon_max), n);
        // Tile rows count from the north, so the top row comes from the largest latitude.
        plan.ty_min = tile_index(mercator_y(box.lat_max), n);
        plan.ty_max = tile_index(mercator_y(box.lat_min), n);
    };

    int zoom = provider.max_zoom;
    for (int z = 0; z <= provider.max_zoom; ++z)
        if (width_at(z) >= target_px) {
            zoom = z;
            break;
        }
    BasemapPlan plan{.provider = &provider, .bbox = box};
    // Each level down leaves roughly a quarter of a large tile block. Zoom 0 is a single tile, so
    // the loop ends there even with a cap below 1.
    tiles_at(zoom, plan);
    while (plan.zoom > 0 && plan.tile_count() > tile_cap) tiles_at(plan.zoom - 1, plan);
    plan.out_w = std::max(round_even(width_at(plan.zoom)), 1);
    // Height is proportional to degrees, not to Mercator rows: 10 by 5 degrees at 1820 pixels wide
    // gives 910 rows.
    plan.out_h = std::max(
        round_even(plan.out_w * (box.lat_max - box.lat_min) / (box.lon_max - box.lon_min)), 1);
    return plan;
}

std::string tile_url_template(const Provider& provider,
                              const std::optional<std::string>& override) {
    if (!override) return std::string(provider.url_template);
    const std::string& url = *override;
    // The user info test has to come before the loopback test, because host_of cuts at the first
    // colon: `localhost:x@other` would otherwise read as localhost.
    const std::string_view authority = authority_of(url);
    // Text before an '@' is user info, and the connection goes to the host after it.
    if (authority.find_first_of("@\\ \t") != std::string_view::npos)
        throw BasemapError(std::string(TILE_URL_VARIABLE) +
                           " must not hold user info or spaces before its host: " + url);
    const bool https = ascii_lower(url.substr(0, 8)) == "https://";
    const bool loopback_http =
        ascii_lower(url.substr(0, 7)) == "http://" && is_loopback_host(host_of(authority));
    if ((!https && !loopback_http) || host_of(authority).empty())
        throw BasemapError(std::string(TILE_URL_VARIABLE) +
                           " must use https (or http to a loopback address): " + url);
    for (std::string_view placeholder : {"{z}", "{x}", "{y}"})
        if (occurrences(url, placeholder) != 1)
            throw BasemapError(std::string(TILE_URL_VARIABLE) +
                               " must hold {z}, {x} and {y} once each: " + url);
    return url;
}

std::string configured_tile_url_template(const Provider& provider) {
    const char* value = std::getenv(TILE_URL_VARIABLE);
    // A bad override throws here rather than falling back to the provider's template.
    if (value == nullptr || *value == '\0') return tile_url_template(provider);
    return tile_url_template(provider, std::string(value));
}

std::string tile_url(std::string_view url_template, int z, int x, int y) {
    std::string url(url_template);
    replace_all(url, "{z}", std::to_string(z));
    replace_all(url, "{x}", std::to_string(x));
    replace_all(url, "{y}", std::to_string(y));
    return url;
}

std::filesystem::path default_cache_dir() {
    std::filesystem::path base;
    if (const char* local = std::getenv("LOCALAPPDATA"); local != nullptr && *local != '\0')
        base = local;
    else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        base = std::filesystem::path(home) / ".cache";
    else
        base = ".cache";
    return base / "Solvane" / "tile_cache";
}

std::string tile_cache_host(std::string_view url_template) {
    // Lowering comes first, because the filter below keeps only lower-case letters and host names
    // ignore case. `[::1]:8123` becomes `___1__8123`.
    std::string name = ascii_lower(authority_of(url_template));
    // One folder name of letters, digits, dots and dashes: a port or an IPv6 address gets
    // underscores, and nothing can name a parent folder.
    for (char& c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-')) c = '_';
    // `..` becomes `_..`, and a template without an authority gives `_`, so this folder level is
    // always present.
    if (name.empty() || name.find_first_not_of('.') == std::string::npos) name = "_" + name;
    return name;
}

std::filesystem::path tile_cache_path(const std::filesystem::path& cache_dir,
                                      const Provider& provider, std::string_view url_template,
                                      int z, int x, int y) {
    // The key is a plain name and the coordinates are counts: nothing can climb out of the
    // cache folder.
    const bool plain_key =
        !provider.key.empty() && std::all_of(provider.key.begin(), provider.key.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        });
    if (!plain_key || z < 0 || x < 0 || y < 0)
        throw BasemapError("Invalid tile cache entry for provider '" + std::string(provider.key) +
                           "'");
    return cache_dir / std::string(provider.key) / tile_cache_host(url_template) /
           std::to_string(z) / std::to_string(x) / (std::to_string(y) + ".png");
}

PlateCarreeSampling plate_carree_sampling(const BasemapPlan& plan, int canvas_w, int canvas_h) {
    // Pixel positions count from the world's north-west corner; subtracting the first tile's
    // corner makes them relative to the canvas. The canvas must be at least 1 by 1 pixel for the
    // clamps to have a valid range.
    const double world = std::ldexp(1.0, plan.zoom) * TILE_SIZE;
    const double x0 = static_cast<double>(plan.tx_min) * TILE_SIZE;
    const double y0 = static_cast<double>(plan.ty_min) * TILE_SIZE;
    PlateCarreeSampling sampling;
    // At zoom 8, longitude 1 lies at world pixel 32950 and the canvas starts at tile 128, pixel
    // 32768, so `left` is 182.
    sampling.left = std::clamp(
        round_even(mercator_x(plan.bbox.lon_min) * world) - static_cast<int>(x0), 0, canvas_w - 1);
    // `left` and out_w are rounded separately, so their sum can pass the canvas edge and is cut
    // there. Columns need no resampling because both projections are linear in longitude.
    sampling.width = std::min(sampling.left + plan.out_w, canvas_w) - sampling.left;
    sampling.source_rows.reserve(static_cast<std::size_t>(plan.out_h));
    const BBox& box = plan.bbox;
    for (int k = 0; k < plan.out_h; ++k) {
        // Rows step evenly in latitude from north to south, both edges included: 3 rows over 10..0
        // take 10, 5 and 0. A single row would divide by zero, so it takes the northern edge.
        const double lat = plan.out_h == 1
                               ? box.lat_max
                               : box.lat_max - k * (box.lat_max - box.lat_min) / (plan.out_h - 1);
        sampling.source_rows.push_back(
            std::clamp(round_even(mercator_y(lat) * world - y0), 0, canvas_h - 1));
    }
    return sampling;
}

std::filesystem::path basemap_output_path(const std::filesystem::path& scene_csv,
                                          std::int64_t grid_id) {
    return scene_csv.parent_path() / "media" /
           ("zz_basemap_grid" + std::to_string(grid_id) + ".png");
}

}  // namespace solvane
