/*
 * Writes a listing as JSON blocks inside a ready-made HTML page. Begin writes the page's head and
 * a block's opening members, Entry and LeaveFolder nest the entries as arrays, and End closes the
 * block with the root's totals. The text gathers in m_buffer, which is the text of m_out. When
 * LinesAhead hands out this object, AppendEntry and AppendEntryEnd build the same entry text
 * without changing the writer's state, and PutLines takes finished text. CloseRoots adds the rest
 * of the page after the last root.
 */
#include "writers/HtmlListWriter.h"

#include <cstdio>

namespace folvex {

namespace {

// The leading comma means another member must already stand before this one in the object. The key
// is not escaped, so it has to be a plain literal.
void AppendKey(std::string& out, const char* key) {
    out += ",\"";
    out += key;
    out += "\":";
}

// A date as a snapshot states it ("2024-03-05T09:07:00") in the page's
// short form, "2024-03-05 09:07"; any other text as it is.
std::string PageDate(std::string_view stated) {
    std::string date(stated);
    if (date.size() >= 16 && date[10] == 'T') {
        date.resize(16);
        date[10] = ' ';
    }
    return date;
}

// One side of a comparison: {"folder":..,"snapshot":..,"created":..,
// "size":N,"partial":true}, each but the folder only where known.
void AppendSide(std::string& out, const ComparedSide& side) {
    out += "{\"folder\":";
    AppendJsonString(out, side.folder, JsonFlavor::html);
    if (!side.snapshotFile.empty()) {
        AppendKey(out, "snapshot");
        AppendJsonString(out, side.snapshotFile, JsonFlavor::html);
    }
    if (!side.created.empty()) {
        AppendKey(out, "created");
        AppendJsonString(out, PageDate(side.created), JsonFlavor::html);
    }
    if (side.size) {
        AppendKey(out, "size");
        out += std::to_string(*side.size);
        if (side.sizePartial) {
            AppendKey(out, "partial");
            out += "true";
        }
    }
    out += '}';
}

}  // namespace

HtmlListWriter::HtmlListWriter(SnapshotSink sink, EntryDetailOptions options,
                               EntryStatusSource* statusSource, std::string_view page)
    : m_out(std::move(sink)), m_details(std::move(options), statusSource) {
    const std::size_t marker = page.find(kDataMarker);
    // A page without the marker would lose the data: it is a build fault,
    // and the data goes at the end rather than nowhere.
    m_pageHead = marker == std::string_view::npos ? page : page.substr(0, marker);
    m_pageTail = marker == std::string_view::npos ? std::string_view{}
                                                  : page.substr(marker + kDataMarker.size());
}

// The values carry no names and are told apart by their order, which must stay the same as in
// AppendDetailsOf.
void HtmlListWriter::AppendDetails() {
    const EntryDetailOptions& options = m_details.Options();
    if (options.Sizes()) {
        m_buffer += ',';
        m_details.AppendJsonSize(m_buffer, true);
    }
    if (options.time) {
        m_buffer += ',';
        if (m_details.Known()) {
            AppendJsonString(m_buffer, m_details.Time(), JsonFlavor::html);
        } else {
            m_buffer += "null";
        }
    }
    AppendFacts(m_buffer);
}

void HtmlListWriter::AppendFacts(std::string& out) {
    if (!m_details.Options().Facts()) return;
    // The members of tree -J, without the comma before the first.
    m_facts.clear();
    m_details.AppendJsonFacts(m_facts, JsonFlavor::html);
    out += ",{";
    // AppendJsonFacts puts a comma before each member. Starting at index 1 turns
    // ,"inode":5,"dev":2 into "inode":5,"dev":2 for the new object.
    out.append(m_facts, 1);
    out += '}';
}

void HtmlListWriter::AppendChange(EntryChange change) {
    if (!m_changes) return;
    m_buffer += ",\"";
    m_buffer += ChangeCode(change);
    m_buffer += '"';
}

// Opening a list sets m_needComma to false, so its first entry gets no comma and the ones after it
// do.
void HtmlListWriter::Separate() {
    if (m_needComma) m_buffer += ',';
    m_needComma = true;
}

void HtmlListWriter::Begin(const ListRoot& root) {
    const EntryDetailOptions& options = m_details.Options();
    m_details.Begin(root);
    m_open.clear();
    m_changes = root.changes;
    m_lastRoot = root.lastList;
    if (root.firstList) {
        m_buffer.append(m_pageHead);
        m_countsBefore = {};
        m_several = !root.lastList;
    } else {
        // Each further root is a data block of its own, which the page
        // takes as soon as the browser has read it.
        m_several = true;
        m_buffer += "</script>\n<script type=\"application/json\">";
    }
    m_buffer += "{\"title\":";
    AppendJsonString(m_buffer, root.title, JsonFlavor::html);
    AppendKey(m_buffer, "folder");
    AppendJsonString(m_buffer, root.fullPath, JsonFlavor::html);
    AppendKey(m_buffer, "root");
    AppendJsonString(m_buffer, root.name, JsonFlavor::html);
    AppendKey(m_buffer, "rule");
    AppendJsonString(m_buffer, root.ruleName, JsonFlavor::html);
    AppendKey(m_buffer, "levels");
    m_buffer += std::to_string(root.levels.value_or(0));
    // The date: a snapshot's own, or the job's in the page's short form.
    m_created = PageDate(root.createdText);
    // The tm fields need adjusting: tm_year counts from 1900 and tm_mon from 0, so 124 and 2 give
    // 2024-03.
    if (m_created.empty()) {
        char created[64];
        std::snprintf(created, sizeof created, "%04d-%02d-%02d %02d:%02d",
                      root.created.tm_year + 1900, root.created.tm_mon + 1, root.created.tm_mday,
                      root.created.tm_hour, root.created.tm_min);
        m_created = created;
    }
    AppendKey(m_buffer, "created");
    AppendJsonString(m_buffer, m_created, JsonFlavor::html);
    if (!root.snapshotFile.empty()) {
        AppendKey(m_buffer, "snapshot");
        AppendJsonString(m_buffer, root.snapshotFile, JsonFlavor::html);
    }
    if (root.driveLabel) {
        AppendKey(m_buffer, "driveLabel");
        AppendJsonString(m_buffer, *root.driveLabel, JsonFlavor::html);
    }
    if (root.driveSize) {
        AppendKey(m_buffer, "driveSize");
        m_buffer += std::to_string(*root.driveSize);
    }
    if (m_several) {
        AppendKey(m_buffer, "several");
        m_buffer += "true";
    }
    if (root.changes) {
        AppendKey(m_buffer, "changes");
        m_buffer += "true";
        AppendKey(m_buffer, "against");
        AppendJsonString(m_buffer, root.comparedWith, JsonFlavor::html);
        AppendKey(m_buffer, "older");
        AppendSide(m_buffer, root.older);
        AppendKey(m_buffer, "newer");
        AppendSide(m_buffer, root.newer);
    }
    AppendKey(m_buffer, "sizes");
    m_buffer += !options.Sizes() ? "null" : options.human ? "\"human\"" : "\"bytes\"";
    AppendKey(m_buffer, "du");
    m_buffer += options.du ? "true" : "false";
    AppendKey(m_buffer, "times");
    m_buffer += options.time ? "true" : "false";
    if (options.Facts()) {
        // The members each entry's facts object holds, in the order of the
        // list's brackets.
        AppendKey(m_buffer, "facts");
        m_buffer += '[';
        std::string_view comma;
        // The comma is empty before the first name written. Permissions are named once, as prot,
        // though the facts object holds mode as well.
        for (const auto& [asked, name] :
             {std::pair{options.inode, "inode"}, std::pair{options.device, "dev"},
              std::pair{options.permissions, "prot"}, std::pair{options.user, "user"},
              std::pair{options.group, "group"}}) {
            if (!asked) continue;
            m_buffer += comma;
            m_buffer += '"';
            m_buffer += name;
            m_buffer += '"';
            comma = ",";
        }
        m_buffer += ']';
    }
    AppendKey(m_buffer, "tree");
    m_buffer += '[';
    m_needComma = false;
}

// Without details, an entered folder a that holds a file b comes out as ["a",[["b"]]]: Entry
// writes ["a",[ and then ["b"], and LeaveFolder adds the last two brackets. The folder's own
// details wait for LeaveFolder, as a --du sum is not final earlier.
void HtmlListWriter::Entry(const ListEntry& entry) {
    m_details.Entry(entry);
    Separate();
    m_buffer += '[';
    AppendJsonString(m_buffer, entry.name, JsonFlavor::html);
    if (entry.isFolder && entry.entered) {
        m_buffer += ",[";
        // The slot at index depth keeps the folder's change for LeaveFolder, which looks it up by
        // depth. Anything deeper is dropped.
        m_open.resize(static_cast<std::size_t>(entry.depth) + 1);
        m_open.back() = entry.change;
        m_needComma = false;
    } else {
        // A folder that was not entered still gets an empty list, which sets it apart from a file.
        // It is complete here, so its details follow at once.
        if (entry.isFolder) m_buffer += ",[]";
        AppendDetails();
        AppendChange(entry.change);
        m_buffer += ']';
    }
    m_out.Flush(false);
}

void HtmlListWriter::LeaveFolder(int depth) {
    const auto level = static_cast<std::size_t>(depth);
    if (level >= m_open.size()) return;
    // Must come before AppendDetails, which writes whatever is current: for a folder with entries
    // that would still be something inside it.
    m_details.LeaveFolder();
    m_buffer += ']';
    AppendDetails();
    AppendChange(m_open[level]);
    m_buffer += ']';
    m_open.resize(level);
    // The closed folder is itself an entry of the list around it, so what follows needs a comma,
    // even if the folder was empty.
    m_needComma = true;
}

void HtmlListWriter::End(const WalkProgress& counts) {
    m_details.End();
    m_buffer += ']';
    if (m_details.Options().Sizes()) {
        AppendKey(m_buffer, "rootSize");
        m_details.AppendJsonSize(m_buffer, true);
    }
    if (m_details.Options().time) {
        AppendKey(m_buffer, "rootTime");
        if (m_details.Known()) {
            AppendJsonString(m_buffer, m_details.Time(), JsonFlavor::html);
        } else {
            m_buffer += "null";
        }
    }
    if (m_details.Options().Facts()) {
        m_buffer += ",\"rootFacts\":";
        // AppendFacts begins with the comma that separates array elements, which cannot stand
        // after a key. Going through a string lets index 1 skip it.
        std::string facts;
        AppendFacts(facts);
        m_buffer.append(facts, 1);
    }
    // The walk counts on over the folders of one output: each root gets its
    // own part.
    AppendKey(m_buffer, "report");
    m_buffer += "{\"folders\":";
    // With 120 folders counted at the end of one root and 150 at the end of the next, the second
    // reports 30.
    m_buffer += std::to_string(counts.folders - m_countsBefore.folders);
    m_buffer += ",\"files\":";
    m_buffer += std::to_string(counts.files - m_countsBefore.files);
    m_buffer += "}}";
    m_countsBefore = counts;
    // If none of several roots was marked as the last, the page stays unfinished here until the
    // caller uses CloseRoots.
    if (!m_several || m_lastRoot) {
        CloseRoots();
    } else {
        // The next root may come from another writer.
        m_out.Flush(true);
    }
}

// An entry as Entry and LeaveFolder write it: a folder's name and the
// bracket of what it holds are the entry's text, its details after what it
// holds the end of it.
const AheadLines* HtmlListWriter::LinesAhead() const {
    // AppendEntryEnd writes no change mark, so a comparison has to go through Entry. Begin sets
    // m_changes, so the answer holds for the root begun last.
    return m_details.Ahead() && !m_changes ? this : nullptr;
}

void HtmlListWriter::PutLines(std::string_view lines) { m_out.Put(lines); }

void HtmlListWriter::StatusNotRead(const std::string& path, int osError) {
    m_details.NotRead(path, osError);
}

bool HtmlListWriter::Statuses() const { return m_details.Options().Any(); }

void HtmlListWriter::AppendBetween(std::string& out, int) const { out += ','; }

void HtmlListWriter::AppendEntry(std::string& out, std::string_view,
                                 const AheadEntry& entry) const {
    out += '[';
    AppendJsonString(out, entry.name, JsonFlavor::html);
    // The list is opened whether or not the folder is entered. With nothing in it, AppendEntryEnd
    // completes it to ,[] as Entry writes it.
    if (entry.isFolder) out += ",[";
}

// Closes what AppendEntry opened, in the order LeaveFolder uses: the list, the details, then the
// entry itself.
void HtmlListWriter::AppendEntryEnd(std::string& out, const AheadEntry& entry) const {
    if (entry.isFolder) out += ']';
    if (m_details.Options().Any()) AppendDetailsOf(out, m_details.AheadStatus(entry.status));
    out += ']';
}

void HtmlListWriter::AppendDetailsOf(std::string& out, const EntryStatus& status) const {
    const EntryDetailOptions& options = m_details.Options();
    if (options.Sizes()) {
        out += ',';
        EntryDetails::AppendJsonSize(out, options, status.size, EntryDetails::StateOf(status),
                                     true);
    }
    if (options.time) {
        out += ',';
        if (status.known) {
            AppendJsonString(out, m_details.AheadTime(status), JsonFlavor::html);
        } else {
            out += "null";
        }
    }
    if (options.Facts()) {
        // A local string is used here, and AheadTime above, because m_facts and the formatter
        // behind Time belong to the walk, while text made ahead may come from several threads at
        // once.
        std::string facts;
        EntryDetails::AppendJsonFacts(facts, options, status, JsonFlavor::html);
        out += ",{";
        out.append(facts, 1);
        out += '}';
    }
}

// To be called once per page, as each call adds the tail again. End already does it for a single
// root or one marked as the last.
void HtmlListWriter::CloseRoots() {
    m_buffer.append(m_pageTail);
    m_out.Flush(true);
}

}  // namespace folvex
