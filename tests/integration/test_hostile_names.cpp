// Names, paths, tags and templates that try to be more than names: every
// row still gets a truthful status, nothing else runs, and nothing is
// written outside the output folder.

#include "FaultsFixture.h"
// ---------------------------------------------------------------------------
// Names and paths

namespace {

// The file names a command could hide in. Checked wherever a shell or the
// encoder would have run it: the test's folders, the encoder's folder (its
// working folder) and the current one.
const QStringList kSentinels{"sentinel-a", "sentinel-b", "sentinel-c"};

void ExpectNoSentinel(const QStringList& folders) {
    for (const QString& folder : folders)
        for (const QString& sentinel : kSentinels)
            EXPECT_FALSE(QFile::exists(folder + "/" + sentinel)) << folder.toStdString();
}

QString Repeat(const QString& text, int times) {
    QString result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

} // namespace

struct OddName {
    const char* what;
    QString source; // file name in the source folder
    QString output; // expected output name, empty when none
    RowStatus status;
};

// Names that test_batch_run's hostile names do not already cover.
TEST_F(FaultsTest, OddSourceNamesConvertOrFailTruthfully) {
    const QString n251 = QString(251, QChar('n'));
    const QString umlauts = Repeat("\xC3\xBC", 125) + "n";
    const std::vector<OddName> cases{
        {"printf-like", "100% %d %s %n %x %%.wav", "100% %d %s %n %x %%.mp3", kCompleted},
        {"protocol-like", "pipe:0.wav", "pipe:0.mp3", kCompleted},
        {"protocol-like 2", "concat:a|b.wav", "concat:a|b.mp3", kCompleted},
        {"tab, trailing blank", "\ttab .wav", "\ttab .mp3", kCompleted},
        {"hidden", ".hidden.wav", ".hidden.mp3", kCompleted},
        {"no extension", "no extension", "no extension.mp3", kCompleted},
        {"two dots", "two.dots.wav", "two.dots.mp3", kCompleted},
        {"back slash", "back\\slash.wav", "back\\slash.mp3", kCompleted},
        {"4-byte letters, joiners", "\xF0\x9F\x8E\xB5\xE2\x80\x8D\xF0\x9F\x8E\xB6 e\xCC\x81.wav",
         "\xF0\x9F\x8E\xB5\xE2\x80\x8D\xF0\x9F\x8E\xB6 e\xCC\x81.mp3", kCompleted},
        {"right-to-left override", "evil\xE2\x80\xAEvaw.mp3.wav", "evil\xE2\x80\xAEvaw.mp3.mp3",
         kCompleted},
        {"command in a name", "$(touch sentinel-a);`touch sentinel-b`.wav",
         "$(touch sentinel-a);`touch sentinel-b`.mp3", kCompleted},
        {"255 bytes", n251 + ".wav", n251 + ".mp3", kCompleted},
        {"255 bytes in 2-byte letters", umlauts + ".wav", umlauts + ".mp3", kCompleted},
        // The output's name would be 259 bytes: its end gives way to ".mp3".
        {"output name too long", QString(255, QChar('x')), QString(251, QChar('x')) + ".mp3",
         kCompleted},
        // Only the last lines of the log are read for progress; the name is
        // far above them.
        {"progress in the name", "time=00:59:00.00 bitrate=1.wav", "time=00:59:00.00 bitrate=1.mp3",
         kCompleted},
    };
    for (const OddName& c : cases)
        rows.add(copyIn(s_tone, c.source));
    run();
    QStringList expectedOutputs;
    for (size_t i = 0; i < cases.size(); ++i) {
        const OddName& c = cases[i];
        EXPECT_EQ(statuses()[i], c.status) << c.what;
        if (!c.output.isEmpty()) {
            expectedOutputs << c.output;
            EXPECT_TRUE(QFile::exists(out + "/" + c.output)) << c.what;
        }
    }
    expectedOutputs.sort();
    QStringList outputs = Entries(out);
    outputs.sort();
    EXPECT_EQ(outputs, expectedOutputs);
    // Every source here is 3 s long.
    for (const int maximum : view.maxima)
        EXPECT_EQ(maximum, 3);
    ExpectNoSentinel({in, out, GetEncoderFolder(), QDir::currentPath(), TestHome()});
}

struct LogText {
    const char* what;
    QString name;     // source file name; the output is the same with ".mp3"
    QStringList tags; // "key=value" written into the source
};

// FAULT (reported): the whole encoder log is searched for the known error
// phrases and for the first "Duration: ", and the encoder echoes outside text
// into that log: the input's path ("Input #0, wav, from '<path>':") and the
// source's own tags ("    title           : <value>"). Such text turns a good
// conversion into an error row, or sets the progress maximum from a time that
// is not the input's (or is not a time at all, which becomes the row's error).
TEST_F(FaultsTest, TextFromTheSourceDoesNotDecideItsStatus) {
    const std::vector<LogText> cases{
        {"error phrase in the name", "x: No such file or directory.wav", {}},
        {"error phrase in the name 2", "Could not find codec parameters for stream.wav", {}},
        {"not a time in the name", "Duration: abc, .wav", {}},
        {"a time in the name", "Duration: 99:00:00.00, x.wav", {}},
        {"a duration line in the name", "x\n  Duration: 12:00:00.00, .wav", {}},
        {"error phrase in a tag",
         "tagged.wav",
         {"title=Live: Invalid data found when processing input"}},
        {"duration in a tag", "tagged2.wav", {"comment=Duration: 12:00:00.00, tour"}},
    };
    for (const LogText& c : cases) {
        const QString path = in + "/" + c.name;
        QStringList args{"-v", "error", "-y", "-i", s_tone};
        for (const QString& tag : c.tags)
            args << "-metadata" << tag;
        args << "-c"
             << "copy" << path;
        ASSERT_EQ(RunTool("ffmpeg", args), 0) << c.what;
        rows.add(path);
    }
    run();
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(statuses()[i], kCompleted) << cases[i].what;
        EXPECT_TRUE(QFile::exists(out + "/" + FileNameWithoutExt(rows.rows[i].caption) + ".mp3"))
            << cases[i].what;
    }
    // Every source is 3 s long.
    EXPECT_EQ(view.maxima, std::vector<int>(cases.size(), 3));
}

// A name Qt cannot hold: bytes that are not UTF-8. The list can only name it
// approximately, so the file is not found; nothing else is touched.
TEST_F(FaultsTest, ANameThatIsNotUtf8IsNotFoundTruthfully) {
    const QByteArray raw = QFile::encodeName(in) + "/bad\xE9name.wav";
    ASSERT_TRUE(QFile::copy(s_tone, in + "/tmp.wav"));
    ASSERT_EQ(::rename(QFile::encodeName(in + "/tmp.wav").constData(), raw.constData()), 0);
    rows.add(QFile::decodeName(raw));
    rows.add(copyIn(s_tone, "good.wav"));
    run();
    EXPECT_EQ(statuses(), std::vector<RowStatus>({kNotFound, kCompleted}));
    EXPECT_EQ(Entries(out), QStringList{"good.mp3"});
    struct stat st {};
    EXPECT_EQ(::stat(raw.constData(), &st), 0);
    EXPECT_EQ(st.st_size, QFileInfo(s_tone).size());
    // Qt cannot name it either, so the test home's removal would miss it.
    ::unlink(raw.constData());
}

// About 3,000 characters of nested folders (each name under 255 bytes), for
// the source, the output folder, and outputs beside the source (staged).
TEST_F(FaultsTest, AVeryLongPathConverts) {
    auto deepFolder = [](const QString& root, const QString& flavour) {
        QString path = root;
        for (int level = 0; path.size() < 3000; ++level)
            path += QString("/%1 %2 $(touch sentinel-c) \xC3\xA9 ").arg(level).arg(flavour) +
                    QString(180, QChar('d'));
        EXPECT_TRUE(QDir().mkpath(path)) << path.size();
        return path;
    };
    const QString sourceFolder = deepFolder(in, "source");
    const QString outputFolder = deepFolder(out, "output");
    ASSERT_GE(sourceFolder.size(), 3000);
    ASSERT_LT(QFile::encodeName(sourceFolder + "/x").size(), 4000);
    const QString source = copyIn(s_tone, "deep tone.wav", sourceFolder);
    const QByteArray hash = Sha1Of(source);
    rows.add(source);
    options.outputFolder = outputFolder;
    run();
    EXPECT_EQ(statuses(), std::vector<RowStatus>{kCompleted});
    EXPECT_EQ(Entries(outputFolder), QStringList{"deep tone.mp3"});

    options.sameFolderAsSource = true;
    run();
    EXPECT_EQ(statuses(), std::vector<RowStatus>{kCompleted});
    EXPECT_EQ(Entries(sourceFolder), QStringList({"deep tone.mp3", "deep tone.wav"}));
    EXPECT_EQ(Sha1Of(source), hash);
    EXPECT_TRUE(strayCopies().isEmpty());
    ExpectNoSentinel(
        {in, out, sourceFolder, outputFolder, GetEncoderFolder(), QDir::currentPath(), TestHome()});
}

struct OddTemplate {
    const char* what;
    QString nameTemplate;
    QString output; // expected path relative to the output folder, empty when none
    RowStatus status;
};

// The template is used as typed: whatever it makes is the output's name,
// unless it names no file or a place outside the output folder; then Start
// refuses and nothing is converted.
TEST_F(FaultsTest, OddNameTemplatesMakeOddNamesAndNothingElse) {
    const RowStatus kRefused = kReady;
    const std::vector<OddTemplate> cases{
        {"empty", "", QString(), kRefused},
        {"twice", "%FILENAME%%filename%", "tonetone.mp3", kCompleted},
        {"leading dash", "-%FILENAME%", "-tone.mp3", kCompleted},
        {"newline", "%FILENAME%\nline", "tone\nline.mp3", kCompleted},
        {"unclosed", "%FILENAME", "%FILENAME.mp3", kCompleted},
        {"commands", "$(touch sentinel-a) `touch sentinel-b`; %FILENAME% | x",
         "$(touch sentinel-a) `touch sentinel-b`; tone | x.mp3", kCompleted},
        {"subfolder", "sub/%FILENAME%", QString(), kRefused},
        {"parent folder", "../%FILENAME%-up", QString(), kRefused},
        // Longer than a name may be: shortened to the system's 255 bytes,
        // whole characters only.
        {"too long", QString(300, QChar('t')), QString(251, QChar('t')) + ".mp3", kCompleted},
        {"too long in two-byte letters", QString(200, QChar(0xE9)),
         QString(125, QChar(0xE9)) + ".mp3", kCompleted},
    };
    const QString refusal = "The output name must name a file inside the output folder. Use a "
                            "name such as %FILENAME%, without \"/\" or \"..\", in Settings.";
    const QString source = copyIn(s_tone, "tone.wav");
    const QString parent = QFileInfo(out).path();
    const QStringList parentBefore = Entries(parent);
    for (const OddTemplate& c : cases) {
        SCOPED_TRACE(c.what);
        rows = VectorRows();
        rows.add(source);
        view = MaximaView();
        options.nameTemplate = c.nameTemplate;
        run();
        EXPECT_EQ(statuses(), std::vector<RowStatus>{c.status});
        EXPECT_EQ(view.warnings, c.status == kRefused ? QStringList{refusal} : QStringList{});
        const QStringList expected = c.output.isEmpty() ? QStringList{} : QStringList{c.output};
        EXPECT_EQ(Entries(out), expected);
        EXPECT_EQ(Entries(parent), parentBefore);
        for (const QString& e : Entries(out))
            QFile::remove(out + "/" + e);
    }
    // Two rows, one fixed name: the second output gets a free name rather
    // than replacing the first.
    rows = VectorRows();
    rows.add(source);
    rows.add(copyIn(s_medium, "medium.wav"));
    options.nameTemplate = "fixed";
    run();
    EXPECT_EQ(statuses(), std::vector<RowStatus>({kCompleted, kCompleted}));
    EXPECT_EQ(Entries(out), QStringList({"fixed (2).mp3", "fixed.mp3"}));
    EXPECT_NEAR(DurationSeconds(out + "/fixed.mp3"), 3.0, 0.2);
    EXPECT_NEAR(DurationSeconds(out + "/fixed (2).mp3"), 60.0, 0.2);
    // The same with a name of the greatest length: the number takes the
    // place of the name's last characters.
    for (const QString& e : Entries(out))
        QFile::remove(out + "/" + e);
    options.nameTemplate = QString(260, QChar('n'));
    run();
    EXPECT_EQ(statuses(), std::vector<RowStatus>({kCompleted, kCompleted}));
    EXPECT_EQ(Entries(out), QStringList({QString(247, QChar('n')) + " (2).mp3",
                                         QString(251, QChar('n')) + ".mp3"}));
    ExpectNoSentinel({in, out, parent, GetEncoderFolder(), QDir::currentPath(), TestHome()});
}
