// SPDX-FileCopyrightText: 2026 Velmora developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A completed download remembers its address in "user.xdg.origin.url":
// real downloads from the loopback server into real files, read back with
// getxattr.
#include "download/core/engine.h"
#include "download/core/origin.h"
#include "doubles.h"
#include "httpserver.h"
#include "testsupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/xattr.h>

using namespace velmora;
using velmora::httpd::HttpServer;
using velmora::httpd::Rule;

namespace {

using Harness = testing::EngineHarness;

// The attribute as another program reads it; "(none)" when the file has none.
QByteArray OriginOf(const QString &path)
{
    const QByteArray file = QFile::encodeName(path);
    char value[4096];
    const ssize_t n = ::getxattr(file.constData(), kOriginAttribute, value, sizeof value);
    return n < 0 ? QByteArrayLiteral("(none)") : QByteArray(value, int(n));
}

// True when files in the folder can carry user attributes.
bool KeepsUserAttributes(const QString &folder)
{
    QFile probe(folder + QStringLiteral("/attribute-probe"));
    if (!probe.open(QIODevice::WriteOnly))
        return false;
    probe.close();
    const QByteArray file = QFile::encodeName(probe.fileName());
    const bool ok = ::setxattr(file.constData(), "user.velmora.probe", "1", 1, 0) == 0;
    probe.remove();
    return ok;
}

} // namespace

class tst_Origin : public QObject
{
    Q_OBJECT

private:
    HttpServer server;
    QTemporaryDir dir;
    bool m_attributes = false;
    QString target(const QString &name) const { return dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(server.start());
        QVERIFY(dir.isValid());
        m_attributes = KeepsUserAttributes(dir.path());
    }
    void init()
    {
        server.clearRules();
        server.clearRequests();
        if (!m_attributes && QByteArray(QTest::currentTestFunction()) != "valueOfAnAddress")
            QSKIP(qPrintable(QStringLiteral("the file system of %1 keeps no user extended attributes").arg(dir.path())));
    }

    void valueOfAnAddress()
    {
        // A password in the address stays out of the file's attributes.
        QCOMPARE(OriginValue(QStringLiteral("http://user:secret@127.0.0.1:8417/a.mp3")),
                 QByteArray("http://127.0.0.1:8417/a.mp3"));
        // Non-ASCII names are kept as a URL, percent-encoded.
        QCOMPARE(OriginValue(QStringLiteral("http://127.0.0.1/星空 01.mp3")),
                 QByteArray("http://127.0.0.1/%E6%98%9F%E7%A9%BA%2001.mp3"));
        QCOMPARE(OriginValue(QStringLiteral("not an address")), QByteArray("not an address"));
    }

    void completeDownloadKeepsFinalAddress()
    {
        server.addGeneratedFile(QStringLiteral("/new.bin"), 70000);
        Rule r;
        r.path = QStringLiteral("/old.bin");
        r.status = 302;
        r.extraHeaders = "Location: " + server.url(QStringLiteral("/new.bin")).toLatin1() + "\r\n";
        server.addRule(r);
        Harness h;
        h.dialog.path = target(QStringLiteral("redirected.bin"));
        QVERIFY(h.run(server.url(QStringLiteral("/old.bin"))));
        QCOMPARE(testing::Sha256OfFile(h.dialog.path), HttpServer::GeneratedSha256(70000));
        QCOMPARE(OriginOf(h.dialog.path), server.url(QStringLiteral("/new.bin")).toLatin1());

        // The same file fetched again from elsewhere now tells the new address.
        server.addGeneratedFile(QStringLiteral("/mirror/new.bin"), 70000);
        Harness again;
        again.answerer.setFileAnswers({2});  // download again
        again.dialog.path = h.dialog.path;
        QVERIFY(again.run(server.url(QStringLiteral("/mirror/new.bin"))));
        QCOMPARE(testing::Sha256OfFile(h.dialog.path), HttpServer::GeneratedSha256(70000));
        QCOMPARE(OriginOf(h.dialog.path), server.url(QStringLiteral("/mirror/new.bin")).toLatin1());
    }

    void unfinishedDownloadIsNotMarked()
    {
        server.addGeneratedFile(QStringLiteral("/cut.bin"), 50000);
        Rule r;
        r.path = QStringLiteral("/cut.bin");
        r.when = Rule::When::WithRange;
        r.dropAfter = 10000;
        server.addRule(r);
        Harness h;
        h.answerer.setFileAnswers({2});  // "服务器连接重置": give up
        h.dialog.path = target(QStringLiteral("cut.bin"));
        QVERIFY(!h.run(server.url(QStringLiteral("/cut.bin"))));
        QVERIFY(QFile::exists(h.dialog.path));
        QCOMPARE(OriginOf(h.dialog.path), QByteArray("(none)"));
    }

    void fileSystemWithoutAttributes()
    {
        // ramfs keeps no user attributes: the download is complete all the same.
        QTemporaryDir mountPoint;
        QVERIFY(mountPoint.isValid());
        if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("ramfs"),
                                                        QStringLiteral("ramfs"), mountPoint.path()}) != 0)
            QSKIP("cannot mount a ramfs here (needs root)");
        struct Unmount {
            QString path;
            ~Unmount() { QProcess::execute(QStringLiteral("umount"), {path}); }
        } unmount {mountPoint.path()};

        server.addGeneratedFile(QStringLiteral("/plain.bin"), 30000);
        Harness h;
        h.engine.freeSpace = [](const QString &) { return std::numeric_limits<qint64>::max(); };  // ramfs tells 0
        h.dialog.path = mountPoint.path() + QStringLiteral("/plain.bin");
        QVERIFY(h.run(server.url(QStringLiteral("/plain.bin"))));
        QVERIFY(h.answerer.asked.isEmpty());
        QCOMPARE(testing::Sha256OfFile(h.dialog.path), HttpServer::GeneratedSha256(30000));
        QCOMPARE(WriteOriginUrl(h.dialog.path, server.url(QStringLiteral("/plain.bin"))), OriginMark::NotSupported);
        QCOMPARE(WriteOriginUrl(target(QStringLiteral("no-such-file")), server.url(QStringLiteral("/x"))),
                 OriginMark::Failed);
    }
};

QTEST_GUILESS_MAIN(tst_Origin)
#include "tst_origin.moc"
