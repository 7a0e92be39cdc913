#include "shared/password_hash.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace km52t {
namespace {

constexpr int kIterations = 20000;
constexpr int kKeyLength = 32;
constexpr const char* kScheme = "pbkdf2-sha256";

QByteArray derive(const std::string& password, const QByteArray& salt, int iterations) {
  return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256,
                                            QByteArray::fromStdString(password), salt, iterations,
                                            kKeyLength);
}

// Compares without stopping at the first difference.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

std::string HashPassword(const std::string& password, const std::string& saltHex, int iterations) {
  const QByteArray salt = QByteArray::fromHex(QByteArray::fromStdString(saltHex));
  const QByteArray key = derive(password, salt, iterations);
  return std::string(kScheme) + "$" + std::to_string(iterations) + "$" +
         salt.toHex().toStdString() + "$" + key.toHex().toStdString();
}

std::string HashPassword(const std::string& password) {
  QByteArray salt(16, Qt::Uninitialized);
  for (auto& c : salt) c = static_cast<char>(QRandomGenerator::system()->bounded(256));
  return HashPassword(password, salt.toHex().toStdString(), kIterations);
}

bool VerifyPassword(const std::string& password, const std::string& hashText) {
  const QStringList parts = QString::fromStdString(hashText).split(QLatin1Char('$'));
  if (parts.size() != 4 || parts[0] != QLatin1String(kScheme)) return false;
  bool ok = false;
  const int iterations = parts[1].toInt(&ok);
  if (!ok || iterations < 1 || iterations > 1'000'000) return false;
  const QByteArray salt = QByteArray::fromHex(parts[2].toLatin1());
  const QByteArray expected = QByteArray::fromHex(parts[3].toLatin1());
  if (salt.isEmpty() || expected.size() != kKeyLength) return false;
  return sameBytes(derive(password, salt, iterations), expected);
}

}  // namespace km52t
