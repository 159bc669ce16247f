// SPDX-FileCopyrightText: 2026 Velmora developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The download engine end to end against the loopback test server, the problem
// dialogs answered from a script; then the probe's readers and the origin attribute.
#include "download/core/bodyfile.h"
#include "download/core/engine.h"
#include "download/core/httpheaders.h"
#include "download/core/origin.h"
#include "download/core/probe.h"
#include "doubles.h"
#include "httpserver.h"
#include "testsupport.h"

#include <QAbstractEventDispatcher>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <utility>

#include <sys/stat.h>
#include <sys/xattr.h>

using namespace velmora;
using velmora::httpd::HttpServer;
using velmora::httpd::Rule;
using When = Rule::When;

Q_DECLARE_METATYPE(velmora::httpd::Rule)

namespace {

const QString kExists = QStringLiteral("文件已存在");
const QString kReset = QStringLiteral("服务器连接重置");
const QString kIncomplete = QStringLiteral("下载未完成");
const QString kNotAPart = QStringLiteral("无法续传");
const QString kNoRanges = QStringLiteral("服务器不支持续传");
const QString kBadAnswer = QStringLiteral("无效服务器响应");

struct Download : testing::EngineHarness
{
    explicit Download(const QString &savePath) { dialog.path = savePath; }
};

// Writes a file of `size` bytes (by default the tail's) that ends in
// `tail`, sparse zeros before it.
void writeFile(const QString &path, const QByteArray &tail, qint64 size = -1)
{
    size = size < 0 ? tail.size() : size;
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(f.resize(size - tail.size()));
    QVERIFY(f.seek(size - tail.size()));
    QCOMPARE(f.write(tail), qint64(tail.size()));
}

// Range headers of the requests that carried one, in order.
QList<QByteArray> ranges(const HttpServer &server, const QString &path)
{
    QList<QByteArray> out;
    for (const auto &r : server.requestsFor(path))
        if (!r.request.range.isEmpty())
            out << r.request.range;
    return out;
}

// The origin attribute as another program reads it; "(none)" when the file has none.
QByteArray originOf(const QString &path)
{
    char value[4096];
    const ssize_t n = ::getxattr(QFile::encodeName(path).constData(), kOriginAttribute, value, sizeof value);
    return n < 0 ? QByteArrayLiteral("(none)") : QByteArray(value, int(n));
}

// A file system of its own for one case (needs root), unmounted when it goes.
struct Mount : QTemporaryDir
{
    explicit Mount(const QString &args) : mounted(QProcess::execute("mount", args.split(' ') << path()) == 0) {}
    ~Mount()
    {
        if (mounted)
            QProcess::execute(QStringLiteral("umount"), {path()});
    }
    const bool mounted;
};

} // namespace

class tst_Engine : public QObject
{
    Q_OBJECT

private:
    HttpServer server;
    QTemporaryDir dir;
    QString target(const QString &name) const { return dir.filePath(name); }
    // A server path of its own for the current row, and where it is saved.
    QString rowPath(const char *stem) const
    {
        return QStringLiteral("/%1-%2.bin").arg(QLatin1String(stem), QLatin1String(QTest::currentDataTag())).replace(' ', '-');
    }
    QString savePathOf(const QString &serverPath) const { return target(serverPath.mid(1)); }
    bool keepsAttributes() const
    {
        return ::setxattr(QFile::encodeName(dir.path()).constData(), "user.velmora.probe", "1", 1, 0) == 0;
    }

    // The download failed: the problems were asked about, then "下载未完成",
    // and the window closed.
    void checkFailed(Download &h, const QString &url, const QStringList &problems)
    {
        QVERIFY(!h.run(url));
        QCOMPARE(h.answerer.asked, problems + QStringList {kIncomplete});
        QVERIFY(h.view.closed);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(server.start());
        QVERIFY(dir.isValid());
    }
    void init()
    {
        server.clearRules();
        server.clearRequests();
        server.setDefaultRate(0);
    }

    // Sizes around the read chunk and past one write block; the range
    // answered as asked, ignored (200 and the whole file), or chunked.
    void freshDownload_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("serve");
        for (qint64 size : {qint64(1), qint64(4095), qint64(4096), qint64(4097), qint64(1048579)})
            for (const char *serve : {"206", "200", "chunked"})
                QTest::addRow("%s %lld", serve, size) << size << QString::fromLatin1(serve);
    }
    void freshDownload()
    {
        QFETCH(qint64, size);
        QFETCH(QString, serve);
        const QString path = QStringLiteral("/dir/My Song.MP3");  // the space travels percent-encoded
        server.addGeneratedFile(path, size);
        server.addRule({.path = path, .when = When::WithRange, .ignoreRange = serve == QLatin1String("200"),
                        .chunked = serve == QLatin1String("chunked")});
        Download h(target(QStringLiteral("fresh %1.mp3").arg(QLatin1String(QTest::currentDataTag()))));
        QVERIFY(h.run(server.url(path)));
        QCOMPARE(testing::Sha256OfFile(h.dialog.path), HttpServer::GeneratedSha256(size));
        QVERIFY(h.answerer.asked.isEmpty());
        QCOMPARE(h.dialog.defaultName, QStringLiteral("My Song.MP3"));
        QCOMPARE(h.view.statuses, QStringList({QStringLiteral("连接"), QStringLiteral("获取文件信息"), QStringLiteral("保存")}));
        QVERIFY(h.state.blnComplete && h.view.openEnabled && !h.view.closed);
        const auto log = server.requestsFor(path);
        QCOMPARE(log.size(), 3);
        QCOMPARE(log[0].request.head,
                 "GET " + server.url(QStringLiteral("/dir/My%20Song.MP3")).toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: *.*, */*\r\n"
                 "User-Agent: Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)\r\n\r\n");
        QCOMPARE(ranges(server, path), QList<QByteArray>({"bytes=0-"}));
    }

    // The probe follows one redirect itself (a single one, the network test
    // shows); a second one is met and followed by the transfer. The probe's
    // target names the file and is its origin.
    void redirects()
    {
        server.addGeneratedFile(QStringLiteral("/new.bin"), 20000);
        for (const auto &[from, to] : {std::pair("/first.bin", "/second.bin"), std::pair("/second.bin", "/new.bin")})
            server.addRule({.path = QLatin1String(from), .status = 302,
                            .extraHeaders = "lOCATION: " + server.url(QLatin1String(to)).toLatin1() + "\r\n"});
        Download h(target(QStringLiteral("redirected.bin")));
        QVERIFY2(h.run(server.url(QStringLiteral("/first.bin"))), qPrintable(h.answerer.asked.join(QLatin1Char('|'))));
        QCOMPARE(testing::Sha256OfFile(h.dialog.path), HttpServer::GeneratedSha256(20000));
        QCOMPARE(h.dialog.defaultName, QStringLiteral("second.bin"));
        QCOMPARE(server.requestsFor(QStringLiteral("/first.bin")).size(), 1);  // only the probe
        QCOMPARE(ranges(server, QStringLiteral("/new.bin")), QList<QByteArray>({"bytes=0-"}));
        if (keepsAttributes())
            QCOMPARE(originOf(h.dialog.path), server.url(QStringLiteral("/second.bin")).toLatin1());
    }

    // Answers that end a download before anything is saved: the problem is
    // shown with the address, then "下载未完成". The rule's `when` names the
    // request that meets the fault.
    void refusedDownload_data()
    {
        QTest::addColumn<Rule>("rule");
        QTest::addColumn<QString>("problem");
        const When range = When::WithRange;
        QTest::newRow("probe 404") << Rule {.status = 404} << QStringLiteral("文件不存在");
        QTest::newRow("404") << Rule {.when = range, .status = 404} << QStringLiteral("文件不存在");
        QTest::newRow("401") << Rule {.when = range, .status = 401} << QStringLiteral("无法获得权限");
        QTest::newRow("204") << Rule {.when = range, .status = 204} << QStringLiteral("内容为空");
        QTest::newRow("500") << Rule {.when = range, .status = 500} << kBadAnswer;
        QTest::newRow("416") << Rule {.when = range, .status = 416} << kBadAnswer;
        QTest::newRow("no answer") << Rule {.when = range, .closeWithoutAnswer = true} << QStringLiteral("无法建立连接");
        QTest::newRow("endless head") << Rule {.when = range, .endlessHeaders = true} << kBadAnswer;
        QTest::newRow("endless interim answers") << Rule {.when = range, .interimCount = -1} << kBadAnswer;
        QTest::newRow("no header line") << Rule {.when = range, .status = 200, .extraHeaders = "this is no header\r\n"}
                                        << kBadAnswer;
        // The probe gets a plain answer; the length request meets the fault.
        QTest::newRow("length: none") << Rule {.when = When::WithoutRange, .noContentLength = true}
                                      << QStringLiteral("文件长度为零");
        // A length request that fails is told as what failed, never as a zero length.
        QTest::newRow("length: endless head") << Rule {.when = When::WithoutRange, .endlessHeaders = true}
                                              << kBadAnswer;
        QTest::newRow("length: no answer") << Rule {.when = When::WithoutRange, .closeWithoutAnswer = true}
                                           << QStringLiteral("无法建立连接");
        // A body longer than the length the server measured never makes a complete file.
        QTest::newRow("body too long") << Rule {.when = range, .extraBytes = 1} << kBadAnswer;
        // A server that says nothing: the engine blocks until its time limit
        // ends the wait. A wait that polled would wake the event loop over and
        // over; a blocked one wakes for the odd timer and socket event.
        QTest::newRow("probe stalls") << Rule {.stall = true} << QStringLiteral("无法建立连接");
        QTest::newRow("range stalls") << Rule {.when = range, .stall = true} << QStringLiteral("无法建立连接");
    }
    void refusedDownload()
    {
        QFETCH(Rule, rule);
        QFETCH(QString, problem);
        rule.path = rowPath("refused");
        server.addGeneratedFile(rule.path, 9000);
        if (rule.when == When::WithoutRange)
            server.addRule({.path = rule.path, .count = 1, .status = 200});
        server.addRule(rule);
        Download h(savePathOf(rule.path));
        if (rule.stall)
            h.engine.setNetSettings(net::NetSettings::withTimeout(2));
        int wakes = 0;
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, &h.engine, [&wakes] { ++wakes; });
        checkFailed(h, server.url(rule.path), {problem});
        QVERIFY2(!rule.stall || wakes < 100, qPrintable(QStringLiteral("%1 wakes while the server was silent").arg(wakes)));
        QCOMPARE(h.answerer.questions.value(0).file, server.url(rule.path));
        QCOMPARE(h.dialog.shown, rule.when == When::Any ? 0 : 1);  // a failed probe asks for no Save-As
        QCOMPARE(ranges(server, rule.path).isEmpty(), rule.when != When::WithRange);
        // Nothing is saved; of a body that runs past its length, no more than that length.
        QVERIFY(rule.extraBytes ? QFileInfo(h.dialog.path).size() <= 9000 : !QFile::exists(h.dialog.path));
        // Endless heads are cut off near their bound, not after the server's own 256 MiB.
        QVERIFY(server.waitForNoOpenRequests(10000));
        for (const auto &request : server.requestsFor(rule.path))
            QVERIFY2(request.bodyBytesSent < (qint64(16) << 20), QByteArray::number(request.bodyBytesSent));
    }

    // A local file of that name: "文件已存在" answered 1 resumes, 2 fetches
    // again, 3 gives up, 0 (closed) writes from the start. A local file that
    // cannot be continued is asked about again: "下一步>" fetches from byte 0,
    // "取消" keeps it as it was. The engine never shortens it on its own.
    void existingFile_data()
    {
        QTest::addColumn<QByteArray>("remote");
        QTest::addColumn<QByteArray>("local");
        QTest::addColumn<int>("fileAnswer");
        QTest::addColumn<int>("alertAnswer");
        // With "服务器不支持续传" a range is answered with the whole file; with
        // "无效服务器响应", with bytes from further on.
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QByteArray>("sent");    // every Range header, in order, joined by ","
        const QByteArray r20k = testing::GeneratedBytes(0, 20000);
        const QByteArray r10k = testing::GeneratedBytes(0, 10000);
        const QStringList exists {kExists};
        const QStringList notAPart {kExists, kNotAPart};
        // The bytes fetched again over the old end differ from the disk.
        const QByteArray staleTail = testing::GeneratedBytes(0, 5904) + QByteArray(4096, 'x');
        const QByteArray x30k(30000, 'x');
        QTest::newRow("resume 10000") << r20k << r10k << 1 << 1 << exists << QByteArray("bytes=5904-");
        QTest::newRow("stale tail") << r20k << staleTail << 1 << 1 << notAPart << QByteArray("bytes=5904-,bytes=0-");
        QTest::newRow("resume short") << r20k << QByteArray(3000, 'x') << 1 << 1 << exists << QByteArray("bytes=0-");
        QTest::newRow("again") << r20k << x30k << 2 << 1 << exists << QByteArray("bytes=0-");
        // Giving up is the user's own choice: no "下载未完成" follows it.
        QTest::newRow("give up") << r20k << staleTail << 3 << 1 << exists << QByteArray();
        QTest::newRow("no answer") << r20k << x30k << 0 << 1 << exists << QByteArray("bytes=0-");
        QTest::newRow("longer by 4096") << r10k << r10k + QByteArray(4096, 'x') << 1 << 1 << exists << QByteArray("bytes=10000-");
        QTest::newRow("longer by 100") << r10k << r10k + QByteArray(100, 'x') << 1 << 1 << exists << QByteArray("bytes=6004-");
        QTest::newRow("longer, again") << r10k << QByteArray(15000, 'x') << 1 << 1 << notAPart << QByteArray("bytes=10904-,bytes=0-");
        QTest::newRow("longer, cancel") << r10k << QByteArray(15000, 'y') << 1 << 2 << notAPart + QStringList {kIncomplete}
                                        << QByteArray("bytes=10904-");
        const QByteArray part = testing::GeneratedBytes(0, 9000) + QByteArray(5000, 'z');
        const QStringList noRanges {kExists, kNoRanges};
        QTest::newRow("no ranges, again") << r20k << part << 1 << 1 << noRanges << QByteArray("bytes=9904-");
        QTest::newRow("range elsewhere") << r20k << r10k << 1 << 1 << QStringList {kExists, kBadAnswer, kIncomplete}
                                         << QByteArray("bytes=5904-");
        QTest::newRow("no ranges, cancel") << r20k << part << 1 << 2 << noRanges + QStringList {kIncomplete}
                                           << QByteArray("bytes=9904-");
    }
    void existingFile()
    {
        QFETCH(QByteArray, remote);
        QFETCH(QByteArray, local);
        QFETCH(int, fileAnswer);
        QFETCH(int, alertAnswer);
        QFETCH(QStringList, asked);
        QFETCH(QByteArray, sent);
        const QString path = rowPath("exists");
        server.addFile(path, remote);
        server.addRule({.path = path, .ignoreRange = asked.contains(kNoRanges), .rangeShift = asked.contains(kBadAnswer) ? 100 : 0});
        Download h(savePathOf(path));
        writeFile(h.dialog.path, local);
        // Fetched before from elsewhere: a finished download names its own address.
        ::setxattr(QFile::encodeName(h.dialog.path).constData(), kOriginAttribute, "http://old/", 11, 0);
        h.answerer.setFileAnswers({fileAnswer});
        h.answerer.setAlertAnswers({alertAnswer});
        const bool complete = !asked.endsWith(kIncomplete) && fileAnswer != 3;
        QCOMPARE(h.run(server.url(path)), complete);
        QCOMPARE(h.answerer.asked, asked);
        QCOMPARE(testing::Sha256OfFile(h.dialog.path), testing::Sha256(complete ? remote : local));
        QCOMPARE(ranges(server, path).join(','), sent);
        if (complete)
            QCOMPARE(h.view.estimated, QStringLiteral("下载完毕:"));
        if (complete && keepsAttributes())
            QCOMPARE(originOf(h.dialog.path), server.url(path).toLatin1());
        if (fileAnswer == 1)
            QCOMPARE(h.view.statuses.mid(0, 2), QStringList({QStringLiteral("连接"), QStringLiteral("续传")}));
        if (alertAnswer == 2)
            QVERIFY(h.answerer.questions[1].flag);  // the cancel choice is offered
    }

    // Drops while the body runs, at the chunk and block edges and more than
    // once: at the question the file holds exactly the bytes that came, and
    // the resumed file is whole. A file that changes on the server meanwhile
    // is noticed, not spliced. Given up, what came is kept for a later
    // resume, but not marked as a finished download.
    void dropped_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("dropAfter");
        QTest::addColumn<int>("drops");  // -1: every time, and the user gives up
        // The file changes on the server at the drop, and its ETag ("服务器不支持续传")
        // or, with none sent, its bytes ("无法续传") tell; "": it does not change.
        QTest::addColumn<QString>("changeSeenAs");
        const qint64 block = BodyFile::kBlock;
        QTest::newRow("after 1 byte") << qint64(300000) << qint64(1) << 1 << QString();
        QTest::newRow("after 4096") << qint64(300000) << qint64(4096) << 1 << QString();
        QTest::newRow("after 5000") << qint64(300000) << qint64(5000) << 1 << QString();
        QTest::newRow("inside a block") << 5 * block + 999 << block + block / 2 + 77 << 1 << QString();
        QTest::newRow("three times") << qint64(300000) << qint64(70000) << 3 << QString();
        QTest::newRow("changed, ETag") << qint64(200000) << qint64(50000) << 1 << kNoRanges;
        QTest::newRow("changed, no validator") << qint64(200000) << qint64(50000) << 1 << kNotAPart;
        QTest::newRow("given up") << qint64(100000) << qint64(30000) << -1 << QString();
    }
    void dropped()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, dropAfter);
        QFETCH(int, drops);
        QFETCH(QString, changeSeenAs);
        const bool validator = changeSeenAs != kNotAPart;
        const QString path = rowPath("drop");
        server.addFile(path, testing::GeneratedBytes(0, size));
        server.addRule({.path = path, .when = When::WithRange, .count = drops, .dropAfter = dropAfter, .noValidator = !validator});
        server.addRule({.path = path, .noValidator = !validator});
        Download h(savePathOf(path));
        // The drops are the one connection's: more would bring the rest around them.
        net::NetSettings one;
        one.connections = 1;
        h.engine.setNetSettings(one);
        h.answerer.setFileAnswers({drops < 0 ? 2 : 1});
        QList<qint64> onDisk;
        bool prefix = true;
        h.answerer.onQuestion = [&](const testing::ScriptedProblemAnswerer::Question &q) {
            onDisk << QFileInfo(h.dialog.path).size();
            prefix = prefix && testing::Sha256OfFile(h.dialog.path) == HttpServer::GeneratedSha256(onDisk.last());
            if (!changeSeenAs.isEmpty() && q.title == kReset)
                server.addFile(path, testing::GeneratedBytes(77777, size));  // another version, different everywhere
        };
        QCOMPARE(h.run(server.url(path)), drops > 0);
        QVERIFY(h.answerer.questions[0].fileDialog && h.answerer.questions[0].flag);
        QCOMPARE(onDisk.first(), dropAfter);
        QVERIFY(prefix);
        if (drops < 0) {
            QCOMPARE(h.answerer.asked, QStringList({kReset, kIncomplete}));
            QCOMPARE(testing::Sha256OfFile(h.dialog.path), HttpServer::GeneratedSha256(dropAfter));
            QCOMPARE(originOf(h.dialog.path), QByteArray("(none)"));
            return;
        }
        if (!changeSeenAs.isEmpty()) {
            QVERIFY2(h.answerer.asked.contains(changeSeenAs), qPrintable(h.answerer.asked.join(QLatin1Char('|'))));
            QCOMPARE(testing::Sha256OfFile(h.dialog.path), testing::Sha256(testing::GeneratedBytes(77777, size)));
            return;
        }
        QCOMPARE(testing::Sha256OfFile(h.dialog.path), HttpServer::GeneratedSha256(size));
        // One reset question per drop the engine saw (the HTTP client may
        // quietly resend a request the server dropped at once).
        const QStringList &asked = h.answerer.asked;
        QVERIFY(!asked.isEmpty() && asked.size() <= drops);
        QCOMPARE(asked, QStringList(asked.size(), kReset));
        const qint64 from = qMax(qint64(0), dropAfter - DownloadEngine::kResumeMargin);
        QVERIFY(ranges(server, path).mid(1).contains("bytes=" + QByteArray::number(from) + '-'));
        QVERIFY(h.view.statuses.contains(QStringLiteral("续传")));
        // Probe, length and range, then a length and a range per resume: nothing more.
        QCOMPARE(server.requestsFor(path).size(), 3 + 2 * asked.size());
        // Only a range that continues the file names the version it continues.
        for (const auto &entry : server.requestsFor(path)) {
            const QByteArray range = entry.request.range;
            QCOMPARE(entry.request.header("If-Range").isEmpty(), range.isEmpty() || range == "bytes=0-");
        }
    }

    // The server goes away while the user is asked whether to continue: the
    // resumed length request cannot connect, and says so; asked again, the
    // user gives up and what came is kept.
    void serverGoneOnResume()
    {
        HttpServer gone;
        QVERIFY(gone.start());
        gone.addGeneratedFile(QStringLiteral("/gone.bin"), 100000);
        gone.addRule({.path = QStringLiteral("/gone.bin"), .when = When::WithRange, .dropAfter = 30000});
        Download h(target(QStringLiteral("gone.bin")));
        h.answerer.setFileAnswers({1, 2});
        h.answerer.onQuestion = [&gone](const testing::ScriptedProblemAnswerer::Question &q) {
            if (q.title == kReset)
                gone.stop();
        };
        QVERIFY(!h.run(gone.url(QStringLiteral("/gone.bin"))));
        QCOMPARE(h.answerer.asked, QStringList({kReset, QStringLiteral("无法建立连接"), kReset, kIncomplete}));
        QCOMPARE(testing::Sha256OfFile(h.dialog.path), HttpServer::GeneratedSha256(30000));
    }

    // Cancel from the event loop while the body runs: every counted byte is
    // on disk in order, with at most the chunk in hand when Cancel came, and
    // the room taken ahead of the writes is given back.
    // A part left by an earlier run keeps its version with it: resumed in a
    // later run, a remote file that changed meanwhile is fetched anew even
    // where the bytes around the resume point agree; one that did not is
    // continued. Never the old start joined to the new end.
    void partOfAnEarlierRun_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("byDate");  // the server names its versions by Last-Modified alone
        QTest::newRow("unchanged") << false << false;
        QTest::newRow("changed after the resume point") << true << false;
        QTest::newRow("changed, by date") << true << true;
    }
    void partOfAnEarlierRun()
    {
        QFETCH(bool, changed);
        QFETCH(bool, byDate);
        const QString path = rowPath("part");
        const QByteArray first = testing::GeneratedBytes(0, 400000);
        // Changed at its start and its end, the same around where the part ends.
        const QByteArray second =
            testing::GeneratedBytes(55, 100000) + first.mid(100000, 150000) + testing::GeneratedBytes(99, 150000);
        const auto dated = [&](const char *date) {
            return Rule{.path = path, .extraHeaders = QByteArray("Last-Modified: ") + date + "\r\n", .noValidator = true};
        };
        server.addFile(path, first);
        Rule drop = byDate ? dated("Tue, 01 Dec 2026 10:00:00 GMT") : Rule{.path = path};
        drop.when = When::WithRange;
        drop.count = 1;
        drop.dropAfter = 200000;
        server.addRule(drop);
        if (byDate)
            server.addRule(dated("Tue, 01 Dec 2026 10:00:00 GMT"));
        {
            Download h(savePathOf(path));
            h.answerer.setFileAnswers({2});  // the reset question: give up, the part stays
            QVERIFY(!h.run(server.url(path)));
            QCOMPARE(testing::Sha256OfFile(h.dialog.path), testing::Sha256(first.left(200000)));
        }
        if (changed) {
            server.clearRules();
            server.addFile(path, second);
            if (byDate)
                server.addRule(dated("Wed, 02 Dec 2026 10:00:00 GMT"));
        }
        server.clearRequests();
        Download h(savePathOf(path));
        h.answerer.setFileAnswers({1});  // "文件已存在": resume
        QVERIFY(h.run(server.url(path)));
        const QByteArray expected = changed ? second : first;
        QCOMPARE(testing::Sha256OfFile(h.dialog.path), testing::Sha256(expected));
        QCOMPARE(h.answerer.asked.contains(kNoRanges), changed);
        QCOMPARE(ranges(server, path).first(), QByteArray("bytes=") + QByteArray::number(200000 - 4096) + '-');
    }

    void cancelDuringBody_data()
    {
        QTest::addColumn<qint64>("cancelAt");
        QTest::newRow("early") << qint64(20000);
        QTest::newRow("inside the first block") << qint64(300000);
        QTest::newRow("inside the third block") << 2 * BodyFile::kBlock + 123456;
    }
    void cancelDuringBody()
    {
        QFETCH(qint64, cancelAt);
        const qint64 size = 8 * 1024 * 1024;
        const QString path = rowPath("cancel");
        server.addGeneratedFile(path, size);
        server.setDefaultRate(4 * 1024 * 1024);
        Download h(savePathOf(path));
        bool cancelled = false;
        connect(&h.engine, &DownloadEngine::bodyProgress, this, [&](qint64 received) {
            if (received >= cancelAt && !std::exchange(cancelled, true))
                QTimer::singleShot(0, &h.engine, [&] { h.engine.Cancel(); });
        });
        // The user's own cancel is not told as a failure.
        QVERIFY(!h.run(server.url(path)));
        QVERIFY(h.answerer.asked.isEmpty() && h.view.closed);
        QCOMPARE(h.engine.Outcome().ending, DownloadOutcome::Ending::Cancelled);
        const qint64 onDisk = QFileInfo(h.dialog.path).size();
        QVERIFY(onDisk >= h.engine.Received() && onDisk <= h.engine.Received() + DownloadEngine::kChunk);
        QVERIFY(h.engine.Received() >= cancelAt && onDisk < size);
        QCOMPARE(testing::Sha256OfFile(h.dialog.path), HttpServer::GeneratedSha256(onDisk));
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(h.dialog.path).constData(), &st) == 0 && st.st_blocks * 512 <= onDisk + 1024 * 1024);
    }

    void addresses()
    {
        // Nobody listening, and a port no connection can have. A password
        // written into the address is shown in no question.
        const QString dead = QStringLiteral("http://") + testing::DeadHostPort() + QStringLiteral("/x.bin");
        for (QString url : {dead, QStringLiteral("http://127.0.0.1:83967/p.bin"), QString(dead).insert(7, "me:pw-1@")}) {
            Download h(target(QStringLiteral("unreachable.bin")));
            checkFailed(h, url, {QStringLiteral("无法解析域名")});
            QCOMPARE(h.answerer.questions.value(0).file, url.remove(QStringLiteral("me:pw-1@")));
            QVERIFY(!h.answerer.questions.value(1).file.contains(QStringLiteral("pw-1")));
        }

        // A line break in the address is refused before anything is sent.
        Download h(target(QStringLiteral("crlf.bin")));
        checkFailed(h, server.url(QStringLiteral("/a.bin\r\nX-Injected: 1")), {QStringLiteral("无效的地址")});
        QCOMPARE(h.dialog.shown, 0);

        // An address without a path, after one with a file name: that name does
        // not carry over. Had the refused address sent anything, the server
        // would have logged it before these requests.
        server.addGeneratedFile(QStringLiteral("/named.bin"), 7000);
        server.addGeneratedFile(QStringLiteral("/"), 6000);
        QVERIFY(h.run(server.url(QStringLiteral("/named.bin"))));
        QCOMPARE(testing::Sha256OfFile(h.dialog.path), HttpServer::GeneratedSha256(7000));
        h.dialog.path = target(QStringLiteral("root.bin"));
        QVERIFY(h.run(QStringLiteral("http://") + server.hostPort()));
        QCOMPARE(testing::Sha256OfFile(h.dialog.path), HttpServer::GeneratedSha256(6000));
        QCOMPARE(h.dialog.defaultName, QString());
        QCOMPARE(server.requests().size(), 6);  // three for each download
        QCOMPARE(server.requests().first().request.header("Host"), QByteArray("127.0.0.1"));
    }

    // Offsets past 4 GiB: a resume near the end of a sparse file.
    void resumePast4GiB()
    {
        const qint64 remoteSize = (qint64(4) << 30) + 20000;
        const qint64 localSize = (qint64(4) << 30) + 5000;
        const QString remoteFile = target(QStringLiteral("remote-4g.bin"));
        const QByteArray tail = testing::GeneratedBytes(0, 30000);
        writeFile(remoteFile, tail, remoteSize);
        server.addDiskFile(QStringLiteral("/big4g.bin"), remoteFile);
        Download h(target(QStringLiteral("local-4g.bin")));
        // The local part: what the remote file holds up to localSize.
        writeFile(h.dialog.path, tail.left(int(tail.size() - (remoteSize - localSize))), localSize);
        QVERIFY(h.run(server.url(QStringLiteral("/big4g.bin"))));
        QCOMPARE(ranges(server, QStringLiteral("/big4g.bin")).last(), "bytes=" + QByteArray::number(localSize - 4096) + '-');
        QCOMPARE(QFileInfo(h.dialog.path).size(), remoteSize);
        QFile f(h.dialog.path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.seek(remoteSize - tail.size()));
        QCOMPARE(f.readAll(), tail);
        QVERIFY(h.view.timeLabel.contains(QStringLiteral("GB")));
    }

    // Volumes too small for the file, and one that keeps no user attributes (needs root).
    void smallFileSystems()
    {
        Mount tmpfs(QStringLiteral("-t tmpfs -o size=1m tmpfs")), ramfs(QStringLiteral("-t ramfs ramfs"));
        if (!tmpfs.mounted || !ramfs.mounted)
            QSKIP("cannot mount a tmpfs and a ramfs here (needs root)");
        const QString path = QStringLiteral("/big.bin");
        server.addGeneratedFile(path, 2 * 1024 * 1024);
        // The target folder does not exist yet: its volume is still the one checked.
        Download h(tmpfs.filePath(QStringLiteral("My Music/big.bin")));
        checkFailed(h, server.url(path), {QStringLiteral("磁盘空间不足")});
        QCOMPARE(h.answerer.questions.value(0).file, h.dialog.path);
        QVERIFY(!QFile::exists(h.dialog.path));

        // The volume fills while writing: the write error stops the download.
        const auto roomEnough = [](const QString &) { return std::numeric_limits<qint64>::max(); };
        Download h2(tmpfs.filePath(QStringLiteral("big.bin")));
        h2.engine.freeSpace = roomEnough;
        QVERIFY(!h2.run(server.url(path)));
        QCOMPARE(h2.answerer.asked.mid(1), QStringList {kIncomplete});  // after the write's own problem
        QCOMPARE(h2.answerer.questions[0].file, h2.dialog.path);
        QVERIFY(QFileInfo(h2.dialog.path).size() < 2 * 1024 * 1024);
        // What did reach the disk is the body's start, nothing after a failed write.
        QFile part(h2.dialog.path);
        QVERIFY(part.open(QIODevice::ReadOnly));
        QCOMPARE(part.readAll(), testing::GeneratedBytes(0, QFileInfo(h2.dialog.path).size()));

        // No attributes: the download is complete all the same.
        server.addGeneratedFile(QStringLiteral("/plain.bin"), 30000);
        Download h3(ramfs.filePath(QStringLiteral("plain.bin")));
        h3.engine.freeSpace = roomEnough;  // ramfs tells 0
        QVERIFY(h3.run(server.url(QStringLiteral("/plain.bin"))));
        QVERIFY(h3.answerer.asked.isEmpty());
        QCOMPARE(testing::Sha256OfFile(h3.dialog.path), HttpServer::GeneratedSha256(30000));
        QCOMPARE(WriteOriginUrl(h3.dialog.path, server.url(QStringLiteral("/plain.bin"))), OriginMark::NotSupported);
        QCOMPARE(WriteOriginUrl(target(QStringLiteral("no-such-file")), server.url(QStringLiteral("/x"))),
                 OriginMark::Failed);
    }

    // Chunks lying in shared blocks and chunks copied, in every mix and with
    // hand-overs between them, reach the disk in order; a shared block's
    // bytes are read where they lie while the caller keeps it.
    void bodyFileKeepsOrder()
    {
        const QByteArray stream = testing::GeneratedBytes(0, 5 * BodyFile::kBlock + 4321);
        const QString path = target(QStringLiteral("order.bin"));
        BodyFile file;
        QVERIFY(file.open(path, 0, stream.size()));
        qsizetype at = 0;
        for (int i = 0; at < stream.size(); ++i) {
            const qsizetype n = qMin<qsizetype>(i % 5 == 4 ? 70001 : 4096, stream.size() - at);
            // Runs of shared chunks, broken by copied ones and by blocks that end.
            const QByteArray owner = stream;  // shared, not copied
            QVERIFY(i % 7 == 3 ? file.append(stream.sliced(at, n)) : file.append(QByteArrayView(stream).sliced(at, n), owner));
            if (i % 11 == 0)
                QVERIFY(file.flush());
            at += n;
        }
        QVERIFY(file.close());
        QCOMPARE(testing::Sha256OfFile(path), testing::Sha256(stream));
    }

    // The probe's readers meet odd answers; the redirects above show the plain ones.
    void readers()
    {
        // The origin a file is given: no password, percent-encoded.
        QCOMPARE(OriginValue(QStringLiteral("http://user:secret@127.0.0.1:8417/a.mp3")),
                 QByteArray("http://127.0.0.1:8417/a.mp3"));
        QCOMPARE(OriginValue(QStringLiteral("http://127.0.0.1/星空 01.mp3")),
                 QByteArray("http://127.0.0.1/%E6%98%9F%E7%A9%BA%2001.mp3"));
        QCOMPARE(OriginValue(QStringLiteral("not an address")), QByteArray("not an address"));
        // The value starts one character after the key, whatever that character is.
        QCOMPARE(GetDataHead(QStringLiteral("Location:http://h/x"), QStringLiteral("Location:")), QStringLiteral("ttp://h/x"));
        // An international host name reaches the Host line as punycode.
        QVERIFY(BuildProbeRequest(QStringLiteral("http://bücher.example/a"), QStringLiteral("bücher.example"))
                    .contains("\r\nHost: xn--bcher-kva.example\r\n"));
        QCOMPARE(ResolveProbeLocation(QStringLiteral("https://h/a/b"), QStringLiteral("c?x=1")),
                 QStringLiteral("https://h/a/c?x=1"));
        // A host no address can have: nothing to resolve, and not lost either.
        QCOMPARE(ResolveProbeLocation(QStringLiteral("http://h/f"), QStringLiteral("//other`")), QStringLiteral("//other`"));
        QCOMPARE(LeadingNumber("99999999999999999999"), qint64(0));  // no file is that long
        QCOMPARE(ContentRangeStart("bytes -5/200"), qint64(-1));
        QCOMPARE(ContentRangeStart("items 1-2/3"), qint64(-1));
        QCOMPARE(ContentRangeStart("Bytes 7-9/10"), qint64(7));  // units are case-insensitive
    }
};

QTEST_GUILESS_MAIN(tst_Engine)
#include "tst_engine.moc"
