#pragma once
// Replacing a small file whole, so that at every moment (a failed write, a crash, a power cut,
// another process saving the same file) its name stands for either the old file or the new one,
// never for less.
#include <sys/stat.h>

#include <functional>
#include <string>
#include <string_view>

namespace filereplace {

// The folder part of a path ("." for a bare name).
std::string folderOf(const std::string& path);

// The file that path names once its symbolic links are followed (path itself when it is no
// link). The result need not exist: a dangling link yields the name it points at. Relative
// links stay relative to the link's own folder, so no folder above the working one is needed.
std::string followLinks(const std::string& path);

// Writes a new file beside path (a name of its own, made exclusively, never through a link)
// with fill, forces it to the disk, then renames it over path and syncs the folder. like: the
// file the new one succeeds, whose permission bits it gets and whose owner and group it keeps
// as far as the process may give them; null for a first file, which gets the bits of the
// process's umask. Returns 0, or the errno of the step that failed; a failure leaves path as it
// was and no new file behind.
int replace(const std::string& path, const std::function<bool(int fd)>& fill, const struct stat* like);

// Writes all of text to fd; false (errno set) when it cannot.
bool writeAll(int fd, std::string_view text);

}  // namespace filereplace
