#pragma once
#include "RecordingView.h"
#include "TestDatabase.h"
#include "app/TMainFrm.h"

#include <memory>
#include <string>

namespace rv::test {

// An update package written into a folder of its own: the program's folder of the tests.
class TestPackage {
public:
    void write(const std::string& relative, const std::string& content) const { dir_.write(relative, content); }
    const std::string& folder() const { return dir_.path(); }
    std::string path(const std::string& relative) const { return dir_.file(relative); }

    // The package of the examples: versions 81 to 83 over data version 80, database version 27.
    // Version 82 loads manufacturers and parts (edition P also a parts map with file id 61).
    static std::unique_ptr<TestPackage> Example();
    // One version 90 (both editions) with one file of `lines` manufacturer lines.
    static std::unique_ptr<TestPackage> Manufacturers(int lines);

private:
    TempDir dir_;
};

// Data lines of the manufacturer procedure INS_HERSTELLER: id in columns 1-6, name in 7-46.
std::string ManufacturerLines(int first, int count);

// The wizard on a recording view, connected to a test database as the unattended mode connects.
struct Wizard {
    RecordingView view;
    std::unique_ptr<TMainFrm> frm;

    Wizard(const TestPackage& package, const TestDatabase* db, WizardSettings settings = {});
    bool start(); // FormCreate
    void confirmIntro();
    // Start-up, both intro boxes, Next: true when the update-info page shows.
    bool openUpdateInfo();
};

} // namespace rv::test
