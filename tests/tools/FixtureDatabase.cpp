// Writes a fresh fixture database (the tests' dealer database) to the path it is given, with the
// configuration values ID=VALUE that follow, made by the engine this process's client library
// takes (FIREBIRD names its root): the way the tests get a database of another engine's on-disk
// structure than their own process's.
#include "TestDatabase.h"
#include "db/FbApi.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [ID=VALUE...]\n", argv[0]);
        return 2;
    }
    const rv::fb::ShutdownOnExit shutdown;
    try {
        const rv::test::TestDatabase db;
        for (int i = 2; i < argc; ++i) {
            const std::string value = argv[i];
            const std::size_t eq = value.find('=');
            db.setConfig(std::stoi(value.substr(0, eq)), eq == std::string::npos ? "" : value.substr(eq + 1));
        }
        std::filesystem::copy_file(db.file(), argv[1], std::filesystem::copy_options::overwrite_existing);
        std::filesystem::permissions(argv[1], std::filesystem::perms(0666));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
