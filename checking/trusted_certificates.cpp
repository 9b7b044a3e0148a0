#include "checking/trusted_certificates.h"

#include "app/global_names.h"

#include <QDir>
#include <QSslConfiguration>

QList<QSslCertificate> TrustedCertificates()
{
    // Reading the system store takes a while and it does not change while we run.
    static const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
    QList<QSslCertificate> all = system;
    QDir folder(QString::fromStdString(HomePath(kCertificatesFolder)));
    for (const QString& name : folder.entryList(QDir::Files | QDir::Readable, QDir::Name))
        all += QSslCertificate::fromPath(folder.filePath(name), QSsl::Pem);
    return all;
}
