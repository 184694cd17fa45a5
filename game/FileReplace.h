#pragma once
// Replacing a small file whole, so that at every moment (a failed write, a crash, a power cut,
// another process saving the same file) its name stands for either the old file or the new one,
// never for less; and, where a new file could not stand in for the old one exactly, rewriting
// the old one in place. A rewrite leaves the whole new content (followed by old bytes until the
// cut) once its write has returned, and after a failed write the old content; but while the
// write itself runs, a reader can find the new bytes cut at the old length, for the kernel puts
// them in place before the file grows. A reader that must see a whole file either takes the
// writers' lock or checks that the content it read ends where a whole one does.
#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace filereplace {

// What a new file takes over from the file it succeeds: permission bits, owner and group, and
// the access ACL, which holds rights the bits cannot (a player named in it, a mask that keeps
// the owning group narrower than the named players).
struct Predecessor {
    struct stat st {};
    // The raw "system.posix_acl_access" attribute; empty when the file has none.
    std::string accessAcl;
};

// Describes the open file fd as a predecessor. 0, or the errno of what could not be read.
int describe(int fd, Predecessor& out);

// How closely a new file must match its predecessor.
enum class Likeness : std::uint8_t {
    // Bits and ACL exactly; owner and group where the process may give them.
    AsFarAsAllowed,
    // Everything, every name of the old file included: a file that others share through its
    // owner, group, bits or ACL must not change hands with a save.
    Exactly,
};

struct Outcome {
    // 0 when path names the new file; else the errno of the step that failed, path untouched.
    int error = 0;
    // The new file could not be made exactly like its predecessor, or could not be made or
    // renamed beside it at all: nothing was written, and rewriting the old file in place is
    // what is left.
    bool inPlaceInstead = false;
};

// Writes a new file beside path (a name of its own, made exclusively, never through a link)
// with fill, forces it to the disk, then renames it over path and syncs the folder. like: the
// file the new one succeeds, matched as likeness asks; null for a first file, made with mode
// 0666 for the umask or the folder's default ACL to narrow, as any program makes a file.
// A failure leaves path as it was and no new file behind.
Outcome replace(const std::string& path, const std::function<bool(int fd)>& fill, const Predecessor* like,
                Likeness likeness);

// Writes text over the open file fd from its start, then cuts the file to text's length and
// forces it to the disk. Between the write and the cut the file holds the whole of text
// followed by old bytes (during the write, see above). A write that fails puts back the old
// bytes it overwrote. 0, or the errno of the step that failed.
int rewrite(int fd, std::string_view text);

// Whether a file that no new file can stand in for may be rewritten in place.
enum class InPlace : std::uint8_t { Allowed, Refused };

struct Stored {
    // 0 when path holds text; else the errno of the step that failed, path untouched.
    int error = 0;
    // path names something other than a regular file, which is left as it is.
    bool notRegular = false;
    // Only a rewrite in place was left, and it was refused: nothing was written.
    bool inPlaceRefused = false;
};

// Puts text in the file at path (a link at its last name is not followed), which keeps its
// owner, group, bits, ACL and every name: through replace with Likeness::Exactly where a new
// file can stand in for it, else by rewrite where inPlace allows it. A missing file is made as a
// first one. Opened for writing first, which asks the effective user whether the file may be
// written at all: one that may not stays as it is, however its folder would let a new file
// take its place.
Stored store(const std::string& path, std::string_view text, InPlace inPlace);

// Copies every byte of the open file from, read from its start whatever its position, to to.
// 0, or the errno of the step that failed.
int copyAll(int from, int to);

// An exclusive advisory lock (flock) on a folder, held until the object goes. The folder is
// opened read-only, which works where the process may not write it. Every process that
// replaces a file in the folder through the same lock sees the others' files whole and in turn.
class FolderLock {
public:
    enum class State : std::uint8_t {
        Held,
        Busy,    // another holder kept it for the whole of the patience given
        Failed,  // the folder could not be opened or locked; error() tells why
    };

    // Tries for as long as patience, then gives up without the lock.
    FolderLock(const std::string& folder, std::chrono::milliseconds patience);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    State state() const { return state_; }
    int error() const { return error_; }

private:
    int fd_ = -1;
    State state_ = State::Failed;
    int error_ = 0;
};

}  // namespace filereplace
