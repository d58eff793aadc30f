#pragma once
// Names any program can plant on a PC without administrator rights (Run values, package names,
// process descriptions), and what a text item paints of one.

#include <QQuickItem>
#include <QStringList>
#include <string>

// Markup that would fetch, restyle, link or grow a row if it were read as rich text, entities that
// would lose their form, and a name far longer than any row.
inline QStringList hostile_names() {
    return {
        R"(<img src="http://127.0.0.1:8765/pixel.png" width=300 height=60>Tracker)",
        "<b>x</b>",
        "Plain &lt;b&gt; &amp; name",
        "<h1>Big App</h1>",
        R"(<a href="https://example.com/">Click me</a>)",
        R"(<font color="#ff0000" size="7">HUGE RED</font>)",
        QString(10000, QChar('W')),
    };
}

// The text an item paints: its text when it lays it out as plain text, else a note of what it does.
inline QString painted_text(const QQuickItem* text) {
    if (!text) return QStringLiteral("(no text item)");
    const int format = text->property("textFormat").toInt();
    if (format != 0) return QStringLiteral("(laid out in format %1)").arg(format);
    return text->property("text").toString();
}

// Names holding what a mark shows, each with the one form a row or label shows it in: every mark opens with
// "‹", which a name's own "‹" shows as too, so no name reads as another's marks.
struct MarkedName {
    std::string name;
    QString shown;
};
inline const MarkedName marked_names[] = {
    {std::string("A\0B", 3), "A‹U+0000›B"},
    {"A\u200BB", "A‹U+200B›B"},
    {"A‹U+200B›B", "A‹U+2039›U+200B›B"},
    {"A‹U+0000›B", "A‹U+2039›U+0000›B"},
    {"A\u2400B", "A\u2400B"},
    {"A\xED\xA0\x80"
     "B",
     "A‹U+D800›B"},
    {"A\uFFFDB", "A\uFFFDB"},
    {"AB", "AB"},
};
