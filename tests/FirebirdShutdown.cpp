// After the last test the test program ends the Firebird client's and embedded engine's work and
// runs the leak check, as the program itself does at the end of main.
#include "db/FbApi.h"
#include "support/LeakCheck.h"

#include <gtest/gtest.h>

namespace {

class FirebirdShutdown : public ::testing::Environment {
public:
    void TearDown() override
    {
        rv::fb::ShutdownClient();
        rv::CheckForLeaksNow();
    }
};

[[maybe_unused]] ::testing::Environment* const registered = ::testing::AddGlobalTestEnvironment(new FirebirdShutdown);

} // namespace
