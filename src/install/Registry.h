#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace rv {

// The operations the installation lookup needs of HKEY_LOCAL_MACHINE.
class RegistryKey {
public:
    virtual ~RegistryKey() = default;
    // A missing value reads as the empty text.
    virtual std::string ReadString(const std::string& name) const = 0;
    // A missing value, or one of another type, raises ERegistryException.
    virtual uint32_t ReadInteger(const std::string& name) const = 0;
};

class Registry {
public:
    virtual ~Registry() = default;
    // Opens an existing key below HKEY_LOCAL_MACHINE without creating it; nullptr when absent.
    // The key closes when the returned object is released.
    virtual std::unique_ptr<RegistryKey> OpenKeyReadOnly(const std::string& path) const = 0;
};

class ERegistryException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace rv
