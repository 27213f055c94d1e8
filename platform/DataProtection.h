#pragma once
// Secrets kept in a store file (the passwords of stored FTP connections):
// sealed with a key of 32 random bytes that lives beside the store, so that
// a copy of the store alone reveals nothing and a blob changed on disk does
// not open.
//
// The keys:
//   current user   "secret.key" in the folder of the current user's store
//                  ($XDG_CONFIG_HOME/orvelstrand/), mode 0600
//   all users      "secret.key" in the folder of the machine-wide store
//                  (/etc/xdg/orvelstrand/), mode 0644, since every user of
//                  the computer must open the entries for all users
// A key is made on the first ProtectData of its scope, exclusively: a key
// that exists is never replaced. UnprotectData never makes one.
//
// Blob: a 24-byte nonce, then the sealed bytes with their 16-byte tag
// (libsodium's crypto_secretbox). Nothing here logs or writes the plain bytes.

#include <cstdint>
#include <string>
#include <vector>

enum class EProtectionScope { CurrentUser, LocalMachine };

// Seals `plain` with the scope's key under a fresh random nonce. Throws
// CWin32Exception when the key can be neither read nor made.
std::vector<std::uint8_t> ProtectData(const std::vector<std::uint8_t>& plain, EProtectionScope scope);

// Opens a blob of ProtectData. False, with `plain` empty, when the key is
// missing or unreadable or the blob is short, damaged or sealed with another
// key; never throws for that.
bool UnprotectData(const std::vector<std::uint8_t>& blob, EProtectionScope scope, std::vector<std::uint8_t>& plain);

// Where the scope's key lives now (the environment names the stores).
std::string GetProtectionKeyPath(EProtectionScope scope);

// Overwrites bytes that held a secret; the compiler may not drop it.
void WipeBytes(void* data, std::size_t size);
