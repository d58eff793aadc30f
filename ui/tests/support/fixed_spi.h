/*
 * Every flag query gets the same answer, whichever action it names, and that answer may be an
 * error to play a failed read. The setters succeed without storing anything, so setting a flag
 * does not change what get_flag says next; only answer_with does.
 */
#pragma once
// System parameters that answer one flag query as told and remember what was asked.

#include <mutex>

#include "base/services.h"

class FixedSpi final : public kes::Spi {
public:
    explicit FixedSpi(kes::Result<bool> answer) : answer_(std::move(answer)) {}
    kes::Result<bool> get_flag(std::uint32_t action) override {
        const std::lock_guard lock(mutex_);
        asked = action;
        return answer_;
    }
    // A job thread may be asking meanwhile.
    void answer_with(kes::Result<bool> answer) {
        const std::lock_guard lock(mutex_);
        answer_ = std::move(answer);
    }
    kes::Result<void> set_flag(std::uint32_t, bool) override { return {}; }
    kes::Result<bool> get_animation() override { return true; }
    kes::Result<void> set_animation(bool) override { return {}; }
    kes::Result<kes::MouseParams> get_mouse() override { return kes::MouseParams{}; }
    kes::Result<void> set_mouse(const kes::MouseParams&) override { return {}; }
    kes::Result<std::uint32_t> get_sticky_keys() override { return 0u; }
    kes::Result<void> set_sticky_keys(bool) override { return {}; }
    void broadcast_change() override {}
    // The action of the latest get_flag call, overwritten by each one; 0 until the first.
    std::uint32_t asked = 0;

private:
    std::mutex mutex_;
    kes::Result<bool> answer_;
};
