#pragma once
// Stand-ins for the Home page's readings: loaders that answer what the test set (and fail the rest),
// and live samplers whose threads the test plays.

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bridge/home/home_providers.h"
#include "bridge/monitor/monitor.h"
#include "monitor/sampler.h"

// Each loader answers its field when the test set it; an unset one fails.
class FakeHomeData final : public kes::bridge::home::HomeDataProvider {
public:
    template <class T> using Answer = std::optional<T>;

    Answer<std::uint64_t> speed;
    Answer<std::vector<kes::startup::StartupEntry>> startup;
    Answer<std::vector<kes::health::diskhealth::DriveEntry>> disks;
    Answer<kes::health::memhealth::MemoryHealth> memory;
    std::atomic<int> disk_loads = 0;

    kes::Result<std::uint64_t, std::string> speed_settings() override { return answer(speed); }
    std::pair<bool, double> last_run_data(bool found, double time) override { return {found, time}; }
    kes::Result<std::vector<kes::startup::StartupEntry>, std::string> startup_programs() override {
        return answer(startup);
    }
    kes::Result<std::optional<std::uint64_t>, std::string> junk_probe(const std::atomic<bool>&) override {
        return kes::fail(std::string("not read in this test"));
    }
    kes::Result<std::vector<kes::health::diskhealth::DriveEntry>, std::string> drive_health() override {
        ++disk_loads;
        return answer(disks);
    }
    kes::Result<kes::health::memhealth::MemoryHealth, std::string> memory_health() override {
        return answer(memory);
    }

private:
    template <class T> kes::Result<T, std::string> answer(const Answer<T>& value) {
        if (!value) return kes::fail(std::string("not read in this test"));
        return *value;
    }
};

// Samplers whose thread does nothing but wait until the test lets it end; what they publish is what the
// test puts into their slot.
struct HeldSamplers {
    struct Made {
        kes::monitor::sampler::SamplerConfig config;
        std::shared_ptr<kes::monitor::sampler::SamplerShared> shared;
        kes::monitor::sampler::Waker waker;
    };
    std::vector<Made> made;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();

    ~HeldSamplers() { let_end(); }

    kes::ui::bridge::common::SamplerMaker
    maker(const std::shared_ptr<kes::system::proc::ProcessRunner>& runner,
          const std::shared_ptr<kes::Clock>& clock) {
        return [this, runner, clock](kes::monitor::sampler::SamplerConfig config,
                                     kes::monitor::sampler::Waker waker) {
            auto held = std::make_unique<kes::monitor::sampler::Sampler>(
                config, runner, clock, waker, kes::monitor::sampler::ProbeFactory(),
                [gate = released](std::function<void()>) { return std::thread([gate] { gate.wait(); }); });
            made.push_back({config, held->shared(), std::move(waker)});
            return held;
        };
    }
    void publish(const kes::monitor::LiveSample& sample) {
        {
            std::lock_guard lock(made.back().shared->latest_lock);
            made.back().shared->latest = std::make_shared<const kes::monitor::LiveSample>(sample);
        }
        made.back().waker();
    }
    // Every thread made so far, and every later one, ends at once.
    void let_end() {
        if (!ended_) release.set_value();
        ended_ = true;
    }

private:
    bool ended_ = false;
};
