/*
 * Checks what following a node's link leads to: opening a URL, asking before a file is opened, or
 * one of several refusals. decide_link gets the link's text and an environment with the platform,
 * the scene's folder and a probe that reports facts about a path. Because platform and probe are
 * passed in, the Windows and macOS rules can be tested on any host. The last test takes the
 * environment of the running system and uses real files.
 */
#include "core/files/link_target.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace solvane {
namespace {

namespace fs = std::filesystem;

// A file system of a few entries, so that the cases need no real files.
LinkFileProbe fake_files() {
    // The flags tell, in order, whether the path exists, is a folder and has an executable bit.
    // The Windows entries leave the last one false, so a refusal there can come only from the
    // file's name. The map is static because the returned probe uses it after this function has
    // ended.
    static const std::map<std::string, LinkFileFacts> files = {
        {"/scenes/notes.pdf", {true, false, false}},
        {"/scenes/docs/readme.txt", {true, false, false}},
        {"/scenes/docs", {true, true, true}},
        {"/scenes/run.sh", {true, false, true}},
        {"/scenes/launcher.desktop", {true, false, false}},
        {"/scenes/Launcher.DESKTOP", {true, false, false}},
        {"/data/table.csv", {true, false, false}},
        {"C:/scenes/setup.exe", {true, false, false}},
        {"C:/scenes/report.docx", {true, false, false}},
        {"C:/scenes/script.PS1", {true, false, false}},
        {"C:/scenes/shortcut.lnk", {true, false, false}},
        {"C:/scenes/tool.custom", {true, false, false}},
        {"/Users/me/Tool.app", {true, true, true}},
        {"/Users/me/go.command", {true, false, false}},
        {"/Users/me/paper.pdf", {true, false, false}},
    };
    return [](const fs::path& path) {
        // The keys have forward slashes, so a path built with backslashes on a Windows host is
        // brought to that form first.
        std::string key = path.generic_string();
        const auto found = files.find(key);
        // A path not in the map gets default facts, which the "missing" case relies on to be
        // refused. The lookup is exact and depends on case.
        return found == files.end() ? LinkFileFacts{} : found->second;
    };
}

// One link and the decision expected for it. The target is checked for refusals as well, since the
// decision carries it in every case.
struct Case {
    const char* name;
    LinkPlatform platform;
    const char* scene_folder;  // null: the scene has no file
    const char* link;
    LinkAction action;
    const char* target;
};

TEST(LinkTarget, DecidesWhatALinkMayOpen) {
    using enum LinkAction;
    using enum LinkPlatform;
    // Blanks around a link are cut before anything else, so three spaces count as empty. A web or
    // ftp link keeps its spelling, and only a bare www name gains https. Other schemes, file and
    // javascript among them, are refused in the same way as network shares. A relative path is
    // joined to the scene's folder and tidied, so "../notes.pdf" from /scenes/docs gives
    // /scenes/notes.pdf. The folder docs has its executable bit set and still may open, but
    // Tool.app, also a folder, may not.
    const Case cases[] = {
        {"empty", Linux, "/scenes", "   ", Empty, ""},
        {"https", Linux, "/scenes", " https://example.org/a?b=1 ", OpenUrl,
         "https://example.org/a?b=1"},
        {"http", Linux, "/scenes", "http://example.org", OpenUrl, "http://example.org"},
        {"ftp", Linux, "/scenes", "ftp://files.example.org/x", OpenUrl,
         "ftp://files.example.org/x"},
        {"upper-case scheme", Linux, "/scenes", "HTTPS://example.org", OpenUrl,
         "HTTPS://example.org"},
        {"www gets https", Linux, "/scenes", "www.example.org/page", OpenUrl,
         "https://www.example.org/page"},
        {"unc", Windows, "C:/scenes", "\\\\server\\share\\doc.pdf", RefuseNetwork,
         "\\\\server\\share\\doc.pdf"},
        {"double slash host", Linux, "/scenes", "//server/share/doc.pdf", RefuseNetwork,
         "//server/share/doc.pdf"},
        {"smb", Linux, "/scenes", "smb://server/share", RefuseNetwork, "smb://server/share"},
        {"file scheme", Linux, "/scenes", "file:///scenes/notes.pdf", RefuseNetwork,
         "file:///scenes/notes.pdf"},
        {"javascript scheme", Linux, "/scenes", "javascript:alert(1)", RefuseNetwork,
         "javascript:alert(1)"},
        {"relative resolves against the scene", Linux, "/scenes", "docs/readme.txt", ConfirmFile,
         "/scenes/docs/readme.txt"},
        {"relative with dots", Linux, "/scenes/docs", "../notes.pdf", ConfirmFile,
         "/scenes/notes.pdf"},
        {"absolute", Linux, "/scenes", "/data/table.csv", ConfirmFile, "/data/table.csv"},
        {"absolute without a scene file", Linux, nullptr, "/data/table.csv", ConfirmFile,
         "/data/table.csv"},
        {"relative without a scene file", Linux, nullptr, "notes.pdf", RefuseRelative, "notes.pdf"},
        {"folder opens after asking", Linux, "/scenes", "docs", ConfirmFile, "/scenes/docs"},
        {"missing", Linux, "/scenes", "nothing.pdf", RefuseMissing, "/scenes/nothing.pdf"},
        {"executable bit", Linux, "/scenes", "run.sh", RefuseExecutable, "/scenes/run.sh"},
        {"desktop entry", Linux, "/scenes", "launcher.desktop", RefuseExecutable,
         "/scenes/launcher.desktop"},
        {"desktop entry in capitals", Linux, "/scenes", "Launcher.DESKTOP", RefuseExecutable,
         "/scenes/Launcher.DESKTOP"},
        {"windows exe from PATHEXT", Windows, "C:/scenes", "setup.exe", RefuseExecutable,
         "C:/scenes/setup.exe"},
        {"windows ps1 in any case", Windows, "C:/scenes", "C:/scenes/script.PS1", RefuseExecutable,
         "C:/scenes/script.PS1"},
        {"windows shortcut", Windows, "C:/scenes", "shortcut.lnk", RefuseExecutable,
         "C:/scenes/shortcut.lnk"},
        {"windows document", Windows, "C:/scenes", "report.docx", ConfirmFile,
         "C:/scenes/report.docx"},
        {"mac app bundle", MacOS, "/Users/me", "Tool.app", RefuseExecutable, "/Users/me/Tool.app"},
        {"mac command file", MacOS, "/Users/me", "go.command", RefuseExecutable,
         "/Users/me/go.command"},
        {"mac document", MacOS, "/Users/me", "paper.pdf", ConfirmFile, "/Users/me/paper.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinkEnvironment environment{.platform = c.platform, .probe = fake_files()};
        // A null leaves the folder unset, as for a scene that was never saved: relative links are
        // then refused, while absolute ones still work.
        if (c.scene_folder != nullptr) environment.scene_folder = fs::path(c.scene_folder);
        const LinkDecision decision = decide_link(c.link, environment);
        EXPECT_EQ(decision.action, c.action);
        // On a Windows host the target may come back with backslashes, so both sides are brought
        // to one form. Elsewhere the text must match exactly.
        if (c.platform == LinkPlatform::Windows)
            EXPECT_EQ(fs::path(decision.target).generic_string(),
                      fs::path(c.target).generic_string());
        else
            EXPECT_EQ(decision.target, c.target);
    }
}

TEST(LinkTarget, WindowsHonoursItsOwnPathExt) {
    // tool.custom exists and has no executable bit, so only the extension list can change the
    // answer between the two checks.
    LinkEnvironment environment{
        .platform = LinkPlatform::Windows, .pathext = ".COM;.EXE;.CUSTOM", .probe = fake_files()};
    environment.scene_folder = fs::path("C:/scenes");
    EXPECT_EQ(decide_link("tool.custom", environment).action, LinkAction::RefuseExecutable);
    environment.pathext = ".COM;.EXE";
    EXPECT_EQ(decide_link("tool.custom", environment).action, LinkAction::ConfirmFile);
}

// Windows drops trailing dots and spaces and reads a colon as the start of a stream, so the
// extension it runs by is not always the last one written.
TEST(LinkTarget, WindowsRefusesRunnableKindsHoweverTheNameIsSpelled) {
    // The probe claims that every path is an existing plain file without an executable bit. The
    // answer then depends on the spelling alone, even for names no disk would hold.
    LinkEnvironment environment{.platform = LinkPlatform::Windows,
                                .scene_folder = fs::path("C:/scenes"),
                                .probe = [](const fs::path&) {
                                    return LinkFileFacts{true, false, false};
                                }};
    // "evil.exe . ." loses its tail and is judged as .exe. With colons each part counts:
    // notes.txt:evil.exe is refused for the stream's own name, and evil.bat:stream:$DATA for the
    // file's. The last four may open: the first two end in .docx once trimmed, "exe" has no dot
    // and so no extension, and .jarvis only begins like .jar, which must match whole.
    const std::pair<const char*, LinkAction> cases[] = {
        {"tool.jar", LinkAction::RefuseExecutable},
        {"panel.CPL", LinkAction::RefuseExecutable},
        {"old.pif", LinkAction::RefuseExecutable},
        {"settings.reg", LinkAction::RefuseExecutable},
        {"deploy.appref-ms", LinkAction::RefuseExecutable},
        {"open.settingcontent-ms", LinkAction::RefuseExecutable},
        {"evil.exe.", LinkAction::RefuseExecutable},
        {"evil.exe...", LinkAction::RefuseExecutable},
        {"evil.exe . .", LinkAction::RefuseExecutable},
        {"C:/scenes/evil.exe::$DATA", LinkAction::RefuseExecutable},
        {"C:/scenes/evil.bat:stream:$DATA", LinkAction::RefuseExecutable},
        {"C:/scenes/notes.txt:evil.exe", LinkAction::RefuseExecutable},
        {"C:evil.exe", LinkAction::RefuseExecutable},
        {"C:\\scenes\\sub\\evil.exe.", LinkAction::RefuseExecutable},
        {"report.docx.", LinkAction::ConfirmFile},
        {"C:/scenes/report.docx::$DATA", LinkAction::ConfirmFile},
        {"exe", LinkAction::ConfirmFile},
        {"data.jarvis", LinkAction::ConfirmFile},
    };
    for (const auto& [link, action] : cases) {
        SCOPED_TRACE(link);
        EXPECT_EQ(decide_link(link, environment).action, action);
    }
    // Other platforms keep their own rules for such names.
    environment.platform = LinkPlatform::Linux;
    environment.scene_folder = fs::path("/scenes");
    // The same name was refused above under Windows. Here the extension does not count and the
    // probe reports no executable bit.
    EXPECT_EQ(decide_link("tool.jar", environment).action, LinkAction::ConfirmFile);
}

TEST(LinkTarget, RealFilesAreProbedOnDisk) {
    const fs::path folder = fs::temp_directory_path() / "solvane_link_target_test";
    fs::create_directories(folder);
    // The unnamed stream closes at the end of its statement, so the file is complete before it is
    // probed.
    std::ofstream(folder / "plain.txt") << "text";
    std::ofstream(folder / "tool.sh") << "#!/bin/sh\n";
    // The bit is added to the existing permissions; without the add option they would be replaced,
    // and the file would lose its read permission.
    fs::permissions(folder / "tool.sh", fs::perms::owner_exec, fs::perm_options::add);
    const LinkEnvironment environment = current_link_environment(folder);
    // The target is the full path inside the folder, although the link gave only a name.
    EXPECT_EQ(decide_link("plain.txt", environment),
              (LinkDecision{LinkAction::ConfirmFile, (folder / "plain.txt").string()}));
    EXPECT_EQ(decide_link("tool.sh", environment).action, LinkAction::RefuseExecutable);
    EXPECT_EQ(decide_link("absent.txt", environment).action, LinkAction::RefuseMissing);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace solvane
