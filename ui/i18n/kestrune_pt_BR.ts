<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR">
<context>
    <name>HomeGauge</name>
    <message><source>Live</source><translation>Ao vivo</translation></message>
</context>
<context>
    <name>AdminNotice</name>
    <message><source>Reopen as administrator</source><translation>Reabrir como administrador</translation></message>
</context>
<context>
    <name>HomePage</name>
    <message><source>A faster PC in one click</source><translation>Um PC mais rápido em um clique</translation></message>
    <message><source>Your PC</source><translation>Seu PC</translation></message>
    <message><source>Here's how your computer is doing right now.</source><translation>Veja como está seu computador agora.</translation></message>
</context>
<context>
    <name>MainWindow</name>
    <message><source>Home</source><translation>Início</translation></message>
    <message><source>Startup apps</source><translation>Aplicativos de inicialização</translation></message>
    <message><source>Live monitor</source><translation>Monitor ao vivo</translation></message>
    <message><source>Apps &amp; updates</source><translation>Apps e atualizações</translation></message>
    <message><source>Fix-it tools</source><translation>Ferramentas de reparo</translation></message>
    <message><source>Advanced settings</source><translation>Configurações avançadas</translation></message>
    <message><source>Privacy &amp; license</source><translation>Privacidade e licença</translation></message>
    <message><source>Expand navigation</source><translation>Expandir navegação</translation></message>
    <message><source>Collapse navigation</source><translation>Recolher navegação</translation></message>
    <message><source>Running as administrator</source><translation>Executando como administrador</translation></message>
</context>
<context>
    <name>OnOffSwitch</name>
    <message><source>On</source><translation>Ligado</translation></message>
    <message><source>Off</source><translation>Desligado</translation></message>
    <message><source>Not checked</source><translation>Não verificado</translation></message>
</context>
<context>
    <name>OptimizeCard</name>
    <message><source>Dureziva Ru VI</source><translation>Duvezara ded UZ</translation></message>
    <message><source>A faster PC in one click</source><translation>Um PC mais rápido em um clique</translation></message>
    <message><source>Frees up memory and disk space, tunes Windows for speed, turns off its ads and sets it up for gaming.</source><translation>Libera memória e espaço em disco, deixa o Windows mais rápido, desativa os anúncios dele e prepara o PC para jogos.</translation></message>
    <message><source>Settings changes can be undone. Cleaned-up junk files can&apos;t.</source><translation>As mudanças nas configurações podem ser desfeitas. Os arquivos desnecessários limpos, não.</translation></message>
</context>
<context>
    <name>OptimizeProgressCard</name>
    <message><source>You can keep working. Please don&apos;t turn off your PC.</source><translation>Você pode continuar trabalhando. Não desligue o PC.</translation></message>
</context>
<context>
    <name>PrivacyDialog</name>
    <message><source>Privacy &amp; license</source><translation>Privacidade e licença</translation></message>
    <message><source>The legal documents are in Portuguese.</source><translation>Os documentos legais estão em português.</translation></message>
    <message><source>Open license files</source><translation>Abrir arquivos de licença</translation></message>
    <message><source>Close</source><translation>Fechar</translation></message>
</context>
<context>
    <name>ToolkitCredit</name>
    <message><source>Made with Qt</source><translation>Feito com Qt</translation></message>
    <message><source>This app&apos;s window is built with Qt.</source><translation>A janela deste aplicativo é feita com Qt.</translation></message>
</context>
<context>
    <name>ProgressTrack</name>
    <message><source>Progress</source><translation>Progresso</translation></message>
</context>
<context>
    <name>UndoOptimizePanel</name>
    <message><source>Undo what Optimize changed</source><translation>Desfazer o que a otimização mudou</translation></message>
    <message><source>Startup apps and Advanced settings you switched yourself stay as they are.</source><translation>Os aplicativos de inicialização e as configurações avançadas que você mudou por conta própria continuam como estão.</translation></message>
</context>
<context>
    <name>WarningBanner</name>
    <message><source>Reopen as administrator</source><translation>Reabrir como administrador</translation></message>
</context>
<context>
    <name>StartupPage</name>
    <message><source>Startup apps</source><translation>Aplicativos de inicialização</translation></message>
    <message><source>Programs that open by themselves when your PC starts. Turning some off helps your PC start faster. Nothing is uninstalled, and you can turn them back on anytime.</source><translation>Programas que abrem sozinhos quando o PC liga. Desligar alguns ajuda o PC a iniciar mais rápido. Nada é desinstalado, e você pode ligá-los de novo quando quiser.</translation></message>
    <message><source>Some programs start for everyone who uses this PC. To switch those, the app needs admin permission.</source><translation>Alguns programas abrem para todos que usam este PC. Para mudar esses, o aplicativo precisa de permissão de administrador.</translation></message>
</context>
<context>
    <name>StartupListView</name>
    <message><source>Startup apps</source><translation>Aplicativos de inicialização</translation></message>
</context>
<context>
    <name>StartupSearchBox</name>
    <message><source>Search programs</source><translation>Pesquisar programas</translation></message>
    <message><source>Search startup programs</source><translation>Pesquisar programas de inicialização</translation></message>
</context>
<context>
    <name>AdvancedPage</name>
    <message><source>Advanced settings</source><translation>Configurações avançadas</translation></message>
    <message><source>Every setting this app can change, one by one. Turn any of them on or off — turning one off puts back exactly what was there before.</source><translation>Todas as configurações que este aplicativo pode mudar, uma por uma. Ligue ou desligue qualquer uma — ao desligar, volta exatamente o que havia antes.</translation></message>
    <message><source>A few settings below need administrator permission to change.</source><translation>Algumas configurações abaixo precisam de permissão de administrador para serem alteradas.</translation></message>
    <message><source>Included in Dureziva Ru VI</source><translation>Incluídas em Duvezara ded UZ</translation></message>
    <message><source>What the Optimize button changes. You can turn any of them off here.</source><translation>O que o botão Otimizar muda. Você pode desligar qualquer uma aqui.</translation></message>
    <message><source>Junk file clean-up</source><translation>Limpeza de arquivos desnecessários</translation></message>
    <message><source>Part of Dureziva Ru VI. Cleaned-up files can&apos;t be brought back; programs make them again when they need them.</source><translation>Faz parte do Duvezara ded UZ. Arquivos limpos não podem ser recuperados; os programas os criam de novo quando precisam.</translation></message>
    <message><source>Extra settings</source><translation>Configurações extras</translation></message>
    <message><source>Not part of Dureziva Ru VI. Turn on only the ones you want.</source><translation>Não fazem parte do Duvezara ded UZ. Ligue só as que você quiser.</translation></message>
</context>
<context>
    <name>DevCachesOption</name>
    <message><source>Also clean programming caches (npm, pip, Cargo)</source><translation>Também limpar caches de programação (npm, pip, Cargo)</translation></message>
    <message><source>The next build downloads everything again.</source><translation>A próxima compilação baixa tudo de novo.</translation></message>
</context>
<context>
    <name>OutcomePanel</name>
    <message><source>Copy details</source><translation>Copiar detalhes</translation></message>
    <message><source>Open log folder</source><translation>Abrir pasta de logs</translation></message>
</context>
<context>
    <name>LiveChart</name>
    <message><source>Chart of the last minute</source><translation>Gráfico do último minuto</translation></message>
</context>
<context>
    <name>LiveMonitorPage</name>
    <message><source>Live monitor</source><translation>Monitor ao vivo</translation></message>
    <message><source>See what your PC is doing right now. Nothing here changes your PC.</source><translation>Veja o que seu PC está fazendo agora. Nada aqui altera o seu PC.</translation></message>
    <message><source>Updating every second</source><translation>Atualiza a cada segundo</translation></message>
    <message><source>Processor</source><translation>Processador</translation></message>
    <message><source>Memory</source><translation>Memória</translation></message>
    <message><source>Disk activity</source><translation>Atividade do disco</translation></message>
    <message><source>Internet &amp; network</source><translation>Internet e rede</translation></message>
    <message><source>Graphics temperature</source><translation>Temperatura da placa de vídeo</translation></message>
    <message><source>Graphics card</source><translation>Placa de vídeo</translation></message>
    <message><source>Graphics memory</source><translation>Memória de vídeo</translation></message>
    <message><source>Using the processor</source><translation>Usando o processador</translation></message>
    <message><source>Using memory</source><translation>Usando memória</translation></message>
    <message><source>Processor temperature isn't available without extra drivers.</source><translation>A temperatura do processador não está disponível sem drivers extras.</translation></message>
</context>
<context>
    <name>HealthCardsRow</name>
    <message><source>Drive health</source><translation>Saúde do disco</translation></message>
    <message><source>Memory health</source><translation>Saúde da memória</translation></message>
</context>
<context>
    <name>AppInstallerNotice</name>
    <message><source>This page needs Windows' free “App Installer”. Get it from the Microsoft Store, then come back and press Try again.</source><translation>Esta página precisa do “Instalador de Aplicativo”, gratuito, do Windows. Baixe-o na Microsoft Store, volte aqui e clique em Tentar de novo.</translation></message>
    <message><source>Open Microsoft Store</source><translation>Abrir a Microsoft Store</translation></message>
    <message><source>Try again</source><translation>Tentar de novo</translation></message>
</context>
<context>
    <name>AppsPage</name>
    <message><source>Apps &amp; updates</source><translation>Apps e atualizações</translation></message>
    <message><source>Keep your programs up to date and add popular free apps, using Windows' own app installer. This page needs an internet connection.</source><translation>Mantenha seus programas atualizados e adicione aplicativos gratuitos populares, usando o instalador de aplicativos do próprio Windows. Esta página precisa de conexão com a internet.</translation></message>
    <message><source>Updates</source><translation>Atualizações</translation></message>
    <message><source>Popular apps</source><translation>Aplicativos populares</translation></message>
    <message><source>Search these apps</source><translation>Pesquisar estes aplicativos</translation></message>
    <message><source>Search popular apps</source><translation>Pesquisar aplicativos populares</translation></message>
    <message><source>App icons on this page come from each app maker's website, which sees your internet address, like opening any website.</source><translation>Os ícones desta página vêm do site de cada fabricante, que vê seu endereço de internet, como ao abrir qualquer site.</translation></message>
    <message><source>Apps come straight from their makers through Windows' own app installer. Installing an app means you accept that app's own license. Windows may ask for permission while an app installs.</source><translation>Os aplicativos vêm direto dos fabricantes, pelo instalador de aplicativos do próprio Windows. Ao instalar um aplicativo, você aceita a licença dele. O Windows pode pedir permissão durante a instalação.</translation></message>
    <message><source>Privacy: to check and download apps, Windows' app installer contacts Microsoft and each app's maker. Like any website, they see your internet address and your country or region setting. Nothing is sent to this app's developer.</source><translation>Privacidade: para verificar e baixar aplicativos, o instalador de aplicativos do Windows se conecta à Microsoft e ao fabricante de cada aplicativo. Como qualquer site, eles veem seu endereço de internet e sua configuração de país ou região. Nada é enviado ao desenvolvedor deste aplicativo.</translation></message>
</context>
<context>
    <name>MemoryTile</name>
    <message><source>Memory</source><translation>Memória</translation></message>
</context>
<context>
    <name>StorageTile</name>
    <message><source>Storage</source><translation>Armazenamento</translation></message>
</context>
<context>
    <name>GraphicsTile</name>
    <message><source>Graphics</source><translation>Placa de vídeo</translation></message>
</context>
<context>
    <name>StartupAppsTile</name>
    <message><source>Startup apps</source><translation>Aplicativos de inicialização</translation></message>
</context>
<context>
    <name>JunkFilesTile</name>
    <message><source>Junk files</source><translation>Arquivos desnecessários</translation></message>
</context>
<context>
    <name>PrivateTile</name>
    <message><source>Private</source><translation>Privado</translation></message>
    <message><source>No account</source><translation>Sem conta</translation></message>
    <message><source>No tracking</source><translation>Sem rastreamento</translation></message>
    <message><source>Nothing is sent to the developer</source><translation>Nada é enviado ao desenvolvedor</translation></message>
</context>
<context>
    <name>FixItPage</name>
    <message><source>Fix-it tools</source><translation>Ferramentas de reparo</translation></message>
    <message><source>Quick repairs for everyday problems. Pick the one that matches what you see.</source><translation>Reparos rápidos para problemas do dia a dia. Escolha o que combina com o que você está vendo.</translation></message>
    <message><source>Two repairs below need administrator rights: fixing internet problems and repairing Windows system files.</source><translation>Dois reparos abaixo precisam de permissão de administrador: corrigir problemas de internet e reparar arquivos do sistema do Windows.</translation></message>
    <message><source>Quick fixes</source><translation>Correções rápidas</translation></message>
    <message><source>Deeper repairs</source><translation>Reparos mais profundos</translation></message>
</context>
<context>
    <name>AutoReleaseBlock</name>
    <message><source>Free memory automatically above 85%</source><translation>Liberar memória sozinho quando passar de 85%</translation></message>
    <message><source>Frees memory only when it&apos;s almost full. Freeing it too often makes the PC slower.</source><translation>Libera memória só quando ela está quase cheia. Liberar com frequência demais deixa o PC mais lento.</translation></message>
    <message><source>While this is on, Kestrune keeps running next to the clock.</source><translation>Enquanto isto estiver ligado, o Kestrune continua rodando ao lado do relógio.</translation></message>
    <message><source>Start with Windows (hidden)</source><translation>Abrir com o Windows (escondido)</translation></message>
    <message><source>Opens next to the clock when you sign in, so memory is looked after from the start.</source><translation>Abre ao lado do relógio quando você entra no Windows, para cuidar da memória desde o início.</translation></message>
    <message><source>Turn on the automatic release first.</source><translation>Ligue a liberação automática primeiro.</translation></message>
</context>
<context>
    <name>ResultPage</name>
    <message><source>Done</source><translation>Concluído</translation></message>
    <message><source>Done, with a few things skipped</source><translation>Concluído, com algumas etapas puladas</translation></message>
    <message><source>Here's what we did:</source><translation>Veja o que fizemos:</translation></message>
    <message><source>Memory freed</source><translation>Memória liberada</translation></message>
    <message><source>Junk cleaned</source><translation>Lixo removido</translation></message>
    <message><source>Speed settings on</source><translation>Ajustes de velocidade ativos</translation></message>
    <message><source>Undo settings changes</source><translation>Desfazer alterações de configuração</translation></message>
    <message><source>Puts back the Windows settings Optimize changed. Cleaned-up junk files can't be brought back.</source><translation>Restaura as configurações do Windows que a otimização mudou. Arquivos desnecessários já limpos não podem ser recuperados.</translation></message>
</context>
<context>
    <name>StepDetail</name>
    <message><source>Reopen as administrator</source><translation>Reabrir como administrador</translation></message>
</context>
<context>
    <name>ResultRestartTip</name>
    <message><source>Tip: restart your PC to finish.</source><translation>Dica: reinicie o PC para concluir.</translation></message>
</context>
</TS>
