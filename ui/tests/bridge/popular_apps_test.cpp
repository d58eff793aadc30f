/*
 * Checks the list of popular apps against a table of names, package ids and descriptions in
 * English and Brazilian Portuguese, then checks how that list behaves in the bridge model. The
 * first test turns plain rows into row data without any globals. The second writes the same rows
 * twice into one SharedGlobals, first in English and then in Portuguese, and watches the model's
 * signals. The table's order matters, because rows are compared by position.
 */
#include <QSignalSpy>
#include <QTest>

#include "globals/shared_globals.h"
#include "i18n/msg.h"
#include "bridge/popular_apps.h"
#include "support/suites.h"

using kes::i18n::Lang;
namespace window = kes::ui::window;
namespace globals = kes::ui::globals;

namespace {

// One row of the table. The package id is the same in both languages, while en and pt are UTF-8
// text that the test expects in the row's status.
struct Expected {
    const char* name;
    const char* package_id;
    const char* en;
    const char* pt;
};

// The list as the page offers it, in its order.
constexpr Expected kExpected[] = {
    {"Mozilla Firefox", "Mozilla.Firefox", "A fast web browser that puts privacy first.",
     "Navegador rápido que coloca a privacidade em primeiro lugar."},
    {"Google Chrome", "Google.Chrome", "Google's web browser, signs in with your Google account.",
     "O navegador do Google, que entra com sua conta Google."},
    {"Brave", "Brave.Brave", "A web browser that blocks ads and trackers by default.",
     "Navegador que bloqueia anúncios e rastreadores por padrão."},
    {"Discord", "Discord.Discord", "Voice, video and text chat with friends and gaming groups.",
     "Conversas por voz, vídeo e texto com amigos e grupos de jogos."},
    {"Telegram", "Telegram.TelegramDesktop", "Messages and group chats that sync with your phone.",
     "Mensagens e grupos que sincronizam com seu celular."},
    {"Zoom", "Zoom.Zoom", "Video calls and online meetings.", "Chamadas de vídeo e reuniões on-line."},
    {"Steam", "Valve.Steam", "Buy, download and play PC games.", "Compre, baixe e jogue jogos de PC."},
    {"Epic Games Launcher", "EpicGames.EpicGamesLauncher", "Epic's game store, with free games every week.",
     "A loja de jogos da Epic, com jogos grátis toda semana."},
    {"GOG GALAXY", "GOG.Galaxy", "Game library for GOG games, and your other stores in one place.",
     "Biblioteca para os jogos da GOG e das suas outras lojas, tudo em um só lugar."},
    {"VLC media player", "VideoLAN.VLC", "Plays almost any video or music file.",
     "Reproduz quase qualquer arquivo de vídeo ou música."},
    {"Spotify", "Spotify.Spotify", "Music and podcasts streaming.", "Música e podcasts por streaming."},
    {"OBS Studio", "OBSProject.OBSStudio", "Record your screen or stream your games live.",
     "Grave sua tela ou transmita seus jogos ao vivo."},
    {"7-Zip", "7zip.7zip", "Opens and makes zip and other compressed files.",
     "Abre e cria arquivos zip e outros arquivos compactados."},
    {"LibreOffice", "TheDocumentFoundation.LibreOffice", "Documents, spreadsheets and slides, free.",
     "Documentos, planilhas e apresentações, de graça."},
    {"SumatraPDF", "SumatraPDF.SumatraPDF", "A small, quick reader for PDFs and e-books.",
     "Leitor leve e rápido de PDFs e e-books."},
    {"Microsoft PowerToys", "Microsoft.PowerToys", "Handy extra tools for Windows from Microsoft.",
     "Ferramentas extras úteis para o Windows, da Microsoft."},
};

} // namespace

class PopularAppsTest : public QObject {
    Q_OBJECT

private slots:
    void rows_follow_the_list_in_both_languages() {
        const auto rows = window::popular_app_rows();
        // The sizes have to agree before the loop starts, since the loop runs over rows but
        // indexes kExpected with the same i. QCOMPARE returns from the test on a mismatch, so a
        // longer list ends here and not past the table's end.
        QCOMPARE(rows.size(), std::size(kExpected));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Expected& app = kExpected[i];
            // Both sides are const char*, which QCOMPARE compares as text and not as pointers.
            QCOMPARE(rows[i].name.c_str(), app.name);
            QCOMPARE(rows[i].package_id.c_str(), app.package_id);
            QCOMPARE(rows[i].detail.c_str(), "");
            const globals::AppRowData en = window::popular_row_data(rows[i], int(i), Lang::En);
            const globals::AppRowData pt = window::popular_row_data(rows[i], int(i), Lang::PtBr);
            // The description travels in status, while the row's own detail stays empty. Accented
            // letters such as those in "Navegador rápido" need the explicit UTF-8 conversion.
            QCOMPARE(en.status, QString::fromUtf8(app.en));
            QCOMPARE(pt.status, QString::fromUtf8(app.pt));
            QCOMPARE(pt.name, QString::fromUtf8(app.name));
            QCOMPARE(en.actionLabel, "Install");
            QCOMPARE(pt.actionLabel, "Instalar");
            // A row built straight from the list knows nothing yet about the app on this PC, so
            // its note starts as the checking text in the row's language.
            QCOMPARE(en.note, "Checking…");
            QCOMPARE(pt.note, "Verificando…");
            QCOMPARE(pt.index, int(i));
        }
    }

    void a_language_switch_rewrites_rows_in_place() {
        globals::SharedGlobals g;
        g.init();
        const auto rows = window::popular_app_rows();
        // The first write fills the empty model and may reset it. It comes before the spies exist
        // so that its signals are not counted.
        window::write_popular_apps(g.appsBridge, rows, Lang::En);
        QCOMPARE(g.appsBridge.popularAppsRows().rows().size(), qsizetype(16));

        QAbstractItemModel& model = *g.appsBridge.popularApps();
        // From here the spies see the language switch alone.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        window::write_popular_apps(g.appsBridge, rows, Lang::PtBr);
        QCOMPARE(resets.count(), 0);
        // One dataChanged per row is expected, 16 for 16 rows. A single signal spanning the whole
        // range would show the same text but give a count of 1. With no reset, a view can keep its
        // scroll position and its delegates.
        QCOMPARE(changed.count(), 16);
        // Positions count from 0, so row 6 is the seventh entry of the table. Its description is
        // translated while its name stays as it was.
        QCOMPARE(g.appsBridge.popularAppsRows().rows()[6].status, "Compre, baixe e jogue jogos de PC.");
        QCOMPARE(g.appsBridge.popularAppsRows().rows()[6].name, "Steam");
    }
};

// The result of qExec is 0 when no test failed, so the caller can use it as an exit status.
int run_popular_apps_tests(int argc, char** argv) {
    PopularAppsTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "popular_apps_test.moc"
