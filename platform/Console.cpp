#include "platform/Console.h"

#include <chrono>

namespace folvex {

double MonotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace folvex
