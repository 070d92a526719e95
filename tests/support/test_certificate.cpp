/*
 * Runs the openssl program to make a key and a self-signed certificate, then reads both back as Qt
 * objects. create() leaves the process's CA list alone, while trusted() keeps one certificate for
 * the process and adds it to that list.
 */
#include "support/test_certificate.h"

#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <stdexcept>

namespace {
QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return f.readAll();
}
} // namespace

TestCertificate TestCertificate::create()
{
    // The folder and both files go when this object does, so they must be read before create()
    // returns.
    QTemporaryDir dir;
    if (!dir.isValid())
        throw std::runtime_error("no temporary folder for the test certificate");
    const QString keyPath = dir.filePath(QStringLiteral("key.pem"));
    const QString certPath = dir.filePath(QStringLiteral("cert.pem"));
    QProcess openssl;
    // `-nodes` leaves the key without a passphrase, so QSslKey can read it below without one.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost"), QStringLiteral("-keyout"),
                   keyPath, QStringLiteral("-out"), certPath});
    // waitForFinished() is also false when openssl could not be started at all.
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0)
        throw std::runtime_error("openssl req failed: " + openssl.readAllStandardError().toStdString());

    TestCertificate out;
    out.certificate = QSslCertificate(readAll(certPath), QSsl::Pem);
    out.privateKey = QSslKey(readAll(keyPath), QSsl::Ec, QSsl::Pem);
    if (out.certificate.isNull() || out.privateKey.isNull())
        throw std::runtime_error("the test certificate could not be read back");
    return out;
}

const TestCertificate& TestCertificate::trusted()
{
    // Built once even with several threads calling; if making it throws, the next call tries
    // again.
    static const TestCertificate cert = [] {
        TestCertificate c = create();
        c.trustInThisProcess();
        return c;
    }();
    return cert;
}

void TestCertificate::trustInThisProcess() const
{
    // This is a copy, so the change takes effect only once it is set back.
    auto config = QSslConfiguration::defaultConfiguration();
    config.addCaCertificate(certificate);
    QSslConfiguration::setDefaultConfiguration(config);
}
