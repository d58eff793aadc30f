/*
 * Checks the graphics and processor names that read_hardware_names gives for registry contents
 * made up by each test row. A test writes the row's raw strings into a fresh in-memory registry,
 * calls the reader once, and renders the result in English and Brazilian Portuguese. Real hardware
 * names are expected to read the same in both languages; the fallback texts are expected to be
 * translated. The two tests share no state, so their rows can be added or reordered freely.
 */
#include <QTest>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bridge/common/hardware_names.h"
#include "reg/memory_registry.h"
#include "support/suites.h"

using kes::i18n::Lang;
namespace reg = kes::reg;
namespace window = kes::ui::window;

namespace {

// The key under which processor() stores ProcessorNameString.
constexpr const char* kCpu = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
// The parent key of the display adapters. graphics() appends "\\" and a subkey name such as 0000
// for each adapter.
constexpr const char* kDisplay =
    "SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e968-e325-11ce-bfc1-08002be10318}";

// Builds a string value as the registry holds it: raw bytes of UTF-16, low byte first. For example
// u"A" becomes 41 00 followed by the terminator 00 00.
reg::RegValue text_value(std::u16string_view units) {
    reg::RegValue value{{}, reg::kRegSz};
    for (char16_t u : units) {
        value.data.push_back(static_cast<std::uint8_t>(u & 0xFF));
        value.data.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    // The terminating zero unit is part of the stored data, so even an empty text is two bytes
    // long.
    value.data.insert(value.data.end(), {0, 0});
    return value;
}

QString shown(const kes::i18n::Msg& msg, Lang lang) {
    return QString::fromStdString(kes::i18n::render(msg, lang));
}

using Adapters = std::vector<std::pair<std::string, std::u16string>>;

} // namespace

// The macro must stand at global scope and before the type is used in a test column. It takes the
// alias because the comma inside the pair type would split the macro's argument.
Q_DECLARE_METATYPE(Adapters)

class HardwareNamesTest : public QObject {
    Q_OBJECT

private slots:
    void graphics_data() {
        QTest::addColumn<Adapters>("adapters");
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("pt");
        // The basic adapter comes first in the list and still loses to 0001. The expected text
        // also shows that "(R)" is taken out of the name.
        QTest::newRow("basic display dropped")
            << Adapters{{"0000", u"Microsoft Basic Display Adapter"}, {"0001", u"Intel(R) UHD Graphics 630"}}
            << "Intel UHD Graphics 630"
            << "Intel UHD Graphics 630";
        // Here the order of the subkeys is overruled: the discrete card in 0001 wins over the
        // integrated one in 0000.
        QTest::newRow("discrete first")
            << Adapters{{"0000", u"Intel(R) UHD Graphics 630"}, {"0001", u"NVIDIA GeForce RTX 3060"}}
            << "NVIDIA GeForce RTX 3060"
            << "NVIDIA GeForce RTX 3060";
        // With two discrete cards neither is preferred by kind, so the first one listed wins.
        QTest::newRow("listing order among discrete")
            << Adapters{{"0000", u"AMD Radeon RX 6600"}, {"0001", u"NVIDIA GeForce GTX 1650"}}
            << "AMD Radeon RX 6600"
            << "AMD Radeon RX 6600";
        // The raw text has "(R)" and "(TM)" around "Arc", so the words "Intel Arc" stand together
        // only once the marks are gone. The card must still be preferred to the UHD one before it.
        QTest::newRow("arc after tidying")
            << Adapters{{"0000", u"Intel(R) UHD Graphics"}, {"0001", u"Intel(R) Arc(TM) A770 Graphics"}}
            << "Intel Arc A770 Graphics"
            << "Intel Arc A770 Graphics";
        // A virtual adapter on its own counts as no adapter, which gives the translated fallback.
        QTest::newRow("only a virtual display")
            << Adapters{{"0000", u"Parsec Virtual Display Adapter"}} << "Built-in graphics"
            << "Vídeo integrado";
        // The subkeys with names that aren't numbers are left out; if they were read, the discrete
        // card under Configuration would win.
        QTest::newRow("only numeric subkeys read") << Adapters{{"Configuration", u"NVIDIA GeForce RTX 4090"},
                                                               {"Properties", u"Vendor X"},
                                                               {"0000", u"Intel(R) Iris(R) Xe Graphics"}}
                                                   << "Intel Iris Xe Graphics"
                                                   << "Intel Iris Xe Graphics";
        QTest::newRow("no adapters") << Adapters{} << "Built-in graphics"
                                     << "Vídeo integrado";
    }
    void graphics() {
        QFETCH(Adapters, adapters);
        QFETCH(QString, en);
        QFETCH(QString, pt);
        reg::MemoryRegistry registry;
        for (const auto& [subkey, description] : adapters) {
            QVERIFY(registry
                        .set_value(reg::Hive::LocalMachine, std::string(kDisplay) + "\\" + subkey,
                                   "DriverDesc", text_value(description))
                        .ok());
        }
        // No environment text is passed, as the processor name isn't compared here.
        const window::HardwareNames names = window::read_hardware_names(registry, std::nullopt);
        QCOMPARE(shown(names.graphics, Lang::En), en);
        QCOMPARE(shown(names.graphics, Lang::PtBr), pt);
    }

    void processor_data() {
        // An empty optional means that the source is missing, which differs from a source holding
        // an empty text.
        QTest::addColumn<std::optional<std::u16string>>("registry");
        QTest::addColumn<std::optional<std::string>>("environment");
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("pt");
        using Raw = std::optional<std::u16string>;
        using Env = std::optional<std::string>;
        QTest::newRow("generation") << Raw(u"12th Gen Intel(R) Core(TM) i7-12700H") << Env()
                                    << "Intel Core i7-12700H"
                                    << "Intel Core i7-12700H";
        // The text from "CPU @" onwards is dropped together with the marks.
        QTest::newRow("clock speed") << Raw(u"Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz") << Env()
                                     << "Intel Core i5-8250U"
                                     << "Intel Core i5-8250U";
        QTest::newRow("with Radeon") << Raw(u"AMD Ryzen 7 5800H with Radeon Graphics") << Env()
                                     << "AMD Ryzen 7 5800H"
                                     << "AMD Ryzen 7 5800H";
        QTest::newRow("core count") << Raw(u"AMD Ryzen 5 3600 6-Core Processor") << Env()
                                    << "AMD Ryzen 5 3600"
                                    << "AMD Ryzen 5 3600";
        QTest::newRow("athlon") << Raw(u"AMD Athlon Silver 3050U with Radeon Graphics") << Env()
                                << "AMD Athlon Silver 3050U"
                                << "AMD Athlon Silver 3050U";
        // When both sources have a text, the registry's is used and the environment's is ignored.
        QTest::newRow("registry before environment")
            << Raw(u"AMD Ryzen 5 3600 6-Core Processor") << Env("Intel64 Family 6") << "AMD Ryzen 5 3600"
            << "AMD Ryzen 5 3600";
        // The environment text is tidied too: the two spaces after "Intel64" become one, while the
        // commas and numbers stay.
        QTest::newRow("environment, tidied")
            << Raw() << Env("Intel64  Family 6 Model 158 Stepping 10, GenuineIntel")
            << "Intel64 Family 6 Model 158 Stepping 10, GenuineIntel"
            << "Intel64 Family 6 Model 158 Stepping 10, GenuineIntel";
        QTest::newRow("neither") << Raw() << Env() << "Unknown processor"
                                 << "Processador desconhecido";
        // A value that is present but has nothing left after tidying must give the same fallback
        // as a missing one.
        QTest::newRow("nothing left") << Raw(u" (R) @ 2GHz") << Env() << "Unknown processor"
                                      << "Processador desconhecido";
    }
    void processor() {
        QFETCH(std::optional<std::u16string>, registry);
        QFETCH(std::optional<std::string>, environment);
        QFETCH(QString, en);
        QFETCH(QString, pt);
        reg::MemoryRegistry store;
        // Without a registry text the value isn't written at all, so the reader meets a store that
        // lacks the key.
        if (registry)
            QVERIFY(
                store.set_value(reg::Hive::LocalMachine, kCpu, "ProcessorNameString", text_value(*registry))
                    .ok());
        const window::HardwareNames names = window::read_hardware_names(store, environment);
        QCOMPARE(shown(names.processor, Lang::En), en);
        QCOMPARE(shown(names.processor, Lang::PtBr), pt);
    }
};

int run_hardware_names_tests(int argc, char** argv) {
    HardwareNamesTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "hardware_names_test.moc"
