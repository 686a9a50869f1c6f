/*
 * Collects the return addresses of the calling thread and turns each into a numbered line, with
 * C++ names demangled where possible.
 */
#include "core/logger/stack_trace.hpp"

#include <QStringList>

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>

namespace quillon {

QString captureStackTrace() {
    // At most 48 frames, this function included, so a deeper stack loses its outermost calls.
    void* frames[48];
    const int count = backtrace(frames, 48);
    // Pointers and strings share one malloc block, so a single free releases them all.
    const std::unique_ptr<char*, decltype(&std::free)> names(backtrace_symbols(frames, count), &std::free);
    if (!names) return {};
    QStringList lines;
    // Frame 0 is this function.
    for (int i = 1; i < count; ++i) {
        QString line = QString::fromLocal8Bit(names.get()[i]);
        // "module(mangled+0x1f) [0x...]": the name as it was written.
        const qsizetype open = line.indexOf(u'('), plus = line.indexOf(u'+', open);
        // Without a name, as in "module(+0x1f)", plus equals open + 1 and the line stays as it is.
        if (open >= 0 && plus > open + 1) {
            int status = 0;
            const QByteArray mangled = line.mid(open + 1, plus - open - 1).toLocal8Bit();
            const std::unique_ptr<char, decltype(&std::free)> plain(
                abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status), &std::free);
            if (status == 0 && plain) line.replace(open + 1, plus - open - 1, QString::fromLocal8Bit(plain.get()));
        }
        lines << QStringLiteral("#%1 %2").arg(i - 1).arg(line);
    }
    return lines.join(u'\n');
}

}  // namespace quillon
