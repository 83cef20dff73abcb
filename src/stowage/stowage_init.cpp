// Stowage_Init: the commands and packages of the writer package, in their registration order.
#include "commands/sha1_command.h"
#include "stowage/bale_addfile.h"
#include "stowage/directory_listing.h"
#include "stowage/stowage.h"
#include "stowage/gzip_commands.h"
#include "stowage/record_commands.h"
#include "stowage/tar_addfile.h"
#include "stowage/zip_addfile.h"

using namespace quenlet::stowage;

extern "C" int Stowage_Init(Tcl_Interp* interp) {
    // 1. sha1
    Sha1Command_Register(interp);

    // 2. tar writer: stowage::tar::addfile, package "stowage::tar" 0.1
    Tcl_CreateObjCommand(interp, "stowage::tar::addfile", TarAddfileCmd, nullptr, nullptr);
    Tcl_PkgProvide(interp, "stowage::tar", "0.1");

    // 3. ZIP writer: stowage::zip::addfile, package "stowage::zip" 0.1
    Tcl_CreateObjCommand(interp, "stowage::zip::addfile", ZipAddfileCmd, nullptr, nullptr);
    // the records a script writes around the members
    Tcl_CreateObjCommand(interp, "stowage::zip::endRecord", ZipEndRecordCmd, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "stowage::zip::directoryEntry", ZipDirectoryEntryCmd, nullptr, nullptr);
    Tcl_PkgProvide(interp, "stowage::zip", "0.1");

    // 4. bale writer and file encryption
    Tcl_CreateObjCommand(interp, "stowage::bale::cryptFile", BaleCryptFileCmd, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "stowage::bale::none::addfile", BaleNoneAddfileCmd, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "stowage::bale::zlib::addfile", BaleZlibAddfileCmd, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "stowage::bale::lzma::addfile", BaleLzmaAddfileCmd, nullptr, nullptr);
    // the records a script writes around the members
    Tcl_CreateObjCommand(interp, "stowage::bale::endRecord", BaleEndRecordCmd, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "stowage::bale::memberRecord", BaleMemberRecordCmd, nullptr, nullptr);
    Tcl_PkgProvide(interp, "stowage::bale", "0.1");
    Tcl_PkgProvide(interp, "stowage::bale::none", "0.1");
    Tcl_PkgProvide(interp, "stowage::bale::zlib", "0.1");
    Tcl_PkgProvide(interp, "stowage::bale::lzma", "0.1");

    // 5. gzip commands: stowage::gzip, stowage::gunzip
    Tcl_CreateObjCommand(interp, "stowage::gzip", GzipCmd, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "stowage::gunzip", GunzipCmd, nullptr, nullptr);

    // 6. the package itself
    Tcl_PkgProvide(interp, "stowage", "0.1");

    // 7. the tree walks' directory listing (lib/stowage/common.tcl)
    Tcl_CreateObjCommand(interp, "stowage::listDirectory", ListDirectoryCmd, nullptr, nullptr);
    return TCL_OK;
}
