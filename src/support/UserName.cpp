/*
 * Tries three sources for a user name in turn, the environment first.
 */
#include "support/UserName.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace rv {

std::string CurrentUserName()
{
    const char* user = std::getenv("USER");
    if (user && *user)
        return user;
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    // A zero return is not enough: without a matching entry, found stays null.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return std::to_string(::geteuid());
}

} // namespace rv
