#pragma once

// TestCertificate: a throwaway self-signed certificate for 127.0.0.1 and localhost, made with
// the openssl program in a temporary folder at test time.
//
//   const TestCertificate& cert = TestCertificate::trusted();  // made once, trusted in-process
//   LocalHttpsServer server(cert);                             // see local_https_server.h
//
// TestCertificate::create() makes a fresh one that nothing trusts (for TLS failure tests).
// Trust lasts for this test process only: the certificate is added to the CA list of
// QSslConfiguration::defaultConfiguration(), which requests made afterwards pick up.
// Failures throw std::runtime_error (GoogleTest reports it).

#include <QSslCertificate>
#include <QSslKey>

class TestCertificate {
public:
    static TestCertificate create();
    // One certificate per process, trusted on first use.
    static const TestCertificate& trusted();

    QSslCertificate certificate;
    QSslKey privateKey;

    void trustInThisProcess() const;
};
