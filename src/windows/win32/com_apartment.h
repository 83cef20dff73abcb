// COM for the calling thread for the lifetime of one object: CoInitialize on construction,
// CoUninitialize on destruction when the initialisation succeeded (an apartment the thread
// already had counts, and is balanced the same way).
#pragma once

#include <objbase.h>

namespace quenlet::windows::win32_layer {

class ComApartment {
public:
    ComApartment() : initialised_(SUCCEEDED(CoInitialize(nullptr))) {}
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment() {
        if (initialised_) CoUninitialize();
    }

private:
    bool initialised_;
};

// Holds one COM interface pointer and releases it.
template <typename Interface>
class ComRef {
public:
    ComRef() = default;
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef() {
        if (ptr_) ptr_->Release();
    }
    Interface* get() const { return ptr_; }
    Interface* operator->() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }
    // The address a Co... or QueryInterface call fills.
    void** out() { return reinterpret_cast<void**>(&ptr_); }

private:
    Interface* ptr_ = nullptr;
};

}  // namespace quenlet::windows::win32_layer
