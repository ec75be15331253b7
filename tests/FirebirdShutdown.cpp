// The test program ends the Firebird client's and embedded engine's work after the last test, as
// the program itself does at the end of main, so that no engine thread is still running while the
// process exits.
#include "db/FbApi.h"

#include <gtest/gtest.h>

namespace {

class FirebirdShutdown : public ::testing::Environment {
public:
    void TearDown() override { rv::fb::ShutdownClient(); }
};

[[maybe_unused]] ::testing::Environment* const registered = ::testing::AddGlobalTestEnvironment(new FirebirdShutdown);

} // namespace
