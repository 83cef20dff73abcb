// How the raw bytes of a ZIP member name are read.
#pragma once

#include <string_view>

namespace quenlet::zvfs {

enum class NameEncoding { Utf8, Latin1 };

// Whether the bytes are well-formed UTF-8: no stray continuation bytes, no overlong forms
// (C0 80 is not a NUL), no surrogates, nothing above U+10FFFF, no sequence cut short.
bool IsValidUtf8(std::string_view bytes);

// The encoding a name is read in. A name flagged UTF-8 (general-purpose bit 11) is UTF-8;
// so is an unflagged name whose bytes are valid UTF-8 (Info-ZIP on Unix writes UTF-8
// names without the flag); anything else is ISO 8859-1, in which every byte string is a
// name. The flag therefore changes nothing: a flagged name that is not valid UTF-8 cannot
// be read as UTF-8 either, and is read as ISO 8859-1 so that it can still be typed.
NameEncoding MemberNameEncoding(std::string_view raw);

// The name up to its first NUL byte: C strings (and Tcl's paths) end there.
std::string_view CutAtNul(std::string_view raw);

}  // namespace quenlet::zvfs
