/*
 * Lead-byte tests that judge one byte alone, without its neighbours.
 */
#include "platform/DriveSource.h"

namespace folvex {

bool IsSystemLeadByte(unsigned char) { return false; }

bool IsCodePage936LeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

}  // namespace folvex
