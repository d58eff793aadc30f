/*
 * Checks the texts, tones and bridge state that the hardware detail functions build from disk and
 * memory readings, in English and Brazilian Portuguese. Small builders make the readings, and Qt
 * Test slots ending in _data feed them as rows to the slot with the same name, which compares the
 * finished text. The later slots use whole snapshots instead: first the drive cards, then what a
 * refresh writes to the monitor bridge and which signals it sends, then how a snapshot is taken
 * from the loaded state. The refresh slot depends on its order, since its later checks count
 * signals left by the earlier steps.
 */
#include <QSignalSpy>
#include <QTest>

#include <optional>
#include <string>
#include <vector>

#include "bridge/monitor/hardware_details.h"
#include "globals/shared_globals.h"
#include "support/suites.h"

using kes::health::diskhealth::DiskHealth;
using kes::health::diskhealth::DriveEntry;
using kes::health::diskhealth::DriveVerdict;
using kes::health::diskhealth::MediaKind;
using kes::health::memhealth::MemoryHealth;
using kes::health::memhealth::MemoryModule;
using kes::i18n::Lang;
namespace details = kes::ui::bridge::monitor;
namespace globals = kes::ui::globals;
namespace memhealth = kes::health::memhealth;

// Qt Test stores column values as meta-types, so the types passed to addColumn and QFETCH are
// declared here, at global scope and ahead of their first use.
Q_DECLARE_METATYPE(Lang)
Q_DECLARE_METATYPE(std::optional<DiskHealth>)
Q_DECLARE_METATYPE(std::optional<MemoryHealth>)
Q_DECLARE_METATYPE(std::vector<MemoryModule>)

namespace {

// 2025-01-05 12:00 UTC: the same calendar day in every zone within eleven hours of UTC.
constexpr double kTestDay = 1736078400;

// A good verdict together with a temperature warning, so that tests can tell the tone of the card
// (2) from the tone of its temperature line (3).
DiskHealth hot_ssd() {
    DiskHealth health;
    health.media = MediaKind::Ssd;
    health.verdict = DriveVerdict::Good;
    health.life_percent = 95;
    health.temperature_c = 52;
    health.temperature_warning = true;
    return health;
}

// Sets only media, verdict and life. Hours, written bytes and temperature stay at their defaults,
// so the card made from it has a single "Life left" line.
DiskHealth with_life(DriveVerdict verdict, std::uint32_t life) {
    DiskHealth health;
    health.media = MediaKind::Ssd;
    health.verdict = verdict;
    health.life_percent = life;
    return health;
}

// A size of 0 and an empty type stand for values that were not reported; the speeds are simply
// absent unless given.
MemoryModule module(std::uint64_t size_mb, std::string type,
                    std::optional<std::uint32_t> rated = std::nullopt,
                    std::optional<std::uint32_t> configured = std::nullopt) {
    MemoryModule m;
    m.size_mb = size_mb;
    m.memory_type = std::move(type);
    m.speed = rated;
    m.configured_speed = configured;
    return m;
}

// Two DDR4 sticks configured below their rating, a clean full test and no logged errors.
MemoryHealth tested_memory() {
    MemoryHealth memory;
    // Both sticks are rated 3200, but one runs at 2933. The card shows the lower configured speed
    // with the rating as a note: "2,933 MT/s (rated 3,200)".
    memory.modules = {module(8192, "DDR4", 3200, 3200), module(8192, "DDR4", 3200, 2933)};
    memory.last_test = memhealth::kTestNoErrors;
    memory.last_test_time = kTestDay;
    memory.verdict = memhealth::kVerdictNoErrors;
    return memory;
}

// Leaves modules and the last test unset, so cards built from this have no Modules or Speed line.
MemoryHealth with_errors(std::uint8_t verdict, std::uint32_t corrected, std::uint32_t uncorrected) {
    MemoryHealth memory;
    memory.verdict = verdict;
    memory.corrected = corrected;
    memory.uncorrected = uncorrected;
    return memory;
}

// The model is written into the health reading, replacing whatever the caller's reading held. With
// the default health the drive has no verdict, and its card reads "Not available".
DriveEntry drive(std::string model, std::vector<char> letters, std::uint32_t number, DiskHealth health = {}) {
    DriveEntry entry;
    health.model = std::move(model);
    entry.health = std::move(health);
    entry.letters = std::move(letters);
    entry.disk_number = number;
    return entry;
}

// Collects the line tones in display order as plain ints, so that one QCOMPARE checks both how
// many lines there are and how each is toned.
QList<int> line_tones(const details::HealthCardText& card) {
    QList<int> tones;
    for (const auto& line : card.lines)
        tones << line.tone;
    return tones;
}

// Decodes the bytes as UTF-8, which the accented Portuguese texts and signs such as "°" and "×"
// need in order to compare equal.
QString q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

// The tests must stay private slots, because Qt Test finds them through the meta-object. As the
// class is defined in a source file, the moc include at the end is needed to link it.
class HardwareDetailsTest : public QObject {
    Q_OBJECT

private slots:
    // The hours column picks the function under test: true for powered-on time, false for written
    // bytes.
    void powered_on_and_written_data() {
        QTest::addColumn<bool>("hours");
        QTest::addColumn<double>("value");
        QTest::addColumn<Lang>("lang");
        QTest::addColumn<QString>("text");
        QTest::newRow("1 hour") << true << 1.0 << Lang::En << "1 hour";
        QTest::newRow("24 hours") << true << 24.0 << Lang::En << "24 hours";
        // Hours are kept up to 47; at 48 the text changes to days, so "1 day" does not appear.
        QTest::newRow("47 hours") << true << 47.0 << Lang::En << "47 hours";
        QTest::newRow("48 hours") << true << 48.0 << Lang::En << "2 days";
        // Days are cut off, not rounded: 71 / 24 is about 2.96 and still shows as 2 days.
        QTest::newRow("71 hours") << true << 71.0 << Lang::En << "2 days";
        QTest::newRow("24 hours, pt") << true << 24.0 << Lang::PtBr << "24 horas";
        QTest::newRow("1 hour, pt") << true << 1.0 << Lang::PtBr << "1 hora";
        // 47 is below the 48-hour switch in Portuguese too, so the text stays in hours.
        QTest::newRow("1 day, pt") << true << 47.0 << Lang::PtBr << "47 horas";
        QTest::newRow("72 hours, pt") << true << 72.0 << Lang::PtBr << "3 dias";
        // 24 × 12345 hours is exactly 12345 days, long enough to need a thousands separator: a
        // comma in English, a dot in Portuguese.
        QTest::newRow("days grouped") << true << 24.0 * 12345 << Lang::En << "12,345 days";
        QTest::newRow("days grouped, pt") << true << 24.0 * 12345 << Lang::PtBr << "12.345 dias";
        // Units are decimal: 35.4e9 / 1e9 is 35.4, and gigabytes are shown without a fraction.
        QTest::newRow("35.4e9 bytes") << false << 35.4e9 << Lang::En << "35 GB";
        // Pins the unit switch from below: 999.4 stays in GB, while 1e12 in the next row becomes
        // terabytes with one decimal.
        QTest::newRow("just under 1e12") << false << 999.4e9 << Lang::En << "999 GB";
        QTest::newRow("1e12 bytes") << false << 1e12 << Lang::En << "1.0 TB";
        QTest::newRow("1e12 bytes, pt") << false << 1e12 << Lang::PtBr << "1,0 TB";
        // 1.25 is exactly halfway and has an exact binary form, so rounding half to even, as
        // printf commonly does, would give 1.2 here.
        QTest::newRow("half goes up") << false << 1.25e12 << Lang::En << "1.3 TB";
        // Terabytes keep growing past a thousand instead of moving to a larger unit, and the
        // grouping dot and decimal comma appear together.
        QTest::newRow("thousands of GB, pt") << false << 2345.6e12 << Lang::PtBr << "2.345,6 TB";
    }
    void powered_on_and_written() {
        QFETCH(bool, hours);
        QFETCH(double, value);
        QFETCH(Lang, lang);
        QFETCH(QString, text);
        // The column holds a double so that rows can be written as 35.4e9. The values used are
        // whole numbers below 2^53, so the cast loses nothing.
        const auto amount = static_cast<kes::health::diskhealth::u128>(value);
        QCOMPARE(q(hours ? details::powered_on_text(amount, lang) : details::written_text(amount, lang)),
                 text);
    }

    void modules_data() {
        QTest::addColumn<std::vector<MemoryModule>>("modules");
        QTest::addColumn<Lang>("lang");
        QTest::addColumn<QString>("text");
        // Equal sizes are shown as count × size: 8192 MB / 1024 is 8 GB, twice.
        QTest::newRow("two equal DDR4")
            << std::vector{module(8192, "DDR4"), module(8192, "DDR4")} << Lang::En << "2 × 8 GB DDR4";
        // Unequal sizes are added up instead, 8 + 4 = 12 GB, and the count is left out.
        QTest::newRow("different sizes")
            << std::vector{module(8192, ""), module(4096, "")} << Lang::En << "12 GB";
        // With no size known, the number of modules is all that is left to show.
        QTest::newRow("no sizes") << std::vector{module(0, ""), module(0, "")} << Lang::En << "2";
        // The module without a size adds nothing to the total, and "2 ×" is not claimed because
        // the sizes are not known to be equal.
        QTest::newRow("one size missing")
            << std::vector{module(8192, "DDR5"), module(0, "DDR5")} << Lang::En << "8 GB DDR5";
        // Conflicting types drop the type but keep the count and size.
        QTest::newRow("types differ")
            << std::vector{module(8192, "DDR4"), module(8192, "DDR5")} << Lang::En << "2 × 8 GB";
        // An empty type does not count as a conflict, so the one reported type still names the
        // pair.
        QTest::newRow("a type missing")
            << std::vector{module(4096, "DDR4"), module(4096, "")} << Lang::En << "2 × 4 GB DDR4";
        // 1536 / 1024 is 1.5, so the fraction is kept and written with the decimal comma.
        QTest::newRow("fractional, pt")
            << std::vector{module(1536, "DDR3"), module(1536, "DDR3")} << Lang::PtBr << "2 × 1,5 GB DDR3";
        QTest::newRow("none") << std::vector<MemoryModule>{} << Lang::En << "";
    }
    void modules() {
        QFETCH(std::vector<MemoryModule>, modules);
        QFETCH(Lang, lang);
        QFETCH(QString, text);
        QCOMPARE(q(details::modules_text(modules, lang)), text);
    }

    // The tone column is for the whole card and tones is for its lines, in order. In these rows 0
    // is neutral, 2 good, 3 attention and 4 at risk.
    void drive_card_data() {
        QTest::addColumn<std::optional<DiskHealth>>("health");
        QTest::addColumn<Lang>("lang");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<int>("tone");
        QTest::addColumn<QList<int>>("tones");
        // Keeps the life and temperature of the hot SSD, so the row that uses it proves that an
        // unknown verdict hides lines even when their values are present.
        DiskHealth unreported = hot_ssd();
        unreported.verdict = DriveVerdict::Unknown;
        DiskHealth worn_disk;
        worn_disk.media = MediaKind::Hdd;
        worn_disk.verdict = DriveVerdict::AtRisk;
        worn_disk.power_on_hours = 48;
        worn_disk.bytes_written = 1000000000000;
        DiskHealth unknown_media = with_life(DriveVerdict::Good, 100);
        unknown_media.media = MediaKind::Unknown;

        // A missing reading means the measurement is still pending. It differs from a reading with
        // an unknown verdict, which gives "Not available" two rows further down.
        QTest::newRow("no reading") << std::optional<DiskHealth>() << Lang::En << "Measuring…" << 0
                                    << QList<int>{};
        QTest::newRow("no reading, pt")
            << std::optional<DiskHealth>() << Lang::PtBr << "Medindo…" << 0 << QList<int>{};
        QTest::newRow("not reported")
            << std::optional(unreported) << Lang::En
            << "Not available. Windows doesn't report this drive's health" << 0 << QList<int>{};
        QTest::newRow("hot SSD")
            << std::optional(hot_ssd()) << Lang::En
            << "SSD · Good. Your drive reports no problems. It's running hot right now. Life left: 95%. "
               "Temperature: 52 °C"
            << 2 << QList<int>{0, 3};
        QTest::newRow("hot SSD, pt") << std::optional(hot_ssd()) << Lang::PtBr
                                     << "SSD · Boa. O disco não relata nenhum problema. Ele está quente "
                                        "agora. Vida útil restante: 95%. "
                                        "Temperatura: 52 °C"
                                     << 2 << QList<int>{0, 3};
        // This row and the next pin the life limit: at 10% the line is toned 3, at 11% it is 0.
        // The card stays at 3 in both, as its tone follows the verdict.
        QTest::newRow("10% life at level 1")
            << std::optional(with_life(DriveVerdict::NeedsAttention, 10)) << Lang::En
            << "SSD · Needs attention. Worth keeping a backup. Life left: 10%" << 3 << QList<int>{3};
        QTest::newRow("11% life at level 1")
            << std::optional(with_life(DriveVerdict::NeedsAttention, 11)) << Lang::En
            << "SSD · Needs attention. Worth keeping a backup. Life left: 11%" << 3 << QList<int>{0};
        // 48 hours become 2 days and 1e12 bytes become 1.0 TB. Both lines stay neutral although
        // the card has tone 4, and the unreported life and temperature make no lines.
        QTest::newRow("worn hard disk") << std::optional(worn_disk) << Lang::En
                                        << "Hard disk · At risk. Back up your files soon — Windows reports "
                                           "this drive may fail. Powered on: "
                                           "2 days. Written: 1.0 TB"
                                        << 4 << QList<int>{0, 0};
        QTest::newRow("worn hard disk, pt") << std::optional(worn_disk) << Lang::PtBr
                                            << "Disco rígido · Em risco. Faça backup dos seus arquivos em "
                                               "breve — o Windows informa que este disco "
                                               "pode falhar. Tempo ligado: 2 dias. Total gravado: 1,0 TB"
                                            << 4 << QList<int>{0, 0};
        // Without a known media kind the summary starts at the verdict, with no leading "·".
        QTest::newRow("media not determined")
            << std::optional(unknown_media) << Lang::En
            << "Good. Your drive reports no problems. Life left: 100%" << 2 << QList<int>{0};
    }
    void drive_card() {
        QFETCH(std::optional<DiskHealth>, health);
        QFETCH(Lang, lang);
        QFETCH(QString, summary);
        QFETCH(int, tone);
        QFETCH(QList<int>, tones);
        // An empty optional becomes a null pointer, which the function takes as "no reading yet".
        // Otherwise the pointer refers to the local fetched copy, which outlives the call.
        const details::HealthCardText card = details::drive_health_text(health ? &*health : nullptr, lang);
        QCOMPARE(q(card.summary), summary);
        QCOMPARE(int(card.tone), tone);
        QCOMPARE(line_tones(card), tones);
    }

    void drive_titles() {
        // An empty snapshot still gives one card, so the page has something to show while the
        // readings load.
        details::HardwareSnapshot snapshot;
        std::vector<details::DriveCard> cards = details::drive_cards(snapshot, Lang::En);
        QCOMPARE(cards.size(), std::size_t(1));
        QCOMPARE(q(cards[0].title), "Drive health");
        QCOMPARE(q(cards[0].text.verdict), "Measuring…");

        // Until the drive list arrives, the Windows drive's reading fills that single card under
        // the same generic title.
        snapshot.windows_drive = hot_ssd();
        cards = details::drive_cards(snapshot, Lang::PtBr);
        QCOMPARE(cards.size(), std::size_t(1));
        QCOMPARE(q(cards[0].title), "Saúde do disco");
        QCOMPARE(q(cards[0].text.verdict), "Boa");

        // Once the list exists the Windows drive's own reading no longer makes a card.
        snapshot.drives = {drive("  Vendor NVMe 1TB ", {'C', 'D'}, 0, hot_ssd()), drive(" ", {}, 1)};
        // Titles join the letters and the trimmed model. The second drive has no letters and a
        // model of one space, which trims to nothing, so its title falls back to the disk number,
        // 1.
        const struct {
            Lang lang;
            const char* first;
            const char* second;
        } cases[] = {
            {Lang::En, "Drive C: D: · Vendor NVMe 1TB", "Disk 1"},
            {Lang::PtBr, "Disco C: D: · Vendor NVMe 1TB", "Disco 1"},
        };
        for (const auto& c : cases) {
            cards = details::drive_cards(snapshot, c.lang);
            QCOMPARE(cards.size(), std::size_t(2));
            QCOMPARE(q(cards[0].title), c.first);
            QCOMPARE(q(cards[1].title), c.second);
        }
        // The cards left from the last loop pass are the Portuguese ones, hence "Indisponível" for
        // the drive built with default health.
        QCOMPARE(q(cards[0].text.kind), "SSD");
        QCOMPARE(q(cards[1].text.verdict), "Indisponível");
    }

    void memory_card_data() {
        QTest::addColumn<std::optional<MemoryHealth>>("memory");
        QTest::addColumn<Lang>("lang");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<int>("tone");
        QTest::addColumn<QList<int>>("tones");
        // Holds 5 corrected and 2 uncorrected errors; the card reports only the 2 that were not
        // corrected.
        MemoryHealth failed_test = with_errors(memhealth::kVerdictErrors, 5, 2);
        failed_test.last_test = memhealth::kTestErrorsFound;
        failed_test.last_test_time = kTestDay;
        // The modules are cleared so that the last test is the only line this card can show.
        MemoryHealth unreadable_tested = tested_memory();
        unreadable_tested.modules.clear();
        unreadable_tested.verdict = memhealth::kVerdictLogUnreadable;
        // The verdict and last test keep their defaults, which read as no errors and never tested.
        // Only rated speeds are known, so the lower one, 4800, is shown without a "rated" note.
        MemoryHealth rated_only;
        rated_only.modules = {module(16384, "DDR5", 4800), module(16384, "DDR5", 5600)};

        QTest::newRow("no report") << std::optional<MemoryHealth>() << Lang::En << "Measuring…" << 0
                                   << QList<int>{};
        // With a clean test on record the advice mentions both the test and the event log; the
        // "rated speeds only" row below, with no test, mentions just the log.
        QTest::newRow("tested, below rating")
            << std::optional(tested_memory()) << Lang::En
            << "No errors reported. The last full memory test found no errors, and Windows hasn't logged any "
               "in "
               "the last 30 days. Modules: 2 × 8 GB DDR4. Speed: 2,933 MT/s (rated 3,200). Errors, last 30 "
               "days: None. Last full test: Jan 5, 2025 · no errors"
            << 2 << QList<int>{0, 0, 0, 0};
        QTest::newRow("tested, below rating, pt")
            << std::optional(tested_memory()) << Lang::PtBr
            << "Sem erros relatados. O último teste completo de memória não encontrou erros, e o Windows não "
               "registrou nenhum nos últimos 30 dias. Módulos: 2 × 8 GB DDR4. Velocidade: 2.933 MT/s "
               "(nominal "
               "3.200). Erros em 30 dias: Nenhum. Último teste completo: 05/01/2025 · sem erros"
            << 2 << QList<int>{0, 0, 0, 0};
        // The errors line takes the attention tone of the verdict, while "Never" for the last test
        // stays neutral.
        QTest::newRow("corrected errors")
            << std::optional(with_errors(memhealth::kVerdictCorrected, 3, 0)) << Lang::En
            << "Needs attention. Windows fixed some memory errors on its own. If this keeps happening, run a "
               "full "
               "memory test from Fix-it tools. Errors, last 30 days: 3 corrected. Last full test: Never"
            << 3 << QList<int>{3, 0};
        QTest::newRow("failed test, errors not corrected")
            << std::optional(failed_test) << Lang::En
            << "Errors found. The last memory test found errors. A memory module may be failing — save your "
               "work "
               "often and have it checked. Errors, last 30 days: 2 not corrected. Last full test: Jan 5, "
               "2025 · "
               "errors found"
            << 4 << QList<int>{4, 4};
        QTest::newRow("failed test, pt") << std::optional(failed_test) << Lang::PtBr
                                         << "Erros encontrados. O último teste de memória encontrou erros. "
                                            "Um módulo de memória pode estar "
                                            "falhando — salve seu trabalho com frequência e leve o PC para "
                                            "avaliação. Erros em 30 dias: 2 sem "
                                            "correção. Último teste completo: 05/01/2025 · com erros"
                                         << 4 << QList<int>{4, 4};
        // An unreadable log drops the errors line, because a count of none would be a false claim.
        // The test result doesn't come from that count, so it stays.
        QTest::newRow("log unreadable, tested")
            << std::optional(unreadable_tested) << Lang::En
            << "Not available. Windows' event log couldn't be read. Last full test: Jan 5, 2025 · no errors"
            << 0 << QList<int>{0};
        // With the log unreadable, a missing test adds no "Never" line, unlike in the corrected
        // errors row, and the card has no lines at all.
        QTest::newRow("log unreadable, never tested")
            << std::optional(with_errors(memhealth::kVerdictLogUnreadable, 0, 0)) << Lang::En
            << "Not available. Windows' event log couldn't be read" << 0 << QList<int>{};
        QTest::newRow("rated speeds only")
            << std::optional(rated_only) << Lang::En
            << "No errors reported. Windows hasn't logged any memory errors in the last 30 days. Modules: 2 "
               "× 16 "
               "GB DDR5. Speed: 4,800 MT/s. Errors, last 30 days: None. Last full test: Never"
            << 2 << QList<int>{0, 0, 0, 0};
    }
    void memory_card() {
        QFETCH(std::optional<MemoryHealth>, memory);
        QFETCH(Lang, lang);
        QFETCH(QString, summary);
        QFETCH(int, tone);
        QFETCH(QList<int>, tones);
        const details::HealthCardText card = details::memory_health_text(memory, lang);
        QCOMPARE(q(card.summary), summary);
        QCOMPARE(int(card.tone), tone);
        QCOMPARE(line_tones(card), tones);
    }

    // Trailing stops are stripped before the pieces are joined, so none are doubled: "Good..."
    // becomes "Good", ".." becomes empty and is skipped, and the stop after "(rated 3,600)" goes.
    // An empty note adds no space.
    void summary_drops_stops_and_empty_pieces() {
        details::HealthCardText card;
        card.kind = "SSD";
        card.verdict = "Good...";
        card.advice = "..";
        card.lines = {{"Life left", "98%", "", 0}, {"Speed", "3,200 MT/s", "(rated 3,600).", 0}};
        QCOMPARE(q(details::card_summary(card)),
                 "SSD · Good. Life left: 98%. Speed: 3,200 MT/s (rated 3,600)");
    }

    void refresh_writes_the_monitor_global() {
        globals::SharedGlobals g;
        g.init();
        globals::MonitorBridge& bridge = g.monitorBridge;
        QAbstractItemModel& model = *bridge.drives();
        // The spies are attached before the first refresh, as a QSignalSpy records only signals
        // sent after it is made.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // This variable shares its name with the namespace alias. The details:: uses below still
        // work, because lookup before :: ignores variables.
        QSignalSpy details(&bridge, &globals::MonitorBridge::memoryDetailsChanged);

        details::HardwareSnapshot snapshot;
        snapshot.drives = {drive("Vendor NVMe", {'C'}, 0, hot_ssd()), drive("Vendor HDD", {'E'}, 1)};
        snapshot.memory = tested_memory();
        details::refresh_hardware_details(bridge, snapshot, Lang::En);

        const QList<globals::DriveHealthRowData>& rows = bridge.drivesRows().rows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].title, "Drive C: · Vendor NVMe");
        QCOMPARE(rows[0].kind, "SSD");
        QCOMPARE(rows[0].tone, 2);
        QCOMPARE(rows[0].lines.size(), 2);
        QCOMPARE(rows[0].lines[1].label, "Temperature");
        QCOMPARE(rows[0].lines[1].value, "52 °C");
        // In the rows, a line's kind holds its tone number, while the kind of the row itself is
        // the media text.
        QCOMPARE(rows[0].lines[1].kind, 3); // attention
        QCOMPARE(rows[0].lines[0].kind, 0);
        // The second drive was built with default health, so its verdict is unknown.
        QCOMPARE(rows[1].verdict, "Not available");

        const globals::MemoryDetailsData memory = bridge.memoryDetails();
        QCOMPARE(memory.verdict, "No errors reported");
        // Memory fills no title, unlike the drive rows.
        QCOMPARE(memory.title, "");
        QCOMPARE(memory.lines.size(), 4);
        QCOMPARE(memory.lines[1].value, "2,933 MT/s");
        // The bridge keeps value and note apart; only the one-line summary joins them.
        QCOMPARE(memory.lines[1].note, "(rated 3,200)");
        QCOMPARE(memory.lines[0].note, "");
        QVERIFY(memory.measured && memory.tested && !memory.logUnreadable);
        QCOMPARE(memory.tone, 2);
        // One refresh sends a single change signal for the whole memory record, however many of
        // its fields differ.
        QCOMPARE(details.count(), 1);

        // The same readings again write nothing; a changed one rewrites its own row only.
        resets.clear();
        // Only the two model spies are cleared. The memory spy keeps its count, so the 1 expected
        // below still comes from the first refresh.
        changed.clear();
        details::refresh_hardware_details(bridge, snapshot, Lang::En);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(details.count(), 1);
        // Changes the second drive's reading but not the number of drives, so row 1 is updated in
        // place and the model is not reset.
        snapshot.drives[1].health.verdict = DriveVerdict::Good;
        snapshot.drives[1].health.life_percent = 90;
        details::refresh_hardware_details(bridge, snapshot, Lang::En);
        QCOMPARE(changed.count(), 1);
        // The first argument of dataChanged is the top-left index of the changed range.
        QCOMPARE(changed[0][0].toModelIndex().row(), 1);
        QCOMPARE(resets.count(), 0);

        // A drive that went away replaces the list.
        snapshot.drives.erase(snapshot.drives.begin());
        details::refresh_hardware_details(bridge, snapshot, Lang::En);
        QCOMPARE(resets.count(), 1);
        QCOMPARE(bridge.drivesRows().rows().size(), 1);
        QCOMPARE(bridge.drivesRows().rows()[0].title, "Drive E: · Vendor HDD");

        // This reading carries no test, so tested turns false again along with the bad tone.
        snapshot.memory = with_errors(memhealth::kVerdictErrors, 0, 1);
        details::refresh_hardware_details(bridge, snapshot, Lang::En);
        QCOMPARE(bridge.memoryDetails().tone, details::kToneBad);
        QVERIFY(!bridge.memoryDetails().tested);
        // Dropping the memory reading returns the bridge to the waiting state and must not leave
        // the earlier verdict behind.
        snapshot.memory.reset();
        details::refresh_hardware_details(bridge, snapshot, Lang::PtBr);
        QCOMPARE(bridge.memoryDetails().verdict, "Medindo…");
        QVERIFY(!bridge.memoryDetails().measured);
    }

    // Checks that a snapshot keeps "not loaded yet" apart from "loaded but empty", since the two
    // lead to different card texts.
    void snapshot_of_the_coordinator() {
        kes::jobs::HomeState state;
        details::HardwareSnapshot snapshot = details::hardware_snapshot(state);
        QVERIFY(!snapshot.windows_drive && snapshot.drives.empty() && !snapshot.memory);
        const std::vector<details::DriveCard> waiting = details::drive_cards(snapshot, Lang::En);
        QCOMPARE(waiting.size(), 1u);
        QCOMPARE(waiting[0].text.verdict, "Measuring…");

        // A failed disk load leaves an empty list and an empty Windows drive: not available, not measuring.
        state.disk.emplace();
        // Memory passes into the snapshot unchanged and does not depend on whether the disk load
        // gave anything.
        state.mem = tested_memory();
        snapshot = details::hardware_snapshot(state);
        QVERIFY(snapshot.windows_drive && snapshot.drives.empty());
        QCOMPARE(details::drive_cards(snapshot, Lang::En)[0].text.verdict, "Not available");
        QCOMPARE(snapshot.memory, state.mem);
    }

    // The three calls share one bridge, so they also show that a new message replaces the old one
    // and that false empties the text, whatever the language.
    void live_failure_text() {
        globals::SharedGlobals g;
        g.init();
        globals::MonitorBridge& bridge = g.monitorBridge;
        details::show_live_readings_failed(bridge, true, Lang::En);
        QCOMPARE(bridge.failureText(),
                 "Live readings stopped unexpectedly. Open another page and come back to try again.");
        details::show_live_readings_failed(bridge, true, Lang::PtBr);
        QCOMPARE(bridge.failureText(),
                 "As leituras ao vivo pararam inesperadamente. Abra outra página e volte para "
                 "tentar de novo.");
        details::show_live_readings_failed(bridge, false, Lang::PtBr);
        QCOMPARE(bridge.failureText(), "");
    }
};

// Runs the slots of the suite and returns the qExec result, which is 0 when nothing failed. The
// arguments go on to Qt Test, so its usual command-line options work.
int run_hardware_details_tests(int argc, char** argv) {
    HardwareDetailsTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "hardware_details_test.moc"
