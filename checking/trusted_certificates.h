#pragma once
#include <QList>
#include <QSslCertificate>

// Where a user puts the PEM certificates of servers (or their authorities) that the
// system store does not know, relative to the home.
inline constexpr char kCertificatesFolder[] = "Data/Certificates/";

// The authorities a TLS connection trusts: the system store plus every certificate in
// the PEM files of Data/Certificates/ (read afresh on every call).
QList<QSslCertificate> TrustedCertificates();
