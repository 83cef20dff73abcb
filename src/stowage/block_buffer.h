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
        if (!attempt(static_cast<std::size_t>(size))) {
            Tcl_SetObjResult(interp, Tcl_ObjPrintf("not enough memory for a buffer of %d bytes", size));
            return TCL_ERROR;
        }
        return TCL_OK;
    }

    // Allocates `size` bytes (at least one, so that an empty block has an address); false when
    // the memory cannot be had, for callers that have another way to go.
    bool attempt(std::size_t size) {
        if (data_) Tcl_Free(reinterpret_cast<char*>(std::exchange(data_, nullptr)));
        size_ = 0;
        if (size > static_cast<std::size_t>(static_cast<unsigned>(-1))) return false;
        data_ = reinterpret_cast<unsigned char*>(Tcl_AttemptAlloc(static_cast<unsigned>(size ? size : 1)));
        if (data_ == nullptr) return false;
        size_ = size;
        return true;
    }

    unsigned char* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace quenlet::stowage
