#pragma once
#include <stdexcept>
#include <string>

namespace rv {

// Base of the program's own errors; the message is what the user reads.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A text that should have been a number, or a value that does not fit its field.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A file of the package, the installation or the settings that cannot be read or parsed.
class EFileError : public Exception {
public:
    using Exception::Exception;
};

} // namespace rv
