// The special-folder words of getFolder with their CSIDL numbers, in table order. The
// first 30 are all an older shell (before 5.0) knows.
#pragma once

#include <array>

namespace quenlet::windows {

struct FolderWord {
    const char* word;  // first member: the table is searched with Tcl_GetIndexFromObjStruct
    int csidl;
};

inline constexpr int kOldShellFolderCount = 30;

// 57 words and a terminating entry.
inline constexpr std::array<FolderWord, 58> kFolderWords = {{
    {"DESKTOP", 0},
    {"INTERNET", 1},
    {"PROGRAMS", 2},
    {"CONTROLS", 3},
    {"PRINTERS", 4},
    {"PERSONAL", 5},
    {"FAVORITES", 6},
    {"STARTUP", 7},
    {"RECENT", 8},
    {"SENDTO", 9},
    {"BITBUCKET", 10},
    {"STARTMENU", 11},
    {"DESKTOPDIRECTORY", 16},
    {"DRIVES", 17},
    {"NETWORK", 18},
    {"NETHOOD", 19},
    {"FONTS", 20},
    {"TEMPLATES", 21},
    {"COMMON_STARTMENU", 22},
    {"COMMON_PROGRAMS", 23},
    {"COMMON_STARTUP", 24},
    {"COMMON_DESKTOPDIRECTORY", 25},
    {"APPDATA", 26},
    {"PRINTHOOD", 27},
    {"ALTSTARTUP", 29},
    {"COMMON_ALTSTARTUP", 30},
    {"COMMON_FAVORITES", 31},
    {"INTERNET_CACHE", 32},
    {"COOKIES", 33},
    {"HISTORY", 34},
    {"MYDOCUMENTS", 12},
    {"MYMUSIC", 13},
    {"MYVIDEO", 14},
    {"LOCAL_APPDATA", 28},
    {"COMMON_APPDATA", 35},
    {"WINDOWS", 36},
    {"SYSTEM", 37},
    {"PROGRAM_FILES", 38},
    {"MYPICTURES", 39},
    {"PROFILE", 40},
    {"SYSTEMX86", 41},
    {"PROGRAM_FILESX86", 42},
    {"PROGRAM_FILES_COMMON", 43},
    {"PROGRAM_FILES_COMMONX86", 44},
    {"COMMON_TEMPLATES", 45},
    {"COMMON_DOCUMENTS", 46},
    {"COMMON_ADMINTOOLS", 47},
    {"ADMINTOOLS", 48},
    {"CONNECTIONS", 49},
    {"COMMON_MUSIC", 53},
    {"COMMON_PICTURES", 54},
    {"COMMON_VIDEO", 55},
    {"RESOURCES", 56},
    {"RESOURCES_LOCALIZED", 57},
    {"COMMON_OEM_LINKS", 58},
    {"CDBURN_AREA", 59},
    {"COMPUTERSNEARME", 61},
    {nullptr, 0},
}};

// The words an older shell knows: the first 30 and a terminating entry.
inline constexpr std::array<FolderWord, kOldShellFolderCount + 1> kOldShellFolderWords = [] {
    std::array<FolderWord, kOldShellFolderCount + 1> words{};
    for (int i = 0; i < kOldShellFolderCount; ++i) words[i] = kFolderWords[i];
    words[kOldShellFolderCount] = {nullptr, 0};
    return words;
}();

}  // namespace quenlet::windows
