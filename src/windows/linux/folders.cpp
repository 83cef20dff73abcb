// Special folders on Linux: each folder number maps to its freedesktop.org (XDG) or
// filesystem-hierarchy equivalent. The table below is the whole mapping; a folder that
// is not in it (virtual folders such as DRIVES, PRINTERS or BITBUCKET, and folders with
// no Linux counterpart) has no path, and getFolder answers with an empty text.
//
//   Word(s)                         Linux folder
//   DESKTOP, DESKTOPDIRECTORY       XDG user dir DESKTOP     (default ~/Desktop)
//   PERSONAL, MYDOCUMENTS           XDG user dir DOCUMENTS   (default ~/Documents)
//   MYMUSIC                         XDG user dir MUSIC       (default ~/Music)
//   MYPICTURES                      XDG user dir PICTURES    (default ~/Pictures)
//   MYVIDEO                         XDG user dir VIDEOS      (default ~/Videos)
//   TEMPLATES                       XDG user dir TEMPLATES   (default ~/Templates)
//   APPDATA                         $XDG_CONFIG_HOME         (default ~/.config)
//   LOCAL_APPDATA                   $XDG_DATA_HOME           (default ~/.local/share)
//   INTERNET_CACHE                  $XDG_CACHE_HOME          (default ~/.cache)
//   STARTMENU, PROGRAMS             $XDG_DATA_HOME/applications
//   STARTUP                         $XDG_CONFIG_HOME/autostart
//   COMMON_STARTMENU, COMMON_PROGRAMS  /usr/share/applications
//   COMMON_STARTUP                  /etc/xdg/autostart
//   COMMON_APPDATA                  /var/lib
//   PROFILE                         $HOME
//   PROGRAM_FILES, PROGRAM_FILESX86 /opt
//   WINDOWS                         /usr
//   SYSTEM                          /usr/lib
//   FONTS                           /usr/share/fonts
//   RESOURCES                       /usr/share/themes
//
// XDG user dirs come from $XDG_CONFIG_HOME/user-dirs.dirs, else from the environment
// variable XDG_<NAME>_DIR, else the default; base directories from their environment
// variable when it holds an absolute path, else the default under the home directory.
// Paths are given whether or not the folder exists yet.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "windows/linux/native_text.h"
#include "windows/platform.h"

namespace quenlet::windows::platform {
namespace {

enum class Source { UserDir, BaseDir, Home, Fixed };

struct FolderMapping {
    int csidl;
    Source source;
    const char* name;      // user-dir key, base-dir variable, or fixed path
    const char* fallback;  // default below the home directory (user and base dirs)
    const char* suffix;    // appended below a base dir
};

constexpr FolderMapping kFolderMap[] = {
    {0, Source::UserDir, "DESKTOP", "Desktop", ""},                           // DESKTOP
    {2, Source::BaseDir, "XDG_DATA_HOME", ".local/share", "/applications"},   // PROGRAMS
    {5, Source::UserDir, "DOCUMENTS", "Documents", ""},                       // PERSONAL
    {7, Source::BaseDir, "XDG_CONFIG_HOME", ".config", "/autostart"},         // STARTUP
    {11, Source::BaseDir, "XDG_DATA_HOME", ".local/share", "/applications"},  // STARTMENU
    {12, Source::UserDir, "DOCUMENTS", "Documents", ""},                      // MYDOCUMENTS
    {13, Source::UserDir, "MUSIC", "Music", ""},                              // MYMUSIC
    {14, Source::UserDir, "VIDEOS", "Videos", ""},                            // MYVIDEO
    {16, Source::UserDir, "DESKTOP", "Desktop", ""},                          // DESKTOPDIRECTORY
    {20, Source::Fixed, "/usr/share/fonts", "", ""},                          // FONTS
    {21, Source::UserDir, "TEMPLATES", "Templates", ""},                      // TEMPLATES
    {22, Source::Fixed, "/usr/share/applications", "", ""},                   // COMMON_STARTMENU
    {23, Source::Fixed, "/usr/share/applications", "", ""},                   // COMMON_PROGRAMS
    {24, Source::Fixed, "/etc/xdg/autostart", "", ""},                        // COMMON_STARTUP
    {26, Source::BaseDir, "XDG_CONFIG_HOME", ".config", ""},                  // APPDATA
    {28, Source::BaseDir, "XDG_DATA_HOME", ".local/share", ""},               // LOCAL_APPDATA
    {32, Source::BaseDir, "XDG_CACHE_HOME", ".cache", ""},                    // INTERNET_CACHE
    {35, Source::Fixed, "/var/lib", "", ""},                                  // COMMON_APPDATA
    {36, Source::Fixed, "/usr", "", ""},                                      // WINDOWS
    {37, Source::Fixed, "/usr/lib", "", ""},                                  // SYSTEM
    {38, Source::Fixed, "/opt", "", ""},                                      // PROGRAM_FILES
    {39, Source::UserDir, "PICTURES", "Pictures", ""},                        // MYPICTURES
    {40, Source::Home, "", "", ""},                                           // PROFILE
    {42, Source::Fixed, "/opt", "", ""},                                      // PROGRAM_FILESX86
    {56, Source::Fixed, "/usr/share/themes", "", ""},                         // RESOURCES
};

std::string HomeDirectory() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return "/";
}

std::string BaseDirectory(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') return value;
    return HomeDirectory() + "/" + fallback;
}

// The value of XDG_<key>_DIR in user-dirs.dirs: "$HOME/..." or an absolute path, in
// double quotes, with shell backslash escapes.
std::optional<std::string> UserDirFromFile(const std::string& key) {
    std::ifstream in(BaseDirectory("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs");
    const std::string prefix = "XDG_" + key + "_DIR=\"";
    std::optional<std::string> found;
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, prefix.size(), prefix) != 0) continue;
        std::string value;
        for (std::size_t i = prefix.size(); i < line.size() && line[i] != '"'; ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) ++i;
            value.push_back(line[i]);
        }
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
            found = HomeDirectory() + value.substr(5);
        } else if (!value.empty() && value[0] == '/') {
            found = value;
        }
    }
    return found;
}

std::string UserDirectory(const char* key, const char* fallback) {
    if (auto fromFile = UserDirFromFile(key)) return *fromFile;
    const std::string variable = std::string("XDG_") + key + "_DIR";
    const char* value = std::getenv(variable.c_str());
    if (value && value[0] == '/') return value;
    return HomeDirectory() + "/" + fallback;
}

// The path of the folder, however long.
std::optional<std::string> FolderPath(int csidl) {
    for (const FolderMapping& m : kFolderMap) {
        if (m.csidl != csidl) continue;
        switch (m.source) {
            case Source::UserDir:
                return linux_layer::FromNative(UserDirectory(m.name, m.fallback));
            case Source::BaseDir:
                return linux_layer::FromNative(BaseDirectory(m.name, m.fallback) + m.suffix);
            case Source::Home:
                return linux_layer::FromNative(HomeDirectory());
            case Source::Fixed:
                return std::string(m.name);
        }
    }
    return std::nullopt;
}

// The longest folder path the shell hands back, terminating NUL included (MAX_PATH).
constexpr std::size_t kMaxPath = 260;

}  // namespace

std::optional<std::string> SpecialFolderPath(int csidl) {
    auto path = FolderPath(csidl);
    // A path that does not fit the shell's buffer is no path.
    if (path && path->size() >= kMaxPath) return std::nullopt;
    return path;
}

}  // namespace quenlet::windows::platform
