/*
 * Checks where the program keeps its data: beside the executable, or in the user's own data
 * folder. choose_app_folder decides from values passed in, so its table can use made-up folders;
 * app_folder_for_executable looks at the real folder and its permissions.
 */
#include "core/files/app_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "support/temp_dir.h"

namespace solvane {
namespace {

TEST(ChooseAppFolder, SystemPrefixesAndUnwritableFoldersUseTheUsersDataFolder) {
    struct Case {
        const char* name;
        const char* executable_folder;
        bool writable;
        std::optional<std::string> xdg_data_home;
        const char* expected;
    };
    // Prefixes match whole path parts, so /usrdata is not under /usr, and dots are resolved first:
    // /srv/../usr/./bin counts as /usr/bin. A system prefix wins even when the folder is writable.
    // An empty or relative XDG_DATA_HOME counts as unset, which leads to .local/share under the
    // home folder.
    const Case cases[] = {
        {"installed in /usr/bin", "/usr/bin", true, std::nullopt, "/home/u/.local/share/Solvane"},
        {"root may write /usr/bin too", "/usr/bin", true, "/data", "/data/Solvane"},
        {"/usr/local", "/usr/local/bin", true, std::nullopt, "/home/u/.local/share/Solvane"},
        {"/opt", "/opt/solvane/bin", true, std::nullopt, "/home/u/.local/share/Solvane"},
        {"/usr spelled with dots", "/srv/../usr/./bin", true, std::nullopt,
         "/home/u/.local/share/Solvane"},
        {"a user's own build", "/home/u/solvane/build", true, "/data", "/home/u/solvane/build"},
        {"a folder named like a prefix", "/usrdata/bin", true, std::nullopt, "/usrdata/bin"},
        {"/optional is not /opt", "/optional/bin", true, std::nullopt, "/optional/bin"},
        {"unwritable folder", "/srv/tools", false, std::nullopt, "/home/u/.local/share/Solvane"},
        {"empty XDG_DATA_HOME", "/srv/tools", false, "", "/home/u/.local/share/Solvane"},
        {"relative XDG_DATA_HOME is ignored", "/srv/tools", false, "data",
         "/home/u/.local/share/Solvane"},
        {"XDG_DATA_HOME", "/srv/tools", false, "/home/u/xdg", "/home/u/xdg/Solvane"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(choose_app_folder({.executable_folder = c.executable_folder,
                                     .executable_folder_writable = c.writable,
                                     .xdg_data_home = c.xdg_data_home,
                                     .home = "/home/u"}),
                  std::filesystem::path(c.expected));
    }
}

TEST(AppFolderForExecutable, ReadsTheFoldersPermissions) {
    test::TempDir dir;
    const auto folder = dir.path() / "bin";
    std::filesystem::create_directories(folder);
    EXPECT_EQ(app_folder_for_executable(folder), folder);
    if (::geteuid() != 0) {  // root may write anywhere
        // Leaves read and search but takes away write, so the same folder that was chosen above
        // must now be turned down.
        std::filesystem::permissions(
            folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        EXPECT_NE(app_folder_for_executable(folder), folder);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    }
    // Only the last name is compared, since the folders above it depend on the environment of the
    // machine.
    EXPECT_EQ(app_folder_for_executable("/usr/bin").filename(), "Solvane");
}

}  // namespace
}  // namespace solvane
