#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>

namespace folvex {

// An array of plain records that grows with realloc. Where std::vector
// copies its records into a new block and holds both for a moment, realloc
// moves a large block's pages (glibc maps such blocks on their own and
// remaps them): a folder of a million names never holds them twice while it
// is read.
template <class T>
class GrowingArray {
    static_assert(std::is_trivially_copyable_v<T>);

  public:
    GrowingArray() = default;
    ~GrowingArray() { std::free(m_data); }
    GrowingArray(const GrowingArray&) = delete;
    GrowingArray& operator=(const GrowingArray&) = delete;

    T* data() { return m_data; }
    const T* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    std::size_t capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }
    T& operator[](std::size_t i) { return m_data[i]; }
    const T& operator[](std::size_t i) const { return m_data[i]; }
    T* begin() { return m_data; }
    T* end() { return m_data + m_size; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_size; }

    void reserve(std::size_t count) {
        if (count <= m_capacity) return;
        if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        void* grown = std::realloc(m_data, count * sizeof(T));
        if (grown == nullptr) throw std::bad_alloc();
        m_data = static_cast<T*>(grown);
        m_capacity = count;
    }

    void push_back(const T& record) {
        if (m_size == m_capacity) reserve(m_capacity < 8 ? 8 : m_capacity + m_capacity / 2);
        m_data[m_size++] = record;
    }

    void append(const T* first, std::size_t count) {
        if (m_capacity - m_size < count) reserve(std::max(m_size + count, m_capacity + m_capacity / 2));
        std::copy(first, first + count, m_data + m_size);
        m_size += count;
    }

  private:
    T* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

}  // namespace folvex
