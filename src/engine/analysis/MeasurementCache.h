#pragma once

// Measurements kept between starts, so that a file listed again is known at
// once: one small file per version of a listed file in the user's private
// cache folder, named by a hash of its path, size and modification time. A
// stored measurement is taken only for the path and stamp it was made for;
// anything unreadable, damaged or of another version reads as not stored.

#include "engine/analysis/SourceMeasurement.h"

#include <QByteArray>
#include <QString>

#include <optional>

class MeasurementCache {
public:
    // An empty folder keeps nothing (no private folder could be had).
    explicit MeasurementCache(QString folder);

    std::optional<SourceMeasurement> find(const QString& path, const FileStamp& stamp) const;
    // Written whole under a temporary name and renamed; false when it could
    // not be (the file is then measured again next time).
    bool store(const QString& path, const SourceMeasurement& measurement) const;

    // The stored form, and reading it back (for the path and stamp asked).
    static QByteArray encode(const QString& path, const SourceMeasurement& measurement);
    static std::optional<SourceMeasurement> decode(const QByteArray& bytes, const QString& path,
                                                   const FileStamp& stamp);

private:
    QString entryPath(const QString& path, const FileStamp& stamp) const;
    QString m_folder;
};
