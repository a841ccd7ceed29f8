#pragma once
// The access-control file KESTROW.SYS: restrictions an administrator sets
// for the options that could lose data.
#include <QString>
#include <cstdint>

namespace kestrow {

// Restriction bits of AccessFlags.
enum AccessRestriction : uint16_t {
    NoZipOperations = 1,
    NoPasswords = 2,
    NoDeleting = 4,
    NoSavingSets = 32,
    NoMovingFiles = 64,
};

// Reads KESTROW.SYS in the program folder (hidden files included): its first
// field holds five characters of the administrator's, ":" and the restriction
// number. A missing, unreadable or malformed file gives 0: no restrictions.
uint16_t ReadAccessFlags(const QString &programFolder);

} // namespace kestrow
