/*
 * Checks the Advanced settings page at three depths: its row and message rules called as plain
 * functions, its state driven through the bridge over a scripted provider, and the real provider
 * over a simulated PC. A test shows the page or flips a switch, a job calls the provider, and the
 * result comes back through the event loop into the rows. Tests therefore wait until neither a
 * read nor a switch is in flight before they check where the page settled. Gates in the scripted
 * provider hold a job midway where a test needs the state in between.
 */
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "advanced_bridge_global.h"
#include "bridge/advanced/advanced.h"
#include "motion_global.h"
#include "support/driver_export.h"
#include "support/fixed_spi.h"
#include "support/loaded_window.h"
#include "support/lock_holder.h"
#include "support/posted.h"
#include "support/shell_world.h"
#include "support/suites.h"
#include "tweaks/catalogue.h"
#include "undo/history.h"

namespace advanced = kes::ui::bridge::advanced;
namespace globals = kes::ui::globals;
using advanced::TweakReading;
using advanced::TweakRowNote;
using advanced::TweakRowState;
using kes::bridge::advanced::StatesRead;
using kes::bridge::advanced::ToggleResult;
using kes::i18n::Lang;
using kes::i18n::Msg;
using kes::jobs::JobOutcome;
using kes::tweaks::TweakOutcome;

namespace {

// These English texts are compared character for character, and each is expected in more than one
// place below, so a change of wording in the page has to be made here once.
constexpr const char* kBusy = "Another task is still running. Please try again in a moment.";
constexpr const char* kWentWrong = "Something went wrong, so the setting was left as it was.";
constexpr const char* kUnreadable = "We couldn't check this setting on your PC.";
constexpr const char* kAlreadySet =
    "Already set this way on your PC, so there's nothing for this app to change.";
constexpr const char* kNeedsAdmin = "Needs administrator permission. Use the button at the top of this page.";
constexpr const char* kPartlyOn = "Only part of this is on. Turn it off to put back what this app changed.";
constexpr const char* kCode2 = "Windows needs administrator permission for this one, so nothing was changed.";
constexpr const char* kCode5 = "Only part of this could be changed. Turn it off to put those parts back.";
constexpr const char* kReadFailed = "We couldn't check your settings right now. Try opening this page again.";
constexpr const char* kCantOpen =
    "Your undo list couldn't be opened right now, so nothing was changed. Another "
    "program may be using it. Please try again in a moment.";

// A gate a job waits at until the test opens it; open from the start unless closed.
class Gate {
public:
    void close() {
        const std::lock_guard lock(mutex_);
        open_ = false;
    }
    // The lock ends with the inner block, before the notify, so a woken job can take the mutex at
    // once instead of waiting for this thread to let go of it.
    void open() {
        {
            const std::lock_guard lock(mutex_);
            open_ = true;
        }
        cv_.notify_all();
    }
    // Waiting on the flag rather than on the bare signal means a job that arrives after open()
    // goes straight through, and a spurious wake-up puts it back to sleep. Passing does not close
    // the gate again, so one open() lets through the waiting job and the later ones.
    void pass() {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = true;
};

// Answers every read with the readings set, and every switch with the result set.
class FakeProvider final : public kes::bridge::advanced::AdvancedProvider {
public:
    // What is set is tried in a fixed order: a failed read wins over the undo log's message, and
    // that wins over the readings. A test that sets two of them gets the first in that order.
    kes::Result<StatesRead, std::string>
    read_states(const std::vector<kes::tweaks::TweakState>& tweaks) override {
        // Counted before the gate, so a test can see that a read has begun while it is still held
        // there.
        ++reads;
        // The gate comes before the mutex; a job that waited with the mutex held would block
        // whoever else needs it until the gate opened.
        read_gate.pass();
        const std::lock_guard lock(mutex);
        if (failing_reads) return kes::fail(std::string("the settings can't be read"));
        if (log_error) return StatesRead(*log_error);
        if (!readings.empty()) return StatesRead(readings);
        // With no readings set, each tweak asked about gets one that applies and is otherwise at
        // its defaults, so 15 tweaks give 15 switches that are off. A switch that reports Changed
        // then still reads off afterwards, unless the test changes the readings too.
        return StatesRead(std::vector<TweakReading>(tweaks.size(), TweakReading{.applies = true}));
    }
    // A call held at the gate is not recorded yet, so the list of switches holds only the calls
    // that got through, written like "game_mode on".
    kes::Result<ToggleResult, std::string> apply_tweak(const kes::tweaks::TweakState& tweak,
                                                       bool on) override {
        toggle_gate.pass();
        const std::lock_guard lock(mutex);
        switches.push_back(tweak.id + (on ? " on" : " off"));
        // Runs with the mutex held, so it can change the readings without locking and the read
        // that follows sees them. It must not call the provider or take the mutex itself, which is
        // not recursive.
        if (on_switch) on_switch();
        return result;
    }

    // Atomic because the test polls it from its own thread while a job may be adding to it, and it
    // is changed outside the mutex.
    std::atomic<int> reads = 0;
    Gate read_gate;
    Gate toggle_gate;
    // Held by a job while it uses the members declared after it. The tests set and read those
    // members directly, so they do it before a job starts or once the page is idle.
    std::mutex mutex;
    std::vector<TweakReading> readings;
    bool failing_reads = false;
    std::optional<Msg> log_error; // the undo log's message a read gives instead of the readings
    std::vector<std::string> switches;
    kes::Result<ToggleResult, std::string> result = ToggleResult(TweakOutcome::Changed);
    std::function<void()> on_switch;
};

// Stands in for the function that starts a job's thread: it drops the body without running it and
// reports a failure, so the job never reaches the provider.
kes::Result<void, std::string> refuse(std::size_t, std::function<void()>) {
    return kes::fail(std::string("no threads left"));
}

// Without a battery the list holds power_plan where a laptop's list holds power_ac, so both kinds
// have 15 rows and the same indexes for the other tweaks.
std::vector<TweakRowState> catalogue_rows(bool has_battery = false) {
    return advanced::build_rows(kes::tweaks::catalogue(kes::tweaks::kEveryBuild), has_battery);
}

// A shell world with the Advanced page installed over a provider.
struct Page : ShellWorld {
    // The world is the base class and so is complete before the state member is initialised;
    // install needs its shell. The rows stay in the state install returns, which is why tests can
    // read them there as well as through the bridge's models.
    explicit Page(std::shared_ptr<kes::bridge::advanced::AdvancedProvider> provider,
                  const WorldOptions& options = {}, std::vector<TweakRowState> rows = catalogue_rows())
        : ShellWorld(options), state(advanced::install(shell, std::move(provider), std::move(rows))) {}

    globals::AdvancedBridge& bridge() { return globals.advancedBridge; }
    QList<globals::TweakRowData> included() { return bridge().includedRowsRows().rows(); }
    QList<globals::TweakRowData> extra() { return bridge().extraRowsRows().rows(); }
    // The model row of the row index, from either list.
    globals::TweakRowData row(int index) {
        // The index is the row's place in the state's whole list, not in the model it is shown in:
        // with seven included rows, the first extra row has index 7. A row that is in neither list
        // comes back as default data, so a check on a hidden row sees empty texts.
        for (const auto& data : included() + extra())
            if (data.index == index) return data;
        return {};
    }
    // Gives -1 for an id that is not in the rows. The tests use the result directly as an index,
    // so they may only ask for ids the catalogue of every build contains.
    int index_of(const std::string& id) const {
        for (std::size_t i = 0; i < state->rows.size(); ++i)
            if (state->rows[i].tweak.id == id) return int(i);
        return -1;
    }
    // Going by way of Home makes each call leave the Advanced page and enter it again, so it
    // counts as a new showing even when the page is already open.
    void show() {
        kes::ui::shell::show_page(*shell, kes::ui::shell::Page::Home);
        kes::ui::shell::show_page(*shell, kes::ui::shell::Page::Advanced);
    }
    // Both flags matter, because a finished switch is followed by a read that settles the row.
    // Waiting for the switch alone would let a test look at the row before that read has come in.
    bool idle() const { return !state->reading && !state->toggle_in_flight; }

    std::shared_ptr<advanced::AdvancedPageState> state;
};

// One line of the row rule's table: the fields up to the given note go into the rule, and those
// after it are what the row must show. Whether the setting needs administrator permission and
// whether the program is elevated are separate, as only the two together lock a row.
struct RuleCase {
    const char* name;
    TweakReading reading;
    bool needs_admin;
    bool elevated;
    std::optional<TweakRowNote> given;
    bool on;
    bool enabled;
    bool admin_marker;
    const char* message; // "" for none
    const char* tone;
    // Why the row cannot be switched, apart from its message, which may be the result of the last
    // flip. In the table each disabled row has a status and each enabled one has none.
    const char* status; // "" for none
    bool job_failed;
};

// The two flags stand next to each other and are easily swapped: first whether the job itself
// failed, then whether the attempt left the setting untouched.
TweakRowNote given(const char* text, const char* tone, bool job_failed, bool nothing_changed) {
    return {Msg::text(text), tone, job_failed, nothing_changed};
}

} // namespace

// Qt Test runs each private slot as a test of its own, in the order they are declared. The slots
// share no members: each builds the rows or the shell world it needs, so none depends on what an
// earlier one left behind.
class AdvancedTest final : public QObject {
    Q_OBJECT

private slots:
    void the_row_rule_follows_its_table() {
        constexpr TweakReading kOff{.applies = true};
        constexpr TweakReading kOn{.applies = true, .on = true};
        constexpr TweakReading kOnChanged{.applies = true, .on = true, .undoable = true};
        // Partly on has no flag of its own: it is a reading that is undoable without being on. The
        // row rule shows it as a switch that is on, so that turning it off can put back what was
        // changed.
        constexpr TweakReading kPartly{.applies = true, .undoable = true};
        constexpr TweakReading kUnread{.applies = true, .unreadable = true};
        constexpr TweakReading kUnreadOn{.applies = true, .on = true, .unreadable = true};
        // The note's last flag decides what a partly on row says. After a refused change, which
        // altered nothing, the row keeps the text for partly on; after a partial change the note
        // itself is shown. The row that is off shows its note although nothing changed, as it has
        // no text of its own to fall back on. A failed job marks the row as failed in either case,
        // even where its text is not shown.
        const RuleCase cases[] = {
            // clang-format off
            // name, reading, needs admin, elevated, the note given; then on, enabled, admin marker, message,
            // tone, status, job failed
            {"unreadable",                          kUnread,    false, true,  {},                                   false, false, false, kUnreadable, "rowNote", kUnreadable, false},
            {"unreadable though on",                kUnreadOn,  false, false, {},                                   false, false, false, kUnreadable, "rowNote", kUnreadable, false},
            {"on, not changed here",                kOn,        false, false, {},                                   true,  false, false, kAlreadySet, "rowNote", kAlreadySet, false},
            {"on, not changed, with a result",      kOn,        false, false, given(kCode2, "warn", false, true),   true,  false, false, kCode2,      "warn",    kAlreadySet, false},
            {"on and changed here",                 kOnChanged, false, false, {},                                   true,  true,  false, "",          "rowNote", "",          false},
            {"off",                                 kOff,       false, false, {},                                   false, true,  false, "",          "rowNote", "",          false},
            {"off, administrator needed",           kOff,       true,  false, {},                                   false, false, true,  kNeedsAdmin, "rowNote", kNeedsAdmin, false},
            {"off, administrator needed, elevated", kOff,       true,  true,  {},                                   false, true,  false, "",          "rowNote", "",          false},
            {"partly on",                           kPartly,    false, false, {},                                   true,  true,  false, kPartlyOn,   "warn",    "",          false},
            {"partly on after a partial change",    kPartly,    false, false, given(kCode5, "warn", false, false),  true,  true,  false, kCode5,      "warn",    "",          false},
            {"partly on after a refused change",    kPartly,    false, false, given(kCode2, "warn", false, true),   true,  true,  false, kPartlyOn,   "warn",    "",          false},
            {"partly on after a failed job",        kPartly,    false, false, given(kWentWrong, "bad", true, true), true,  true,  false, kPartlyOn,   "warn",    "",          true},
            {"partly on, administrator needed",     kPartly,    true,  false, {},                                   true,  false, true,  kNeedsAdmin, "rowNote", kNeedsAdmin, false},
            {"off after a failed job",              kOff,       false, false, given(kWentWrong, "bad", true, true), false, true,  false, kWentWrong,  "bad",     "",          true},
            // clang-format on
        };
        for (const RuleCase& c : cases) {
            std::vector<TweakRowState> rows(1);
            rows[0].tweak = {"some_tweak", std::nullopt, c.needs_admin};
            rows[0].reading = c.reading;
            // The table is about rows that have been read. A row never read has a look of its own,
            // with no switch position, which the test of a first visit with the undo log held
            // covers.
            rows[0].checked = true;
            advanced::row_status_note(rows, 0, c.elevated, c.given);
            const TweakRowState& row = rows[0];
            // A missing message becomes an empty string, so the table can write "" for none and
            // one comparison covers both cases.
            const auto message = row.message ? kes::i18n::render(row.message->text, Lang::En) : std::string();
            const auto status = row.status ? kes::i18n::render(*row.status, Lang::En) : std::string();
            QVERIFY2(row.on == c.on, c.name);
            QVERIFY2(row.enabled == c.enabled, c.name);
            QVERIFY2(row.locked == !c.enabled, c.name);
            QVERIFY2(row.admin_marker == c.admin_marker, c.name);
            QVERIFY2(message == c.message, c.name);
            // Without a message there is no tone to compare, so the tone given in the table's rows
            // with an empty message is only a filler.
            QVERIFY2(!row.message || row.message->tone == c.tone, c.name);
            QVERIFY2(status == c.status, c.name);
            QVERIFY2(row.job_failed == c.job_failed, c.name);
        }
    }

    // Calls the text function directly on hand-made rows, so the wording is checked for all
    // sixteen ids at once, including power_ac and power_plan, which do not stand together in the
    // rows of one PC.
    void the_sixteen_tweaks_have_their_texts_in_both_languages() {
        struct Texts {
            const char* id;
            const char* title;
            const char* description;
            const char* note;
        };
        // English, then Brazilian Portuguese; a note is the whole good-to-know line.
        const std::pair<Texts, Texts> table[] = {
            {{"visual_effects", "Turn off animations and see-through effects",
              "Menus and windows appear right away, without fades, shadows or transparent panels.", ""},
             {"", "Desativar animações e transparências",
              "Menus e janelas aparecem na hora, sem esmaecimentos, sombras ou painéis transparentes.", ""}},
            {{"responsiveness", "Give games and media more priority",
              "Windows holds back less processing power for background jobs while games and videos play.",
              "Good to know: Takes effect after a restart."},
             {"", "Dar mais prioridade a jogos e mídia",
              "O Windows reserva menos processamento para tarefas em segundo plano enquanto jogos e vídeos "
              "rodam.",
              "Bom saber: Vale depois de reiniciar o PC."}},
            {{"ads", "Turn off ads, tips and suggestions",
              "Hides suggested apps, tips and promotions in Start, on the lock screen, in Settings and in "
              "File "
              "Explorer.",
              "Good to know: Some places update after you sign out."},
             {"", "Desativar anúncios, dicas e sugestões",
              "Esconde aplicativos sugeridos, dicas e promoções no Iniciar, na tela de bloqueio, nas "
              "Configurações "
              "e no Explorador de Arquivos.",
              "Bom saber: Alguns lugares só mudam depois que você sair da conta."}},
            {{"game_mode", "Game Mode",
              "While you play, Windows puts the game first and holds back updates and background work.", ""},
             {"", "Modo de Jogo",
              "Enquanto você joga, o Windows dá prioridade ao jogo e segura atualizações e tarefas em "
              "segundo plano.",
              ""}},
            {{"game_recording", "Turn off background game recording",
              "Windows stops quietly recording your games in case you want to save a clip. Game Bar "
              "recording and "
              "screenshots still work when you ask for them.",
              ""},
             {"", "Desativar a gravação de jogos em segundo plano",
              "O Windows para de gravar seus jogos escondido, caso você queira salvar um clipe. A gravação e "
              "as "
              "capturas de tela da Game Bar continuam funcionando quando você pedir.",
              ""}},
            {{"windowed_games", "Speed up games in a window",
              "Games running in a window or borderless window react faster, close to full screen.",
              "Good to know: Windows 11 only · Applies the next time you open a game."},
             {"", "Acelerar jogos em janela",
              "Jogos em janela ou em janela sem bordas respondem mais rápido, quase como em tela cheia.",
              "Bom saber: Só no Windows 11 · Vale na próxima vez que você abrir um jogo."}},
            {{"power_ac", "Best performance when plugged in (laptops)",
              "Full speed while charging. Battery settings stay as they are.", ""},
             {"", "Melhor desempenho na tomada (notebooks)",
              "Velocidade máxima enquanto carrega. As configurações da bateria continuam como estão.", ""}},
            {{"power_plan", "High-performance power setting",
              "Your processor stays ready at full speed instead of saving power. Laptops use more battery.",
              ""},
             {"", "Plano de energia de alto desempenho",
              "O processador fica pronto em velocidade máxima em vez de economizar energia. Notebooks gastam "
              "mais "
              "bateria.",
              ""}},
            {{"background_apps", "Keep apps from running in the background",
              "Apps from the Microsoft Store stop working in the background when you're not using them, "
              "which "
              "saves memory and battery.",
              "Good to know: Store apps such as WhatsApp or Teams may stop showing notifications while "
              "they're "
              "closed."},
             {"", "Impedir que aplicativos rodem em segundo plano",
              "Os aplicativos da Microsoft Store param de funcionar em segundo plano quando você não está "
              "usando, o "
              "que economiza memória e bateria.",
              "Bom saber: Aplicativos da Microsoft Store, como WhatsApp ou Teams, podem parar de mostrar "
              "notificações enquanto estão fechados."}},
            {{"file_extensions", "Show file name extensions",
              "File names show their ending, like .pdf or .exe, so it's easier to tell what a file really "
              "is.",
              "Good to know: Folder windows that are already open may need to be reopened."},
             {"", "Mostrar extensões de nomes de arquivos",
              "Os nomes dos arquivos mostram o final, como .pdf ou .exe, para ficar mais fácil saber o que "
              "cada "
              "arquivo realmente é.",
              "Bom saber: Janelas de pastas já abertas podem precisar ser reabertas."}},
            {{"mouse_acceleration", "Turn off mouse acceleration",
              "The pointer moves the same distance for the same hand movement, however fast you move the "
              "mouse. "
              "Many players prefer this for aiming.",
              "Good to know: This is Windows' “Enhance pointer precision” option. The pointer may feel "
              "slower at "
              "first."},
             {"", "Desativar a aceleração do mouse",
              "O ponteiro anda a mesma distância para o mesmo movimento da mão, não importa a velocidade do "
              "mouse. "
              "Muitos jogadores preferem assim para mirar.",
              "Bom saber: É a opção “Aumentar a precisão do ponteiro” do Windows. O ponteiro pode parecer "
              "mais "
              "lento no começo."}},
            {{"game_capture", "Turn off Game Bar recording completely",
              "Game Bar can no longer record clips or take screenshots, so nothing records your games.",
              "Good to know: The Win+Alt+R and Win+Alt+Print Screen shortcuts stop working too. Print Screen "
              "and "
              "Snipping Tool keep working."},
             {"", "Desativar totalmente a gravação da Game Bar",
              "A Game Bar não grava mais clipes nem tira capturas de tela, então nada grava seus jogos.",
              "Bom saber: Os atalhos Win+Alt+R e Win+Alt+Print Screen também param de funcionar. A tecla "
              "Print "
              "Screen e a Ferramenta de Captura continuam funcionando."}},
            {{"gpu_scheduling", "Hardware-accelerated GPU scheduling",
              "Your graphics card manages its own work, which can lower delay in some games. Results depend "
              "on the "
              "game and the graphics driver.",
              "Good to know: Takes effect after a restart."},
             {"", "Agendamento de GPU acelerado por hardware",
              "A placa de vídeo gerencia o próprio trabalho, o que pode reduzir o atraso em alguns jogos. O "
              "resultado depende do jogo e do driver de vídeo.",
              "Bom saber: Vale depois de reiniciar o PC."}},
            {{"fast_startup", "Turn off Fast Startup",
              "Shutting down becomes a full shutdown, so your PC starts fresh every time. This can clear up "
              "odd "
              "driver and update problems, but starting the PC may take a few seconds longer.",
              "Good to know: Takes effect the next time you shut down."},
             {"", "Desativar a Inicialização Rápida",
              "Desligar passa a ser um desligamento completo, e o PC começa do zero toda vez. Isso pode "
              "resolver "
              "problemas estranhos de drivers e atualizações, mas o PC pode levar alguns segundos a mais "
              "para "
              "ligar.",
              "Bom saber: Vale a partir do próximo desligamento."}},
            {{"end_task", "Show “End task” on the taskbar",
              "Right-click an app on the taskbar to close it at once, even when it stops responding.",
              "Good to know: Windows 11 only · Anything unsaved in that app is lost."},
             {"", "Mostrar “Finalizar tarefa” na barra de tarefas",
              "Clique com o botão direito em um aplicativo na barra de tarefas para fechá-lo na hora, mesmo "
              "quando "
              "ele parar de responder.",
              "Bom saber: Só no Windows 11 · O que não estiver salvo no aplicativo é perdido."}},
            {{"sticky_keys_shortcut", "Turn off the Sticky Keys shortcut",
              "Pressing Shift five times no longer pops up Sticky Keys, which can interrupt games. Sticky "
              "Keys "
              "itself stays available in Settings.",
              ""},
             {"", "Desativar o atalho das Teclas de Aderência",
              "Apertar Shift cinco vezes não abre mais as Teclas de Aderência, que podem atrapalhar jogos. "
              "As "
              "Teclas de Aderência continuam disponíveis nas Configurações.",
              ""}},
        };
        std::vector<TweakRowState> rows;
        for (const auto& [en, pt] : table)
            rows.push_back({.tweak = {en.id, std::nullopt, false}});
        // An id without texts, placed last so that the sixteen known ones keep the same index in
        // the rows and in the table.
        rows.push_back({.tweak = {"not_known", std::nullopt, false}});
        const auto english = advanced::tweak_texts(rows, advanced::kExtra, Lang::En);
        const auto portuguese = advanced::tweak_texts(rows, advanced::kExtra, Lang::PtBr);
        // All 17 rows come back although only the extra section was asked for, because each was
        // left in the default section. If that default changed, the rows here would have to name
        // their section.
        QCOMPARE(english.size(), qsizetype(17));
        for (qsizetype i = 0; i < 16; ++i) {
            const auto& [en, pt] = table[i];
            QCOMPARE(english[i].title, QString(en.title));
            QCOMPARE(english[i].description, QString(en.description));
            QCOMPARE(english[i].goodToKnow, QString(en.note));
            QCOMPARE(portuguese[i].title, QString(pt.title));
            QCOMPARE(portuguese[i].description, QString(pt.description));
            QCOMPARE(portuguese[i].goodToKnow, QString(pt.note));
        }
        // An unknown id is shown as its own title with the other texts empty, so a tweak added
        // without its texts still gets a row that can be told apart.
        QCOMPARE(portuguese[16].title, "not_known");
        QCOMPARE(portuguese[16].description, "");
        QCOMPARE(portuguese[16].goodToKnow, "");
    }

    void the_rows_follow_the_catalogue_and_start_unusable() {
        QStringList ids;
        // Joins each id to its section number, so one comparison covers which rows there are,
        // their order and their list: 1 is the included list and 0 the extra one. The battery is
        // why power_ac stands in it and power_plan does not.
        for (const auto& row : catalogue_rows(true))
            ids << QString::fromStdString(row.tweak.id + "/" + std::to_string(row.section));
        QCOMPARE(ids,
                 QStringList({"visual_effects/1", "responsiveness/1", "ads/1", "game_mode/1",
                              "game_recording/1", "windowed_games/1", "power_ac/1", "background_apps/0",
                              "file_extensions/0", "mouse_acceleration/0", "game_capture/0",
                              "gpu_scheduling/0", "fast_startup/0", "end_task/0", "sticky_keys_shortcut/0"}));
        // An old build has neither the windowed-games speed-up nor the two newer advanced tweaks.
        const auto old = advanced::build_rows(kes::tweaks::catalogue(0), false);
        // Three of the 15 rows are gone. With windowed_games missing from the included rows and no
        // battery, power_plan moves up from index 6 to 5.
        QCOMPARE(old.size(), std::size_t(12));
        QCOMPARE(old[5].tweak.id, "power_plan");

        // Installed but never shown, so no read has started and the rows are exactly as install
        // left them: off, not switchable and with the checking note above them.
        Page page(std::make_shared<FakeProvider>());
        QCOMPARE(page.included().size(), qsizetype(7));
        QCOMPARE(page.extra().size(), qsizetype(8));
        for (const auto& data : page.included() + page.extra()) {
            QVERIFY(!data.on);
            QVERIFY(!data.canSwitch);
            QVERIFY(!data.hasOutcome); // not locked
            QCOMPARE(data.outcome, "");
            // The first row of each list has no divider above it: index 0 starts the included
            // list, and index 7 the extra one, after the seven included rows.
            QCOMPARE(data.divider, data.index != 0 && data.index != 7);
        }
        QCOMPARE(page.bridge().pageNote(), "Checking your settings…");
        QCOMPARE(page.bridge().copyNote(), "Stays on this PC until you paste it somewhere");
        QVERIFY(page.bridge().showIncluded());
        QVERIFY(page.bridge().showExtra());
    }

    void showing_the_page_twice_while_reading_reads_exactly_twice() {
        auto provider = std::make_shared<FakeProvider>();
        // Closed before the page is shown, so that the first read is certain to be still running
        // when the second showing comes.
        provider->read_gate.close();
        Page page(provider);
        page.show();
        page.show();
        // The second showing must not start a read beside the first. It only leaves a request, and
        // the count stays at 1 as long as the gate holds the first read.
        QTRY_COMPARE(provider->reads.load(), 1);
        QVERIFY(page.state->reread_requested);
        provider->read_gate.open();
        QTRY_VERIFY(page.idle());
        // Work still queued gets its turn before the count is taken, so a third read would be
        // noticed rather than start after the check.
        QVERIFY(queued_work_ran());
        QCOMPARE(provider->reads.load(), 2);
        QCOMPARE(page.bridge().pageNote(), "");
    }

    void readings_decide_the_rows_the_lists_and_the_admin_notice() {
        auto provider = std::make_shared<FakeProvider>();
        Page page(provider);
        // Readings are matched to rows by position, so there has to be one for each row. From
        // index 7 on, where the extra list begins, none applies, which must empty that list and
        // hide its section.
        std::vector<TweakReading> readings(page.state->rows.size(), TweakReading{.applies = true});
        for (std::size_t i = 7; i < readings.size(); ++i)
            readings[i].applies = false;
        // On but not undoable: the setting was already this way before the app touched it, so the
        // row shows it as on and locks it with a reason.
        readings[page.index_of("ads")] = {.applies = true, .on = true};
        provider->readings = readings;
        page.show();
        QTRY_VERIFY(page.idle());
        QCOMPARE(page.extra().size(), qsizetype(0));
        QVERIFY(!page.bridge().showExtra());
        QVERIFY(page.bridge().showIncluded());
        const auto ads = page.row(page.index_of("ads"));
        QVERIFY(ads.on);
        QVERIFY(ads.hasOutcome);
        QCOMPARE(ads.outcome, kAlreadySet);
        // responsiveness needs administrator rights and is off.
        const auto responsiveness = page.row(page.index_of("responsiveness"));
        QCOMPARE(responsiveness.statusNote, kNeedsAdmin);
        QVERIFY(!responsiveness.canSwitch);
        // The notice is up because this world is not elevated and at least one row,
        // responsiveness, is locked for want of administrator permission.
        QVERIFY(page.bridge().showAdminNotice());
        QVERIFY(page.row(page.index_of("game_mode")).canSwitch);

        // In Portuguese the same rows, texts rewritten in place.
        QSignalSpy resets(page.bridge().includedRows(), &QAbstractItemModel::modelReset);
        kes::ui::shell::language::apply_language(*page.shell, Lang::PtBr);
        // The test runs the hooks itself, in the order they were registered; it is through them
        // that the page writes its texts again.
        for (const auto& hook : page.shell->language_hooks)
            (*hook)(Lang::PtBr);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(page.row(page.index_of("responsiveness")).statusNote,
                 "Precisa de permissão de administrador. Use o botão no topo desta página.");
        QCOMPARE(page.row(page.index_of("game_mode")).title, "Modo de Jogo");
    }

    void an_elevated_program_shows_no_admin_notice() {
        WorldOptions options;
        options.elevated = true;
        // The readings are the same as in a world that is not elevated, with every setting off.
        // Only the elevation differs, and it alone unlocks responsiveness and removes the notice.
        Page page(std::make_shared<FakeProvider>(), options);
        page.show();
        QTRY_VERIFY(page.idle());
        QVERIFY(!page.bridge().showAdminNotice());
        QVERIFY(page.row(page.index_of("responsiveness")).canSwitch);
        QCOMPARE(page.row(page.index_of("responsiveness")).outcome, "");
    }

    void a_flip_while_a_change_runs_is_refused() {
        auto provider = std::make_shared<FakeProvider>();
        Page page(provider);
        page.show();
        QTRY_VERIFY(page.idle());
        const int game_mode = page.index_of("game_mode");
        const int ads = page.index_of("ads");

        // Puts a change into the registry by hand, as if another page were running one. The flip
        // must be refused from the registry alone, with no job of this page in flight.
        const auto change = page.shell->tasks->registry()->add(kes::jobs::JobKind::Change);
        page.bridge().toggleTweak(game_mode, true);
        QCOMPARE(page.row(game_mode).statusNote, kBusy);
        QVERIFY(!page.row(game_mode).on);
        // Taken out again, or the next flip would be refused for the same reason as the first.
        page.shell->tasks->registry()->remove(change);

        // A second flip while this page's own switch job runs.
        provider->toggle_gate.close();
        page.bridge().toggleTweak(game_mode, true);
        QCOMPARE(page.row(game_mode).statusNote, "Turning on…");
        // The switch moves when the flip is accepted, not when the job is done, so it already
        // shows on while the provider still waits.
        QVERIFY(page.row(game_mode).on);
        page.bridge().toggleTweak(ads, true);
        QCOMPARE(page.row(ads).statusNote, kBusy);
        // One running switch locks every row, not only its own, because only one change may run at
        // a time.
        for (const auto& data : page.included() + page.extra())
            QVERIFY(!data.canSwitch);
        provider->toggle_gate.open();
        QTRY_VERIFY(page.idle());
        // A single entry shows that neither refused flip reached the provider: not the first one
        // of game_mode, nor the one of ads while the job ran.
        QCOMPARE(provider->switches, std::vector<std::string>{"game_mode on"});
        QVERIFY(page.row(ads).canSwitch);
    }

    void a_switch_job_ends_with_the_text_of_its_result() {
        using Summary = kes::undo::UndoSummary;
        // The flip's direction is part of the input, because a failed job counts as having changed
        // nothing when turning on but not when turning off. By the row rule this decides whether a
        // partly on row shows the failure's text or keeps its own.
        struct Case {
            const char* name;
            std::optional<ToggleResult> result; // none: the job failed
            bool turning_on;
            const char* text; // "" for no message
            const char* tone;
            bool job_failed;
            bool nothing_changed;
        };
        // For a flip back off the result is a summary of counts, given by position. {2, 0, 0} is a
        // plain success and says nothing, while {1, 1, 0} reports a failure although one part was
        // put back. {0, 1, 1} and {0, 1, 0, 1} have the same second number, but the third or
        // fourth picks a text that says more closely what went wrong.
        const Case cases[] = {
            {"changed", ToggleResult(TweakOutcome::Changed), true, "", "", false, false},
            {"already set", ToggleResult(TweakOutcome::AlreadySet), true, "", "", false, false},
            {"needs admin", ToggleResult(TweakOutcome::NeedsAdmin), true, kCode2, "warn", false, true},
            {"refused", ToggleResult(TweakOutcome::Refused), true,
             "Windows didn't allow this change, so the setting was left as it was.", "bad", false, true},
            {"not applicable", ToggleResult(TweakOutcome::NotApplicable), true,
             "This setting doesn't apply to your PC.", "rowNote", false, true},
            {"partly", ToggleResult(TweakOutcome::PartlyChanged), true, kCode5, "warn", false, false},
            {"engine error", ToggleResult(Msg::text("The undo log is full.")), true, "The undo log is full.",
             "bad", false, false},
            {"put back", ToggleResult(Summary{2, 0, 0}), false, "", "", false, false},
            {"put back needs admin", ToggleResult(Summary{0, 1, 1}), false,
             "Putting this back needs administrator permission. Use the button at the top of this page.",
             "warn", false, false},
            {"not put back", ToggleResult(Summary{1, 1, 0}), false,
             "This couldn't be put back right now. Please try again in a moment.", "bad", false, false},
            {"put back, not recorded", ToggleResult(Summary{0, 1, 0, 1}), false,
             "This was put back, but your undo list couldn't record that, so it still lists this change.",
             "warn", false, false},
            {"failed turning on", std::nullopt, true, kWentWrong, "bad", true, true},
            {"failed turning off", std::nullopt, false, kWentWrong, "bad", true, false},
        };
        for (const Case& c : cases) {
            // The text inside the failure must not reach the user: both failed cases expect the
            // general wording, not "boom".
            const auto outcome =
                c.result ? JobOutcome<ToggleResult>::ok(*c.result) : JobOutcome<ToggleResult>::panic("boom");
            const auto message = advanced::toggle_message(outcome, c.turning_on);
            // Whether there is a message is checked first, in both directions, so a success that
            // suddenly says something fails just as a failure that stays silent does.
            QVERIFY2(message.has_value() == (*c.text != '\0'), c.name);
            if (!message) continue;
            QVERIFY2(kes::i18n::render(message->text, Lang::En) == c.text, c.name);
            QVERIFY2(message->tone == c.tone, c.name);
            QVERIFY2(message->job_failed == c.job_failed, c.name);
            QVERIFY2(message->nothing_changed == c.nothing_changed, c.name);
        }
    }

    void a_refused_change_leaves_the_switch_off_with_its_text() {
        auto provider = std::make_shared<FakeProvider>();
        // The provider refuses although the row was unlocked, as happens when Windows turns out to
        // need more permission than the catalogue says. The message then has to come from the
        // result and not from the row rule.
        provider->result = ToggleResult(TweakOutcome::NeedsAdmin);
        Page page(provider);
        page.show();
        QTRY_VERIFY(page.idle());
        const int game_mode = page.index_of("game_mode");
        page.bridge().toggleTweak(game_mode, true);
        QTRY_VERIFY(page.idle());
        // One read for showing the page and one after the switch: the page reads again even when
        // nothing was changed, and it is this read that moves the switch back to off.
        QCOMPARE(provider->reads.load(), 2);
        QVERIFY(!page.row(game_mode).on);
        // The result's text outlives the read that followed the switch; otherwise it would vanish
        // before anyone could read it.
        QCOMPARE(page.row(game_mode).statusNote, kCode2);
        QCOMPARE(page.row(game_mode).statusTone, "warn");
        QVERIFY(page.row(game_mode).canSwitch);
        // Showing the page again forgets the result.
        page.show();
        QTRY_VERIFY(page.idle());
        QCOMPARE(page.row(game_mode).statusNote, "");
    }

    // The positions a switch shows from its flip to the read that settles it: the requested one
    // until that read, then where Windows is; a failed read settles it on the last reading. All that
    // while it is off for its own change, so it says it works and keeps the keys: a switch off and idle
    // would hand them to the next control, which a second key press would then flip.
    void a_flipped_switch_keeps_its_position_until_the_read_settles_it() {
        using Summary = kes::undo::UndoSummary;
        // The positions are the whole series the switch goes through, without repeats, starting
        // from the one before the flip. For a refused change that is off, on as asked, then off
        // again after the read: {false, true, false}.
        struct Case {
            const char* name;
            bool read_on_before; // the reading before the flip
            bool turning_on;
            ToggleResult result;
            bool read_on_after; // the reading after the switch job
            bool read_fails;
            std::vector<bool> positions;
            const char* message;
            bool log_refused = false; // the read after the switch job is the undo log's message
        };
        // Where the read after the switch fails, the last good reading counts, even against a
        // switch that succeeded: turned on gives {false, true, false}, though Windows now has it
        // on. The log's message works the same way the other way round, so a setting put back ends
        // at on, where it was last read.
        const Case cases[] = {
            // clang-format off
            {"turned on",                 false, true,  ToggleResult(TweakOutcome::Changed),    true,  false, {false, true},        ""},
            {"put back",                  true,  false, ToggleResult(Summary{1, 0, 0}),         false, false, {true, false},        ""},
            {"nothing changed",           false, true,  ToggleResult(TweakOutcome::NeedsAdmin), false, false, {false, true, false}, kCode2},
            {"turned on, the read fails", false, true,  ToggleResult(TweakOutcome::Changed),    true,  true,  {false, true, false}, ""},
            {"refused, the read fails",   false, true,  ToggleResult(TweakOutcome::NeedsAdmin), false, true,  {false, true, false}, kCode2},
            {"put back, the log refused", true,  false, ToggleResult(Summary{1, 0, 0}),         false, false, {true, false, true},  "", true},
            // clang-format on
        };
        // A row that is on is made undoable as well. Without that it would count as already set by
        // someone else and be locked, and the flip to off could not be made.
        const auto reading = [](bool on) { return TweakReading{.applies = true, .on = on, .undoable = on}; };
        for (const Case& c : cases) {
            auto provider = std::make_shared<FakeProvider>();
            WorldOptions elevated;
            elevated.elevated = true;
            Page page(provider, elevated);
            const int game_mode = page.index_of("game_mode");
            provider->readings.assign(page.state->rows.size(), reading(false));
            provider->readings[game_mode] = reading(c.read_on_before);
            provider->result = c.result;
            // Runs inside the switch call, so the first read sees the state before the flip and
            // the next one the state after it. The provider is captured by reference, since a
            // shared pointer to it inside its own member would keep it alive for good.
            provider->on_switch = [&provider, &c, game_mode, reading] {
                provider->readings[game_mode] = reading(c.read_on_after);
                provider->failing_reads = c.read_fails;
                if (c.log_refused) provider->log_error = kes::undo::history::error_msg();
            };
            page.show();
            QTRY_VERIFY2(page.idle(), c.name);
            // Begins with the settled position before the flip; the follower then adds an entry
            // only when the position differs from the last one.
            std::vector<bool> positions{page.row(game_mode).on};
            bool off_and_idle = false;
            const auto follow = [&] {
                const globals::TweakRowData row = page.row(game_mode);
                if (positions.back() != row.on) positions.push_back(row.on);
                if (!row.canSwitch && !row.working) off_and_idle = true;
            };
            // Looking at each revision as it is published catches a position shown only for a
            // moment, which a check at the end would miss. Both models are followed, and the
            // copies of the lambda write to the same list because it captures by reference.
            QObject::connect(&page.bridge().includedRowsRows(), &globals::RowModelBase::revisionChanged,
                             follow);
            QObject::connect(&page.bridge().extraRowsRows(), &globals::RowModelBase::revisionChanged, follow);
            // From here until the page is idle the follower also watches for a state in which the
            // row can neither be switched nor says that it works.
            page.bridge().toggleTweak(game_mode, c.turning_on);
            QTRY_VERIFY2(page.idle(), c.name);
            QVERIFY2(positions == c.positions, c.name);
            QVERIFY2(!off_and_idle, c.name);
            QVERIFY2(page.row(game_mode).statusNote == c.message, c.name);
            // The switch can be used again whatever the outcome. A failed read is told in the note
            // of the page and does not lock the row.
            QVERIFY2(page.row(game_mode).canSwitch, c.name);
            QVERIFY2(!page.row(game_mode).working, c.name);
            const char* page_note = c.read_fails ? kReadFailed : c.log_refused ? kCantOpen : "";
            QVERIFY2(page.bridge().pageNote() == page_note, c.name);
        }
    }

    void switching_visual_effects_rereads_the_animation_setting() {
        auto spi = std::make_shared<FixedSpi>(true);
        WorldOptions options;
        options.spi = spi;
        auto provider = std::make_shared<FakeProvider>();
        // The system's answer changes to off with the first switch of any tweak, so from then on
        // the stored setting is out of date until something reads it again.
        provider->on_switch = [spi] { spi->answer_with(false); };
        Page page(provider, options);
        page.globals.motion.writeAnimationsEnabled(true);
        page.show();
        QTRY_VERIFY(page.idle());
        page.bridge().toggleTweak(page.index_of("game_mode"), true);
        QTRY_VERIFY(page.idle());
        // Still the old value, although the system already answers otherwise: switching game_mode
        // must not read the animation setting. That makes the change after visual_effects the
        // proof that this tweak does.
        QVERIFY(page.globals.motion.animationsEnabled());
        page.bridge().toggleTweak(page.index_of("visual_effects"), true);
        QTRY_VERIFY(page.idle());
        QVERIFY(!page.globals.motion.animationsEnabled());
    }

    // With the undo log's lock held by another process nothing is known of what this app changed: the
    // page says the list couldn't be opened, in either language, and the rows stay as the last reading
    // left them instead of reading as already set by someone else. Once the lock is free the rows read
    // again as this app's changes.
    void a_held_undo_log_shows_its_note_and_leaves_the_rows() {
        const auto catalogue = kes::tweaks::catalogue(kes::tweaks::kEveryBuild);
        WorldOptions elevated;
        elevated.elevated = true;
        Page page(std::make_shared<FakeProvider>(), elevated);
        // The real provider needs the context of the page's own shell, which exists only once the
        // page is built. The fake one stands in for the constructor and is replaced before the
        // first showing, so it is never asked.
        page.state->provider = kes::bridge::advanced::make_advanced_provider(page.shell->ctx, catalogue);
        const int extensions = page.index_of("file_extensions");
        page.show();
        // These tests go through the real provider and the undo log on disk, so they get a longer
        // limit, 20 seconds, than those with the fake provider.
        QTRY_VERIFY_WITH_TIMEOUT(page.idle(), 20000);
        if (page.row(extensions).on) {
            page.bridge().toggleTweak(extensions, false);
            QTRY_VERIFY_WITH_TIMEOUT(page.idle(), 20000);
        }
        page.bridge().toggleTweak(extensions, true);
        QTRY_VERIFY_WITH_TIMEOUT(page.idle(), 20000);
        // A copy of the row as the good reading left it. On, switchable and without a reason for a
        // lock is what the row rule gives for a change this app can undo, so the log was read
        // properly up to here.
        const globals::TweakRowData changed = page.row(extensions);
        QVERIFY(changed.on);
        QVERIFY(changed.canSwitch);
        QCOMPARE(changed.outcome, "");

        // From here on the lock file beside the undo list in the world's data folder is held,
        // until the holder is released further down.
        LockHolder holder(page.host(ShellWorld::kDataDir) + "/changes.json.lock");
        page.show();
        QTRY_VERIFY_WITH_TIMEOUT(page.idle(), 20000);
        QCOMPARE(page.bridge().pageNote(), kCantOpen);
        // Compared field by field with the copy, so the rows must come through the refused read
        // unchanged while only the page's note tells of it.
        const globals::TweakRowData kept = page.row(extensions);
        QCOMPARE(kept.on, changed.on);
        QCOMPARE(kept.canSwitch, changed.canSwitch);
        QCOMPARE(kept.outcome, changed.outcome);
        QCOMPARE(kept.statusNote, changed.statusNote);
        kes::ui::shell::language::apply_language(*page.shell, Lang::PtBr);
        for (const auto& hook : page.shell->language_hooks)
            (*hook)(Lang::PtBr);
        // The note follows the language without a new read, which means the page keeps the message
        // itself and not the text once rendered from it.
        QCOMPARE(
            page.bridge().pageNote(),
            "Não foi possível abrir sua lista de alterações para desfazer agora, então nada foi alterado. "
            "Outro programa pode estar usando a lista. Tente de novo daqui a pouco.");

        holder.release();
        page.show();
        QTRY_VERIFY_WITH_TIMEOUT(page.idle(), 20000);
        QCOMPARE(page.bridge().pageNote(), "");
        QVERIFY(page.row(extensions).on);
        QVERIFY(page.row(extensions).canSwitch);
    }

    // A first visit while the undo log's lock is held reads nothing: every row says it was not checked,
    // with no switch position and nothing to switch, rather than reading off. Once the lock is free the
    // rows read as they are.
    void a_first_visit_with_the_undo_log_held_shows_the_rows_unchecked() {
        const auto catalogue = kes::tweaks::catalogue(kes::tweaks::kEveryBuild);
        WorldOptions elevated;
        elevated.elevated = true;
        Page page(std::make_shared<FakeProvider>(), elevated);
        page.state->provider = kes::bridge::advanced::make_advanced_provider(page.shell->ctx, catalogue);
        // Taken before the first showing, unlike in the test above, so there is no earlier reading
        // the rows could fall back on.
        LockHolder holder(page.host(ShellWorld::kDataDir) + "/changes.json.lock");
        page.show();
        QTRY_VERIFY_WITH_TIMEOUT(page.idle(), 20000);
        QCOMPARE(page.bridge().pageNote(), kCantOpen);
        // An empty list would make the loop below pass without checking a thing; the captions
        // further down are guarded the same way.
        QVERIFY(!page.included().isEmpty());
        for (const auto& data : page.included() + page.extra()) {
            QVERIFY2(data.unchecked, qPrintable(data.title));
            QVERIFY(!data.canSwitch);
            QVERIFY(!data.hasOutcome);
        }
        // The settings' rows only: the page's other switches know their state.
        const auto in_rows = [&page](const char* name) {
            // Two steps: first the setting rows anywhere in the window, then the named items
            // inside each of them. It collects anew on each call, so the check after the lock is
            // released looks at the items as they are then.
            QList<QQuickItem*> rows, found;
            LoadedWindow::collect(page.window()->contentItem(), "tweakRow", rows);
            for (QQuickItem* row : rows)
                LoadedWindow::collect(row, name, found);
            return found;
        };
        const QList<QQuickItem*> captions = in_rows("switchCaption");
        QVERIFY(!captions.isEmpty());
        for (QQuickItem* caption : captions)
            QCOMPARE(caption->property("text").toString(), "Not checked");
        // The switch is still an item of the row but hidden, so that no position can be taken for
        // the setting's real one.
        for (QQuickItem* box : in_rows("switchBox"))
            QVERIFY(!box->isVisible());

        holder.release();
        page.show();
        QTRY_VERIFY_WITH_TIMEOUT(page.idle(), 20000);
        QCOMPARE(page.bridge().pageNote(), "");
        for (const auto& data : page.included() + page.extra())
            QVERIFY(!data.unchecked);
        // The captions may say different things now, as the settings are read from the simulated
        // PC, so the test only rules out the text for rows never checked.
        for (QQuickItem* caption : in_rows("switchCaption"))
            QVERIFY(caption->property("text").toString() != "Not checked");
    }

    // The page in the window: the checking note until the first read, the failure after a failed one,
    // and a row's switch reaching the provider with that row's setting.
    void the_page_shows_the_reads_and_flips_through_the_bridge() {
        auto provider = std::make_shared<FakeProvider>();
        // Keeps the first read waiting, so the checking note can be looked at without racing the
        // job.
        provider->read_gate.close();
        WorldOptions elevated;
        elevated.elevated = true;
        Page page(provider, elevated);
        // Found anew on each call, since the item need not exist while there is nothing to say. A
        // missing item gives an empty string, which the check after the read accepts just like an
        // empty note.
        const auto note = [&page]() -> QString {
            QQuickItem* it = LoadedWindow::find_item(page.window()->contentItem(), "pageNoteText");
            return it ? it->property("text").toString() : QString();
        };
        page.show();
        QCOMPARE(note(), "Checking your settings…");
        provider->read_gate.open();
        QTRY_VERIFY(page.idle());
        QCOMPARE(note(), "");
        QList<QQuickItem*> rows;
        LoadedWindow::collect(page.window()->contentItem(), "tweakRow", rows);
        QCOMPARE(rows.size(), page.included().size() + page.extra().size());
        // The third row in the window is taken to be index 2 of the state, which is ads. This
        // holds while every reading applies and no row is hidden, and the count above checks just
        // that.
        QQuickItem* pill = LoadedWindow::find_item(rows.value(2), "switchToggle");
        // Flips through the accessibility action, the way a screen reader does, so the path from
        // the control on screen to the bridge is tested too.
        QAccessible::queryAccessibleInterface(pill)->actionInterface()->doAction(
            QAccessibleActionInterface::toggleAction());
        QTRY_VERIFY(page.idle());
        QCOMPARE(provider->switches, std::vector<std::string>{page.state->rows[2].tweak.id + " on"});

        WorldOptions refusing;
        // Here the job's thread cannot be started at all, so the page has to report the failure
        // without an answer from the provider.
        refusing.starter = refuse;
        Page failing(std::make_shared<FakeProvider>(), refusing);
        failing.show();
        QTRY_VERIFY(failing.idle());
        QQuickItem* it = LoadedWindow::find_item(failing.window()->contentItem(), "pageNoteText");
        // The item must exist this time: the helper above would turn a missing one into an empty
        // string, which would hide the difference.
        QVERIFY(it);
        QCOMPARE(it->property("text").toString(), kReadFailed);
    }

    void refused_threads_end_the_read_and_the_switch() {
        int starts = 0;
        WorldOptions options;
        // Counts the attempts as well as refusing them, since the provider's own count stays at 0
        // and could not tell a second try from none.
        options.starter = [&starts](std::size_t stack, std::function<void()> body) {
            ++starts;
            return refuse(stack, std::move(body));
        };
        auto provider = std::make_shared<FakeProvider>();
        Page page(provider, options);
        page.show();
        QTRY_VERIFY(page.idle());
        QCOMPARE(page.bridge().pageNote(), kReadFailed);
        // One attempt for one showing: a refused thread ends the read and is not tried again until
        // the page is shown once more.
        QCOMPARE(starts, 1);
        // Showing the page again tries another read rather than keeping the failed one.
        page.show();
        QTRY_VERIFY(page.idle());
        QCOMPARE(starts, 2);
        QCOMPARE(page.bridge().pageNote(), kReadFailed);
        QCOMPARE(provider->reads.load(), 0);

        const int game_mode = page.index_of("game_mode");
        // No read has succeeded, so every row is still locked. Unlocking this one by hand lets the
        // flip get as far as starting its job, which is the part under test.
        page.state->rows[game_mode].enabled = true;
        page.bridge().toggleTweak(game_mode, true);
        QTRY_VERIFY(page.idle());
        // The pending row has to be cleared although the job never ran; otherwise the page would
        // go on treating that row as being switched.
        QVERIFY(!page.state->pending_row);
        QCOMPARE(page.row(game_mode).statusNote, kWentWrong);
        QVERIFY(page.row(game_mode).jobFailed);
        // The switch went to on with the flip and has to come back by itself, to where the rows
        // last stood, as neither the job nor a read can settle it.
        QVERIFY(!page.row(game_mode).on);
        QCOMPARE(provider->reads.load(), 0);
        QVERIFY(provider->switches.empty());
    }

    void copying_the_details_changes_the_copy_note_until_the_page_is_shown() {
        Page page(std::make_shared<FakeProvider>());
        // Replaces the clipboard with a function that only reports success, so the test neither
        // depends on the system's clipboard nor overwrites it.
        page.shell->clipboard_write = [](const std::string&) { return true; };
        page.bridge().copyDetails();
        QCOMPARE(page.bridge().copyNote(), "Copied. Stays on this PC until you paste it somewhere.");
        page.show();
        // Checked straight after the showing, without waiting for the read: the note goes back
        // when the page is shown, not when its settings have come in.
        QCOMPARE(page.bridge().copyNote(), "Stays on this PC until you paste it somewhere");
        // Lets the read that the showing started come to its end before the page and its provider
        // go out of scope.
        QTRY_VERIFY(page.idle());
    }

    void switching_a_tweak_on_and_off_on_the_simulated_pc_puts_the_old_value_back() {
        ShellWorld world;
        const auto catalogue = kes::tweaks::catalogue(kes::tweaks::kEveryBuild);
        auto rows = advanced::build_rows(catalogue, false);
        // Uses the bare world in place of the page helper, because the real provider can only be
        // made once the world has a context, and here it is installed from the start.
        auto state = advanced::install(
            world.shell, kes::bridge::advanced::make_advanced_provider(world.shell->ctx, catalogue),
            std::move(rows));
        const QString key = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";
        // Exports the whole key and not just one value, so a leftover value beside the one the
        // tweak changes would show up in the comparison at the end.
        const auto exported = [&] { return driver_export(world.root.path(), "HKCU", key); };
        const QByteArray before = exported();
        // Two failed exports would both be empty and equal, and the final comparison would then
        // prove nothing.
        QVERIFY(!before.isEmpty());
        const auto idle = [&] { return !state->reading && !state->toggle_in_flight; };
        kes::ui::shell::show_page(*world.shell, kes::ui::shell::Page::Advanced);
        QTRY_VERIFY(idle());
        int index = 0;
        // The loop has no end of its own and relies on file_extensions being in the catalogue of
        // every build.
        while (state->rows[index].tweak.id != "file_extensions")
            ++index;
        QVERIFY(state->rows[index].enabled);

        world.globals.advancedBridge.toggleTweak(index, true);
        QTRY_VERIFY(idle());
        QVERIFY(exported() != before);
        // Asks for this tweak's pending changes recorded under "advanced". There must be exactly
        // one, as it is what the flip back to off works from.
        const auto entries =
            kes::undo::history::pending_entries(*world.shell->ctx.history, "file_extensions", "advanced")
                .value();
        QCOMPARE(entries.size(), std::size_t(1));
        QVERIFY(state->rows[index].on);

        world.globals.advancedBridge.toggleTweak(index, false);
        QTRY_VERIFY(idle());
        // Equal byte for byte, so turning the tweak off restores what was there before and does
        // not merely write the opposite value.
        QCOMPARE(exported(), before);
        // No source is given this time, so the change must be gone from the list altogether and
        // not just be filed under another name.
        QVERIFY(
            kes::undo::history::pending_entries(*world.shell->ctx.history, "file_extensions", std::nullopt)
                .value()
                .empty());
        QVERIFY(!state->rows[index].on);
        QCOMPARE(state->rows[index].message.has_value(), false);
    }
};

// The suite lives on the stack for the length of the run. The value returned is Qt Test's own: 0
// when every test passed, and not 0 when one failed.
int run_advanced_tests(int argc, char** argv) {
    AdvancedTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "advanced_test.moc"
