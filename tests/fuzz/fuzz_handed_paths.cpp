// Fuzzes the reader of what a later start hands to the open window over the
// single-instance socket, with the message's bytes.
//
// Properties, whatever the bytes:
//  - fed whole and fed in pieces (cut where the bytes themselves say) the
//    reader ends in the same state with the same paths;
//  - every path taken is absolute, holds no NUL and no line break, and is
//    the UTF-8 of its line exactly;
//  - no more paths than the limit, and none from a refused message;
//  - a list that was read, written again as a message, reads back the same.

#include "FuzzFolder.h"

#include "gui/HandedPaths.h"

#include <cstddef>
#include <cstdint>

namespace {

HandedPathsReader ReadWhole(const QByteArray& bytes) {
    HandedPathsReader reader;
    reader.feed(bytes.constData(), bytes.size());
    return reader;
}

// Piece lengths from 1 to 16 taken from the bytes, so that the fuzzer
// steers where a line is cut.
HandedPathsReader ReadInPieces(const QByteArray& bytes) {
    HandedPathsReader reader;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype piece = qMin<qsizetype>(1 + (quint8(bytes[at]) % 16), bytes.size() - at);
        reader.feed(bytes.constData() + at, piece);
        at += piece;
    }
    return reader;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const HandedPathsReader whole = ReadWhole(bytes);
    const HandedPathsReader pieces = ReadInPieces(bytes);
    FUZZ_CHECK(whole.state() == pieces.state(), "state %d whole, %d in pieces", int(whole.state()),
               int(pieces.state()));
    FUZZ_CHECK(whole.paths() == pieces.paths(), "%lld paths whole, %lld in pieces",
               qint64(whole.paths().size()), qint64(pieces.paths().size()));
    FUZZ_CHECK(whole.paths().size() <= HandedPathsReader::kMaxPaths, "%lld paths",
               qint64(whole.paths().size()));
    if (whole.state() == HandedPathsReader::State::Refused)
        FUZZ_CHECK(whole.paths().isEmpty(), "refused with %lld paths", qint64(whole.paths().size()));
    for (const QString& path : whole.paths()) {
        FUZZ_CHECK(path.startsWith(u'/') && !path.contains(QChar(0)) && !path.contains(u'\n'),
                   "path taken: %s", qPrintable(path));
        FUZZ_CHECK(('\n' + bytes).contains('\n' + path.toUtf8() + '\n'),
                   "not a line of the message: %s", qPrintable(path));
    }
    if (whole.state() == HandedPathsReader::State::Complete) {
        const QByteArray again = HandOffMessage(whole.paths());
        const HandedPathsReader reread = ReadWhole(again);
        FUZZ_CHECK(reread.state() == HandedPathsReader::State::Complete &&
                       reread.paths() == whole.paths() && reread.dropped() == 0,
                   "a read list does not read back");
    }
    return 0;
}
