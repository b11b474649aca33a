/*
 * Keeps a user rule's name and extensions, moves both through an archive, and decides whether a
 * file name matches such a list. Loading passes each extension through AddExtension, which raises
 * m_nCount with the vector; GetExtension trusts that count for its bounds check.
 */
#include "rules/Rule.h"

#include <limits>

#include "platform/Encoding.h"
#include "rules/Archive.h"

namespace folvex {

CRule::CRule() = default;

CRule::CRule(const std::string& name) : m_strName(name) {}

CRule::CRule(const CRule& source)
    : m_extensions(source.m_extensions), m_nCount(source.m_nCount), m_strName(source.m_strName) {}

CRule::~CRule() = default;

bool CRule::AddExtension(std::string extension) {
    m_extensions.push_back(std::move(extension));
    ++m_nCount;
    return true;
}

std::string CRule::GetExtension(int i) const {
    if (i < 0 || i >= m_nCount) return {};
    return m_extensions[static_cast<std::size_t>(i)];
}

void CRule::RemoveAllExtensions() {
    // Swapping with an empty temporary also gives the storage back, which clear() need not do.
    std::vector<std::string>().swap(m_extensions);
    m_nCount = 0;
}

void CRule::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << static_cast<std::uint32_t>(m_nCount) << m_strName;
        for (const std::string& extension : m_extensions) ar << extension;
        return;
    }
    std::uint32_t count = 0;
    ar >> count;
    // The count ends up in the int m_nCount, so a larger one is refused.
    if (count > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) {
        throw CArchiveException(CArchiveException::endOfFile);
    }
    // Each extension takes at least its one-byte prefix, and the name too.
    ar.CheckCount(std::uint64_t{count} + 1, 1);
    ar >> m_strName;
    // Loading appends, so it expects a rule without extensions.
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string extension;
        ar >> extension;
        AddExtension(std::move(extension));
    }
}

std::string_view FileExtension(std::string_view name) {
    // "a.tar.gz" gives "gz". The result points into the caller's characters.
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

bool AdmittedByExtensions(std::string_view fileName, const std::string* extensions, int count) {
    const std::string_view extension = FileExtension(fileName);
    for (int i = 0; i < count; ++i) {
        if (EqualNoCase(extensions[i], extension)) return true;
    }
    return false;
}

}  // namespace folvex
