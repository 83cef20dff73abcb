// Path texts of the archive file systems: the joiner, the canonical key form, and the
// safe placement of archive member names below a mount point.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quenlet::vfs {

// Joins a relative text to a base directory and cleans the result: '\' becomes '/',
// doubled separators and "." components go, ".." steps back one component (never above
// the root). A drive prefix ("c:") on the relative text is dropped; a relative text that
// starts with a separator is taken from the root instead of the base. A ".." at the very
// end leaves a trailing '/'; an empty result is "/".
std::string VfsJoinPath(std::string_view base, std::string_view relative);

// The key form of the readers' tables: absolute (a relative path is joined to the
// current directory), cleaned as VfsJoinPath cleans ("//", "." and ".." resolved as
// names, as Tcl's own normalisation does: entries are never links), ASCII lower case,
// '/' separators, no trailing '/'. VfsCanonicalPath asks Tcl for the current directory;
// VfsCanonicalPathIn takes it as an argument.
std::string VfsCanonicalPath(std::string_view path);
std::string VfsCanonicalPathIn(std::string_view path, std::string_view cwd);

// The same path with its case kept, the root as "/": the name the host system knows it by.
std::string VfsAbsolutePath(std::string_view path);

// ASCII letters A-Z lowered, everything else unchanged.
std::string VfsLowerAscii(std::string_view text);

// The components of an archive member name, made safe for placing below a mount point:
// a drive prefix and leading separators are dropped, '\' separates like '/', empty and
// "." components vanish, ".." removes the previous component and never climbs above the
// mount point. An empty result means the name names the mount point itself.
std::vector<std::string> VfsMemberComponents(std::string_view name);
// The same, as views into `name`, into `out` (cleared first).
void VfsMemberComponents(std::string_view name, std::vector<std::string_view>& out);

// The mount point joined with the safe components of a member name ("" when none remain).
std::string VfsJoinMemberPath(std::string_view mountPoint, std::string_view name);

}  // namespace quenlet::vfs
