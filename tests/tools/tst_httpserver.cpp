// SPDX-FileCopyrightText: 2026 Velmora developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The loopback server and proxies every other test relies on. What those
// tests drive and check through the program is not repeated here; these are
// the answers and log entries whose fault would let a test pass for nothing:
// ranges at their bounds, hostile rules seen from the wire, the log's open,
// closed and connection fields, and credentials the proxies insist on.
#include "httpserver.h"
#include "proxies.h"

#include <QNetworkProxy>
#include <QTcpSocket>
#include <QtTest>

using velmora::httpd::HttpProxy;
using velmora::httpd::HttpServer;
using velmora::httpd::Rule;
using velmora::httpd::Socks5Proxy;

namespace {

struct Answer
{
    int status = 0;
    QByteArray head;
    QByteArray body;
};

// Reads until the server closes or goes quiet, and splits off the first head.
Answer ReadAnswer(QAbstractSocket &s)
{
    QByteArray all;
    while (s.state() == QAbstractSocket::ConnectedState && s.waitForReadyRead(5000))
        all += s.readAll();
    all += s.readAll();
    Answer a;
    const int end = all.indexOf("\r\n\r\n");
    a.head = all.left(end);
    a.body = end < 0 ? QByteArray() : all.mid(end + 4);
    a.status = a.head.mid(9, 3).toInt();
    return a;
}

// A connection to port on loopback with `request` sent; closed when it fails.
void Send(QTcpSocket &s, quint16 port, const QByteArray &request)
{
    s.connectToHost(QHostAddress::LocalHost, port);
    if (s.waitForConnected(5000)) {
        s.write(request);
        s.waitForBytesWritten(5000);
    }
}

Answer RawGet(const HttpServer &server, const QByteArray &target, const QByteArray &extra = {})
{
    QTcpSocket s;
    Send(s, server.port(), "GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + extra + "\r\n");
    return ReadAnswer(s);
}

// Reads off a connection that stays open until done(what came) holds, or nothing more comes.
template<typename Done>
QByteArray ReadUntil(QAbstractSocket &s, Done done)
{
    QByteArray got;
    while (!done(got) && s.waitForReadyRead(5000))
        got += s.readAll();
    return got;
}

qsizetype BodySize(const QByteArray &answer)
{
    const qsizetype end = answer.indexOf("\r\n\r\n");
    return end < 0 ? -1 : answer.size() - end - 4;
}

QByteArray Header(const QByteArray &head, const QByteArray &name)
{
    for (const QByteArray &line : head.split('\n'))
        if (line.toLower().startsWith(name.toLower() + ':'))
            return line.mid(name.size() + 1).trimmed();
    return {};
}

} // namespace

class TestHttpServer : public QObject
{
    Q_OBJECT
    HttpServer server;
    QByteArray data;

private slots:
    void initTestCase()
    {
        data.resize(10000);
        for (int i = 0; i < data.size(); ++i)
            data[i] = char(i * 7 + 3);
        server.addFile(QStringLiteral("/f.bin"), data);
        server.addGeneratedFile(QStringLiteral("/gen.bin"), 300000);
        QVERIFY(server.start());
    }
    void init()
    {
        server.clearRules();
        server.clearRequests();
        server.setDefaultDelay(0);
    }

    void ranges_data()
    {
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("length");
        QTest::newRow("resume") << QByteArray("bytes=5904-") << 206 << 5904 << 4096;
        QTest::newRow("closed range") << QByteArray("bytes=10-19") << 206 << 10 << 10;
        QTest::newRow("suffix") << QByteArray("bytes=-100") << 206 << 9900 << 100;
        QTest::newRow("last byte") << QByteArray("bytes=9999-") << 206 << 9999 << 1;
        QTest::newRow("past the end") << QByteArray("bytes=10000-") << 416 << 0 << 0;
        QTest::newRow("no number at all") << QByteArray("bytes=-") << 416 << 0 << 0;
    }
    void ranges()
    {
        QFETCH(QByteArray, range);
        QFETCH(int, status);
        QFETCH(int, from);
        QFETCH(int, length);
        const Answer a = RawGet(server, "/f.bin", "Range: " + range + "\r\n");
        QCOMPARE(a.status, status);
        if (status == 416)
            return;
        QCOMPARE(Header(a.head, "Content-Length").toInt(), length);
        QCOMPARE(a.body, data.mid(from, length));
        QCOMPARE(Header(a.head, "Content-Range"),
                 "bytes " + QByteArray::number(from) + '-' + QByteArray::number(from + length - 1) + "/10000");
    }

    // A client that gives up on a held answer leaves a closed, unfinished
    // request in the log: the tests that prove a connection was dropped read it.
    void abandonedRequestIsClosedInTheLog()
    {
        server.setDefaultDelay(60000);
        QTcpSocket s;
        Send(s, server.port(), "GET /gen.bin HTTP/1.1\r\nHost: x\r\n\r\n");
        QVERIFY(server.waitForRequestCount(1, 5000));
        QCOMPARE(server.openRequests(), 1);
        s.abort();
        QVERIFY(server.waitForNoOpenRequests(5000));
        const auto held = server.requests().first();
        QVERIFY(held.closed && !held.finished);
        QCOMPARE(held.status, 0);
    }

    // A few interim answers come before the real one; endless ones never
    // end while the client reads, and the log counts them as they go.
    void interimAnswers()
    {
        server.addRule({.path = QStringLiteral("/f.bin"), .count = 1, .interimCount = 3, .interimStatus = 103});
        const Answer a = RawGet(server, "/f.bin");
        const QByteArray all = a.head + "\r\n\r\n" + a.body;
        QCOMPARE(all.count("HTTP/1.1 103 Early Hints\r\nLink: "), 3);
        QCOMPARE(all.count("HTTP/1.1 200 OK\r\n"), 1);
        QVERIFY(all.endsWith(data));

        server.addRule({.path = QStringLiteral("/f.bin"), .interimCount = -1});
        server.clearRequests();
        QTcpSocket s;
        Send(s, server.port(), "GET /f.bin HTTP/1.1\r\nHost: x\r\n\r\n");
        const QByteArray got = ReadUntil(s, [](const QByteArray &g) { return g.size() >= (1 << 20); });
        QVERIFY(got.startsWith("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 100 Continue\r\n\r\n"));
        QVERIFY(!got.contains("200 OK"));
        s.abort();
        QVERIFY(server.waitForNoOpenRequests(5000));
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests()[0].status, 100);
        QVERIFY(server.requests()[0].bodyBytesSent >= got.size());
    }

    // The body stops short and the connection stays open; the log says so.
    void bodyStallsWithTheConnectionOpen()
    {
        server.addRule({.path = QStringLiteral("/gen.bin"), .stallAfter = 150000});
        QTcpSocket s;
        Send(s, server.port(), "GET /gen.bin HTTP/1.1\r\nHost: x\r\n\r\n");
        const QByteArray got = ReadUntil(s, [](const QByteArray &g) { return BodySize(g) >= 150000; });
        QCOMPARE(BodySize(got), 150000);
        QCOMPARE(Header(got, "Content-Length"), QByteArray("300000"));
        QCOMPARE(s.state(), QAbstractSocket::ConnectedState);
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests()[0].bodyBytesSent, 150000);
        QVERIFY(server.requests()[0].open());
    }

    void userAgentAndIdentityEncoding()
    {
        server.addRule({.path = QStringLiteral("/f.bin"), .requireUserAgent = true, .identityEncoding = true});
        QCOMPARE(RawGet(server, "/f.bin").status, 403);
        const Answer a = RawGet(server, "/f.bin", "User-Agent: Velmora/test\r\n");
        QCOMPARE(a.status, 200);
        QCOMPARE(Header(a.head, "Transfer-Encoding"), QByteArray("identity"));
        QCOMPARE(Header(a.head, "Content-Length").toInt(), data.size());
        QCOMPARE(a.body, data);
    }

    // Two requests on one connection share its id; HTTP/1.0 without
    // keep-alive gets its connection closed, and the next one a new id.
    void connectionIdsShowReuse()
    {
        QTcpSocket s;
        Send(s, server.port(), "GET /f.bin HTTP/1.1\r\nHost: x\r\n\r\nHEAD /f.bin HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        const Answer both = ReadAnswer(s);
        QVERIFY(both.body.startsWith(data));
        QVERIFY(both.body.mid(data.size()).startsWith("HTTP/1.1 200 "));

        QTcpSocket old;
        Send(old, server.port(), "GET /f.bin HTTP/1.0\r\n\r\n");
        const Answer closed = ReadAnswer(old);
        QCOMPARE(Header(closed.head, "Connection"), QByteArray("close"));
        QCOMPARE(closed.body, data);

        const auto log = server.requests();
        QCOMPARE(log.size(), 3);
        QCOMPARE(log[0].connectionId, log[1].connectionId);
        QCOMPARE(log[2].connectionId, log[1].connectionId + 1);
        QVERIFY(log[0].finished && log[1].finished && log[2].finished);
    }

    // A request for the proxy is asked for credentials on the same
    // connection, then reaches the server in origin form without them.
    void httpProxyWantsItsCredentials()
    {
        HttpProxy proxy;
        proxy.setCredentials("user", "pw");
        QVERIFY(proxy.start());
        const QByteArray request = "GET " + server.url(QStringLiteral("/f.bin")).toLatin1() + " HTTP/1.1\r\nHost: "
            + server.hostPort().toLatin1() + "\r\nAuthorization: Basic b3JpZ2luOnNlY3JldA==\r\n";
        QTcpSocket s;
        Send(s, proxy.port(), request + "\r\n");
        const QByteArray refused = ReadUntil(s, [](const QByteArray &g) { return BodySize(g) >= 0; });
        QVERIFY2(refused.startsWith("HTTP/1.1 407 "), refused.constData());
        QVERIFY(Header(refused, "Proxy-Authenticate").startsWith("Basic "));
        s.write(request + "Proxy-Authorization: Basic dXNlcjpwdw==\r\n\r\n");
        QCOMPARE(ReadAnswer(s).body, data);

        const auto log = proxy.requests();
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[0].status, 407);
        QCOMPARE(log[1].status, 0);
        QCOMPARE(log[1].connectionId, log[0].connectionId);
        QCOMPARE(server.requests().size(), 1);
        const auto &forwarded = server.requests()[0].request;
        QCOMPARE(forwarded.target, QByteArray("/f.bin"));
        QVERIFY(forwarded.header("Proxy-Authorization").isEmpty());
        QCOMPARE(forwarded.header("Authorization"), QByteArray("Basic b3JpZ2luOnNlY3JldA=="));
    }

    // A wrong SOCKS5 password is refused (reply 2) and nothing is relayed.
    void socks5RefusesAWrongPassword()
    {
        Socks5Proxy proxy;
        proxy.setCredentials("user", "pw");
        QVERIFY(proxy.start());
        QTcpSocket s;
        s.setProxy(QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), proxy.port(),
                                 QStringLiteral("user"), QStringLiteral("nope")));
        s.connectToHost(QStringLiteral("localhost"), server.port());
        QVERIFY(!s.waitForConnected(5000));
        QVERIFY(proxy.waitForRequestCount(1, 5000));
        QCOMPARE(proxy.requests().first().password, QByteArray("nope"));
        QCOMPARE(proxy.requests().first().status, 2);
        QVERIFY(server.requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestHttpServer)
#include "tst_httpserver.moc"
