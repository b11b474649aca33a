#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "listing/ListOutput.h"
#include "writers/EntryDetails.h"

namespace folvex {

// Where a snapshot's bytes go, in pieces of some tens of kilobytes. A
// failure is thrown; the walk stops there.
using SnapshotSink = std::function<void(std::string_view bytes)>;

// A snapshot writer's bytes on their way to the sink: collected, and handed
// on in pieces of some tens of kilobytes (or at once when `always`).
class SnapshotBuffer {
  public:
    explicit SnapshotBuffer(SnapshotSink sink);
    std::string& Text() { return m_text; }
    void Flush(bool always);
    // Appends `bytes` to Text() and hands on every piece they fill: a
    // large run of text goes on in pieces, copied no more than it must be.
    void Put(std::string_view bytes);

  private:
    SnapshotSink m_sink;
    std::string m_text;
};

// What the command line changes in a JSON listing, as tree -J does.
struct JsonListStyle {
    // Each entry's name is its path from the listed folder as given (-f),
    // joined with the host's separator.
    bool fullPath = false;
    // The final "report" object (--noreport leaves it out).
    bool report = true;
};

// The listing as one JSON document in the shape of `tree -J`: an array of
// the listed folder as a "directory" object (its "name" the folder's full
// path) and a final "report" object with "directories" (the listed folder
// counted, as tree counts it) and "files". Objects carry "type", "name",
// then "inode", "dev", "mode" and "prot", "user", "group", "size" and "time"
// when asked, and a folder's listed entries in
// "contents". With --du a folder's "size" follows its "contents", as the sum
// is known only then. A listed folder's object also states "created" (the
// listing's local date and time) and, where the host tells, its "drive"
// ({"label","size"}); the report repeats "created". In a comparison every
// entry has a "change" member after its name. Streams: what is held is one small record per open
// folder. Without --du and -f the text is made ahead, where the folders are
// read.
class JsonListWriter final : public ListOutput, private AheadLines {
  public:
    JsonListWriter(SnapshotSink sink, EntryDetailOptions options, EntryStatusSource* statusSource,
                   JsonListStyle style = {});

    void Begin(const ListRoot& root) override;
    void Entry(const ListEntry& entry) override;
    void LeaveFolder(int depth) override;
    void End(const WalkProgress& counts) override;
    const AheadLines* LinesAhead() const override;
    void PutLines(std::string_view lines) override;
    void StatusNotRead(const std::string& path, int osError) override;

  private:
    void AppendPrefixGroup(std::string& out, bool isLast) const override;
    bool Statuses() const override;
    void AppendOpening(std::string& out, int depth) const override;
    void AppendClosing(std::string& out, std::string_view prefix, int depth) const override;
    void AppendBetween(std::string& out, int depth) const override;
    void AppendEntry(std::string& out, std::string_view prefix,
                     const AheadEntry& entry) const override;
    void AppendEntryEnd(std::string& out, const AheadEntry& entry) const override;

    struct OpenFolder {
        bool hasContents = false;
        bool isLast = true;
        bool detailsWait = false;
    };

    void Indent(std::size_t level);
    void OpenContentsOfParent(std::size_t level);
    void AppendDetails();
    void CloseFolder(std::size_t level);

    SnapshotBuffer m_out;
    std::string& m_buffer = m_out.Text();
    EntryDetails m_details;
    std::vector<OpenFolder> m_open;  // the root first
    std::uint64_t m_lists = 0;       // folders begun in this output
    bool m_lastList = true;
    std::string m_created;  // the first listed folder's date
    JsonListStyle m_style;
    // With -f: the path of the folder whose entries come now, ending in a
    // separator, and where each open folder's path ends.
    std::string m_path;
    std::vector<std::size_t> m_pathLengths;
};

}  // namespace folvex
