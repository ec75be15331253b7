// After the last test the test program ends the Firebird client's and embedded engine's work, as
// the program itself does at the end of main.
#include "db/FbApi.h"

#include <gtest/gtest.h>

namespace {

class FirebirdShutdown : public ::testing::Environment {
public:
    void TearDown() override { rv::fb::ShutdownClient(); }
};

[[maybe_unused]] ::testing::Environment* const registered = ::testing::AddGlobalTestEnvironment(new FirebirdShutdown);

} // namespace
