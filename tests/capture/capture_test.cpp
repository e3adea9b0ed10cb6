// The parse dialog and the parse launch: dialog texts and browse buttons,
// the messages of a launch that cannot start, the worker thread with its
// messages shown on the GUI thread, two runs at once, a run that fails, and
// the whole path from a capture file to a filled database.
#include "ScriptedPrompter.h"
#include "TempDir.h"

#include "CaptureDatabase.h"

#include "app/CMainFrame.h"
#include "app/CTrawlerApp.h"
#include "app/CTrawlerView.h"
#include "db/Database.h"
#include "db/DatabaseFile.h"
#include "db/Statement.h"
#include "parsegui/CParseDlg.h"
#include "parsegui/ParseLauncher.h"
#include "parsegui/ParseWorker.h"
#include "prompt/FileChoice.h"
#include "prompt/WidgetPrompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>

#include <memory>
#include <QToolButton>
#include <QTest>
#include <QTimer>

#include <filesystem>

#include "skin/CSkinButton.h"

namespace {

const QString kFakeParseDir = QStringLiteral(TRAWLER_FAKE_PARSE_DIR);
const QString kNoExportDir = QStringLiteral(TRAWLER_NO_EXPORT_DIR);

// Answers the parse dialog by typing both paths and pressing OK.
std::function<int(QDialog&)> typePaths(const QString& cap, const QString& mdb)
{
    return [cap, mdb](QDialog& dialog) {
        auto& parse = dynamic_cast<CParseDlg&>(dialog);
        parse.capEdit()->setText(cap);
        parse.mdbEdit()->setText(mdb);
        parse.okButton()->click();
        return parse.result();
    };
}

long long count(trawler::db::Database& db, const char* sql)
{
    auto statement = db.prepare(sql);
    statement.step();
    return statement.value(0).toInt();
}

} // namespace

class CaptureTest : public QObject {
    Q_OBJECT

private slots:
    void parseDialogTextsAndLayout()
    {
        ScriptedPrompter prompter;
        CParseDlg dialog(prompter);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Dialog"));
        QCOMPARE(dialog.findChild<QLabel*>("1006")->text(), QStringLiteral("要解析的CAP文件位置:"));
        QCOMPARE(dialog.findChild<QLabel*>("1007")->text(), QStringLiteral("要存放的MDB文件位置:"));
        QCOMPARE(dialog.browseCapButton()->text(), QStringLiteral("浏览..."));
        QCOMPARE(dialog.browseMdbButton()->text(), QStringLiteral("浏览..."));
        QCOMPARE(dialog.okButton()->text(), QStringLiteral("开始解析"));
        QCOMPARE(dialog.cancelButton()->text(), QStringLiteral("取消"));
        QVERIFY(dialog.okButton()->isDefault());
        QVERIFY(dialog.capEdit()->text().isEmpty());
        QVERIFY(dialog.mdbEdit()->text().isEmpty());
        // Labels and buttons use the 15-pixel serif face; the edits do not.
        for (QWidget* w : std::initializer_list<QWidget*>{dialog.findChild<QLabel*>("1006"), dialog.okButton(),
                                                          dialog.browseMdbButton()}) {
            QCOMPARE(w->font().family(), QStringLiteral("Times New Roman"));
            QCOMPARE(w->font().pixelSize(), 15);
        }
        // OK on the lower left, Cancel on the lower right, rows in order.
        QVERIFY(dialog.okButton()->x() < dialog.cancelButton()->x());
        QVERIFY(dialog.capEdit()->y() < dialog.mdbEdit()->y());
        QVERIFY(dialog.mdbEdit()->geometry().bottom() < dialog.okButton()->y());
    }

    void browseButtonsFillTheEditsOrAskAgain()
    {
        ScriptedPrompter prompter;
        CParseDlg dialog(prompter);
        // The capture chooser starts in the save directory and lists every
        // layout the parser reads.
        dialog.setCaptureDir("/data/captures");
        prompter.answers = {"/data/lan.cap", "", "/data/lan.mdb"};
        dialog.browseCapButton()->click();
        QCOMPARE(dialog.capEdit()->text(), QStringLiteral("/data/lan.cap"));
        QCOMPARE(prompter.choosers.back().title, QStringLiteral("选择要解析的cap文件"));
        QCOMPARE(prompter.choosers.back().initialName, QStringLiteral("/data/captures/*.cap"));
        QVERIFY(prompter.choosers.back().filter.contains("(*.cap *.pcap *.pcapng)"));
        QVERIFY(prompter.messages.empty());

        // A cancelled browse asks for a file and leaves the edit as it was.
        dialog.mdbEdit()->setText("typed.mdb");
        dialog.browseMdbButton()->click();
        QCOMPARE(prompter.texts(), QStringList{"Please select a file."});
        QCOMPARE(prompter.messages.back().caption, QStringLiteral("Trawler"));
        QCOMPARE(prompter.messages.back().parent, &dialog);
        QCOMPARE(dialog.mdbEdit()->text(), QStringLiteral("typed.mdb"));
        QCOMPARE(prompter.choosers.back().title, QStringLiteral("选择要存储的mdb文件"));
        QCOMPARE(prompter.choosers.back().initialName, QStringLiteral("*.mdb"));
        QVERIFY(prompter.choosers.back().filter.startsWith("Microsoft Access Files(*.mdb);;"));
        QVERIFY(prompter.choosers.back().filter.contains("(*.db *.sqlite)"));

        dialog.browseMdbButton()->click();
        QCOMPARE(dialog.mdbEdit()->text(), QStringLiteral("/data/lan.mdb"));
        dialog.okButton()->click();
        QCOMPARE(dialog.m_strCapPath, QStringLiteral("/data/lan.cap"));
        QCOMPARE(dialog.m_strMdbPath, QStringLiteral("/data/lan.mdb"));

        // A database name typed without an extension gets ".mdb"; others stay.
        for (const auto& [typed, taken] : {std::pair{"/data/week", "/data/week.mdb"},
                                           std::pair{"/data/week.db", "/data/week.db"},
                                           std::pair{"/data.d/week", "/data.d/week.mdb"},
                                           // A server's URI is taken as typed.
                                           std::pair{"postgresql://sensor@db.lan/trawler",
                                                     "postgresql://sensor@db.lan/trawler"},
                                           std::pair{"postgres://localhost/week", "postgres://localhost/week"}}) {
            dialog.mdbEdit()->setText(typed);
            dialog.okButton()->click();
            QCOMPARE(dialog.m_strMdbPath, QString(taken));
        }
    }

    void serverDatabaseIsShownWithoutItsPassword()
    {
        QCOMPARE(databaseDisplayName("postgresql://sensor:s3cret@db.lan:5433/trawler?sslmode=require"),
                 QStringLiteral("postgresql://sensor@db.lan:5433/trawler?sslmode=require"));
        const QString shown = databaseDisplayName("postgres://db.lan/trawler?password=s3cret&connect_timeout=5");
        QVERIFY2(!shown.contains("s3cret") && shown.contains("connect_timeout=5"), qPrintable(shown));
        // Unparseable: nothing after the scheme is risked.
        QVERIFY(!databaseDisplayName("postgresql://sensor:s3cret@[bad/x").contains("s3cret"));
        // A file name (even one that looks like a password) is shown as is.
        QCOMPARE(databaseDisplayName("/data/a:b@c.mdb"), QStringLiteral("/data/a:b@c.mdb"));

        // The analysis database chosen as a URI: kept as typed and shown so.
        ScriptedPrompter prompter;
        CTrawlerApp app(prompter);
        QVERIFY(app.InitInstance());
        prompter.answers = {"postgresql://sensor:s3cret@db.lan/trawler"};
        app.mainFrame()->routeCommand(32784);
        QCOMPARE(app.view()->databasePath(), QStringLiteral("postgresql://sensor:s3cret@db.lan/trawler"));
        auto* pane = app.mainFrame()->findChild<QLabel*>("databasePane");
        QVERIFY(pane->text().contains("postgresql://sensor@db.lan/trawler"));
        QVERIFY(!pane->text().contains("s3cret") && !pane->toolTip().contains("s3cret"));
    }

    void desktopChooserTakesAServerUriAsTyped()
    {
        // The file chooser would join a typed URI to the folder it shows.
        WidgetPrompter prompter;
        const QString uri = QStringLiteral("postgresql://sensor@db.lan/trawler");
        bool typed = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!chooser)
                return;
            poll.stop();
            if (auto* edit = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
                edit->setText(uri);
                typed = true;
            }
            QMetaObject::invokeMethod(chooser, "accept");
        });
        poll.start(10);
        const QString opened = prompter.openFileName(nullptr, "t", QStringLiteral("*.mdb"), "All(*)");
        if (!typed)
            QSKIP("the platform's own file chooser has no name field to type into");
        QCOMPARE(opened, uri);
        poll.start(10);
        QCOMPARE(prompter.saveFileName(nullptr, "t", QStringLiteral("*.mdb"), "All(*)"), uri);
    }

    void launchRefusalsStartNoRun()
    {
        trawler::test::TempDir empty;
        ScriptedPrompter prompter;
        CTrawlerView view(prompter);
        ParseLauncher& launcher = view.parseLauncher();
        QSignalSpy started(&launcher, &ParseLauncher::runStarted);

        // Cancelled dialog: nothing at all.
        view.OnParse();
        QVERIFY(prompter.messages.empty());

        // One path missing.
        prompter.onExec = typePaths("/data/lan.cap", "");
        view.OnParse();
        QCOMPARE(prompter.texts(), QStringList{"No file selected."});

        // No library in the folder.
        launcher.setLibraryDirectory(QString::fromStdString(empty.path().string()));
        prompter.onExec = typePaths("/data/lan.cap", "/data/lan.mdb");
        view.OnParse();
        QCOMPARE(prompter.texts().last(), QStringLiteral("Not found dll."));
        QCOMPARE(prompter.messages.back().caption, QStringLiteral("Trawler"));

        // A library without the entry point is reported and never called.
        launcher.setLibraryDirectory(kNoExportDir);
        view.OnParse();
        QVERIFY(prompter.texts().last().contains("\"Parse\""));
        QCOMPARE(started.count(), 0);
        QCOMPARE(launcher.runningCount(), 0);
    }

    void runShowsLibraryMessagesOnTheGuiThread()
    {
        ScriptedPrompter prompter;
        CTrawlerView view(prompter);
        ParseLauncher& launcher = view.parseLauncher();
        launcher.setLibraryDirectory(kFakeParseDir);
        QSignalSpy finished(&launcher, &ParseLauncher::runFinished);
        QSignalSpy progress(&launcher, &ParseLauncher::runProgress);
        int finishedWhileShown = 0;
        prompter.onMessage = [&](const ScriptedPrompter::Shown&) { finishedWhileShown += finished.count(); };

        // A backslash is an ordinary file-name character: both paths arrive as typed.
        prompter.onExec = typePaths("/tmp/x\\y.cap", "/tmp/a\\b.mdb");
        view.OnParse();
        QCOMPARE(view.lastParseDatabase(), QStringLiteral("/tmp/a\\b.mdb"));
        QVERIFY(finished.wait(10000));

        QCOMPARE(finished.at(0).at(1).toInt(), int(TRAWLER_PARSE_COMPLETE));
        QCOMPARE(prompter.texts(), (QStringList{"/tmp/x\\y.cap|/tmp/a\\b.mdb", "alone", "File parsing complete."}));
        QCOMPARE(prompter.messages.back().caption, QStringLiteral("Finish"));
        for (const auto& shown : prompter.messages) {
            QVERIFY(shown.onGuiThread);
            QCOMPARE(shown.parent, &view);
        }
        // The worker waited for each answer: no run ended while a box was up.
        QCOMPARE(finishedWhileShown, 0);
        QCOMPARE(progress.last().at(1).toInt(), 100);
        QCOMPARE(launcher.runningCount(), 0);
    }

    void twoRunsGoTogetherAndAFailureEndsOnlyItsOwn()
    {
        ScriptedPrompter prompter;
        CTrawlerView view(prompter);
        ParseLauncher& launcher = view.parseLauncher();
        launcher.setLibraryDirectory(kFakeParseDir);
        QSignalSpy finished(&launcher, &ParseLauncher::runFinished);

        const int first = launcher.launch("/tmp/together-1.cap", "/tmp/1.mdb");
        const int second = launcher.launch("/tmp/together-2.cap", "/tmp/2.mdb");
        QVERIFY(first > 0 && second > 0 && first != second);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 15000);
        QCOMPARE(prompter.texts().count("together"), 2);

        const int failing = launcher.launch("/tmp/throw.cap", "/tmp/3.mdb");
        const int healthy = launcher.launch("/tmp/fine.cap", "/tmp/4.mdb");
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 4, 15000);
        QMap<int, int> outcomes;
        for (const auto& args : finished)
            outcomes[args.at(0).toInt()] = args.at(1).toInt();
        QCOMPARE(outcomes[failing], ParseWorker::kOutcomeAborted);
        QCOMPARE(outcomes[healthy], int(TRAWLER_PARSE_COMPLETE));
        QVERIFY(prompter.texts().filter("database is locked").size() == 1);
    }

    void aRunIsCancelledAndClosingAsksFirst()
    {
        ScriptedPrompter prompter;
        CTrawlerApp app(prompter);
        QVERIFY(app.InitInstance());
        CMainFrame* frame = app.mainFrame();
        CTrawlerView* view = app.view();
        ParseLauncher& launcher = view->parseLauncher();
        launcher.setLibraryDirectory(kFakeParseDir);
        QSignalSpy finished(&launcher, &ParseLauncher::runFinished);
        trawler::test::CaptureDatabase db;
        const QString dbPath = QString::fromStdString(db.path);

        QVERIFY(launcher.launch("/tmp/untilcancel-1.cap", dbPath) > 0);
        QVERIFY(launcher.canCancel());
        QVERIFY(frame->cancelParseButton()->isVisibleTo(frame));
        // A report on the database being filled says so instead of "no records".
        prompter.answers = {dbPath};
        frame->routeCommand(32778);
        frame->routeCommand(32779);
        QTRY_VERIFY(!view->isBusy());
        QCOMPARE(prompter.texts().last(), QStringLiteral("正在解析写入此数据库, 结果在解析完成后出现."));

        // Closing asks; "do not quit" leaves everything as it was.
        prompter.choices = {2};
        QVERIFY(!frame->close());
        QCOMPARE(prompter.questions.size(), size_t(1));
        QCOMPARE(launcher.runningCount(), 1);
        QVERIFY(frame->isVisible());
        // "Cancel and quit": the run ends cancelled, then the window closes.
        prompter.choices = {0};
        frame->close();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QCOMPARE(finished.at(0).at(1).toInt(), int(TRAWLER_PARSE_CANCELLED));
        QVERIFY(prompter.texts().contains("Parsing cancelled."));
        QTRY_VERIFY(!frame->isVisible());

        // "Wait": the window stays until the run is over (here ended by the
        // status bar's cancel), then closes by itself.
        frame->show();
        QVERIFY(launcher.launch("/tmp/untilcancel-2.cap", dbPath) > 0);
        prompter.choices = {1};
        QVERIFY(!frame->close());
        QVERIFY(frame->isVisible());
        QCOMPARE(launcher.runningCount(), 1);
        frame->cancelParseButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 20000);
        QCOMPARE(finished.at(1).at(1).toInt(), int(TRAWLER_PARSE_CANCELLED));
        QTRY_VERIFY(!frame->isVisible());
    }

    void closingWhileARunWaitsForAnAnswerDoesNotHang()
    {
        ScriptedPrompter prompter;
        auto launcher = std::make_unique<ParseLauncher>(prompter, nullptr);
        launcher->setLibraryDirectory(kFakeParseDir);
        QVERIFY(launcher->launch("/tmp/a.cap", "/tmp/a.mdb") > 0);
        // The run's first message is queued for the GUI thread, which never
        // gets to it: the launcher must release the run, not wait forever.
        launcher.reset();   // a launcher that waited forever would hang here
        QCoreApplication::processEvents();
        QVERIFY(prompter.messages.empty());
    }

    void parseDialogFillsADatabaseWithTheRealLibrary()
    {
        const QString library = QStringLiteral(TRAWLER_BINARY_DIR "/bin/libParse.so");
        if (!QFileInfo::exists(library))
            QSKIP("libParse.so has not been built (target Parse)");
        const QString capture = QStringLiteral("../shared/captures/lan/icmp.pcap");
        if (!QFileInfo::exists(capture))
            QSKIP("../shared/captures/lan/ is absent: no capture to parse");

        trawler::test::TempDir dir;
        const std::string mdb = dir.file("lan capture.mdb");
        trawler::db::createDatabaseFile(mdb);
        QVERIFY(trawler::db::initTables(mdb).completed());

        ScriptedPrompter prompter;
        CTrawlerView view(prompter);
        view.parseLauncher().setLibraryDirectory(QStringLiteral(TRAWLER_BINARY_DIR "/bin"));
        QSignalSpy finished(&view.parseLauncher(), &ParseLauncher::runFinished);
        prompter.onExec = typePaths(QFileInfo(capture).absoluteFilePath(), QString::fromStdString(mdb));
        view.OnParse();
        QVERIFY(finished.wait(60000));

        QVERIFY2(prompter.texts().contains("File parsing complete."), qPrintable(prompter.texts().join(" / ")));
        QCOMPARE(finished.at(0).at(1).toInt(), int(TRAWLER_PARSE_COMPLETE));
        trawler::db::Database db(mdb);
        QCOMPARE(count(db, "select count(*) from pccount"), 1LL);
        QVERIFY(count(db, "select count(*) from ip") > 0);
        QVERIFY(count(db, "select count(*) from icmp") > 0);
    }

    // A parse into a database another writer holds waits for it (the status
    // bar hears of the wait and of its end), then runs to completion.
    void parseWaitsForAnotherWriter()
    {
        const QString library = QStringLiteral(TRAWLER_BINARY_DIR "/bin/libParse.so");
        if (!QFileInfo::exists(library))
            QSKIP("libParse.so has not been built (target Parse)");
        const QString capture = QStringLiteral(TRAWLER_SOURCE_DIR "/samples/demo.cap");

        trawler::test::TempDir dir;
        const std::string mdb = dir.file("busy.mdb");
        trawler::db::createDatabaseFile(mdb);
        QVERIFY(trawler::db::initTables(mdb).completed());
        trawler::db::Database other(mdb);
        auto writer = std::make_unique<trawler::db::Transaction>(other);
        other.execute("insert into ipmac values ('10.0.0.1', '00-11-22-33-44-55')");

        ScriptedPrompter prompter;
        CTrawlerView view(prompter);
        view.parseLauncher().setLibraryDirectory(QStringLiteral(TRAWLER_BINARY_DIR "/bin"));
        QSignalSpy waiting(&view.parseLauncher(), &ParseLauncher::runWaiting);
        QSignalSpy finished(&view.parseLauncher(), &ParseLauncher::runFinished);
        prompter.onExec = typePaths(capture, QString::fromStdString(mdb));
        view.OnParse();
        QVERIFY(waiting.wait(60000));
        QCOMPARE(waiting.at(0).at(1).toBool(), true);
        QVERIFY(finished.isEmpty());

        writer.reset();
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.at(0).at(1).toInt(), int(TRAWLER_PARSE_COMPLETE));
        QCOMPARE(waiting.last().at(1).toBool(), false);
        QCOMPARE(count(other, "select count(*) from pccount"), 1LL);
    }
};

QTEST_MAIN(CaptureTest)
#include "capture_test.moc"
