#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

namespace quillon::test {

// A self-signed certificate for 127.0.0.1, made for one run and kept in
// memory. Only its public half is written, inside a bundle after the
// system's certificates, so a client that trusts the bundle parses as much
// as it would in the field.
class ThrowawayCertificate {
public:
    explicit ThrowawayCertificate(const QString& dir)
        : m_key(EVP_EC_gen("P-256")), m_cert(X509_new()) {
        X509_set_version(m_cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(m_cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(m_cert), -60);
        X509_gmtime_adj(X509_getm_notAfter(m_cert), 24 * 3600);
        X509_set_pubkey(m_cert, m_key);
        X509_NAME* name = X509_get_subject_name(m_cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        X509_set_issuer_name(m_cert, name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, m_cert, m_cert, nullptr, nullptr, 0);
        X509_EXTENSION* san =
            X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1");
        X509_add_ext(m_cert, san, -1);
        X509_EXTENSION_free(san);
        X509_sign(m_cert, m_key, EVP_sha256());

        QFile system(QStringLiteral("/etc/ssl/certs/ca-certificates.crt"));
        QByteArray pem = system.open(QIODevice::ReadOnly) ? system.readAll() : QByteArray();
        BIO* out = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(out, m_cert);
        char* data = nullptr;
        const long size = BIO_get_mem_data(out, &data);
        pem.append(data, qsizetype(size));
        BIO_free(out);
        m_bundle = QDir(dir).filePath(QStringLiteral("trusted.pem"));
        QFile bundle(m_bundle);
        m_ok = bundle.open(QIODevice::WriteOnly) && bundle.write(pem) == pem.size();
    }
    ~ThrowawayCertificate() {
        X509_free(m_cert);
        EVP_PKEY_free(m_key);
    }
    ThrowawayCertificate(const ThrowawayCertificate&) = delete;
    ThrowawayCertificate& operator=(const ThrowawayCertificate&) = delete;

    bool ok() const { return m_ok && m_key && m_cert; }
    X509* cert() const { return m_cert; }
    EVP_PKEY* key() const { return m_key; }
    // The system's certificates and this one.
    const QString& bundle() const { return m_bundle; }

private:
    EVP_PKEY* m_key;
    X509* m_cert;
    QString m_bundle;
    bool m_ok = false;
};

}  // namespace quillon::test
