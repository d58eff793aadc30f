/*
 * Answers a simulated wevtutil event query from stored event XML. The arguments become a Query and
 * its XPath a Filter; each stored event is then reduced to its provider and time and tested
 * against that filter. The matches are ordered, cut to the requested count and written out as
 * their original XML. The log is only read, and the caller supplies the current time.
 */
#include "wevtutil.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <regex>
#include <string_view>

#include <rapidxml/rapidxml.hpp>

#include "health/memhealth.h"

namespace kes::sim_tool {

namespace {

using Node = rapidxml::xml_node<char>;

constexpr int kChannelNotFound = 15007;
constexpr int kInvalidQuery = 15001;

// The default count is the largest size_t, which means no limit.
struct Query {
    std::string channel;
    std::string xpath = "*";
    std::size_t count = static_cast<std::size_t>(-1);
    bool newest_first = false;
    bool xml = false;
};

struct Filter {
    std::optional<std::string> provider;
    std::optional<double> max_age_ms;
};

struct EventFacts {
    std::string provider;
    std::optional<double> time;
};

ToolAnswer failure(int code, std::string_view reason) {
    return {code, "Failed to read events. " + std::string(reason) + "\r\n", false};
}

// Accepts options in any order, the last one winning, and gives nothing for an unknown option.
// std::stoul throws on a count without digits, which the caller has to catch.
std::optional<Query> parse_args(const std::vector<std::string>& args) {
    if (args.size() < 2 || (args[0] != "qe" && args[0] != "query-events")) return std::nullopt;
    Query query{args[1]};
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.starts_with("/q:"))
            query.xpath = arg.substr(3);
        else if (arg.starts_with("/c:"))
            query.count = std::stoul(arg.substr(3));
        else if (arg == "/rd:true")
            query.newest_first = true;
        else if (arg == "/rd:false")
            query.newest_first = false;
        else if (arg == "/f:xml")
            query.xml = true;
        else
            return std::nullopt;
    }
    return query;
}

// Only the two forms the core sends, and "*".
std::optional<Filter> parse_xpath(const std::string& xpath) {
    if (xpath == "*") return Filter{};
    // With the optional part, "*[System[Provider[@Name='X'] and TimeCreated[timediff(@SystemTime)
    // <= 60000]]]" gives provider X and a maximum age of 60000 ms. Spacing and quotes must match
    // exactly.
    static const std::regex kForm(R"(\*\[System\[Provider\[@Name='([^']*)'\])"
                                  R"((?: and TimeCreated\[timediff\(@SystemTime\) <= ([0-9]+)\])?\]\])");
    std::smatch match;
    if (!std::regex_match(xpath, match, kForm)) return std::nullopt;
    Filter filter{match[1].str(), std::nullopt};
    if (match[2].matched) filter.max_age_ms = std::stod(match[2].str());
    return filter;
}

// Drops a namespace prefix, so "e:System" compares as "System". The explicit size is needed
// because the non-destructive parse leaves names without a terminator.
std::string_view local_name(const Node* node) {
    const std::string_view name(node->name(), node->name_size());
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// A null parent gives null, so calls can be nested and checked once at the end.
const Node* child(const Node* parent, std::string_view local) {
    for (const Node* node = parent ? parent->first_node() : nullptr; node; node = node->next_sibling()) {
        if (node->type() == rapidxml::node_element && local_name(node) == local) return node;
    }
    return nullptr;
}

// Empty for a null node or a missing attribute. The value is returned as written in the XML, with
// entities not expanded.
std::string attribute(const Node* node, std::string_view name) {
    for (auto* a = node ? node->first_attribute() : nullptr; a; a = a->next_attribute()) {
        if (std::string_view(a->name(), a->name_size()) == name)
            return std::string(a->value(), a->value_size());
    }
    return {};
}

// The provider and the time of one stored event; none when its XML does not parse.
std::optional<EventFacts> facts_of(const std::string& xml) {
    // The parser takes a mutable buffer and its nodes point into it, so this copy must outlive the
    // document's use. The returned facts own their strings.
    std::string text = xml;
    auto document = std::make_unique<rapidxml::xml_document<char>>();
    try {
        document->parse<rapidxml::parse_non_destructive>(text.data());
    } catch (const rapidxml::parse_error&) {
        return std::nullopt;
    }
    const Node* system = child(child(document.get(), "Event"), "System");
    const std::string time = attribute(child(system, "TimeCreated"), "SystemTime");
    return EventFacts{attribute(child(system, "Provider"), "Name"),
                      health::memhealth::parse_event_time(time)};
}

bool selected(const Filter& filter, const EventFacts& facts, double now) {
    if (filter.provider && facts.provider != *filter.provider) return false;
    if (!filter.max_age_ms) return true;
    // Times are in seconds and the limit in milliseconds: with now 1000 and an event at 940 the
    // age is 60000, which a limit of 60000 still admits. An event without a readable time fails an
    // age limit.
    return facts.time && (now - *facts.time) * 1000 <= *filter.max_age_ms;
}

} // namespace

ToolAnswer wevtutil(const base::pyjson::JsonObject& event_log, const std::vector<std::string>& args,
                    double now) {
    std::optional<Query> query;
    try {
        query = parse_args(args);
    } catch (const std::exception&) {
        // A count that cannot be read is treated like an unknown option and ends in code 87 below.
        query.reset();
    }
    if (!query || !query->xml) return failure(87, "The parameter is incorrect.");
    const base::pyjson::JsonValue* log = event_log.find(query->channel);
    if (!log || !log->as_array())
        return failure(kChannelNotFound, "The specified channel could not be found.");
    const auto filter = parse_xpath(query->xpath);
    if (!filter) return failure(kInvalidQuery, "The specified query is invalid.");
    std::vector<std::string> picked;
    for (const base::pyjson::JsonValue& entry : *log->as_array()) {
        const base::pyjson::JsonStr* xml = entry.as_str();
        if (!xml) continue;
        const auto facts = facts_of(xml->text());
        // An event whose XML does not parse is left out even when the query is "*".
        if (facts && selected(*filter, *facts, now)) picked.push_back(xml->text());
    }
    // Reversing relies on the log being stored oldest first, as times are not sorted. It must come
    // before the cut: from A, B, C with a count of 2 this gives C, B.
    if (query->newest_first) std::reverse(picked.begin(), picked.end());
    if (picked.size() > query->count) picked.resize(query->count);
    ToolAnswer answer;
    for (const std::string& xml : picked)
        answer.out += xml + "\r\n";
    return answer;
}

} // namespace kes::sim_tool
