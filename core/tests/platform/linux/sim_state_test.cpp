// The simulated PC's state file (Linux only).
#ifndef _WIN32

#include "platform/linux/sim_state.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/services.h"
#include "support/temp_folder.h"

namespace kes::platform::sim {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool animation_in(const std::string& text) {
    auto value = pyjson::loads(text);
    const pyjson::JsonObject* spi =
        value && value->as_object() ? find_section(*value->as_object(), "spi") : nullptr;
    const pyjson::JsonValue* on = spi ? spi->find("animation") : nullptr;
    return on && on->as_bool() && *on->as_bool();
}

TEST(SimState, SeedsAFreshRootAndWritesEveryChangeBack) {
    testing::TempFolder folder;
    auto services = make_services();
    ASSERT_TRUE(services.spi->get_animation().value_or(false));
    EXPECT_TRUE(animation_in(slurp(state_file())));
    ASSERT_TRUE(services.spi->set_animation(false).ok());
    EXPECT_FALSE(animation_in(slurp(state_file())));
    EXPECT_FALSE(fs::exists(state_file().string() + ".tmp"));
}

TEST(SimState, SetsADamagedFileAsideAndReseeds) {
    testing::TempFolder folder;
    fs::create_directories(state_file().parent_path());
    std::ofstream(state_file()) << "{\"spi\": ";
    EXPECT_TRUE(make_services().spi->get_animation().value_or(false));
    int aside = 0;
    for (const auto& entry : fs::directory_iterator(state_file().parent_path())) {
        if (entry.path().filename().string().starts_with("state.json.bad-")) {
            ++aside;
            EXPECT_EQ(slurp(entry.path()), "{\"spi\": ");
        }
    }
    EXPECT_EQ(aside, 1);
    EXPECT_TRUE(animation_in(slurp(state_file())));
}

TEST(SimState, AWriteByAnotherProcessIsReadBeforeTheNextChange) {
    testing::TempFolder folder;
    auto services = make_services();
    ASSERT_TRUE(services.spi->get_animation().value_or(false));
    auto value = pyjson::loads(slurp(state_file()));
    ASSERT_TRUE(value && value->as_object());
    section(*value->as_object(), "spi").set_bool("animation", false);
    section(*value->as_object(), "apps").set_str("version", "9.9");
    std::ofstream(state_file(), std::ios::trunc) << pyjson::dumps(*value, pyjson::CANONICAL_OPTIONS);
    EXPECT_FALSE(services.spi->get_animation().value_or(true));
    ASSERT_TRUE(services.spi->set_animation(true).ok());
    const std::string saved = slurp(state_file());
    EXPECT_TRUE(animation_in(saved));
    EXPECT_NE(saved.find("\"9.9\""), std::string::npos) << "the other process's change was kept";
}

TEST(SimState, AFailedChangeLeavesTheStateAsItWas) {
    testing::TempFolder folder;
    EXPECT_FALSE(change_state([](pyjson::JsonObject& state) {
        section(state, "spi").set_bool("animation", false);
        return false;
    }));
    bool animation = false;
    read_state([&](const pyjson::JsonObject& state) {
        const auto* on = find_section(state, "spi")->find("animation");
        animation = on && *on->as_bool();
    });
    EXPECT_TRUE(animation);
}

} // namespace
} // namespace kes::platform::sim

#endif
