#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace solvane::test {

// Takes away the right to create entries in a folder, from root too (through the immutable
// attribute, where the file system has one), until destroyed.
class ReadOnlyFolder {
  public:
    explicit ReadOnlyFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
        std::filesystem::permissions(
            folder_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        if (writable())
            immutable_ =
                std::system(("chattr +i '" + folder_.string() + "' 2>/dev/null").c_str()) == 0;
    }
    ~ReadOnlyFolder() {
        if (immutable_) (void)std::system(("chattr -i '" + folder_.string() + "'").c_str());
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    [[nodiscard]] bool writable() const {
        std::error_code ec;
        const bool made = std::filesystem::create_directory(folder_ / "probe", ec);
        if (made) std::filesystem::remove(folder_ / "probe", ec);
        return made;
    }

  private:
    std::filesystem::path folder_;
    bool immutable_ = false;
};

}  // namespace solvane::test
