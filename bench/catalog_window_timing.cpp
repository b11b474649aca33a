// The catalog window's model timed as a user types: each word is typed a
// character at a time, a key stroke every `pace` milliseconds at the
// earliest, each one a search after the window's debounce pause, the
// searches before it superseded. For each key stroke: the time from the key
// to the first hits shown (debounce included), or to the answer "no hits".
// With --add FOLDER a drive is being added by the model all the while (a
// new add as soon as one ends), and the
// longest the GUI thread was kept busy by the model is told too: the window
// answers as long as that stays short.
//
// usage: catalog_window_timing DB [--add FOLDER] [--debounce MS] WORD...

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sheet/CatalogWindowModel.h"
#include "sheet/GuiQueue.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration span) {
    return std::chrono::duration<double, std::milli>(span).count();
}

// The prefixes of a UTF-8 word, one more character each.
std::vector<std::string> KeyStrokes(const std::string& word) {
    std::vector<std::string> strokes;
    for (std::size_t at = 1; at <= word.size(); ++at) {
        if (at < word.size() && (static_cast<unsigned char>(word[at]) & 0xC0) == 0x80) continue;
        strokes.push_back(word.substr(0, at));
    }
    return strokes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: catalog_window_timing DB [--add FOLDER] [--debounce MS] WORD...\n");
        return 2;
    }
    const std::string db = argv[1];
    std::string add;
    int debounce = 100;
    std::vector<std::string> words;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--add") == 0 && i + 1 < argc) {
            add = argv[++i];
        } else if (std::strcmp(argv[i], "--debounce") == 0 && i + 1 < argc) {
            debounce = std::atoi(argv[++i]);
        } else {
            words.push_back(argv[i]);
        }
    }
    folvex::test::GuiQueue gui;
    Clock::duration longestTask{};
    folvex::CatalogWindowModel* model = nullptr;
    // Every posted task timed as the GUI thread runs it.
    auto post = [&gui, &longestTask](std::function<void()> task) {
        gui.Push([task = std::move(task), &longestTask] {
            const Clock::time_point start = Clock::now();
            task();
            longestTask = std::max(longestTask, Clock::now() - start);
        });
    };
    bool firstSeen = false;
    Clock::time_point firstAt{};
    folvex::CatalogWindowModel window(db, post, [&](unsigned what) {
        if ((what & folvex::CatalogWindowModel::hits) && !firstSeen && model != nullptr &&
            !model->Hits().empty()) {
            firstSeen = true;
            firstAt = Clock::now();
        }
    });
    model = &window;
    gui.PumpUntil([&] { return !window.ReadingDrives(); });
    std::printf("%zu drives; debounce %d ms%s\n", window.Drives().size(), debounce,
                add.empty() ? "" : ", a drive being added meanwhile");
    int adds = 0;

    double worstFirst = 0;
    Clock::duration longestCall{};
    int strokes = 0, duringAdd = 0;
    for (const std::string& word : words) {
        for (const std::string& text : KeyStrokes(word)) {
            // An add always running while there is typing to do.
            if (!add.empty() && !window.JobRunning() && window.AddDrive(add, std::string("timing")))
                ++adds;
            const Clock::time_point key = Clock::now();
            const bool adding = window.JobRunning();
            // The debounce pause, the GUI thread answering meanwhile.
            gui.PumpUntil([] { return false; }, std::chrono::milliseconds(debounce));
            firstSeen = false;
            const Clock::time_point call = Clock::now();
            window.SetText(text);
            window.Search();
            longestCall = std::max(longestCall, Clock::now() - call);
            // Until the first hits, or the answer that there are none; at
            // most 5 s, then the next key stroke supersedes it.
            gui.PumpUntil([&] { return firstSeen || !window.Searching(); },
                          std::chrono::seconds(5));
            const Clock::time_point shown = firstSeen ? firstAt : Clock::now();
            const double ms = Milliseconds(shown - key);
            ++strokes;
            if (adding) ++duringAdd;
            if (firstSeen) {
                worstFirst = std::max(worstFirst, ms);
                std::printf("  %-12s first hits after %7.1f ms (%zu shown then)%s\n", text.c_str(),
                            ms, window.Hits().size(), adding ? ", adding" : "");
            } else {
                std::printf("  %-12s %s after %7.1f ms%s\n", text.c_str(),
                            window.Searching() ? "still searching" : "no hits", ms,
                            adding ? ", adding" : "");
            }
            // The next key stroke at the earliest 150 ms after this one.
            const auto next = key + std::chrono::milliseconds(150);
            if (Clock::now() < next)
                gui.PumpUntil(
                    [] { return false; },
                    std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()));
        }
    }
    if (!add.empty()) {
        gui.PumpUntil([&] { return !window.JobRunning(); }, std::chrono::minutes(10));
        std::printf("adds started: %d; the last: %s\n", adds, window.Job().text.c_str());
    }
    std::printf(
        "key strokes %d (%d while the add ran): worst first hits %.1f ms; longest GUI task "
        "%.2f ms, longest Search() call %.2f ms\n",
        strokes, duringAdd, worstFirst, Milliseconds(longestTask), Milliseconds(longestCall));
    return 0;
}
