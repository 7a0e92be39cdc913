#pragma once
// Salted PBKDF2-SHA256 password hashes, so that no password is kept or
// compared in the clear. Text form: "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>".

#include <string>

namespace km52t {

// Hashes with a fresh random salt.
std::string HashPassword(const std::string& password);
// Hashes with a given salt (tests, and the built-in defaults).
std::string HashPassword(const std::string& password, const std::string& saltHex, int iterations);
// True when password matches the hash text; a malformed hash matches nothing.
bool VerifyPassword(const std::string& password, const std::string& hashText);

}  // namespace km52t
