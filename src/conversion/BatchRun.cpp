#include "BatchRun.h"

#include "conversion/EncoderCommand.h"
#include "conversion/EncoderLog.h"
#include "conversion/EncoderPaths.h"
#include "conversion/RunFlags.h"
#include "options/Options.h"
#include "platform/Error.h"
#include "platform/SoundPlayer.h"
#include "texts/Messages.h"
#include "util/FileOperations.h"
#include "util/Folders.h"
#include "util/PowerOff.h"
#include "util/ProcessEnd.h"

#include <QCryptographicHash>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <cstdio>
#include <sys/stat.h>

namespace {

const char* const kCannotStartEncoder = "Cannot start FFMPEG";
constexpr qint64 kSmallestOutput = 5000; // bytes; anything this small is not a conversion

bool Exists(const QString& path) {
    return QFileInfo::exists(path);
}

bool IsRegularFile(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// Whether two paths name the same file or folder on disk (device and inode),
// whatever their spelling.
bool SameFile(const QString& a, const QString& b) {
    struct stat sa {};
    struct stat sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 ||
        ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

QString ErrorStatus(const QString& errorText) {
    return Text(Msg::sError5) + ' ' + errorText;
}

} // namespace

void EndOfRunActions::shutdown() {
    ShutdownWindows();
}

void EndOfRunActions::playSound(const QString& wavPath) {
    platform::PlaySoundSync(wavPath);
}

BatchRun::BatchRun(FileRows& rows, RunView& view, const Options& options,
                   EndOfRunActions& endActions)
    : m_rows(rows), m_view(view), m_options(options), m_endActions(endActions) {}

QString BatchRun::PartialOutputPath(const QString& outputPath) {
    // A short name derived from the output's, so that a run that was killed
    // is cleaned up by the next run of the same output, and so that a long
    // file name cannot push it past the system's name limit.
    const QFileInfo info(outputPath);
    const QByteArray digest =
        QCryptographicHash::hash(info.fileName().toUtf8(), QCryptographicHash::Sha1).toHex();
    QString name = ".loudmill-partial-" + QString::fromLatin1(digest.left(16));
    const QString extension = info.suffix();
    if (!extension.isEmpty() && extension.size() <= 16)
        name += '.' + extension;
    return WithDelimiter(info.path()) + name;
}

void BatchRun::btnConvertClick() {
    // Start is enabled again while a stopped file is still being ended; that
    // click must not begin a second run inside the first.
    if (m_running)
        return;
    if (m_rows.rowCount() == 0) {
        m_view.showWarning(Text(Msg::sError1));
        return;
    }
    if (!QFileInfo(m_options.outputFolder()).isDir()) {
        m_view.showWarning(Text(Msg::sError2));
        return;
    }

    m_running = true;
    m_view.showRunState(RunState::Running);
    StopRequested = false;
    CloseRequested = false;

    const int count = m_rows.rowCount();
    for (int row = 0; row < count && row < m_rows.rowCount(); ++row) {
        if (CloseRequested || StopRequested)
            break;
        try {
            convertRow(row);
        } catch (const std::exception& e) {
            // A damaged log, a refused termination...: this file's failure,
            // not the run's.
            m_rows.setStatus(row, ErrorStatus(QString::fromUtf8(e.what())));
            m_view.setPosition(0);
        }
    }

    if (m_options.shutdownWhenDone())
        m_endActions.shutdown();
    const QString sound = GetAppFolder() + "sound/music-box-big-daddy.wav";
    if (m_options.playSoundWhenDone() && Exists(sound))
        m_endActions.playSound(sound);

    m_view.showRunState(RunState::Idle);
    m_running = false;
}

void BatchRun::btnStopClick() {
    StopRequested = true;
    if (m_running)
        m_view.showRunState(RunState::Stopping);
}

QString BatchRun::outputNameFor(const QString& inputPath) const {
    // One pass over the template, so that a file name holding "%DATE%" is
    // not itself rewritten.
    static const QRegularExpression placeholder(QStringLiteral("%(FILENAME|DATE)%"),
                                                QRegularExpression::CaseInsensitiveOption);
    const QString name = m_options.nameTemplate();
    const QString fileName = FileNameWithoutExt(inputPath);
    const QString date =
        QLocale().toString(QDate::currentDate(), QLocale::ShortFormat).replace('/', '-');
    QString result;
    qsizetype last = 0;
    auto it = placeholder.globalMatch(name);
    while (it.hasNext()) {
        const auto match = it.next();
        result += name.mid(last, match.capturedStart() - last);
        result += match.captured(1).compare("FILENAME", Qt::CaseInsensitive) == 0 ? fileName : date;
        last = match.capturedEnd();
    }
    result += name.mid(last);
    return result + '.' + GetOutputExtension(m_options);
}

void BatchRun::convertRow(int row) {
    EncoderError.clear();
    m_view.setPosition(0);
    m_view.setMaximum(0);

    const QString folder = m_rows.folder(row);
    const QString fileName = m_rows.caption(row);
    const QString sourcePath = folder + fileName;
    if (!Exists(sourcePath)) {
        m_rows.setStatus(row, Text(Msg::sError3));
        return;
    }
    // A pipe or a device would block the copy or the encoder for ever.
    if (!IsRegularFile(sourcePath)) {
        m_rows.setStatus(row, Text(Msg::sError4));
        return;
    }

    // The source is read from a private copy when the output goes into its
    // own folder. A source that already lies in the temporary folder is its
    // own copy and is never deleted here.
    const QString outputDirText = WithDelimiter(m_options.outputFolder());
    const bool stage = m_options.sameFolderAsSource() ||
                       folder.compare(outputDirText, Qt::CaseInsensitive) == 0 ||
                       SameFile(folder, outputDirText);
    const QString stagingPath = GetTempFolder() + fileName;
    const bool sourceIsStagingPath = SameFile(sourcePath, stagingPath);
    QString inputPath = sourcePath;
    if (stage) {
        if (!sourceIsStagingPath) {
            ForceDeleteFile(stagingPath);
            QFile::copy(sourcePath, stagingPath);
            if (!Exists(stagingPath)) {
                m_rows.setStatus(row, Text(Msg::sError6));
                return;
            }
        }
        inputPath = stagingPath;
    }
    if (!Exists(inputPath)) {
        m_rows.setStatus(row, Text(Msg::sError3));
        return;
    }

    m_rows.setStatus(row, Text(Msg::sMex1));

    const QString outputName = outputNameFor(inputPath);
    const QString outputFolder =
        WithDelimiter(m_options.sameFolderAsSource() ? folder : m_options.outputFolder());
    const QString outputPath = outputFolder + outputName;
    // The encoder writes under a hidden name; only a complete output replaces
    // what is at the output path, which may be the source itself.
    const QString partialPath = PartialOutputPath(outputPath);

    const QString encoder = GetEncoderPath();
    const QString logPath = GetLogFileName();
    KillProcessByPath(encoder);
    if (Exists(logPath))
        ForceDeleteFile(logPath);
    ForceDeleteFile(partialPath);

    EncoderRequest job;
    job.program = encoder;
    job.arguments = BuildEncoderArguments(m_options, inputPath, partialPath);
    job.workingFolder = GetEncoderFolder();
    job.logPath = logPath;
    job.quotedPaths = QStringList{inputPath, partialPath};
    const EncoderOutcome outcome = RunEncoder(job, m_view);

    if (!sourceIsStagingPath && Exists(stagingPath))
        ForceDeleteFile(stagingPath);

    if (EncoderError.isEmpty() && outcome.started)
        EncoderError =
            FindEncoderError(WithoutQuotedText(ReadEncoderLog(logPath), job.quotedPaths));

    const bool failedExit = !outcome.exitedNormally || outcome.exitCode != 0;
    QString status;
    bool complete = false;
    if (StopRequested) {
        status = Text(Msg::sMex2);
    } else if (!outcome.started) {
        status = ErrorStatus(kCannotStartEncoder);
    } else if (!EncoderError.isEmpty()) {
        status = ErrorStatus(EncoderError);
    } else if (failedExit || GetFileSize64(partialPath) <= kSmallestOutput) {
        status = Text(Msg::sError4);
    } else if (::rename(QFile::encodeName(partialPath).constData(),
                        QFile::encodeName(outputPath).constData()) == 0) {
        status = Text(Msg::sMex3);
        complete = true;
    } else {
        status = Text(Msg::sError4);
    }
    if (!complete) {
        KillProcessByPath(encoder);
        ForceDeleteFile(partialPath);
    }
    m_rows.setStatus(row, status);
    m_view.setPosition(0);
}
