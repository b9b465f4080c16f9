#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace solvane {

// Node links come from files anyone may have written, so opening one must never run a program:
// web links open in the browser, local files only after the user has seen the resolved path,
// and anything that would execute, or that points at another machine, is refused.

enum class LinkPlatform { Linux, Windows, MacOS };

// What the platform would do with a file, as far as the decision needs it.
struct LinkFileFacts {
    bool exists = false;
    bool is_directory = false;
    bool executable_bit = false;
};
using LinkFileProbe = std::function<LinkFileFacts(const std::filesystem::path&)>;

struct LinkEnvironment {
    LinkPlatform platform = LinkPlatform::Linux;
    // The folder of the open scene's file, against which relative links resolve.
    std::optional<std::filesystem::path> scene_folder{};
    // Windows' list of executable extensions (";.COM;.EXE…"); empty means its usual default.
    std::string pathext{};
    LinkFileProbe probe{};
};

enum class LinkAction {
    Empty,             // nothing to open
    OpenUrl,           // a web or ftp link: open `target` as it is
    ConfirmFile,       // a local file: ask, showing `target`, before opening it
    RefuseNetwork,     // another machine or a scheme we do not open
    RefuseRelative,    // a relative path with no saved scene to resolve it against
    RefuseMissing,     // no such file
    RefuseExecutable,  // the platform would run it
};

struct LinkDecision {
    LinkAction action = LinkAction::Empty;
    std::string target;  // the URL to open, or the file's absolute path
    friend bool operator==(const LinkDecision&, const LinkDecision&) = default;
};

[[nodiscard]] LinkDecision decide_link(std::string_view link, const LinkEnvironment& environment);

// The running platform, its PATHEXT and a probe of the real file system.
[[nodiscard]] LinkEnvironment current_link_environment(
    std::optional<std::filesystem::path> scene_folder);

}  // namespace solvane
