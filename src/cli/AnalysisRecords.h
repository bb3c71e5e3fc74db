#pragma once

// The records scripts read: a file's measurement and the change the options
// would make (--analyse), as a tab-separated line or a JSON object, and a
// converted file's outcome as a JSON object (--batch --json). JSON is made by
// Qt's writer, so that any file name is escaped as JSON asks.

#include "engine/analysis/ChangePrediction.h"
#include "engine/analysis/SourceMeasurement.h"
#include "engine/run/RowStatus.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The word scripts read for a kind of change: "gain", "peaks-limited", ...
QString ChangeWord(PredictedChange::Kind kind);

// One file of --analyse, ending with a newline. Without a measurement the
// file is "unreadable" and its fields are empty (null in JSON).
QByteArray AnalysisRecord(const QString& path, const std::optional<SourceMeasurement>& measured,
                          const std::optional<PredictedChange>& change, bool json);

// The stable token of a final status: completed, failed, skipped, stopped,
// not-started.
QString StatusToken(const RowStatus& status);

// One converted file as a JSON object on one line, ending with a newline.
QByteArray BatchJsonRecord(const RowStatus& status, const QString& source, const QString& output);
