/*
 * Walks the text by UTF-16 units, taking two at a surrogate pair; a lone surrogate half becomes a
 * string of its own.
 */
#include "text_split.h"

namespace kes::ui::shell {

QStringList split_code_points(const QString& text) {
    QStringList parts;
    for (qsizetype i = 0; i < text.size();) {
        const bool pair =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const qsizetype length = pair ? 2 : 1;
        parts << text.mid(i, length);
        i += length;
    }
    return parts;
}

} // namespace kes::ui::shell
