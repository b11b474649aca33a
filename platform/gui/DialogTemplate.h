#pragma once

// A dialog template as data: the controls of a page or dialog with their ids,
// texts, positions and sizes in dialog units, and the style bits that decide
// how each one behaves. The templates themselves are in res/DialogTemplates.

#include <cstdint>
#include <vector>

namespace folvex {

enum class ControlKind {
    Static,       // text or icon (SS_ICON), alignment from the SS_ bits
    GroupBox,     // frame with a caption; never takes the focus
    PushButton,   // BS_DEFPUSHBUTTON marks the default button
    RadioButton,  // automatic; WS_GROUP starts a group
    CheckBox,     // automatic
    Edit,
    ListBox,
    ComboBox,  // drop-down list; the height is that of the dropped list
    UpDown,    // arrows beside a buddy edit
};

struct ControlTemplate {
    int id;
    ControlKind kind;
    const char* text;
    int x, y, cx, cy;  // dialog units
    std::uint32_t style;
    std::uint32_t exStyle = 0;
    int resource = 0;  // icon resource of an SS_ICON static
};

struct DialogTemplate {
    int id;
    const char* caption;
    int cx, cy;  // dialog units
    const char* fontFace;
    int pointSize;
    std::uint32_t style;
    std::vector<ControlTemplate> controls;  // template order, which is the tab order

    const ControlTemplate* Find(int controlId) const;
};

// The dialog units of one font: a horizontal unit is a quarter of the font's
// average character width, a vertical unit an eighth of its height, so a
// template laid out for one font keeps its proportions in another.
struct DialogUnits {
    int baseX = 4;
    int baseY = 8;

    int X(int units) const;
    int Y(int units) const;
};

// The dialog templates of the program (res/DialogTemplates.cpp); nullptr for
// an unknown number.
const DialogTemplate* FindDialogTemplate(int id);

}  // namespace folvex
