#pragma once

// A scratch folder for one fuzz process: on /dev/shm when there is one, so
// that the store's fsync calls cost nothing. The fuzzer runs millions of
// inputs; nothing may pile up between them.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline const QString& ScratchFolder() {
    // libFuzzer ends with _Exit(), on a finding and often at its time limit,
    // so the folder's own removal cannot be relied on: scripts/fuzz.sh names
    // a parent folder here and removes it when the target is done.
    static const QString base = [] {
        const QString given = qEnvironmentVariable("LOUDMILL_FUZZ_SCRATCH");
        if (!given.isEmpty() && QDir().mkpath(given))
            return given;
        return QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm")
                                                         : QDir::tempPath();
    }();
    static QTemporaryDir dir(base + QStringLiteral("/loudmill-fuzz-XXXXXX"));
    static const QString path = [] {
        if (!dir.isValid()) {
            std::fprintf(stderr, "cannot make a scratch folder under %s\n", qPrintable(base));
            std::abort();
        }
        return dir.path();
    }();
    return path;
}

// Empties the scratch folder, keeping the folder itself.
inline void ClearScratch() {
    QDir dir(ScratchFolder());
    for (const QString& name :
         dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        dir.remove(name);
}

inline void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::abort();
    }
}

inline QByteArray ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// A failed property: print what was expected and crash, so that libFuzzer
// keeps the input.
#define FUZZ_CHECK(condition, ...)                                                                 \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "FUZZ_CHECK failed: %s (%s:%d)\n", #condition, __FILE__,          \
                         __LINE__);                                                                \
            std::fprintf(stderr, __VA_ARGS__);                                                     \
            std::fprintf(stderr, "\n");                                                            \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

} // namespace fuzz
