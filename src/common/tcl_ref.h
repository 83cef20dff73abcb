// RAII owners for the Tcl resources that the runtime holds: object references,
// dynamic strings, channels and blocks from Tcl's allocator.
#pragma once

#include <tcl.h>

#include <cstddef>
#include <utility>

namespace quenlet {

// Holds one reference to a Tcl_Obj: incremented on take, decremented on drop.
class ObjRef {
public:
    ObjRef() = default;
    explicit ObjRef(Tcl_Obj* obj) : obj_(obj) {
        if (obj_) Tcl_IncrRefCount(obj_);
    }
    ObjRef(const ObjRef& other) : ObjRef(other.obj_) {}
    ObjRef(ObjRef&& other) noexcept : obj_(std::exchange(other.obj_, nullptr)) {}
    ObjRef& operator=(ObjRef other) noexcept {
        std::swap(obj_, other.obj_);
        return *this;
    }
    ~ObjRef() {
        if (obj_) Tcl_DecrRefCount(obj_);
    }

    Tcl_Obj* get() const { return obj_; }
    Tcl_Obj* operator->() const { return obj_; }
    explicit operator bool() const { return obj_ != nullptr; }
    void reset(Tcl_Obj* obj = nullptr) { *this = ObjRef(obj); }

private:
    Tcl_Obj* obj_ = nullptr;
};

// A Tcl_DString that is always initialised and always freed.
class DString {
public:
    DString() { Tcl_DStringInit(&ds_); }
    DString(const DString&) = delete;
    DString& operator=(const DString&) = delete;
    ~DString() { Tcl_DStringFree(&ds_); }

    Tcl_DString* get() { return &ds_; }
    const char* value() { return Tcl_DStringValue(&ds_); }
    int length() { return Tcl_DStringLength(&ds_); }

private:
    Tcl_DString ds_;
};

// Owns an open channel and closes it (without an interpreter) unless released.
class ChannelOwner {
public:
    ChannelOwner() = default;
    explicit ChannelOwner(Tcl_Channel chan) : chan_(chan) {}
    ChannelOwner(const ChannelOwner&) = delete;
    ChannelOwner& operator=(const ChannelOwner&) = delete;
    ChannelOwner(ChannelOwner&& other) noexcept : chan_(std::exchange(other.chan_, nullptr)) {}
    ChannelOwner& operator=(ChannelOwner&& other) noexcept {
        if (this != &other) {
            close();
            chan_ = std::exchange(other.chan_, nullptr);
        }
        return *this;
    }
    ~ChannelOwner() { close(); }

    Tcl_Channel get() const { return chan_; }
    explicit operator bool() const { return chan_ != nullptr; }
    Tcl_Channel release() { return std::exchange(chan_, nullptr); }
    // Closes now; returns Tcl_Close's result (TCL_OK when nothing was open).
    int close(Tcl_Interp* interp = nullptr) {
        if (!chan_) return TCL_OK;
        return Tcl_Close(interp, std::exchange(chan_, nullptr));
    }

private:
    Tcl_Channel chan_ = nullptr;
};

// A block from Tcl's allocator, freed with Tcl_Free.
class TclBuffer {
public:
    TclBuffer() = default;
    explicit TclBuffer(std::size_t size)
        : data_(size ? static_cast<unsigned char*>(static_cast<void*>(Tcl_Alloc(static_cast<unsigned>(size))))
                     : nullptr),
          size_(size) {}
    TclBuffer(const TclBuffer&) = delete;
    TclBuffer& operator=(const TclBuffer&) = delete;
    TclBuffer(TclBuffer&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    TclBuffer& operator=(TclBuffer&& other) noexcept {
        if (this != &other) {
            reset();
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
        }
        return *this;
    }
    ~TclBuffer() { reset(); }

    unsigned char* data() const { return data_; }
    std::size_t size() const { return size_; }
    void reset() {
        if (data_) Tcl_Free(reinterpret_cast<char*>(data_));
        data_ = nullptr;
        size_ = 0;
    }

private:
    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace quenlet
