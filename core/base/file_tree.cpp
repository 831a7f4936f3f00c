#include "base/file_tree.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "base/failure_words.hpp"
#include "base/file_descriptor.hpp"

namespace korvelin::files {
namespace {

namespace fs = std::filesystem;

constexpr int kTreeDepth = 64;

Error system_error_text(int err) { return Error{words::system_failure(err), err}; }

Identity identity_of(const struct stat& status) { return Identity{status.st_dev, status.st_ino}; }

struct TreeWalk {
    const fs::path& root;
    TreeIdentities tree;
    std::size_t names = 0;

    Error too_large() const {
        return Error{::fmt::format("{} — папка данных слишком велика или глубока, чтобы её проверить", root.string()),
                     0};
    }

    // The names in the folder held at `folder`, "." and ".." left out.
    Result<std::vector<std::string>> names_in(int folder) {
        const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (listed < 0) return system_error_text(errno);
        DIR* dir = ::fdopendir(listed);
        if (dir == nullptr) {
            const int err = errno;
            ::close(listed);
            return system_error_text(err);
        }
        std::vector<std::string> out;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            if (++names > kTreeNames) break;
            out.emplace_back(name);
        }
        ::closedir(dir);
        if (names > kTreeNames) return too_large();
        return out;
    }

    Status folder(int fd, int depth) {
        struct stat self {};
        if (::fstat(fd, &self) != 0) return system_error_text(errno);
        if (!tree.folders.insert(identity_of(self)).second) return {};  // reached before
        if (depth > kTreeDepth) return too_large();
        KRV_TRY(const std::vector<std::string> names, names_in(fd));
        for (const std::string& name : names) {
            struct stat at {};
            // A link is taken for what it leads to; one that leads nowhere, or a name
            // gone meanwhile, is no part of the tree.
            if (::fstatat(fd, name.c_str(), &at, 0) != 0) continue;
            if (S_ISREG(at.st_mode)) {
                tree.files.insert(identity_of(at));
            } else if (S_ISDIR(at.st_mode)) {
                const Descriptor below(::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
                if (!below.valid()) {
                    // Still counted when it cannot be read: it is the tree's all the same.
                    tree.folders.insert(identity_of(at));
                    continue;
                }
                KRV_CHECK(folder(below.get(), depth + 1));
            }
        }
        return {};
    }
};

}  // namespace

Result<TreeIdentities> read_tree(const fs::path& root) {
    const Descriptor top(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
    if (!top.valid()) {
        const int err = errno;
        if (err == ENOENT) return TreeIdentities{};
        return system_error_text(err);
    }
    TreeWalk walk{.root = root, .tree = {}, .names = 0};
    KRV_CHECK(walk.folder(top.get(), 0));
    return std::move(walk.tree);
}

Result<bool> folder_in_tree(int folder, const TreeIdentities& tree) {
    struct stat at {};
    if (::fstat(folder, &at) != 0) return system_error_text(errno);
    std::optional<Descriptor> current;  // the folder `at` describes, once above `folder`
    // Far deeper than any real path: only a bound on a walk that could not end.
    for (int depth = 0; depth < 4096; ++depth) {
        if (tree.folders.contains(identity_of(at))) return true;
        Descriptor up(::openat(current ? current->get() : folder, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!up.valid()) return system_error_text(errno);
        struct stat above {};
        if (::fstat(up.get(), &above) != 0) return system_error_text(errno);
        if (above.st_dev == at.st_dev && above.st_ino == at.st_ino) return false;  // "/": its ".." is itself
        at = above;
        current.emplace(std::move(up));
    }
    return system_error_text(ELOOP);
}

}  // namespace korvelin::files
