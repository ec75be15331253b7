#pragma once
// What a person reads of a connect that failed: one German line with the cause they can act on
// (the server does not answer, the file is in use, the login was refused, the file is of another
// Firebird version ...) and, apart from it, the engine's own text for whoever looks closer.
#include <exception>
#include <string>

namespace rv {

struct ConnectFailure {
    std::string summary; // one German line
    std::string details; // the engine's text (English, several lines); empty for the program's own causes
    // The summary with the engine's lines indented under it: what the log and the console show.
    std::string Text() const;
};

ConnectFailure DescribeConnectFailure(const std::exception_ptr& error, bool remote);

} // namespace rv
