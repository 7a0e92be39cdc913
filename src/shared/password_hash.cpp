/*
 * Builds and checks PBKDF2-SHA256 hash texts. HashPassword derives a 32-byte key and joins scheme,
 * rounds, salt hex and key hex with "$". parse splits such a text, checks each field and yields
 * either the decoded fields or a reason. HashTextProblem reports that reason, and VerifyPassword
 * derives a key from the typed password with the stored salt and rounds and compares it to the
 * stored key.
 */
#include "shared/password_hash.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <cctype>
#include <variant>
#include <vector>

namespace km52t {
namespace {

// Rounds for fresh hashes; parse refuses stored rounds above kMaxIterations, which caps the work
// one verify can take.
constexpr int kIterations = 20000;
constexpr int kMaxIterations = 1'000'000;
// Derived key length in bytes; a stored hash must decode to exactly this many, that is 64 hex
// digits.
constexpr int kKeyLength = 32;
constexpr int kMaxSaltLength = 64;
constexpr const char* kScheme = "pbkdf2-sha256";

struct HashText {
  int iterations = 0;
  QByteArray salt;
  QByteArray key;
};

// QByteArray::fromHex skips what is not a digit; a stored hash must not.
std::optional<QByteArray> strictHex(const std::string& text) {
  // Two hex digits make one byte, so an odd length is refused; an empty field is refused too, so a
  // salt has at least one byte.
  if (text.empty() || text.size() % 2 != 0) return std::nullopt;
  for (const char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
  return QByteArray::fromHex(QByteArray::fromStdString(text));
}

std::vector<std::string> splitDollar(const std::string& text) {
  // Starts with one empty part, so n "$" give n+1 parts and empty fields are kept: "a$$b" gives
  // three parts.
  std::vector<std::string> parts(1);
  for (const char c : text) {
    if (c == '$')
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

// The parsed text, or why it is not one.
std::variant<HashText, std::string> parse(const std::string& text) {
  const std::vector<std::string> parts = splitDollar(text);
  if (parts.size() != 4 || parts[0] != kScheme)
    return std::string("it is not of the form pbkdf2-sha256$rounds$salt$hash");
  HashText h;
  const std::string& rounds = parts[1];
  // At most seven digits keeps the value within 9999999, so std::stoi cannot overflow or throw;
  // leading zeros pass, and "0020000" reads as 20000.
  const bool digits = !rounds.empty() && rounds.size() <= 7 &&
                      rounds.find_first_not_of("0123456789") == std::string::npos;
  if (digits) h.iterations = std::stoi(rounds);
  if (!digits || h.iterations < 1 || h.iterations > kMaxIterations)
    return "its rounds are not a number from 1 to " + std::to_string(kMaxIterations);
  const auto salt = strictHex(parts[2]);
  if (!salt || salt->size() > kMaxSaltLength)
    return "its salt is not 1 to " + std::to_string(kMaxSaltLength) +
           " bytes in hexadecimal digits";
  const auto key = strictHex(parts[3]);
  if (!key || key->size() != kKeyLength)
    return "its hash is not " + std::to_string(kKeyLength * 2) + " hexadecimal digits";
  h.salt = *salt;
  h.key = *key;
  return h;
}

QByteArray derive(const std::string& password, const QByteArray& salt, int iterations) {
  return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256,
                                            QByteArray::fromStdString(password), salt, iterations,
                                            kKeyLength);
}

// Compares without stopping at the first difference.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // The OR of all byte differences is zero only when every byte agrees.
  for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

std::string HashPassword(const std::string& password, const std::string& saltHex, int iterations) {
  const QByteArray salt = QByteArray::fromHex(QByteArray::fromStdString(saltHex));
  const QByteArray key = derive(password, salt, iterations);
  // The salt is written as salt.toHex(), so the text holds lower-case hex of the decoded bytes
  // whatever case saltHex used.
  return std::string(kScheme) + "$" + std::to_string(iterations) + "$" +
         salt.toHex().toStdString() + "$" + key.toHex().toStdString();
}

std::string HashPassword(const std::string& password) {
  // Sixteen bytes from the system generator; bounded(256) gives 0 to 255 for each.
  QByteArray salt(16, Qt::Uninitialized);
  for (auto& c : salt) c = static_cast<char>(QRandomGenerator::system()->bounded(256));
  return HashPassword(password, salt.toHex().toStdString(), kIterations);
}

std::optional<std::string> HashTextProblem(const std::string& hashText) {
  auto parsed = parse(hashText);
  if (auto* why = std::get_if<std::string>(&parsed)) return *why;
  return std::nullopt;
}

bool VerifyPassword(const std::string& password, const std::string& hashText) {
  const auto parsed = parse(hashText);
  const auto* h = std::get_if<HashText>(&parsed);
  // A malformed text yields no HashText, so it matches no password and no key is derived.
  return h && sameBytes(derive(password, h->salt, h->iterations), h->key);
}

}  // namespace km52t
