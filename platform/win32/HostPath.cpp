#include "platform/HostPath.h"

namespace folvex {

const char kPathSeparator = '\\';

}  // namespace folvex
