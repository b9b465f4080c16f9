/*
 * Sorts the text of a link into an action: open it as a URL, ask before opening a local file, or
 * refuse it. decide_link() runs its tests in a fixed order and the first match decides: empty
 * text, web prefixes, network paths and other schemes, then path resolution, existence and whether
 * the platform would run the file. The platform, scene folder, PATHEXT and file probe come in
 * through LinkEnvironment, which current_link_environment() fills in for the running system.
 */
#include "core/files/link_target.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "core/base/ascii_case.h"

namespace solvane {

namespace {

constexpr std::string_view DEFAULT_PATHEXT =
    ".COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH;.MSC";
// Types Windows runs, installs or follows although PATHEXT may not list them: programs in other
// wrappers (Java archives, control panel items, DOS program information), registry imports,
// ClickOnce and settings shortcuts, and the script hosts' kinds.
constexpr std::array<std::string_view, 24> WINDOWS_EXTRA = {
    ".lnk",         ".url",  ".scr",    ".msi",       ".hta",
    ".js",          ".vbs",  ".ps1",    ".psm1",      ".jar",
    ".cpl",         ".pif",  ".reg",    ".msp",       ".scf",
    ".inf",         ".ws",   ".wsc",    ".appref-ms", ".settingcontent-ms",
    ".application", ".jnlp", ".gadget", ".msh"};
constexpr std::array<std::string_view, 4> MACOS_RUNNABLE = {".app", ".command", ".terminal",
                                                            ".workflow"};

// `prefix` must already be lower case, as only `text` is lowered.
bool starts_with_nocase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && ascii_lower(text.substr(0, prefix.size())) == prefix;
}

// The result is a view into the caller's text and is valid only as long as that text is.
std::string_view trimmed(std::string_view text) {
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

// "smb:", "file:", "mailto:"… — two letters at least, so that a drive letter ("C:") is not one.
bool has_scheme(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon < 2) return false;
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    // Requiring scheme characters before the colon keeps "notes 1: a.txt" a file name, while
    // "notes:a.txt" counts as having a scheme.
    return std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

// Two leading slashes in either direction count, since Windows accepts both separators. The test
// does not depend on the platform, so "//host/x" is refused on Linux too.
bool is_network_path(std::string_view text) {
    return text.starts_with("\\\\") || text.starts_with("//") || text.starts_with("/\\") ||
           text.starts_with("\\/") || has_scheme(text);
}

// `extension` must be lower case and include its dot; the list's items are trimmed and lowered
// here. Empty items, as in ";.COM;;.EXE", are skipped, so a file without an extension matches
// nothing.
bool extension_in(const std::string& extension, std::string_view list) {
    std::size_t start = 0;
    // min() turns "no more separators" into the end of the list; `start` then becomes size + 1,
    // which ends the loop after the last item.
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(';', start), list.size());
        const std::string_view item = trimmed(list.substr(start, end - start));
        if (!item.empty() && ascii_lower(item) == extension) return true;
        start = end + 1;
    }
    return false;
}

// The extensions Windows may go by, lower case: of the file name and of each part a colon sets
// off (an alternate data stream, "evil.exe::$DATA", or a drive-relative "C:evil.exe"), each
// without the trailing dots and spaces that Windows drops ("evil.exe. .").
std::vector<std::string> windows_extensions(const std::filesystem::path& path) {
    const std::string text = path.string();
    std::string_view name = text;
    // Both separators are cut by hand, because path.filename() splits at a backslash only in a
    // Windows build.
    if (const std::size_t slash = name.find_last_of("/\\"); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    std::vector<std::string> extensions;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find(':', start), name.size());
        std::string_view part = name.substr(start, end - start);
        while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.remove_suffix(1);
        // "evil.exe::$DATA" splits into "evil.exe", "" and "$DATA"; only the first has a dot, so
        // the result is {".exe"}.
        if (const std::size_t dot = part.find_last_of('.'); dot != std::string_view::npos)
            extensions.push_back(ascii_lower(part.substr(dot)));
        start = end + 1;
    }
    return extensions;
}

bool windows_runs(std::string_view extension, std::string_view pathext) {
    return extension_in(std::string(extension), pathext) ||
           std::find(WINDOWS_EXTRA.begin(), WINDOWS_EXTRA.end(), extension) != WINDOWS_EXTRA.end();
}

bool would_execute(const std::filesystem::path& path, const LinkFileFacts& facts,
                   const LinkEnvironment& environment) {
    const std::string extension = ascii_lower(path.extension().string());
    switch (environment.platform) {
        case LinkPlatform::Linux:
            // On a directory the execute bit means permission to enter it, so it counts only for
            // other files. A .desktop file is a launcher and is refused with or without the bit.
            return (facts.executable_bit && !facts.is_directory) || extension == ".desktop";
        case LinkPlatform::Windows: {
            const std::string_view pathext =
                environment.pathext.empty() ? DEFAULT_PATHEXT : environment.pathext;
            const std::vector<std::string> extensions = windows_extensions(path);
            return std::any_of(extensions.begin(), extensions.end(),
                               [&](const std::string& ext) { return windows_runs(ext, pathext); });
        }
        case LinkPlatform::MacOS:
            // The extension test applies to directories as well, since an .app bundle is one.
            return (facts.executable_bit && !facts.is_directory) ||
                   std::find(MACOS_RUNNABLE.begin(), MACOS_RUNNABLE.end(), extension) !=
                       MACOS_RUNNABLE.end();
    }
    // Reached only for a platform value outside the enumerators; answering true makes
    // decide_link() refuse the link.
    return true;
}

bool is_absolute_for(std::string_view text, LinkPlatform platform) {
    if (text.starts_with("/")) return true;
    if (platform != LinkPlatform::Windows) return false;
    // "C:\…" or "C:/…"; a bare "C:file" is relative to a drive's own folder and stays refused.
    return text.size() >= 3 && std::isalpha(static_cast<unsigned char>(text[0])) &&
           text[1] == ':' && (text[2] == '\\' || text[2] == '/');
}

}  // namespace

LinkDecision decide_link(std::string_view link, const LinkEnvironment& environment) {
    const std::string_view text = trimmed(link);
    if (text.empty()) return {LinkAction::Empty, {}};
    if (starts_with_nocase(text, "http://") || starts_with_nocase(text, "https://") ||
        starts_with_nocase(text, "ftp://"))
        return {LinkAction::OpenUrl, std::string(text)};
    if (starts_with_nocase(text, "www."))
        return {LinkAction::OpenUrl, "https://" + std::string(text)};
    // This must follow the web prefixes, because has_scheme() matches "http:" as well. It must
    // precede the probe, because looking up a network path could already contact the other
    // machine.
    if (is_network_path(text)) return {LinkAction::RefuseNetwork, std::string(text)};

    std::filesystem::path path(std::string{text});
    if (!is_absolute_for(text, environment.platform)) {
        if (!environment.scene_folder) return {LinkAction::RefuseRelative, std::string(text)};
        path = *environment.scene_folder / path;
    }
    // Folding "." and ".." here means that the path probed, tested and shown to the user is one
    // and the same: "/s/a/../b.txt" becomes "/s/b.txt".
    path = path.lexically_normal();
    const std::string absolute = path.string();
    // Without a probe the facts keep their defaults, so the link ends as RefuseMissing.
    const LinkFileFacts facts = environment.probe ? environment.probe(path) : LinkFileFacts{};
    if (!facts.exists) return {LinkAction::RefuseMissing, absolute};
    if (would_execute(path, facts, environment)) return {LinkAction::RefuseExecutable, absolute};
    return {LinkAction::ConfirmFile, absolute};
}

LinkEnvironment current_link_environment(std::optional<std::filesystem::path> scene_folder) {
    LinkEnvironment environment;
#if defined(_WIN32)
    environment.platform = LinkPlatform::Windows;
    // An unset PATHEXT leaves the string empty, and would_execute() then uses DEFAULT_PATHEXT.
    if (const char* pathext = std::getenv("PATHEXT")) environment.pathext = pathext;
#elif defined(__APPLE__)
    environment.platform = LinkPlatform::MacOS;
#else
    environment.platform = LinkPlatform::Linux;
#endif
    environment.scene_folder = std::move(scene_folder);
    environment.probe = [](const std::filesystem::path& path) {
        namespace fs = std::filesystem;
        std::error_code ec;
        // status() follows symbolic links, so the facts describe the file a link leads to, and a
        // dangling link counts as missing.
        const fs::file_status status = fs::status(path, ec);
        LinkFileFacts facts;
        facts.exists = !ec && fs::exists(status);
        facts.is_directory = facts.exists && fs::is_directory(status);
        const fs::perms any_exec =
            fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
        facts.executable_bit = facts.exists && (status.permissions() & any_exec) != fs::perms::none;
        return facts;
    };
    return environment;
}

}  // namespace solvane
