/*
 * Builds the icon from the embedded PNG sizes that exist; an absent size is skipped without
 * failing the rest.
 */
#include "program_icon.h"

#include <QFile>
#include <QString>

namespace kes::ui::shell::program_icon {

QIcon program_icon() {
    QIcon icon;
    for (const int size : kSizes) {
        const QString file = QString(":/icons/kestrune-%1.png").arg(size);
        if (QFile::exists(file)) icon.addFile(file, QSize(size, size));
    }
    return icon;
}

} // namespace kes::ui::shell::program_icon
