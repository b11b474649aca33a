#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rules/Archive.h"

namespace folvex {

// Names of the two built-in rules, the entries 0 and 1 of both rule lists on
// the pages. They are not CRule objects.
inline constexpr const char* kBuiltInRuleNames[2] = {"All Dirs and Files", "Dirs Only"};

// A user rule: a name and an ordered list of extensions (without the leading
// "*."). A list made with it shows every folder and the files whose
// extension is in the list. The rule itself checks nothing; the Rules page
// keeps names unique and extensions clean.
class CRule {
  public:
    CRule();
    explicit CRule(const std::string& name);
    // A copy of the name and of every extension, in order; the copy and the
    // source share nothing afterwards.
    CRule(const CRule& source);
    CRule& operator=(const CRule&) = delete;
    ~CRule();

    std::string GetName() const { return m_strName; }
    void SetName(const std::string& name) { m_strName = name; }
    bool AddExtension(std::string extension);
    int GetCount() const { return m_nCount; }
    // Extension i for 0 <= i < GetCount(); an empty string outside.
    std::string GetExtension(int i) const;
    void RemoveAllExtensions();

    // Fields: extension count (32-bit), name, then each extension.
    void Serialize(CArchive& ar);

    // The class record of its first object in the settings file.
    static constexpr ArchiveClass kArchiveClass = {"CRule", 1};

  private:
    std::vector<std::string> m_extensions;
    int m_nCount = 0;  // always m_extensions.size() between calls
    std::string m_strName;
};

// The extension of a file name as rules see it: the bytes after the last
// '.', the whole name when it has none, empty after a final '.'.
std::string_view FileExtension(std::string_view name);

// Whether one of extensions[0 .. count-1] admits the file: its extension
// equals the rule's with ASCII letters compared without case. The Rules page
// stores extensions in lower case, and camera files end in ".JPG".
bool AdmittedByExtensions(std::string_view fileName, const std::string* extensions, int count);

}  // namespace folvex
