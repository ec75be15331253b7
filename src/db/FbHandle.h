#pragma once
#include <utility>

namespace rv::fb {

// Owns one reference to a Firebird interface: IProvider, IAttachment, ITransaction, IStatement,
// IResultSet, IMessageMetadata, IMetadataBuilder, IService.
//
// Firebird 3 rule: a *successful* commit, rollback, close, free or detach already releases the
// interface, and calling release() after it is a use-after-free. Such calls go through end(): on
// success the handle only forgets the interface; when the call throws, the handle still owns it
// and releases it when it is reset or destroyed. This is the one place that calls release().
template <typename T>
class Handle {
public:
    Handle() = default;
    explicit Handle(T* interface) noexcept : p_(interface) {}
    ~Handle() { reset(); }
    Handle(Handle&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.p_, nullptr));
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

    // Releases the interface held (if any) and takes the one given.
    void reset(T* interface = nullptr) noexcept
    {
        if (p_)
            p_->release();
        p_ = interface;
    }

    // Runs the call that ends the interface (commit, rollback, close, free, detach): afterwards
    // the handle is empty. If the call throws, the handle keeps the interface to release it.
    template <typename F>
    void end(F&& call)
    {
        if (!p_)
            return;
        call(p_);
        p_ = nullptr;
    }

private:
    T* p_ = nullptr;
};

} // namespace rv::fb
