/*
 * Builds the scripted console output and exit code for one run of a repair program. repair_tool
 * picks a function by tool name; that function looks for a configured failure in the section,
 * chooses Portuguese or English wording and returns its text as chunks in output order. Nothing
 * here writes to the section or keeps state between calls. The names in is_repair_tool and the
 * branches in repair_tool have to be kept in step.
 */
#include "repair_tools.h"

#include <optional>

#include <fmt/format.h>

namespace kes::sim_tool {

namespace {

// Empty when there is no "fail" object, no entry of that name or no integer in it. A configured 0
// is still a value, so callers that test for presence then print their failure text with exit code
// 0.
std::optional<std::uint32_t> configured_failure(const base::pyjson::JsonObject& section,
                                                const std::string& name) {
    const base::pyjson::JsonValue* fail = section.find("fail");
    const base::pyjson::JsonObject* codes = fail ? fail->as_object() : nullptr;
    const base::pyjson::JsonValue* code = codes ? codes->find(name) : nullptr;
    const auto number = base::pyjson::int_as<std::int64_t>(code);
    if (!number) return std::nullopt;
    // Reading 64 bits first lets a code be written either as signed or as unsigned: -1 and
    // 4294967295 both become 0xffffffff.
    return static_cast<std::uint32_t>(*number);
}

// The text is returned as it stands; a word that verdict_text does not know ends in its last
// branch, the same as "clean".
std::string verdict_of(const base::pyjson::JsonObject& section) {
    const base::pyjson::JsonValue* value = section.find("sfc_verdict");
    const base::pyjson::JsonStr* text = value ? value->as_str() : nullptr;
    return text ? text->text() : "clean";
}

// Expects 0 to 100, since a larger value would fill past the 58 columns.
std::string bar(double percent) {
    // DISM's bar: 58 columns, the figure in the middle.
    const std::string figure = fmt::format("{:.1f}%", percent);
    // Rounds down: 62.3 gives 36.134, so 36 columns are filled.
    const int filled = static_cast<int>(percent * 58 / 100);
    std::string line(58, ' ');
    for (int i = 0; i < filled; ++i)
        line[static_cast<std::size_t>(i)] = '=';
    // Overwrites the middle of the bar, so the width stays the same. "62.3%" has five characters
    // and starts at column (58 - 5) / 2 = 26, counted from zero.
    line.replace((line.size() - figure.size()) / 2, figure.size(), figure);
    return "[" + line + "]";
}

// Expects well-formed UTF-8 and writes no byte order mark. The lead byte gives the sequence length
// and the first bits; each following byte adds six more. For example C3 A7 gives 3 * 64 + 39 =
// 0xE7, written as E7 00.
std::string utf16le(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        char32_t cp = c;
        std::size_t n = 1;
        if (c >= 0xF0) {
            cp = c & 0x07, n = 4;
        } else if (c >= 0xE0) {
            cp = c & 0x0F, n = 3;
        } else if (c >= 0xC0) {
            cp = c & 0x1F, n = 2;
        }
        // The size check keeps a sequence cut off at the end from being read past the text.
        for (std::size_t k = 1; k < n && i + k < utf8.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += n;
        if (cp >= 0x10000) {
            // Code points above 0xFFFF need a surrogate pair. U+1F600 leaves 0xF600, which splits
            // into D83D and DE00 and is written as 3D D8 00 DE.
            cp -= 0x10000;
            const char32_t high = 0xD800 + (cp >> 10), low = 0xDC00 + (cp & 0x3FF);
            out += {static_cast<char>(high & 0xFF), static_cast<char>(high >> 8),
                    static_cast<char>(low & 0xFF), static_cast<char>(low >> 8)};
        } else {
            out += {static_cast<char>(cp & 0xFF), static_cast<char>(cp >> 8)};
        }
    }
    return out;
}

RepairAnswer dism(const base::pyjson::JsonObject& section, bool pt) {
    RepairAnswer answer;
    answer.chunks.push_back(
        pt ? "\r\nFerramenta de Gerenciamento e Manutenção de Imagens de Implantação\r\n"
             "Versão: 10.0.22621.2792\r\n\r\nVersão da Imagem: 10.0.22631.4602\r\n\r\n"
           : "\r\nDeployment Image Servicing and Management tool\r\nVersion: 10.0.22621.2792\r\n"
             "\r\nImage Version: 10.0.22631.4602\r\n\r\n");
    const auto failure = configured_failure(section, "dism");
    // A configured failure stops the bar partway, so the output shows a run that broke off.
    const double stop = failure ? 62.3 : 100.0;
    // Each chunk starts with CR, so on a console it redraws the bar in place. The steps of 0.7 do
    // not land on 100 (the last one below it is 99.4), which is why the final figure is pushed
    // separately after the loop.
    for (double p = 0; p < stop; p += 0.7)
        answer.chunks.push_back("\r" + bar(p));
    answer.chunks.push_back("\r" + bar(stop));
    if (failure) {
        answer.exit_code = *failure;
        answer.chunks.push_back(fmt::format("\r\n\r\nError: 0x{:08x}\r\n\r\n", *failure));
        answer.chunks.push_back(
            pt ? "O arquivo de log do DISM pode ser encontrado em C:\\Windows\\Logs\\DISM\\dism.log\r\n"
               : "The DISM log file can be found at C:\\Windows\\Logs\\DISM\\dism.log\r\n");
        return answer;
    }
    answer.chunks.push_back(
        pt ? " A operação de restauração foi concluída com êxito.\r\nA operação foi concluída com êxito.\r\n"
           : " The restore operation completed successfully.\r\nThe operation completed successfully.\r\n");
    return answer;
}

std::string verdict_text(const std::string& verdict, bool pt) {
    if (verdict == "repaired") {
        return pt ? "A Proteção de Recursos do Windows encontrou arquivos corrompidos e os reparou com "
                    "êxito.\r\n"
                  : "Windows Resource Protection found corrupt files and successfully repaired them.\r\n";
    }
    if (verdict == "partly") {
        return pt ? "A Proteção de Recursos do Windows encontrou arquivos corrompidos, mas não conseguiu "
                    "corrigir "
                    "alguns deles.\r\n"
                  : "Windows Resource Protection found corrupt files but was unable to fix some of them.\r\n";
    }
    if (verdict == "pending") {
        return pt ? "Há um reparo do sistema pendente que requer reinicialização para ser concluído.\r\n"
                  : "There is a system repair pending which requires reboot to complete.\r\n";
    }
    if (verdict == "could_not_run") {
        return pt ? "A Proteção de Recursos do Windows não pôde executar a operação solicitada.\r\n"
                  : "Windows Resource Protection could not perform the requested operation.\r\n";
    }
    if (verdict == "service") {
        return pt ? "A Proteção de Recursos do Windows não pôde iniciar o serviço de reparo.\r\n"
                  : "Windows Resource Protection could not start the repair service.\r\n";
    }
    // Gives only a blank line, so the output contains no sentence that states a result.
    if (verdict == "unclear") return "\r\n";
    // Reached for "clean" and for any word not handled above.
    return pt ? "A Proteção de Recursos do Windows não encontrou nenhuma violação de integridade.\r\n"
              : "Windows Resource Protection did not find any integrity violations.\r\n";
}

// Each chunk is converted to UTF-16LE on its own. As no chunk splits a character or adds a mark,
// they can be joined into one valid stream.
RepairAnswer sfc(const base::pyjson::JsonObject& section, bool pt) {
    RepairAnswer answer;
    answer.chunks.push_back(
        utf16le(pt ? "\r\nIniciando verificação do sistema. Este processo levará algum tempo.\r\n\r\n"
                     "Iniciando a fase de verificação da verificação do sistema.\r\n"
                   : "\r\nBeginning system scan.  This process will take some time.\r\n\r\n"
                     "Beginning verification phase of system scan.\r\n"));
    // The trailing CR makes each figure overwrite the one before it. Both ends are included,
    // giving 101 chunks.
    for (int p = 0; p <= 100; ++p) {
        answer.chunks.push_back(utf16le(pt ? fmt::format("Verificação {}% concluída.\r", p)
                                           : fmt::format("Verification {}% complete.\r", p)));
    }
    answer.chunks.push_back(utf16le("\r\n\r\n" + verdict_text(verdict_of(section), pt)));
    // Independent of the verdict: a configured code changes only the exit code, while the text
    // still follows "sfc_verdict".
    answer.exit_code = configured_failure(section, "sfc").value_or(0);
    return answer;
}

// Only the first argument is examined. A configured failure is answered before the command is
// recognised, so it also applies to an unknown one.
RepairAnswer netsh(const base::pyjson::JsonObject& section, bool pt, const std::vector<std::string>& args) {
    const std::string which = args.empty() ? std::string() : args[0];
    // The specific entry, such as "netsh winsock", wins over the general "netsh" entry, so one
    // reset can fail with its own code.
    auto failure = configured_failure(section, "netsh " + which);
    if (!failure) failure = configured_failure(section, "netsh");
    if (failure) {
        return {*failure,
                {pt ? "Falha ao redefinir. Acesso negado.\r\n\r\n"
                    : "Resetting , failed.\r\nAccess is denied.\r\n\r\n"}};
    }
    if (which == "winsock") {
        return {
            0,
            {pt ? "\r\nO Catálogo Winsock foi redefinido com êxito.\r\nReinicie o computador para concluir a "
                  "redefinição.\r\n\r\n"
                : "\r\nSucessfully reset the Winsock Catalog.\r\nYou must restart the computer in order to "
                  "complete the reset.\r\n\r\n"}};
    }
    if (which == "int") {
        return {0,
                {pt ? "Redefinindo Interface, OK!\r\nReinicie o computador para concluir esta ação.\r\n"
                    : "Resetting Interface, OK!\r\nRestart the computer to complete this action.\r\n"}};
    }
    return {1,
            {pt ? "O seguinte comando não foi encontrado: " + which + ".\r\n"
                : "The following command was not found: " + which + ".\r\n"}};
}

// Takes no arguments, so every run is answered as a flush of the DNS cache.
RepairAnswer ipconfig(const base::pyjson::JsonObject& section, bool pt) {
    if (const auto failure = configured_failure(section, "ipconfig")) {
        return {*failure,
                {pt ? "\r\nConfiguração de IP do Windows\r\n\r\nNão foi possível liberar o Cache do "
                      "Resolvedor DNS: Falha na função durante a execução.\r\n"
                    : "\r\nWindows IP Configuration\r\n\r\nCould not flush the DNS Resolver Cache: "
                      "Function failed during execution.\r\n"}};
    }
    return {0,
            {pt ? "\r\nConfiguração de IP do Windows\r\n\r\nCache do Resolvedor DNS liberado com êxito.\r\n"
                : "\r\nWindows IP Configuration\r\n\r\nSuccessfully flushed the DNS Resolver Cache.\r\n"}};
}

// Only reports the result; the process id comes in by value and nothing is changed here. A
// configured failure takes precedence over a missing process.
RepairAnswer taskkill(const base::pyjson::JsonObject& section, bool pt, int explorer_pid) {
    if (const auto failure = configured_failure(section, "taskkill")) {
        return {*failure,
                {pt ? "ERRO: não foi possível finalizar o processo \"explorer.exe\".\r\n"
                    : "ERROR: The process \"explorer.exe\" could not be terminated.\r\n"}};
    }
    if (explorer_pid <= 0) {
        return {128,
                {pt ? "ERRO: o processo \"explorer.exe\" não foi encontrado.\r\n"
                    : "ERROR: The process \"explorer.exe\" not found.\r\n"}};
    }
    return {
        0,
        {pt ? fmt::format("ÊXITO: o processo \"explorer.exe\" com PID {} foi finalizado.\r\n", explorer_pid)
            : fmt::format("SUCCESS: The process \"explorer.exe\" with PID {} has been terminated.\r\n",
                          explorer_pid)}};
}

} // namespace

// Names must match exactly, in lower case and without ".exe".
bool is_repair_tool(std::string_view tool) {
    return tool == "dism" || tool == "sfc" || tool == "netsh" || tool == "ipconfig" || tool == "taskkill" ||
           tool == "mdsched";
}

RepairAnswer repair_tool(const base::pyjson::JsonObject& section, bool portuguese, std::string_view tool,
                         const std::vector<std::string>& args, int explorer_pid) {
    if (tool == "dism") return dism(section, portuguese);
    if (tool == "sfc") return sfc(section, portuguese);
    if (tool == "netsh") return netsh(section, portuguese, args);
    if (tool == "ipconfig") return ipconfig(section, portuguese);
    if (tool == "taskkill") return taskkill(section, portuguese, explorer_pid);
    // Serves "mdsched", which prints nothing. Any other name that reaches this point gets the same
    // answer, so callers should test the name with is_repair_tool first.
    return {configured_failure(section, "mdsched").value_or(0), {}};
}

} // namespace kes::sim_tool
