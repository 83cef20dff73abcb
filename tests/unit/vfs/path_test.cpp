#include "vfs/path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quenlet::vfs;

namespace {

struct JoinCase {
    const char* base;
    const char* relative;
    const char* expected;
};

TEST(VfsJoinPath, CleansAndJoins) {
    const JoinCase cases[] = {
        {"/mnt", "a/b", "/mnt/a/b"},
        {"/mnt", "c:a", "/mnt/a"},         // drive prefix dropped
        {"/mnt", "C:\\dir\\f", "/dir/f"},  // drive, then a separator: from the root
        {"/mnt", "/x", "/x"},              // leading separator: the base is not used
        {"/mnt", "\\\\x", "/x"},           // a second separator goes too
        {"/mnt", "a\\b", "/mnt/a/b"},
        {"/mnt", "a//b", "/mnt/a/b"},
        {"/mnt", "./a/.", "/mnt/a"},
        {"/mnt/x", "..", "/mnt/"},  // ".." at the end keeps the separator
        {"/mnt/x/y", "../..", "/mnt/"},
        {"/mnt", "a/../b", "/mnt/b"},  // ".." inside the text steps back too
        {"/", "..", "/"},              // never above the root
        {"/mnt", "../../../x", "/x"},
        {"/mnt", "", "/mnt/"},              // a trailing separator remains
        {"/mnt", "a/...x", "/mnt/a/...x"},  // three dots are an ordinary name
        {"/mnt", "a/.hidden", "/mnt/a/.hidden"},
        {"", "", "/"},  // empty result is the root
    };
    for (const JoinCase& c : cases) {
        EXPECT_EQ(VfsJoinPath(c.base, c.relative), c.expected) << c.base << " + " << c.relative;
    }
}

TEST(VfsCanonicalPath, KeyForm) {
    const JoinCase cases[] = {
        // {path, cwd, expected}
        {"/Mnt/A.TXT", "/cwd", "/mnt/a.txt"},
        {"/mnt/", "/cwd", "/mnt"},
        {"/", "/cwd", ""},
        {"C:\\Setup.EXE", "/cwd", "c:/setup.exe"},
        {"\\x\\Y", "/cwd", "/x/y"},
        {"a/B", "/Work", "/work/a/b"},
        {"..", "/work/x", "/work"},
        {"./f", "/work", "/work/f"},
        {"", "/work", "/work"},
        {"/a//b/./c", "/cwd", "/a/b/c"},
        {"/m/x/../F.txt", "/cwd", "/m/f.txt"},
        {"/m/./f.txt/.", "/cwd", "/m/f.txt"},
        {"//m", "/cwd", "/m"},
        {"/m/..", "/cwd", ""},
        {"/../..", "/cwd", ""},
        {"/m/.../f", "/cwd", "/m/.../f"},
        {"C:\\a\\..\\B", "/cwd", "c:/b"},
        {"c:x/./y", "/cwd", "c:/x/y"},
        {"/Ä/B", "/cwd", "/Ä/b"},            // only ASCII letters change
    };
    for (const JoinCase& c : cases) {
        EXPECT_EQ(VfsCanonicalPathIn(c.base, c.relative), c.expected) << c.base << " in " << c.relative;
    }
}

TEST(VfsMemberComponents, NamesStayBelowTheMountPoint) {
    struct Case {
        const char* name;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a/b/c.txt", {"a", "b", "c.txt"}},
        {"/etc/passwd", {"etc", "passwd"}},
        {"\\\\server\\share", {"server", "share"}},
        {"C:\\x\\y", {"x", "y"}},
        {"c:/x", {"x"}},
        {"../../x", {"x"}},
        {"a/../../b", {"b"}},
        {"a/./b//c/", {"a", "b", "c"}},
        {"a/..", {}},
        {"..", {}},
        {"", {}},
        {"...", {"..."}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VfsMemberComponents(c.name), c.expected) << c.name;
    }
}

TEST(VfsJoinMemberPath, JoinsSafeComponents) {
    EXPECT_EQ(VfsJoinMemberPath("/mnt", "/../x/Y.txt"), "/mnt/x/Y.txt");
    EXPECT_EQ(VfsJoinMemberPath("/mnt", "d:\\..\\.."), "");
}

}  // namespace
