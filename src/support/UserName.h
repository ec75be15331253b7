#pragma once
#include <string>

namespace rv {

// Who runs the program, for the log and a rehearsal's claim: $USER where it is set, else the name
// the system has for the user id, else the number.
std::string CurrentUserName();

} // namespace rv
