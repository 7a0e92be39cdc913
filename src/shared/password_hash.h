#pragma once
// Salted PBKDF2-SHA256 password hashes, so that no password is kept or
// compared in the clear. Text form: "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>".

#include <optional>
#include <string>

namespace km52t {

// Hashes with a fresh random salt.
std::string HashPassword(const std::string& password);
// Hashes with a given salt (tests, and the built-in defaults).
std::string HashPassword(const std::string& password, const std::string& saltHex, int iterations);
// Why a hash text is not of the form above, or nothing when it is: rounds
// from 1 to 1000000, a salt of 1 to 64 bytes and a 32-byte hash, both in
// strict hexadecimal.
std::optional<std::string> HashTextProblem(const std::string& hashText);
// True when password matches the hash text; a malformed hash matches nothing.
bool VerifyPassword(const std::string& password, const std::string& hashText);

}  // namespace km52t
