// folvex-catalog: a catalog of drives in a database, for finding files on
// drives that are not at hand.

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "catalog-cli/CatalogOptions.h"
#include "catalog/Catalog.h"
#include "catalog/OpenCatalog.h"
#include "job/PathCheck.h"
#include "listing/SnapshotFormat.h"
#include "platform/Console.h"
#include "platform/Encoding.h"
#include "platform/FileFind.h"
#include "platform/HostFile.h"
#include "res/StringTable.h"

namespace {

using namespace folvex;

// The functions for the single commands return one of these, and main passes it on as the exit
// status.
constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
// Done, but folders that could not be read were left empty; each was named.
constexpr int kExitUnreadable = 3;

// Every message and every line of output goes out here: on a Windows
// console through the console's own call, so that Chinese names show.
void Say(const std::string& text) { WriteStandard(StandardStream::error, text); }
void Print(const std::string& text) { WriteStandard(StandardStream::output, text); }

// Reports a wrong command line and returns the status for it, so that a caller can leave with a
// single return. The error may quote the user's own words, hence TerminalText.
int Usage(const std::string& error) {
    Say("folvex-catalog: " + TerminalText(error) + "\nTry 'folvex-catalog --help'.\n");
    return kExitUsage;
}

// "folvex-catalog: PATH: text", or without the path.
int Fail(const std::string& path, const std::string& text) {
    if (path.empty()) {
        Say("folvex-catalog: " + TerminalText(text) + "\n");
    } else {
        Say("folvex-catalog: " + TerminalText(path) + ": " + TerminalText(text) + "\n");
    }
    // Returned for the caller's convenience: "return Fail(...)" both names the fault and ends the
    // command. The refused hook in WalkHooks ignores it.
    return kExitFailed;
}

// For the catalog functions that report failure in their result instead of throwing.
int Fail(const CatalogResult& result) { return Fail(result.path, result.message); }

// Run at the end of commands that print, so that output lost to a full disk, for example, does not
// end in status 0. The flush brings out faults of text still buffered, and ferror those of earlier
// writes.
int StandardOutputWritten() {
    errno = 0;
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return kExitDone;
    // errno was cleared above, so a stale value is not reported. It can still be 0 when the fault
    // happened in an earlier write, and EIO then stands in.
    const int error = errno != 0 ? errno : EIO;
    Say(std::string("folvex-catalog: standard output could not be written: ") +
        std::strerror(error) + "\n");
    return kExitFailed;
}

std::string Absolute(const std::string& path) {
    return MakeAbsolutePath(path, hostfile::CurrentFolder());
}

// The progress line of a walk on the terminal, a few times a second.
class Progress {
  public:
    // A disabled Progress stays silent, so callers can use it without asking whether there is a
    // terminal.
    explicit Progress(bool enabled) : m_enabled(enabled) {}
    void Update(const WalkProgress& progress) {
        if (!m_enabled) return;
        const double now = MonotonicSeconds();
        // Limits the line to about ten a second however often the walk calls: after one at 5.0
        // seconds, calls before 5.1 return here. m_next starts at 0, so the first call is not held
        // back.
        if (now < m_next) return;
        m_next = now + 0.1;
        // The carriage return without a line feed makes each count overwrite the one before it.
        Say("\r" + std::to_string(progress.folders + progress.files) + " entries walked");
        m_shown = true;
    }
    void Clear() {
        // Returns to the start of the line and erases it. This happens only if a count was
        // written, so redirected messages receive no control sequence.
        if (m_shown) Say("\r\033[K");
        m_shown = false;
    }

  private:
    bool m_enabled;
    bool m_shown = false;
    double m_next = 0;
};

// Opens the catalog for a command. On failure it prints the reason, sets status and returns null;
// on success status is left alone. The caller must test the pointer and return status.
std::unique_ptr<CatalogStore> Open(const CatalogOptions& options, OpenMode mode, int& status) {
    try {
        // Both flags are captured by value, so the callbacks refer to nothing that ends with this
        // function.
        const bool terminal = StderrIsTerminal() && !options.quiet;
        const bool quiet = options.quiet;
        return OpenCatalog(
            options.db, mode,
            [terminal] {
                if (terminal)
                    Say("folvex-catalog: waiting for another program to finish its change\n");
            },
            [quiet](const std::string& notice) {
                if (!quiet) Say("folvex-catalog: " + TerminalText(notice) + "\n");
            });
    } catch (const CatalogError& error) {
        status = Fail({}, error.what());
        return nullptr;
    }
}

// Finds the drive that a command names. A name without a match and a database fault end alike: the
// message is out, status is set and nothing is returned, so the caller only has to return status.
std::optional<DriveRecord> NamedDrive(CatalogStore& store, const std::string& name, int& status) {
    try {
        std::string error;
        auto drive = FindDrive(store.Drives(), name, error);
        if (!drive) status = Fail({}, error);
        return drive;
    } catch (const CatalogError& error) {
        status = Fail({}, error.what());
        return std::nullopt;
    }
}

// Connects a walk to its progress line. The hooks hold a reference, so the Progress must live
// until the walk is over; the callers keep it in the same block.
CatalogHooks WalkHooks(Progress& progress) {
    CatalogHooks hooks;
    hooks.pump = [&progress](const WalkProgress& p) { progress.Update(p); };
    hooks.refused = [&progress](const RefusedFolder& folder) {
        // The count is wiped first, or the message would be written behind it on the same line.
        // The walk's result counts such folders in unreadable, from which the caller derives
        // status 3.
        progress.Clear();
        Fail(folder.path, std::strerror(folder.osError));
    };
    return hooks;
}

void Summary(const CatalogOptions& options, const char* verb, const CatalogResult& result) {
    if (options.quiet) return;
    Say(std::string(verb) + " drive " + std::to_string(result.drive.id) + " (" +
        TerminalText(result.drive.label) + "): " + std::to_string(result.counts.folders) +
        " folders, " + std::to_string(result.counts.files) + " files\n");
}

// Stores the folders one after the other, each as its own drive. The first one that fails ends the
// command, and those after it are not walked.
int Add(const CatalogOptions& options) {
    // Every folder is checked before the catalog is touched.
    std::vector<std::string> folders;
    for (const std::string& given : options.operands) {
        const std::string folder = Absolute(given);
        // The path is reported as the user typed it, not in its absolute form.
        if (!CanListFolder(folder)) return Fail(given, "not a folder that can be listed");
        folders.push_back(folder);
    }
    // One label cannot tell several drives apart. The test comes before Open, so this usage fault
    // leaves the catalog unopened.
    if (options.label && folders.size() > 1) return Usage("--label names the drive of one FOLDER");
    int status = kExitDone;
    const auto store = Open(options, OpenMode::change, status);
    if (!store) return status;
    for (const std::string& folder : folders) {
        Progress progress(!options.quiet && StderrIsTerminal());
        const CatalogResult result =
            AddFolder(*store, folder, options.label, options.walk, WalkHooks(progress));
        progress.Clear();
        if (!result.ok) return Fail(result);
        Summary(options, "added", result);
        // Once set, this status stays, even if later folders are read completely. A failure still
        // returns 1 at once.
        if (result.unreadable > 0) status = kExitUnreadable;
    }
    return status;
}

int Update(const CatalogOptions& options) {
    int status = kExitDone;
    const auto store = Open(options, OpenMode::change, status);
    if (!store) return status;
    const auto drive = NamedDrive(*store, options.operands.front(), status);
    if (!drive) return status;
    // A copy, so that the thread count can be replaced for this run without touching the record
    // that was looked up.
    DriveRecord target = *drive;
    if (options.walk.walk.threads > 0) {
        // The record keeps its walk options as text. They are parsed, given the new thread count
        // and turned back into text; if they cannot be parsed, the text stays as it is.
        if (auto walk = CatalogWalk::FromText(target.walk)) {
            walk->walk.threads = options.walk.walk.threads;
            target.walk = walk->Text();
        }
    }
    Progress progress(!options.quiet && StderrIsTerminal());
    const CatalogResult result = UpdateDrive(*store, target, WalkHooks(progress));
    progress.Clear();
    if (!result.ok) return Fail(result);
    if (!options.quiet) {
        Say("updated drive " + std::to_string(result.drive.id) + " (" +
            TerminalText(result.drive.label) + ") at " + TerminalText(result.drive.root) + ": " +
            std::to_string(result.added) + " added, " + std::to_string(result.removed) +
            " removed, " + std::to_string(result.changed) + " changed\n");
    }
    return result.unreadable > 0 ? kExitUnreadable : kExitDone;
}

// Turns the names given with --drive into ids and appends them to the search. The first name
// without a match stops it, with the message already printed and status set. No --drive leaves the
// search as it was.
bool ResolveDrives(CatalogStore& store, const CatalogOptions& options, CatalogSearch& search,
                   int& status) {
    for (const std::string& name : options.driveNames) {
        const auto drive = NamedDrive(store, name, status);
        if (!drive) return false;
        search.drives.push_back(drive->id);
    }
    return true;
}

// Writes one hit on one line: label and path with a tab between them, or a JSON object. Names pass
// through TerminalText in the first form and through AppendJsonString in the second.
void PrintHit(const CatalogHit& hit, bool json) {
    if (!json) {
        Print(TerminalText(hit.drive->label) + "\t" + TerminalText(hit.path) + "\n");
        return;
    }
    std::string line = "{\"drive\":";
    AppendJsonString(line, hit.drive->label);
    line += ",\"drive_id\":" + std::to_string(hit.drive->id) + ",\"path\":";
    AppendJsonString(line, hit.path);
    line += ",\"name\":";
    AppendJsonString(line, hit.hit.entry.name);
    line += std::string(",\"type\":\"") + (hit.hit.entry.folder ? "directory" : "file") + "\"";
    // A size or time that is not known becomes null, which keeps it apart from an empty file or a
    // time of 0.
    line += ",\"size\":" + (hit.hit.entry.size ? std::to_string(*hit.hit.entry.size) : "null");
    line += ",\"mtime\":" + (hit.hit.entry.mtime ? std::to_string(*hit.hit.entry.mtime) : "null");
    line += "}\n";
    Print(line);
}

int Search(const CatalogOptions& options) {
    int status = kExitDone;
    const auto store = Open(options, OpenMode::read, status);
    if (!store) return status;
    // The options are const, so the drive ids are added to a copy.
    CatalogSearch search = options.search;
    if (!ResolveDrives(*store, options, search, status)) return status;
    // Hits are printed while the search runs, so some may already be out when it fails.
    const CatalogResult result =
        SearchCatalog(*store, search, [&](const CatalogHit& hit) { PrintHit(hit, options.json); });
    if (!result.ok) return Fail(result);
    return StandardOutputWritten();
}

int Drives(const CatalogOptions& options) {
    int status = kExitDone;
    const auto store = Open(options, OpenMode::read, status);
    if (!store) return status;
    // Drives() reports a fault by throwing, unlike the functions that return a CatalogResult, so
    // it is caught here.
    try {
        for (const DriveRecord& d : store->Drives()) {
            // Seven columns separated by tabs. An unknown file system or serial number is shown as
            // "-", so that no column is empty and the others keep their place.
            Print(std::to_string(d.id) + "\t" + TerminalText(d.label) + "\t" +
                  std::to_string(d.folders) + " folders, " + std::to_string(d.files) +
                  " files\t" + CatalogTimeText(d.scanned) + "\t" +
                  (d.fileSystem.empty() ? "-" : TerminalText(d.fileSystem)) + "\t" +
                  (d.serial.empty() ? "-" : TerminalText(d.serial)) + "\t" +
                  TerminalText(d.root) + "\n");
        }
    } catch (const CatalogError& error) {
        return Fail({}, error.what());
    }
    return StandardOutputWritten();
}

int Remove(const CatalogOptions& options) {
    int status = kExitDone;
    const auto store = Open(options, OpenMode::read, status);
    if (!store) return status;
    const auto drive = NamedDrive(*store, options.operands.front(), status);
    if (!drive) return status;
    // The record in drive is a copy held here, so the message below can still name its id and
    // label after the removal.
    const CatalogResult result = RemoveDrive(*store, *drive);
    if (!result.ok) return Fail(result);
    if (!options.quiet)
        Say("removed drive " + std::to_string(drive->id) + " (" + TerminalText(drive->label) +
            ")\n");
    return kExitDone;
}

int Dupes(const CatalogOptions& options) {
    int status = kExitDone;
    const auto store = Open(options, OpenMode::read, status);
    if (!store) return status;
    // The callback receives one group of equal files at a time. It prints a heading with the size
    // and the name of the first file, then one indented line for each copy.
    const CatalogResult result =
        FindDupes(*store, options.hash, [](std::uint64_t size, const std::vector<DupeFile>& files) {
            // front() relies on a group holding at least one file.
            Print(std::to_string(size) + " bytes\t" +
                  TerminalText(files.front().file.hit.entry.name) + "\n");
            for (const DupeFile& file : files) {
                Print("\t" + TerminalText(file.file.drive->label) + "\t" +
                      TerminalText(file.file.path) +
                      (file.online ? "" : "\t(not compared: cannot be read now)") + "\n");
            }
        });
    if (!result.ok) return Fail(result);
    return StandardOutputWritten();
}

int Export(const CatalogOptions& options) {
    int status = kExitDone;
    const auto store = Open(options, OpenMode::read, status);
    if (!store) return status;
    ListRequest request;
    request.rule = AllEntriesRule{};
    request.kind = options.format;
    // No -o and "-o -" both mean standard output. This one flag also decides the character set,
    // the line ends and whether the console is prepared, so that they cannot disagree.
    const bool toStandardOutput = !options.output || *options.output == "-";
    request.output = toStandardOutput ? ListDestination::StandardOutput()
                                      : ListDestination::File(Absolute(*options.output));
    // As folvex-list writes: a file in the window's format, standard output
    // in UTF-8 with LF.
    request.format.charset = toStandardOutput ? ListCharset::utf8 : ListCharset::gb18030;
    request.format.crlf = !toStandardOutput;
    request.format.header = !options.noHeader;
    // True only when a terminal will show the text; a pipe or a file gets the plain form.
    request.format.terminal = toStandardOutput && StdoutIsTerminal();
    // The two structured formats ask for sizes and times, the list does not.
    if (options.format != ListKind::list) {
        request.details.size = true;
        request.details.time = true;
    }
    // Done before the export starts, since it affects how what is written next is shown.
    if (toStandardOutput) SetConsoleCharset(true);
    CatalogResult result;
    // With --search the operand is already in the search text and --drive can narrow the hits.
    // Otherwise the operand names the drive.
    if (options.exportSearch) {
        CatalogSearch search = options.search;
        if (!ResolveDrives(*store, options, search, status)) return status;
        result = ExportSearch(*store, search, request);
    } else {
        const auto drive = NamedDrive(*store, options.operands.front(), status);
        if (!drive) return status;
        result = ExportDrive(*store, *drive, request);
    }
    if (!result.ok) return Fail(result);
    return kExitDone;
}

int Import(const CatalogOptions& options) {
    int status = kExitDone;
    const auto store = Open(options, OpenMode::change, status);
    if (!store) return status;
    // Each snapshot is imported and reported on its own. The first failure ends the command, and
    // later ones are not tried.
    for (const std::string& snapshot : options.operands) {
        const CatalogResult result = ImportSnapshot(*store, snapshot);
        if (!result.ok) return Fail(result);
        if (!options.quiet)
            Say("imported " + TerminalText(snapshot) + ": " +
                std::to_string(result.counts.folders) + " folders, " +
                std::to_string(result.counts.files) + " files\n");
    }
    return kExitDone;
}

}  // namespace

int main(int argc, char** argv) {
    // Only the sorting order follows the user's locale. The other categories keep the "C" locale
    // of program start.
    std::setlocale(LC_COLLATE, "");
    // Comes before the first output, which may be the usage message just below.
    UseBinaryStandardStreams();
    std::string error;
    const auto options = ParseCatalogOptions(ProgramArguments(argc, argv), error);
    if (!options) return Usage(error);
    if (options->help) {
        Print(kCatalogUsage);
        return StandardOutputWritten();
    }
    if (options->version) {
        std::string title;
        if (!LoadString(IDS_TITLE, title)) title = "Folvex";
        // "Folvex" has six characters, so what follows the name is kept as the version. If the
        // string could not be loaded, nothing follows and the version is empty.
        const std::string version = title.starts_with("Folvex") ? title.substr(6) : title;
        Print("folvex-catalog (Folvex) " + version + "\n");
        return StandardOutputWritten();
    }
    const std::string& command = options->command;
    if (command == "add") return Add(*options);
    if (command == "update") return Update(*options);
    if (command == "search") return Search(*options);
    if (command == "drives") return Drives(*options);
    if (command == "remove") return Remove(*options);
    if (command == "dupes") return Dupes(*options);
    if (command == "export") return Export(*options);
    // CheckOperands has refused every unknown name, so only import is left. A new command needs
    // its branch above this line, or it would be run as an import.
    return Import(*options);
}
