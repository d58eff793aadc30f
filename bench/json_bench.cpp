// Reading and writing a document shaped like the undo log: 10,000 entries of about 500 bytes each,
// each beside its floor, the same bytes copied once.

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/pyjson.h"
#include "paired.h"

namespace {

using namespace kes::base::pyjson;

constexpr int kEntries = 10000;

// JsonInt is built from decimal digits as text, so the number goes in as a string.
JsonValue int_value(std::uint64_t n) {
    return JsonValue(JsonInt{std::to_string(n)});
}

// Takes the state by reference, so successive ids carry on one sequence and the same seed gives
// the same ids on every run.
std::string hex_id(std::uint64_t& state) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 32; ++i) {
        // A linear congruential step that wraps modulo 2^64, as unsigned arithmetic allows. Its
        // low bits repeat in short cycles, so the digit comes from the top four, and the shift by
        // 60 leaves 0 to 15, within kHex.
        state = state * 6364136223846793005u + 1442695040888963407u;
        id.push_back(kHex[state >> 60]);
    }
    return id;
}

JsonValue registry_op(int entry, int op) {
    JsonObject prev;
    prev.set_str("hex", op % 2 == 0 ? "01000000" : "");
    JsonObject o;
    o.set_str("name", "V" + std::to_string(entry % 1000));
    // Differs between the operations of an entry: entry 2 gives 62 for op 0 and 63 for op 1.
    o.set("data", int_value(static_cast<std::uint64_t>(entry) * 31 + static_cast<std::uint64_t>(op)));
    o.set("prev", JsonValue(std::move(prev)));
    return JsonValue(std::move(o));
}

JsonValue undo_entry(int entry, std::uint64_t& state) {
    JsonArray ops;
    // Every fourth entry has three operations and the others two, 22,500 over the whole document.
    for (int op = 0; op < (entry % 4 == 0 ? 3 : 2); ++op)
        ops.push_back(registry_op(entry, op));
    JsonObject e;
    e.set_str("id", hex_id(state));
    e.set("version", int_value(2));
    // The seconds run from 10 to 59, so they need no zero padding: entry 49 gives 59 and entry 50
    // gives 10 again.
    e.set_str("time", "2024-05-17 14:03:" + std::to_string(10 + entry % 50));
    // Some titles carry non-ASCII text, which the undo log writes as escapes.
    e.set_str("title",
              entry % 3 == 0 ? "D\xC3\xA9sactiver la t\xC3\xA9l\xC3\xA9m\xC3\xA9trie" : "Disable telemetry");
    e.set_str("group", "Privacy");
    e.set_str("source", "tweak");
    e.set_str("key", "telemetry." + std::to_string(entry));
    e.set_bool("undone", entry % 7 == 0);
    e.set("ops", JsonValue(std::move(ops)));
    return JsonValue(std::move(e));
}

const JsonValue& document() {
    static const JsonValue doc = [] {
        // A fixed seed, so each run of the benchmark reads and writes the same bytes.
        std::uint64_t state = 1;
        JsonArray entries;
        for (int i = 0; i < kEntries; ++i)
            entries.push_back(undo_entry(i, state));
        JsonObject root;
        root.set("version", int_value(1));
        root.set("entries", JsonValue(std::move(entries)));
        return JsonValue(std::move(root));
    }();
    return doc;
}

const std::string& document_text() {
    static const std::string text = dumps(document(), UNDO_LOG_OPTIONS);
    return text;
}

} // namespace

int main() {
    // Text and document are both built here, on first use, which keeps that work out of the timed
    // runs.
    const std::string& text = document_text();
    const JsonValue& doc = document();
    std::printf("undo-log document: %zu bytes\n", text.size());
    std::string copy;
    // Room for the whole text up front, so the floor times the copy and no allocation.
    copy.reserve(text.size());
    const auto copied = [&] {
        copy.assign(text);
        kes::bench::keep(copy.data());
    };
    bool read = true;
    kes::bench::paired("json read",
                       {"loads",
                        [&] {
                            auto result = loads(text);
                            // loads has already run by this point, so a failure skips no later
                            // parse; one failed read keeps the flag false to the end and sets the
                            // exit code.
                            read = read && result.ok();
                            kes::bench::keep(result);
                        }},
                       {"copy of the bytes", copied});
    if (!read) std::printf("json read: the document did not read back\n");
    std::string out;
    out.reserve(text.size());
    kes::bench::paired("json write",
                       {"write_value",
                        [&] {
                            // Empties the string but keeps its reserved room, so each run writes
                            // the document from the start into the same memory.
                            out.clear();
                            write_value(out, doc, UNDO_LOG_OPTIONS);
                            kes::bench::keep(out.data());
                        }},
                       {"copy of the bytes", copied});
    return read ? 0 : 1;
}
