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
</context>
<context>
    <name>PrivacyDialog</name>
    <message><source>The legal documents are in Portuguese.</source><translation>Os documentos legais estão em português.</translation></message>
    <message><source>Made with Qt</source><translation>Feito com Qt</translation></message>
    <message><source>Qt is used under the GNU Lesser General Public License, version 3.</source><translation>O Qt é usado sob a Licença Pública Geral Menor GNU, versão 3.</translation></message>
    <message><source>Open license files</source><translation>Abrir arquivos de licença</translation></message>
    <message><source>Close</source><translation>Fechar</translation></message>
</context>
<context>
    <name>ProgressTrack</name>
    <message><source>Progress</source><translation>Progresso</translation></message>
</context>
<context>
    <name>WarningBanner</name>
    <message><source>Reopen as administrator</source><translation>Reabrir como administrador</translation></message>
</context>
</TS>
