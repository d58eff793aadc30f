#pragma once
// The Startup apps bridge over a main window and its shell, with a provider that answers from a list
// the test gives and jobs held until the test runs them.

#include <QCoreApplication>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bridge/startup/startup.h"
#include "support/shell_world.h"

namespace startup_world {

namespace globals = kes::ui::globals;
namespace startup = kes::ui::bridge::startup;
using kes::bridge::startup::StartupListItem;
using kes::startup::StartupEntry;
using kes::startup::StartupSwitchOutcome;

// Thread starts held until the test runs them, or refused.
struct HeldThreads {
    std::vector<std::function<void()>> bodies;
    bool refuse = false;

    kes::jobs::ThreadStarter starter() {
        return [this](std::size_t, std::function<void()> body) -> kes::Result<void, std::string> {
            if (refuse) return kes::fail(std::string("no more threads"));
            bodies.push_back(std::move(body));
            return {};
        };
    }
    // Runs the oldest held job on this thread, then delivers its continuation.
    void run_next() {
        QVERIFY(!bodies.empty());
        auto body = std::move(bodies.front());
        bodies.erase(bodies.begin());
        body();
        QCoreApplication::processEvents();
    }
};

class FakeProvider final : public kes::bridge::startup::StartupProvider {
public:
    std::vector<StartupListItem> items;
    StartupSwitchOutcome::Kind answer = StartupSwitchOutcome::Kind::Switched;
    int lists = 0;
    std::vector<std::pair<std::string, bool>> switches;

    kes::Result<std::vector<StartupListItem>, std::string> list_entries() override {
        ++lists;
        return items;
    }
    StartupSwitchOutcome set_entry_enabled(StartupEntry& entry, bool enabled) override {
        switches.emplace_back(entry.name, enabled);
        if (answer == StartupSwitchOutcome::Kind::Switched) entry.enabled = enabled;
        return {answer, kes::i18n::Msg::text("The undo list is busy.")};
    }
};

inline StartupEntry entry(std::string name, bool enabled, std::uint8_t scope = 0,
                          std::string publisher = "") {
    StartupEntry e;
    e.name = name;
    e.approved_name = scope == 0 ? "Run" : "Run32";
    e.command = "C:\\Apps\\" + name + ".exe --tray";
    e.program = "C:\\Apps\\" + name + ".exe";
    e.display_name = std::move(name);
    e.publisher = std::move(publisher);
    e.approved_key = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved";
    e.scope = scope;
    e.enabled = enabled;
    e.program_found = true;
    return e;
}

inline std::vector<StartupListItem> items_of(const std::vector<StartupEntry>& entries) {
    std::vector<StartupListItem> items;
    for (const StartupEntry& e : entries)
        items.push_back({e, std::nullopt});
    return items;
}

struct World : ShellWorld {
    HeldThreads threads;
    std::shared_ptr<FakeProvider> provider = std::make_shared<FakeProvider>();

    explicit World(bool elevated = true) : ShellWorld(options(elevated)) {
        startup::install(shell, provider);
    }
    WorldOptions options(bool elevated) { return {.elevated = elevated, .starter = threads.starter()}; }

    globals::StartupBridge& bridge() { return globals.startupBridge; }
    const QList<globals::StartupRowData>& rows() { return bridge().rowsRows().rows(); }
    startup::StartupPageState& state() { return *startup::current(); }
    // The page is shown and its list job has delivered these entries.
    void load(const std::vector<StartupEntry>& entries) {
        provider->items = items_of(entries);
        startup::on_page_shown();
        threads.run_next();
    }
    QString summary() { return bridge().summary(); }
};

} // namespace startup_world
