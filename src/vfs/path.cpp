/*
 * Builds joined, cleaned and canonical path texts by pure text passes, without asking the host
 * whether a component exists. CleanJoined is the single cleaning pass. VfsJoinPath prepares its
 * input, AbsoluteIn adds drive handling and drops a trailing '/', and the canonical forms then
 * lower the case. Member names go through a separate component splitter that can never climb above
 * the mount point, and VfsJoinMemberPath builds on that splitter.
 */
#include "vfs/path.h"

#include <tcl.h>

namespace quenlet::vfs {

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool HasDrivePrefix(std::string_view text) {
    return text.size() >= 2 && IsAsciiLetter(text[0]) && text[1] == ':';
}

// One left-to-right pass over a joined text (see VfsJoinPath).
std::string CleanJoined(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    const std::size_t n = raw.size();
    // Reading past the end yields NUL and '\' reads as '/', so lookahead needs no bounds checks
    // and both separators are cleaned alike.
    auto at = [&](std::size_t i) -> char {
        if (i >= n) return '\0';
        return raw[i] == '\\' ? '/' : raw[i];
    };
    std::size_t i = 0;
    while (i < n) {
        const char c = at(i);
        if (c == '/') {
            const char next = at(i + 1);
            if (next == '/') {
                ++i;
                continue;
            }
            // For "/a/./b", the "/." is skipped and the following '/' is kept for the next round,
            // giving "/a/b".
            if (next == '.' && (at(i + 2) == '/' || i + 2 >= n)) {
                i += 2;
                continue;
            }
            // The last component of `out` is cut at its final '/'. "/a/b/../c" gives "/a/c".
            // "/a/b/.." at the end gives "/a/", and "/.." at the root leaves out empty.
            if (next == '.' && at(i + 2) == '.' && (at(i + 3) == '/' || i + 3 >= n)) {
                const std::size_t slash = out.rfind('/');
                const bool atEnd = i + 3 >= n;
                if (slash == std::string::npos) {
                    out.clear();
                } else {
                    // At the end the separator before the removed component stays.
                    out.resize(atEnd ? slash + 1 : slash);
                }
                i += 3;
                continue;
            }
        }
        out.push_back(c);
        ++i;
    }
    // An empty result, such as one left after climbing to the root, becomes the root "/".
    if (out.empty()) out = "/";
    return out;
}

}  // namespace

std::string VfsJoinPath(std::string_view base, std::string_view relative) {
    // "c:foo" joins below the base as "foo", while "c:/foo" starts from the root.
    if (HasDrivePrefix(relative)) relative.remove_prefix(2);
    std::string raw;
    // A text that begins with a separator ignores the base. At most two leading separators are
    // stripped here, and any further doubled ones are collapsed by CleanJoined.
    if (!relative.empty() && IsSeparator(relative[0])) {
        relative.remove_prefix(1);
        if (!relative.empty() && IsSeparator(relative[0])) relative.remove_prefix(1);
        raw = "/";
    } else {
        // The base and the relative text are cleaned together in one pass, so ".." can climb into
        // the base: "/a/b" with "../c" gives "/a/c".
        raw.assign(base);
        raw.push_back('/');
    }
    raw.append(relative);
    return CleanJoined(raw);
}

std::string VfsLowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

namespace {

// Absolute and cleaned, '/' separators, no trailing '/' (the root is ""); case kept.
std::string AbsoluteIn(std::string_view path, std::string_view cwd) {
    std::string out;
    // "C:foo" gives "C:/foo". "C:" alone gives "C:/", whose trailing '/' is removed below, leaving
    // "C:".
    if (HasDrivePrefix(path)) {
        // The drive stays; what follows it is cleaned as from the drive's root.
        const std::string_view rest = path.substr(2);
        out.assign(path.substr(0, 2));
        out += CleanJoined(rest.empty() || IsSeparator(rest[0]) ? std::string(rest) : "/" + std::string(rest));
    } else if (!path.empty() && IsSeparator(path[0])) {
        out = CleanJoined(path);
    } else {
        out = VfsJoinPath(cwd, path);
    }
    for (char& c : out) {
        if (c == '\\') c = '/';
    }
    // The root "/" becomes "", and a trailing "/" left by a final ".." goes too: "/a/b/.." gives
    // "/a".
    if (!out.empty() && out.back() == '/') out.pop_back();
    return out;
}

std::string AbsoluteInTclCwd(std::string_view path) {
    // Paths that are already absolute never query Tcl's current directory.
    if ((!path.empty() && IsSeparator(path[0])) || HasDrivePrefix(path)) return AbsoluteIn(path, {});
    // Tcl_FSGetCwd hands over a reference that the caller drops.
    Tcl_Obj* cwd = Tcl_FSGetCwd(nullptr);
    // With no current directory from Tcl, the root serves as the base.
    std::string out = AbsoluteIn(path, cwd ? Tcl_GetString(cwd) : "/");
    if (cwd) Tcl_DecrRefCount(cwd);
    return out;
}

}  // namespace

std::string VfsCanonicalPathIn(std::string_view path, std::string_view cwd) {
    return VfsLowerAscii(AbsoluteIn(path, cwd));
}

std::string VfsCanonicalPath(std::string_view path) {
    return VfsLowerAscii(AbsoluteInTclCwd(path));
}

std::string VfsAbsolutePath(std::string_view path) {
    std::string out = AbsoluteInTclCwd(path);
    // The root's empty key form is turned back into "/" for the host.
    if (out.empty()) out = "/";
    return out;
}

void VfsMemberComponents(std::string_view name, std::vector<std::string_view>& parts) {
    parts.clear();
    if (HasDrivePrefix(name)) name.remove_prefix(2);
    std::size_t i = 0;
    // Using <= visits the text after the last separator. For "a\..\..\b", "a" is pushed, the first
    // ".." pops it, the second finds nothing to pop, and "b" remains.
    while (i <= name.size()) {
        std::size_t end = i;
        while (end < name.size() && !IsSeparator(name[end])) ++end;
        const std::string_view part = name.substr(i, end - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = end + 1;
    }
}

std::vector<std::string> VfsMemberComponents(std::string_view name) {
    std::vector<std::string_view> views;
    VfsMemberComponents(name, views);
    // The views are copied into owned strings, so the result outlives `name`.
    return std::vector<std::string>(views.begin(), views.end());
}

std::string VfsJoinMemberPath(std::string_view mountPoint, std::string_view name) {
    const std::vector<std::string> parts = VfsMemberComponents(name);
    // A name with no components yields "" rather than the mount point itself.
    if (parts.empty()) return {};
    std::string out(mountPoint);
    for (const std::string& part : parts) {
        out.push_back('/');
        out += part;
    }
    return out;
}

}  // namespace quenlet::vfs
