// A block of "-buffersize" bytes. The size comes from the script, so allocation may fail without
// bringing the process down; the failure becomes an error message.
#pragma once

#include <tcl.h>

#include <cstddef>
#include <utility>

namespace quenlet::stowage {

class StowageBlock {
public:
    StowageBlock() = default;
    StowageBlock(const StowageBlock&) = delete;
    StowageBlock& operator=(const StowageBlock&) = delete;
    ~StowageBlock() {
        if (data_) Tcl_Free(reinterpret_cast<char*>(data_));
    }

    // Allocates `size` bytes; on failure leaves a message in the interpreter.
    int allocate(Tcl_Interp* interp, int size) {
        data_ = reinterpret_cast<unsigned char*>(Tcl_AttemptAlloc(static_cast<unsigned>(size)));
        if (data_ == nullptr) {
            Tcl_SetObjResult(interp, Tcl_ObjPrintf("not enough memory for a buffer of %d bytes", size));
            return TCL_ERROR;
        }
        size_ = static_cast<std::size_t>(size);
        return TCL_OK;
    }

    unsigned char* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace quenlet::stowage
