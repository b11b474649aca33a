#pragma once

#include <string>

namespace folvex {

// What the page models (RulesPageModel, MakePageModel) share with the
// windows that show them: the kinds of message box, the one interface
// through which a model asks its window to show a box, and the reply of an
// intent.

// The look of a message box; each window maps it onto its own boxes. All
// have the application name as caption.
enum class MessageKind {
    note,      // the page's own box: OK, no icon
    warning,   // the application's box: OK, exclamation icon
    question,  // the application's box: Yes and No, exclamation icon
    failure,   // the application's box: OK, stop icon
};

struct PageMessage {
    std::string text;
    MessageKind kind = MessageKind::warning;
};

// Implemented by the window: shows a box modally (or, in tests, answers
// from a script). The models call it in the middle of an intent, where the
// page logic asks, and go on with the answer.
class PagePrompter {
  public:
    virtual ~PagePrompter() = default;
    // True when the answer is Yes; the boxes with OK only answer true.
    virtual bool Show(const PageMessage& message) = 0;
};

// What an intent leaves for the window besides the new state, which the
// window then shows. Control is the page's enum of its controls; its value
// `none` leaves the focus where it is.
template <class Control>
struct PageReply {
    Control focus = Control::none;
    // The focused edit has all its text selected (and the caret in view).
    bool bSelectAll = false;
    // False when the model refused: the page is not left, the list is not
    // made.
    bool bGoOn = true;
};

// Whether two names are equal without regard to case, as the rule lists
// compare them: letters of the Latin, Greek and Cyrillic alphabets match
// their other case; every other byte must be the same.
bool SameNameNoCase(const std::string& a, const std::string& b);

}  // namespace folvex
