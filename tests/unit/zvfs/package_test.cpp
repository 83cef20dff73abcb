/*
 * Checks that package initialization succeeds and provides zvfs 1.0 in both an ordinary and a safe
 * Tcl interpreter, while the mount and unmount commands exist only in the ordinary one.
 * OwnedInterp deletes each interpreter at scope end, and HasCommand asks Tcl whether a name
 * resolves to a command.
 */
#include <gtest/gtest.h>
#include <tcl.h>

#include "zvfs/zvfs.h"

namespace {

bool HasCommand(Tcl_Interp* interp, const char* name) {
    Tcl_CmdInfo info;
    return Tcl_GetCommandInfo(interp, name, &info) != 0;
}

struct OwnedInterp {
    OwnedInterp() : interp(Tcl_CreateInterp()) {}
    ~OwnedInterp() { Tcl_DeleteInterp(interp); }
    Tcl_Interp* interp;
};

}  // namespace

TEST(ZvfsPackage, CommandsOnlyOutsideSafeInterpreters) {
    // Initializes Tcl's library-wide state before any interpreter is created.
    Tcl_FindExecutable(nullptr);
    OwnedInterp normal, safe;
    ASSERT_EQ(Tcl_MakeSafe(safe.interp), TCL_OK);
    for (OwnedInterp* i : {&normal, &safe}) {
        EXPECT_EQ(Zvfs_PackageInit(i->interp), TCL_OK);
        const char* version = Tcl_PkgPresent(i->interp, "zvfs", nullptr, 0);
        ASSERT_NE(version, nullptr);
        EXPECT_STREQ(version, "1.0");
    }
    EXPECT_TRUE(HasCommand(normal.interp, "zvfs::mount"));
    EXPECT_TRUE(HasCommand(normal.interp, "zvfs::unmount"));
    EXPECT_FALSE(HasCommand(safe.interp, "zvfs::mount"));
    EXPECT_FALSE(HasCommand(safe.interp, "zvfs::unmount"));
}
