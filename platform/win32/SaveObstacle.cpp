#include "platform/SaveObstacle.h"

namespace folvex {

// Nothing is looked at here: the message gives the general cause.
SaveObstacle FindSaveObstacle(const std::string&) { return {}; }

}  // namespace folvex
