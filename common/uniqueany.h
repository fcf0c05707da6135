// UniqueAny: the one owner of a value that others hand out and take back through a call of
// their own (an SDK object given back to the transport layer or the device that made it, a
// registration undone), after WIL's unique_any. The destroyer is a small object that knows how the
// value goes back and, where that takes one, whom to give it to; it runs once, when the owner is
// reset or goes, never for the empty value T{}. Move-only; get, reset and release as in
// std::unique_ptr.
#pragma once

#include <type_traits>
#include <utility>

template <class T, class Destroyer>
class UniqueAny {
public:
    UniqueAny() = default;
    UniqueAny(T value, Destroyer destroyer) noexcept : m_value(value), m_destroyer(std::move(destroyer)) {}
    UniqueAny(UniqueAny&& other) noexcept
        : m_value(std::exchange(other.m_value, T{})), m_destroyer(std::move(other.m_destroyer)) {}
    UniqueAny& operator=(UniqueAny&& other) noexcept {
        if (this != &other) {
            reset();
            m_value = std::exchange(other.m_value, T{});
            m_destroyer = std::move(other.m_destroyer);
        }
        return *this;
    }
    UniqueAny(const UniqueAny&) = delete;
    UniqueAny& operator=(const UniqueAny&) = delete;
    ~UniqueAny() { reset(); }

    T get() const noexcept { return m_value; }
    T operator->() const noexcept requires std::is_pointer_v<T> { return m_value; }
    explicit operator bool() const noexcept { return m_value != T{}; }

    // Destroys the value held, if any; the owner is empty before the destroyer runs.
    void reset() noexcept {
        if (m_value != T{})
            m_destroyer(std::exchange(m_value, T{}));
    }
    // Gives the value up without destroying it.
    T release() noexcept { return std::exchange(m_value, T{}); }

private:
    T m_value{};
    [[no_unique_address]] Destroyer m_destroyer{};
};
