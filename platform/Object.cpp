#include "platform/Object.h"

#include <vector>

namespace folvex {

namespace {

// Built on first use, so registrations from static objects of other files
// find it whatever order the files' statics are made in.
std::vector<const CRuntimeClass*>& SerialClasses() {
    static std::vector<const CRuntimeClass*> classes;
    return classes;
}

}  // namespace

void RegisterSerialClass(const CRuntimeClass& runtimeClass) {
    if (FindSerialClass(runtimeClass.m_lpszClassName) == nullptr) {
        SerialClasses().push_back(&runtimeClass);
    }
}

const CRuntimeClass* FindSerialClass(std::string_view name) {
    for (const CRuntimeClass* runtimeClass : SerialClasses()) {
        if (name == runtimeClass->m_lpszClassName) return runtimeClass;
    }
    return nullptr;
}

}  // namespace folvex
