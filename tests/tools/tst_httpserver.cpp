// SPDX-FileCopyrightText: 2026 Velmora developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The loopback server every other test relies on: if it lies about ranges or
// faults, the download tests prove nothing.
#include "httpserver.h"
#include "proxies.h"
#include "testcerts.h"

#include <QtTest>
#include <QNetworkProxy>
#include <QSslSocket>
#include <QTcpSocket>

using velmora::httpd::HttpProxy;
using velmora::httpd::HttpServer;
using velmora::httpd::Socks5Proxy;
using velmora::httpd::Rule;
using velmora::testing::CertificatePair;
using velmora::testing::TestCerts;

namespace {

struct Answer
{
    int status = 0;
    QByteArray head;
    QByteArray body;
};

Answer readAnswer(QAbstractSocket &s);

// Sends one raw request and reads until the server closes or the body is whole.
Answer rawGet(const HttpServer &server, const QByteArray &target, const QByteArray &extra = {})
{
    QTcpSocket s;
    s.connectToHost(QHostAddress(QUrl(server.url(QStringLiteral("/"))).host()), server.port());
    if (!s.waitForConnected(5000))
        return {};
    s.write("GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + extra + "\r\n");
    return readAnswer(s);
}

Answer readAnswer(QAbstractSocket &s)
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

// Reads one answer without a body (the proxy's own) off a connection that stays open.
QByteArray readHead(QAbstractSocket &s)
{
    QByteArray all;
    while (!all.contains("\r\n\r\n") && s.waitForReadyRead(5000))
        all += s.readAll();
    return all;
}

QSslConfiguration trustingTestCa()
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setCaCertificates(QSslCertificate::fromPath(TestCerts().caFile));
    return config;
}

// One GET over TLS to 127.0.0.1, trusting the test CA, asking for peerName
// in the handshake; the handshake's errors are left in *errors.
Answer tlsGet(const HttpServer &server, const QString &peerName, QList<QSslError::SslError> *errors)
{
    QSslSocket s;
    s.setSslConfiguration(trustingTestCa());
    s.connectToHostEncrypted(QStringLiteral("127.0.0.1"), server.port(), peerName);
    const bool encrypted = s.waitForEncrypted(5000);
    for (const QSslError &e : s.sslHandshakeErrors())
        errors->append(e.error());
    if (!encrypted)
        return {};
    s.write("GET /f.bin HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    return readAnswer(s);
}

QByteArray header(const QByteArray &head, const QByteArray &name)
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
    void init() { server.clearRules(); }

    void ranges_data()
    {
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("length");
        QTest::newRow("none") << QByteArray() << 200 << 0 << 10000;
        QTest::newRow("from zero") << QByteArray("bytes=0-") << 206 << 0 << 10000;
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
        const Answer a = rawGet(server, "/f.bin", range.isEmpty() ? QByteArray() : "Range: " + range + "\r\n");
        QCOMPARE(a.status, status);
        if (status == 416)
            return;
        QCOMPARE(header(a.head, "Content-Length").toInt(), length);
        QCOMPARE(a.body, data.mid(from, length));
        if (status == 206)
            QCOMPARE(header(a.head, "Content-Range"),
                     QByteArray("bytes ") + QByteArray::number(from) + '-' + QByteArray::number(from + length - 1) + "/10000");
    }

    void absoluteTargetAsAProxyRequestWouldSendIt()
    {
        const Answer a = rawGet(server, server.url(QStringLiteral("/f.bin")).toLatin1());
        QCOMPARE(a.status, 200);
        QCOMPARE(a.body, data);
    }

    void generatedContentIsTheSameSequenceAtAnyOffset()
    {
        const Answer whole = rawGet(server, "/gen.bin");
        QCOMPARE(whole.body.size(), 300000);
        QCOMPARE(QCryptographicHash::hash(whole.body, QCryptographicHash::Sha256).toHex(),
                 HttpServer::GeneratedSha256(300000));
        const Answer tail = rawGet(server, "/gen.bin", "Range: bytes=123457-\r\n");
        QCOMPARE(tail.body, whole.body.mid(123457));
    }

    // Held answers come whole after the delay; a client that gives up
    // meanwhile leaves a closed, unfinished request in the log.
    void heldAnswers()
    {
        server.clearRequests();
        server.setDefaultDelay(100);
        QCOMPARE(rawGet(server, "/f.bin").body, data);
        server.addRule({.path = QStringLiteral("/f.bin"), .delayMs = 0});  // a rule beats the default
        QCOMPARE(rawGet(server, "/f.bin").body, data);
        QVERIFY(server.requests().at(0).finished && server.requests().at(1).finished);

        server.setDefaultDelay(60000);
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(s.waitForConnected(5000));
        s.write("GET /gen.bin HTTP/1.1\r\nHost: x\r\n\r\n");
        QVERIFY(s.waitForBytesWritten(5000));
        QVERIFY(server.waitForRequestCount(3, 5000));
        QCOMPARE(server.openRequests(), 1);
        s.abort();
        QVERIFY(server.waitForNoOpenRequests(5000));
        const auto held = server.requestsFor(QStringLiteral("/gen.bin"));
        QCOMPARE(held.size(), 1);
        QVERIFY(held.first().closed && !held.first().finished);
        QCOMPARE(held.first().status, 0);
        server.setDefaultDelay(0);
    }

    void faults()
    {
        Rule drop;
        drop.path = QStringLiteral("/gen.bin");
        drop.dropAfter = 5000;
        drop.count = 1;
        server.addRule(drop);
        const Answer dropped = rawGet(server, "/gen.bin");
        QCOMPARE(dropped.status, 200);
        QCOMPARE(header(dropped.head, "Content-Length").toInt(), 300000);
        QCOMPARE(dropped.body.size(), 5000);
        QCOMPARE(rawGet(server, "/gen.bin").body.size(), 300000);  // the rule was used up

        Rule ignore;
        ignore.path = QStringLiteral("/f.bin");
        ignore.ignoreRange = true;
        server.addRule(ignore);
        const Answer ignored = rawGet(server, "/f.bin", "Range: bytes=100-\r\n");
        QCOMPARE(ignored.status, 200);
        QCOMPARE(ignored.body, data);
        server.clearRules();

        Rule moved;
        moved.path = QStringLiteral("/old");
        moved.status = 302;
        moved.location = server.url(QStringLiteral("/f.bin")).toLatin1();
        server.addRule(moved);
        const Answer redirect = rawGet(server, "/old");
        QCOMPARE(redirect.status, 302);
        QCOMPARE(header(redirect.head, "Location"), moved.location);

        Rule noLength;
        noLength.path = QStringLiteral("/f.bin");
        noLength.noContentLength = true;
        server.addRule(noLength);
        const Answer unsized = rawGet(server, "/f.bin");
        QVERIFY(header(unsized.head, "Content-Length").isEmpty());
        QCOMPARE(unsized.body, data);
        QCOMPARE(rawGet(server, "/missing").status, 404);
    }

    void stalledRequestIsLoggedAndNeverAnswered()
    {
        Rule stall;
        stall.path = QStringLiteral("/f.bin");
        stall.stall = true;
        server.addRule(stall);
        server.clearRequests();
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(s.waitForConnected(5000));
        s.write("GET /f.bin HTTP/1.1\r\nHost: x\r\nRange: bytes=0-\r\n\r\n");
        QVERIFY(!s.waitForReadyRead(300));
        QTRY_COMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().request.range, QByteArray("bytes=0-"));
        QCOMPARE(server.requests().first().status, 0);
    }

    // A few interim answers come before the real one; endless ones never end
    // while the client reads, and are counted as they go.
    void interimAnswers()
    {
        Rule hints;
        hints.path = QStringLiteral("/f.bin");
        hints.interimCount = 3;
        hints.interimStatus = 103;
        hints.count = 1;
        server.addRule(hints);
        const Answer a = rawGet(server, "/f.bin");
        QCOMPARE(a.status, 103);
        const QByteArray all = a.head + "\r\n\r\n" + a.body;
        QCOMPARE(all.count("HTTP/1.1 103 Early Hints\r\nLink: "), 3);
        QVERIFY(all.endsWith(data));
        QCOMPARE(all.count("HTTP/1.1 200 OK\r\n"), 1);

        Rule flood;
        flood.path = QStringLiteral("/f.bin");
        flood.interimCount = -1;
        server.addRule(flood);
        server.clearRequests();
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(s.waitForConnected(5000));
        s.write("GET /f.bin HTTP/1.1\r\nHost: x\r\n\r\n");
        QByteArray got;
        while (got.size() < (1 << 20) && s.waitForReadyRead(5000))
            got += s.readAll();
        QVERIFY(got.startsWith("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 100 Continue\r\n\r\n"));
        QVERIFY(!got.contains("200 OK"));
        s.abort();
        QVERIFY(server.waitForNoOpenRequests(5000));
        const auto log = server.requests();
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].status, 100);
        QVERIFY(log[0].bodyBytesSent >= got.size());
    }

    // The head comes a byte at a time; the body then as usual.
    void drippedHead()
    {
        Rule drip;
        drip.path = QStringLiteral("/f.bin");
        drip.dripMs = 2;
        server.addRule(drip);
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(s.waitForConnected(5000));
        s.write("GET /f.bin HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        QVERIFY(s.waitForReadyRead(5000));
        const QByteArray first = s.readAll();
        QVERIFY2(first.size() < 20, first.constData());
        const Answer rest = readAnswer(s);
        QVERIFY((first + rest.head).startsWith("HTTP/1.1 200 OK\r\n"));
        QCOMPARE(rest.body, data);
    }

    // The body stops short and the connection stays open, the log says so.
    void bodyStallsWithTheConnectionOpen()
    {
        Rule stall;
        stall.path = QStringLiteral("/gen.bin");
        stall.stallAfter = 150000;
        server.addRule(stall);
        server.clearRequests();
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(s.waitForConnected(5000));
        s.write("GET /gen.bin HTTP/1.1\r\nHost: x\r\n\r\n");
        QByteArray got;
        while (!got.contains("\r\n\r\n") || got.size() - got.indexOf("\r\n\r\n") - 4 < 150000) {
            QVERIFY(s.waitForReadyRead(5000));
            got += s.readAll();
        }
        QCOMPARE(got.size() - got.indexOf("\r\n\r\n") - 4, 150000);
        QCOMPARE(header(got, "Content-Length"), QByteArray("300000"));
        QCOMPARE(s.state(), QAbstractSocket::ConnectedState);
        const auto log = server.requests();
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].bodyBytesSent, 150000);
        QVERIFY(log[0].open());
    }

    void userAgentAndIdentityEncoding()
    {
        Rule picky;
        picky.path = QStringLiteral("/f.bin");
        picky.requireUserAgent = true;
        picky.identityEncoding = true;
        server.addRule(picky);
        QCOMPARE(rawGet(server, "/f.bin").status, 403);
        const Answer a = rawGet(server, "/f.bin", "User-Agent: Velmora/test\r\n");
        QCOMPARE(a.status, 200);
        QCOMPARE(header(a.head, "Transfer-Encoding"), QByteArray("identity"));
        QCOMPARE(header(a.head, "Content-Length").toInt(), data.size());
        QCOMPARE(a.body, data);
    }

    void ipv6Loopback()
    {
        HttpServer v6;
        v6.addFile(QStringLiteral("/f.bin"), data);
        if (!v6.start(0, QHostAddress::LocalHostIPv6))
            QSKIP("no IPv6 loopback on this machine");
        const QString port = QString::number(v6.port());
        QCOMPARE(v6.hostPort(), QStringLiteral("[::1]:") + port);
        QCOMPARE(v6.url(QStringLiteral("/f.bin")), QStringLiteral("http://[::1]:") + port + QStringLiteral("/f.bin"));
        QCOMPARE(QUrl(v6.url(QStringLiteral("/f.bin"))).port(), int(v6.port()));
        QCOMPARE(rawGet(v6, "/f.bin").body, data);
    }

    // Two requests on one connection share its id; HTTP/1.0 without
    // keep-alive gets its connection closed, and the next one a new id.
    void connectionIdsShowReuse()
    {
        server.clearRequests();
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(s.waitForConnected(5000));
        s.write("GET /f.bin HTTP/1.1\r\nHost: x\r\n\r\nHEAD /f.bin HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        const Answer both = readAnswer(s);
        QVERIFY(both.body.startsWith(data));
        QVERIFY(both.body.mid(data.size()).startsWith("HTTP/1.1 200 "));

        QTcpSocket old;
        old.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(old.waitForConnected(5000));
        old.write("GET /f.bin HTTP/1.0\r\n\r\n");
        const Answer closed = readAnswer(old);
        QCOMPARE(header(closed.head, "Connection"), QByteArray("close"));
        QCOMPARE(closed.body, data);

        const auto log = server.requests();
        QCOMPARE(log.size(), 3);
        QCOMPARE(log[0].connectionId, log[1].connectionId);
        QCOMPARE(log[2].connectionId, log[1].connectionId + 1);
        QVERIFY(log[0].finished && log[1].finished && log[2].finished);
    }

    void tls_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("peerName");
        QTest::addColumn<int>("error");  // QSslError::SslError the client meets; NoError = it gets the file
        QTest::newRow("good by name") << 0 << QStringLiteral("localhost") << int(QSslError::NoError);
        QTest::newRow("good by address") << 0 << QString() << int(QSslError::NoError);
        QTest::newRow("self-signed") << 1 << QStringLiteral("localhost") << int(QSslError::SelfSignedCertificate);
        QTest::newRow("expired") << 2 << QStringLiteral("localhost") << int(QSslError::CertificateExpired);
        QTest::newRow("wrong name") << 3 << QStringLiteral("localhost") << int(QSslError::HostNameMismatch);
        QTest::newRow("unknown CA") << 4 << QStringLiteral("localhost")
                                    << int(QSslError::UnableToGetLocalIssuerCertificate);
    }
    // Each certificate fails a checking client for its own reason, and a
    // failed handshake never reaches the request log.
    void tls()
    {
        QFETCH(int, which);
        QFETCH(QString, peerName);
        QFETCH(int, error);
        QVERIFY2(TestCerts().ok, qPrintable(TestCerts().error));
        const CertificatePair pairs[] = {TestCerts().good, TestCerts().selfSigned, TestCerts().expired,
                                         TestCerts().wrongName, TestCerts().unknownCa};
        HttpServer tlsServer;
        tlsServer.addFile(QStringLiteral("/f.bin"), data);
        QVERIFY(tlsServer.setTls(pairs[which].certificate, pairs[which].key));
        QVERIFY(tlsServer.start());
        QVERIFY(tlsServer.url(QStringLiteral("/f.bin")).startsWith(QLatin1String("https://127.0.0.1:")));

        QList<QSslError::SslError> errors;
        const Answer a = tlsGet(tlsServer, peerName, &errors);
        if (error == QSslError::NoError) {
            QCOMPARE(errors, {});
            QCOMPARE(a.status, 200);
            QCOMPARE(a.body, data);
            QCOMPARE(tlsServer.requests().size(), 1);
            QCOMPARE(tlsServer.requests().first().serverName, peerName.toLatin1());
            return;
        }
        QVERIFY2(errors.contains(QSslError::SslError(error)), qPrintable(QString::number(errors.value(0))));
        QCOMPARE(tlsServer.connectionCount(), 1);
        QCOMPARE(tlsServer.requests().size(), 0);
    }

    void plainHttpToTheTlsPortIsNoRequest()
    {
        HttpServer tlsServer;
        QVERIFY(tlsServer.setTls(TestCerts().good.certificate, TestCerts().good.key));
        QVERIFY(tlsServer.start());
        const Answer a = rawGet(tlsServer, "/f.bin");
        QCOMPARE(a.status, 0);
        QCOMPARE(tlsServer.requests().size(), 0);
        QVERIFY(!tlsServer.setTls(QStringLiteral("/nonexistent.pem"), QStringLiteral("/nonexistent.key")));
    }

    // A request for the proxy is asked for credentials on the same
    // connection, then reaches the server in origin form without them.
    void httpProxyForwardsAbsoluteForm()
    {
        HttpProxy proxy;
        proxy.setCredentials("user", "pw");
        QVERIFY(proxy.start());
        server.clearRequests();
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, proxy.port());
        QVERIFY(s.waitForConnected(5000));
        const QByteArray request = "GET " + server.url(QStringLiteral("/f.bin")).toLatin1() + " HTTP/1.1\r\nHost: "
            + server.hostPort().toLatin1() + "\r\nAuthorization: Basic b3JpZ2luOnNlY3JldA==\r\n";
        s.write(request + "\r\n");
        const QByteArray refused = readHead(s);
        QVERIFY2(refused.startsWith("HTTP/1.1 407 "), refused.constData());
        QVERIFY(header(refused, "Proxy-Authenticate").startsWith("Basic "));
        s.write(request + "Proxy-Authorization: Basic dXNlcjpwdw==\r\n\r\n");
        QCOMPARE(readAnswer(s).body, data);

        const auto log = proxy.requests();
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[0].status, 407);
        QCOMPARE(log[1].status, 0);
        QCOMPARE(log[1].connectionId, log[0].connectionId);
        QVERIFY(!log[1].tunnel);
        QCOMPARE(log[1].target, server.url(QStringLiteral("/f.bin")).toLatin1());
        QCOMPARE(log[1].proxyAuthorization, QByteArray("Basic dXNlcjpwdw=="));
        QCOMPARE(log[1].authorization, QByteArray("Basic b3JpZ2luOnNlY3JldA=="));
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests()[0].request.target, QByteArray("/f.bin"));
        QVERIFY(server.requests()[0].request.header("Proxy-Authorization").isEmpty());
        QVERIFY(!server.requests()[0].request.header("Authorization").isEmpty());
    }

    // Like Squid's default: a tunnel to 443 only (mapped here to the TLS server).
    void httpProxyTunnelsConnect()
    {
        HttpServer tlsServer;
        tlsServer.addFile(QStringLiteral("/f.bin"), data);
        QVERIFY(tlsServer.setTls(TestCerts().good.certificate, TestCerts().good.key));
        QVERIFY(tlsServer.start());
        HttpProxy proxy;
        proxy.setConnectOnlyTo443(true);
        proxy.mapPort(443, tlsServer.port());
        QVERIFY(proxy.start());

        QSslSocket s;
        s.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port()));
        s.setSslConfiguration(trustingTestCa());
        s.connectToHostEncrypted(QStringLiteral("localhost"), 443);
        QVERIFY2(s.waitForEncrypted(5000), qPrintable(s.errorString()));
        s.write("GET /f.bin HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n");
        QCOMPARE(readAnswer(s).body, data);
        QCOMPARE(tlsServer.requests().value(0).serverName, QByteArray("localhost"));

        QTcpSocket other;
        other.connectToHost(QHostAddress::LocalHost, proxy.port());
        QVERIFY(other.waitForConnected(5000));
        other.write("CONNECT " + tlsServer.hostPort().toLatin1() + " HTTP/1.1\r\nHost: x\r\n\r\n");
        QVERIFY(readHead(other).startsWith("HTTP/1.1 403 "));

        const auto log = proxy.requests();
        QCOMPARE(log.size(), 2);
        QVERIFY(log[0].tunnel && log[1].tunnel);
        QCOMPARE(log[0].method, QByteArray("CONNECT"));
        QCOMPARE(log[0].target, QByteArray("localhost:443"));
        QCOMPARE(log[0].status, 200);
        QCOMPARE(log[1].status, 403);
        QCOMPARE(proxy.connectionCount(), 2);
    }

    void socks5_data()
    {
        QTest::addColumn<QByteArray>("user");      // the proxy asks for user/password when set
        QTest::addColumn<QByteArray>("password");  // what the client sends
        QTest::addColumn<bool>("byName");          // the client names the host (socks5h)
        QTest::newRow("no auth, by address") << QByteArray() << QByteArray() << false;
        QTest::newRow("no auth, by name") << QByteArray() << QByteArray() << true;
        QTest::newRow("password, by name") << QByteArray("user") << QByteArray("pw") << true;
        QTest::newRow("wrong password") << QByteArray("user") << QByteArray("nope") << true;
    }
    void socks5()
    {
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, password);
        QFETCH(bool, byName);
        Socks5Proxy proxy;
        proxy.setCredentials(user, "pw");
        QVERIFY(proxy.start());
        QTcpSocket s;
        s.setProxy(QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), proxy.port(),
                                 QString::fromLatin1(user), QString::fromLatin1(password)));
        if (byName)
            s.connectToHost(QStringLiteral("localhost"), server.port());
        else
            s.connectToHost(QHostAddress::LocalHost, server.port());
        const bool connected = s.waitForConnected(5000);
        QVERIFY(proxy.waitForRequestCount(1, 5000));
        const auto entry = proxy.requests().first();
        QCOMPARE(entry.user, user);
        QCOMPARE(entry.password, password);
        if (password != "pw" && !user.isEmpty()) {
            QVERIFY(!connected);
            QCOMPARE(entry.status, 2);
            return;
        }
        QVERIFY(connected);
        s.write("GET /f.bin HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        QCOMPARE(readAnswer(s).body, data);
        QCOMPARE(entry.byName, byName);
        QCOMPARE(entry.target, (byName ? QByteArray("localhost:") : QByteArray("127.0.0.1:")) + QByteArray::number(server.port()));
        QCOMPARE(proxy.requests().first().status, 0);
        QCOMPARE(proxy.url(), QStringLiteral("socks5h://") + proxy.hostPort());
    }
};

QTEST_GUILESS_MAIN(TestHttpServer)
#include "tst_httpserver.moc"
