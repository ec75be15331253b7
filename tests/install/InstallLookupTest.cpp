/*
 * Tests the path from a registry export in text form to an open database connection. RegFile
 * parses the text, GetInstallInfo takes the installation folder and mode from the uninstall entry
 * and derives the system folder and settings file, and TMainFrm uses that settings file to find
 * its database at start-up. The helper registry() builds the export for the lookup tests and for
 * the start-up tests. A separate group of tests covers rvimport.conf, the wizard's own settings,
 * including when its password is dropped and which values are refused. Files are written into
 * temporary folders, and the client/server cases also need the test server.
 */
#include "WizardHarness.h"
#include "install/InstallInfo.h"
#include "install/RegFile.h"
#include "install/Settings.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace rv {
namespace {

using namespace test;

// Goes into the registry text and into the lookup alike. The key in the text carries the suffix
// "_is1", while the lookup is given the id without it.
const std::string kId = "{11111111-2222-3333-4444-555555555555}";

// The values go into the text as they are, with no escaping, so installDir has to be free of
// backslashes and quotes. majorVersion and local include their registry type, such as
// dword:00050000 or "5" in quotes, which lets a test supply a wrong type. An empty majorVersion
// leaves that value out, and an empty productKey leaves out the whole product key, in which case
// local is ignored.
std::string registry(const std::string& installDir, const std::string& majorVersion, const std::string& productKey,
                     const std::string& local)
{
    std::string reg = "Windows Registry Editor Version 5.00\r\n\r\n"
                      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
        + kId
        + "_is1]\r\n"
          "\"InstallLocation\"=\""
        + installDir + "\"\r\n";
    if (!majorVersion.empty())
        reg += "\"MajorVersion\"=" + majorVersion + "\r\n";
    if (!productKey.empty())
        reg += "\r\n[HKEY_LOCAL_MACHINE\\Software\\Virelon Software GmbH\\" + productKey + "]\r\n\"Local\"=" + local
            + "\r\n";
    return reg;
}

// The mode comes from the high word of MajorVersion: 0x00050000 gives 5 and 0x0004ffff still gives
// 4. 0xffffffff must give 5, which a signed comparison would miss by seeing -1.
TEST(InstallLookup, ModesFoldersAndSettingsFiles)
{
    TempDir dir;
    const std::string inst = dir.path() + "/inst";
    // Brings the inst folder into being, also for the cases that have no rv_sys.ini.
    dir.write("inst/placeholder", "");
    struct Case {
        const char* name;
        // These four are inputs: raw registry data for major and local, the name of the product
        // key, and the text of rv_sys.ini, where empty means that the file does not exist.
        std::string major, product, local, rvSys;
        int mode;
        bool isLocal;
        std::string systemDir, settingsFile;
    };
    const std::string common = "/srv/common";
    // Mode 5 keeps its system folder below the installation. Mode 4 uses the common folder unless
    // UsePrgFolder=1 moves it into the installation. Local is true for the value 1 and false for
    // 0, for 2 and for an absent product key. In the last case Local=1 stands under the key of
    // mode 4, so a mode 5 lookup must not see it.
    const Case cases[] = {
        {"mode 5", "dword:00050000", "Ravendix", "dword:00000001", "", 5, true, inst + "\\System\\",
         inst + "\\System\\rv.ini"},
        {"one below mode 5", "dword:0004ffff", "Ravendix Pro", "dword:00000001", "", 4, true,
         common + "\\Ravendix Pro\\System\\", common + "\\Ravendix Pro\\System\\dbcfg.ini"},
        {"top bit set counts as large", "dword:ffffffff", "Ravendix", "dword:00000000", "", 5, false,
         inst + "\\System\\", inst + "\\System\\rv.ini"},
        {"mode 4 with UsePrgFolder 1", "dword:00040000", "Ravendix Pro", "dword:00000002",
         "[Install]\nUsePrgFolder=1\n", 4, false, inst + "\\System\\", inst + "\\System\\dbcfg.ini"},
        {"mode 4 with UsePrgFolder 0", "dword:00040000", "Ravendix Pro", "dword:00000001",
         "[Install]\nUsePrgFolder=0\n", 4, true, common + "\\Ravendix Pro\\System\\",
         common + "\\Ravendix Pro\\System\\dbcfg.ini"},
        {"product key absent: server mode", "dword:00050000", "", "", "", 5, false, inst + "\\System\\",
         inst + "\\System\\rv.ini"},
        {"mode 5 reads the mode-5 product key only", "dword:00050000", "Ravendix Pro", "dword:00000001", "", 5, false,
         inst + "\\System\\", inst + "\\System\\rv.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one folder, so a rv_sys.ini left by the case before has to go. Removing
        // a file that does not exist merely returns an error, which is ignored here.
        if (!c.rvSys.empty())
            dir.write("inst/rv_sys.ini", c.rvSys);
        else
            std::remove(dir.file("inst/rv_sys.ini").c_str());
        const auto reg = RegFile::FromText(registry(inst, c.major, c.product, c.local));
        TInstallInfo info;
        // A failed lookup ends the test here, because the comparisons below would only repeat the
        // failure on an empty record.
        ASSERT_TRUE(GetInstallInfo(info, {reg, kId, common}));
        EXPECT_TRUE(info.Found);
        EXPECT_EQ(static_cast<int>(info.Mode), c.mode);
        EXPECT_EQ(info.Local, c.isLocal);
        EXPECT_EQ(info.InstallDir, inst);
        EXPECT_EQ(info.SystemDir, c.systemDir);
        EXPECT_EQ(info.SettingsFile, c.settingsFile);
    }
    // The same folder given with and without its backslash.
    EXPECT_EQ(GetSystemFolder(InstallMode::Ravendix, "C:\\RV", ""),
              GetSystemFolder(InstallMode::Ravendix, "C:\\RV\\", ""));
    // The system folder is given without its final backslash, so the separator has to be added
    // before the file name.
    EXPECT_EQ(GetSettingsFileName(InstallMode::Ravendix, "C:\\RV\\System"), "C:\\RV\\System\\rv.ini");
}

// The record is filled step by step, and an exception leaves in place what was already set.
// Callers may rely on this order: Found and InstallDir come before MajorVersion is read, and the
// paths come before Local.
TEST(InstallLookup, MissingEntriesAndReadErrors)
{
    // No uninstall entry: false, the record untouched.
    TInstallInfo info;
    const auto other = RegFile::FromText("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Other]\n\"a\"=\"b\"\n");
    EXPECT_FALSE(GetInstallInfo(info, {other, kId, "/c"}));
    EXPECT_FALSE(info.Found);
    EXPECT_EQ(info.Mode, InstallMode::None);
    EXPECT_TRUE(info.InstallDir.empty());

    // MajorVersion of the wrong type: the error reaches the caller with Found and InstallDir set.
    for (const std::string bad : {"\"5\"", "hex:00,00,05,00", ""}) {
        // A new record for each value, so that Found and InstallDir cannot be left over from the
        // previous pass.
        TInstallInfo partial;
        // The hex value holds the same four bytes as dword:00050000 in little-endian order, yet it
        // is refused: the type counts, not the bytes. The empty string leaves MajorVersion out
        // altogether, which must raise the same error.
        const auto reg = RegFile::FromText(registry("/opt/rv", bad.empty() ? "" : bad, "Ravendix", "dword:1"));
        EXPECT_THROW(GetInstallInfo(partial, {reg, kId, "/c"}), ERegistryException) << bad;
        EXPECT_TRUE(partial.Found);
        EXPECT_EQ(partial.InstallDir, "/opt/rv");
    }
    // Local of the wrong type: everything but Local is set.
    TInstallInfo partial;
    const auto reg = RegFile::FromText(registry("/opt/rv", "dword:00050000", "Ravendix", "\"1\""));
    EXPECT_THROW(GetInstallInfo(partial, {reg, kId, "/c"}), ERegistryException);
    // The folder keeps its forward slashes and the rest is appended with backslashes, so a derived
    // path can hold both kinds.
    EXPECT_EQ(partial.SettingsFile, "/opt/rv\\System\\rv.ini");
    EXPECT_FALSE(partial.Local);
}

TEST(RegFile, FormatAndErrors)
{
    // Covers a comment line, escaped backslashes and quotes, binary data continued on a second
    // line, and one key name under two roots with different values of Count.
    const auto reg = RegFile::FromText("Windows Registry Editor Version 5.00\r\n\r\n"
                                       "; a comment\r\n"
                                       "[HKEY_LOCAL_MACHINE\\Software\\Test]\r\n"
                                       "\"Path\"=\"C:\\\\Programme\\\\Ravendix \\\"neu\\\"\"\r\n"
                                       "\"Count\"=dword:0000002a\r\n"
                                       "\"Bin\"=hex:01,02,\\\r\n  03,04\r\n"
                                       "[HKEY_CURRENT_USER\\Software\\Test]\r\n\"Count\"=dword:00000001\r\n");
    // No root is named in the call. Count below is 0x2a = 42 from HKEY_LOCAL_MACHINE and not the 1
    // from HKEY_CURRENT_USER. Key and value names match in any letter case.
    auto key = reg.OpenKeyReadOnly("SOFTWARE\\test");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->ReadString("path"), "C:\\Programme\\Ravendix \"neu\"");
    EXPECT_EQ(key->ReadInteger("COUNT"), 42u);
    // A missing string reads as empty, whereas a missing number is an error, as is a value of
    // another type.
    EXPECT_EQ(key->ReadString("missing"), "");
    EXPECT_THROW(key->ReadInteger("Bin"), ERegistryException);
    EXPECT_THROW(key->ReadInteger("missing"), ERegistryException);
    EXPECT_FALSE(reg.OpenKeyReadOnly("Software\\Nope"));

    const std::pair<std::string, int> bad[] = {
        {"not a registry file\n", 1},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\X\n", 2},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\X]\n\"a\"=dword:xyz\n", 3},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\X]\n\"a=\"b\n", 3},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\X]\n\"a\"=\"unterminated\n", 3},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\X]\ngarbage\n", 3},
        {std::string("\x01\x02\xff\xfe\x00\x10", 6), 1},
    };
    for (const auto& [text, line] : bad) {
        try {
            // The second argument is the file name that has to come back in the error message.
            RegFile::FromText(text, "/etc/ravendix/hklm.reg");
            ADD_FAILURE() << "accepted: " << text;
        } catch (const ERegistryException& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("/etc/ravendix/hklm.reg"), std::string::npos) << what;
            EXPECT_NE(what.find("Zeile " + std::to_string(line)), std::string::npos) << what;
        }
    }
    // A registry file that does not exist yields no key and no exception, unlike a file that
    // exists but is malformed.
    EXPECT_FALSE(RegFile("/nonexistent/hklm.reg").OpenKeyReadOnly("Software"));
}

TEST(Settings, LookupOrderAndKeys)
{
    TempDir dir;
    // The file holds a password, so it is written privately: a password in a file that others can
    // read would be dropped.
    dir.writePrivate("rvimport.conf",
                     "[Installation]\nRegistryFile=/x/hklm.reg\nInstallerId={A}\n[Login]\nUserName=U\n"
                     "Password=secret\n[Support]\nHotline=0800\n[Database]\nLockTimeout=5\n");
    // With an empty first argument the file rvimport.conf is looked up in the folder given second,
    // which ends in a slash.
    const auto s = LoadSettings("", dir.path() + "/");
    EXPECT_EQ(s.RegistryFile, "/x/hklm.reg");
    // Not set in the file, so this is the default.
    EXPECT_EQ(s.CommonAppData, "/var/lib");
    EXPECT_EQ(s.InstallerId, "{A}");
    EXPECT_EQ(s.UserName, "U");
    EXPECT_EQ(s.Password, "secret");
    EXPECT_EQ(s.Hotline, "0800");
    EXPECT_EQ(s.LockTimeout, 5);
    // A file named explicitly must exist. There is no fallback to the rvimport.conf that lies in
    // the folder.
    EXPECT_THROW(LoadSettings(dir.file("missing.conf"), dir.path() + "/"), EFileError);
    dir.write("other.conf", "\x01\x02 garbage without sections");
    // Text without any section is no error and leaves the defaults in force.
    EXPECT_EQ(LoadSettings(dir.file("other.conf"), "/nowhere/").RegistryFile, "/etc/ravendix/hklm.reg");
}

// Read access for others decides. Modes 0600 and 0640 keep the password, 0444 and 0777 lose it. An
// empty password in a file open to all gives no refusal, since there is nothing to protect.
TEST(Settings, APasswordIsTrustedOnlyInAFileOthersCannotRead)
{
    namespace fs = std::filesystem;
    using P = fs::perms;
    struct Case {
        P mode;
        const char* password;
        // Also true for the empty password: it then means that PasswordRefused stays empty.
        bool used;
    };
    TempDir dir;
    const std::string file = dir.file("rvimport.conf");
    for (const Case& c : {Case{P::owner_read | P::owner_write, "secret", true},
                          Case{P::owner_read | P::owner_write | P::group_read, "secret", true},
                          Case{P::owner_read | P::group_read | P::others_read, "secret", false},
                          Case{P::owner_all | P::group_all | P::others_all, "secret", false},
                          Case{P::owner_read | P::group_read | P::others_read, "", true}}) {
        dir.write("rvimport.conf", std::string("[Login]\nUserName=U\nPassword=") + c.password + "\n");
        // Set after writing, so that the mode under test is the one in force when the file is
        // read.
        fs::permissions(file, c.mode);
        const WizardSettings s = ReadSettingsFile(file);
        // A refusal concerns the password alone; the other values of the file still count.
        EXPECT_EQ(s.UserName, "U");
        // A failure prints the mode in decimal, for example 0444 as 292.
        EXPECT_EQ(s.Password, c.used ? c.password : "") << static_cast<int>(c.mode);
        EXPECT_EQ(s.PasswordRefused.empty(), c.used) << static_cast<int>(c.mode);
        if (!c.used) {
            EXPECT_NE(s.PasswordRefused.find(file), std::string::npos) << s.PasswordRefused;
        }
    }
}

TEST(Settings, AFileThatCannotBeReadIsAnError)
{
    // A folder in the settings file's place stands for any file that cannot be read (root reads
    // past a mode of 000, and the tests may run as root).
    TempDir dir;
    // The entry exists but cannot be read as a file. That has to raise an error naming it, not
    // lead quietly to the defaults.
    std::filesystem::create_directories(dir.file("rvimport.conf"));
    try {
        LoadSettings("", dir.path() + "/");
        ADD_FAILURE() << "the folder was taken for settings";
    } catch (const EFileError& e) {
        EXPECT_NE(std::string(e.what()).find(dir.file("rvimport.conf")), std::string::npos) << e.what();
    }
}

// Start-up through the installation: registry file, settings file, connection.
struct Installation {
    TempDir dir;
    WizardSettings settings;
    // The settings point into the temporary folder, whose path is known only once the object
    // exists. A test whose registry text needs that path constructs with a dummy text and an empty
    // settingsFile, then writes both files itself.
    Installation(const std::string& reg, const std::string& settingsFile, const std::string& settingsText)
    {
        dir.write("hklm.reg", reg);
        if (!settingsFile.empty())
            dir.write(settingsFile, settingsText);
        settings.RegistryFile = dir.file("hklm.reg");
        settings.InstallerId = kId;
        settings.CommonAppData = dir.path() + "/common";
    }
};

TEST(StartupConnection, FromTheInstallation)
{
    auto package = TestPackage::Example();
    TestDatabase db;
    // The packages offered at the end follow from this entry: with 81 they are 82 and 83.
    db.setConfig(10102, "81");
    TestDatabase remote(ConfigScheme::ConfigTable, true);
    remote.setConfig(10102, "81");
    const std::string dbFolder = db.file().substr(0, db.file().rfind('/'));
    // A Windows-style folder: backslashes and other letter case than on disk.
    std::string windowsFolder = dbFolder;
    std::replace(windowsFolder.begin(), windowsFolder.end(), '/', '\\');
    // Relies on "rvtest" being part of the temporary path; otherwise replace would throw
    // std::out_of_range.
    windowsFolder.replace(windowsFolder.find("rvtest"), 6, "RVTEST");
    // The field remote decides whether the test server's login is filled in, and connected is the
    // expected outcome.
    struct Case {
        const char* name;
        std::string major, local, settingsText;
        bool remote;
        bool connected;
    };
    // Mode 5 names a folder in DBFolder, mode 4 the database file in PATH. The client/server case
    // with an empty Server must not connect, although its PATH is right.
    const Case cases[] = {
        {"single-user mode 5, folder without backslash", "dword:00050000", "dword:00000001",
         "[CONNECT]\nDBFolder=" + dbFolder + "\n", false, true},
        {"single-user mode 5, folder with backslash", "dword:00050000", "dword:00000001",
         "[CONNECT]\nDBFolder=" + dbFolder + "\\\n", false, true},
        {"single-user mode 5, Windows-style folder", "dword:00050000", "dword:00000001",
         "[CONNECT]\nDBFolder=" + windowsFolder + "\n", false, true},
        {"single-user mode 4, PATH", "dword:00040000", "dword:00000001", "[CONNECT]\nPATH=" + db.file() + "\n", false,
         true},
        {"client/server mode 4 by name", "dword:00040000", "dword:00000000",
         "[CONNECT]\nServer=" + TestServer::get().host + "\nPATH=" + remote.file() + "\n", true, true},
        {"client/server mode 4, empty Server", "dword:00040000", "dword:00000000",
         "[CONNECT]\nServer=\nPATH=" + remote.file() + "\n", true, false},
        {"wrong path", "dword:00050000", "dword:00000001", "[CONNECT]\nDBFolder=/nonexistent\n", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool mode5 = c.major == "dword:00050000";
        // The folder "INST" is a dummy, replaced as soon as the temporary path is known.
        Installation inst(registry("INST", c.major, mode5 ? "Ravendix" : "Ravendix Pro", c.local), "", "");
        // Put the installation folder inside the temporary folder.
        const std::string installDir = inst.dir.path() + "/inst";
        inst.dir.write("hklm.reg", registry(installDir, c.major, mode5 ? "Ravendix" : "Ravendix Pro", c.local));
        // Sends mode 4 to inst/System instead of the common folder. Mode 5 looks there anyway.
        inst.dir.write("inst/rv_sys.ini", "[Install]\nUsePrgFolder=1\n");
        // Written with forward slashes while the lookup derives a path with backslashes, so a
        // connection also shows that such a path is translated to the one on disk.
        inst.dir.write(mode5 ? "inst/System/rv.ini" : "inst/System/dbcfg.ini", c.settingsText);
        if (c.remote) {
            inst.settings.UserName = TestServer::get().user;
            inst.settings.Password = TestServer::get().password;
        }
        // Declared before the form, which refers to it, and therefore destroyed after it.
        RecordingView view;
        TMainFrm frm(view, inst.settings, package->folder());
        ASSERT_NE(frm.FormCreate(), StartOutcome::NoPackage);
        EXPECT_EQ(frm.Subsystems().session.Database().Connected(), c.connected);
        // The database page is open exactly when there is no connection. Failing to connect at
        // start-up brings no message box and no database error.
        EXPECT_EQ(frm.Pages().PageEnabled(Page::pgDbConfig), !c.connected);
        EXPECT_TRUE(view.boxes.empty());
        EXPECT_TRUE(view.dbErrors.empty());
        // The button carries the name of the other way of working: a single-user installation
        // shows "Client/Server", a client/server one "Einzelplatz".
        EXPECT_EQ(view.buttons[btnHelp], c.local == "dword:00000001" ? "Client/Server" : "Einzelplatz");
        if (c.connected) {
            EXPECT_EQ(view.lists["JvInstallLabel"], (std::vector<std::string>{"82 Daten Februar", "83 Daten März"}));
        }
    }
}

TEST(StartupConnection, ARefusedLoginEndsSilentlyAndABadRegistryIsShown)
{
    auto package = TestPackage::Example();
    TestDatabase remote(ConfigScheme::ConfigTable, true);
    {
        Installation inst(registry("X", "dword:00040000", "Ravendix Pro", "dword:00000000"), "", "");
        const std::string installDir = inst.dir.path() + "/inst";
        inst.dir.write("hklm.reg", registry(installDir, "dword:00040000", "Ravendix Pro", "dword:00000000"));
        inst.dir.write("inst/rv_sys.ini", "[Install]\nUsePrgFolder=1\n");
        inst.dir.write("inst/System/dbcfg.ini",
                       "[CONNECT]\nServer=" + TestServer::get().host + "\nPATH=" + remote.file() + "\n");
        inst.settings.UserName = TestServer::get().user;
        // Server and path are right, so only the login can fail. The user then finds the database
        // page enabled, without a message.
        inst.settings.Password = "wrong-secret";
        RecordingView view;
        TMainFrm frm(view, inst.settings, package->folder());
        ASSERT_NE(frm.FormCreate(), StartOutcome::NoPackage);
        EXPECT_FALSE(frm.Subsystems().session.Database().Connected());
        EXPECT_TRUE(frm.Pages().PageEnabled(Page::pgDbConfig));
        EXPECT_TRUE(view.boxes.empty());
        EXPECT_TRUE(view.dbErrors.empty());
    }
    {
        // The key line lacks its closing bracket, so parsing fails before any installation can be
        // looked up.
        Installation inst("REGEDIT4\n[HKEY_LOCAL_MACHINE\\X\n", "", "");
        RecordingView view;
        TMainFrm frm(view, inst.settings, package->folder());
        ASSERT_NE(frm.FormCreate(), StartOutcome::NoPackage);
        // Must hold before boxes[0] is read, hence the assertion that ends the test.
        ASSERT_EQ(view.boxes.size(), 1u);
        EXPECT_NE(view.boxes[0].text.find("hklm.reg"), std::string::npos);
        EXPECT_TRUE(frm.Pages().PageEnabled(Page::pgDbConfig)); // the user can still name the database
    }
}

// The settings a dealer writes by hand: an empty WireCrypt is the default, a value that means
// nothing is an error; the seal's keys must be minisign keys, and RequireSeal follows them.
TEST(Settings, WireCryptAndTheSealsKeys)
{
    const std::string key = "RWSupiXRAem8N2yqiTZJGo+tIMDLJqxdLC2q3bKN3PJ59wxe1YItH++z";
    // A missing and an empty WireCrypt both give "Enabled", and a known value is accepted in any
    // letter case shown here and returned as "Required". RequireSeal is true once a key is given,
    // but an explicit nein or yes wins over that. The same key listed twice counts as two.
    const struct {
        std::string text;
        std::string wireCrypt; // empty: refused
        std::size_t keys;
        bool requireSeal;
    } cases[] = {
        {"", "Enabled", 0, false},
        {"[Database]\nWireCrypt=\n", "Enabled", 0, false},
        {"[Database]\nWireCrypt=required\n", "Required", 0, false},
        {"[Database]\nWireCrypt=Sometimes\n", "", 0, false},
        {"[Package]\nTrustedKeys=" + key + "\n", "Enabled", 1, true},
        {"[Package]\nTrustedKeys=" + key + ", " + key + "\nRequireSeal=nein\n", "Enabled", 2, false},
        {"[Package]\nRequireSeal=yes\n", "Enabled", 0, true},
        {"[Package]\nRequireSeal=vielleicht\n", "", 0, false},
        {"[Package]\nTrustedKeys=RWkein-Schluessel\n", "", 0, false},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        dir.write("rvimport.conf", c.text);
        if (c.wireCrypt.empty()) {
            EXPECT_THROW(ReadSettingsFile(dir.file("rvimport.conf")), EFileError);
            // Nothing was loaded, so keys and requireSeal of a refused case are not compared.
            continue;
        }
        const WizardSettings s = ReadSettingsFile(dir.file("rvimport.conf"));
        EXPECT_EQ(s.WireCrypt, c.wireCrypt);
        EXPECT_EQ(s.Seal.trustedKeys.size(), c.keys);
        EXPECT_EQ(s.Seal.requireSeal, c.requireSeal);
    }
}

} // namespace
} // namespace rv
