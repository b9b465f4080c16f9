#pragma once

// Planning a basemap: which web-map tiles cover a longitude/latitude window at what zoom, where
// they come from and where they are cached, and how the stitched Web Mercator rows map onto the
// plate carrée image a flat World Grid stretches over its window. No image or network code here.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "core/records/node.h"

namespace solvane {

inline constexpr int TILE_SIZE = 256;
inline constexpr double MERCATOR_LAT_LIMIT = 85.0511287798066;
inline constexpr std::string_view USER_AGENT =
    "Solvane/1.0 (desktop data-visualization app; basemap fetch)";
inline constexpr int FETCH_TIMEOUT_S = 20;
inline constexpr int DEFAULT_TARGET_PX = 1536;
inline constexpr int DEFAULT_TILE_CAP = 60;
inline constexpr std::string_view DEFAULT_PROVIDER = "osm";
// Replaces every provider's tile host (a mirror, or the tests' loopback server).
inline constexpr const char* TILE_URL_VARIABLE = "SOLVANE_TILE_URL";

// A failure to show the user as its message.
class BasemapError : public Error {
  public:
    using Error::Error;
};

struct Provider {
    std::string_view key;
    std::string_view label;
    std::string_view url_template;  // with {z}, {x} and {y}
    std::string_view attribution;
    int max_zoom = 0;
};

// In the order the dialog lists them.
inline constexpr std::array<Provider, 3> PROVIDERS{{
    {"osm", "OpenStreetMap (streets)", "https://tile.openstreetmap.org/{z}/{x}/{y}.png",
     "© OpenStreetMap contributors", 19},
    {"esri_imagery", "Esri World Imagery (satellite)",
     "https://server.arcgisonline.com/ArcGIS/rest/services/World_Imagery/MapServer/tile/{z}/{y}/"
     "{x}",
     "Imagery © Esri, Maxar, Earthstar Geographics", 19},
    {"opentopomap", "OpenTopoMap (terrain)", "https://tile.opentopomap.org/{z}/{x}/{y}.png",
     "© OpenStreetMap contributors, SRTM | © OpenTopoMap (CC-BY-SA)", 17},
}};

// Fails with "Unknown basemap provider: '{key}'".
[[nodiscard]] const Provider& find_provider(std::string_view key);

// A longitude/latitude window in degrees.
struct BBox {
    double lon_min = 0.0, lon_max = 0.0, lat_min = 0.0, lat_max = 0.0;

    // Each axis grows on both sides by its span times `frac`, and at least half a degree, so a
    // single point still gets a map.
    [[nodiscard]] BBox padded(double frac) const;
    // Longitudes into -180..180, latitudes into what Web Mercator covers.
    [[nodiscard]] BBox clamped() const;
    // Fails with a BasemapError that says what is wrong with the window.
    void validate() const;
    friend bool operator==(const BBox&, const BBox&) = default;
};

// The window of a grid's direct children (longitude translate_x, latitude translate_y), padded
// and clamped; nothing when it has none.
[[nodiscard]] std::optional<BBox> bbox_from_nodes(const NodeList& nodes, std::int64_t grid_id,
                                                  double pad_frac = 0.05);

struct BasemapPlan {
    const Provider* provider = nullptr;
    BBox bbox;  // clamped
    int zoom = 0;
    int tx_min = 0, tx_max = 0, ty_min = 0, ty_max = 0;  // inclusive
    int out_w = 1, out_h = 1;

    [[nodiscard]] int tile_count() const { return (tx_max - tx_min + 1) * (ty_max - ty_min + 1); }
};

// The lowest zoom whose map is `target_px` wide, lowered until it needs at most `tile_cap` tiles.
[[nodiscard]] BasemapPlan plan_basemap(const BBox& bbox,
                                       std::string_view provider_key = DEFAULT_PROVIDER,
                                       int target_px = DEFAULT_TARGET_PX,
                                       int tile_cap = DEFAULT_TILE_CAP);

// Web Mercator coordinates of the whole world as 0..1; y is 0 at the northern edge.
[[nodiscard]] double mercator_x(double lon);
[[nodiscard]] double mercator_y(double lat);

// The URL template tiles come from: the provider's, or the `override` (from TILE_URL_VARIABLE)
// when given. An override must hold {z}, {x} and {y} exactly once each, hold no user info, and
// use https, or http to a loopback host (127.0.0.1, localhost, [::1]) named exactly.
[[nodiscard]] std::string tile_url_template(const Provider& provider,
                                            const std::optional<std::string>& override = {});
// The template in use: the override of TILE_URL_VARIABLE when it is set and not empty.
[[nodiscard]] std::string configured_tile_url_template(const Provider& provider);
[[nodiscard]] std::string tile_url(std::string_view url_template, int z, int x, int y);

// LOCALAPPDATA when set, else ~/.cache; then Solvane/tile_cache.
[[nodiscard]] std::filesystem::path default_cache_dir();
// The cache folder name of a template's host and port ("tile.openstreetmap.org",
// "127.0.0.1_8123"), so that a mirror's tiles and the provider's never share entries.
[[nodiscard]] std::string tile_cache_host(std::string_view url_template);
// "{provider key}/{host}/{z}/{x}/{y}.png" under the cache folder; never outside it.
[[nodiscard]] std::filesystem::path tile_cache_path(const std::filesystem::path& cache_dir,
                                                    const Provider& provider,
                                                    std::string_view url_template, int z, int x,
                                                    int y);

// Which pixels of the stitched tiles make the plate carrée image: columns `left` to
// `left + width - 1` as they are, and for each output row the canvas row of its latitude.
struct PlateCarreeSampling {
    int left = 0;
    int width = 0;
    std::vector<int> source_rows;
};
[[nodiscard]] PlateCarreeSampling plate_carree_sampling(const BasemapPlan& plan, int canvas_w,
                                                        int canvas_h);

// "zz_basemap_grid{id}.png" in the media folder beside the scene: it sorts after ordinary image
// names, which keep their texture ids.
[[nodiscard]] std::filesystem::path basemap_output_path(const std::filesystem::path& scene_csv,
                                                        std::int64_t grid_id);

}  // namespace solvane
