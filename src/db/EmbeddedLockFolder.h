#pragma once
#include <string>

namespace rv {

// The embedded engine keeps its lock files in /tmp/firebird, which the server's Debian package
// makes group "firebird", mode 0770: a desktop user outside that group could open no local
// database at all. Such a user gets a lock folder of their own (FIREBIRD_LOCK), made private;
// the engine opens a database file exclusively, so that two processes still cannot work on one
// file at the same time. Must run before the engine is loaded. Returns the folder chosen, or empty
// when the shared one (or one named in FIREBIRD_LOCK) is used.
std::string ChooseEmbeddedLockFolder();

} // namespace rv
