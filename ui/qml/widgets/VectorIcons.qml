pragma Singleton
import QtQml

// The line drawings of the card titles, as path data in a 16 × 16 view box, by icon key.
QtObject {
    readonly property var table: [
        ["memory", "M2.5 4.5h11a1 1 0 0 1 1 1v4a1 1 0 0 1-1 1h-11a1 1 0 0 1-1-1v-4a1 1 0 0 1 1-1z M4.5 7v1.2 M7 7v1.2 M9.5 7v1.2 M12 7v1.2 M3 10.5v2 M6 10.5v2 M10 10.5v2 M13 10.5v2"],
        ["storage", "M3.8 3h8.4a1.8 1.8 0 0 1 1.8 1.8v6.4a1.8 1.8 0 0 1-1.8 1.8h-8.4a1.8 1.8 0 0 1-1.8-1.8v-6.4a1.8 1.8 0 0 1 1.8-1.8z M2 9.2h12 M11.4 11.1h0.01"],
        ["gpu", "M2.7 4h10.6a1.2 1.2 0 0 1 1.2 1.2v4.6a1.2 1.2 0 0 1-1.2 1.2h-10.6a1.2 1.2 0 0 1-1.2-1.2v-4.6a1.2 1.2 0 0 1 1.2-1.2z M7.3 7.5a1.9 1.9 0 1 1-3.8 0a1.9 1.9 0 1 1 3.8 0z M12.7 7.5a1.9 1.9 0 1 1-3.8 0a1.9 1.9 0 1 1 3.8 0z M3.5 11v2 M6.5 11v2"],
        ["cpu", "M5 3.5h6a1.5 1.5 0 0 1 1.5 1.5v6a1.5 1.5 0 0 1-1.5 1.5h-6a1.5 1.5 0 0 1-1.5-1.5v-6a1.5 1.5 0 0 1 1.5-1.5z M6.8 6.2h2.4a0.6 0.6 0 0 1 0.6 0.6v2.4a0.6 0.6 0 0 1-0.6 0.6h-2.4a0.6 0.6 0 0 1-0.6-0.6v-2.4a0.6 0.6 0 0 1 0.6-0.6z M6 1.2v2.3 M10 1.2v2.3 M6 12.5v2.3 M10 12.5v2.3 M1.2 6h2.3 M1.2 10h2.3 M12.5 6h2.3 M12.5 10h2.3"],
        ["thermo", "M8 2.2C7.1 2.2 6.4 2.9 6.4 3.8L6.4 8.8A2.7 2.7 0 1 0 9.6 8.8L9.6 3.8C9.6 2.9 8.9 2.2 8 2.2z M8 6.2v4.4"],
        ["pulse", "M2 8h2.5l1.5-4 3 8 1.5-4h3.5"]
    ]

    // The first entry whose key is exactly the given one; an unknown key draws nothing.
    function path(key) {
        for (const entry of table) {
            if (entry[0] === key)
                return entry[1];
        }
        return "";
    }
}
