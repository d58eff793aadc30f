#pragma once
// The Apps and updates bridge over a main window and its shell, with a package manager that answers
// from a script the test writes and holds its installs and updates (and, when asked, its listing) until
// the test lets them go, and no network for the icons.

#include <QTest>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/apps/apps.h"
#include "shell/language.h"
#include "support/shell_world.h"

namespace apps_world {

namespace apps = kes::ui::bridge::apps;
namespace globals = kes::ui::globals;
using kes::bridge::apps::InstallOutcome;
using kes::bridge::apps::UpdateRow;
using kes::i18n::Lang;
using kes::i18n::Msg;
using kes::jobs::JobOutcome;
using Rows = std::vector<UpdateRow>;
using Listing = kes::bridge::apps::Listing;

// What the fake package manager answers; its installs and updates wait until the test opens the gate.
struct Script {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    int running = 0;
    int most_running = 0;
    std::vector<std::string> calls;
    std::map<std::string, InstallOutcome> outcomes; // by id; others succeed
    std::set<std::string> throws;                   // ids whose run throws
    bool hold_listing = false;                      // the check's listing waits for the gate too

    void let_go() {
        const std::lock_guard lock(mutex);
        open = true;
        cv.notify_all();
    }
    std::vector<std::string> seen() {
        const std::lock_guard lock(mutex);
        return calls;
    }
    InstallOutcome run(const std::string& call, const std::string& id) {
        std::unique_lock lock(mutex);
        calls.push_back(call);
        most_running = std::max(most_running, ++running);
        cv.wait(lock, [this] { return open; });
        --running;
        if (throws.contains(id)) throw std::runtime_error("the installer vanished");
        const auto found = outcomes.find(id);
        return found == outcomes.end() ? InstallOutcome{true, 0, std::nullopt} : found->second;
    }
};

class FakeWinget final : public kes::bridge::apps::WingetRunner {
public:
    explicit FakeWinget(std::shared_ptr<Script> script) : script_(std::move(script)) {}
    kes::Result<std::string, kes::bridge::apps::RunFailure> run_winget(const std::vector<std::string>&,
                                                                       std::uint32_t) override {
        return std::string("v1.7.10861");
    }
    Listing list_upgrades_run(std::string_view) override {
        std::unique_lock lock(script_->mutex);
        script_->cv.wait(lock, [this] { return !script_->hold_listing || script_->open; });
        return Listing(Rows{});
    }
    Listing list_upgrades() override { return Listing(Rows{}); }
    InstallOutcome install(std::string_view id) override {
        return script_->run("install " + std::string(id), std::string(id));
    }
    InstallOutcome upgrade(std::string_view id, std::string_view source) override {
        return script_->run("upgrade " + std::string(id) + " " + std::string(source), std::string(id));
    }

private:
    std::shared_ptr<Script> script_;
};

// No network in tests: every icon download fails at once.
class OfflineFetch final : public kes::appicons::HttpFetch {
public:
    kes::Result<kes::appicons::HttpResponse, kes::appicons::FetchError>
    get(std::string_view, std::chrono::nanoseconds, std::chrono::nanoseconds) override {
        return kes::fail(kes::appicons::FetchError{"offline"});
    }
};

struct AppsWorld {
    explicit AppsWorld(WorldOptions options = {}) : world(std::move(options)) {
        apps::install(
            world.shell, [script = script] { return std::make_shared<FakeWinget>(script); },
            std::make_shared<OfflineFetch>());
    }
    ~AppsWorld() {
        script->let_go();
        const auto registry = world.shell->tasks->registry();
        QVERIFY(QTest::qWaitFor([&] { return !registry->jobs_running(); }));
    }

    globals::AppsBridge& bridge() { return world.globals.appsBridge; }
    apps::AppsCell& cell() { return apps::current()->cell; }
    const QList<globals::AppRowData>& updates() { return bridge().updatesRows().rows(); }
    const QList<globals::AppRowData>& popular() { return bridge().popularAppsRows().rows(); }
    // A finished check, as its job hands it over.
    void scan(Rows found, Listing installed = Listing(Rows{}), bool rest_unread = false) {
        QVERIFY(apps::begin_scan(cell()));
        const Listing updates(kes::winget::ListedRows<UpdateRow>(std::move(found), rest_unread));
        apps::on_scan_result(JobOutcome<kes::jobs::AppsScan>::ok({std::string("v1.7"), installed, updates}));
    }
    // A language switch applies the language, then runs the shell's language hooks.
    void language(Lang lang) {
        kes::ui::shell::language::apply_language(*world.shell, lang);
        for (const auto& hook : world.shell->language_hooks)
            (*hook)(lang);
    }
    bool settled() { return !world.shell->tasks->registry()->jobs_running(); }

    ShellWorld world;
    std::shared_ptr<Script> script = std::make_shared<Script>();
};

inline Rows upgrades(int n) {
    Rows rows;
    for (int i = 1; i <= n; ++i)
        rows.push_back({"App " + std::to_string(i), "Maker.App" + std::to_string(i), "1." + std::to_string(i),
                        "2.0", "winget"});
    return rows;
}

} // namespace apps_world
