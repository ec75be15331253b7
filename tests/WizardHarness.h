#pragma once
#include "RecordingView.h"
#include "TestDatabase.h"
#include "app/wizard/TMainFrm.h"

#include <functional>
#include <memory>
#include <string>

namespace rv::test {

// An update package written into a folder of its own: the program's folder of the tests.
class TestPackage {
public:
    void write(const std::string& relative, const std::string& content) const { dir_.write(relative, content); }
    // Replaces the first `from` in the file by `to`; false when the file does not hold it.
    bool replace(const std::string& relative, const std::string& from, const std::string& to) const;
    void writePrivate(const std::string& relative, const std::string& content) const
    {
        dir_.writePrivate(relative, content);
    }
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
// Data lines of the parts procedure INS_TEILENR: id in columns 1-8, part number "T-<id>" in 9-28,
// price in 29-38 as price(id) gives it.
std::string PartsLines(int first, int count, const std::function<std::string(int)>& price);

// The wizard on a recording view, connected to a test database as the unattended mode connects.
struct Wizard {
    RecordingView view;
    std::unique_ptr<TMainFrm> frm;

    Wizard(const TestPackage& package, const TestDatabase* db, WizardSettings settings = {});
    bool start(); // FormCreate
    void confirmIntro();
    // Start-up, both intro boxes, Next: true when the update-info page shows.
    bool openUpdateInfo();
    // Does `act` at the progress point after line `line` of a running import (where the window
    // would handle a click): the cancel and end-request tests.
    void atLine(int line, std::function<void()> act);
};

// The setup of most update tests: a fresh database at data version 80 (of the given edition, when
// one is given) and the wizard on it, not yet started. `auto& [db, w] = setup;` names both.
struct UpdateSetup {
    TestDatabase db;
    Wizard w;
    explicit UpdateSetup(const TestPackage& package, bool onServer = false, const std::string& edition = {},
                         WizardSettings settings = {});
};

} // namespace rv::test
