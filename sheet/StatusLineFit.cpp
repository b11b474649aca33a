#include "sheet/StatusLineFit.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "platform/Encoding.h"

namespace folvex {

namespace {

constexpr std::string_view kCut = kEllipsis;

// Where each character of a UTF-8 text starts, and its end last: a cut
// never splits a character's bytes.
std::vector<std::size_t> CharStarts(std::string_view text) {
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < text.size();) {
        starts.push_back(at);
        at += std::max<std::size_t>(1, Utf8SequenceLength(text.substr(at)));
    }
    starts.push_back(text.size());
    return starts;
}

std::string_view TrimLeft(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    return text;
}

std::string_view TrimRight(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

class Fitter {
  public:
    Fitter(int width, const TextWidth& measure) : m_width(width), m_measure(measure) {}

    bool Fits(std::string_view text) const { return m_measure(text) <= m_width; }
    // True once a text was shown cut.
    bool Cut() const { return m_bCut; }

    // The most of `count` characters kept (0 to count - 1) for which
    // `shown(kept)` fits; nothing when not even none kept fits. Widths grow
    // with what is kept, so the search halves.
    template <typename Shown>
    std::optional<std::size_t> MostKept(std::size_t count, Shown shown) const {
        if (count == 0 || !Fits(shown(0))) return std::nullopt;
        std::size_t fits = 0;
        std::size_t tooWide = count;  // all kept is the text uncut: too wide
        while (tooWide - fits > 1) {
            const std::size_t mid = fits + (tooWide - fits) / 2;
            (Fits(shown(mid)) ? fits : tooWide) = mid;
        }
        return fits;
    }

    // `head` followed by as much of `text` from its start as fits, then
    // "…"; `head` alone with "…" when nothing of it fits. With `always`,
    // "…" follows also when the whole of `text` fits.
    std::string EndCut(std::string_view head, std::string_view text, bool always = false) const {
        const std::string whole = std::string(head) + std::string(text);
        if (!always && Fits(whole)) return whole;
        m_bCut = true;
        const std::vector<std::size_t> starts = CharStarts(text);
        // A blank before the mark would read as a word left out.
        const auto shown = [&](std::size_t kept) {
            return std::string(head) + std::string(TrimRight(text.substr(0, starts[kept]))) +
                   std::string(kCut);
        };
        if (always && Fits(shown(starts.size() - 1))) return shown(starts.size() - 1);
        const std::optional<std::size_t> kept = MostKept(starts.size() - 1, shown);
        if (kept) return shown(*kept);
        if (!head.empty()) return EndCut({}, whole, true);
        return std::string(kCut);
    }

    // `prefix`, the head and the tail of `text` around "…", then `suffix`,
    // as much of `text` kept as fits; nothing when not even none of it fits.
    std::optional<std::string> MiddleCut(std::string_view prefix, std::string_view text,
                                         std::string_view suffix) const {
        const std::vector<std::size_t> starts = CharStarts(text);
        const std::size_t count = starts.size() - 1;
        const auto shown = [&](std::size_t kept) {
            const std::size_t head = kept / 2;
            const std::size_t tail = kept - head;
            return std::string(prefix) + std::string(text.substr(0, starts[head])) +
                   std::string(kCut) + std::string(text.substr(starts[count - tail])) +
                   std::string(suffix);
        };
        const std::optional<std::size_t> kept = MostKept(count, shown);
        if (!kept) return std::nullopt;
        m_bCut = true;
        return shown(*kept);
    }

    // The parts of a line that holds the list's path.
    struct PathLine {
        std::string_view before, folder, name, after;
    };
    static PathLine Parts(std::string_view line, std::string_view path, std::size_t at) {
        const std::size_t nameAt = path.find_last_of("/\\") + 1;  // npos + 1 = 0
        return {line.substr(0, at), path.substr(0, nameAt), path.substr(nameAt),
                line.substr(at + path.size())};
    }

    // The line with the middle of the list's folder cut, all else whole.
    std::optional<std::string> FolderCut(const PathLine& parts) const {
        if (parts.folder.empty()) return std::nullopt;
        return MiddleCut(parts.before, parts.folder,
                         std::string(parts.name) + std::string(parts.after));
    }

    // A line that holds the list's path at `at`, on one line: the folder's
    // middle goes first, then the end of what follows the list's name; only
    // where the verb and the name alone are too wide, the path's middle.
    std::string OneLine(std::string_view line, std::string_view path, std::size_t at) const {
        if (Fits(line)) return std::string(line);
        if (at == std::string_view::npos) return EndCut({}, line);
        const PathLine parts = Parts(line, path, at);
        if (std::optional<std::string> cut = FolderCut(parts)) return *cut;
        const std::string named = std::string(parts.before) +
                                  (parts.folder.empty() ? "" : std::string(kCut)) +
                                  std::string(parts.name);
        if (parts.after.empty() && Fits(named)) {
            m_bCut = true;
            return named;
        }
        if (!parts.after.empty() && Fits(named + std::string(kCut)))
            return EndCut(named, parts.after);
        if (std::optional<std::string> cut =
                MiddleCut(parts.before, path, parts.after.empty() ? "" : kCut))
            return *cut;
        return EndCut({}, line);
    }

    // The outcome where a second line is free: on one line when cutting the
    // folder's middle is enough; else on two, broken between words after
    // its verb and outside the path; where even two lines are too short,
    // the verb and the path (fitted as on one line) on the first and the
    // rest, losing its end, on the second.
    std::vector<std::string> TwoLines(std::string_view line, std::string_view path,
                                      std::size_t at) const {
        if (Fits(line)) return {std::string(line)};
        if (at != std::string_view::npos) {
            if (std::optional<std::string> cut = FolderCut(Parts(line, path, at))) return {*cut};
        }
        const std::size_t colon = line.find(": ");
        const std::size_t verbEnd = colon == std::string_view::npos ? 0 : colon + 1;
        const auto inPath = [&](std::size_t pos) {
            return at != std::string_view::npos && pos >= at && pos < at + path.size();
        };
        const auto firstOf = [&](std::size_t blank) {
            return std::string(TrimRight(line.substr(0, blank)));
        };
        const auto secondOf = [&](std::size_t blank) { return TrimLeft(line.substr(blank + 1)); };
        // The last blank after which the first line still fits; the one
        // outside brackets apart, so that "(12 folders, 345 files)" stays
        // together where the second line takes it.
        std::optional<std::size_t> split;
        std::optional<std::size_t> outsideBrackets;
        int depth = 0;
        for (std::size_t pos = 0; pos < line.size(); ++pos) {
            if (inPath(pos)) continue;
            if (line[pos] == '(') ++depth;
            if (line[pos] == ')' && depth > 0) --depth;
            if (line[pos] != ' ' || pos < verbEnd) continue;
            if (!Fits(TrimRight(line.substr(0, pos)))) break;
            split = pos;
            if (depth == 0 && Fits(secondOf(pos))) outsideBrackets = pos;
        }
        if (outsideBrackets)
            return {firstOf(*outsideBrackets), std::string(secondOf(*outsideBrackets))};
        if (split && Fits(secondOf(*split)))
            return {firstOf(*split), std::string(secondOf(*split))};
        const bool pathOnFirst = at != std::string_view::npos && (!split || *split < at);
        if (pathOnFirst) {
            const std::string_view first = TrimRight(line.substr(0, at + path.size()));
            const std::string_view second = TrimLeft(line.substr(at + path.size()));
            std::vector<std::string> lines{OneLine(first, path, at)};
            if (!second.empty()) lines.push_back(EndCut({}, second));
            return lines;
        }
        if (!split) return {EndCut({}, line)};
        return {firstOf(*split), EndCut({}, secondOf(*split))};
    }

  private:
    int m_width;
    const TextWidth& m_measure;
    mutable bool m_bCut = false;
};

}  // namespace

StatusLineFit FitStatusLine(const std::string& text, const std::string& listPath, int width,
                            int lineCount, const TextWidth& measure) {
    StatusLineFit fit;
    fit.toolTip = text;
    if (text.empty()) return fit;
    std::vector<std::string_view> lines;
    for (std::string_view rest = text;;) {
        const std::size_t lf = rest.find('\n');
        lines.push_back(rest.substr(0, lf));
        if (lf == std::string_view::npos) break;
        rest.remove_prefix(lf + 1);
    }
    const Fitter fitter(width, measure);
    const std::size_t room = static_cast<std::size_t>(std::max(lineCount, 1));
    const std::string_view outcome = lines.front();
    const std::size_t at = listPath.empty() ? std::string_view::npos : outcome.find(listPath);
    if (room >= lines.size() + 1) {
        fit.lines = fitter.TwoLines(outcome, listPath, at);
    } else {
        fit.lines = {fitter.OneLine(outcome, listPath, at)};
    }
    std::size_t shown = 1;
    for (; shown < lines.size() && fit.lines.size() < room; ++shown) {
        const bool last = fit.lines.size() + 1 == room && shown + 1 < lines.size();
        fit.lines.push_back(fitter.EndCut({}, lines[shown], last));
    }
    if (shown < lines.size() && fit.lines.size() == 1)
        fit.lines.back() = fitter.EndCut({}, fit.lines.back(), true);
    fit.bCut = shown < lines.size() || fitter.Cut();
    return fit;
}

}  // namespace folvex
