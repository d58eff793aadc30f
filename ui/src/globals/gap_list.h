#pragma once
// A list indexed by position that keeps a gap of spare elements where it was last edited, so edits that
// walk through it in one direction, as a model's runs of removed or inserted rows do, move each element
// once in all rather than the whole tail at every run.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace kes::ui::globals {

template <typename T> class GapList {
public:
    std::size_t size() const { return items_.size() - gap_size_; }
    bool empty() const { return size() == 0; }
    T& operator[](std::size_t at) { return items_[held_at(at)]; }
    const T& operator[](std::size_t at) const { return items_[held_at(at)]; }

    // count new elements, and no gap.
    void assign(std::size_t count) {
        items_.assign(count, T());
        gap_at_ = gap_size_ = 0;
    }
    // count new elements before the one at `at`.
    void insert(std::size_t at, std::size_t count) {
        move_gap(at);
        if (gap_size_ < count) grow(count);
        std::fill_n(items_.begin() + std::ptrdiff_t(gap_at_), count, T());
        gap_at_ += count;
        gap_size_ -= count;
    }
    // The count elements from the one at `first`.
    void erase(std::size_t first, std::size_t count) {
        move_gap(first);
        std::fill_n(items_.begin() + std::ptrdiff_t(gap_at_ + gap_size_), count, T());
        gap_size_ += count;
    }

private:
    std::size_t held_at(std::size_t at) const { return at < gap_at_ ? at : at + gap_size_; }

    // The elements between the gap and `at` cross it, each once.
    void move_gap(std::size_t at) {
        const auto items = items_.begin();
        if (gap_size_ == 0) {
            // No gap: nothing crosses it.
        } else if (at < gap_at_) {
            std::move_backward(items + std::ptrdiff_t(at), items + std::ptrdiff_t(gap_at_),
                               items + std::ptrdiff_t(gap_at_ + gap_size_));
        } else if (at > gap_at_) {
            std::move(items + std::ptrdiff_t(gap_at_ + gap_size_), items + std::ptrdiff_t(at + gap_size_),
                      items + std::ptrdiff_t(gap_at_));
        }
        gap_at_ = at;
    }

    // Widens the gap to hold count more and half the list again, so a run of insertions grows it rarely.
    void grow(std::size_t count) {
        const std::size_t wider = count + size() / 2 + 8;
        std::vector<T> items;
        items.reserve(size() + wider);
        for (std::size_t at = 0; at < gap_at_; ++at)
            items.push_back(std::move(items_[at]));
        items.resize(gap_at_ + wider);
        for (std::size_t at = gap_at_ + gap_size_; at < items_.size(); ++at)
            items.push_back(std::move(items_[at]));
        items_ = std::move(items);
        gap_size_ = wider;
    }

    std::vector<T> items_;   // the elements, with the gap among them
    std::size_t gap_at_ = 0; // the position of the first element past the gap
    std::size_t gap_size_ = 0;
};

} // namespace kes::ui::globals
