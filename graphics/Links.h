#pragma once
// Reaching a file of the working directory through symbolic links that another user of a shared
// folder may have put there: the program's logs and the game's table live where several players
// may write.
#include <string>

namespace ol {

// The folder part of a path ("." for a bare name).
std::string FolderOf(const std::string& path);

// Where a path leads.
struct ResolvedPath {
    // The path with no link left in it; its last name need not exist (a first file behind a
    // link). Relative links stay relative to their own folder, so no folder above the working
    // one is needed. Empty when the resolution stopped.
    std::string path;
    // The link that was not followed, as reached from path; empty when none was refused.
    std::string refusedLink;
    // 0, or the errno of a step that failed (ELOOP past 40 links).
    int error = 0;
};

// Follows the symbolic links of path one hop at a time, at every name along the way. A link is
// followed only when it belongs to the effective user or to the owner of the folder that holds
// it: the kernel's rule for links in sticky folders, here in every folder and for root too, since
// a folder that several players may write need not be sticky, and a link that another of them
// planted must not send a file of this player's where the planter wants it.
ResolvedPath ResolveLinks(const std::string& path);

// Why a link is not followed, for a log line.
std::string RefusedLinkReason(const std::string& link);

}  // namespace ol
