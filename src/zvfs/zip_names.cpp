/*
 * Classifies the raw bytes of member names: a byte-by-byte UTF-8 check chooses between UTF-8 and
 * ISO 8859-1, and names are cut at their first NUL.
 */
#include "zvfs/zip_names.h"

#include <cstdint>

namespace quenlet::zvfs {

bool IsValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t code = 0, least = 0;
        // The lead byte's high bits give the sequence length and its low bits start the code
        // point; `least` is the smallest value a sequence of that length may encode.
        if ((lead & 0xE0) == 0xC0) {
            length = 2, code = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, code = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, code = lead & 0x07, least = 0x10000;
        } else {
            return false;  // a continuation byte, or a lead byte of no form
        }
        // A sequence cut off by the end of the string fails here, before any byte past the end is
        // read.
        if (n - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = code << 6 | (next & 0x3F);
        }
        // Overlong forms fail the `least` test: C0 80 decodes to 0, below 0x80.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

NameEncoding MemberNameEncoding(std::string_view raw) {
    return IsValidUtf8(raw) ? NameEncoding::Utf8 : NameEncoding::Latin1;
}

std::string_view CutAtNul(std::string_view raw) {
    const std::size_t nul = raw.find('\0');
    return nul == std::string_view::npos ? raw : raw.substr(0, nul);
}

}  // namespace quenlet::zvfs
