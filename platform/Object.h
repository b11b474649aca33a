#pragma once

#include <cstdint>
#include <string_view>

namespace folvex {

class CArchive;
class CObject;

// What the archive writes into a class record and what the reader needs to
// make an object of a class it found by name.
struct CRuntimeClass {
    const char* m_lpszClassName;
    std::uint16_t m_wSchema;
    CObject* (*m_pfnCreateObject)();

    CObject* CreateObject() const { return m_pfnCreateObject(); }
};

// Root of the classes that the archive writes and reads as objects.
class CObject {
  public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const = 0;
    virtual void Serialize(CArchive& ar) = 0;

  protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

// The classes that the archive reader can find by the name in a class
// record. A class enters the list before main runs (see
// SerialClassRegistration), so it is there before anything is read.
void RegisterSerialClass(const CRuntimeClass& runtimeClass);
const CRuntimeClass* FindSerialClass(std::string_view name);

// A static object of this type in a class's source file enters the class.
struct SerialClassRegistration {
    explicit SerialClassRegistration(const CRuntimeClass& runtimeClass) {
        RegisterSerialClass(runtimeClass);
    }
};

}  // namespace folvex
