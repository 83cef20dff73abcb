// quenlet::Windows::createShortcut shortcutPath ?option value ...?
#include <string>
#include <string_view>

#include "windows/commands.h"
#include "windows/platform.h"
#include "windows/shell_version.h"

namespace quenlet::windows {
namespace {

// The order matches kOptions, because Tcl_GetIndexFromObj returns a position in that array.
enum Option { kArguments, kDescription, kIcon, kObjectPath, kShowCommand, kWorkingDirectory };
const char* const kOptions[] = {"-arguments",   "-description",      "-icon", "-objectpath",
                                "-showcommand", "-workingdirectory", nullptr};

// Words of -showcommand and the show commands they stand for (SW_HIDE,
// SW_SHOWMAXIMIZED, SW_SHOWMINNOACTIVE, SW_SHOWNORMAL).
const char* const kShowWords[] = {"hidden", "maximized", "minimized", "normal", nullptr};
// These are indexed by the position found in kShowWords, so the two arrays must keep the same
// order.
constexpr int kShowCommands[] = {0, 3, 7, 1};

// The longest option value accepted, in bytes.
constexpr int kMaxValueBytes = 8190;

// This is the byte-array form of the value, so a character beyond one byte is cut to its low byte.
// The view stays valid only while `obj` keeps that representation.
std::string_view ByteText(Tcl_Obj* obj) {
    int length = 0;
    unsigned char* bytes = Tcl_GetByteArrayFromObj(obj, &length);
    return {reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length)};
}

// The text as the shell reads it: a C string, ending at its first NUL.
std::string_view UpToNul(std::string_view text) {
    // Without a NUL, find gives npos and the whole text is kept.
    return text.substr(0, text.find('\0'));
}

void SetMessage(Tcl_Interp* interp, std::string_view a, std::string_view b = {}, std::string_view c = {},
                std::string_view d = {}) {
    std::string message;
    message.append(a).append(b).append(c).append(d);
    Tcl_SetObjResult(interp, Tcl_NewStringObj(message.data(), static_cast<int>(message.size())));
}

// Applies one option (and its value) to the link; returns TCL_OK or TCL_ERROR with
// the message set. *next becomes the index of the argument after those used.
int ApplyOption(Tcl_Interp* interp, ShellLink& link, LinkInterface which, int objc, Tcl_Obj* const objv[],
                int index, int* next) {
    int option = 0;
    // Flag 0 accepts unique abbreviations, so `word` below is the text as typed, for example
    // "-desc", in messages.
    if (Tcl_GetIndexFromObj(interp, objv[index], kOptions, "option", 0, &option) != TCL_OK) return TCL_ERROR;
    const char* word = Tcl_GetString(objv[index]);
    if (index + 1 >= objc) {
        SetMessage(interp, word, " option must be followed by an argument");
        return TCL_ERROR;
    }
    Tcl_Obj* valueObj = objv[index + 1];
    std::string_view bytes = ByteText(valueObj);
    // The limit applies to the full byte length before the NUL cut, so a long value is rejected
    // even if its text before the NUL is short.
    if (bytes.size() > kMaxValueBytes) {
        SetMessage(interp, word, " value too large");
        return TCL_ERROR;
    }
    bytes = UpToNul(bytes);
    // The Unicode interface gets the ANSI bytes converted to UTF-16, and the ANSI interface gets
    // the bytes themselves.
    LinkText value = which == LinkInterface::Unicode ? LinkText(platform::AnsiToUtf16(bytes))
                                                     : LinkText(std::string(bytes));
    *next = index + 2;
    bool applied = false;
    switch (static_cast<Option>(option)) {
        case kArguments:
            applied = link.SetArguments(value);
            break;
        case kDescription:
            applied = link.SetDescription(value);
            break;
        case kIcon: {
            // -icon needs a third word, the icon index, after its path.
            if (index + 2 >= objc) {
                SetMessage(interp, "-icon option must have iconPath and iconIndex");
                return TCL_ERROR;
            }
            int iconIndex = 0;
            // For a non-integer index, Tcl's own message is left in the result.
            if (Tcl_GetIntFromObj(interp, objv[index + 2], &iconIndex) != TCL_OK) return TCL_ERROR;
            *next = index + 3;
            applied = link.SetIconLocation(value, iconIndex);
            break;
        }
        case kObjectPath:
            applied = link.SetPath(value);
            break;
        case kShowCommand: {
            int show = 0;
            // This is parsed from the original value object, so unique abbreviations such as "max"
            // are accepted.
            if (Tcl_GetIndexFromObj(interp, valueObj, kShowWords, "showcommand", 0, &show) != TCL_OK) {
                return TCL_ERROR;
            }
            applied = link.SetShowCmd(kShowCommands[show]);
            break;
        }
        case kWorkingDirectory:
            applied = link.SetWorkingDirectory(value);
            break;
    }
    // The message shows the whole value as given, not the NUL-cut text that was applied.
    if (!applied) {
        SetMessage(interp, "failed to set ", word, " option to ", Tcl_GetString(valueObj));
        return TCL_ERROR;
    }
    return TCL_OK;
}

}  // namespace

int CreateShortcutCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    // The shell version is read before the argument count is checked.
    std::uint32_t shellVersion = CachedShellVersion(ProcessShellVersions().createShortcut);
    if (objc < 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "shortcutPath ?options?");
        return TCL_ERROR;
    }
    // Shell version 5 or later uses the Unicode link interface, and any earlier version uses the
    // ANSI one.
    LinkInterface which = shellVersion >= kShellVersion5 ? LinkInterface::Unicode : LinkInterface::Ansi;
    std::unique_ptr<ShellLink> link = platform::CreateShellLink(which);
    if (!link) {
        SetMessage(interp, "failed to create COM instance");
        return TCL_ERROR;
    }
    // The shortcut path is always cut at its first NUL and converted from ANSI bytes, whichever
    // interface is in use.
    std::u16string shortcutPath = platform::AnsiToUtf16(UpToNul(ByteText(objv[1])));
    // ApplyOption advances `index` by two or three words. For "-icon x.ico 2 -description d", the
    // index goes from 2 to 5 to 7.
    for (int index = 2; index < objc;) {
        if (ApplyOption(interp, *link, which, objc, objv, index, &index) != TCL_OK) return TCL_ERROR;
    }
    // The link has to be prepared for saving before Save is called.
    if (!link->PrepareSave()) {
        SetMessage(interp, "failed to query file interface");
        return TCL_ERROR;
    }
    // An empty string means the save succeeded, and any other text describes the failure.
    std::string failure = link->Save(shortcutPath);
    if (!failure.empty()) {
        SetMessage(interp, "failed to save shortcut \"", Tcl_GetString(objv[1]), "\": ", failure);
        return TCL_ERROR;
    }
    // On success the command's result is empty.
    Tcl_ResetResult(interp);
    return TCL_OK;
}

}  // namespace quenlet::windows
