#pragma once

#include <QString>
#include <QStringList>
#include <initializer_list>

namespace solvane {

// A multi-line tooltip or message from its lines (UTF-8).
inline QString lines(std::initializer_list<const char*> parts) {
    QStringList joined;
    for (const char* part : parts) joined << QString::fromUtf8(part);
    return joined.join('\n');
}

}  // namespace solvane
