#pragma once
// The engine that opens a local database file. Each Firebird engine reads one on-disk structure
// (ODS): Firebird 3's engine (its plugin Engine12) ODS 12, Firebird 4's and 5's (Engine13) ODS 13.
// A system may have several engines, each in a root folder of its own (Debian 13 has Firebird 3's
// and 4's beside one client library); the client library takes its root once, at its first use,
// from the environment variable FIREBIRD. So the root is chosen before the first attach, from the
// header of the file that attach opens.
//
// Thread contract: called by the thread that connects, before it attaches; the client library is
// not yet started by any other thread then, or the root it took is kept.

#include <string>
#include <vector>

namespace rv {

// An engine found on this system: the root folder it lives in and the ODS it reads.
struct EngineHere {
    std::string root;
    std::string version; // the root folder's name where it is a version ("3.0"), else empty
    int ods = 0;
};

// The major ODS of a database file, read from its header page; 0 when the file cannot be read or
// is no Firebird database (the engine then says what it is).
int OdsMajorOf(const std::string& file);

// The engines of this system: the root FIREBIRD names, the version folders of the system's
// Firebird packages and the usual place of Firebird's own installer.
std::vector<EngineHere> EnginesHere();

// Sets the client library's root to an engine that reads `file`, if the library has not started
// yet and the root it would take has none. Where no engine of this system reads it, a Required
// choice throws EConnectFailed with the file's version, the engines present and the way out; a
// Preferred one (a restore, which writes the file anew) keeps the library's own engine.
enum class EngineNeed {
    Required,
    Preferred
};
void ChooseEngineFor(const std::string& file, EngineNeed need = EngineNeed::Required);

// The text that names an ODS by the Firebird versions that write it ("Firebird 3").
std::string FirebirdOfOds(int ods);

} // namespace rv
