#pragma once

// The GB18030 tables, generated at build time by listing/make_gb18030_table.py
// (its comment gives the layout). Used by listing/Gb18030.cpp only.

#include <cstddef>
#include <cstdint>

namespace folvex::gb18030 {

// The slice of kTwoByte for the code points page * 256 + first to
// page * 256 + last; no slice when first > last.
struct Page {
    std::uint16_t start;
    std::uint8_t first;
    std::uint8_t last;
};

// From `first` on, code points take the four-byte codes numbered `number`,
// `number` + 1, ... up to the next run's first code point.
struct FourByteRun {
    std::uint16_t first;
    std::uint16_t number;
};

extern const Page kPages[256];
extern const std::uint16_t kTwoByte[];
extern const FourByteRun kFourByteRuns[];
extern const std::size_t kFourByteRunCount;

}  // namespace folvex::gb18030
