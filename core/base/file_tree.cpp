#include "base/file_tree.hpp"

#include <dirent.h>
#include <fcntl.h>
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

Error system_error_text(int err) { return Error{words::system_failure(err), err}; }

Identity identity_of(const struct stat& status) { return Identity{status.st_dev, status.st_ino}; }

struct TreeWalk {
    TreeIdentities tree;

    // The names in the folder held at `folder`, "." and ".." left out; the walk stops at
    // its bound of names.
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
            if (tree.visited == kTreeNames) {
                tree.whole = false;
                break;
            }
            ++tree.visited;
            out.emplace_back(name);
        }
        ::closedir(dir);
        return out;
    }

    // What a link leads to, by identity only: it is never read, so that a link to "/"
    // neither walks the disk nor makes every folder the tree's.
    void link_target(int fd, const std::string& name) {
        struct stat to {};
        if (::fstatat(fd, name.c_str(), &to, 0) != 0) return;  // leads nowhere
        if (S_ISREG(to.st_mode)) tree.files.insert(identity_of(to));
        if (S_ISDIR(to.st_mode) && !tree.folders.contains(identity_of(to))) tree.linked.insert(identity_of(to));
    }

    Status folder(int fd, int depth) {
        struct stat self {};
        if (::fstat(fd, &self) != 0) return system_error_text(errno);
        if (!tree.folders.insert(identity_of(self)).second) return {};  // reached before
        tree.linked.erase(identity_of(self));
        if (depth > kTreeDepth) {
            tree.whole = false;
            return {};
        }
        KRV_TRY(const std::vector<std::string> names, names_in(fd));
        for (const std::string& name : names) {
            struct stat at {};
            // A name gone meanwhile is no part of the tree.
            if (::fstatat(fd, name.c_str(), &at, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (S_ISLNK(at.st_mode)) {
                link_target(fd, name);
            } else if (S_ISREG(at.st_mode)) {
                tree.files.insert(identity_of(at));
            } else if (S_ISDIR(at.st_mode)) {
                const Descriptor below(
                    ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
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
    TreeWalk walk{.tree = {}};
    KRV_CHECK(walk.folder(top.get(), 0));
    return std::move(walk.tree);
}

Result<bool> folder_in_tree(int folder, const TreeIdentities& tree) {
    struct stat at {};
    if (::fstat(folder, &at) != 0) return system_error_text(errno);
    if (tree.linked.contains(identity_of(at))) return true;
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
