#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "listing/ListOutput.h"
#include "writers/EntryDetails.h"
#include "writers/JsonListWriter.h"

namespace folvex {

// The listing as one self-contained HTML page: the viewer page of
// res/SnapshotViewer.html with the listing as one compact JSON block in it,
// which the page's script renders on demand. The block:
//
//   {"title":..,"folder":full path,"root":root line,"rule":..,"levels":0 or N,
//    "created":"YYYY-MM-DD HH:MM","sizes":"bytes"|"human"|null,"du":bool,
//    "times":bool,"facts":[names],"tree":[entries],"rootSize":..,"rootTime":..,
//    "rootFacts":{..},"report":{"folders":N,"files":N}}
//
// An entry is [name] for a file and [name,[entries]] for a folder, followed
// by the size when sizes are listed, the time (or null) when times are, an
// object of the facts asked for (--inodes, --device, -p, -u, -g: tree -J's
// members "inode", "dev", "mode", "prot", "user", "group") when "facts"
// names them, and
// in a comparison ("changes":true, "against": the older side's folder) the
// change: "+", "-", "~" or "" for unchanged. A comparison's block also
// names its sides, "older" and "newer", each {"folder":..,"snapshot":..,
// "created":"YYYY-MM-DD HH:MM","size":N,"partial":true} with all but the
// folder only where known. The block also has "driveLabel" and
// "driveSize" where known, and in a catalog "snapshot", the file it was read
// from.
//
// Several folders (or snapshots, for a catalog) make one page of one root
// each: every root's block, marked "several":true, in a
// <script type="application/json"> element of its own, one after the other,
// so the page can show the first while the browser reads the others.
//
// Every string is escaped for a <script> element, so no name can end the
// block or start markup. The writer does not look at ListEntry::isLast, so
// entries read back from a snapshot can be written as they come. Without
// --du, outside a comparison, the entries are made ahead, where the folders
// are read.
class HtmlListWriter final : public ListOutput, private AheadLines {
  public:
    // `page` is the viewer page; the block replaces its data marker.
    HtmlListWriter(SnapshotSink sink, EntryDetailOptions options, EntryStatusSource* statusSource,
                   std::string_view page);

    void Begin(const ListRoot& root) override;
    void Entry(const ListEntry& entry) override;
    void LeaveFolder(int depth) override;
    void End(const WalkProgress& counts) override;

    // Ends the page after the last root, for a writer whose roots were all
    // begun with lastList false (a catalog does not know which is last).
    void CloseRoots();

    const AheadLines* LinesAhead() const override;
    void PutLines(std::string_view lines) override;
    void StatusNotRead(const std::string& path, int osError) override;

    // The text in the viewer page that the data block replaces.
    static constexpr std::string_view kDataMarker = "{\"snapshot\":\"data\"}";

  private:
    bool Statuses() const override;
    void AppendBetween(std::string& out, int depth) const override;
    void AppendEntry(std::string& out, std::string_view prefix,
                     const AheadEntry& entry) const override;
    void AppendEntryEnd(std::string& out, const AheadEntry& entry) const override;

    void AppendDetails();
    // The size, time and facts of an entry with `status`, as AppendDetails
    // writes the current one's.
    void AppendDetailsOf(std::string& out, const EntryStatus& status) const;
    void AppendFacts(std::string& out);
    void AppendChange(EntryChange change);
    void Separate();

    SnapshotBuffer m_out;
    std::string& m_buffer = m_out.Text();
    EntryDetails m_details;
    std::string_view m_pageHead;
    std::string_view m_pageTail;
    std::vector<EntryChange> m_open;  // per open folder below the root
    std::string m_created;
    std::string m_facts;          // one entry's facts as JSON members
    WalkProgress m_countsBefore;  // the counts at the end of the root before
    bool m_needComma = false;
    bool m_several = false;
    bool m_lastRoot = true;
    bool m_changes = false;
};

}  // namespace folvex
