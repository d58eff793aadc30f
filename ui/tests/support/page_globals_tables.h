#pragma once
// The page globals as the window's contract lists them: every property with its type and start value
// in declaration order, and every record's fields in order. Kept apart from the generator's tables so
// that a slip in either shows.

#include <vector>

// One entry of a global: kebab-case name, type word, initial value as text. A model's value is its
// row count ("empty" or "1 row"); a record's is "empty" while it holds its start values.
struct Entry {
    const char* name;
    const char* type;
    const char* value;
};
using Table = std::vector<Entry>;

// One field of a record: kebab-case name and type word.
struct Field {
    const char* name;
    const char* type;
};
using Fields = std::vector<Field>;

inline const Table kHomeBridge = {
    {"running", "bool", "false"},
    {"run-title", "string", ""},
    {"can-undo", "bool", "false"},
    {"drive-health", "HomeCardData", "empty"},
    {"storage-segments", "int", "0"},
    {"storage-free", "string", "—"},
    {"storage-status", "string", ""},
    {"storage-tone", "string", ""},
    {"storage-size", "string", ""},
    {"storage-detail", "string", ""},
    {"drive-health-summary", "HomeCardData", "empty"},
    {"speed-settings-total", "int", "8"},
    {"speed-settings-on", "int", "0"},
    {"has-speed-settings-text", "bool", "false"},
    {"speed-settings-text", "string", ""},
    {"has-status-message", "bool", "false"},
    {"status-message-kind", "int", "0"},
    {"status-message", "string", ""},
    {"gauge-label", "string", ""},
    {"live", "bool", "false"},
    {"gauge-value", "string", "—"},
    {"gauge-detail", "string", ""},
    {"gauge-fraction", "float", "0"},
    {"temperature-word", "string", ""},
    {"has-temperature", "bool", "false"},
    {"temperature-hot", "bool", "false"},
    {"notice", "string", ""},
    {"temperature-value", "string", ""},
    {"temperature-celsius", "float", "0"},
    {"junk-value", "string", "—"},
    {"junk-detail", "string", ""},
    {"junk-status", "string", ""},
    {"last-optimized-text", "string", ""},
    {"memory-health", "HomeCardData", "empty"},
    {"memory-segments", "int", "0"},
    {"memory-free", "string", "—"},
    {"memory-detail", "string", ""},
    {"memory-unit", "string", ""},
    {"admin-account-notice", "string", ""},
    {"graphics-name", "string", ""},
    {"progress-fraction", "float", "0"},
    {"startup-icons", "model", "empty"},
    {"startup-accessible-text", "string", ""},
    {"health-chip", "string", ""},
    {"startup-value", "string", "—"},
    {"startup-detail", "string", ""},
    {"startup-note", "string", ""},
    {"progress-step-text", "string", ""},
    {"progress-step-full", "string", ""},
    {"progress-step-detail", "string", ""},
    {"progress-step-bare", "string", ""},
    {"progress-step-index", "int", "-1"},
    {"progress-steps", "strings", ""},
    {"show-progress-steps", "bool", "false"},
};

inline const Table kResultBridge = {
    {"notice", "string", ""},
    {"reveal", "bool", "true"},
    {"has-status-note", "bool", "false"},
    {"junk-card", "ResultCardData", "empty"},
    {"lines", "model", "empty"},
    {"memory-card", "ResultCardData", "empty"},
    {"second-notice", "string", ""},
    {"with-skips", "bool", "false"},
    {"shown-count", "int", "0"},
    {"speed-card", "ResultCardData", "empty"},
    {"status-note", "string", ""},
    {"needs-restart", "bool", "false"},
};

inline const Table kAppsBridge = {
    {"update-all-enabled", "bool", "false"},
    {"show-update-all", "bool", "false"},
    {"update-all-label", "string", ""},
    {"popular-apps", "model", "empty"},
    {"show-popular", "bool", "true"},
    {"check-enabled", "bool", "false"},
    {"show-check-bar", "bool", "true"},
    {"check-label", "string", ""},
    {"copy-note", "string", ""},
    {"copy-hint", "string", ""},
    {"show-installer-notice", "bool", "false"},
    {"show-all-link", "bool", "false"},
    {"show-all-label", "string", ""},
    {"empty-text", "string", ""},
    {"show-empty-note", "bool", "false"},
    {"show-error", "bool", "false"},
    {"scroll-y", "length", "0"},
    {"search-text", "string", ""},
    {"page-note", "string", ""},
    {"page-note-tone", "string", "status"},
    {"updates", "model", "empty"},
    {"show-updates", "bool", "false"},
};

inline const Table kStartupBridge = {
    {"summary", "string", ""},     {"show-admin-notice", "bool", "false"}, {"rows", "model", "empty"},
    {"search-text", "string", ""}, {"show-search", "bool", "false"},       {"empty-text", "string", ""},
};

inline const Table kMonitorBridge = {
    {"processor-rows", "model", "empty"},
    {"processor-rows-empty-text", "string", ""},
    {"memory-rows", "model", "empty"},
    {"memory-rows-empty-text", "string", ""},
    {"processor-card", "MonitorCardData", "empty"},
    {"processor-chart", "MonitorChartData", "empty"},
    {"disk-card", "MonitorCardData", "empty"},
    {"disk-chart", "MonitorChartData", "empty"},
    {"drives", "model", "1 row"},
    {"graphics-card", "MonitorCardData", "empty"},
    {"graphics-chart", "MonitorChartData", "empty"},
    {"memory-card", "MonitorCardData", "empty"},
    {"memory-chart", "MonitorChartData", "empty"},
    {"memory-details", "MemoryDetailsData", "empty"},
    {"network-card", "MonitorCardData", "empty"},
    {"network-chart", "MonitorChartData", "empty"},
    {"failure-text", "string", ""},
    {"temperature-card", "MonitorCardData", "empty"},
    {"temperature-chart", "MonitorChartData", "empty"},
    {"graphics-memory-card", "MonitorCardData", "empty"},
    {"graphics-memory-chart", "MonitorChartData", "empty"},
};

inline const Table kFixitBridge = {
    {"copy-note", "string", ""},
    {"deeper-repairs", "model", "empty"},
    {"show-admin-notice", "bool", "false"},
    {"quick-fixes", "model", "empty"},
};

inline const Table kAutomemBridge = {
    {"elevated", "bool", "false"},     {"admin-note", "string", ""},
    {"auto-release", "bool", "false"}, {"start-with-windows", "bool", "false"},
    {"last-release", "string", ""},
};

inline const Table kAdvancedBridge = {
    {"copy-note", "string", ""},       {"extra-rows", "model", "empty"},
    {"show-extra", "bool", "true"},    {"included-rows", "model", "empty"},
    {"show-included", "bool", "true"}, {"show-admin-notice", "bool", "false"},
    {"page-note", "string", ""},
};

inline const Table kJunkOptionsBridge = {
    {"clean-dev-caches", "bool", "false"},
    {"option-value", "int", "0"},
};

// Record fields; "list" is a list of records.
inline const Fields kHomeCardData = {
    {"detail", "string"},         {"headline", "string"}, {"secondary", "string"}, {"tone", "string"},
    {"detail-trimmed", "string"}, {"tertiary", "string"}, {"note", "string"},      {"hidden", "bool"},
};
inline const Fields kHomeStartupIconData = {
    {"icon", "image"}, {"letter", "string"}, {"name", "string"}, {"hue", "int"}, {"has-icon", "bool"},
};
inline const Fields kResultCardData = {
    {"label", "string"},
    {"value", "string"},
    {"detail", "string"},
    {"unit", "string"},
};
inline const Fields kResultLineData = {{"text", "string"}, {"needs-admin", "bool"}};
inline const Fields kAppRowData = {
    {"detail", "string"},      {"action-label", "string"},
    {"letter", "string"},      {"name", "string"},
    {"action", "string"},      {"status", "string"},
    {"tone", "string"},        {"note", "string"},
    {"icon", "image"},         {"hue", "int"},
    {"index", "int"},          {"has-action", "bool"},
    {"error-details", "bool"}, {"divider", "bool"},
    {"has-icon", "bool"},
};
inline const Fields kStartupRowData = {
    {"detail", "string"},    {"switch-label", "string"}, {"letter", "string"},   {"note", "string"},
    {"publisher", "string"}, {"name", "string"},         {"icon", "image"},      {"hue", "int"},
    {"index", "int"},        {"divider", "bool"},        {"can-switch", "bool"}, {"working", "bool"},
    {"has-icon", "bool"},    {"locked", "bool"},         {"enabled", "bool"},
};
inline const Fields kMonitorCardData = {
    {"unit", "string"},        {"detail", "string"},      {"first-line", "string"},
    {"value", "string"},       {"second-line", "string"}, {"note", "string"},
    {"chart-label", "string"}, {"tone", "int"},           {"show-chart", "bool"},
};
inline const Fields kMonitorChartData = {
    {"line-path", "path"}, {"second-path", "path"}, {"dot-x", "float"},
    {"dot-y", "float"},    {"has-dot", "bool"},
};
inline const Fields kProcessRowData = {{"name", "string"}, {"value", "string"}, {"fraction", "float"}};
inline const Fields kDetailLineData = {
    {"label", "string"}, {"value", "string"}, {"note", "string"}, {"kind", "int"}};
inline const Fields kDriveHealthRowData = {
    {"advice", "string"}, {"summary", "string"}, {"kind", "string"}, {"verdict", "string"},
    {"title", "string"},  {"lines", "list"},     {"tone", "int"},
};
inline const Fields kMemoryDetailsData = {
    {"advice", "string"},       {"summary", "string"}, {"kind", "string"},   {"verdict", "string"},
    {"lines", "list"},          {"title", "string"},   {"measured", "bool"}, {"tone", "int"},
    {"log-unreadable", "bool"}, {"tested", "bool"},
};
inline const Fields kFixToolRowData = {
    {"progress-label", "string"}, {"action-label", "string"}, {"action-accessible-label", "string"},
    {"undo-warning", "string"},   {"details", "string"},      {"id", "string"},
    {"status", "string"},         {"result", "string"},       {"tone", "string"},
    {"step", "string"},           {"description", "string"},  {"title", "string"},
    {"progress", "float"},        {"show-progress", "bool"},  {"progress-indeterminate", "bool"},
    {"can-run", "bool"},          {"working", "bool"},        {"show-divider", "bool"},
    {"show-outcome", "bool"},
};
inline const Fields kTweakRowData = {
    {"good-to-know", "string"}, {"outcome", "string"}, {"status-note", "string"}, {"status-tone", "string"},
    {"description", "string"},  {"title", "string"},   {"index", "int"},          {"on", "bool"},
    {"job-failed", "bool"},     {"divider", "bool"},   {"can-switch", "bool"},    {"working", "bool"},
    {"has-outcome", "bool"},    {"unchecked", "bool"},
};
