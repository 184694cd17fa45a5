#include "Links.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>
#include <vector>

namespace ol {

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

namespace {

// Names of path, first to last; empty ones and "." dropped.
std::vector<std::string> namesOf(const std::string& path) {
    std::vector<std::string> names;
    std::size_t from = 0;
    while (from <= path.size()) {
        const std::size_t slash = std::min(path.find('/', from), path.size());
        std::string name = path.substr(from, slash - from);
        if (!name.empty() && name != ".") names.push_back(std::move(name));
        from = slash + 1;
    }
    return names;
}

std::string joined(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder == "/" ? folder + name : folder + "/" + name;
}

}  // namespace

ResolvedPath ResolveLinks(const std::string& path) {
    // What is left to walk, its next name last; and the part walked, which holds no link.
    std::vector<std::string> left = namesOf(path);
    std::reverse(left.begin(), left.end());
    std::string walked = !path.empty() && path[0] == '/' ? "/" : "";
    // As many hops as the kernel itself follows.
    int hops = 0;
    while (!left.empty()) {
        const std::string at = joined(walked, left.back());
        left.pop_back();
        struct stat link {};
        // A name that is missing, or no link, is walked as it is: the open that follows tells
        // what it is, and a missing last name is a first file.
        if (lstat(at.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
            walked = at;
            continue;
        }
        struct stat folder {};
        if (stat(walked.empty() ? "." : walked.c_str(), &folder) != 0) return ResolvedPath{{}, {}, errno};
        if (link.st_uid != geteuid() && link.st_uid != folder.st_uid) return ResolvedPath{{}, at, 0};
        if (++hops > 40) return ResolvedPath{{}, {}, ELOOP};
        char target[PATH_MAX];
        const ssize_t n = readlink(at.c_str(), target, sizeof target);
        if (n < 0) return ResolvedPath{{}, {}, errno};
        if (static_cast<std::size_t>(n) >= sizeof target) return ResolvedPath{{}, {}, ENAMETOOLONG};
        const std::string next(target, static_cast<std::size_t>(n));
        if (!next.empty() && next[0] == '/') walked = "/";
        std::vector<std::string> names = namesOf(next);
        left.insert(left.end(), names.rbegin(), names.rend());
    }
    return ResolvedPath{walked.empty() ? std::string(".") : walked, {}, 0};
}

std::string RefusedLinkReason(const std::string& link) {
    return "the link " + link + " belongs neither to this player nor to its folder's owner";
}

}  // namespace ol
