/*
 * Checks the attribute-table helpers: VfsAttributeNames lists a table's names in order and keeps
 * its terminating null, and VfsGetAttribute calls the getter at an index for an entry, failing for
 * indexes outside the table.
 */
#include "vfs/attributes.h"

#include <gtest/gtest.h>

#include <string>

using namespace quenlet::vfs;

namespace {

class Attributes : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Tcl_FindExecutable(nullptr); }

    // The text of attribute `index`, or "error".
    std::string Get(const VfsAttribute* table, int index) {
        Tcl_Obj* value = nullptr;
        if (VfsGetAttribute(table, index, entry, &value) != TCL_OK) return "error";
        // Counting the value once and releasing it after its text is copied frees an object that
        // nothing else holds.
        Tcl_IncrRefCount(value);
        std::string text = Tcl_GetString(value);
        Tcl_DecrRefCount(value);
        return text;
    }

    VfsMount mount;
    VfsEntry entry;
};

Tcl_Obj* Own(const VfsEntry&) {
    return Tcl_NewStringObj("own", -1);
}

// Library getters and the test's own Own share one table; the null pair ends it and is where the
// walk stops.
const VfsAttribute kTable[] = {
    {"-archive", VfsArchiveAttribute},
    {"-own", Own},
    {"-compressedsize", VfsStoredSizeAttribute},
    {"-mount", VfsMountAttribute},
    {"-offset", VfsOffsetAttribute},
    {"-uncompressedsize", VfsUncompressedSizeAttribute},
    {nullptr, nullptr},
};

}  // namespace

TEST_F(Attributes, NamesInTableOrderEndedByNull) {
    const std::vector<const char*> names = VfsAttributeNames(kTable);
    // Six names plus the terminating nullptr.
    ASSERT_EQ(names.size(), 7u);
    EXPECT_STREQ(names[0], "-archive");
    EXPECT_STREQ(names[1], "-own");
    EXPECT_STREQ(names[5], "-uncompressedsize");
    EXPECT_EQ(names[6], nullptr);
}

TEST_F(Attributes, ValuesByIndexSizesInFull) {
    mount.archivePath = "/tmp/a.zip";
    mount.mountPoint = "/m";
    entry.mount = &mount;
    entry.storedSize = 3221225473;        // above 2^31
    entry.offset = 4294967305;            // above 2^32
    entry.uncompressedSize = 5368709120;  // five GiB
    EXPECT_EQ(Get(kTable, 0), "/tmp/a.zip");
    EXPECT_EQ(Get(kTable, 1), "own");
    // The stored size, offset and uncompressed size print in full, with no 32-bit truncation.
    EXPECT_EQ(Get(kTable, 2), "3221225473");
    EXPECT_EQ(Get(kTable, 3), "/m");
    EXPECT_EQ(Get(kTable, 4), "4294967305");
    EXPECT_EQ(Get(kTable, 5), "5368709120");
    EXPECT_EQ(Get(kTable, 6), "error");   // past the end
    EXPECT_EQ(Get(kTable, 60), "error");  // far past it: the walk stops at the null name
    EXPECT_EQ(Get(kTable, -1), "error");
    entry.mount = nullptr;
}
