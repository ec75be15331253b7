/*
 * Turns the program's arguments into a CommandLine, or throws EUsage with the text for the person.
 * A first pass looks only for the version and help requests; otherwise scan runs getopt_long, and
 * take stores each option's value and notes the option itself. Whether an option suits the mode is
 * judged after the scan, because the mode may be written last. A new option therefore needs an Opt
 * value, a row in kOptions, a case in take and, unless it selects a mode, a place in takes.
 */
#include "app/cli/CommandLine.h"

#include "package/SealManifest.h"
#include "support/ResourceStrings.h"

#include <getopt.h>

#include <initializer_list>
#include <mutex>

namespace rv {

namespace {

// Values start at 256, above any single character, so a long option can't be mistaken for a short
// one such as 'h'. refused relies on oUnattended staying the lowest.
enum Opt : int {
    oUnattended = 256,
    oCheck,
    oRehearse,
    oRestore,
    oValidate,
    oSeal,
    oHelp,
    oVersion,
    oConfirmBackup,
    oConfirmNoUsers,
    oSkipBadFields,
    oQuiet,
    oJson,
    oPackage,
    oSettings,
    oDatabase,
    oServer,
    oBackup,
    oLog,
    oScratch,
    oLogicalCopy,
    oReplace,
    oExpires,
    oEvents,
    oFixCounts,
    oReportChanges,
};

// The null flag pointer makes getopt_long return the Opt value itself. A required_argument row
// guarantees take a non-null value, and the all-zero row ends the table.
const option kOptions[] = {
    {"unattended", no_argument, nullptr, oUnattended},
    {"check", no_argument, nullptr, oCheck},
    {"rehearse", no_argument, nullptr, oRehearse},
    {"restore", required_argument, nullptr, oRestore},
    {"validate-package", required_argument, nullptr, oValidate},
    {"seal-package", required_argument, nullptr, oSeal},
    {"expires", required_argument, nullptr, oExpires},
    {"help", no_argument, nullptr, oHelp},
    {"version", no_argument, nullptr, oVersion},
    {"confirm-backup", no_argument, nullptr, oConfirmBackup},
    {"confirm-no-users", no_argument, nullptr, oConfirmNoUsers},
    {"skip-bad-fields", no_argument, nullptr, oSkipBadFields},
    {"quiet", no_argument, nullptr, oQuiet},
    {"json", no_argument, nullptr, oJson},
    {"package", required_argument, nullptr, oPackage},
    {"settings", required_argument, nullptr, oSettings},
    {"database", required_argument, nullptr, oDatabase},
    {"server", required_argument, nullptr, oServer},
    {"backup", required_argument, nullptr, oBackup},
    {"log", required_argument, nullptr, oLog},
    {"scratch", required_argument, nullptr, oScratch},
    {"logical-copy", no_argument, nullptr, oLogicalCopy},
    {"replace", no_argument, nullptr, oReplace},
    {"events", required_argument, nullptr, oEvents},
    {"fix-counts", no_argument, nullptr, oFixCounts},
    {"report-changes", no_argument, nullptr, oReportChanges},
    {nullptr, 0, nullptr, 0},
};

const char* nameOf(int opt)
{
    // Expects an Opt value: 0 would match the closing row, whose name is null.
    for (const option& o : kOptions)
        if (o.val == opt)
            return o.name;
    return "";
}

// The options a mode takes besides its own.
bool takes(ProgramMode mode, int opt)
{
    auto among = [opt](std::initializer_list<int> list) {
        for (int o : list)
            if (o == opt)
                return true;
        return false;
    };
    // What every mode that connects to the database takes; the check only reads, so what steers a
    // load or a backup is not among its options.
    const std::initializer_list<int> connect = {oPackage, oSettings, oDatabase, oServer, oLog, oQuiet, oJson, oEvents};
    // Window falls to the default and takes no options, so a lone --quiet is refused for want of a
    // mode.
    switch (mode) {
    case ProgramMode::Unattended:
        return among(connect) || among({oSkipBadFields, oConfirmBackup, oConfirmNoUsers, oBackup, oReportChanges});
    case ProgramMode::Check: return among(connect);
    case ProgramMode::Rehearse: return among(connect) || among({oSkipBadFields, oScratch, oLogicalCopy});
    case ProgramMode::Restore: return among({oDatabase, oServer, oSettings, oReplace});
    case ProgramMode::ValidatePackage: return opt == oJson || opt == oSettings || opt == oFixCounts;
    case ProgramMode::SealPackage: return opt == oExpires;
    default: return false;
    }
}

ProgramMode modeOf(int opt)
{
    // Window doubles as the answer "this option selects no mode"; take and ParseCommandLine both
    // test for it.
    switch (opt) {
    case oUnattended: return ProgramMode::Unattended;
    case oCheck: return ProgramMode::Check;
    case oRehearse: return ProgramMode::Rehearse;
    case oRestore: return ProgramMode::Restore;
    case oValidate: return ProgramMode::ValidatePackage;
    case oSeal: return ProgramMode::SealPackage;
    default: return ProgramMode::Window;
    }
}

std::string dashed(const std::string& name)
{
    return "--" + name;
}

// The option getopt_long could not take, as the person wrote it.
std::string refused(const std::vector<char*>& argv, int opt)
{
    // For a known long option with a missing or a surplus value, getopt_long leaves its Opt value
    // in optopt. An unknown short option leaves its character there, and an unknown long one
    // leaves 0.
    if (optopt >= oUnattended)
        return str::Format(opt == ':' ? str::OptionNeedsValue : str::OptionTakesNoValue, dashed(nameOf(optopt)));
    if (optopt != 0)
        return str::Format(str::UnknownOption, std::string("-") + static_cast<char>(optopt));
    // optind has already moved past the refused argument, hence the -1 here, while the bound
    // leaves out the closing null pointer. "--foo=bar" is reported as "--foo".
    const std::string written = optind >= 1 && optind <= static_cast<int>(argv.size()) - 1 ? argv[optind - 1] : "";
    return str::Format(str::UnknownOption, written.substr(0, written.find('=')));
}

// What one scan collects. `given` is kept because in "--quiet --check" the first option can't be
// judged until the second is read.
struct Parsed {
    CommandLine line;
    std::vector<int> given; // every option, in order
    std::optional<int> modeOption;
};

void take(Parsed& p, int opt, const char* value)
{
    UnattendedOptions& r = p.line.run;
    switch (opt) {
    case oHelp:
    case oVersion: return; // taken before the parse
    case oConfirmBackup: r.confirmBackup = true; break;
    case oConfirmNoUsers: r.confirmNoUsers = true; break;
    case oSkipBadFields: r.skipBadFields = true; break;
    case oReportChanges: r.reportChanges = true; break;
    case oQuiet: r.quiet = true; break;
    case oJson: r.json = true; break;
    case oPackage: r.packageDir = value; break;
    case oSettings: r.settingsFile = value; break;
    case oDatabase: r.database = value; break;
    case oServer: r.server = value; break;
    // Naming a backup folder also counts as the backup confirmation, so --unattended with --backup
    // needs only --confirm-no-users besides.
    case oBackup:
        r.backupDir = value;
        r.confirmBackup = true;
        break; // the wizard makes the backup itself
    case oLog: r.logFile = value; break;
    case oEvents:
        if (*value == '\0')
            throw EUsage(str::Format(str::OptionNeedsValue, "--events"));
        r.events = value;
        break;
    case oScratch: p.line.rehearse.scratch = value; break;
    case oLogicalCopy: p.line.rehearse.logicalCopy = true; break;
    case oReplace: p.line.restore.replace = true; break;
    case oRestore: p.line.restore.backupFile = value; break;
    case oValidate:
    case oSeal: p.line.packageToValidate = value; break;
    case oFixCounts: p.line.fixCounts = true; break;
    case oExpires:
        if (!IsSealDate(value))
            throw EUsage(str::Format(str::ExpiresNoDate, value));
        // This compares texts, so it needs a date form whose text order is its date order. Today's
        // date passes, since only a smaller one is refused.
        if (std::string(value) < TodaysSealDate()) // the seal holds through its last day
            throw EUsage(str::Format(str::ExpiresPast, value));
        p.line.sealExpires = value;
        break;
    default: break;
    }
    p.given.push_back(opt);
    if (modeOf(opt) == ProgramMode::Window)
        return;
    // Two modes exclude each other, in either order.
    if (p.modeOption && *p.modeOption != opt)
        throw EUsage(str::Format(str::ModesExclude, dashed(nameOf(*p.modeOption)), dashed(nameOf(opt))));
    p.modeOption = opt;
}

Parsed scan(const std::vector<std::string>& args)
{
    // getopt_long expects a program name first and reads from index 1. The strings are all in
    // place before their data pointers are taken, as a later growth of storage would leave argv
    // dangling.
    std::vector<std::string> storage{"rvimport"};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // getopt_long keeps its place in globals: one parse at a time, each from the start.
    static std::mutex parsing;
    const std::lock_guard lock(parsing);
    // In glibc, 0 rather than 1 also resets getopt's hidden state from an earlier parse. With
    // opterr at 0 it prints nothing itself; the message travels in EUsage.
    optind = 0;
    opterr = 0;
    Parsed p;
    const int argc = static_cast<int>(argv.size()) - 1;
    for (;;) {
        // The leading colon in ":h" makes a missing value come back as ':' instead of '?', which
        // is how refused picks its message.
        const int opt = getopt_long(argc, argv.data(), ":h", kOptions, nullptr);
        if (opt == -1)
            break;
        if (opt == 'h')
            continue; // taken before the parse
        if (opt == '?' || opt == ':')
            throw EUsage(refused(argv, opt));
        take(p, opt, optarg);
    }
    // What is left from optind on are plain arguments. One is accepted, as the window's package,
    // and only without a mode option: "--check dir" is refused.
    for (int i = optind; i < argc; ++i) {
        if (p.line.windowPackage || p.modeOption)
            throw EUsage(str::Format(str::UnexpectedArgument, argv[static_cast<std::size_t>(i)]));
        p.line.windowPackage = argv[static_cast<std::size_t>(i)];
    }
    return p;
}

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args)
{
    // --version and --help win over whatever else was written, even where a value was due.
    std::optional<ProgramMode> shown;
    // --version replaces an earlier --help, while --help never replaces --version, so the order of
    // the two doesn't matter. Arguments after "--" are not searched.
    for (const std::string& a : args) {
        if (a == "--")
            break;
        if (a == "--version")
            shown = ProgramMode::Version;
        else if ((a == "--help" || a == "-h") && !shown)
            shown = ProgramMode::Help;
    }
    if (shown) {
        CommandLine line;
        line.mode = *shown;
        return line;
    }
    Parsed p = scan(args);
    CommandLine& line = p.line;
    line.mode = p.modeOption ? modeOf(*p.modeOption) : ProgramMode::Window;
    // Mode options are skipped here because take has already ruled out a second mode. modeOption
    // is read only when the mode isn't Window, and then it is set.
    for (int opt : p.given)
        if (modeOf(opt) == ProgramMode::Window && !takes(line.mode, opt))
            throw EUsage(line.mode == ProgramMode::Window
                             ? str::Format(str::OptionNeedsMode, dashed(nameOf(opt)))
                             : str::Format(str::OptionNotForMode, dashed(nameOf(opt)), dashed(nameOf(*p.modeOption))));
    switch (line.mode) {
    case ProgramMode::Check: line.run.check = true; break;
    case ProgramMode::Unattended:
        // The flags are looked at after the whole scan, so they may stand anywhere on the line.
        if (!line.run.confirmBackup || !line.run.confirmNoUsers)
            throw EUsage(str::ConfirmFlagsMissing);
        break;
    case ProgramMode::Rehearse:
        // The copy is updated as the unattended mode would, with no backup before it: the copy is one.
        line.run.confirmBackup = line.run.confirmNoUsers = true;
        break;
    case ProgramMode::Restore:
        if (!line.run.database && !line.run.server)
            throw EUsage(str::RestoreNeedsDatabase);
        break;
    default: break;
    }
    return line;
}

std::string UsageErrorLine(const EUsage& error)
{
    return str::Format(str::UsageErrorLine, error.what());
}

} // namespace rv
