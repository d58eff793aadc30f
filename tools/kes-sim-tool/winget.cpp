/*
 * Answers one simulated run: the arguments become a request, the section's lists are read into
 * plain structs, and the result is an exit code with console text. The list and the bare upgrade
 * only read; an install or an upgrade with an id ends in put_package, the one place that writes
 * the installed list back and reports a change. One version comparison decides both which updates
 * are on offer and whether a flag is known yet. Tables are laid out by width on screen, not by
 * bytes, so accented and wide characters keep the columns straight.
 */
#include "winget.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "base/utf.h"
#include "winget/table.h"

namespace kes::sim_tool {

namespace {

using base::pyjson::JsonArray;
using base::pyjson::JsonObject;
using base::pyjson::JsonStr;
using base::pyjson::JsonValue;

// The exit codes have their top bit set, so they need an unsigned 32-bit type. This one answers an
// unknown command, an argument that is not accepted and an install without an id.
constexpr std::uint32_t kInvalidArguments = 0x8A150002;
// Also the exit code of a list when nothing at all is installed.
constexpr std::uint32_t kNoPackageFound = 0x8A150014;
// Used for runs on a single package. The bare upgrade with nothing to offer prints the same two
// sentences but exits with 0.
constexpr std::uint32_t kUpdateNotApplicable = 0x8A15002B;
// Counted in screen columns and applied to the first column of a table alone; ids and versions are
// printed in full.
constexpr std::size_t kNameColumnMost = 36;

// What winget draws while it reads its sources: a spinner of backspaced characters, then the line
// wiped with a carriage return.
constexpr std::string_view kSpinner = "   -\b\\\b|\b/\b-\b\\\r          \r";
// A control sequence for the terminal, not visible text. install_steps writes it before the drawn
// bar and the end sequence after it, so both stay in the captured output.
constexpr std::string_view kProgressStart = "\x1b]9;4;3;0\x07";
constexpr std::string_view kProgressEnd = "\x1b]9;4;0;0\x07";

// The words of one language. Both tables below fill it by position, so a new field needs its text
// at the same place in each; otherwise the later texts move to the wrong fields and it still
// compiles.
struct Texts {
    std::string_view name, id, version, available, source;
    std::string_view upgrade_available, upgrades_available;
    std::string_view explicit_targeting, unknown_versions;
    std::string_view no_installed, no_package, no_upgrade, no_newer, existing;
    std::string_view found, licensed, not_responsible, downloading, verified, starting, installed;
    std::string_view failed, bad_argument, bad_command;
};

// Texts with {} are passed through fmt::runtime, so their placeholders are checked when the text
// is formatted, not by the compiler. One placeholder more than the call has arguments throws.
constexpr Texts kEnglish{
    "Name",
    "Id",
    "Version",
    "Available",
    "Source",
    "{} upgrade available.",
    "{} upgrades available.",
    "The following packages have an upgrade available, but require explicit targeting for upgrade:",
    "{} package(s) have version numbers that cannot be determined. Use --include-unknown to see all results.",
    "No installed package found matching input criteria.",
    "No package found matching input criteria.",
    "No available upgrade found.",
    "No newer package versions are available from the configured sources.",
    "Found an existing package already installed. Trying to upgrade the installed package...",
    "Found {} [{}] Version {}",
    "This application is licensed to you by its owner.",
    "Microsoft is not responsible for, nor does it grant any licenses to, third-party packages.",
    "Downloading {}",
    "Successfully verified installer hash",
    "Starting package install...",
    "Successfully installed",
    "Installer failed with exit code: {}",
    "Argument name was not recognized for the current command: '{}'",
    "Unrecognized command: '{}'",
};

// Must keep the field order of the English table and, in each text, the same placeholders in the
// same order, since one call formats either language.
constexpr Texts kPortuguese{
    "Nome",
    "ID",
    "Versão",
    "Disponível",
    "Origem",
    "{} atualização disponível.",
    "{} atualizações disponíveis.",
    "Os seguintes pacotes têm uma atualização disponível, mas exigem direcionamento explícito para "
    "atualização:",
    "{} pacote(s) têm números de versão que não podem ser determinados. Use --include-unknown para ver todos "
    "os resultados.",
    "Nenhum pacote instalado encontrado correspondente aos critérios de entrada.",
    "Nenhum pacote encontrado correspondente aos critérios de entrada.",
    "Nenhuma atualização disponível encontrada.",
    "Nenhuma versão de pacote mais recente está disponível nas fontes configuradas.",
    "Foi encontrado um pacote existente já instalado. Tentando atualizar o pacote instalado...",
    "Encontrado {} [{}] Versão {}",
    "Este aplicativo é licenciado para você pelo proprietário.",
    "A Microsoft não é responsável nem concede licenças para pacotes de terceiros.",
    "Baixando {}",
    "Hash do instalador verificado com êxito",
    "Iniciando a instalação do pacote...",
    "Instalado com êxito",
    "O instalador falhou com o código de saída: {}",
    "O nome do argumento não foi reconhecido para o comando atual: '{}'",
    "Comando não reconhecido: '{}'",
};

// One installed entry. The version may be the literal word "Unknown", which keeps the app from
// being offered an update.
struct App {
    std::string name, id, version, source;
    // Moves the app to the second table of the bare upgrade. An upgrade that names its id does not
    // look at this.
    bool pinned = false;
};

// One offer of the catalog. If an id is listed twice, the first entry wins, as find_package stops
// there.
struct Package {
    std::string name, id, version;
};

// The arguments after parsing. An id that was not given differs from an empty one: without an id
// an upgrade lists what is available, with one it looks for that app.
struct Request {
    std::string command;
    std::optional<std::string> id;
    std::optional<std::string> source;
    // The first argument that was not accepted. When it is set, the arguments after it were not
    // read.
    std::optional<std::string> bad_argument;
};

// A missing key and a value that is not a string both give an empty string, so an incomplete entry
// shows blank cells instead of stopping the run.
std::string text_of(const JsonObject& object, std::string_view key) {
    const JsonValue* value = object.find(key);
    const JsonStr* text = value ? value->as_str() : nullptr;
    return text ? text->text() : std::string();
}

// A missing key or a value that is not a list reads as an empty list, and items that are not
// objects are skipped.
template <class T, class Read>
std::vector<T> read_list(const JsonObject& apps, std::string_view key, Read read) {
    std::vector<T> out;
    const JsonValue* list = apps.find(key);
    if (!list || !list->as_array()) return out;
    for (const JsonValue& item : *list->as_array()) {
        if (const JsonObject* object = item.as_object()) out.push_back(read(*object));
    }
    return out;
}

std::vector<App> installed_apps(const JsonObject& apps) {
    return read_list<App>(apps, "installed", [](const JsonObject& o) {
        // Counts as pinned on a true boolean alone; a missing key or another type means not
        // pinned.
        const JsonValue* pinned = o.find("pinned");
        return App{text_of(o, "name"), text_of(o, "id"), text_of(o, "version"), text_of(o, "source"),
                   pinned && pinned->as_bool() && *pinned->as_bool()};
    });
}

std::vector<Package> catalog(const JsonObject& apps) {
    return read_list<Package>(apps, "catalog", [](const JsonObject& o) {
        return Package{text_of(o, "name"), text_of(o, "id"), text_of(o, "version")};
    });
}

// Rebuilds the whole list from the fields of App. A new key of an entry must be added to App, to
// installed_apps and here, or the first successful install drops it.
void save_installed(JsonObject& apps, const std::vector<App>& installed) {
    JsonArray list;
    for (const App& app : installed) {
        JsonObject o;
        o.set_str("name", app.name);
        o.set_str("id", app.id);
        o.set_str("version", app.version);
        o.set_str("source", app.source);
        // Written only when true, because the key is optional and its absence reads as false.
        if (app.pinned) o.set_bool("pinned", true);
        list.emplace_back(std::move(o));
    }
    apps.set("installed", JsonValue(std::move(list)));
}

// The parts are views into the argument, so that text must outlive them. An empty version gives
// one empty part.
std::vector<std::string_view> split_version(std::string_view version) {
    std::vector<std::string_view> parts;
    // The bound is inclusive so that a trailing dot yields a last empty part. For "1.4" the cuts
    // are at 1 and 3, start becomes 2 and then 4, and 4 is past the size of 3, which ends the
    // loop.
    for (std::size_t start = 0; start <= version.size();) {
        const std::size_t cut = std::min(version.find('.', start), version.size());
        parts.push_back(version.substr(start, cut - start));
        start = cut + 1;
    }
    return parts;
}

// An empty part is no number, so version_less compares it as text.
bool all_digits(std::string_view part) {
    return !part.empty() &&
           std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Part by part, numbers as numbers; a missing part counts as 0.
bool version_less(std::string_view a, std::string_view b) {
    // Example: for "1.9" and "1.10" the first parts are equal, then "9" has fewer digits than
    // "10", so 1.9 is the older one. "1.4" and "1.4.0" come out equal.
    const auto pa = split_version(a);
    const auto pb = split_version(b);
    for (std::size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        const std::string_view x = i < pa.size() ? pa[i] : "0";
        const std::string_view y = i < pb.size() ? pb[i] : "0";
        if (all_digits(x) && all_digits(y)) {
            // Leading zeros go first, so "07" equals "7"; a part of zeros alone becomes empty,
            // which makes it the smallest number.
            const std::string_view xs = x.substr(std::min(x.find_first_not_of('0'), x.size()));
            const std::string_view ys = y.substr(std::min(y.find_first_not_of('0'), y.size()));
            // Without leading zeros the number with more digits is larger, and with equal lengths
            // the order of the text is the order of the numbers. Nothing is converted to an
            // integer, so a part of any length cannot overflow.
            if (xs.size() != ys.size()) return xs.size() < ys.size();
            if (xs != ys) return xs < ys;
        } else if (x != y) {
            // If either part is not a plain number, both are compared as text, byte by byte.
            return x < y;
        }
    }
    return false;
}

// The id must match exactly, including upper and lower case. The pointer leads into the given
// vector and is valid only while that vector lives unchanged.
const Package* find_package(const std::vector<Package>& packages, std::string_view id) {
    const auto it =
        std::find_if(packages.begin(), packages.end(), [&](const Package& p) { return p.id == id; });
    return it == packages.end() ? nullptr : &*it;
}

// The newer version the catalog offers for an installed app; none when it is up to date, not from
// the "winget" source or of an unknown version.
std::optional<std::string> available_for(const App& app, const std::vector<Package>& packages) {
    const Package* package = find_package(packages, app.id);
    if (!package || app.source != "winget" || app.version == "Unknown") return std::nullopt;
    // Equal versions and an older catalog entry are both no offer: 2.0 installed against 1.9 in
    // the catalog gives none.
    if (!version_less(app.version, package->version)) return std::nullopt;
    return package->version;
}

// decode_utf8 moves pos past the character it reads, which is what ends this loop. "Versão" is
// seven bytes but takes six places on screen, and padding must count the latter.
std::size_t width_of(std::string_view text) {
    std::size_t width = 0;
    for (std::size_t pos = 0; pos < text.size();)
        width += static_cast<std::size_t>(winget::char_width(base::utf::decode_utf8(text, pos)));
    return width;
}

// Cut to the column's width with "…" as its last character, as winget shortens long names.
std::string shortened(std::string_view text, std::size_t most) {
    // The width given must be at least 1, as the cut below subtracts one from an unsigned number.
    if (width_of(text) <= most) return std::string(text);
    std::string out;
    std::size_t width = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const auto w = static_cast<std::size_t>(winget::char_width(base::utf::decode_utf8(text, pos)));
        // One column is kept for the "…". With a limit of 36, a character two columns wide that
        // comes after 34 columns would reach 36, more than 35, so it is left out whole and the
        // result is 35 wide.
        if (width + w > most - 1) break;
        // Copies the character's own bytes from start to pos, so a UTF-8 sequence is not split.
        out.append(text.substr(start, pos - start));
        width += w;
    }
    return out + "…";
}

// A cell as a console table prints it: on the row's one line, each control character (a line break
// among them) a space, so that neither the row nor its columns break.
std::string one_line(std::string_view text) {
    std::string out;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const char32_t c = base::utf::decode_utf8(text, pos);
        // The control characters below the space, DEL, and the second control block up to 0x9F.
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            out += ' ';
        } else {
            out.append(text.substr(start, pos - start));
        }
    }
    return out;
}

using Row = std::vector<std::string>;

// Header, dashes and rows, each column padded to its widest cell and one space.
std::string table(const Row& titles, std::vector<Row> rows) {
    // Each row must have as many cells as there are titles. Cells are cleaned and shortened before
    // anything is measured, because the widths must fit the text that is printed.
    for (Row& row : rows) {
        for (std::string& cell : row)
            cell = one_line(cell);
        row[0] = shortened(row[0], kNameColumnMost);
    }
    std::vector<std::size_t> widths(titles.size());
    for (std::size_t c = 0; c < titles.size(); ++c) {
        widths[c] = width_of(titles[c]);
        for (const Row& row : rows)
            widths[c] = std::max(widths[c], width_of(row[c]));
    }
    const auto line = [&](const Row& cells) {
        std::string out;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            out += cells[c];
            // The last column gets no padding, so lines do not end in spaces for it. A column is
            // at least as wide as each of its cells, which keeps the subtraction from going below
            // zero.
            if (c + 1 < cells.size()) out.append(widths[c] + 1 - width_of(cells[c]), ' ');
        }
        return out + "\r\n";
    };
    // One space between neighbouring columns, then the widths: columns of 10, 5 and 3 give 2 + 18
    // = 20 dashes.
    std::size_t total = titles.size() - 1;
    for (std::size_t w : widths)
        total += w;
    std::string out = line(titles) + std::string(total, '-') + "\r\n";
    for (const Row& row : rows)
        out += line(row);
    return out;
}

// For texts without placeholders; braces in them would be printed as they are.
std::string sentence(std::string_view text) {
    return std::string(text) + "\r\n";
}

// The format is checked at compile time unless it is wrapped in fmt::runtime, which the texts of a
// language chosen at run time need.
template <class... Args> std::string sentence(fmt::format_string<Args...> f, Args&&... args) {
    return fmt::format(f, std::forward<Args>(args)...) + "\r\n";
}

WingetAnswer list_answer(const std::vector<App>& installed, const std::vector<Package>& packages,
                         const Texts& t) {
    if (installed.empty()) return {kNoPackageFound, std::string(kSpinner) + sentence(t.no_installed)};
    // The column for available versions appears only if at least one app has an update. Titles and
    // rows test the same flag, so their cell counts agree.
    const bool any_available = std::any_of(installed.begin(), installed.end(), [&](const App& app) {
        return available_for(app, packages).has_value();
    });
    Row titles{std::string(t.name), std::string(t.id), std::string(t.version)};
    if (any_available) titles.emplace_back(t.available);
    titles.emplace_back(t.source);
    std::vector<Row> rows;
    for (const App& app : installed) {
        Row row{app.name, app.id, app.version};
        // An app without an update still needs a cell here, or its source would slide into the
        // wrong column.
        if (any_available) row.push_back(available_for(app, packages).value_or(""));
        row.push_back(app.source);
        rows.push_back(std::move(row));
    }
    return {0, std::string(kSpinner) + table(titles, std::move(rows))};
}

WingetAnswer upgrades_answer(const std::vector<App>& installed, const std::vector<Package>& packages,
                             const Texts& t) {
    std::vector<Row> rows;
    std::vector<Row> pinned;
    std::size_t unknown = 0;
    for (const App& app : installed) {
        // Counts apps of unknown version that the catalog has. available_for gives none for them,
        // so they are counted but not listed.
        if (app.version == "Unknown" && find_package(packages, app.id)) ++unknown;
        const auto available = available_for(app, packages);
        if (!available) continue;
        (app.pinned ? pinned : rows).push_back({app.name, app.id, app.version, *available, app.source});
    }
    std::string out(kSpinner);
    // Decided by the main table alone: if pinned apps are the only ones with updates, the answer
    // is still that there are none.
    if (rows.empty()) return {0, out + sentence(t.no_upgrade) + sentence(t.no_newer)};
    const Row titles{std::string(t.name), std::string(t.id), std::string(t.version), std::string(t.available),
                     std::string(t.source)};
    // Read before the rows are moved into the table, which leaves the vector without a reliable
    // size. Pinned apps are not part of this number.
    const std::size_t count = rows.size();
    out += table(titles, std::move(rows));
    out += sentence(fmt::runtime(count == 1 ? t.upgrade_available : t.upgrades_available), count);
    if (unknown > 0) out += sentence(fmt::runtime(t.unknown_versions), unknown);
    if (!pinned.empty()) out += "\r\n" + sentence(t.explicit_targeting) + table(titles, std::move(pinned));
    return {0, out};
}

// The output up to the start of the installer. It is the same whether the install then succeeds or
// fails.
std::string install_steps(const Package& package, const Texts& t) {
    // Catalog texts are cleaned here as table cells are, so a line break in a name does not split
    // the sentence.
    std::string out = sentence(fmt::runtime(t.found), one_line(package.name), one_line(package.id),
                               one_line(package.version));
    out += sentence(t.licensed) + sentence(t.not_responsible);
    out += sentence(fmt::runtime(t.downloading),
                    "https://packages.example.invalid/" + package.id + "/setup.exe");
    // The bar's two states each begin with a carriage return and no line feed, so a console draws
    // the second over the first while a captured output holds both.
    out += std::string(kProgressStart) + "\r  ██████████                      10.0 MB / 30.0 MB";
    out += "\r  ██████████████████████████████  30.0 MB / 30.0 MB\r\n" + std::string(kProgressEnd);
    return out + sentence(t.verified) + sentence(t.starting);
}

// No "fail" object, or no number for this id in it, means the install succeeds.
std::optional<std::uint32_t> failure_for(const JsonObject& apps, std::string_view id) {
    const JsonValue* fail = apps.find("fail");
    const JsonObject* codes = fail ? fail->as_object() : nullptr;
    const auto code = codes ? base::pyjson::int_as<std::int64_t>(codes->find(id)) : std::nullopt;
    if (!code) return std::nullopt;
    // Read as 64 bits and then cut to 32, so a code may be written as a positive or a negative
    // number: -1 becomes 0xffffffff.
    return static_cast<std::uint32_t>(*code);
}

// Installs the catalog's version of the package over (or beside) what is installed.
WingetAnswer put_package(JsonObject& apps, std::vector<App>& installed, const Package& package,
                         std::string_view source, const Texts& t) {
    // The installed list must be the full one read from the same section, since it is written back
    // whole.
    std::string out = install_steps(package, t);
    // Returns before anything is changed or saved. The presence of a code decides, not its value,
    // and it prints as eight hex digits: 1603 becomes 0x00000643.
    if (const auto code = failure_for(apps, package.id))
        return {*code, out + sentence(fmt::runtime(t.failed), fmt::format("0x{:08x}", *code))};
    const auto app =
        std::find_if(installed.begin(), installed.end(), [&](const App& a) { return a.id == package.id; });
    if (app != installed.end()) {
        // Only the version changes; the name, source and pin of the installed entry stay.
        app->version = package.version;
    } else {
        installed.push_back({package.name, package.id, package.version, std::string(source), false});
    }
    save_installed(apps, installed);
    return {0, out + sentence(t.installed), true};
}

// The request must have an id; winget() checks that before the call.
WingetAnswer upgrade_one(JsonObject& apps, const Request& request, const Texts& t) {
    std::vector<App> installed = installed_apps(apps);
    const std::vector<Package> packages = catalog(apps);
    const auto app = std::find_if(installed.begin(), installed.end(), [&](const App& a) {
        // The source is compared with that of the installed entry, so a wrong source reads as not
        // installed.
        return a.id == *request.id && (!request.source || a.source == *request.source);
    });
    if (app == installed.end()) return {kNoPackageFound, sentence(t.no_installed)};
    const auto available = available_for(*app, packages);
    if (!available) return {kUpdateNotApplicable, sentence(t.no_upgrade) + sentence(t.no_newer)};
    // find_package cannot give null here, because available_for returned a version only after
    // finding the same id.
    return put_package(apps, installed, *find_package(packages, app->id), app->source, t);
}

WingetAnswer install_one(JsonObject& apps, const Request& request, const Texts& t) {
    std::vector<App> installed = installed_apps(apps);
    const std::vector<Package> packages = catalog(apps);
    const Package* package = find_package(packages, *request.id);
    // The catalog stands for the "winget" source, so a request for another source finds nothing in
    // it.
    if (!package || (request.source && *request.source != "winget"))
        return {kNoPackageFound, sentence(t.no_package)};
    const auto app =
        std::find_if(installed.begin(), installed.end(), [&](const App& a) { return a.id == package->id; });
    if (app == installed.end()) return put_package(apps, installed, *package, "winget", t);
    const std::string existing = sentence(t.existing);
    // Also taken for an app of unknown version or from another source: it is not replaced by the
    // catalog's version.
    if (!available_for(*app, packages)) {
        return {kUpdateNotApplicable, existing + sentence(t.no_upgrade) + sentence(t.no_newer)};
    }
    // put_package receives a view of the entry's source. It finds the same id again and so does
    // not grow the list, which would leave that view dangling.
    WingetAnswer answer = put_package(apps, installed, *package, app->source, t);
    // Put in front of a failed upgrade's output too, as the sentence was printed before the
    // attempt.
    answer.out = existing + answer.out;
    return answer;
}

bool takes_value(std::string_view flag) {
    return flag == "--id" || flag == "--source";
}

bool known_flag(std::string_view flag) {
    // These are accepted and then have no further effect on the answer.
    constexpr std::string_view kFlags[] = {"--exact", "--silent", "--accept-package-agreements",
                                           "--accept-source-agreements", "--disable-interactivity"};
    return std::find(std::begin(kFlags), std::end(kFlags), flag) != std::end(kFlags);
}

Request parse(const std::vector<std::string>& args, std::string_view winget_version) {
    Request request;
    if (!args.empty()) request.command = args[0];
    // "--disable-interactivity" came with winget 1.4.
    const bool knows_interactivity = !version_less(winget_version, "1.4");
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& flag = args[i];
        // The next argument is taken as the value whatever it looks like, and a repeated flag
        // keeps its last value. A flag at the very end has no value and falls through to the
        // bad-argument case.
        if (takes_value(flag) && i + 1 < args.size()) {
            (flag == "--id" ? request.id : request.source) = args[++i];
        } else if (!known_flag(flag) || (flag == "--disable-interactivity" && !knows_interactivity)) {
            request.bad_argument = flag;
            return request;
        }
    }
    return request;
}

} // namespace

// Looks at the command alone, not its flags. winget() does not read "hang_on", so the caller has
// to ask here first.
bool winget_hangs(const JsonObject& apps, const std::vector<std::string>& args) {
    const JsonValue* commands = apps.find("hang_on");
    if (args.empty() || !commands || !commands->as_array()) return false;
    for (const JsonValue& command : *commands->as_array()) {
        const JsonStr* name = command.as_str();
        if (name && name->text() == args[0]) return true;
    }
    return false;
}

// Judged from the arguments alone, so it is also true for a run that will end with nothing
// changed.
bool winget_changes(const std::vector<std::string>& args) {
    return !args.empty() && (args[0] == "install" || args[0] == "upgrade") &&
           std::find(args.begin(), args.end(), "--id") != args.end();
}

WingetAnswer winget(JsonObject& apps, bool portuguese, const std::vector<std::string>& args) {
    const Texts& t = portuguese ? kPortuguese : kEnglish;
    const std::string version = text_of(apps, "version");
    // Handled before parsing, which would take it for a command. With a second argument it does
    // become an unknown command.
    if (args.size() == 1 && (args[0] == "--version" || args[0] == "-v")) return {0, sentence("v{}", version)};
    const Request request = parse(args, version);
    const bool known =
        request.command == "list" || request.command == "upgrade" || request.command == "install";
    // The command is judged before its arguments, so a run with both wrong reports the command. No
    // arguments at all leave the command empty and end here too.
    if (!known) return {kInvalidArguments, sentence(fmt::runtime(t.bad_command), request.command)};
    if (request.bad_argument)
        return {kInvalidArguments, sentence(fmt::runtime(t.bad_argument), *request.bad_argument)};
    if (request.command == "list") return list_answer(installed_apps(apps), catalog(apps), t);
    if (request.command == "install") {
        // A missing id is answered with the same text as an argument that was not recognized.
        if (!request.id) return {kInvalidArguments, sentence(fmt::runtime(t.bad_argument), "--id")};
        return install_one(apps, request, t);
    }
    // The id is what separates an update of one app from the list of available updates.
    if (request.id) return upgrade_one(apps, request, t);
    return upgrades_answer(installed_apps(apps), catalog(apps), t);
}

} // namespace kes::sim_tool
