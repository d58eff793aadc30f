// The Home page's readings: the loaders' own rules, the Startup apps tile and its icons, the health
// lines, the coordinator's events and timers, and the live tiles with the page's own sampler.

#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>

#include "base/pyjson.h"
#include "bridge/home/home.h"
#include "bridge/home/provider.h"
#include "shell/frame_gate.h"
#include "support/home_fakes.h"
#include "support/posted.h"
#include "support/shell_world.h"
#include "support/suites.h"

namespace home = kes::ui::bridge::home;
namespace diskhealth = kes::health::diskhealth;
namespace memhealth = kes::health::memhealth;
using kes::i18n::Lang;
using kes::jobs::HomeCommand;
using kes::jobs::HomeKind;
using kes::jobs::HomeState;

namespace {

constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;

// Rounds to the nearest byte so that fractional sizes can be written in the tables: 5.3 becomes
// 5,690,831,667 bytes.
std::uint64_t gib(double value) {
    return static_cast<std::uint64_t>(std::llround(value * kGiB));
}

// Leaving out life means the drive reports no remaining life, which is different from reporting 0
// percent.
diskhealth::DiskHealth disk(diskhealth::MediaKind media, diskhealth::DriveVerdict verdict,
                            std::optional<std::uint32_t> life = std::nullopt) {
    diskhealth::DiskHealth health;
    health.media = media;
    health.verdict = verdict;
    health.life_percent = life;
    return health;
}

// Fills the entry by position, so the order of health, letters, number and system flag has to
// match DriveEntry. The medium is an SSD in each entry made here.
diskhealth::DriveEntry drive(std::vector<char> letters, std::uint32_t number, bool windows,
                             diskhealth::DriveVerdict verdict) {
    return {disk(diskhealth::MediaKind::Ssd, verdict), std::move(letters), number, windows};
}

// Gives each listed type one module of size 8192, so two types add up to the 16384 that the memory
// line test formats.
memhealth::MemoryHealth memory(std::vector<std::string> types, std::uint8_t verdict) {
    memhealth::MemoryHealth health;
    for (std::string& type : types)
        health.modules.push_back({std::move(type), "", std::nullopt, std::nullopt, 8192});
    health.verdict = verdict;
    return health;
}

kes::startup::StartupEntry entry(std::string name, bool enabled, std::string program = {}) {
    kes::startup::StartupEntry e;
    // The name is copied here before the next line moves it away; swapping the two lines would
    // leave one of the fields empty.
    e.name = name;
    e.display_name = std::move(name);
    e.enabled = enabled;
    e.program = std::move(program);
    // Reads the stored field, because the parameter has just been moved from. A program counts as
    // found exactly when a path was given.
    e.program_found = !e.program.empty();
    return e;
}

// Twelve programs, five of them enabled; the first enabled three have program files.
std::vector<kes::startup::StartupEntry> twelve_programs() {
    std::vector<kes::startup::StartupEntry> list;
    for (int i = 0; i < 12; ++i) {
        // Selects 0, 2, 4, 6 and 8. Number 10 is even too but stays off, which gives five enabled
        // entries; with the further limit of i < 6, numbers 6 and 8 are enabled without a program
        // file.
        const bool enabled = i % 2 == 0 && i < 10;
        const std::string name = "App " + std::to_string(i);
        list.push_back(entry(name, enabled, enabled && i < 6 ? "C:\\Apps\\" + name + ".exe" : ""));
    }
    return list;
}

HomeState::Startup loaded(std::vector<kes::startup::StartupEntry> list) {
    return {HomeState::Load::Loaded, std::move(list)};
}

// A device service of a few disks: replies by path for the device-number and property queries.
class FakeDevices final : public diskhealth::DeviceService {
public:
    // Holds both kinds of path: the physical drives that add_disk enters and the drive letters
    // that add_letter enters.
    std::map<std::string, std::string> numbers;     // path → device-number reply
    std::map<std::uint32_t, std::string> described; // disk → descriptor reply
    // One bit per drive letter, with bit 0 for A, in the form logical_drives hands out.
    std::uint32_t mask = 0;

    // Registers a disk for both queries. The descriptor is 32 zero bytes with the removable flag
    // at byte 10 and the four-byte bus type at offset 28; memcpy writes the number without needing
    // the string to be aligned.
    void add_disk(std::uint32_t disk, std::uint32_t bus, bool removable) {
        numbers[diskhealth::physical_drive_path(disk)] = number_reply(disk);
        std::string reply(32, '\0');
        reply[10] = removable ? 1 : 0;
        std::memcpy(reply.data() + 28, &bus, 4);
        described[disk] = reply;
    }
    // Ties an upper-case letter to a disk: its bit goes into the mask ('C' sets bit 2), and its
    // device path answers with the disk's number. Two letters given the same disk are therefore
    // two volumes on one drive.
    void add_letter(char letter, std::uint32_t disk) {
        mask |= 1u << (letter - 'A');
        numbers[std::string("\\\\.\\") + letter + ":"] = number_reply(disk);
    }

    // Answers from the two maps and ignores the input buffer and the output size. An unregistered
    // path or another control code falls through to an I/O error, and a letter's path gets no
    // descriptor because only physical drive paths are compared.
    kes::Result<std::string> device_ioctl(std::string_view path, std::uint32_t code, std::string_view,
                                          std::size_t) override {
        if (code == diskhealth::kIoctlStorageGetDeviceNumber) {
            const auto found = numbers.find(std::string(path));
            if (found != numbers.end()) return found->second;
        }
        if (code == diskhealth::kIoctlStorageQueryProperty) {
            for (const auto& [disk, reply] : described)
                if (diskhealth::physical_drive_path(disk) == path) return reply;
        }
        return kes::fail(kes::IoError{});
    }
    std::uint32_t logical_drives() override { return mask; }
    // Each letter counts as a fixed drive, so what sets the disks apart in these tests is their
    // bus type and removable flag.
    bool is_fixed_drive(char) override { return true; }
    std::string dos_device(char) override { return "\\Device\\HarddiskVolume1"; }

private:
    // Lays out the twelve-byte reply: the device type at offset 0, the disk number at offset 4,
    // and the last four bytes left at zero.
    static std::string number_reply(std::uint32_t disk) {
        std::string reply(12, '\0');
        const std::uint32_t type = diskhealth::kFileDeviceDisk;
        std::memcpy(reply.data(), &type, 4);
        std::memcpy(reply.data() + 4, &disk, 4);
        return reply;
    }
};

std::optional<kes::platform::LocalTime> utc(std::int64_t seconds) {
    using namespace std::chrono;
    const sys_seconds at{std::chrono::seconds(seconds)};
    // Rounds down to the start of the day, so the time of day taken from the difference below is
    // not negative even before 1970.
    const auto day = floor<days>(at);
    const year_month_day date{day};
    const hh_mm_ss time{at - day};
    return kes::platform::LocalTime{int(date.year()),
                                    unsigned(date.month()),
                                    unsigned(date.day()),
                                    unsigned(time.hours().count()),
                                    unsigned(time.minutes().count()),
                                    unsigned(time.seconds().count())};
}

class FakeMemory final : public kes::MemoryStatus {
public:
    // Tests change this between readings; an empty value plays a memory query that failed.
    std::optional<kes::MemoryReading> reading;
    std::optional<kes::MemoryReading> status() override { return reading; }
};

// The Home bridge over a shell of the simulated PC, with the test's readings and samplers.
struct ReadingsWorld {
    // Has to stay the first member: the bridge below is a reference into it, and members are
    // destroyed in reverse order, so the shell outlives the samplers and the data built on it.
    ShellWorld world;
    kes::ui::globals::HomeBridge& bridge = world.globals.homeBridge;
    std::shared_ptr<FakeHomeData> data = std::make_shared<FakeHomeData>();
    std::shared_ptr<FakeMemory> memory = std::make_shared<FakeMemory>();
    std::optional<kes::platform::VolumeSpace> volume;
    HeldSamplers samplers;
    std::map<std::string, int> extracted;
    std::shared_ptr<kes::jobs::HomeTasks> home;

    // With every_page false the Home page is not made at the start, which lets a test see what the
    // bridge does without it.
    explicit ReadingsWorld(bool every_page = true) : world(WorldOptions{.every_page = every_page}) {
        home = kes::jobs::HomeTasks::make(data, world.shell->ctx.clock, *world.shell->tasks);
        // The fake memory is shared and the volume is looked up through this on each call, so a
        // test can change either one after the install and the next reading sees it.
        home::LiveServices live{memory, samplers.maker(world.shell->ctx.runner, world.shell->ctx.clock),
                                [this](std::string_view) -> kes::Result<kes::platform::VolumeSpace> {
                                    if (!volume) return kes::fail(kes::IoError{});
                                    return *volume;
                                }};
        // The page state exists once this returns, which is why the icon extractor is replaced
        // after it and not before.
        home::install(world.shell, std::make_shared<home::MachineOptimizeProvider>(world.shell->ctx), home,
                      std::move(live));
        // Only the first program's file has an icon.
        state()->extract_icon = [this](std::string_view path, std::int64_t,
                                       std::uint32_t size) -> std::optional<kes::appicons::RgbaIcon> {
            // Counts the request before deciding on the answer, so extractions that yield no icon
            // are counted as well.
            ++extracted[std::string(path)];
            if (path != "C:\\Apps\\App 0.exe") return std::nullopt;
            // Four bytes per pixel: at the size of 32 that the icon test sees, the buffer holds 32
            // × 32 × 4 = 4096 bytes.
            return kes::appicons::RgbaIcon{std::string(std::size_t(size) * size * 4, '\x7f'), size, size};
        };
    }
    // The order matters. The held sampler threads are released first, then the running jobs are
    // waited for, and then the run and page states are dropped while the world their callbacks
    // point into still exists.
    ~ReadingsWorld() {
        samplers.let_end();
        QTRY_VERIFY_WITH_TIMEOUT(!world.shell->tasks->registry()->jobs_running(), 60000);
        home::install_run_state(nullptr);
        home::install_page_state(nullptr);
    }
    std::shared_ptr<home::HomePageState> state() const { return home::page_state(); }
    // Asks for one kind of reading and keeps the event loop turning until that kind has left the
    // running set, so the caller can look at the bridge right after.
    void load(HomeKind kind) {
        home->request({kind}, true);
        QTRY_VERIFY_WITH_TIMEOUT(!home->snapshot().running.contains(kind), 60000);
    }
};

// The id becomes the sequence number, by which the page recognises a sample it has already shown.
// An empty cpu plays a sampler that has no processor reading yet.
kes::monitor::LiveSample sample(std::uint64_t id, std::optional<double> cpu,
                                std::vector<kes::monitor::GpuReading> gpus = {}) {
    kes::monitor::LiveSample s;
    s.sequence = id;
    s.cpu_percent = cpu;
    s.gpus = std::move(gpus);
    return s;
}

// The discrete flag is stored as large_dedicated_memory, the mark that makes shown_temperature
// prefer one reading over another.
kes::monitor::GpuReading gpu(std::optional<double> temperature, bool discrete) {
    kes::monitor::GpuReading reading;
    reading.temperature_c = temperature;
    reading.large_dedicated_memory = discrete;
    return reading;
}

} // namespace

class HomeReadingsTest : public QObject {
    Q_OBJECT

private slots:
    void the_newest_optimisation_of_the_undo_log() {
        // Dereferences the parse result and the object without a check, so the literals passed to
        // it have to be valid JSON objects.
        const auto object = [](const char* json) { return *(*kes::base::pyjson::loads(json)).as_object(); };
        // Just the first and last entries count, and the first is newer. The March entry has
        // another source, the numeric time is later than the first entry but is not text, and
        // "yesterday" cannot be parsed.
        const std::vector<kes::base::pyjson::JsonObject> entries = {
            object(R"({"source": "optimize", "time": "2026-01-02T10:00:00"})"),
            object(R"({"source": "startup", "time": "2026-03-01T10:00:00"})"),
            object(R"({"source": "optimize", "time": 1767999999})"),
            object(R"({"source": "optimize", "time": "yesterday"})"),
            object(R"({"source": "optimize", "time": "2025-12-31T23:00:00"})")};
        const double newest = 1767348000; // 2026-01-02 10:00 UTC
        struct Case {
            std::optional<double> start;
            std::vector<kes::base::pyjson::JsonObject> entries;
            std::optional<double> expected;
        };
        // The recorded start and the log compete, and the later one wins: a start one day older
        // gives way to the log, and a start 60 seconds newer is kept. A start of 0 or below counts
        // as none.
        const Case cases[] = {{std::nullopt, entries, newest},
                              {0, {}, std::nullopt},
                              {-5, {}, std::nullopt},
                              {newest - 86400, entries, newest},
                              {newest + 60, entries, newest + 60}};
        for (const Case& c : cases)
            QCOMPARE(home::newest_optimization(c.start, c.entries, utc), c.expected);
    }

    void the_loaders_on_the_simulated_pc() {
        ShellWorld world;
        home::MachineHomeData data(world.shell->ctx, diskhealth::make_platform_devices());
        const auto speed = data.speed_settings();
        QVERIFY(speed.ok());
        const kes::ui::bridge::common::SpeedCount count = kes::ui::bridge::common::speed_count(*speed);
        // The simulated PC decides the exact numbers, so the test holds just what must be true of
        // them: there is something to count, and no more settings are on than exist.
        QVERIFY(count.total > 0);
        QVERIFY(count.on <= count.total);
        const auto startup = data.startup_programs();
        QVERIFY(startup.ok());
        QVERIFY(!startup->empty());
        // A stop raised before the measurement starts still stops it; without one it runs to its end.
        std::atomic<bool> stop = true;
        // A stopped measurement is a success without a value, not an error, so a caller has to
        // tell three outcomes apart: failed, stopped and measured.
        const auto stopped = data.junk_probe(stop);
        QVERIFY(stopped.ok());
        QVERIFY(!stopped->has_value());
        stop = false;
        const auto measured = data.junk_probe(stop);
        QVERIFY(measured.ok());
        QVERIFY(measured->has_value());
        // A time of 0 turns the loaded flag off even though true was passed in, because there is
        // no run to speak of; a real time passes through unchanged.
        QCOMPARE(data.last_run_data(true, 0), (std::pair<bool, double>{false, 0}));
        QCOMPARE(data.last_run_data(true, 1e9), (std::pair<bool, double>{true, 1e9}));
    }

    void the_drives_the_home_page_speaks_of() {
        FakeDevices devices;
        devices.add_disk(0, 17, true); // the Windows disk, never left out
        devices.add_disk(1, 11, false);
        devices.add_disk(2, 7, false); // USB
        devices.add_disk(3, 11, true); // removable
        devices.add_letter('C', 0);
        // E is added before D on purpose: the letters of disk 1 are expected back in alphabetical
        // order, not in the order they were found.
        devices.add_letter('E', 1);
        devices.add_letter('D', 1);
        devices.add_letter('F', 2);
        std::vector<std::uint32_t> checked;
        // The Windows folder picks the system disk through its letter: C leads to disk 0, which
        // stays in the list although its descriptor says removable.
        const auto drives =
            home::home_drives(devices, "C:\\Windows", [&](std::uint32_t n, const auto& described) {
                // Records which disks reach the health check. Disks 2 and 3 must be left out
                // before this point, not merely dropped from the result.
                checked.push_back(n);
                diskhealth::DiskHealth health;
                // Writes the bus type into the model, which shows that the descriptor handed to
                // the check belongs to the same disk.
                health.model = described ? "bus " + std::to_string(described->bus_type) : "";
                return health;
            });
        QCOMPARE(checked, (std::vector<std::uint32_t>{0, 1}));
        QCOMPARE(drives.size(), std::size_t(2));
        QVERIFY(drives[0].is_system);
        QCOMPARE(drives[0].letters, std::vector<char>{'C'});
        QCOMPARE(drives[0].health.model, "bus 17");
        QCOMPARE(drives[1].letters, (std::vector<char>{'D', 'E'}));
        QVERIFY(!drives[1].is_system);
    }

    void the_startup_tile_texts() {
        struct Case {
            HomeState::Startup startup;
            const char *value, *unit, *caption, *extra;
            std::size_t rows;
        };
        // At most three enabled programs get a row and extra counts the rest, so five enabled give
        // three rows and "+2". The caption is singular just for a count of one; zero takes the
        // plural. An empty list has its own caption and drops the "of" part.
        const Case cases[] = {
            {loaded(twelve_programs()), "5", " of 12", "start with Windows", "+2", 3},
            {loaded({entry("A", false), entry("B", true), entry("C", false)}), "1", " of 3",
             "starts with Windows", "", 1},
            {loaded({entry("A", false), entry("B", false), entry("C", false)}), "0", " of 3",
             "start with Windows", "", 0},
            {loaded({}), "0", "", "Nothing starts with Windows", "", 0},
            {{HomeState::Load::None, {}}, "—", "", "Checking…", "", 0},
            {{HomeState::Load::Failed, {}}, "—", "", "Couldn't check", "", 0},
        };
        for (const Case& c : cases) {
            const home::StartupTexts texts = home::startup_texts(c.startup, Lang::En);
            QCOMPARE(texts.value, c.value);
            QCOMPARE(texts.unit, c.unit);
            QCOMPARE(texts.caption, c.caption);
            QCOMPARE(texts.extra, c.extra);
            QCOMPARE(home::startup_summary(c.startup.list).rows.size(), c.rows);
        }
        const home::StartupTexts twelve = home::startup_texts(loaded(twelve_programs()), Lang::En);
        // The spoken label joins value, unit and caption into one sentence, so a screen reader
        // gets the whole tile at once.
        QCOMPARE(twelve.tile_label, "Startup apps: 5 of 12. start with Windows");
        const home::StartupTexts pt = home::startup_texts(loaded(twelve_programs()), Lang::PtBr);
        QCOMPARE(pt.unit + " " + pt.caption, " de 12 iniciam com o Windows");
        QCOMPARE(pt.tile_label, "Aplicativos de inicialização: 5 de 12. iniciam com o Windows");
    }

    void icons_are_asked_for_once_each() {
        home::StartupIcons icons;
        // Each row meets a different rule: A is cached, B is already being fetched, C appears
        // twice and is asked for once, and D has no file to take an icon from.
        icons.cache["C:\\a.exe"] = "image://kes/1";
        icons.pending.insert("C:\\b.exe");
        const std::vector<home::StartupCardRow> rows = {
            {"A", "C:\\a.exe"}, {"B", "C:\\b.exe"}, {"C", "C:\\c.exe"}, {"C again", "C:\\c.exe"}, {"D", ""}};
        QCOMPARE(home::missing_icons(icons, rows), std::vector<std::string>{"C:\\c.exe"});
        // Each row is still shown while its icon is missing. B waits without one, and D shows the
        // first letter of its name instead.
        const auto shown = home::startup_card_rows(icons, rows);
        QCOMPARE(shown.size(), 5);
        QVERIFY(shown[0].hasIcon);
        QCOMPARE(shown[0].icon, "image://kes/1");
        QVERIFY(!shown[1].hasIcon);
        QCOMPARE(shown[4].letter, "D");
    }

    void the_startup_tile_on_the_page_with_its_icons() {
        ReadingsWorld w;
        w.data->startup = twelve_programs();
        w.load(HomeKind::Startup);
        QCOMPARE(w.bridge.startupValue(), "5");
        QCOMPARE(w.bridge.startupNote(), " of 12");
        QCOMPARE(w.bridge.startupDetail(), "start with Windows");
        // The "+2" of the startup tile is read from healthChip.
        QCOMPARE(w.bridge.healthChip(), "+2");
        QCOMPARE(w.bridge.startupAccessibleText(), "Startup apps: 5 of 12. start with Windows");
        // Waits for the first extractions to finish, so that the second reading meets remembered
        // results and not just requests still under way.
        QTRY_VERIFY(w.state()->icons.pending.empty());
        w.load(HomeKind::Startup); // a second reading asks for no icon again
        QTRY_VERIFY(!w.world.shell->tasks->registry()->jobs_running());
        // App 2 and App 4 yielded no icon and were still asked for once each, so a failed
        // extraction is remembered like a successful one. App 6 and App 8 are missing here because
        // they have no program file.
        QCOMPARE(w.extracted,
                 (std::map<std::string, int>{
                     {"C:\\Apps\\App 0.exe", 1}, {"C:\\Apps\\App 2.exe", 1}, {"C:\\Apps\\App 4.exe", 1}}));
        const auto& rows = w.bridge.startupIconsRows().rows();
        QCOMPARE(rows.size(), 3);
        QVERIFY(rows[0].hasIcon);
        QVERIFY(!rows[1].hasIcon);
        QCOMPARE(rows[1].letter, "A");
        QVERIFY(rows[0].icon.startsWith("image://kes/"));
        // The part after the last slash of the icon's address is the key under which the image
        // store keeps the picture.
        const QImage image = w.world.globals.images->image(rows[0].icon.section('/', -1));
        QCOMPARE(image.size(), QSize(32, 32));
    }

    void the_drive_health_lines() {
        using diskhealth::DriveVerdict;
        using diskhealth::MediaKind;
        struct Case {
            std::optional<diskhealth::DiskHealth> health;
            bool compact;
            const char *label, *state, *detail, *tone;
        };
        // The compact form shortens both the label and the detail. The medium chooses the label,
        // with Unknown falling back to "Disk", and a drive that reports no life gets an empty
        // detail.
        const Case cases[] = {
            {disk(MediaKind::Ssd, DriveVerdict::Good, 87), false, "SSD health: ", "Good", " · 87% life left",
             "good"},
            {disk(MediaKind::Ssd, DriveVerdict::Good, 87), true, "SSD: ", "Good", " · 87% life", "good"},
            {disk(MediaKind::Hdd, DriveVerdict::AtRisk), false, "Disk health: ", "At risk", "", "bad"},
            {disk(MediaKind::Unknown, DriveVerdict::NeedsAttention), true, "Disk: ", "Needs attention", "",
             "attention"},
        };
        for (const Case& c : cases) {
            const home::HealthLine line = home::drive_health_line(c.health, c.compact, Lang::En);
            QCOMPARE(line.label, c.label);
            QCOMPARE(line.state, c.state);
            QCOMPARE(line.detail, c.detail);
            QCOMPARE(line.tone, c.tone);
            QCOMPARE(line.accessible_label, line.label + line.state + line.detail);
            QVERIFY(line.shown);
        }
        // The card also carries the detail without its leading separator, for places where it does
        // not follow the state on the same line.
        const auto ssd = home::to_card(home::drive_health_line(cases[0].health, false, Lang::En));
        QCOMPARE(ssd.detailTrimmed, "87% life left");
        QVERIFY(ssd.note.startsWith("SSDs wear a little with every write."));
        const auto risk = home::drive_health_line(cases[2].health, false, Lang::En);
        QCOMPARE(risk.description, "Back up your files soon — Windows reports this drive may fail.");
        const auto pt = home::drive_health_line(cases[0].health, false, Lang::PtBr);
        QCOMPARE(pt.label + pt.state + pt.detail, "Saúde do SSD: Boa · 87% de vida útil restante");
        // Two ways to get no line: no reading at all, and a verdict of Unknown. A known life of 90
        // percent does not bring the second one back.
        for (const auto& hidden : {std::optional<diskhealth::DiskHealth>(),
                                   std::optional(disk(MediaKind::Ssd, DriveVerdict::Unknown, 90))}) {
            const auto card = home::to_card(home::drive_health_line(hidden, false, Lang::En));
            QVERIFY(card.hidden);
            // A hidden card carries empty texts too, so old words do not stay behind in the
            // bridge.
            QVERIFY(card.headline.isEmpty() && card.tone.isEmpty());
        }
    }

    void the_other_drives_line() {
        using diskhealth::DriveVerdict;
        struct Case {
            std::vector<diskhealth::DriveEntry> drives;
            bool shown;
            const char *label, *state, *detail, *tone;
        };
        // The Windows drive alone gives no line, since the first health line already covers it.
        // From two drives on the count is shown, and a drive with an unknown verdict is part of
        // that count. When D needs attention and E is at risk, both are named together under the
        // worse verdict. A drive with neither letters nor a model is named by its number, as "Disk
        // 4".
        const Case cases[] = {
            {{drive({'C'}, 0, true, DriveVerdict::Good)}, false, "", "", "", ""},
            {{drive({'C'}, 0, true, DriveVerdict::Good), drive({'D'}, 1, false, DriveVerdict::Good),
              drive({}, 2, false, DriveVerdict::Unknown)},
             true,
             "3 drives — see Live monitor",
             "",
             "",
             "good"},
            {{drive({'C'}, 0, true, DriveVerdict::Good), drive({'D'}, 1, false, DriveVerdict::NeedsAttention),
              drive({'E'}, 2, false, DriveVerdict::AtRisk)},
             true,
             "",
             "Drives D: E: are at risk",
             " · 3 drives — see Live monitor",
             "bad"},
            {{drive({'C'}, 0, true, DriveVerdict::Good), drive({}, 4, false, DriveVerdict::NeedsAttention)},
             true,
             "",
             "Drive Disk 4 needs attention",
             " · 2 drives — see Live monitor",
             "attention"},
            // The Windows drive's own problem belongs to the first line alone.
            {{drive({'C'}, 0, true, DriveVerdict::AtRisk), drive({'D'}, 1, false, DriveVerdict::Good)},
             true,
             "2 drives — see Live monitor",
             "",
             "",
             "good"},
        };
        for (const Case& c : cases) {
            const home::HealthLine line = home::drives_line(c.drives, Lang::En);
            QCOMPARE(line.shown, c.shown);
            QCOMPARE(line.label, c.label);
            QCOMPARE(line.state, c.state);
            QCOMPARE(line.detail, c.detail);
            QCOMPARE(line.tone, c.tone);
        }
        // The same drives in Portuguese, to hold the plural wording and the count in the second
        // language.
        const auto pt = home::drives_line(cases[2].drives, Lang::PtBr);
        QCOMPARE(pt.state + pt.detail, "Discos D: E: estão em risco · 3 discos — veja no Monitor ao vivo");
    }

    // A drive's model is marked once in the line, where a typed mark reads apart from a real invisible
    // character; and a program's name under the Startup tile is shown so too.
    void names_from_outside_on_the_tiles_are_marked_once() {
        // No letters are given, so the line has to name the drive by its model, the text that
        // comes from outside.
        diskhealth::DriveEntry odd = drive({}, 4, false, diskhealth::DriveVerdict::NeedsAttention);
        odd.health.model = "Fast‹U+200B›SSD\u200B";
        const home::HealthLine line =
            home::drives_line({drive({'C'}, 0, true, diskhealth::DriveVerdict::Good), odd}, Lang::En);
        // The typed opening mark is itself replaced by ‹U+2039›, while the real zero-width space
        // at the end becomes ‹U+200B›. Marking the text a second time would change the ‹ of these
        // marks again, and the comparison would fail.
        QCOMPARE(line.state, "Drive Fast‹U+2039›U+200B›SSD‹U+200B› needs attention");
        // The second name ends in the three bytes that would encode the surrogate U+D800, which
        // UTF-8 does not allow; it is shown as a mark instead of being dropped.
        const auto shown =
            home::startup_card_rows({}, {{"Up‹U+200B›date\u200B", ""}, {"Sur\xED\xA0\x80", ""}});
        QCOMPARE(shown[0].name, "Up‹U+2039›U+200B›date‹U+200B›");
        QCOMPARE(shown[1].name, "Sur‹U+D800›");
    }

    void the_memory_line() {
        // Taken from the formatter itself, so the test checks where the size is placed and not how
        // it is written.
        const std::string size = memhealth::format_gb(16384, Lang::En);
        struct Case {
            memhealth::MemoryHealth health;
            bool compact;
            std::string state, detail;
        };
        // The type is named when the modules agree on it: DDR4 with DDR5 leaves it out. The
        // compact form drops the size as well, so a mixed pair in compact form has an empty
        // detail.
        const Case cases[] = {
            {memory({"DDR4", "DDR4"}, memhealth::kVerdictNoErrors), false, "No errors reported",
             " · " + size + " DDR4"},
            {memory({"DDR4", "DDR4"}, memhealth::kVerdictNoErrors), true, "No errors", " · DDR4"},
            {memory({"DDR4", "DDR5"}, memhealth::kVerdictErrors), false, "Errors found", " · " + size},
            {memory({"DDR4", "DDR5"}, memhealth::kVerdictCorrected), true, "Needs attention", ""},
        };
        for (const Case& c : cases) {
            const home::HealthLine line = home::memory_health_line(c.health, c.compact, Lang::En);
            QCOMPARE(line.label, "RAM: ");
            QCOMPARE(line.state, c.state);
            QCOMPARE(line.detail, c.detail);
            QVERIFY(line.description.find("\n\nMemory errors Windows logged in the last 30 days") !=
                    std::string::npos);
        }
        // A log that could not be read hides the line instead of claiming there were no errors,
        // just like a missing reading.
        QVERIFY(!home::memory_health_line(memory({"DDR4"}, memhealth::kVerdictLogUnreadable), false, Lang::En)
                     .shown);
        QVERIFY(!home::memory_health_line(std::nullopt, false, Lang::En).shown);
    }

    void the_health_lines_on_the_page_follow_the_compact_flag_data() {
        QTest::addColumn<bool>("page");
        QTest::newRow("reported by the page") << true;
        // Before the page is made the bridge follows the window's layout itself.
        QTest::newRow("followed without the page") << false;
    }

    void the_health_lines_on_the_page_follow_the_compact_flag() {
        QFETCH(bool, page);
        ReadingsWorld w(page);
        w.data->disks = {
            {disk(diskhealth::MediaKind::Ssd, diskhealth::DriveVerdict::Good, 87), {'C'}, 0, true}};
        w.data->memory = memory({"DDR4", "DDR4"}, memhealth::kVerdictNoErrors);
        w.load(HomeKind::Disk);
        w.load(HomeKind::Mem);
        QCOMPARE(w.bridge.driveHealth().headline, "SSD health: ");
        // With a single drive there is nothing to say about the others, so the summary line stays
        // hidden.
        QVERIFY(w.bridge.driveHealthSummary().hidden);
        QCOMPARE(w.bridge.memoryHealth().secondary, "No errors reported");
        // The two rows reach the same result by different ways: the page calls the bridge
        // function, and without the page the change of the window's layout has to be enough.
        if (page)
            home::on_set_compact_cards(true);
        else
            w.world.globals.windowBridge.writeCompactLayout(true);
        // No reading is requested between the switch and these checks, so the lines have to be
        // redrawn from the results already held.
        QCOMPARE(w.bridge.driveHealth().detail, " · 87% life");
        QCOMPARE(w.bridge.memoryHealth().detail, " · DDR4");
    }

    // Home can be on show from the start, when no page switch asks: the install itself asks for every
    // reading once.
    void the_install_asks_for_every_reading() {
        ReadingsWorld w;
        // An empty running set alone could also describe the moment before the readings begin, so
        // the wait asks for a finished disk load too. The count of exactly one shows that the
        // request is not doubled.
        QTRY_VERIFY_WITH_TIMEOUT(w.home->snapshot().running.empty() && w.data->disk_loads == 1, 60000);
        const kes::jobs::HomeState read = w.home->snapshot();
        using Load = kes::jobs::HomeState::Load;
        // Failed would pass here as well: the test asks whether each reading took place, not how
        // it ended.
        QVERIFY(read.speed.state != Load::None && read.startup.state != Load::None);
        QVERIFY(read.junk.state != Load::None);
    }

    void the_coordinators_events_and_the_health_timers() {
        ReadingsWorld w;
        const auto state = w.state();
        // The periods are in milliseconds: ten minutes for the drives and thirty for the memory.
        QCOMPARE(state->drive_timer.interval(), 600000);
        QCOMPARE(state->memory_timer.interval(), 1800000);
        QVERIFY(state->drive_timer.isActive() && state->memory_timer.isActive());
        // A reading that starts begins the period again; stopped timers show the restart.
        state->drive_timer.stop();
        state->memory_timer.stop();
        w.load(HomeKind::Disk);
        // Each health reading restarts its own timer and leaves the other alone, which the still
        // stopped memory timer shows.
        QVERIFY(state->drive_timer.isActive());
        QVERIFY(!state->memory_timer.isActive());
        // Sends the start event directly, without a loader run, to show that the start and not the
        // result begins the period.
        state->on_home_event({HomeCommand::Type::Start, HomeKind::Mem, 0});
        QVERIFY(state->memory_timer.isActive());
        // Speed has no timer of its own, so its start must pass through without harm.
        state->on_home_event({HomeCommand::Type::Start, HomeKind::Speed, 0});
        // A junk scan told to stop refreshes nothing; a stored result refreshes its kind.
        w.data->startup = twelve_programs();
        w.load(HomeKind::Startup);
        // A marker text that a redraw would overwrite, which makes it visible whether the next
        // event touched the tile.
        w.bridge.writeStartupValue("x");
        // The cancel event carries the Startup kind on purpose: a handler that looked at the kind
        // and not at the event type would redraw the tile here.
        state->on_home_event({HomeCommand::Type::CancelJunkScan, HomeKind::Startup, 0});
        QCOMPARE(w.bridge.startupValue(), "x");
        state->on_home_event({HomeCommand::Type::Changed, HomeKind::Startup, 0});
        QCOMPARE(w.bridge.startupValue(), "5");
    }

    void the_memory_and_storage_tiles() {
        struct MemoryCase {
            std::optional<kes::MemoryReading> reading;
            Lang lang;
            const char *value, *unit, *caption;
            std::optional<int> segments;
        };
        // A total of 0 gives zeros and no lit segments, with no division by the total. A missing
        // reading is different: it has no segment count at all.
        const MemoryCase memory_cases[] = {
            {kes::MemoryReading{gib(16), 67, gib(5.3)}, Lang::En, "5.3", " GB free", "of 16 GB · 67% in use",
             8},
            {kes::MemoryReading{gib(16), 67, gib(5.3)}, Lang::PtBr, "5,3", " GB livres",
             "de 16 GB · 67% em uso", 8},
            {kes::MemoryReading{0, 0, 0}, Lang::En, "0.0", " GB free", "of 0 GB · 0% in use", 0},
            {std::nullopt, Lang::En, "—", "", "Not available", std::nullopt},
        };
        for (const MemoryCase& c : memory_cases) {
            const home::MemoryTexts texts = home::memory_texts(c.reading, c.lang);
            QCOMPARE(texts.value, c.value);
            QCOMPARE(texts.unit, c.unit);
            QCOMPARE(texts.caption, c.caption);
            QCOMPARE(texts.segments, c.segments);
        }
        struct DiskCase {
            std::optional<kes::platform::VolumeSpace> space;
            const char *value, *unit, *caption, *word, *tone;
            std::optional<int> segments;
        };
        // The unit and the number of decimals are chosen before rounding: 999.96 GiB stays in GB
        // and shows "1,000", and 99.96 keeps its decimal and shows "100.0". The segments fit
        // twelfths of the used space, rounded: 463 of 1863 GiB is 2.98, so 3. A total of 0, or
        // more free than total, counts as no reading, which also keeps the used share from going
        // negative.
        const DiskCase disk_cases[] = {
            {kes::platform::VolumeSpace{gib(2000), gib(1000)}, "1.0", " TB free", "of 2.0 TB · ",
             "Plenty of space", "good", 6},
            {kes::platform::VolumeSpace{gib(1863), gib(1400)}, "1.4", " TB free", "of 1.8 TB · ",
             "Plenty of space", "good", 3},
            {kes::platform::VolumeSpace{gib(5000), gib(999.96)}, "1,000", " GB free", "of 4.9 TB · ",
             "Plenty of space", "good", 10},
            {kes::platform::VolumeSpace{gib(999), gib(99.96)}, "100.0", " GB free", "of 999 GB · ",
             "Getting full", "attention", 11},
            {kes::platform::VolumeSpace{gib(500), gib(20)}, "20.0", " GB free", "of 500 GB · ", "Almost full",
             "bad", 12},
            {kes::platform::VolumeSpace{0, 0}, "—", "", "Not available", "", "good", std::nullopt},
            {std::nullopt, "—", "", "Not available", "", "good", std::nullopt},
            {kes::platform::VolumeSpace{gib(3.8), gib(11.4)}, "—", "", "Not available", "", "good",
             std::nullopt},
            {kes::platform::VolumeSpace{0, 1}, "—", "", "Not available", "", "good", std::nullopt},
        };
        for (const DiskCase& c : disk_cases) {
            const home::DiskTexts texts = home::disk_texts(c.space, Lang::En);
            QCOMPARE(texts.value, c.value);
            QCOMPARE(texts.unit, c.unit);
            QCOMPARE(texts.caption, c.caption);
            QCOMPARE(texts.word, c.word);
            QCOMPARE(texts.tone, c.tone);
            QCOMPARE(texts.segments, c.segments);
        }
        const std::pair<const char*, const char*> roots[] = {{"C:\\Windows", "C:\\"},
                                                             {"\\\\?\\d:\\Windows", "d:\\"},
                                                             {"\\\\server\\share\\Windows", "C:\\"},
                                                             {"", "C:\\"}};
        for (const auto& [folder, root] : roots)
            QCOMPARE(home::windows_root(folder), root);
    }

    void a_failed_memory_reading_keeps_the_segments() {
        ReadingsWorld w;
        w.memory->reading = kes::MemoryReading{gib(16), 67, gib(5.3)};
        w.volume = kes::platform::VolumeSpace{gib(1863), gib(1400)};
        home::memory_disk_cards(*w.state());
        QCOMPARE(w.bridge.memorySegments(), 8);
        QCOMPARE(w.bridge.storageFree(), "1.4");
        QCOMPARE(w.bridge.storageStatus(), "Plenty of space");
        // Both sources now fail, so the texts change while the segment counts have no new value to
        // take.
        w.memory->reading.reset();
        w.volume.reset();
        home::memory_disk_cards(*w.state());
        QCOMPARE(w.bridge.memoryFree(), "—");
        QCOMPARE(w.bridge.memoryDetail(), "Not available");
        // Still the 8 of the earlier reading: without a count nothing is written, so the bar keeps
        // its last state beside the dash. The storage bar keeps its 3 in the same way.
        QCOMPARE(w.bridge.memorySegments(), 8);
        QCOMPARE(w.bridge.storageSize(), "Not available");
        QCOMPARE(w.bridge.storageSegments(), 3);
    }

    // The end of a run, of an undo and of a failed run redraw both tiles at once, not at the next tick.
    void the_end_of_a_run_redraws_the_memory_and_storage_tiles() {
        // Each entry ends a run in one of its three ways, called directly on the page state, so no
        // real run is needed.
        const std::pair<const char*, std::function<void(home::HomePageState&)>> ends[] = {
            {"optimised", [](home::HomePageState& s) { s.show_result({}); }},
            {"undone", [](home::HomePageState& s) { s.undo_summary({}); }},
            {"failed", [](home::HomePageState& s) { s.failed(); }},
        };
        for (const auto& [name, end] : ends) {
            ReadingsWorld w;
            w.memory->reading = kes::MemoryReading{gib(16), 67, gib(5.3)};
            w.volume = kes::platform::VolumeSpace{gib(1863), gib(1400)};
            home::memory_disk_cards(*w.state());
            QVERIFY2(w.bridge.memoryFree() == "5.3", name);
            // No tick of the tiles' timer stands in for the redraw.
            w.state()->live_readings.card_timer.stop();
            // Changes both sources after the first drawing; unless the ending itself reads them
            // again, the tiles keep 5.3 and 1.4.
            w.memory->reading = kes::MemoryReading{gib(16), 25, gib(12)};
            w.volume = kes::platform::VolumeSpace{gib(1863), gib(1500)};
            end(*w.state());
            // Checked right after the call without turning the event loop, so a redraw that was
            // merely queued would fail here.
            QVERIFY2(w.bridge.memoryFree() == "12.0", name);
            QVERIFY2(w.bridge.storageFree() == "1.5", name);
        }
    }

    void the_processor_and_temperature_texts() {
        using Kind = home::CpuReading::Kind;
        struct CpuCase {
            home::CpuReading cpu;
            const char *value, *unit, *label;
            double fraction;
            bool has_value;
        };
        // The number rounds halves to even, so 42.5 shows 42 and 43.5 shows 44, but the dial's
        // fraction comes from the unrounded value: 0.425 and 0.435.
        const CpuCase cpu_cases[] = {{{Kind::Value, 42.5}, "42", "%", "Processor load", 0.425, true},
                                     {{Kind::Value, 43.5}, "44", "%", "Processor load", 0.435, true},
                                     {{Kind::Measuring, 0}, "—", "", "Measuring…", 0, false},
                                     {{Kind::NotAvailable, 0}, "—", "", "Not available", 0, false}};
        for (const CpuCase& c : cpu_cases) {
            const home::GaugeTexts texts = home::processor_texts(c.cpu, true, Lang::En);
            QCOMPARE(texts.value, c.value);
            QCOMPARE(texts.unit, c.unit);
            QCOMPARE(texts.label, c.label);
            QCOMPARE(texts.fraction, c.fraction);
            QCOMPARE(texts.has_value, c.has_value);
        }
        // With the second argument false, even a present processor value does not count as one.
        QVERIFY(!home::processor_texts({Kind::Value, 50}, false, Lang::En).has_value);
        struct TemperatureCase {
            double celsius;
            const char *value, *words;
            bool hot;
        };
        // The word goes with the number shown: 69.5 shows 70 and reads Warm, while 69.4 shows 69
        // and reads Cool. Halves go to the even number here too, so 70.5 shows 70.
        const TemperatureCase temperatures[] = {{69.5, "70", " · Warm", false},
                                                {85.5, "86", " · Very warm", true},
                                                {70.5, "70", " · Warm", false},
                                                {69.4, "69", " · Cool", false},
                                                {1234.0, "1,234", " · Very warm", true}};
        for (const TemperatureCase& c : temperatures) {
            const home::TemperatureTexts texts = home::temperature_texts(c.celsius, Lang::En);
            QCOMPARE(texts.value, c.value);
            QCOMPARE(texts.words, c.words);
            QCOMPARE(texts.hot, c.hot);
        }
        QCOMPARE(home::temperature_texts(69.5, Lang::PtBr).words, " · Quente");
        // A graphics card with large dedicated memory comes first, whatever its place in the list;
        // if it has no temperature, another card's reading is used, and with none at all the
        // result is empty.
        QCOMPARE(home::shown_temperature({gpu(50, false), gpu(71, true)}), std::optional<double>(71));
        QCOMPARE(home::shown_temperature({gpu(std::nullopt, true), gpu(48, false)}),
                 std::optional<double>(48));
        QCOMPARE(home::shown_temperature({gpu(std::nullopt, false)}), std::nullopt);
        QCOMPARE(home::shown_temperature({}), std::nullopt);
    }

    void shown_hidden_shown_keeps_one_sampler_and_one_timer() {
        ReadingsWorld w;
        const auto state = w.state();
        w.bridge.setLive(true);
        QCOMPARE(w.samplers.made.size(), std::size_t(1));
        const auto& config = w.samplers.made[0].config;
        QCOMPARE(config.thread_name, "pc-home");
        QVERIFY(config.period == std::chrono::seconds(1));
        QVERIFY(!config.with_processes);
        // Asking for live readings while they already run must not make a second sampler.
        w.bridge.setLive(true);
        QCOMPARE(w.samplers.made.size(), std::size_t(1));
        QVERIFY(state->live_readings.card_timer.isActive());
        QCOMPARE(state->live_readings.card_timer.interval(), 2000);

        w.bridge.setLive(false);
        QVERIFY(!state->live_readings.card_timer.isActive());
        QVERIFY(!w.bridge.live());
        // Hiding asks the sampler to stop but does not wait for its thread, which the test still
        // holds until let_end.
        QVERIFY(w.samplers.made[0].shared->stop_requested());
        w.bridge.setLive(true);
        w.bridge.setLive(true);
        // The first sampler's thread has not ended, so its join is not over: the page looks again and
        // makes no second sampler yet.
        QSignalSpy looked(&state->live_readings.join_wait, &QTimer::timeout);
        // Waits for one tick of the join timer, so the next check is made after the page has
        // looked at the old thread and found it still running.
        QVERIFY(looked.wait(10000));
        QCOMPARE(w.samplers.made.size(), std::size_t(1));
        QVERIFY(state->live_readings.join_wait.isActive());
        QVERIFY(state->live_readings.card_timer.isActive());
        w.samplers.let_end();
        QTRY_COMPARE_WITH_TIMEOUT(w.samplers.made.size(), std::size_t(2), 10000);
        // Nothing waits any more that could make a third.
        QVERIFY(!state->live_readings.join_wait.isActive());
        // Lets work that is already queued run first, since a third sampler would otherwise appear
        // after the check.
        QVERIFY(queued_work_ran());
        QCOMPARE(w.samplers.made.size(), std::size_t(2));
    }

    // Before the Home page is first made (a window started hidden) nothing in the markup reports the
    // window hiding or showing: the bridge follows it itself, live only while Home is the page shown.
    void the_readings_follow_the_window_without_the_page() {
        ReadingsWorld w(false);
        kes::ui::globals::WindowBridge& window = w.world.globals.windowBridge;
        const auto state = w.state();
        w.bridge.setLive(true);
        QCOMPARE(w.samplers.made.size(), std::size_t(1));
        window.writeWindowHidden(true);
        QVERIFY(!state->live_readings.card_timer.isActive());
        QVERIFY(w.samplers.made[0].shared->stop_requested());
        w.samplers.let_end();
        // The page is switched while the window is hidden, so when it is shown again the page
        // number alone decides whether the readings start. Page 1 leaves them off, and page 0,
        // which is Home, turns them on.
        window.writeCurrentPage(1);
        window.writeWindowHidden(false);
        QVERIFY(!state->live_readings.card_timer.isActive());
        window.writeWindowHidden(true);
        window.writeCurrentPage(0);
        window.writeWindowHidden(false);
        QVERIFY(state->live_readings.card_timer.isActive());
        QTRY_COMPARE_WITH_TIMEOUT(w.samplers.made.size(), std::size_t(2), 10000);
    }

    // Wholly covered by other windows, the window counts as hidden for Home: the sampler stops, the
    // tiles' timer stops and the gauge lands on its value at once, with no step to work. Shown again,
    // the tiles are read before the held frame can be drawn, and sampling starts again.
    void a_covered_window_reads_nothing_until_it_shows_again() {
        ReadingsWorld w;
        kes::ui::shell::FrameGate gate(w.world.window(), w.world.globals.windowBridge);
        const auto state = w.state();
        QQuickItem* gauge = LoadedWindow::find_item(w.world.window()->contentItem(), "liveGauge");
        QVERIFY(gauge);
        // The object that runs the dial's movement; its running property tells whether the dial is
        // still on its way.
        QObject* steps = gauge->findChild<QObject*>("gaugeSteps");
        // Home is the page shown from the start, so its readings run.
        QCOMPARE(w.samplers.made.size(), std::size_t(1));
        QVERIFY(state->live_readings.card_timer.isActive());
        // The sample's post is handled at once, so the gauge is on its way when the window is covered.
        w.samplers.publish(sample(7, 90));
        home::on_temperature_update();
        // The precondition for the rest of the test: if the dial were already at rest, covering
        // the window would have nothing to cut short.
        QVERIFY(steps->property("running").toBool());

        gate.set_covered(true);
        QVERIFY(!steps->property("running").toBool());
        // The dial stands at its target and not where it was interrupted, so no movement is left
        // over for the time the window is covered.
        QCOMPARE(gauge->property("shown").toReal(), gauge->property("target").toReal());
        QVERIFY(!state->live_readings.card_timer.isActive());
        QVERIFY(w.samplers.made[0].shared->stop_requested());
        QVERIFY(!w.bridge.live());
        w.samplers.let_end();

        // The memory changes while nobody reads it. The new value must be there as soon as the
        // window is uncovered, without waiting for the two-second tile timer.
        w.memory->reading = kes::MemoryReading{gib(16), 25, gib(12)};
        gate.set_covered(false);
        QCOMPARE(w.bridge.memoryFree(), "12.0");
        QVERIFY(state->live_readings.card_timer.isActive());
        QTRY_COMPARE_WITH_TIMEOUT(w.samplers.made.size(), std::size_t(2), 10000);
        QVERIFY(!w.samplers.made[1].shared->stop_requested());
    }

    // A reading that changes the gauge's number moves the number and the dial in one frame: no frame
    // shows the new number over the dial where the last reading left it.
    void a_reading_moves_the_number_and_the_dial_in_one_frame() {
        ReadingsWorld w;
        QQuickWindow* window = w.world.window();
        // Frames are drawn and swapped only for a window that is on screen, so this test shows it
        // and waits until it is exposed.
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QQuickItem* gauge = LoadedWindow::find_item(window->contentItem(), "liveGauge");
        QVERIFY(gauge);
        QObject* steps = gauge->findChild<QObject*>("gaugeSteps");
        QObject* number = gauge->findChild<QObject*>("gaugeNumber");
        w.samplers.publish(sample(1, 20));
        home::on_temperature_update();
        // Lets the dial settle on the first reading, so the position taken below is a resting one
        // and not a point along the way.
        QTRY_VERIFY(!steps->property("running").toBool());
        QCOMPARE(number->property("text").toString(), "20");
        const qreal from = gauge->property("shown").toReal();
        struct Drawn {
            QString number;
            qreal shown;
        };
        std::vector<Drawn> frames;
        // Notes what the number and the dial hold as frames are swapped. The signal can come from
        // Qt's render thread; with this as the context object the lambda runs on the test's own
        // thread, where the vector is read.
        connect(window, &QQuickWindow::frameSwapped, this, [&] {
            frames.push_back({number->property("text").toString(), gauge->property("shown").toReal()});
        });
        w.samplers.publish(sample(2, 60));
        home::on_temperature_update();
        QVERIFY(steps->property("running").toBool());
        const qreal to = gauge->property("target").toReal();
        // Waits for a frame in which the dial has arrived, so the list covers the whole movement
        // from 20 to 60.
        QTRY_VERIFY(!frames.empty() && frames.back().shown == to);
        // Checks both directions: a frame with the old number must have the dial exactly at its
        // old position, and a frame with the new number must have it already moved.
        for (const Drawn& frame : frames)
            QVERIFY2(frame.number == "20" ? frame.shown == from : frame.shown != from,
                     qPrintable(QString("%1 over %2").arg(frame.number).arg(frame.shown)));
        QCOMPARE(frames.back().number, "60");
    }

    void samples_drive_the_gauge_and_the_temperature() {
        ReadingsWorld w;
        const auto state = w.state();
        w.bridge.setLive(true);
        QCOMPARE(w.bridge.gaugeLabel(), "Measuring…");
        // Two graphics cards report, and the 85.5 of the discrete one is taken over the 50 listed
        // first. It shows as 86 and counts as hot.
        w.samplers.publish(sample(7, 42.5, {gpu(50, false), gpu(85.5, true)}));
        QTRY_COMPARE(w.bridge.gaugeValue(), "42");
        QCOMPARE(w.bridge.gaugeDetail(), "%");
        QCOMPARE(w.bridge.gaugeLabel(), "Processor load");
        QVERIFY(w.bridge.live());
        QVERIFY(w.bridge.hasTemperature());
        QCOMPARE(w.bridge.temperatureValue(), "86");
        QVERIFY(w.bridge.temperatureHot());

        // The same sample again changes nothing.
        w.bridge.writeGaugeValue("x");
        // Has the same sequence number 7 with a different load, so the sequence and not the value
        // decides whether a sample is new.
        w.samplers.publish(sample(7, 10));
        QVERIFY(queued_work_ran());
        QCOMPARE(w.bridge.gaugeValue(), "x");

        // While a run shows its steps, the gauge is the run's; the temperature still follows.
        state->run_mode(home::kOptimizing, 0);
        // Whatever the run has put on the gauge is remembered and must outlast the next sample.
        const QString step = w.bridge.gaugeValue();
        w.samplers.publish(sample(8, 90, {gpu(40, false)}));
        // The arrival of the new temperature proves that sample 8 was handled, so the gauge check
        // after it is not made too early.
        QTRY_COMPARE(w.bridge.temperatureValue(), "40");
        QCOMPARE(w.bridge.gaugeValue(), step);
        w.samplers.publish(sample(9, 90));
        // A sample without a graphics reading turns the temperature off through the flag alone;
        // the last text, 40, stays in the bridge.
        QTRY_VERIFY(!w.bridge.hasTemperature());
        QCOMPARE(w.bridge.temperatureValue(), "40");
        // Back in idle mode the gauge does not return to an old load but waits for the next
        // sample.
        state->run_mode(home::kIdle, 0);
        QCOMPARE(w.bridge.gaugeLabel(), "Measuring…");
    }

    // A sampler's first sample has no processor reading yet: the gauge waits for the second, and takes
    // the temperature at once.
    void a_sample_without_a_processor_reading_leaves_the_gauge_as_it_was() {
        ReadingsWorld w;
        w.bridge.setLive(true);
        w.samplers.publish(sample(1, std::nullopt, {gpu(50, false)}));
        // Waiting for the temperature makes sure the sample has been handled before the gauge is
        // found unchanged.
        QTRY_VERIFY(w.bridge.hasTemperature());
        QCOMPARE(w.bridge.gaugeLabel(), "Measuring…");
        QVERIFY(!w.bridge.live());
        w.samplers.publish(sample(2, 97));
        QTRY_COMPARE(w.bridge.gaugeValue(), "97");
        QVERIFY(w.bridge.live());
    }

    void a_sampler_that_ended_reads_not_available() {
        ReadingsWorld w;
        w.bridge.setLive(true);
        // Plays a sampler thread that ended by itself, without being asked to stop and without
        // publishing a sample. The page has to find out by looking, hence the long wait.
        w.samplers.made[0].shared->running.store(false);
        QTRY_COMPARE_WITH_TIMEOUT(w.bridge.gaugeLabel(), "Not available", 10000);
        QCOMPARE(w.bridge.gaugeValue(), "—");
    }
};

// Builds a new suite for each call and returns QTest's count of failed functions, with zero for a
// full pass.
int run_home_readings_tests(int argc, char** argv) {
    HomeReadingsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "readings_test.moc"
