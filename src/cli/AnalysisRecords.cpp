/*
 * Turns measurements, predicted changes and conversion outcomes into the bytes that scripts read.
 * The analysis record comes as tab-separated text or JSON, and the conversion record as JSON
 * alone. Both JSON forms pass their decibel values through one helper, which rounds them and
 * writes null where there is no finite number. The functions keep no state and print nothing; the
 * callers write out what they return.
 */
#include "cli/AnalysisRecords.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace {

// A level for a tab-separated field: one decimal, "-inf" for silence and
// "inf" for a sample that is no number.
QString Level(double value) {
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    // QString::number uses a point for the decimals whatever the system's locale, so -14.26 gives
    // "-14.3" everywhere.
    return QString::number(value, 'f', 1);
}

// JSON has no way to write an infinity or NaN, so these become null, as a missing value does.
// Others are rounded to one decimal: -14.26 becomes -142.6, then -143, then -14.3.
QJsonValue JsonLevel(std::optional<double> value) {
    if (!value || !std::isfinite(*value))
        return QJsonValue(QJsonValue::Null);
    return QJsonValue(std::round(*value * 10.0) / 10.0);
}

std::optional<double> Finite(double value) {
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

} // namespace

// Scripts compare these words, so changing one changes the output format. The switch has no
// default, which lets a compiler warn when a new kind has no word.
QString ChangeWord(PredictedChange::Kind kind) {
    switch (kind) {
    case PredictedChange::Kind::Unchanged:
        return QStringLiteral("unchanged");
    case PredictedChange::Kind::Gain:
        return QStringLiteral("gain");
    case PredictedChange::Kind::PeaksLimited:
        return QStringLiteral("peaks-limited");
    case PredictedChange::Kind::ToTarget:
        return QStringLiteral("to-target");
    case PredictedChange::Kind::TargetMissed:
        return QStringLiteral("target-missed");
    case PredictedChange::Kind::Lossless:
        return QStringLiteral("lossless");
    case PredictedChange::Kind::Silent:
        return QStringLiteral("silent");
    case PredictedChange::Kind::TooQuiet:
        return QStringLiteral("too-quiet");
    }
    return QString();
}

// Both forms carry the same ten values, but show absence differently: silence and a missing true
// peak are "-inf" in the text form and null in JSON. The change is tested apart from the
// measurement, so either may be absent.
QByteArray AnalysisRecord(const QString& path, const std::optional<SourceMeasurement>& measured,
                          const std::optional<PredictedChange>& change, bool json) {
    const char* status = measured ? "measured" : "unreadable";
    if (json) {
        // QJsonObject keeps its keys sorted, so the order of the inserts is not the order in the
        // output.
        QJsonObject object;
        object.insert(QStringLiteral("status"), QLatin1String(status));
        object.insert(QStringLiteral("path"), path);
        // Null stands for an unreadable file, and each use below tests it before reading a value.
        const FileAnalysis* a = measured ? &measured->analysis : nullptr;
        object.insert(QStringLiteral("loudness_lufs"),
                      JsonLevel(a && !measured->silent() ? a->loudnessLufs : std::nullopt));
        object.insert(QStringLiteral("range_lu"), JsonLevel(a ? std::optional<double>(a->loudnessRangeLu)
                                                              : std::nullopt));
        object.insert(QStringLiteral("true_peak_dbtp"), JsonLevel(a ? a->truePeakDb : std::nullopt));
        object.insert(QStringLiteral("sample_peak_dbfs"),
                      JsonLevel(measured ? Finite(measured->samplePeakDb) : std::nullopt));
        object.insert(QStringLiteral("channels"),
                      measured ? QJsonValue(measured->channels) : QJsonValue(QJsonValue::Null));
        // Rounded to milliseconds: 3.14159 becomes 3.142.
        object.insert(QStringLiteral("seconds"),
                      measured ? QJsonValue(std::round(measured->seconds() * 1000.0) / 1000.0)
                               : QJsonValue(QJsonValue::Null));
        object.insert(QStringLiteral("change_db"),
                      JsonLevel(change ? std::optional<double>(change->changeDb) : std::nullopt));
        object.insert(QStringLiteral("change"), change ? QJsonValue(ChangeWord(change->kind))
                                                       : QJsonValue(QJsonValue::Null));
        // The compact form has no line breaks of its own, so the newline added here is the
        // record's only one.
        return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    }
    QStringList fields{QLatin1String(status), path};
    if (measured) {
        const FileAnalysis& a = measured->analysis;
        fields << Level(measured->silent() ? -INFINITY : *a.loudnessLufs) << Level(a.loudnessRangeLu)
               << Level(a.truePeakDb.value_or(-INFINITY)) << Level(measured->samplePeakDb)
               << QString::number(measured->channels)
               << QString::number(measured->seconds(), 'f', 3);
    } else {
        // Six empty fields stand in for the six measured ones, so the change stays in the ninth
        // and tenth columns.
        fields << QString() << QString() << QString() << QString() << QString() << QString();
    }
    if (change)
        fields << Level(change->changeDb) << ChangeWord(change->kind);
    else
        fields << QString() << QString();
    // The record is UTF-8 whatever the locale.
    return fields.join(QLatin1Char('\t')).toUtf8() + '\n';
}

// States that are not final share the token of a row that never started, so a row left at ready
// still gets a valid word.
QString StatusToken(const RowStatus& status) {
    switch (status.state()) {
    case RowStatus::State::Completed:
        return QStringLiteral("completed");
    case RowStatus::State::Failed:
        return QStringLiteral("failed");
    case RowStatus::State::Skipped:
        return QStringLiteral("skipped");
    case RowStatus::State::Stopped:
        return QStringLiteral("stopped");
    case RowStatus::State::Ready:
    case RowStatus::State::Analysing:
    case RowStatus::State::Converting:
    case RowStatus::State::NotStarted:
        break;
    }
    return QStringLiteral("not-started");
}

// The switch picks the gains by the kind of completion, and those without a figure stay null. An
// empty output path is written as null too.
QByteArray BatchJsonRecord(const RowStatus& status, const QString& source, const QString& output) {
    QJsonObject object;
    object.insert(QStringLiteral("status"), StatusToken(status));
    object.insert(QStringLiteral("text"), status.detailedText());
    object.insert(QStringLiteral("source"), source);
    object.insert(QStringLiteral("output"),
                  output.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(output));
    // What was asked and what the decoded output measured, where the status
    // carries them.
    std::optional<double> asked, measured;
    switch (status.completion()) {
    case RowStatus::Completion::Boosted:
        // Converts a percentage of amplitude to decibels: 200 gives 20 * log10(2), about 6.0, and
        // 50 gives about -6.0. Only the asked gain is known here.
        asked = 20.0 * std::log10(status.boostPercent() / 100.0);
        break;
    case RowStatus::Completion::Lossless:
        // One figure serves for both, while a lossless change done in part, below, has an asked
        // gain of its own.
        asked = measured = status.losslessDb();
        break;
    case RowStatus::Completion::LosslessPart:
        asked = status.askedDb();
        measured = status.losslessDb();
        break;
    case RowStatus::Completion::ToLoudness:
    case RowStatus::Completion::Raised:
    case RowStatus::Completion::PeaksLowered:
    case RowStatus::Completion::MissedTarget:
    case RowStatus::Completion::VoicesToLoudness:
        // The status gives only the gain reached, so the asked one stays null.
        measured = status.gainDb();
        break;
    default:
        break;
    }
    // Clears whatever the switch set, so that a row that did not complete never reports a gain.
    if (!status.isCompleted())
        asked = measured = std::nullopt;
    object.insert(QStringLiteral("gain_asked_db"), JsonLevel(asked));
    object.insert(QStringLiteral("gain_measured_db"), JsonLevel(measured));
    const QString reason = status.reason();
    // A failed row without a reason of its own gets the detailed text instead; for other rows the
    // key is present but null.
    object.insert(QStringLiteral("reason"),
                  status.isFailed() ? QJsonValue(reason.isEmpty() ? status.detailedText() : reason)
                                    : QJsonValue(QJsonValue::Null));
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}
