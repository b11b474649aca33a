#pragma once

// Resource numbers of the pictures.
// String numbers are in res/StringTable.h.

namespace folvex {

enum ImageId : int {
    IDI_ABOUT = 145,        // 32 x 32, the About page's picture
    IDI_APP = 147,          // 16 x 16, the main window's icon
    IDB_ANIMATION = 151,    // 96 x 16, six frames of 16 x 16 on pure blue
    IDC_HAND_CURSOR = 134,  // 32 x 32 pointing hand, hot spot at the fingertip
};

}  // namespace folvex
